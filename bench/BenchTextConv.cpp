/*
 * Runs two text-conversion measurements. RunPlainTextStep runs in a child process of its own. It
 * writes a generated word file and imports it through CTextConvLib into an RTF file, while a watch
 * thread stands ready to end the process at the time cap. It then checks the RTF and writes
 * key-value lines to a result file for the parent to read. RunMarkdownBench loads textconv.dll
 * from the program's folder, writes files of a repeated delimiter unit and times ForeignToRtf32 on
 * each. It counts the output through CountRtf and the file-scope globals that callback shares with
 * the loop.
 */
#include "BenchTextConv.h"

#include "BenchClock.h"

#include "core/CTextConvLib.h"

#include "outside/textconv/TextConvApi.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

// Creates or truncates the file and writes the string in one call; true only when every byte was
// written. An empty string leaves an empty file, which is how the RTF target is prepared.
bool WriteWhole(const std::string& strPath, const std::string& strData)
{
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD dw = 0;
    const bool bOk = WriteFile(h, strData.data(), (DWORD)strData.size(), &dw, nullptr) && dw == strData.size();
    CloseHandle(h);
    return bOk;
}

// Reads in 64 KB chunks until ReadFile reports zero bytes. A file that cannot be opened gives the
// same empty string as an empty file.
std::string ReadWhole(const std::string& strPath)
{
    std::string strData;
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return strData;
    char buffer[65536];
    DWORD dw = 0;
    while (ReadFile(h, buffer, sizeof(buffer), &dw, nullptr) && dw > 0)
        strData.append(buffer, dw);
    CloseHandle(h);
    return strData;
}

// Words of 1 to 9 letters from a fixed sequence, up to nBytes; in lines of
// about 70 characters when bLines. Ends in the word "omega".
std::string PlainWords(size_t nBytes, bool bLines)
{
    std::string strText;
    // The loop adds at most 11 bytes past its last check, and "omega" adds 5, so nBytes + 16 holds
    // the whole text without growing.
    strText.reserve(nBytes + 16);
    // A fixed seed makes every run with the same size and shape produce the same text.
    unsigned int nSeed = 12345;
    size_t nLine = 0;
    // Worked bound: for nBytes above 16 the words stop between nBytes - 16 and nBytes - 6 bytes,
    // so with "omega" the text is nBytes - 11 to nBytes - 1 bytes long. For 16 or less it is just
    // "omega".
    while (strText.size() + 16 < nBytes)
    {
        nSeed = nSeed * 1103515245u + 12345u;
        // (nSeed >> 16) % 9 is 0 to 8, so words have 1 to 9 letters.
        const size_t nLength = 1 + (nSeed >> 16) % 9;
        for (size_t i = 0; i < nLength; ++i)
            strText += (char)('a' + (nSeed >> (i + 3)) % 26);
        // nLine counts each word and its separator. Once past 70, the separator becomes CRLF and
        // the count restarts.
        nLine += nLength + 1;
        if (bLines && nLine > 70)
        {
            strText += "\r\n";
            nLine = 0;
        }
        else
        {
            strText += ' ';
        }
    }
    strText += "omega";
    return strText;
}

// Hands the result file and the cap to the watch thread. It must outlive the thread; it is a local
// of the step, which terminates the thread before returning.
struct CStepWatch
{
    FILE* pFile;
    double dCap;
};

// Stops the step when it runs past the cap, after writing "cap <seconds>"
// and the peak memory so far.
DWORD WINAPI WatchStep(LPVOID lpParam)
{
    CStepWatch* pWatch = (CStepWatch*)lpParam;
    // If the import finishes first, the step terminates this thread during the sleep and nothing
    // is written here.
    Sleep((DWORD)(pWatch->dCap * 1000));
    fprintf(pWatch->pFile, "cap %.0f\npeak_mb %.1f\n", pWatch->dCap, BenchPeakMegabytes());
    fclose(pWatch->pFile);
    // The parent recognises the stop by the "cap" line rather than by this exit code of 3.
    ExitProcess(3);
    return 0;
}

// What the Markdown conversion hands over: bytes and the last one seen.
size_t g_nRtfBytes = 0;
char* g_pBuffer = nullptr;
char g_chLast = 0;

// Callback for ForeignToRtf32: cb is the number of RTF bytes just placed in the shared buffer. It
// adds them to the total and keeps the last one.
long WINAPI CountRtf(long cb, long /*nPercent*/)
{
    if (cb > 0)
    {
        g_nRtfBytes += (size_t)cb;
        g_chLast = g_pBuffer[cb - 1];
    }
    return cb;
}

} // namespace

// Result codes: 2 when the result file cannot be opened, 1 after an "error" line, 0 after the
// figures. The watch thread may end the process with 3 instead.
int RunPlainTextStep(const std::string& strShape, size_t nBytes, const std::string& strDir,
                     const std::string& strResults, double dCapSeconds)
{
    FILE* pFile = fopen(strResults.c_str(), "w");
    if (pFile == nullptr)
        return 2;
    // Each failure after the result file opens goes through this, so the file gets one "error"
    // line and is closed.
    const auto fail = [pFile](const char* pszWhat) {
        fprintf(pFile, "error %s\n", pszWhat);
        fclose(pFile);
        return 1;
    };
    // The import relies on RichEdit in this process, so its DLL must load first.
    if (LoadLibraryA("riched20.dll") == nullptr)
        return fail("riched20.dll cannot be loaded");

    const std::string strSource = strDir + "\\plain-" + strShape + "-" + std::to_string(nBytes) + ".txt";
    const std::string strTarget = strDir + "\\plain-" + strShape + "-" + std::to_string(nBytes) + ".rtf";
    // "lines" gives CRLF-broken lines and any other shape one long line. The target is created
    // empty, so no earlier RTF survives into the check below.
    if (!WriteWhole(strSource, PlainWords(nBytes, strShape == "lines")) || !WriteWhole(strTarget, std::string()))
        return fail("the text file cannot be written");

    // Only the built-in converters: a key that does not exist.
    CTextConvLib lib;
    lib.LoadConverters(HKEY_CURRENT_USER, "Software\\Quillcrest Benchmark\\No Converters");

    // Written and flushed before the watch starts, so the base figure is on disk even if the watch
    // ends the process.
    fprintf(pFile, "base_mb %.1f\n", BenchPeakMegabytes());
    fflush(pFile);
    CStepWatch watch = { pFile, dCapSeconds };
    HANDLE hWatch = CreateThread(nullptr, 0, &WatchStep, &watch, 0, nullptr);
    // The watch thread starts before the clock, so its start-up is not timed.
    const double t = BenchNow();
    const BOOL bImported = lib.ImportFile(strSource.c_str(), strTarget.c_str());
    const double dSeconds = BenchNow() - t;
    if (hWatch != nullptr)
    {
        TerminateThread(hWatch, 0);
        CloseHandle(hWatch);
    }
    if (!bImported)
        return fail("the import failed");
    const std::string strRtf = ReadWhole(strTarget);
    // Both files are removed before the check, so a failed step leaves neither behind.
    DeleteFileA(strSource.c_str());
    DeleteFileA(strTarget.c_str());
    // The RTF must start with the RTF header and contain "omega", the text's last word, so a
    // truncated conversion fails.
    if (strRtf.compare(0, 5, "{\\rtf") != 0 || strRtf.find("omega") == std::string::npos)
        return fail("the RTF lacks the text");
    fprintf(pFile, "seconds %.4f\npeak_mb %.1f\nrtf_kb %.1f\n", dSeconds, BenchPeakMegabytes(), strRtf.size() / 1024.0);
    fclose(pFile);
    return 0;
}

bool RunMarkdownBench(const std::vector<size_t>& sizes, int nReps, const std::string& strDir,
                      std::vector<BenchMarkdownFigure>& figures, std::string& strError)
{
    char szModule[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, szModule, MAX_PATH);
    std::string strDll = szModule;
    // With no separator in the module path, find_last_of gives npos and npos + 1 is 0, leaving
    // just "textconv.dll".
    strDll = strDll.substr(0, strDll.find_last_of("\\/") + 1) + "textconv.dll";
    HMODULE hDll = LoadLibraryA(strDll.c_str());
    if (hDll == nullptr)
    {
        strError = "textconv.dll cannot be loaded";
        return false;
    }
    // Cast through void* from FARPROC to the converter's pointer type.
    const auto pfnForeignToRtf = (PFN_FOREIGNTORTF32)(void*)GetProcAddress(hDll, "ForeignToRtf32");
    if (pfnForeignToRtf == nullptr)
    {
        FreeLibrary(hDll);
        strError = "textconv.dll has no ForeignToRtf32";
        return false;
    }

    std::vector<char> buffer(TEXTCONV_BUFFER_SIZE);
    std::vector<char> classBlock(TEXTCONV_CLASS_SIZE);
    // CountRtf reads the converter's output through this global, so it must point at the buffer
    // before any conversion. The vector lives until the function returns.
    g_pBuffer = buffer.data();
    bool bOk = true;
    for (const char* pszUnit : { "_a ", "*a " })
    {
        for (size_t nSize : sizes)
        {
            std::string strText;
            strText.reserve(nSize + 3);
            // The text is rounded up to whole three-byte units: 100000 gives 33334 units, 100002
            // bytes.
            while (strText.size() < nSize)
                strText += pszUnit;
            const std::string strPath = strDir + "\\markdown-" + std::to_string(nSize) + ".md";
            if (!WriteWhole(strPath, strText))
            {
                strError = "the Markdown file cannot be written";
                bOk = false;
                // Leaves only this unit's size loop; the other unit is still tried.
                break;
            }
            // The converter takes a non-const char*, so the path is copied into a writable,
            // terminated buffer.
            std::vector<char> path(strPath.begin(), strPath.end());
            path.push_back('\0');
            std::vector<double> times;
            BenchMarkdownFigure figure;
            // The count is nSize / 3, so 100000 is labelled "\"_a \" x 33333".
            figure.strCase = std::string("\"") + pszUnit + "\" x " + std::to_string(nSize / 3);
            figure.nBytes = nSize;
            for (int nRep = 0; nRep < nReps; ++nRep)
            {
                // Reset per repetition, so each check sees only that conversion's output.
                g_nRtfBytes = 0;
                g_chLast = 0;
                const double t = BenchNow();
                const long nResult =
                    pfnForeignToRtf(path.data(), nullptr, buffer.data(), classBlock.data(), nullptr, &CountRtf);
                times.push_back(BenchNow() - t);
                // The whole paragraph came out, to the document's closing brace.
                if (nResult != 0 || g_nRtfBytes < nSize || g_chLast != '\n')
                {
                    strError = "converting " + figure.strCase + " failed";
                    bOk = false;
                }
            }
            DeleteFileA(strPath.c_str());
            std::sort(times.begin(), times.end());
            // The middle element after sorting, the upper one for an even count. nRtfBytes is the
            // last repetition's count.
            figure.dSeconds = times[times.size() / 2];
            figure.nRtfBytes = g_nRtfBytes;
            figures.push_back(figure);
        }
    }
    FreeLibrary(hDll);
    return bOk;
}
