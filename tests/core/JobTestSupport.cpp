/*
 * A test stands in for the interface thread of a job and for the application's services.
 * CJobPlayer::Play installs a CPlayerPrompts for the length of the run, then starts the job and
 * pumps the UI channel until the job finishes or times out. While the channel is pumped, the job's
 * questions reach that prompts object, which records each one in the player's requests and answers
 * it through the player's callbacks. CJobTestServices swaps itself in as the application's
 * services and restores the previous ones when destroyed. It records the save dialogs it is asked
 * for and answers them from its public fields.
 */
#include "JobTestSupport.h"

#include "core/IQlcPrompts.h"

#include "framework/base/CUiChannel.h"

namespace {

// The questions as the interface thread gets them: recorded and answered
// by the player's script.
class CPlayerPrompts : public IQlcPrompts
{
public:
    // Holds references to the player's vector and callbacks, so they must outlive this object.
    // Construction installs it as the prompts and keeps the previous ones, which the destructor
    // puts back.
    CPlayerPrompts(std::vector<CJobRequest>& requests, const std::function<int(const CJobRequest&)>& onQuestion,
                   const std::function<BOOL(const CJobRequest&, CString&)>& onPassword)
        : m_requests(requests), m_onQuestion(onQuestion), m_onPassword(onPassword), m_pPrevious(QlcSetPrompts(this))
    {
    }
    ~CPlayerPrompts() override { QlcSetPrompts(m_pPrevious); }

    int MessageBox(HWND, LPCSTR lpszText, LPCSTR, UINT nType) override
    {
        const CJobRequest& request = Record(CJobRequest::message, lpszText, nType, 0);
        // Without an onQuestion callback every message is answered IDOK.
        return m_onQuestion ? m_onQuestion(request) : IDOK;
    }
    int FrameworkMessageBox(LPCSTR lpszText, UINT nType) override { return MessageBox(nullptr, lpszText, "", nType); }
    // Declines without recording anything, so only UnlockNode shows up in requests.
    BOOL AskPassword(CString&) override { return FALSE; }
    BOOL UnlockNode(CQuillcrestDoc*, DWORD dwNodeId, CString& strPassword) override
    {
        // Taken as a copy, and the callback may fill strPassword; without a callback the unlock is
        // refused.
        const CJobRequest request = Record(CJobRequest::password, "", 0, dwNodeId);
        return m_onPassword ? m_onPassword(request, strPassword) : FALSE;
    }

private:
    // Returns a reference to the element just pushed, which the caller uses at once, before the
    // next Record.
    const CJobRequest& Record(int nKind, LPCSTR lpszText, UINT nStyle, DWORD dwNodeId)
    {
        CJobRequest request;
        request.nKind = nKind;
        request.text = lpszText != nullptr ? lpszText : "";
        request.nStyle = nStyle;
        request.dwNodeId = dwNodeId;
        // The thread that answered, which is the thread pumping in Play.
        request.dwThreadId = ::GetCurrentThreadId();
        m_requests.push_back(request);
        return m_requests.back();
    }

    std::vector<CJobRequest>& m_requests;
    const std::function<int(const CJobRequest&)>& m_onQuestion;
    const std::function<BOOL(const CJobRequest&, CString&)>& m_onPassword;
    IQlcPrompts* m_pPrevious;
};

} // namespace

bool CJobPlayer::Play(DWORD dwTimeoutMs)
{
    // The channel is created once and stays open for later tests.
    if (!CUiChannel::IsOpen() && !CUiChannel::Create())
        return false;
    CPlayerPrompts prompts(requests, onQuestion, onPassword);
    m_job.Start();
    const DWORD dwStart = ::GetTickCount();
    for (;;)
    {
        ++nPolls;
        if (onPoll)
            onPoll();
        if (m_job.IsFinished())
            return true;
        // The subtraction is unsigned, so a tick count that wraps still gives the elapsed time: a
        // start of 0xFFFFFF00 and a current count of 0x100 give 0x200.
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        // The job's questions are answered while this thread waits.
        CUiChannel::WaitPumping(::GetCurrentThread(), 2);
    }
}

// QlcSetApp returns the services it replaces. Their converters and crypt handler are carried over
// so that conversion and encryption keep working.
CJobTestServices::CJobTestServices() : m_pPrevious(QlcSetApp(this))
{
    // What the plain services held stays available.
    SetTextConverters(m_pPrevious->GetTextConverters());
    SetCryptHandler(m_pPrevious->GetCryptHandler());
}

CJobTestServices::~CJobTestServices()
{
    QlcSetApp(m_pPrevious);
}

void CJobTestServices::GetImportFont(CString& strFace, int& nSize) const
{
    if (onImportFont)
        onImportFont();
    CQlcAppServices::GetImportFont(strFace, nSize);
}

INT_PTR CJobTestServices::RunJob(CNodeProcess& job)
{
    ++nRunJobs;
    // Counted even when no runJob is set and the base class answers.
    return runJob ? runJob(job) : CQlcAppServices::RunJob(job);
}

BOOL CJobTestServices::ChooseExportFile(QLCEXPORTFILE& file)
{
    CExportDialog dialog;
    dialog.title = (LPCSTR)file.strTitle;
    dialog.fileName = (LPCSTR)file.strFileName;
    dialog.defExt = file.lpszDefExt != nullptr ? file.lpszDefExt : "";
    // With a filter block, the string ends at its first NUL. Otherwise it is the text before the
    // first '|': "Rich Text Format (*.rtf)|*.rtf" gives "Rich Text Format (*.rtf)".
    if (file.lpszFilterBlock != nullptr)
        dialog.firstFilter = file.lpszFilterBlock; // up to its first NUL
    else
        dialog.firstFilter = std::string((LPCSTR)file.strFilter).substr(0, std::string((LPCSTR)file.strFilter).find('|'));
    // Recorded before onExportDialog runs, so the callback sees this dialog in the list.
    exportDialogs.push_back(dialog);
    if (onExportDialog)
        onExportDialog();
    // An empty exportPath acts as Cancel and leaves file unchanged.
    if (exportPath.empty())
        return FALSE;
    file.strPath = exportPath.c_str();
    file.nFilterIndex = nExportFilterIndex;
    return TRUE;
}
