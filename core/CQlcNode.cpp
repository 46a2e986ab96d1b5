/*
 * Gives a short-lived handle on one notebook node. It copies the node's record out of the
 * document, answers questions from that copy and writes it back under the document's lock. The
 * handle owns at most one payload object, made lazily by GetDataForRead or GetDataForWrite. That
 * object is deleted, which stores a payload still being written, whenever the handle is reopened,
 * assigned or destroyed. Passwords travel inside the record copy and are wiped before the copy is
 * replaced or dropped. Most methods do nothing unless Open found the record and set m_bValid.
 */
#include "core/CQlcNode.h"

#include "core/CCryptDLLHandler.h"
#include "core/CLog.h"
#include "core/CQlcFileReader.h"
#include "core/CQlcFileWriter.h"
#include "core/CQlcNodeData.h"
#include "core/CQuillcrestDoc.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxSecure.h"

#include <algorithm>

namespace {

// Buffer size, in bytes, of the writer that appends a copied payload to the target notebook's file
// in CopyTo.
const DWORD kCopyPiece = 16384;

} // namespace

CQlcNode::CQlcNode() : m_bValid(FALSE), m_dwNodeId(0), m_pDoc(nullptr), m_pData(nullptr)
{
}

CQlcNode::CQlcNode(CQuillcrestDoc* pDoc, DWORD dwNodeId) : CQlcNode()
{
    Open(pDoc, dwNodeId);
}

// The payload object is never shared: each handle deletes its own, so a shared pointer would be
// deleted twice.
CQlcNode::CQlcNode(const CQlcNode& other)
    : m_bValid(other.m_bValid), m_dwNodeId(other.m_dwNodeId), m_pDoc(other.m_pDoc), m_node(other.m_node),
      m_pData(nullptr)
{
}

CQlcNode& CQlcNode::operator=(const CQlcNode& other)
{
    if (this != &other)
    {
        // The old payload object goes first, so a payload still being written is stored against
        // the node it was opened for.
        DeleteData();
        m_bValid = other.m_bValid;
        m_dwNodeId = other.m_dwNodeId;
        m_pDoc = other.m_pDoc;
        // Wiped before the assignment so the old string's buffer does not keep the password.
        AfxSecureWipe(m_node.strPassword);
        m_node = other.m_node;
    }
    return *this;
}

CQlcNode::~CQlcNode()
{
    DeleteData();
    // A password this handle held (the record's, or one of its own) goes
    // with it, not into freed memory.
    AfxSecureWipe(m_node.strPassword);
}

void CQlcNode::DeleteData()
{
    delete m_pData; // flushes a payload still being written
    m_pData = nullptr;
}

BOOL CQlcNode::Open(CQuillcrestDoc* pDoc, DWORD dwNodeId)
{
    // A payload object opened for the previous node must not outlive the switch to another id.
    DeleteData();
    m_pDoc = pDoc;
    m_dwNodeId = dwNodeId;
    AfxSecureWipe(m_node.strPassword);
    // Reset so that a failed lookup leaves no fields of the previous node behind.
    m_node = QLCNODE();
    // A null document gives an invalid handle without asking for the record.
    m_bValid = pDoc != nullptr && pDoc->Data_GetNode(dwNodeId, m_node);
    return m_bValid;
}

BOOL CQlcNode::IsDataType(BYTE nType)
{
    return nType == QLC_NODE_NOTE || nType == QLC_NODE_IMAGE || nType == QLC_NODE_HTML || nType == QLC_NODE_FOREIGN;
}

BOOL CQlcNode::HasTask() const
{
    // Asked of the document on each call, not read from the record copy.
    return m_bValid && m_pDoc->Data_NodeHasTask(m_node.dwNodeId);
}

void CQlcNode::Update(BOOL bModified)
{
    if (!m_bValid)
        return;
    // The modified flag is read and restored inside the same lock, e.g. flag FALSE with bModified
    // FALSE gives SetModified(FALSE) after storing.
    CQlcDocLock::CScoped lock(m_pDoc->GetLock());
    const BOOL bWasModified = m_pDoc->GetModifiedFlag();
    m_pDoc->Data_SetNode(m_node.dwNodeId, m_node);
    m_pDoc->SetModified(bModified ? TRUE : bWasModified);
}

void CQlcNode::SetPassword(BOOL bKnown, LPCSTR lpszPassword)
{
    if (!m_bValid)
        return;
    m_node.bPasswordKnown = bKnown;
    // bKnown FALSE stores an empty string; the handle's copy changes even when the lookup below
    // fails.
    m_node.strPassword = (bKnown && lpszPassword != nullptr) ? lpszPassword : "";
    // Only the password goes into the notebook's record: the rest of this
    // handle's copy may be older than another thread's change of the node.
    CQlcDocLock::CScoped lock(m_pDoc->GetLock());
    QLCNODE current;
    // A node no longer in the document gets nothing stored, though this handle keeps its change.
    if (!m_pDoc->Data_GetNode(m_node.dwNodeId, current))
        return;
    current.bPasswordKnown = m_node.bPasswordKnown;
    current.strPassword = m_node.strPassword;
    const BOOL bWasModified = m_pDoc->GetModifiedFlag();
    m_pDoc->Data_SetNode(m_node.dwNodeId, current);
    // Remembering a password is not an edit of the notebook, so the flag goes back to what it was.
    m_pDoc->SetModified(bWasModified);
    AfxSecureWipe(current.strPassword);
}

void CQlcNode::UsePassword(LPCSTR lpszPassword)
{
    if (!m_bValid)
        return;
    AfxSecureWipe(m_node.strPassword);
    m_node.strPassword = lpszPassword != nullptr ? lpszPassword : "";
    // Only null forgets: an empty string counts as a known, empty password.
    m_node.bPasswordKnown = lpszPassword != nullptr;
}

CString CQlcNode::GetPassword() const
{
    // An unknown password and an empty one both give an empty string; HasPassword tells them
    // apart.
    return (m_bValid && m_node.bPasswordKnown) ? m_node.strPassword : CString();
}

CQlcNodeData* CQlcNode::GetDataForRead()
{
    if (!m_bValid)
        return nullptr;
    if (m_pData == nullptr)
    {
        m_pData = new CQlcNodeData;
        // Opening copies this handle's remembered password into the payload's record, so an
        // encrypted payload deciphers with it.
        m_pData->Open(*this, CQlcNodeData::modeRead, FALSE);
    }
    return m_pData;
}

CQlcNodeData* CQlcNode::GetDataForWrite(BOOL bCompress)
{
    if (!m_bValid)
        return nullptr;
    if (m_pData == nullptr)
    {
        m_pData = new CQlcNodeData;
        // bCompress only counts when the object is made here; an encrypted node is written
        // compressed whatever it says.
        m_pData->Open(*this, CQlcNodeData::modeWrite, bCompress);
    }
    return m_pData;
}

WORD CQlcNode::GetDefaultIcon(BYTE nType)
{
    switch (nType)
    {
    case QLC_NODE_FOLDER: return 3;
    case QLC_NODE_NOTE: return 2;
    case QLC_NODE_IMAGE: return 6;
    case QLC_NODE_HTML: return 7;
    case QLC_NODE_FOREIGN: return 8;
    // Any type not listed gets image index 0.
    default: return 0;
    }
}

CString CQlcNode::GetDefaultName(BYTE nType)
{
    UINT nID = 0;
    switch (nType)
    {
    case QLC_NODE_FOLDER: nID = IDS_QLC_NEW_FOLDER; break;
    case QLC_NODE_NOTE: nID = IDS_QLC_NEW_NOTE; break;
    case QLC_NODE_IMAGE: nID = IDS_QLC_NEW_IMAGE; break;
    case QLC_NODE_HTML: nID = IDS_QLC_NEW_HTML; break;
    case QLC_NODE_FOREIGN: nID = IDS_QLC_NEW_FOREIGN; break;
    // An unknown type gets an empty name and loads no string resource.
    default: return CString();
    }
    CString strName;
    strName.LoadString(nID);
    return strName;
}

BOOL CQlcNode::Create(CQuillcrestDoc* pDoc, BYTE nType, LPCSTR lpszName, DWORD dwParentId)
{
    if (m_bValid)
        return TRUE;
    if (pDoc == nullptr)
        return FALSE;
    DeleteData();
    const DWORD dwId = pDoc->Data_NewNodeId();
    // The type, parent, icon and name below are set over whatever record Open read for the fresh
    // id.
    Open(pDoc, dwId);
    m_node.dwParentId = dwParentId;
    m_node.nType = nType;
    m_node.wIcon = GetDefaultIcon(nType);
    m_node.strName = lpszName != nullptr ? CString(lpszName) : GetDefaultName(nType);
    pDoc->Data_SetNode(dwId, m_node);
    return TRUE;
}

int CQlcNode::GetOverlay() const
{
    // Encrypted wins over a linked task; 0 means no overlay.
    if (IsEncrypted())
        return QLC_OVERLAY_ENCRYPTED;
    if (HasTask())
        return QLC_OVERLAY_TASK;
    return 0;
}

void CQlcNode::GetInsertStruct(TVINSERTSTRUCTA& tvis) const
{
    TVITEMA& item = tvis.item;
    item = TVITEMA();
    if (!m_bValid)
        return;
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    // The pointer is into m_node.strName, so it is good only while this handle lives and its name
    // is unchanged.
    item.pszText = const_cast<LPSTR>((LPCSTR)m_node.strName);
    item.iImage = item.iSelectedImage = m_node.wIcon;
    item.lParam = (LPARAM)m_node.dwNodeId;
    item.stateMask = TVIS_OVERLAYMASK;
    const int nOverlay = GetOverlay();
    // INDEXTOOVERLAYMASK shifts the index into the state's overlay bits: 4 gives 0x400, 5 gives
    // 0x500.
    item.state = nOverlay ? INDEXTOOVERLAYMASK(nOverlay) : 0;
}

void CQlcNode::GetListItem(LVITEMA& item) const
{
    item = LVITEMA();
    if (!m_bValid)
        return;
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_PARAM;
    item.iSubItem = 0;
    item.pszText = const_cast<LPSTR>((LPCSTR)m_node.strName);
    item.iImage = m_node.wIcon;
    item.lParam = (LPARAM)m_node.dwNodeId;
    item.stateMask = LVIS_OVERLAYMASK;
    const int nOverlay = GetOverlay();
    item.state = nOverlay ? INDEXTOOVERLAYMASK(nOverlay) : 0;
}

BOOL CQlcNode::CheckPassword(LPCSTR lpszPassword)
{
    // Key length 0 means the node is not enciphered, so no password can match.
    if (!m_bValid || m_node.dwKeyLength == 0)
        return FALSE;
    CCryptDLLHandler* pCrypt = QlcCrypt();
    if (pCrypt == nullptr)
        return FALSE;
    // Opened first: a cipher the library cannot use is refused before any
    // key is derived.
    CQlcNodeData data;
    // A raw open refuses a node whose cipher the library cannot use.
    if (!data.Open(*this, CQlcNodeData::modeRaw, FALSE))
        return FALSE;
    // A null password is taken as zero bytes long.
    const DWORD dwLength = lpszPassword != nullptr ? (DWORD)strlen(lpszPassword) : 0;
    CQlcCipherPtr pEncryptor =
        pCrypt->CreateCipher(TRUE, m_node.dwCipherId, m_node.dwHashId, m_node.dwKeyLength, lpszPassword, dwLength);
    if (!pEncryptor)
        return FALSE;
    const std::vector<BYTE> verifier = pCrypt->MakeVerifier(pEncryptor.get());
    pEncryptor.reset();
    // A verifier of another length than the node's cannot match the stored one.
    if (verifier.empty() || verifier.size() != m_node.dwVerifierLength)
        return FALSE;
    // Compared with the first bytes stored at the payload's location.
    return data.CompareStored(verifier.data(), (DWORD)verifier.size());
}

BOOL CQlcNode::SetEncryption(DWORD dwCipherId, DWORD dwKeyLength, DWORD dwHashId, LPCSTR lpszNewPassword,
                             DWORD dwNewPasswordLength, LPCSTR lpszOldPassword, DWORD dwOldPasswordLength)
{
    if (!m_bValid)
        return FALSE;
    // No payload object of this handle may hold a stream on the node while it is re-encoded.
    DeleteData();
    DWORD dwVerifierLength = 0;
    {
        CQlcNodeData data;
        // The scope closes the stream before the record is read back below.
        if (!data.Open(*this, CQlcNodeData::modeRaw, FALSE) ||
            !data.ChangeEncryption(dwCipherId, dwKeyLength, dwHashId, lpszNewPassword, dwNewPasswordLength,
                                   dwVerifierLength, lpszOldPassword, dwOldPasswordLength))
            return FALSE;
    }
    // The stream's close has set the flags, sizes and location.
    m_pDoc->Data_GetNode(m_node.dwNodeId, m_node);
    // Both cipher id and key length must be nonzero; cipher id 3 with key length 0 clears all
    // three fields and leaves the node plain.
    const BOOL bEncrypted = dwCipherId != 0 && dwKeyLength != 0;
    m_node.dwCipherId = bEncrypted ? dwCipherId : 0;
    m_node.dwKeyLength = bEncrypted ? dwKeyLength : 0;
    m_node.dwHashId = bEncrypted ? dwHashId : 0;
    m_node.dwVerifierLength = dwVerifierLength;
    // A remembered old password would no longer open the node.
    m_node.bPasswordKnown = bEncrypted;
    // Exactly dwNewPasswordLength characters are taken from the new password.
    m_node.strPassword = bEncrypted && lpszNewPassword != nullptr ? CString(lpszNewPassword, (int)dwNewPasswordLength)
                                                                   : CString();
    m_pDoc->Data_SetNode(m_node.dwNodeId, m_node);
    return TRUE;
}

BOOL CQlcNode::CopyTo(CQuillcrestDoc* pTarget, const CQlcNode& source)
{
    // Only an invalid handle can become the copy.
    if (m_bValid || pTarget == nullptr || !source.IsValid())
        return FALSE;
    CQuillcrestDoc* pSourceDoc = source.GetDocument();
    const DWORD dwSourceId = source.GetId();
    // A payload the document refuses to open is not copied, nor is its node.
    if (source.HasData() && !pSourceDoc->Data_CanOpenPayload(source.GetRecord()))
    {
        g_log.WriteLine("WARNING: A node whose cipher the encryption library does not support was not copied.");
        return FALSE;
    }

    // One step for other threads in both notebooks; the two locks are
    // always taken in the same order, so two copies cannot wait for each other.
    CQlcDocLock::CScopedPair locks(pSourceDoc->GetLock(), pTarget->GetLock());

    // 1. The record under a new id, at the top level.
    const DWORD dwId = pTarget->Data_NewNodeId();
    DeleteData();
    m_pDoc = pTarget;
    m_dwNodeId = dwId;
    m_bValid = TRUE;
    // Flags, sizes, cipher fields and remembered password come along; only the id and the parent
    // change.
    m_node = source.GetRecord();
    m_node.dwNodeId = dwId;
    m_node.dwParentId = 0;
    pTarget->Data_SetNode(dwId, m_node);

    // 2. Keywords; between notebooks by their text.
    QLCNODE_KEYWORDS sourceKeywords;
    if (pSourceDoc->Data_GetNodeKeywords(dwSourceId, sourceKeywords))
    {
        QLCNODE_KEYWORDS keywords;
        keywords.dwNodeId = dwId;
        keywords.keywordIds.reserve(sourceKeywords.keywordIds.size());
        for (DWORD dwKeywordId : sourceKeywords.keywordIds)
        {
            // Within one notebook the ids stay; between two, each keyword's text is looked up in
            // the target, and a keyword whose text cannot be read is dropped.
            if (pSourceDoc == pTarget)
                keywords.keywordIds.push_back(dwKeywordId);
            else
            {
                CString strText;
                if (pSourceDoc->Data_GetKeywordText(dwKeywordId, strText))
                    keywords.keywordIds.push_back(pTarget->Data_GetKeywordId(strText));
            }
        }
        pTarget->Data_SetNodeKeywords(dwId, keywords);
    }

    // 3. The payload.
    BOOL bResult = TRUE;
    QLCDATALOC loc = {};
    if (source.HasData() && pSourceDoc->Data_GetDataLoc(dwSourceId, loc) && loc.bHasData)
    {
        if (pSourceDoc == pTarget)
        {
            loc.bTakenOver = 1; // both nodes refer to the same stored bytes
            pTarget->Data_SetDataLoc(dwId, loc);
        }
        else
        {
            QLCSTREAMHANDLE readHandle = {};
            // The stream ids are not checked here; a stream without a file is caught in the try
            // block below.
            pSourceDoc->Data_OpenStream(dwSourceId, FALSE, readHandle, FALSE);
            QLCSTREAM readStream = {};
            pSourceDoc->Data_GetStream(readHandle.dwStreamId, readStream);
            // The copy keeps the source's layout: compressed only when it was.
            QLCSTREAMHANDLE writeHandle = {};
            // Compression follows the copied record's flag, so the stored bytes and the record
            // agree.
            pTarget->Data_OpenStream(dwId, TRUE, writeHandle,
                                     (m_node.dwFlags & QLC_NODEFLAG_COMPRESSED) ? TRUE : FALSE);
            QLCSTREAM writeStream = {};
            pTarget->Data_GetStream(writeHandle.dwStreamId, writeStream);
            try
            {
                if (readStream.hFile == INVALID_HANDLE_VALUE || writeStream.hFile == INVALID_HANDLE_VALUE)
                    throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE);
                LARGE_INTEGER liEnd = {};
                if (!GetFileSizeEx(writeStream.hFile, &liEnd))
                    CFileException::ThrowOsError((LONG)GetLastError());
                // Offsets are 32-bit: a file end of 0xFFFFF000 plus 0x2000 stored bytes throws
                // before anything is written.
                if ((ULONGLONG)liEnd.QuadPart + readStream.dwStoredSize > 0xFFFFFFFFull)
                    throw CFileException(CFileException::genericException, ERROR_FILE_TOO_LARGE);
                writeStream.dwStart = (DWORD)liEnd.QuadPart;

                CQlcFileWriter writer(writeStream.hFile, nullptr, kCopyPiece);
                writer.Seek(writeStream.dwStart);
                // Stored bytes are copied as they are, compressed or enciphered, which is why the
                // record's cipher and verifier fields stay valid.
                writer.CopyFrom(readStream.hFile, nullptr, readStream.dwStart, readStream.dwStoredSize);
                writer.Flush();

                writeStream.dwStoredSize = readStream.dwStoredSize;
                writeStream.dwPlainSize = readStream.dwPlainSize;
                // The position is left at the end, as a finished write stream has it.
                writeStream.dwPosition = readStream.dwStoredSize;
                pSourceDoc->Data_CloseStream(readHandle.dwStreamId);
                // The stream's sizes and start are stored before its close, which is what points
                // the node at the new bytes.
                pTarget->Data_SetStream(writeHandle.dwStreamId, writeStream);
                pTarget->Data_CloseStream(writeHandle.dwStreamId);
            }
            catch (CFileException&)
            {
                // Only the read stream is closed; closing the write stream would point the node at
                // partly copied bytes.
                pSourceDoc->Data_CloseStream(readHandle.dwStreamId);
                g_log.WriteLine("WARNING: A node's data could not be copied into the other notebook.");
                // The copy is left without data rather than pointing at a part.
                m_node.dwStoredSize = 0;
                m_node.dwPlainSize = 0;
                pTarget->Data_SetNode(dwId, m_node);
                bResult = FALSE;
            }
        }
    }

    // 4. The record as the document now holds it.
    pTarget->Data_GetNode(dwId, m_node);
    return bResult;
}
