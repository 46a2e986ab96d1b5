// The crash handler inside the test process: the dump writer's result codes
// through its seams, the dump path and its folders, two crashes that give
// two dumps from one binding, a filter without the debug-help library, and
// the save offer that never writes over a notebook's last good file without
// an explicit yes.
#include "AppTestSupport.h"

#include "app/CrashHandler.h"
#include "app/res/Resource.h"

#include "core/CLog.h"
#include "core/CQlcNode.h"

#include "framework/docview/CDocManager.h"
#include "framework/docview/CMultiDocTemplate.h"
#include "framework/docview/CView.h"
#include "framework/ui/CMDIChildWnd.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Folder that TestAppData reports as the application-data folder; SetUp points it at the per-test
// folder, and a test may swap in the same path with a trailing separator.
char g_szAppData[MAX_PATH] = "";
// When FALSE, TestAppData fails, which makes BuildCrashDumpPath fall back to a bare file name.
BOOL g_bHasAppData = TRUE;
// Clock value handed back by TestLocalTime; SetNow fills it so that dump names can be predicted
// exactly.
SYSTEMTIME g_stNow = {};

// Stands in for the application-data lookup through the seam: copies g_szAppData, cut to MAX_PATH
// characters by lstrcpynA, or reports failure when g_bHasAppData is off.
BOOL TestAppData(LPSTR lpszFolder)
{
    if (!g_bHasAppData)
        return FALSE;
    lstrcpynA(lpszFolder, g_szAppData, MAX_PATH);
    return TRUE;
}

// Stands in for the local-time lookup; every call returns the same g_stNow until SetNow changes
// it, so two crashes in one test need a SetNow between them to get different dump names.
void TestLocalTime(LPSYSTEMTIME lpTime)
{
    *lpTime = g_stNow;
}

void SetNow(WORD wHour, WORD wMinute, WORD wSecond)
{
    // Zeroing first clears the milliseconds and day-of-week fields, so nothing from an earlier
    // call survives into the next name.
    g_stNow = {};
    g_stNow.wYear = 2009;
    g_stNow.wMonth = 8;
    g_stNow.wDay = 17;
    g_stNow.wHour = wHour;
    g_stNow.wMinute = wMinute;
    g_stNow.wSecond = wSecond;
}

// A real context of this thread and a record of an access violation in it,
// as the system hands them to the filter.
struct CapturedException
{
    // Filled at construction, so it describes the constructor's own frame; the dump writer only
    // needs a real context of the current thread.
    CONTEXT context;
    EXCEPTION_RECORD record;
    // Points at the two members above, so the object must outlive every filter or writer call that
    // uses it; a copy would still point into the original.
    EXCEPTION_POINTERS pointers;

    CapturedException()
    {
        ::RtlCaptureContext(&context);
        record = {};
        record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
#ifdef _WIN64
        // 64-bit and 32-bit contexts name the instruction pointer differently; either way the
        // fault address is where the context was captured.
        record.ExceptionAddress = (PVOID)context.Rip;
#else
        record.ExceptionAddress = (PVOID)context.Eip;
#endif
        pointers.ExceptionRecord = &record;
        pointers.ContextRecord = &context;
    }
};

std::string ReadFile(const std::string& strPath)
{
    // A missing file gives an empty string rather than an error, so a later substr(0, 4) yields ""
    // and an "MDMP" check fails without throwing.
    std::ifstream in(strPath.c_str(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

BOOL Exists(const std::string& strPath)
{
    // Files and folders both count, since only failure of the attribute lookup is tested.
    return ::GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each test gets a fresh folder and fake clock and folder seams; TearDown puts back default seams
// and unbinds the writer, so the next test starts with no library state.
class CrashHandlerTest : public ::testing::Test
{
protected:
    std::string m_strDir;

    void SetUp() override
    {
        m_strDir = MakeTestFolder("qlccrash");
        lstrcpynA(g_szAppData, m_strDir.c_str(), MAX_PATH);
        g_bHasAppData = TRUE;
        SetNow(9, 5, 3);
        // Resetting to a default seam set before installing the fakes drops any library or entry
        // name that an earlier test changed.
        CrashSeams() = CCrashSeams();
        CrashSeams().pfnGetAppDataFolder = &TestAppData;
        CrashSeams().pfnGetLocalTime = &TestLocalTime;
        // Forgets any earlier binding, so GetMiniDumpResult starts at QLC_DUMP_NOT_BOUND.
        ResetMiniDumpWriter();
    }
    void TearDown() override
    {
        // Closes the log if the test opened it, before its folder is deleted.
        g_log.Close();
        CrashSeams() = CCrashSeams();
        ResetMiniDumpWriter();
        DeleteTestFolder(m_strDir);
    }
    // The two nested subfolders the handler creates under the application-data folder, with a
    // trailing separator ready for a file name.
    std::string DumpFolder() const { return m_strDir + "\\Varlo\\Quillcrest\\"; }
};

} // namespace

TEST_F(CrashHandlerTest, TheDumpPathIsInTheApplicationDataFolderNamedByTheLocalTime)
{
    // 64 characters beyond MAX_PATH leave room for the subfolders and file name when the test
    // folder path is long.
    char szPath[MAX_PATH + 64];
    BuildCrashDumpPath(szPath, sizeof(szPath));
    // SetUp's SetNow(9, 5, 3) shows up as the last six digits 090503, two digits each for hour,
    // minute and second.
    EXPECT_EQ(DumpFolder() + "quillcrest-crash-20090817090503.dmp", szPath);
    // Both folders were made.
    EXPECT_TRUE(::GetFileAttributesA((m_strDir + "\\Varlo").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // The inner folder exists as well, so BuildCrashDumpPath made both levels, not just the outer
    // one.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(DumpFolder().c_str()));

    // A folder given with its separator gets no second one.
    lstrcpynA(g_szAppData, (m_strDir + "\\").c_str(), MAX_PATH);
    // 23:59:59 gives 235959, showing the hour is written in 24-hour form.
    SetNow(23, 59, 59);
    BuildCrashDumpPath(szPath, sizeof(szPath));
    EXPECT_EQ(DumpFolder() + "quillcrest-crash-20090817235959.dmp", szPath);

    // Without an application-data folder: the bare name.
    g_bHasAppData = FALSE;
    BuildCrashDumpPath(szPath, sizeof(szPath));
    // A relative name only, with no folder part at all.
    EXPECT_STREQ("quillcrest-crash-20090817235959.dmp", szPath);
}

TEST_F(CrashHandlerTest, TheDumpWriterAnswersWithItsResultCodes)
{
    CapturedException crash;
    const std::string strDump = m_strDir + "\\codes.dmp";
    // Before any write, nothing has been bound yet.
    EXPECT_EQ(QLC_DUMP_NOT_BOUND, GetMiniDumpResult());

    // No library: 1, and it is not looked for again.
    CrashSeams().lpszDbgHelpName = "qlc-no-such-dbghelp.dll";
    // A library name that cannot be loaded gives QLC_DUMP_NO_LIBRARY.
    EXPECT_EQ(QLC_DUMP_NO_LIBRARY,
              WriteMiniDump(QLC_DUMP_TYPE, strDump.c_str(), ::GetCurrentThreadId(), &crash.pointers));
    CrashSeams().lpszDbgHelpName = "DBGHELP.DLL";
    // Even with the real library name back, the failed lookup is remembered until
    // ResetMiniDumpWriter, so the result is still 1.
    EXPECT_EQ(QLC_DUMP_NO_LIBRARY,
              WriteMiniDump(QLC_DUMP_TYPE, strDump.c_str(), ::GetCurrentThreadId(), &crash.pointers));
    // Neither failed call created the file.
    EXPECT_FALSE(Exists(strDump));

    // A library without the entry: 2.
    ResetMiniDumpWriter();
    // The real library with an export that does not exist gives 2, and the code is kept for
    // GetMiniDumpResult.
    CrashSeams().lpszEntryName = "NoSuchMiniDumpWriter";
    EXPECT_EQ(QLC_DUMP_NO_ENTRY,
              WriteMiniDump(QLC_DUMP_TYPE, strDump.c_str(), ::GetCurrentThreadId(), &crash.pointers));
    EXPECT_EQ(QLC_DUMP_NO_ENTRY, GetMiniDumpResult());

    // Bad arguments: 3.
    ResetMiniDumpWriter();
    // Real export name again, so only the arguments below can cause failure.
    CrashSeams().lpszEntryName = "MiniDumpWriteDump";
    EXPECT_EQ(QLC_DUMP_BAD_ARGUMENT, WriteMiniDump(QLC_DUMP_TYPE, nullptr, ::GetCurrentThreadId(), &crash.pointers));
    // 300 characters make the path longer than MAX_PATH; it is refused as an argument, not as a
    // file that could not be made.
    const std::string strLong = m_strDir + "\\" + std::string(300, 'x') + ".dmp";
    EXPECT_EQ(QLC_DUMP_BAD_ARGUMENT,
              WriteMiniDump(QLC_DUMP_TYPE, strLong.c_str(), ::GetCurrentThreadId(), &crash.pointers));
    EXPECT_EQ(QLC_DUMP_BAD_ARGUMENT, WriteMiniDump(QLC_DUMP_TYPE, strDump.c_str(), ::GetCurrentThreadId(), nullptr));
    // A non-null but unreadable pointer is refused too, not only null.
    EXPECT_EQ(QLC_DUMP_BAD_ARGUMENT,
              WriteMiniDump(QLC_DUMP_TYPE, strDump.c_str(), ::GetCurrentThreadId(), (EXCEPTION_POINTERS*)(ULONG_PTR)8));
    // Thread id 0 is refused as well.
    EXPECT_EQ(QLC_DUMP_BAD_ARGUMENT, WriteMiniDump(QLC_DUMP_TYPE, strDump.c_str(), 0, &crash.pointers));
    // GetMiniDumpResult reports the code of the last call, here the last bad-argument one.
    EXPECT_EQ(QLC_DUMP_BAD_ARGUMENT, GetMiniDumpResult());
    EXPECT_FALSE(Exists(strDump));

    // A file that cannot be created: 4.
    const std::string strNowhere = m_strDir + "\\no-such-folder\\x.dmp";
    // A missing folder gives 4; the writer makes no folders, unlike BuildCrashDumpPath.
    EXPECT_EQ(QLC_DUMP_NOT_CREATED,
              WriteMiniDump(QLC_DUMP_TYPE, strNowhere.c_str(), ::GetCurrentThreadId(), &crash.pointers));

    // Written: 0, a minidump.
    EXPECT_EQ(QLC_DUMP_WRITTEN, WriteMiniDump(QLC_DUMP_TYPE, strDump.c_str(), ::GetCurrentThreadId(), &crash.pointers));
    EXPECT_EQ(QLC_DUMP_WRITTEN, GetMiniDumpResult());
    // A minidump file begins with the signature bytes "MDMP".
    EXPECT_EQ("MDMP", ReadFile(strDump).substr(0, 4));

    // The wide entry takes a name beyond the system code page.
    const std::wstring strWide = std::wstring(m_strDir.begin(), m_strDir.end()) + L"\\\x0436\x00e9.dmp";
    // The wide path is built by widening each narrow character, which holds only for an ASCII test
    // folder; the file name itself needs the wide entry.
    EXPECT_EQ(QLC_DUMP_WRITTEN,
              WriteMiniDumpW(QLC_DUMP_TYPE, strWide.c_str(), ::GetCurrentThreadId(), &crash.pointers));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(strWide.c_str()));
    ::DeleteFileW(strWide.c_str());
}

TEST_F(CrashHandlerTest, TwoCrashesInDifferentSecondsGiveTwoDumpsFromOneBinding)
{
    // The filter appends its line to this log, so it must be open first.
    g_log.Open();
    const CString strLogPath = g_log.GetLogFilePath();
    // Length before the crash, so later reads look only at what the filter added.
    const size_t nLogStart = ReadFile((LPCSTR)strLogPath).size();

    // Each box notes whether the dump was already on disk.
    struct CCheckingPrompts : CRecordingPrompts
    {
        std::string strExpectedDump;
        std::vector<BOOL> dumpThere;
        // Runs for every box and notes whether the expected dump already exists at that moment,
        // which shows the dump is written before the user is told.
        int OnMessageBox(HWND hOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) override
        {
            dumpThere.push_back(Exists(strExpectedDump));
            return CRecordingPrompts::OnMessageBox(hOwner, lpszText, lpszCaption, nType);
        }
    } prompts;

    CapturedException crash;
    prompts.strExpectedDump = DumpFolder() + "quillcrest-crash-20090817090503.dmp";
    // The filter asks the system to run the handler, i.e. to end the process, rather than
    // continue.
    EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, AppUnhandledExceptionFilter(&crash.pointers));
    EXPECT_EQ(QLC_DUMP_WRITTEN, GetMiniDumpResult());

    // The second binds nothing: a library that could not be found now
    // changes nothing.
    CrashSeams().lpszDbgHelpName = "qlc-no-such-dbghelp.dll";
    // One second later, so the second dump is named 090504; with the same time it would reuse the
    // first dump's path.
    SetNow(9, 5, 4);
    prompts.strExpectedDump = DumpFolder() + "quillcrest-crash-20090817090504.dmp";
    // The library name is now unknown, yet this write succeeds, so the binding from the first
    // crash is reused.
    EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, AppUnhandledExceptionFilter(&crash.pointers));
    EXPECT_EQ(QLC_DUMP_WRITTEN, GetMiniDumpResult());

    const std::string strFirst = DumpFolder() + "quillcrest-crash-20090817090503.dmp";
    const std::string strSecond = DumpFolder() + "quillcrest-crash-20090817090504.dmp";
    EXPECT_EQ("MDMP", ReadFile(strFirst).substr(0, 4));
    EXPECT_EQ("MDMP", ReadFile(strSecond).substr(0, 4));

    // Each crash: two messages (no notebooks: no save offer), the dump on
    // disk before the first.
    ASSERT_EQ(4u, prompts.boxes.size());
    // Both crashes had their dump on disk by the time each box appeared.
    for (BOOL bThere : prompts.dumpThere)
        EXPECT_TRUE(bThere);
    EXPECT_EQ("A fatal error has occurred.\n\nQuillcrest will now exit.", prompts.boxes[0].text);
    // Masking with MB_ICONMASK compares the icon alone, whatever the button bits.
    EXPECT_EQ((UINT)MB_ICONSTOP, prompts.boxes[0].type & MB_ICONMASK);
    // The second box quotes the log path and then the dump path, each on its own line.
    EXPECT_EQ("Varlo would be most grateful if you could send the following log files to support@varlosoft.com.\n\n'" +
                  std::string((LPCSTR)strLogPath) + "'\n'" + strFirst + "'\n\nThank you.",
              prompts.boxes[1].text);
    EXPECT_EQ((UINT)MB_ICONINFORMATION, prompts.boxes[1].type & MB_ICONMASK);
    // The fourth box is the second crash's notice and names that crash's own dump.
    EXPECT_NE(std::string::npos, prompts.boxes[3].text.find(strSecond));

    g_log.Close();
    // From the end of the line before: an empty line comes first.
    const std::string log = ReadFile((LPCSTR)strLogPath).substr(nLogStart - 2);
    // Starting two bytes before the old end takes in the previous line's CRLF, so the match proves
    // a blank line is written before the entry.
    EXPECT_NE(std::string::npos, log.find("\r\n\r\n# Unhandled exception occurred, minidump written to " + strFirst + "\r\n"));
    EXPECT_NE(std::string::npos, log.find("# Unhandled exception occurred, minidump written to " + strSecond + "\r\n"));
}

TEST_F(CrashHandlerTest, WithoutTheLibraryTheFilterStillLogsAndTellsButWritesNoFile)
{
    CRecordingPrompts prompts;
    g_log.Open();
    const CString strLogPath = g_log.GetLogFilePath();
    const size_t nLogStart = ReadFile((LPCSTR)strLogPath).size();
    // No library from the start, so the filter's first crash cannot bind the writer.
    CrashSeams().lpszDbgHelpName = "qlc-no-such-dbghelp.dll";
    CapturedException crash;
    EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, AppUnhandledExceptionFilter(&crash.pointers));
    EXPECT_EQ(QLC_DUMP_NO_LIBRARY, GetMiniDumpResult());

    const std::string strDump = DumpFolder() + "quillcrest-crash-20090817090503.dmp";
    // No file is made, yet its path still appears in the second box and in the log, since that
    // text does not depend on the write's outcome.
    EXPECT_FALSE(Exists(strDump));
    ASSERT_EQ(2u, prompts.boxes.size());
    EXPECT_NE(std::string::npos, prompts.boxes[1].text.find("'" + strDump + "'"));
    g_log.Close();
    const std::string log = ReadFile((LPCSTR)strLogPath).substr(nLogStart);
    EXPECT_NE(std::string::npos, log.find("# Unhandled exception occurred, minidump written to " + strDump));
}

TEST(CrashRecoveryNameTest, TheRecoveryNameLiesBesideTheNotebook)
{
    // Only the last extension is replaced, so "a.b.qlc" keeps "a.b" as the stem.
    EXPECT_EQ("C:\\notes\\Diary (recovered).qlc", GetRecoveryFileName("C:\\notes\\Diary.qlc", "Diary.qlc"));
    EXPECT_EQ("C:\\notes\\a.b (recovered).qlc", GetRecoveryFileName("C:\\notes\\a.b.qlc", "a.b.qlc"));
    // With a non-empty path, the second argument plays no part in the result.
    EXPECT_EQ("\\\\server\\share\\Work (recovered).qlc", GetRecoveryFileName("\\\\server\\share\\Work.qlc", "x"));
    // A notebook never saved: its title, in the dialog's folder.
    EXPECT_EQ("Untitled 1 (recovered).qlc", GetRecoveryFileName("", "Untitled 1"));
}

namespace {

// The file prompt answered from a list; records what it proposed.
class CRecoveryDocManager : public CDocManager
{
public:
    // Replaces the save dialog: records the proposed name, hands out the next queued answer, or
    // returns FALSE like a cancel once the queue is empty.
    BOOL DoPromptFileName(CString& fileName, UINT, DWORD dwFlags, BOOL bOpen, CDocTemplate*) override
    {
        proposed.push_back((LPCSTR)fileName);
        EXPECT_FALSE(bOpen);
        // The flag must be off because the handler asks its own replace question.
        EXPECT_FALSE(dwFlags & OFN_OVERWRITEPROMPT) << "the replace question is the handler's own";
        if (answers.empty())
            return FALSE;
        fileName = answers.front().c_str();
        answers.erase(answers.begin());
        return TRUE;
    }
    std::vector<std::string> answers;
    std::vector<std::string> proposed;
};

class CrashSaveOfferTest : public ::testing::Test
{
protected:
    // The shared test application; SetUp gives it a fresh document manager and TearDown deletes
    // that manager and clears the pointer.
    CQlcApp& app = TestApp();
    CRecoveryDocManager* m_pManager = nullptr;
    CMultiDocTemplate* m_pTemplate = nullptr;
    std::string m_strDir;
    std::vector<CQuillcrestDoc*> m_docs;
    std::string m_strOriginal;

    void SetUp() override
    {
        m_strDir = MakeTestFolder("qlcrecover");
        m_pManager = new CRecoveryDocManager;
        app.m_pDocManager = m_pManager;
        m_pTemplate = new CMultiDocTemplate(IDR_QLCTYPE, RUNTIME_CLASS(CQuillcrestDoc), RUNTIME_CLASS(CMDIChildWnd),
                                           RUNTIME_CLASS(CView));
        app.AddDocTemplate(m_pTemplate);
    }
    void TearDown() override
    {
        // Documents leave the template before the manager that holds it is deleted.
        CloseAll();
        delete app.m_pDocManager;
        app.m_pDocManager = nullptr;
        DeleteTestFolder(m_strDir);
    }
    // The documents let go of their files.
    void CloseAll()
    {
        for (CQuillcrestDoc* pDoc : m_docs)
        {
            // Removed from the template before deletion, so the template keeps no pointer to a
            // deleted document.
            m_pTemplate->RemoveDocument(pDoc);
            delete pDoc;
        }
        m_docs.clear();
    }
    // A notebook file (its bytes kept in m_strOriginal), then open in a
    // document of the template; modified (a node added) when asked.
    CQuillcrestDoc* Open(LPCSTR lpszName, BOOL bModify)
    {
        const std::string strPath = m_strDir + "\\" + lpszName;
        {
            // A scoped document writes the file with one note and is destroyed, releasing the
            // file, before it is reopened below.
            CQuillcrestDoc doc;
            doc.OnNewDocument();
            CQlcNode note;
            note.Create(&doc, QLC_NODE_NOTE, "First", 0);
            doc.OnSaveDocument(strPath.c_str());
        }
        // Each Open overwrites these bytes, so a test copies them before opening a second
        // notebook.
        m_strOriginal = ReadFile(strPath);
        CQuillcrestDoc* pDoc = new CQuillcrestDoc;
        m_pTemplate->AddDocument(pDoc);
        m_docs.push_back(pDoc);
        EXPECT_TRUE(pDoc->OnOpenDocument(strPath.c_str()));
        pDoc->SetPathName(strPath.c_str(), FALSE);
        if (bModify)
        {
            CQlcNode note;
            // The open copy now has two nodes against the file's one, which later tests tell apart
            // with NodeCount.
            note.Create(pDoc, QLC_NODE_NOTE, "Second", 0);
            pDoc->SetModified(TRUE);
        }
        return pDoc;
    }
    // Reads a file through its own document: -1 when it cannot be opened or Data_ReadFile returns
    // anything but 1, otherwise the node count.
    static int NodeCount(const std::string& strPath)
    {
        CQuillcrestDoc doc;
        if (!doc.Data_OpenNotebookFile(strPath.c_str()) || doc.Data_ReadFile() != 1)
            return -1;
        return (int)doc.Data_GetNodeCount();
    }
};

} // namespace

TEST_F(CrashSaveOfferTest, YesProposesTheRecoveryNameForEachModifiedNotebookOnly)
{
    // Every box is answered yes.
    CRecordingPrompts prompts(IDYES);
    // Unmodified, so it must get no save dialog.
    Open("kept.qlc", FALSE);
    Open("changed.qlc", TRUE);
    const std::string strOriginal = m_strOriginal;
    const std::string strRecovered = m_strDir + "\\changed (recovered).qlc";
    m_pManager->answers = { strRecovered };

    SaveModifiedDocumentsOnCrash();
    // One question covers all notebooks, asked once rather than per document.
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_EQ("Do you want to attempt to save any modified files?", prompts.boxes[0].text);
    EXPECT_EQ((UINT)(MB_YESNO | MB_ICONSTOP), prompts.boxes[0].type & (MB_TYPEMASK | MB_ICONMASK));
    // Exactly one dialog, for the modified notebook only, proposing its recovery name beside the
    // original.
    ASSERT_EQ(1u, m_pManager->proposed.size());
    EXPECT_EQ(strRecovered, m_pManager->proposed[0]);
    CloseAll();
    // CloseAll first so that the documents release their files before they are read.
    EXPECT_EQ(2, NodeCount(strRecovered));
    EXPECT_EQ(strOriginal, ReadFile(m_strDir + "\\changed.qlc"));
    EXPECT_EQ(1, NodeCount(m_strDir + "\\changed.qlc"));
}

TEST_F(CrashSaveOfferTest, NoSavesNothingAndNoNotebookAsksNothing)
{
    {
        // With no open notebooks, not even the yes/no question appears.
        CRecordingPrompts prompts(IDYES);
        SaveModifiedDocumentsOnCrash();
        EXPECT_TRUE(prompts.boxes.empty());
    }
    CRecordingPrompts prompts(IDNO);
    Open("changed.qlc", TRUE);
    SaveModifiedDocumentsOnCrash();
    // Only the question; answering no stops before any dialog or file.
    EXPECT_EQ(1u, prompts.boxes.size());
    EXPECT_TRUE(m_pManager->proposed.empty());
    EXPECT_FALSE(Exists(m_strDir + "\\changed (recovered).qlc"));
}

TEST_F(CrashSaveOfferTest, SavingOverTheOriginalTakesAnExplicitYesToReplaceIt)
{
    // The user picks the original file and then declines to replace it:
    // asked again, cancels; the original stays as it was.
    struct CReplacePrompts : CRecordingPrompts
    {
        std::vector<int> replies;
        // Records each box and returns the queued replies in order, IDNO once they run out.
        int OnMessageBox(HWND hOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) override
        {
            CRecordingPrompts::OnMessageBox(hOwner, lpszText, lpszCaption, nType);
            const int nReply = replies.empty() ? IDNO : replies.front();
            if (!replies.empty())
                replies.erase(replies.begin());
            return nReply;
        }
    } prompts;
    Open("changed.qlc", TRUE);
    const std::string strPath = m_strDir + "\\changed.qlc";
    const std::string strOriginal = m_strOriginal;
    // Yes to the save offer, then no to replacing the file.
    prompts.replies = { IDYES, IDNO };
    // One dialog answer only, so the dialog shown again after the refusal gets the empty-queue
    // cancel.
    m_pManager->answers = { strPath };
    SaveModifiedDocumentsOnCrash();
    ASSERT_EQ(2u, prompts.boxes.size());
    EXPECT_EQ(strPath + " already exists.\nDo you want to replace it?", prompts.boxes[1].text);
    ASSERT_EQ(2u, m_pManager->proposed.size());
    // After the refusal the dialog is shown again, proposing the path the user picked.
    EXPECT_EQ(strPath, m_pManager->proposed[1]);
    CloseAll();
    EXPECT_EQ(strOriginal, ReadFile(strPath));

    // Answered yes: the user's own choice is saved.
    Open("again.qlc", TRUE);
    const std::string strAgain = m_strDir + "\\again.qlc";
    prompts.boxes.clear();
    // The second yes confirms replacing the user's chosen file.
    prompts.replies = { IDYES, IDYES };
    m_pManager->answers = { strAgain };
    SaveModifiedDocumentsOnCrash();
    ASSERT_EQ(2u, prompts.boxes.size());
    CloseAll();
    // The chosen file now holds the modified notebook's two nodes.
    EXPECT_EQ(2, NodeCount(strAgain));
}

TEST_F(CrashSaveOfferTest, AFolderWhereNoFileCanBeMadeAsksForAnotherNameWhenTheUserSaysSo)
{
    // The recovery copy first goes to a folder whose path leaves no room
    // for the names of a save's files (a read-only folder, as far as the
    // save can tell); asked whether to save elsewhere, the user says yes.
    CRecordingPrompts prompts(IDYES);
    Open("changed.qlc", TRUE);
    // Length arithmetic: folder path = dir + 1 separator + (MAX_PATH - 1 - dir - 7), and "\n.qlc"
    // adds 6, for MAX_PATH - 1 in all; 7 is the separator plus those 6.
    const std::string strFolder = m_strDir + "\\" + std::string(MAX_PATH - 1 - m_strDir.size() - 7, 'f');
    ASSERT_TRUE(::CreateDirectoryA(strFolder.c_str(), nullptr));
    const std::string strCramped = strFolder + "\\n.qlc";
    ASSERT_EQ((size_t)MAX_PATH - 1, strCramped.size());
    const std::string strElsewhere = m_strDir + "\\elsewhere.qlc";
    // The first answer is the cramped path; the second is used once the user agrees to save
    // elsewhere.
    m_pManager->answers = { strCramped, strElsewhere };

    SaveModifiedDocumentsOnCrash();
    // The save offer, then the question about another location.
    ASSERT_EQ(2u, prompts.boxes.size());
    EXPECT_NE(std::string::npos, prompts.boxes[1].text.find("Would you like to save it to a different location?"));
    ASSERT_EQ(2u, m_pManager->proposed.size());
    CloseAll();
    EXPECT_EQ(2, NodeCount(strElsewhere));
    // The failed attempt left no file behind in the cramped folder.
    EXPECT_FALSE(Exists(strCramped));
    ::RemoveDirectoryA(strFolder.c_str());
}
