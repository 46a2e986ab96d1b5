#include "app/CQlcPrompts.h"

#include "app/CSetPasswordDlg.h"

#include "framework/base/AfxPrompt.h"
#include "framework/base/CUiChannel.h"

namespace {

// The window of this thread the user works in, shown and enabled, else
// the main window when it is; null when neither is.
HWND WindowInUse()
{
    const HWND hActive = ::GetActiveWindow();
    if (hActive != nullptr && ::GetWindowThreadProcessId(hActive, nullptr) == ::GetCurrentThreadId() &&
        ::IsWindowVisible(hActive) && ::IsWindowEnabled(hActive))
        return hActive;
    CWnd* pMain = AfxGetMainWnd();
    const HWND hMain = pMain != nullptr ? pMain->m_hWnd : nullptr;
    if (hMain != nullptr && ::IsWindowVisible(hMain) && ::IsWindowEnabled(hMain) && !::IsIconic(hMain))
        return hMain;
    return nullptr;
}

} // namespace

int CQlcPrompts::MessageBox(HWND hOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // The notebook's code names no window: the box belongs to the one the
    // user works in, which has the keyboard again once the box closes (an
    // unowned box leaves no window of the program active).
    if (hOwner == nullptr && CUiChannel::IsUiThread())
        hOwner = WindowInUse();
    return AfxShowMessageBox(hOwner, lpszText, lpszCaption, nType);
}

int CQlcPrompts::FrameworkMessageBox(LPCSTR lpszText, UINT nType)
{
    return AfxMessageBox(lpszText, nType);
}

BOOL CQlcPrompts::AskPassword(CString& strPassword)
{
    // A worker's request is asked by the interface thread, which owns the
    // main window the dialog belongs to.
    if (!CUiChannel::IsUiThread())
        return CUiChannel::Call([&]() { return AskPassword(strPassword); });
    CSetPasswordDlg dlg(AfxGetMainWnd());
    dlg.m_nFlags = CSetPasswordDlg::modeEnter;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strPassword = dlg.m_strPassword;
    return TRUE;
}

BOOL CQlcPrompts::UnlockNode(CQuillcrestDoc* pDoc, DWORD dwNodeId, CString& strPassword)
{
    if (!CUiChannel::IsUiThread())
        return CUiChannel::Call([&]() { return UnlockNode(pDoc, dwNodeId, strPassword); });
    return CSetPasswordDlg::AskNodePassword(AfxGetMainWnd(), pDoc, dwNodeId, strPassword);
}
