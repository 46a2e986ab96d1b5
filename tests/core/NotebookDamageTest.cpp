// Damaged notebooks: what reading finds damaged is told to the user at open,
// the rest stays editable and saves; a node whose key length no library has
// is refused by every reader before anything is allocated for it.
#include "core/CQlcNode.h"
#include "core/CQlcNodeData.h"
#include "core/CQuillcrestDoc.h"

#include "core/CNodeBatchExport.h"

#include "CryptTestSupport.h"
#include "DocLifeSupport.h"
#include "JobTestSupport.h"
#include "NotebookFileCheck.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Writes dw least significant byte first: 0x12345678 becomes 78 56 34 12 at at..at+3.
void PutU32(Bytes& b, size_t at, DWORD dw)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (BYTE)(dw >> (8 * i));
}

// Where the record of the named node starts in a notebook file.
size_t RecordOf(const Bytes& file, const char* pszName)
{
    // The name is searched together with its trailing NUL, so "n1" cannot match the start of
    // "n10". The search starts at the node table, so header bytes are skipped. The fixed-size
    // record comes just before its name, so the record starts QLC_NODE_RECORD_SIZE bytes earlier.
    const std::string key = std::string(pszName) + '\0';
    const auto it = std::search(file.begin() + kNodeTable, file.end(), key.begin(), key.end());
    EXPECT_NE(file.end(), it) << pszName;
    return (size_t)(it - file.begin()) - QLC_NODE_RECORD_SIZE;
}

// The reverse of PutU32: little-endian bytes at at..at+3 become one DWORD.
DWORD GetU32(const Bytes& b, size_t at)
{
    return (DWORD)b[at] | ((DWORD)b[at + 1] << 8) | ((DWORD)b[at + 2] << 16) | ((DWORD)b[at + 3] << 24);
}

// A node record of a hand-made notebook: its payload stored plain, or
// compressed when bCompress.
struct CHandNode
{
    // Written as given: duplicates, 0 and ids with no matching node all reach the file.
    DWORD dwId;
    BYTE nType;
    DWORD dwParent;
    std::string name;
    Bytes data;
    // When set, the payload is gzip-compressed and the record gets the compressed flag. The
    // record's plain size stays the uncompressed length.
    bool bCompress = false;
};

// A version 6 notebook laid out as the program writes one, with the
// records as given (ids and parents unchecked), one bookmark, keyword list
// and linked task on dwLinked.
Bytes BuildNotebook(const std::vector<CHandNode>& nodes, DWORD dwLinked)
{
    // Sections are written in order and their header pointers are patched in afterwards, once each
    // start offset is known.
    CByteBuilder b;
    b.Magic("Quillcrest File");
    CHeaderFields h;
    h.dwNodeCount = (DWORD)nodes.size();
    WriteHeaderFields(b, h);
    std::vector<size_t> offsetAt;
    std::vector<Bytes> stored;
    for (const CHandNode& n : nodes)
    {
        // The stored form and the position of each record are kept, so the record's payload offset
        // can be patched once the payloads have been written.
        stored.push_back(n.bCompress ? Gzip(n.data) : n.data);
        offsetAt.push_back(b.Size());
        // The record starts with a 0 offset to be patched later. As used by the tests, offset 0
        // holds the payload offset, 20 the stored size and 28 the key length, which here is left
        // zero.
        b.U32(0).U8(n.nType).U8(0).U16(n.nType == QLC_NODE_FOLDER ? 3 : 2).U32(n.dwId).U32(n.dwParent);
        b.U32(n.bCompress ? QLC_NODEFLAG_COMPRESSED : 0).U32((DWORD)stored.back().size()).U32((DWORD)n.data.size());
        b.Zeros(16).Zeros(28).Str(n.name.c_str());
    }
    // Payloads follow all the records. A node without data keeps offset 0 and gets no bytes.
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (stored[i].empty())
            continue;
        b.PatchU32(offsetAt[i], b.Size());
        b.Raw(stored[i]);
    }
    // One bookmark pointing at dwLinked.
    b.PatchU32(kHdrBookmarks, b.Size());
    b.U32(1).U32(0).U32(0).U32(0).U32(0).U32(0).U32(dwLinked).Str("the bookmark");
    // One keyword, "coffee", whose node reference is dwLinked.
    b.PatchU32(kHdrKeywords, b.Size());
    b.U32(1).U32(1).U32(0).U32(0).U32(7).Str("coffee").U32(dwLinked).U32(1).U32(7);
    // The section table's first word is patched to the task block written right after it.
    b.PatchU32(kHdrSectionTable, b.Size());
    const DWORD dwTable = b.Size();
    b.U32(0).Zeros(32);
    b.PatchU32(dwTable, b.Size());
    b.U32(1).U32(0).U32(0).U32(0);
    // One task, flagged as linked, whose link is dwLinked. The tests that follow read it back as
    // the task's linked node.
    b.U32(0).Str("the task").U32(QLC_TASKFLAG_LINKED).U32(0).U32(0).U32(0).U8(3).U8(0).U8(0).U32(0);
    b.U32(dwLinked).U32(0).U32(0).Str("notes");
    return b.Get();
}

// Collects the paths into a set, so the comparison ignores the checker's order.
std::set<std::string> PathsOf(const CNotebookFileCheck& check)
{
    std::set<std::string> paths;
    for (const CCheckedNode& node : check.nodes)
        paths.insert(node.path);
    return paths;
}

// The peak working set only grows over the process's life. A difference between two readings
// therefore bounds how much memory was touched in between.
SIZE_T PeakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return pmc.PeakWorkingSetSize;
}

} // namespace

TEST(NotebookDamageTest, ADamagedNotebookIsToldAtOpenAndStillSaves)
{
    CTempDir dir;
    const CString strPath = dir.Path("damaged.qlc");
    // The three payloads have distinct sizes and seeds, so each read-back can tell which one it
    // got.
    const Bytes alpha = TextBytes(20000, 1), beta = TextBytes(30000, 2), gamma = TextBytes(5000, 3);
    {
        CQuillcrestDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        const DWORD dwFolder = AddNode(doc, QLC_NODE_FOLDER, "Folder");
        const DWORD dwA = AddNode(doc, QLC_NODE_NOTE, "Note A", dwFolder);
        const DWORD dwB = AddNode(doc, QLC_NODE_NOTE, "Note B", dwFolder);
        ASSERT_TRUE(WriteNodeData(doc, dwA, alpha, TRUE));
        ASSERT_TRUE(WriteNodeData(doc, dwB, beta, FALSE));
        QLCNODE_KEYWORDS keywords;
        keywords.dwNodeId = dwB;
        keywords.keywordIds = { doc.Data_GetKeywordId("beta") };
        doc.Data_SetNodeKeywords(dwB, keywords);
        QLCBOOKMARK bookmark;
        bookmark.dwNodeId = dwB;
        bookmark.strName = "to B";
        doc.Data_SetBookmark(doc.Data_AddBookmark(), bookmark);
        for (LPCSTR lpszTitle : { "first task", "second task" })
        {
            const DWORD dwTask = doc.Data_AddTask();
            QLCTASK task;
            doc.Data_GetTask(dwTask, task);
            task.strTitle = lpszTitle;
            task.strNotes = "notes of the task";
            doc.Data_SetTask(dwTask, task);
        }
        doc.Data_SetNotebookPath(strPath);
        ASSERT_TRUE(doc.Data_WriteFile());
    }
    // Note B's payload now runs past the end, and the last task is cut short.
    Bytes file = ReadFileBytes(strPath);
    const size_t nRecordB = RecordOf(file, "Note B");
    // Note B's stored size becomes the file's whole length, so its payload runs past the end.
    PutU32(file, nRecordB + 20, (DWORD)file.size());
    file.resize(file.size() - 6);
    WriteFileBytes(strPath, file);
    // The size and write time are recorded to show later that opening alone does not write the
    // file.
    WIN32_FILE_ATTRIBUTE_DATA damaged = {};
    ASSERT_TRUE(GetFileAttributesExA(strPath, GetFileExInfoStandard, &damaged));

    CTestPrompts prompts;
    CAfxBoxes afx;
    CQuillcrestDoc doc;
    // Opening succeeds despite the damage. The warning goes through the test prompts as one box,
    // and AfxMessageBox is not called.
    ASSERT_TRUE(doc.OnOpenDocument(strPath));
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_EQ("Damaged Notebook", prompts.boxes[0].caption);
    EXPECT_EQ("1 node of this notebook is damaged; its contents cannot be read:\n    Folder/Note B\n\n"
              "These parts of the notebook are damaged and were read only in part or not at all:\n"
              "    the tasks\n\n"
              "Everything else can be edited and saved. The file is not changed until you save it; saving keeps "
              "whatever the file holds of the damaged nodes, as it is.",
              prompts.boxes[0].text);
    EXPECT_EQ((UINT)(MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING), prompts.boxes[0].nType);
    EXPECT_TRUE(afx.boxes.empty());
    // Nothing changes before a save (the open notebook cannot be read beside it).
    WIN32_FILE_ATTRIBUTE_DATA opened = {};
    ASSERT_TRUE(GetFileAttributesExA(strPath, GetFileExInfoStandard, &opened));
    EXPECT_EQ(damaged.nFileSizeLow, opened.nFileSizeLow);
    EXPECT_EQ(0, CompareFileTime(&damaged.ftLastWriteTime, &opened.ftLastWriteTime));

    const DWORD dwA = FindNodeByName(doc, "Note A");
    const DWORD dwB = FindNodeByName(doc, "Note B");
    ASSERT_NE(0u, dwB);
    // Only B is listed as damaged; A shares its folder and reads normally.
    EXPECT_EQ(std::vector<DWORD>{ dwB }, doc.Data_GetDamagedNodes());
    EXPECT_TRUE(doc.Data_IsNodeDamaged(dwB));
    EXPECT_FALSE(doc.Data_IsNodeDamaged(dwA));
    // The damaged-sections value holds the tasks flag alone; bookmarks and keywords were read
    // whole.
    EXPECT_EQ((DWORD)CQuillcrestDoc::damagedTasks, doc.Data_GetDamagedSections());
    EXPECT_EQ(alpha, ReadNodeData(doc, dwA));
    // Never read as its contents: a reader is told it is damaged.
    EXPECT_TRUE(ReadNodeData(doc, dwB).empty());
    {
        CQlcNode nodeB(&doc, dwB);
        // The node still reports data, but the data object it hands out is marked damaged, so
        // readers can tell.
        EXPECT_TRUE(nodeB.HasData());
        CQlcNodeData* pData = nodeB.GetDataForRead();
        ASSERT_NE(nullptr, pData);
        EXPECT_TRUE(pData->IsDamaged());
    }
    // Only one of the two tasks was read.
    EXPECT_EQ(1, doc.Data_GetTaskCount());

    // The rest is edited and saved as usual.
    ASSERT_TRUE(WriteNodeData(doc, dwA, gamma, TRUE));
    ASSERT_TRUE(WriteNodeData(doc, AddNode(doc, QLC_NODE_NOTE, "Note C"), beta, TRUE));
    // Saving over the same path succeeds and adds no box.
    EXPECT_TRUE(doc.OnSaveDocument(strPath));
    EXPECT_TRUE(afx.boxes.empty());
    EXPECT_EQ(1u, prompts.boxes.size());
    // The document's files are released before the same path is opened again below.
    doc.Data_ReleaseFiles();

    CQuillcrestDoc back;
    ASSERT_EQ(1, OpenNotebook(back, strPath));
    // Reopening shows no new box, so the saved file holds no damage.
    EXPECT_EQ(1u, prompts.boxes.size()) << "nothing damaged any more";
    const DWORD dwBackB = FindNodeByName(back, "Note B");
    ASSERT_NE(0u, dwBackB);
    // What the file held of it was kept: here its payload came whole, only
    // its size was wrong.
    CQlcNode nodeB(&back, dwBackB);
    EXPECT_TRUE(nodeB.HasData());
    // B's payload came back whole, so the save copied its bytes from the offset up to the real end
    // of the file.
    EXPECT_EQ(beta, ReadNodeData(back, dwBackB));
    EXPECT_EQ(FindNodeByName(back, "Folder"), nodeB.GetRecord().dwParentId);
    QLCNODE_KEYWORDS keywords;
    // B's keyword and its bookmark still point at B after the save.
    ASSERT_TRUE(back.Data_GetNodeKeywords(dwBackB, keywords));
    CString strKeyword;
    ASSERT_EQ(1u, keywords.GetCount());
    EXPECT_TRUE(back.Data_GetKeywordText(keywords.keywordIds[0], strKeyword));
    EXPECT_STREQ("beta", strKeyword);
    QLCBOOKMARK bookmark;
    ASSERT_TRUE(back.Data_GetBookmark(0, bookmark));
    EXPECT_EQ(dwBackB, bookmark.dwNodeId);
    EXPECT_EQ(gamma, ReadNodeData(back, FindNodeByName(back, "Note A")));
    EXPECT_EQ(beta, ReadNodeData(back, FindNodeByName(back, "Note C")));
    // The task written first survived the cut whole.
    ASSERT_EQ(1, back.Data_GetTaskCount());
    QLCTASK task;
    ASSERT_TRUE(back.Data_GetTask(0, task));
    // Both titles end in "task", so this proves a whole title was kept; the notes text must match
    // exactly.
    EXPECT_STREQ("task", task.strTitle.Right(4));
    EXPECT_STREQ("notes of the task", task.strNotes);
}

TEST(NotebookDamageTest, PayloadsPastTheEndAreCountedAndNamedOnlyUpToTen)
{
    CTempDir dir;
    const CString strPath = dir.Path("many.qlc");
    {
        CQuillcrestDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        for (int i = 0; i < 12; ++i)
        {
            // Foreign nodes are used here, and each gets its own seed.
            const DWORD dwNote = AddNode(doc, QLC_NODE_FOREIGN, ("n" + std::to_string(i)).c_str());
            ASSERT_TRUE(WriteNodeData(doc, dwNote, TextBytes(100, i), FALSE));
        }
        // This note has no payload, so nothing can run past the end and it must not be named.
        AddNode(doc, QLC_NODE_NOTE, "empty");
        doc.Data_SetNotebookPath(strPath);
        ASSERT_TRUE(doc.Data_WriteFile());
    }
    Bytes file = ReadFileBytes(strPath);
    for (int i = 0; i < 12; ++i)
    {
        // Offset or size: either puts the payload past the end.
        const size_t nRecord = RecordOf(file, ("n" + std::to_string(i)).c_str());
        // Odd nodes get an offset far past the end. Even nodes keep their offset but get a huge
        // stored size.
        if (i % 2)
            PutU32(file, nRecord, 0xFFFFFF00);
        else
            PutU32(file, nRecord + 20, 0xFFFFFFF0);
    }
    WriteFileBytes(strPath, file);

    CTestPrompts prompts;
    CQuillcrestDoc doc;
    ASSERT_EQ(1, OpenNotebook(doc, strPath));
    EXPECT_EQ(12u, doc.Data_GetDamagedNodes().size());
    ASSERT_EQ(1u, prompts.boxes.size());
    const std::string& text = prompts.boxes[0].text;
    // The message starts with the total count; only ten names are listed, and the rest are summed
    // up as "and 2 more".
    EXPECT_EQ(0u, text.find("12 nodes of this notebook are damaged; their contents cannot be read:\n"));
    EXPECT_EQ(10u, CountOf(text, "\n    n"));
    EXPECT_NE(std::string::npos, text.find("\n    and 2 more\n\n"));
    // No section was damaged, so the section paragraph is absent.
    EXPECT_EQ(std::string::npos, text.find("These parts"));
    EXPECT_EQ(std::string::npos, text.find("empty"));

    // Nothing past the end is copied, what the file holds is: the save goes
    // through, and the payloads whose size was wrong come back.
    doc.Data_SetNotebookPath(dir.Path("saved.qlc"));
    // The save goes through even though twelve payloads are damaged.
    ASSERT_TRUE(doc.Data_WriteFile());
    doc.Data_CloseNotebookFiles();
    CQuillcrestDoc back;
    ASSERT_EQ(1, OpenNotebook(back, dir.Path("saved.qlc")));
    EXPECT_EQ(13, back.Data_GetNodeCount());
    EXPECT_TRUE(back.Data_GetDamagedNodes().empty());
    EXPECT_EQ(1u, prompts.boxes.size());
    for (int i = 0; i < 12; ++i)
    {
        const DWORD dwId = FindNodeByName(back, ("n" + std::to_string(i)).c_str());
        // Odd nodes had nothing in the file at their offset and come back without data. Even nodes
        // had their whole payload at the real offset and come back intact.
        if (i % 2)
            EXPECT_FALSE(CQlcNode(&back, dwId).HasData()) << i;
        else
            EXPECT_EQ(TextBytes(100, i), ReadNodeData(back, dwId)) << i;
    }
}

TEST(NotebookDamageTest, AnImpossibleKeyLengthIsRefusedByEveryReaderWithoutAllocating)
{
    // Installs the crypto handler the encrypted nodes need.
    CCryptInstall crypt;
    ASSERT_TRUE(crypt.handler.IsLoaded());
    CTempDir dir;
    const CString strPath = dir.Path("keys.qlc");
    const Bytes secret = TextBytes(40000, 7);
    {
        CQuillcrestDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        for (auto entry : { std::make_pair(QLC_NODE_NOTE, "note"), std::make_pair(QLC_NODE_IMAGE, "image") })
        {
            const DWORD dwId = AddNode(doc, entry.first, entry.second);
            ASSERT_TRUE(WriteNodeData(doc, dwId, secret, TRUE));
            CQlcNode node(&doc, dwId);
            // Both nodes are encrypted with the same settings; the test checks only that this
            // succeeds.
            ASSERT_TRUE(node.SetEncryption(kAes, 32, kSha256, "pw", 2, nullptr, 0));
        }
        doc.Data_SetNotebookPath(strPath);
        ASSERT_TRUE(doc.Data_WriteFile());
    }
    Bytes file = ReadFileBytes(strPath);
    for (const char* pszName : { "note", "image" })
        PutU32(file, RecordOf(file, pszName) + 28, 0xFFFFFFF0);
    WriteFileBytes(strPath, file);

    CQuillcrestDoc doc;
    ASSERT_EQ(1, OpenNotebook(doc, strPath));
    const DWORD dwNote = FindNodeByName(doc, "note");
    const DWORD dwImage = FindNodeByName(doc, "image");
    QLCNODE before;
    ASSERT_TRUE(doc.Data_GetNode(dwNote, before));
    EXPECT_EQ(0xFFFFFFF0u, before.dwKeyLength);
    // The stored bytes are captured now so that the end of the test can show that no path changed
    // them.
    const Bytes storedBefore = ReadStoredPayload(doc, dwNote);

    // Each block below tries one way of using the node: reading, checking the password, writing,
    // changing or removing the encryption, copying, exporting, opening a stream and deriving a key
    // directly.
    const SIZE_T nPeakBefore = PeakWorkingSet();
    {
        CQlcNode node(&doc, dwNote);
        node.SetPassword(TRUE, "pw");
        CQlcNodeData* pData = node.GetDataForRead();
        ASSERT_NE(nullptr, pData);
        EXPECT_TRUE(pData->IsDamaged());
        BYTE buf[64];
        // The damaged reader gives nothing back.
        EXPECT_EQ(0u, pData->Get(buf, sizeof(buf)));
    }
    {
        CQlcNode node(&doc, dwNote);
        EXPECT_FALSE(node.CheckPassword("pw"));
    }
    {
        CQlcNode node(&doc, dwNote);
        node.SetPassword(TRUE, "pw");
        CQlcNodeData* pData = node.GetDataForWrite(TRUE);
        ASSERT_NE(nullptr, pData);
        pData->Put(secret.data(), 1000);
        // The write is taken but the flush fails, so nothing is stored.
        EXPECT_FALSE(pData->Flush());
    }
    {
        CQlcNode node(&doc, dwNote);
        EXPECT_FALSE(node.SetEncryption(0, 0, 0, nullptr, 0, "pw", 2));
        EXPECT_FALSE(node.SetEncryption(kAes, 32, kSha256, "new", 3, "pw", 2));
    }
    {
        CQuillcrestDoc other;
        ASSERT_TRUE(other.OnNewDocument());
        CQlcNode copyAcross, copyWithin;
        EXPECT_FALSE(copyAcross.CopyTo(&other, CQlcNode(&doc, dwNote)));
        // A refused copy adds nothing to either document.
        EXPECT_EQ(0, other.Data_GetNodeCount());
        EXPECT_FALSE(copyWithin.CopyTo(&doc, CQlcNode(&doc, dwNote)));
        EXPECT_EQ(2, doc.Data_GetNodeCount());
    }
    EXPECT_FALSE(doc.Data_CopyToFile(dwNote, dir.Path("out.txt")));
    EXPECT_FALSE(FileExists(dir.Path("out.txt")));
    char szError[QLC_EXPORT_ERROR_SIZE] = {};
    EXPECT_FALSE(doc.Data_ExportImage(dwImage, dir.Path("out"), 0, szError));
    // Image export is refused for both format values tried.
    EXPECT_FALSE(doc.Data_ExportImage(dwImage, dir.Path("out"), 7, szError));
    QLCSTREAMHANDLE handle = {};
    EXPECT_FALSE(doc.Data_OpenStream(dwNote, FALSE, handle, FALSE));
    EXPECT_FALSE(doc.Data_OpenStream(dwNote, TRUE, handle, TRUE));
    CSecureBytes key;
    EXPECT_FALSE(crypt.handler.DeriveKey(kSha256, "pw", 2, key, 0xFFFFFFF0));
    // The refused derivation leaves the output key empty.
    EXPECT_TRUE(key.empty());
    const SIZE_T nPeakAfter = PeakWorkingSet();
    // 0xFFFFFFF0 is close to 4 GB. A buffer of that length that was touched would push the peak
    // far past 64 MB.
    EXPECT_LT(nPeakAfter - nPeakBefore, (SIZE_T)64 * 1024 * 1024) << "nothing near the key length was allocated";

    // The node is kept as it is: saved with its record and stored bytes.
    QLCNODE after;
    ASSERT_TRUE(doc.Data_GetNode(dwNote, after));
    // The record and the stored bytes are unchanged.
    EXPECT_EQ(before.dwStoredSize, after.dwStoredSize);
    EXPECT_EQ(storedBefore, ReadStoredPayload(doc, dwNote));
    doc.Data_SetNotebookPath(dir.Path("again.qlc"));
    ASSERT_TRUE(doc.Data_WriteFile());
    doc.Data_CloseNotebookFiles();
    CQuillcrestDoc back;
    ASSERT_EQ(1, OpenNotebook(back, dir.Path("again.qlc")));
    const DWORD dwBack = FindNodeByName(back, "note");
    // After the save and reload the same stored bytes are present. The node still reads as
    // damaged, as the out flag shows.
    EXPECT_EQ(storedBefore, ReadStoredPayload(back, dwBack));
    BOOL bDamaged = FALSE;
    EXPECT_TRUE(ReadNodeData(back, dwBack, &bDamaged).empty());
    EXPECT_TRUE(bDamaged);
}

TEST(NotebookDamageTest, TwoRecordsWithOneIdAreBothKeptAndSaved)
{
    CTempDir dir;
    const CString strPath = dir.Path("twice.qlc");
    const Bytes cafe = TextBytes(3000, 1), plan = TextBytes(200, 2), trips = TextBytes(150, 3),
                paris = TextBytes(900, 4);
    // "Plan" has the id of "Cafe notes"; the folder "Places" that of the note
    // "Trips", and "Paris" lies below that id: only the folder can hold it.
    std::vector<CHandNode> nodes = {
        { 2, QLC_NODE_FOLDER, 0, "Work", {} },
        { 5, QLC_NODE_NOTE, 2, "Cafe notes", cafe, true },
        { 5, QLC_NODE_NOTE, 2, "Plan", plan },
        { 7, QLC_NODE_NOTE, 0, "Trips", trips, true },
        { 7, QLC_NODE_FOLDER, 0, "Places", {} },
        { 9, QLC_NODE_NOTE, 7, "Paris", paris },
    };
    // Passing 5 ties the bookmark, the keyword and the task to id 5, which both "Cafe notes" and
    // "Plan" claim in the file.
    WriteFileBytes(strPath, BuildNotebook(nodes, 5));

    CTestPrompts prompts;
    CQuillcrestDoc doc;
    ASSERT_EQ(1, OpenNotebook(doc, strPath));
    // All six records are kept; none is dropped for its duplicate id.
    EXPECT_EQ(6, doc.Data_GetNodeCount());
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_EQ("Damaged Notebook", prompts.boxes[0].caption);
    // The second record of each pair is the one named and given a new id.
    EXPECT_EQ("2 nodes had the id of another node, or no id; they were kept and given new ones:\n"
              "    Work/Plan\n    Places\n\n"
              "The notebook was repaired as it was read. The file is not changed until you save it; saving "
              "writes the notebook as it is shown now.",
              prompts.boxes[0].text);
    EXPECT_EQ((UINT)(MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING), prompts.boxes[0].nType);
    EXPECT_EQ(2u, doc.Data_GetRepairedIdNodes().size());
    // No parent needed repair: Paris's parent id resolved to the folder, not to the note that kept
    // id 7.
    EXPECT_TRUE(doc.Data_GetRepairedParentNodes().empty());
    EXPECT_TRUE(doc.Data_GetDamagedNodes().empty());
    // The first record keeps the id and what refers to it; the other its
    // own payload under a new id above every id of the file.
    EXPECT_EQ(5u, FindNodeByName(doc, "Cafe notes"));
    // Above 9, the highest id in the file.
    EXPECT_GT(FindNodeByName(doc, "Plan"), 9u);
    EXPECT_EQ(cafe, ReadNodeData(doc, FindNodeByName(doc, "Cafe notes")));
    EXPECT_EQ(plan, ReadNodeData(doc, FindNodeByName(doc, "Plan")));
    EXPECT_EQ(trips, ReadNodeData(doc, FindNodeByName(doc, "Trips")));
    // A node added afterwards must take none of the six ids already used. It is deleted so the
    // counts below are unchanged.
    const DWORD dwNew = AddNode(doc, QLC_NODE_NOTE, "New");
    EXPECT_EQ(6u, std::set<DWORD>({ 2, 5, 7, 9, FindNodeByName(doc, "Plan"), FindNodeByName(doc, "Places") }).size());
    EXPECT_EQ(0u, std::set<DWORD>({ 2, 5, 7, 9, FindNodeByName(doc, "Plan"), FindNodeByName(doc, "Places") }).count(dwNew));
    doc.Data_DeleteNode(dwNew);

    doc.Data_SetNotebookPath(dir.Path("saved.qlc"));
    ASSERT_TRUE(doc.Data_WriteFile());
    doc.Data_CloseNotebookFiles();

    // Read by the independent reader: every node, every payload.
    const CNotebookFileCheck check = CheckNotebookFile(ReadFileBytes(dir.Path("saved.qlc")));
    EXPECT_TRUE(check.faults.empty()) << check.Faults();
    // Paris sits under Places, the folder that was given a new id.
    EXPECT_EQ((std::set<std::string>{ "Work", "Work/Cafe notes", "Work/Plan", "Trips", "Places", "Places/Paris" }),
              PathsOf(check));
    ASSERT_NE(nullptr, check.Find("Work/Plan"));
    EXPECT_EQ(plan, check.Find("Work/Plan")->plain);
    ASSERT_NE(nullptr, check.Find("Work/Cafe notes"));
    EXPECT_EQ(cafe, check.Find("Work/Cafe notes")->plain);
    ASSERT_NE(nullptr, check.Find("Places/Paris"));
    EXPECT_EQ(paris, check.Find("Places/Paris")->plain);

    CQuillcrestDoc back;
    ASSERT_EQ(1, OpenNotebook(back, dir.Path("saved.qlc")));
    // The saved file reopens with nothing to repair, so no new box appears.
    EXPECT_EQ(1u, prompts.boxes.size()) << "nothing to repair any more";
    const DWORD dwCafe = FindNodeByName(back, "Cafe notes");
    QLCBOOKMARK bookmark;
    ASSERT_TRUE(back.Data_GetBookmark(0, bookmark));
    // The bookmark, the task link and the keywords all follow the record that kept id 5. Plan,
    // with its new id, has no keywords.
    EXPECT_EQ(dwCafe, bookmark.dwNodeId);
    QLCTASK task;
    ASSERT_TRUE(back.Data_GetTask(0, task));
    EXPECT_EQ(dwCafe, task.dwLinkedNodeId);
    QLCNODE_KEYWORDS keywords;
    EXPECT_TRUE(back.Data_GetNodeKeywords(dwCafe, keywords));
    EXPECT_FALSE(back.Data_GetNodeKeywords(FindNodeByName(back, "Plan"), keywords));
}

TEST(NotebookDamageTest, NodesTheTreeCannotReachAreMovedToTheTopLevelAndSaved)
{
    CTempDir dir;
    const CString strPath = dir.Path("unreachable.qlc");
    const Bytes inA = TextBytes(500, 1), underSelf = TextBytes(600, 2), childOfNote = TextBytes(700, 3),
                zero = TextBytes(800, 4), orphan = TextBytes(900, 5), sketch = TextBytes(100, 6);
    std::vector<CHandNode> nodes = {
        { 1, QLC_NODE_FOLDER, 2, "A", {} },                           // A under B,
        { 2, QLC_NODE_FOLDER, 1, "B", {} },                           // B under A
        { 3, QLC_NODE_NOTE, 1, "In A", inA, true },
        { 4, QLC_NODE_FOLDER, 4, "Self", {} },                        // its own parent
        { 5, QLC_NODE_NOTE, 4, "Under self", underSelf },
        { 6, QLC_NODE_NOTE, 0, "Garden sketch", sketch },
        { 7, QLC_NODE_NOTE, 6, "Child of note", childOfNote, true }, // a note as parent
        { 0, QLC_NODE_NOTE, 0, "Zero", zero },                        // id 0
        { 8, QLC_NODE_FOREIGN, 99, "Orphan", orphan, true },          // no such parent
    };
    // Passing 3 ties the bookmark to "In A", whose folder A is part of a loop.
    WriteFileBytes(strPath, BuildNotebook(nodes, 3));

    CTestPrompts prompts;
    CQuillcrestDoc doc;
    ASSERT_EQ(1, OpenNotebook(doc, strPath));
    // All nine records are kept, including the one with id 0.
    EXPECT_EQ(9, doc.Data_GetNodeCount());
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_EQ("Damaged Notebook", prompts.boxes[0].caption);
    // Of the loop, only A is moved to the top and B stays under it. Self, Child of note and Orphan
    // move up; nodes below them stay where they are.
    EXPECT_EQ("1 node had the id of another node, or no id; it was kept and given a new one:\n    Zero\n\n"
              "4 nodes could not be reached from the top of the tree (a parent is missing, is not a folder, or "
              "lies below the node); they are now shown at the top level:\n"
              "    A\n    Self\n    Child of note\n    Orphan\n\n"
              "The notebook was repaired as it was read. The file is not changed until you save it; saving "
              "writes the notebook as it is shown now.",
              prompts.boxes[0].text);
    QLCNODE none;
    // No node keeps id 0. Zero is still found by name with its data.
    EXPECT_FALSE(doc.Data_GetNode(0, none));
    EXPECT_EQ(zero, ReadNodeData(doc, FindNodeByName(doc, "Zero")));

    // The batch export reaches every node.
    {
        CJobTestServices services;
        ASSERT_TRUE(::CreateDirectoryA(dir.Path("out"), nullptr));
        CNodeBatchExport job(&doc);
        job.SetDestination(dir.Path("out"));
        CJobPlayer player(job);
        ASSERT_TRUE(player.Play());
        EXPECT_TRUE(player.requests.empty());
        EXPECT_EQ(inA, ReadFileBytes(dir.Path("out\\A\\In A.rtf")));
        EXPECT_EQ(underSelf, ReadFileBytes(dir.Path("out\\Self\\Under self.rtf")));
        EXPECT_EQ(childOfNote, ReadFileBytes(dir.Path("out\\Child of note.rtf")));
        EXPECT_EQ(zero, ReadFileBytes(dir.Path("out\\Zero.rtf")));
        EXPECT_EQ(orphan, ReadFileBytes(dir.Path("out\\Orphan.dat")));
    }

    doc.Data_SetNotebookPath(dir.Path("saved.qlc"));
    ASSERT_TRUE(doc.Data_WriteFile());
    doc.Data_CloseNotebookFiles();

    const CNotebookFileCheck check = CheckNotebookFile(ReadFileBytes(dir.Path("saved.qlc")));
    EXPECT_TRUE(check.faults.empty()) << check.Faults();
    // The saved tree matches the repaired one shown after opening.
    EXPECT_EQ((std::set<std::string>{ "A", "A/B", "A/In A", "Self", "Self/Under self", "Garden sketch",
                                      "Child of note", "Zero", "Orphan" }),
              PathsOf(check));
    const std::pair<const char*, const Bytes*> payloads[] = { { "A/In A", &inA },
                                                              { "Self/Under self", &underSelf },
                                                              { "Child of note", &childOfNote },
                                                              { "Zero", &zero },
                                                              { "Orphan", &orphan },
                                                              { "Garden sketch", &sketch } };
    for (const auto& entry : payloads)
    {
        ASSERT_NE(nullptr, check.Find(entry.first)) << entry.first;
        EXPECT_EQ(*entry.second, check.Find(entry.first)->plain) << entry.first;
    }

    CQuillcrestDoc back;
    ASSERT_EQ(1, OpenNotebook(back, dir.Path("saved.qlc")));
    EXPECT_EQ(1u, prompts.boxes.size()) << "nothing to repair any more";
    QLCBOOKMARK bookmark;
    ASSERT_TRUE(back.Data_GetBookmark(0, bookmark));
    // The bookmark on "In A" now resolves to a path under A at the top level.
    EXPECT_STREQ("//A/In A", back.Data_GetNodePath(bookmark.dwNodeId));
}

TEST(NotebookDamageTest, StoredSizesThatRunIntoWhatFollowsKeepOnlyThePayload)
{
    CTempDir dir;
    const CString strPath = dir.Path("sizes.qlc");
    // The names are map keys; each payload has its own size and seed.
    std::map<std::string, Bytes> data;
    {
        CQuillcrestDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        for (DWORD i = 0; i < 5; ++i)
        {
            const std::string name = "Payload number " + std::to_string(i);
            data[name] = TextBytes(2000 + 100 * i, i + 1);
            ASSERT_TRUE(WriteNodeData(doc, AddNode(doc, QLC_NODE_NOTE, name.c_str()), data[name], TRUE));
        }
        QLCBOOKMARK bookmark;
        bookmark.dwNodeId = FindNodeByName(doc, "Payload number 4");
        bookmark.strName = "to the fifth";
        doc.Data_SetBookmark(doc.Data_AddBookmark(), bookmark);
        doc.Data_SetNotebookPath(strPath);
        ASSERT_TRUE(doc.Data_WriteFile());
    }
    Bytes file = ReadFileBytes(strPath);
    // The nodes in the order their payloads lie in the file.
    std::vector<std::string> byOffset;
    // Offset 0 of each record holds the payload offset, so sorting on it gives the order in which
    // the payloads lie in the file.
    for (const auto& entry : data)
        byOffset.push_back(entry.first);
    std::sort(byOffset.begin(), byOffset.end(), [&](const std::string& a, const std::string& b) {
        return GetU32(file, RecordOf(file, a.c_str())) < GetU32(file, RecordOf(file, b.c_str()));
    });
    // The first payload's offset lies in the header; the middle one's size
    // is 4 GB; the last one's runs 30 bytes into the bookmarks after it.
    const std::string inHeader = byOffset[0], huge = byOffset[2], last = byOffset[4];
    // Offset 40 lies inside the header, before any payload.
    PutU32(file, RecordOf(file, inHeader.c_str()), 40);
    PutU32(file, RecordOf(file, huge.c_str()) + 20, 0xFFFFFFFF);
    const size_t nLast = RecordOf(file, last.c_str()) + 20;
    // Adding 30 to the last payload's stored size makes it run into the bookmarks that follow it.
    PutU32(file, nLast, GetU32(file, nLast) + 30);
    WriteFileBytes(strPath, file);

    CTestPrompts prompts;
    CQuillcrestDoc doc;
    ASSERT_EQ(1, OpenNotebook(doc, strPath));
    ASSERT_EQ(1u, prompts.boxes.size());
    // Only the three changed nodes are counted as damaged.
    EXPECT_EQ(0u, prompts.boxes[0].text.find("3 nodes of this notebook are damaged; their contents cannot be read:\n"))
        << prompts.boxes[0].text;
    std::set<std::string> damaged;
    for (DWORD dwId : doc.Data_GetDamagedNodes())
        damaged.insert((LPCSTR)CQlcNode(&doc, dwId).GetName());
    EXPECT_EQ((std::set<std::string>{ inHeader, huge, last }), damaged);
    // The second payload lies between damaged neighbours and still reads whole.
    EXPECT_EQ(data[byOffset[1]], ReadNodeData(doc, FindNodeByName(doc, byOffset[1].c_str())));
    // A payload whose offset is in the header comes back with no data.
    EXPECT_FALSE(CQlcNode(&doc, FindNodeByName(doc, inHeader.c_str())).HasData());

    doc.Data_SetNotebookPath(dir.Path("saved.qlc"));
    ASSERT_TRUE(doc.Data_WriteFile());
    doc.Data_CloseNotebookFiles();

    // Each kept exactly its payload: nothing of the next one or of the
    // sections went into it, and the file reads as a valid notebook.
    const CNotebookFileCheck check = CheckNotebookFile(ReadFileBytes(dir.Path("saved.qlc")));
    EXPECT_TRUE(check.faults.empty()) << check.Faults();
    // After the save, each of the other four holds exactly its own bytes. The huge and the
    // overlong sizes are saved as the real payload length.
    for (size_t i = 1; i < byOffset.size(); ++i)
    {
        ASSERT_NE(nullptr, check.Find(byOffset[i])) << byOffset[i];
        EXPECT_EQ(data[byOffset[i]], check.Find(byOffset[i])->plain) << byOffset[i];
    }
    ASSERT_NE(nullptr, check.Find(inHeader));
    // The node whose offset pointed into the header is saved with a stored size of 0.
    EXPECT_EQ(0u, check.Find(inHeader)->dwStoredSize);

    CQuillcrestDoc back;
    ASSERT_EQ(1, OpenNotebook(back, dir.Path("saved.qlc")));
    EXPECT_EQ(1u, prompts.boxes.size());
    for (const std::string& name : { huge, last })
        EXPECT_EQ(data[name], ReadNodeData(back, FindNodeByName(back, name.c_str()))) << name;
    QLCBOOKMARK bookmark;
    ASSERT_TRUE(back.Data_GetBookmark(0, bookmark));
    // The bookmark, which followed the overlong last payload, is still intact and still points at
    // its node.
    EXPECT_EQ(FindNodeByName(back, "Payload number 4"), bookmark.dwNodeId);
}

TEST(NotebookDamageTest, IdsAtTheTopOfTheRangeNeverLetANewOneTakeAnother)
{
    CTempDir dir;
    const CString strPath = dir.Path("top.qlc");
    std::vector<CHandNode> nodes = {
        { 1, QLC_NODE_NOTE, 0, "one", TextBytes(50, 1) },
        { 0xFFFFFFFF, QLC_NODE_NOTE, 0, "top", TextBytes(60, 2) },
        { 0xFFFFFFFF, QLC_NODE_NOTE, 0, "top again", TextBytes(70, 3) },
    };
    // Two records claim 0xFFFFFFFF, the top of the DWORD range.
    WriteFileBytes(strPath, BuildNotebook(nodes, 1));
    CTestPrompts prompts;
    CQuillcrestDoc doc;
    ASSERT_EQ(1, OpenNotebook(doc, strPath));
    EXPECT_EQ(3, doc.Data_GetNodeCount());
    const DWORD dwAgain = FindNodeByName(doc, "top again");
    // The duplicate gets a new id, and that id is neither 0 nor the 1 already taken.
    EXPECT_NE(0u, dwAgain);
    EXPECT_NE(1u, dwAgain);
    // A new node passes over the ids taken (the counter wrapped to 0).
    const DWORD dwNew = AddNode(doc, QLC_NODE_NOTE, "new");
    EXPECT_EQ(4, doc.Data_GetNodeCount());
    // The new node's id avoids 0 and every id in use.
    EXPECT_EQ(0u, std::set<DWORD>({ 0, 1, 0xFFFFFFFF, dwAgain }).count(dwNew));
    // Node 1 still reads by its original id.
    EXPECT_EQ(TextBytes(50, 1), ReadNodeData(doc, 1));
}
