// The notebook's files around a save: the file a notebook stopped by force
// must never be saved over, whatever name reaches it; a saved notebook that
// another program takes at once still reads; a save that cannot make its file in the notebook's folder offering
// to save elsewhere; and an open whose temporary copy cannot be written
// naming that copy, not the notebook it only reads.
#include "core/CQlcNode.h"
#include "core/CQlcTempFile.h"
#include "core/CQuillcrestDoc.h"
#include "core/IQlcFileProbe.h"

#include "CryptTestSupport.h"
#include "DocLifeSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class NotebookFilesTest : public ::testing::Test
{
protected:
    CTempDir dir;
    CTestPrompts prompts;
    CAfxBoxes afx;

    // One folder and one note with text.
    void MakeNotebook(LPCSTR lpszPath, LPCSTR lpszText = "{\\rtf1 kept}", LPCSTR lpszPassword = nullptr)
    {
        CQuillcrestDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        const DWORD dwFolder = AddNode(doc, QLC_NODE_FOLDER, "Folder");
        const DWORD dwNote = AddNode(doc, QLC_NODE_NOTE, "Note", dwFolder);
        ASSERT_TRUE(WriteNodeData(doc, dwNote, Bytes(lpszText, lpszText + strlen(lpszText)), TRUE));
        if (lpszPassword != nullptr)
        {
            ASSERT_TRUE(doc.Data_SetFileEncryption(kAes, 32, kSha256, lpszPassword, (DWORD)strlen(lpszPassword)));
        }
        ASSERT_TRUE(doc.OnSaveDocument(lpszPath));
    }
    std::string NoteText(CQuillcrestDoc& doc)
    {
        const Bytes data = ReadNodeData(doc, FindNodeByName(doc, "Note"));
        return std::string(data.begin(), data.end());
    }
};

// A probe that runs a function at a step of the save (once) and can fail
// writes to some files as a full disk would.
class CStepProbe : public IQlcFileProbe
{
public:
    CStepProbe() : m_pPrevious(QlcSetFileProbe(this)) {}
    ~CStepProbe() override { QlcSetFileProbe(m_pPrevious); }
    void OnStep(int nStep) override
    {
        if (onAnyStep)
            onAnyStep(nStep);
        if (nStep == nAtStep && onStep)
        {
            auto run = onStep;
            onStep = nullptr;
            run();
        }
    }
    DWORD OnWrite(LPCSTR lpszFileName) override { return failWrite ? failWrite(lpszFileName) : 0; }
    DWORD OnReopen(LPCSTR) override { return dwReopenError; }
    DWORD dwReopenError = 0;

    int nAtStep = 0;
    std::function<void()> onStep;
    std::function<void(int)> onAnyStep;
    std::function<DWORD(LPCSTR)> failWrite;

private:
    IQlcFileProbe* m_pPrevious;
};

// Wine's own name of a file on its root drive (Z:), when the program runs
// under Wine: the same file by another drive. Empty elsewhere.
CString WineRootName(LPCSTR lpszPath)
{
    HMODULE hKernel = GetModuleHandleA("kernel32.dll");
    typedef char*(CDECL * PFN)(LPCWSTR);
    PFN pfnUnixName = hKernel != nullptr ? (PFN)(void*)GetProcAddress(hKernel, "wine_get_unix_file_name") : nullptr;
    if (pfnUnixName == nullptr)
        return CString();
    WCHAR wsz[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, lpszPath, -1, wsz, MAX_PATH);
    char* pszUnix = pfnUnixName(wsz);
    if (pszUnix == nullptr)
        return CString();
    CString strName = CString("Z:") + pszUnix;
    HeapFree(GetProcessHeap(), 0, pszUnix);
    strName.Replace('/', '\\');
    return strName;
}

} // namespace

TEST_F(NotebookFilesTest, ANotebookKeptFromItsFileIsRefusedByEveryNameOfThatFile)
{
    // A long name, so that it has a short one besides.
    const CString strOwn = dir.Path("the notebook kept as it was.qlc");
    MakeNotebook(strOwn);
    const Bytes before = ReadFileBytes(strOwn);
    CQuillcrestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(strOwn));
    AddNode(doc, QLC_NODE_FOLDER, "Half imported");
    // As after the processing dialog terminated a worker that did not stop.
    doc.Data_RecoverFromTerminatedThread(0);

    std::vector<CString> names;
    char szShort[MAX_PATH] = {};
    if (GetShortPathNameA(strOwn, szShort, MAX_PATH) != 0 && CString(szShort).CompareNoCase(strOwn) != 0)
        names.push_back(szShort);
    names.push_back(CString("\\\\?\\") + strOwn);
    const CString strRoot = WineRootName(strOwn);
    if (!strRoot.IsEmpty())
        names.push_back(strRoot);
    ASSERT_GE(names.size(), 2u) << "no second name for the file";

    for (const CString& strName : names)
    {
        SCOPED_TRACE((LPCSTR)strName);
        EXPECT_TRUE(FileExists(strName)) << "the name reaches the file";
        EXPECT_TRUE(doc.IsKeptFile(strName));
        prompts.boxes.clear();
        EXPECT_FALSE(doc.OnSaveDocument(strName));
        ASSERT_EQ(1u, prompts.boxes.size());
        EXPECT_EQ(std::string("The notebook was not saved to '") + (LPCSTR)strName +
                      "': an import into it was stopped by force, and it is never saved over the file it was "
                      "opened from. Choose a new name.",
                  prompts.boxes[0].text);
        EXPECT_TRUE(doc.IsModified());
    }

    // Another file, even of the same name elsewhere, is not the kept one.
    CreateDirectoryA(dir.Path("elsewhere"), nullptr);
    const CString strOther = dir.Path("elsewhere\\the notebook kept as it was.qlc");
    EXPECT_FALSE(doc.IsKeptFile(strOther));
    prompts.boxes.clear();
    EXPECT_TRUE(doc.OnSaveDocument(strOther));
    EXPECT_TRUE(prompts.boxes.empty());
    // The kept file is as it was.
    EXPECT_TRUE(before == ReadFileBytes(strOwn));
}

TEST_F(NotebookFilesTest, ANotebookThatAnotherProgramTakesRightAfterItsSaveStillReads)
{
    for (DWORD dwShare : { (DWORD)0, (DWORD)(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) })
    {
        SCOPED_TRACE(dwShare == 0 ? "taken alone" : "taken for writing, shared");
        const CString strPath = dir.Path(dwShare == 0 ? "alone.qlc" : "shared.qlc");
        MakeNotebook(strPath, "{\\rtf1 first}");
        CQuillcrestDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(strPath));
        const DWORD dwNote = FindNodeByName(doc, "Note");
        ASSERT_TRUE(WriteNodeData(doc, dwNote, Bytes(9000, 'n'), TRUE));

        // As soon as the new file has taken the notebook's place, another
        // program (a scanner, say) takes it for itself, as far as it can.
        HANDLE hTaken = INVALID_HANDLE_VALUE;
        {
            CStepProbe probe;
            probe.onAnyStep = [&](int nStep) {
                if (hTaken == INVALID_HANDLE_VALUE &&
                    (nStep == IQlcFileProbe::stepTargetReplaced || nStep == IQlcFileProbe::stepTargetReleased))
                    hTaken = CreateFileA(strPath, GENERIC_READ | GENERIC_WRITE, dwShare, nullptr, OPEN_EXISTING, 0,
                                         nullptr);
            };
            EXPECT_TRUE(doc.OnSaveDocument(strPath));
        }
        // The notebook reads as saved while that program still holds on.
        const std::string text = NoteText(doc);
        if (hTaken != INVALID_HANDLE_VALUE)
            CloseHandle(hTaken);
        EXPECT_EQ(std::string(9000, 'n'), text);
        EXPECT_TRUE(prompts.boxes.empty());
        EXPECT_TRUE(afx.boxes.empty());
        // Nobody can take it for itself alone.
        if (dwShare == 0)
            EXPECT_EQ(INVALID_HANDLE_VALUE, hTaken);

        // It saves again, Save As too.
        ASSERT_TRUE(WriteNodeData(doc, dwNote, Bytes(500, 'm'), TRUE));
        EXPECT_TRUE(doc.OnSaveDocument(strPath));
        EXPECT_EQ(std::string(500, 'm'), NoteText(doc));
        // Held as before: others may read it, nobody may write it.
        EXPECT_FALSE(CanOpenForWriting(strPath));
        EXPECT_FALSE(ReadFileBytes(strPath).empty());
        const CString strCopy = strPath.Left(strPath.GetLength() - 4) + " copy.qlc";
        EXPECT_TRUE(doc.OnSaveDocument(strCopy));
        EXPECT_EQ(std::string(500, 'm'), NoteText(doc));
        EXPECT_TRUE(prompts.boxes.empty());
    }
}

TEST_F(NotebookFilesTest, ASaveWhoseNotebookCannotBeOpenedAgainSaysSoAndStaysSaved)
{
    const CString strPath = dir.Path("refused.qlc");
    MakeNotebook(strPath, "{\\rtf1 first}");
    CQuillcrestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(strPath));
    const DWORD dwNote = FindNodeByName(doc, "Note");
    ASSERT_TRUE(WriteNodeData(doc, dwNote, Bytes(7000, 'k'), TRUE));

    // The system refuses every handle to the saved file (a scanner that
    // took it at once, out of handles).
    {
        CStepProbe probe;
        probe.dwReopenError = ERROR_SHARING_VIOLATION;
        EXPECT_TRUE(doc.OnSaveDocument(strPath));
    }
    // Saved, and the user is told the notes cannot be read from here now.
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_NE(std::string::npos, prompts.boxes[0].text.find("could not be opened again afterwards"))
        << prompts.boxes[0].text;
    EXPECT_NE(std::string::npos, prompts.boxes[0].text.find("refused.qlc")) << prompts.boxes[0].text;
    EXPECT_FALSE(doc.IsModified());
    // What was saved is whole.
    CQuillcrestDoc other;
    ASSERT_TRUE(other.OnOpenDocument(strPath));
    EXPECT_EQ(std::string(7000, 'k'), NoteText(other));
}

TEST_F(NotebookFilesTest, ASaveThatCannotMakeItsFileInTheNotebooksFolderOffersToSaveElsewhere)
{
    // A folder whose files' names can be no longer than the notebook's: no
    // file of a save (its names are longer) can be made in it, as in a
    // folder that is read-only.
    CString strFolder = dir.Dir();
    const int nRoom = MAX_PATH - 1 - strFolder.GetLength() - (int)strlen("\\n.qlc") - 1;
    ASSERT_GT(nRoom, 20);
    strFolder += "\\" + CString('f', nRoom);
    ASSERT_TRUE(CreateDirectoryA(strFolder, nullptr));
    const CString strPath = strFolder + "\\n.qlc";
    ASSERT_EQ(MAX_PATH - 1, strPath.GetLength());
    MakeNotebook(dir.Path("source.qlc"));
    ASSERT_TRUE(CopyFileA(dir.Path("source.qlc"), strPath, FALSE));
    const Bytes before = ReadFileBytes(strPath);

    CQuillcrestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(strPath));
    doc.SetPathName(strPath, FALSE);
    AddNode(doc, QLC_NODE_FOLDER, "New folder");
    prompts.boxes.clear();

    const std::string strQuestion =
        std::string("The file '") + (LPCSTR)strPath +
        "' has not been saved: no file could be made in its folder to save it in. The folder may be read-only.\n\n"
        "Would you like to save it to a different location?";
    prompts.answers.push_back(IDNO);
    doc.OnFileSave();
    ASSERT_EQ(1u, prompts.boxes.size());
    EXPECT_EQ(strQuestion, prompts.boxes[0].text);
    EXPECT_EQ((UINT)(MB_YESNO | MB_ICONQUESTION), prompts.boxes[0].nType);
    EXPECT_TRUE(doc.IsModified());

    // Yes goes on to Save As; with no file dialog here that fails and says so.
    prompts.boxes.clear();
    prompts.answers.push_back(IDYES);
    doc.OnFileSave();
    ASSERT_EQ(2u, prompts.boxes.size());
    EXPECT_EQ(strQuestion, prompts.boxes[0].text);
    EXPECT_EQ(std::string("Warning, file '") + (LPCSTR)strPath + "' has not been saved.", prompts.boxes[1].text);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(afx.boxes.empty());
    EXPECT_TRUE(ListQlcTempFiles(strFolder).empty());
    doc.Data_ReleaseFiles();
    EXPECT_TRUE(before == ReadFileBytes(strPath));
}

TEST_F(NotebookFilesTest, AnOpenWhoseTemporaryCopyCannotBeWrittenNamesTheCopyNotTheNotebook)
{
    CCryptInstall crypt;
    ASSERT_TRUE(crypt.handler.IsLoaded());
    const CString strPath = dir.Path("b.qlc");
    MakeNotebook(strPath, "{\\rtf1 secret}", "pw");
    char szTemp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, szTemp);
    const std::string temp = szTemp;

    // The temporary folder full: every write there fails as a full disk does.
    const CTempFilesWatch temps;
    {
        CStepProbe probe;
        probe.failWrite = [&](LPCSTR lpszFile) {
            return _strnicmp(lpszFile, temp.c_str(), temp.size()) == 0 ? (DWORD)ERROR_DISK_FULL : 0;
        };
        prompts.passwords.push_back("pw");
        CQuillcrestDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(strPath));
    }
    ASSERT_EQ(1u, afx.boxes.size());
    const std::string text = afx.boxes[0].text;
    const std::string start = "The disk is full: " + temp;
    EXPECT_EQ(0u, text.find(start)) << text;
    EXPECT_NE(std::string::npos, text.find(" could not be written.")) << text;
    EXPECT_EQ(std::string::npos, text.find("b.qlc")) << text;
    // Nothing of the copy is left.
    EXPECT_TRUE(temps.Added().empty());

    // No temporary folder at all: the folder is named.
    afx.boxes.clear();
    char szOldTmp[MAX_PATH + 1] = {};
    const BOOL bHadTmp = GetEnvironmentVariableA("TMP", szOldTmp, MAX_PATH) != 0;
    const CString strMissing = dir.Path("no such folder\\");
    SetEnvironmentVariableA("TMP", strMissing);
    prompts.passwords.push_back("pw");
    {
        CQuillcrestDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(strPath));
    }
    SetEnvironmentVariableA("TMP", bHadTmp ? szOldTmp : nullptr);
    ASSERT_EQ(1u, afx.boxes.size());
    EXPECT_NE(std::string::npos, afx.boxes[0].text.find((LPCSTR)strMissing)) << afx.boxes[0].text;
    EXPECT_EQ(std::string::npos, afx.boxes[0].text.find("b.qlc")) << afx.boxes[0].text;

    // The notebook itself was only read, and still opens.
    afx.boxes.clear();
    prompts.passwords.push_back("pw");
    CQuillcrestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(strPath));
    EXPECT_EQ("{\\rtf1 secret}", NoteText(doc));
}
