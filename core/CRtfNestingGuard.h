// Keeps RTF on its way into a RichEdit control from nesting its groups deeper
// than the control takes. Wine's control keeps 32 levels and reads past its
// own stack at the 33rd, which ends the program; Windows' control fails
// further down. No note RichEdit writes comes near: only a damaged or a
// made-up file does, and it must be refused before the control sees it.
//
// The bytes are counted as they pass, in two readings at once: one honours
// "\binN" (N raw bytes that are not RTF), the other reads those bytes as RTF,
// because controls differ on it (Wine's ignores it). A brace that would open
// a group past kMaxDepth in either reading stops the stream before it.
#pragma once

#include "framework/base/AfxDefs.h"

#include <richedit.h>

class CRtfNestingGuard
{
public:
    // The deepest nesting of groups (the document's own group is the first)
    // that the control takes without harm.
    static constexpr int kMaxDepth = 32;
    // The stream error of a stream stopped for nesting too deep.
    static constexpr DWORD kTooDeepError = ERROR_INVALID_DATA;

    CRtfNestingGuard();

    // How many of the nBytes at pData may go on to the control: all of them,
    // or those before the brace that would open a group past kMaxDepth; from
    // then on IsTooDeep() answers TRUE and nothing more passes.
    size_t Pass(const BYTE* pData, size_t nBytes);
    BOOL IsTooDeep() const { return m_bTooDeep; }
    // The deepest nesting passed so far.
    int GetDeepest() const { return m_nDeepest; }

    // Whether the whole of some RTF nests no deeper than kMaxDepth.
    static BOOL IsWithinDepth(const BYTE* pData, size_t nBytes);

    // An RTF stream into a control through a guard (below).
    struct CGuardedStream;
    // Reads from the source, hands on what may pass, and fails the stream
    // with kTooDeepError once the RTF nests too deep. The cookie is a
    // CGuardedStream.
    static DWORD CALLBACK StreamInCallback(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);

private:
    // One reading of the bytes: the nesting depth after each byte.
    class CReader
    {
    public:
        explicit CReader(BOOL bHonourBin);
        void Read(BYTE b);
        int GetDepth() const { return m_nDepth; }

    private:
        enum EState
        {
            stateText,
            stateEscape, // after a backslash
            stateWord,   // the letters of a control word
            stateParam,  // its numeric parameter
            stateBinary  // the raw bytes of "\binN"
        };
        BOOL m_bHonourBin;
        EState m_nState;
        int m_nDepth;
        int m_nWordLength;
        BOOL m_bWordIsBin;
        unsigned long m_nParam;
        unsigned long m_nBinaryLeft;
    };

    CReader m_withBin;
    CReader m_withoutBin;
    BOOL m_bTooDeep;
    int m_nDeepest;
};

// The cookie of CRtfNestingGuard::StreamInCallback: the callback and cookie
// that supply the bytes, and the guard they pass.
struct CRtfNestingGuard::CGuardedStream
{
    CGuardedStream(EDITSTREAMCALLBACK pfnSource, DWORD_PTR dwSourceCookie)
        : pfnSource(pfnSource), dwSourceCookie(dwSourceCookie)
    {
    }
    EDITSTREAMCALLBACK pfnSource;
    DWORD_PTR dwSourceCookie;
    CRtfNestingGuard guard;
};
