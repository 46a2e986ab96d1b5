#include "app/CQlcHtmlView.h"

#include "core/CLog.h"
#include "core/CQlcNode.h"
#include "core/CQlcTempFile.h"
#include "core/CQuillcrestDoc.h"

#include "framework/base/AfxSecure.h"
#include "framework/base/CException.h"

#include <mshtmdid.h>
#include <urlmon.h>

#include <algorithm>
#include <exception>

IMPLEMENT_DYNCREATE(CQlcHtmlView, CHtmlView)

BEGIN_MESSAGE_MAP(CQlcHtmlView, CHtmlView)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// "about:internet" is 14 characters: the Internet zone.
const char CQlcHtmlView::kMarkOfTheWeb[] = "<!-- saved from url=(0014)about:internet -->\r\n";

namespace {

BOOL WriteAll(HANDLE hFile, const void* pData, size_t nBytes)
{
    const BYTE* p = static_cast<const BYTE*>(pData);
    while (nBytes > 0)
    {
        const DWORD dwChunk = (DWORD)std::min<size_t>(nBytes, 1 << 20);
        DWORD dwWritten = 0;
        if (!::WriteFile(hFile, p, dwChunk, &dwWritten, nullptr) || dwWritten != dwChunk)
            return FALSE;
        p += dwChunk;
        nBytes -= dwChunk;
    }
    return TRUE;
}

} // namespace

CQlcHtmlView::CQlcHtmlView()
{
}

CQlcHtmlView::~CQlcHtmlView()
{
    RemoveFiles();
}

void CQlcHtmlView::DoDataExchange(CDataExchange* /*pDX*/)
{
}

std::string CQlcHtmlView::PagePrefix(const BYTE* pPage, size_t nPage, size_t& nSkip)
{
    const std::string strMark = kMarkOfTheWeb;
    nSkip = 0;
    if (nPage >= 3 && pPage[0] == 0xEF && pPage[1] == 0xBB && pPage[2] == 0xBF)
    {
        nSkip = 3;
        return "\xEF\xBB\xBF" + strMark;
    }
    if (nPage >= 2 && ((pPage[0] == 0xFF && pPage[1] == 0xFE) || (pPage[0] == 0xFE && pPage[1] == 0xFF)))
    {
        // UTF-16: the mark in the page's byte order, after its own mark.
        const bool bLittleEndian = pPage[0] == 0xFF;
        nSkip = 2;
        std::string strPrefix(reinterpret_cast<const char*>(pPage), 2);
        for (char ch : strMark)
        {
            strPrefix += bLittleEndian ? ch : '\0';
            strPrefix += bLittleEndian ? '\0' : ch;
        }
        return strPrefix;
    }
    return strMark;
}

BOOL CQlcHtmlView::LoadNode(CQuillcrestDoc* pDoc, DWORD dwNodeId, BOOL /*bPasswordKnown*/,
                            LPCSTR /*lpszPassword*/)
{
    // The document decodes the node (with its remembered password).
    RemoveFiles();
    CQlcNode node(pDoc, dwNodeId);
    if (pDoc == nullptr || !node.IsValid())
        return FALSE;

    // Delete-on-close: the page goes with the view, and with the program
    // when it dies. Others may read it beside this handle (the browser
    // does, sharing deletion); nobody may write, rename or delete it.
    if (!m_page.CreateInTempFolder(FILE_SHARE_READ, CQlcTempFile::kHtml))
    {
        g_log.WriteLine("WARNING: No temporary file could be made for an HTML page.");
        return FALSE;
    }
    if (!WritePage(pDoc, dwNodeId, node.HasData()))
    {
        g_log.WriteLine("WARNING: An HTML page could not be written to the temporary folder.");
        RemoveFiles();
        return FALSE;
    }
    Navigate2(m_page.GetPath(), 0, nullptr, nullptr);
    return TRUE;
}

BOOL CQlcHtmlView::WritePage(CQuillcrestDoc* pDoc, DWORD dwNodeId, BOOL bHasData)
{
    // The page as the node holds it, deciphered, in a buffer that wipes
    // itself; a page without content shows as an empty page.
    CSecureBytes page;
    try
    {
        UINT nReason = 0;
        if (bHasData && !pDoc->Data_ReadPayload(dwNodeId, page, nReason))
            return FALSE;
    }
    catch (CException&)
    {
        return FALSE;
    }
    catch (std::exception&)
    {
        return FALSE;
    }

    size_t nSkip = 0;
    const std::string strPrefix = PagePrefix(page.data(), page.size(), nSkip);
    return WriteAll(m_page.GetHandle(), strPrefix.data(), strPrefix.size()) &&
           WriteAll(m_page.GetHandle(), page.data() + nSkip, page.size() - nSkip) &&
           ::FlushFileBuffers(m_page.GetHandle());
}

void CQlcHtmlView::RemoveFiles()
{
    // The page may hold an encrypted node's text: zeros over it through the
    // view's own handle, whose closing deletes it (once the browser, if it
    // still reads it, lets go too).
    m_page.Discard(TRUE);
}

BOOL CQlcHtmlView::OnAmbientProperty(DISPID dispid, VARIANT* pvar)
{
    if (dispid != DISPID_AMBIENT_DLCONTROL)
        return CHtmlView::OnAmbientProperty(dispid, pvar);
    // Pictures, videos and sounds as a browser shows them; answering at all
    // would turn them off otherwise.
    pvar->vt = VT_I4;
    pvar->lVal = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS | DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS;
    return TRUE;
}

BOOL CQlcHtmlView::OnUrlAction(LPCWSTR lpszURL, DWORD dwAction, DWORD* pdwPolicy)
{
    // Downloading controls, running them and scripting those not marked
    // safe: whatever the zone would allow.
    const BOOL bActiveX = (dwAction >= URLACTION_DOWNLOAD_MIN && dwAction <= URLACTION_DOWNLOAD_MAX) ||
                          (dwAction >= URLACTION_ACTIVEX_MIN && dwAction <= URLACTION_ACTIVEX_MAX) ||
                          dwAction == URLACTION_SCRIPT_OVERRIDE_SAFETY;
    if (!bActiveX)
        return CHtmlView::OnUrlAction(lpszURL, dwAction, pdwPolicy);
    *pdwPolicy = URLPOLICY_DISALLOW;
    return TRUE;
}

void CQlcHtmlView::OnDestroy()
{
    // The browser lets go of the page first.
    CHtmlView::OnDestroy();
    RemoveFiles();
}
