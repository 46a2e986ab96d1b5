/*
 * Builds and runs the MDI window of one notebook: a two-column static splitter with the tabs view
 * on the left and a replaceable content view on the right, plus a Tasks bar docked at the bottom
 * that holds a task list. DisplayNode is the path from a node id to the screen. It first stores
 * the note on screen and forgets the password of the node being left, then unlocks an encrypted
 * node, swaps the right pane through ReplaceContentView and has the new view load the node. The
 * four typed view pointers are cleared and set again on each swap, so at most the view now shown
 * has a non-null pointer. Tasks bar changes are numbered through static counters shared by every
 * window, so the window with the newest change writes the shared profile when it is destroyed. The
 * window placement is stored once on destruction, and on first show it is applied at once or
 * deferred to ApplyPendingPlacement.
 */
#include "app/CChildFrame.h"

#include "app/CBlankAreaView.h"
#include "app/CBookmarkTreeCtrl.h"
#include "app/CFolderBrowseDlg.h"
#include "app/CMainFrame.h"
#include "app/CProcessingDlg.h"
#include "app/CQlcApp.h"
#include "app/CQlcHtmlView.h"
#include "app/CQlcRichEditViewEx.h"
#include "app/CQlcScrollView.h"
#include "app/CQlcTabsView.h"
#include "app/CQlcTreeCtrl.h"
#include "app/CSetPasswordDlg.h"
#include "app/res/Resource.h"
#include "core/res/CoreRes.h"

#include "core/CCryptDLLHandler.h"
#include "core/CNodeBatchExport.h"
#include "core/CQlcNode.h"
#include "core/CQuillcrestDoc.h"

#include "framework/base/AfxPrompt.h"
#include "framework/base/AfxSecure.h"
#include "framework/docview/CCreateContext.h"
#include "framework/ui/CDockState.h"
#include "framework/ui/CWaitCursor.h"
#include "framework/docview/CWinApp.h"

#include <algorithm>
#include "widgets/CSCBMiniDockFrameWnd.h"

// Dynamic creation lets the frame be built from its runtime class. In the map below, the four tree
// commands are enabled whenever this frame routes them, and the three print commands share one
// update handler.
IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
    ON_WM_SHOWWINDOW()
    ON_WM_DESTROY()
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
    ON_COMMAND(ID_TREE_REFRESH, OnTreeRefresh)
    ON_UPDATE_COMMAND_UI(ID_TREE_REFRESH, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_TREE_COLLAPSEALL, OnTreeCollapseAll)
    ON_UPDATE_COMMAND_UI(ID_TREE_COLLAPSEALL, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_TREE_EXPANDALL, OnTreeExpandAll)
    ON_UPDATE_COMMAND_UI(ID_TREE_EXPANDALL, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_TREE_BATCHEXPORT, OnTreeBatchExport)
    ON_UPDATE_COMMAND_UI(ID_TREE_BATCHEXPORT, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_VIEW_MAINTREE, OnViewMainTree)
    ON_UPDATE_COMMAND_UI(ID_VIEW_MAINTREE, OnUpdateViewMainTree)
    ON_COMMAND(ID_VIEW_BOOKMARKS, OnViewBookmarks)
    ON_UPDATE_COMMAND_UI(ID_VIEW_BOOKMARKS, OnUpdateViewBookmarks)
    ON_COMMAND(ID_VIEW_TASKBAR, OnViewTaskBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TASKBAR, OnUpdateViewTaskBar)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, OnUpdatePrintContent)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_DIRECT, OnUpdatePrintContent)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_PREVIEW, OnUpdatePrintContent)
    ON_COMMAND(ID_TOOLS_CHECKSPELLING, OnToolsCheckSpelling)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_CHECKSPELLING, OnUpdateToolsCheckSpelling)
    ON_COMMAND(ID_IMAGE_ROTATECW, OnImageRotateClockwise)
    ON_UPDATE_COMMAND_UI(ID_IMAGE_ROTATECW, OnUpdateImageCommand)
    ON_COMMAND(ID_IMAGE_ROTATEACW, OnImageRotateAnticlockwise)
    ON_UPDATE_COMMAND_UI(ID_IMAGE_ROTATEACW, OnUpdateImageCommand)
    ON_COMMAND(ID_IMAGE_ZOOM, OnImageZoom)
    ON_UPDATE_COMMAND_UI(ID_IMAGE_ZOOM, OnUpdateImageZoom)
    ON_COMMAND(ID_IMAGE_SCALETOFIT, OnImageScaleToFit)
    ON_UPDATE_COMMAND_UI(ID_IMAGE_SCALETOFIT, OnUpdateImageScaleToFit)
END_MESSAGE_MAP()

CChildFrame::CChildFrame()
    : m_pTabsView(nullptr), m_pRichEditView(nullptr), m_pScrollView(nullptr), m_pHtmlView(nullptr),
      m_pBlankView(nullptr), m_dwShownNodeId(kNoNode),
      m_bFirstShow(TRUE), m_bPlacementPending(FALSE), m_bPlacementStored(FALSE), m_nTasksBarChange(0),
      m_cyTasksBarWanted(0), m_bFittingTasksBar(FALSE), m_bTasksBarFitPending(FALSE)
{
}

// The one profile section read in CreateTasksBar and written in OnDestroy, through both the sizing
// bars' own state and the dock state.
const char CChildFrame::kTasksBarProfile[] = "TasksBar";
// Counts the Tasks bar changes of all windows in this run. Pre-incremented, so the first change is
// numbered 1 and 0 can mean "no change".
UINT CChildFrame::s_nTasksBarChanges = 0;
// Starts at 0, so the first window destroyed in a run stores even if it noted no change of its
// own.
UINT CChildFrame::s_nTasksBarStored = 0;

CChildFrame::~CChildFrame()
{
}

// ---------------------------------------------------------------------------
// Panes

BOOL CChildFrame::OnCreateClient(LPCREATESTRUCTA /*lpcs*/, CCreateContext* pContext)
{
    // One row and two columns. The pane ID AFX_IDW_PANE_FIRST makes the splitter the frame's view
    // area, so layout places the Tasks bar around it.
    if (!m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    // Column 0 starts 180 pixels wide. Returning FALSE here or below makes the frame's creation
    // fail.
    if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CQlcTabsView), CSize(180, 50), pContext))
        return FALSE;
    // The right pane always starts as the blank view. Its size is only a starting value that the
    // splitter's layout overrides.
    if (!m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CBlankAreaView), CSize(20, 20), pContext))
        return FALSE;
    // A pane of another class casts to null, and that also fails creation.
    m_pTabsView = DYNAMIC_DOWNCAST(CQlcTabsView, m_wndSplitter.GetPane(0, 0));
    m_pBlankView = DYNAMIC_DOWNCAST(CBlankAreaView, m_wndSplitter.GetPane(0, 1));
    if (m_pTabsView == nullptr || m_pBlankView == nullptr)
        return FALSE;
    // Commands reach the tabs view (and so the tree) first.
    SetActiveView(m_pTabsView, FALSE);
    m_wndSplitter.RecalcLayout();
    // The Tasks bar is made last, and its failure fails the frame as well.
    return CreateTasksBar(pContext);
}

BOOL CChildFrame::CreateTasksBar(CCreateContext* pContext)
{
    // Only the bottom edge accepts docked bars, so the bar can dock nowhere else.
    EnableDocking(CBRS_ALIGN_BOTTOM);
    // Set before any floating can happen, including through SetDockState below, so a floating
    // Tasks bar gets this mini frame class.
    m_pFloatingFrameClass = RUNTIME_CLASS(CSCBMiniDockFrameWnd);
    if (!m_wndTasksBar.Create(AfxLoadText(IDS_TASKS_BAR_TITLE), this, IDW_TASKS_BAR, WS_CHILD | CBRS_BOTTOM))
        return FALSE;
    m_wndTasksBar.SetSCBStyle(SCBS_SIZECHILD);
    // The top border is removed, and a gripper, fly-by help and dynamic sizing are added.
    m_wndTasksBar.SetBarStyle((m_wndTasksBar.GetBarStyle() & ~CBRS_BORDER_TOP) | CBRS_GRIPPER | CBRS_FLYBY |
                              CBRS_SIZE_DYNAMIC);
    // The context may be null, and the task list then has no document until OnDocumentLoaded sets
    // it.
    CDocument* pDoc = pContext != nullptr ? pContext->m_pCurrentDoc : nullptr;
    m_wndTaskCtrl.SetDocument(pDoc ? DYNAMIC_DOWNCAST(CQuillcrestDoc, pDoc) : nullptr);
    // A list view child of the bar with an empty rectangle. The bar, not this call, gives it its
    // size.
    if (!m_wndTaskCtrl.CreateEx(WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                                &m_wndTasksBar, IDC_TASK_LIST))
        return FALSE;
    m_wndTasksBar.EnableDocking(CBRS_ALIGN_BOTTOM);
    // Docked before the stored states are applied, so they have a bar to act on.
    DockControlBar(&m_wndTasksBar, AFX_IDW_DOCKBAR_BOTTOM);
    // Its sizes and place are the program's, not the notebook's; whether it
    // shows is the notebook's (once it is read).
    CSizingControlBar::RestoreAllBarStates(this, kTasksBarProfile);
    CDockState state;
    state.LoadState(kTasksBarProfile);
    // An empty profile (no bar info) leaves the default dock in place.
    if (state.m_arrBarInfo.GetSize() > 0)
    {
        CMainFrame::FixFloatingPositions(state);
        SetDockState(state);
    }
    // Hidden whatever the profile says. OnDocumentLoaded shows it only when the notebook's file
    // flag asks for it.
    ShowControlBar(&m_wndTasksBar, FALSE, FALSE);
    // The restored shape becomes the baseline, so restoring is not numbered as a user change.
    m_tasksBarSeen = GetTasksBarShape();
    // The wanted height starts as the restored one, before any fit lowers it.
    m_cyTasksBarWanted = m_wndTasksBar.m_szHorz.cy;
    return TRUE;
}

bool CChildFrame::CTasksBarShape::operator==(const CTasksBarShape& other) const
{
    // Every field takes part, so a float move with no resize still counts as a change.
    return cyHorz == other.cyHorz && sizeFloat.cx == other.sizeFloat.cx && sizeFloat.cy == other.sizeFloat.cy &&
           bFloating == other.bFloating && ptFloat.x == other.ptFloat.x && ptFloat.y == other.ptFloat.y;
}

CChildFrame::CTasksBarShape CChildFrame::GetTasksBarShape()
{
    CTasksBarShape shape;
    // Before the bar exists, the shape keeps its default fields: zero height and not floating.
    if (m_wndTasksBar.m_hWnd == nullptr)
        return shape;
    shape.cyHorz = m_wndTasksBar.m_szHorz.cy;
    shape.sizeFloat = m_wndTasksBar.m_szFloat;
    // By the dock bar it sits in: its own record of that follows only the
    // first move after docking.
    CWnd* pDockBar = m_wndTasksBar.GetParent();
    shape.bFloating = pDockBar != nullptr && pDockBar->GetDlgCtrlID() == AFX_IDW_DOCKBAR_FLOAT;
    // A docked bar leaves ptFloat at its default. A floating bar reads the top-left corner of the
    // mini frame in screen coordinates.
    CFrameWnd* pMiniFrame = shape.bFloating ? m_wndTasksBar.GetParentFrame() : nullptr;
    if (pMiniFrame != nullptr && pMiniFrame != this)
    {
        CRect rc;
        pMiniFrame->GetWindowRect(rc);
        shape.ptFloat = rc.TopLeft();
    }
    return shape;
}

void CChildFrame::NoteTasksBarChange()
{
    // Height changes made by FitTasksBar itself are never taken as the user's.
    if (m_wndTasksBar.m_hWnd == nullptr || m_bFittingTasksBar)
        return;
    const CTasksBarShape shape = GetTasksBarShape();
    if (shape == m_tasksBarSeen)
        return;
    // Only a new docked height becomes the wanted height. Floating or moving the bar keeps the
    // earlier wanted height.
    if (shape.cyHorz != m_tasksBarSeen.cyHorz)
        m_cyTasksBarWanted = shape.cyHorz;
    m_tasksBarSeen = shape;
    // Example: window A is resized (change 1), then window B (change 2). B then holds 2 and A
    // holds 1, and OnDestroy lets B's shape win.
    m_nTasksBarChange = ++s_nTasksBarChanges;
}

void CChildFrame::FitTasksBar()
{
    // Hidden bars and bars that float or sit in any dock bar but the bottom one are left as they
    // are.
    if (m_wndTasksBar.m_hWnd == nullptr || !m_wndTasksBar.IsVisible())
        return;
    CWnd* pDockBar = m_wndTasksBar.GetParent();
    if (pDockBar == nullptr || pDockBar->GetDlgCtrlID() != AFX_IDW_DOCKBAR_BOTTOM)
        return;
    CRect rcClient;
    GetClientRect(rcClient);
    // A minimised window has no room to measure: fitted once it has.
    if (IsIconic() || rcClient.Height() <= 0)
    {
        // The next RecalcLayout, once the window has room again, does the fit.
        m_bTasksBarFitPending = TRUE;
        return;
    }
    m_bTasksBarFitPending = FALSE;
    // A resize the user has just made is recorded as wanted before the height is clamped.
    NoteTasksBarChange();
    // The panes keep at least kMinPanesCy, but the bar always gets up to half the client. Example:
    // a client 500 high gives max(400, 250) = 400, and a client 150 high gives max(50, 75) = 75.
    const int cyRoom = std::max<int>(rcClient.Height() - kMinPanesCy, rcClient.Height() / 2);
    // The wanted height is clamped to the room but never below the bar's minimum. Example: wanted
    // 300 with room 75 gives 75, unless m_szMinHorz.cy is larger.
    const int cy = std::max<int>(m_wndTasksBar.m_szMinHorz.cy, std::min<int>(m_cyTasksBarWanted, cyRoom));
    if (cy == m_wndTasksBar.m_szHorz.cy)
        return;
    m_wndTasksBar.m_szHorz.cy = cy;
    // The flag makes the RecalcLayout override skip its noting and refitting, so this layout
    // neither recurses nor counts as a user change.
    m_bFittingTasksBar = TRUE;
    RecalcLayout();
    m_bFittingTasksBar = FALSE;
    // The fitted shape becomes the baseline, so the next look sees no change.
    m_tasksBarSeen = GetTasksBarShape();
}

void CChildFrame::RecalcLayout(BOOL bNotify)
{
    // The base layout runs first, so the shape read by NoteTasksBarChange is the one just laid
    // out. A user's drag of the bar reaches the record this way.
    CMDIChildWnd::RecalcLayout(bNotify);
    if (m_bFittingTasksBar)
        return;
    NoteTasksBarChange();
    // Completes a fit deferred while the window was minimised or had no height.
    if (m_bTasksBarFitPending)
        FitTasksBar();
}

void CChildFrame::ShowTasksBar(BOOL bShow)
{
    if (m_wndTasksBar.m_hWnd == nullptr)
        return;
    ShowControlBar(&m_wndTasksBar, bShow, FALSE);
    // The layout runs before fitting, because FitTasksBar does nothing for a bar that is not yet
    // visible and docked.
    RecalcLayout();
    if (bShow)
        FitTasksBar();
}

void CChildFrame::OnViewTaskBar()
{
    ShowTasksBar(!m_wndTasksBar.IsVisible());
}

void CChildFrame::OnUpdateViewTaskBar(CCmdUI* pCmdUI)
{
    // Disabled, and never checked, before the bar window exists.
    pCmdUI->Enable(m_wndTasksBar.m_hWnd != nullptr);
    pCmdUI->SetCheck(m_wndTasksBar.m_hWnd != nullptr && m_wndTasksBar.IsVisible());
}

void CChildFrame::AddTaskItem(DWORD dwTaskId)
{
    if (m_wndTaskCtrl.m_hWnd != nullptr)
        m_wndTaskCtrl.AddTaskItem(dwTaskId);
}

CQuillcrestDoc* CChildFrame::GetNotebook() const
{
    // Null before OnCreateClient has set the tabs view, or when its document is not a
    // CQuillcrestDoc.
    CDocument* pDoc = m_pTabsView ? m_pTabsView->GetDocument() : nullptr;
    return pDoc ? DYNAMIC_DOWNCAST(CQuillcrestDoc, pDoc) : nullptr;
}

CQlcTreeCtrl* CChildFrame::GetTreeCtrl() const
{
    return m_pTabsView ? m_pTabsView->GetTreeCtrl() : nullptr;
}

CBookmarkTreeCtrl* CChildFrame::GetBookmarkTreeCtrl() const
{
    return m_pTabsView ? m_pTabsView->GetBookmarkTreeCtrl() : nullptr;
}

CView* CChildFrame::GetContentView() const
{
    // Null before the splitter exists and while the right pane is left empty after a failed
    // replacement.
    CWnd* pPane = m_wndSplitter.m_hWnd ? m_wndSplitter.GetPane(0, 1) : nullptr;
    return pPane ? DYNAMIC_DOWNCAST(CView, pPane) : nullptr;
}

CView* CChildFrame::ReplaceContentView(CRuntimeClass* pViewClass)
{
    CQuillcrestDoc* pDoc = GetNotebook();
    // Taken before the old view is deleted: its destruction can leave no window with the focus,
    // and the check at the end needs to know where the focus was.
    CWnd* pFocus = CWnd::GetFocus();
    CView* pOld = GetContentView();
    const BOOL bFocusInPane = pFocus != nullptr && pOld != nullptr &&
                              (pFocus == pOld || ::IsChild(pOld->m_hWnd, pFocus->m_hWnd));

    // An empty pane is left alone; a view is only ever deleted once.
    if (pOld != nullptr)
        m_wndSplitter.DeleteView(0, 1);
    // All four are cleared because the old view is gone. Each is set again below only when the new
    // view is of its class.
    m_pRichEditView = nullptr;
    m_pScrollView = nullptr;
    m_pHtmlView = nullptr;
    m_pBlankView = nullptr;

    CView* pView = nullptr;
    // Without a notebook no view is made, the pane stays empty and null is returned.
    if (pDoc != nullptr)
    {
        // The context attaches the new view to the notebook and this frame.
        CCreateContext context;
        context.m_pCurrentDoc = pDoc;
        context.m_pNewViewClass = pViewClass;
        context.m_pCurrentFrame = this;
        if (m_wndSplitter.CreateView(0, 1, pViewClass, CSize(20, 20), &context))
            pView = GetContentView();
    }
    // Laid out with or without a view: an empty pane is simply skipped.
    m_wndSplitter.RecalcLayout();
    if (pView != nullptr)
    {
        // The new view gets its initial update before its typed pointer is set and before the pane
        // is drawn.
        pView->SendMessage(WM_INITIALUPDATE);
        m_pRichEditView = DYNAMIC_DOWNCAST(CQlcRichEditViewEx, pView);
        m_pScrollView = DYNAMIC_DOWNCAST(CQlcScrollView, pView);
        m_pHtmlView = DYNAMIC_DOWNCAST(CQlcHtmlView, pView);
        m_pBlankView = DYNAMIC_DOWNCAST(CBlankAreaView, pView);
    }
    // Erasing and updating all children at once keeps no trace of the old view on screen.
    m_wndSplitter.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    // The focus had nowhere left to go: the tree takes it.
    if (bFocusInPane && CWnd::GetFocus() == nullptr && m_pTabsView != nullptr)
    {
        SetActiveView(m_pTabsView, FALSE);
        m_pTabsView->SetFocus();
    }
    return pView;
}

void CChildFrame::ShowBlankView()
{
    // Cleared even when the blank view is already shown, so no node counts as shown afterwards.
    m_dwShownNodeId = kNoNode;
    if (m_pBlankView != nullptr && GetContentView() == m_pBlankView)
        return;
    ReplaceContentView(RUNTIME_CLASS(CBlankAreaView));
}

// ---------------------------------------------------------------------------
// Showing nodes

void CChildFrame::ForgetShownPassword()
{
    // Neither kNoNode nor id 0 is looked up.
    if (m_dwShownNodeId == kNoNode || m_dwShownNodeId == 0)
        return;
    CQlcNode node(GetNotebook(), m_dwShownNodeId);
    if (node.IsValid())
        node.SetPassword(FALSE, "");
}

BOOL CChildFrame::UnlockNode(DWORD dwNodeId)
{
    CString strPassword;
    // FALSE when the dialog does not supply a password. The node then stays locked.
    if (!CSetPasswordDlg::AskNodePassword(this, GetNotebook(), dwNodeId, strPassword))
        return FALSE;
    // Remembered for this visit; the modified state is not touched.
    CQlcNode node(GetNotebook(), dwNodeId);
    node.SetPassword(TRUE, strPassword);
    // Once the node holds it, the local copy is wiped.
    AfxSecureWipe(strPassword);
    return TRUE;
}

BOOL CChildFrame::DisplayNode(BOOL bOpen, DWORD dwNodeId)
{
    CWaitCursor wait;
    // Asking again for the node already shown changes nothing. This also covers kNoNode while
    // nothing is shown.
    if (dwNodeId == m_dwShownNodeId)
        return FALSE;
    CQuillcrestDoc* pDoc = GetNotebook();
    if (pDoc == nullptr)
        return FALSE;

    // A note that cannot be stored is never left.
    if (m_pRichEditView != nullptr && !m_pRichEditView->SaveNode(pDoc, m_dwShownNodeId))
    {
        AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_QLC_NOTE_NOT_STORED), AfxGetAppName(), MB_OK);
        return FALSE;
    }

    // The node being left forgets its password.
    ForgetShownPassword();

    if (!bOpen)
    {
        // The blank view then stands for the node: unlike ShowBlankView, the shown id is set to
        // it.
        const BOOL bBlankShown = m_pBlankView != nullptr && GetContentView() == m_pBlankView;
        if (!bBlankShown)
            ReplaceContentView(RUNTIME_CLASS(CBlankAreaView));
        m_dwShownNodeId = dwNodeId;
        return TRUE;
    }

    CQlcNode node(pDoc, dwNodeId);
    // Only valid, encrypted nodes ask for a password. A cancelled prompt leaves the blank view
    // with no node shown.
    if (node.IsValid() && node.IsEncrypted() && !UnlockNode(dwNodeId))
    {
        ShowBlankView();
        return FALSE;
    }

    BOOL bLoaded = FALSE;
    switch (node.GetType())
    {
    case QLC_NODE_NOTE:
    {
        CView* pView = ReplaceContentView(RUNTIME_CLASS(CQlcRichEditViewEx));
        // Set before loading. A failed load resets it through ShowBlankView below.
        m_dwShownNodeId = dwNodeId;
        if (pView == nullptr || m_pRichEditView == nullptr)
            break; // not loaded
        SetRichEditHostNames(pDoc->GetTitle());
        // A second node object, made after UnlockNode ran, supplies the password that UnlockNode
        // set.
        CQlcNode loaded(pDoc, dwNodeId);
        bLoaded = m_pRichEditView->LoadNode(pDoc, dwNodeId, loaded.HasPassword(), loaded.GetPassword());
        if (!bLoaded)
        {
            // Whatever came in must never be saved over the node.
            m_pRichEditView->GetRichEditCtrl().SetModify(FALSE);
        }
        break;
    }
    case QLC_NODE_IMAGE:
    {
        ReplaceContentView(RUNTIME_CLASS(CQlcScrollView));
        m_dwShownNodeId = dwNodeId;
        // A view that could not be made leaves bLoaded FALSE, which gives the load-failed message
        // below.
        if (m_pScrollView == nullptr)
            break; // not loaded
        CQlcNode loaded(pDoc, dwNodeId);
        bLoaded = m_pScrollView->LoadNode(pDoc, dwNodeId, loaded.HasPassword(), loaded.GetPassword());
        break;
    }
    case QLC_NODE_HTML:
    {
        ReplaceContentView(RUNTIME_CLASS(CQlcHtmlView));
        m_dwShownNodeId = dwNodeId;
        if (m_pHtmlView == nullptr)
            break; // not loaded
        CQlcNode loaded(pDoc, dwNodeId);
        bLoaded = m_pHtmlView->LoadNode(pDoc, dwNodeId, loaded.HasPassword(), loaded.GetPassword());
        break;
    }
    case QLC_NODE_FOREIGN:
        // Foreign data gets its own warning and returns without the load-failed message.
        AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_FOREIGN_DATA), AfxLoadText(IDS_FOREIGN_DATA_CAPTION), MB_OK | MB_ICONWARNING);
        ShowBlankView();
        return FALSE;
    default:
        // After this warning the load-failed message follows too, because bLoaded stays FALSE.
        AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_UNKNOWN_NODE_TYPE), AfxLoadText(IDS_UNKNOWN_NODE_TYPE_CAPTION), MB_OK | MB_ICONWARNING);
        break; // not loaded
    }

    if (bLoaded)
        return TRUE;
    // Reached by every path that did not load, including view creation failure, a null view and a
    // LoadNode that failed.
    AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_NODE_LOAD_FAILED), AfxGetAppName(), MB_OK | MB_ICONWARNING);
    ShowBlankView();
    return FALSE;
}

void CChildFrame::GotoNode(DWORD dwNodeId, BOOL bOpen)
{
    // The window is activated even when the node is then not found in the tree.
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->MDIActivate(this);
    CQlcTreeCtrl* pTree = GetTreeCtrl();
    HTREEITEM hItem = pTree ? pTree->FindNodeItem(dwNodeId) : nullptr;
    if (hItem == nullptr)
        return;
    // Tab 0 holds the main tree, the same index OnViewMainTree selects.
    m_pTabsView->SelectTab(0);
    pTree->EnsureVisible(hItem);
    pTree->SelectItem(hItem);
    // Only with bOpen is SelectNodeItem called. Otherwise the item is just selected.
    if (bOpen)
        pTree->SelectNodeItem(hItem);
}

void CChildFrame::SetShownNodeId(DWORD dwOldId, DWORD dwNewId)
{
    // Other renumbered nodes leave the shown id unchanged.
    if (m_dwShownNodeId == dwOldId)
        m_dwShownNodeId = dwNewId;
}

void CChildFrame::SetNodeTitle(DWORD dwNodeId)
{
    m_strNodeTitle.Empty();
    if (dwNodeId != kNoNode)
    {
        CQlcNode node(GetNotebook(), dwNodeId);
        // An id that no longer names a valid node leaves the title empty.
        if (node.IsValid())
            m_strNodeTitle = node.GetName();
    }
    OnUpdateFrameTitle(TRUE);
}

void CChildFrame::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* pDoc = GetNotebook();
    // Without a notebook, without FWS_ADDTOTITLE or when asked not to add a title, the base class
    // sets the caption.
    if (!bAddToTitle || pDoc == nullptr || (GetStyle() & FWS_ADDTOTITLE) == 0)
    {
        CMDIChildWnd::OnUpdateFrameTitle(bAddToTitle);
        return;
    }
    // "<notebook> - <shown node>", set once (a maximised window's title is
    // in the main window's caption too), then the main window's.
    CString strTitle = pDoc->GetTitle();
    // A second window on one notebook reads, for example, "Book:2 - Ideas".
    if (m_nWindow > 0)
        strTitle.AppendFormat(":%d", m_nWindow);
    if (!m_strNodeTitle.IsEmpty())
        strTitle += " - " + m_strNodeTitle;
    CString strOld;
    GetWindowText(strOld);
    // Set only when the text differs, so an unchanged title causes no caption update.
    if (strOld != strTitle)
        SetWindowText(strTitle);
    // The main window's caption is rebuilt after this one has changed.
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->OnUpdateFrameTitle(TRUE);
}

void CChildFrame::DiscardNoteChanges()
{
    if (m_pRichEditView != nullptr)
        m_pRichEditView->GetRichEditCtrl().SetModify(FALSE);
}

void CChildFrame::FocusNextPane()
{
    CWnd* pFocus = CWnd::GetFocus();
    CTreeCtrl* pTree = m_pTabsView ? m_pTabsView->GetActiveTreeCtrl() : nullptr;
    CView* pContent = GetContentView();
    const HWND hFocus = pFocus ? pFocus->m_hWnd : nullptr;
    const BOOL bInContent = pContent != nullptr && hFocus != nullptr &&
                            (hFocus == pContent->m_hWnd || ::IsChild(pContent->m_hWnd, hFocus));
    // From the frame, the splitter or anything inside the content view, the focus goes to the tree
    // of the current tab.
    if (pTree != nullptr && (hFocus == m_hWnd || hFocus == m_wndSplitter.m_hWnd || bInContent))
    {
        SetActiveView(m_pTabsView, FALSE);
        pTree->SetFocus();
        return;
    }
    // From that tree it goes to the content view, when there is one.
    if (pTree != nullptr && hFocus == pTree->m_hWnd && pContent != nullptr)
    {
        SetActiveView(pContent, FALSE);
        pContent->SetFocus();
        return;
    }
    // In any other case the next tab stop inside this frame takes the focus. With none, the focus
    // stays where it is.
    HWND hNext = ::GetNextDlgTabItem(m_hWnd, hFocus, FALSE);
    if (hNext != nullptr)
        ::SetFocus(hNext);
}

// ---------------------------------------------------------------------------
// Image commands

void CChildFrame::OnImageRotateClockwise()
{
    // With no image view shown, the rotate commands do nothing.
    if (m_pScrollView != nullptr)
        m_pScrollView->RotateClockwise();
}

void CChildFrame::OnImageRotateAnticlockwise()
{
    if (m_pScrollView != nullptr)
        m_pScrollView->RotateAnticlockwise();
}

void CChildFrame::OnImageZoom()
{
    if (m_pScrollView == nullptr)
        return;
    // The next image view starts in the mode chosen last.
    if (CQlcApp* pApp = QlcGetApp())
        pApp->m_settings.m_nZoomMode = !pApp->m_settings.m_nZoomMode;
    m_pScrollView->SetZoomMode(!m_pScrollView->GetZoomMode());
}

void CChildFrame::OnImageScaleToFit()
{
    if (m_pScrollView == nullptr)
        return;
    if (CQlcApp* pApp = QlcGetApp())
        pApp->m_settings.m_nImageScaleToFit = !pApp->m_settings.m_nImageScaleToFit;
    m_pScrollView->DoZoomUpdate();
}

void CChildFrame::OnUpdateImageCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pScrollView != nullptr);
}

void CChildFrame::OnUpdateImageZoom(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pScrollView != nullptr);
    pCmdUI->SetCheck(m_pScrollView != nullptr && m_pScrollView->GetZoomMode());
}

void CChildFrame::OnUpdateImageScaleToFit(CCmdUI* pCmdUI)
{
    const CQlcApp* pApp = QlcGetApp();
    pCmdUI->Enable(m_pScrollView != nullptr);
    // Checked only when the setting is exactly 1, whether or not an image is shown.
    pCmdUI->SetCheck(pApp != nullptr && pApp->m_settings.m_nImageScaleToFit == 1);
}

// ---------------------------------------------------------------------------
// The document's calls

void CChildFrame::OnDocumentLoaded()
{
    CQuillcrestDoc* pDoc = GetNotebook();
    if (pDoc == nullptr)
        return;
    // The bar is only shown here, never hidden. It starts hidden from CreateTasksBar.
    if (pDoc->GetFileFlags() & QLC_FILEFLAG_TASKBAR)
        ShowTasksBar(TRUE);
    if (CQlcTreeCtrl* pTree = GetTreeCtrl())
        pTree->RefreshTree(FALSE);
    if (CBookmarkTreeCtrl* pBookmarks = GetBookmarkTreeCtrl())
        pBookmarks->FillBookmarks();
    if (m_wndTaskCtrl.m_hWnd != nullptr)
    {
        // The document is set again because the creation context may have had none.
        m_wndTaskCtrl.SetDocument(pDoc);
        m_wndTaskCtrl.RefreshTasks();
    }
    if (m_pBlankView != nullptr)
        m_pBlankView->RefreshLogo();
}

BOOL CChildFrame::SaveCurrentNote()
{
    // With no note view there is nothing to store, and that counts as success.
    if (m_pRichEditView == nullptr)
        return TRUE;
    // The id of the note on screen is passed, so the shown note is the one stored.
    return m_pRichEditView->SaveNode(GetNotebook(), m_dwShownNodeId);
}

BOOL CChildFrame::IsTasksBarVisible()
{
    return m_wndTasksBar.m_hWnd != nullptr && m_wndTasksBar.IsVisible();
}

void CChildFrame::SetRichEditHostNames(LPCSTR lpszTitle)
{
    IRichEditOle* pOle = m_pRichEditView ? m_pRichEditView->GetRichEditOle() : nullptr;
    if (pOle != nullptr)
        pOle->SetHostNames(AfxGetAppName(), lpszTitle ? lpszTitle : "");
}

BOOL CChildFrame::IsEditorModified()
{
    // Only a shown note view can report unsaved edits.
    return m_pRichEditView != nullptr && m_pRichEditView->GetRichEditCtrl().GetModify();
}

void CChildFrame::UpdateTaskItem(DWORD dwTaskId)
{
    // Like AddTaskItem, this does nothing before the task list window exists.
    if (m_wndTaskCtrl.m_hWnd != nullptr)
        m_wndTaskCtrl.UpdateTaskItem(dwTaskId);
}

void CChildFrame::RefreshTreeNodeItem(DWORD dwNodeId)
{
    if (CQlcTreeCtrl* pTree = GetTreeCtrl())
        pTree->RefreshNodeItem(dwNodeId);
}

void CChildFrame::RedrawBlankArea()
{
    if (m_pBlankView != nullptr)
        m_pBlankView->RefreshLogo();
}

// ---------------------------------------------------------------------------
// Window

BOOL CChildFrame::DestroyWindow()
{
    CWnd* pMain = AfxGetMainWnd();
    // The main window learns of the close before this window's placement is stored and it is
    // destroyed.
    if (CMainFrame* pFrame = pMain ? DYNAMIC_DOWNCAST(CMainFrame, pMain) : nullptr)
        pFrame->OnChildFrameClosing(this);
    // The placement as the user left it: the client restores a maximised
    // window before it goes, to maximise the next one in its place.
    StorePlacement();
    return CMDIChildWnd::DestroyWindow();
}

void CChildFrame::StorePlacement()
{
    // Both DestroyWindow and OnDestroy call this, and only the first call stores.
    if (m_bPlacementStored || m_hWnd == nullptr)
        return;
    // Marked before the pending check, so a window whose placement was never applied never stores
    // later either.
    m_bPlacementStored = TRUE;
    // A window that never had its place (the main window stayed in the
    // tray) has only the size of a client it did not fit: the stored one
    // stays.
    if (m_bPlacementPending)
        return;
    CQlcApp* pApp = QlcGetApp();
    if (pApp == nullptr)
        return;
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    if (GetWindowPlacement(&wp))
        pApp->m_settings.m_wpLastChildPlacement = wp;
}

void CChildFrame::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CMDIChildWnd::OnShowWindow(bShow, nStatus);
    // Only the first show places the window. Later shows and hides leave it alone.
    if (!bShow || !m_bFirstShow)
        return;
    m_bFirstShow = FALSE;
    CQlcApp* pApp = QlcGetApp();
    if (pApp == nullptr)
        return;
    // A main window that is not a CMainFrame casts to null and is then treated as ready and
    // placed.
    CMainFrame* pMain = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd());
    // Sized against a main window that is still to be placed, or that is
    // minimised or in the tray, the window would not fit the client once it
    // has its size, and the client's scroll bars would keep it from fitting
    // ever after: it takes its place once the client has one.
    const BOOL bClientReady = pMain == nullptr || pMain->IsReadyForNotebookWindows();
    // Without a stored placement the system's default size stands, but a
    // window opened before the main window is placed is fitted then too.
    if (pApp->m_settings.m_wpLastChildPlacement.length == 0 && bClientReady && (pMain == nullptr || pMain->IsPlaced()))
    {
        FitTasksBar();
        return;
    }
    // The stored placement waits here when the client is not ready. Otherwise it is applied at
    // once.
    m_bPlacementPending = TRUE;
    if (bClientReady)
        ApplyPendingPlacement();
    else
        FitTasksBar();
}

void CChildFrame::ApplyPendingPlacement()
{
    // Applied at most once, and only while a placement is pending.
    if (!m_bPlacementPending || m_hWnd == nullptr)
        return;
    m_bPlacementPending = FALSE;
    CQlcApp* pApp = QlcGetApp();
    if (pApp == nullptr)
        return;
    WINDOWPLACEMENT wp = pApp->m_settings.m_wpLastChildPlacement;
    // With nothing stored, the window's current placement is used, in the normal shown state.
    if (wp.length == 0)
    {
        // Nothing stored: the size the window was given, fitted.
        wp.length = sizeof(wp);
        if (!GetWindowPlacement(&wp))
            return;
        wp.showCmd = SW_SHOWNORMAL;
    }
    // A window closed very small would come back too small to use.
    RECT& rcNormal = wp.rcNormalPosition;
    // Example: a stored 100 by 80 rectangle at left 10 and top 20 grows to right 310 and bottom
    // 260.
    rcNormal.right = std::max<LONG>(rcNormal.right, rcNormal.left + kMinRestoredCx);
    rcNormal.bottom = std::max<LONG>(rcNormal.bottom, rcNormal.top + kMinRestoredCy);
    switch (wp.showCmd)
    {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        wp.length = sizeof(wp);
        // A minimised window takes the stored placement whole.
        SetWindowPlacement(&wp);
        RedrawWindow();
        FitTasksBar();
        return;
    case SW_SHOWMAXIMIZED:
        // A maximised window is only maximised: its stored normal rectangle is not applied.
        MDIMaximize();
        FitTasksBar();
        return;
    default:
        break;
    }
    // The client's whole area, as it is without scroll bars.
    HWND hClient = ::GetParent(m_hWnd);
    CRect rcClient;
    ::GetClientRect(hClient, rcClient);
    const LONG lStyle = ::GetWindowLongA(hClient, GWL_STYLE);
    // The widths of the scroll bars are added back. Example: a client 800 wide with a 17-pixel
    // vertical bar counts as 817.
    if (lStyle & WS_VSCROLL)
        rcClient.right += ::GetSystemMetrics(SM_CXVSCROLL);
    if (lStyle & WS_HSCROLL)
        rcClient.bottom += ::GetSystemMetrics(SM_CYHSCROLL);
    const RECT& rcStored = wp.rcNormalPosition;
    // The stored size is clamped to that area. Example: 1000 by 700 in an 817 by 600 client gives
    // 817 by 600.
    const int cx = std::min<int>(rcStored.right - rcStored.left, rcClient.Width());
    const int cy = std::min<int>(rcStored.bottom - rcStored.top, rcClient.Height());
    // The position stays unless the window would reach past the client.
    CRect rcNow;
    GetWindowRect(rcNow);
    ::MapWindowPoints(nullptr, hClient, (POINT*)&rcNow, 2);
    // The window is moved left or up only as far as needed, and never past 0. Example: left 300
    // with cx 600 in 817 gives min(300, 217) = 217.
    const int x = std::max<int>(0, std::min<int>(rcNow.left, rcClient.right - cx));
    const int y = std::max<int>(0, std::min<int>(rcNow.top, rcClient.bottom - cy));
    SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);

    // Scroll bars that an earlier, smaller client needed take room the
    // windows now fit in without them: they go when every window fits.
    CRect rcAll;
    // Visible siblings only, mapped into client coordinates.
    for (HWND hChild = ::GetWindow(hClient, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        if (!::IsWindowVisible(hChild))
            continue;
        CRect rcChild;
        ::GetWindowRect(hChild, rcChild);
        ::MapWindowPoints(nullptr, hClient, (POINT*)&rcChild, 2);
        rcAll.UnionRect(rcAll, rcChild);
    }
    // Hidden only when the client had a scroll bar and every visible window lies inside the area
    // measured without scroll bars.
    if ((lStyle & (WS_HSCROLL | WS_VSCROLL)) && rcAll.left >= 0 && rcAll.top >= 0 &&
        rcAll.right <= rcClient.right && rcAll.bottom <= rcClient.bottom)
        ::ShowScrollBar(hClient, SB_BOTH, FALSE);
    FitTasksBar();
}

void CChildFrame::OnDestroy()
{
    // Destroyed with its parent rather than closed by itself.
    StorePlacement();
    if (m_wndTasksBar.m_hWnd != nullptr)
    {
        // One set of sizes serves every window: the one the user changed
        // last keeps it, whatever the order the windows close in. A bar
        // lowered to fit a small window keeps the height the user chose.
        NoteTasksBarChange();
        // Example: A changed (1) and B did not (0). Closing B first stores (0 >= 0), then A stores
        // (1 >= 0). Closing A first stores and sets 1, then B is skipped (0 < 1).
        if (m_nTasksBarChange >= s_nTasksBarStored)
        {
            // The wanted height is written back before storing, so the saved height is not the
            // fitted one.
            m_wndTasksBar.m_szHorz.cy = m_cyTasksBarWanted;
            CSizingControlBar::StoreAllBarStates(this, kTasksBarProfile);
            // The dock state goes under the same profile that CreateTasksBar loads.
            SaveBarState(kTasksBarProfile);
            s_nTasksBarStored = m_nTasksBarChange;
        }
    }
    CMDIChildWnd::OnDestroy();
}

void CChildFrame::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    // The notebook's own changes or the shown note's unsaved ones.
    CQuillcrestDoc* pDoc = GetNotebook();
    // Enabled only while the notebook reports itself modified.
    pCmdUI->Enable(pDoc != nullptr && pDoc->IsModified());
}

void CChildFrame::OnTreeRefresh()
{
    if (CQlcTreeCtrl* pTree = GetTreeCtrl())
        pTree->RefreshTree(TRUE);
}

void CChildFrame::OnTreeCollapseAll()
{
    if (CQlcTreeCtrl* pTree = GetTreeCtrl())
        pTree->CollapseAll();
}

void CChildFrame::OnTreeExpandAll()
{
    if (CQlcTreeCtrl* pTree = GetTreeCtrl())
        pTree->ExpandAll();
}

void CChildFrame::OnTreeBatchExport()
{
    CQuillcrestDoc* pDoc = GetNotebook();
    if (pDoc == nullptr)
        return;
    // Made before the folder prompt, so they exist even when the user cancels.
    CNodeBatchExport job(pDoc);
    CProcessingDlg dlgProcessing(this);
    CFolderBrowseDlg dlgFolder(AfxLoadText(IDS_EXPORT_DESTINATION_TITLE), this);
    if (dlgFolder.DoModal() != IDOK)
        return;
    // A dialog confirmed with no path is refused with a message.
    if (dlgFolder.m_strPath.IsEmpty())
    {
        AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_EXPORT_DESTINATION_INVALID), AfxGetAppName(), MB_OK);
        return;
    }
    // The note on screen is exported as it stands.
    if (!SaveCurrentNote())
        AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_QLC_NOTE_NOT_STORED), AfxGetAppName(), MB_OK | MB_ICONWARNING);
    job.SetDestination(dlgFolder.m_strPath);
    // The job runs under the processing dialog with the chosen folder.
    dlgProcessing.DoModalProcess(&job);
}

void CChildFrame::OnToolsCheckSpelling()
{
    if (m_pRichEditView != nullptr)
        m_pRichEditView->OnToolsCheckSpelling();
}

void CChildFrame::OnUpdateToolsCheckSpelling(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pRichEditView != nullptr);
}

void CChildFrame::OnViewMainTree()
{
    if (m_pTabsView != nullptr)
        m_pTabsView->SelectTab(0);
}

void CChildFrame::OnViewBookmarks()
{
    if (m_pTabsView != nullptr)
        m_pTabsView->SelectTab(1);
}

void CChildFrame::OnUpdateViewMainTree(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_pTabsView != nullptr && m_pTabsView->GetCurTab() == 0);
}

void CChildFrame::OnUpdateViewBookmarks(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_pTabsView != nullptr && m_pTabsView->GetCurTab() == 1);
}
