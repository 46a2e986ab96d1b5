// The small modal dialog in front of the program while an import or export
// runs on a worker thread: a progress bar, the current step and item, and
// Cancel turned into a cancel request. The worker's questions reach the
// user through the framework's channel while the dialog's modal loop pumps.
// Two modes, both polling a job of the CNodeProcess family:
// - an attached job (DoModalProcess): the dialog starts the job and polls it
//   every 50 ms until it has finished;
// - its own worker (job code, document, file dialog, tree and target item
//   set, then DoModal): the dialog makes a job that imports foreign data
//   (job 2) or HTML pages (job 1), and runs it the same way. A worker that
//   does not stop after Cancel can be given up after a countdown (which
//   waits while a question of the worker is on screen). It is never killed,
//   since it may hold a lock the program needs: it is abandoned, stops at
//   its next look at its job and touches the notebook no more, and the
//   notebook is marked possibly damaged (never saved over its own file).
// The dialog ends only when its worker has finished or was given up.
#pragma once

#include "framework/base/CProgressSync.h"
#include "framework/ui/CDialog.h"
#include "framework/ui/CProgressCtrl.h"
#include "framework/ui/CStatic.h"

#include <commctrl.h>

class CFileDialogEx;
class CNodeProcess;
class CQlcTreeCtrl;
class CQuillcrestDoc;

class CProcessingDlg : public CDialog
{
    DECLARE_DYNAMIC(CProcessingDlg)
public:
    explicit CProcessingDlg(CWnd* pParent = nullptr);
    // An own job still running (the dialog ended some other way) is
    // cancelled and waited for.
    ~CProcessingDlg() override;

    // Job codes of the own worker.
    enum { jobImportHtml = 1, jobImportForeign = 2 };
    enum
    {
        kTimerId = 1,
        kTickMs = 50,          // the poll
        kRetryTickMs = 100,    // the poll after "wait 10 more seconds"
        kGiveUpMs = 10000,     // from Cancel to the terminate question
        kLockWaitMs = 5000     // for the notebook's lock before giving up
    };

    // Runs the job under the dialog: 1 finished, 2 finished after Cancel
    // (-1 when the dialog could not be made; the job is not started then).
    INT_PTR DoModalProcess(CNodeProcess* pJob);

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR nIDEvent);
    void DoDataExchange(CDataExchange* pDX) override;

    // Own worker: makes its job and starts it unless Cancel came first.
    // Without a job the dialog ends at its next tick; a job whose thread
    // cannot start ends it with the failure told.
    BOOL StartWorker();

    // Inputs and state.
    BOOL m_bAttached;
    CQlcTreeCtrl* m_pTreeCtrl;
    CQuillcrestDoc* m_pDoc;
    BOOL m_bCancel;            // Cancel was pressed (the interface thread's own)
    CFileDialogEx* m_pFileDialog;
    HTREEITEM m_hTargetItem;
    int m_nJobCode;
    CStatic m_wndItem;
    CStatic m_wndStatus;
    CProgressCtrl m_wndProgress;
    CStatic m_wndCancelling;
    CNodeProcess* m_pJob;      // the attached job, or the own one
    float m_fLastProgress;
    CString m_strLastStatus;
    CString m_strLastItem;
    DWORD m_dwCancelTime;
    UINT_PTR m_nTimer;
    BOOL m_bGivenUp;           // the own worker was abandoned
    BOOL m_bJobStarted;        // the attached job was handed its worker
    BOOL m_bCountdownPaused;   // a question of the own worker is on screen
    DWORD m_dwPausedAt;

protected:
    // The own worker's job for the inputs (on the interface thread): made
    // with new, owned by the dialog until it has finished or was given up;
    // null when the job code asks for nothing.
    virtual CNodeProcess* CreateOwnJob();
    void TickAttached();
    void TickOwnWorker();
    // Shows the status and item texts when they changed.
    void ShowTexts(const CString& strStatus, const CString& strItem);
    // Shows the job's progress, status and item.
    void ShowProgress();
    // Lets go of the own job that does not stop: TRUE when it was
    // abandoned and the notebook marked; FALSE when the worker holds the
    // notebook's lock and does not let go of it (the program would wait for
    // it at its next use of the notebook): the dialog keeps waiting then.
    BOOL GiveUpWorker();
    // Ends the dialog once its worker is done, telling a failure first.
    void Finish(int nResult, const CString& strFailure);
    // The own job goes once its worker has finished.
    void DeleteOwnJob();
    // A job whose worker still runs is told to stop, asks nobody any more,
    // and is waited for.
    static void StopAndWaitFor(CNodeProcess* pJob);

    DECLARE_MESSAGE_MAP()
};
