// Converting files to RTF and back: RTF copies, plain text through RichEdit,
// and the converter DLLs registered on the machine (our Markdown converter
// and a probe converter that refuses or misbehaves on request).
#include "core/CRtfNestingGuard.h"
#include "core/CTextConvLib.h"

#include "outside/textconv/TextConvApi.h"

#include "TestSupport.h"
#include "TextConvTestSupport.h"
#include "TextOfWords.h"

#include <gtest/gtest.h>

#include <richedit.h>

#include <algorithm>
#include <string>

namespace {

// The probe converter's own exports: its mode and its call counts.
enum
{
    // Modes for the probe's ProbeSetMode. With probeReject the tests expect the format check to
    // run but never the conversion. With probeOversizedCount the probe reports a count past the
    // buffer. With probeFailAfterOutput it fails after writing some output.
    probeReject = 0,
    probeOversizedCount = 1,
    probeFailAfterOutput = 2
};
enum
{
    // Indices for ProbeGetCount, one counter per converter entry point. After an oversized count,
    // countLastCallback is expected to read below zero, the same sign as a refused callback.
    countInit = 0,
    countUninit = 1,
    countFormat = 2,
    countForeignToRtf = 3,
    countRtfToForeign = 4,
    countLastCallback = 5
};
// Signatures of the two probe exports, which are looked up by name through GetProcAddress.
typedef void(WINAPI* PFN_PROBESETMODE)(long);
typedef long(WINAPI* PFN_PROBEGETCOUNT)(long);

// Keeps the probe loaded for a test, so its counters outlive the program's
// own LoadLibrary and FreeLibrary.
class CProbe
{
public:
    // The test's own LoadLibrary raises the module's reference count. When the library under test
    // frees its reference, the probe stays mapped and its counters are not reset between load and
    // free.
    explicit CProbe(long nMode) : m_strPath(BesideProgram("textconv_probe.dll"))
    {
        m_hModule = LoadLibraryA(m_strPath);
        EXPECT_NE(nullptr, m_hModule);
        if (m_hModule)
        {
            m_pfnSetMode = (PFN_PROBESETMODE)(void*)GetProcAddress(m_hModule, "ProbeSetMode");
            m_pfnGetCount = (PFN_PROBEGETCOUNT)(void*)GetProcAddress(m_hModule, "ProbeGetCount");
            // The mode is set before the test calls Load(), so the library's first call into the
            // probe already runs in it.
            m_pfnSetMode(nMode);
        }
    }
    ~CProbe() { Release(); }
    // Returns -1 after Release or when the export was not found. A check for a count below zero
    // therefore also passes once the probe is released.
    long Count(long nWhich) const { return m_pfnGetCount ? m_pfnGetCount(nWhich) : -1; }
    // Frees the test's reference: the module goes unless someone else holds it.
    void Release()
    {
        // Clearing m_pfnGetCount keeps Count from calling into a module that FreeLibrary may just
        // have unmapped.
        if (m_hModule)
            FreeLibrary(m_hModule);
        m_hModule = nullptr;
        m_pfnGetCount = nullptr;
    }
    const CString& Path() const { return m_strPath; }

private:
    CString m_strPath;
    HMODULE m_hModule = nullptr;
    PFN_PROBESETMODE m_pfnSetMode = nullptr;
    PFN_PROBEGETCOUNT m_pfnGetCount = nullptr;
};

// GetModuleHandle with the full path is non-null only while this process still has the DLL mapped.
// This lets a test see whether the library freed the converter after a conversion.
bool IsLoaded(LPCSTR lpszPath)
{
    return GetModuleHandleA(lpszPath) != nullptr;
}

// Linear search by display name that returns the first match, or -1. Registered converters come
// after the two built-ins at indices 0 (RTF copy) and 1 (plain text), which is why callers assert
// an index of at least 2.
INT_PTR FindConverter(const CTextConverterArray& converters, LPCSTR lpszName)
{
    for (INT_PTR i = 0; i < converters.GetSize(); ++i)
    {
        if (converters[i].m_strName == lpszName)
            return i;
    }
    return -1;
}

// One cursor serves both directions of a single EDITSTREAM. pIn and nPos feed stream-in, and out
// collects stream-out.
struct CRichEditCursor
{
    const std::string* pIn;
    size_t nPos;
    std::string out;
};

// Hands out at most cb bytes per call. Once nPos reaches the end it reports 0 bytes with result 0,
// which ends the stream-in. For example, 100 bytes with cb 4096 give 100, then 0.
DWORD CALLBACK FromString(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    CRichEditCursor& c = *(CRichEditCursor*)dwCookie;
    const size_t n = std::min((size_t)cb, c.pIn->size() - c.nPos);
    memcpy(pbBuff, c.pIn->data() + c.nPos, n);
    c.nPos += n;
    *pcb = (LONG)n;
    return 0;
}

// Accepts every byte offered and reports all of them taken, so stream-out never stops early.
DWORD CALLBACK ToString(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    ((CRichEditCursor*)dwCookie)->out.append((const char*)pbBuff, (size_t)cb);
    *pcb = cb;
    return 0;
}

// Passes RTF through a RichEdit control the way a note is shown and saved.
std::string ThroughRichEdit(const std::string& strRtf)
{
    // A zero-sized popup that is never shown. It only gives the RichEdit parser and writer a
    // window to run in.
    HWND hWnd = CreateWindowExA(0, "RichEdit20A", "", WS_POPUP | ES_MULTILINE, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(nullptr, hWnd);
    if (!hWnd)
        return std::string();
    CRichEditCursor cursor{ &strRtf, 0, std::string() };
    // Raises the text limit far above the control's default, so long notes are not cut off during
    // stream-in.
    SendMessageA(hWnd, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    EDITSTREAM es = {};
    es.dwCookie = (DWORD_PTR)&cursor;
    es.pfnCallback = &FromString;
    // Stream-in replaces the empty content with the parsed RTF. The same EDITSTREAM is then reused
    // with the output callback, so the control's rewritten RTF lands in cursor.out.
    SendMessageA(hWnd, EM_STREAMIN, SF_RTF, (LPARAM)&es);
    es.pfnCallback = &ToString;
    SendMessageA(hWnd, EM_STREAMOUT, SF_RTF, (LPARAM)&es);
    // The window is destroyed before returning, and the result is read from the cursor, which
    // outlives it.
    DestroyWindow(hWnd);
    return cursor.out;
}

// Text of about 100,000 characters with tabs and CR LF line ends.
std::string LongPlainText()
{
    // Each line is 67 bytes. %05d keeps the width fixed, and the braces and backslash must be
    // escaped in RTF. The loop stops at the first size of at least 100000, 1493 lines or 100031
    // bytes, and the tail adds a last line without CR LF.
    std::string strText;
    for (int nLine = 0; strText.size() < 100000; ++nLine)
    {
        char szLine[128];
        snprintf(szLine, sizeof(szLine), "Line %05d\tcolumn two\tcolumn three with some words {braces} \\ end\r\n",
                 nLine);
        strText += szLine;
    }
    strText += "last line without a break";
    return strText;
}

// RTF whose innermost text lies nDepth groups deep.
std::string NestedRtf(int nDepth)
{
    // The document's own group counts as one. For example, nDepth 3 gives "{\rtf1\ansi a{\b {\b
    // DEEP}} z}". The inner groups are bold, which the Markdown export shows as **DEEP**.
    std::string s = "{\\rtf1\\ansi a";
    for (int i = 1; i < nDepth; ++i)
        s += "{\\b ";
    s += "DEEP";
    for (int i = 1; i < nDepth; ++i)
        s += "}";
    return s + " z}";
}

// Each test adds its registrations before calling Load, because LoadConverters reads what is
// registered at that moment.
class TextConvImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The RichEdit class must be available before any plain-text conversion or ThroughRichEdit
        // creates a control.
        EnsureRichEdit();
        m_strMarkdownDll = BesideProgram("textconv.dll");
        // A failed ASSERT in SetUp ends the test before its body runs, so no test runs without the
        // Markdown DLL.
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(m_strMarkdownDll)) << "textconv.dll is built";
        m_strTarget = m_dir.Path("target.tmp");
        // The target starts empty, so a size of 0 afterwards proves that a failed conversion wrote
        // nothing.
        WriteText(m_strTarget, std::string());
    }

    // The library with the built-ins and what the registration holds.
    void Load() { m_lib.LoadConverters(); }

    CTempDir m_dir;
    CConvTestServices m_services;
    CConverterRegistration m_registration;
    CTextConvLib m_lib;
    CString m_strMarkdownDll;
    CString m_strTarget;
};

// Built to come back byte for byte. The two heading levels, italics and bold map to RTF, and the
// trailing backslash before CR LF is a hard break, which the import turns into \line.
const char kMarkdown[] = "# Trip notes\r\n"
                         "\r\n"
                         "We left *early* and reached the **old bridge** by noon.\r\n"
                         "\r\n"
                         "## Costs\r\n"
                         "\r\n"
                         "Tickets\t12\\\r\n"
                         "Lunch\t8\r\n";

} // namespace

TEST_F(TextConvImportTest, RegisteredMarkdownConverterConvertsBothWays)
{
    // One import and one export registration for the same DLL. The two import extensions become
    // the pattern "*.md;*.markdown" in the filter.
    m_registration.Add(TRUE, "QlcTest Markdown", "Markdown", "md markdown", m_strMarkdownDll);
    m_registration.Add(FALSE, "QlcTest Markdown", "Markdown", "md", m_strMarkdownDll);
    Load();
    // The filter is a list of NUL-terminated strings, so its length is taken explicitly. The
    // searched literal holds embedded NULs: 27 + 1 + 15 + 1 = 44 bytes.
    const std::string strFilter(m_lib.GetImportFilter(), (size_t)m_lib.GetImportFilterLength());
    EXPECT_NE(std::string::npos, strFilter.find(std::string("Markdown (*.md, *.markdown)\0*.md;*.markdown\0", 44)));

    // The upper-case ".MD" shows that extension matching ignores case.
    const CString strSource = m_dir.Path("Trip.MD");
    WriteText(strSource, kMarkdown);
    ASSERT_TRUE(m_lib.ImportFile(strSource, m_strTarget));
    // The library loads the converter DLL for the conversion and frees it again before ImportFile
    // returns.
    EXPECT_FALSE(IsLoaded(m_strMarkdownDll)) << "the converter DLL is freed after the import";
    const std::string strRtf = ReadText(m_strTarget);
    EXPECT_EQ(0u, strRtf.find("{\\rtf1"));
    EXPECT_NE(std::string::npos, strRtf.find("\\b\\fs36 Trip notes\\par"));
    EXPECT_NE(std::string::npos, strRtf.find("We left \\i early\\i0  and reached the \\b old bridge\\b0  by noon."));
    EXPECT_NE(std::string::npos, strRtf.find("Tickets\\tab 12\\line Lunch\\tab 8\\par"));

    // Back to Markdown, straight and after the note went through RichEdit.
    const INT_PTR nExport = FindConverter(m_lib.GetExportConverters(), "Markdown");
    ASSERT_GE(nExport, 2);
    const CString strBack = m_dir.Path("back.md");
    // The BOOL picks the list the index refers to. FALSE means the export list, and TRUE means the
    // import list, as used further down.
    ASSERT_TRUE(m_lib.ExportFile((int)nExport, FALSE, m_strTarget, strBack));
    EXPECT_EQ(kMarkdown, ReadText(strBack));
    EXPECT_FALSE(IsLoaded(m_strMarkdownDll));

    const CString strEdited = m_dir.Path("edited.rtf");
    // RichEdit rewrites the RTF in its own way. The export must still read it back to the same
    // Markdown.
    WriteText(strEdited, ThroughRichEdit(strRtf));
    const CString strBackEdited = m_dir.Path("back-edited.md");
    ASSERT_TRUE(m_lib.ExportFile((int)nExport, FALSE, strEdited, strBackEdited));
    EXPECT_EQ(kMarkdown, ReadText(strBackEdited));

    // The import converter run by itself.
    const INT_PTR nImport = FindConverter(m_lib.GetImportConverters(), "Markdown");
    const CString strAgain = m_dir.Path("again.rtf");
    // Running the import converter by itself must give exactly the RTF that ImportFile gave.
    ASSERT_TRUE(m_lib.ExportFile((int)nImport, TRUE, strSource, strAgain));
    EXPECT_EQ(strRtf, ReadText(strAgain));
}

TEST_F(TextConvImportTest, MarkdownListsComeBackAfterTheNoteWentThroughRichEdit)
{
    // The items keep their lines in the control, which writes its own
    // bullets and numbers back; the export reads them as list items again.
    m_registration.Add(TRUE, "QlcTest Markdown", "Markdown", "md", m_strMarkdownDll);
    // The round trip needs both directions registered, since ThroughRichEdit sits between the
    // import and the export.
    m_registration.Add(FALSE, "QlcTest Markdown", "Markdown", "md", m_strMarkdownDll);
    Load();
    const char kLists[] = "Shopping:\r\n\r\n- item one\r\n- item two\r\n\r\n1. first\r\n2. second\r\n";
    const CString strSource = m_dir.Path("lists.md");
    WriteText(strSource, kLists);
    ASSERT_TRUE(m_lib.ImportFile(strSource, m_strTarget));
    const std::string strEdited = ThroughRichEdit(ReadText(m_strTarget));
    const CString strEditedPath = m_dir.Path("edited.rtf");
    WriteText(strEditedPath, strEdited);
    const CString strBack = m_dir.Path("back.md");
    const INT_PTR nExport = FindConverter(m_lib.GetExportConverters(), "Markdown");
    ASSERT_TRUE(m_lib.ExportFile((int)nExport, FALSE, strEditedPath, strBack));
    // On failure the RTF the control wrote is printed, since its list markup is what the export
    // had to read.
    EXPECT_EQ(kLists, ReadText(strBack)) << strEdited;
}

TEST_F(TextConvImportTest, RejectingConverterIsPassedOverAndReleased)
{
    CProbe probe(probeReject);
    // With the A and B key names, the probe comes before Markdown in the list, as the index checks
    // below confirm.
    m_registration.Add(TRUE, "QlcTest A Reject", "Always Rejects", "md", probe.Path());
    m_registration.Add(TRUE, "QlcTest B Markdown", "Markdown", "md", m_strMarkdownDll);
    Load();
    const CTextConverterArray& converters = m_lib.GetImportConverters();
    // Two built-ins plus the two registrations.
    ASSERT_EQ(4, converters.GetSize());
    EXPECT_STREQ("Always Rejects", converters[2].m_strName);
    EXPECT_STREQ("Markdown", converters[3].m_strName);

    const CString strSource = m_dir.Path("notes.md");
    WriteText(strSource, "Just a line.\r\n");
    ASSERT_TRUE(m_lib.ImportFile(strSource, m_strTarget));
    EXPECT_NE(std::string::npos, ReadText(m_strTarget).find("Just a line.\\par"));

    EXPECT_EQ(1, probe.Count(countInit));
    EXPECT_EQ(1, probe.Count(countFormat));
    EXPECT_EQ(0, probe.Count(countForeignToRtf));
    EXPECT_EQ(1, probe.Count(countUninit)) << "UninitConverter also runs when the file is refused";
    // Once the test's reference is gone the module must be unmapped, which shows the library
    // released its own reference as well.
    probe.Release();
    EXPECT_FALSE(IsLoaded(probe.Path())) << "the refusing DLL was freed";

}

TEST_F(TextConvImportTest, RefusedByEveryConverterIsAFailure)
{
    // With no other converter for ".md", the refusal makes the import fail. Init and Uninit still
    // run once each.
    CProbe probe(probeReject);
    m_registration.Add(TRUE, "QlcTest Reject", "Always Rejects", "md", probe.Path());
    Load();
    const CString strSource = m_dir.Path("notes.md");
    WriteText(strSource, "Just a line.\r\n");
    EXPECT_FALSE(m_lib.ImportFile(strSource, m_strTarget));
    EXPECT_EQ(1, probe.Count(countInit));
    EXPECT_EQ(1, probe.Count(countUninit));
}

TEST_F(TextConvImportTest, FirstSuccessEndsTheSearch)
{
    CProbe probe(probeReject);
    // Markdown is tried first and succeeds, so the probe is never even initialised.
    m_registration.Add(TRUE, "QlcTest A Markdown", "Markdown", "md", m_strMarkdownDll);
    m_registration.Add(TRUE, "QlcTest B Reject", "Always Rejects", "md", probe.Path());
    Load();
    const CString strSource = m_dir.Path("notes.md");
    WriteText(strSource, "Text.\r\n");
    ASSERT_TRUE(m_lib.ImportFile(strSource, m_strTarget));
    EXPECT_EQ(0, probe.Count(countInit));
    EXPECT_EQ(0, probe.Count(countFormat));
}

TEST_F(TextConvImportTest, MissingOrIncompleteDllsFallThrough)
{
    // version.dll is a real system DLL without the converter exports. Together with a missing file
    // and an empty path, it gives three entries that must each be skipped without stopping the
    // search.
    char szSystem[MAX_PATH];
    GetSystemDirectoryA(szSystem, MAX_PATH);
    const CString strNoEntries = CString(szSystem) + "\\version.dll";
    m_registration.Add(TRUE, "QlcTest A Missing", "Missing", "md", m_dir.Path("nothing-here.dll"));
    m_registration.Add(TRUE, "QlcTest B No Entries", "No Entries", "md", strNoEntries);
    m_registration.Add(TRUE, "QlcTest C No Path", "No Path", "md", nullptr);
    Load();
    const CString strSource = m_dir.Path("notes.md");
    WriteText(strSource, "Text.\r\n");
    EXPECT_FALSE(m_lib.ImportFile(strSource, m_strTarget));

    m_registration.Add(TRUE, "QlcTest D Markdown", "Markdown", "md", m_strMarkdownDll);
    // A new library is needed because m_lib read the registration before D was added.
    CTextConvLib lib;
    lib.LoadConverters();
    EXPECT_TRUE(lib.ImportFile(strSource, m_strTarget));
    EXPECT_NE(std::string::npos, ReadText(m_strTarget).find("Text.\\par"));
}

TEST_F(TextConvImportTest, ACountPastTheBufferFailsTheConversion)
{
    // The probe claims more bytes than the buffer holds. The write callback refuses them, and the
    // library must not trust the probe's later success.
    CProbe probe(probeOversizedCount);
    m_registration.Add(TRUE, "QlcTest Probe", "Probe", "probe", probe.Path());
    Load();
    const CString strSource = m_dir.Path("file.probe");
    WriteText(strSource, "anything");
    // The probe ignores the refusal and reports success: still a failure.
    EXPECT_FALSE(m_lib.ImportFile(strSource, m_strTarget));
    EXPECT_EQ(1, probe.Count(countForeignToRtf));
    EXPECT_LT(probe.Count(countLastCallback), 0);
    // None of the claimed bytes may be copied from beyond the buffer.
    EXPECT_EQ(0u, ReadText(m_strTarget).size()) << "nothing was written from past the buffer";
    EXPECT_EQ(1, probe.Count(countUninit));
}

TEST_F(TextConvImportTest, AFailedConverterLeavesNothingForTheNextOne)
{
    // The probe writes output and then fails. The import must start over for Markdown as if
    // nothing had been written.
    CProbe probe(probeFailAfterOutput);
    m_registration.Add(TRUE, "QlcTest A Probe", "Probe", "md", probe.Path());
    m_registration.Add(TRUE, "QlcTest B Markdown", "Markdown", "md", m_strMarkdownDll);
    Load();
    const CString strSource = m_dir.Path("short.md");
    WriteText(strSource, "Short.\r\n");
    ASSERT_TRUE(m_lib.ImportFile(strSource, m_strTarget));
    EXPECT_EQ(1, probe.Count(countForeignToRtf));
    EXPECT_EQ(1, probe.Count(countUninit));

    // The same bytes as the Markdown converter gives on its own.
    const CString strAlone = m_dir.Path("alone.rtf");
    const INT_PTR nMarkdown = FindConverter(m_lib.GetImportConverters(), "Markdown");
    ASSERT_TRUE(m_lib.ExportFile((int)nMarkdown, TRUE, strSource, strAlone));
    const std::string strRtf = ReadText(m_strTarget);
    // Byte-for-byte equality means no leftovers of the failed attempt remain in the target, such
    // as the marker checked next.
    EXPECT_EQ(ReadText(strAlone), strRtf);
    EXPECT_EQ(std::string::npos, strRtf.find("XXXX"));
}

TEST_F(TextConvImportTest, FilesWithoutAMatchingExtensionAreNotConverted)
{
    m_registration.Add(TRUE, "QlcTest Markdown", "Markdown", "md", m_strMarkdownDll);
    Load();
    // A folder named like a Markdown file. Its README inside has no extension, so only the file
    // name's own extension may count. "notes." has an empty extension and ".doc" is not
    // registered.
    CreateDirectoryA(m_dir.Path("folder.md"), nullptr);
    const char* const names[] = { "README", "folder.md\\README", "notes.", "notes.doc" };
    for (const char* pszName : names)
    {
        const CString strSource = m_dir.Path(pszName);
        WriteText(strSource, "# Some text\r\n");
        EXPECT_FALSE(m_lib.ImportFile(strSource, m_strTarget)) << pszName;
        // Each refused file leaves the target as empty as it was.
        EXPECT_EQ(0u, ReadText(m_strTarget).size()) << pszName;
        DeleteFileA(strSource);
    }
    RemoveDirectoryA(m_dir.Path("folder.md"));
    // Missing files fail for the registered extension and for both built-in ones.
    EXPECT_FALSE(m_lib.ImportFile(m_dir.Path("missing.md"), m_strTarget));
    EXPECT_FALSE(m_lib.ImportFile(m_dir.Path("missing.txt"), m_strTarget));
    EXPECT_FALSE(m_lib.ImportFile(m_dir.Path("missing.rtf"), m_strTarget));
}

TEST_F(TextConvImportTest, RtfIsCopiedByteForByte)
{
    Load();
    // A byte pattern that includes NUL and every byte value and is not valid RTF. It shows the
    // copy does not parse anything.
    Bytes bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (BYTE)(i * 31 + (i >> 8));
    const CString strSource = m_dir.Path("Note.RTF");
    WriteFileBytes(strSource, bytes);
    // The longer target must be truncated, or its trailing 'z's would survive the 70000-byte copy.
    WriteText(m_strTarget, std::string(100000, 'z')); // longer than the copy
    ASSERT_TRUE(m_lib.ImportFile(strSource, m_strTarget));
    EXPECT_EQ(bytes, ReadFileBytes(m_strTarget));
    // The RTF converter of the export list copies as well.
    const CString strOut = m_dir.Path("out.rtf");
    // Index 0 of the export list is the RTF copy.
    ASSERT_TRUE(m_lib.ExportFile(0, FALSE, strSource, strOut));
    EXPECT_EQ(bytes, ReadFileBytes(strOut));
}

TEST_F(TextConvImportTest, PlainTextBecomesRtfInTheImportFontAndStreamsBack)
{
    Load();
    const std::string strText = LongPlainText();
    ASSERT_GE(strText.size(), 100000u);
    const CString strSource = m_dir.Path("long.txt");
    WriteText(strSource, strText);
    WriteText(m_strTarget, std::string(500000, 'z')); // truncated first
    ASSERT_TRUE(m_lib.ImportFile(strSource, m_strTarget));
    const std::string strRtf = ReadText(m_strTarget);
    EXPECT_EQ(0u, strRtf.find("{\\rtf1"));
    // Expected to hold the default import font, at \fs22, which is 11 points in RTF half-points,
    // and without bold.
    EXPECT_NE(std::string::npos, strRtf.find("Courier New;"));
    EXPECT_NE(std::string::npos, strRtf.find("\\fs22"));
    EXPECT_EQ(std::string::npos, strRtf.find("\\b "));
    EXPECT_EQ(std::string::npos, strRtf.find("zzzz"));
    EXPECT_NE(std::string::npos, strRtf.find("last line without a break"));

    const CString strBack = m_dir.Path("back.txt");
    // Index 1 of the export list is plain text. The long text with its tabs, braces and
    // backslashes must come back unchanged.
    ASSERT_TRUE(m_lib.ExportFile(1, FALSE, m_strTarget, strBack));
    EXPECT_EQ(strText, ReadText(strBack));

    // Another font from the settings.
    m_services.strFontFace = "Times New Roman";
    m_services.nFontSize = 14;
    const CString strShort = m_dir.Path("short.txt");
    WriteText(strShort, "one\ttwo\r\nthree");
    ASSERT_TRUE(m_lib.ImportFile(strShort, m_strTarget));
    const std::string strSmall = ReadText(m_strTarget);
    EXPECT_NE(std::string::npos, strSmall.find("Times New Roman;"));
    EXPECT_NE(std::string::npos, strSmall.find("\\fs28"));
    ASSERT_TRUE(m_lib.ExportFile(1, FALSE, m_strTarget, strBack));
    EXPECT_EQ("one\ttwo\r\nthree", ReadText(strBack));
}

TEST_F(TextConvImportTest, OneLongLineOfPlainTextConvertsWholeBothWays)
{
    // 64 KB without a line break: every word used to be laid out as a line
    // of its own in the hidden control, at a cost growing with the square.
    Load();
    // Exactly 65536 bytes and no newline at all, so the whole text is one paragraph.
    const std::string strText = OneLineOfWords(65536);
    ASSERT_EQ(65536u, strText.size());
    ASSERT_EQ(std::string::npos, strText.find('\n'));
    const CString strSource = m_dir.Path("line.txt");
    WriteText(strSource, strText);
    ASSERT_TRUE(m_lib.ImportFile(strSource, m_strTarget));
    const std::string strRtf = ReadText(m_strTarget);
    EXPECT_EQ(0u, strRtf.find("{\\rtf1"));
    // The whole line as one run of text (the RTF's own line breaks aside).
    std::string strJoined;
    // RichEdit breaks its RTF output into lines, so CR and LF are removed before the text is
    // searched for as one run.
    for (char c : strRtf)
    {
        if (c != '\r' && c != '\n')
            strJoined += c;
    }
    EXPECT_NE(std::string::npos, strJoined.find(strText));

    // Back to text through the other hidden control.
    const CString strBack = m_dir.Path("back.txt");
    ASSERT_TRUE(m_lib.ExportFile(1, FALSE, m_strTarget, strBack));
    EXPECT_EQ(strText, ReadText(strBack));
}

TEST_F(TextConvImportTest, RtfNestedTooDeeplyIsNeitherConvertedNorPassedToAConverter)
{
    // Only the export side is registered, since this test only exports.
    m_registration.Add(FALSE, "QlcTest Markdown", "Markdown", "md", m_strMarkdownDll);
    Load();
    const INT_PTR nMarkdown = FindConverter(m_lib.GetExportConverters(), "Markdown");
    ASSERT_GE(nMarkdown, 2);
    const CString strDeep = m_dir.Path("deep.rtf");
    const CString strOut = m_dir.Path("out.txt");
    // As deep as the control takes: converted.
    WriteText(strDeep, NestedRtf(CRtfNestingGuard::kMaxDepth));
    // Plain text drops the bold of the inner groups, while Markdown keeps it. Both work at exactly
    // kMaxDepth.
    ASSERT_TRUE(m_lib.ExportFile(1, FALSE, strDeep, strOut));
    EXPECT_EQ("aDEEP z", ReadText(strOut));
    ASSERT_TRUE(m_lib.ExportFile((int)nMarkdown, FALSE, strDeep, strOut));
    EXPECT_EQ("a**DEEP** z\r\n", ReadText(strOut));

    // Deeper: refused by the plain-text converter and never handed to the
    // converter DLL; the process lives on.
    for (int nDepth : { CRtfNestingGuard::kMaxDepth + 1, 600 })
    {
        WriteText(strDeep, NestedRtf(nDepth));
        // The output is prefilled, so a refusal that truncated or wrote the file would show.
        WriteText(strOut, "untouched");
        EXPECT_FALSE(m_lib.ExportFile(1, FALSE, strDeep, strOut)) << nDepth;
        EXPECT_FALSE(m_lib.ExportFile((int)nMarkdown, FALSE, strDeep, strOut)) << nDepth;
        EXPECT_EQ("untouched", ReadText(strOut)) << nDepth;
    }
    // Copied as RTF it stays what it is.
    ASSERT_TRUE(m_lib.ExportFile(0, FALSE, strDeep, strOut));
    EXPECT_EQ(NestedRtf(600), ReadText(strOut));
}

TEST_F(TextConvImportTest, PlainTextFailsWhenItsWindowCannotBeCreated)
{
    Load();
    // The owner is gone: the hidden window cannot be made.
    HWND hGone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hGone);
    DestroyWindow(hGone);
    m_services.hMainWindow = hGone;

    const CString strSource = m_dir.Path("a.txt");
    WriteText(strSource, "some text");
    EXPECT_FALSE(m_lib.ImportFile(strSource, m_strTarget));
    EXPECT_EQ(0u, ReadText(m_strTarget).size());
    EXPECT_FALSE(m_lib.ExportFile(1, FALSE, strSource, m_dir.Path("b.txt")));

    // Clearing the handle again lets the same import succeed, which ties the failure to the window
    // alone.
    m_services.hMainWindow = nullptr;
    EXPECT_TRUE(m_lib.ImportFile(strSource, m_strTarget));
}

TEST_F(TextConvImportTest, ExportFileChecksTheConverterIndex)
{
    Load();
    const CString strSource = m_dir.Path("a.rtf");
    WriteText(strSource, "{\\rtf1 x}");
    // With no converter registered, each list holds only indices 0 and 1. So -1 and 2 are out of
    // range in both lists.
    EXPECT_FALSE(m_lib.ExportFile(-1, FALSE, strSource, m_strTarget));
    EXPECT_FALSE(m_lib.ExportFile(2, FALSE, strSource, m_strTarget));
    EXPECT_FALSE(m_lib.ExportFile(2, TRUE, strSource, m_strTarget));
    EXPECT_TRUE(m_lib.ExportFile(0, TRUE, strSource, m_strTarget));
    EXPECT_EQ("{\\rtf1 x}", ReadText(m_strTarget));
}

TEST(TextConvCallbackTest, RichEditStreamCallbacksReportFileErrors)
{
    CTempDir dir;
    const CString strPath = dir.Path("ten.bin");
    WriteText(strPath, "0123456789");
    BYTE buffer[64] = {};
    // A sentinel value, so the test can see the callback sets *pcb on every path.
    LONG cb = -5;
    {
        CFile file(strPath, CFile::modeRead);
        EXPECT_EQ(0u, CTextConvLib::StreamInCallback((DWORD_PTR)&file, buffer, 64, &cb));
        EXPECT_EQ(10, cb);
        EXPECT_EQ(0, memcmp(buffer, "0123456789", 10));
        EXPECT_EQ(0u, CTextConvLib::StreamInCallback((DWORD_PTR)&file, buffer, 64, &cb));
        EXPECT_EQ(0, cb);
        // A negative request fails with -1 and still reports 0 bytes.
        EXPECT_EQ((DWORD)-1, CTextConvLib::StreamInCallback((DWORD_PTR)&file, buffer, -1, &cb));
        EXPECT_EQ(0, cb);
        // Writing to a file open for reading fails.
        cb = 7;
        // On failure, *pcb is reset to 0 whatever it held before.
        EXPECT_EQ((DWORD)-1, CTextConvLib::StreamOutCallback((DWORD_PTR)&file, buffer, 4, &cb));
        EXPECT_EQ(0, cb);
    }
    {
        CFile file(strPath, CFile::modeWrite);
        cb = 7;
        EXPECT_EQ((DWORD)-1, CTextConvLib::StreamInCallback((DWORD_PTR)&file, buffer, 4, &cb));
        EXPECT_EQ(0, cb);
        EXPECT_EQ(0u, CTextConvLib::StreamOutCallback((DWORD_PTR)&file, (LPBYTE) "abc", 3, &cb));
        EXPECT_EQ(3, cb);
    }
    // Opening with modeWrite without modeCreate keeps the file, so the three written bytes
    // overwrite only its start.
    EXPECT_EQ("abc3456789", ReadText(strPath));
}

TEST(TextConvCallbackTest, ConverterCallbacksStayInsideTheBuffer)
{
    CTempDir dir;
    const CString strPath = dir.Path("out.bin");
    // Exactly one buffer, so a count one past kBufferSize would read past its end.
    std::string buffer(CTextConverter::kBufferSize, 'b');
    CTextConverter converter;
    {
        CFile file(strPath, CFile::modeCreate | CFile::modeWrite);
        converter.m_pFile = &file;
        converter.m_lpBuffer = (BYTE*)&buffer[0];

        // No active converter: refused.
        EXPECT_LT(CTextConverter::WriteCallback(10, 0), 0);
        CTextConverter::SetActive(&converter);
        // The first argument is the byte count. Counts of 10, 0 and kBufferSize succeed, which
        // makes the expected total 10 + kBufferSize.
        EXPECT_EQ(10, CTextConverter::WriteCallback(10, 10));
        EXPECT_EQ(0, CTextConverter::WriteCallback(0, 10));
        EXPECT_FALSE(converter.m_bTransferFailed);
        EXPECT_EQ(CTextConverter::kBufferSize, CTextConverter::WriteCallback(CTextConverter::kBufferSize, 50));
        // One byte too many is refused whole. Nothing is written, and the failure flag stays set.
        EXPECT_LT(CTextConverter::WriteCallback(CTextConverter::kBufferSize + 1, 90), 0);
        EXPECT_TRUE(converter.m_bTransferFailed);
        EXPECT_EQ(10 + CTextConverter::kBufferSize, converter.m_nBytesTransferred);
        CTextConverter::SetActive(nullptr);
    }
    // The file length confirms that the refused call added nothing.
    EXPECT_EQ(10u + CTextConverter::kBufferSize, ReadText(strPath).size());

    // Reading hands out at most a buffer at a time, then 0.
    WriteText(strPath, std::string(CTextConverter::kBufferSize + 100, 'r'));
    {
        CFile file(strPath, CFile::modeRead);
        converter.m_pFile = &file;
        converter.m_nBytesTransferred = 0;
        converter.m_bTransferFailed = FALSE;
        CTextConverter::SetActive(&converter);
        // A file of kBufferSize + 100 bytes is handed out as one full buffer, then 100 bytes, then
        // 0 at the end.
        EXPECT_EQ(CTextConverter::kBufferSize, CTextConverter::ReadCallback(TEXTCONV_BUFFER_SIZE, 0));
        EXPECT_EQ(100, CTextConverter::ReadCallback(TEXTCONV_BUFFER_SIZE, 0));
        EXPECT_EQ(0, CTextConverter::ReadCallback(TEXTCONV_BUFFER_SIZE, 0));
        EXPECT_FALSE(converter.m_bTransferFailed);
        CTextConverter::SetActive(nullptr);
    }
    {
        CFile file(strPath, CFile::modeWrite);
        converter.m_pFile = &file;
        CTextConverter::SetActive(&converter);
        // Reading from a file opened only for writing fails and marks the transfer as failed.
        EXPECT_LT(CTextConverter::ReadCallback(TEXTCONV_BUFFER_SIZE, 0), 0);
        EXPECT_TRUE(converter.m_bTransferFailed);
        CTextConverter::SetActive(nullptr);
    }
    // With no active converter, a read is refused just as a write was.
    EXPECT_LT(CTextConverter::ReadCallback(TEXTCONV_BUFFER_SIZE, 0), 0);
}
