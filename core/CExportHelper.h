// Writes nodes out to files for the export jobs: notes as their RTF,
// foreign data and HTML pages as their bytes, images as stored or
// re-encoded by the document's image export. In a batch export it asks the
// overwrite question through its job, and has the interface thread unlock
// encrypted nodes. It also holds the lookups the image export uses to choose
// an image format and a file extension, and makes node names safe as file
// names: a name from a notebook never reaches outside the chosen folder.
#pragma once

#include "framework/base/AfxDefs.h"
#include "framework/base/CString.h"

#include <string>
#include <unordered_map>

class CNodeBatchProcess;
class CQlcNode;
class CQuillcrestDoc;

class CExportHelper
{
public:
    // Without a job no overwrite question is asked.
    explicit CExportHelper(CQuillcrestDoc* pDoc = nullptr, CNodeBatchProcess* pJob = nullptr);
    virtual ~CExportHelper() {}

    // The image format id (1 BMP ... 10 metafile) of a format code found by
    // the image layer's detection; 0 when there is none.
    static int MapExportType(int nFormatCode);
    // The file name with the extension of an image format id appended, in
    // lower case, unless it already ends with it (compared without regard
    // to case). An id without an extension (0 among them) leaves it as it is.
    static CString ForceExtension(int nFormatId, LPCSTR lpszFileName);
    // The extension for an image written as stored, by its detected format
    // code: an EPS with a TIFF preview stays ".eps" and a WMF ".wmf"; the
    // others take their format's extension.
    static CString ForceStoredExtension(int nFormatCode, LPCSTR lpszFileName);
    // A node name as one file name inside a folder: separators, reserved
    // and control characters become '_', trailing dots and spaces go (the
    // system drops them, so ".." would name the parent), an empty result
    // becomes "Unnamed", and device names (CON, NUL, COM1 ...) get a '_'
    // in front.
    static CString MakeSafeFileName(LPCSTR lpszName);
    static BOOL IsReservedDeviceName(LPCSTR lpszName);
    // Something that is not a folder is there under this name, whoever
    // holds it open and whether or not it can be read: writing would
    // replace it.
    static BOOL FileExists(LPCSTR lpszPath);
    // The 8-bit file calls take paths of fewer than MAX_PATH characters (a
    // folder's, without its closing backslash, leaves room for a file name
    // of 12); a longer one may reach the file system cut short, naming a
    // file or folder outside the one meant. Every path made from a
    // notebook's names is checked before any call.
    static BOOL IsPathTooLong(LPCSTR lpszPath, BOOL bFolder);

    // Batch export of one node that is not a folder into the directory
    // (which ends with a backslash), unlocking it first when needed.
    BOOL ExportNode(DWORD dwNodeId, LPCSTR lpszDirectory);
    // Writes one node to the path plus its type's extension, asking before
    // an existing file is replaced (an answer other than Yes skips the node
    // and counts as done). In a batch export a name this export has written
    // already is numbered apart ("a (2).rtf"); only what was there before is
    // asked about. A node retried keeps the name it was given.
    BOOL ExportNodeToFile(CQlcNode& node, LPCSTR lpszPath, int nExportFormat);
    // A batch export's folder node: the directory (ending with a backslash)
    // that holds its nodes, under a name of its own in the parent directory,
    // made when it is not there yet. FALSE, with the reason, when its path
    // is too long; a folder that cannot be made shows up as failed writes.
    BOOL MakeFolder(DWORD dwNodeId, LPCSTR lpszDirectory, LPCSTR lpszName, CString& strFolder);
    // The walk is done with a directory: the names used in it are forgotten.
    void ForgetDirectory(LPCSTR lpszDirectory);
    // The single export's writer: the path as given (an image still gets
    // its format's extension), no question.
    BOOL ExportNodeById(DWORD dwNodeId, LPCSTR lpszPath, int nExportFormat);
    BOOL ExportNodeAs(CQlcNode& node, LPCSTR lpszPath, int nExportFormat);
    // The single export of a note through an export converter (its index in
    // the application's export converters).
    BOOL ExportNoteThrough(CQlcNode& node, LPCSTR lpszPath, int nConverter);
    // Why the last write failed (empty after a success).
    CString GetErrorMessage() const { return m_strError; }

protected:
    // Writes the node's data or image to the target.
    BOOL WriteNode(CQlcNode& node, LPCSTR lpszTarget, int nExportFormat);
    // The file or folder name for a node in a directory: the name unless
    // this export has used it there (names compared as the file system
    // does), else the first free one numbered before its extension (files)
    // or at its end (folders). The same node asked again gets the same.
    CString ClaimName(DWORD dwNodeId, const CString& strDirectory, const CString& strName, BOOL bFolder);

    CNodeBatchProcess* m_pJob;
    CString m_strError;
    CQuillcrestDoc* m_pDoc;
    // The next number to try for a name taken, by directory and name (both
    // upper case): every name given there is a key.
    std::unordered_map<std::string, std::unordered_map<std::string, int>> m_used;
    // The last node named and its name, for a retry of it.
    BOOL m_bClaimed;
    DWORD m_dwClaimedNode;
    CString m_strClaimed;
};
