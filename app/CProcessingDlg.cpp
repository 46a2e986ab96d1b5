#include "app/CProcessingDlg.h"

#include "app/CProcessingImportJob.h"
#include "app/CQlcTreeCtrl.h"

#include "app/res/ProcessingDlgRes.h"
#include "app/res/Resource.h"

#include "core/CLog.h"
#include "core/CNodeProcess.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxPrompt.h"
#include "framework/base/CUiChannel.h"
#include "framework/docview/CWinApp.h"
#include "framework/ui/AfxHooks.h"
#include "framework/ui/CDataExchange.h"
#include "widgets/CFileDialogEx.h"

#include "core/CQuillcrestDoc.h"

IMPLEMENT_DYNAMIC(CProcessingDlg, CDialog)

BEGIN_MESSAGE_MAP(CProcessingDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CProcessingDlg::CProcessingDlg(CWnd* pParent)
    : CDialog(IDD_PROCESSING, pParent), m_bAttached(FALSE), m_pTreeCtrl(nullptr), m_pDoc(nullptr), m_bCancel(FALSE),
      m_pFileDialog(nullptr), m_hTargetItem(nullptr), m_nJobCode(0), m_pJob(nullptr), m_fLastProgress(0.0f),
      m_dwCancelTime(0), m_nTimer(0), m_bGivenUp(FALSE), m_bJobStarted(FALSE), m_bCountdownPaused(FALSE),
      m_dwPausedAt(0)
{
}

CProcessingDlg::~CProcessingDlg()
{
    DeleteOwnJob();
}

void CProcessingDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROCESSING_ITEM, m_wndItem);
    DDX_Control(pDX, IDC_PROCESSING_STATUS, m_wndStatus);
    DDX_Control(pDX, IDC_PROCESSING_PROGRESS, m_wndProgress);
    DDX_Control(pDX, IDC_PROCESSING_CANCELLING, m_wndCancelling);
}

INT_PTR CProcessingDlg::DoModalProcess(CNodeProcess* pJob)
{
    m_bAttached = TRUE;
    m_pJob = pJob;
    m_bJobStarted = FALSE;
    const INT_PTR nResult = DoModal();
    // The job's owner destroys it next: a worker still running (the dialog
    // ended some other way) is stopped and waited for first.
    if (m_bJobStarted)
        StopAndWaitFor(pJob);
    m_pJob = nullptr;
    return nResult;
}

BOOL CProcessingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nTimer = SetTimer(kTimerId, kTickMs, nullptr);
    m_wndProgress.SetRange32(0, 100);
    m_fLastProgress = 0.0f;
    if (m_bAttached)
    {
        m_pJob->Start();
        m_bJobStarted = TRUE;
    }
    else
    {
        StartWorker();
    }
    return TRUE;
}

void CProcessingDlg::OnCancel()
{
    // A second Esc does not restart the countdown.
    if (m_bCancel)
        return;
    m_bCancel = TRUE;
    m_dwCancelTime = AfxGetTickCount();
    if (m_pJob != nullptr)
        m_pJob->SetCancel(TRUE);
    if (CWnd* pButton = GetDlgItem(IDCANCEL))
        pButton->EnableWindow(FALSE);
}

void CProcessingDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kTimerId)
    {
        Default();
        return;
    }
    if (m_bAttached)
        TickAttached();
    else
        TickOwnWorker();
}

void CProcessingDlg::ShowTexts(const CString& strStatus, const CString& strItem)
{
    if (!strStatus.IsEmpty() && strStatus != m_strLastStatus)
    {
        m_strLastStatus = strStatus;
        m_wndStatus.SetWindowText(strStatus);
    }
    if (!strItem.IsEmpty() && strItem != m_strLastItem)
    {
        m_strLastItem = strItem;
        m_wndItem.SetWindowText(strItem);
    }
}

void CProcessingDlg::ShowProgress()
{
    const float fProgress = m_pJob->GetProgress();
    if (fProgress != m_fLastProgress)
    {
        m_fLastProgress = fProgress;
        m_wndProgress.SetPos((int)(fProgress * 100));
    }
    const CProgressSync::CState state = m_pJob->GetProgressSync().GetState();
    ShowTexts(state.strStatus, state.strItem);
}

void CProcessingDlg::Finish(int nResult, const CString& strFailure)
{
    if (m_nTimer != 0)
        KillTimer(m_nTimer);
    m_nTimer = 0;
    if (!::IsWindow(m_hWnd))
        return;
    if (!strFailure.IsEmpty())
        AfxShowMessageBox(m_hWnd, strFailure, AfxGetAppName(), MB_OK | MB_ICONWARNING);
    if (nResult == IDOK)
    {
        m_wndProgress.SetPos(100);
        m_wndProgress.UpdateWindow();
    }
    EndDialog(nResult);
}

// ---------------------------------------------------------------------------
// Attached job

void CProcessingDlg::TickAttached()
{
    ShowProgress();
    if (m_pJob->IsFinished())
    {
        Finish(m_bCancel ? IDCANCEL : IDOK, m_pJob->GetFailure());
        return;
    }
    if (m_bCancel)
    {
        // The job decides when to stop; it is told on every tick.
        m_pJob->SetCancel(TRUE);
        m_wndCancelling.SetWindowText(AfxLoadText(IDS_PROCESSING_CANCELLING));
    }
}

// ---------------------------------------------------------------------------
// Own worker

CNodeProcess* CProcessingDlg::CreateOwnJob()
{
    BYTE nNodeType = 0;
    switch (m_nJobCode)
    {
    case jobImportHtml: nNodeType = QLC_NODE_HTML; break;
    case jobImportForeign: nNodeType = QLC_NODE_FOREIGN; break;
    default: return nullptr;
    }
    // New nodes go beside the target item: under its parent item.
    HTREEITEM hParentItem = TVI_ROOT;
    DWORD dwParentId = 0;
    if (m_hTargetItem != nullptr && m_pTreeCtrl != nullptr)
    {
        if (HTREEITEM hParent = m_pTreeCtrl->GetParentItem(m_hTargetItem))
        {
            hParentItem = hParent;
            dwParentId = m_pTreeCtrl->GetItemNodeId(hParent);
        }
    }
    // The job keeps its own copy of the names: it may outlive the dialog.
    CProcessingImportJob* pJob = new CProcessingImportJob(m_pDoc, nNodeType, m_pTreeCtrl, hParentItem, dwParentId);
    if (m_pFileDialog != nullptr)
    {
        for (POSITION pos = m_pFileDialog->GetStartPosition(); pos != nullptr;)
            pJob->AddFile(m_pFileDialog->GetNextPathName(pos));
    }
    return pJob;
}

BOOL CProcessingDlg::StartWorker()
{
    if (m_bCancel || m_pJob != nullptr)
        return FALSE;
    m_pJob = CreateOwnJob();
    if (m_pJob == nullptr)
        return FALSE;
    // A thread that cannot be made ends the job at once, with its failure.
    m_pJob->Start();
    return !m_pJob->IsFinished() || m_pJob->GetFailure().IsEmpty();
}

void CProcessingDlg::DeleteOwnJob()
{
    if (m_bAttached || m_pJob == nullptr)
        return;
    // The dialog ended without its worker (its window went some other way).
    StopAndWaitFor(m_pJob);
    delete m_pJob;
    m_pJob = nullptr;
}

void CProcessingDlg::StopAndWaitFor(CNodeProcess* pJob)
{
    if (pJob->IsFinished())
        return;
    // It asks nobody any more; the calls it sends meanwhile are answered.
    pJob->StopAsking();
    pJob->SetCancel(TRUE);
    while (!pJob->IsFinished())
        CUiChannel::WaitPumping(::GetCurrentThread(), 10);
}

void CProcessingDlg::TickOwnWorker()
{
    if (m_pJob == nullptr)
    {
        // Nothing ran.
        Finish(m_bCancel ? IDCANCEL : IDOK, CString());
        return;
    }
    ShowProgress();
    if (m_pJob->IsFinished())
    {
        const CString strFailure = m_pJob->GetFailure();
        DeleteOwnJob();
        Finish(m_bCancel ? IDCANCEL : IDOK, strFailure);
        return;
    }
    if (!m_bCancel)
        return;

    // While the worker waits for the user's answer to its own question, it
    // is not the worker that is slow: the countdown stands still.
    const DWORD dwNow = AfxGetTickCount();
    if (m_pJob->IsAsking())
    {
        if (!m_bCountdownPaused)
        {
            m_bCountdownPaused = TRUE;
            m_dwPausedAt = dwNow;
        }
        return;
    }
    if (m_bCountdownPaused)
    {
        m_bCountdownPaused = FALSE;
        m_dwCancelTime += dwNow - m_dwPausedAt;
    }

    const DWORD dwWaited = dwNow - m_dwCancelTime;
    if (dwWaited < (DWORD)kGiveUpMs)
    {
        CString strText;
        strText.Format(AfxLoadText(IDS_PROCESSING_COUNTDOWN), (int)((kGiveUpMs - dwWaited) / 1000));
        m_wndCancelling.SetWindowText(strText);
        return;
    }

    KillTimer(m_nTimer);
    m_nTimer = 0;
    const int nAnswer = AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_PROCESSING_NOT_RESPONDING),
                                          AfxLoadText(IDS_PROCESSING_IMPORT_CAPTION), MB_YESNO | MB_ICONEXCLAMATION);
    // A worker that has finished meanwhile (or never ran) is not given up:
    // the next tick ends the dialog as usual.
    if (nAnswer != IDYES || m_pJob == nullptr || m_pJob->IsFinished() || !GiveUpWorker())
    {
        m_dwCancelTime = AfxGetTickCount();
        m_bCountdownPaused = FALSE;
        if (::IsWindow(m_hWnd))
            m_nTimer = SetTimer(kTimerId, kRetryTickMs, nullptr);
        return;
    }
    if (::IsWindow(m_hWnd))
    {
        AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_PROCESSING_TERMINATED), AfxGetAppName(), MB_OK | MB_ICONWARNING);
        EndDialog(IDCANCEL);
    }
}

BOOL CProcessingDlg::GiveUpWorker()
{
    // The notebook's lock is taken first: the worker cannot be halfway
    // through a change of the notebook while it is given up. Calls the
    // worker sends meanwhile are answered.
    CQlcDocLock* pLock = m_pDoc != nullptr ? &m_pDoc->GetLock() : nullptr;
    if (pLock != nullptr)
    {
        const DWORD dwStart = AfxGetTickCount();
        while (!pLock->TryLock())
        {
            if (m_pJob->IsFinished())
                return FALSE;
            if (AfxGetTickCount() - dwStart >= (DWORD)kLockWaitMs)
            {
                g_log.WriteLine("WARNING: An import that does not stop holds the notebook's lock; it is waited for.");
                return FALSE;
            }
            CUiChannel::WaitPumping(::GetCurrentThread(), 10);
        }
        if (m_pJob->IsFinished())
        {
            // Done after all: it ends as any other.
            pLock->Unlock();
            return FALSE;
        }
    }
    m_pJob->Abandon();
    m_pJob = nullptr;
    m_bGivenUp = TRUE;
    if (pLock != nullptr)
    {
        m_pDoc->SetPossiblyDamaged();
        pLock->Unlock();
    }
    return TRUE;
}
