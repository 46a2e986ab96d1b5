#include "core/CExportHelper.h"

#include "core/CNodeBatchImport.h"
#include "core/CQlcNode.h"
#include "core/CQuillcrestDoc.h"
#include "core/IQlcPrompts.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxSecure.h"
#include "imaging/PLAnyPicDecoder.h"

#include <cstring>
#include <string>

namespace {

// Appends "." and the extension (lower case) unless the name ends with it.
CString AppendExtension(LPCSTR lpszFileName, LPCSTR lpszExtension)
{
    CString strName = lpszFileName != nullptr ? lpszFileName : "";
    CString strExtension = CString(".") + lpszExtension;
    strExtension.MakeLower();
    const int nLength = strExtension.GetLength();
    if (strName.GetLength() < nLength || strName.Right(nLength).CompareNoCase(strExtension) != 0)
        strName += strExtension;
    return strName;
}

// The extension a node of this type is written with (images: by format).
LPCSTR DataExtension(BYTE nType)
{
    switch (nType)
    {
    case QLC_NODE_NOTE: return ".rtf";
    case QLC_NODE_HTML: return ".htm";
    case QLC_NODE_FOREIGN: return ".dat";
    default: return nullptr;
    }
}

// The characters of a path as the system counts them: its 8-bit text
// turned into the wide text the file system is given.
int PathLength(LPCSTR lpszPath, int nBytes)
{
    if (nBytes <= 0)
        return 0;
    const int nWide = ::MultiByteToWideChar(CP_ACP, 0, lpszPath, nBytes, nullptr, 0);
    return nWide > 0 ? nWide : nBytes;
}

// The key a name is compared by: upper case, as the file system compares.
std::string NameKey(const CString& strName)
{
    std::string key = strName.str();
    if (!key.empty())
        ::CharUpperBuffA(&key[0], (DWORD)key.size());
    return key;
}

// The name numbered: a file's before its extension ("a (2).rtf"), a
// folder's at its end.
CString NumberedName(const CString& strName, int nNumber, BOOL bFolder)
{
    CString strBase = strName;
    CString strExtension;
    if (!bFolder)
    {
        LPCSTR lpszName = strName;
        LPCSTR lpszDot = nullptr;
        for (LPCSTR p = lpszName; *p != '\0'; p = ::CharNextA(p))
        {
            if (*p == '.')
                lpszDot = p;
        }
        if (lpszDot != nullptr && lpszDot != lpszName)
        {
            strBase = strName.Left((int)(lpszDot - lpszName));
            strExtension = lpszDot;
        }
    }
    CString strNumbered;
    strNumbered.Format(AfxLoadText(IDS_QLC_EXPORT_NUMBERED), (LPCSTR)strBase, nNumber);
    return strNumbered + strExtension;
}

// A path split after its last separator: the directory with it, the name.
void SplitPath(const CString& strPath, CString& strDirectory, CString& strName)
{
    LPCSTR lpszPath = strPath;
    int nSplit = 0;
    for (LPCSTR p = lpszPath; *p != '\0'; p = ::CharNextA(p))
    {
        if (*p == '\\' || *p == '/')
            nSplit = (int)(p - lpszPath) + 1;
    }
    strDirectory = strPath.Left(nSplit);
    strName = strPath.Mid(nSplit);
}

} // namespace

CExportHelper::CExportHelper(CQuillcrestDoc* pDoc, CNodeBatchProcess* pJob)
    : m_pJob(pJob), m_pDoc(pDoc), m_bClaimed(FALSE), m_dwClaimedNode(0)
{
}

// --- Lookups ----------------------------------------------------------------------------

int CExportHelper::MapExportType(int nFormatCode)
{
    switch (nFormatCode)
    {
    case PL_FT_WINBMP: return 1;
    case PL_FT_MACPICT: return 5;
    case PL_FT_TARGA: return 8;
    case PL_FT_TIFF: return 9;
    case PL_FT_JPEG: return 3;
    case PL_FT_PNG: return 7;
    case PL_FT_EPSTIFF: return 9;
    case PL_FT_WMF: return 10;
    case PL_FT_EMF: return 10;
    case PL_FT_PCX: return 4;
    case PL_FT_PGM: return 6;
    case PL_FT_GIF: return 2;
    default: return 0;
    }
}

CString CExportHelper::ForceExtension(int nFormatId, LPCSTR lpszFileName)
{
    // The import table's first row of the format names its extension.
    for (const QLCIMPORTTYPE* pRow = CNodeBatchImport::GetImportTypes(); pRow->lpszExtension != nullptr; ++pRow)
    {
        if (pRow->nNodeType == QLC_NODE_IMAGE && pRow->nImageFormat == nFormatId)
            return AppendExtension(lpszFileName, pRow->lpszExtension);
    }
    return CString(lpszFileName != nullptr ? lpszFileName : "");
}

CString CExportHelper::ForceStoredExtension(int nFormatCode, LPCSTR lpszFileName)
{
    // The stored bytes are written unchanged: they keep the extension of
    // what they are, not of the format they map to.
    switch (nFormatCode)
    {
    case PL_FT_EPSTIFF: return AppendExtension(lpszFileName, "eps");
    case PL_FT_WMF: return AppendExtension(lpszFileName, "wmf");
    default: return ForceExtension(MapExportType(nFormatCode), lpszFileName);
    }
}

BOOL CExportHelper::IsReservedDeviceName(LPCSTR lpszName)
{
    // The device is meant whatever extension follows ("nul.txt") and with
    // spaces before it.
    std::string base = lpszName != nullptr ? lpszName : "";
    const size_t nDot = base.find('.');
    if (nDot != std::string::npos)
        base.resize(nDot);
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static const char* const s_devices[] = { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    for (const char* lpszDevice : s_devices)
    {
        if (lstrcmpiA(base.c_str(), lpszDevice) == 0)
            return TRUE;
    }
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9' &&
        (_strnicmp(base.c_str(), "COM", 3) == 0 || _strnicmp(base.c_str(), "LPT", 3) == 0))
        return TRUE;
    return FALSE;
}

CString CExportHelper::MakeSafeFileName(LPCSTR lpszName)
{
    std::string safe;
    for (LPCSTR p = lpszName != nullptr ? lpszName : ""; *p != '\0';)
    {
        // Character by character: a trail byte may look like '\'.
        LPCSTR pNext = ::CharNextA(p);
        if (pNext == p + 1)
        {
            const unsigned char ch = (unsigned char)*p;
            safe += (ch < 32 || strchr("/\\:*?\"<>|", ch) != nullptr) ? '_' : (char)ch;
        }
        else
        {
            safe.append(p, pNext);
        }
        p = pNext;
    }
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' '))
        safe.pop_back();
    if (safe.empty())
        safe = AfxLoadText(IDS_QLC_EXPORT_UNNAMED).str();
    if (IsReservedDeviceName(safe.c_str()))
        safe.insert(safe.begin(), '_');
    return CString(safe);
}

BOOL CExportHelper::FileExists(LPCSTR lpszPath)
{
    // The attributes come from the folder: a file that cannot be opened for
    // reading (held without sharing, or readable by nobody) is there all the
    // same, and writing would replace it.
    const DWORD dwAttributes = ::GetFileAttributesA(lpszPath);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES)
        return (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    switch (::GetLastError())
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return FALSE;
    default:
        // Refused for another reason: something may well be there, and a
        // question costs less than a file replaced unasked.
        return TRUE;
    }
}

BOOL CExportHelper::IsPathTooLong(LPCSTR lpszPath, BOOL bFolder)
{
    if (lpszPath == nullptr)
        return FALSE;
    int nBytes = lstrlenA(lpszPath);
    if (bFolder && nBytes > 0)
    {
        LPCSTR lpszLast = ::CharPrevA(lpszPath, lpszPath + nBytes);
        if (lpszLast + 1 == lpszPath + nBytes && (*lpszLast == '\\' || *lpszLast == '/'))
            --nBytes;
    }
    const int nMost = bFolder ? MAX_PATH - 12 - 1 : MAX_PATH - 1;
    return PathLength(lpszPath, nBytes) > nMost;
}

// --- Writing ----------------------------------------------------------------------------

BOOL CExportHelper::ExportNode(DWORD dwNodeId, LPCSTR lpszDirectory)
{
    m_strError.Empty();
    CQlcNode node(m_pDoc, dwNodeId);
    if (!node.IsValid())
    {
        m_strError = AfxLoadText(IDS_QLC_NODE_MISSING);
        return FALSE;
    }
    // An encrypted node is unlocked by the interface thread, which owns
    // the windows. The password stays on this handle: the notebook's record
    // is shared with the windows that show the node, which the user may open
    // meanwhile, and is never changed by an export.
    if (node.IsEncrypted() && !node.HasPassword())
    {
        CString strPassword;
        const BOOL bUnlocked = m_pJob != nullptr ? m_pJob->AskNodePassword(dwNodeId, strPassword)
                                                 : QlcPrompts().UnlockNode(m_pDoc, dwNodeId, strPassword);
        if (!bUnlocked)
        {
            m_strError = AfxLoadText(IDS_QLC_EXPORT_LOCKED);
            return FALSE;
        }
        node.UsePassword(strPassword);
        AfxSecureWipe(strPassword);
    }
    const CString strPath = CString(lpszDirectory) + MakeSafeFileName(node.GetName());
    const BOOL bResult = ExportNodeToFile(node, strPath, 0);
    node.UsePassword(nullptr);
    return bResult;
}

BOOL CExportHelper::ExportNodeToFile(CQlcNode& node, LPCSTR lpszPath, int nExportFormat)
{
    m_strError.Empty();
    CString strTarget = lpszPath;
    if (node.GetType() == QLC_NODE_IMAGE)
    {
        // The name asked about is the one written: with its forced extension.
        m_pDoc->Data_GetImageExportPath(node, lpszPath, nExportFormat, strTarget);
    }
    else if (LPCSTR lpszExtension = DataExtension(node.GetType()))
    {
        strTarget += lpszExtension;
    }
    else
    {
        m_strError = AfxLoadText(IDS_QLC_EXPORT_NO_EXPORT_TYPE);
        return FALSE;
    }
    if (m_pJob != nullptr)
    {
        // Two nodes whose names come out the same (a/b and a\b, A and a)
        // are two files: neither replaces what this export wrote.
        CString strDirectory, strName;
        SplitPath(strTarget, strDirectory, strName);
        strTarget = strDirectory + ClaimName(node.GetId(), strDirectory, strName, FALSE);
    }
    if (IsPathTooLong(strTarget, FALSE))
    {
        m_strError = AfxLoadText(IDS_QLC_EXPORT_PATH_TOO_LONG);
        return FALSE;
    }

    // Most targets of a batch export are new: making the file is the only
    // look at the folder (under wine each look reads the whole folder). Any
    // other outcome goes the full way below, with its questions.
    if (m_pJob != nullptr && node.GetType() != QLC_NODE_IMAGE && m_pDoc->Data_CopyToNewFile(node, strTarget))
        return TRUE;
    if (m_pJob != nullptr && FileExists(strTarget))
    {
        CString strQuestion;
        strQuestion.Format(AfxLoadText(IDS_QLC_EXPORT_OVERWRITE), (LPCSTR)strTarget);
        if (m_pJob->AskUser(strQuestion, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return TRUE;
    }
    return WriteNode(node, strTarget, nExportFormat);
}

BOOL CExportHelper::MakeFolder(DWORD dwNodeId, LPCSTR lpszDirectory, LPCSTR lpszName, CString& strFolder)
{
    m_strError.Empty();
    const CString strDirectory = lpszDirectory;
    strFolder = strDirectory + ClaimName(dwNodeId, strDirectory, MakeSafeFileName(lpszName), TRUE);
    if (IsPathTooLong(strFolder, TRUE))
    {
        m_strError = AfxLoadText(IDS_QLC_EXPORT_PATH_TOO_LONG);
        return FALSE;
    }
    strFolder += '\\';
    // An existing folder is fine.
    ::CreateDirectoryA(strFolder, nullptr);
    return TRUE;
}

void CExportHelper::ForgetDirectory(LPCSTR lpszDirectory)
{
    m_used.erase(NameKey(lpszDirectory));
}

CString CExportHelper::ClaimName(DWORD dwNodeId, const CString& strDirectory, const CString& strName, BOOL bFolder)
{
    if (m_bClaimed && m_dwClaimedNode == dwNodeId)
        return m_strClaimed;
    std::unordered_map<std::string, int>& used = m_used[NameKey(strDirectory)];
    CString strClaimed = strName;
    auto taken = used.emplace(NameKey(strName), 2);
    if (!taken.second)
    {
        // Numbers go on from the last one given for the name.
        int& nNext = taken.first->second;
        for (;;)
        {
            strClaimed = NumberedName(strName, nNext++, bFolder);
            if (used.emplace(NameKey(strClaimed), 2).second)
                break;
        }
    }
    m_bClaimed = TRUE;
    m_dwClaimedNode = dwNodeId;
    m_strClaimed = strClaimed;
    return strClaimed;
}

BOOL CExportHelper::ExportNodeById(DWORD dwNodeId, LPCSTR lpszPath, int nExportFormat)
{
    CQlcNode node(m_pDoc, dwNodeId);
    if (!node.IsValid())
    {
        m_strError = AfxLoadText(IDS_QLC_NODE_MISSING);
        return FALSE;
    }
    return ExportNodeAs(node, lpszPath, nExportFormat);
}

BOOL CExportHelper::ExportNodeAs(CQlcNode& node, LPCSTR lpszPath, int nExportFormat)
{
    m_strError.Empty();
    if (node.GetType() != QLC_NODE_IMAGE && DataExtension(node.GetType()) == nullptr)
    {
        m_strError = AfxLoadText(IDS_QLC_EXPORT_NO_EXPORT_TYPE);
        return FALSE;
    }
    if (IsPathTooLong(lpszPath, FALSE))
    {
        m_strError = AfxLoadText(IDS_QLC_EXPORT_PATH_TOO_LONG);
        return FALSE;
    }
    return WriteNode(node, lpszPath, nExportFormat);
}

BOOL CExportHelper::ExportNoteThrough(CQlcNode& node, LPCSTR lpszPath, int nConverter)
{
    m_strError.Empty();
    if (node.GetType() != QLC_NODE_NOTE)
    {
        m_strError = AfxLoadText(IDS_QLC_EXPORT_NO_EXPORT_TYPE);
        return FALSE;
    }
    if (IsPathTooLong(lpszPath, FALSE))
    {
        m_strError = AfxLoadText(IDS_QLC_EXPORT_PATH_TOO_LONG);
        return FALSE;
    }
    if (m_pDoc->Data_ExportDocument(node, lpszPath, nConverter))
        return TRUE;
    m_strError = AfxLoadText(IDS_QLC_EXPORT_NOT_CONVERTED);
    return FALSE;
}

BOOL CExportHelper::WriteNode(CQlcNode& node, LPCSTR lpszTarget, int nExportFormat)
{
    if (node.GetType() == QLC_NODE_IMAGE)
    {
        // The target carries its format's extension already; the image
        // export leaves it as it is.
        char szError[QLC_EXPORT_ERROR_SIZE] = "";
        if (m_pDoc->Data_ExportImage(node, lpszTarget, nExportFormat, szError))
            return TRUE;
        m_strError = szError;
        return FALSE;
    }
    if (m_pDoc->Data_CopyToFile(node, lpszTarget, nullptr))
        return TRUE;
    m_strError = AfxLoadText(IDS_QLC_EXPORT_NOT_COPIED);
    return FALSE;
}
