/*
 * Shows a view's printed pages in a window of its own, over the view's top-level window. Start
 * creates the window, calls the view's OnBeginPrinting with the printer's DC and shows page 1.
 * Each page is recorded once into an enhanced metafile, through the view's OnPreparePrintDC and
 * OnPrint, and kept in m_pages. OnPaint plays the current page, and the next one when two are
 * shown, scaled below the toolbar. ShowPage moves between pages and always draws one page ahead,
 * so the toolbar knows whether a next page exists. Closing, Escape, Print and Close all end in
 * EndPreview, which destroys the window; PostNcDestroy then deletes the object with its metafiles
 * and print info.
 */
#include "framework/docview/CPrintPreviewWnd.h"

#include "framework/base/CString.h"
#include "framework/docview/CPrintInfo.h"
#include "framework/docview/CView.h"
#include "framework/docview/CWinApp.h"
#include "framework/gdi/CDC.h"
#include "framework/gdi/CPaintDC.h"
#include "framework/res/AfxRes.h"
#include "framework/ui/AfxWinMsgMap.h"
#include "framework/ui/CPrintDialog.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CPrintPreviewWnd, CWnd)

BEGIN_MESSAGE_MAP(CPrintPreviewWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_KEYDOWN()
    ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
    ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnPreviewNext)
    ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPreviewPrev)
    ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
    ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnPreviewNumPage)
END_MESSAGE_MAP()

namespace
{
// The printer's device context, with the output going elsewhere when given.
class CPrinterDC : public CDC
{
public:
    // With no output DC, the printer handle is both the drawing and the attribute DC. With an
    // output DC, drawing lands there while m_hAttribDC keeps the printer's handle.
    CPrinterDC(HDC hdcPrinter, HDC hdcOutput)
    {
        Attach(hdcOutput != nullptr ? hdcOutput : hdcPrinter);
        m_hAttribDC = hdcPrinter;
    }
    // Detach, not delete: the handles belong to the print dialog and to the metafile recording,
    // which are closed elsewhere.
    ~CPrinterDC() override { Detach(); }
};
} // namespace

// m_nPagesShown starts from the application's saved choice; no application, or any value other
// than 2, gives 1. m_nPage stays 0 until ShowPage succeeds, so OnPaint draws nothing before that.
// m_hWndView lets later code test with IsWindow whether the view still exists.
CPrintPreviewWnd::CPrintPreviewWnd(CView* pView, CPrintInfo* pInfo)
    : m_pView(pView), m_hWndView(pView->m_hWnd), m_pInfo(pInfo), m_nLastPage(0), m_nPage(0),
      m_nPagesShown(AfxGetApp() != nullptr && AfxGetApp()->m_nNumPreviewPages == 2 ? 2 : 1),
      m_hWndToolBar(nullptr), m_hWndOwner(nullptr), m_bBegun(FALSE), m_bEnded(FALSE), m_bPrintAfter(FALSE)
{
}

// Runs from PostNcDestroy, or directly when Start fails before a window exists. In both cases the
// object owns every recorded page and the print info handed to Start.
CPrintPreviewWnd::~CPrintPreviewWnd()
{
    for (HENHMETAFILE hPage : m_pages)
        ::DeleteEnhMetaFile(hPage);
    delete m_pInfo;
}

// The object must have been made with new, as Start does, and nothing may use it after
// DestroyWindow.
void CPrintPreviewWnd::PostNcDestroy()
{
    delete this;
}

// Ownership of pInfo passes to the new object at once: on every null return it has already been
// deleted, either by delete pWnd or through EndPreview's DestroyWindow. *pbLayoutFailed becomes
// TRUE only when the view set m_bError; a missing printer DC or toolbar leaves it FALSE.
CPrintPreviewWnd* CPrintPreviewWnd::Start(CView* pView, CPrintInfo* pInfo, BOOL* pbLayoutFailed)
{
    if (pbLayoutFailed != nullptr)
        *pbLayoutFailed = FALSE;
    CPrintPreviewWnd* pWnd = new CPrintPreviewWnd(pView, pInfo);
    const HDC hdcPrinter = pInfo->m_pPD->m_pd.hDC;
    CWnd* pTop = pView->GetTopLevelParent();
    pWnd->m_hWndOwner = pTop != nullptr ? pTop->m_hWnd : nullptr;
    CRect rect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);
    // With an owner, the preview takes the owner's screen rectangle.
    if (pWnd->m_hWndOwner != nullptr)
        ::GetWindowRect(pWnd->m_hWndOwner, &rect);
    // A print info without a printer DC cannot be previewed, so it is checked before any window is
    // made.
    if (hdcPrinter == nullptr ||
        !pWnd->CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW)),
                        AfxLoadText(AFX_IDS_PREVIEW_TITLE), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rect.left,
                        rect.top, rect.Width(), rect.Height(), pWnd->m_hWndOwner, nullptr))
    {
        // No window exists yet, so the object is deleted directly, and its destructor deletes
        // pInfo too.
        delete pWnd;
        return nullptr;
    }
    // From here the window deletes itself when it goes.
    pWnd->m_hWndToolBar = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(AFX_IDD_PREVIEW_TOOLBAR),
                                               pWnd->m_hWnd, ToolBarProc, 0);
    CPrinterDC dc(hdcPrinter, nullptr);
    pView->OnBeginPrinting(&dc, pInfo);
    // Marks that OnBeginPrinting ran, so EndPreview calls the view's OnEndPrintPreview even when
    // the first page fails.
    pWnd->m_bBegun = TRUE;
    if (pWnd->m_hWndToolBar == nullptr || pInfo->m_bError || !pWnd->ShowPage(1))
    {
        // The view could not lay the first page out for this printer.
        if (pbLayoutFailed != nullptr)
            *pbLayoutFailed = pInfo->m_bError;
        // EndPreview destroys the window and with it the object, so pWnd must not be touched after
        // this call.
        pWnd->EndPreview();
        return nullptr;
    }
    CRect rcClient;
    pWnd->GetClientRect(&rcClient);
    // Any size messages from CreateEx arrived before the toolbar existed, so the toolbar is
    // stretched across the client width here.
    pWnd->OnSize(SIZE_RESTORED, rcClient.Width(), rcClient.Height());
    // The owner is disabled only after every failure path, so a failed Start never leaves it
    // disabled. EndPreview enables it again.
    if (pWnd->m_hWndOwner != nullptr)
        ::EnableWindow(pWnd->m_hWndOwner, FALSE);
    pWnd->ShowWindow(SW_SHOW);
    pWnd->SetFocus();
    return pWnd;
}

// Pages are 1-based. Page 0, or any page not yet recorded, gives null, which callers treat as no
// page.
HENHMETAFILE CPrintPreviewWnd::GetPageMetafile(UINT nPage) const
{
    return nPage >= 1 && nPage <= m_pages.size() ? m_pages[nPage - 1] : nullptr;
}

// Records pages m_pages.size()+1 through nPage in order and stops at the first page the view
// declines. For example, with pages 1–2 recorded and nPage 3, one metafile is made for page 3. If
// the view ends printing there, m_nLastPage becomes 2 and FALSE is returned. Once m_nLastPage is
// known, any page past it fails without calling the view.
BOOL CPrintPreviewWnd::DrawPagesThrough(UINT nPage)
{
    if (m_nLastPage != 0 && nPage > m_nLastPage)
        return FALSE;
    // Once the view's window is gone its hooks are not called, so only pages already recorded
    // count.
    if (!::IsWindow(m_hWndView))
        return nPage <= m_pages.size();
    const HDC hdcPrinter = m_pInfo->m_pPD->m_pd.hDC;
    const int cx = ::GetDeviceCaps(hdcPrinter, HORZRES);
    const int cy = ::GetDeviceCaps(hdcPrinter, VERTRES);
    // max(1, …) keeps the MulDiv below from dividing by zero. For example, HORZRES 4800 at 600 dpi
    // gives a frame width of 4800*2540/600 = 20320 hundredths of a millimetre, which is 203.2 mm.
    const int nLogX = std::max(1, ::GetDeviceCaps(hdcPrinter, LOGPIXELSX));
    const int nLogY = std::max(1, ::GetDeviceCaps(hdcPrinter, LOGPIXELSY));
    // The metafile's frame in hundredths of a millimetre.
    const RECT rcFrame = { 0, 0, ::MulDiv(cx, 2540, nLogX), ::MulDiv(cy, 2540, nLogY) };
    while (m_pages.size() < nPage)
    {
        const UINT nDraw = (UINT)m_pages.size() + 1;
        m_pInfo->m_nCurPage = nDraw;
        m_pInfo->m_bContinuePrinting = TRUE;
        // The printer is the metafile's reference DC, so the recording is laid out at the
        // printer's resolution.
        const HDC hdcMeta = ::CreateEnhMetaFileA(hdcPrinter, nullptr, &rcFrame, nullptr);
        if (hdcMeta == nullptr)
            return FALSE;
        HENHMETAFILE hPage = nullptr;
        {
            CPrinterDC dc(hdcPrinter, hdcMeta);
            // Pages past the print info's last page end the preview without asking the view.
            // Otherwise OnPreparePrintDC may itself clear m_bContinuePrinting to say there is no
            // such page.
            if (nDraw > m_pInfo->GetToPage())
                m_pInfo->m_bContinuePrinting = FALSE;
            else
                m_pView->OnPreparePrintDC(&dc, m_pInfo);
            if (m_pInfo->m_bContinuePrinting)
            {
                // The drawing area is the printer's whole printable area in device units, the same
                // size as the metafile frame.
                m_pInfo->m_rectDraw.SetRect(0, 0, cx, cy);
                m_pView->OnPrint(&dc, m_pInfo);
            }
        }
        // The inner scope has already detached the DC wrapper, so the metafile DC is closed only
        // after nothing refers to it.
        hPage = ::CloseEnhMetaFile(hdcMeta);
        if (!m_pInfo->m_bContinuePrinting || m_pInfo->m_bError || hPage == nullptr)
        {
            if (hPage != nullptr)
                ::DeleteEnhMetaFile(hPage);
            // A page that could not be drawn ends the preview's pages there.
            m_nLastPage = nDraw - 1;
            return FALSE;
        }
        m_pages.push_back(hPage);
    }
    return TRUE;
}

BOOL CPrintPreviewWnd::ShowPage(UINT nPage)
{
    if (nPage < 1 || !DrawPagesThrough(nPage))
        return FALSE;
    m_nPage = nPage;
    // Drawing the next page now tells whether there is one.
    DrawPagesThrough(nPage + 1);
    // UpdateToolBar reads m_pages.size() to enable Next, so it must follow the look-ahead draw.
    UpdateToolBar();
    Invalidate(TRUE);
    return TRUE;
}

void CPrintPreviewWnd::SetPagesShown(UINT nPages)
{
    // Any value other than 2 means one page. The choice is written back to the application, so the
    // next preview starts with it.
    m_nPagesShown = nPages == 2 ? 2 : 1;
    if (CWinApp* pApp = AfxGetApp())
        pApp->m_nNumPreviewPages = m_nPagesShown;
    UpdateToolBar();
    Invalidate(TRUE);
}

void CPrintPreviewWnd::OnPreviewNumPage()
{
    SetPagesShown(m_nPagesShown == 2 ? 1 : 2);
}

void CPrintPreviewWnd::UpdateToolBar()
{
    if (m_hWndToolBar == nullptr)
        return;
    ::EnableWindow(::GetDlgItem(m_hWndToolBar, AFX_ID_PREVIEW_NEXT), m_nPage < m_pages.size());
    ::EnableWindow(::GetDlgItem(m_hWndToolBar, AFX_ID_PREVIEW_PREV), m_nPage > 1);
    // The two-page caption is used only when the second slot has a page: pages 5 and 6 of 6 use
    // it, but page 7 of 7 gets the one-page caption.
    const BOOL bTwo = m_nPagesShown == 2 && GetPageMetafile(m_nPage + 1) != nullptr;
    CString strPage;
    if (bTwo)
        strPage.Format(AfxLoadText(AFX_IDS_PREVIEW_PAGES), m_nPage, m_nPage + 1);
    else
        strPage.Format(AfxLoadText(AFX_IDS_PREVIEW_PAGE), m_nPage);
    ::SetDlgItemTextA(m_hWndToolBar, AFX_IDC_PREVIEW_PAGE, strPage);
    // The button offers the other choice.
    ::SetDlgItemTextA(m_hWndToolBar, AFX_ID_PREVIEW_NUMPAGE,
                      AfxLoadText(m_nPagesShown == 2 ? AFX_IDS_PREVIEW_ONEPAGE : AFX_IDS_PREVIEW_TWOPAGE));
}

// Returns zero without a toolbar, so the page area then starts at the top of the client area.
int CPrintPreviewWnd::GetToolBarHeight() const
{
    RECT rc = {};
    if (m_hWndToolBar != nullptr)
        ::GetWindowRect(m_hWndToolBar, &rc);
    return rc.bottom - rc.top;
}

void CPrintPreviewWnd::EndPreview()
{
    // The body runs once; later calls return at once.
    if (m_bEnded)
        return;
    m_bEnded = TRUE;
    // The view's hook is skipped once the view's window is gone.
    if (m_bBegun && ::IsWindow(m_hWndView))
    {
        CPrinterDC dc(m_pInfo->m_pPD->m_pd.hDC, nullptr);
        m_pView->OnEndPrintPreview(&dc, m_pInfo);
    }
    // The owner is enabled before this window goes, so it gets the activation.
    if (m_hWndOwner != nullptr)
    {
        ::EnableWindow(m_hWndOwner, TRUE);
        if (::IsWindowVisible(m_hWnd))
            ::SetActiveWindow(m_hWndOwner);
    }
    // Posted, not sent, so the print command runs after this window is gone and the owner is
    // enabled again.
    if (m_bPrintAfter && ::IsWindow(m_hWndView))
        ::PostMessageA(m_hWndView, WM_COMMAND, ID_FILE_PRINT, 0);
    // PostNcDestroy deletes this object here, so no member may be used after this call.
    DestroyWindow();
}

void CPrintPreviewWnd::OnPaint()
{
    // Before ShowPage succeeds, m_nPage is 0 and only the background below the toolbar is filled.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    rc.top += GetToolBarHeight();
    ::FillRect(dc.m_hDC, &rc, ::GetSysColorBrush(COLOR_APPWORKSPACE));
    const HENHMETAFILE hPage = GetPageMetafile(m_nPage);
    if (hPage == nullptr)
        return;
    const HENHMETAFILE hNext = m_nPagesShown == 2 ? GetPageMetafile(m_nPage + 1) : nullptr;
    if (m_nPagesShown == 2)
    {
        // Two slots side by side; the second stays empty after the last page.
        CRect rcLeft = rc, rcRight = rc;
        // For example, a client area from 0 to 1000 pixels wide gives slots 0–500 and 500–1000.
        rcLeft.right = rc.left + rc.Width() / 2;
        rcRight.left = rcLeft.right;
        DrawPage(&dc, hPage, rcLeft);
        if (hNext != nullptr)
            DrawPage(&dc, hNext, rcRight);
    }
    else
        DrawPage(&dc, hPage, rc);
}

void CPrintPreviewWnd::DrawPage(CDC* pDC, HENHMETAFILE hPage, const CRect& rcSlot)
{
    // The page fitted into the slot with a margin, in its own proportions.
    const HDC hdcPrinter = m_pInfo->m_pPD->m_pd.hDC;
    // The page's size in inches comes from the printer: 4800 by 6600 pixels at 600 dpi is 8 by 11.
    // In a 400 by 600 slot, the 16-pixel margins leave 368 by 568. The scale is min(368/8, 568/11)
    // = 46 pixels per inch, which gives a 368 by 506 page with (568-506)/2 = 31 pixels above it.
    const double fWidth =
        (double)::GetDeviceCaps(hdcPrinter, HORZRES) / std::max(1, ::GetDeviceCaps(hdcPrinter, LOGPIXELSX));
    const double fHeight =
        (double)::GetDeviceCaps(hdcPrinter, VERTRES) / std::max(1, ::GetDeviceCaps(hdcPrinter, LOGPIXELSY));
    CRect rcArea = rcSlot;
    rcArea.DeflateRect(16, 16);
    // A slot too small for its margins, or a printer reporting no size, draws nothing.
    if (rcArea.Width() <= 0 || rcArea.Height() <= 0 || fWidth <= 0 || fHeight <= 0)
        return;
    const double fScale = std::min(rcArea.Width() / fWidth, rcArea.Height() / fHeight);
    // At least one pixel each way, so the fills and the playback never get an empty rectangle.
    const int cxPage = std::max(1, (int)(fWidth * fScale));
    const int cyPage = std::max(1, (int)(fHeight * fScale));
    CRect rcPage(0, 0, cxPage, cyPage);
    rcPage.OffsetRect(rcArea.left + (rcArea.Width() - cxPage) / 2, rcArea.top + (rcArea.Height() - cyPage) / 2);
    // The shadow is filled first and then covered by the page, so only its bottom and right
    // 4-pixel edges show.
    CRect rcShadow = rcPage;
    rcShadow.OffsetRect(4, 4);
    ::FillRect(pDC->m_hDC, &rcShadow, ::GetSysColorBrush(COLOR_3DDKSHADOW));
    ::FillRect(pDC->m_hDC, &rcPage, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    ::FrameRect(pDC->m_hDC, &rcPage, (HBRUSH)::GetStockObject(BLACK_BRUSH));
    ::PlayEnhMetaFile(pDC->m_hDC, hPage, &rcPage);
}

BOOL CPrintPreviewWnd::OnEraseBkgnd(CDC* /*pDC*/)
{
    return TRUE;   // the whole window is painted in OnPaint
}

void CPrintPreviewWnd::OnSize(UINT /*nType*/, int cx, int /*cy*/)
{
    // Only the width is used: the toolbar keeps its height and spans the client width. Everything
    // is repainted because the page scale depends on the size.
    if (m_hWndToolBar != nullptr)
        ::SetWindowPos(m_hWndToolBar, nullptr, 0, 0, cx, GetToolBarHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate(TRUE);
}

void CPrintPreviewWnd::OnClose()
{
    // Closing the window goes through EndPreview, so the view's hook and the owner's re-enabling
    // happen before destruction.
    EndPreview();
}

void CPrintPreviewWnd::OnKeyDown(UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/)
{
    // Page Down and Page Up step through ShowPage, which rejects page 0 and any page past the
    // last.
    if (nChar == VK_ESCAPE)
        EndPreview();
    else if (nChar == VK_NEXT)
        ShowPage(m_nPage + 1);
    else if (nChar == VK_PRIOR)
        ShowPage(m_nPage - 1);
}

void CPrintPreviewWnd::OnPreviewPrint()
{
    // EndPreview reads this flag and posts the print command to the view.
    m_bPrintAfter = TRUE;
    EndPreview();
}

void CPrintPreviewWnd::OnPreviewNext()
{
    ShowPage(m_nPage + 1);
}

void CPrintPreviewWnd::OnPreviewPrev()
{
    ShowPage(m_nPage - 1);
}

void CPrintPreviewWnd::OnPreviewClose()
{
    EndPreview();
}

INT_PTR CALLBACK CPrintPreviewWnd::ToolBarProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    try
    {
        // FALSE leaves the keyboard focus where it is instead of on a toolbar control.
        if (nMsg == WM_INITDIALOG)
            return FALSE;
        // The buttons' clicks are the preview window's commands; the keys
        // (Escape, Page Up and Down) go back to the preview after a click.
        if (nMsg == WM_COMMAND)
        {
            const HWND hPreview = ::GetParent(hDlg);
            ::SendMessageA(hPreview, WM_COMMAND, wParam, lParam);
            // The command may have destroyed the preview (Close, Print), so the window is checked
            // before focus is given back.
            if (::IsWindow(hPreview) && ::IsWindowVisible(hPreview))
                ::SetFocus(hPreview);
            return TRUE;
        }
    }
    catch (...)
    {
    }
    return FALSE;
}
