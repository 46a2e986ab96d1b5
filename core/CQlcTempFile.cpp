#include "core/CQlcTempFile.h"

#include "core/CLog.h"
#include "core/IQlcFileProbe.h"
#include "framework/base/AfxPath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char kPrefix[] = "Qlc";
// Zeros go out in writes of about this size (whole blocks).
const DWORD kWipeChunk = 1024 * 1024;
// A folder that refuses this many names in a row refuses them all.
const int kMaxRefused = 16;

CString FolderOf(LPCSTR lpszPath)
{
    const CString strDir = AfxPathGetFolderWithSeparator(lpszPath);
    return strDir.IsEmpty() ? CString(".\\") : strDir;
}

CString WithSeparator(LPCSTR lpszFolder)
{
    CString strFolder = lpszFolder;
    if (!strFolder.IsEmpty() && strFolder.Right(1) != "\\" && strFolder.Right(1) != "/")
        strFolder += "\\";
    return strFolder;
}

BOOL IsHexDigit(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

BOOL TempFolder(CString& strFolder)
{
    char szFolder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(MAX_PATH, szFolder);
    if (n == 0 || n > MAX_PATH)
        return FALSE;
    strFolder = WithSeparator(szFolder);
    return TRUE;
}

// Creates a new file of ours in the folder: the name is taken by the
// creation itself, never by a name looked up first and opened later.
HANDLE CreateUnique(const CString& strFolder, LPCSTR lpszExtension, DWORD dwAccess, DWORD dwShare, DWORD dwFlags,
                    CString& strPath)
{
    static LONG s_nCalls = 0;
    const DWORD dwStart = (GetTickCount() + GetCurrentProcessId() * 0x9E3u +
                           (DWORD)InterlockedIncrement(&s_nCalls) * 0x3B1u) % 0xFFFFu;
    int nRefused = 0;
    for (DWORD i = 0; i < 0xFFFFu; ++i)
    {
        char szName[24];
        wsprintfA(szName, "%s%04X%s", kPrefix, (unsigned)((dwStart + i) % 0xFFFFu + 1), lpszExtension);
        const CString strName = strFolder + szName;
        if (strName.GetLength() >= MAX_PATH)
        {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE h = CreateFileA(strName, dwAccess, dwShare, nullptr, CREATE_NEW, dwFlags, nullptr);
        if (h != INVALID_HANDLE_VALUE)
        {
            strPath = strName;
            return h;
        }
        const DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS)
            continue;
        // A name on its way out answers as refused: a few more tries.
        if (dwError == ERROR_ACCESS_DENIED && ++nRefused < kMaxRefused)
            continue;
        SetLastError(dwError);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Whether a name found in a folder is ours with the given extension (null:
// either of ours).
BOOL IsOurNameWith(LPCSTR lpszName, LPCSTR lpszExtension)
{
    if (lpszName == nullptr || _strnicmp(lpszName, kPrefix, 3) != 0)
        return FALSE;
    const char* p = lpszName + 3;
    int nDigits = 0;
    while (IsHexDigit(*p) && nDigits < 5)
    {
        ++p;
        ++nDigits;
    }
    if (nDigits < 1 || nDigits > 4)
        return FALSE;
    if (lpszExtension != nullptr)
        return _stricmp(p, lpszExtension) == 0;
    return _stricmp(p, CQlcTempFile::kTmp) == 0 || _stricmp(p, CQlcTempFile::kHtml) == 0;
}

// Hands each file of ours in the folder (with the extension; null: either
// of ours) to the action with its path; at most nMaxFiles names are looked
// at.
template <class TAction>
void ForEachOurFile(const CString& strFolder, LPCSTR lpszExtension, int nMaxFiles, TAction action)
{
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA(strFolder + kPrefix + "*", &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    int nSeen = 0;
    do
    {
        if (++nSeen > nMaxFiles)
            break;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsOurNameWith(fd.cFileName, lpszExtension))
            action(fd, strFolder + fd.cFileName);
    } while (FindNextFileA(hFind, &fd));
    FindClose(hFind);
}

} // namespace

const char CQlcTempFile::kTmp[] = ".tmp";
const char CQlcTempFile::kHtml[] = ".html";

CQlcTempFile::CQlcTempFile()
    : m_hFile(INVALID_HANDLE_VALUE), m_bMarked(FALSE), m_bDeleteOnClose(FALSE), m_bReserved(FALSE), m_bReplaced(FALSE)
{
}

CQlcTempFile::~CQlcTempFile()
{
    Discard(FALSE);
}

BOOL CQlcTempFile::CreateIn(LPCSTR lpszFolder, LPCSTR lpszExtension, DWORD dwShare, DWORD dwFlags)
{
    Discard(FALSE);
    // DELETE access: the disposition and the rename need it.
    m_hFile = CreateUnique(WithSeparator(lpszFolder), lpszExtension, GENERIC_READ | GENERIC_WRITE | DELETE, dwShare,
                           dwFlags, m_strPath);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    m_bDeleteOnClose = (dwFlags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    return TRUE;
}

BOOL CQlcTempFile::CreateInTempFolder(DWORD dwShare, LPCSTR lpszExtension)
{
    CString strFolder;
    if (!TempFolder(strFolder))
        return FALSE;
    return CreateIn(strFolder, lpszExtension, dwShare, FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY);
}

BOOL CQlcTempFile::CreateBeside(LPCSTR lpszTarget)
{
    // Not delete-on-close, which cannot be taken back: the deletion is set
    // through the disposition, which ReplaceTarget clears.
    if (!CreateIn(FolderOf(lpszTarget), kTmp, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL))
        return FALSE;
    if (!SetDeleteMark(TRUE))
        g_log.WriteLine("WARNING: A new file beside the notebook could not be marked for removal on a crash.");
    return TRUE;
}

BOOL CQlcTempFile::ReserveInTempFolder(LPCSTR lpszExtension)
{
    CString strFolder;
    if (!TempFolder(strFolder) || !CreateIn(strFolder, lpszExtension, 0, FILE_ATTRIBUTE_NORMAL))
        return FALSE;
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bReserved = TRUE;
    return TRUE;
}

BOOL CQlcTempFile::SetDeleteMark(BOOL bDelete)
{
    FILE_DISPOSITION_INFO info = {};
    info.DeleteFile = bDelete ? TRUE : FALSE;
    if (!SetFileInformationByHandle(m_hFile, FileDispositionInfo, &info, sizeof(info)))
        return FALSE;
    m_bMarked = bDelete;
    return TRUE;
}

BOOL CQlcTempFile::RenameOpenFile(HANDLE hFile, LPCSTR lpszNewPath, BOOL bReplace)
{
    char szFull[MAX_PATH + 1] = {};
    const DWORD dwLength = GetFullPathNameA(lpszNewPath, MAX_PATH, szFull, nullptr);
    if (dwLength == 0 || dwLength > MAX_PATH)
        return FALSE;
    const int nWide = MultiByteToWideChar(CP_ACP, 0, szFull, -1, nullptr, 0);
    if (nWide <= 0)
        return FALSE;
    // The structure ends in the name: one buffer holds both.
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + (size_t)nWide * sizeof(WCHAR), 0);
    FILE_RENAME_INFO* pInfo = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    pInfo->ReplaceIfExists = bReplace ? TRUE : FALSE;
    pInfo->RootDirectory = nullptr;
    MultiByteToWideChar(CP_ACP, 0, szFull, -1, pInfo->FileName, nWide);
    pInfo->FileNameLength = (DWORD)(nWide - 1) * sizeof(WCHAR);
    return SetFileInformationByHandle(hFile, FileRenameInfo, pInfo, (DWORD)buffer.size());
}

BOOL CQlcTempFile::ReplaceTarget(LPCSTR lpszTarget)
{
    if (!IsOpen() || m_bDeleteOnClose)
        return FALSE;

    char szFull[MAX_PATH + 1] = {};
    const DWORD dwLength = GetFullPathNameA(lpszTarget, MAX_PATH, szFull, nullptr);
    if (dwLength == 0 || dwLength > MAX_PATH)
        return FALSE;

    // Cleared first: a file marked for deletion would take the notebook with
    // it once renamed.
    const BOOL bWasMarked = m_bMarked;
    if (bWasMarked && !SetDeleteMark(FALSE))
        return FALSE;
    if (!RenameOpenFile(m_hFile, szFull, TRUE))
    {
        const DWORD dwError = GetLastError();
        if (bWasMarked)
            SetDeleteMark(TRUE);
        SetLastError(dwError);
        return FALSE;
    }
    m_strPath = szFull;
    m_bMarked = FALSE;
    m_bReplaced = TRUE;
    return TRUE;
}

void CQlcTempFile::Discard(BOOL bWipe)
{
    if (m_bReserved)
    {
        DeleteFileA(m_strPath);
        m_strPath.Empty();
        m_bReserved = FALSE;
        return;
    }
    if (!IsOpen())
        return;
    if (bWipe && !m_bReplaced && !Wipe(m_hFile, GetSectorSize(m_strPath)))
        g_log.WriteLine("WARNING: A temporary file could not be overwritten before its removal.");
    // A file beside a notebook whose mark could not be set goes by name.
    const BOOL bByName = !m_bDeleteOnClose && !m_bMarked && !m_bReplaced;
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    if (bByName)
        DeleteFileA(m_strPath);
    m_strPath.Empty();
    m_bMarked = m_bDeleteOnClose = m_bReplaced = FALSE;
}

HANDLE CQlcTempFile::Detach()
{
    HANDLE h = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    m_strPath.Empty();
    m_bMarked = m_bDeleteOnClose = m_bReserved = m_bReplaced = FALSE;
    return h;
}

BOOL CQlcTempFile::Wipe(HANDLE hFile, DWORD dwBlock)
{
    LARGE_INTEGER liSize;
    if (!GetFileSizeEx(hFile, &liSize))
        return FALSE;
    LARGE_INTEGER liZero = {};
    if (!SetFilePointerEx(hFile, liZero, nullptr, FILE_BEGIN))
        return FALSE;
    if (dwBlock == 0)
        dwBlock = 4096;
    // Whole blocks, many at a time; the last write stops at the block after
    // the end, as block-by-block writing would.
    const ULONGLONG ullEnd = ((ULONGLONG)liSize.QuadPart + dwBlock - 1) / dwBlock * dwBlock;
    const DWORD dwChunk = std::max(dwBlock, kWipeChunk / dwBlock * dwBlock);
    std::vector<BYTE> zeros((size_t)std::min<ULONGLONG>(dwChunk, ullEnd), 0);
    for (ULONGLONG ullDone = 0; ullDone < ullEnd;)
    {
        const DWORD n = (DWORD)std::min<ULONGLONG>(zeros.size(), ullEnd - ullDone);
        DWORD dwWritten = 0;
        if (!WriteFile(hFile, zeros.data(), n, &dwWritten, nullptr) || dwWritten != n)
            return FALSE;
        ullDone += n;
        QlcFileProbeStep(IQlcFileProbe::stepBlockWiped);
    }
    return FlushFileBuffers(hFile);
}

BOOL CQlcTempFile::WipeFile(LPCSTR lpszPathName)
{
    HANDLE h = CreateFileA(lpszPathName, GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    const BOOL bResult = Wipe(h, GetSectorSize(lpszPathName));
    CloseHandle(h);
    return bResult;
}

DWORD CQlcTempFile::GetSectorSize(LPCSTR lpszPathName)
{
    CString strRoot = lpszPathName;
    int iStart = 0;
    if (strRoot.Left(2) == "\\\\")
        iStart = 2;
    const int iSlash = strRoot.Find('\\', iStart);
    strRoot = iSlash >= 0 ? strRoot.Left(iSlash + 1) : CString();
    DWORD dwSectorsPerCluster = 0, dwBytesPerSector = 0, dwFree = 0, dwTotal = 0;
    if (strRoot.IsEmpty() ||
        !GetDiskFreeSpaceA(strRoot, &dwSectorsPerCluster, &dwBytesPerSector, &dwFree, &dwTotal) ||
        dwBytesPerSector == 0)
        dwBytesPerSector = 4096;
    return dwBytesPerSector;
}

BOOL CQlcTempFile::IsOurName(LPCSTR lpszName)
{
    return IsOurNameWith(lpszName, nullptr);
}

int CQlcTempFile::SweepFolder(LPCSTR lpszFolder, const FILETIME& ftBefore, int nMaxFiles)
{
    const CString strFolder = WithSeparator(lpszFolder);
    if (strFolder.IsEmpty())
        return 0;

    int nRemoved = 0;
    ForEachOurFile(strFolder, nullptr, nMaxFiles, [&](const WIN32_FIND_DATAA& fd, const CString& strPath) {
        if (CompareFileTime(&fd.ftLastWriteTime, &ftBefore) >= 0)
            return;
        // Opened alone, or not at all: a file another running copy of the
        // program holds stays where it is.
        HANDLE h = CreateFileA(strPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return;
        // It may be the plain text of an encrypted notebook or page.
        Wipe(h, GetSectorSize(strPath));
        CloseHandle(h);
        ++nRemoved;
    });
    return nRemoved;
}

int CQlcTempFile::SweepStale()
{
    CString strFolder;
    if (!TempFolder(strFolder))
        return 0;
    FILETIME ftCreated, ftExit, ftKernel, ftUser;
    if (!GetProcessTimes(GetCurrentProcess(), &ftCreated, &ftExit, &ftKernel, &ftUser))
        return 0;
    return SweepFolder(strFolder, ftCreated, 10000);
}

int CQlcTempFile::SweepBeside(LPCSTR lpszNotebook, const std::function<int(HANDLE, const CString&)>& judge,
                              int nMaxFiles)
{
    int nRemoved = 0;
    ForEachOurFile(FolderOf(lpszNotebook), kTmp, nMaxFiles, [&](const WIN32_FIND_DATAA&, const CString& strPath) {
        // Alone or not at all: a save in progress holds its file from its
        // making to its rename, and is never looked at.
        HANDLE h = CreateFileA(strPath, GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return;
        if (judge(h, strPath) == leftoverRemove)
        {
            FILE_DISPOSITION_INFO info = {};
            info.DeleteFile = TRUE;
            if (SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof(info)))
                ++nRemoved;
        }
        CloseHandle(h);
    });
    return nRemoved;
}
