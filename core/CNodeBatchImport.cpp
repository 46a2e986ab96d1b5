/*
 * Imports a list of files as nodes. AddFile queues paths and keeps the job's total equal to the
 * queue's length, so every AddFile call must come before Run. Run then takes each path once: the
 * extension table chooses the node type and image format, and a path whose extension is not in the
 * table is tried as an image first, then as a note. Each added node is moved under the parent
 * given at construction. GetImportTypes hands the same table to the export side, which reads image
 * extensions from it.
 */
#include "core/CNodeBatchImport.h"

#include "core/CQlcNode.h"
#include "core/CQuillcrestDoc.h"
#include "core/res/CoreRes.h"

namespace {

// Each row holds a node type, an image format id, an upper-case extension and a compress flag. The
// row with a null extension ends every scan. Several rows share a format: ForceExtension takes the
// first, so format 9 is written as "TIF".
const QLCIMPORTTYPE s_importTypes[] = {
    { 1, 0, "TXT", 1 },   { 1, 0, "TEXT", 1 }, { 1, 0, "RTF", 1 },  { 3, 1, "BMP", 1 },  { 3, 2, "GIF", 0 },
    { 3, 3, "JPG", 0 },   { 3, 3, "JPEG", 0 }, { 3, 3, "JIF", 0 },  { 3, 4, "PCX", 1 },  { 3, 5, "PIC", 1 },
    { 3, 5, "PICT", 1 },  { 3, 6, "PGM", 1 },  { 3, 7, "PNG", 0 },  { 3, 8, "TGA", 1 },  { 3, 9, "TIF", 1 },
    { 3, 9, "TIFF", 1 },  { 3, 10, "EMF", 1 }, { 3, 10, "WEMF", 1 }, { 3, 10, "WMF", 1 },
    { 255, 255, nullptr, 0 },
};

} // namespace

CNodeBatchImport::CNodeBatchImport(CQuillcrestDoc* pDoc, DWORD dwParentId)
    : CNodeBatchProcess(pDoc), m_dwParentId(dwParentId)
{
}

const QLCIMPORTTYPE* CNodeBatchImport::GetImportTypes()
{
    return s_importTypes;
}

void CNodeBatchImport::AddFile(LPCSTR lpszPath)
{
    m_fileList.AddTail(lpszPath);
    SetTotal((int)m_fileList.GetCount());
}

const QLCIMPORTTYPE* CNodeBatchImport::LookupImportType(LPCSTR lpszPath)
{
    // The last '.' of the whole path, a folder's included.
    LPCSTR lpszDot = nullptr;
    // A dot in a folder name counts too: "C:\a.b\file" yields "B\FILE", which matches no row, so
    // the file goes on to the image-then-note tries.
    for (LPCSTR p = lpszPath; p != nullptr && *p != '\0'; p = ::CharNextA(p))
    {
        if (*p == '.')
            lpszDot = p;
    }
    if (lpszDot == nullptr || lpszDot[1] == '\0')
        return nullptr;
    CString strExtension = lpszDot + 1;
    // The table is upper case, so "x.Jpg" matches the row for "JPG".
    strExtension.MakeUpper();
    for (const QLCIMPORTTYPE* pRow = s_importTypes; pRow->lpszExtension != nullptr; ++pRow)
    {
        if (strExtension == pRow->lpszExtension)
            return pRow;
    }
    return nullptr;
}

void CNodeBatchImport::Run()
{
    const int nTotal = GetTotal();
    int nCount = 0;
    SetCurrent(0);
    for (POSITION pos = m_fileList.GetHeadPosition(); pos != nullptr;)
    {
        const CString strPath = m_fileList.GetNext(pos);
        ++nCount;
        SetItemText(strPath);
        CString strStatus;
        strStatus.Format(AfxLoadText(IDS_QLC_IMPORTING_FILE), nCount, nTotal);
        SetStatusText(strStatus);

        // Folders are passed over, and so are missing files (their
        // attributes come back with every bit set).
        if ((::GetFileAttributesA(strPath) & FILE_ATTRIBUTE_DIRECTORY) == 0)
        {
            DWORD dwNodeId = 0;
            if (const QLCIMPORTTYPE* pRow = LookupImportType(strPath))
            {
                if (pRow->nNodeType == QLC_NODE_NOTE || pRow->nNodeType == QLC_NODE_IMAGE)
                    dwNodeId = m_pDoc->Data_AddFromFile(strPath, pRow->nNodeType, pRow->nImageFormat, pRow->bCompress);
            }
            else
            {
                // An image if it decodes as one, else a note if a converter
                // takes it.
                dwNodeId = m_pDoc->Data_AddFromFile(strPath, QLC_NODE_IMAGE, 0, TRUE);
                // A file whose adding was cancelled is not tried again.
                if (dwNodeId == 0 && !IsCancelled())
                    dwNodeId = m_pDoc->Data_AddFromFile(strPath, QLC_NODE_NOTE, 0, TRUE);
            }
            // With no parent given, the node stays wherever adding it put it.
            if (dwNodeId != 0 && m_dwParentId != 0)
            {
                CQlcNode node(m_pDoc, dwNodeId);
                node.SetParent(m_dwParentId);
                node.Update(TRUE);
            }
        }
        // Skipped paths still step, so the progress count reaches the total.
        Step();
        if (IsCancelled())
            break;
    }
}
