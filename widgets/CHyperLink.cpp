/*
 * Turns a static control into a link. Subclassing sets up its font, size, hand cursor and tooltip.
 * Reflected colour messages paint it in the link, visited or hover colour, and mouse moves track
 * hovering with mouse capture. A click opens the URL through the shell. If that fails, it runs the
 * command registered for ".htm" with the URL, and any failure is shown in a message box. Both
 * launches go through static function pointers, so assigning other functions to them changes how
 * links open without touching the rest of the class.
 */
#include "widgets/CHyperLink.h"

#include "widgets/res/WidgetRes.h"

#include "framework/base/AfxPrompt.h"
#include "framework/gdi/CClientDC.h"
#include "framework/gdi/CScopedSelect.h"

#include <shellapi.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(CHyperLink, CStatic)

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

HINSTANCE(WINAPI* CHyperLink::s_pfnShellExecute)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT) = &::ShellExecuteA;
UINT(WINAPI* CHyperLink::s_pfnWinExec)(LPCSTR, UINT) = &::WinExec;

namespace {

// AddTool and UpdateTipText use the same id, so an update replaces the tip that was added.
const UINT_PTR kTooltipId = 1;
// The hand cursor of the system's help program.
const WORD kHandCursorId = 106;

} // namespace

// Not hovered, not visited, underlined and sized to its text. No cursor is loaded until the window
// is subclassed or SetLinkCursor runs.
CHyperLink::CHyperLink()
    : m_clrLink(RGB(0, 0, 128)),
      m_clrVisited(RGB(128, 0, 128)),
      m_clrHover(RGB(0, 0, 255)),
      m_bHover(FALSE),
      m_bVisited(FALSE),
      m_bUnderline(TRUE),
      m_bAdjustToFit(TRUE),
      m_hLinkCursor(nullptr)
{
}

CHyperLink::~CHyperLink()
{
    // Every cursor stored here is a CopyImage copy, so the control owns it and must destroy it.
    if (m_hLinkCursor != nullptr)
        ::DestroyCursor(m_hLinkCursor);
}

// ---------------------------------------------------------------------------
// Set-up

void CHyperLink::PreSubclassWindow()
{
    // Without SS_NOTIFY the static sends no STN_CLICKED, and the reflected OnClicked never runs.
    ModifyStyle(0, SS_NOTIFY);
    CString strText;
    GetWindowText(strText);
    // The text and the URL fill each other in, so an empty caption shows the URL and an empty URL
    // opens the caption.
    if (m_strURL.IsEmpty())
        m_strURL = strText;
    if (strText.IsEmpty())
        SetWindowText(m_strURL);

    // The font must come first, because FitWindowToText measures with m_font.
    MakeLinkFont();
    FitWindowToText();
    LoadHandCursor();

    if (m_tooltip.Create(this))
    {
        CRect rect;
        GetClientRect(rect);
        // The tip covers the client rectangle as it is after fitting to the text.
        m_tooltip.AddTool(this, m_strURL, rect, kTooltipId);
    }
    CStatic::PreSubclassWindow();
}

void CHyperLink::MakeLinkFont()
{
    if (m_hWnd == nullptr)
        return;
    LOGFONTA lf = {};
    HFONT hFont = (HFONT)SendMessage(WM_GETFONT);
    if (hFont == nullptr)
        hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    ::GetObjectA(hFont, sizeof(lf), &lf);
    // Only the underline changes; the face, size and weight come from the control's font or, if it
    // has none, DEFAULT_GUI_FONT.
    lf.lfUnderline = (BYTE)(m_bUnderline ? TRUE : FALSE);
    // The old font is freed before the new one is made. WM_SETFONT is sent without a redraw, so
    // callers such as SetUnderlined invalidate afterwards.
    m_font.DeleteObject();
    if (m_font.CreateFontIndirect(&lf))
        SendMessage(WM_SETFONT, (WPARAM)m_font.m_hObject, FALSE);
}

void CHyperLink::FitWindowToText()
{
    if (!m_bAdjustToFit || m_hWnd == nullptr)
        return;
    CRect rect;
    // The screen rectangle becomes parent client coordinates, which is what SetWindowPos expects
    // for a child.
    GetWindowRect(rect);
    CWnd* pParent = GetParent();
    if (pParent != nullptr)
        pParent->ScreenToClient(rect);

    CString strText;
    GetWindowText(strText);
    CSize size;
    {
        CClientDC dc(this);
        CScopedSelect selectFont(dc.GetSafeHdc(), m_font.m_hObject);
        size = dc.GetTextExtent(strText);
        // Some systems (Wine) draw the glyphs narrower than they measure
        // them but the underline as long as measured: a left-aligned link
        // ends with its drawn text, and so does the underline it clips.
        // (Centred and right-aligned text is placed by its measured width.)
        const DWORD dwType = GetStyle() & SS_TYPEMASK;
        if (dwType == SS_LEFT || dwType == SS_LEFTNOWORDWRAP)
        {
            const int cxDrawn = DrawnTextWidth(dc.GetSafeHdc(), (HFONT)m_font.m_hObject, strText, size.cx);
            // Narrower than the measure, the text must not wrap.
            if (cxDrawn < size.cx && dwType == SS_LEFT)
                ModifyStyle(SS_TYPEMASK, SS_LEFTNOWORDWRAP);
            size.cx = cxDrawn;
        }
    }
    const DWORD dwStyle = GetStyle();
    if (dwStyle & SS_CENTERIMAGE)
    {
        // Vertical centring keeps the middle: with a height of 30 and text 16 high, the top moves
        // down 7 and the height becomes 16.
        const int cyExtra = rect.Height() - size.cy;
        rect.top += cyExtra / 2;
        rect.bottom = rect.top + size.cy;
    }
    else
    {
        rect.bottom = rect.top + size.cy;
    }
    const DWORD dwAlign = dwStyle & SS_TYPEMASK;
    if (dwAlign == SS_CENTER)
    {
        // With a width of 100 and text 60 wide, left moves right by 20 and right becomes left +
        // 60.
        const int cxExtra = rect.Width() - size.cx;
        rect.left += cxExtra / 2;
        rect.right = rect.left + size.cx;
    }
    else if (dwAlign == SS_RIGHT)
    {
        // Right-aligned text keeps its right edge and grows or shrinks to the left.
        rect.left = rect.right - size.cx;
    }
    else
    {
        rect.right = rect.left + size.cx;
    }
    SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Draws the text black on white into a 32-bit bitmap and returns one pixel past the rightmost
// non-white column. The result is capped at cxMeasured, which is also returned on any failure.
int CHyperLink::DrawnTextWidth(HDC hdcRef, HFONT hFont, LPCSTR lpszText, int cxMeasured)
{
    const int nLength = lpszText != nullptr ? lstrlenA(lpszText) : 0;
    if (hdcRef == nullptr || hFont == nullptr || nLength == 0 || cxMeasured <= 0)
        return cxMeasured;
    // The glyphs alone (no underline), black on white, with room to spare.
    LOGFONTA lf = {};
    ::GetObjectA(hFont, sizeof(lf), &lf);
    lf.lfUnderline = FALSE;
    HFONT hPlain = ::CreateFontIndirectA(&lf);
    if (hPlain == nullptr)
        return cxMeasured;
    TEXTMETRICA tm = {};
    // The 32 spare columns catch glyphs that draw past their measured end.
    const int cx = cxMeasured + 32;
    int cy = 0;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    int nLastColumn = -1;
    HDC hdc = ::CreateCompatibleDC(hdcRef);
    if (hdc != nullptr)
    {
        HGDIOBJ hOldFont = ::SelectObject(hdc, hPlain);
        ::GetTextMetricsA(hdc, &tm);
        cy = tm.tmHeight + 2;
        bi.bmiHeader.biWidth = cx;
        // A negative height makes the bitmap top-down, so row y starts at pBits[y * cx].
        bi.bmiHeader.biHeight = -cy;
        DWORD* pBits = nullptr;
        HBITMAP hbm = ::CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, (void**)&pBits, nullptr, 0);
        if (hbm != nullptr && pBits != nullptr)
        {
            HGDIOBJ hOldBitmap = ::SelectObject(hdc, hbm);
            const RECT rc = { 0, 0, cx, cy };
            ::FillRect(hdc, &rc, (HBRUSH)::GetStockObject(WHITE_BRUSH));
            ::SetTextColor(hdc, RGB(0, 0, 0));
            ::SetBkMode(hdc, TRANSPARENT);
            ::TextOutA(hdc, 0, 0, lpszText, nLength);
            ::GdiFlush();
            // Each row is scanned from the right and stops at the first dark pixel, looking only
            // right of the best column found so far. If row 0 ends at 40 and row 3 at 57,
            // nLastColumn becomes 57.
            for (int y = 0; y < cy; y++)
                for (int x = cx - 1; x > nLastColumn; x--)
                    if ((pBits[(size_t)y * cx + x] & 0xFFFFFF) != 0xFFFFFF)
                    {
                        nLastColumn = x;
                        break;
                    }
            ::SelectObject(hdc, hOldBitmap);
        }
        if (hbm != nullptr)
            ::DeleteObject(hbm);
        ::SelectObject(hdc, hOldFont);
        ::DeleteDC(hdc);
    }
    ::DeleteObject(hPlain);
    // If no pixel is dark, for example when the text is all blanks, the measured width stands.
    if (nLastColumn < 0)
        return cxMeasured;
    // The underline runs a pixel past the last glyph's edge, never past
    // where the text measures to end.
    return std::min(cxMeasured, nLastColumn + 2);
}

void CHyperLink::LoadHandCursor()
{
    if (m_hLinkCursor != nullptr)
        return;
    char szPath[MAX_PATH] = "";
    // The size check leaves room for the 13 characters of "\\winhlp32.exe" and the terminator.
    const UINT nLength = ::GetWindowsDirectoryA(szPath, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH - 16)
        return;
    lstrcatA(szPath, "\\winhlp32.exe");
    // The program is loaded as a data file, only to read its cursor resource.
    HMODULE hModule = ::LoadLibraryExA(szPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (hModule == nullptr)
        return;
    HCURSOR hCursor = ::LoadCursorA(hModule, MAKEINTRESOURCEA(kHandCursorId));
    // The cursor is copied so that the handle stays valid after FreeLibrary.
    if (hCursor != nullptr)
        m_hLinkCursor = (HCURSOR)::CopyImage(hCursor, IMAGE_CURSOR, 0, 0, 0);
    ::FreeLibrary(hModule);
}

// ---------------------------------------------------------------------------
// Properties

void CHyperLink::SetLinkTarget(LPCSTR lpszURL)
{
    // A null URL becomes empty. The tip and size change only once a window exists.
    m_strURL = lpszURL ? lpszURL : "";
    if (m_hWnd == nullptr)
        return;
    FitWindowToText();
    if (m_tooltip.m_hWnd != nullptr)
        m_tooltip.UpdateTipText(m_strURL, this, kTooltipId);
}

void CHyperLink::SetLinkColours(COLORREF clrLink, COLORREF clrVisited, COLORREF clrHover)
{
    m_clrLink = clrLink;
    m_clrVisited = clrVisited;
    // Passing (COLORREF)-1 for the hover colour picks the system highlight colour.
    m_clrHover = clrHover == (COLORREF)-1 ? ::GetSysColor(COLOR_HIGHLIGHT) : clrHover;
    if (m_hWnd != nullptr)
        Invalidate();
}

void CHyperLink::SetVisited(BOOL bVisited)
{
    m_bVisited = bVisited;
    if (m_hWnd != nullptr)
        Invalidate();
}

void CHyperLink::SetLinkCursor(HCURSOR hCursor)
{
    if (m_hLinkCursor != nullptr)
        ::DestroyCursor(m_hLinkCursor);
    // The handle is cleared first so that LoadHandCursor, which returns early when a cursor is
    // set, reloads the hand cursor when null is passed.
    m_hLinkCursor = nullptr;
    if (hCursor != nullptr)
        m_hLinkCursor = (HCURSOR)::CopyImage(hCursor, IMAGE_CURSOR, 0, 0, 0);
    else
        LoadHandCursor();
}

void CHyperLink::SetUnderlined(BOOL bUnderline)
{
    m_bUnderline = bUnderline;
    if (m_hWnd == nullptr)
        return;
    MakeLinkFont();
    Invalidate();
}

void CHyperLink::SetAutoSize(BOOL bAutoSize)
{
    // Turning auto-size off leaves the current size, since FitWindowToText then returns at once.
    m_bAdjustToFit = bAutoSize;
    FitWindowToText();
}

COLORREF CHyperLink::GetCurrentColour() const
{
    // Hovering wins over visited.
    if (m_bHover)
        return m_clrHover;
    return m_bVisited ? m_clrVisited : m_clrLink;
}

// ---------------------------------------------------------------------------
// Messages

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip sees the mouse messages only if they are relayed here.
    if (m_tooltip.m_hWnd != nullptr)
        m_tooltip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT /*nCtlColor*/)
{
    pDC->SetTextColor(GetCurrentColour());
    pDC->SetBkMode(TRANSPARENT);
    // The null brush leaves the background unpainted, so the parent shows through the transparent
    // text.
    return (HBRUSH)::GetStockObject(NULL_BRUSH);
}

BOOL CHyperLink::OnSetCursor(CWnd* /*pWnd*/, UINT /*nHitTest*/, UINT /*message*/)
{
    // FALSE lets the default cursor handling run.
    if (m_hLinkCursor == nullptr)
        return FALSE;
    ::SetCursor(m_hLinkCursor);
    return TRUE;
}

void CHyperLink::OnMouseMove(UINT nFlags, CPoint point)
{
    CStatic::OnMouseMove(nFlags, point);
    // The first move inside starts the hover and takes the capture, so later moves outside still
    // arrive and end it.
    if (!m_bHover)
    {
        m_bHover = TRUE;
        Invalidate();
        SetCapture();
        return;
    }
    CRect rect;
    GetClientRect(rect);
    if (!rect.PtInRect(point))
    {
        m_bHover = FALSE;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        Invalidate();
    }
}

void CHyperLink::OnClicked()
{
    // Whether the open succeeds or fails, hovering ends and the capture is released. Results above
    // 32 mean success, following the shell's convention.
    const INT_PTR nResult = OpenLinkTarget(m_strURL, SW_SHOW);
    m_bHover = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (nResult > 32)
    {
        SetVisited(TRUE);
        return;
    }
    SetVisited(FALSE);
    ::MessageBeep(MB_ICONEXCLAMATION);
    ShowOpenError(nResult);
}

// ---------------------------------------------------------------------------
// Opening

BOOL CHyperLink::MakeOpenCommand(LPCSTR lpszCommandTemplate, LPCSTR lpszURL, CString& strCommand)
{
    strCommand.Empty();
    CString strTemplate = lpszCommandTemplate ? lpszCommandTemplate : "";
    // The command's place for the URL: a quoted "%1" (quote included), else
    // the first "%1"; without one the URL goes after the whole command.
    int iCut = strTemplate.Find("\"%1\"");
    if (iCut < 0)
        iCut = strTemplate.Find("%1");
    if (iCut >= 0)
        strTemplate = strTemplate.Left(iCut);
    strTemplate.TrimRight();
    const CString strURL = lpszURL ? lpszURL : "";
    // The command line, its blank, the URL and the terminator must fit.
    if (strTemplate.GetLength() + 1 + strURL.GetLength() + 1 > kCommandLineSize)
        return FALSE;
    strCommand = strTemplate + " " + strURL;
    return TRUE;
}

INT_PTR CHyperLink::OpenLinkTarget(LPCSTR lpszURL, int nShowCmd)
{
    const INT_PTR nResult = (INT_PTR)s_pfnShellExecute(nullptr, "open", lpszURL, nullptr, nullptr, nShowCmd);
    if (nResult > 32)
        return nResult;

    // The browser registered for ".htm", started with the URL.
    char szClass[MAX_PATH + 1] = "";
    LONG lSize = MAX_PATH;
    // The default value of ".htm" names its file class. lSize leaves the last byte of the buffer
    // unused, and that byte is forced to NUL below.
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, ".htm", szClass, &lSize) != ERROR_SUCCESS || szClass[0] == 0)
        return nResult;
    szClass[MAX_PATH] = 0;
    CString strKey = szClass;
    strKey += "\\shell\\open\\command";
    char szTemplate[MAX_PATH + 1] = "";
    lSize = MAX_PATH;
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, strKey, szTemplate, &lSize) != ERROR_SUCCESS || szTemplate[0] == 0)
        return nResult;
    szTemplate[MAX_PATH] = 0;
    CString strCommand;
    // Every fallback failure returns the shell's own result, so the error shown is the one from
    // ShellExecute.
    if (!MakeOpenCommand(szTemplate, lpszURL, strCommand))
        return nResult; // too long to run: refused
    return (INT_PTR)s_pfnWinExec(strCommand, (UINT)nShowCmd);
}

CString CHyperLink::GetOpenErrorText(INT_PTR nError)
{
    UINT nID = 0;
    switch (nError)
    {
    // A result of 0 from ShellExecute or WinExec means the system ran out of memory or resources.
    case 0: nID = IDS_LINK_ERR_OUT_OF_RESOURCES; break;
    case SE_ERR_FNF: nID = IDS_LINK_ERR_FILE_NOT_FOUND; break;
    case SE_ERR_PNF: nID = IDS_LINK_ERR_PATH_NOT_FOUND; break;
    case SE_ERR_ACCESSDENIED: nID = IDS_LINK_ERR_ACCESS_DENIED; break;
    case SE_ERR_OOM: nID = IDS_LINK_ERR_OUT_OF_MEMORY; break;
    case ERROR_BAD_FORMAT: nID = IDS_LINK_ERR_BAD_FORMAT; break;
    case SE_ERR_SHARE: nID = IDS_LINK_ERR_SHARING; break;
    case SE_ERR_ASSOCINCOMPLETE: nID = IDS_LINK_ERR_ASSOC_INCOMPLETE; break;
    case SE_ERR_DDETIMEOUT: nID = IDS_LINK_ERR_DDE_TIMEOUT; break;
    case SE_ERR_DDEFAIL: nID = IDS_LINK_ERR_DDE_FAIL; break;
    case SE_ERR_DDEBUSY: nID = IDS_LINK_ERR_DDE_BUSY; break;
    case SE_ERR_NOASSOC: nID = IDS_LINK_ERR_NO_ASSOC; break;
    case SE_ERR_DLLNOTFOUND: nID = IDS_LINK_ERR_DLL_NOT_FOUND; break;
    default: break;
    }
    // The message is a fixed prefix followed by the reason. An unlisted code is shown as a number
    // through IDS_LINK_ERR_UNKNOWN.
    CString strText;
    strText.LoadString(IDS_LINK_OPEN_FAILED);
    CString strReason;
    if (nID != 0)
    {
        strReason.LoadString(nID);
    }
    else
    {
        CString strFormat;
        strFormat.LoadString(IDS_LINK_ERR_UNKNOWN);
        strReason.Format(strFormat, (int)nError);
    }
    return strText + strReason;
}

void CHyperLink::ShowOpenError(INT_PTR nError)
{
    AfxMessageBox(GetOpenErrorText(nError), MB_ICONEXCLAMATION);
}
