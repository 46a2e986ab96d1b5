/*
 * Wraps the system Print and Print Setup dialogs around one PRINTDLGA. The constructor presets one
 * copy and the widest page range and always asks for a device context. DoModal defers to the
 * common-dialog hook. Otherwise, when the caller set no hooks and does not ask for defaults, it
 * installs a centring hook for the call only. GetDefaults runs DoModal with PD_RETURNDEFAULT.
 * CreatePrinterDC builds a device context from the device-name and device-mode blocks the dialog
 * leaves in m_pd.
 */
#include "framework/ui/CPrintDialog.h"

IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd)
{
    m_pd = PRINTDLGA();
    m_pd.lStructSize = sizeof(m_pd);
    m_pd.Flags = dwFlags | PD_RETURNDC;
    if (bPrintSetupOnly)
        m_pd.Flags |= PD_PRINTSETUP;
    m_pd.nCopies = 1;
    m_pd.nFromPage = 1;
    m_pd.nToPage = 0xFFFF;
    m_pd.nMinPage = 1;
    m_pd.nMaxPage = 0xFFFF;
}

// The device and set-up handles belong to whoever handed them in (the
// application keeps the chosen printer); the device context to the caller.
CPrintDialog::~CPrintDialog()
{
}

INT_PTR CPrintDialog::DoModal()
{
    const INT_PTR nHook = AskHook();
    // AskHook's -2 means no hook answered; any other value becomes the dialog's result unchanged.
    if (nHook != -2)
        return nHook;
    m_pd.hwndOwner = GetOwnerWindow();
    // Both dialogs open centred over the owner's window (some systems put
    // the Print Setup dialog at its top left corner).
    const DWORD dwFlags = m_pd.Flags;
    const LPPRINTHOOKPROC pfnPrint = m_pd.lpfnPrintHook;
    const LPSETUPHOOKPROC pfnSetup = m_pd.lpfnSetupHook;
    // The centring hook goes in only when the caller set neither hook nor PD_RETURNDEFAULT, which
    // shows no dialog at all.
    if ((dwFlags & (PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK | PD_RETURNDEFAULT)) == 0)
    {
        m_pd.Flags |= PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK;
        m_pd.lpfnPrintHook = &CentringHook;
        m_pd.lpfnSetupHook = &CentringHook;
    }
    const BOOL bOk = ::PrintDlgA(&m_pd);
    // Only the two hook bits are put back as the caller had them; all else the dialog wrote into
    // Flags is kept.
    m_pd.Flags = (m_pd.Flags & ~(DWORD)(PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK)) |
                 (dwFlags & (PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK));
    m_pd.lpfnPrintHook = pfnPrint;
    m_pd.lpfnSetupHook = pfnSetup;
    return bOk ? IDOK : IDCANCEL;
}

UINT_PTR CALLBACK CPrintDialog::CentringHook(HWND hDlg, UINT uMsg, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // No exception may leave a system callback, so any is swallowed and the message reported as
    // not handled.
    try
    {
        if (uMsg == WM_INITDIALOG)
        {
            HWND hOwner = ::GetWindow(hDlg, GW_OWNER);
            HWND hTop = hOwner != nullptr ? ::GetAncestor(hOwner, GA_ROOT) : nullptr;
            CWnd::FromHandle(hDlg)->CenterWindow(hTop != nullptr ? CWnd::FromHandle(hTop) : nullptr);
            return TRUE; // the dialog sets the focus as it would
        }
    }
    catch (...)
    {
    }
    return 0;
}

BOOL CPrintDialog::GetDefaults()
{
    const DWORD dwFlags = m_pd.Flags;
    // PD_RETURNDEFAULT also keeps DoModal from installing the centring hook; the caller's flags
    // come back whatever the result.
    m_pd.Flags |= PD_RETURNDEFAULT;
    const BOOL bOk = DoModal() == IDOK;
    m_pd.Flags = dwFlags;
    return bOk;
}

HDC CPrintDialog::CreatePrinterDC()
{
    if (m_pd.hDevNames == nullptr)
        return nullptr;
    const DEVNAMES* pNames = (const DEVNAMES*)::GlobalLock(m_pd.hDevNames);
    if (pNames == nullptr)
        return nullptr;
    // DEVNAMES offsets count bytes from the start of the block, so each name is addressed from
    // this base.
    const char* pBase = (const char*)pNames;
    // With no device mode, CreateDCA is given null and uses the driver's default settings.
    DEVMODEA* pMode = m_pd.hDevMode ? (DEVMODEA*)::GlobalLock(m_pd.hDevMode) : nullptr;
    HDC hDC = ::CreateDCA(pBase + pNames->wDriverOffset, pBase + pNames->wDeviceOffset,
                          pBase + pNames->wOutputOffset, pMode);
    // Both blocks are unlocked before returning; the new device context belongs to the caller.
    if (pMode != nullptr)
        ::GlobalUnlock(m_pd.hDevMode);
    ::GlobalUnlock(m_pd.hDevNames);
    return hDC;
}
