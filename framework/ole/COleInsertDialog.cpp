#include "framework/ole/COleInsertDialog.h"

#include "framework/ole/COleClientItem.h"

IMPLEMENT_DYNAMIC(COleInsertDialog, CCommonDialog)

COleInsertDialog::COleInsertDialog(DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_io(), m_szFileName()
{
    m_io.cbStruct = sizeof(m_io);
    // Embedding only: the program keeps no links to outside files.
    m_io.dwFlags = dwFlags | IOF_DISABLELINK;
    m_io.lpszFile = m_szFileName;
    m_io.cchFile = (UINT)sizeof(m_szFileName);
    m_io.clsid = CLSID_NULL;
}

INT_PTR COleInsertDialog::DoModal()
{
    const INT_PTR nHook = AskHook();
    if (nHook != -2)
        return nHook;
    m_io.hWndOwner = GetOwnerWindow();
    // A file name the dialog writes says that a file was chosen: some
    // systems' dialogs leave the choice flags as they were given.
    const BOOL bFileGiven = (m_io.dwFlags & IOF_SELECTCREATEFROMFILE) != 0;
    if (!bFileGiven)
        m_szFileName[0] = '\0';
    m_io.sc = S_OK;
    const UINT nResult = ::OleUIInsertObjectA(&m_io);
    if (!bFileGiven && m_szFileName[0] != '\0' && (nResult == OLEUI_OK || nResult == OLEUI_FALSE))
        m_io.dwFlags = (m_io.dwFlags & ~(DWORD)(IOF_SELECTCREATENEW | IOF_SELECTCREATECONTROL)) | IOF_SELECTCREATEFROMFILE;
    if (nResult == OLEUI_OK)
        return IDOK;
    if (nResult == OLEUI_CANCEL)
        return IDCANCEL;
    // Some systems' dialogs answer OLEUI_FALSE for Cancel and Escape, for OK
    // with no object type chosen (which creates nothing either), and for an
    // OK they could not carry out: only that one leaves a failure in sc.
    if (nResult == OLEUI_FALSE && SUCCEEDED(m_io.sc))
        return IDCANCEL;
    // Anything else is a failure the caller must tell.
    if (SUCCEEDED(m_io.sc))
        m_io.sc = E_FAIL;
    return IDABORT;
}

UINT COleInsertDialog::GetSelectionType() const
{
    if (m_io.dwFlags & IOF_SELECTCREATEFROMFILE)
        return (m_io.dwFlags & IOF_CHECKLINK) ? linkToFile : insertFromFile;
    return createNewItem;
}

BOOL COleInsertDialog::CreateItem(COleClientItem* pItem, IOleClientSite* pClientSite) const
{
    if (pItem == nullptr)
        return FALSE;
    switch (GetSelectionType())
    {
    case createNewItem:
        return pItem->CreateNewItem(m_io.clsid, pClientSite, GetDrawAspect());
    case insertFromFile:
        return pItem->CreateFromFile(m_szFileName, pClientSite, GetDrawAspect());
    default:
        pItem->m_scLast = E_NOTIMPL;
        return FALSE;
    }
}
