// The node tree's commands for bookmarks and task links, and the notebook
// commands the tree passes on while it has the focus.
#include "app/CQlcTreeCtrl.h"

#include "app/CAddBookmarkDlg.h"
#include "app/CBookmarkTreeCtrl.h"
#include "app/CChildFrame.h"
#include "app/CTaskEditDlg.h"
#include "app/CTaskSelDlg.h"
#include "app/res/Resource.h"

#include "core/CQlcNode.h"
#include "core/CQuillcrestDoc.h"

#include "framework/base/AfxPrompt.h"
#include "framework/base/CCmdUI.h"
#include "framework/docview/CWinApp.h"

HTREEITEM CQlcTreeCtrl::TakeContextNodeItem(BOOL bFoldersToo)
{
    HTREEITEM hItem = m_hContextItem != nullptr ? m_hContextItem : GetSelectedItem();
    m_hContextItem = nullptr;
    if (hItem == nullptr || IsPlaceholder(hItem))
        return nullptr;
    CQlcNode node(m_pDoc, GetItemNodeId(hItem));
    if (!node.IsValid() || (node.IsFolder() && !bFoldersToo))
        return nullptr;
    SelectItem(hItem);
    return hItem;
}

void CQlcTreeCtrl::OnQlcPopupAddToBookmarks()
{
    HTREEITEM hItem = TakeContextNodeItem(FALSE);
    if (hItem == nullptr)
        return;
    CAddBookmarkDlg dlg(this);
    dlg.m_strName = GetItemText(hItem);
    if (dlg.DoModal() != IDOK)
        return;
    QLCBOOKMARK bookmark;
    bookmark.dwBookmarkId = m_pDoc->Data_AddBookmark();
    bookmark.dwNodeId = GetItemNodeId(hItem);
    bookmark.strName = dlg.m_strName;
    m_pDoc->Data_SetBookmark(bookmark.dwBookmarkId, bookmark);
    if (m_pBookmarks != nullptr)
        m_pBookmarks->AddBookmarkItem(bookmark.dwBookmarkId);
}

void CQlcTreeCtrl::OnQlcPopupAddToNewTask()
{
    HTREEITEM hItem = TakeContextNodeItem(FALSE);
    if (hItem == nullptr)
        return;
    const DWORD dwNodeId = GetItemNodeId(hItem);
    CTaskEditDlg dlg(this);
    dlg.m_bEdit = FALSE;
    if (dlg.DoModal() != IDOK)
        return;
    QLCTASK task = dlg.m_task;
    task.dwTaskId = m_pDoc->Data_AddTask();
    task.dwFlags |= QLC_TASKFLAG_LINKED;
    task.dwLinkedNodeId = dwNodeId;
    m_pDoc->Data_SetTask(task.dwTaskId, task);
    if (CChildFrame* pFrame = GetChildFrame())
        pFrame->AddTaskItem(task.dwTaskId);
    RefreshNodeItem(dwNodeId);
}

void CQlcTreeCtrl::OnQlcPopupAddToExistingTask()
{
    HTREEITEM hItem = TakeContextNodeItem(FALSE);
    if (hItem == nullptr)
        return;
    const DWORD dwNodeId = GetItemNodeId(hItem);
    CTaskSelDlg dlg(this);
    dlg.m_pDoc = m_pDoc;
    QLCTASK task;
    if (dlg.DoModal() != IDOK || dlg.m_dwTaskId == CTaskSelDlg::kNoTask || !m_pDoc->Data_GetTask(dlg.m_dwTaskId, task))
        return;
    const BOOL bLinked = (task.dwFlags & QLC_TASKFLAG_LINKED) != 0;
    if (bLinked && task.dwLinkedNodeId == dwNodeId)
        return; // linked here already
    const DWORD dwOldNodeId = bLinked ? task.dwLinkedNodeId : 0;
    if (bLinked && AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_TASK_ALREADY_LINKED), AfxGetAppName(),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    task.dwFlags |= QLC_TASKFLAG_LINKED;
    task.dwLinkedNodeId = dwNodeId;
    m_pDoc->Data_SetTask(task.dwTaskId, task);
    if (CChildFrame* pFrame = GetChildFrame())
        pFrame->UpdateTaskItem(task.dwTaskId);
    RefreshNodeItem(dwNodeId);
    // The node the task leaves keeps its mark only with another task.
    if (dwOldNodeId != 0)
        RefreshNodeItem(dwOldNodeId);
}

void CQlcTreeCtrl::OnQlcPopupRemoveTaskLink()
{
    // Any node may carry a link, a folder too (from an older file).
    HTREEITEM hItem = TakeContextNodeItem(TRUE);
    if (hItem == nullptr)
        return;
    const DWORD dwNodeId = GetItemNodeId(hItem);
    // Every task linked here lets go; their rows follow through the frame.
    m_pDoc->Data_RemoveNodeTasks(dwNodeId);
    RefreshNodeItem(dwNodeId);
}

void CQlcTreeCtrl::OnFileProperties()
{
    m_pDoc->OnFileProperties();
}

// The edit commands (and their keys, which are the menu's accelerators) go
// to the label's edit box while a label is edited; otherwise they are not the
// tree's.
BOOL CQlcTreeCtrl::IsLabelEditCommand(UINT nID)
{
    return nID == ID_EDIT_CUT || nID == ID_EDIT_COPY || nID == ID_EDIT_PASTE || nID == ID_EDIT_UNDO ||
           nID == ID_EDIT_SELECT_ALL;
}

HWND CQlcTreeCtrl::GetOpenLabelEdit() const
{
    return m_bLabelEditing ? GetEditControl() : nullptr;
}

void CQlcTreeCtrl::OnUpdateLabelEditCommand(CCmdUI* pCmdUI)
{
    if (GetOpenLabelEdit() != nullptr)
        pCmdUI->Enable(TRUE);
    else
        pCmdUI->ContinueRouting();
}

void CQlcTreeCtrl::OnLabelEditCommand(UINT nID)
{
    HWND hEdit = GetOpenLabelEdit();
    if (hEdit == nullptr)
        return;
    switch (nID)
    {
    case ID_EDIT_CUT: ::SendMessageA(hEdit, WM_CUT, 0, 0); break;
    case ID_EDIT_COPY: ::SendMessageA(hEdit, WM_COPY, 0, 0); break;
    case ID_EDIT_PASTE: ::SendMessageA(hEdit, WM_PASTE, 0, 0); break;
    case ID_EDIT_UNDO: ::SendMessageA(hEdit, EM_UNDO, 0, 0); break;
    case ID_EDIT_SELECT_ALL: ::SendMessageA(hEdit, EM_SETSEL, 0, -1); break;
    default: break;
    }
}

BOOL CQlcTreeCtrl::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Without a label edit neither these handlers nor their presence may
    // stop the routing.
    if (IsLabelEditCommand(nID) && nCode == (int)CN_COMMAND && GetOpenLabelEdit() == nullptr)
        return FALSE;
    return CTreeCtrl::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
