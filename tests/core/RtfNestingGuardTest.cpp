// The guard that stops RTF nesting its groups deeper than a RichEdit control
// takes: how it counts (escapes, control words, "\bin" read both ways), where
// it stops, and the stream callback that puts it between a source and a
// control.
#include "core/CRtfNestingGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// RTF whose innermost text lies nDepth groups deep, the document's own
// group counted.
std::string Nested(int nDepth, const std::string& strInner = "DEEP")
{
    std::string s = "{\\rtf1\\ansi a";
    for (int i = 1; i < nDepth; ++i)
        s += "{\\b ";
    s += strInner;
    for (int i = 1; i < nDepth; ++i)
        s += "}";
    return s + " z}";
}

size_t PassAll(CRtfNestingGuard& guard, const std::string& s)
{
    return guard.Pass((const BYTE*)s.data(), s.size());
}

BOOL Within(const std::string& s)
{
    return CRtfNestingGuard::IsWithinDepth((const BYTE*)s.data(), s.size());
}

struct CSource
{
    std::string data;
    size_t nPos = 0;
    LONG nPiece = 7; // odd pieces: a brace or a word falls across them
    DWORD dwFailAt = 0; // with a position: the source fails there
};

DWORD CALLBACK ReadSource(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    CSource& source = *(CSource*)dwCookie;
    if (source.dwFailAt != 0 && source.nPos >= source.dwFailAt)
    {
        *pcb = 0;
        return 77;
    }
    size_t n = std::min<size_t>((size_t)std::min(cb, source.nPiece), source.data.size() - source.nPos);
    memcpy(pbBuff, source.data.data() + source.nPos, n);
    source.nPos += n;
    *pcb = (LONG)n;
    return 0;
}

// Everything the guarded stream hands on, and its last result.
std::string StreamThrough(CSource& source, DWORD& dwResult)
{
    CRtfNestingGuard::CGuardedStream stream(&ReadSource, (DWORD_PTR)&source);
    std::string out;
    for (int nCalls = 0; nCalls < 100000; ++nCalls)
    {
        BYTE buffer[64];
        LONG n = -1;
        dwResult = CRtfNestingGuard::StreamInCallback((DWORD_PTR)&stream, buffer, sizeof(buffer), &n);
        EXPECT_GE(n, 0);
        out.append((const char*)buffer, (size_t)std::max<LONG>(n, 0));
        if (dwResult != 0 || n == 0)
            break;
    }
    return out;
}

} // namespace

TEST(RtfNestingGuardTest, PassesUpToTheDeepestTheControlTakesAndStopsBeforeTheNextBrace)
{
    const int nMax = CRtfNestingGuard::kMaxDepth;
    EXPECT_EQ(32, nMax);
    {
        CRtfNestingGuard guard;
        const std::string s = Nested(nMax);
        EXPECT_EQ(s.size(), PassAll(guard, s));
        EXPECT_FALSE(guard.IsTooDeep());
        EXPECT_EQ(nMax, guard.GetDeepest());
    }
    {
        CRtfNestingGuard guard;
        const std::string s = Nested(nMax + 1);
        // Everything before the brace that opens the 33rd group.
        const size_t nBrace = s.find("DEEP") - 4;
        EXPECT_EQ('{', s[nBrace]);
        EXPECT_EQ(nBrace, PassAll(guard, s));
        EXPECT_TRUE(guard.IsTooDeep());
        EXPECT_EQ(nMax, guard.GetDeepest());
        // Once stopped, nothing more passes, not even a closing brace.
        EXPECT_EQ(0u, PassAll(guard, "}}}"));
    }
    EXPECT_TRUE(Within(Nested(1)));
    EXPECT_FALSE(Within(Nested(600)));
    EXPECT_FALSE(Within(std::string(100000, '{')));
    // Depth, not the number of groups: many groups side by side pass.
    std::string wide = "{\\rtf1";
    for (int i = 0; i < 10000; ++i)
        wide += "{\\b x}";
    EXPECT_TRUE(Within(wide + "}"));
    // Closing more than was opened does not earn more depth.
    EXPECT_FALSE(Within("}}}}}}}}}}" + Nested(nMax + 1)));
}

TEST(RtfNestingGuardTest, EscapedBracesAndControlWordsAreRead)
{
    // Escaped braces are text; an escaped backslash before a brace is not.
    EXPECT_TRUE(Within("{\\rtf1 \\{\\{\\{" + Nested(32).substr(1)));
    EXPECT_FALSE(Within("{\\rtf1 \\\\{" + Nested(32).substr(1)));
    // A brace right after a control word or its parameter opens a group.
    EXPECT_FALSE(Within("{\\rtf1{\\b{\\fs24{" + Nested(30).substr(1) + "}}}}"));
    // Hex characters are text.
    EXPECT_TRUE(Within("{\\rtf1 \\'7b\\'7b" + Nested(31).substr(1) + "}"));
}

TEST(RtfNestingGuardTest, BinaryDataIsReadBothWays)
{
    const std::string strDeep31 = std::string(31, '{') + "x" + std::string(31, '}');
    // Braces inside "\binN" data: a control that honours it skips them, one
    // that does not counts them: either is refused when it goes too deep.
    EXPECT_FALSE(Within("{\\rtf1{\\*\\blipuid\\bin40 " + std::string(40, '{') + "}}"));
    // Closing braces in the data would make one reading shallower than the
    // control's: the other reading still stops it.
    EXPECT_FALSE(Within("{\\rtf1{\\pict\\bin3 }}}" + strDeep31 + "}}"));
    // Without braces in the data both readings agree.
    EXPECT_TRUE(Within("{\\rtf1{\\pict\\bin5 ab\\cd" + std::string(29, '{') + "x" + std::string(29, '}') + "}}"));
    // "\bin" with no length, a negative one, or a longer word is no data:
    // the closing braces after it count in both readings.
    const std::string strClosed = "}}}" + strDeep31;
    EXPECT_TRUE(Within("{\\rtf1{\\b\\bin " + strClosed));
    EXPECT_TRUE(Within("{\\rtf1{\\b\\bin-3 " + strClosed));
    EXPECT_TRUE(Within("{\\rtf1{\\b\\binary3 " + strClosed));
    EXPECT_FALSE(Within("{\\rtf1{\\b\\bin3 " + strClosed));
    // The data may follow the length without a blank.
    EXPECT_FALSE(Within("{\\rtf1{\\b\\bin3}}}" + strDeep31));
}

TEST(RtfNestingGuardTest, PiecesAreReadAsOneStream)
{
    // Cut at every place: the result is the same as in one piece, whichever
    // reading stops it.
    const std::string strCases[] = {
        "{\\rtf1{\\pict\\bin12 }}}}}}}}}}}}" + std::string(31, '{') + "x}",
        "{\\rtf1{\\pict\\bin12 {{{{}}}}{{{{}" + Nested(31).substr(1) + "}",
    };
    for (const std::string& s : strCases)
    {
        ASSERT_FALSE(Within(s));
        CRtfNestingGuard whole;
        const size_t nWhole = PassAll(whole, s);
        for (size_t nCut = 1; nCut < s.size(); ++nCut)
        {
            CRtfNestingGuard guard;
            size_t nPassed = PassAll(guard, s.substr(0, nCut));
            if (!guard.IsTooDeep())
                nPassed += PassAll(guard, s.substr(nCut));
            EXPECT_EQ(nWhole, nPassed) << nCut;
            EXPECT_TRUE(guard.IsTooDeep()) << nCut;
        }
    }
}

TEST(RtfNestingGuardTest, TheStreamCallbackHandsOnWhatPassesAndThenFails)
{
    CSource deep;
    deep.data = Nested(600);
    DWORD dwResult = 0;
    const std::string out = StreamThrough(deep, dwResult);
    EXPECT_EQ(CRtfNestingGuard::kTooDeepError, dwResult);
    EXPECT_EQ(deep.data.substr(0, out.size()), out);
    CRtfNestingGuard check;
    EXPECT_EQ(out.size(), PassAll(check, out));
    EXPECT_EQ(CRtfNestingGuard::kMaxDepth, check.GetDeepest());
    EXPECT_EQ('{', deep.data[out.size()]);

    // Within the depth: everything, and a clean end.
    CSource fine;
    fine.data = Nested(CRtfNestingGuard::kMaxDepth);
    EXPECT_EQ(fine.data, StreamThrough(fine, dwResult));
    EXPECT_EQ(0u, dwResult);

    // The source's own failure comes through as it is.
    CSource failing;
    failing.data = Nested(3);
    failing.dwFailAt = 14;
    StreamThrough(failing, dwResult);
    EXPECT_EQ(77u, dwResult);
}
