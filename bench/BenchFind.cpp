/*
 * Builds two test notebooks when they are missing: one of large notes with text, one of many
 * text-free nodes. It then times a set of searches in each and records whether each found count
 * matches the count the making loops imply. Each search runs on a worker thread. Meanwhile this
 * thread answers the worker's sent messages and empties the shared found list on a 50 ms tick.
 * Figures hold total seconds, the longest and total time spent serving the worker, and the longest
 * lock wait.
 */
#include "BenchFind.h"

#include "BenchClock.h"
#include "BenchNotebooks.h"

#include "app/CFindNodesState.h"

#include "core/CQlcNode.h"
#include "core/CQlcNodeData.h"
#include "core/CQuillcrestDoc.h"

#include "framework/base/CScopedHandle.h"
#include "framework/base/CSingleLock.h"
#include "framework/base/CUiChannel.h"
#include "framework/base/CWinThread.h"

#include <algorithm>
#include <cstdio>

namespace {

// 60 * 1024 = 61440 bytes of RTF are asked of MakeRtf per note, before the phrase and the rare
// word are inserted.
const size_t kNoteBytes = 60 * 1024;
// Every this many nodes one holds the rare word (which the made-up words
// never spell); every note starts with the common phrase.
const unsigned kRareEvery = 100;
const char kRareWord[] = "zeppelin";
// The trailing space keeps "garden" a word of its own in front of the made-up text that follows
// it.
const char kCommonPhrase[] = "The garden ";

// Creates one node under dwParentId and, for non-empty rtf, writes the rtf as the node's data and
// flushes it. dwId gets the new id as soon as the node exists, even if the write then fails.
// Folders pass an empty rtf and get no data.
bool AddNode(CQuillcrestDoc& doc, BYTE nType, const char* pszName, DWORD dwParentId, const std::string& rtf,
             DWORD& dwId)
{
    CQlcNode node;
    if (!node.Create(&doc, nType, pszName, dwParentId))
        return false;
    dwId = node.GetId();
    if (rtf.empty())
        return true;
    CQlcNodeData* pData = node.GetDataForWrite(TRUE);
    if (pData == nullptr)
        return false;
    pData->Put((const BYTE*)rtf.data(), (UINT)rtf.size());
    return pData->Flush() != FALSE;
}

// A note's RTF: the common phrase first, the rare word in bold somewhere in
// the first half when asked for.
std::string NoteRtf(unsigned long long& seed, bool bRare)
{
    std::string rtf = MakeRtf(seed, kNoteBytes);
    // The phrase goes right after the first "\fs20 " control word, which is 6 characters long,
    // hence the +6. It becomes the first text of the note; with no such marker the note gets no
    // phrase.
    const size_t iText = rtf.find("\\fs20 ");
    if (iText != std::string::npos)
        rtf.insert(iText + 6, kCommonPhrase);
    if (bRare)
    {
        // The search for a space starts in [size/4, size/2). For a 61440-byte RTF that is 15360
        // plus seed % 15360, so the bold word lands after the first space from there, in the first
        // half.
        const size_t iSpace = rtf.find(' ', rtf.size() / 4 + (size_t)(seed % (rtf.size() / 4)));
        if (iSpace != std::string::npos)
            rtf.insert(iSpace + 1, std::string("{\\b ") + kRareWord + "} ");
    }
    return rtf;
}

// n notes of about 60 KB in folders of 20.
bool MakeNotesNotebook(const std::string& path, unsigned nNotes)
{
    CQuillcrestDoc doc;
    if (!doc.OnNewDocument())
        return false;
    // A fixed seed makes every run build the same notebook.
    unsigned long long seed = 42;
    DWORD dwFolder = 0, dwId = 0;
    for (unsigned i = 0; i < nNotes; ++i)
    {
        char szName[64];
        // A folder opens before notes 0, 20, 40 and so on, so note i sits in folder i/20. Folders
        // are top-level, with parent 0.
        if (i % 20 == 0)
        {
            std::snprintf(szName, sizeof(szName), "Folder %u", i / 20);
            if (!AddNode(doc, QLC_NODE_FOLDER, szName, 0, std::string(), dwFolder))
                return false;
        }
        std::snprintf(szName, sizeof(szName), "Note %u", i);
        // Notes 0, 100, 200 and so on get the rare word, so n notes hold (n + 99) / 100 of them,
        // the count RunFindBench expects.
        if (!AddNode(doc, QLC_NODE_NOTE, szName, dwFolder, NoteRtf(seed, i % kRareEvery == 0), dwId))
            return false;
    }
    return doc.OnSaveDocument(path.c_str()) != FALSE;
}

// Folders of 50 notes without text; every 51st node is a folder.
bool IsNodesFolder(unsigned i)
{
    // Index 0 is a folder, so every note has a folder parent. With 50 notes per group, node 51
    // opens group 1.
    return i % 51 == 0;
}

bool MakeNodesNotebook(const std::string& path, unsigned nNodes)
{
    CQuillcrestDoc doc;
    if (!doc.OnNewDocument())
        return false;
    DWORD dwFolder = 0, dwId = 0;
    for (unsigned i = 0; i < nNodes; ++i)
    {
        char szName[64];
        if (IsNodesFolder(i))
        {
            std::snprintf(szName, sizeof(szName), "Group %u", i / 51);
            if (!AddNode(doc, QLC_NODE_FOLDER, szName, 0, std::string(), dwFolder))
                return false;
            continue;
        }
        // Titles with i % 100 == 1 carry the rare word, the others "plain". Every title holds both
        // "Node" and "list".
        std::snprintf(szName, sizeof(szName), "Node %u of the %s list", i, i % kRareEvery == 1 ? kRareWord : "plain");
        if (!AddNode(doc, QLC_NODE_NOTE, szName, dwFolder, std::string(), dwId))
            return false;
    }
    return doc.OnSaveDocument(path.c_str()) != FALSE;
}

// Made under a temporary name, so a stopped run leaves no half notebook.
bool MakeIfMissing(const std::string& path, bool bRemake, bool (*pfnMake)(const std::string&, unsigned),
                   unsigned nSize, std::string& strError)
{
    // An existing notebook is reused unless bRemake is set; only its presence is checked, not its
    // size or content.
    if (!bRemake && ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const double t = BenchNow();
    const std::string partial = path + ".part";
    ::DeleteFileA(partial.c_str());
    // The rename happens only after the maker has saved. MOVEFILE_REPLACE_EXISTING lets bRemake
    // overwrite the old notebook.
    if (!pfnMake(partial, nSize) || !::MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        ::DeleteFileA(partial.c_str());
        strError = path + " could not be made";
        return false;
    }
    std::fprintf(stderr, "(made %s in %.1f s)\n", path.c_str(), BenchNow() - t);
    return true;
}

// Runs one search as the window does: this thread serves the worker's calls
// and, every 50 ms, takes the lock as the window's tick does (waiting at most
// 100 ms) and empties the found list.
bool RunSearch(CQuillcrestDoc& doc, const char* pszQuery, int nMode, int nScopes, BenchFindFigure& figure)
{
    // Query, mode, scopes and document are set under the state's mutex, and progress is reset with
    // a total of 1000, all before the worker exists.
    CFindNodesStatePtr pState = std::make_shared<CFindNodesState>();
    {
        CSingleLock lock(&pState->m_mutex, TRUE);
        pState->m_strQuery = pszQuery;
        pState->m_nMode = nMode;
        pState->m_nScopes = nScopes;
        pState->m_pDoc = &doc;
        pState->m_progress.Reset();
        pState->m_progress.SetTotal(1000);
    }
    const double dStart = BenchNow();
    // The worker gets its own heap-held shared pointer to the state; it is deleted here only when
    // no thread was made.
    CFindNodesStatePtr* pParam = new CFindNodesStatePtr(pState);
    // Created suspended so its handle can be duplicated before the thread runs. The duplicate,
    // held by CScopedHandle, stays valid for the wait after the thread ends.
    CWinThread* pThread = AfxBeginThread(FindNodesThreadProc, pParam, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (pThread == nullptr)
    {
        delete pParam;
        return false;
    }
    HANDLE hThread = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), pThread->m_hThread, ::GetCurrentProcess(), &hThread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    CScopedHandle thread(hThread);
    pThread->ResumeThread();

    double dNextTick = dStart + 0.05;
    for (;;)
    {
        // Wakes when the worker ends (WAIT_OBJECT_0), when a message sent to this thread is
        // waiting (WAIT_OBJECT_0 + 1), or after 5 ms.
        const DWORD dwWait = ::MsgWaitForMultipleObjectsEx(1, &hThread, 5, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (dwWait == WAIT_OBJECT_0 + 1)
        {
            const double t0 = BenchNow();
            MSG msg;
            ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            const double dCall = BenchNow() - t0;
            figure.dLongestUiCall = std::max(figure.dLongestUiCall, dCall);
            figure.dUiTotal += dCall;
        }
        // The tick also runs as soon as the worker ends, so results left in the list are counted
        // at once.
        if (BenchNow() >= dNextTick || dwWait == WAIT_OBJECT_0)
        {
            dNextTick = BenchNow() + 0.05;
            const double t0 = BenchNow();
            CSingleLock lock(&pState->m_mutex);
            // A lock not had within 100 ms records 0.1 s as the wait and skips this tick; the next
            // try comes 50 ms later.
            if (!lock.Lock(100))
            {
                figure.dLongestLockWait = 0.1;
                continue;
            }
            figure.dLongestLockWait = std::max(figure.dLongestLockWait, BenchNow() - t0);
            figure.nFound += (size_t)pState->m_found.GetCount();
            pState->m_found.RemoveAll();
            // The loop ends only on a tick that finds progress finished, after that tick's list
            // has been counted.
            if (pState->m_progress.IsFinished())
                break;
        }
    }
    // Timing stops at that tick, so the wait for the thread is not counted. The wait keeps the
    // state and document in use until the worker has returned.
    figure.dSeconds = BenchNow() - dStart;
    ::WaitForSingleObject(hThread, INFINITE);
    return true;
}

bool Search(CQuillcrestDoc& doc, const char* pszCase, const char* pszQuery, int nMode, int nScopes, size_t nExpected,
            std::vector<BenchFindFigure>& figures)
{
    BenchFindFigure figure;
    figure.strCase = pszCase;
    if (!RunSearch(doc, pszQuery, nMode, nScopes, figure))
        return false;
    // bRight is true only when the found count equals the count the making loops imply.
    figure.bRight = figure.nFound == nExpected;
    figures.push_back(figure);
    return true;
}

bool Read(CQuillcrestDoc& doc, const std::string& path, std::string& strError)
{
    // Only a read result of exactly 1 counts as success.
    if (doc.Data_OpenNotebookFile(path.c_str()) && doc.Data_ReadFile() == 1)
        return true;
    strError = path + " could not be read";
    return false;
}

} // namespace

bool RunFindBench(const BenchFindOptions& options, std::vector<BenchFindFigure>& figures, std::string& strError)
{
    // The size is part of each file name, so notebooks for different sizes sit side by side and
    // are reused.
    const std::string notesPath = options.strDir + "\\find-notes-" + std::to_string(options.nNotes) + ".qlc";
    const std::string nodesPath = options.strDir + "\\find-nodes-" + std::to_string(options.nNodes) + ".qlc";
    if (!MakeIfMissing(notesPath, options.bRemake, &MakeNotesNotebook, options.nNotes, strError) ||
        !MakeIfMissing(nodesPath, options.bRemake, &MakeNodesNotebook, options.nNodes, strError))
        return false;

    // The worker asks this thread for the notebook's contents.
    const bool bOwnChannel = !CUiChannel::IsOpen();
    // A channel is created only when none is open, and only then destroyed at the end.
    if (bOwnChannel && !CUiChannel::Create())
    {
        strError = "no channel to the interface thread";
        return false;
    }
    const int kTitles = CFindNodesState::scopeTitles, kKeywords = CFindNodesState::scopeKeywords,
              kContent = CFindNodesState::scopeContent;
    bool bOk = true;
    {
        // Each document lives in its own block, so the notes notebook is closed before the nodes
        // notebook is read.
        CQuillcrestDoc doc;
        bOk = Read(doc, notesPath, strError);
        // Matches MakeNotesNotebook: for 250 notes, (250 + 99) / 100 = 3 rare notes, at indices 0,
        // 100 and 200.
        const size_t nNotes = options.nNotes, nRare = (nNotes + kRareEvery - 1) / kRareEvery;
        // Modes 0, 1 and 2 are all words, any word and phrase, as the case names say. The
        // upper-case query expects the rare notes, which hold both the rare word and the phrase's
        // "garden".
        bOk = bOk && Search(doc, "content, all words, rare", "ZEPPELIN garden", 0, kContent, nRare, figures);
        bOk = bOk && Search(doc, "content, any word, none there", "quixotic xylograph", 1, kContent, 0, figures);
        bOk = bOk && Search(doc, "content, phrase, every note", "the garden", 2, kContent, nNotes, figures);
        // No note title here holds the rare word, so across all scopes only content can match.
        bOk = bOk && Search(doc, "all scopes, any word, rare", "zeppelin", 1, kTitles | kKeywords | kContent, nRare,
                            figures);
    }
    // The second notebook is searched only if every search of the first succeeded.
    if (bOk)
    {
        CQuillcrestDoc doc;
        bOk = Read(doc, nodesPath, strError);
        size_t nRare = 0, nNotesIn = 0;
        // Counts with the same rules as MakeNodesNotebook and skips folder indices, so an index
        // that is both a folder and 1 mod 100 adds nothing.
        for (unsigned i = 0; i < options.nNodes; ++i)
        {
            if (!IsNodesFolder(i))
            {
                nNotesIn++;
                nRare += i % kRareEvery == 1;
            }
        }
        bOk = bOk && Search(doc, "titles, any word, rare", "zeppelin", 1, kTitles, nRare, figures);
        bOk = bOk && Search(doc, "titles, all words, every note", "list node", 0, kTitles, nNotesIn, figures);
        bOk = bOk && Search(doc, "titles and keywords, none there", "quixotic", 0, kTitles | kKeywords, 0, figures);
    }
    if (bOwnChannel)
        CUiChannel::Destroy();
    // A false result with no message means RunSearch could not start the worker.
    if (!bOk && strError.empty())
        strError = "a search could not start";
    return bOk;
}
