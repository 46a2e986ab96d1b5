// Import and export in the program's own windows: files chosen in the open
// dialog imported into a folder of the tree under the processing dialog,
// the notebook exported to a folder by the child frame's Batch Export and a
// node by the tree's Export, and the files compared with the originals.
#include "NotebookWindowSupport.h"

#include "app/CFolderBrowseDlg.h"
#include "app/CQlcPrompts.h"
#include "app/CSetPasswordDlg.h"
#include "app/res/Resource.h"
#include "app/res/SetPasswordDlgRes.h"

#include "core/CQlcNode.h"
#include "core/IQlcPrompts.h"

#include "framework/base/CUiChannel.h"
#include "imaging/PLAnyBmp.h"
#include "imaging/PLDataSink.h"
#include "imaging/PLJPEGEncoder.h"
#include "imaging/PLPNGEncoder.h"
#include "widgets/CFileDialogEx.h"

#include <shlobj.h>

#include <deque>
#include <functional>
#include <memory>

namespace {

// A minimal RTF document that serves both as an imported file and as a note's payload. The tests
// compare exported files with it byte for byte, so an export must write RTF payloads back
// unchanged.
const char kLetterRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear reader\\par}";

// A small picture encoded as PNG or JPEG.
std::string EncodePicture(BOOL bPng)
{
    // Builds a 24 by 16 bitmap at 32 bits per pixel and fills it with a gradient, so the PNG and
    // JPEG bytes are not trivial.
    PLAnyBmp bmp;
    bmp.Create(24, 16, 32, false);
    // Each channel stays below 256 before the cast. At x = 23 and y = 15, red is 207, green is 195
    // and blue is 38; alpha is always 255.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            bmp.GetLineArray32()[y][x] = PLPixel32((uint8_t)(x * 9), (uint8_t)(y * 13), (uint8_t)(x + y), 255);
    // The encoder is chosen at run time and owned by the unique_ptr, so it is freed on every
    // return path.
    std::unique_ptr<PLPicEncoder> pEncoder(bPng ? (PLPicEncoder*)new PLPNGEncoder : new PLJPEGEncoder);
    // The buffer is zero-filled to the size the encoder reports it may need. Afterwards it is cut
    // down to the bytes the sink actually received.
    std::string buf((size_t)pEncoder->GetOutputCapacity(bmp), '\0');
    PLDataSink sink;
    sink.Open("picture", (uint8_t*)&buf[0], (int)buf.size());
    pEncoder->EncodeToSink(&bmp, &sink);
    // Without this resize, the trailing zeros left over from the capacity would make the file
    // differ from what the export writes back.
    buf.resize((size_t)sink.GetDataSize());
    return buf;
}

// Reads a whole file as raw bytes. A file that cannot be opened yields the text "(missing)", so an
// assertion can expect absence with an ordinary string comparison.
std::string ReadFileText(LPCSTR lpszPath)
{
    std::string text;
    HANDLE h = ::CreateFileA(lpszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "(missing)";
    char buf[4096];
    DWORD dw = 0;
    // Reads in 4096-byte chunks. The loop ends when ReadFile fails or reports zero bytes, which is
    // end of file.
    while (::ReadFile(h, buf, sizeof(buf), &dw, nullptr) && dw != 0)
        text.append(buf, dw);
    ::CloseHandle(h);
    return text;
}

// Deletes a folder and everything below it, depth first. Return values are ignored, so a folder
// that does not exist is simply left as it is.
void RemoveTree(const std::string& dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::string entry = dir + "\\" + fd.cFileName;
            // Files are deleted directly. Subfolders recurse, except "." and "..", which would
            // otherwise loop back on the same folder or climb above it.
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                ::DeleteFileA(entry.c_str());
            else if (strcmp(fd.cFileName, ".") != 0 && strcmp(fd.cFileName, "..") != 0)
                RemoveTree(entry);
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryA(dir.c_str());
}

// Answers the common dialogs in turn: a file dialog gets the buffer's
// contents (one path, or a folder and names separated by NULs) and a filter
// entry, the folder browser a folder.
class CDialogAnswers : public IAfxCommonDialogHook
{
public:
    // The previous hook is saved when the object is built and put back when it is destroyed. Hooks
    // therefore nest like a stack and must be destroyed in reverse order of creation.
    CDialogAnswers() : m_pOld(AfxSetCommonDialogHook(this)) {}
    ~CDialogAnswers() override { AfxSetCommonDialogHook(m_pOld); }

    void Add(const std::string& text, DWORD nFilterIndex = 1) { answers.push_back({ text, nFilterIndex }); }

    // Answers are taken from the front of the queue in the order the program opens its dialogs. An
    // empty queue cancels the dialog, which is how a test simulates the user pressing Cancel.
    INT_PTR OnCommonDialog(CCommonDialog* pDialog) override
    {
        if (answers.empty())
            return IDCANCEL;
        const CAnswer answer = answers.front();
        answers.pop_front();
        // A folder browser takes the queued text as its path, even an empty one. Its title is
        // recorded, but nothing is added to filters, so filters and titles do not line up index
        // for index.
        if (CFolderBrowseDlg* pFolder = DYNAMIC_DOWNCAST(CFolderBrowseDlg, pDialog))
        {
            titles.push_back((LPCSTR)pFolder->m_strTitle);
            pFolder->m_strPath = answer.text.c_str();
            return IDOK;
        }
        CFileDialogEx* pFile = DYNAMIC_DOWNCAST(CFileDialogEx, pDialog);
        // The buffer is zeroed and the text copied in, so at least two NUL bytes must remain after
        // it to end a multi-select list. If they cannot, the dialog is cancelled without recording
        // anything.
        if (pFile == nullptr || answer.text.size() + 2 > pFile->m_ofn.nMaxFile)
            return IDCANCEL;
        titles.push_back(pFile->m_ofn.lpstrTitle ? pFile->m_ofn.lpstrTitle : "");
        // The filter pointer is read as a C string, so it stops at the first NUL. Only the first
        // entry's display name is kept.
        filters.push_back(pFile->m_ofn.lpstrFilter ? pFile->m_ofn.lpstrFilter : "");
        // Zeroes all nMaxFile bytes of the ANSI buffer, which leaves the terminating NULs after
        // the copied text.
        memset(pFile->m_ofn.lpstrFile, 0, pFile->m_ofn.nMaxFile);
        memcpy(pFile->m_ofn.lpstrFile, answer.text.data(), answer.text.size());
        pFile->m_ofn.nFilterIndex = answer.nFilterIndex;
        return IDOK;
    }

    struct CAnswer
    {
        std::string text;
        DWORD nFilterIndex;
    };
    // Titles are recorded only for dialogs that were answered. A dialog cancelled because the
    // queue ran out leaves no trace.
    std::deque<CAnswer> answers;
    std::vector<std::string> titles;
    std::vector<std::string> filters;   // the first entry's name

private:
    IAfxCommonDialogHook* m_pOld;
};

// Lets the real folder browser of the system show.
class CRealFolderBrowser : public IAfxCommonDialogHook
{
public:
    CRealFolderBrowser() : m_pOld(AfxSetCommonDialogHook(this)) {}
    ~CRealFolderBrowser() override { AfxSetCommonDialogHook(m_pOld); }
    // Any common dialog other than the folder browser is cancelled. nShown counts how many folder
    // browsers were let through, so a test can check that each export showed exactly one.
    INT_PTR OnCommonDialog(CCommonDialog* pDialog) override
    {
        if (DYNAMIC_DOWNCAST(CFolderBrowseDlg, pDialog) == nullptr)
            return IDCANCEL;
        nShown++;
        return -2;
    }
    int nShown = 0;

private:
    IAfxCommonDialogHook* m_pOld;
};

// Replaces what the folder browser's edit box holds, a key at a time.
void TypeInto(HWND hEdit, const std::string& text)
{
    ::SetFocus(hEdit);
    ::SendMessageA(hEdit, EM_SETSEL, 0, -1);
    ::SendMessageA(hEdit, WM_CHAR, VK_BACK, 1);
    // Select-all followed by a backspace clears the edit box before typing. Casting through BYTE
    // keeps characters above 127 from sign-extending into a huge WPARAM.
    for (char ch : text)
        ::SendMessageA(hEdit, WM_CHAR, (WPARAM)(BYTE)ch, 1);
}

void ClickOn(HWND hButton)
{
    RECT rc;
    ::GetClientRect(hButton, &rc);
    // Clicks the middle of the button's client rectangle. For example, a 75 by 23 button is
    // clicked at (37, 11).
    CUserInput::Click(hButton, POINT{ rc.right / 2, rc.bottom / 2 });
}

class ImportExportTest : public NotebookWindowTest
{
protected:
    void SetUp() override
    {
        NotebookWindowTest::SetUp();
        // The UI channel must exist before any test command runs; TearDown destroys it.
        ASSERT_TRUE(CUiChannel::Create());
        // The converters the program has without any installed.
        app.m_textConverters.LoadConverters(HKEY_CURRENT_USER, "Software\\Quillcrest Tests\\No Converters");
        // The output folder sits beside the test folder rather than inside it, for example
        // "C:\t\run1-out" for "C:\t\run1". That is why TearDown removes it on its own.
        m_strOut = std::string(m_szDir) + "-out";
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: output first, then the channel, then the
        // base fixture.
        RemoveTree(m_strOut);
        CUiChannel::Destroy();
        NotebookWindowTest::TearDown();
    }

    // Sends the command the way a menu item would, with notification code 0 and no control handle.
    // SendMessage returns only after the handler and any modal dialogs it ran have finished, so
    // the next line sees the results.
    void Command(CWnd* pWnd, UINT nID) { pWnd->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0); }

    std::string m_strOut;
};

// Collects the display names of a tree item's direct children in sibling order. A comparison
// therefore checks order as well as membership.
std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM hParent)
{
    std::vector<std::string> names;
    for (HTREEITEM h = tree.GetChildItem(hParent); h != nullptr; h = tree.GetNextSiblingItem(h))
        names.push_back((LPCSTR)tree.GetItemText(h));
    return names;
}

} // namespace

TEST_F(ImportExportTest, FilesImportedIntoAFolderComeBackOutOfItUnchanged)
{
    // The notebook holds an empty folder "Imports" and a top-level note "Readme" with the RTF
    // payload.
    CNotebookBuilder builder;
    builder.Folder("Imports");
    builder.Note("Readme", 0, kLetterRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    // The encoded bytes are kept so the exported files can be compared with exactly what was
    // imported.
    const std::string png = EncodePicture(TRUE);
    const std::string jpeg = EncodePicture(FALSE);
    MakeFile("letter.rtf", kLetterRtf);
    MakeFile("photo.png", png);
    MakeFile("scan.jpg", jpeg);

    // Import > Image(s)... on the folder: the batch import decides by file.
    CDialogAnswers dialogs;
    // One answer carries all three names in the multi-select form, for the single open dialog the
    // import shows.
    dialogs.Add(Selection({ "letter.rtf", "photo.png", "scan.jpg" }));
    std::vector<std::string> shown;
    // Records the class of every dialog the program shows. The import must show only its
    // processing dialog.
    CScriptedDialogs hook([&](CWnd* pDlg) { shown.push_back(pDlg->GetRuntimeClass()->m_lpszClassName); });
    pTree->SetContextItem(FindItem(*pTree, "Imports"));
    Command(pTree, ID_QLCPOPUP_IMPORTIMAGES);
    EXPECT_EQ((std::vector<std::string>{ "Add Image(s)" }), dialogs.titles);
    EXPECT_EQ("All Supported Files", dialogs.filters[0]);
    EXPECT_EQ((std::vector<std::string>{ "CProcessingDlg" }), shown);

    pTree->ExpandAll();
    // The imported nodes are named after their files without extensions, in the order they were
    // selected.
    EXPECT_EQ((std::vector<std::string>{ "letter", "photo", "scan" }), Children(*pTree, FindItem(*pTree, "Imports")));
    const DWORD dwFolder = NodeIdByName(pDoc, "Imports");
    const DWORD dwLetter = NodeIdByName(pDoc, "letter");
    // The RTF file became a note even though the command was Import Images: the batch import chose
    // the node type from each file.
    EXPECT_EQ(QLC_NODE_NOTE, CQlcNode(pDoc, dwLetter).GetType());
    EXPECT_EQ(QLC_NODE_IMAGE, CQlcNode(pDoc, NodeIdByName(pDoc, "photo")).GetType());
    EXPECT_EQ(QLC_NODE_IMAGE, CQlcNode(pDoc, NodeIdByName(pDoc, "scan")).GetType());
    for (const char* name : { "letter", "photo", "scan" })
        EXPECT_EQ(dwFolder, CQlcNode(pDoc, NodeIdByName(pDoc, name)).GetParentId()) << name;
    EXPECT_TRUE(pDoc->GetModifiedFlag());

    // Tree > Batch Export into a folder the browser gives.
    EXPECT_EQ(1, QueryCommand(pFrame, ID_TREE_BATCHEXPORT).nEnabled);
    // Queued only now, because the earlier answer was already used by the open dialog. This one
    // goes to the Batch Export's folder browser.
    dialogs.Add(m_strOut);
    Command(pFrame, ID_TREE_BATCHEXPORT);
    EXPECT_EQ("Select the export destination:", dialogs.titles.back());
    // Folders become subfolders and each node gets the extension of its type, so letter lands at
    // Imports\letter.rtf and Readme at the top of the output.
    EXPECT_EQ(kLetterRtf, ReadFileText((m_strOut + "\\Imports\\letter.rtf").c_str()));
    EXPECT_EQ(png, ReadFileText((m_strOut + "\\Imports\\photo.png").c_str()));
    EXPECT_EQ(jpeg, ReadFileText((m_strOut + "\\Imports\\scan.jpg").c_str()));
    EXPECT_EQ(kLetterRtf, ReadFileText((m_strOut + "\\Readme.rtf").c_str()));

    // The tree's Export of one node to a file the save dialog gives.
    dialogs.Add(m_strOut + "\\single.rtf");
    pTree->SetContextItem(FindItem(*pTree, "Imports/letter"));
    Command(pTree, ID_QLCPOPUP_EXPORT);
    EXPECT_EQ("Export", dialogs.titles.back());
    // filters.back() is the first entry's name of this latest file dialog, not of the earlier open
    // dialog.
    EXPECT_EQ("Rich Text Format (*.rtf)", dialogs.filters.back());
    EXPECT_EQ(kLetterRtf, ReadFileText((m_strOut + "\\single.rtf").c_str()));
    // Three dialogs were recorded in all. Only one came from the import, so the two exports showed
    // two between them.
    EXPECT_EQ(3u, shown.size());
    // No message boxes were raised at any step.
    EXPECT_TRUE(TakeMessages().empty());
    // Clears the modified flag that the import set.
    pDoc->SetModified(FALSE);
}

TEST_F(ImportExportTest, NotesGoIntoTheContextFolderOrBesideTheContextNode)
{
    CNotebookBuilder builder;
    builder.Note("inside", builder.Folder("Folder"));
    builder.Note("top");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // Ids are given anew when a notebook is written.
    const DWORD dwFolder = NodeIdByName(pDoc, "Folder");
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    MakeFile("plain.txt", "just text");
    MakeFile("other.text", "more text");
    MakeFile("loose.txt", "loose");

    CDialogAnswers dialogs;
    // Both .txt and .text files are accepted as notes.
    dialogs.Add(Selection({ "plain.txt", "other.text" }));
    pTree->ExpandAll();
    // The context item is a note inside Folder, so the new notes must go into that note's parent
    // folder, dwFolder.
    pTree->SetContextItem(FindItem(*pTree, "Folder/inside"));
    Command(pTree, ID_QLCPOPUP_IMPORTNOTES);
    EXPECT_EQ("Import", dialogs.titles.back());
    EXPECT_EQ("All Supported File Types", dialogs.filters.back());
    for (const char* name : { "plain", "other" })
    {
        CQlcNode node(pDoc, NodeIdByName(pDoc, name));
        EXPECT_EQ(QLC_NODE_NOTE, node.GetType()) << name;
        EXPECT_EQ(dwFolder, node.GetParentId()) << name;
    }
    // The payload is searched rather than compared, since the import wraps the plain text into the
    // note's own format.
    EXPECT_NE(std::string::npos, ReadPayload(pDoc, NodeIdByName(pDoc, "other")).find("more text"));

    // Without a context item: the top level.
    dialogs.Add(Selection({ "loose.txt" }));
    // With no context item, the import's parent id is 0, which is the top level.
    pTree->SetContextItem(nullptr);
    Command(pTree, ID_QLCPOPUP_IMPORTNOTES);
    EXPECT_EQ(0u, CQlcNode(pDoc, NodeIdByName(pDoc, "loose")).GetParentId());
    EXPECT_NE(nullptr, FindItem(*pTree, "loose"));

    // A cancelled dialog imports nothing.
    const INT_PTR nBefore = pDoc->Data_GetNodeCount();
    Command(pTree, ID_QLCPOPUP_IMPORTNOTES);
    EXPECT_EQ(nBefore, pDoc->Data_GetNodeCount());

    // Foreign data and HTML go beside the context item, through the
    // dialog's own worker.
    MakeFile("blob.bin", "binary");
    MakeFile("page.htm", "<html></html>");
    // Two answers are queued in the order the two commands will open their dialogs.
    dialogs.Add(Selection({ "blob.bin" }));
    dialogs.Add(Selection({ "page.htm" }));
    pTree->SetContextItem(FindItem(*pTree, "Folder/inside"));
    Command(pTree, ID_QLCPOPUP_IMPORTFOREIGNDATA);
    // The context item is set again because each command clears it when done, as the check after
    // the imports confirms.
    pTree->SetContextItem(FindItem(*pTree, "Folder/inside"));
    Command(pTree, ID_QLCPOPUP_IMPORTHTML);
    EXPECT_EQ((std::vector<std::string>{ "Add Foreign Data File(s)", "Add Html File(s)" }),
              std::vector<std::string>(dialogs.titles.end() - 2, dialogs.titles.end()));
    EXPECT_EQ(QLC_NODE_FOREIGN, CQlcNode(pDoc, NodeIdByName(pDoc, "blob")).GetType());
    EXPECT_EQ(QLC_NODE_HTML, CQlcNode(pDoc, NodeIdByName(pDoc, "page")).GetType());
    // The HTML node went beside the context note, into its parent folder.
    EXPECT_EQ(dwFolder, CQlcNode(pDoc, NodeIdByName(pDoc, "page")).GetParentId());
    EXPECT_NE(nullptr, FindItem(*pTree, "Folder/page"));
    EXPECT_EQ(nullptr, pTree->GetContextItem());
    EXPECT_TRUE(TakeMessages().empty());
    pDoc->SetModified(FALSE);
}

TEST_F(ImportExportTest, AnEncryptedNodeIsUnlockedByTheInterfaceThreadDuringTheBatchExport)
{
    // The crypto handler must load, or the encrypted note could not be built or read.
    ASSERT_TRUE(app.m_cryptHandler.Load());
    CNotebookBuilder builder;
    const DWORD dwSecret = builder.Note("secret", 0, kLetterRtf);
    builder.Encrypt(dwSecret, "opensesame");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CQlcPrompts prompts;
    // Installs the prompts object so the core's password requests become dialogs. It is removed
    // again before the object goes out of scope.
    QlcSetPrompts(&prompts);

    std::vector<DWORD> threads;
    // Only password dialogs are handled. Each one records the thread it ran on, types the password
    // and presses OK.
    CScriptedDialogs hook([&](CWnd* pDlg) {
        if (DYNAMIC_DOWNCAST(CSetPasswordDlg, pDlg) == nullptr)
            return;
        threads.push_back(::GetCurrentThreadId());
        ::SetDlgItemTextA(pDlg->m_hWnd, IDC_PASSWORD_FIRST, "opensesame");
        ClickButton(pDlg, IDOK);
    });
    CDialogAnswers dialogs;
    dialogs.Add(m_strOut);
    Command(FrameOf(pDoc), ID_TREE_BATCHEXPORT);
    QlcSetPrompts(nullptr);

    // Exactly one password dialog appeared, and it ran on the test's own thread, which runs the
    // interface.
    EXPECT_EQ((std::vector<DWORD>{ ::GetCurrentThreadId() }), threads);
    EXPECT_EQ(kLetterRtf, ReadFileText((m_strOut + "\\secret.rtf").c_str()));
    // After the export, the node holds no password, so the unlock done for the export is not left
    // behind on the node.
    EXPECT_FALSE(CQlcNode(pDoc, NodeIdByName(pDoc, "secret")).HasPassword());
    EXPECT_TRUE(TakeMessages().empty());
}

namespace {

// Answers the save dialog with a path after running what the user does
// while it is up.
class CSaveDialogDuring : public IAfxCommonDialogHook
{
public:
    CSaveDialogDuring(const std::string& strPath, std::function<void()> during)
        : m_strPath(strPath), m_during(std::move(during)), m_pOld(AfxSetCommonDialogHook(this))
    {
    }
    ~CSaveDialogDuring() override { AfxSetCommonDialogHook(m_pOld); }
    INT_PTR OnCommonDialog(CCommonDialog* pDialog) override
    {
        // Dialogs other than file dialogs are cancelled. The user action runs first, while the
        // caller is still blocked inside the dialog.
        CFileDialogEx* pFile = DYNAMIC_DOWNCAST(CFileDialogEx, pDialog);
        if (pFile == nullptr)
            return IDCANCEL;
        m_during();
        // lstrcpynA truncates to nMaxFile characters including the terminating NUL.
        lstrcpynA(pFile->m_ofn.lpstrFile, m_strPath.c_str(), (int)pFile->m_ofn.nMaxFile);
        return IDOK;
    }

private:
    std::string m_strPath;
    std::function<void()> m_during;
    IAfxCommonDialogHook* m_pOld;
};

// Answers message boxes, running what the user does while one is up.
class CMessageBoxDuring : public IAfxPromptHook
{
public:
    explicit CMessageBoxDuring(std::function<int(const std::string&)> answer)
        : m_answer(std::move(answer)), m_pOld(AfxSetPromptHook(this))
    {
    }
    ~CMessageBoxDuring() override { AfxSetPromptHook(m_pOld); }
    int OnMessageBox(HWND, LPCSTR lpszText, LPCSTR, UINT) override
    {
        // A null text is recorded as empty, so the answer callback always receives a string.
        texts.push_back(lpszText != nullptr ? lpszText : "");
        return m_answer(texts.back());
    }
    std::vector<std::string> texts;

private:
    std::function<int(const std::string&)> m_answer;
    IAfxPromptHook* m_pOld;
};

} // namespace

// The user may open a note from Find in Nodes while an export of it shows
// its dialogs: the password the export was given must not be taken from
// the note shown, or saving it would encipher it under an empty password.
TEST_F(ImportExportTest, ANoteOpenedWhileItIsExportedIsSavedUnderItsOwnPassword)
{
    ASSERT_TRUE(app.m_cryptHandler.Load());
    CNotebookBuilder builder;
    const DWORD dwSecret = builder.Note("secret", 0, kLetterRtf);
    builder.Encrypt(dwSecret, "opensesame");
    builder.Note("other", 0, SimpleRtf("Other").c_str());
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    CQlcTreeCtrl* pTree = TreeOf(pDoc);
    const DWORD dwId = NodeIdByName(pDoc, "secret");
    const DWORD dwOther = NodeIdByName(pDoc, "other");
    CQlcPrompts prompts;
    QlcSetPrompts(&prompts);
    // Counts every password dialog, including the ones cancelled because the note no longer takes
    // its password.
    int nPasswords = 0;
    CScriptedDialogs passwords([&](CWnd* pDlg) {
        if (DYNAMIC_DOWNCAST(CSetPasswordDlg, pDlg) == nullptr)
            return;
        ++nPasswords;
        // A note no longer under its password would refuse it for ever.
        if (!CQlcNode(pDoc, dwId).CheckPassword("opensesame"))
        {
            ClickButton(pDlg, IDCANCEL);
            return;
        }
        ::SetDlgItemTextA(pDlg->m_hWnd, IDC_PASSWORD_FIRST, "opensesame");
        ClickButton(pDlg, IDOK);
    });
    // What the user types into the note shown, stored as leaving it does;
    // then the note must open with its password and hold the text.
    const auto editAndCheck = [&](LPCSTR lpszWords) {
        ASSERT_EQ(dwId, pFrame->GetShownNodeId());
        ASSERT_NE(nullptr, pFrame->GetRichEditView());
        CRichEditCtrl& ctrl = pFrame->GetRichEditView()->GetRichEditCtrl();
        ctrl.SetSel(0, 0);
        ctrl.ReplaceSel(lpszWords, TRUE);
        ctrl.SetModify(TRUE);
        EXPECT_TRUE(CQlcNode(pDoc, dwId).HasPassword()) << "the note shown has lost its password";
        EXPECT_TRUE(pFrame->SaveCurrentNote());
        pFrame->GotoNode(dwOther, TRUE);
        EXPECT_FALSE(CQlcNode(pDoc, dwId).HasPassword());
        EXPECT_TRUE(CQlcNode(pDoc, dwId).CheckPassword("opensesame"));
        EXPECT_FALSE(CQlcNode(pDoc, dwId).CheckPassword(""));
        // The payload is unlocked only long enough to read it. It is then locked again, so the
        // next stage starts from the same state.
        CQlcNode(pDoc, dwId).SetPassword(TRUE, "opensesame");
        EXPECT_NE(std::string::npos, ReadPayload(pDoc, dwId).find(lpszWords));
        CQlcNode(pDoc, dwId).SetPassword(FALSE, "");
    };

    // The tree's Export: the note is opened during the save dialog.
    {
        // The note is opened while the export waits on the save dialog. The hook is scoped so that
        // it is restored before the checks.
        CSaveDialogDuring dialog(m_strOut + "-single.rtf", [&]() { pFrame->GotoNode(dwId, TRUE); });
        pTree->SetContextItem(FindItem(*pTree, "secret"));
        Command(pTree, ID_QLCPOPUP_EXPORT);
    }
    EXPECT_EQ(2, nPasswords); // the export's, then the note's
    EXPECT_EQ(kLetterRtf, ReadFileText((m_strOut + "-single.rtf").c_str()));
    ::DeleteFileA((m_strOut + "-single.rtf").c_str());
    editAndCheck("Single ");

    // Batch Export: the note is opened while the export asks whether to
    // replace its file.
    ASSERT_TRUE(::CreateDirectoryA(m_strOut.c_str(), nullptr));
    MakeFile("older.rtf", "older");
    ASSERT_TRUE(::CopyFileA(Path("older.rtf"), (m_strOut + "\\secret.rtf").c_str(), FALSE));
    {
        // Only the overwrite question opens the note and answers Yes. Any other message box is
        // cancelled.
        CMessageBoxDuring boxes([&](const std::string& strText) {
            if (strText.find("already exists") == std::string::npos)
                return IDCANCEL;
            pFrame->GotoNode(dwId, TRUE);
            return IDYES;
        });
        CDialogAnswers dialogs;
        dialogs.Add(m_strOut);
        Command(pFrame, ID_TREE_BATCHEXPORT);
        EXPECT_EQ((std::vector<std::string>{ m_strOut + "\\secret.rtf already exists. Overwrite?" }), boxes.texts);
    }
    // Two more password dialogs: one for the export and one for opening the note.
    EXPECT_EQ(4, nPasswords);
    // The file holds the text saved in the first stage, so Yes replaced the older file with the
    // note's current content.
    EXPECT_NE(std::string::npos, ReadFileText((m_strOut + "\\secret.rtf").c_str()).find("Single "));
    editAndCheck("Batch ");
    QlcSetPrompts(nullptr);
    EXPECT_TRUE(TakeMessages().empty());
    pDoc->SetModified(FALSE);
}

TEST_F(ImportExportTest, AFolderWithoutAPathIsRefusedAndCancelDoesNothing)
{
    CNotebookBuilder builder;
    builder.Note("note", 0, kLetterRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CDialogAnswers dialogs;
    // An empty path is queued for the folder browser. The export refuses it with a plain OK box
    // and no icon.
    dialogs.Add("");
    Command(FrameOf(pDoc), ID_TREE_BATCHEXPORT);
    ASSERT_EQ(1u, m_pPrompts->boxes.size());
    EXPECT_EQ((UINT)MB_OK, m_pPrompts->boxes[0].type); // no icon
    EXPECT_EQ((std::vector<std::string>{ "Invalid export destination selected.\n\nPlease try again." }), TakeMessages());
    // The queue is now empty, so this browser is cancelled. That produces no message and creates
    // no folder.
    Command(FrameOf(pDoc), ID_TREE_BATCHEXPORT);
    EXPECT_TRUE(TakeMessages().empty());
    // Neither attempt created the output folder.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(m_strOut.c_str()));
}

namespace {

// Records what the save dialog was set up with and answers it.
class CSaveDialogRecord : public IAfxCommonDialogHook
{
public:
    CSaveDialogRecord() : m_pOld(AfxSetCommonDialogHook(this)) {}
    ~CSaveDialogRecord() override { AfxSetCommonDialogHook(m_pOld); }
    // Every common dialog is counted, even one that is not a file dialog. The file dialog's setup
    // is recorded before it is answered.
    INT_PTR OnCommonDialog(CCommonDialog* pDialog) override
    {
        ++nShown;
        CFileDialogEx* pFile = DYNAMIC_DOWNCAST(CFileDialogEx, pDialog);
        if (pFile == nullptr)
            return IDCANCEL;
        const OPENFILENAMEA& ofn = pFile->m_ofn;
        bOpen = pFile->m_bOpenFileDialog;
        dwFlags = ofn.Flags;
        nMaxFile = ofn.nMaxFile;
        title = ofn.lpstrTitle ? ofn.lpstrTitle : "(none)";
        initialName = ofn.lpstrFile;
        defExt = ofn.lpstrDefExt ? ofn.lpstrDefExt : "(none)";
        filters.clear();
        // The filter is a list of NUL-terminated strings ending in an empty one. For example,
        // "A\0*.a\0\0" yields "A" and "*.a".
        for (LPCSTR p = ofn.lpstrFilter; p != nullptr && *p != '\0'; p += strlen(p) + 1)
            filters.push_back(p);
        // Even a cancelled dialog has its setup recorded first.
        if (answer.empty())
            return IDCANCEL;
        lstrcpynA(pFile->m_ofn.lpstrFile, answer.c_str(), (int)ofn.nMaxFile);
        pFile->m_ofn.nFilterIndex = nFilterIndex;
        return IDOK;
    }

    std::string answer;         // empty: Cancel
    DWORD nFilterIndex = 1;
    int nShown = 0;
    BOOL bOpen = TRUE;
    DWORD dwFlags = 0;
    DWORD nMaxFile = 0;
    std::string title, initialName, defExt;
    std::vector<std::string> filters;

private:
    IAfxCommonDialogHook* m_pOld;
};

} // namespace

// The notebook core asks for an export's file through the application: a
// save dialog that asks before a file is replaced, with the node's name in
// a buffer of 1024 bytes and the types given either way.
TEST_F(ImportExportTest, TheExportFileIsChosenInASaveDialogThatAsksBeforeReplacing)
{
    CSaveDialogRecord dialog;
    dialog.answer = std::string(m_szDir) + "\\chosen.tif";
    // Index 3 chooses the TIFF pair, and the test checks that the same index comes back.
    dialog.nFilterIndex = 3;
    QLCEXPORTFILE file;
    file.strTitle = "Export";
    file.strFileName = "holiday";
    file.strFilter = "JPEG (*.jpg)|*.JPG|PNG (*.png)|*.PNG|TIFF (*.tif)|*.TIF||";
    EXPECT_TRUE(app.ChooseExportFile(file));
    EXPECT_EQ(1, dialog.nShown);
    EXPECT_FALSE(dialog.bOpen);
    // Only these four flags are masked and checked: hide read-only and overwrite prompt must be
    // set, while multi-select and file-must-exist must be clear.
    EXPECT_EQ((DWORD)(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
              dialog.dwFlags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST));
    EXPECT_EQ(1024u, dialog.nMaxFile);
    EXPECT_EQ("Export", dialog.title);
    EXPECT_EQ("holiday", dialog.initialName);
    EXPECT_EQ("(none)", dialog.defExt);
    // The '|'-separated filter arrives as NUL-separated pairs. The closing "||" ends the list, so
    // it adds no empty entry.
    EXPECT_EQ((std::vector<std::string>{ "JPEG (*.jpg)", "*.JPG", "PNG (*.png)", "*.PNG", "TIFF (*.tif)", "*.TIF" }),
              dialog.filters);
    EXPECT_EQ(dialog.answer, std::string((LPCSTR)file.strPath));
    EXPECT_EQ(3u, file.nFilterIndex);

    // The converters' block of types is shown as it is, with the default
    // extension.
    const char kBlock[] = "Rich Text Format (*.rtf)\0*.rtf\0Plain Text (*.txt)\0*.txt\0";
    QLCEXPORTFILE note;
    note.strTitle = "Export";
    note.strFileName = "letter";
    note.lpszDefExt = "rtf";
    // When a block is given, the '|' filter is not used, as the recorded filters show.
    note.strFilter = "ignored|*.x||";
    note.lpszFilterBlock = kBlock;
    dialog.answer = std::string(m_szDir) + "\\letter.rtf";
    dialog.nFilterIndex = 1;
    EXPECT_TRUE(app.ChooseExportFile(note));
    EXPECT_EQ("rtf", dialog.defExt);
    EXPECT_EQ((std::vector<std::string>{ "Rich Text Format (*.rtf)", "*.rtf", "Plain Text (*.txt)", "*.txt" }),
              dialog.filters);
    EXPECT_EQ(dialog.answer, std::string((LPCSTR)note.strPath));

    // Cancel: nothing chosen.
    dialog.answer.clear();
    QLCEXPORTFILE cancelled;
    cancelled.strFilter = "All Files (*.*)|*.*||";
    EXPECT_FALSE(app.ChooseExportFile(cancelled));
    // The third dialog was shown even though it was cancelled, and no path was filled in.
    EXPECT_EQ(3, dialog.nShown);
    EXPECT_TRUE(cancelled.strPath.IsEmpty());
}

TEST_F(ImportExportTest, TheBatchExportWritesIntoTheFolderTypedInTheBrowserOrChosenInItsListAndNowhereElse)
{
    CNotebookBuilder builder;
    builder.Note("Letter", 0, kLetterRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    ASSERT_TRUE(::CreateDirectoryA(m_strOut.c_str(), nullptr));
    // The subfolder name contains a space, so the typed path must be taken whole.
    const std::string strTyped = m_strOut + "\\typed here";
    ASSERT_TRUE(::CreateDirectoryA(strTyped.c_str(), nullptr));
    // This path is never created; typing it must be refused.
    const std::string strMissing = m_strOut + "\\not made";

    CRealFolderBrowser browser;
    BOOL bOpenAfterRefusal = FALSE;
    std::string strEditAfterRefusal;
    {
        // Runs when a window titled "Browse for Folder" appears, on the real browser that
        // CRealFolderBrowser lets through.
        CWindowScript script("Browse for Folder", [&](HWND hBrowser) {
            HWND hEdit = ::FindWindowExA(hBrowser, nullptr, "Edit", nullptr);
            HWND hOk = ::GetDlgItem(hBrowser, IDOK);
            if (hEdit == nullptr || hOk == nullptr)
                return;
            // A folder chosen in the list, then one that is not there typed:
            // told, and the browser stays.
            ::SendMessageA(hBrowser, BFFM_SETSELECTIONA, TRUE, (LPARAM)m_strOut.c_str());
            TypeInto(hEdit, strMissing);
            ClickOn(hOk);
            // Read right after the click, to check that the refusal left the browser open.
            bOpenAfterRefusal = ::IsWindowVisible(hBrowser);
            char szText[MAX_PATH] = "";
            ::GetWindowTextA(hEdit, szText, sizeof(szText));
            strEditAfterRefusal = szText;
            // One that is: the export goes there, not into the chosen one.
            TypeInto(hEdit, strTyped);
            ClickOn(hOk);
        });
        Command(FrameOf(pDoc), ID_TREE_BATCHEXPORT);
        EXPECT_TRUE(script.HasRun());
        EXPECT_FALSE(script.TimedOut());
    }
    EXPECT_EQ(1, browser.nShown);
    EXPECT_TRUE(bOpenAfterRefusal);
    // Longer than the box is wide: taken whole.
    EXPECT_EQ(strMissing, strEditAfterRefusal);
    ASSERT_EQ(1u, m_pPrompts->boxes.size());
    // Only the icon bits are compared; the refusal carries a warning icon.
    EXPECT_EQ((UINT)MB_ICONWARNING, m_pPrompts->boxes[0].type & MB_ICONMASK);
    EXPECT_EQ((std::vector<std::string>{ "\"" + strMissing +
                                         "\" is not an existing folder.\n\nType the full path of a folder, or choose "
                                         "one in the list." }),
              TakeMessages());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(strMissing.c_str()));
    // The typed folder won over the one selected in the list.
    EXPECT_EQ(kLetterRtf, ReadFileText((strTyped + "\\Letter.rtf").c_str()));
    EXPECT_EQ("(missing)", ReadFileText((m_strOut + "\\Letter.rtf").c_str()));

    // Nothing typed: the folder chosen in the list.
    {
        CWindowScript script("Browse for Folder", [&](HWND hBrowser) {
            HWND hOk = ::GetDlgItem(hBrowser, IDOK);
            if (hOk == nullptr)
                return;
            ::SendMessageA(hBrowser, BFFM_SETSELECTIONA, TRUE, (LPARAM)m_strOut.c_str());
            ClickOn(hOk);
        });
        Command(FrameOf(pDoc), ID_TREE_BATCHEXPORT);
        EXPECT_TRUE(script.HasRun());
    }
    EXPECT_EQ(2, browser.nShown);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(kLetterRtf, ReadFileText((m_strOut + "\\Letter.rtf").c_str()));
}

TEST(FolderBrowseDlgTest, ATypedPathIsTakenWholeOrBelowTheSelectedFolder)
{
    struct Case
    {
        const char* typed;
        const char* selected;
        const char* expected;
    };
    // A typed absolute path wins over the selection. Quotes, outer spaces and a trailing backslash
    // are stripped, and slashes become backslashes. A relative path goes below the selection with
    // ".." collapsed. Without a selection or typed text, the result is empty. A drive root keeps
    // its backslash.
    const Case cases[] = {
        { "C:\\out", "D:\\notes", "C:\\out" },
        { "  \"C:\\out\\\"  ", "", "C:\\out" },          // pasted with quotes, a trailing backslash
        { "C:/out/week", "", "C:\\out\\week" },
        { "exports", "D:\\notes", "D:\\notes\\exports" },
        { "exports\\..\\other", "D:\\notes\\", "D:\\notes\\other" },
        { "exports", "", "" },                              // nothing to be below
        { "", "D:\\notes", "" },
        { "C:\\", "", "C:\\" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CFolderBrowseDlg::ResolveTypedPath(c.typed, c.selected)) << c.typed << " in " << c.selected;
    // Rooted without a drive: on the current drive, never below the selection.
    char szCurrent[MAX_PATH] = "";
    ::GetCurrentDirectoryA(sizeof(szCurrent), szCurrent);
    // The first two characters of the current directory are its drive. For example, "C:\work"
    // gives "C:" and the result "C:\home\me\out".
    EXPECT_EQ(std::string(szCurrent, 2) + "\\home\\me\\out",
              std::string(CFolderBrowseDlg::ResolveTypedPath("/home/me/out", "D:\\notes")));
}
