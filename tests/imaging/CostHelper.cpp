// Decodes one picture file in a process of its own and writes what it cost:
// the decoder's outcome, the most memory the process ever held (allocated,
// touched or not) and the time it took. A fresh process gives a peak of
// this decode alone.
//
//   qlcimagecost <picture> <result file> [--max-bytes N] [--limit MS]
//
// The result file gets "code N", "text ...", "peak BYTES" and "ms N" lines.
// --max-bytes sets the largest bitmap the image layer makes, --limit the
// time a metafile's playback may take.
//
// The process's memory counters cannot be asked: Wine keeps them at what
// the process held when it started. The peak is the memory committed to the
// process when the decode began, plus the most that was added to it since:
// the C runtime's heap blocks are counted as they are made and freed (the
// allocation functions this program imports are replaced by counting ones,
// so that no block escapes however briefly it lives), and the memory
// committed to the process (what the system allocates on its behalf, as
// its drawing does for a metafile) is sampled every millisecond. The larger
// of the two counts.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestImages.h"
#include "imaging/PLAnyPicDecoder.h"
#include "imaging/PLBmp.h"
#include "imaging/PLWEMFDecoder.h"
#include "imaging/PLWinBmp.h"

namespace
{
// --- heap blocks, counted ----------------------------------------------------------

typedef void* (*MallocFn)(size_t);
typedef void* (*CallocFn)(size_t, size_t);
typedef void* (*ReallocFn)(void*, size_t);
typedef void (*FreeFn)(void*);
typedef size_t (*SizeFn)(void*);

MallocFn g_Malloc = nullptr;
CallocFn g_Calloc = nullptr;
ReallocFn g_Realloc = nullptr;
FreeFn g_Free = nullptr;
SizeFn g_Size = nullptr;

std::atomic<long long> g_HeapNow(0);
std::atomic<long long> g_HeapPeak(0);

void Grew(long long bytes)
{
    const long long now = g_HeapNow += bytes;
    long long peak = g_HeapPeak;
    while (now > peak && !g_HeapPeak.compare_exchange_weak(peak, now))
    {
    }
}

void* CountingMalloc(size_t bytes)
{
    void* p = g_Malloc(bytes);
    if (p)
        Grew(static_cast<long long>(g_Size(p)));
    return p;
}

void* CountingCalloc(size_t count, size_t bytes)
{
    void* p = g_Calloc(count, bytes);
    if (p)
        Grew(static_cast<long long>(g_Size(p)));
    return p;
}

void* CountingRealloc(void* old, size_t bytes)
{
    const long long before = old ? static_cast<long long>(g_Size(old)) : 0;
    void* p = g_Realloc(old, bytes);
    if (p)
    {
        g_HeapNow -= before;
        Grew(static_cast<long long>(g_Size(p)));
    }
    else if (old && bytes == 0)
    {
        g_HeapNow -= before;  // freed
    }
    return p;
}

void CountingFree(void* p)
{
    if (p)
        g_HeapNow -= static_cast<long long>(g_Size(p));
    g_Free(p);
}

// Points this program's imports of the C runtime's allocation functions at
// the counting ones. Everything linked into it (the image layer, the image
// libraries, the C++ runtime) allocates through them.
bool CountHeapBlocks()
{
    HMODULE crt = GetModuleHandleA("msvcrt.dll");
    if (!crt)
        return false;
    g_Malloc = reinterpret_cast<MallocFn>(reinterpret_cast<void*>(GetProcAddress(crt, "malloc")));
    g_Calloc = reinterpret_cast<CallocFn>(reinterpret_cast<void*>(GetProcAddress(crt, "calloc")));
    g_Realloc = reinterpret_cast<ReallocFn>(reinterpret_cast<void*>(GetProcAddress(crt, "realloc")));
    g_Free = reinterpret_cast<FreeFn>(reinterpret_cast<void*>(GetProcAddress(crt, "free")));
    g_Size = reinterpret_cast<SizeFn>(reinterpret_cast<void*>(GetProcAddress(crt, "_msize")));
    if (!g_Malloc || !g_Calloc || !g_Realloc || !g_Free || !g_Size)
        return false;

    uint8_t* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
    const IMAGE_NT_HEADERS* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int replaced = 0;
    for (const IMAGE_IMPORT_DESCRIPTOR* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name; ++d)
    {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "msvcrt.dll") != 0)
            continue;
        const IMAGE_THUNK_DATA* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots)
        {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const char* name =
                reinterpret_cast<const char*>(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            void* counting = nullptr;
            if (std::strcmp(name, "malloc") == 0)
                counting = reinterpret_cast<void*>(CountingMalloc);
            else if (std::strcmp(name, "calloc") == 0)
                counting = reinterpret_cast<void*>(CountingCalloc);
            else if (std::strcmp(name, "realloc") == 0)
                counting = reinterpret_cast<void*>(CountingRealloc);
            else if (std::strcmp(name, "free") == 0)
                counting = reinterpret_cast<void*>(CountingFree);
            if (!counting)
                continue;
            DWORD old = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old))
                return false;
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(counting);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
            ++replaced;
        }
    }
    return replaced == 4;
}

// --- memory committed to the process, sampled ------------------------------------------

unsigned long long CommittedBytes()
{
    unsigned long long total = 0;
    MEMORY_BASIC_INFORMATION m;
    const char* at = nullptr;
    while (VirtualQuery(at, &m, sizeof(m)) == sizeof(m))
    {
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE)
            total += m.RegionSize;
        const char* next = static_cast<const char*>(m.BaseAddress) + m.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return total;
}

std::atomic<unsigned long long> g_CommittedPeak(0);
std::atomic<bool> g_Sampling(true);

DWORD WINAPI SampleCommitted(LPVOID)
{
    while (g_Sampling)
    {
        const unsigned long long now = CommittedBytes();
        if (now > g_CommittedPeak)
            g_CommittedPeak = now;
        Sleep(1);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: qlcimagecost <picture> <result file> [--max-bytes N]\n");
        return 2;
    }
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    for (int i = 3; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--max-bytes") == 0)
            PLBmp::SetMaxBytes(std::strtoll(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--limit") == 0)
            PLWEMFDecoder::SetPlaybackLimit(unsigned(std::strtoul(argv[i + 1], nullptr, 10)));
    }
    if (!CountHeapBlocks())
    {
        std::fprintf(stderr, "qlcimagecost: cannot count the C runtime's heap blocks\n");
        return 4;
    }

    const unsigned long long atStart = CommittedBytes();
    g_CommittedPeak = atStart;
    const long long heapAtStart = g_HeapNow;
    g_HeapPeak = heapAtStart;
    HANDLE sampler = CreateThread(nullptr, 0, SampleCommitted, nullptr, 0, nullptr);

    const ULONGLONG start = GetTickCount64();
    PLAnyPicDecoder decoder;
    PLWinBmp bmp;
    const testimg::ImageError e = testimg::CatchImageError([&] { decoder.DecodeFile(argv[1], &bmp); });
    const ULONGLONG elapsed = GetTickCount64() - start;

    g_Sampling = false;
    if (sampler)
    {
        WaitForSingleObject(sampler, INFINITE);
        CloseHandle(sampler);
    }
    const long long heapGrowth = g_HeapPeak - heapAtStart;
    const unsigned long long counted = atStart + static_cast<unsigned long long>(heapGrowth > 0 ? heapGrowth : 0);
    const unsigned long long peak = counted > g_CommittedPeak ? counted : g_CommittedPeak.load();

    FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 3;
    std::string text = e.text;
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(out, "code %d\ntext %s\npeak %llu\nms %llu\n", e.code, text.c_str(), peak,
                 static_cast<unsigned long long>(elapsed));
    std::fclose(out);
    // Whatever an abandoned playback still does, the process ends here,
    // without waiting for it.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
