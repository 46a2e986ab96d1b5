// The processing dialog's own import: the files of a multiple selection
// become foreign-data or HTML nodes beside a tree item, each shown in the
// tree as it comes, and a file that cannot be read is asked about. It runs
// as a job made with new, so that the dialog can give up on a worker that
// does not stop: the job keeps everything its worker uses, and the worker
// stops at its next look at the job without touching the notebook again.
#pragma once

#include "core/CNodeBatchProcess.h"

#include "framework/base/CStringList.h"

#include <commctrl.h>

class CQlcTreeCtrl;

class CProcessingImportJob : public CNodeBatchProcess
{
public:
    // The new items go under hParentItem of the tree (TVI_ROOT: the top
    // level) and the new records under dwParentId (0: the top level). The
    // tree may be null.
    CProcessingImportJob(CQuillcrestDoc* pDoc, BYTE nNodeType, CQlcTreeCtrl* pTree, HTREEITEM hParentItem,
                         DWORD dwParentId);

    // Appends a full path; the total follows the list.
    void AddFile(LPCSTR lpszPath);
    void Run() override;

    BYTE GetNodeType() const { return m_nNodeType; }
    const CStringList& GetFileList() const { return m_fileList; }

private:
    // Shows the new node in the tree, on the interface thread, unless the
    // job was given up meanwhile (its tree may be gone then).
    void ShowNode(DWORD dwNodeId);

    BYTE m_nNodeType;
    CQlcTreeCtrl* m_pTree;
    HTREEITEM m_hParentItem;
    DWORD m_dwParentId;
    CStringList m_fileList;
};
