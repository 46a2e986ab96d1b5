// Plain text made by the tests: words of 1 to 9 letters from a fixed
// sequence in one line without a break, filled to its size by a last word
// that ends in "omega". The same text for the core's tests and for the
// end-to-end test's helper, which checks it in a saved notebook.
#pragma once

#include <string>

// nBytes of text; nBytes must be 16 or more.
inline std::string OneLineOfWords(size_t nBytes)
{
    std::string strText;
    unsigned int nSeed = 7;
    while (strText.size() + 16 < nBytes)
    {
        nSeed = nSeed * 1103515245u + 12345u;
        const size_t nLength = 1 + (nSeed >> 16) % 9;
        for (size_t i = 0; i < nLength; ++i)
            strText += (char)('a' + (nSeed >> (i + 3)) % 26);
        strText += ' ';
    }
    return strText + std::string(nBytes - strText.size() - 5, 'z') + "omega";
}
