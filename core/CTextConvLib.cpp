/*
 * Reads the text converters of each direction from subkeys of a registry key, always puts a
 * built-in RTF converter and a built-in plain-text converter first, and builds the open/save
 * dialog filter strings and extension lists from them. Conversions go by kind: RTF is copied,
 * plain text goes through a hidden RichEdit window on the interface thread, and a registered
 * converter DLL is loaded and driven through its entry points, exchanging data through
 * CTextConverter's static callbacks while CActiveTransfer makes that converter the active one.
 * LoadConverters must run before the filters, ImportFile or ExportFile give anything useful.
 * Incoming RTF passes a CRtfNestingGuard before the control or an export converter sees it.
 */
#include "core/CTextConvLib.h"

#include "core/CLog.h"
#include "core/CQlcAppServices.h"
#include "core/CRtfNestingGuard.h"
#include "core/res/CoreRes.h"

#include "framework/base/AfxLibrary.h"
#include "framework/base/CUiChannel.h"
#include "framework/res/AfxRes.h"
#include "outside/textconv/TextConvApi.h"

#include <richedit.h>

#include <memory>
#include <new>
#include <type_traits>

namespace {

// LoadConverters appends "\\Export" and "\\Import" to this base key.
const char s_szConvertersKey[] = "Software\\Microsoft\\Shared Tools\\Text Converters";
// CreateHiddenRichEdit fails if no window class of this name is registered in the process.
const char s_szRichEditClass[] = "RichEdit20A";

// RichEdit's default limit (32,767 characters) also cuts text streamed in.
const LPARAM s_lTextLimit = 0x7FFFFFFE;

struct CLibraryFree
{
    void operator()(HMODULE hModule) const { FreeLibrary(hModule); }
};
// Owns a loaded module; leaving scope calls FreeLibrary on every return and on exceptions.
typedef std::unique_ptr<std::remove_pointer<HMODULE>::type, CLibraryFree> CLibraryPtr;

struct CHeapFree
{
    void operator()(void* p) const { HeapFree(GetProcessHeap(), 0, p); }
};
// Only blocks of the process heap may be held here, since the deleter frees them there.
typedef std::unique_ptr<char, CHeapFree> CHeapBlock;

struct CWindowDestroy
{
    void operator()(HWND hWnd) const { DestroyWindow(hWnd); }
};
// The hidden window is destroyed on every exit path, on the same thread that created it.
typedef std::unique_ptr<std::remove_pointer<HWND>::type, CWindowDestroy> CWindowPtr;

// A zeroed block of the process heap.
CHeapBlock AllocBlock(size_t nSize)
{
    // HeapAlloc without HEAP_GENERATE_EXCEPTIONS returns null on failure, giving an empty block
    // the caller must check.
    return CHeapBlock((char*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, nSize));
}

// A NUL-terminated copy of a string in a block of its own.
CHeapBlock CopyToBlock(LPCSTR lpsz)
{
    // The NUL comes from the zeroed block: "abc" takes a 4-byte block, 3 bytes are copied and the
    // last stays 0.
    const size_t nLength = lstrlenA(lpsz);
    CHeapBlock block = AllocBlock(nLength + 1);
    if (block)
        memcpy(block.get(), lpsz, nLength);
    return block;
}

// Calls the DLL's UninitConverter when the scope ends, once InitConverter32
// has run, whatever way the conversion ends.
class CUninitOnExit
{
public:
    explicit CUninitOnExit(PFN_UNINITCONVERTER pfnUninit) : m_pfnUninit(pfnUninit) {}
    ~CUninitOnExit()
    {
        // UninitConverter is optional in a DLL, so a null pointer makes this do nothing.
        if (m_pfnUninit)
            m_pfnUninit();
    }

private:
    PFN_UNINITCONVERTER m_pfnUninit;
};

// Makes a converter the target of the callbacks for the length of one call.
class CActiveTransfer
{
public:
    // The counters and the failure flag are reset before the converter becomes active, so
    // m_bTransferFailed reflects only this call.
    CActiveTransfer(CTextConverter& converter, CFile* pFile, BYTE* lpBuffer, int nTotal) : m_converter(converter)
    {
        converter.m_pFile = pFile;
        converter.m_lpBuffer = lpBuffer;
        converter.m_nBytesTransferred = 0;
        converter.m_nTotalBytes = nTotal;
        converter.m_bTransferFailed = FALSE;
        CTextConverter::SetActive(&converter);
    }
    ~CActiveTransfer()
    {
        // Made inactive first, then the pointers are cleared, because the file and buffer belong
        // to the caller's scope and would dangle afterwards.
        CTextConverter::SetActive(nullptr);
        m_converter.m_pFile = nullptr;
        m_converter.m_lpBuffer = nullptr;
    }

private:
    CTextConverter& m_converter;
};

// A built-in converter has no path or key name; its kind alone selects the branch in ConvertWith.
CTextConverter MakeBuiltIn(LPCSTR lpszExtensions, LPCSTR lpszName, int nKind)
{
    CTextConverter converter;
    converter.m_strExtensions = lpszExtensions;
    converter.m_strName = lpszName;
    converter.m_nKind = nKind;
    return converter;
}

void AppendString(std::vector<char>& block, const CString& str)
{
    // The string and its NUL: "RTF (*.rtf)" then "*.rtf" gives "RTF (*.rtf)\0*.rtf\0".
    block.insert(block.end(), (LPCSTR)str, (LPCSTR)str + str.GetLength());
    block.push_back('\0');
}

// Reads a whole open file through a nesting guard and goes back to its start.
BOOL IsWithinNestingDepth(CFile& file)
{
    CRtfNestingGuard guard;
    // Read in 64 KiB chunks; the loop ends at end of file (Read returns 0) or as soon as the guard
    // trips.
    std::vector<BYTE> buffer(65536);
    for (;;)
    {
        const UINT nRead = file.Read(buffer.data(), (UINT)buffer.size());
        if (nRead == 0)
            break;
        guard.Pass(buffer.data(), nRead);
        if (guard.IsTooDeep())
            break;
    }
    // Rewound in both cases so the converter reads from the start.
    file.SeekToBegin();
    return !guard.IsTooDeep();
}

// Reads the converters of one direction from its key (none when the key
// cannot be opened) and builds that direction's filter.
void LoadDirection(HKEY hRoot, const CString& strKey, CTextConverterArray& converters, std::vector<char>& filter,
                   CStringList& extensions, BOOL bAllEntry)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, strKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        hKey = nullptr;
    CTextConvLib::ReadConverters(hKey, converters);
    if (hKey)
        RegCloseKey(hKey);
    CTextConvLib::BuildFilter(converters, filter, extensions, bAllEntry);
}

} // namespace

CTextConvLib::CTextConvLib()
{
}

CTextConvLib::~CTextConvLib()
{
}

void CTextConvLib::LoadConverters()
{
    LoadConverters(HKEY_LOCAL_MACHINE, s_szConvertersKey);
}

void CTextConvLib::LoadConverters(HKEY hRoot, LPCSTR lpszBase)
{
    const CString strBase = lpszBase;
    // Only the import filter gets the leading entry that lists every extension.
    LoadDirection(hRoot, strBase + "\\Export", m_exportConverters, m_exportFilter, m_exportExtensions, FALSE);
    LoadDirection(hRoot, strBase + "\\Import", m_importConverters, m_importFilter, m_importExtensions, TRUE);
}

void CTextConvLib::ReadConverters(HKEY hKey, CTextConverterArray& converters)
{
    DWORD dwSubKeys = 0;
    if (hKey == nullptr || RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &dwSubKeys, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    {
        // With no key or no count, only the two built-in slots are reserved.
        dwSubKeys = 0;
    }
    converters.RemoveAll();
    // Reserves one slot per subkey plus the two built-ins; the final SetSize trims the unused
    // ones, so 3 subkeys of which one is rejected leave 4 converters.
    converters.SetSize((INT_PTR)dwSubKeys + 2);
    CString strRtf, strText;
    strRtf.LoadString(IDS_QLC_CONVERTER_RTF);
    strText.LoadString(IDS_QLC_CONVERTER_TEXT);
    converters.SetAt(0, MakeBuiltIn("rtf", strRtf, CTextConverter::kindRtf));
    converters.SetAt(1, MakeBuiltIn("txt text", strText, CTextConverter::kindPlainText));

    INT_PTR nStored = 2;
    // The condition never changes: with no key the loop never runs, otherwise it ends on the first
    // result that is neither success nor ERROR_MORE_DATA, usually ERROR_NO_MORE_ITEMS.
    for (DWORD dwIndex = 0; hKey != nullptr; ++dwIndex)
    {
        char szName[260];
        DWORD cchName = sizeof(szName);
        const LONG lResult = RegEnumKeyExA(hKey, dwIndex, szName, &cchName, nullptr, nullptr, nullptr, nullptr);
        if (lResult == ERROR_MORE_DATA)
            continue; // a name too long to open: skip it
        if (lResult != ERROR_SUCCESS)
            break;
        CTextConverter converter;
        if (ReadConverter(hKey, szName, converter))
            converters.SetAtGrow(nStored++, converter);
    }
    converters.SetSize(nStored);
}

// Reads the Extensions, Name and Path values of one subkey; any one of them is enough to accept it
// as a kindOffice converter, and other values are ignored.
BOOL CTextConvLib::ReadConverter(HKEY hParent, LPCSTR lpszKeyName, CTextConverter& converter)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hParent, lpszKeyName, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return FALSE;

    BOOL bFound = FALSE;
    for (DWORD dwIndex = 0;; ++dwIndex)
    {
        char szName[260];
        DWORD cchName = sizeof(szName);
        BYTE data[256 + 1];
        // One byte less than the array, leaving room for the NUL written below.
        DWORD cbData = 256;
        DWORD dwType = 0;
        const LONG lResult = RegEnumValueA(hKey, dwIndex, szName, &cchName, nullptr, &dwType, data, &cbData);
        // A value whose name or data is too long is skipped and enumeration moves to the next
        // index.
        if (lResult == ERROR_MORE_DATA)
        {
            TRACE("Text converter value too long, ignored\n");
            continue;
        }
        if (lResult != ERROR_SUCCESS)
            break;
        if (dwType != REG_SZ)
        {
            TRACE("Text converter value \"%s\" is not a string, ignored\n", szName);
            continue;
        }
        // The stored string need not end in a NUL.
        data[cbData <= 256 ? cbData : 256] = '\0';
        const LPCSTR lpszData = (LPCSTR)data;
        if (strcmp(szName, "Extensions") == 0)
            converter.m_strExtensions = lpszData;
        else if (strcmp(szName, "Name") == 0)
            converter.m_strName = lpszData;
        else if (strcmp(szName, "Path") == 0)
            converter.m_strPath = lpszData;
        else
        {
            TRACE("WARNING: Unknown value found in text conversion registry structure!\n");
            continue;
        }
        // Set only for the three known names, so a key with only unknown values is rejected.
        bFound = TRUE;
    }
    RegCloseKey(hKey);

    if (bFound)
    {
        converter.m_nKind = CTextConverter::kindOffice;
        converter.m_strKeyName = lpszKeyName;
    }
    return bFound;
}

// Used by BuildFilter and GetExportConverterOfFilter alike, so both skip the same converters and
// filter indexes stay aligned.
BOOL CTextConvLib::HasFilterEntry(const CTextConverter& converter)
{
    // An empty pattern would end the filter early: no pair then.
    if (converter.m_strFilterPattern.IsEmpty())
        return FALSE;
    // Each pair fits a 256-byte slot with both NULs; a longer one is left
    // out of the filter (the converter still converts).
    const int nLabel = converter.m_strName.GetLength() + 2 + converter.m_strDisplayPattern.GetLength() + 1;
    // The label is name + " (" + display + ")". For "Text" with "*.txt, *.text": label 4+2+13+1 =
    // 20, plus its NUL, the 12-byte pattern and its NUL gives 34, well under 256.
    return nLabel + 1 + converter.m_strFilterPattern.GetLength() + 1 <= 256;
}

int CTextConvLib::GetExportConverterOfFilter(DWORD nFilterIndex) const
{
    // The dialog's filter index starts at 1, and the export filter has no leading entry, so index
    // 1 is the first converter with an entry. Index 0 or one past the end gives -1.
    DWORD nEntry = 0;
    for (INT_PTR i = 0; i < m_exportConverters.GetSize(); ++i)
    {
        if (HasFilterEntry(m_exportConverters[i]) && ++nEntry == nFilterIndex)
            return (int)i;
    }
    return -1;
}

void CTextConvLib::BuildFilter(CTextConverterArray& converters, std::vector<char>& filter, CStringList& extensions,
                               BOOL bAllEntry)
{
    extensions.RemoveAll();
    std::vector<char> pairs;

    for (INT_PTR i = 0; i < converters.GetSize(); ++i)
    {
        CTextConverter& converter = converters.ElementAt(i);
        converter.m_extensionList.RemoveAll();
        CString strDisplay;
        CString strPattern;

        const CString& strAll = converter.m_strExtensions;
        int nStart = 0;
        // Using <= lets the last piece after the final space be read. For "txt text": "txt" ends
        // at 3, "text" at 8, then nStart is 9 and the loop ends.
        while (nStart <= strAll.GetLength())
        {
            int nSpace = strAll.Find(' ', nStart);
            if (nSpace < 0)
                nSpace = strAll.GetLength();
            CString strExtension = strAll.Mid(nStart, nSpace - nStart);
            nStart = nSpace + 1;
            // Double or trailing spaces leave empty pieces: an empty
            // extension would match every file without one.
            if (strExtension.IsEmpty())
                continue;
            strExtension.MakeLower();
            converter.m_extensionList.AddTail(strExtension);
            if (!strDisplay.IsEmpty())
            {
                strDisplay += ", ";
                strPattern += ";";
            }
            strDisplay += "*." + strExtension;
            strPattern += "*." + strExtension;
            // Distinct extensions across all converters, in first-seen order.
            if (extensions.Find(strExtension) == nullptr)
                extensions.AddTail(strExtension);
        }
        converter.m_strDisplayPattern = strDisplay;
        converter.m_strFilterPattern = strPattern;

        if (!HasFilterEntry(converter))
            continue;
        AppendString(pairs, converter.m_strName + " (" + strDisplay + ")");
        AppendString(pairs, strPattern);
    }

    filter.clear();
    if (bAllEntry)
    {
        CString strAllPattern;
        for (POSITION pos = extensions.GetHeadPosition(); pos != nullptr;)
        {
            const CString& strExtension = extensions.GetNext(pos);
            // A "*" extension is left out of the leading entry.
            if (strExtension == "*")
                continue;
            if (!strAllPattern.IsEmpty())
                strAllPattern += ";";
            strAllPattern += "*." + strExtension;
        }
        // With no extensions at all, the leading entry is left out.
        if (!strAllPattern.IsEmpty())
        {
            CString strAll;
            strAll.LoadString(IDS_QLC_CONVERTER_ALL);
            AppendString(filter, strAll);
            AppendString(filter, strAllPattern);
        }
    }
    filter.insert(filter.end(), pairs.begin(), pairs.end());
    // The extra NUL ends the list with a double NUL; with no entries the filter is a single NUL.
    filter.push_back('\0');
}

LPCSTR CTextConvLib::GetImportFilter() const
{
    // Before LoadConverters the vector is empty and an empty string is returned.
    return m_importFilter.empty() ? "" : m_importFilter.data();
}

LPCSTR CTextConvLib::GetExportFilter() const
{
    return m_exportFilter.empty() ? "" : m_exportFilter.data();
}

CString CTextConvLib::GetExtension(LPCSTR lpszPath)
{
    if (lpszPath == nullptr)
        return CString();
    // Only a dot in the file name counts, not one in a folder's name.
    LPCSTR lpszDot = nullptr;
    // CharNextA steps over double-byte characters, so a trail byte equal to '\\' is not taken for
    // a separator. "C:\\a.b\\file" gives no extension; "doc.RTF" gives "rtf".
    for (LPCSTR p = lpszPath; *p != '\0'; p = CharNextA(p))
    {
        if (*p == '\\' || *p == '/' || *p == ':')
            lpszDot = nullptr;
        else if (*p == '.')
            lpszDot = p;
    }
    if (lpszDot == nullptr)
        return CString();
    // A name ending in a dot gives an empty extension, which ImportFile rejects.
    CString strExtension = lpszDot + 1;
    strExtension.MakeLower();
    return strExtension;
}

BOOL CTextConvLib::ImportFile(LPCSTR lpszSource, LPCSTR lpszTarget)
{
    const CString strExtension = GetExtension(lpszSource);
    if (strExtension.IsEmpty())
        return FALSE;
    // Matching converters are tried in order, built-ins first; the first success wins. A failed
    // converter may leave bytes in the target, which the next one recreates.
    for (INT_PTR i = 0; i < m_importConverters.GetSize(); ++i)
    {
        CTextConverter& converter = m_importConverters.ElementAt(i);
        if (!converter.HasExtension(strExtension))
            continue;
        if (ConvertWith(converter, TRUE, lpszSource, lpszTarget))
            return TRUE;
        TRACE("Text converter %d could not convert the file; trying the next\n", (int)i);
    }
    return FALSE;
}

BOOL CTextConvLib::ExportFile(int nConverter, BOOL bImport, LPCSTR lpszSource, LPCSTR lpszTarget)
{
    CTextConverterArray& converters = bImport ? m_importConverters : m_exportConverters;
    // The -1 from GetExportConverterOfFilter is rejected here.
    if (nConverter < 0 || nConverter >= converters.GetSize())
        return FALSE;
    CTextConverter& converter = converters.ElementAt(nConverter);
    return ConvertWith(converter, bImport, lpszSource, lpszTarget);
}

BOOL CTextConvLib::ConvertWith(CTextConverter& converter, BOOL bImport, LPCSTR lpszSource, LPCSTR lpszTarget)
{
    try
    {
        switch (converter.m_nKind)
        {
        case CTextConverter::kindRtf:
            // FALSE lets the copy overwrite an existing target.
            return CopyFileA(lpszSource, lpszTarget, FALSE);
        case CTextConverter::kindOffice:
            return bImport ? DoMSConvImport(converter, lpszSource, lpszTarget)
                           : DoMSConvExport(converter, lpszSource, lpszTarget);
        // TextToRtf and RtfToText create and destroy their window inside this call, so both happen
        // on the interface thread.
        case CTextConverter::kindPlainText:
            // The hidden RichEdit window is made by the interface thread: a
            // worker never creates windows.
            return CUiChannel::Call([&]() -> BOOL {
                return bImport ? TextToRtf(lpszSource, lpszTarget) : RtfToText(lpszSource, lpszTarget);
            });
        default:
            return FALSE;
        }
    }
    catch (CFileException&)
    {
        TRACE0(bImport ? "File error while converting a file to RTF\n"
                       : "File error while converting an RTF file\n");
    }
    catch (std::bad_alloc&)
    {
        TRACE0(bImport ? "Out of memory while converting a file to RTF\n"
                       : "Out of memory while converting an RTF file\n");
    }
    // Reached only through one of the two handlers; other exceptions propagate.
    return FALSE;
}

BOOL CTextConvLib::DoMSConvImport(CTextConverter& converter, LPCSTR lpszSource, LPCSTR lpszTarget)
{
    // The end line is logged whether ForeignToRtf returns or throws; the exception is rethrown
    // unchanged.
    g_log.WriteLine("Start DoMSConvImport");
    BOOL bResult = FALSE;
    try
    {
        bResult = ForeignToRtf(converter, lpszSource, lpszTarget);
    }
    catch (...)
    {
        g_log.WriteLine("End DoMSConvImport");
        throw;
    }
    g_log.WriteLine("End DoMSConvImport");
    return bResult;
}

BOOL CTextConvLib::ForeignToRtf(CTextConverter& converter, LPCSTR lpszSource, LPCSTR lpszTarget)
{
    BOOL bResult = FALSE;
    {
        // Declared in the order of release, last first: the target is closed,
        // then UninitConverter runs, then the blocks and the DLL are freed.
        CLibraryPtr library(AfxLoadLibrary(converter.m_strPath));
        if (!library)
        {
            TRACE("Text converter DLL cannot be loaded (error %lu)\n", GetLastError());
            return FALSE;
        }
        const auto pfnInit = (PFN_INITCONVERTER32)(void*)GetProcAddress(library.get(), "InitConverter32");
        const auto pfnUninit = (PFN_UNINITCONVERTER)(void*)GetProcAddress(library.get(), "UninitConverter");
        const auto pfnIsFormatCorrect =
            (PFN_ISFORMATCORRECT32)(void*)GetProcAddress(library.get(), "IsFormatCorrect32");
        const auto pfnForeignToRtf = (PFN_FOREIGNTORTF32)(void*)GetProcAddress(library.get(), "ForeignToRtf32");
        // UninitConverter may be missing; the other three entry points are required.
        if (pfnInit == nullptr || pfnIsFormatCorrect == nullptr || pfnForeignToRtf == nullptr)
        {
            TRACE0("Text converter DLL lacks an entry point\n");
            return FALSE;
        }

        CString strTitle;
        if (!strTitle.LoadString(AFX_IDS_APP_TITLE))
            strTitle = "Quillcrest";
        CHeapBlock path = CopyToBlock(lpszSource);
        CHeapBlock classBlock = AllocBlock(TEXTCONV_CLASS_SIZE);
        CHeapBlock title = CopyToBlock(strTitle);
        CHeapBlock buffer = AllocBlock(CTextConverter::kBufferSize);
        // Any failed allocation becomes bad_alloc, which ConvertWith turns into FALSE; the blocks
        // already allocated are freed by their owners.
        if (!path || !classBlock || !title || !buffer)
            throw std::bad_alloc();

        pfnInit(QlcApp().GetMainWindow(), title.get());
        // Made right after the init call, so every later exit uninitialises the converter.
        CUninitOnExit uninit(pfnUninit);

        const long nFormat = pfnIsFormatCorrect(path.get(), classBlock.get());
        // Only 1 means the converter accepts the file; any other value is logged and the result
        // stays FALSE.
        if (nFormat != 1)
        {
            TRACE("Text converter refused the file (%ld)\n", nFormat);
        }
        else
        {
            // A converter tried before may have left bytes in the target.
            CFile target;
            CFileException error;
            // modeCreate truncates an existing target.
            if (!target.Open(lpszTarget, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
            {
                TRACE0("The converted file cannot be created\n");
            }
            else
            {
                long nResult;
                {
                    // The total is 0 because the size of the RTF produced is not known in advance;
                    // the transfer ends before the target is closed, so no callback sees a closed
                    // file.
                    CActiveTransfer active(converter, &target, (BYTE*)buffer.get(), 0);
                    nResult = pfnForeignToRtf(path.get(), nullptr, buffer.get(), classBlock.get(), nullptr,
                                              &CTextConverter::WriteCallback);
                }
                target.Close();
                if (nResult != 0)
                    TRACE("Text converter failed (%ld)\n", nResult);
                // Success needs both a 0 result and no failure reported by the write callback.
                bResult = nResult == 0 && !converter.m_bTransferFailed;
            }
        }
    }
    return bResult;
}

// Unlike the import, no format check is needed; IsFormatCorrect32 is not looked up.
BOOL CTextConvLib::DoMSConvExport(CTextConverter& converter, LPCSTR lpszSource, LPCSTR lpszTarget)
{
    CLibraryPtr library(AfxLoadLibrary(converter.m_strPath));
    if (!library)
    {
        TRACE("Text converter DLL cannot be loaded (error %lu)\n", GetLastError());
        return FALSE;
    }
    const auto pfnInit = (PFN_INITCONVERTER32)(void*)GetProcAddress(library.get(), "InitConverter32");
    const auto pfnUninit = (PFN_UNINITCONVERTER)(void*)GetProcAddress(library.get(), "UninitConverter");
    const auto pfnRtfToForeign = (PFN_RTFTOFOREIGN32)(void*)GetProcAddress(library.get(), "RtfToForeign32");
    if (pfnInit == nullptr || pfnRtfToForeign == nullptr)
    {
        TRACE0("Text converter DLL lacks an entry point\n");
        return FALSE;
    }

    CHeapBlock path = CopyToBlock(lpszTarget);
    CHeapBlock buffer = AllocBlock(CTextConverter::kBufferSize);
    if (!path || !buffer)
        throw std::bad_alloc();

    char szModule[] = "Quillcrest";
    pfnInit(QlcApp().GetMainWindow(), szModule);
    CUninitOnExit uninit(pfnUninit);

    CFile source;
    CFileException error;
    if (!source.Open(lpszSource, CFile::modeRead | CFile::shareDenyWrite, &error))
    {
        TRACE0("The RTF file to convert cannot be opened\n");
        // The source is opened after the init call, so this return still uninitialises the
        // converter.
        return FALSE;
    }
    // A converter reads RTF as the RichEdit control does; nesting deeper than
    // the control takes is not handed to it.
    if (!IsWithinNestingDepth(source))
    {
        g_log.WriteLine("WARNING: An RTF file nests its groups too deeply to be converted.");
        return FALSE;
    }
    const ULONGLONG ullLength = source.GetLength();
    long nResult;
    {
        CActiveTransfer active(converter, &source, (BYTE*)buffer.get(),
                               ullLength > 0x7FFFFFFF ? 0x7FFFFFFF : (int)ullLength);
        nResult = pfnRtfToForeign(path.get(), nullptr, buffer.get(), nullptr, &CTextConverter::ReadCallback);
    }
    source.Close();
    if (nResult != 0)
        TRACE("Text converter failed (%ld)\n", nResult);
    return nResult == 0 && !converter.m_bTransferFailed;
}

HWND CTextConvLib::CreateHiddenRichEdit()
{
    // Zero-sized popup with no WS_VISIBLE style, so it never appears; its parent is the main
    // window.
    HWND hWnd = CreateWindowExA(WS_EX_TOPMOST, s_szRichEditClass, "", WS_POPUP | ES_MULTILINE, 0, 0, 0, 0,
                                QlcApp().GetMainWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
    if (hWnd == nullptr)
    {
        TRACE("The hidden RichEdit window cannot be created (error %lu)\n", GetLastError());
        return nullptr;
    }
    // No word wrap: wrapped to a window 0 pixels wide, every word of a long
    // line became a line of its own, laid out again for each one, which cost
    // time and memory growing with the square of the line.
    SendMessageA(hWnd, EM_SETTARGETDEVICE, 0, 1);
    return hWnd;
}

// Streams the text file into the control, sets the import font on all of it, and streams it out as
// RTF. The target is created before anything is read, so it exists even when a later step fails.
BOOL CTextConvLib::TextToRtf(LPCSTR lpszSource, LPCSTR lpszTarget)
{
    CFile source;
    CFileException error;
    if (!source.Open(lpszSource, CFile::modeRead | CFile::shareDenyNone, &error))
        return FALSE;
    CFile target;
    if (!target.Open(lpszTarget, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
        return FALSE;

    CWindowPtr window(CreateHiddenRichEdit());
    if (!window)
        return FALSE;
    const HWND hWnd = window.get();

    // Raised before streaming in; otherwise the default limit would cut the text and the position
    // check below would fail.
    SendMessageA(hWnd, EM_EXLIMITTEXT, 0, s_lTextLimit);
    EDITSTREAM es = {};
    es.dwCookie = (DWORD_PTR)&source;
    es.pfnCallback = &CTextConvLib::StreamInCallback;
    SendMessageA(hWnd, EM_STREAMIN, SF_TEXT, (LPARAM)&es);
    // The whole file must have gone in.
    if (es.dwError != 0 || source.GetPosition() != source.GetLength())
    {
        TRACE("Streaming the text into RichEdit failed (%lu)\n", es.dwError);
        return FALSE;
    }

    CString strFace;
    // 11 is kept if GetImportFont leaves the size unchanged; yHeight is in twips, points times 20,
    // so 11 gives 220.
    int nSize = 11;
    QlcApp().GetImportFont(strFace, nSize);
    SendMessageA(hWnd, EM_SETSEL, 0, -1);
    CHARFORMATA cf = {};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_BOLD | CFM_FACE | CFM_SIZE;
    // With CFM_BOLD in the mask, effects of 0 clear bold.
    cf.dwEffects = 0;
    cf.yHeight = nSize * 20;
    // lstrcpynA cuts a long face name to LF_FACESIZE - 1 characters and always ends it with a NUL.
    lstrcpynA(cf.szFaceName, strFace, LF_FACESIZE);
    if (!SendMessageA(hWnd, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf))
    {
        TRACE0("Setting the import font failed\n");
        return FALSE;
    }

    // Reset so the error and cookie of the stream-in do not carry over.
    es = {};
    es.dwCookie = (DWORD_PTR)&target;
    es.pfnCallback = &CTextConvLib::StreamOutCallback;
    SendMessageA(hWnd, EM_STREAMOUT, SF_RTF, (LPARAM)&es);
    if (es.dwError != 0)
    {
        TRACE("Streaming the RTF out of RichEdit failed (%lu)\n", es.dwError);
        return FALSE;
    }
    target.Close();
    return TRUE;
}

// Streams RTF into the control through a nesting guard and writes out its plain text; the target
// is created only after the stream-in succeeded.
BOOL CTextConvLib::RtfToText(LPCSTR lpszSource, LPCSTR lpszTarget)
{
    CFile source;
    CFileException error;
    if (!source.Open(lpszSource, CFile::modeRead | CFile::shareDenyWrite, &error))
        return FALSE;

    CWindowPtr window(CreateHiddenRichEdit());
    if (!window)
        return FALSE;
    const HWND hWnd = window.get();

    SendMessageA(hWnd, EM_EXLIMITTEXT, 0, s_lTextLimit);
    // RTF nesting deeper than the control takes would end the program.
    CRtfNestingGuard::CGuardedStream stream(&CTextConvLib::StreamInCallback, (DWORD_PTR)&source);
    EDITSTREAM es = {};
    es.dwCookie = (DWORD_PTR)&stream;
    // The guard's callback reads through StreamInCallback and stops the stream once the nesting is
    // too deep, which leaves kTooDeepError in dwError.
    es.pfnCallback = &CRtfNestingGuard::StreamInCallback;
    SendMessageA(hWnd, EM_STREAMIN, SF_RTF, (LPARAM)&es);
    if (stream.guard.IsTooDeep())
        g_log.WriteLine("WARNING: An RTF file nests its groups too deeply to be converted to text.");
    // A stream stopped by the guard ends here too, since its error is nonzero.
    if (es.dwError != 0)
    {
        TRACE("Streaming the RTF into RichEdit failed (%lu)\n", es.dwError);
        return FALSE;
    }

    CFile target;
    if (!target.Open(lpszTarget, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
        return FALSE;
    es = {};
    es.dwCookie = (DWORD_PTR)&target;
    es.pfnCallback = &CTextConvLib::StreamOutCallback;
    SendMessageA(hWnd, EM_STREAMOUT, SF_TEXT, (LPARAM)&es);
    if (es.dwError != 0)
    {
        TRACE("Streaming the text out of RichEdit failed (%lu)\n", es.dwError);
        return FALSE;
    }
    target.Close();
    return TRUE;
}

// Reads no more than what is left of the file and no more than cb, so 0 bytes with a 0 result at
// end of file ends the stream. nWanted never exceeds cb, so it fits a UINT.
DWORD CALLBACK CTextConvLib::StreamInCallback(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    *pcb = 0;
    if (cb < 0)
        return (DWORD)-1;
    try
    {
        CFile* pFile = (CFile*)dwCookie;
        const ULONGLONG ullLength = pFile->GetLength();
        const ULONGLONG ullPosition = pFile->GetPosition();
        const ULONGLONG ullLeft = ullPosition < ullLength ? ullLength - ullPosition : 0;
        const UINT nWanted = (UINT)(ullLeft < (ULONGLONG)cb ? ullLeft : (ULONGLONG)cb);
        *pcb = nWanted ? (LONG)pFile->Read(pbBuff, nWanted) : 0;
        return 0;
    }
    catch (...)
    {
        *pcb = 0;
        return (DWORD)-1;
    }
}

// Writes the whole buffer; CFile::Write throws on failure, which becomes -1 with 0 bytes written
// and stops the stream.
DWORD CALLBACK CTextConvLib::StreamOutCallback(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    *pcb = 0;
    if (cb < 0)
        return (DWORD)-1;
    try
    {
        CFile* pFile = (CFile*)dwCookie;
        pFile->Write(pbBuff, (UINT)cb);
        *pcb = cb;
        return 0;
    }
    catch (...)
    {
        *pcb = 0;
        return (DWORD)-1;
    }
}
