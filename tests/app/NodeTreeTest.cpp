// The node tree of a notebook window: filling in sort order with its images,
// placeholders and marks, opening nodes by mouse and keyboard, passwords of
// encrypted nodes, renaming, new notes and folders, and deleting.
#include "NotebookWindowSupport.h"

#include "app/res/Resource.h"
#include "app/res/SetPasswordDlgRes.h"

#include "core/CQlcNode.h"

#include "framework/gdi/CClientDC.h"

namespace {

// RTF body given to most notes. Its plain text "Hello tree" is what later tests look for in the
// editor and in stored payloads, so typing "Kept " or "more " at its start must read back as "Kept
// Hello tree" or "more Hello tree".
const char kNoteRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello tree\\par}";

// Fixture with two helpers. One puts a node on the node clipboard as cut. The other edits the note
// "Intact" and saves; the damaged-note tests use it to show that a save leaves a note that failed
// to load untouched.
class NodeTreeTest : public NotebookWindowTest
{
protected:
    // The node clipboard holds the named node as cut (its commands come
    // later); the tree is rebuilt to show it.
    void HoldAsCut(CQuillcrestDoc* pDoc, LPCSTR lpszName)
    {
        CQlcTreeCtrl* pTree = TreeOf(pDoc);
        // Every clipboard field is set before the rebuild on the last line, because the rebuild is
        // what gives the cut item and its branch the cut images.
        app.m_nodeClipboard.bHasContent = TRUE;
        app.m_nodeClipboard.pDocument = pDoc;
        app.m_nodeClipboard.pTree = pTree;
        app.m_nodeClipboard.dwNodeId = NodeIdByName(pDoc, lpszName);
        app.m_nodeClipboard.bCut = TRUE;
        // FALSE rebuilds without keeping open folders, as the refresh test near the end shows, so
        // callers find every item closed afterwards.
        pTree->RefreshTree(FALSE);
    }

    // "more " typed at the start of the note "Intact" (open with the text
    // "Hello tree"), and the notebook saved without a word.
    void TypeIntoIntactAndSave(CQuillcrestDoc* pDoc, CChildFrame* pFrame)
    {
        // OpenNoteAsUser yields the editor view or null. A failed ASSERT here leaves only this
        // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        CQlcRichEditViewEx* pView = OpenNoteAsUser(pFrame, "Intact");
        ASSERT_NE(nullptr, pView);
        // At the start, whatever wine's control made of the click (it counts
        // clicks across its windows and may select a word).
        CUserInput::Key(VK_HOME, CUserInput::ctrl);
        CUserInput::Type("more ");
        // The save goes through the frame's command, the same route the menu takes. No message
        // afterwards means the save raised no question or warning about the other notes, and a
        // clear modified flag means it completed.
        pFrame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_TRUE(TakeMessages().empty());
        EXPECT_FALSE(pDoc->IsModified());
    }
};

// Names in the order the tree shows them under the root.
std::string TopLevel(CTreeCtrl& tree)
{
    // Only root-level siblings are walked, so folder contents never appear. An empty tree gives
    // "", and one item gives its name with no separator.
    std::string text;
    for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h))
        text += (text.empty() ? "" : ", ") + std::string((LPCSTR)tree.GetItemText(h));
    return text;
}

} // namespace

// Each case builds the same seven top-level nodes in one table order: two folders, one image and
// four notes. Only the order shown under the root is compared.
TEST_F(NodeTreeTest, TheTreeFollowsTheNotebooksSortOptions)
{
    struct Case
    {
        // The two values passed to builder.Sort. The expected strings below fix what each
        // combination means.
        WORD wOrder, wFolders;
        const char* expected;
    };
    // Names chosen so that every rule decides somewhere.
    const Case cases[] = {
        { 0, 0, "b, z, 10 pears, 2 apples, a, C, image" },      // A to Z, folders first
        { 0, 1, "10 pears, 2 apples, a, C, image, b, z" },      // folders last
        { 0, 2, "10 pears, 2 apples, a, b, C, image, z" },      // no folder grouping
        { 1, 0, "z, b, image, C, a, 2 apples, 10 pears" },      // Z to A (text), "10" < "2"
        { 2, 0, "b, z, 2 apples, 10 pears, a, C, image" },      // numbers by value, ascending
        { 3, 2, "z, image, C, b, a, 2 apples, 10 pears" },      // numbers stay ascending with Z to A
    };
    // In case 0,0 "10 pears" comes before "2 apples" because the names compare as text and '1'
    // sorts before '2'. "a" before "C" shows that case is ignored. Case 2,0 reads the leading
    // numbers as values, 2 < 10, so their order flips.
    for (const Case& c : cases)
    {
        CNotebookBuilder builder;
        builder.Sort(c.wOrder, c.wFolders);
        builder.Note("a");
        builder.Note("10 pears");
        builder.Folder("z");
        builder.Node(QLC_NODE_IMAGE, "image", 0, std::string());
        builder.Note("C");
        builder.Folder("b");
        builder.Note("2 apples");
        // The file name carries both settings, so order 3 with folders 2 gives "sort32.qlc" and no
        // case reopens another case's file. Each document is closed at the end of its pass.
        CQuillcrestDoc* pDoc = OpenBuilt(builder, ("sort" + std::to_string(c.wOrder) + std::to_string(c.wFolders) + ".qlc").c_str());
        ASSERT_NE(nullptr, pDoc);
        EXPECT_EQ(c.expected, TopLevel(*TreeOf(pDoc))) << "order " << c.wOrder << ", folders " << c.wFolders;
        pDoc->OnCloseDocument();
    }
}

TEST_F(NodeTreeTest, NumbersTooLargeForAnIntStillSortByValue)
{
    // Subtracting would overflow here; the numbers are clamped and compared.
    EXPECT_EQ(2147483647, CQlcTreeCtrl::LeadingNumber("99999999999999999999 big"));
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(-2147483647 - 1, CQlcTreeCtrl::LeadingNumber(" -99999999999 small"));
    // Leading spaces and a plus sign are skipped before the digits are read.
    EXPECT_EQ(42, CQlcTreeCtrl::LeadingNumber("  +42 answer"));
    // A sign not followed directly by a digit counts as no number, the same as plain text, and
    // gives 0.
    EXPECT_EQ(0, CQlcTreeCtrl::LeadingNumber("- 5"));
    EXPECT_EQ(0, CQlcTreeCtrl::LeadingNumber("no number"));

    CNotebookBuilder builder;
    // Order 2 with no folder grouping, so only the leading values decide.
    builder.Sort(2, 2);
    builder.Note("3000000000 far");
    builder.Note("-3000000000 below");
    builder.Note("7 near");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // 3000000000 clamps to 2147483647 and -3000000000 clamps to -2147483648. Since -2147483648 < 7
    // < 2147483647, the three names land in this order.
    EXPECT_EQ("-3000000000 below, 7 near, 3000000000 far", TopLevel(*TreeOf(pDoc)));
}

TEST_F(NodeTreeTest, NamesEqualButForCaseKeepTheNotebooksOrder)
{
    CNotebookBuilder builder;
    DWORD dwFirst = builder.Note("Same");
    // "Same" and "same" compare equal, so their placement falls to the node table's order.
    builder.Note("same");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwFirst = NodeIdByName(pDoc, "Same");
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    // Table order decides; the first in the table comes first here.
    CQlcDocLock::CScoped tableLock109(pDoc->GetLock());
    const CQlcNodeMap& nodes = pDoc->GetNodeTable(tableLock109);
    // The first pair the map's iteration yields is taken as the table's first node, and the tree's
    // root item must carry that id.
    POSITION pos = nodes.GetStartPosition();
    DWORD dwId = 0;
    QLCNODE node;
    nodes.GetNextAssoc(pos, dwId, node);
    EXPECT_EQ(dwId, (DWORD)pTree->GetItemData(pTree->GetRootItem()));
    // dwFirst only confirms that "Same" was found again after reopening.
    EXPECT_NE(0u, dwFirst);
}

TEST_F(NodeTreeTest, EmptyFoldersShowAPlaceholderButAnEmptyNotebookShowsNothing)
{
    {
        CNotebookBuilder builder;
        CQuillcrestDoc* pDoc = OpenBuilt(builder, "empty.qlc");
        ASSERT_NE(nullptr, pDoc);
        // Zero items: an empty notebook gets no placeholder at the top level.
        EXPECT_EQ(0u, TreeOf(pDoc)->GetCount());
        pDoc->OnCloseDocument();
    }
    CNotebookBuilder builder;
    const DWORD dwFolder = builder.Folder("Folder");
    builder.Folder("Inner", dwFolder);
    builder.Note("Note");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    // DescribeTree writes each folder's children in braces, and "(empty)" is the placeholder's
    // text. Only Inner gets one; Folder holds Inner, so it gets none.
    EXPECT_EQ("Folder{Inner{(empty)}}, Note", DescribeTree(*pTree));
    HTREEITEM hPlaceholder = FindItem(*pTree, "Folder/Inner/(empty)");
    ASSERT_NE(nullptr, hPlaceholder);
    // The placeholder's item data is kPlaceholderId, not a node id, and it has its own image.
    EXPECT_EQ(CQlcTreeCtrl::kPlaceholderId, (DWORD)pTree->GetItemData(hPlaceholder));
    EXPECT_EQ(CQlcTreeCtrl::imagePlaceholder, ImageOf(*pTree, hPlaceholder));
    EXPECT_EQ(CQlcTreeCtrl::imageFolder, ImageOf(*pTree, FindItem(*pTree, "Folder")));
    EXPECT_EQ(CQlcTreeCtrl::imageNote, ImageOf(*pTree, FindItem(*pTree, "Note")));
}

TEST_F(NodeTreeTest, OverlaysShowEncryptionBeforeTasks)
{
    // The encryption library must be loaded before the builder can encrypt nodes.
    ASSERT_TRUE(app.m_cryptHandler.Load());
    CNotebookBuilder builder;
    DWORD dwLocked = builder.Note("Locked", 0, kNoteRtf);
    DWORD dwBoth = builder.Note("Both", 0, kNoteRtf);
    DWORD dwTasked = builder.Note("Tasked");
    builder.Note("Plain");
    builder.Encrypt(dwLocked, "pw");
    builder.Encrypt(dwBoth, "pw");
    builder.Task(dwBoth);
    builder.Task(dwTasked);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwLocked = NodeIdByName(pDoc, "Locked");
    dwBoth = NodeIdByName(pDoc, "Both");
    dwTasked = NodeIdByName(pDoc, "Tasked");
    // With the third argument TRUE, DescribeTree adds marks like [o4], the overlay index. Both is
    // encrypted and has a task, yet it shows only o4, the same as Locked. Tasked alone shows o5,
    // and Plain shows no mark.
    EXPECT_EQ("Both[o4], Locked[o4], Plain, Tasked[o5]", DescribeTree(*TreeOf(pDoc), nullptr, TRUE));
}

TEST_F(NodeTreeTest, DoubleClickOpensMarksTheNodeAndItsFoldersAndEmptySpaceClosesIt)
{
    CNotebookBuilder builder;
    DWORD dwOuter = builder.Folder("Outer");
    DWORD dwInner = builder.Folder("Inner", dwOuter);
    DWORD dwNote = builder.Note("Deep", dwInner, kNoteRtf);
    builder.Note("Top", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwOuter = NodeIdByName(pDoc, "Outer");
    dwInner = NodeIdByName(pDoc, "Inner");
    dwNote = NodeIdByName(pDoc, "Deep");
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    pTree->ExpandAll();

    // The note lies two folders deep. The path names each folder on the way down.
    DoubleClickItem(*pTree, FindItem(*pTree, "Outer/Inner/Deep"));
    EXPECT_EQ(dwNote, pFrame->GetShownNodeId());
    ASSERT_NE(nullptr, pFrame->GetRichEditView());
    // After opening, the note has overlay 1 and bold text, and each folder on its path has overlay
    // 2 and bold text. Top, which sits off the path, stays plain.
    EXPECT_EQ("Outer[o2b]{Inner[o2b]{Deep[o1b]}}, Top", DescribeTree(*pTree, nullptr, TRUE));
    EXPECT_EQ("Deep", std::string((LPCSTR)pFrame->GetNodeTitle()));

    // The open note is not loaded again: an edit survives the double-click.
    CRichEditCtrl& ctrl = pFrame->GetRichEditView()->GetRichEditCtrl();
    // Text goes straight into the control at position 0. TRUE makes the insertion undoable as a
    // normal edit.
    ctrl.SetSel(0, 0);
    ctrl.ReplaceSel("Kept ", TRUE);
    DoubleClickItem(*pTree, FindItem(*pTree, "Outer/Inner/Deep"));
    // A find result of 0 means the inserted text still starts the note, so the second double-click
    // on the shown note did not reload its stored text.
    EXPECT_EQ(0u, PlainText(ctrl).find("Kept Hello tree"));

    // Empty space closes it (and stores the edit first).
    DoubleClickEmptySpace(*pTree);
    // After closing, there is no shown node and the editor view is destroyed; the blank view takes
    // its place.
    EXPECT_EQ(CChildFrame::kNoNode, pFrame->GetShownNodeId());
    EXPECT_EQ(nullptr, pFrame->GetRichEditView());
    EXPECT_NE(nullptr, pFrame->GetBlankView());
    // All the marks are gone. The stored payload read from the document carries the edit, and no
    // prompt or warning came along the way.
    EXPECT_EQ("Outer{Inner{Deep}}, Top", DescribeTree(*pTree, nullptr, TRUE));
    EXPECT_NE(std::string::npos, ReadPayload(pDoc, dwNote).find("Kept Hello tree"));
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(NodeTreeTest, EnterAndSpaceOpenTheCaretItemButArrowsOnlySelect)
{
    CNotebookBuilder builder;
    DWORD dwFirst = builder.Note("First", 0, kNoteRtf);
    DWORD dwSecond = builder.Note("Second", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwFirst = NodeIdByName(pDoc, "First");
    dwSecond = NodeIdByName(pDoc, "Second");
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);

    // SelectItem only moves the caret item, and nothing opens until a key asks for it.
    pTree->SelectItem(FindItem(*pTree, "First"));
    PressKey(*pTree, VK_RETURN);
    EXPECT_EQ(dwFirst, pFrame->GetShownNodeId());
    // The down arrow moves the selection to Second while First stays shown.
    PressKey(*pTree, VK_DOWN);
    EXPECT_EQ(FindItem(*pTree, "Second"), pTree->GetSelectedItem());
    EXPECT_EQ(dwFirst, pFrame->GetShownNodeId());
    PressKey(*pTree, VK_SPACE);
    EXPECT_EQ(dwSecond, pFrame->GetShownNodeId());

    // A key released that was not pressed in the tree does nothing.
    pTree->SelectItem(FindItem(*pTree, "First"));
    // lParam means repeat count 1, key previously down (bit 30) and being released (bit 31): a
    // key-up whose key-down the tree never saw. Second stays shown although First is now selected.
    pTree->SendMessage(WM_KEYUP, VK_RETURN, 1 | (1u << 30) | (1u << 31));
    EXPECT_EQ(dwSecond, pFrame->GetShownNodeId());
}

TEST_F(NodeTreeTest, SingleClickModeOpensOnAClick)
{
    // Set before the notebook opens. The tree made afterwards reports single-click mode and
    // carries TVS_TRACKSELECT.
    app.m_settings.m_nSingleClick = 1;
    CNotebookBuilder builder;
    DWORD dwNote = builder.Note("Clicked", 0, kNoteRtf);
    builder.Folder("Folder");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwNote = NodeIdByName(pDoc, "Clicked");
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    EXPECT_TRUE(pTree->IsSingleClick());
    EXPECT_NE(0u, pTree->GetStyle() & TVS_TRACKSELECT);

    // A click on a folder opens nothing.
    ClickItem(*pTree, FindItem(*pTree, "Folder"));
    EXPECT_EQ(CChildFrame::kNoNode, pFrame->GetShownNodeId());
    ClickItem(*pTree, FindItem(*pTree, "Clicked"));
    EXPECT_EQ(dwNote, pFrame->GetShownNodeId());
    // A double-click does not open in this mode.
    DoubleClickEmptySpace(*pTree);
    // Note that in the double-click test, empty space closed the shown note.
    EXPECT_EQ(dwNote, pFrame->GetShownNodeId());
}

TEST_F(NodeTreeTest, ClicksOutsideSingleClickModeOnlySelect)
{
    CNotebookBuilder builder;
    builder.Note("Note", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    // In the default mode a click moves the selection but opens nothing.
    ClickItem(*pTree, FindItem(*pTree, "Note"));
    EXPECT_EQ(FindItem(*pTree, "Note"), pTree->GetSelectedItem());
    EXPECT_EQ(CChildFrame::kNoNode, FrameOf(pDoc)->GetShownNodeId());
}

TEST_F(NodeTreeTest, DisplayingTheShownNodeChangesNothing)
{
    CNotebookBuilder builder;
    DWORD dwNote = builder.Note("Note", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwNote = NodeIdByName(pDoc, "Note");
    CChildFrame* pFrame = FrameOf(pDoc);
    // TRUE means the content view changed. Asking again for the shown node returns FALSE with
    // either first argument and keeps the very same view object.
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, dwNote));
    CView* pView = pFrame->GetContentView();
    EXPECT_FALSE(pFrame->DisplayNode(TRUE, dwNote));
    EXPECT_FALSE(pFrame->DisplayNode(FALSE, dwNote));
    EXPECT_EQ(pView, pFrame->GetContentView());
    EXPECT_EQ(dwNote, pFrame->GetShownNodeId());
    // Nothing shown, nothing to close either.
    ASSERT_TRUE(pFrame->DisplayNode(FALSE, CChildFrame::kNoNode));
    CView* pBlank = pFrame->GetContentView();
    EXPECT_FALSE(pFrame->DisplayNode(FALSE, CChildFrame::kNoNode));
    EXPECT_EQ(pBlank, pFrame->GetContentView());
}

TEST_F(NodeTreeTest, ForeignDataShowsItsMessageAndTheBlankView)
{
    CNotebookBuilder builder;
    DWORD dwNote = builder.Note("Note", 0, kNoteRtf);
    DWORD dwForeign = builder.Node(QLC_NODE_FOREIGN, "Data", 0, "some file's bytes");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwNote = NodeIdByName(pDoc, "Note");
    dwForeign = NodeIdByName(pDoc, "Data");
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    DoubleClickItem(*pTree, FindItem(*pTree, "Note"));
    ASSERT_EQ(dwNote, pFrame->GetShownNodeId());

    // Opening foreign data after a note closes the note too: one message, no shown node, and the
    // blank view in the content pane.
    DoubleClickItem(*pTree, FindItem(*pTree, "Data"));
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Foreign data cannot be opened in Quillcrest.\n\nTry exporting it instead.", messages[0]);
    EXPECT_EQ(CChildFrame::kNoNode, pFrame->GetShownNodeId());
    EXPECT_NE(nullptr, pFrame->GetBlankView());
    EXPECT_EQ(pFrame->GetBlankView(), pFrame->GetContentView());
    // Neither item keeps an overlay or bold mark.
    EXPECT_EQ("Data, Note", DescribeTree(*pTree, nullptr, TRUE));
    EXPECT_NE(0u, dwForeign);
}

TEST_F(NodeTreeTest, AnUnknownTypeWarnsTwiceAndLeavesTheBlankViewInItsPane)
{
    CNotebookBuilder builder;
    DWORD dwNote = builder.Note("Note", 0, kNoteRtf);
    // Built with type value 5, which the messages below show the program does not recognise.
    DWORD dwOdd = builder.Node(5, "Odd", 0, std::string());
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwNote = NodeIdByName(pDoc, "Note");
    dwOdd = NodeIdByName(pDoc, "Odd");
    CChildFrame* pFrame = FrameOf(pDoc);
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, dwNote));
    ASSERT_NE(nullptr, pFrame->GetRichEditView());

    // FALSE, with two messages in order: the type message first, then the generic load warning
    // that other failed loads give as well.
    EXPECT_FALSE(pFrame->DisplayNode(TRUE, dwOdd));
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("This node does not have a recognised data type.\n\nI do not know how to access it.", messages[0]);
    EXPECT_EQ("Warning: Could not load node data.", messages[1]);
    // One view in the pane, laid out.
    EXPECT_EQ(pFrame->GetBlankView(), pFrame->GetSplitter().GetPane(0, 1));
    CRect rc;
    pFrame->GetBlankView()->GetClientRect(rc);
    // A width over 20 pixels shows the blank view was laid out in the pane rather than left at
    // zero size.
    EXPECT_GT(rc.Width(), 20);
    EXPECT_EQ(CChildFrame::kNoNode, pFrame->GetShownNodeId());
}

TEST_F(NodeTreeTest, ADamagedNoteIsNeverShownForEditing)
{
    CNotebookBuilder builder;
    DWORD dwBad = builder.DamagedNote("Damaged");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwBad = NodeIdByName(pDoc, "Damaged");
    CChildFrame* pFrame = FrameOf(pDoc);
    // The damaged note gives one warning and no editor. The document stays unmodified, so nothing
    // was written into the note.
    EXPECT_FALSE(pFrame->DisplayNode(TRUE, dwBad));
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Warning: Could not load node data.", messages[0]);
    EXPECT_EQ(nullptr, pFrame->GetRichEditView());
    EXPECT_FALSE(pDoc->IsModified());
}

namespace {

// Reads four bytes little-endian. The loop runs from the byte at nAt+3 down, so that byte ends up
// highest. For example, bytes 10 00 00 00 give 16 and 00 01 00 00 give 256. nAt + 4 must not
// exceed the string's size.
DWORD U32At(const std::string& bytes, size_t nAt)
{
    DWORD dw = 0;
    for (int i = 3; i >= 0; i--)
        dw = (dw << 8) | (BYTE)bytes[nAt + i];
    return dw;
}

// Where the record of the named node starts in a notebook file (its name
// follows the record's fixed part), or npos.
size_t RecordOf(const std::string& file, LPCSTR lpszName)
{
    // Searching for the name with its terminating NUL keeps "Lost" from matching inside a longer
    // name such as "Lost and found".
    const size_t nName = file.find(std::string(lpszName) + '\0');
    // A hit closer to the start than QLC_NODE_RECORD_SIZE cannot have a record in front of it, so
    // npos. A name at byte 300 gives 300 - QLC_NODE_RECORD_SIZE.
    return nName == std::string::npos || nName < QLC_NODE_RECORD_SIZE ? std::string::npos
                                                                         : nName - QLC_NODE_RECORD_SIZE;
}

// The bytes a node's record points at (as far as the file holds them).
std::string StoredBytes(const std::string& file, LPCSTR lpszName)
{
    const size_t nRecord = RecordOf(file, lpszName);
    if (nRecord == std::string::npos)
        return std::string();
    // The record's first four bytes give the payload's offset in the file, and the four at byte 20
    // give its size.
    const size_t nOffset = U32At(file, nRecord), nSize = U32At(file, nRecord + 20);
    // An offset at or past the end gives an empty string. substr clamps the size, so a size that
    // runs past the end yields the bytes up to the end of the file.
    return nOffset >= file.size() ? std::string() : file.substr(nOffset, nSize);
}

} // namespace

TEST_F(NodeTreeTest, ANoteStoredPastTheEndOfItsFileIsNeverShownEmptyAndASaveKeepsItsBytes)
{
    const CString strPath = Path("past.qlc");
    {
        CNotebookBuilder builder;
        builder.Note("Intact", 0, kNoteRtf);
        builder.Note("Lost", 0, "{\\rtf1\\ansi Years of notes\\par}");
        ASSERT_TRUE(builder.Save(strPath));
        // The builder's document lets go of its files before the bytes are read and the file is
        // rewritten below.
        builder.doc.Data_ReleaseFiles();
    }
    std::string file = ReadFileBytes(strPath);
    const size_t nRecord = RecordOf(file, "Lost");
    ASSERT_NE(std::string::npos, nRecord);
    const std::string payload = StoredBytes(file, "Lost");
    // The original payload is kept to compare after the save.
    ASSERT_FALSE(payload.empty());
    // Its stored size now runs past the end of the file.
    for (int i = 0; i < 4; i++)
        file[nRecord + 20 + i] = (char)((0x7FFFFFF0 >> (8 * i)) & 0xFF);
    {
        // The whole file is rewritten, with CREATE_ALWAYS truncating the old one. The handle is
        // closed before Open reads the file.
        HANDLE h = ::CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD dwWritten = 0;
        ::WriteFile(h, file.data(), (DWORD)file.size(), &dwWritten, nullptr);
        ::CloseHandle(h);
    }

    CQuillcrestDoc* pDoc = Open(strPath);
    ASSERT_NE(nullptr, pDoc);
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    // Opening reports the damage once and names the node. A find result of 0 checks that the
    // message begins with this text.
    EXPECT_EQ(0u, messages[0].find("1 node of this notebook is damaged; its contents cannot be read:\n    Lost\n"));
    CChildFrame* pFrame = FrameOf(pDoc);

    // Opened as the user opens it: told, and no empty note to type into.
    UserClickItem(*TreeOf(pDoc), "Lost", TRUE);
    EXPECT_EQ((std::vector<std::string>{ "Warning: Could not load node data." }), TakeMessages());
    EXPECT_EQ(nullptr, pFrame->GetRichEditView());
    EXPECT_EQ(pFrame->GetBlankView(), pFrame->GetContentView());

    // Another note is edited and the notebook saved.
    ASSERT_NO_FATAL_FAILURE(TypeIntoIntactAndSave(pDoc, pFrame));

    // The damaged note still holds its bytes; the edit is there too.
    const std::string saved = ReadFileBytes(strPath);
    // Whatever size the saved record now gives, the bytes it points at must begin with the
    // original payload, so the save carried the unreadable note's bytes over.
    EXPECT_EQ(0u, StoredBytes(saved, "Lost").find(payload));
    const std::string intact = ReadPayload(pDoc, NodeIdByName(pDoc, "Intact"));
    // "more " was typed at the very start, so the stored text reads "more Hello tree". The payload
    // is printed on failure.
    EXPECT_NE(std::string::npos, intact.find("more Hello tree")) << intact;
}

TEST_F(NodeTreeTest, NodesWhoseParentsNeverReachTheTopAreShownThere)
{
    const CString strPath = Path("loops.qlc");
    {
        CNotebookBuilder builder;
        // Loop one holds Loop two, which holds In two. Tmp holds Child. Self and Garden sketch sit
        // at the top until the file is patched.
        const DWORD dwA = builder.Folder("Loop one");
        const DWORD dwB = builder.Folder("Loop two", dwA);
        builder.Note("In two", dwB, kNoteRtf);
        builder.Folder("Self");
        builder.Note("Garden sketch", 0, kNoteRtf);
        builder.Note("Child", builder.Folder("Tmp"), kNoteRtf);
        ASSERT_TRUE(builder.Save(strPath));
        builder.doc.Data_ReleaseFiles();
    }
    std::string file = ReadFileBytes(strPath);
    // Copies the four bytes the parent's record holds at offset 8 over the named record's four
    // bytes at offset 12. The length is unchanged, so no other offset in the file moves. Both
    // names must be found, or the lambda returns early through its ASSERT.
    auto setParent = [&](LPCSTR lpszName, LPCSTR lpszParent) {
        const size_t nRecord = RecordOf(file, lpszName), nParent = RecordOf(file, lpszParent);
        ASSERT_NE(std::string::npos, nRecord);
        ASSERT_NE(std::string::npos, nParent);
        file.replace(nRecord + 12, 4, file.substr(nParent + 8, 4));
    };
    // One under two under one; Self its own parent; Child under a note.
    setParent("Loop one", "Loop two");
    // Self is made its own parent and Child is put under a note. Neither chain reaches the top.
    setParent("Self", "Self");
    setParent("Child", "Garden sketch");
    {
        HANDLE h = ::CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD dwWritten = 0;
        ::WriteFile(h, file.data(), (DWORD)file.size(), &dwWritten, nullptr);
        ::CloseHandle(h);
    }

    CQuillcrestDoc* pDoc = Open(strPath);
    ASSERT_NE(nullptr, pDoc);
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    // One message lists the nodes that were moved. It is printed in full on failure.
    EXPECT_NE(std::string::npos, messages[0].find("they are now shown at the top level:\n")) << messages[0];
    // The loop is cut at whichever of the two comes first in the file.
    const bool bOneFirst = RecordOf(file, "Loop one") < RecordOf(file, "Loop two");
    // Self and Tmp keep placeholders. Child is shown at the top because a note cannot hold it.
    // Folders come first, then notes, each group by name.
    EXPECT_EQ(std::string(bOneFirst ? "Loop one{Loop two{In two}}" : "Loop two{Loop one{(empty)}, In two}") +
                  ", Self{(empty)}, Tmp{(empty)}, Child, Garden sketch",
              DescribeTree(*TreeOf(pDoc)));
    // Every note opens from where it is shown.
    CChildFrame* pFrame = FrameOf(pDoc);
    ASSERT_NE(nullptr, OpenNoteAsUser(pFrame, "Child"));
    // The path to In two depends on which loop folder ended up at the top.
    ASSERT_NE(nullptr, OpenNoteAsUser(pFrame, bOneFirst ? "Loop one/Loop two/In two" : "Loop two/In two"));
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(NodeTreeTest, ANoteNestedDeeperThanTheEditorTakesIsNeverShownAndASaveKeepsItsBytes)
{
    // 600 groups deep: the editor control would bring the program down.
    std::string deep = "{\\rtf1\\ansi Years ";
    // The outer "{\rtf1" group plus 599 "{\i " groups makes 600 opening braces. The next line
    // closes 599 of them and then the outer one.
    for (int i = 1; i < 600; ++i)
        deep += "{\\i ";
    deep += "of notes" + std::string(599, '}') + "}";
    const CString strPath = Path("deep.qlc");
    {
        CNotebookBuilder builder;
        builder.Note("Intact", 0, kNoteRtf);
        builder.Note("Deep", 0, deep.c_str());
        ASSERT_TRUE(builder.Save(strPath));
        builder.doc.Data_ReleaseFiles();
    }
    // The stored bytes are taken before the document opens, to compare after the save.
    const std::string payload = StoredBytes(ReadFileBytes(strPath), "Deep");
    ASSERT_FALSE(payload.empty());

    CQuillcrestDoc* pDoc = Open(strPath);
    ASSERT_NE(nullptr, pDoc);
    // Opening raises no message. Unlike the oversized-size case, the file itself is sound; only
    // loading into the editor fails.
    EXPECT_TRUE(TakeMessages().empty());
    CChildFrame* pFrame = FrameOf(pDoc);

    // Opened as the user opens it: told, the process goes on, nothing to type into.
    UserClickItem(*TreeOf(pDoc), "Deep", TRUE);
    EXPECT_EQ((std::vector<std::string>{ "Warning: Could not load node data." }), TakeMessages());
    EXPECT_EQ(nullptr, pFrame->GetRichEditView());
    EXPECT_EQ(pFrame->GetBlankView(), pFrame->GetContentView());
    // Nothing was written into the note by the failed load.
    EXPECT_FALSE(pDoc->IsModified());

    // Another note is edited and the notebook saved.
    ASSERT_NO_FATAL_FAILURE(TypeIntoIntactAndSave(pDoc, pFrame));

    // The deep note keeps its stored bytes and its text; the edit is there too.
    EXPECT_EQ(payload, StoredBytes(ReadFileBytes(strPath), "Deep"));
    // ReadPayload returns the deep text unchanged, byte for byte.
    EXPECT_EQ(deep, ReadPayload(pDoc, NodeIdByName(pDoc, "Deep")));
    const std::string intact = ReadPayload(pDoc, NodeIdByName(pDoc, "Intact"));
    EXPECT_NE(std::string::npos, intact.find("more Hello tree")) << intact;
}

TEST_F(NodeTreeTest, AnEncryptedNodeAsksForItsPasswordEachVisit)
{
    ASSERT_TRUE(app.m_cryptHandler.Load());
    CNotebookBuilder builder;
    DWORD dwSecret = builder.Note("Secret", 0, kNoteRtf);
    DWORD dwOther = builder.Note("Other", 0, kNoteRtf);
    builder.Encrypt(dwSecret, "opensesame");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwSecret = NodeIdByName(pDoc, "Secret");
    dwOther = NodeIdByName(pDoc, "Other");
    CChildFrame* pFrame = FrameOf(pDoc);

    std::string typed = "opensesame";
    BOOL bCancel = FALSE;
    // Each password dialog is either cancelled or given `typed` in its first password field and
    // confirmed with OK. nDialogs counts the dialogs seen so far.
    CScriptedDialogs dialogs([&](CWnd* pDialog) {
        if (bCancel)
        {
            ClickButton(pDialog, IDCANCEL);
            return;
        }
        pDialog->SetDlgItemText(IDC_PASSWORD_FIRST, typed.c_str());
        ClickButton(pDialog, IDOK);
    });

    // Cancelled: "Access Denied", the blank view, no load warning.
    bCancel = TRUE;
    EXPECT_FALSE(pFrame->DisplayNode(TRUE, dwSecret));
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Access Denied", messages[0]);
    EXPECT_EQ(pFrame->GetBlankView(), pFrame->GetContentView());
    // A cancelled dialog leaves no remembered password on the node.
    EXPECT_FALSE(CQlcNode(pDoc, dwSecret).HasPassword());

    // The right password opens the note.
    bCancel = FALSE;
    EXPECT_TRUE(pFrame->DisplayNode(TRUE, dwSecret));
    // Two dialogs so far: the cancelled one and this one.
    EXPECT_EQ(2, dialogs.nDialogs);
    ASSERT_NE(nullptr, pFrame->GetRichEditView());
    EXPECT_NE(std::string::npos, PlainText(pFrame->GetRichEditView()->GetRichEditCtrl()).find("Hello tree"));
    // While the note is shown, its password is remembered.
    EXPECT_TRUE(CQlcNode(pDoc, dwSecret).HasPassword());
    EXPECT_FALSE(pDoc->IsModified()); // remembering the password changes nothing

    // Leaving forgets it, so coming back asks again.
    EXPECT_TRUE(pFrame->DisplayNode(TRUE, dwOther));
    // Showing Other drops Secret's remembered password.
    EXPECT_FALSE(CQlcNode(pDoc, dwSecret).HasPassword());
    EXPECT_TRUE(pFrame->DisplayNode(TRUE, dwSecret));
    // The return visit asks a third time, and with the right password no message appears.
    EXPECT_EQ(3, dialogs.nDialogs);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(NodeTreeTest, AnEncryptedNodeWithoutTheLibraryCannotBeOpened)
{
    ASSERT_TRUE(app.m_cryptHandler.Load());
    CNotebookBuilder builder;
    DWORD dwSecret = builder.Note("Secret", 0, kNoteRtf);
    builder.Encrypt(dwSecret, "pw");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwSecret = NodeIdByName(pDoc, "Secret");
    // The library is unloaded only after the notebook is open, so the node is already known to be
    // encrypted.
    app.m_cryptHandler.Unload();
    CScriptedDialogs dialogs([](CWnd* pDialog) { ClickButton(pDialog, IDCANCEL); });
    EXPECT_FALSE(FrameOf(pDoc)->DisplayNode(TRUE, dwSecret));
    // The node is refused before any password dialog appears.
    EXPECT_EQ(0, dialogs.nDialogs);
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("You cannot access this encrypted node.\n\nEncryption is not available or not compatible.", messages[0]);
}

TEST_F(NodeTreeTest, RenamingThroughTheLabelStoresTheNameAndRefusesAnEmptyOne)
{
    CNotebookBuilder builder;
    DWORD dwNote = builder.Note("Old name", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwNote = NodeIdByName(pDoc, "Old name");
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    HTREEITEM hItem = FindItem(*pTree, "Old name");
    // The note is opened first, so the frame's title can be checked after the rename.
    DoubleClickItem(*pTree, hItem);

    // Rename acts on the context item, which is set as a right-click would set it.
    pTree->SetContextItem(hItem);
    pFrame->SendMessage(WM_COMMAND, ID_QLCPOPUP_RENAME);
    ASSERT_TRUE(pTree->IsLabelEditing());
    // The edit takes 64 characters at most.
    EXPECT_EQ(64, (int)::SendMessageA(pTree->GetEditControl(), EM_GETLIMITTEXT, 0, 0));
    // An empty name is refused with one message. The item, the node's name and the modified flag
    // all stay as they were.
    RenameThroughEdit(*pTree, "");
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("You must enter a name for this item", messages[0]);
    EXPECT_EQ("Old name", std::string((LPCSTR)pTree->GetItemText(hItem)));
    EXPECT_EQ("Old name", std::string(CQlcNode(pDoc, dwNote).GetName()));
    EXPECT_FALSE(pDoc->IsModified());

    pTree->SetContextItem(hItem);
    pFrame->SendMessage(WM_COMMAND, ID_QLCPOPUP_RENAME);
    // Spaces are kept, not trimmed. The item, the stored name and the shown title all take the new
    // name, and the document becomes modified.
    RenameThroughEdit(*pTree, " New name ");
    EXPECT_EQ(" New name ", std::string((LPCSTR)pTree->GetItemText(hItem)));
    EXPECT_EQ(" New name ", std::string(CQlcNode(pDoc, dwNote).GetName()));
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(" New name ", std::string((LPCSTR)pFrame->GetNodeTitle()));

    // A cancelled edit changes nothing.
    pTree->SetContextItem(hItem);
    pFrame->SendMessage(WM_COMMAND, ID_QLCPOPUP_RENAME);
    // The third argument TRUE cancels the edit instead of committing it.
    RenameThroughEdit(*pTree, "Discarded", TRUE);
    EXPECT_EQ(" New name ", std::string(CQlcNode(pDoc, dwNote).GetName()));
}

TEST_F(NodeTreeTest, LabelEditingIsBlockedAfterASelectionChangeUntilRename)
{
    CNotebookBuilder builder;
    builder.Note("One");
    builder.Note("Two");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    // Focus and a selection change come first. Afterwards a direct EditLabel call is refused: it
    // returns null and no edit starts.
    pTree->SetFocus();
    pTree->SelectItem(FindItem(*pTree, "Two"));
    EXPECT_EQ(nullptr, pTree->EditLabel(FindItem(*pTree, "Two")));
    EXPECT_FALSE(pTree->IsLabelEditing());
    // F2 renames the caret item.
    PressKey(*pTree, VK_F2);
    // F2 starts the edit where EditLabel alone could not.
    EXPECT_TRUE(pTree->IsLabelEditing());
    RenameThroughEdit(*pTree, "Second");
    // The renamed item keeps its place, so the top level reads "One, Second".
    EXPECT_EQ("One, Second", TopLevel(*pTree));
}

TEST_F(NodeTreeTest, NewNotesAndFoldersGoWhereTheContextItemSays)
{
    CNotebookBuilder builder;
    DWORD dwFolder = builder.Folder("Folder");
    builder.Folder("Empty");
    builder.Note("Beside", dwFolder);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwFolder = NodeIdByName(pDoc, "Folder");
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    pTree->ExpandAll();

    // On a folder: first inside it, editing its label at once.
    pTree->SetContextItem(FindItem(*pTree, "Folder"));
    // A new note on a folder becomes its first child, ahead of Beside, and its label edit starts
    // at once.
    pFrame->SendMessage(WM_COMMAND, ID_QLCPOPUP_NEWNOTE);
    EXPECT_TRUE(pTree->IsLabelEditing());
    RenameThroughEdit(*pTree, "Inside");
    // "Empty" sorts before "Folder", and Empty keeps its placeholder.
    EXPECT_EQ("Empty{(empty)}, Folder{Inside, Beside}", DescribeTree(*pTree));
    const DWORD dwInside = NodeIdByName(pDoc, "Inside");
    EXPECT_EQ(dwFolder, CQlcNode(pDoc, dwInside).GetParentId());
    EXPECT_EQ(QLC_NODE_NOTE, CQlcNode(pDoc, dwInside).GetType());

    // On a note: right after it, same parent.
    pTree->SetContextItem(FindItem(*pTree, "Folder/Inside"));
    // A new folder on a note goes right after that note, between Inside and Beside, with the
    // note's parent.
    pFrame->SendMessage(WM_COMMAND, ID_QLCPOPUP_NEWFOLDER);
    RenameThroughEdit(*pTree, "Sub");
    EXPECT_EQ("Empty{(empty)}, Folder{Inside, Sub{(empty)}, Beside}", DescribeTree(*pTree));
    EXPECT_EQ(dwFolder, CQlcNode(pDoc, NodeIdByName(pDoc, "Sub")).GetParentId());

    // On "(empty)": into its folder, taking the placeholder's place.
    const DWORD dwEmpty = NodeIdByName(pDoc, "Empty");
    pTree->SetContextItem(FindItem(*pTree, "Empty/(empty)"));
    pFrame->SendMessage(WM_COMMAND, ID_QLCPOPUP_NEWNOTE);
    RenameThroughEdit(*pTree, "Filled");
    // 13 is exactly the length of "Empty{Filled}", so only Empty's part of the description is
    // compared. The placeholder has gone.
    EXPECT_EQ("Empty{Filled}", DescribeTree(*pTree).substr(0, 13));
    EXPECT_EQ(dwEmpty, CQlcNode(pDoc, NodeIdByName(pDoc, "Filled")).GetParentId());

    // Nothing chosen: last at the top level, with the default name kept
    // when the edit is cancelled.
    pTree->SetContextItem(nullptr);
    pFrame->SendMessage(WM_COMMAND, ID_QLCPOPUP_NEWFOLDER);
    // An empty text with cancel keeps the default name "New Folder".
    RenameThroughEdit(*pTree, "", TRUE);
    // Walks to the last root-level sibling, where the folder was added.
    HTREEITEM hLast = pTree->GetRootItem();
    while (pTree->GetNextSiblingItem(hLast) != nullptr)
        hLast = pTree->GetNextSiblingItem(hLast);
    EXPECT_EQ("New Folder", std::string((LPCSTR)pTree->GetItemText(hLast)));
    // A parent id of 0 marks the top level.
    EXPECT_EQ(0u, CQlcNode(pDoc, NodeIdByName(pDoc, "New Folder")).GetParentId());
    EXPECT_TRUE(pDoc->IsModified());
}

TEST_F(NodeTreeTest, DeletingAsksFirstAndClosesTheShownNodeOfTheBranch)
{
    CNotebookBuilder builder;
    DWORD dwFolder = builder.Folder("Folder");
    DWORD dwShown = builder.Note("Shown", dwFolder, kNoteRtf);
    builder.Note("Stays", 0, kNoteRtf);
    builder.Bookmark("To shown", dwShown);
    builder.Bookmark("Also to shown", dwShown);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwFolder = NodeIdByName(pDoc, "Folder");
    dwShown = NodeIdByName(pDoc, "Shown");
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    pTree->ExpandAll();
    DoubleClickItem(*pTree, FindItem(*pTree, "Folder/Shown"));
    ASSERT_EQ(dwShown, pFrame->GetShownNodeId());
    // An unsaved edit of a note that goes is dropped, not stored.
    pFrame->GetRichEditView()->GetRichEditCtrl().ReplaceSel("edit", TRUE);

    // The prompt is answered by m_nAnswer; here it answers no.
    m_pPrompts->m_nAnswer = IDNO;
    pTree->SetContextItem(FindItem(*pTree, "Folder"));
    pFrame->SendMessage(WM_COMMAND, ID_QLCPOPUP_DELETE);
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Are you sure you want to delete this item?", messages[0]);
    // Answering no removes nothing, and Shown stays open.
    EXPECT_EQ("Folder{Shown}, Stays", DescribeTree(*pTree));
    EXPECT_EQ(dwShown, pFrame->GetShownNodeId());

    m_pPrompts->m_nAnswer = IDYES;
    pTree->SetContextItem(FindItem(*pTree, "Folder"));
    pFrame->SendMessage(WM_COMMAND, ID_QLCPOPUP_DELETE);
    // The question is discarded; only its effect is checked.
    TakeMessages();
    // The whole branch is gone. The shown node was inside it, so the blank view takes over, and
    // the tree keeps no shown or context item.
    EXPECT_EQ("Stays", DescribeTree(*pTree));
    EXPECT_EQ(CChildFrame::kNoNode, pFrame->GetShownNodeId());
    EXPECT_EQ(pFrame->GetBlankView(), pFrame->GetContentView());
    EXPECT_EQ(nullptr, pTree->GetShownItem());
    EXPECT_EQ(nullptr, pTree->GetContextItem());
    QLCNODE gone;
    // The document no longer holds the note or its folder.
    EXPECT_FALSE(pDoc->Data_GetNode(dwShown, gone));
    EXPECT_FALSE(pDoc->Data_GetNode(dwFolder, gone));
    // Both bookmarks of the note went with it.
    EXPECT_EQ(0, (int)pDoc->Data_GetBookmarkCount());
    // The bookmark list shown in the window is empty as well.
    EXPECT_EQ(0u, BookmarksOf(pDoc)->GetCount());
}

TEST_F(NodeTreeTest, DeletingTheLastChildLeavesAPlaceholderButNeverAtTheTop)
{
    // With 0, deleting asks nothing.
    app.m_settings.m_nPromptDelete = 0;
    CNotebookBuilder builder;
    DWORD dwFolder = builder.Folder("Folder");
    builder.Note("Only", dwFolder);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwFolder = NodeIdByName(pDoc, "Folder");
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    pTree->ExpandAll();

    pTree->SelectItem(FindItem(*pTree, "Folder/Only"));
    // The Delete key removes the selected item.
    PressKey(*pTree, VK_DELETE);
    EXPECT_TRUE(TakeMessages().empty()); // no question with PromptDelete 0
    // The folder is now empty, so it gets a placeholder.
    EXPECT_EQ("Folder{(empty)}", DescribeTree(*pTree));

    // The placeholder itself cannot be deleted.
    pTree->SetContextItem(FindItem(*pTree, "Folder/(empty)"));
    // Delete on the placeholder does nothing.
    FrameOf(pDoc)->SendMessage(WM_COMMAND, ID_QLCPOPUP_DELETE);
    EXPECT_EQ("Folder{(empty)}", DescribeTree(*pTree));

    pTree->SetContextItem(FindItem(*pTree, "Folder"));
    FrameOf(pDoc)->SendMessage(WM_COMMAND, ID_QLCPOPUP_DELETE);
    // Deleting the folder leaves an empty tree, with no placeholder at the top.
    EXPECT_EQ("", DescribeTree(*pTree));
    EXPECT_EQ(0u, pTree->GetCount());
}

TEST_F(NodeTreeTest, RefreshRebuildsKeepingFoldersOpenAndTheShownMark)
{
    CNotebookBuilder builder;
    DWORD dwA = builder.Folder("A");
    DWORD dwB = builder.Folder("B");
    builder.Note("In A", dwA, kNoteRtf);
    DWORD dwInB = builder.Note("In B", dwB, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwA = NodeIdByName(pDoc, "A");
    dwB = NodeIdByName(pDoc, "B");
    dwInB = NodeIdByName(pDoc, "In B");
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    // Only B is opened before the refresh.
    pTree->Expand(FindItem(*pTree, "B"), TVE_EXPAND);
    DoubleClickItem(*pTree, FindItem(*pTree, "B/In B"));
    ASSERT_EQ(dwInB, pFrame->GetShownNodeId());

    // A node added behind the tree's back appears after the refresh.
    CQlcNode added;
    // Create adds the node to the document directly. The tree shows it only after the refresh
    // command below.
    added.Create(pDoc, QLC_NODE_NOTE, "Added", dwA);
    pFrame->SendMessage(WM_COMMAND, ID_TREE_REFRESH);
    // Added sorts before In A inside A.
    EXPECT_EQ("Added, In A", DescribeTree(*pTree, FindItem(*pTree, "A"), TRUE));
    EXPECT_EQ("In B[o1b]", DescribeTree(*pTree, FindItem(*pTree, "B"), TRUE));
    // After the rebuild, B keeps overlay 2, bold text, its open state and its open image. A stays
    // closed, and the shown item is found again in the new tree.
    EXPECT_EQ(2, OverlayOf(*pTree, FindItem(*pTree, "B")));
    EXPECT_TRUE(IsBold(*pTree, FindItem(*pTree, "B")));
    EXPECT_FALSE(pTree->GetItemState(FindItem(*pTree, "A"), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(pTree->GetItemState(FindItem(*pTree, "B"), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(CQlcTreeCtrl::imageFolderOpen, ImageOf(*pTree, FindItem(*pTree, "B")));
    EXPECT_EQ(FindItem(*pTree, "B/In B"), pTree->GetShownItem());

    // Collapse and expand all follow the folder images.
    pFrame->SendMessage(WM_COMMAND, ID_TREE_COLLAPSEALL);
    // Collapsing all gives B the closed folder image again.
    EXPECT_EQ(CQlcTreeCtrl::imageFolder, ImageOf(*pTree, FindItem(*pTree, "B")));
    pFrame->SendMessage(WM_COMMAND, ID_TREE_EXPANDALL);
    // Expanding all opens A too, along with its open image.
    EXPECT_TRUE(pTree->GetItemState(FindItem(*pTree, "A"), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(CQlcTreeCtrl::imageFolderOpen, ImageOf(*pTree, FindItem(*pTree, "A")));
}

TEST_F(NodeTreeTest, AStaleItemOpensTheBlankPane)
{
    CNotebookBuilder builder;
    DWORD dwNote = builder.Note("Note", 0, kNoteRtf);
    DWORD dwGone = builder.Note("Gone", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Saving numbers the nodes afresh.
    dwNote = NodeIdByName(pDoc, "Note");
    dwGone = NodeIdByName(pDoc, "Gone");
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    DoubleClickItem(*pTree, FindItem(*pTree, "Note"));
    ASSERT_EQ(dwNote, pFrame->GetShownNodeId());
    // The node leaves the document while its item stays in the tree with the old id.
    pDoc->Data_DeleteNode(dwGone); // the item stays behind
    // Double-clicking the stale item closes Note and shows the blank view with no message.
    DoubleClickItem(*pTree, FindItem(*pTree, "Gone"));
    EXPECT_EQ(CChildFrame::kNoNode, pFrame->GetShownNodeId());
    EXPECT_EQ(pFrame->GetBlankView(), pFrame->GetContentView());
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(NodeTreeTest, ACutNodeShowsItsCutImagesAndItsItemGoesWithADeletedBranch)
{
    app.m_settings.m_nPromptDelete = 0;
    CNotebookBuilder builder;
    const DWORD dwFolder = builder.Folder("Folder");
    builder.Note("Cut note", dwFolder);
    builder.Note("Other");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    // Folder is closed at this point, yet the cut item and its image are set in it.
    HoldAsCut(pDoc, "Cut note");
    HTREEITEM hCut = FindItem(*pTree, "Folder/Cut note");
    ASSERT_NE(nullptr, hCut);
    EXPECT_EQ(hCut, pTree->GetCutItem());
    // The cut image is the note image plus imageCutOffset.
    EXPECT_EQ(CQlcTreeCtrl::imageNote + CQlcTreeCtrl::imageCutOffset, ImageOf(*pTree, hCut));
    // Refreshing its item keeps the cut look.
    pTree->RefreshNodeItem(NodeIdByName(pDoc, "Cut note"));
    // Refreshing the single item keeps the cut image.
    EXPECT_EQ(CQlcTreeCtrl::imageNote + CQlcTreeCtrl::imageCutOffset, ImageOf(*pTree, hCut));

    // Deleting the folder leaves no handle of its items behind.
    pTree->SetContextItem(FindItem(*pTree, "Folder"));
    // Deleting the folder also removes the cut item.
    FrameOf(pDoc)->SendMessage(WM_COMMAND, ID_QLCPOPUP_DELETE);
    EXPECT_EQ("Other", DescribeTree(*pTree));
    // Neither the cut handle nor the context handle keeps pointing at a deleted item.
    EXPECT_EQ(nullptr, pTree->GetCutItem());
    EXPECT_EQ(nullptr, pTree->GetContextItem());
    EXPECT_NE(0u, dwFolder);
}

TEST_F(NodeTreeTest, TheContextMenuIsOwnerDrawnWithPicturesAndGreysWhatCannotAct)
{
    CNotebookBuilder builder;
    builder.Folder("Folder");
    builder.Note("Note");
    builder.Folder("Empty");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    pTree->ExpandAll();
    // Reads a command's state by id and tests MF_GRAYED.
    auto greyed = [](GlyphMenu* pPopup, UINT nID) {
        return (pPopup->GetMenuState(nID, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };

    // On a note: its commands work; what nothing handles yet is greyed.
    GlyphMenu onNote;
    // LoadContextMenu fills onNote and returns the popup to show. The popup is used again at the
    // end for the menu-character check.
    GlyphMenu* pPopup = pTree->LoadContextMenu(onNote, FindItem(*pTree, "Note"));
    ASSERT_NE(nullptr, pPopup);
    EXPECT_TRUE(GlyphMenu::OwnsMenuHandle(pPopup));
    // Every menu item has exactly one item-data entry.
    EXPECT_EQ((INT_PTR)pPopup->GetMenuItemCount(), pPopup->m_itemData.GetSize());
    for (UINT nID : { ID_QLCPOPUP_NEWNOTE, ID_QLCPOPUP_NEWFOLDER, ID_QLCPOPUP_DELETE, ID_QLCPOPUP_RENAME })
        EXPECT_FALSE(greyed(pPopup, nID)) << nID;
    // Paste is greyed because the clipboard holds nothing.
    EXPECT_TRUE(greyed(pPopup, ID_QLCPOPUP_PASTE));
    // The tree's toolbar pictures: Delete and, in the New popup, Note.
    GlyphMenu* pNew = DYNAMIC_DOWNCAST(GlyphMenu, pPopup->GetSubMenu(0));
    ASSERT_NE(nullptr, pNew);
    // Submenu 0 is the New popup, and its first item has a picture index of 0 or more.
    EXPECT_GE(pNew->m_itemData[0]->globalImageIndex, 0);
    for (INT_PTR i = 0; i < pPopup->m_itemData.GetSize(); i++)
    {
        // Delete has a picture. Export has -1, meaning no picture.
        if (pPopup->m_itemData[i]->commandId == ID_QLCPOPUP_DELETE)
        {
            EXPECT_GE(pPopup->m_itemData[i]->globalImageIndex, 0);
        }
        if (pPopup->m_itemData[i]->commandId == ID_QLCPOPUP_EXPORT)
        {
            EXPECT_EQ(-1, pPopup->m_itemData[i]->globalImageIndex);
        }
    }

    // On the placeholder and on empty space: nothing to delete or rename.
    for (HTREEITEM hItem : { FindItem(*pTree, "Empty/(empty)"), (HTREEITEM) nullptr })
    {
        GlyphMenu menu;
        // On the placeholder and on empty space, the menu still offers new notes.
        GlyphMenu* p = pTree->LoadContextMenu(menu, hItem);
        ASSERT_NE(nullptr, p);
        EXPECT_TRUE(greyed(p, ID_QLCPOPUP_DELETE));
        EXPECT_TRUE(greyed(p, ID_QLCPOPUP_RENAME));
        EXPECT_FALSE(greyed(p, ID_QLCPOPUP_NEWNOTE));
    }

    // The tree routes the menu's mnemonics: D is Delete's.
    LRESULT lResult = pTree->SendMessage(WM_MENUCHAR, MAKEWPARAM('d', MF_POPUP), (LPARAM)pPopup->m_hMenu);
    // MNC_EXECUTE in the high word asks for the item to be run, and the low word holds its
    // position. GetMenuItemID turns that position into Delete's command.
    ASSERT_EQ(MNC_EXECUTE, HIWORD(lResult));
    EXPECT_EQ(ID_QLCPOPUP_DELETE, pPopup->GetMenuItemID(LOWORD(lResult)));
}

TEST_F(NodeTreeTest, TheTreeShowsAScrollBarOnlyWithSomethingToScroll)
{
    CNotebookBuilder builder;
    builder.Folder("Home");
    builder.Note("Tips");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    // Two items fit, so there is no vertical scroll bar.
    EXPECT_EQ(0u, pTree->GetStyle() & WS_VSCROLL);

    // Forty notes do not fit: the bar comes, and goes with them.
    CNotebookBuilder many;
    // Forty notes are more than the pane shows at once.
    for (int i = 0; i < 40; i++)
        many.Note(("Note " + std::to_string(i)).c_str());
    CQuillcrestDoc* pMany = OpenBuilt(many, "many.qlc");
    ASSERT_NE(nullptr, pMany);
    CQlcTreeCtrl* pManyTree = TreeOf(pMany);
    EXPECT_NE(0u, pManyTree->GetStyle() & WS_VSCROLL);
    // Removes root items until none is left.
    while (HTREEITEM hItem = pManyTree->GetRootItem())
        pManyTree->DeleteItem(hItem);
    // The style is read again only after pending messages have been handled.
    PumpMessages();
    EXPECT_EQ(0u, pManyTree->GetStyle() & WS_VSCROLL);
}

TEST_F(NodeTreeTest, WhatTheTreesLeaveOfTheirPaneIsPaintedNotLeftOver)
{
    CNotebookBuilder builder;
    builder.Note("One");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // The pane is the tree's parent window.
    CWnd* pPane = TreeOf(pDoc)->GetParent();
    CRect rcPane;
    pPane->GetClientRect(rcPane);

    // The system erases the pane over whatever was on the screen before
    // (here magenta), then the pane's windows paint themselves.
    CClientDC dcScreen(pPane);
    CDC dc;
    // A memory bitmap the size of the pane is filled with magenta. The pane's erase is sent to it,
    // so whatever the pane paints lands in the bitmap.
    dc.Attach(::CreateCompatibleDC(dcScreen.m_hDC));
    HBITMAP hbm = ::CreateCompatibleBitmap(dcScreen.m_hDC, rcPane.Width(), rcPane.Height());
    HGDIOBJ hOld = ::SelectObject(dc.m_hDC, hbm);
    const COLORREF crOld = RGB(255, 0, 255);
    dc.FillSolidRect(rcPane, crOld);
    pPane->SendMessage(WM_ERASEBKGND, (WPARAM)dc.m_hDC);
    // What no child window covers must not show the old pixels.
    int nLeftOver = 0, nUncovered = 0;
    for (int y = 0; y < rcPane.Height(); y++)
    {
        for (int x = 0; x < rcPane.Width(); x++)
        {
            POINT pt = { x, y };
            // Returns the visible child under the point. Null or the pane itself means no child
            // covers the point, and only those points count.
            HWND hChild = ::ChildWindowFromPointEx(pPane->m_hWnd, pt, CWP_SKIPINVISIBLE);
            if (hChild != nullptr && hChild != pPane->m_hWnd)
                continue;
            nUncovered++;
            if (::GetPixel(dc.m_hDC, x, y) == crOld)
                nLeftOver++;
        }
    }
    // On failure, the message reports how many uncovered pixels there were.
    EXPECT_EQ(0, nLeftOver) << "of " << nUncovered << " uncovered pixels";
    ::SelectObject(dc.m_hDC, hOld);
    ::DeleteObject(hbm);
    ::DeleteDC(dc.Detach());
}

TEST_F(NodeTreeTest, TheEnterThatEndsARenameDoesNotOpenTheNode)
{
    CNotebookBuilder builder;
    builder.Note("Alpha", 0, "{\\rtf1 alpha\\par}");
    builder.Note("Beta", 0, "{\\rtf1 beta\\par}");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    // A real click selects Alpha. Nothing is open yet.
    UserClickItem(*pTree, "Alpha");
    ASSERT_EQ(FindItem(*pTree, "Alpha"), pTree->GetSelectedItem());

    // F2 goes through real input, so the edit control takes the focus.
    CUserInput::Key(VK_F2);
    HWND hEdit = pTree->GetEditControl();
    ASSERT_NE(nullptr, hEdit);
    EXPECT_EQ(hEdit, ::GetFocus());
    CUserInput::Type("Gamma");
    CUserInput::Key(VK_RETURN);

    // The Enter ends the edit, and the edit control is gone.
    EXPECT_EQ(nullptr, pTree->GetEditControl());
    EXPECT_EQ("Gamma, Beta", DescribeTree(*pTree));
    // No editor: that Enter ended the rename only. Focus returns to the tree.
    EXPECT_EQ(nullptr, FrameOf(pDoc)->GetRichEditView());
    EXPECT_EQ(pTree->m_hWnd, ::GetFocus());
    // The next Enter, pressed in the tree, opens it.
    CUserInput::Key(VK_RETURN);
    EXPECT_NE(nullptr, FrameOf(pDoc)->GetRichEditView());
}

namespace {

// Ids of the items directly under hParent, in tree order.
std::vector<DWORD> ChildIds(CTreeCtrl& tree, HTREEITEM hParent)
{
    // Collects each child's item data, placeholder ids included. nullptr gives the top level, as
    // its use below for the root shows.
    std::vector<DWORD> ids;
    for (HTREEITEM h = tree.GetChildItem(hParent); h != nullptr; h = tree.GetNextSiblingItem(h))
        ids.push_back((DWORD)tree.GetItemData(h));
    return ids;
}

// The children of a node placed as the fill rule places them one by one:
// in table order, each before the first sibling it sorts before.
std::vector<DWORD> InsertedOneByOne(CQlcTreeCtrl& tree, CQuillcrestDoc* pDoc, DWORD dwParentId)
{
    // The table lock is held for the whole scan. Every node with the given parent is placed among
    // those already placed, in table order.
    std::vector<DWORD> ids;
    CQlcDocLock::CScoped tableLock872(pDoc->GetLock());
    const CQlcNodeMap& nodes = pDoc->GetNodeTable(tableLock872);
    for (POSITION pos = nodes.GetStartPosition(); pos != nullptr;)
    {
        DWORD dwId = 0;
        QLCNODE node;
        nodes.GetNextAssoc(pos, dwId, node);
        if (node.dwParentId != dwParentId)
            continue;
        size_t i = 0;
        // Moving past siblings that compare equal or lower keeps equal names in table order. Take
        // table order x, y, z, with y below x and z equal to x: x gives [x], y gives [y, x], and z
        // gives [y, x, z].
        while (i < ids.size() && tree.CompareNodes(dwId, ids[i]) >= 0)
            ++i;
        ids.insert(ids.begin() + (ptrdiff_t)i, dwId);
    }
    return ids;
}

bool HasChildren(CQuillcrestDoc* pDoc, DWORD dwId)
{
    CQlcDocLock::CScoped tableLock890(pDoc->GetLock());
    const CQlcNodeMap& nodes = pDoc->GetNodeTable(tableLock890);
    // Scans the whole table under its lock and returns true at the first node whose parent is
    // dwId.
    for (const CQlcNodeMap::CPair* p = nodes.PGetFirstAssoc(); p != nullptr; p = nodes.PGetNextAssoc(p))
    {
        if (p->value.dwParentId == dwId)
            return true;
    }
    return false;
}

} // namespace

// A big folder: names with numbers, equal names in other case, folders
// (empty or not), images and notes mixed, under each sort setting. Its items
// come in the order inserting them one by one gives, with a placeholder
// under every empty folder and nowhere else.
TEST_F(NodeTreeTest, AFolderOfTwoThousandChildrenIsFilledInTheSortOrderWithItsPlaceholders)
{
    struct Case
    {
        WORD wOrder, wFolders;
    };
    // Three settings: A to Z with folders first, 3 with folders last, and numbers by value with no
    // grouping.
    for (const Case c : { Case{ 0, 0 }, Case{ 3, 1 }, Case{ 2, 2 } })
    {
        // Labels every failure with the current setting.
        SCOPED_TRACE(testing::Message() << "order " << c.wOrder << ", folders " << c.wFolders);
        CNotebookBuilder builder;
        builder.Sort(c.wOrder, c.wFolders);
        builder.Note("Before");
        const DWORD dwBig = builder.Folder("Big");
        static const char* const kWords[] = { "apple", "Apple", "pear", "10 plums", "9 figs", "zest", "Zest", "mango" };
        // A fixed seed gives the same 2000 names every run.
        unsigned seed = 5;
        for (int i = 0; i < 2000; ++i)
        {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is defined.
            seed = seed * 1103515245u + 12345u;
            // Bits from 16 up pick one of the eight words, so "apple" and "Apple" differ only in
            // case. About one in three names, those where (seed >> 8) % 3 is 0, get a suffix " n"
            // with n = i % 40, so many names repeat.
            const std::string name = std::string(kWords[(seed >> 16) % 8]) + ((seed >> 8) % 3 ? "" : " " + std::to_string(i % 40));
            // Folders at multiples of 9, 0 to 1998, make 223. Images at the multiples of 13 that
            // are not also multiples of 117 make 154 - 18 = 136. The remaining 1641 are notes.
            if (i % 9 == 0)
            {
                const DWORD dwSub = builder.Folder(name.c_str(), dwBig);
                // Multiples of 18: 112 folders get the notes "b" and "A".
                if (i % 2 == 0)
                {
                    builder.Note("b", dwSub);
                    builder.Note("A", dwSub);
                }
            }
            else if (i % 13 == 0)
                builder.Node(QLC_NODE_IMAGE, name.c_str(), dwBig, std::string());
            else
                builder.Note(name.c_str(), dwBig);
        }
        CQuillcrestDoc* pDoc = OpenBuilt(builder, ("big" + std::to_string(c.wOrder) + std::to_string(c.wFolders) + ".qlc").c_str());
        ASSERT_NE(nullptr, pDoc);
        CQlcTreeCtrl* pTree = TreeOf(pDoc);
        const HTREEITEM hBig = FindItem(*pTree, "Big");
        ASSERT_NE(nullptr, hBig);
        const DWORD dwBigId = (DWORD)pTree->GetItemData(hBig);

        // The top level must follow the rule too: Before and Big.
        EXPECT_EQ(InsertedOneByOne(*pTree, pDoc, 0), ChildIds(*pTree, nullptr));
        const std::vector<DWORD> children = ChildIds(*pTree, hBig);
        ASSERT_EQ(2000u, children.size());
        EXPECT_EQ(InsertedOneByOne(*pTree, pDoc, dwBigId), children);

        int nEmpty = 0;
        for (HTREEITEM h = pTree->GetChildItem(hBig); h != nullptr; h = pTree->GetNextSiblingItem(h))
        {
            const DWORD dwId = (DWORD)pTree->GetItemData(h);
            QLCNODE node;
            ASSERT_TRUE(pDoc->Data_GetNode(dwId, node));
            // Each item's image equals the node's wIcon, and none has an overlay.
            EXPECT_EQ((int)node.wIcon, ImageOf(*pTree, h));
            EXPECT_EQ(0, OverlayOf(*pTree, h));
            const std::vector<DWORD> below = ChildIds(*pTree, h);
            if (node.nType != QLC_NODE_FOLDER)
                EXPECT_TRUE(below.empty());
            else if (!HasChildren(pDoc, dwId))
            {
                ++nEmpty;
                ASSERT_EQ(std::vector<DWORD>{ CQlcTreeCtrl::kPlaceholderId }, below);
                const HTREEITEM hPlaceholder = pTree->GetChildItem(h);
                EXPECT_EQ(std::string((LPCSTR)AfxLoadText(IDS_TREE_EMPTY)), (LPCSTR)pTree->GetItemText(hPlaceholder));
                EXPECT_EQ(CQlcTreeCtrl::imagePlaceholder, ImageOf(*pTree, hPlaceholder));
            }
            else
                EXPECT_EQ(InsertedOneByOne(*pTree, pDoc, dwId), below);
        }
        // 223 folders minus 112 with notes leaves 111 empty ones.
        EXPECT_EQ(111, nEmpty); // every other one of the 223 folders
        // Nodes: Before, Big, 2000 children and 224 inner notes make 2226. With 111 placeholders,
        // the tree has 2337 items.
        EXPECT_EQ((UINT)pDoc->Data_GetNodeCount() + nEmpty, pTree->GetCount());
        // The index finds every item.
        for (DWORD dwId : children)
        {
            const HTREEITEM h = pTree->FindNodeItem(dwId);
            ASSERT_NE(nullptr, h);
            EXPECT_EQ(dwId, (DWORD)pTree->GetItemData(h));
        }
        // The second argument limits the search to the given item's subtree, and Big is not under
        // its own first child.
        EXPECT_EQ(nullptr, pTree->FindNodeItem(dwBigId, pTree->GetChildItem(hBig)));
        pDoc->OnCloseDocument();
    }
}

// Every folder open before a refresh is open after it, at any depth and
// also inside a closed folder; the others stay closed. Without keeping,
// all are closed. The node index follows refreshes, deletions and new nodes.
TEST_F(NodeTreeTest, RefreshKeepsExpandedFoldersAtAnyDepthAndTheIndexFollows)
{
    // No question is asked when deleting below.
    app.m_settings.m_nPromptDelete = 0;
    CNotebookBuilder builder;
    const DWORD dwA = builder.Folder("A");
    const DWORD dwA1 = builder.Folder("A1", dwA);
    const DWORD dwA1a = builder.Folder("A1a", dwA1);
    builder.Note("deep", dwA1a);
    builder.Folder("A2", dwA);
    const DWORD dwB = builder.Folder("B");
    const DWORD dwB1 = builder.Folder("B1", dwB);
    builder.Note("in B1", dwB1);
    builder.Folder("C");
    builder.Note("top");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    EXPECT_NE(0u, dwA1a + dwB1);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    auto expanded = [pTree](LPCSTR lpszPath) {
        const HTREEITEM h = FindItem(*pTree, lpszPath);
        return h != nullptr && (pTree->GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    };
    pTree->Expand(FindItem(*pTree, "A"), TVE_EXPAND);
    pTree->Expand(FindItem(*pTree, "A/A1"), TVE_EXPAND);
    pTree->Expand(FindItem(*pTree, "A/A1/A1a"), TVE_EXPAND);
    // Collapsing A leaves A1 and A1a open inside the closed A.
    pTree->Expand(FindItem(*pTree, "A"), TVE_COLLAPSE); // A1 and A1a stay open inside
    pTree->Expand(FindItem(*pTree, "B/B1"), TVE_EXPAND);
    // C is opened although its only child is the placeholder.
    pTree->Expand(FindItem(*pTree, "C"), TVE_EXPAND); // only its placeholder
    const char* const kFolders[] = { "A", "A/A1", "A/A1/A1a", "A/A2", "B", "B/B1", "C" };
    std::vector<bool> before;
    for (LPCSTR lpszPath : kFolders)
        before.push_back(expanded(lpszPath));
    // B was never expanded, but B1 inside it was.
    ASSERT_EQ((std::vector<bool>{ false, true, true, false, false, true, true }), before);

    // TRUE keeps each folder's open state through the rebuild.
    pTree->RefreshTree(TRUE);
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(before[i], expanded(kFolders[i])) << kFolders[i];
        // The folder image follows the state: open image where expanded, closed image elsewhere.
        EXPECT_EQ(before[i] ? CQlcTreeCtrl::imageFolderOpen : CQlcTreeCtrl::imageFolder,
                  ImageOf(*pTree, FindItem(*pTree, kFolders[i])))
            << kFolders[i];
    }
    EXPECT_EQ("A{A1{A1a{deep}}, A2{(empty)}}, B{B1{in B1}}, C{(empty)}, top", DescribeTree(*pTree));

    // The index answers for every node after the refresh.
    CQlcDocLock::CScoped tableLock1034(pDoc->GetLock());
    const CQlcNodeMap& nodes = pDoc->GetNodeTable(tableLock1034);
    for (const CQlcNodeMap::CPair* p = nodes.PGetFirstAssoc(); p != nullptr; p = nodes.PGetNextAssoc(p))
    {
        // Every node in the table has an item, and the item's data is that node's id.
        const HTREEITEM h = pTree->FindNodeItem(p->key);
        ASSERT_NE(nullptr, h) << (LPCSTR)p->value.strName;
        EXPECT_EQ(p->key, (DWORD)pTree->GetItemData(h));
    }
    const DWORD dwDeep = NodeIdByName(pDoc, "deep");
    // Searching under A finds deep four levels down. Under B it finds nothing.
    EXPECT_EQ(FindItem(*pTree, "A/A1/A1a/deep"), pTree->FindNodeItem(dwDeep, FindItem(*pTree, "A")));
    EXPECT_EQ(nullptr, pTree->FindNodeItem(dwDeep, FindItem(*pTree, "B")));

    // A deleted branch leaves the index; a new note joins it.
    const DWORD dwA1Now = NodeIdByName(pDoc, "A1");
    pTree->SetContextItem(FindItem(*pTree, "A/A1"));
    // Deleting A1 removes A1, A1a and deep from the index. B1 in the other branch is still found.
    FrameOf(pDoc)->SendMessage(WM_COMMAND, ID_QLCPOPUP_DELETE);
    EXPECT_EQ(nullptr, pTree->FindNodeItem(dwA1Now));
    EXPECT_EQ(nullptr, pTree->FindNodeItem(dwDeep));
    EXPECT_EQ(FindItem(*pTree, "B/B1"), pTree->FindNodeItem(NodeIdByName(pDoc, "B1")));
    pTree->SetContextItem(FindItem(*pTree, "C"));
    FrameOf(pDoc)->SendMessage(WM_COMMAND, ID_QLCPOPUP_NEWNOTE);
    // Cancelling keeps the default name "New Note", and the new item is in the index at once.
    RenameThroughEdit(*pTree, "", TRUE);
    const DWORD dwNew = NodeIdByName(pDoc, "New Note");
    ASSERT_NE(0u, dwNew);
    EXPECT_EQ(FindItem(*pTree, "C/New Note"), pTree->FindNodeItem(dwNew));

    // FALSE closes every folder, and the index still finds the new note.
    pTree->RefreshTree(FALSE);
    for (LPCSTR lpszPath : { "A", "A/A2", "B", "B/B1", "C" })
        EXPECT_FALSE(expanded(lpszPath)) << lpszPath;
    EXPECT_EQ(FindItem(*pTree, "C/New Note"), pTree->FindNodeItem(dwNew));
}

// A cut folder shows the cut images on its item and on everything below it.
TEST_F(NodeTreeTest, ACutFolderShowsItsCutImagesDownToItsPlaceholders)
{
    CNotebookBuilder builder;
    const DWORD dwFolder = builder.Folder("Folder");
    builder.Folder("Empty", dwFolder);
    builder.Note("Inside", dwFolder);
    builder.Note("Outside");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    EXPECT_NE(0u, dwFolder);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    // The whole folder is held as cut.
    HoldAsCut(pDoc, "Folder");
    const int kCut = CQlcTreeCtrl::imageCutOffset;
    EXPECT_EQ(FindItem(*pTree, "Folder"), pTree->GetCutItem());
    EXPECT_EQ(CQlcTreeCtrl::imageFolder + kCut, ImageOf(*pTree, FindItem(*pTree, "Folder")));
    // The cut images reach the inner folder, its placeholder and the note inside.
    EXPECT_EQ(CQlcTreeCtrl::imageFolder + kCut, ImageOf(*pTree, FindItem(*pTree, "Folder/Empty")));
    EXPECT_EQ(CQlcTreeCtrl::imagePlaceholder + kCut, ImageOf(*pTree, FindItem(*pTree, "Folder/Empty/(empty)")));
    EXPECT_EQ(CQlcTreeCtrl::imageNote + kCut, ImageOf(*pTree, FindItem(*pTree, "Folder/Inside")));
    // A node outside the cut folder keeps its plain image.
    EXPECT_EQ(CQlcTreeCtrl::imageNote, ImageOf(*pTree, FindItem(*pTree, "Outside")));
}

// Wine's tree control keeps system keys to itself; the tree passes them on.
TEST_F(NodeTreeTest, AltF4InTheTreeAsksTheMainWindowToClose)
{
    CNotebookBuilder builder;
    builder.Note("Letter");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcTreeCtrl* pTree = FrameOf(pDoc)->GetTreeCtrl();
    pTree->SetFocus();
    MSG msg;
    // Pending WM_SYSCOMMAND messages are drained first, so an old close request cannot pass the
    // check.
    while (::PeekMessageA(&msg, m_pMainFrame->m_hWnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE))
    {
    }
    // Alt+F4 as the keyboard gives it: the system key down with Alt held.
    const LPARAM lKey = 1 | (0x3E << 16) | (1 << 29);
    pTree->SendMessage(WM_SYSKEYDOWN, VK_F4, lKey);
    BOOL bClose = FALSE;
    while (::PeekMessageA(&msg, m_pMainFrame->m_hWnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE))
        bClose |= (msg.wParam & 0xFFF0) == SC_CLOSE;
    EXPECT_TRUE(bClose);
}
