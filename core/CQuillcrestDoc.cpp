// Construction, destruction and the record tables of a notebook document.
#include "core/CQuillcrestDoc.h"

#include "core/CLog.h"
#include "core/CQlcTempFile.h"
#include "core/IQlcFrameCallbacks.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CQuillcrestDoc, CRichEditDoc)

BOOL QLCNODE_KEYWORDS::Contains(DWORD dwKeywordId) const
{
    // A linear scan over the list, so it works whatever order the ids are kept in.
    return std::find(keywordIds.begin(), keywordIds.end(), dwKeywordId) != keywordIds.end();
}

CQuillcrestDoc::CQuillcrestDoc()
    : m_dwNextNodeId(1), m_dwNextBookmarkId(1), m_dwNextKeywordId(1), m_dwNextTaskId(1), m_dwNextStreamId(1),
      m_dwNotebookAccess(0), m_dwNotebookShare(0), m_hSourceFile(INVALID_HANDLE_VALUE), m_header(), m_sectionTable(), m_cryptHeader(),
      m_bHasLogo(FALSE), m_dwNewLogoOffset(0), m_dwNewLogoLength(0), m_bKeptLogo(FALSE), m_bDocModified(FALSE),
      m_pFrameCallbacks(nullptr), m_nWriteFailure(0), m_bSaveFailureTold(FALSE), m_bSaveAsWanted(FALSE), m_bReopenFailed(FALSE),
      m_dwDamagedSections(0), m_ullNodeTableEnd(0)
{
    // Every payload written while the notebook is open goes to this file.
    // It may hold payloads in plain text: the system deletes it with its
    // handle, also when the program dies.
    CQlcTempFile work;
    // Sharing 0: no other handle may be opened on the work file while this one holds it.
    if (work.CreateInTempFolder(0))
    {
        m_strWorkPath = work.GetPath();
        // The handle moves to m_hWorkFile, and with it the file's life: the file goes when
        // m_hWorkFile closes. The path is kept separately.
        m_hWorkFile.Reset(work.Detach());
    }
    // When the work file could not be made, the document is still built, with m_hWorkFile not
    // open. The log names the temporary folder (empty if GetTempPathA failed).
    if (!m_hWorkFile.IsOpen())
    {
        char szTempDir[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, szTempDir);
        g_log.WriteLine("WARNING: A temporary file could not be constructed at ");
        g_log.WriteLine(szTempDir);
    }
}

void CQuillcrestDoc::Data_CloseNotebookFiles()
{
    CQlcDocLock::CScoped lock(m_lock);
    // The decrypted copy goes first. Only then is the notebook file closed and m_hSourceFile,
    // which may point at either of them but owns neither, cleared so it cannot be used after the
    // close.
    Data_DiscardDecryptedCopy();
    m_hNotebookFile.Close();
    m_hSourceFile = INVALID_HANDLE_VALUE;
}

namespace {
// One count per thread, shared by every document: it rises with each SetModified(TRUE) made on
// that thread, whatever the notebook.
thread_local DWORD t_dwChanges = 0;
}

DWORD CQuillcrestDoc::GetThreadChangeCount()
{
    return t_dwChanges;
}

void CQuillcrestDoc::SetModified(BOOL bModified)
{
    // Under the lock: a caller that reads the flag and puts it back holds
    // the lock across, and must not lose another thread's change.
    CQlcDocLock::CScoped lock(m_lock);
    // Only TRUE raises the counters. FALSE clears the flag but never lowers a count, so a caller
    // comparing counts sees every change made since it last looked.
    if (bModified)
    {
        ++m_dwChanges;
        ++t_dwChanges;
    }
    m_bDocModified = bModified;
}

void CQuillcrestDoc::Data_RecoverFromTerminatedThread(DWORD dwThreadId)
{
    // The abandoned hold is released before SetPossiblyDamaged, which takes the same lock.
    if (m_lock.ReleaseAbandoned(dwThreadId))
        g_log.WriteLine("WARNING: A terminated worker held the notebook's lock; it was released.");
    SetPossiblyDamaged();
}

void CQuillcrestDoc::Data_SetNotebookPath(LPCSTR lpszPathName)
{
    CQlcDocLock::CScoped lock(m_lock);
    m_strNotebookPath = lpszPathName;
}

CString CQuillcrestDoc::Data_GetNotebookPath() const
{
    // Getters like this return a copy made under the lock, so a caller never sees a value
    // half-written by another thread.
    CQlcDocLock::CScoped lock(m_lock);
    return m_strNotebookPath;
}

CString CQuillcrestDoc::GetKeptFile() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_strKeptFile;
}

CString CQuillcrestDoc::Data_GetSourcePath() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_strSourcePath;
}

DWORD CQuillcrestDoc::GetFileFlags() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_header.dwFileFlags;
}

QLCFILEHEADER CQuillcrestDoc::GetHeader() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_header;
}

QLCSECTIONTABLE CQuillcrestDoc::GetSectionTable() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_sectionTable;
}

QLCCRYPTHEADER CQuillcrestDoc::GetCryptHeader() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_cryptHeader;
}

CString CQuillcrestDoc::GetMagic() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_strMagic;
}

BOOL CQuillcrestDoc::IsEncryptedNotebook() const
{
    CQlcDocLock::CScoped lock(m_lock);
    // Cipher id 0 is what marks a plain notebook; any other value counts as encrypted.
    return m_cryptHeader.dwCipherId != 0;
}

INT_PTR CQuillcrestDoc::Data_GetNodeCount() const
{
    CQlcDocLock::CScoped lock(m_lock);
    // The count is exact only while the lock is held; a caller that then walks the table must hold
    // the lock across both.
    return m_mapNodes.GetCount();
}

INT_PTR CQuillcrestDoc::Data_GetBookmarkCount() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapBookmarks.GetCount();
}

INT_PTR CQuillcrestDoc::Data_GetKeywordCount() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapKeywords.GetCount();
}

INT_PTR CQuillcrestDoc::Data_GetTaskCount() const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapTasks.GetCount();
}

void CQuillcrestDoc::SetPossiblyDamaged()
{
    CQlcDocLock::CScoped lock(m_lock);
    // The file as it was is the last sound copy: it stays as it is.
    if (!m_bPossiblyDamaged && m_strKeptFile.IsEmpty())
        m_strKeptFile = !m_strNotebookHandlePath.IsEmpty() ? m_strNotebookHandlePath : m_strNotebookPath;
    m_bPossiblyDamaged = TRUE;
    g_log.WriteLine("WARNING: Work on the notebook was stopped by force; it may be damaged in memory.");
    // Called under the lock held above; the same thread takes it again inside SetModified.
    SetModified(TRUE);
}

void CQuillcrestDoc::GetSortOptions(WORD& wOption1, WORD& wOption2) const
{
    CQlcDocLock::CScoped lock(m_lock);
    wOption1 = m_header.wSortOption1;
    wOption2 = m_header.wSortOption2;
}

void CQuillcrestDoc::SetSortOptions(WORD wOption1, WORD wOption2)
{
    // Unlike the record setters, this leaves the modified flag alone.
    CQlcDocLock::CScoped lock(m_lock);
    m_header.wSortOption1 = wOption1;
    m_header.wSortOption2 = wOption2;
}

// --- Nodes ------------------------------------------------------------------

DWORD CQuillcrestDoc::Data_NewNodeId()
{
    CQlcDocLock::CScoped lock(m_lock);
    // A notebook read may hold ids up to the largest there is: past it the
    // counter wraps, and an id taken (or 0, the top level) is passed over.
    DWORD dwId;
    // Example: if the table holds 0xFFFFFFFF and the counter is there, that id is taken, the
    // counter wraps to 0, 0 is skipped, and 1 is returned if it is free.
    do
        dwId = m_dwNextNodeId++;
    while (dwId == 0 || m_mapNodes.PLookup(dwId) != nullptr);
    // The header's node count rises with every new id. Data_SetNode does not touch it.
    ++m_header.dwNodeCount;

    QLCNODE node;
    node.dwNodeId = dwId;
    m_mapNodes.SetAt(dwId, node);

    // Each new node gets a data location at once, so Data_GetDataLoc finds it before any payload
    // is written.
    const QLCDATALOC loc = { 0, 1, 0, 0 };
    m_mapDataLocs.SetAt(dwId, loc);
    SetModified(TRUE);
    return dwId;
}

void CQuillcrestDoc::Data_SetNode(DWORD dwNodeId, const QLCNODE& node)
{
    CQlcDocLock::CScoped lock(m_lock);
    // SetAt replaces a record or inserts a new one; the id counter is not consulted.
    m_mapNodes.SetAt(dwNodeId, node);
    SetModified(TRUE);
}

BOOL CQuillcrestDoc::Data_GetNode(DWORD dwNodeId, QLCNODE& node) const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapNodes.Lookup(dwNodeId, node);
}

void CQuillcrestDoc::Data_SetDataLoc(DWORD dwNodeId, const QLCDATALOC& loc)
{
    CQlcDocLock::CScoped lock(m_lock);
    m_mapDataLocs.SetAt(dwNodeId, loc);
    // A payload of its own replaces what was left of a damaged one.
    const auto it = std::lower_bound(m_damagedNodes.begin(), m_damagedNodes.end(), dwNodeId);
    if (it != m_damagedNodes.end() && *it == dwNodeId)
        m_damagedNodes.erase(it);
}

BOOL CQuillcrestDoc::Data_IsNodeDamaged(DWORD dwNodeId) const
{
    CQlcDocLock::CScoped lock(m_lock);
    return std::binary_search(m_damagedNodes.begin(), m_damagedNodes.end(), dwNodeId);
}

BOOL CQuillcrestDoc::Data_GetDataLoc(DWORD dwNodeId, QLCDATALOC& loc) const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapDataLocs.Lookup(dwNodeId, loc);
}

// --- Bookmarks ----------------------------------------------------------------

DWORD CQuillcrestDoc::Data_AddBookmark()
{
    CQlcDocLock::CScoped lock(m_lock);
    DWORD dwId;
    // Unlike node ids, 0 is not skipped here, so after a wrap 0 can be handed out.
    do
        dwId = m_dwNextBookmarkId++; // never one taken, also after a wrap
    while (m_mapBookmarks.PLookup(dwId) != nullptr);
    QLCBOOKMARK bookmark;
    bookmark.dwBookmarkId = dwId;
    m_mapBookmarks.SetAt(dwId, bookmark);
    SetModified(TRUE);
    return dwId;
}

void CQuillcrestDoc::Data_SetBookmark(DWORD dwBookmarkId, const QLCBOOKMARK& bookmark)
{
    CQlcDocLock::CScoped lock(m_lock);
    m_mapBookmarks.SetAt(dwBookmarkId, bookmark);
    SetModified(TRUE);
}

BOOL CQuillcrestDoc::Data_GetBookmark(DWORD dwBookmarkId, QLCBOOKMARK& bookmark) const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapBookmarks.Lookup(dwBookmarkId, bookmark);
}

void CQuillcrestDoc::Data_DeleteBookmark(DWORD dwBookmarkId)
{
    CQlcDocLock::CScoped lock(m_lock);
    // The document is marked modified even when no bookmark had that id.
    m_mapBookmarks.RemoveKey(dwBookmarkId);
    SetModified(TRUE);
}

// --- Tasks --------------------------------------------------------------------

DWORD CQuillcrestDoc::Data_AddTask()
{
    CQlcDocLock::CScoped lock(m_lock);
    DWORD dwId;
    do
        dwId = m_dwNextTaskId++; // never one taken, also after a wrap
    while (m_mapTasks.PLookup(dwId) != nullptr);
    QLCTASK task;
    task.dwTaskId = dwId;
    m_mapTasks.SetAt(dwId, task);
    SetModified(TRUE);
    return dwId;
}

BOOL CQuillcrestDoc::Data_GetTask(DWORD dwTaskId, QLCTASK& task) const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapTasks.Lookup(dwTaskId, task);
}

void CQuillcrestDoc::Data_SetTask(DWORD dwTaskId, const QLCTASK& task)
{
    CQlcDocLock::CScoped lock(m_lock);
    m_mapTasks.SetAt(dwTaskId, task);
    SetModified(TRUE);
}

// --- Keywords -----------------------------------------------------------------

DWORD CQuillcrestDoc::Data_GetKeywordId(LPCSTR lpszText)
{
    CQlcDocLock::CScoped lock(m_lock);
    CString strText = lpszText;
    // Keywords are stored lowercased and matched as stored, so "Draft" and "draft" yield one id.
    strText.MakeLower();

    POSITION pos = m_mapKeywords.GetStartPosition();
    // A linear scan over every keyword: the table is keyed by id, not by text.
    while (pos != nullptr)
    {
        DWORD dwId;
        CString strStored;
        m_mapKeywords.GetNextAssoc(pos, dwId, strStored);
        if (strStored == strText)
            return dwId;
    }
    DWORD dwId;
    do
        dwId = m_dwNextKeywordId++; // never one taken, also after a wrap
    while (m_mapKeywords.PLookup(dwId) != nullptr);
    // A new keyword does not mark the document modified.
    m_mapKeywords.SetAt(dwId, strText);
    return dwId;
}

BOOL CQuillcrestDoc::Data_GetKeywordText(DWORD dwKeywordId, CString& strText) const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapKeywords.Lookup(dwKeywordId, strText);
}

BOOL CQuillcrestDoc::Data_GetNodeKeywords(DWORD dwNodeId, QLCNODE_KEYWORDS& keywords) const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapNodeKeywords.Lookup(dwNodeId, keywords);
}

// --- Streams ------------------------------------------------------------------

BOOL CQuillcrestDoc::Data_GetStream(DWORD dwStreamId, QLCSTREAM& stream) const
{
    CQlcDocLock::CScoped lock(m_lock);
    return m_mapStreams.Lookup(dwStreamId, stream);
}

void CQuillcrestDoc::Data_SetStream(DWORD dwStreamId, const QLCSTREAM& stream)
{
    CQlcDocLock::CScoped lock(m_lock);
    // Stream records change without marking the document modified.
    m_mapStreams.SetAt(dwStreamId, stream);
}
