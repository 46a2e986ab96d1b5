// The framework's print procedure and the start of print preview.
#include "framework/docview/CView.h"

#include "framework/base/AfxPrompt.h"
#include "framework/docview/CDocument.h"
#include "framework/docview/CPrintInfo.h"
#include "framework/docview/CPrintPreviewWnd.h"
#include "framework/docview/CWinApp.h"
#include "framework/gdi/CDC.h"
#include "framework/res/AfxRes.h"
#include "framework/ui/CPrintDialog.h"

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    CWinApp* pApp = AfxGetApp();
    CPrintDialog* pDlg = pInfo->m_pPD;
    pDlg->m_pParentWnd = this;
    // Preview and direct printing show no dialog: the application's printer defaults fill m_pd,
    // and a device context is made from them when the defaults carry none.
    if (pInfo->m_bPreview || pInfo->m_bDirect)
    {
        if (pApp == nullptr || !pApp->GetPrinterDeviceDefaults(&pDlg->m_pd))
            return FALSE;
        if (pDlg->m_pd.hDC == nullptr)
            pDlg->m_pd.hDC = pDlg->CreatePrinterDC();
        return pDlg->m_pd.hDC != nullptr;
    }
    // The dialog opens on the application's remembered printer setup.
    if (pApp != nullptr)
    {
        pDlg->m_pd.hDevMode = pApp->m_hDevMode;
        pDlg->m_pd.hDevNames = pApp->m_hDevNames;
    }
    const BOOL bOk = pDlg->DoModal() == IDOK;
    // The dialog's setup goes back to the application whether or not the user pressed OK.
    if (pApp != nullptr)
        pApp->KeepPrinterSetup(pDlg->m_pd);
    return bOk && pDlg->m_pd.hDC != nullptr;
}

void CView::OnBeginPrinting(CDC* /*pDC*/, CPrintInfo* /*pInfo*/)
{
}

void CView::OnPreparePrintDC(CDC* /*pDC*/, CPrintInfo* pInfo)
{
    // A max page of 3 stops page 4. With the max page unknown, only page 1 goes on, so such a
    // document prints one page.
    if (pInfo->m_nCurPage > pInfo->GetMaxPage() ||
        (pInfo->GetMaxPage() == CPrintInfo::kUnknownMaxPage && pInfo->m_nCurPage != 1))
        pInfo->m_bContinuePrinting = FALSE;
}

void CView::OnPrint(CDC* pDC, CPrintInfo* /*pInfo*/)
{
    OnDraw(pDC);
}

void CView::OnEndPrinting(CDC* /*pDC*/, CPrintInfo* /*pInfo*/)
{
}

void CView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo)
{
    OnEndPrinting(pDC, pInfo);
}

BOOL CView::PrintDocument(CDC* pDC, CPrintInfo* pInfo)
{
    const HDC hDC = pDC->GetSafeHdc();
    OnBeginPrinting(pDC, pInfo);
    if (pInfo->m_bError)
    {
        // Known before the printer is asked: no job to abort (an aborted job
        // may leave its spool file behind).
        OnEndPrinting(pDC, pInfo);
        return FALSE;
    }
    CString strTitle;
    if (m_pDocument != nullptr)
        strTitle = m_pDocument->GetTitle();
    if (strTitle.IsEmpty())
        strTitle = AfxLoadText(AFX_IDS_UNTITLED);
    DOCINFOA di = {};
    di.cbSize = sizeof(di);
    di.lpszDocName = strTitle;
    const BOOL bStarted = ::StartDocA(hDC, &di) > 0;
    BOOL bOk = bStarted;
    // A failed page ends the loop through bOk. A view that clears m_bContinuePrinting without
    // m_bError, for a page past the last, ends the run as a success.
    for (UINT nPage = pInfo->GetFromPage(); bOk && nPage <= pInfo->GetToPage(); ++nPage)
    {
        pInfo->m_nCurPage = nPage;
        // Reset for each page, so OnPreparePrintDC decides each page afresh instead of inheriting
        // the last page's answer.
        pInfo->m_bContinuePrinting = TRUE;
        OnPreparePrintDC(pDC, pInfo);
        if (pInfo->m_bError)
            bOk = FALSE;
        if (!pInfo->m_bContinuePrinting || pInfo->m_bError)
            break;
        // The whole printable area in device pixels. The view places its own margins inside it.
        pInfo->m_rectDraw.SetRect(0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
        if (::StartPage(hDC) <= 0)
        {
            bOk = FALSE;
            break;
        }
        OnPrint(pDC, pInfo);
        // An error OnPrint raised on this page fails the run even though the printer accepted the
        // page.
        if (::EndPage(hDC) <= 0 || pInfo->m_bError)
            bOk = FALSE;
    }
    // Only a document StartDoc accepted is ended or aborted. OnEndPrinting runs on every path, to
    // pair with OnBeginPrinting.
    if (bStarted)
    {
        if (bOk)
            bOk = ::EndDoc(hDC) > 0;
        else
            ::AbortDoc(hDC);
    }
    OnEndPrinting(pDC, pInfo);
    return bOk;
}

void CView::OnFilePrint()
{
    RunPrint(FALSE);
}

void CView::OnFilePrintDirect()
{
    RunPrint(TRUE);
}

void CView::RunPrint(BOOL bDirect)
{
    CPrintInfo info;
    info.m_bDirect = bDirect;
    if (!OnPreparePrinting(&info))
    {
        // The dialog says itself that there is no printer; direct printing
        // has no dialog.
        if (bDirect)
            AfxMessageBox(AFX_IDS_NO_PRINTER, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CDC dc;
    dc.Attach(info.m_pPD->m_pd.hDC);
    const BOOL bOk = PrintDocument(&dc, &info);
    dc.Detach();   // the print info deletes it
    if (!bOk)
        ReportPrintFailure(info.m_bError, FALSE);
}

void CView::ReportPrintFailure(BOOL bLayout, BOOL bPreview)
{
    if (bLayout)
        AfxMessageBox(AFX_IDS_PRINT_LAYOUT_FAILED, MB_OK | MB_ICONEXCLAMATION);
    else if (bPreview)
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
    else
        AfxMessageBox(AFX_IDS_PRINT_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void CView::OnFilePrintPreview()
{
    // On the heap, because a successful Start hands it to the preview window, which outlives this
    // call.
    CPrintInfo* pInfo = new CPrintInfo;
    pInfo->m_bPreview = TRUE;
    if (!OnPreparePrinting(pInfo))
    {
        // Preview lays the pages out for the default printer; without one
        // there is nothing to lay them out for.
        delete pInfo;
        AfxMessageBox(AFX_IDS_NO_PRINTER, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The preview window owns the print info from here on.
    BOOL bLayoutFailed = FALSE;
    // A null window means no preview opened. Start reports through bLayoutFailed whether the
    // view's layout was the cause.
    if (CPrintPreviewWnd::Start(this, pInfo, &bLayoutFailed) == nullptr)
        ReportPrintFailure(bLayoutFailed, TRUE);
}
