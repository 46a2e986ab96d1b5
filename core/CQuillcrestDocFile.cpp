// The notebook file: reading it into the tables and writing it back.
#include "core/CQuillcrestDoc.h"

#include "core/CLog.h"
#include "core/CQlcAppServices.h"
#include "core/CQlcFileReader.h"
#include "core/CQlcFileWriter.h"
#include "core/CQlcNode.h"
#include "core/CQlcTempFile.h"
#include "core/IQlcFileProbe.h"
#include "core/IQlcFrameCallbacks.h"
#include "core/IQlcPrompts.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxPath.h"
#include "framework/ui/CWaitCursor.h"
#include "imaging/PLAnyPicDecoder.h"
#include "imaging/PLTextException.h"

#include <cryptopp/gzip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

typedef CMap<DWORD, DWORD, DWORD, DWORD> CIdMap;

// The new file is written, and payloads copied, in blocks of this size.
const size_t kSaveBlock = 4 * 1024 * 1024;

// A saved notebook held by another program is asked for this many times,
// this many milliseconds apart.
const int kReopenTries = 5;
const DWORD kReopenPause = 100;

// Damaged nodes named by the message at open; the rest are counted.
const size_t kMaxDamagedListed = 10;

// A decompressed logo larger than this is not a picture anyone chose.
const size_t kMaxLogoBytes = 64 * 1024 * 1024;

void ReadSystemTime(CQlcFileReader& reader, SYSTEMTIME& st)
{
    st.wYear = reader.ReadU16();
    st.wMonth = reader.ReadU16();
    st.wDayOfWeek = reader.ReadU16();
    st.wDay = reader.ReadU16();
    st.wHour = reader.ReadU16();
    st.wMinute = reader.ReadU16();
    st.wSecond = reader.ReadU16();
    st.wMilliseconds = reader.ReadU16();
}

void WriteSystemTime(CQlcFileWriter& writer, const SYSTEMTIME& st)
{
    writer.WriteU16(st.wYear);
    writer.WriteU16(st.wMonth);
    writer.WriteU16(st.wDayOfWeek);
    writer.WriteU16(st.wDay);
    writer.WriteU16(st.wHour);
    writer.WriteU16(st.wMinute);
    writer.WriteU16(st.wSecond);
    writer.WriteU16(st.wMilliseconds);
}

// New number of an old node id, 0 when the node no longer exists.
DWORD NewNodeNumber(const CIdMap& mapNewIds, DWORD dwOldId)
{
    DWORD dwNew = 0;
    return mapNewIds.Lookup(dwOldId, dwNew) ? dwNew : 0;
}

BOOL IsDataType(BYTE nType)
{
    return nType == QLC_NODE_NOTE || nType == QLC_NODE_IMAGE || nType == QLC_NODE_HTML || nType == QLC_NODE_FOREIGN;
}

// Largest key of a table; ids read from files may be sparse.
template <class MAP>
DWORD MaxKey(const MAP& map)
{
    DWORD dwMax = 0;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;)
    {
        DWORD dwKey;
        typename MAP::value_type value;
        map.GetNextAssoc(pos, dwKey, value);
        dwMax = std::max(dwMax, dwKey);
    }
    return dwMax;
}

void WriteMagic(CQlcFileWriter& writer, LPCSTR lpszMagic)
{
    const size_t n = strlen(lpszMagic);
    writer.WriteU32((DWORD)(2 * (n + 1)));
    for (size_t i = 0; i <= n; ++i)
        writer.WriteU16((WORD)(BYTE)lpszMagic[i]);
}

} // namespace

// --- Opening ------------------------------------------------------------------

BOOL CQuillcrestDoc::Data_OpenNotebookFile(LPCSTR lpszPathName)
{
    CQlcDocLock::CScoped lock(m_lock);
    Data_CloseNotebookFiles();
    m_strNotebookPath = lpszPathName;
    if (!Data_OpenNotebookHandle(lpszPathName, GENERIC_READ, 0, OPEN_EXISTING))
        return FALSE;
    m_hSourceFile = m_hNotebookFile;
    m_strSourcePath = m_strNotebookPath;
    return TRUE;
}

BOOL CQuillcrestDoc::Data_OpenNotebookHandle(LPCSTR lpszPathName, DWORD dwAccess, DWORD dwShare, DWORD dwDisposition)
{
    CQlcDocLock::CScoped lock(m_lock);
    HANDLE h = CreateFileA(lpszPathName, dwAccess, dwShare, nullptr, dwDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD dwError = GetLastError();
    m_hNotebookFile.Reset(h);
    if (h == INVALID_HANDLE_VALUE)
    {
        SetLastError(dwError);
        return FALSE;
    }
    m_strNotebookHandlePath = lpszPathName;
    m_dwNotebookAccess = dwAccess;
    m_dwNotebookShare = dwShare;
    return TRUE;
}

HWND CQuillcrestDoc::GetMessageOwner(BOOL bOnlyVisible) const
{
    HWND hMain = QlcApp().GetMainWindow();
    if (hMain == nullptr || !IsWindow(hMain))
        return nullptr;
    if (bOnlyVisible && !IsWindowVisible(hMain))
        return nullptr;
    return hMain;
}

// --- Reading ------------------------------------------------------------------

CString CQuillcrestDoc::Data_ReadMagic(CQlcFileReader& reader)
{
    const DWORD n = reader.ReadU32();
    if (n >= 64)
        return CString();
    BYTE buf[64];
    reader.Read(buf, n);
    CString strMagic;
    for (DWORD i = 0; i + 1 < n; i += 2)
    {
        const WORD ch = (WORD)(buf[i] | (buf[i + 1] << 8));
        if (ch == 0)
            break;
        char sz[8] = {};
        const WCHAR wch = ch;
        WideCharToMultiByte(CP_ACP, 0, &wch, 1, sz, sizeof(sz) - 1, nullptr, nullptr);
        strMagic += sz;
    }
    return strMagic;
}

int CQuillcrestDoc::Data_ReadFile()
{
    CQlcDocLock::CScoped lock(m_lock);
    CWaitCursor wait;
    g_log.WriteLine("Reading notebook file...");
    g_log.Indent();
    int nResult = 0;
    try
    {
        nResult = Data_ReadFileInner();
    }
    catch (...)
    {
        g_log.Outdent();
        g_log.WriteLine("Reading notebook file FAILED (file error).");
        throw;
    }
    g_log.Outdent();
    g_log.WriteLine(nResult == 1 ? "Notebook file read." : nResult == 2 ? "Notebook file refused." : "Notebook file not read.");
    return nResult;
}

int CQuillcrestDoc::Data_ReadFileInner()
{
    m_dwDamagedSections = 0;
    m_damagedNodes.clear();
    m_repairedIdNodes.clear();
    m_repairedParentNodes.clear();
    m_bKeptLogo = FALSE;
    m_ullNodeTableEnd = 0;
    m_hSourceFile = m_hNotebookFile;
    m_strSourcePath = m_strNotebookPath;

    CQlcFileReader reader(m_hSourceFile, m_strSourcePath);
    reader.Seek(0);
    m_strMagic = Data_ReadMagic(reader);

    if (m_strMagic == QLC_MAGIC_ENCRYPTED_V1 || m_strMagic == QLC_MAGIC_ENCRYPTED_V2)
    {
        const int nEnvelope = Data_OpenEnvelope(reader);
        if (nEnvelope == 2)
            return 2;
        if (nEnvelope == 1)
        {
            // The source is now the decrypted copy: read it from its start.
            // A copy that does not read as a notebook is removed at once.
            int nPlain = 0;
            try
            {
                CQlcFileReader plain(m_hSourceFile, m_strSourcePath);
                plain.Seek(0);
                m_strMagic = Data_ReadMagic(plain);
                nPlain = Data_ReadPlain(plain);
            }
            catch (...)
            {
                Data_DiscardDecryptedCopy();
                throw;
            }
            if (nPlain != 1)
                Data_DiscardDecryptedCopy();
            return nPlain;
        }
        // No decryptor: reported below as not a notebook.
    }
    return Data_ReadPlain(reader);
}

int CQuillcrestDoc::Data_ReadPlain(CQlcFileReader& reader)
{
    if (m_strMagic != QLC_MAGIC_PLAIN)
    {
        CString strText;
        strText.Format(AfxLoadText(IDS_QLC_NOT_A_NOTEBOOK), (LPCSTR)m_strNotebookPath);
        QlcPrompts().MessageBox(nullptr, strText, AfxLoadText(IDS_QLC_CAPTION_LOAD_FAILED),
                                MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING);
        return 0;
    }

    Data_ReadHeader(reader);
    const DWORD dwVersion = m_header.dwVersion;
    if (dwVersion == 0 || dwVersion > QLC_FILE_VERSION)
    {
        QlcPrompts().FrameworkMessageBox(AfxLoadText(IDS_QLC_VERSION_STAMP), MB_OK | MB_ICONSTOP);
        return 0;
    }
    if (dwVersion < QLC_FILE_VERSION)
    {
        QlcPrompts().MessageBox(GetMessageOwner(TRUE), AfxLoadText(IDS_QLC_OLD_VERSION), AfxLoadText(IDS_QLC_CAPTION_WARNING),
                                MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING);
    }

    Data_ReadNodes(reader);
    m_header.dwVersion = QLC_FILE_VERSION;

    if (m_header.dwLogoOffset != 0 && m_header.dwLogoLength != 0)
        Data_ReadLogoSection(reader);
    else
        m_bHasLogo = FALSE;

    if (m_header.dwBookmarkOffset != 0)
        Data_ReadBookmarks(reader);
    if (m_header.dwKeywordOffset != 0)
        Data_ReadKeywords(reader);

    m_sectionTable = QLCSECTIONTABLE();
    if (m_header.dwSectionTableOffset != 0)
    {
        Data_ReadSectionTable(reader);
        if (m_sectionTable.dwTaskOffset != 0)
            Data_ReadTasks(reader);
    }
    Data_CheckStoredRanges(reader.GetLength());

    CString strLine;
    strLine.Format("Version %lu, %lu nodes, %s, %ld bookmarks, %ld keywords in %ld lists, %ld tasks",
                   (unsigned long)dwVersion, (unsigned long)m_header.dwNodeCount, m_bHasLogo ? "a logo" : "no logo",
                   (long)m_mapBookmarks.GetCount(), (long)m_mapKeywords.GetCount(),
                   (long)m_mapNodeKeywords.GetCount(), (long)m_mapTasks.GetCount());
    g_log.WriteLine(strLine);

    if (IQlcFrameCallbacks* pFrame = GetFrameCallbacks())
        pFrame->OnDocumentLoaded();
    Data_ReportDamage();
    return 1;
}

CString CQuillcrestDoc::Data_ListNodes(const std::vector<DWORD>& nodeIds, UINT nIdOne, UINT nIdMany) const
{
    CString strText;
    const size_t nNodes = nodeIds.size();
    if (nNodes == 0)
        return strText;
    if (nNodes == 1)
        strText = AfxLoadText(nIdOne);
    else
        strText.Format(AfxLoadText(nIdMany), (unsigned long)nNodes);
    for (size_t i = 0; i < nNodes && i < kMaxDamagedListed; ++i)
    {
        // Named from the top of the tree as the user sees it there: "Work/Plan".
        CString strPath = Data_GetNodePath(nodeIds[i]);
        if (strPath.Left(2) == "//")
            strPath = strPath.Mid(2);
        strText += "\n    " + strPath;
    }
    if (nNodes > kMaxDamagedListed)
    {
        CString strMore;
        strMore.Format(AfxLoadText(IDS_QLC_DAMAGED_MORE), (unsigned long)(nNodes - kMaxDamagedListed));
        strText += "\n    " + strMore;
    }
    return strText;
}

void CQuillcrestDoc::Data_ReportDamage()
{
    const BOOL bDamaged = !m_damagedNodes.empty() || m_dwDamagedSections != 0;
    const BOOL bRepaired = !m_repairedIdNodes.empty() || !m_repairedParentNodes.empty();
    if (!bDamaged && !bRepaired)
        return;

    CString strText;
    auto addParagraph = [&strText](const CString& strParagraph) {
        if (strParagraph.IsEmpty())
            return;
        if (!strText.IsEmpty())
            strText += "\n\n";
        strText += strParagraph;
    };
    addParagraph(Data_ListNodes(m_damagedNodes, IDS_QLC_DAMAGED_NODE, IDS_QLC_DAMAGED_NODES));

    if (m_dwDamagedSections != 0)
    {
        CString strSections = AfxLoadText(IDS_QLC_DAMAGED_SECTIONS);
        static const struct
        {
            DWORD dwBit;
            UINT nId;
        } kSections[] = {
            { damagedLogo, IDS_QLC_DAMAGED_LOGO },
            { damagedBookmarks, IDS_QLC_DAMAGED_BOOKMARKS },
            { damagedKeywords, IDS_QLC_DAMAGED_KEYWORDS },
            { damagedSectionTable, IDS_QLC_DAMAGED_SECTION_TABLE },
            { damagedTasks, IDS_QLC_DAMAGED_TASKS },
        };
        for (const auto& section : kSections)
        {
            if (m_dwDamagedSections & section.dwBit)
                strSections += "\n    " + AfxLoadText(section.nId);
        }
        addParagraph(strSections);
    }
    addParagraph(Data_ListNodes(m_repairedIdNodes, IDS_QLC_REPAIRED_ID_NODE, IDS_QLC_REPAIRED_ID_NODES));
    addParagraph(Data_ListNodes(m_repairedParentNodes, IDS_QLC_REPAIRED_MOVED_NODE, IDS_QLC_REPAIRED_MOVED_NODES));

    if (bDamaged)
    {
        CString strRest = AfxLoadText(IDS_QLC_DAMAGED_REST);
        if (bRepaired)
            strRest += " " + AfxLoadText(IDS_QLC_REPAIRED_ALSO);
        addParagraph(strRest);
    }
    else
        addParagraph(AfxLoadText(IDS_QLC_REPAIRED_REST));
    QlcPrompts().MessageBox(GetMessageOwner(TRUE), strText, AfxLoadText(IDS_QLC_CAPTION_DAMAGED),
                            MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING);
}

void CQuillcrestDoc::Data_ReadHeader(CQlcFileReader& reader)
{
    QLCFILEHEADER& h = m_header;
    h.dwVersion = reader.ReadU32();
    ReadSystemTime(reader, h.stCreated);
    ReadSystemTime(reader, h.stModified);
    h.dwNodeCount = reader.ReadU32();
    h.dwLogoOffset = reader.ReadU32();
    h.dwLogoLength = reader.ReadU32();
    h.dwReserved1 = reader.ReadU32();
    h.dwBookmarkOffset = reader.ReadU32();
    h.dwFileFlags = reader.ReadU32();
    h.dwSectionTableOffset = reader.ReadU32();
    h.dwReserved2 = reader.ReadU32();
    h.wSortOption1 = reader.ReadU16();
    h.wSortOption2 = reader.ReadU16();
    h.dwKeywordOffset = reader.ReadU32();

    // Fields that older versions did not have.
    if (h.dwVersion < 3)
        h.wSortOption1 = h.wSortOption2 = 0;
    if (h.dwVersion < 5)
        h.dwKeywordOffset = 0;
    if (h.dwVersion < 6)
        h.dwSectionTableOffset = 0;
}

void CQuillcrestDoc::Data_ReadNodes(CQlcFileReader& reader)
{
    const BOOL bReserved = m_header.dwVersion >= 6;
    const DWORD dwRecordSize = bReserved ? QLC_NODE_RECORD_SIZE : QLC_NODE_RECORD_SIZE_V5;

    // Each record takes at least its fixed part and a NUL: a count the file
    // cannot hold is damage, not a reason to allocate.
    reader.Require((ULONGLONG)m_header.dwNodeCount * (dwRecordSize + 1));

    // Every record is kept, in file order, before any goes into the table:
    // ids and parents are checked on all of them first.
    std::vector<QLCNODE> records((size_t)m_header.dwNodeCount);
    for (QLCNODE& node : records)
    {
        node.dwDataOffset = reader.ReadU32();
        node.nType = reader.ReadByte();
        node.bSpare = reader.ReadByte();
        node.wIcon = reader.ReadU16();
        node.dwNodeId = reader.ReadU32();
        node.dwParentId = reader.ReadU32();
        node.dwFlags = reader.ReadU32();
        node.dwStoredSize = reader.ReadU32();
        node.dwPlainSize = reader.ReadU32();
        node.dwKeyLength = reader.ReadU32();
        node.dwHashId = reader.ReadU32();
        node.dwCipherId = reader.ReadU32();
        node.dwVerifierLength = reader.ReadU32();
        if (bReserved)
        {
            for (DWORD& dw : node.dwReserved)
                dw = reader.ReadU32();
        }
        node.strName = reader.ReadString();

        if (node.nType == QLC_NODE_FOLDER)
            node.wIcon = 3;
        node.bPasswordKnown = FALSE;
        node.strPassword.Empty();
    }
    m_ullNodeTableEnd = reader.GetPosition();

    // Ids in the file may be sparse (written by other programs): never hand
    // out one that is taken.
    DWORD dwMaxId = 0;
    for (const QLCNODE& node : records)
        dwMaxId = std::max(dwMaxId, node.dwNodeId);
    m_dwNextNodeId = std::max(dwMaxId, m_header.dwNodeCount) + 1;

    Data_RepairNodeIds(records);
    Data_RepairParents(records);

    for (const QLCNODE& node : records)
    {
        m_mapNodes.SetAt(node.dwNodeId, node);
        QLCDATALOC loc;
        loc.bHasData = (IsDataType(node.nType) && node.dwStoredSize != 0) ? 1 : 0;
        loc.bInWorkFile = 0;
        loc.bTakenOver = 0;
        loc.dwOffset = node.dwDataOffset;
        m_mapDataLocs.SetAt(node.dwNodeId, loc);
    }
    m_header.dwNodeCount = (DWORD)m_mapNodes.GetCount();
}

void CQuillcrestDoc::Data_RepairNodeIds(std::vector<QLCNODE>& records)
{
    // A record whose id an earlier one has, or whose id is 0 (which means
    // "the top level" as a parent), is a node all the same: it gets a new
    // id with its own payload. Everything that refers to the id (children,
    // bookmarks, keywords, tasks) stays with the first record, except
    // children that only one of the records can hold: the one folder.
    std::map<DWORD, size_t> firstById;
    std::map<DWORD, std::vector<size_t>> renumbered; // old id -> records given new ids
    std::unordered_set<DWORD> taken;
    for (const QLCNODE& node : records)
        taken.insert(node.dwNodeId);
    for (size_t i = 0; i < records.size(); ++i)
    {
        QLCNODE& node = records[i];
        const DWORD dwOldId = node.dwNodeId;
        if (dwOldId != 0 && firstById.emplace(dwOldId, i).second)
            continue;
        // The counter may have wrapped past the largest id: never one taken.
        do
            node.dwNodeId = m_dwNextNodeId++;
        while (node.dwNodeId == 0 || !taken.insert(node.dwNodeId).second);
        renumbered[dwOldId].push_back(i);
        m_repairedIdNodes.push_back(node.dwNodeId);

        CString strLine;
        strLine.Format("WARNING: A node record has the id %lu, which %s; it was given the id %lu.",
                       (unsigned long)dwOldId, dwOldId == 0 ? "no node may have" : "an earlier record has",
                       (unsigned long)node.dwNodeId);
        g_log.WriteLine(strLine);
    }

    for (const auto& entry : renumbered)
    {
        const auto first = firstById.find(entry.first);
        if (first == firstById.end() || CQlcNode::IsFolderType(records[first->second].nType))
            continue;
        size_t nFolder = records.size();
        int nFolders = 0;
        for (size_t i : entry.second)
        {
            if (CQlcNode::IsFolderType(records[i].nType))
            {
                nFolder = i;
                ++nFolders;
            }
        }
        if (nFolders != 1)
            continue;
        for (QLCNODE& node : records)
        {
            if (node.dwParentId == entry.first && &node != &records[nFolder])
                node.dwParentId = records[nFolder].dwNodeId;
        }
    }
}

void CQuillcrestDoc::Data_RepairParents(std::vector<QLCNODE>& records)
{
    // Every node must reach the top level through folders: a node whose
    // parent is missing, is no folder, or lies below the node itself would
    // never be shown, exported or reached. Such a chain is cut where it
    // goes wrong (for a loop: at the first of its nodes in file order), and
    // that node goes to the top level with what lies below it.
    std::unordered_map<DWORD, size_t> byId;
    byId.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        byId[records[i].dwNodeId] = i;

    enum : BYTE { unknown, onPath, reached };
    std::vector<BYTE> state(records.size(), unknown);
    std::vector<size_t> path;
    for (size_t i = 0; i < records.size(); ++i)
    {
        path.clear();
        size_t nCurrent = i;
        while (state[nCurrent] != reached)
        {
            QLCNODE& node = records[nCurrent];
            const char* pszWhy = nullptr;
            if (state[nCurrent] == onPath)
                pszWhy = "lies below it";
            else if (node.dwParentId != 0)
            {
                const auto parent = byId.find(node.dwParentId);
                if (parent == byId.end())
                    pszWhy = "is missing";
                else if (!CQlcNode::IsFolderType(records[parent->second].nType))
                    pszWhy = "is not a folder";
                else
                {
                    state[nCurrent] = onPath;
                    path.push_back(nCurrent);
                    nCurrent = parent->second;
                    continue;
                }
            }
            if (pszWhy != nullptr)
            {
                CString strLine;
                strLine.Format("WARNING: The parent %lu of node %lu %s; the node was moved to the top level.",
                               (unsigned long)node.dwParentId, (unsigned long)node.dwNodeId, pszWhy);
                g_log.WriteLine(strLine);
                node.dwParentId = 0;
                m_repairedParentNodes.push_back(node.dwNodeId);
            }
            state[nCurrent] = reached;
        }
        for (size_t n : path)
            state[n] = reached;
    }
}

void CQuillcrestDoc::Data_CheckStoredRanges(ULONGLONG ullFileLength)
{
    // Where the sections begin. Those read without damage are trusted: a
    // payload that runs into one of them is damaged. A payload already
    // damaged is cut at any section or payload that begins inside it.
    std::vector<ULONGLONG> trusted, starts;
    auto addSection = [&](DWORD dwOffset, BOOL bIntact) {
        if (dwOffset == 0 || dwOffset < m_ullNodeTableEnd || dwOffset >= ullFileLength)
            return;
        starts.push_back(dwOffset);
        if (bIntact)
            trusted.push_back(dwOffset);
    };
    const BOOL bSectionTableIntact = (m_dwDamagedSections & (damagedSectionTable | damagedTasks)) == 0;
    addSection(m_header.dwLogoOffset, m_bHasLogo);
    addSection(m_header.dwBookmarkOffset, (m_dwDamagedSections & damagedBookmarks) == 0);
    addSection(m_header.dwKeywordOffset, (m_dwDamagedSections & damagedKeywords) == 0);
    addSection(m_header.dwSectionTableOffset, bSectionTableIntact && m_sectionTable.dwTaskOffset != 0);
    addSection(m_sectionTable.dwTaskOffset, bSectionTableIntact);

    // Payloads that lie whole within the file after the node table.
    auto liesInFile = [&](const QLCNODE& node) {
        return node.dwDataOffset >= m_ullNodeTableEnd &&
               (ULONGLONG)node.dwDataOffset + node.dwStoredSize <= ullFileLength;
    };
    for (const CQlcNodeMap::CPair* p = m_mapNodes.PGetFirstAssoc(); p != nullptr; p = m_mapNodes.PGetNextAssoc(p))
    {
        if (IsDataType(p->value.nType) && p->value.dwStoredSize != 0 && liesInFile(p->value))
            starts.push_back(p->value.dwDataOffset);
    }
    std::sort(trusted.begin(), trusted.end());
    std::sort(starts.begin(), starts.end());
    // What the file holds of a run from ullStart to ullEnd, up to where
    // something else begins; nothing for a run that does not start after
    // the node table within the file.
    auto keptLength = [&](ULONGLONG ullStart, ULONGLONG ullEnd) -> ULONGLONG {
        if (ullStart < m_ullNodeTableEnd || ullStart >= ullFileLength)
            return 0;
        ULONGLONG ullLimit = std::min(ullEnd, ullFileLength);
        const auto next = std::upper_bound(starts.begin(), starts.end(), ullStart);
        if (next != starts.end())
            ullLimit = std::min(ullLimit, *next);
        return ullLimit - ullStart;
    };

    for (CQlcNodeMap::CPair* p = m_mapNodes.PGetFirstAssoc(); p != nullptr; p = m_mapNodes.PGetNextAssoc(p))
    {
        QLCNODE& node = p->value;
        if (!IsDataType(node.nType) || node.dwStoredSize == 0)
            continue;
        const ULONGLONG ullStart = node.dwDataOffset;
        const ULONGLONG ullEnd = ullStart + node.dwStoredSize;
        const auto nextTrusted = std::upper_bound(trusted.begin(), trusted.end(), ullStart);
        const bool bIntoSection = nextTrusted != trusted.end() && *nextTrusted < ullEnd;
        if (liesInFile(node) && !bIntoSection)
            continue;

        // Damaged: what the file holds of it is kept, up to where something
        // else begins, and never read as its contents.
        const ULONGLONG ullKept = keptLength(ullStart, ullEnd);
        CString strLine;
        strLine.Format("WARNING: Node %lu's stored data (%lu bytes at %lu) does not lie within the notebook's "
                       "payloads; %lu bytes of it are kept unread.",
                       (unsigned long)node.dwNodeId, (unsigned long)node.dwStoredSize,
                       (unsigned long)node.dwDataOffset, (unsigned long)ullKept);
        g_log.WriteLine(strLine);
        node.dwStoredSize = (DWORD)ullKept;
        if (ullKept == 0)
            node.dwPlainSize = 0;
        QLCDATALOC loc = {};
        m_mapDataLocs.Lookup(node.dwNodeId, loc);
        loc.bHasData = ullKept != 0 ? 1 : 0;
        m_mapDataLocs.SetAt(node.dwNodeId, loc);
        m_damagedNodes.push_back(node.dwNodeId);
    }
    // In id order, for the lookups while the notebook is open.
    std::sort(m_damagedNodes.begin(), m_damagedNodes.end());

    // A logo that does not decode is kept as stored, as far as the file
    // holds it, and written back by a save.
    m_bKeptLogo = FALSE;
    if (!m_bHasLogo && m_header.dwLogoOffset != 0 && m_header.dwLogoLength != 0)
    {
        const ULONGLONG ullStart = m_header.dwLogoOffset;
        const ULONGLONG ullKept = keptLength(ullStart, ullStart + m_header.dwLogoLength);
        if (ullKept != 0)
        {
            m_header.dwLogoLength = (DWORD)ullKept;
            m_bKeptLogo = TRUE;
            CString strLine;
            strLine.Format("The damaged logo's %lu stored bytes are kept as they are.",
                           (unsigned long)m_header.dwLogoLength);
            g_log.WriteLine(strLine);
        }
    }
}

void CQuillcrestDoc::Data_ReadLogoSection(CQlcFileReader& reader)
{
    m_bHasLogo = FALSE;
    try
    {
        reader.Seek(m_header.dwLogoOffset);
        reader.Require(m_header.dwLogoLength);

        std::vector<BYTE> image;
        CryptoPP::Gunzip gunzip;
        BYTE buf[16384];
        DWORD dwLeft = m_header.dwLogoLength;
        while (dwLeft > 0)
        {
            const UINT n = (UINT)std::min<DWORD>(dwLeft, sizeof(buf));
            reader.Read(buf, n);
            gunzip.Put(buf, n);
            dwLeft -= n;
            if (gunzip.MaxRetrievable() > kMaxLogoBytes)
                throw CFileException(CFileException::invalidFile, ERROR_FILE_CORRUPT);
        }
        gunzip.MessageEnd();
        const size_t nSize = (size_t)gunzip.MaxRetrievable();
        if (nSize == 0 || nSize > kMaxLogoBytes)
            throw CFileException(CFileException::invalidFile, ERROR_FILE_CORRUPT);
        image.resize(nSize);
        gunzip.Get(image.data(), nSize);
        m_bHasLogo = DecodeLogo(image.data(), image.size());
    }
    catch (CFileException&)
    {
        g_log.WriteLine("WARNING: The notebook logo could not be read; the notebook has no logo.");
    }
    catch (CryptoPP::Exception&)
    {
        g_log.WriteLine("WARNING: The notebook logo is damaged; the notebook has no logo.");
    }
    catch (std::bad_alloc&)
    {
        g_log.WriteLine("WARNING: The notebook logo is too large; the notebook has no logo.");
    }
    if (!m_bHasLogo)
        m_dwDamagedSections |= damagedLogo;
}

BOOL CQuillcrestDoc::DecodeLogo(const BYTE* pData, size_t nSize)
{
    if (nSize > (size_t)INT_MAX)
        return FALSE;
    try
    {
        PLAnyPicDecoder decoder;
        decoder.DecodeMemory(pData, (int)nSize, &m_logo);
        return TRUE;
    }
    catch (PLTextException& e)
    {
        CString strLine;
        strLine.Format("WARNING: The notebook logo could not be decoded (image error %d); the notebook has no logo.",
                       e.GetCode());
        g_log.WriteLine(strLine);
        return FALSE;
    }
}

void CQuillcrestDoc::Data_ReadBookmarks(CQlcFileReader& reader)
{
    try
    {
        reader.Seek(m_header.dwBookmarkOffset);
        const DWORD dwCount = reader.ReadU32();
        reader.Skip(8);
        reader.Require((ULONGLONG)dwCount * 17);

        for (DWORD i = 0; i < dwCount; ++i)
        {
            QLCBOOKMARK bookmark;
            bookmark.dwBookmarkId = reader.ReadU32();
            bookmark.dwKept1 = reader.ReadU32();
            bookmark.dwKept2 = reader.ReadU32();
            bookmark.dwNodeId = reader.ReadU32();
            bookmark.strName = reader.ReadString();
            m_mapBookmarks.SetAt(bookmark.dwBookmarkId, bookmark);
        }
    }
    catch (CFileException&)
    {
        g_log.WriteLine("WARNING: The bookmark section is damaged; bookmarks after the damage were skipped.");
        m_dwDamagedSections |= damagedBookmarks;
    }
    if (!m_mapBookmarks.IsEmpty())
        m_dwNextBookmarkId = std::max(MaxKey(m_mapBookmarks), (DWORD)m_mapBookmarks.GetCount()) + 1;
}

void CQuillcrestDoc::Data_ReadKeywords(CQlcFileReader& reader)
{
    m_mapKeywords.RemoveAll();
    try
    {
        reader.Seek(m_header.dwKeywordOffset);
        const DWORD dwKeywordCount = reader.ReadU32();
        const DWORD dwListCount = reader.ReadU32();
        reader.Skip(8);
        reader.Require((ULONGLONG)dwKeywordCount * 5 + (ULONGLONG)dwListCount * 8);

        for (DWORD i = 0; i < dwKeywordCount; ++i)
        {
            const DWORD dwId = reader.ReadU32();
            m_mapKeywords.SetAt(dwId, reader.ReadString());
        }
        for (DWORD i = 0; i < dwListCount; ++i)
        {
            QLCNODE_KEYWORDS keywords;
            keywords.dwNodeId = reader.ReadU32();
            const DWORD n = reader.ReadU32();
            reader.Require((ULONGLONG)n * 4);
            keywords.keywordIds.resize(n);
            for (DWORD& dwId : keywords.keywordIds)
                dwId = reader.ReadU32();
            m_mapNodeKeywords.SetAt(keywords.dwNodeId, keywords);
        }
    }
    catch (CFileException&)
    {
        g_log.WriteLine("WARNING: The keyword section is damaged; keywords after the damage were skipped.");
        m_dwDamagedSections |= damagedKeywords;
    }
    // Loaded ids may be sparse: a new keyword must not take one of them.
    if (!m_mapKeywords.IsEmpty())
        m_dwNextKeywordId = MaxKey(m_mapKeywords) + 1;
}

void CQuillcrestDoc::Data_ReadSectionTable(CQlcFileReader& reader)
{
    try
    {
        reader.Seek(m_header.dwSectionTableOffset);
        m_sectionTable.dwTaskOffset = reader.ReadU32();
        for (DWORD& dw : m_sectionTable.dwReserved)
            dw = reader.ReadU32();
    }
    catch (CFileException&)
    {
        g_log.WriteLine("WARNING: The section table is damaged; tasks were not read.");
        m_sectionTable = QLCSECTIONTABLE();
        m_dwDamagedSections |= damagedSectionTable;
    }
}

void CQuillcrestDoc::Data_ReadTasks(CQlcFileReader& reader)
{
    try
    {
        reader.Seek(m_sectionTable.dwTaskOffset);
        const DWORD dwCount = reader.ReadU32();
        reader.Skip(12);
        reader.Require((ULONGLONG)dwCount * 41);

        for (DWORD i = 0; i < dwCount; ++i)
        {
            QLCTASK task;
            task.dwTaskId = reader.ReadU32();
            task.strTitle = reader.ReadString();
            task.dwFlags = reader.ReadU32();
            task.lCreated = reader.ReadI32();
            task.lStart = reader.ReadI32();
            task.lDue = reader.ReadI32();
            task.nPriority = reader.ReadByte();
            task.bKept1 = reader.ReadByte();
            task.bKept2 = reader.ReadByte();
            task.lKept3 = reader.ReadI32();
            task.dwLinkedNodeId = reader.ReadU32();
            task.lKept4 = reader.ReadI32();
            task.lKept5 = reader.ReadI32();
            task.strNotes = reader.ReadString();
            m_mapTasks.SetAt(task.dwTaskId, task);
        }
    }
    catch (CFileException&)
    {
        g_log.WriteLine("WARNING: The task section is damaged; tasks after the damage were skipped.");
        m_dwDamagedSections |= damagedTasks;
    }

    m_dwNextTaskId = std::max(MaxKey(m_mapTasks), (DWORD)m_mapTasks.GetCount()) + 1;
}

// --- Writing ------------------------------------------------------------------

void CQuillcrestDoc::Data_WriteHeader(CQlcFileWriter& writer)
{
    const QLCFILEHEADER& h = m_header;
    writer.WriteU32(h.dwVersion);
    WriteSystemTime(writer, h.stCreated);
    WriteSystemTime(writer, h.stModified);
    writer.WriteU32(h.dwNodeCount);
    writer.WriteU32(h.dwLogoOffset);
    writer.WriteU32(h.dwLogoLength);
    writer.WriteU32(h.dwReserved1);
    writer.WriteU32(h.dwBookmarkOffset);
    writer.WriteU32(h.dwFileFlags);
    writer.WriteU32(h.dwSectionTableOffset);
    writer.WriteU32(h.dwReserved2);
    writer.WriteU16(h.wSortOption1);
    writer.WriteU16(h.wSortOption2);
    writer.WriteU32(h.dwKeywordOffset);
}

void CQuillcrestDoc::Data_WriteSectionTable(CQlcFileWriter& writer)
{
    writer.WriteU32(m_sectionTable.dwTaskOffset);
    for (DWORD dw : m_sectionTable.dwReserved)
        writer.WriteU32(dw);
}

void CQuillcrestDoc::Data_WriteKeywords(CQlcFileWriter& writer, const CIdMap& mapNewIds)
{
    // A list whose node no longer exists is dropped: written with node 0 it
    // would merge with others like it on the next read.
    DWORD dwListCount = 0;
    for (POSITION pos = m_mapNodeKeywords.GetStartPosition(); pos != nullptr;)
    {
        DWORD dwNodeId;
        QLCNODE_KEYWORDS keywords;
        m_mapNodeKeywords.GetNextAssoc(pos, dwNodeId, keywords);
        if (NewNodeNumber(mapNewIds, keywords.dwNodeId) != 0)
            ++dwListCount;
    }

    writer.WriteU32((DWORD)m_mapKeywords.GetCount());
    writer.WriteU32(dwListCount);
    writer.WriteU32(0);
    writer.WriteU32(0);

    POSITION pos = m_mapKeywords.GetStartPosition();
    while (pos != nullptr)
    {
        DWORD dwId;
        CString strText;
        m_mapKeywords.GetNextAssoc(pos, dwId, strText);
        writer.WriteU32(dwId);
        writer.WriteString(strText);
    }
    pos = m_mapNodeKeywords.GetStartPosition();
    while (pos != nullptr)
    {
        DWORD dwNodeId;
        QLCNODE_KEYWORDS keywords;
        m_mapNodeKeywords.GetNextAssoc(pos, dwNodeId, keywords);
        const DWORD dwNewNodeId = NewNodeNumber(mapNewIds, keywords.dwNodeId);
        if (dwNewNodeId == 0)
            continue;
        writer.WriteU32(dwNewNodeId);
        writer.WriteU32(keywords.GetCount());
        for (DWORD dwKeywordId : keywords.keywordIds)
            writer.WriteU32(dwKeywordId);
    }
}

void CQuillcrestDoc::Data_WriteTasks(CQlcFileWriter& writer, const CIdMap& mapNewIds)
{
    writer.WriteU32((DWORD)m_mapTasks.GetCount());
    writer.WriteU32(0);
    writer.WriteU32(0);
    writer.WriteU32(0);

    DWORD dwNewId = 0;
    POSITION pos = m_mapTasks.GetStartPosition();
    while (pos != nullptr)
    {
        DWORD dwId;
        QLCTASK task;
        m_mapTasks.GetNextAssoc(pos, dwId, task);

        DWORD dwFlags = task.dwFlags;
        DWORD dwLinked = 0;
        if (dwFlags & QLC_TASKFLAG_LINKED)
        {
            dwLinked = NewNodeNumber(mapNewIds, task.dwLinkedNodeId);
            if (dwLinked == 0)
                dwFlags &= ~QLC_TASKFLAG_LINKED; // its node is gone
        }

        writer.WriteU32(dwNewId++);
        writer.WriteString(task.strTitle);
        writer.WriteU32(dwFlags);
        writer.WriteI32(task.lCreated);
        writer.WriteI32(task.lStart);
        writer.WriteI32(task.lDue);
        writer.WriteByte(task.nPriority);
        writer.WriteByte(task.bKept1);
        writer.WriteByte(task.bKept2);
        writer.WriteI32(task.lKept3);
        writer.WriteU32(dwLinked);
        writer.WriteI32(task.lKept4);
        writer.WriteI32(task.lKept5);
        writer.WriteString(task.strNotes);
    }
}

BOOL CQuillcrestDoc::Data_WriteFile()
{
    CQlcDocLock::CScoped lock(m_lock);
    g_log.WriteLine("Writing notebook file...");
    g_log.Indent();
    m_nWriteFailure = 0;
    m_bReopenFailed = FALSE;
    BOOL bResult = FALSE;
    try
    {
        bResult = Data_WriteFileInner();
    }
    catch (...)
    {
        g_log.Outdent();
        g_log.WriteLine("Writing notebook file FAILED (file error).");
        throw;
    }
    g_log.Outdent();
    g_log.WriteLine(bResult ? "Notebook file written." : "Writing notebook file FAILED.");
    return bResult;
}

void CQuillcrestDoc::Data_WritePlain(CQlcFileWriter& writer, const QLCFILEHEADER& oldHeader)
{
    WriteMagic(writer, QLC_MAGIC_PLAIN);
    const DWORD dwHeaderPos = writer.GetPosition();
    GetSystemTime(&m_header.stModified);
    m_header.dwNodeCount = (DWORD)m_mapNodes.GetCount();
    Data_WriteHeader(writer);

    // The nodes in table order, numbered 1, 2, 3 ... in that order.
    std::vector<std::pair<DWORD, QLCNODE>> nodes;
    nodes.reserve((size_t)m_mapNodes.GetCount());
    CIdMap mapNewIds;
    for (POSITION pos = m_mapNodes.GetStartPosition(); pos != nullptr;)
    {
        nodes.emplace_back();
        m_mapNodes.GetNextAssoc(pos, nodes.back().first, nodes.back().second);
        mapNewIds.SetAt(nodes.back().first, (DWORD)nodes.size());
    }

    // Payloads follow the node table in its order, so every record can be
    // written with its payload's final offset at once.
    struct CPayload
    {
        DWORD dwNodeId;
        DWORD dwStoredSize;
        QLCDATALOC loc;
        DWORD dwNewOffset;
    };
    std::vector<CPayload> payloads;
    std::vector<BOOL> carries(nodes.size(), FALSE);
    ULONGLONG ullNext = writer.GetPosition();
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const QLCNODE& node = nodes[i].second;
        ullNext += QLC_NODE_RECORD_SIZE + strlen(node.strName) + 1;
        QLCDATALOC loc = {};
        if (IsDataType(node.nType) && m_mapDataLocs.Lookup(nodes[i].first, loc) && loc.bHasData)
        {
            payloads.push_back({ nodes[i].first, node.dwStoredSize, loc, 0 });
            carries[i] = TRUE;
        }
    }

    size_t iPayload = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const DWORD dwId = nodes[i].first;
        const QLCNODE& node = nodes[i].second;
        DWORD dwDataOffset = node.dwDataOffset;
        if (carries[i])
        {
            if (ullNext > 0xFFFFFFFFull)
                throw CFileException(CFileException::genericException, ERROR_FILE_TOO_LARGE, writer.GetFileName());
            dwDataOffset = payloads[iPayload].dwNewOffset = (DWORD)ullNext;
            ullNext += payloads[iPayload++].dwStoredSize;
        }
        writer.WriteU32(dwDataOffset);
        writer.WriteByte(node.nType);
        writer.WriteByte(node.bSpare);
        writer.WriteU16(node.wIcon);
        writer.WriteU32(NewNodeNumber(mapNewIds, dwId));
        writer.WriteU32(node.dwParentId != 0 ? NewNodeNumber(mapNewIds, node.dwParentId) : 0);
        writer.WriteU32(node.dwFlags);
        writer.WriteU32(node.dwStoredSize);
        writer.WriteU32(node.dwPlainSize);
        writer.WriteU32(node.dwKeyLength);
        writer.WriteU32(node.dwHashId);
        writer.WriteU32(node.dwCipherId);
        writer.WriteU32(node.dwVerifierLength);
        for (DWORD dw : node.dwReserved)
            writer.WriteU32(dw);
        writer.WriteString(node.strName);
    }
    nodes.clear();

    // Payloads, copied from where they lie now. Those that lie one after
    // another in the same file (all of them after a save) go as one run of
    // up to a block, so a notebook of many small notes costs few reads.
    for (size_t i = 0; i < payloads.size();)
    {
        const CPayload& first = payloads[i];
        const HANDLE hFrom = first.loc.bInWorkFile ? m_hWorkFile : m_hSourceFile;
        const CString& strFrom = first.loc.bInWorkFile ? m_strWorkPath : m_strSourcePath;
        size_t iEnd = i + 1;
        ULONGLONG ullRun = first.dwStoredSize;
        while (iEnd < payloads.size() && payloads[iEnd].loc.bInWorkFile == first.loc.bInWorkFile &&
               payloads[iEnd].loc.dwOffset == first.loc.dwOffset + ullRun &&
               ullRun + payloads[iEnd].dwStoredSize <= kSaveBlock)
            ullRun += payloads[iEnd++].dwStoredSize;

        if (hFrom == INVALID_HANDLE_VALUE && ullRun != 0)
            throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, strFrom);
        if (writer.GetPosition() != first.dwNewOffset)
            throw CFileException(CFileException::genericException, ERROR_INVALID_DATA, writer.GetFileName());
        if (ullRun != 0)
            writer.CopyFrom(hFrom, strFrom, first.loc.dwOffset, (DWORD)ullRun);
        for (; i < iEnd; ++i)
        {
            const QLCDATALOC newLoc = { 1, 0, 0, payloads[i].dwNewOffset };
            m_mapDataLocs.SetAt(payloads[i].dwNodeId, newLoc);
            QlcFileProbeStep(IQlcFileProbe::stepPayloadCopied);
        }
    }

    // Logo
    if (!m_bHasLogo && m_bKeptLogo)
    {
        // Damaged, kept as it was stored.
        m_header.dwLogoOffset = writer.GetEnd();
        writer.CopyFrom(m_hSourceFile, m_strSourcePath, oldHeader.dwLogoOffset, oldHeader.dwLogoLength);
        m_header.dwLogoLength = oldHeader.dwLogoLength;
    }
    else if (!m_bHasLogo)
    {
        m_header.dwLogoOffset = 0;
        m_header.dwLogoLength = 0;
    }
    else if (m_dwNewLogoLength != 0)
    {
        m_header.dwLogoOffset = writer.GetEnd();
        writer.CopyFrom(m_hWorkFile, m_strWorkPath, m_dwNewLogoOffset, m_dwNewLogoLength);
        m_header.dwLogoLength = m_dwNewLogoLength;
    }
    else
    {
        m_header.dwLogoOffset = writer.GetEnd();
        writer.CopyFrom(m_hSourceFile, m_strSourcePath, oldHeader.dwLogoOffset, oldHeader.dwLogoLength);
        m_header.dwLogoLength = oldHeader.dwLogoLength;
    }

    // Bookmarks, numbered from 0 in table order.
    m_header.dwBookmarkOffset = writer.GetEnd();
    writer.WriteU32((DWORD)m_mapBookmarks.GetCount());
    writer.WriteU32(0);
    writer.WriteU32(0);
    DWORD dwBookmarkNumber = 0;
    for (POSITION pos = m_mapBookmarks.GetStartPosition(); pos != nullptr;)
    {
        DWORD dwId;
        QLCBOOKMARK bookmark;
        m_mapBookmarks.GetNextAssoc(pos, dwId, bookmark);
        writer.WriteU32(dwBookmarkNumber++);
        writer.WriteU32(bookmark.dwKept1);
        writer.WriteU32(bookmark.dwKept2);
        writer.WriteU32(NewNodeNumber(mapNewIds, bookmark.dwNodeId));
        writer.WriteString(bookmark.strName);
    }

    m_header.dwKeywordOffset = writer.GetEnd();
    Data_WriteKeywords(writer, mapNewIds);

    m_header.dwSectionTableOffset = writer.GetEnd();
    Data_WriteSectionTable(writer);

    m_sectionTable.dwTaskOffset = writer.GetEnd();
    Data_WriteTasks(writer, mapNewIds);

    writer.Seek(dwHeaderPos);
    Data_WriteHeader(writer);
    writer.Seek(m_header.dwSectionTableOffset);
    Data_WriteSectionTable(writer);
    writer.Flush();
}

BOOL CQuillcrestDoc::Data_WriteFileInner()
{
    // Everything the write changes in memory, to put back when it fails.
    std::vector<std::pair<DWORD, QLCDATALOC>> savedLocs;
    savedLocs.reserve((size_t)m_mapDataLocs.GetCount());
    for (POSITION pos = m_mapDataLocs.GetStartPosition(); pos != nullptr;)
    {
        DWORD dwId;
        QLCDATALOC loc;
        m_mapDataLocs.GetNextAssoc(pos, dwId, loc);
        savedLocs.emplace_back(dwId, loc);
    }
    const QLCFILEHEADER savedHeader = m_header;
    const QLCSECTIONTABLE savedSections = m_sectionTable;
    const QLCCRYPTHEADER savedCrypt = m_cryptHeader;
    auto restore = [&]() {
        for (const auto& entry : savedLocs)
            m_mapDataLocs.SetAt(entry.first, entry.second);
        m_header = savedHeader;
        m_sectionTable = savedSections;
        m_cryptHeader = savedCrypt;
        // Under Save As the notebook path names the file that was not written.
        if (m_hNotebookFile != INVALID_HANDLE_VALUE && !m_strNotebookHandlePath.IsEmpty())
            m_strNotebookPath = m_strNotebookHandlePath;
    };

    // The plain file: for a plain notebook beside it, so that it replaces it
    // by a rename; for an encrypted one in the temporary folder, where it
    // becomes the decrypted copy. Neither survives the program dying.
    const BOOL bEncrypted = IsEncryptedNotebook();
    CQlcTempFile plainFile;
    CQlcTempFile cipherFile;
    const BOOL bCreated =
        bEncrypted ? plainFile.CreateInTempFolder(FILE_SHARE_READ) : plainFile.CreateBeside(m_strNotebookPath);
    if (!bCreated)
    {
        g_log.WriteLine("WARNING: A file to save the notebook to could not be created.");
        m_nWriteFailure = bEncrypted ? IDS_QLC_SAVE_NO_TEMP_FILE : IDS_QLC_SAVE_NO_FILE_BESIDE;
        return FALSE;
    }
    QlcFileProbeStep(IQlcFileProbe::stepFilesCreated);
    auto discardTemps = [&]() {
        // The plain file of an encrypted notebook holds it in plain text.
        plainFile.Discard(bEncrypted);
        cipherFile.Discard(FALSE);
    };

    try
    {
        CQlcFileWriter writer(plainFile.GetHandle(), plainFile.GetPath(), kSaveBlock);
        Data_WritePlain(writer, savedHeader);
        QlcFileProbeStep(IQlcFileProbe::stepPlainWritten);
        // The plain file of a plain notebook is the notebook from now on;
        // that of an encrypted one is only ever a copy.
        if (!bEncrypted && !FlushFileBuffers(plainFile.GetHandle()))
            CFileException::ThrowOsError((LONG)GetLastError(), plainFile.GetPath());

        if (bEncrypted && !Data_EncipherFile(plainFile, cipherFile))
        {
            // No encryptor: the target is not touched.
            g_log.WriteLine("WARNING: The notebook could not be enciphered; it was not saved.");
            if (m_nWriteFailure == 0)
                m_nWriteFailure = IDS_QLC_SAVE_NOT_ENCIPHERED;
            discardTemps();
            restore();
            return FALSE;
        }
    }
    catch (CFileException& e)
    {
        if (e.m_lOsError == ERROR_FILE_TOO_LARGE)
            g_log.WriteLine("WARNING: The notebook would be larger than 4 GB; it was not saved.");
        discardTemps();
        restore();
        throw;
    }
    catch (...)
    {
        discardTemps();
        restore();
        throw;
    }

    // The notebook must be closed to be replaced; remember how to reopen it.
    const BOOL bHadNotebook = m_hNotebookFile.IsOpen();
    const BOOL bSourceIsNotebook = m_hSourceFile == m_hNotebookFile;
    m_hNotebookFile.Close();
    if (bSourceIsNotebook)
        m_hSourceFile = INVALID_HANDLE_VALUE;

    CQlcTempFile& newFile = bEncrypted ? cipherFile : plainFile;
    if (!newFile.ReplaceTarget(m_strNotebookPath))
    {
        g_log.WriteLine("WARNING: The saved notebook could not replace the file; the file was left as it was.");
        m_nWriteFailure = IDS_QLC_SAVE_NOT_REPLACED;
        discardTemps();
        restore();
        if (bHadNotebook)
        {
            // Back to the file the notebook was open on: under Save As the
            // notebook path already names the file that was not written.
            m_strNotebookPath = m_strNotebookHandlePath;
            // Whoever blocked the replace may also hold the file open: the
            // payloads must stay readable, so settle for shared reading.
            if (!Data_OpenNotebookHandle(m_strNotebookPath, m_dwNotebookAccess, m_dwNotebookShare, OPEN_EXISTING) &&
                !Data_OpenNotebookHandle(m_strNotebookPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING))
                g_log.WriteLine("WARNING: The notebook file could not be opened again after a failed save.");
            if (bSourceIsNotebook)
                m_hSourceFile = m_hNotebookFile;
        }
        return FALSE;
    }
    QlcFileProbeStep(IQlcFileProbe::stepTargetReplaced);

    // The previous decrypted copy gives way to the new plain file.
    if (!bSourceIsNotebook && m_hSourceFile != INVALID_HANDLE_VALUE)
        Data_DiscardDecryptedCopy();

    // The new notebook is never left unheld, or another program could take
    // it for itself and leave every note unreadable: a handle that only
    // reads, and shares everything, is taken beside the one that wrote it.
    // Then the notebook handle proper, a few times if need be; when someone
    // holds the file for writing all along, reading is enough.
    const DWORD dwRefused = QlcFileProbeReopenError(m_strNotebookPath);
    CQlcHandle reading(dwRefused != 0 ? INVALID_HANDLE_VALUE
                                      : CreateFileA(m_strNotebookPath, GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    newFile.Discard(FALSE);
    QlcFileProbeStep(IQlcFileProbe::stepTargetReleased);
    BOOL bHeld = FALSE;
    for (int nTry = 0; nTry < kReopenTries && !bHeld && dwRefused == 0; ++nTry)
    {
        if (nTry > 0)
            Sleep(kReopenPause);
        bHeld = Data_OpenNotebookHandle(m_strNotebookPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    }
    if (!bHeld && reading.IsOpen())
    {
        g_log.WriteLine("WARNING: Another program holds the saved notebook; it is kept open for reading only.");
        m_hNotebookFile = std::move(reading);
        m_strNotebookHandlePath = m_strNotebookPath;
        m_dwNotebookAccess = GENERIC_READ;
        m_dwNotebookShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    }
    else if (!bHeld)
    {
        g_log.WriteLine("WARNING: The saved notebook could not be opened again.");
        m_bReopenFailed = TRUE;
    }

    if (!bEncrypted)
    {
        m_hSourceFile = m_hNotebookFile;
        m_strSourcePath = m_strNotebookPath;
    }
    else
    {
        // Still open as it was made, so it goes with its handle whatever happens.
        m_strSourcePath = plainFile.GetPath();
        m_hDecryptedCopy.Reset(plainFile.Detach());
        m_hSourceFile = m_hDecryptedCopy;
    }
    return TRUE;
}
