#include "widgets/CFileDialogEx.h"

#include "widgets/res/WidgetRes.h"

#include "framework/base/AfxPrompt.h"
#include "framework/ui/CDialog.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CFileDialogEx, CCommonDialog)

namespace {

// The structure before the fields added with Windows 2000.
const DWORD kOldStructSize = OPENFILENAME_SIZE_VERSION_400A;

// The framework's message asking the owner for help on a command.
const UINT kWmCommandHelp = 0x0365;

// Centres a window over its owner (or the work area when it has none).
void CenterOverOwner(HWND hWnd)
{
    RECT rcArea;
    HWND hOwner = ::GetWindow(hWnd, GW_OWNER);
    if (hOwner != nullptr && ::IsWindowVisible(hOwner) && !::IsIconic(hOwner))
        ::GetWindowRect(hOwner, &rcArea);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    const int cx = rc.right - rc.left;
    const int cy = rc.bottom - rc.top;
    int x = rcArea.left + ((rcArea.right - rcArea.left) - cx) / 2;
    int y = rcArea.top + ((rcArea.bottom - rcArea.top) - cy) / 2;
    // Never off the top-left of the screen, where the title bar is needed.
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    ::SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The entries of a multiple selection's buffer (folder, then names) that
// it holds whole. bCut: the list does not end inside the buffer (the
// system cut it), or its last entry was cut.
std::vector<size_t> WholeEntries(const char* lpszBuffer, size_t cchBuffer, BOOL& bCut)
{
    std::vector<size_t> starts;
    bCut = TRUE;
    size_t i = 0;
    while (i < cchBuffer)
    {
        if (lpszBuffer[i] == '\0')
        {
            bCut = FALSE; // the empty entry that ends the list
            break;
        }
        const void* pEnd = memchr(lpszBuffer + i, '\0', cchBuffer - i);
        if (pEnd == nullptr)
            break; // a name cut by the end of the buffer
        starts.push_back(i);
        i = (size_t)(static_cast<const char*>(pEnd) - lpszBuffer) + 1;
    }
    return starts;
}

// The files of a selection's entries: a single entry is a whole path;
// more are a folder and names.
int FilesOf(size_t nEntries)
{
    return nEntries <= 1 ? (int)nEntries : (int)nEntries - 1;
}

} // namespace

CFileDialogEx::CFileDialogEx(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                             LPCSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_ofn(), m_bOpenFileDialog(bOpenFileDialog),
      m_nIDHelp(bOpenFileDialog ? kHelpOpen : kHelpSave), m_szFileTitle(), m_szFileName(), m_pofnTemp(nullptr),
      m_nListedAtOk(-1), m_bOkRetried(FALSE)
{
    memset(&m_ofn, 0, sizeof(m_ofn));
    m_ofn.lStructSize = GetOfnStructSize();
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = (DWORD)sizeof(m_szFileName);
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = (DWORD)sizeof(m_szFileTitle);
    m_ofn.Flags = dwFlags | kFixedFlags;
    m_ofn.hInstance = AfxGetResourceHandle();
    m_ofn.lpfnHook = &CFileDialogEx::HookProc;
    m_ofn.lCustData = (LPARAM)this;
    if (lpszDefExt != nullptr)
    {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName != nullptr)
        lstrcpynA(m_szFileName, lpszFileName, (int)sizeof(m_szFileName));
    if (lpszFilter != nullptr)
    {
        // '|' only where it is a character of its own, never a trail byte.
        m_filter = lpszFilter;
        m_filter.push_back('\0');
        const size_t nLength = strlen(lpszFilter);
        for (size_t i = 0; i < nLength; ++i)
        {
            if (::IsDBCSLeadByte((BYTE)m_filter[i]) && i + 1 < nLength)
                ++i; // the trail byte is never a separator
            else if (m_filter[i] == '|')
                m_filter[i] = '\0';
        }
        m_ofn.lpstrFilter = m_filter.c_str();
    }
}

DWORD CFileDialogEx::OfnStructSizeFor(BOOL bVersionKnown, DWORD dwMajorVersion)
{
    if (bVersionKnown && dwMajorVersion >= 5)
        return (DWORD)sizeof(OPENFILENAMEA);
    return kOldStructSize;
}

DWORD CFileDialogEx::GetOfnStructSize()
{
    OSVERSIONINFOA vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    const BOOL bKnown = ::GetVersionExA(&vi);
    return OfnStructSizeFor(bKnown, vi.dwMajorVersion);
}

BOOL CFileDialogEx::RunSystemDialog(DWORD& dwError)
{
    const BOOL bResult = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    dwError = bResult ? 0 : ::CommDlgExtendedError();
    return bResult;
}

INT_PTR CFileDialogEx::DoModal()
{
    // Only the initial name stays: a multiple selection is read up to a
    // double NUL.
    if (m_ofn.lpstrFile != nullptr && m_ofn.nMaxFile > 0)
    {
        const size_t nUsed = strnlen(m_ofn.lpstrFile, m_ofn.nMaxFile);
        memset(m_ofn.lpstrFile + nUsed, 0, m_ofn.nMaxFile - nUsed);
    }
    m_nListedAtOk = -1;
    m_bOkRetried = FALSE;
    const INT_PTR nHook = AskHook();
    if (nHook != -2)
        return nHook;

    m_ofn.hwndOwner = CDialog::GetModalOwnerOf(m_pParentWnd);
    HWND hFocus = ::GetFocus();
    DWORD dwError = 0;
    const BOOL bResult = RunSystemDialog(dwError);
    if (m_hWnd != nullptr)
        Detach();
    m_pofnTemp = nullptr;
    if (hFocus != nullptr && ::IsWindow(hFocus))
        ::SetFocus(hFocus);

    if (bResult && !CheckSelectionTaken())
        return IDCANCEL;
    if (!bResult && dwError == FNERR_BUFFERTOOSMALL)
    {
        AfxMessageBox(IDS_FILEDLG_TOO_MANY_FILES, MB_OK | MB_ICONWARNING);
    }
    else if (!bResult && dwError != 0)
    {
        CString strMessage;
        strMessage.Format(AfxLoadText(IDS_FILEDLG_FAILED), (unsigned long)dwError);
        AfxMessageBox(strMessage, MB_OK | MB_ICONSTOP);
    }
    return bResult ? IDOK : IDCANCEL;
}

UINT_PTR CALLBACK CFileDialogEx::HookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    try
    {
        if (message == WM_INITDIALOG)
        {
            const OPENFILENAMEA* pofn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
            CFileDialogEx* pThis = pofn ? reinterpret_cast<CFileDialogEx*>(pofn->lCustData) : nullptr;
            ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)pThis);
            if (pThis != nullptr && pThis->m_hWnd == nullptr)
                pThis->Attach(hWnd);
            return 0;
        }
        CFileDialogEx* pThis = reinterpret_cast<CFileDialogEx*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (pThis == nullptr)
            return 0;
        if (message == WM_NOTIFY)
        {
            LRESULT lResult = 0;
            if (!pThis->OnNotify(wParam, lParam, &lResult))
                return 0;
            ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, lResult);
            return TRUE;
        }
        if (message == WM_DESTROY)
        {
            ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
            if (pThis->m_hWnd == hWnd)
                pThis->Detach();
        }
    }
    catch (...)
    {
        OutputDebugStringA("An exception in the file dialog's hook was stopped there.\n");
    }
    return 0;
}

BOOL CFileDialogEx::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CCommonDialog::OnNotify(wParam, lParam, pResult))
        return TRUE;
    OFNOTIFYA* pNotify = reinterpret_cast<OFNOTIFYA*>(lParam);
    m_pofnTemp = pNotify->lpOFN;
    *pResult = 0;
    BOOL bHandled = TRUE;
    switch (pNotify->hdr.code)
    {
    case CDN_INITDONE: OnInitDone(); break;
    case CDN_SELCHANGE:
        GrowForSelection(pNotify->lpOFN);
        OnFileNameChange();
        break;
    case CDN_FOLDERCHANGE: OnFolderChange(); break;
    case CDN_TYPECHANGE: OnTypeChange(); break;
    case CDN_SHAREVIOLATION: *pResult = 0; break; // the system's own share warning
    case CDN_FILEOK:
        *pResult = 0; // accept the names
        if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0 && m_hWnd != nullptr)
        {
            m_nListedAtOk = CountListedNames();
            BOOL bCut = FALSE;
            const int nWhole = FilesOf(WholeEntries(m_ofn.lpstrFile, m_ofn.nMaxFile, bCut).size());
            if (m_nListedAtOk > nWhole && !m_bOkRetried)
            {
                // Names typed rather than selected did not make the buffer
                // grow, and the system cut them: once more with room.
                const DWORD nBefore = m_ofn.nMaxFile;
                GrowForSelection(pNotify->lpOFN);
                if (m_ofn.nMaxFile > nBefore)
                {
                    m_bOkRetried = TRUE;
                    memset(m_ofn.lpstrFile, 0, m_ofn.nMaxFile);
                    ::PostMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    *pResult = 1;
                }
            }
        }
        break;
    case CDN_HELP:
        if (!OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr))
            ::SendMessageA(m_ofn.hwndOwner, kWmCommandHelp, 0, m_nIDHelp);
        break;
    default: bHandled = FALSE; break;
    }
    m_pofnTemp = nullptr;
    return bHandled;
}

void CFileDialogEx::OnInitDone()
{
    if (m_hWnd != nullptr)
        CenterOverOwner(::GetParent(m_hWnd));
}

CString CFileDialogEx::GetPathName() const
{
    if (m_hWnd != nullptr)
    {
        // While the dialog runs the buffer is not filled yet.
        char szPath[MAX_PATH * 2] = "";
        HWND hDlg = ::GetParent(m_hWnd);
        if (::SendMessageA(hDlg, CDM_GETFILEPATH, sizeof(szPath), (LPARAM)szPath) > 0)
            return CString(szPath);
    }
    return CString(m_ofn.lpstrFile != nullptr ? m_ofn.lpstrFile : "");
}

CString CFileDialogEx::GetFileName() const
{
    return CString(m_ofn.lpstrFileTitle != nullptr ? m_ofn.lpstrFileTitle : "");
}

POSITION CFileDialogEx::GetStartPosition() const
{
    if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == '\0')
        return nullptr;
    return (POSITION)m_ofn.lpstrFile;
}

CString CFileDialogEx::GetNextPathName(POSITION& pos) const
{
    LPSTR lpsz = (LPSTR)pos;
    if (lpsz == nullptr)
        return CString();
    if (lpsz == m_ofn.lpstrFile)
    {
        // One name only: the buffer is that path.
        if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) == 0)
        {
            pos = nullptr;
            return CString(m_ofn.lpstrFile);
        }
        lpsz += strlen(lpsz) + 1;
        if (*lpsz == '\0')
        {
            pos = nullptr;
            return CString(m_ofn.lpstrFile);
        }
    }

    // The folder first, then the names, each ended by a NUL; two end the list.
    CString strFolder = m_ofn.lpstrFile;
    const CString strName = lpsz;
    lpsz += strlen(lpsz) + 1;
    pos = *lpsz == '\0' ? nullptr : (POSITION)lpsz;

    if (!strFolder.IsEmpty())
    {
        LPCSTR lpszFolder = strFolder;
        LPCSTR lpszLast = ::CharPrevA(lpszFolder, lpszFolder + strFolder.GetLength());
        if (!(lpszLast + 1 == lpszFolder + strFolder.GetLength() && (*lpszLast == '\\' || *lpszLast == '/')))
            strFolder += '\\';
    }
    return strFolder + strName;
}

int CFileDialogEx::CountListedNames() const
{
    if (m_hWnd == nullptr)
        return -1;
    HWND hDlg = ::GetParent(m_hWnd);
    // The name box is cmb13 in the Explorer layout, edt1 in the old one.
    HWND hName = ::GetDlgItem(hDlg, cmb13);
    if (hName == nullptr)
        hName = ::GetDlgItem(hDlg, edt1);
    if (hName == nullptr)
        return -1;
    const int nLength = ::GetWindowTextLengthA(hName);
    std::string text((size_t)nLength + 1, '\0');
    ::GetWindowTextA(hName, &text[0], nLength + 1);
    text.resize(strlen(text.c_str()));
    // Several names come quoted: "a.txt" "b.txt"; one may come bare.
    const size_t nQuotes = (size_t)std::count(text.begin(), text.end(), '"');
    if (nQuotes >= 2)
        return (int)(nQuotes / 2);
    return text.find_first_not_of(' ') == std::string::npos ? 0 : 1;
}

void CFileDialogEx::GrowForSelection(OPENFILENAMEA* pofn)
{
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) == 0 || m_hWnd == nullptr)
        return;
    HWND hDlg = ::GetParent(m_hWnd);
    HWND hName = ::GetDlgItem(hDlg, cmb13);
    if (hName == nullptr)
        hName = ::GetDlgItem(hDlg, edt1);
    if (hName == nullptr)
        return;
    // The names take no more room in the buffer than in the name box
    // (quotes and spaces become one NUL each); the folder comes first.
    const size_t nNeeded = (size_t)::GetWindowTextLengthA(hName) + 2 * MAX_PATH + 4;
    if (nNeeded <= m_ofn.nMaxFile)
        return;
    // Room for a few more changes of the selection before the next growth.
    std::vector<char> grown(nNeeded * 2, '\0');
    if (m_ofn.lpstrFile != nullptr)
        memcpy(grown.data(), m_ofn.lpstrFile, strnlen(m_ofn.lpstrFile, m_ofn.nMaxFile));
    m_grownFile.swap(grown);
    m_ofn.lpstrFile = m_grownFile.data();
    m_ofn.nMaxFile = (DWORD)m_grownFile.size();
    if (pofn != nullptr && pofn != &m_ofn)
    {
        pofn->lpstrFile = m_ofn.lpstrFile;
        pofn->nMaxFile = m_ofn.nMaxFile;
    }
}

BOOL CFileDialogEx::CheckSelectionTaken()
{
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) == 0 || m_ofn.lpstrFile == nullptr || m_ofn.nMaxFile == 0)
        return TRUE;
    BOOL bCut = FALSE;
    std::vector<size_t> entries = WholeEntries(m_ofn.lpstrFile, m_ofn.nMaxFile, bCut);
    if (bCut)
    {
        // The list is made to end after its last whole entry, with the two
        // NULs the walk through it needs.
        if (!entries.empty() && entries.back() + strlen(m_ofn.lpstrFile + entries.back()) + 1 >= m_ofn.nMaxFile)
            entries.pop_back();
        const size_t nEnd = entries.empty() ? 0 : entries.back() + strlen(m_ofn.lpstrFile + entries.back()) + 1;
        memset(m_ofn.lpstrFile + nEnd, 0, m_ofn.nMaxFile - nEnd);
        // A folder alone names no file.
        if (entries.size() == 1 && m_nListedAtOk > 1)
        {
            entries.clear();
            memset(m_ofn.lpstrFile, 0, m_ofn.nMaxFile);
        }
    }
    const int nTaken = FilesOf(entries.size());
    if (!bCut && (m_nListedAtOk < 0 || nTaken >= m_nListedAtOk))
        return TRUE;
    if (nTaken == 0 || m_nListedAtOk < 0)
    {
        AfxMessageBox(IDS_FILEDLG_TOO_MANY_FILES, MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    CString strMessage;
    strMessage.Format(AfxLoadText(IDS_FILEDLG_SELECTION_CUT), nTaken, m_nListedAtOk > nTaken ? m_nListedAtOk : nTaken + 1);
    AfxMessageBox(strMessage, MB_OK | MB_ICONWARNING);
    return TRUE;
}
