// The program's one kind of temporary file, named "Qlc", four hexadecimal
// digits and its extension (".tmp", or ".html" for a page the browser
// shows). The name is taken by creating the file, so no two files of any
// running copy of the program ever share one. Made with a handle held open,
// the system removes it when its last handle closes, also when the program
// dies, so that no copy of a notebook (plain text of an encrypted one, or a
// half-written save) is ever left behind; only ReplaceTarget makes it last.
// A name reserved for another program to write is the exception: it is
// removed by name, and by the start-up sweep when the program died.
#pragma once

#include "framework/base/CString.h"

#include <functional>

class CQlcTempFile
{
public:
    // Extensions of the file names this class gives.
    static const char kTmp[];
    static const char kHtml[];

    CQlcTempFile();
    // Closes what is still open: the system deletes it. A reserved name is
    // deleted; a file that replaced its target is only closed.
    ~CQlcTempFile();

    // In the temporary folder, opened delete-on-close: it can never outlive
    // its handle. dwShare is the sharing of that handle (others who open it
    // must share deletion as well).
    BOOL CreateInTempFolder(DWORD dwShare, LPCSTR lpszExtension = kTmp);
    // In the folder of lpszTarget (the same volume, so that it can replace
    // the target by a rename), marked for deletion until ReplaceTarget.
    // Others may read it, nobody may write, rename or delete it: held so,
    // it is never taken for the leftover of a save that died.
    BOOL CreateBeside(LPCSTR lpszTarget);
    // An empty file in the temporary folder, closed, for another program to
    // write by name; deleted by name when this object goes.
    BOOL ReserveInTempFolder(LPCSTR lpszExtension = kTmp);

    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    HANDLE GetHandle() const { return m_hFile; }
    const CString& GetPath() const { return m_strPath; }

    // Puts this file in place of the target by a rename (nobody may hold the
    // target open). On success the file is the target and stays open: the
    // handle that wrote it holds it from then on (Detach takes it), so that
    // nobody can take it between the rename and its next use. On failure it
    // stays open and marked for deletion, the target untouched.
    BOOL ReplaceTarget(LPCSTR lpszTarget);
    // Overwrites the contents with zeros when asked, then closes the file,
    // which the system deletes (a file that replaced its target stays).
    void Discard(BOOL bWipe);
    // Hands the open handle over; the file goes when that handle closes
    // (unless it replaced its target).
    HANDLE Detach();

    // Renames the file an open handle (with DELETE access) is on. FALSE,
    // and nothing changed, when the new name exists and bReplace is FALSE
    // or the rename is refused.
    static BOOL RenameOpenFile(HANDLE hFile, LPCSTR lpszNewPath, BOOL bReplace);

    // Overwrites a file's contents with zeros through a handle, in whole
    // blocks of dwBlock bytes, to at least its size. FALSE when the size
    // could not be read or a block not written.
    static BOOL Wipe(HANDLE hFile, DWORD dwBlock);
    // The same by path, in blocks of the volume's sector size. Others may
    // hold the file open (a reader that shares writing does not stop it).
    static BOOL WipeFile(LPCSTR lpszPathName);
    // Bytes per sector of the volume that holds the path (the path before its
    // first backslash, or before the one after a leading double backslash);
    // 4096 when the volume cannot be asked.
    static DWORD GetSectorSize(LPCSTR lpszPathName);

    // A name this class gives, or earlier versions gave: "Qlc" in any case,
    // one to four hexadecimal digits, ".tmp" or ".html".
    static BOOL IsOurName(LPCSTR lpszName);
    // Removes files of ours last written before ftBefore from a folder,
    // overwritten with zeros first. Files that someone holds open, or that
    // cannot be written, are left alone; at most nMaxFiles names are looked
    // at. Returns the number removed.
    static int SweepFolder(LPCSTR lpszFolder, const FILETIME& ftBefore, int nMaxFiles);
    // The start-up sweep: the temporary folder, files older than this process.
    static int SweepStale();

    // What to do with a leftover found beside a notebook.
    enum
    {
        leftoverKeep,    // left where it is (or renamed by the judge through the handle)
        leftoverRemove   // deleted
    };
    // Hands each ".tmp" file of ours in the folder of lpszNotebook that
    // nobody holds open to the judge, open for reading and deleting and held
    // against everyone else meanwhile, and deletes those it says to. A file
    // that a running save (of any copy of the program) holds is never seen.
    // At most nMaxFiles names are looked at. Returns the number removed.
    static int SweepBeside(LPCSTR lpszNotebook, const std::function<int(HANDLE, const CString&)>& judge,
                           int nMaxFiles = 1000);

private:
    CQlcTempFile(const CQlcTempFile&) = delete;
    CQlcTempFile& operator=(const CQlcTempFile&) = delete;

    BOOL CreateIn(LPCSTR lpszFolder, LPCSTR lpszExtension, DWORD dwShare, DWORD dwFlags);
    BOOL SetDeleteMark(BOOL bDelete);

    HANDLE m_hFile;
    CString m_strPath;
    BOOL m_bMarked;          // deletion set through the disposition, can be cleared
    BOOL m_bDeleteOnClose;   // opened delete-on-close, for good
    BOOL m_bReserved;        // a name only: the file is deleted by name
    BOOL m_bReplaced;        // it is the target now: never deleted
};
