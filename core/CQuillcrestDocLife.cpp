// How a notebook document is created, opened, saved, tracked as modified,
// titled, closed and destroyed: the framework's overrides, the document's
// file commands and the removal of its temporary files.
#include "core/CQuillcrestDoc.h"

#include "core/CLog.h"
#include "core/CQlcAppServices.h"
#include "core/CQlcFileReader.h"
#include "core/CQlcTempFile.h"
#include "core/IQlcFrameCallbacks.h"
#include "core/IQlcPrompts.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxPath.h"
#include "framework/base/AfxSecure.h"
#include "framework/base/CUiChannel.h"
#include "framework/docview/CView.h"
#include "framework/res/AfxRes.h"
#include "framework/ui/CFrameWnd.h"
#include "framework/ui/CWaitCursor.h"
#include "imaging/PLTextException.h"

#include <cryptopp/cryptlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

BOOL IsReadOnlyFile(LPCSTR lpszPathName)
{
    const DWORD dwAttrib = GetFileAttributesA(lpszPathName);
    return dwAttrib != INVALID_FILE_ATTRIBUTES && (dwAttrib & FILE_ATTRIBUTE_READONLY) != 0;
}

BOOL IsAccessRefused(DWORD dwError)
{
    return dwError == ERROR_ACCESS_DENIED || dwError == ERROR_SHARING_VIOLATION || dwError == ERROR_LOCK_VIOLATION;
}

// What tells one file from another whatever its name: its volume and its
// index on that volume (FILE_ID_INFO; the older, shorter identity where the
// system has not that).
struct CFileIdentity
{
    ULONGLONG ullVolume = 0;
    BYTE id[16] = {};
};

struct CFileIdInfo
{
    ULONGLONG VolumeSerialNumber;
    BYTE FileId[16];
};
const int kFileIdInfoClass = 18; // FileIdInfo

BOOL GetFileIdentity(LPCSTR lpszPath, CFileIdentity& identity)
{
    // No access asked: opening it disturbs no holder.
    HANDLE h = CreateFileA(lpszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL bDone = FALSE;
    CFileIdInfo info = {};
    if (GetFileInformationByHandleEx(h, (FILE_INFO_BY_HANDLE_CLASS)kFileIdInfoClass, &info, sizeof(info)))
    {
        identity.ullVolume = info.VolumeSerialNumber;
        memcpy(identity.id, info.FileId, sizeof(identity.id));
        bDone = TRUE;
    }
    else
    {
        BY_HANDLE_FILE_INFORMATION fi = {};
        if (GetFileInformationByHandle(h, &fi))
        {
            identity.ullVolume = fi.dwVolumeSerialNumber;
            memcpy(identity.id, &fi.nFileIndexLow, sizeof(DWORD));
            memcpy(identity.id + sizeof(DWORD), &fi.nFileIndexHigh, sizeof(DWORD));
            bDone = TRUE;
        }
    }
    CloseHandle(h);
    return bDone;
}

// Two names of one file: the same file on the disk, by whatever names;
// their full paths only when a file cannot be asked.
BOOL IsSameFile(LPCSTR lpszPath1, LPCSTR lpszPath2)
{
    CFileIdentity id1, id2;
    const BOOL bKnown1 = GetFileIdentity(lpszPath1, id1);
    const BOOL bKnown2 = GetFileIdentity(lpszPath2, id2);
    if (bKnown1 && bKnown2)
        return id1.ullVolume == id2.ullVolume && memcmp(id1.id, id2.id, sizeof(id1.id)) == 0;
    // A name that reaches no file is not the other file, which exists.
    if (bKnown1 != bKnown2 && GetFileAttributesA(bKnown1 ? lpszPath2 : lpszPath1) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    char sz1[MAX_PATH * 2] = {}, sz2[MAX_PATH * 2] = {};
    if (GetFullPathNameA(lpszPath1, sizeof(sz1), sz1, nullptr) == 0 ||
        GetFullPathNameA(lpszPath2, sizeof(sz2), sz2, nullptr) == 0)
        return lstrcmpiA(lpszPath1, lpszPath2) == 0;
    return lstrcmpiA(sz1, sz2) == 0;
}

// The magic as the file holds it: UTF-16LE with its NUL.
std::string MagicBytes(LPCSTR lpszMagic)
{
    std::string bytes;
    for (const char* p = lpszMagic;; ++p)
    {
        bytes += *p;
        bytes += '\0';
        if (*p == '\0')
            break;
    }
    return bytes;
}

DWORD U32At(const BYTE* p)
{
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

// Exactly dwCount bytes at the offset; FALSE when the file holds fewer or
// cannot be read.
BOOL ReadExactly(HANDLE hFile, ULONGLONG ullOffset, void* lpBuf, DWORD dwCount)
{
    BYTE* p = static_cast<BYTE*>(lpBuf);
    DWORD dwTotal = 0;
    while (dwTotal < dwCount)
    {
        DWORD dwDone = 0;
        if (CQlcFileReader::TransferAt(hFile, ullOffset + dwTotal, p + dwTotal, dwCount - dwTotal, FALSE, dwDone) != 0 ||
            dwDone == 0)
            return FALSE;
        dwTotal += dwDone;
    }
    return TRUE;
}

// Whether a plain notebook file ends where its last section, the tasks,
// ends: a save writes them last and then the header that points at them,
// so a save cut short fails this.
BOOL IsWholePlainNotebook(HANDLE hFile, ULONGLONG ullSize)
{
    const DWORD dwHeaderAt = 4 + (DWORD)MagicBytes(QLC_MAGIC_PLAIN).size();
    BYTE header[76];
    if (!ReadExactly(hFile, dwHeaderAt, header, sizeof(header)) || U32At(header) != QLC_FILE_VERSION)
        return FALSE;
    const DWORD dwSections = U32At(header + 60);
    if (dwSections == 0 || (ULONGLONG)dwSections + 36 + 16 > ullSize)
        return FALSE;
    BYTE word[4];
    if (!ReadExactly(hFile, dwSections, word, sizeof(word)) || U32At(word) != dwSections + 36)
        return FALSE;
    const ULONGLONG ullTasks = ullSize - (dwSections + 36);
    // More tasks than anyone writes: not judged, so kept.
    if (ullTasks > 64 * 1024 * 1024)
        return TRUE;
    std::vector<BYTE> tasks((size_t)ullTasks);
    if (!ReadExactly(hFile, dwSections + 36, tasks.data(), (DWORD)tasks.size()))
        return FALSE;
    const DWORD dwCount = U32At(tasks.data());
    size_t at = 16;
    auto skipString = [&]() {
        while (at < tasks.size() && tasks[at] != 0)
            ++at;
        if (at >= tasks.size())
            return false;
        ++at;
        return true;
    };
    for (DWORD i = 0; i < dwCount; ++i)
    {
        at += 4; // id
        if (at > tasks.size() || !skipString())
            return FALSE;
        at += 35; // flags, times, priority and the kept values, linked node
        if (at > tasks.size() || !skipString())
            return FALSE;
    }
    return at == tasks.size();
}

} // namespace

int CQuillcrestDoc::Data_JudgeLeftover(HANDLE hFile)
{
    LARGE_INTEGER liSize = {};
    if (!GetFileSizeEx(hFile, &liSize))
        return leftoverUnknown;
    const ULONGLONG ullSize = (ULONGLONG)liSize.QuadPart;
    // Made and never written.
    if (ullSize < 4)
        return leftoverUnfinished;
    BYTE head[64] = {};
    const DWORD dwHead = (DWORD)std::min<ULONGLONG>(ullSize, sizeof(head));
    if (!ReadExactly(hFile, 0, head, dwHead))
        return leftoverUnknown;
    const DWORD dwLength = U32At(head);
    const std::string text(reinterpret_cast<const char*>(head + 4), dwHead - 4);
    const std::string plain = MagicBytes(QLC_MAGIC_PLAIN);
    const std::string encrypted = MagicBytes(QLC_MAGIC_ENCRYPTED_V2);
    auto begins = [&](const std::string& magic, BOOL bWhole) {
        if (bWhole && text.size() < magic.size())
            return FALSE;
        const size_t n = std::min(text.size(), magic.size());
        return text.compare(0, n, magic, 0, n) == 0 ? TRUE : FALSE;
    };
    if (dwLength == 0)
    {
        // An encrypted save writes the magic's length last: without it the
        // file never was a whole notebook. Zeros are what never reached the
        // disk before the system went down.
        const BOOL bZeros = std::all_of(text.begin(), text.end(), [](char ch) { return ch == 0; });
        return bZeros || begins(encrypted, FALSE) || begins(plain, FALSE) ? leftoverUnfinished : leftoverUnknown;
    }
    if (dwLength == plain.size() && begins(plain, TRUE))
        return IsWholePlainNotebook(hFile, ullSize) ? leftoverComplete : leftoverUnfinished;
    // Without the key it cannot be looked into: it may be whole.
    if (dwLength == encrypted.size() && begins(encrypted, TRUE))
        return leftoverComplete;
    return leftoverUnknown;
}

int CQuillcrestDoc::Data_RemoveSaveLeftovers()
{
    const CString strNotebook = Data_GetNotebookPath();
    if (strNotebook.IsEmpty())
        return 0;
    const CString strFolder = AfxPathGetFolderWithSeparator(strNotebook);
    std::vector<CString> kept;
    const int nRemoved = CQlcTempFile::SweepBeside(strNotebook, [&](HANDLE h, const CString& strPath) {
        const int nJudged = Data_JudgeLeftover(h);
        if (nJudged == leftoverUnfinished)
            return (int)CQlcTempFile::leftoverRemove;
        if (nJudged == leftoverComplete)
        {
            // "Qlc1A2B.tmp" becomes "Recovered save 1A2B.qlc" (or "... (2).qlc").
            const CString strTitle = AfxPathGetTitle(strPath);
            CString strName;
            strName.Format(AfxLoadText(IDS_QLC_SAVE_LEFTOVER_NAME), (LPCSTR)strTitle.Mid(3));
            for (int i = 1; i <= 99; ++i)
            {
                CString strNew = strFolder + strName;
                if (i > 1)
                {
                    CString strNumber;
                    strNumber.Format(" (%d)", i);
                    strNew += strNumber;
                }
                strNew += ".qlc";
                if (CQlcTempFile::RenameOpenFile(h, strNew, FALSE))
                {
                    kept.push_back(strNew);
                    break;
                }
                const DWORD dwError = GetLastError();
                if (dwError != ERROR_ALREADY_EXISTS && dwError != ERROR_FILE_EXISTS)
                    break;
            }
        }
        return (int)CQlcTempFile::leftoverKeep;
    });
    if (nRemoved > 0)
    {
        CString strLine;
        strLine.Format("Removed %d unfinished save(s) left beside the notebook.", nRemoved);
        g_log.WriteLine(strLine);
    }
    for (const CString& strKept : kept)
    {
        g_log.WriteLine("WARNING: A finished save that never replaced the notebook was kept beside it.");
        CString strText;
        strText.Format(AfxLoadText(IDS_QLC_SAVE_LEFTOVER_KEPT), (LPCSTR)strNotebook, (LPCSTR)strKept);
        QlcPrompts().MessageBox(GetMessageOwner(FALSE), strText, AfxLoadText(IDS_QLC_CAPTION_OPEN_FILE),
                                MB_OK | MB_ICONWARNING);
    }
    return nRemoved;
}

BOOL CQuillcrestDoc::IsKeptFile(LPCSTR lpszPathName) const
{
    const CString strKept = GetKeptFile();
    return !strKept.IsEmpty() && lpszPathName != nullptr && *lpszPathName != '\0' && IsSameFile(strKept, lpszPathName);
}

void CQuillcrestDoc::ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault)
{
    // The error names the file it happened to: that is the one the message
    // names, when it is not the notebook (a full temporary folder makes the
    // decrypted copy fail, not the notebook, which is only read). A save's
    // new file beside the notebook is the notebook to the user.
    CFileException* pFileError = dynamic_cast<CFileException*>(e);
    if (pFileError != nullptr && !pFileError->m_strFileName.IsEmpty() && lpszPathName != nullptr &&
        AfxPathGetFolder(pFileError->m_strFileName).CompareNoCase(AfxPathGetFolder(lpszPathName)) != 0 &&
        !IsSameFile(pFileError->m_strFileName, lpszPathName))
    {
        CString strNamed = pFileError->m_strFileName;
        CDocBase::ReportSaveLoadException(strNamed, e, bSaving, nIDPDefault);
        return;
    }
    CDocBase::ReportSaveLoadException(lpszPathName, e, bSaving, nIDPDefault);
}

BEGIN_MESSAGE_MAP(CQuillcrestDoc, CDocBase)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
    ON_COMMAND(ID_FILE_PROPERTIES, OnFileProperties)
END_MESSAGE_MAP()

CQuillcrestDoc::~CQuillcrestDoc()
{
    if (QlcApp().GetHeldDocument() == this)
        QlcApp().SetHeldDocument(nullptr);

    // The work file holds every payload written since opening, possibly in
    // plain text: zeros over it before the close deletes it.
    if (m_hWorkFile.IsOpen())
    {
        if (!CQlcTempFile::Wipe(m_hWorkFile, CQlcTempFile::GetSectorSize(m_strWorkPath)))
            g_log.WriteLine("WARNING: The temporary work file could not be overwritten before its removal.");
        m_hWorkFile.Close(); // deleted on close
    }

    // Whatever state a failed save left behind: a decrypted copy never
    // outlives its document.
    Data_ReleaseFiles();

    AfxSecureWipe(m_key);
    AfxSecureWipe(m_checkBlock);
}

// --- Frame and modified state ---------------------------------------------------

IQlcFrameCallbacks* CQuillcrestDoc::GetFrameCallbacks() const
{
    if (!CUiChannel::IsUiThread())
        return nullptr;
    if (m_pFrameCallbacks != nullptr)
        return m_pFrameCallbacks;
    POSITION pos = GetFirstViewPosition();
    if (pos == nullptr)
        return nullptr;
    CView* pView = GetNextView(pos);
    CFrameWnd* pFrame = pView != nullptr ? pView->GetParentFrame() : nullptr;
    return pFrame != nullptr ? dynamic_cast<IQlcFrameCallbacks*>(pFrame) : nullptr;
}

BOOL CQuillcrestDoc::IsModified()
{
    if (m_bDocModified)
        return TRUE;
    // A note edited on screen but not yet stored counts as well.
    if (IQlcFrameCallbacks* pFrame = GetFrameCallbacks())
        return pFrame->IsEditorModified();
    return FALSE;
}

void CQuillcrestDoc::SetModifiedFlag(BOOL /*bModified*/)
{
    // Marking goes through SetModified only.
}

void CQuillcrestDoc::SetTitle(LPCSTR lpszTitle)
{
    CDocBase::SetTitle(lpszTitle);
    if (IQlcFrameCallbacks* pFrame = GetFrameCallbacks())
        pFrame->SetRichEditHostNames(GetTitle());
}

void CQuillcrestDoc::DeleteContents()
{
    if (QlcApp().GetHeldDocument() == this)
        QlcApp().SetHeldDocument(nullptr);
    CDocBase::DeleteContents();
}

BOOL CQuillcrestDoc::CanCloseFrame(CFrameWnd* pFrame)
{
    // The note on screen is stored first, so that the question to save sees
    // it and the answer covers it.
    // A note that cannot be stored keeps its window open: closing would lose it.
    if (IQlcFrameCallbacks* pCallbacks = pFrame != nullptr ? dynamic_cast<IQlcFrameCallbacks*>(pFrame) : nullptr)
    {
        if (!pCallbacks->SaveCurrentNote())
        {
            g_log.WriteLine("WARNING: The note on screen could not be stored; the window stays open.");
            QlcPrompts().FrameworkMessageBox(AfxLoadText(IDS_QLC_NOTE_NOT_STORED), MB_OK | MB_ICONWARNING);
            m_bSaveFailureTold = TRUE;
            return FALSE;
        }
    }
    return CDocBase::CanCloseFrame(pFrame);
}

// --- New and open ------------------------------------------------------------------

BOOL CQuillcrestDoc::OnNewDocument()
{
    if (!CDocBase::OnNewDocument())
        return FALSE;
    m_strMagic = QLC_MAGIC_PLAIN;
    m_header = QLCFILEHEADER();
    m_header.dwVersion = QLC_FILE_VERSION;
    GetSystemTime(&m_header.stCreated);
    m_sectionTable = QLCSECTIONTABLE();
    return TRUE;
}

BOOL CQuillcrestDoc::OnOpenDocument(LPCSTR lpszPathName)
{
    if (!CDocBase::OnNewDocument())
        return FALSE;

    // A document opened again must not leave its decrypted copy behind.
    Data_ReleaseFiles();
    if (!Data_OpenNotebookFile(lpszPathName))
    {
        // A file held by someone else is refused access, which keeps its
        // recent-file entry; a missing one is not a notebook at all.
        const DWORD dwError = GetLastError();
        QlcApp().SetLastReadResult(IsAccessRefused(dwError) ? 2 : 0);
        QlcPrompts().MessageBox(nullptr, AfxLoadText(IDS_QLC_FAILED_TO_OPEN_FILE), AfxLoadText(IDS_QLC_CAPTION_LOAD_FAILED),
                                MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING);
        return FALSE;
    }

    int nResult = 0;
    BOOL bFailed = TRUE;
    UINT nIDPrompt = AFX_IDP_FAILED_TO_OPEN_DOC;
    CException* pReported = nullptr;
    CFileException fileError;
    try
    {
        CWaitCursor wait;
        nResult = Data_ReadFile();
        bFailed = FALSE;
    }
    catch (CFileException& e)
    {
        g_log.WriteLine("WARNING: The notebook could not be read (file error).");
        fileError = e;
        pReported = &fileError;
    }
    catch (CException& e)
    {
        g_log.WriteLine("WARNING: The notebook could not be read (framework error).");
        if (e.IsKindOf(RUNTIME_CLASS(CUserException)))
            nIDPrompt = 0; // told already
    }
    catch (std::bad_alloc&)
    {
        g_log.WriteLine("WARNING: The notebook could not be read (out of memory).");
        nIDPrompt = AFX_IDP_FAILED_MEMORY_ALLOC;
    }
    catch (CryptoPP::Exception&)
    {
        g_log.WriteLine("WARNING: The notebook could not be read (damaged compressed data).");
        nIDPrompt = AFX_IDP_FAILED_INVALID_FORMAT;
    }
    catch (PLTextException& e)
    {
        CString strLine;
        strLine.Format("WARNING: The notebook could not be read (image error %d).", e.GetCode());
        g_log.WriteLine(strLine);
        nIDPrompt = AFX_IDP_FAILED_INVALID_FORMAT;
    }
    catch (std::exception&)
    {
        g_log.WriteLine("WARNING: The notebook could not be read (unexpected error).");
    }

    if (bFailed)
    {
        QlcApp().SetLastReadResult(0);
        DeleteContents();
        Data_ReleaseFiles();
        if (nIDPrompt != 0)
            ReportSaveLoadException(lpszPathName, pReported, FALSE, nIDPrompt);
        return FALSE;
    }

    QlcApp().SetLastReadResult(nResult);
    SetModified(FALSE);
    if (nResult != 1)
    {
        // Refused or not a notebook: the file is not kept open.
        Data_ReleaseFiles();
        return FALSE;
    }
    // The notebook reads: what saves of it (or of its neighbours) that died
    // left beside it can go, but for what may be the only copy of a save.
    Data_RemoveSaveLeftovers();
    return TRUE;
}

// --- Save ---------------------------------------------------------------------------

BOOL CQuillcrestDoc::OnSaveDocument(LPCSTR lpszPathName)
{
    m_bSaveFailureTold = FALSE;
    if (IsReadOnlyFile(lpszPathName))
        return FALSE;
    if (IsKeptFile(lpszPathName))
    {
        g_log.WriteLine("WARNING: A notebook whose import was stopped by force was not saved over its own file.");
        CString strText;
        strText.Format(AfxLoadText(IDS_QLC_SAVE_FORCED_REFUSED), lpszPathName);
        QlcPrompts().FrameworkMessageBox(strText, MB_OK | MB_ICONWARNING);
        m_bSaveFailureTold = TRUE;
        return FALSE;
    }

    const CString strPreviousPath = Data_GetNotebookPath();
    Data_SetNotebookPath(lpszPathName);
    if (IQlcFrameCallbacks* pFrame = GetFrameCallbacks())
    {
        if (!pFrame->SaveCurrentNote())
        {
            // Saving without the note would drop it silently: the file
            // stays as it was and the note stays on screen.
            g_log.WriteLine("WARNING: The note on screen could not be stored; the notebook was not saved.");
            Data_SetNotebookPath(strPreviousPath);
            QlcPrompts().FrameworkMessageBox(AfxLoadText(IDS_QLC_NOTE_NOT_STORED), MB_OK | MB_ICONWARNING);
            m_bSaveFailureTold = TRUE;
            return FALSE;
        }
        const BOOL bTasksBar = pFrame->IsTasksBarVisible();
        CQlcDocLock::CScoped lock(m_lock);
        if (bTasksBar)
            m_header.dwFileFlags |= QLC_FILEFLAG_TASKBAR;
        else
            m_header.dwFileFlags &= ~(DWORD)QLC_FILEFLAG_TASKBAR;
    }

    // The whole write is one step for other threads; the messages after it
    // are shown without the lock.
    CQlcDocLock::CScoped lock(m_lock);
    // A new notebook takes hold of its file first.
    BOOL bNewNotebook = FALSE;
    BOOL bCreated = FALSE;
    if (m_hNotebookFile == INVALID_HANDLE_VALUE)
    {
        bCreated = GetFileAttributesA(lpszPathName) == INVALID_FILE_ATTRIBUTES;
        if (!Data_OpenNotebookHandle(lpszPathName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS))
        {
            m_strNotebookPath = strPreviousPath;
            lock.Unlock();
            ReportSaveLoadException(lpszPathName, nullptr, TRUE, AFX_IDP_FAILED_ACCESS_WRITE);
            m_bSaveFailureTold = TRUE;
            return FALSE;
        }
        bNewNotebook = TRUE;
    }

    BOOL bSaved = FALSE;
    UINT nIDPrompt = AFX_IDP_FAILED_TO_SAVE_DOC;
    CException* pReported = nullptr;
    CFileException fileError;
    BOOL bThrew = TRUE;
    try
    {
        CWaitCursor wait;
        bSaved = Data_WriteFile();
        if (!bSaved)
            g_log.WriteLine("WARNING: The notebook was not saved.");
        bThrew = FALSE;
    }
    catch (CFileException& e)
    {
        g_log.WriteLine("WARNING: The notebook was not saved (file error).");
        fileError = e;
        pReported = &fileError;
    }
    catch (CException& e)
    {
        g_log.WriteLine("WARNING: The notebook was not saved (framework error).");
        if (e.IsKindOf(RUNTIME_CLASS(CUserException)))
            nIDPrompt = 0; // told already
    }
    catch (std::bad_alloc&)
    {
        g_log.WriteLine("WARNING: The notebook was not saved (out of memory).");
        nIDPrompt = AFX_IDP_FAILED_MEMORY_ALLOC;
    }
    catch (CryptoPP::Exception&)
    {
        g_log.WriteLine("WARNING: The notebook was not saved (compression error).");
    }
    catch (PLTextException& e)
    {
        CString strLine;
        strLine.Format("WARNING: The notebook was not saved (image error %d).", e.GetCode());
        g_log.WriteLine(strLine);
    }
    catch (std::exception&)
    {
        g_log.WriteLine("WARNING: The notebook was not saved (unexpected error).");
    }

    if (!bSaved)
    {
        // Nothing changes: the target is as it was, the document keeps its
        // path, its contents and its modified state.
        m_strNotebookPath = strPreviousPath;
        if (bNewNotebook && m_hNotebookFile != INVALID_HANDLE_VALUE)
        {
            if (m_hSourceFile == m_hNotebookFile)
                m_hSourceFile = INVALID_HANDLE_VALUE;
            LARGE_INTEGER liSize = {};
            const BOOL bEmpty = GetFileSizeEx(m_hNotebookFile, &liSize) && liSize.QuadPart == 0;
            m_hNotebookFile.Close();
            // The empty file made only for this save goes again.
            if (bCreated && bEmpty)
                DeleteFileA(lpszPathName);
        }
        lock.Unlock();
        if (!bThrew && m_nWriteFailure == IDS_QLC_SAVE_NO_FILE_BESIDE)
        {
            // Nothing could be made in the folder: somewhere else may do.
            CString strText;
            strText.Format(AfxLoadText(IDS_QLC_SAVE_NO_FILE_BESIDE_ASK), lpszPathName);
            m_bSaveAsWanted = QlcPrompts().FrameworkMessageBox(strText, MB_YESNO | MB_ICONQUESTION) == IDYES;
        }
        else if (!bThrew && m_nWriteFailure != 0)
        {
            // One message for the failure, naming its cause.
            CString strText;
            strText.Format(AfxLoadText(IDS_QLC_NOT_SAVED_BECAUSE), lpszPathName,
                           (LPCSTR)AfxLoadText(m_nWriteFailure));
            QlcPrompts().FrameworkMessageBox(strText, MB_ICONEXCLAMATION);
        }
        else if (nIDPrompt != 0)
        {
            ReportSaveLoadException(lpszPathName, pReported, TRUE, nIDPrompt);
        }
        m_bSaveFailureTold = TRUE;
        return FALSE;
    }

    SetModified(FALSE);
    if (Data_WasReopenRefused())
    {
        // Saved, but nothing more can be read from it in this window.
        lock.Unlock();
        CString strText;
        strText.Format(AfxLoadText(IDS_QLC_SAVED_NOT_REOPENED), lpszPathName);
        QlcPrompts().FrameworkMessageBox(strText, MB_OK | MB_ICONWARNING);
    }
    return TRUE;
}

BOOL CQuillcrestDoc::FileSaveAs()
{
    // Again for as long as the user answers a failure with "save elsewhere".
    for (;;)
    {
        m_bSaveAsWanted = FALSE;
        if (DoSave(nullptr))
            return TRUE;
        if (!TakeSaveAsWanted())
            return FALSE;
    }
}

BOOL CQuillcrestDoc::TakeSaveAsWanted()
{
    const BOOL bWanted = m_bSaveAsWanted;
    m_bSaveAsWanted = FALSE;
    return bWanted;
}

BOOL CQuillcrestDoc::DoFileSave()
{
    if (IsKeptFile(m_strPathName))
    {
        CString strText;
        strText.Format(AfxLoadText(IDS_QLC_SAVE_FORCED_NEW_NAME), (LPCSTR)m_strPathName);
        QlcPrompts().FrameworkMessageBox(strText, MB_OK | MB_ICONWARNING);
        return FileSaveAs();
    }
    m_bSaveAsWanted = FALSE;
    if (CDocBase::DoFileSave())
        return TRUE;
    // Asked whether to save elsewhere, the user said yes.
    return TakeSaveAsWanted() && FileSaveAs();
}

void CQuillcrestDoc::OnFileSave()
{
    if (m_strPathName.IsEmpty())
    {
        OnFileSaveAs();
        return;
    }
    CString strText;
    if (IsKeptFile(m_strPathName))
    {
        strText.Format(AfxLoadText(IDS_QLC_SAVE_FORCED_NEW_NAME), (LPCSTR)m_strPathName);
        QlcPrompts().FrameworkMessageBox(strText, MB_OK | MB_ICONWARNING);
        OnFileSaveAs();
        return;
    }
    if (IsReadOnlyFile(m_strPathName))
    {
        strText.Format(AfxLoadText(IDS_QLC_SAVE_READ_ONLY), (LPCSTR)m_strPathName);
        if (QlcPrompts().FrameworkMessageBox(strText, MB_YESNO | MB_ICONQUESTION) == IDYES)
            OnFileSaveAs();
        return;
    }
    const CString strPath = m_strPathName;
    m_bSaveFailureTold = FALSE;
    m_bSaveAsWanted = FALSE;
    if (DoSave(strPath))
        return;
    if (TakeSaveAsWanted())
    {
        OnFileSaveAs();
        return;
    }
    // A failure the save has shown already is not warned about twice.
    if (!m_bSaveFailureTold)
    {
        strText.Format(AfxLoadText(IDS_QLC_NOT_SAVED), (LPCSTR)strPath);
        QlcPrompts().FrameworkMessageBox(strText, MB_ICONEXCLAMATION);
    }
}

void CQuillcrestDoc::OnFileProperties()
{
    QLCCRYPTCHOICE crypt;
    if (!QlcApp().RunNotebookOptions(this, crypt))
        return;
    if (crypt.bChanged)
    {
        if (Data_SetFileEncryption(crypt.dwCipherId, crypt.dwKeyLength, crypt.dwHashId, crypt.strPassword,
                                   (DWORD)crypt.strPassword.GetLength()))
        {
            // Only a save writes the new envelope: closing must ask for it.
            SetModified(TRUE);
        }
        else
        {
            QlcPrompts().MessageBox(GetMessageOwner(FALSE), AfxLoadText(IDS_QLC_FILE_CRYPT_FAILED),
                                    AfxLoadText(IDS_QLC_CAPTION_WARNING), MB_OK | MB_ICONWARNING);
        }
    }
    AfxSecureWipe(crypt.strPassword);
}

void CQuillcrestDoc::OnFileSaveAs()
{
    m_bSaveFailureTold = FALSE;
    if (FileSaveAs() || m_bSaveFailureTold)
        return;
    CString strText;
    if (m_strPathName.IsEmpty())
        strText = AfxLoadText(IDS_QLC_NOT_SAVED_NO_NAME);
    else
        strText.Format(AfxLoadText(IDS_QLC_NOT_SAVED), (LPCSTR)m_strPathName);
    QlcPrompts().FrameworkMessageBox(strText, MB_ICONEXCLAMATION);
}

// --- Files -----------------------------------------------------------------------

BOOL CQuillcrestDoc::IsSourceDecryptedCopy() const
{
    CQlcDocLock::CScoped lock(m_lock);
    if (m_strSourcePath.IsEmpty())
        return FALSE;
    if (m_hSourceFile != INVALID_HANDLE_VALUE && m_hSourceFile == m_hNotebookFile)
        return FALSE;
    // Named positively: never the file the notebook was opened on or is
    // being saved to, whatever a failed save left in the paths.
    return m_strSourcePath.CompareNoCase(m_strNotebookPath) != 0 &&
           m_strSourcePath.CompareNoCase(m_strNotebookHandlePath) != 0;
}

void CQuillcrestDoc::Data_ReleaseFiles()
{
    CQlcDocLock::CScoped lock(m_lock);
    Data_CloseNotebookFiles();
}
