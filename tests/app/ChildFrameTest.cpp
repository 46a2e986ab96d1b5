// The notebook window itself: its panes as the template makes them, the
// commands it keeps disabled until their windows exist, pane focus, the
// window title, the stored child placement, the Tasks bar choice a save
// keeps, the logo of the blank view, and objects embedded in a note.
#include "NotebookWindowSupport.h"

#include "app/CQlcPrompts.h"
#include "app/res/Resource.h"

#include "core/CQlcCntrItem.h"
#include "core/CQlcNode.h"

#include "framework/docview/CMultiDocTemplate.h"
#include "framework/ole/COleClientItem.h"

#include "widgets/GlyphMenuData.h"

#include <ole2.h>

namespace {

// A named fixture so these tests share the notebook-window set-up of NotebookWindowTest under
// their own suite name.
class ChildFrameTest : public NotebookWindowTest
{
};

// A notebook document that can say its Tasks bar was shown.
class CTaskFlagDoc : public CQuillcrestDoc
{
public:
    // Sets the Tasks bar bit in the header flags, so a later save writes the file as one whose
    // Tasks bar was shown.
    void ShowTasksBar() { m_header.dwFileFlags |= QLC_FILEFLAG_TASKBAR; }
};

// A minimal RTF note: one font table entry and one line of text, enough to give the notes real
// content to display.
const char kNoteRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 A note\\par}";

} // namespace

TEST_F(ChildFrameTest, TheTemplateMakesTheSplitterWithTabsAndTheBlankView)
{
    CNotebookBuilder builder;
    builder.Note("Note", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    ASSERT_NE(nullptr, pFrame);
    // The frame registers itself with its document as the document's frame callbacks, so the
    // document can reach the window through that interface.
    EXPECT_EQ(static_cast<IQlcFrameCallbacks*>(pFrame), pDoc->GetFrameCallbacks());
    CSplitterWnd& splitter = pFrame->GetSplitter();
    EXPECT_EQ(1, splitter.GetRowCount());
    EXPECT_EQ(2, splitter.GetColumnCount());
    // The tabs view sits in the left column and the blank view in the right, so no note is shown
    // until one is displayed.
    EXPECT_EQ(pFrame->GetTabsView(), splitter.GetPane(0, 0));
    EXPECT_EQ(pFrame->GetBlankView(), splitter.GetPane(0, 1));
    int cx = 0, cxMin = 0;
    splitter.GetColumnInfo(0, cx, cxMin);
    // The tree column opens 180 pixels wide, whatever the frame's own width.
    EXPECT_EQ(180, cx);
    EXPECT_EQ(pFrame->GetTabsView(), pFrame->GetActiveView());

    CTabCtrl& tabs = pFrame->GetTabsView()->GetTabCtrl();
    EXPECT_EQ(CQlcTabsView::IDC_TABS, tabs.GetDlgCtrlID());
    // The tabs sit at the bottom of the control and never take the focus, so keyboard focus stays
    // on the tree above them.
    EXPECT_NE(0u, tabs.GetStyle() & TCS_BOTTOM);
    EXPECT_NE(0u, tabs.GetStyle() & TCS_FOCUSNEVER);
    ASSERT_EQ(2, tabs.GetItemCount());
    EXPECT_EQ("Main", std::string((LPCSTR)tabs.GetItemText(0)));
    EXPECT_EQ("Bookmarks", std::string((LPCSTR)tabs.GetItemText(1)));
    EXPECT_EQ(0, pFrame->GetTabsView()->GetCurTab());
    EXPECT_TRUE(pFrame->GetTreeCtrl()->IsWindowVisible());
    EXPECT_FALSE(pFrame->GetBookmarkTreeCtrl()->IsWindowVisible());
    // The trees lie over the tab's display area; the strip below them.
    CRect rcTree, rcTabs;
    pFrame->GetTreeCtrl()->GetWindowRect(rcTree);
    tabs.GetWindowRect(rcTabs);
    // The tree's top lies above the tab strip and its bottom below the strip's top, so the tree
    // covers the tab control's upper part and the strip stays visible beneath it.
    EXPECT_LT(rcTree.top, rcTabs.top);
    EXPECT_GT(rcTree.bottom, rcTabs.top);
    EXPECT_EQ("test.qlc", std::string((LPCSTR)pDoc->GetTitle()));
}

TEST_F(ChildFrameTest, CommandsOfWindowsStillToComeAreDisabled)
{
    CNotebookBuilder builder;
    builder.Note("Note", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    // DisplayNode with TRUE and a node id puts that note in the right pane; it returns FALSE on
    // failure, which would stop the test here.
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, NodeIdByName(pDoc, "Note")));
    // Image zoom has no window to act on yet, so its command is reported disabled even with a note
    // shown.
    EXPECT_EQ(0, QueryCommand(pFrame, ID_IMAGE_ZOOM).nEnabled);
    // Check Spelling while a note is on screen only.
    EXPECT_EQ(1, QueryCommand(pFrame, ID_TOOLS_CHECKSPELLING).nEnabled);
    // These tree commands work on the tree alone and are enabled while a note is shown.
    for (UINT nID : { (UINT)ID_TREE_REFRESH, (UINT)ID_TREE_COLLAPSEALL, (UINT)ID_TREE_EXPANDALL,
                      (UINT)ID_TREE_BATCHEXPORT })
        EXPECT_EQ(1, QueryCommand(pFrame, nID).nEnabled) << nID;
    EXPECT_EQ(1, QueryCommand(pFrame, ID_VIEW_MAINTREE).nChecked);
    // FALSE with kNoNode takes the note away and brings back the blank view, which removes the
    // rich edit view altogether.
    ASSERT_TRUE(pFrame->DisplayNode(FALSE, CChildFrame::kNoNode));
    EXPECT_EQ(nullptr, pFrame->GetRichEditView());
    EXPECT_EQ(0, QueryCommand(pFrame, ID_TOOLS_CHECKSPELLING).nEnabled);
}

TEST_F(ChildFrameTest, TabMovesBetweenTheTreeAndTheContentPane)
{
    CNotebookBuilder builder;
    builder.Note("Note", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = pFrame->GetTreeCtrl();
    pTree->SetFocus();
    ASSERT_EQ(pTree->m_hWnd, ::GetFocus());
    // Tab on the tree moves the focus to the right pane; with no note shown that pane is the blank
    // view, and Tab there brings the focus back to the tree.
    PressKey(*pTree, VK_TAB);
    EXPECT_EQ(pFrame->GetBlankView()->m_hWnd, ::GetFocus());
    PressKey(*pFrame->GetBlankView(), VK_TAB);
    EXPECT_EQ(pTree->m_hWnd, ::GetFocus());

    ASSERT_TRUE(pFrame->DisplayNode(TRUE, NodeIdByName(pDoc, "Note")));
    pTree->SetFocus();
    // FocusNextPane moves the active view as well as the focus, so commands routed through the
    // active view follow the pane the user is in.
    pFrame->FocusNextPane();
    EXPECT_EQ(pFrame->GetRichEditView()->m_hWnd, ::GetFocus());
    EXPECT_EQ(pFrame->GetRichEditView(), pFrame->GetActiveView());
    pFrame->FocusNextPane();
    EXPECT_EQ(pTree->m_hWnd, ::GetFocus());
    EXPECT_EQ(pFrame->GetTabsView(), pFrame->GetActiveView());
}

TEST_F(ChildFrameTest, TheTitleNamesTheShownNode)
{
    CNotebookBuilder builder;
    builder.Note("Shown note", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = pFrame->GetTreeCtrl();
    CString strTitle;
    pFrame->GetWindowText(strTitle);
    EXPECT_EQ("test.qlc", std::string((LPCSTR)strTitle));
    // A double-click on a tree item displays that note, and the frame title gains " - <note name>"
    // after the notebook's name.
    DoubleClickItem(*pTree, FindItem(*pTree, "Shown note"));
    pFrame->GetWindowText(strTitle);
    EXPECT_EQ("test.qlc - Shown note", std::string((LPCSTR)strTitle));
    // A double-click on empty tree space displays no node, and the title drops back to the
    // notebook name alone.
    DoubleClickEmptySpace(*pTree);
    pFrame->GetWindowText(strTitle);
    EXPECT_EQ("test.qlc", std::string((LPCSTR)strTitle));
}

TEST_F(ChildFrameTest, AStoredMaximisedPlacementOpensTheNextWindowMaximised)
{
    CNotebookBuilder first;
    first.Note("Note");
    CQuillcrestDoc* pDoc = OpenBuilt(first, "first.qlc");
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    // Closing stores the window's placement.
    pFrame->MoveWindow(10, 10, 333, 262);
    // Cleared first, so the length checked below can only come from the close writing the
    // placement.
    app.m_settings.m_wpLastChildPlacement = WINDOWPLACEMENT();
    pDoc->OnCloseDocument();
    // The stored placement is complete only when its length field equals sizeof(WINDOWPLACEMENT).
    EXPECT_EQ(sizeof(WINDOWPLACEMENT), app.m_settings.m_wpLastChildPlacement.length);
    const RECT rcStored = app.m_settings.m_wpLastChildPlacement.rcNormalPosition;
    EXPECT_EQ(333, rcStored.right - rcStored.left);

    // A normal placement gives the next window its size.
    CNotebookBuilder second;
    second.Note("Note");
    pDoc = OpenBuilt(second, "second.qlc");
    ASSERT_NE(nullptr, pDoc);
    CRect rc;
    FrameOf(pDoc)->GetWindowRect(rc);
    EXPECT_EQ(333, rc.Width());
    EXPECT_EQ(262, rc.Height());
    pDoc->OnCloseDocument();

    // Only the show command of the stored placement is changed; the stored size stays the 333 by
    // 262 written above.
    app.m_settings.m_wpLastChildPlacement.showCmd = SW_SHOWMAXIMIZED;
    CNotebookBuilder third;
    third.Note("Note");
    pDoc = OpenBuilt(third, "third.qlc");
    ASSERT_NE(nullptr, pDoc);
    EXPECT_TRUE(FrameOf(pDoc)->IsZoomed());
}

TEST_F(ChildFrameTest, AMaximisedWindowIsStoredMaximisedHoweverItCloses)
{
    CNotebookBuilder builder;
    builder.Note("Note");
    // Closed alone (File > Close).
    CQuillcrestDoc* pDoc = OpenBuilt(builder, "first.qlc");
    ASSERT_NE(nullptr, pDoc);
    // MDIMaximize maximises through the MDI client, as the window's own button does.
    FrameOf(pDoc)->MDIMaximize();
    ASSERT_TRUE(FrameOf(pDoc)->IsZoomed());
    pDoc->OnCloseDocument();
    PumpMessages();
    EXPECT_EQ((UINT)SW_SHOWMAXIMIZED, app.m_settings.m_wpLastChildPlacement.showCmd);

    // Reopened, it is maximised again; another notebook opens maximised
    // too, and closed while the first is open (whose window the client
    // maximises in its place), it is still stored maximised.
    pDoc = Open(Path("first.qlc"));
    ASSERT_NE(nullptr, pDoc);
    EXPECT_TRUE(FrameOf(pDoc)->IsZoomed());
    CQuillcrestDoc* pSecond = OpenBuilt(builder, "second.qlc");
    ASSERT_NE(nullptr, pSecond);
    pSecond->OnCloseDocument();
    PumpMessages();
    EXPECT_EQ((UINT)SW_SHOWMAXIMIZED, app.m_settings.m_wpLastChildPlacement.showCmd);
    // When the second window closes, the client maximises the remaining window in its place; this
    // must not make the stored state come from a restored window.
    ASSERT_TRUE(FrameOf(pDoc)->IsZoomed());

    // At the end of the program every notebook closes.
    app.m_settings.m_wpLastChildPlacement = WINDOWPLACEMENT();
    app.CloseAllDocuments(FALSE);
    PumpMessages();
    EXPECT_EQ((UINT)SW_SHOWMAXIMIZED, app.m_settings.m_wpLastChildPlacement.showCmd);
}

TEST_F(ChildFrameTest, ANotebookOpenedWhileTheMainWindowGoesToTheTrayTakesItsSizeWhenItComesBack)
{
    // "Start in System Tray" with "Load last used file": the notebook opens
    // before the main window is placed, and the main window goes to the tray.
    TrayRecorder tray;
    // A reference, so the checks further down see whatever closing the notebook writes back into
    // the settings.
    WINDOWPLACEMENT& wp = app.m_settings.m_wpLastChildPlacement;
    wp = WINDOWPLACEMENT();
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    // Worked size: 510 - 10 = 500 wide and 330 - 10 = 320 high, the values checked once the main
    // window is back.
    wp.rcNormalPosition = { 10, 10, 510, 330 };
    // Hidden, as at start-up before the main window has been placed, so the notebook opens into a
    // window that is not yet shown.
    m_pMainFrame->ShowWindow(SW_HIDE);
    CNotebookBuilder builder;
    builder.Note("Note");
    CQuillcrestDoc* pDoc = OpenBuilt(builder, "first.qlc");
    ASSERT_NE(nullptr, pDoc);
    app.m_settings.m_nStartInTray = 1;
    // With m_nStartInTray set to 1, placing the main window sends it to the tray instead of
    // showing it.
    app.PlaceMainWindow(m_pMainFrame);
    ASSERT_TRUE(m_pMainFrame->IsInTray());
    PumpMessages();

    m_pMainFrame->RestoreFromTray();
    PumpMessages();
    CRect rc;
    FrameOf(pDoc)->GetWindowRect(rc);
    EXPECT_EQ(500, rc.Width());
    EXPECT_EQ(320, rc.Height());
    pDoc->OnCloseDocument();
    PumpMessages();
    // The close after the restore stores the 500-pixel width that the window took when it came
    // back.
    EXPECT_EQ(500, wp.rcNormalPosition.right - wp.rcNormalPosition.left);

    // Closed while the main window never came back: the stored size stays.
    m_pMainFrame->SendToTray();
    pDoc = Open(Path("first.qlc"));
    ASSERT_NE(nullptr, pDoc);
    pDoc->OnCloseDocument();
    PumpMessages();
    EXPECT_EQ(500, wp.rcNormalPosition.right - wp.rcNormalPosition.left);
    EXPECT_EQ(320, wp.rcNormalPosition.bottom - wp.rcNormalPosition.top);
    // Brought back so the main window is not left in the tray at the end of the test.
    m_pMainFrame->RestoreFromTray();
}

TEST_F(ChildFrameTest, TheTasksBarChoiceOfTheFileSurvivesASave)
{
    // A notebook saved with its Tasks bar shown opens with it shown and
    // keeps that choice through this program's saves.
    const CString strPath = Path("tasks.qlc");
    {
        // Built and saved in its own scope, so the document is destroyed before the file is opened
        // again through the template.
        CTaskFlagDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        CQlcNode note;
        note.Create(&doc, QLC_NODE_NOTE, "Note", 0);
        doc.ShowTasksBar();
        ASSERT_TRUE(doc.OnSaveDocument(strPath));
    }
    CQuillcrestDoc* pDoc = Open(strPath);
    ASSERT_NE(nullptr, pDoc);
    EXPECT_TRUE(FrameOf(pDoc)->IsTasksBarVisible());
    EXPECT_TRUE(FrameOf(pDoc)->GetTasksBar().IsWindowVisible());
    CQlcNode note(pDoc, NodeIdByName(pDoc, "Note"));
    note.SetName("Renamed");
    // Update(TRUE) writes the renamed node into the document, making the save below write the
    // name.
    note.Update(TRUE);
    ASSERT_TRUE(pDoc->OnSaveDocument(strPath));
    pDoc->OnCloseDocument();

    CQuillcrestDoc check;
    // A plain document reads the file straight from disk with no window; a read result of 1 means
    // the notebook opened.
    ASSERT_TRUE(check.Data_OpenNotebookFile(strPath));
    ASSERT_EQ(1, check.Data_ReadFile());
    // The Tasks bar bit is still set after the program's own save, and the rename shows the save
    // really wrote the file.
    EXPECT_NE(0u, check.GetFileFlags() & QLC_FILEFLAG_TASKBAR);
    EXPECT_NE(0u, NodeIdByName(&check, "Renamed"));
}

TEST_F(ChildFrameTest, ARestoredSmallWindowLeavesTheTreeAndTheNoteUsable)
{
    // A notebook saved with its Tasks bar shown, reopened after a window
    // tiled small was closed last, with the bar's height the user chose.
    const CString strPath = Path("tasks.qlc");
    {
        CTaskFlagDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        CQlcNode note;
        note.Create(&doc, QLC_NODE_NOTE, "Note", 0);
        doc.ShowTasksBar();
        ASSERT_TRUE(doc.OnSaveDocument(strPath));
    }
    // The stored height of the Tasks bar, 230 pixels, is large next to the 270-pixel window opened
    // below.
    app.WriteProfileInt("TasksBar-SCBar-126", "sizeHorzCY", 230);
    WINDOWPLACEMENT& wp = app.m_settings.m_wpLastChildPlacement;
    wp = WINDOWPLACEMENT();
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    // A shown, 500 by 270 placement stands for a window tiled small when it was closed last.
    wp.rcNormalPosition = { 0, 0, 500, 270 };

    CQuillcrestDoc* pDoc = Open(strPath);
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    PumpMessages();
    CRect rcFrame, rcSplitter, rcBar, rcTree;
    pFrame->GetWindowRect(rcFrame);
    EXPECT_EQ(500, rcFrame.Width());
    EXPECT_EQ(270, rcFrame.Height());
    ASSERT_TRUE(pFrame->IsTasksBarVisible());
    pFrame->GetSplitter().GetWindowRect(rcSplitter);
    pFrame->GetTasksBar().GetWindowRect(rcBar);
    pFrame->GetTreeCtrl()->GetWindowRect(rcTree);
    // The splitter keeps at least 100 pixels even though the stored bar height would take most of
    // the window.
    EXPECT_GE(rcSplitter.Height(), 100) << "the tree and the note are squeezed by the Tasks bar";
    EXPECT_GE(rcTree.Height(), 60);
    EXPECT_GE(rcBar.Height(), 32);
    // The splitter ends at the bar's top, with two pixels allowed for borders, so the bar does not
    // cover the tree or the note.
    EXPECT_LE(rcSplitter.bottom, rcBar.top + 2);
    // Lowered for this window only: the height chosen is kept.
    EXPECT_EQ(230, pFrame->GetTasksBarWantedCy());
    pDoc->OnCloseDocument();
    PumpMessages();
    EXPECT_EQ(230u, app.GetProfileInt("TasksBar-SCBar-126", "sizeHorzCY", 0));

    // A window closed tiny comes back large enough to use.
    wp.showCmd = SW_SHOWNORMAL;
    // A stored 120 by 90 window, below the 300 by 240 the reopened window must at least have.
    wp.rcNormalPosition = { 20, 20, 140, 110 };
    pDoc = Open(strPath);
    ASSERT_NE(nullptr, pDoc);
    pFrame = FrameOf(pDoc);
    PumpMessages();
    pFrame->GetWindowRect(rcFrame);
    EXPECT_GE(rcFrame.Width(), 300);
    EXPECT_GE(rcFrame.Height(), 240);
    pFrame->GetSplitter().GetWindowRect(rcSplitter);
    pFrame->GetTasksBar().GetWindowRect(rcBar);
    EXPECT_GE(rcSplitter.Height(), 100);
    EXPECT_GE(rcBar.Height(), 32);

    // Minimised when it was closed: usable once restored.
    pDoc->OnCloseDocument();
    PumpMessages();
    // Stored minimised with a normal 500 by 270 size; the window opens iconic and the layout is
    // checked only after MDIRestore.
    wp.showCmd = SW_SHOWMINIMIZED;
    wp.rcNormalPosition = { 0, 0, 500, 270 };
    pDoc = Open(strPath);
    ASSERT_NE(nullptr, pDoc);
    pFrame = FrameOf(pDoc);
    PumpMessages();
    ASSERT_TRUE(pFrame->IsIconic());
    pFrame->MDIRestore();
    PumpMessages();
    ASSERT_FALSE(pFrame->IsIconic());
    pFrame->GetSplitter().GetWindowRect(rcSplitter);
    EXPECT_GE(rcSplitter.Height(), 100);
    // The stored bar height is set to 200, replacing the 230 written above.
    app.WriteProfileInt("TasksBar-SCBar-126", "sizeHorzCY", 200);
}

TEST_F(ChildFrameTest, TheBlankViewShowsTheDefaultLogoCentred)
{
    PLWinBmp logo;
    // A 40 by 20 bitmap at 32 bits per pixel serves as the default logo.
    logo.Create(40, 20, 32, false);
    app.SetDefaultLogo(&logo);
    CNotebookBuilder builder;
    builder.Note("Note");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CBlankAreaView* pBlank = FrameOf(pDoc)->GetBlankView();
    ASSERT_NE(nullptr, pBlank);
    EXPECT_EQ(&logo, pBlank->GetLogo());
    // Worked case: in a 300 by 200 area the logo rect is 44 by 24 about the centre (150, 100), two
    // pixels beyond the 40 by 20 bitmap on each side.
    EXPECT_EQ(CRect(128, 88, 172, 112), CBlankAreaView::GetLogoRect(CRect(0, 0, 300, 200), &logo));
    // A zero-width area or no logo gives an empty rect, so nothing is drawn.
    EXPECT_TRUE(CBlankAreaView::GetLogoRect(CRect(0, 0, 0, 200), &logo).IsRectEmpty());
    EXPECT_TRUE(CBlankAreaView::GetLogoRect(CRect(0, 0, 300, 200), nullptr).IsRectEmpty());
    pDoc->OnCloseDocument();
    // The default logo is taken away again, as the bitmap is local to this test and goes out of
    // scope at its end.
    app.SetDefaultLogo(nullptr);
}

TEST_F(ChildFrameTest, AnEmbeddedObjectBecomesTheDocumentsSelectedItemAndIsStoredWithTheNote)
{
    CNotebookBuilder builder;
    builder.Note("Note", 0, kNoteRtf);
    builder.Note("Other", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    const DWORD dwNote = NodeIdByName(pDoc, "Note");
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, dwNote));
    CQlcRichEditViewEx* pView = pFrame->GetRichEditView();

    // A static picture object, made and inserted as Insert Object does; the
    // document's item factory gives the program's items.
    CRichEditCtrl& ctrl = pView->GetRichEditCtrl();
    // The caret is put at the start of the note, where the object is inserted.
    ctrl.SetSel(0, 0);
    CRichEditCntrItem* pItem = nullptr;
    // The picture object is 60 by 30; the call returns the HRESULT and, when it succeeded, the new
    // container item.
    const HRESULT hr = InsertStaticPicture(pDoc, pView, 60, 30, &pItem);
    // Some systems cannot make static picture objects; the test then skips, showing the HRESULT in
    // hex.
    if (pItem == nullptr)
        GTEST_SKIP() << "this system makes no static picture objects (0x" << std::hex << hr << ")";
    ASSERT_EQ(S_OK, hr);
    EXPECT_TRUE(pItem->IsKindOf(RUNTIME_CLASS(CQlcCntrItem)));
    EXPECT_EQ(1, pDoc->GetItemCount());
    // Selecting the first character selects the object, which makes it the primary selected item
    // for the rich edit view only.
    ctrl.SetSel(0, 1);
    EXPECT_EQ(pItem, pDoc->GetPrimarySelectedItem(pView));
    EXPECT_EQ(nullptr, pDoc->GetPrimarySelectedItem(pFrame->GetTabsView()));
    // The inserted object marks the rich edit control as modified.
    EXPECT_TRUE(ctrl.GetModify());

    // Stored with the note: the note's RTF carries the picture.
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, NodeIdByName(pDoc, "Other")));
    // Showing another note releases the container items of the first note's view, so the document
    // counts none.
    EXPECT_EQ(0, pDoc->GetItemCount()); // the view's items went with it
    const std::string stored = ReadPayload(pDoc, dwNote);
    // The stored RTF of the first note contains either an object group or a picture group,
    // depending on how the control writes the object.
    EXPECT_TRUE(stored.find("\\object") != std::string::npos || stored.find("\\pict") != std::string::npos)
        << stored.substr(0, 300);
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, dwNote));
    // Displaying the note again reloads the object from the stored RTF into the control.
    EXPECT_EQ(1, pFrame->GetRichEditView()->GetRichEditOle()->GetObjectCount());
}

TEST_F(ChildFrameTest, TheMainWindowsTitleFollowsOneRuleWhateverTheNotebookWindowDoes)
{
    CNotebookBuilder builder;
    builder.Note("Shopping list", 0, kNoteRtf);
    builder.Note("Other", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder, "Sample.qlc");
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = pFrame->GetTreeCtrl();
    // Pumps the input queue before reading, so the main window's title has caught up with the last
    // action.
    auto title = [&]() {
        CUserInput::Pump();
        CString strTitle;
        m_pMainFrame->GetWindowText(strTitle);
        return std::string((LPCSTR)strTitle);
    };
    auto open = [&](LPCSTR lpszNote) { UserClickItem(*pTree, lpszNote, TRUE); };
    // "<program> - <notebook>"; a maximised notebook window's own title is
    // added by the system as " - [<its title>]" to the program's name alone.
    EXPECT_EQ("Varlo Quillcrest - Sample.qlc", title());
    open("Shopping list");
    EXPECT_EQ("Varlo Quillcrest - Sample.qlc", title());
    // When the notebook window is maximised, the system adds its own title in brackets after the
    // program's name.
    pFrame->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_EQ("Varlo Quillcrest - [Sample.qlc - Shopping list]", title());
    open("Other");
    EXPECT_EQ("Varlo Quillcrest - [Sample.qlc - Other]", title());
    pFrame->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_EQ("Varlo Quillcrest - Sample.qlc", title());
    pFrame->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_EQ("Varlo Quillcrest - [Sample.qlc - Other]", title());

    CNotebookBuilder second;
    second.Note("One");
    CQuillcrestDoc* pSecond = OpenBuilt(second, "two.qlc");
    ASSERT_NE(nullptr, pSecond);
    // A notebook opened while the first is maximised opens maximised; it shows no node yet, so its
    // bracket holds just the file name.
    EXPECT_EQ("Varlo Quillcrest - [two.qlc]", title());
    FrameOf(pSecond)->SendMessage(WM_CLOSE);
    // Closing the second window activates the first, still maximised and still showing Other.
    EXPECT_EQ("Varlo Quillcrest - [Sample.qlc - Other]", title());
    pFrame->SendMessage(WM_CLOSE);
    // With no notebook open, the title is the program's name alone.
    EXPECT_EQ("Varlo Quillcrest", title());
}

TEST_F(ChildFrameTest, SaveIsOfferedOnlyForAChangedNotebook)
{
    CNotebookBuilder builder;
    builder.Note("Note", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CToolBar& bar = m_pMainFrame->GetStandardBar();
    auto saveOffered = [&]() {
        // Toolbar buttons are updated on idle, so input is pumped before the button state is read.
        CUserInput::Pump(); // the toolbar follows on idle
        // TB_ISBUTTONENABLED returns nonzero for an enabled button.
        const BOOL bButton = bar.SendMessage(TB_ISBUTTONENABLED, ID_FILE_SAVE) != 0;
        const BOOL bItem = ItemState(OpenMenu(m_pMainFrame, "&File"), ID_FILE_SAVE).bEnabled;
        // The File menu item and the toolbar button must agree about whether Save is offered.
        EXPECT_EQ(bItem, bButton);
        return bItem;
    };
    EXPECT_FALSE(saveOffered());
    // The file dated 1 January 2001: any write would date it now.
    const CString strPath = pDoc->GetPathName();
    SYSTEMTIME stOld = {};
    stOld.wYear = 2001;
    stOld.wMonth = 1;
    stOld.wDay = 1;
    FILETIME ftOld;
    // The old date is turned into a FILETIME, so any write to the file would show as a later
    // last-write time.
    ASSERT_TRUE(::SystemTimeToFileTime(&stOld, &ftOld));
    // FILE_WRITE_ATTRIBUTES is enough to set the file's times without opening its contents for
    // writing.
    HANDLE hFile = ::CreateFileA(strPath, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    EXPECT_TRUE(::SetFileTime(hFile, nullptr, nullptr, &ftOld));
    ::CloseHandle(hFile);

    // Ctrl+S on an unchanged notebook writes nothing.
    CUserInput::Key('S', CUserInput::ctrl);
    WIN32_FILE_ATTRIBUTE_DATA after = {};
    ::GetFileAttributesExA(strPath, GetFileExInfoStandard, &after);
    // CompareFileTime returns 0 only for equal times: the Ctrl+S above did not write the file.
    EXPECT_EQ(0, ::CompareFileTime(&ftOld, &after.ftLastWriteTime));

    // Typing into the note offers it; saving takes the offer back.
    ASSERT_NE(nullptr, OpenNoteAsUser(FrameOf(pDoc), "Note"));
    // Opening the note as a user does not change the notebook, so Save is not yet offered.
    EXPECT_FALSE(saveOffered());
    CUserInput::Type("new ");
    EXPECT_TRUE(saveOffered());
    CUserInput::Key('S', CUserInput::ctrl);
    // The save clears the modified flag, which withdraws the offer on both the button and the menu
    // item.
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_FALSE(saveOffered());
}

TEST_F(ChildFrameTest, ASaveThatFailsWithoutAnErrorOfItsOwnSaysSoOnceWithTheReason)
{
    ASSERT_TRUE(app.m_cryptHandler.Load());
    CQlcPrompts appPrompts;
    QlcSetPrompts(&appPrompts);
    CNotebookBuilder builder;
    builder.Note("Note", 0, kNoteRtf);
    // The notebook is encrypted with the crypt handler's default cipher and hash and the
    // six-character password, so saving it needs the encryption library.
    ASSERT_TRUE(builder.doc.Data_SetFileEncryption(app.m_cryptHandler.m_pfnGetDefaultCipher(), 32,
                                                   app.m_cryptHandler.m_pfnGetDefaultHash(), "secret", 6));
    // The scripted dialogs type the password when the encrypted notebook asks for it on opening.
    CScriptedDialogs passwords(TypePassword("secret"));
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    const std::string before = ReadFileBytes(pDoc->GetPathName());
    // The encryption library is gone, as when it cannot be loaded.
    app.m_cryptHandler.Unload();
    // Messages shown so far are taken and dropped, so only those from the failing save are counted
    // below.
    TakeMessages();

    ASSERT_NE(nullptr, OpenNoteAsUser(FrameOf(pDoc), "Note"));
    CUserInput::Type("more ");
    CUserInput::Key('S', CUserInput::ctrl);

    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    // find returning 0 means the message starts with the warning naming the file.
    EXPECT_EQ(0u, messages[0].find(std::string("Warning, file '") + (LPCSTR)pDoc->GetPathName() +
                                   "' has not been saved.\n\n"))
        << messages[0];
    EXPECT_NE(std::string::npos, messages[0].find("encrypt")) << messages[0];
    EXPECT_TRUE(pDoc->IsModified());
    // The bytes on disk equal those read before the failed save, and the notebook stays modified.
    EXPECT_TRUE(before == ReadFileBytes(pDoc->GetPathName()));
}

namespace {

// The texts the Window menu draws for its notebook entries, in order.
std::vector<std::string> WindowEntries(HMENU hPopup)
{
    std::vector<std::string> entries;
    // GetMenuItemCount returns -1 on failure, in which case the loop does not run.
    const int nCount = ::GetMenuItemCount(hPopup);
    for (int i = 0; i < nCount; i++)
    {
        const UINT nID = ::GetMenuItemID(hPopup, i);
        // IDs below AFX_IDM_FIRST_MDICHILD are the menu's own commands, and (UINT)-1 marks an item
        // that opens a submenu; only window entries are kept.
        if (nID < AFX_IDM_FIRST_MDICHILD || nID == (UINT)-1)
            continue;
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_DATA;
        ::GetMenuItemInfoA(hPopup, (UINT)i, TRUE, &mii);
        // Owner-drawn items show their record's text, others their own.
        if ((mii.fType & MFT_OWNERDRAW) && mii.dwItemData != 0)
        {
            // An owner-drawn item keeps a GlyphMenuData record in its item data, and the record
            // holds the text it draws.
            entries.push_back((LPCSTR)reinterpret_cast<GlyphMenuData*>(mii.dwItemData)->GetAnsiText());
        }
        else
        {
            // Items without a record give their own menu string, looked up by position.
            char szText[MAX_PATH] = "";
            ::GetMenuStringA(hPopup, (UINT)i, szText, sizeof(szText), MF_BYPOSITION);
            entries.push_back(szText);
        }
    }
    return entries;
}

} // namespace

TEST_F(ChildFrameTest, TheWindowMenuNamesEveryNotebookAndItsEntryBringsAMinimisedOneBack)
{
    // The menus as start-up makes them: owner-drawn, the document menu shared.
    POSITION pos = app.GetFirstDocTemplatePosition();
    // The first document template is the notebook template; without one the downcast below is
    // skipped and the assertion fails.
    CDocTemplate* pTemplate = pos != nullptr ? app.GetNextDocTemplate(pos) : nullptr;
    CMultiDocTemplate* pMulti = pTemplate ? DYNAMIC_DOWNCAST(CMultiDocTemplate, pTemplate) : nullptr;
    ASSERT_NE(nullptr, pMulti);
    HMENU hDocumentMenu = m_pMainFrame->LoadDocumentMenu();
    ASSERT_NE(nullptr, hDocumentMenu);
    // The template's previous shared menu is destroyed before it is replaced, unless it is already
    // the menu just loaded.
    if (pMulti->m_hMenuShared != nullptr && pMulti->m_hMenuShared != hDocumentMenu)
        ::DestroyMenu(pMulti->m_hMenuShared);
    pMulti->m_hMenuShared = hDocumentMenu;
    m_pMainFrame->SetDefaultMenu(m_pMainFrame->LoadDefaultMenu());

    CNotebookBuilder first, second;
    first.Note("One");
    second.Note("Two");
    CQuillcrestDoc* pFirst = OpenBuilt(first, "Garden.qlc");
    ASSERT_NE(nullptr, pFirst);
    // The menu looked at once between the two, as a user may.
    ASSERT_NE(nullptr, OpenMenu(m_pMainFrame, "&Window"));
    // WM_MENUSELECT with 0xFFFF as flags and no menu handle tells the frame that the menu has
    // closed.
    m_pMainFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    CQuillcrestDoc* pSecond = OpenBuilt(second, "Kitchen.qlc");
    ASSERT_NE(nullptr, pSecond);
    PumpMessages();

    HMENU hWindow = OpenMenu(m_pMainFrame, "&Window");
    ASSERT_NE(nullptr, hWindow);
    // The MDI client numbers the window entries in opening order with an accelerator prefix.
    EXPECT_EQ((std::vector<std::string>{ "&1 Garden.qlc", "&2 Kitchen.qlc" }), WindowEntries(hWindow));
    m_pMainFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);

    // The first window minimised with its button, then chosen in the menu.
    CChildFrame* pFrame = FrameOf(pFirst);
    ASSERT_NE(nullptr, pFrame);
    pFrame->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    PumpMessages();
    ASSERT_TRUE(pFrame->IsIconic());
    hWindow = OpenMenu(m_pMainFrame, "&Window");
    ASSERT_NE(nullptr, hWindow);
    UINT nEntry = 0;
    for (int i = 0; i < ::GetMenuItemCount(hWindow); i++)
    {
        const UINT nID = ::GetMenuItemID(hWindow, i);
        // An MDI child's control ID equals the command ID of its Window menu entry, which is how
        // the minimised frame's entry is found.
        if (nID != (UINT)-1 && nID >= AFX_IDM_FIRST_MDICHILD && ::GetDlgCtrlID(pFrame->m_hWnd) == (int)nID)
            nEntry = nID;
    }
    ASSERT_NE(0u, nEntry) << "no entry of the minimised window";
    ChooseMenuItem(m_pMainFrame, nEntry);
    PumpMessages();
    EXPECT_FALSE(pFrame->IsIconic());
    // Choosing the entry restores the minimised window and makes it the active MDI child.
    EXPECT_EQ(pFrame, m_pMainFrame->MDIGetActive());
}
