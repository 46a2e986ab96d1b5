// The notebook document in the program's windows: opened by the document
// template into an MDI child frame, which it then asks for its note, its
// Tasks bar and its editor's modified state; closed through the frame; saved
// under a new name through the file prompt; a damaged notebook, which opens
// with a word on what is damaged; and the recent-file command with a wrong
// password, which keeps the entry.
#include "AppTestSupport.h"
#include "NotebookWindowSupport.h"

#include "app/CQlcPrompts.h"
#include "app/res/Resource.h"
#include "app/res/SetPasswordDlgRes.h"

#include "core/CQlcNode.h"
#include "core/CQlcNodeData.h"
#include "core/CQuillcrestDoc.h"
#include "core/IQlcFrameCallbacks.h"

#include "framework/ui/CDialog.h"
#include "framework/docview/CDocManager.h"
#include "framework/ui/CMDIChildWnd.h"
#include "framework/docview/CMultiDocTemplate.h"
#include "framework/docview/CRecentFileList.h"
#include "framework/docview/CView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A child frame that is what the document asks for: it answers and records.
class CLifeChildFrame : public CMDIChildWnd, public IQlcFrameCallbacks
{
    // Lets the document template create this frame from RUNTIME_CLASS(CLifeChildFrame). The
    // matching IMPLEMENT_DYNCREATE below names CMDIChildWnd as its base.
    DECLARE_DYNCREATE(CLifeChildFrame)
public:
    // Counts each time the document reports a finished load. The open tests expect exactly one per
    // open.
    void OnDocumentLoaded() override { s_nLoaded++; }
    // Counts every call and reports failure while s_bNoteSaveFails is set. The first close in the
    // frame test relies on that failure to keep the window open.
    BOOL SaveCurrentNote() override
    {
        s_nNoteSaves++;
        return !s_bNoteSaveFails;
    }
    // Read by the document when it saves. With this TRUE, the save test expects
    // QLC_FILEFLAG_TASKBAR as the file's flags, both after the save and after reopening.
    BOOL IsTasksBarVisible() override { return s_bTasksVisible; }
    // Keeps every title handed over, in order, so tests can compare the last one with the file
    // name after an open or a save under a new name.
    void SetRichEditHostNames(LPCSTR lpszTitle) override { s_hostNames.push_back(lpszTitle); }
    // The document's IsModified is expected to follow this answer without any SetModified call of
    // its own.
    BOOL IsEditorModified() override { return s_bEditorModified; }
    void UpdateTaskItem(DWORD) override {}
    void RefreshTreeNodeItem(DWORD) override {}
    void RedrawBlankArea() override {}

    // The fields are class-wide and outlive each test, so SetUp calls this first. The save test
    // calls it again before reopening, so the counts start from zero.
    static void Reset()
    {
        s_nLoaded = s_nNoteSaves = 0;
        s_bTasksVisible = s_bEditorModified = s_bNoteSaveFails = FALSE;
        s_hostNames.clear();
    }
    // Static because the template, not the test, creates the frame. Tests set and read these
    // without needing the frame object first.
    static int s_nLoaded;
    static int s_nNoteSaves;
    static BOOL s_bTasksVisible;
    static BOOL s_bEditorModified;
    static BOOL s_bNoteSaveFails;
    static std::vector<std::string> s_hostNames;
};

IMPLEMENT_DYNCREATE(CLifeChildFrame, CMDIChildWnd)

int CLifeChildFrame::s_nLoaded = 0;
int CLifeChildFrame::s_nNoteSaves = 0;
BOOL CLifeChildFrame::s_bTasksVisible = FALSE;
BOOL CLifeChildFrame::s_bEditorModified = FALSE;
BOOL CLifeChildFrame::s_bNoteSaveFails = FALSE;
std::vector<std::string> CLifeChildFrame::s_hostNames;

// The file prompt answered with the next name of a list (cancelled when it
// is empty).
class CAnsweringDocManager : public CDocManager
{
public:
    // Counts every prompt, cancelled ones included, and hands out queued names front first, so a
    // test pushes names in the order the prompts will come. With the queue empty it returns FALSE,
    // a cancelled prompt. In the forced-import test the own name goes to the first Save and the
    // rescued name to the second, so the count reaches 2.
    BOOL DoPromptFileName(CString& fileName, UINT, DWORD, BOOL, CDocTemplate*) override
    {
        ++nPrompts;
        if (names.empty())
            return FALSE;
        fileName = names.front();
        names.erase(names.begin());
        return TRUE;
    }
    std::vector<CString> names;
    // Lets tests prove whether a save showed the file prompt, and how often.
    int nPrompts = 0;
};

class DocLifeAppTest : public ::testing::Test
{
protected:
    // The application object is shared by all tests, so each field the fixture replaces on it is
    // put back in TearDown.
    CQlcApp& app = TestApp();
    // Owned by the application once set; TearDown deletes it through app.m_pDocManager.
    CAnsweringDocManager* m_pManager = nullptr;
    char m_szDir[MAX_PATH] = {};

    void SetUp() override
    {
        CLifeChildFrame::Reset();
        // A fatal failure here stops SetUp, and gtest then skips the test body.
        ASSERT_NE(nullptr, MakeMainFrame());
        m_pManager = new CAnsweringDocManager;
        app.m_pDocManager = m_pManager;
        delete app.m_pRecentFileList;
        // A fresh list each test, so entries added by earlier tests cannot shift the entries the
        // MRU commands open.
        app.m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", 4);
        app.m_pDocumentClass = RUNTIME_CLASS(CQuillcrestDoc);

        char szTemp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, szTemp);
        // GetTempPathA returns its path with a trailing backslash, so the format adds no
        // separator. With "C:\Temp\" and process 4242 the folder is "C:\Temp\qlclife-4242".
        wsprintfA(m_szDir, "%sqlclife-%lu", szTemp, ::GetCurrentProcessId());
        ::CreateDirectoryA(m_szDir, nullptr);
    }
    void TearDown() override
    {
        // Documents are closed first, while the doc manager holding their templates and the main
        // frame still exist.
        app.CloseAllDocuments(TRUE);
        DestroyMainFrame();
        delete app.m_pDocManager;
        app.m_pDocManager = nullptr;
        delete app.m_pRecentFileList;
        app.m_pRecentFileList = nullptr;
        // Clears the prompts hook that the password test points at its local CQlcPrompts.
        QlcSetPrompts(nullptr);
        app.m_cryptHandler.Unload();
        // Runs the messages posted during the closes before the next test starts.
        PumpMessages();
        WIN32_FIND_DATAA fd;
        // The pattern also yields "." and "..", on which DeleteFileA just fails. RemoveDirectoryA
        // at the end succeeds only once the folder is empty, so a test that makes a subfolder
        // removes it itself.
        HANDLE h = ::FindFirstFileA((std::string(m_szDir) + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE)
        {
            do
            {
                // The attributes are cleared first so that DeleteFileA can remove the file the
                // save test made read-only.
                const std::string strFile = std::string(m_szDir) + "\\" + fd.cFileName;
                ::SetFileAttributesA(strFile.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileA(strFile.c_str());
            } while (::FindNextFileA(h, &fd));
            ::FindClose(h);
        }
        ::RemoveDirectoryA(m_szDir);
    }
    // Path("framed.qlc") gives "<temp>\qlclife-4242\framed.qlc". The name is not checked.
    CString Path(LPCSTR lpszName) const { return CString(m_szDir) + "\\" + lpszName; }

    // Joins the notebook document with the recording frame and a plain CView. The application
    // takes the template; the pointer is returned for OnlyDocument and for opening an untitled
    // notebook.
    CMultiDocTemplate* AddLifeTemplate()
    {
        CMultiDocTemplate* pTemplate = new CMultiDocTemplate(IDR_QLCTYPE, RUNTIME_CLASS(CQuillcrestDoc),
                                                             RUNTIME_CLASS(CLifeChildFrame), RUNTIME_CLASS(CView));
        app.AddDocTemplate(pTemplate);
        return pTemplate;
    }
    // A notebook file with one note, made by a document of its own.
    void MakeNotebook(LPCSTR lpszPath, LPCSTR lpszPassword = nullptr)
    {
        // The document is local and destroyed on return, so the file is written and released
        // before the test opens it.
        CQuillcrestDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        CQlcNode note;
        note.Create(&doc, QLC_NODE_NOTE, "Note", 0);
        if (lpszPassword != nullptr)
        {
            // Encryption needs the crypto handler loaded, which only the password test does before
            // calling this.
            ASSERT_TRUE(app.m_cryptHandler.IsLoaded());
            ASSERT_TRUE(doc.Data_SetFileEncryption(app.m_cryptHandler.m_pfnGetDefaultCipher(), 32,
                                                   app.m_cryptHandler.m_pfnGetDefaultHash(), lpszPassword,
                                                   (DWORD)strlen(lpszPassword)));
        }
        ASSERT_TRUE(doc.OnSaveDocument(lpszPath));
    }
    // Opens the file for read and write with both shares granted. Any failure to open counts as
    // held.
    static BOOL IsHeld(LPCSTR lpszPath)
    {
        HANDLE h = ::CreateFileA(lpszPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return TRUE;
        ::CloseHandle(h);
        return FALSE;
    }
    // Returns nullptr when the template has no document, or when its first document is not a
    // CQuillcrestDoc. Tests use it to see whether a close removed the document.
    static CQuillcrestDoc* OnlyDocument(CDocTemplate* pTemplate)
    {
        POSITION pos = pTemplate->GetFirstDocPosition();
        return pos ? DYNAMIC_DOWNCAST(CQuillcrestDoc, pTemplate->GetNextDoc(pos)) : nullptr;
    }
};

} // namespace

TEST_F(DocLifeAppTest, TheTemplatesChildFrameIsTheDocumentsFrameUntilItClosesTheDocument)
{
    // Every message box is recorded and answered No, so "Save changes?" lets the close go ahead
    // without saving.
    CRecordingPrompts prompts(IDNO);
    CMultiDocTemplate* pTemplate = AddLifeTemplate();
    const CString strPath = Path("framed.qlc");
    MakeNotebook(strPath);

    CQuillcrestDoc* pDoc = DYNAMIC_DOWNCAST(CQuillcrestDoc, app.OpenDocumentFile(strPath));
    ASSERT_NE(nullptr, pDoc);
    // A good read leaves 1. The password test sees 2 for a wrong password and 0 for a file that is
    // gone.
    EXPECT_EQ(1, QlcApp().GetLastReadResult());
    POSITION pos = pDoc->GetFirstViewPosition();
    ASSERT_NE(nullptr, pos);
    CLifeChildFrame* pFrame = DYNAMIC_DOWNCAST(CLifeChildFrame, pDoc->GetNextView(pos)->GetParentFrame());
    ASSERT_NE(nullptr, pFrame);
    // The cast is needed because, with two bases, the IQlcFrameCallbacks part of the frame has its
    // own address, and that is the address the document keeps.
    EXPECT_EQ(static_cast<IQlcFrameCallbacks*>(pFrame), pDoc->GetFrameCallbacks());
    EXPECT_EQ(1, CLifeChildFrame::s_nLoaded);
    EXPECT_STREQ("framed.qlc", pDoc->GetTitle());
    ASSERT_FALSE(CLifeChildFrame::s_hostNames.empty());
    EXPECT_EQ("framed.qlc", CLifeChildFrame::s_hostNames.back());
    // While open, the notebook keeps its file held.
    EXPECT_TRUE(IsHeld(strPath));

    // A note edited in the frame makes the notebook modified.
    EXPECT_FALSE(pDoc->IsModified());
    // Only the frame's answer changes; nothing is set on the document.
    CLifeChildFrame::s_bEditorModified = TRUE;
    EXPECT_TRUE(pDoc->IsModified());

    // The node clipboard holding this notebook is emptied when it closes.
    app.m_nodeClipboard.bHasContent = TRUE;
    // Fills the node clipboard as if it held node 1. SetHeldDocument is expected to bind it to
    // this document.
    app.m_nodeClipboard.dwNodeId = 1;
    QlcApp().SetHeldDocument(pDoc);
    EXPECT_EQ(pDoc, app.m_nodeClipboard.pDocument);

    // A note that cannot be stored keeps the window open.
    CLifeChildFrame::s_bNoteSaveFails = TRUE;
    // SendMessage runs the close at once; PumpMessages then drains whatever the close posted.
    pFrame->SendMessage(WM_CLOSE);
    PumpMessages();
    // The failed note save shows exactly one warning and no "Save changes?" box.
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_EQ("Warning: Could not verify correct saving of note data.", prompts.boxes[0].text);
    EXPECT_EQ(pDoc, OnlyDocument(pTemplate));
    prompts.boxes.clear();
    // Reset so that the next close must store the note exactly once.
    CLifeChildFrame::s_nNoteSaves = 0;
    CLifeChildFrame::s_bNoteSaveFails = FALSE;

    // Closing the frame stores the note, then asks to save (No).
    pFrame->SendMessage(WM_CLOSE);
    PumpMessages();
    EXPECT_EQ(1, CLifeChildFrame::s_nNoteSaves);
    ASSERT_EQ(1u, prompts.boxes.size());
    // The question names the full path, not the title.
    EXPECT_EQ(std::string("Save changes to ") + (LPCSTR)strPath + "?", prompts.boxes[0].text);
    EXPECT_EQ(nullptr, OnlyDocument(pTemplate));
    EXPECT_FALSE(IsHeld(strPath));
    EXPECT_EQ(nullptr, QlcApp().GetHeldDocument());
    // Closing the document that the clipboard pointed at empties the clipboard.
    EXPECT_FALSE(app.m_nodeClipboard.bHasContent);
}

TEST_F(DocLifeAppTest, ADamagedNotebookOpensInItsWindowAndTheUserIsToldWhatIsDamaged)
{
    CRecordingPrompts prompts;
    AddLifeTemplate();
    const CString strPath = Path("damaged.qlc");
    {
        // Scoped so the document is gone and the file released before the file is opened again for
        // writing.
        CQuillcrestDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        CQlcNode note;
        note.Create(&doc, QLC_NODE_NOTE, "Lost note", 0);
        CQlcNodeData* pData = note.GetDataForWrite(FALSE);
        ASSERT_NE(nullptr, pData);
        // sizeof counts the terminating zero, so "some text" stores 10 bytes, the size checked
        // after reopening.
        const BYTE text[] = "some text";
        pData->Put(text, sizeof(text));
        ASSERT_TRUE(pData->Flush());
        ASSERT_TRUE(doc.OnSaveDocument(strPath));
    }
    // The only node's stored size (its record follows magic and header)
    // now runs past the end of the file.
    HANDLE h = ::CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ::SetFilePointer(h, 36 + 76 + 20, nullptr, FILE_BEGIN);
    // This is the largest positive 32-bit signed value, far past the end of a file this small
    // however the size is read.
    const DWORD dwHuge = 0x7FFFFFFF;
    DWORD dwWritten = 0;
    ::WriteFile(h, &dwHuge, 4, &dwWritten, nullptr);
    ::CloseHandle(h);

    // Despite the damage the open succeeds, with read result 1 and one load callback.
    CQuillcrestDoc* pDoc = DYNAMIC_DOWNCAST(CQuillcrestDoc, app.OpenDocumentFile(strPath));
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(1, QlcApp().GetLastReadResult());
    EXPECT_EQ(1, CLifeChildFrame::s_nLoaded);
    ASSERT_EQ(1u, prompts.boxes.size());
    // A find result of 0 means the text starts with this list of damaged nodes; more text may
    // follow.
    EXPECT_EQ(0u, prompts.boxes[0].text.find("1 node of this notebook is damaged; its contents cannot be read:\n"
                                             "    Lost note\n\n"));
    EXPECT_EQ("Damaged Notebook", prompts.boxes[0].caption);
    // Masks off the button bits so that only the icon is compared.
    EXPECT_EQ((UINT)MB_ICONWARNING, prompts.boxes[0].type & MB_ICONMASK);

    // Saved, the node keeps what the file held of it (here all of its
    // text: only its size was wrong) and nothing is told again.
    EXPECT_TRUE(pDoc->OnSaveDocument(strPath));
    app.CloseAllDocuments(TRUE);
    pDoc = DYNAMIC_DOWNCAST(CQuillcrestDoc, app.OpenDocumentFile(strPath));
    ASSERT_NE(nullptr, pDoc);
    // Still the one box from the first open, so the rewritten file reads as undamaged.
    EXPECT_EQ(1u, prompts.boxes.size());
    CQlcNode note(pDoc, 1);
    EXPECT_STREQ("Lost note", note.GetName());
    EXPECT_TRUE(note.HasData());
    CQlcNodeData* pKept = note.GetDataForRead();
    ASSERT_NE(nullptr, pKept);
    EXPECT_FALSE(pKept->IsDamaged());
    BYTE kept[32] = {};
    // Get returns the byte count: 10, the terminating zero included, so the string compare below
    // stays within the buffer.
    ASSERT_EQ((UINT)sizeof("some text"), pKept->Get(kept, sizeof(kept)));
    EXPECT_STREQ("some text", (const char*)kept);
}

TEST_F(DocLifeAppTest, AFrameThatIsNoNotebookFrameGivesNoFrameCallbacks)
{
    CRecordingPrompts prompts;
    // A plain CMDIChildWnd has no IQlcFrameCallbacks, yet the document is still expected to open,
    // read its one note and show no box.
    CMultiDocTemplate* pTemplate = new CMultiDocTemplate(IDR_QLCTYPE, RUNTIME_CLASS(CQuillcrestDoc),
                                                         RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CView));
    app.AddDocTemplate(pTemplate);
    const CString strPath = Path("plain.qlc");
    MakeNotebook(strPath);
    CQuillcrestDoc* pDoc = DYNAMIC_DOWNCAST(CQuillcrestDoc, app.OpenDocumentFile(strPath));
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(pDoc, OnlyDocument(pTemplate));
    EXPECT_TRUE(pDoc->HasViews());
    EXPECT_EQ(nullptr, pDoc->GetFrameCallbacks());
    EXPECT_EQ(1u, pDoc->GetHeader().dwNodeCount);
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(DocLifeAppTest, SaveOfANewNotebookAsksForANameAndAReadOnlyOneForAnother)
{
    // Yes answers the read-only question further down.
    CRecordingPrompts prompts(IDYES);
    CMultiDocTemplate* pTemplate = AddLifeTemplate();
    // Passing nullptr opens a new untitled notebook through this template.
    CQuillcrestDoc* pDoc = DYNAMIC_DOWNCAST(CQuillcrestDoc, pTemplate->OpenDocumentFile(nullptr));
    ASSERT_NE(nullptr, pDoc);
    CLifeChildFrame::s_bTasksVisible = TRUE;
    CQlcNode folder;
    // Creating a node marks the document modified, so Save has work to do.
    folder.Create(pDoc, QLC_NODE_FOLDER, "Folder", 0);
    ASSERT_TRUE(pDoc->IsModified());

    const CString strFirst = Path("first.qlc");
    // Queued before Save, because an untitled notebook must prompt for a name.
    m_pManager->names.push_back(strFirst);
    EXPECT_TRUE(pDoc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(1, m_pManager->nPrompts);
    EXPECT_STREQ(strFirst, pDoc->GetPathName());
    EXPECT_STREQ("first.qlc", pDoc->GetTitle());
    EXPECT_EQ("first.qlc", CLifeChildFrame::s_hostNames.back());
    // The saved file goes to the front of the recent list.
    EXPECT_EQ(strFirst, (*app.m_pRecentFileList)[0]);
    EXPECT_FALSE(pDoc->IsModified());
    // Save first stores the editor's note through the frame.
    EXPECT_EQ(1, CLifeChildFrame::s_nNoteSaves);
    EXPECT_EQ((DWORD)QLC_FILEFLAG_TASKBAR, pDoc->GetFileFlags());
    EXPECT_TRUE(prompts.boxes.empty());

    // The file turned read-only: Save asks, Yes saves under another name.
    ASSERT_TRUE(::SetFileAttributesA(strFirst, FILE_ATTRIBUTE_READONLY));
    // Marked modified so that Save writes again and meets the read-only file.
    pDoc->SetModified(TRUE);
    const CString strSecond = Path("second.qlc");
    m_pManager->names.push_back(strSecond);
    EXPECT_TRUE(pDoc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_EQ(std::string("The file '") + (LPCSTR)strFirst +
                  "' is read-only and has not been saved.\n\nWould you like to save it to a different location?",
              prompts.boxes[0].text);
    // The whole type is compared, not just the icon, so the Yes/No buttons are checked as well.
    EXPECT_EQ((UINT)(MB_YESNO | MB_ICONQUESTION), prompts.boxes[0].type);
    EXPECT_STREQ(strSecond, pDoc->GetPathName());
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_TRUE(IsHeld(strSecond));
    EXPECT_FALSE(IsHeld(strFirst)) << "the notebook moved to the new file";

    // A cancelled Save As says the file has not been saved.
    EXPECT_TRUE(pDoc->OnCmdMsg(ID_FILE_SAVE_AS, CN_COMMAND, nullptr, nullptr));
    ASSERT_EQ(2u, prompts.boxes.size());
    EXPECT_EQ(std::string("Warning, file '") + (LPCSTR)strSecond + "' has not been saved.", prompts.boxes[1].text);
    EXPECT_EQ((UINT)MB_ICONEXCLAMATION, prompts.boxes[1].type);

    // The saved notebook opens with its Tasks bar flag.
    app.CloseAllDocuments(FALSE);
    PumpMessages();
    // Clears the counts and titles recorded from the closed frame before the reopen.
    CLifeChildFrame::Reset();
    pDoc = DYNAMIC_DOWNCAST(CQuillcrestDoc, app.OpenDocumentFile(strSecond));
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ((DWORD)QLC_FILEFLAG_TASKBAR, pDoc->GetFileFlags());
    // The folder is the only node, because the untitled notebook held none.
    EXPECT_EQ(1u, pDoc->GetHeader().dwNodeCount);
}

TEST_F(DocLifeAppTest, ANotebookWhoseImportWasStoppedByForceIsNeverSavedOverItsFile)
{
    const CString strOwn = Path("own.qlc");
    MakeNotebook(strOwn);
    // Taken before the notebook is opened, so the end can prove the file never changed.
    const std::string before = ReadFileBytes(strOwn);
    ASSERT_FALSE(before.empty());
    AddLifeTemplate();
    CQuillcrestDoc* pDoc = DYNAMIC_DOWNCAST(CQuillcrestDoc, app.OpenDocumentFile(strOwn));
    ASSERT_NE(nullptr, pDoc);
    CQlcNode folder;
    folder.Create(pDoc, QLC_NODE_FOLDER, "Half imported", 0);
    // As after the processing dialog terminated a worker that did not stop.
    pDoc->Data_RecoverFromTerminatedThread(0);
    ASSERT_TRUE(pDoc->IsPossiblyDamaged());

    CRecordingPrompts prompts(IDOK);
    const std::string strWhy = std::string("An import into this notebook was stopped by force, so the notebook may be "
                                           "incomplete or damaged.\n\nTo keep the file '") +
                               (LPCSTR)strOwn + "' as it was, the notebook is not saved over it. Choose a new name to "
                                                "save it to.";
    // Save says why and asks for a name; the same name is refused.
    m_pManager->names.push_back(strOwn);
    EXPECT_TRUE(pDoc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(1, m_pManager->nPrompts);
    // First the reason, then the refusal. No second name is queued, so the save ends there.
    ASSERT_EQ(2u, prompts.boxes.size());
    EXPECT_EQ(strWhy, prompts.boxes[0].text);
    EXPECT_EQ(std::string("The notebook was not saved to '") + (LPCSTR)strOwn +
                  "': an import into it was stopped by force, and it is never saved over the file it was opened "
                  "from. Choose a new name.",
              prompts.boxes[1].text);
    EXPECT_TRUE(pDoc->IsModified());

    // A new name takes the notebook; the file it came from stays as it was.
    const CString strNew = Path("rescued.qlc");
    m_pManager->names.push_back(strNew);
    // The reason is shown again (boxes[2]) before the second prompt, which takes strNew.
    EXPECT_TRUE(pDoc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(2, m_pManager->nPrompts);
    ASSERT_EQ(3u, prompts.boxes.size());
    EXPECT_EQ(strWhy, prompts.boxes[2].text);
    EXPECT_STREQ(strNew, pDoc->GetPathName());
    EXPECT_FALSE(pDoc->IsModified());
    // Byte for byte what MakeNotebook wrote.
    EXPECT_EQ(before, ReadFileBytes(strOwn));
    // Later saves go to the new file without a word.
    pDoc->SetModified(TRUE);
    EXPECT_TRUE(pDoc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(2, m_pManager->nPrompts);
    EXPECT_EQ(3u, prompts.boxes.size());
    EXPECT_FALSE(pDoc->IsModified());
    app.CloseAllDocuments(FALSE);
    PumpMessages();

    // Reopened from the rescued file, it holds the folder; the own file not.
    CQuillcrestDoc rescued;
    // Read straight into a fresh document, not through the template. The 2 nodes are
    // MakeNotebook's note and the folder.
    ASSERT_TRUE(rescued.Data_OpenNotebookFile(strNew));
    ASSERT_EQ(1, rescued.Data_ReadFile());
    EXPECT_EQ(2, rescued.Data_GetNodeCount());
}

TEST_F(DocLifeAppTest, ClosingANotebookKeptFromItsFileAsksForANewNameWhenTheUserSaves)
{
    const CString strOwn = Path("closing.qlc");
    MakeNotebook(strOwn);
    const std::string before = ReadFileBytes(strOwn);
    ASSERT_FALSE(before.empty());
    AddLifeTemplate();
    CQuillcrestDoc* pDoc = DYNAMIC_DOWNCAST(CQuillcrestDoc, app.OpenDocumentFile(strOwn));
    ASSERT_NE(nullptr, pDoc);
    pDoc->Data_RecoverFromTerminatedThread(0);

    // "Save changes?" Yes: the reason, then the name prompt (cancelled
    // here), and the notebook stays open.
    CRecordingPrompts prompts(IDYES);
    // Yes leads to the reason and the name prompt. With no name queued the prompt cancels and
    // SaveModified returns FALSE, which keeps the notebook open.
    EXPECT_FALSE(pDoc->SaveModified());
    EXPECT_EQ(1, m_pManager->nPrompts);
    ASSERT_EQ(2u, prompts.boxes.size());
    EXPECT_NE(std::string::npos, prompts.boxes[1].text.find("stopped by force"));
    // Cleared so the close below asks nothing.
    pDoc->SetModified(FALSE);
    app.CloseAllDocuments(FALSE);
    PumpMessages();
    EXPECT_EQ(before, ReadFileBytes(strOwn));
}

TEST_F(DocLifeAppTest, TheRecentEntryOfANotebookWithAWrongPasswordStays)
{
    CRecordingPrompts prompts;
    ASSERT_TRUE(app.m_cryptHandler.Load());
    CQlcPrompts appPrompts;
    // Installs the application's prompts for this test; TearDown sets the hook back to nullptr.
    QlcSetPrompts(&appPrompts);
    AddLifeTemplate();
    const CString strSecret = Path("secret.qlc");
    MakeNotebook(strSecret, "open sesame");
    // Add puts each entry at the front, so the secret notebook is entry 1 and the missing file is
    // entry 2.
    app.m_pRecentFileList->Add(Path("gone.qlc"));
    app.m_pRecentFileList->Add(strSecret);

    // The password dialog gets the wrong password.
    std::vector<std::string> typed = { "open barley", "open sesame" };
    int nDialogs = 0;
    CScriptedDialogs dialogs([&](CWnd* pDlg) {
        ::SetDlgItemTextA(pDlg->m_hWnd, IDC_PASSWORD_FIRST, typed.at(nDialogs++).c_str());
        ClickButton(pDlg, IDOK);
    });
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_MRU_FILE1, CN_COMMAND, nullptr, nullptr));
    // Only one dialog: a wrong password is not asked for again.
    EXPECT_EQ(1, nDialogs);
    EXPECT_EQ(2, QlcApp().GetLastReadResult());
    EXPECT_EQ(0, app.GetOpenDocumentCount());
    // The entry stays at the front even though the open failed.
    EXPECT_EQ(strSecret, (*app.m_pRecentFileList)[0]);
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_EQ("Incorrect Password - Access Denied", prompts.boxes[0].text);
    EXPECT_FALSE(IsHeld(strSecret));

    // A file that is gone leaves the list.
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_MRU_FILE2, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(0, QlcApp().GetLastReadResult());
    // Only two entries existed, so removing the missing one leaves the second slot empty.
    EXPECT_TRUE((*app.m_pRecentFileList)[1].IsEmpty());
    EXPECT_EQ("Failed to open file", prompts.boxes.back().text);

    // The right password opens it.
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_MRU_FILE1, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(2, nDialogs);
    EXPECT_EQ(1, QlcApp().GetLastReadResult());
    EXPECT_EQ(1, app.GetOpenDocumentCount());
}

TEST_F(DocLifeAppTest, ASaveThatCannotMakeItsFileBesideTheNotebookOffersSaveAsAndSavesThere)
{
    // A folder whose path leaves no room for the names of a save's files,
    // which stands in for a read-only folder: nothing can be made in it.
    const CString strFolder = CString(m_szDir) + "\\" + CString('f', MAX_PATH - 1 - lstrlenA(m_szDir) - 7);
    ASSERT_TRUE(::CreateDirectoryA(strFolder, nullptr));
    const CString strPath = strFolder + "\\n.qlc";
    ASSERT_EQ(MAX_PATH - 1, strPath.GetLength());
    const CString strMade = Path("made.qlc");
    MakeNotebook(strMade);
    // The notebook is made at a short path and copied in, because saving into this folder is
    // exactly what fails.
    ASSERT_TRUE(::CopyFileA(strMade, strPath, FALSE));
    AddLifeTemplate();
    CQuillcrestDoc* pDoc = DYNAMIC_DOWNCAST(CQuillcrestDoc, app.OpenDocumentFile(strPath));
    ASSERT_NE(nullptr, pDoc);
    CQlcNode folder;
    folder.Create(pDoc, QLC_NODE_FOLDER, "Added", 0);
    pDoc->SetModified(TRUE);

    // Save asks whether to save elsewhere; Yes asks for the name and saves.
    CRecordingPrompts prompts(IDYES);
    const CString strNew = Path("elsewhere.qlc");
    m_pManager->names.push_back(strNew);
    // Save cannot write beside the file, so it asks; Yes goes on to the queued name.
    EXPECT_TRUE(pDoc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_EQ(std::string("The file '") + (LPCSTR)strPath +
                  "' has not been saved: no file could be made in its folder to save it in. The folder may be "
                  "read-only.\n\nWould you like to save it to a different location?",
              prompts.boxes[0].text);
    EXPECT_EQ((UINT)(MB_YESNO | MB_ICONQUESTION), prompts.boxes[0].type);
    // Exactly one name prompt, the one that follows Yes.
    EXPECT_EQ(1, m_pManager->nPrompts);
    EXPECT_STREQ(strNew, pDoc->GetPathName());
    EXPECT_FALSE(pDoc->IsModified());
    app.CloseAllDocuments(FALSE);
    PumpMessages();

    CQuillcrestDoc saved;
    ASSERT_TRUE(saved.Data_OpenNotebookFile(strNew));
    ASSERT_EQ(1, saved.Data_ReadFile());
    // The added folder plus MakeNotebook's note.
    EXPECT_EQ(2, saved.Data_GetNodeCount());
    ::DeleteFileA(strPath);
    ::RemoveDirectoryA(strFolder);
}
