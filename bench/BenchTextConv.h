// Text conversion: importing plain text as a note through the core (a hidden
// RichEdit window turns it into RTF), and the Markdown converter DLL turning
// long paragraphs of emphasis delimiters into RTF. Both must take time in
// proportion to the file.
#pragma once

#include <string>
#include <vector>

// Plain text of nBytes made of words, as one line ("line") or in lines of
// about 70 characters ("lines"), imported with the core's converter list in
// this process (process entry of "--textconv-step"); the time and the peak
// working set before and after go to the result file. Non-zero when the
// import failed or its RTF lacks the text's last word.
int RunPlainTextStep(const std::string& strShape, size_t nBytes, const std::string& strDir,
                     const std::string& strResults, double dCapSeconds);

struct BenchMarkdownFigure
{
    std::string strCase;
    size_t nBytes = 0;
    double dSeconds = 0; // median time of ForeignToRtf32
    size_t nRtfBytes = 0;
};

// textconv.dll beside the benchmark, loaded as the program loads it; one
// paragraph of "_a " and one of "*a " repeated to each size, converted to RTF
// through its entry points. FALSE when the DLL cannot be loaded or a
// conversion fails.
bool RunMarkdownBench(const std::vector<size_t>& sizes, int nReps, const std::string& strDir,
                      std::vector<BenchMarkdownFigure>& figures, std::string& strError);
