/*
 * Tracks RTF group depth byte by byte with two small state machines fed the same bytes, one
 * skipping the raw bytes of "\binN" and one reading them as RTF, and passes bytes only up to the
 * first brace that takes either reading past kMaxDepth. StreamInCallback sits between a RichEdit
 * stream and a source callback and hands on only what Pass allows. Once tripped, the guard stays
 * tripped: Pass returns 0 and the callback fails without reading more.
 */
#include "core/CRtfNestingGuard.h"

#include <algorithm>

namespace {

// ASCII letters only, so a byte of 0x80 or above ends a control word like any other non-letter.
BOOL IsLetter(BYTE b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

BOOL IsDigit(BYTE b)
{
    return b >= '0' && b <= '9';
}

} // namespace

CRtfNestingGuard::CReader::CReader(BOOL bHonourBin)
    : m_bHonourBin(bHonourBin), m_nState(stateText), m_nDepth(0), m_nWordLength(0), m_bWordIsBin(FALSE), m_nParam(0),
      m_nBinaryLeft(0)
{
}

// Braces change depth only in stateText, so escaped braces and honoured binary bytes never count;
// for "\par{" the '{' ends the word and is then read again as text, raising the depth.
void CRtfNestingGuard::CReader::Read(BYTE b)
{
    // A byte that ends a control word is read again as what it is.
    for (;;)
    {
        switch (m_nState)
        {
        case stateText:
            if (b == '{')
            {
                ++m_nDepth;
            }
            else if (b == '}')
            {
                // An unmatched '}' at depth 0 is ignored, so the depth never goes negative.
                if (m_nDepth > 0)
                    --m_nDepth;
            }
            else if (b == '\\')
            {
                m_nState = stateEscape;
            }
            return;
        case stateEscape:
            if (IsLetter(b))
            {
                m_nState = stateWord;
                m_nWordLength = 1;
                // Only a word starting with 'b' can be "\bin"; the later letters are checked by
                // their position.
                m_bWordIsBin = b == 'b';
            }
            else
            {
                m_nState = stateText; // a control symbol: \{ \} \\ \' and the like
            }
            return;
        case stateWord:
            if (IsLetter(b))
            {
                ++m_nWordLength;
                // For "\bin" the flag stays TRUE through 'i' at 2 and 'n' at 3; for "\bold" it
                // drops at 'o', and a fourth letter such as "\bins" always drops it.
                m_bWordIsBin = m_bWordIsBin && ((m_nWordLength == 2 && b == 'i') || (m_nWordLength == 3 && b == 'n'));
                return;
            }
            // "\bi" ending here has two letters and is not "\bin".
            m_bWordIsBin = m_bWordIsBin && m_nWordLength == 3;
            if (b == '-' || IsDigit(b))
            {
                m_nState = stateParam;
                m_nParam = IsDigit(b) ? (unsigned long)(b - '0') : 0;
                if (b == '-')
                    m_bWordIsBin = FALSE; // no negative length
                return;
            }
            // A space after a word is its delimiter and is swallowed; any other byte falls through
            // to stateText and is read again there.
            m_nState = stateText;
            if (b == ' ')
                return; // the word's delimiter
            continue;
        case stateParam:
            if (IsDigit(b))
            {
                // Clamped at 0x7FFFFFFF instead of overflowing: once the value reaches 214748364,
                // the next digit pins it there.
                if (m_nParam < 0x7FFFFFFF / 10)
                    m_nParam = m_nParam * 10 + (b - '0');
                else
                    m_nParam = 0x7FFFFFFF;
                return;
            }
            // Only the reader that honours "\bin", and only for a length above 0; "\bin0" goes
            // back to text.
            if (m_bHonourBin && m_bWordIsBin && m_nParam > 0)
            {
                m_nState = stateBinary;
                m_nBinaryLeft = m_nParam;
                if (b == ' ')
                    return; // the delimiter; the raw bytes follow it
                // A delimiter other than a space is read again in stateBinary and counts as the
                // first raw byte.
                continue;
            }
            m_nState = stateText;
            if (b == ' ')
                return;
            continue;
        case stateBinary:
            // m_nBinaryLeft is at least 1 on entry, so "\bin3 " skips exactly the next three
            // bytes.
            if (--m_nBinaryLeft == 0)
                m_nState = stateText;
            return;
        }
        return;
    }
}

CRtfNestingGuard::CRtfNestingGuard() : m_withBin(TRUE), m_withoutBin(FALSE), m_bTooDeep(FALSE), m_nDeepest(0)
{
}

size_t CRtfNestingGuard::Pass(const BYTE* pData, size_t nBytes)
{
    // A tripped guard lets nothing more through.
    if (m_bTooDeep)
        return 0;
    for (size_t i = 0; i < nBytes; ++i)
    {
        m_withBin.Read(pData[i]);
        m_withoutBin.Read(pData[i]);
        // The deeper of the two readings decides, so the RTF is refused if either reading of
        // "\bin" would go too deep.
        const int nDepth = std::max(m_withBin.GetDepth(), m_withoutBin.GetDepth());
        if (nDepth > kMaxDepth)
        {
            m_bTooDeep = TRUE;
            // Depth rises only on '{', so i counts the bytes before that brace.
            return i;
        }
        // Only depths that passed are recorded, so GetDeepest never exceeds kMaxDepth.
        m_nDeepest = std::max(m_nDeepest, nDepth);
    }
    return nBytes;
}

BOOL CRtfNestingGuard::IsWithinDepth(const BYTE* pData, size_t nBytes)
{
    CRtfNestingGuard guard;
    // The count Pass returns is not needed here; only whether the guard tripped matters.
    guard.Pass(pData, nBytes);
    return !guard.IsTooDeep();
}

DWORD CALLBACK CRtfNestingGuard::StreamInCallback(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    *pcb = 0;
    try
    {
        CGuardedStream* pStream = (CGuardedStream*)dwCookie;
        // After a stop no more is read from the source.
        if (pStream->guard.IsTooDeep())
            return kTooDeepError;
        LONG nRead = 0;
        const DWORD dwResult = pStream->pfnSource(pStream->dwSourceCookie, pbBuff, cb, &nRead);
        // A count outside 0..cb from the source is treated as nothing read.
        if (nRead < 0 || nRead > cb)
            nRead = 0;
        *pcb = (LONG)pStream->guard.Pass(pbBuff, (size_t)nRead);
        // The source's own error is reported ahead of the nesting error.
        if (dwResult != 0)
            return dwResult;
        return pStream->guard.IsTooDeep() ? kTooDeepError : 0;
    }
    catch (...)
    {
        // Nothing unwinds into the control.
        *pcb = 0;
        // Any exception becomes a failed stream with no bytes.
        return (DWORD)-1;
    }
}
