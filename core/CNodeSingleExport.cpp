#include "core/CNodeSingleExport.h"

#include "core/CExportHelper.h"
#include "core/CQlcAppServices.h"
#include "core/CQlcNode.h"
#include "core/CQuillcrestDoc.h"
#include "core/CTextConvLib.h"
#include "core/IQlcPrompts.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxSecure.h"

CNodeSingleExport::CNodeSingleExport(CQuillcrestDoc* pDoc)
    : CNodeBatchProcess(pDoc), m_nExportFormat(0), m_nConverter(-1), m_dwNodeId(0), m_bSucceeded(FALSE),
      m_bPasswordKnown(FALSE)
{
}

CNodeSingleExport::~CNodeSingleExport()
{
    AfxSecureWipe(m_strPassword);
}

int CNodeSingleExport::ImageFormatOfFilter(DWORD nFilterIndex)
{
    switch (nFilterIndex)
    {
    case 1: return 3; // JPEG
    case 2: return 7; // PNG
    case 3: return 9; // TIFF
    case 4: return 1; // BMP
    default: return 0;
    }
}

BOOL CNodeSingleExport::ExportNode(DWORD dwNodeId)
{
    CQlcNode node(m_pDoc, dwNodeId);
    if (!node.IsValid() || node.IsFolder())
        return FALSE;
    m_dwNodeId = dwNodeId;
    m_strNodeName = node.GetName();

    // The password is asked here, on the interface thread, and forgotten
    // once the node is written. Only this job and the handles it reads with
    // keep it: the notebook's record is shared with the windows that show
    // the node, which stay usable during the dialogs, and is left alone. One
    // the record holds (the node is shown) is taken as it is now, since
    // leaving the node forgets it there.
    if (node.IsEncrypted())
    {
        if (node.HasPassword())
        {
            m_strPassword = node.GetPassword();
        }
        else if (!QlcPrompts().UnlockNode(m_pDoc, dwNodeId, m_strPassword))
        {
            AfxSecureWipe(m_strPassword);
            return FALSE;
        }
        m_bPasswordKnown = TRUE;
        node.UsePassword(m_strPassword);
    }
    BOOL bResult = FALSE;
    if (ChooseTarget(node))
        bResult = RunExport();
    node.UsePassword(nullptr);
    m_bPasswordKnown = FALSE;
    AfxSecureWipe(m_strPassword);
    return bResult;
}

BOOL CNodeSingleExport::ChooseTarget(CQlcNode& node)
{
    // A note is offered every export converter's type and written through
    // the one chosen.
    CTextConvLib* pConverters = QlcApp().GetTextConverters();
    LPCSTR lpszDefExt = nullptr;
    CString strFilter;
    switch (node.GetType())
    {
    case QLC_NODE_NOTE:
        lpszDefExt = "rtf";
        if (pConverters == nullptr)
            strFilter = AfxLoadText(IDS_QLC_EXPORT_RTF_FILTER);
        break;
    case QLC_NODE_IMAGE:
        strFilter = AfxLoadText(IDS_QLC_EXPORT_IMAGE_FILTER);
        break;
    case QLC_NODE_HTML:
        lpszDefExt = "htm";
        strFilter = AfxLoadText(IDS_QLC_EXPORT_HTML_FILTER);
        break;
    default:
        strFilter = AfxLoadText(IDS_QLC_EXPORT_ALL_FILTER);
        break;
    }
    QLCEXPORTFILE file;
    file.strTitle = AfxLoadText(IDS_QLC_EXPORT_TITLE);
    // The name proposed is the node's, made safe as a file name.
    file.strFileName = CExportHelper::MakeSafeFileName(m_strNodeName);
    file.lpszDefExt = lpszDefExt;
    file.strFilter = strFilter;
    if (node.GetType() == QLC_NODE_NOTE && pConverters != nullptr)
        file.lpszFilterBlock = pConverters->GetExportFilter();
    if (!QlcApp().ChooseExportFile(file))
        return FALSE;

    m_strTargetPath = file.strPath;
    m_nExportFormat = node.GetType() == QLC_NODE_IMAGE ? ImageFormatOfFilter(file.nFilterIndex) : 0;
    m_nConverter = -1;
    if (node.GetType() == QLC_NODE_NOTE && pConverters != nullptr)
    {
        // The RTF entry writes the note as it is.
        const int nConverter = pConverters->GetExportConverterOfFilter(file.nFilterIndex);
        if (nConverter >= 0 &&
            pConverters->GetExportConverters()[nConverter].m_nKind != CTextConverter::kindRtf)
            m_nConverter = nConverter;
    }
    // The name proposed is the node's, which may be longer than any path
    // the system takes.
    if (CExportHelper::IsPathTooLong(m_strTargetPath, FALSE))
    {
        TellFailure(m_strTargetPath, AfxLoadText(IDS_QLC_EXPORT_PATH_TOO_LONG));
        return FALSE;
    }
    if (node.GetType() != QLC_NODE_IMAGE)
        return TRUE;

    // The dialog asked about the name typed; an image gets its format's
    // extension, and an existing file of that name is asked about too.
    CString strFinal;
    if (!m_pDoc->Data_GetImageExportPath(node, m_strTargetPath, m_nExportFormat, strFinal))
        return TRUE;
    if (CExportHelper::IsPathTooLong(strFinal, FALSE))
    {
        TellFailure(strFinal, AfxLoadText(IDS_QLC_EXPORT_PATH_TOO_LONG));
        return FALSE;
    }
    if (strFinal.CompareNoCase(m_strTargetPath) != 0 && CExportHelper::FileExists(strFinal))
    {
        CString strQuestion;
        strQuestion.Format(AfxLoadText(IDS_QLC_EXPORT_OVERWRITE), (LPCSTR)strFinal);
        if (QlcPrompts().FrameworkMessageBox(strQuestion, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return FALSE;
    }
    return TRUE;
}

BOOL CNodeSingleExport::RunExport()
{
    m_bSucceeded = FALSE;
    m_strError.Empty();
    const INT_PTR nResult = QlcApp().RunJob(*this);
    if (m_bSucceeded)
        return TRUE;
    // A job that could not run (or broke off) was told by its dialog.
    if (nResult >= 0 && !GetFailure().IsEmpty())
        return FALSE;
    TellFailure(m_strTargetPath, m_strError.IsEmpty() ? GetFailure() : m_strError);
    return FALSE;
}

void CNodeSingleExport::TellFailure(LPCSTR lpszPath, LPCSTR lpszReason)
{
    CString strMessage;
    strMessage.Format(AfxLoadText(IDS_QLC_EXPORT_FAILED), lpszPath, lpszReason);
    QlcPrompts().FrameworkMessageBox(strMessage, MB_OK | MB_ICONWARNING);
}

void CNodeSingleExport::Run()
{
    SetTotal(1);
    SetCurrent(0);
    SetItemText(m_strNodeName);
    CString strStatus;
    strStatus.Format(AfxLoadText(IDS_QLC_EXPORTING_FILE), 1, 1);
    SetStatusText(strStatus);
    CExportHelper writer(m_pDoc, nullptr);
    CQlcNode node(m_pDoc, m_dwNodeId);
    if (!node.IsValid())
    {
        m_bSucceeded = FALSE;
        m_strError = AfxLoadText(IDS_QLC_NODE_MISSING);
    }
    else
    {
        if (m_bPasswordKnown)
            node.UsePassword(m_strPassword);
        m_bSucceeded = m_nConverter >= 0 && node.GetType() == QLC_NODE_NOTE
                           ? writer.ExportNoteThrough(node, m_strTargetPath, m_nConverter)
                           : writer.ExportNodeAs(node, m_strTargetPath, m_nExportFormat);
        node.UsePassword(nullptr);
        m_strError = writer.GetErrorMessage();
    }
    Step();
}
