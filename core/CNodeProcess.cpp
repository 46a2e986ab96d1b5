#include "core/CNodeProcess.h"

#include "core/IQlcPrompts.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxSecure.h"
#include "framework/base/CUiChannel.h"
#include "framework/base/CWinThread.h"
#include "framework/docview/CWinApp.h"

#include <mutex>

namespace {

// The job the current thread runs as its worker.
thread_local CNodeProcess* t_pCurrentJob = nullptr;

// Orders a worker's end against its owner's letting go: exactly one of the
// two deletes an abandoned job.
std::mutex g_endMutex;

} // namespace

CNodeProcess::CNodeProcess(CQuillcrestDoc* pDoc)
    : m_pDoc(pDoc), m_fProgress(0.0f), m_bStarting(FALSE), m_bNoQuestions(FALSE), m_bAbandoned(FALSE), m_nAsking(0)
{
}

CNodeProcess::~CNodeProcess()
{
}

// --- State shared with the interface thread ----------------------------------------

BOOL CNodeProcess::IsFinished() const
{
    return m_sync.IsFinished();
}

void CNodeProcess::SetFinished(BOOL bFinished)
{
    if (bFinished)
        m_sync.SetFinished();
}

BOOL CNodeProcess::IsCancelled() const
{
    return m_sync.IsCancelRequested();
}

void CNodeProcess::SetCancel(BOOL bCancel)
{
    m_sync.RequestCancel(bCancel);
}

BOOL CNodeProcess::ContinueWork()
{
    return !IsCancelled();
}

CNodeProcess* CNodeProcess::GetThreadJob()
{
    return t_pCurrentJob;
}

float CNodeProcess::GetProgress() const
{
    return m_fProgress.load();
}

void CNodeProcess::SetProgress(float fProgress)
{
    m_fProgress = fProgress;
}

CString CNodeProcess::GetStatusText() const
{
    return m_sync.GetState().strStatus;
}

void CNodeProcess::SetStatusText(LPCSTR lpszText)
{
    m_sync.SetStatus(lpszText);
}

CString CNodeProcess::GetItemText() const
{
    return m_sync.GetState().strItem;
}

void CNodeProcess::SetItemText(LPCSTR lpszText)
{
    m_sync.SetItem(lpszText);
}

CString CNodeProcess::GetFailure() const
{
    return m_strFailure;
}

void CNodeProcess::SetFailure(LPCSTR lpszFailure)
{
    m_strFailure = lpszFailure;
}

// --- The worker -----------------------------------------------------------------------

CWinThread* CNodeProcess::BeginThread()
{
    return AfxBeginThread(&CNodeProcess::ThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr);
}

BOOL CNodeProcess::Start()
{
    BOOL bExpected = FALSE;
    if (IsFinished() || !m_bStarting.compare_exchange_strong(bExpected, TRUE))
        return TRUE;
    m_sync.RequestCancel(FALSE);
    if (BeginThread() == nullptr)
    {
        // Nothing will run: the job ends now so that whoever waits for it
        // is released.
        m_strFailure = AfxLoadText(IDS_QLC_JOB_NOT_STARTED);
        m_sync.SetFinished();
    }
    return TRUE;
}

UINT CNodeProcess::ThreadProc(LPVOID pParam)
{
    CNodeProcess* pJob = static_cast<CNodeProcess*>(pParam);
    t_pCurrentJob = pJob;
    try
    {
        pJob->Run();
    }
    catch (...)
    {
        // The job still ends: its dialog waits for the finished flag.
        pJob->SetFailure(AfxLoadText(IDS_QLC_JOB_FAILED));
    }
    t_pCurrentJob = nullptr;
    BOOL bDelete = FALSE;
    {
        std::lock_guard<std::mutex> lock(g_endMutex);
        if (pJob->m_bAbandoned)
            bDelete = TRUE;
        else
            pJob->SetFinished(TRUE); // the owner may destroy it from now on
    }
    if (bDelete)
        delete pJob;
    return 0;
}

void CNodeProcess::Abandon()
{
    BOOL bDelete = FALSE;
    {
        std::lock_guard<std::mutex> lock(g_endMutex);
        StopAsking();
        SetCancel(TRUE);
        // A job whose worker never started is finished too.
        if (IsFinished() || !m_bStarting)
            bDelete = TRUE;
        else
            m_bAbandoned = TRUE;
    }
    if (bDelete)
        delete this;
}

BOOL CNodeProcess::AskOnUiThread(const std::function<void()>& ask)
{
    // While the question is up the job counts as waiting for the user.
    return CUiChannel::Run([&]() {
        ++m_nAsking;
        try
        {
            ask();
        }
        catch (...)
        {
            --m_nAsking;
            throw;
        }
        --m_nAsking;
    });
}

int CNodeProcess::AskUser(LPCSTR lpszText, UINT nStyle, UINT /*nHelpId*/)
{
    return AskUserWithCaption(lpszText, AfxGetAppName(), nStyle);
}

int CNodeProcess::AskUserWithCaption(LPCSTR lpszText, LPCSTR lpszCaption, UINT nStyle)
{
    if (m_bNoQuestions)
        return IDCANCEL;
    const CString strText = lpszText != nullptr ? lpszText : "";
    const CString strCaption = lpszCaption != nullptr ? lpszCaption : "";
    int nAnswer = IDCANCEL;
    // Owned by the window in front (the processing dialog), on its thread.
    if (!AskOnUiThread([&]() { nAnswer = QlcPrompts().MessageBox(::GetActiveWindow(), strText, strCaption, nStyle); }))
        return IDCANCEL;
    return nAnswer;
}

BOOL CNodeProcess::AskNodePassword(DWORD dwNodeId, CString& strPassword)
{
    if (m_bNoQuestions)
        return FALSE;
    CString strGiven;
    BOOL bUnlocked = FALSE;
    if (!AskOnUiThread([&]() { bUnlocked = QlcPrompts().UnlockNode(m_pDoc, dwNodeId, strGiven); }))
        bUnlocked = FALSE;
    if (bUnlocked)
        strPassword = strGiven;
    AfxSecureWipe(strGiven);
    return bUnlocked;
}
