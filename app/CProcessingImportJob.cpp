#include "app/CProcessingImportJob.h"

#include "app/CQlcTreeCtrl.h"
#include "app/res/Resource.h"

#include "core/CQlcNode.h"
#include "core/CQuillcrestDoc.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxPath.h"
#include "framework/base/CUiChannel.h"

CProcessingImportJob::CProcessingImportJob(CQuillcrestDoc* pDoc, BYTE nNodeType, CQlcTreeCtrl* pTree,
                                           HTREEITEM hParentItem, DWORD dwParentId)
    : CNodeBatchProcess(pDoc), m_nNodeType(nNodeType), m_pTree(pTree), m_hParentItem(hParentItem),
      m_dwParentId(dwParentId)
{
}

void CProcessingImportJob::AddFile(LPCSTR lpszPath)
{
    m_fileList.AddTail(lpszPath);
    SetTotal((int)m_fileList.GetCount());
}

void CProcessingImportJob::ShowNode(DWORD dwNodeId)
{
    if (m_pTree == nullptr)
        return;
    // The job is given up on the interface thread too: what is seen here
    // holds until the call ends.
    CUiChannel::Run([&]() {
        if (IsAbandoned() || !::IsWindow(m_pTree->GetSafeHwnd()))
            return;
        m_pTree->InsertNodeItem(dwNodeId, m_hParentItem, m_pTree->GetSortedInsertAfter(m_hParentItem, dwNodeId));
    });
}

void CProcessingImportJob::Run()
{
    const int nCount = GetTotal();
    int nIndex = 0;
    SetCurrent(0);
    for (POSITION pos = m_fileList.GetHeadPosition(); pos != nullptr;)
    {
        const CString strPath = m_fileList.GetNext(pos);
        ++nIndex;
        if (IsCancelled())
            break;
        SetItemText(AfxPathGetFileName(strPath));
        CString strStatus;
        strStatus.Format(AfxLoadText(IDS_QLC_IMPORTING_FILE), nIndex, nCount);
        SetStatusText(strStatus);

        const DWORD dwNodeId = m_pDoc->Data_AddFromFile(strPath, m_nNodeType, 0, TRUE);
        // Given up while the file was added: the notebook is not touched
        // again.
        if (IsAbandoned())
            break;
        if (dwNodeId != 0)
        {
            // A node that was added whole is placed, also after a cancel.
            if (m_dwParentId != 0)
            {
                // The job is given up only under the notebook's lock.
                CQlcDocLock::CScoped lock(m_pDoc->GetLock());
                if (IsAbandoned())
                    break;
                CQlcNode node(m_pDoc, dwNodeId);
                node.SetParent(m_dwParentId);
                node.Update(TRUE);
            }
            ShowNode(dwNodeId);
        }
        else if (!IsCancelled())
        {
            // Asked on the interface thread; Cancel ends the import.
            CString strText;
            strText.Format(AfxLoadText(IDS_IMPORT_DATA_FAILED), (LPCSTR)strPath);
            if (AskUserWithCaption(strText, AfxLoadText(IDS_IMPORT_DATA_FAILED_CAPTION),
                                   MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
                break;
        }
        SetCurrent(nIndex);
    }
}
