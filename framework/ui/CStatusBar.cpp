/*
 * A status bar built on the common status control that keeps its own list of panes, each with id,
 * style, text and text width, and pushes that list to the control. SetIndicators fills the list
 * from resource strings measured in the bar's font. UpdateAllPanes turns the widths into part
 * edges and sends every text again; it runs after each resize and each SetPaneInfo. Command
 * updates reach each pane through a CCmdUI that maps Enable and SetCheck onto the disabled and
 * pop-out styles. The window-text messages act on the first pane, and texts set from other threads
 * are carried to the interface thread.
 */
#include "framework/ui/CStatusBar.h"

#include "framework/base/CUiChannel.h"
#include "framework/gdi/CClientDC.h"
#include "framework/gdi/CFont.h"
#include "framework/gdi/CScopedSelect.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
    ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

namespace {

// Update of one status-bar pane.
class CStatusCmdUI : public CCmdUI
{
public:
    CStatusBar* m_pBar = nullptr;
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        const UINT nOld = m_pBar->GetPaneStyle((int)m_nIndex);
        // A disabled pane keeps its text but shows none: ShowPaneText sends an empty string for
        // it.
        const UINT nNew = bOn ? (nOld & ~SBPS_DISABLED) : (nOld | SBPS_DISABLED);
        // An unchanged style is not sent, so a pane is not redrawn on every update pass.
        if (nNew != nOld)
            m_pBar->SetPaneStyle((int)m_nIndex, nNew);
    }
    void SetCheck(int nCheck) override
    {
        const UINT nOld = m_pBar->GetPaneStyle((int)m_nIndex);
        // A checked pane is drawn popped out.
        const UINT nNew = nCheck ? (nOld | SBPS_POPOUT) : (nOld & ~SBPS_POPOUT);
        if (nNew != nOld)
            m_pBar->SetPaneStyle((int)m_nIndex, nNew);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCSTR lpszText) override { m_pBar->SetPaneText((int)m_nIndex, lpszText); }
};

} // namespace

CStatusBar::CStatusBar()
{
    m_bForwardToOwner = FALSE;
}

CStatusBar::~CStatusBar()
{
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // The CBRS_ bits stay with the control bar; only the remaining bits become window styles.
    m_dwStyle = dwStyle & CBRS_ALL;
    m_pDockSite = pParentWnd ? DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd) : nullptr;
    SetOwner(pParentWnd);
    // The CCS_ flags stop the control from sizing and placing itself; its size comes from the
    // frame's layout.
    DWORD dwWndStyle = (dwStyle & ~CBRS_ALL) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
    // The size grip appears only when the parent has a sizing border.
    if (pParentWnd != nullptr && (pParentWnd->GetStyle() & WS_THICKFRAME))
        dwWndStyle |= SBARS_SIZEGRIP;
    if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, nullptr, dwWndStyle, 0, 0, 0, 0, AfxGetSafeHwnd(pParentWnd),
                        (HMENU)(UINT_PTR)nID))
        return FALSE;
    SetFont(CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (m_pDockSite != nullptr)
        m_pDockSite->AddControlBar(this);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    m_panes.clear();
    CClientDC dc(this);
    // Widths are measured in the font the control draws with, so they match what it shows.
    CScopedSelect font(dc.m_hDC, (HFONT)SendMessage(WM_GETFONT));
    BOOL bResult = TRUE;
    for (int i = 0; i < nIDCount; i++)
    {
        PANE pane;
        pane.nID = lpIDArray[i];
        pane.nStyle = 0;
        pane.cxText = 0;
        if (pane.nID == ID_SEPARATOR)
        {
            // A separator at index 0 becomes the stretching pane without borders; separators
            // elsewhere are fixed parts of zero text width plus padding.
            pane.nStyle = (i == 0) ? (SBPS_STRETCH | SBPS_NOBORDERS) : 0;
        }
        else
        {
            CString strText;
            // A missing string makes the result FALSE, but the pane is still added, with empty
            // text and zero width.
            if (!strText.LoadString(pane.nID))
                bResult = FALSE;
            pane.cxText = dc.GetTextExtent(strText).cx;
            pane.strText = strText;
        }
        m_panes.push_back(pane);
    }
    UpdateAllPanes();
    return bResult;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); i++)
    {
        if (m_panes[i].nID == nIDFind)
            return (int)i;
    }
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    // An index out of range gives 0, the same id as ID_SEPARATOR.
    return (nIndex >= 0 && nIndex < GetCount()) ? m_panes[(size_t)nIndex].nID : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    // SB_GETRECT fails for a part the control does not have; the rectangle is then emptied.
    if (!::SendMessageA(m_hWnd, SB_GETRECT, (WPARAM)nIndex, (LPARAM)lpRect))
        ::SetRectEmpty(lpRect);
}

void CStatusBar::ShowPaneText(int nIndex)
{
    // The index is not checked here; every caller passes one inside the list.
    const PANE& pane = m_panes[(size_t)nIndex];
    UINT nType = 0;
    if (pane.nStyle & SBPS_NOBORDERS)
        nType |= SBT_NOBORDERS;
    if (pane.nStyle & SBPS_POPOUT)
        nType |= SBT_POPOUT;
    LPCSTR lpsz = (pane.nStyle & SBPS_DISABLED) ? "" : (LPCSTR)pane.strText;
    ::SendMessageA(m_hWnd, SB_SETTEXTA, (WPARAM)(nIndex | nType), (LPARAM)lpsz);
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate)
{
    // Workers set status texts too; the panes belong to the interface
    // thread, which paints from them.
    if (!CUiChannel::IsUiThread())
        return CUiChannel::Call([&]() { return SetPaneText(nIndex, lpszNewText, bUpdate); });
    // A bad index sets nothing, whether or not the window exists.
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    // Null is stored as empty text. Without a window the text is only stored, and UpdateAllPanes
    // shows it later.
    m_panes[(size_t)nIndex].strText = lpszNewText ? lpszNewText : "";
    if (m_hWnd != nullptr)
    {
        ShowPaneText(nIndex);
        if (bUpdate)
            UpdateWindow();
    }
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    return m_panes[(size_t)nIndex].strText;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    if (nIndex < 0 || nIndex >= GetCount())
    {
        nID = 0;
        nStyle = 0;
        cxWidth = 0;
        return;
    }
    const PANE& pane = m_panes[(size_t)nIndex];
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    PANE& pane = m_panes[(size_t)nIndex];
    pane.nID = nID;
    pane.nStyle = nStyle;
    pane.cxText = cxWidth;
    UpdateAllPanes();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return (nIndex >= 0 && nIndex < GetCount()) ? m_panes[(size_t)nIndex].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_panes[(size_t)nIndex].nStyle = nStyle;
    if (m_hWnd != nullptr)
        ShowPaneText(nIndex);
}

void CStatusBar::UpdateAllPanes()
{
    if (m_hWnd == nullptr || m_panes.empty())
        return;
    CRect rect;
    GetClientRect(rect);
    // Each fixed pane gets its text width, both edges and 6 pixels: with SM_CXEDGE of 2, a
    // 40-pixel text gets 50.
    const int cxPad = 2 * ::GetSystemMetrics(SM_CXEDGE) + 6;
    const int cxGrip = (GetStyle() & SBARS_SIZEGRIP) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
    int cxFixed = 0;
    for (const PANE& pane : m_panes)
    {
        if (!(pane.nStyle & SBPS_STRETCH))
            cxFixed += pane.cxText + cxPad;
    }
    // With a 400-pixel client, 150 pixels of fixed panes and a 17-pixel grip, the stretching pane
    // gets 233; it never goes below 0.
    const int cxStretch = std::max(0, rect.Width() - cxFixed - cxGrip);
    std::vector<int> rights;
    int x = 0;
    for (const PANE& pane : m_panes)
    {
        // Edges accumulate left to right: a 233 stretch pane, then 50 and 100, gives 233, 283,
        // 383.
        x += (pane.nStyle & SBPS_STRETCH) ? cxStretch : pane.cxText + cxPad;
        rights.push_back(x);
    }
    // The last pane runs to the edge. Its right edge is given as a number,
    // not -1: some status bars work the panes' rectangles out again only
    // when the parts change, and a bar laid out before it had its size
    // (one pane, always -1) would keep empty rectangles.
    rights.back() = std::max(x, (int)rect.Width());
    SendMessage(SB_SETPARTS, (WPARAM)rights.size(), (LPARAM)rights.data());
    for (int i = 0; i < GetCount(); i++)
        ShowPaneText(i);
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL /*bHorz*/)
{
    CClientDC dc(this);
    TEXTMETRICA tm = {};
    {
        CScopedSelect font(dc.m_hDC, (HFONT)SendMessage(WM_GETFONT));
        dc.GetTextMetrics(&tm);
    }
    const int cy = tm.tmHeight + 2 * ::GetSystemMetrics(SM_CYEDGE) + 6;
    // 32767 lets a stretched bar fill any length; the height is the font's height plus both edges
    // and 6 pixels.
    return CSize(bStretch ? 32767 : 0, cy);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL /*bDisableIfNoHndler*/)
{
    CStatusCmdUI state;
    state.m_pBar = this;
    state.m_nIndexMax = (UINT)GetCount();
    for (int i = 0; i < GetCount(); i++)
    {
        state.m_nIndex = (UINT)i;
        state.m_nID = m_panes[(size_t)i].nID;
        // A separator has no command to update.
        if (state.m_nID == ID_SEPARATOR)
            continue;
        state.DoUpdate(pTarget, FALSE);
    }
}

void CStatusBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    // The part edges are worked out again from the new width.
    UpdateAllPanes();
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    // The window text is the first pane's.
    if (m_panes.empty())
        return Default();
    // Gives SetPaneText's TRUE or FALSE as the message result.
    return SetPaneText(0, (LPCSTR)lParam);
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
    if (m_panes.empty())
        return Default();
    const CString& s = m_panes[0].strText;
    // A zero-size or null buffer gets nothing.
    if (wParam == 0 || lParam == 0)
        return 0;
    lstrcpynA((LPSTR)lParam, s, (int)wParam);
    // lstrcpynA copies at most wParam-1 characters, and the count returned leaves out the
    // terminator: "Ready" into a 4-character buffer gives "Rea" and 3.
    return std::min<int>(s.GetLength(), (int)wParam - 1);
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM)
{
    if (m_panes.empty())
        return Default();
    return m_panes[0].strText.GetLength();
}
