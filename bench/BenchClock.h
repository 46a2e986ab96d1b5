// The benchmark's clock and memory figure, for every step that measures.
#pragma once

#include <windows.h>
#include <psapi.h>

// Seconds on the performance counter.
inline double BenchNow()
{
    static LARGE_INTEGER s_freq = {};
    if (s_freq.QuadPart == 0)
        QueryPerformanceFrequency(&s_freq);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)s_freq.QuadPart;
}

// The process's peak working set so far, in MB (0 when it cannot be had).
inline double BenchPeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return (double)counters.PeakWorkingSetSize / (1024.0 * 1024.0);
}
