// The installed prompts, application services and file probe.
#include "core/CQlcAppServices.h"
#include "core/IQlcFileProbe.h"
#include "core/CNodeProcess.h"
#include "core/IQlcPrompts.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxPrompt.h"

namespace {

// Prompts used until QlcSetPrompts installs others: message boxes go straight to the framework,
// and a password request always fails.
class CDefaultPrompts : public IQlcPrompts
{
public:
    int MessageBox(HWND hOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) override
    {
        return AfxShowMessageBox(hOwner, lpszText, lpszCaption, nType);
    }
    int FrameworkMessageBox(LPCSTR lpszText, UINT nType) override
    {
        return AfxMessageBox(lpszText, nType);
    }
    BOOL AskPassword(CString& /*strPassword*/) override
    {
        return FALSE; // no dialog without the application
    }
};

CDefaultPrompts g_defaultPrompts;
IQlcPrompts* g_pPrompts = &g_defaultPrompts;

IQlcFileProbe* g_pFileProbe = nullptr;

CQlcAppServices g_defaultServices;
CQlcAppServices* g_pServices = &g_defaultServices;

} // namespace

IQlcPrompts& QlcPrompts()
{
    return *g_pPrompts;
}

IQlcPrompts* QlcSetPrompts(IQlcPrompts* pPrompts)
{
    IQlcPrompts* pOld = g_pPrompts;
    // A null argument restores the default object, so g_pPrompts never becomes null and QlcPrompts
    // dereferences it unchecked; the old pointer returned may be the default.
    g_pPrompts = pPrompts ? pPrompts : &g_defaultPrompts;
    return pOld;
}

CQlcAppServices::CQlcAppServices() : m_nLastReadResult(0), m_pHeldDocument(nullptr), m_pCryptHandler(nullptr)
{
}

HWND CQlcAppServices::GetMainWindow()
{
    return nullptr;
}

// The default services run no job: the job is marked failed with the not-started text and -1 is
// returned.
INT_PTR CQlcAppServices::RunJob(CNodeProcess& job)
{
    job.SetFailure(AfxLoadText(IDS_QLC_JOB_NOT_STARTED));
    return -1;
}

CQlcAppServices& QlcApp()
{
    return *g_pServices;
}

CQlcAppServices* QlcSetApp(CQlcAppServices* pServices)
{
    CQlcAppServices* pOld = g_pServices;
    // As with prompts, null falls back to the default services, so QlcApp always has an object.
    g_pServices = pServices ? pServices : &g_defaultServices;
    return pOld;
}

IQlcFileProbe* QlcSetFileProbe(IQlcFileProbe* pProbe)
{
    IQlcFileProbe* pOld = g_pFileProbe;
    // Unlike prompts and services, null is stored as is: with no probe, steps are ignored and both
    // error queries give 0.
    g_pFileProbe = pProbe;
    return pOld;
}

void QlcFileProbeStep(int nStep)
{
    if (g_pFileProbe != nullptr)
        g_pFileProbe->OnStep(nStep);
}

DWORD QlcFileProbeWriteError(LPCSTR lpszFileName)
{
    return g_pFileProbe != nullptr ? g_pFileProbe->OnWrite(lpszFileName) : 0;
}

DWORD QlcFileProbeReopenError(LPCSTR lpszFileName)
{
    return g_pFileProbe != nullptr ? g_pFileProbe->OnReopen(lpszFileName) : 0;
}
