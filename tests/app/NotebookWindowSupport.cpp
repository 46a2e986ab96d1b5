/*
 * Test support for driving the notebook application's windows. CNotebookBuilder fills a fresh
 * in-memory document with folders, notes, bookmarks, tasks and encryption, and the fixture saves
 * that document into a per-fixture temporary directory and reopens it through the app's document
 * template. Free helpers render tree controls as text, find items by slash-separated path,
 * synthesise mouse and keyboard input, drive menus, and read note contents back from rich edit
 * controls or stored payloads. CMenuWatch polls on a thread timer for a shown popup menu, records
 * its greyed command ids and dismisses it. SetUp must build the main frame, doc manager and prompt
 * recorder before any Open call, and TearDown closes documents before tearing those down and
 * deleting the temporary files.
 */
#include "NotebookWindowSupport.h"

#include "CShownNote.h"

#include "app/res/SetPasswordDlgRes.h"

#include "core/CQlcCntrItem.h"
#include "core/CQlcNode.h"
#include "core/CQlcNodeData.h"

#include "framework/docview/CDocManager.h"
#include "framework/ole/COleClientItem.h"
#include "framework/docview/CMultiDocTemplate.h"

#include <ole2.h>

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Notebooks

CNotebookBuilder::CNotebookBuilder()
{
    // The builder starts from a new empty notebook, so nodes can be created against doc straight
    // away.
    doc.OnNewDocument();
}

// The local CQlcNode goes out of scope on return, so callers keep only the id the document
// assigned.
DWORD CNotebookBuilder::Folder(LPCSTR lpszName, DWORD dwParentId)
{
    CQlcNode node;
    node.Create(&doc, QLC_NODE_FOLDER, lpszName, dwParentId);
    return node.GetId();
}

// Payload is written only for a non-empty string, so an empty one leaves the node with no data.
// DamagedNote passes FALSE to store bytes plain; this passes TRUE.
DWORD CNotebookBuilder::Node(BYTE nType, LPCSTR lpszName, DWORD dwParentId, const std::string& data)
{
    CQlcNode node;
    node.Create(&doc, nType, lpszName, dwParentId);
    if (!data.empty())
    {
        CQlcNodeData* pData = node.GetDataForWrite(TRUE);
        // EXPECT rather than ASSERT lets the function still return the id; the null check below
        // keeps the write from running without a data object.
        EXPECT_NE(nullptr, pData);
        if (pData != nullptr)
        {
            pData->Put((const BYTE*)data.data(), (UINT)data.size());
            EXPECT_TRUE(pData->Flush());
        }
    }
    return node.GetId();
}

DWORD CNotebookBuilder::Note(LPCSTR lpszName, DWORD dwParentId, LPCSTR lpszRtf)
{
    // A null RTF pointer becomes an empty string, which Node treats as no payload.
    return Node(QLC_NODE_NOTE, lpszName, dwParentId, lpszRtf ? std::string(lpszRtf) : std::string());
}

DWORD CNotebookBuilder::DamagedNote(LPCSTR lpszName, DWORD dwParentId)
{
    // Stored plain, then said to be compressed: gunzip refuses the bytes.
    CQlcNode node;
    node.Create(&doc, QLC_NODE_NOTE, lpszName, dwParentId);
    CQlcNodeData* pData = node.GetDataForWrite(FALSE);
    const std::string junk = "{\\rtf1 this was never compressed and cannot be read}";
    pData->Put((const BYTE*)junk.data(), (UINT)junk.size());
    EXPECT_TRUE(pData->Flush());
    QLCNODE record;
    doc.Data_GetNode(node.GetId(), record);
    // The flag is set on the raw record after the flush, so the bytes on disk stay plain while the
    // record claims they are compressed.
    record.dwFlags = QLC_NODEFLAG_COMPRESSED;
    record.dwPlainSize = 5000;
    doc.Data_SetNode(node.GetId(), record);
    return node.GetId();
}

DWORD CNotebookBuilder::Bookmark(LPCSTR lpszName, DWORD dwNodeId)
{
    QLCBOOKMARK bookmark;
    // Data_AddBookmark allocates the id first; the filled record is then written back under that
    // same id.
    bookmark.dwBookmarkId = doc.Data_AddBookmark();
    bookmark.dwNodeId = dwNodeId;
    bookmark.strName = lpszName;
    doc.Data_SetBookmark(bookmark.dwBookmarkId, bookmark);
    return bookmark.dwBookmarkId;
}

DWORD CNotebookBuilder::Task(DWORD dwNodeId)
{
    QLCTASK task;
    task.dwTaskId = doc.Data_AddTask();
    task.strTitle = "Task";
    task.nPriority = 3;
    // The linked flag together with dwLinkedNodeId ties the task to the given node.
    task.dwFlags = QLC_TASKFLAG_LINKED;
    task.dwLinkedNodeId = dwNodeId;
    doc.Data_SetTask(task.dwTaskId, task);
    return task.dwTaskId;
}

void CNotebookBuilder::Encrypt(DWORD dwNodeId, LPCSTR lpszPassword)
{
    CQlcApp& app = TestApp();
    // ASSERT in a void function returns early when no crypt handler is loaded, so no encryption is
    // attempted.
    ASSERT_TRUE(app.m_cryptHandler.IsLoaded());
    CQlcNode node(&doc, dwNodeId);
    // The handler's default cipher and hash are used, and the password length comes from strlen,
    // so the password must be a NUL-terminated string.
    ASSERT_TRUE(node.SetEncryption(app.m_cryptHandler.m_pfnGetDefaultCipher(), 32,
                                   app.m_cryptHandler.m_pfnGetDefaultHash(), lpszPassword,
                                   (DWORD)strlen(lpszPassword), "", 0));
    // A second handle on the same id is opened before SetPassword(FALSE, "") is applied to it.
    CQlcNode stored(&doc, dwNodeId);
    stored.SetPassword(FALSE, "");
}

// Runs the command-UI update for nID against the target and returns the probe holding whatever the
// handler set on it.
CUpdateProbe QueryCommand(CCmdTarget* pTarget, UINT nID)
{
    CUpdateProbe probe;
    probe.m_nID = nID;
    probe.DoUpdate(pTarget, TRUE);
    return probe;
}

// ---------------------------------------------------------------------------
// Fixture

void NotebookWindowTest::SetUp()
{
    // Settings are reset for every test so one test's changes never leak into the next.
    app.m_settings = CQlcSettings();
    app.m_settings.m_nPromptDelete = 1;
    // Tree images are loaded once per process; later fixtures find the handle already set.
    if (app.m_treeImages.GetSafeHandle() == nullptr)
        app.LoadTreeImages();
    // RichEdit 2.0 must be initialised before any rich edit view is created by opening a note.
    AfxInitRichEdit2();
    m_pMainFrame = MakeMainFrame();
    ASSERT_NE(nullptr, m_pMainFrame);
    m_pMainFrame->MoveWindow(0, 0, 1000, 700);
    m_pMainFrame->ShowWindow(SW_SHOW);
    // As start-up registers it, for the main frame's broadcast.
    g_uOptionsChangedMsg = ::RegisterWindowMessageA("Options Changed");
    app.m_pDocManager = new CDocManager;
    app.m_pDocumentClass = RUNTIME_CLASS(CQuillcrestDoc);
    app.CreateDocTemplate();
    // Message boxes are captured into m_pPrompts->boxes, which TakeMessages drains; IDOK is the
    // answer the recorder is built with.
    m_pPrompts = new CRecordingPrompts(IDOK);

    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    // The counter together with the process id gives each fixture its own directory, e.g.
    // qlcwin-4242-1 and then qlcwin-4242-2. GetTempPathA already ends in a backslash, so none is
    // added.
    static int s_nFixture = 0;
    wsprintfA(m_szDir, "%sqlcwin-%lu-%d", szTemp, ::GetCurrentProcessId(), ++s_nFixture);
    ::CreateDirectoryA(m_szDir, nullptr);
}

void NotebookWindowTest::TearDown()
{
    // Documents close while the main frame and doc manager still exist; the manager is deleted
    // only afterwards.
    app.CloseAllDocuments(TRUE);
    DestroyMainFrame();
    delete app.m_pDocManager;
    app.m_pDocManager = nullptr;
    delete m_pPrompts;
    m_pPrompts = nullptr;
    // The global prompt hook is cleared so nothing refers to the recorder just deleted.
    QlcSetPrompts(nullptr);
    app.m_cryptHandler.Unload();
    app.m_nodeClipboard = QLCNODECLIPBOARD();
    // Pending messages are processed before the files are removed.
    PumpMessages();

    // The directory is emptied first because RemoveDirectoryA only succeeds on an empty directory;
    // attributes are reset so read-only files can still be deleted.
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((std::string(m_szDir) + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::string strFile = std::string(m_szDir) + "\\" + fd.cFileName;
            ::SetFileAttributesA(strFile.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileA(strFile.c_str());
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryA(m_szDir);
}

CString NotebookWindowTest::Path(LPCSTR lpszName) const
{
    return CString(m_szDir) + "\\" + lpszName;
}

CString NotebookWindowTest::MakeFile(LPCSTR lpszName, const std::string& bytes) const
{
    const CString strPath = Path(lpszName);
    // CREATE_ALWAYS overwrites any existing file of that name.
    HANDLE h = ::CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dw = 0;
    ::WriteFile(h, bytes.data(), (DWORD)bytes.size(), &dw, nullptr);
    ::CloseHandle(h);
    return strPath;
}

// Builds the multi-select form of a file dialog result: directory, NUL, then each name
// NUL-terminated, e.g. {"a.qlc","b.qlc"} gives dir\0a.qlc\0b.qlc\0, with std::string's own
// terminator closing the list.
std::string NotebookWindowTest::Selection(std::initializer_list<const char*> names) const
{
    std::string s = m_szDir;
    s.push_back('\0');
    for (const char* name : names)
        s.append(name).push_back('\0');
    return s;
}

CQuillcrestDoc* NotebookWindowTest::Open(LPCSTR lpszPath)
{
    CDocument* pDoc = app.OpenDocumentFile(lpszPath);
    // Pumping lets work posted during opening run before the caller inspects windows.
    PumpMessages();
    // DYNAMIC_DOWNCAST yields null when the opened document is not a CQuillcrestDoc.
    return pDoc ? DYNAMIC_DOWNCAST(CQuillcrestDoc, pDoc) : nullptr;
}

CQuillcrestDoc* NotebookWindowTest::OpenBuilt(CNotebookBuilder& builder, LPCSTR lpszName)
{
    const CString strPath = Path(lpszName);
    // A failed save returns null without attempting to open.
    if (!builder.Save(strPath))
        return nullptr;
    // The builder lets go of the file so the template can open it.
    builder.doc.Data_ReleaseFiles();
    return Open(strPath);
}

CChildFrame* NotebookWindowTest::FrameOf(CQuillcrestDoc* pDoc) const
{
    // The frame is taken from the document's first view; no document or no views gives null.
    POSITION pos = pDoc ? pDoc->GetFirstViewPosition() : nullptr;
    if (pos == nullptr)
        return nullptr;
    CFrameWnd* pFrame = pDoc->GetNextView(pos)->GetParentFrame();
    return pFrame ? DYNAMIC_DOWNCAST(CChildFrame, pFrame) : nullptr;
}

CQlcTreeCtrl* NotebookWindowTest::TreeOf(CQuillcrestDoc* pDoc) const
{
    CChildFrame* pFrame = FrameOf(pDoc);
    return pFrame ? pFrame->GetTreeCtrl() : nullptr;
}

CBookmarkTreeCtrl* NotebookWindowTest::BookmarksOf(CQuillcrestDoc* pDoc) const
{
    CChildFrame* pFrame = FrameOf(pDoc);
    return pFrame ? pFrame->GetBookmarkTreeCtrl() : nullptr;
}

// Returns the recorded message texts and clears them, so the next call sees only boxes shown
// since.
std::vector<std::string> NotebookWindowTest::TakeMessages()
{
    std::vector<std::string> texts;
    for (const RecordedBox& box : m_pPrompts->boxes)
        texts.push_back(box.text);
    m_pPrompts->boxes.clear();
    return texts;
}

// ---------------------------------------------------------------------------
// The tree as text

int OverlayOf(CTreeCtrl& tree, HTREEITEM hItem)
{
    // The overlay index sits in bits 8 to 11 of the item state, so a state of 0x0200 gives overlay
    // 2.
    return (int)(tree.GetItemState(hItem, TVIS_OVERLAYMASK) >> 8);
}

BOOL IsBold(CTreeCtrl& tree, HTREEITEM hItem)
{
    return (tree.GetItemState(hItem, TVIS_BOLD) & TVIS_BOLD) != 0;
}

int ImageOf(CTreeCtrl& tree, HTREEITEM hItem)
{
    int nImage = -1, nSelected = -1;
    tree.GetItemImage(hItem, nImage, nSelected);
    return nImage;
}

// Produces text like "Notes[o1b]{Child}, Trash": siblings are joined by ", ", a bracketed mark
// appears only when bMarks is set and the item has an overlay or bold state, and children follow
// in braces recursively. A null parent walks the top level.
std::string DescribeTree(CTreeCtrl& tree, HTREEITEM hParent, BOOL bMarks)
{
    std::string text;
    for (HTREEITEM h = tree.GetChildItem(hParent); h != nullptr; h = tree.GetNextSiblingItem(h))
    {
        if (!text.empty())
            text += ", ";
        text += (LPCSTR)tree.GetItemText(h);
        if (bMarks && (OverlayOf(tree, h) != 0 || IsBold(tree, h)))
        {
            text += "[";
            if (OverlayOf(tree, h) != 0)
                text += "o" + std::to_string(OverlayOf(tree, h));
            if (IsBold(tree, h))
                text += "b";
            text += "]";
        }
        if (tree.GetChildItem(h) != nullptr)
            text += "{" + DescribeTree(tree, h, bMarks) + "}";
    }
    return text;
}

// Matches "Folder/Sub/Note" one segment at a time against exact item text; the first matching
// sibling wins, any missing segment returns null, and an empty path also returns null.
HTREEITEM FindItem(CTreeCtrl& tree, LPCSTR lpszPath)
{
    std::string path = lpszPath;
    HTREEITEM hParent = nullptr;
    HTREEITEM hFound = nullptr;
    while (!path.empty())
    {
        const size_t nSlash = path.find('/');
        const std::string name = path.substr(0, nSlash);
        // After the last segment the path becomes empty, which ends the loop.
        path = nSlash == std::string::npos ? std::string() : path.substr(nSlash + 1);
        hFound = nullptr;
        for (HTREEITEM h = tree.GetChildItem(hParent); h != nullptr; h = tree.GetNextSiblingItem(h))
        {
            if (name == (LPCSTR)tree.GetItemText(h))
            {
                hFound = h;
                break;
            }
        }
        if (hFound == nullptr)
            return nullptr;
        hParent = hFound;
    }
    return hFound;
}

// ---------------------------------------------------------------------------
// Input

namespace {

CPoint LabelCentre(CTreeCtrl& tree, HTREEITEM hItem)
{
    // The item is scrolled into view before measuring, and TRUE asks for the label rectangle only,
    // so the point lands on the text.
    tree.EnsureVisible(hItem);
    CRect rc;
    tree.GetItemRect(hItem, rc, TRUE);
    return rc.CenterPoint();
}

} // namespace

void DoubleClickItem(CTreeCtrl& tree, HTREEITEM hItem)
{
    const CPoint pt = LabelCentre(tree, hItem);
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    PumpMessages();
}

void DoubleClickEmptySpace(CTreeCtrl& tree)
{
    CRect rc;
    tree.GetClientRect(rc);
    // Targets a point 4 pixels inside the bottom-right corner of the client area.
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rc.right - 4, rc.bottom - 4));
    PumpMessages();
}

void ClickItem(CTreeCtrl& tree, HTREEITEM hItem)
{
    CPoint pt = LabelCentre(tree, hItem);
    CPoint ptScreen = pt;
    tree.ClientToScreen(&ptScreen);
    ::SetCursorPos(ptScreen.x, ptScreen.y);
    // The control follows the press in a loop of its own until the release,
    // which is waiting in the queue already.
    tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    // The release was posted before this send because SendMessage does not return until the
    // control's tracking loop ends, and that loop needs the release already queued.
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    PumpMessages();
}

void PressKey(CWnd& wnd, UINT nVirtKey)
{
    // lParam 1 is a repeat count of one; the key-up also sets bit 30 (key was down) and bit 31
    // (being released), as a real release does.
    wnd.SendMessage(WM_KEYDOWN, nVirtKey, 1);
    wnd.SendMessage(WM_KEYUP, nVirtKey, 1 | (1u << 30) | (1u << 31));
    PumpMessages();
}

void RenameThroughEdit(CTreeCtrl& tree, LPCSTR lpszText, BOOL bCancel)
{
    // Requires a label edit in progress; otherwise the ASSERT returns early.
    HWND hEdit = tree.GetEditControl();
    ASSERT_NE(nullptr, hEdit) << "no label edit under way";
    ::SetWindowTextA(hEdit, lpszText);
    // With bCancel TRUE the edit is discarded instead of committed.
    tree.EndEditLabelNow(bCancel);
    PumpMessages();
}

void UserClickItem(CTreeCtrl& tree, LPCSTR lpszPath, BOOL bDouble)
{
    HTREEITEM hItem = FindItem(tree, lpszPath);
    EXPECT_NE(nullptr, hItem) << lpszPath;
    if (hItem == nullptr)
        return;
    CUserInput::Click(tree.m_hWnd, LabelCentre(tree, hItem), bDouble);
}

CQlcRichEditViewEx* OpenNoteAsUser(CChildFrame* pFrame, LPCSTR lpszPath)
{
    // Double-clicks the tree item, then clicks the first character of the rich edit view when the
    // frame has one; the returned view may be null.
    UserClickItem(*pFrame->GetTreeCtrl(), lpszPath, TRUE);
    CQlcRichEditViewEx* pView = pFrame->GetRichEditView();
    if (pView != nullptr)
        CUserInput::Click(pView->m_hWnd, CharPoint(pView->GetRichEditCtrl(), 0));
    return pView;
}

std::function<void(CWnd*)> TypePassword(const char* lpszPassword)
{
    // The password is copied so the returned callback still holds it after the caller's pointer is
    // gone.
    const std::string password = lpszPassword;
    return [password](CWnd* pDlg) {
        ::SetDlgItemTextA(pDlg->m_hWnd, IDC_PASSWORD_FIRST, password.c_str());
        ClickButton(pDlg, IDOK);
    };
}

// ---------------------------------------------------------------------------
// Menus

HMENU OpenMenu(CWnd* pFrame, LPCSTR lpszText)
{
    // The comparison is exact, so accelerator markers must be included, e.g. "&File" rather than
    // "File"; texts beyond 63 characters are truncated.
    HMENU hBar = ::GetMenu(pFrame->m_hWnd);
    const int nCount = hBar ? ::GetMenuItemCount(hBar) : 0;
    for (int i = 0; i < nCount; i++)
    {
        char szText[64] = "";
        ::GetMenuStringA(hBar, (UINT)i, szText, sizeof(szText), MF_BYPOSITION);
        if (lstrcmpA(szText, lpszText) != 0)
            continue;
        HMENU hPopup = ::GetSubMenu(hBar, i);
        // WM_INITMENU and WM_INITMENUPOPUP are sent as before a real menu is shown, so update
        // handlers set item states; the popup itself is never displayed.
        pFrame->SendMessage(WM_INITMENU, (WPARAM)hBar, 0);
        pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hPopup, MAKELPARAM(i, FALSE));
        return hPopup;
    }
    return nullptr;
}

CMenuItemState ItemState(HMENU hMenu, UINT nID)
{
    const UINT nState = ::GetMenuState(hMenu, nID, MF_BYCOMMAND);
    // GetMenuState returns -1 for an unknown id, giving not-present, not-enabled and not-checked.
    if (nState == (UINT)-1)
        return { FALSE, FALSE, FALSE };
    return { TRUE, (nState & (MF_GRAYED | MF_DISABLED)) == 0, (nState & MF_CHECKED) != 0 };
}

void ChooseMenuItem(CWnd* pFrame, UINT nID)
{
    // A 0xFFFF flags word with no menu handle reports the menu as closed before the command is
    // posted.
    pFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    pFrame->PostMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
    CUserInput::Pump();
}

POINT CharPoint(CRichEditCtrl& ctrl, long nChar)
{
    const CPoint pt = ctrl.PosFromChar((UINT)nChar);
    // The offsets move the point off the character's top-left corner into its glyph.
    return { pt.x + 2, pt.y + 4 };
}

// ---------------------------------------------------------------------------
// Notes

namespace {

// Appends each chunk to the std::string passed as the cookie, reports it all consumed, and returns
// 0 to keep streaming.
DWORD CALLBACK CollectOut(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    reinterpret_cast<std::string*>(dwCookie)->append((const char*)pbBuff, (size_t)cb);
    *pcb = cb;
    return 0;
}

} // namespace

std::string StreamOutRtf(CRichEditCtrl& ctrl)
{
    std::string rtf;
    EDITSTREAM es = { (DWORD_PTR)&rtf, 0, &CollectOut };
    ctrl.StreamOut(SF_RTF, es);
    return rtf;
}

std::string PlainText(CRichEditCtrl& ctrl)
{
    CString text;
    ctrl.GetTextRange(0, ctrl.GetTextLengthEx(), text);
    return (LPCSTR)text;
}

std::string SimpleRtf(LPCSTR lpszText)
{
    // Font table holds Arial, and fs20 gives 10 points; lpszText is inserted as-is, so it may
    // contain RTF control words.
    return std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ") + lpszText + "\\par}";
}

CHARFORMAT2A FormatOfWord(const std::string& rtf, LPCSTR lpszWord)
{
    const CShownNote note(rtf);
    const CHARRANGE range = note.Find(lpszWord);
    // A word not found yields a zeroed format with only cbSize set, so no effects appear set.
    if (range.cpMin < 0)
    {
        CHARFORMAT2A cf = {};
        cf.cbSize = sizeof(cf);
        return cf;
    }
    return note.FormatOf(range);
}

std::string ReadFileBytes(LPCSTR lpszPath)
{
    std::string bytes;
    // Beside any holder, also one that may delete it (a page shown).
    HANDLE h = ::CreateFileA(lpszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char buf[4096];
    DWORD dwRead = 0;
    // Reads 4096-byte chunks until ReadFile reports zero bytes at end of file; a file that cannot
    // be opened gives an empty string.
    while (::ReadFile(h, buf, sizeof(buf), &dwRead, nullptr) && dwRead != 0)
        bytes.append(buf, dwRead);
    ::CloseHandle(h);
    return bytes;
}

std::string ReadPayload(CQuillcrestDoc* pDoc, DWORD dwNodeId)
{
    CQlcNode node(pDoc, dwNodeId);
    // A node without readable data gives an empty string; Get returning 0 marks the end.
    CQlcNodeData* pData = node.GetDataForRead();
    if (pData == nullptr)
        return std::string();
    std::string text;
    BYTE buf[4096];
    for (;;)
    {
        const UINT n = pData->Get(buf, sizeof(buf));
        if (n == 0)
            break;
        text.append((const char*)buf, n);
    }
    return text;
}

DWORD NodeIdByName(CQuillcrestDoc* pDoc, LPCSTR lpszName)
{
    // The node table is reached only through the scoped lock, which is held for the whole scan.
    CQlcDocLock::CScoped tableLock511(pDoc->GetLock());
    const CQlcNodeMap& nodes = pDoc->GetNodeTable(tableLock511);
    // Returns the first name match in map order, so duplicate names give whichever the map yields
    // first; 0 when none matches.
    POSITION pos = nodes.GetStartPosition();
    while (pos != nullptr)
    {
        DWORD dwId = 0;
        QLCNODE node;
        nodes.GetNextAssoc(pos, dwId, node);
        if (node.strName == lpszName)
            return dwId;
    }
    return 0;
}

// Builds a static enhanced-metafile picture of cx by cy from CMetafileData, attaches it to a new
// client item and inserts it into the view.
HRESULT InsertStaticPicture(CQuillcrestDoc* pDoc, CQlcRichEditViewEx* pView, int cx, int cy, CRichEditCntrItem** ppItem)
{
    if (ppItem != nullptr)
        *ppItem = nullptr;
    CRichEditCntrItem* pItem = pDoc->CreateClientItem(nullptr);
    if (pItem == nullptr)
        return E_FAIL;
    IStorage* pStorage = nullptr;
    IOleClientSite* pSite = pView->GetClientSite();
    // On failure the storage, the site and the item are each released or deleted before E_FAIL is
    // returned.
    if (!COleClientItem::CreateMemoryStorage(&pStorage) || pSite == nullptr)
    {
        if (pStorage != nullptr)
            pStorage->Release();
        if (pSite != nullptr)
            pSite->Release();
        pItem->Delete();
        return E_FAIL;
    }
    CMetafileData data(cx, cy);
    FORMATETC fmt = { CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF };
    IOleObject* pObject = nullptr;
    HRESULT hr =
        ::OleCreateStaticFromData(&data, IID_IOleObject, OLERENDER_FORMAT, &fmt, pSite, pStorage, (void**)&pObject);
    pSite->Release();
    if (FAILED(hr) || pObject == nullptr)
    {
        pStorage->Release();
        pItem->Delete();
        // The OLE error is passed on unchanged; a success code with no object becomes E_FAIL.
        return FAILED(hr) ? hr : E_FAIL;
    }
    // The local object and storage references are dropped once Attach has them.
    pItem->Attach(pObject, pStorage);
    pObject->Release();
    pStorage->Release();
    hr = pView->InsertItem(pItem);
    // ppItem is set even when InsertItem fails, so callers check the returned HRESULT.
    if (ppItem != nullptr)
        *ppItem = pItem;
    return hr;
}

// --- Menus -------------------------------------------------------------------------

namespace {

BOOL CALLBACK FindShownMenu(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = {};
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    // #32768 is the system popup-menu window class; returning FALSE stops the enumeration at the
    // first visible one.
    if (lstrcmpA(szClass, "#32768") == 0 && ::IsWindowVisible(hWnd))
    {
        *(HWND*)lParam = hWnd;
        return FALSE;
    }
    return TRUE;
}

// Walks submenus recursively; popup entries themselves are never recorded, only greyed command
// items.
void RecordGreyed(HMENU hMenu, std::set<UINT>& greyed)
{
    for (int i = 0; i < ::GetMenuItemCount(hMenu); i++)
    {
        if (HMENU hSub = ::GetSubMenu(hMenu, i))
            RecordGreyed(hSub, greyed);
        else if (::GetMenuState(hMenu, (UINT)i, MF_BYPOSITION) & MF_GRAYED)
            greyed.insert(::GetMenuItemID(hMenu, i));
    }
}

} // namespace

// The timer callback carries no user data, so it reaches the live watch through this pointer; a
// second instance would replace the first.
CMenuWatch* CMenuWatch::s_pThis = nullptr;

CMenuWatch::CMenuWatch() : m_nTimer(0)
{
    s_pThis = this;
    // A windowless thread timer firing every 50 ms, so it can run while a menu's modal loop is
    // dispatching messages.
    m_nTimer = ::SetTimer(nullptr, 0, 50, &OnTimer);
}

CMenuWatch::~CMenuWatch()
{
    ::KillTimer(nullptr, m_nTimer);
    s_pThis = nullptr;
}

void CALLBACK CMenuWatch::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    CMenuWatch* p = s_pThis;
    HWND hMenuWnd = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindShownMenu, (LPARAM)&hMenuWnd);
    if (p == nullptr || hMenuWnd == nullptr)
        return;
    // Each tick that finds a menu counts it, stores its rectangle and menu handle, adds greyed
    // ids, then EndMenu closes it so the code that opened the menu can continue.
    p->nSeen++;
    ::GetWindowRect(hMenuWnd, &p->rcWindow);
    p->hMenu = (HMENU)::SendMessageA(hMenuWnd, MN_GETHMENU, 0, 0);
    if (p->hMenu != nullptr)
        RecordGreyed(p->hMenu, p->greyed);
    ::EndMenu();
}
