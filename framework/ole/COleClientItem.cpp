/*
 * Holds one embedded OLE object and its storage for a container document, and creates, runs,
 * closes and gives back that object. CreateNewItem and CreateFromFile each make a compound storage
 * in memory, have OLE create the object into it for drawing, mark it as contained, and pass both
 * to Attach. Attach takes its own references, so the creators then drop theirs. Release closes the
 * object and drops both references; Attach, the destructor and Delete all go through it, so an old
 * object is given back before a new one is stored. m_scLast keeps the reason the last creation
 * failed.
 */
#include "framework/ole/COleClientItem.h"

#include "framework/ole/COleDocument.h"
#include "framework/docview/CView.h"

IMPLEMENT_DYNAMIC(COleClientItem, CDocItem)

COleClientItem::COleClientItem(COleDocument* pContainerDoc)
    : m_lpObject(nullptr), m_lpStorage(nullptr), m_nDrawAspect(DVASPECT_CONTENT), m_scLast(S_OK)
{
    // With a document, the item adds itself to that document's items; a null document leaves it in
    // none.
    if (pContainerDoc != nullptr)
        pContainerDoc->AddItem(this);
}

COleClientItem::~COleClientItem()
{
    Release();
}

UINT COleClientItem::GetItemState() const
{
    if (m_lpObject == nullptr)
        return emptyState;
    // An object that exists but whose server is not running it reports loadedState.
    return ::OleIsRunning(m_lpObject) ? openState : loadedState;
}

BOOL COleClientItem::CreateMemoryStorage(IStorage** ppStorage)
{
    *ppStorage = nullptr;
    ILockBytes* pLockBytes = nullptr;
    // The null handle with TRUE lets the lock bytes allocate their own memory and free it on their
    // final release.
    if (FAILED(::CreateILockBytesOnHGlobal(nullptr, TRUE, &pLockBytes)))
        return FALSE;
    const HRESULT hr = ::StgCreateDocfileOnILockBytes(
        pLockBytes, STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE, 0, ppStorage);
    // The storage keeps its own reference on the bytes.
    pLockBytes->Release();
    if (FAILED(hr))
    {
        *ppStorage = nullptr;
        return FALSE;
    }
    return TRUE;
}

void COleClientItem::Attach(IOleObject* pObject, IStorage* pStorage)
{
    // The new references are taken before Release, so passing in the object or storage already
    // held cannot free it between release and store.
    if (pObject != nullptr)
        pObject->AddRef();
    if (pStorage != nullptr)
        pStorage->AddRef();
    Release();
    m_lpObject = pObject;
    m_lpStorage = pStorage;
}

BOOL COleClientItem::CreateNewItem(REFCLSID clsid, IOleClientSite* pClientSite, DWORD dwDrawAspect)
{
    IStorage* pStorage = nullptr;
    // Preset so a failure to make the storage reports E_OUTOFMEMORY; the later steps overwrite it.
    m_scLast = E_OUTOFMEMORY;
    if (!CreateMemoryStorage(&pStorage))
        return FALSE;
    IOleObject* pObject = nullptr;
    const HRESULT hr = ::OleCreate(clsid, IID_IOleObject, OLERENDER_DRAW, nullptr, pClientSite, pStorage,
                                   (void**)&pObject);
    if (FAILED(hr) || pObject == nullptr)
    {
        // OleCreate can succeed yet hand back no object; that case is recorded as E_UNEXPECTED.
        m_scLast = FAILED(hr) ? hr : E_UNEXPECTED;
        pStorage->Release();
        return FALSE;
    }
    ::OleSetContainedObject(pObject, TRUE);
    Attach(pObject, pStorage);
    // Attach now holds its own references, so dropping the creation ones leaves exactly one of
    // each, owned by the item.
    pObject->Release();
    pStorage->Release();
    m_nDrawAspect = dwDrawAspect;
    m_scLast = S_OK;
    return TRUE;
}

BOOL COleClientItem::CreateFromFile(LPCSTR lpszFileName, IOleClientSite* pClientSite, DWORD dwDrawAspect)
{
    WCHAR szFile[MAX_PATH];
    m_scLast = E_INVALIDARG;
    // A name that cannot be converted or needs more than MAX_PATH wide characters makes the
    // conversion return 0, so it fails with E_INVALIDARG.
    if (lpszFileName == nullptr || ::MultiByteToWideChar(CP_ACP, 0, lpszFileName, -1, szFile, MAX_PATH) == 0)
        return FALSE;
    IStorage* pStorage = nullptr;
    m_scLast = E_OUTOFMEMORY;
    if (!CreateMemoryStorage(&pStorage))
        return FALSE;
    IOleObject* pObject = nullptr;
    // CLSID_NULL lets OLE take the class from the file.
    const HRESULT hr = ::OleCreateFromFile(CLSID_NULL, szFile, IID_IOleObject, OLERENDER_DRAW, nullptr,
                                           pClientSite, pStorage, (void**)&pObject);
    if (FAILED(hr) || pObject == nullptr)
    {
        m_scLast = FAILED(hr) ? hr : E_UNEXPECTED;
        pStorage->Release();
        return FALSE;
    }
    ::OleSetContainedObject(pObject, TRUE);
    Attach(pObject, pStorage);
    pObject->Release();
    pStorage->Release();
    m_nDrawAspect = dwDrawAspect;
    m_scLast = S_OK;
    return TRUE;
}

BOOL COleClientItem::DoVerb(LONG nVerb, CView* pView, LPMSG lpMsg)
{
    if (m_lpObject == nullptr)
        return FALSE;
    IOleClientSite* pSite = nullptr;
    m_lpObject->GetClientSite(&pSite);
    // Without a view the verb gets no window and an empty rectangle.
    HWND hWnd = pView ? pView->m_hWnd : nullptr;
    RECT rc = { 0, 0, 0, 0 };
    if (hWnd != nullptr)
        ::GetClientRect(hWnd, &rc);
    const HRESULT hr = m_lpObject->DoVerb(nVerb, lpMsg, pSite, 0, hWnd, &rc);
    if (pSite != nullptr)
        pSite->Release();
    return SUCCEEDED(hr);
}

void COleClientItem::Close(DWORD dwCloseOption)
{
    if (m_lpObject != nullptr)
        m_lpObject->Close(dwCloseOption);
}

void COleClientItem::Release(DWORD dwCloseOption)
{
    if (m_lpObject != nullptr)
    {
        // The member is cleared before Close, so a call back into the item during Close finds no
        // object to release a second time.
        IOleObject* pObject = m_lpObject;
        m_lpObject = nullptr;
        pObject->Close(dwCloseOption);
        pObject->Release();
    }
    if (m_lpStorage != nullptr)
    {
        IStorage* pStorage = m_lpStorage;
        m_lpStorage = nullptr;
        pStorage->Release();
    }
}

void COleClientItem::Delete(BOOL bAutoDelete)
{
    Release();
    // With FALSE the object is given back but the item stays alive.
    if (bAutoDelete)
        delete this;
}

CLSID COleClientItem::GetClassID() const
{
    CLSID clsid = CLSID_NULL;
    // When no class can be read, the result stays CLSID_NULL.
    if (m_lpObject != nullptr)
        m_lpObject->GetUserClassID(&clsid);
    return clsid;
}
