/*
 * Converts Markdown text into one RTF document string, line by line, keeping block state between
 * lines. Convert writes the RTF header, splits the input into lines and passes each to
 * ProcessLine. ProcessLine tracks four things: the blockquote depth, a stack of open list items
 * ordered by content column, and one open leaf block (paragraph, fenced code or indented code)
 * whose lines are buffered. CloseLeaf flushes that buffer through StartParagraph, which sets the
 * indent. Paragraph and heading text goes through WriteInline for emphasis, and every character
 * ends in WriteChar for RTF escaping.
 */
#include "outside/textconv/CMarkdownToRtf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// RTF font sizes are in half-points, so level 1 is 18 pt; indexed by level - 1, and both heading
// parsers yield levels 1 to 3 only.
const int CMarkdownToRtf::kHeadingSize[3] = { 36, 32, 28 };

namespace {

const size_t npos = std::string::npos;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes at 0x80 or above count as word characters, so an underscore next to a non-ASCII letter
// stays literal text.
bool IsWordChar(char c)
{
    const unsigned char u = (unsigned char)c;
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}

// Only printable ASCII punctuation can be escaped; "\a" stays a backslash followed by a.
bool IsEscapable(char c)
{
    const unsigned char u = (unsigned char)c;
    return u > ' ' && u < 0x7F && !IsWordChar(c);
}

// The text from nFrom on, its leading tabs turned into spaces (tab stops
// every 4 columns), so indents can be counted in columns.
std::string ExpandIndent(const std::string& s, size_t nFrom)
{
    std::string strOut;
    size_t i = nFrom;
    for (; i < s.size() && IsSpace(s[i]); ++i)
    {
        // Columns count from nFrom, so a tab right after a quote marker expands as if at column 0;
        // " \tx" becomes four spaces then "x".
        if (s[i] == '\t')
            strOut.append(4 - strOut.size() % 4, ' ');
        else
            strOut += ' ';
    }
    strOut.append(s, i, npos);
    return strOut;
}

size_t LeadingSpaces(const std::string& s)
{
    size_t n = 0;
    // Counts spaces only, so callers pass text already run through ExpandIndent.
    while (n < s.size() && s[n] == ' ')
        ++n;
    return n;
}

// Where one quote marker (up to 3 spaces, '>', an optional blank) ends, or npos.
size_t QuoteMarkerEnd(const std::string& s, size_t nPos)
{
    size_t i = nPos;
    // Example: "  > hi" from 0 skips two spaces, passes '>', takes one blank and returns 4; a
    // fourth leading space returns npos.
    while (i < s.size() && i - nPos < 3 && s[i] == ' ')
        ++i;
    if (i >= s.size() || s[i] != '>')
        return npos;
    ++i;
    if (i < s.size() && IsSpace(s[i]))
        ++i;
    return i;
}

// Three or more of one of - * _, with blanks between them and nothing else.
bool IsThematicBreak(const std::string& t)
{
    // Callers pass the line with its indent removed. Example: "- - -" has three marks; "--" or
    // "-a-" are rejected.
    if (t.empty() || (t[0] != '-' && t[0] != '*' && t[0] != '_'))
        return false;
    size_t nMarks = 0;
    for (char c : t)
    {
        if (c == t[0])
            ++nMarks;
        else if (!IsSpace(c))
            return false;
    }
    return nMarks >= 3;
}

// 1 for a run of '=', 2 for a run of '-', blanks after it; else 0.
int SetextLevel(const std::string& t)
{
    if (t.empty() || (t[0] != '=' && t[0] != '-'))
        return 0;
    // Example: "===  " gives 1; "- -" stops at the blank, meets another '-', and gives 0.
    size_t i = 0;
    while (i < t.size() && t[i] == t[0])
        ++i;
    while (i < t.size() && IsSpace(t[i]))
        ++i;
    if (i != t.size())
        return 0;
    return t[0] == '=' ? 1 : 2;
}

// An opening fence: three or more backticks or tildes; an info string after
// backticks holds none.
bool IsOpeningFence(const std::string& t, char& chFence, size_t& nLength)
{
    if (t.size() < 3 || (t[0] != '`' && t[0] != '~'))
        return false;
    size_t n = 0;
    while (n < t.size() && t[n] == t[0])
        ++n;
    if (n < 3)
        return false;
    // So "```cpp" opens a fence but "``` a`b" does not; tilde fences may contain backticks.
    if (t[0] == '`' && t.find('`', n) != npos)
        return false;
    chFence = t[0];
    nLength = n;
    return true;
}

} // namespace

CMarkdownToRtf::CMarkdownToRtf(unsigned int nCodePage)
    : m_nCodePage(nCodePage), m_nQuoteDepth(0), m_leaf(leafNone), m_nParaLevels(0), m_bItemFirst(false),
      m_paraItem(), m_nPendingBlanks(0), m_nCodeLevels(0), m_nCodeColumn(0), m_chFence(0), m_nFenceLength(0),
      m_nFenceIndent(0)
{
}

std::string CMarkdownToRtf::Convert(const std::string& strMarkdown)
{
    // All per-document state is reset, so one object can convert several texts; level and column
    // fields are set again whenever a leaf opens.
    m_strOut.clear();
    m_nQuoteDepth = 0;
    m_items.clear();
    m_leaf = leafNone;
    m_paragraph.clear();
    m_bItemFirst = false;
    m_code.clear();
    m_nPendingBlanks = 0;

    // Font 0 is body text, font 1 code and font 2 the list bullets; \ansicpg tells the reader
    // which code page the \' bytes written by WriteChar use.
    char szHeader[200];
    snprintf(szHeader, sizeof(szHeader),
             "{\\rtf1\\ansi\\ansicpg%u\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}"
             "{\\f2\\fnil\\fcharset2 Symbol;}}\r\n\\viewkind4\\uc1\r\n",
             m_nCodePage);
    m_strOut = szHeader;

    for (const std::string& strLine : SplitLines(strMarkdown))
        ProcessLine(strLine);
    // The last leaf is still buffered after the final line, so it is flushed before the list stack
    // is dropped and the group opened in the header is closed.
    CloseLeaf();
    CloseItems(0);
    m_strOut += "}\r\n";
    return m_strOut;
}

std::vector<std::string> CMarkdownToRtf::SplitLines(const std::string& strText)
{
    std::vector<std::string> lines;
    std::string strLine;
    for (size_t i = 0; i < strText.size(); ++i)
    {
        const char c = strText[i];
        // "\r\n" ends one line and a lone '\r' or '\n' ends one each. Example: "a\r\n\nb" gives
        // "a", "", "b". Input ending in a newline adds no empty last line.
        if (c == '\r' || c == '\n')
        {
            lines.push_back(strLine);
            strLine.clear();
            if (c == '\r' && i + 1 < strText.size() && strText[i + 1] == '\n')
                ++i;
        }
        else
        {
            strLine += c;
        }
    }
    if (!strLine.empty())
        lines.push_back(strLine);
    return lines;
}

bool CMarkdownToRtf::IsBlank(const std::string& strLine)
{
    for (char c : strLine)
    {
        if (!IsSpace(c))
            return false;
    }
    return true;
}

int CMarkdownToRtf::ParseHeading(const std::string& strLine, std::string& strText)
{
    // Up to three leading spaces are skipped; ProcessLine passes text whose indent is already
    // gone.
    size_t i = 0;
    while (i < strLine.size() && i < 3 && strLine[i] == ' ')
        ++i;
    size_t nHashes = 0;
    while (i < strLine.size() && strLine[i] == '#')
    {
        ++nHashes;
        ++i;
    }
    // One to six hashes, then a blank or the end: "#5" and "#######" are not headings, while "#"
    // alone is an empty one.
    if (nHashes == 0 || nHashes > 6 || (i < strLine.size() && !IsSpace(strLine[i])))
        return 0;

    size_t nStart = i;
    while (nStart < strLine.size() && IsSpace(strLine[nStart]))
        ++nStart;
    size_t nEnd = strLine.size();
    while (nEnd > nStart && IsSpace(strLine[nEnd - 1]))
        --nEnd;
    // A closing run of hashes after a space belongs to the syntax.
    size_t nClose = nEnd;
    while (nClose > nStart && strLine[nClose - 1] == '#')
        --nClose;
    // Example: "## Title ##" yields "Title", but "# C#" keeps "C#" because no blank precedes the
    // closing hash.
    if (nClose < nEnd && (nClose == nStart || IsSpace(strLine[nClose - 1])))
    {
        nEnd = nClose;
        while (nEnd > nStart && IsSpace(strLine[nEnd - 1]))
            --nEnd;
    }
    strText = strLine.substr(nStart, nEnd - nStart);
    // Levels 4 to 6 share the level 3 size.
    return nHashes > 3 ? 3 : (int)nHashes;
}

void CMarkdownToRtf::ProcessLine(const std::string& strLine)
{
    // A fenced block takes every line inside its quotes verbatim until it closes.
    if (m_leaf == leafFenced)
    {
        // Only the quote markers of the depth the fence opened in are stripped; a line with fewer
        // markers ends the fence and is parsed again below.
        size_t nPos = 0;
        size_t nDepth = 0;
        while (nDepth < m_nQuoteDepth)
        {
            const size_t nEnd = QuoteMarkerEnd(strLine, nPos);
            if (nEnd == npos)
                break;
            nPos = nEnd;
            ++nDepth;
        }
        if (nDepth == m_nQuoteDepth)
        {
            const std::string r = ExpandIndent(strLine, nPos);
            if (IsClosingFence(r))
            {
                CloseLeaf();
                return;
            }
            // Up to the list content column plus the fence's own indent is stripped. Example: with
            // column 2 and fence indent 1, "     x" keeps "  x".
            const size_t nStrip = std::min(LeadingSpaces(r), m_nCodeColumn + m_nFenceIndent);
            m_code.push_back(r.substr(nStrip));
            return;
        }
        CloseLeaf(); // its quote ended: so does the fence
    }

    size_t nPos = 0;
    size_t nDepth = 0;
    // Every nested marker is counted. When the depth changes, all leaves and list items close, so
    // a list never runs across quote levels.
    for (;;)
    {
        const size_t nEnd = QuoteMarkerEnd(strLine, nPos);
        if (nEnd == npos)
            break;
        nPos = nEnd;
        ++nDepth;
    }
    if (nDepth != m_nQuoteDepth)
    {
        CloseLeaf();
        CloseItems(0);
        m_nQuoteDepth = nDepth;
    }

    const std::string r = ExpandIndent(strLine, nPos);
    const size_t nIndent = LeadingSpaces(r);
    // Blank lines inside indented code are held back and written only if more code follows, so
    // trailing blanks are dropped. Any other leaf ends, while list items stay open.
    if (nIndent == r.size())
    {
        if (m_leaf == leafIndented)
            ++m_nPendingBlanks;
        else
            CloseLeaf();
        return;
    }

    // The open list items that hold the line (their content columns grow).
    const size_t k = (size_t)(std::upper_bound(m_items.begin(), m_items.end(), nIndent,
                                               [](size_t n, const CItem& item) { return n < item.nContent; }) -
                              m_items.begin());
    // m_items has growing content columns, so k counts the items whose column the indent reaches.
    // Example: columns 2 and 5, indent 3 gives k = 1 and nBase = 2.
    const size_t nBase = k > 0 ? m_items[k - 1].nContent : 0;

    if (m_leaf == leafIndented)
    {
        // A code line needs four columns past the block's base; extra indent beyond that stays in
        // the code.
        if (nIndent >= m_nCodeColumn + 4)
        {
            m_code.insert(m_code.end(), m_nPendingBlanks, std::string());
            m_nPendingBlanks = 0;
            m_code.push_back(r.substr(m_nCodeColumn + 4));
            return;
        }
        CloseLeaf();
    }

    const bool bParaOpen = m_leaf == leafParagraph;
    // An indented code block cannot break into a paragraph.
    if (!bParaOpen && nIndent >= nBase + 4)
    {
        CloseItems(k);
        m_leaf = leafIndented;
        m_code.clear();
        m_nPendingBlanks = 0;
        m_nCodeLevels = k;
        m_nCodeColumn = nBase;
        m_code.push_back(r.substr(nBase + 4));
        return;
    }

    const std::string t = r.substr(nIndent);
    if (nIndent < nBase + 4)
    {
        // A paragraph underlined with = or - is a heading.
        if (bParaOpen && k == m_nParaLevels && !m_bItemFirst)
        {
            if (const int nLevel = SetextLevel(t))
            {
                std::string strText;
                for (size_t i = 0; i < m_paragraph.size(); ++i)
                {
                    strText += m_paragraph[i].text;
                    if (i + 1 < m_paragraph.size())
                        strText += m_paragraph[i].bHardBreak ? '\n' : ' ';
                }
                m_paragraph.clear();
                m_leaf = leafNone;
                WriteHeading(nLevel, strText, m_nParaLevels);
                return;
            }
        }

        char chFence = 0;
        size_t nFenceLength = 0;
        if (IsOpeningFence(t, chFence, nFenceLength))
        {
            CloseLeaf();
            CloseItems(k);
            m_leaf = leafFenced;
            m_code.clear();
            m_nCodeLevels = k;
            m_nCodeColumn = nBase;
            m_chFence = chFence;
            m_nFenceLength = nFenceLength;
            // The fence's indent relative to its list column is kept, so code lines lose the same
            // amount (see the strip in the fenced branch above).
            m_nFenceIndent = nIndent - nBase;
            return;
        }

        std::string strHeading;
        if (const int nLevel = ParseHeading(t, strHeading))
        {
            CloseLeaf();
            CloseItems(k);
            WriteHeading(nLevel, strHeading, k);
            return;
        }

        if (IsThematicBreak(t))
        {
            CloseLeaf();
            CloseItems(k);
            WriteRule(k);
            return;
        }

        // A list item: a bullet, or a number of up to 9 digits with '.' or ')',
        // then a blank or the end of the line.
        CItem item = {};
        size_t nMarker = 0;
        if ((t[0] == '-' || t[0] == '+' || t[0] == '*') && (t.size() == 1 || IsSpace(t[1])))
        {
            item.bOrdered = false;
            item.chMarker = t[0];
            nMarker = 1;
        }
        else
        {
            size_t nDigits = 0;
            // The loop stops at 10, so a run of ten or more digits fails the 9-digit test and is
            // not a marker.
            while (nDigits < t.size() && nDigits < 10 && IsDigit(t[nDigits]))
                ++nDigits;
            if (nDigits >= 1 && nDigits <= 9 && nDigits < t.size() && (t[nDigits] == '.' || t[nDigits] == ')') &&
                (nDigits + 1 == t.size() || IsSpace(t[nDigits + 1])))
            {
                item.bOrdered = true;
                item.chMarker = t[nDigits];
                // At most nine digits, at most 999999999, which fits even a 32-bit long.
                item.nNumber = atol(t.substr(0, nDigits).c_str());
                nMarker = nDigits + 1;
            }
        }
        if (nMarker > 0)
        {
            size_t nBlanks = 0;
            bool bTab = false;
            while (nMarker + nBlanks < t.size() && IsSpace(t[nMarker + nBlanks]))
            {
                bTab = bTab || t[nMarker + nBlanks] == '\t';
                ++nBlanks;
            }
            const bool bEmpty = nMarker + nBlanks == t.size();
            // A sibling must sit at the same depth with the same kind and marker character; "1."
            // followed by "1)" starts a new list.
            const bool bSibling =
                k < m_items.size() && m_items[k].bOrdered == item.bOrdered && m_items[k].chMarker == item.chMarker;
            // A new list breaks into a paragraph of its own items only with
            // text, and when numbered only from 1 ("2024. was a year" goes on
            // the paragraph).
            const bool bStarts = !bParaOpen || k < m_nParaLevels || bSibling ||
                                 (!bEmpty && (!item.bOrdered || item.nNumber == 1));
            if (bStarts)
            {
                CloseLeaf();
                if (bSibling)
                {
                    item.nStart = m_items[k].nStart;
                    // Siblings are numbered from the list's first number, whatever they show: "3.
                    // 3. 3." gives 3, 4, 5 with nStart 3.
                    item.nNumber = m_items[k].nNumber + 1;
                }
                else
                {
                    item.nStart = item.nNumber;
                }
                // Example: "-   foo" at indent 0 gives column 1 + 3 = 4. An empty item, a tab, or
                // more than four blanks give marker end + 1 instead: "1.      x" gives 3.
                item.nContent = nIndent + nMarker + (bEmpty || bTab || nBlanks > 4 ? 1 : nBlanks);
                CloseItems(k);
                m_items.push_back(item);
                m_leaf = leafParagraph;
                m_paragraph.clear();
                m_nParaLevels = m_items.size();
                m_bItemFirst = true;
                m_paraItem = item;
                // An empty line entry makes FlushParagraph still write the marker. Closing the
                // leaf at once means the next text line starts a new paragraph instead of joining
                // the bullet.
                if (bEmpty)
                    m_paragraph.push_back(CLine{ std::string(), false });
                else
                    AddParagraphLine(t.substr(nMarker + nBlanks));
                if (bEmpty)
                    CloseLeaf(); // the bullet on a line of its own
                return;
            }
        }
    }

    // Text: it goes on the open paragraph (even less indented than the
    // paragraph's list item), or starts one in the items that hold it.
    if (!bParaOpen)
    {
        // A list marker that could not start an item ends up here too, as ordinary text of the
        // open paragraph.
        CloseItems(k);
        m_leaf = leafParagraph;
        m_paragraph.clear();
        m_nParaLevels = k;
        m_bItemFirst = false;
    }
    AddParagraphLine(t);
}

bool CMarkdownToRtf::IsClosingFence(const std::string& strText) const
{
    // The list column is skipped, then up to three more spaces. The run must be at least as long
    // as the opening one and be followed only by blanks: after "````", "```" does not close.
    size_t i = std::min(LeadingSpaces(strText), m_nCodeColumn);
    const size_t nIndentEnd = i + 3;
    while (i < strText.size() && i < nIndentEnd && strText[i] == ' ')
        ++i;
    size_t n = 0;
    while (i < strText.size() && strText[i] == m_chFence)
    {
        ++n;
        ++i;
    }
    if (n < m_nFenceLength)
        return false;
    while (i < strText.size() && IsSpace(strText[i]))
        ++i;
    return i == strText.size();
}

void CMarkdownToRtf::AddParagraphLine(const std::string& strText)
{
    CLine line;
    line.text = strText;
    line.bHardBreak = false;
    size_t nEnd = line.text.size();
    size_t nSpaces = 0;
    while (nSpaces < nEnd && line.text[nEnd - 1 - nSpaces] == ' ')
        ++nSpaces;
    // Only trailing spaces count toward a two-space break; trailing tabs are just trimmed.
    if (nSpaces >= 2)
    {
        line.bHardBreak = true;
    }
    else if (nSpaces == 0 && nEnd > 0 && line.text[nEnd - 1] == '\\')
    {
        // An escaped backslash ("\\") at the end is text, not a break.
        size_t nSlashes = 0;
        while (nSlashes < nEnd && line.text[nEnd - 1 - nSlashes] == '\\')
            ++nSlashes;
        // Example: "a\" breaks and loses its backslash. "a\\" has an even run and stays text, and
        // WriteInline later writes it as one escaped backslash.
        if (nSlashes % 2 == 1)
        {
            line.bHardBreak = true;
            --nEnd;
        }
    }
    while (nEnd > 0 && IsSpace(line.text[nEnd - 1]))
        --nEnd;
    line.text.resize(nEnd);
    size_t nStart = 0;
    while (nStart < line.text.size() && IsSpace(line.text[nStart]))
        ++nStart;
    line.text.erase(0, nStart);
    m_paragraph.push_back(line);
}

void CMarkdownToRtf::CloseLeaf()
{
    // Does nothing when no leaf is open; either way all leaf buffers are emptied, so a later flush
    // cannot repeat text.
    switch (m_leaf)
    {
    case leafParagraph:
        FlushParagraph();
        break;
    case leafFenced:
    case leafIndented:
        FlushCode();
        break;
    case leafNone:
        break;
    }
    m_leaf = leafNone;
    m_paragraph.clear();
    m_bItemFirst = false;
    m_code.clear();
    m_nPendingBlanks = 0;
}

void CMarkdownToRtf::CloseItems(size_t nKeep)
{
    // Keeps the outermost nKeep items, the ones still holding the current line.
    if (m_items.size() > nKeep)
        m_items.resize(nKeep);
}

void CMarkdownToRtf::StartParagraph(int nSpaceAfter, size_t nLevels, bool bHanging)
{
    // Quote depth and list depth are each capped at kMaxIndentLevels and then added, times
    // kLevelIndent twips.
    const size_t nIndentLevels =
        std::min(m_nQuoteDepth, (size_t)kMaxIndentLevels) + std::min(nLevels, (size_t)kMaxIndentLevels);
    char szStart[80];
    int n = snprintf(szStart, sizeof(szStart), "\\pard\\plain\\sa%d", nSpaceAfter);
    // A negative first-line indent pulls the marker line left of the text; only a list item's
    // first paragraph uses it.
    if (bHanging)
        n += snprintf(szStart + n, sizeof(szStart) - n, "\\fi-%d", kBulletHang);
    if (nIndentLevels > 0)
        snprintf(szStart + n, sizeof(szStart) - n, "\\li%d", (int)nIndentLevels * kLevelIndent);
    m_strOut += szStart;
}

void CMarkdownToRtf::FlushParagraph()
{
    if (m_paragraph.empty())
        return;

    // Space after is in twips: a paragraph on an item's marker line gets 60, others 120.
    StartParagraph(m_bItemFirst ? 60 : 120, m_nParaLevels, m_bItemFirst);
    char szFont[40];
    snprintf(szFont, sizeof(szFont), "\\f0\\fs%d ", kBodySize);
    m_strOut += szFont;
    if (m_bItemFirst)
    {
        // The number or bullet as RichEdit writes its own: the text for
        // readers without numbering, then the numbering itself.
        char szMarker[160];
        // \pnstart carries the list's first number and \pntxta the '.' or ')'; the \pntext group
        // repeats the number the item shows.
        if (m_paraItem.bOrdered)
        {
            snprintf(szMarker, sizeof(szMarker),
                     "{\\pntext\\f0 %ld%c\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart%ld\\pndec{\\pntxta%c}}",
                     m_paraItem.nNumber, m_paraItem.chMarker, m_paraItem.nStart, m_paraItem.chMarker);
        }
        else
        {
            snprintf(szMarker, sizeof(szMarker),
                     "{\\pntext\\f2\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'b7}}");
        }
        m_strOut += szMarker;
    }

    // Emphasis may span soft breaks, so the paragraph is one text; hard
    // breaks are kept as a character no text contains.
    std::string strText;
    for (size_t i = 0; i < m_paragraph.size(); ++i)
    {
        strText += m_paragraph[i].text;
        if (i + 1 < m_paragraph.size())
            strText += m_paragraph[i].bHardBreak ? '\n' : ' ';
    }
    WriteInline(strText, false);
    m_strOut += "\\par\r\n";
    m_paragraph.clear();
}

void CMarkdownToRtf::FlushCode()
{
    if (m_code.empty())
        return;
    StartParagraph(120, m_nCodeLevels, false);
    char szFont[40];
    snprintf(szFont, sizeof(szFont), "\\f1\\fs%d ", kCodeSize);
    m_strOut += szFont;
    for (size_t i = 0; i < m_code.size(); ++i)
    {
        // Code lines become line breaks inside one paragraph. Characters skip WriteInline, so
        // asterisks and backslashes in code are written as they are.
        if (i > 0)
            m_strOut += "\\line ";
        for (char c : m_code[i])
            WriteChar((unsigned char)c);
    }
    m_strOut += "\\par\r\n";
    m_code.clear();
}

void CMarkdownToRtf::WriteHeading(int nLevel, const std::string& strText, size_t nLevels)
{
    StartParagraph(120, nLevels, false);
    char szStart[40];
    // The whole heading is bold; WriteInline is told so, and does not switch bold off at a "**"
    // inside it.
    snprintf(szStart, sizeof(szStart), "\\f0\\b\\fs%d ", kHeadingSize[nLevel - 1]);
    m_strOut += szStart;
    WriteInline(strText, true);
    m_strOut += "\\par\r\n";
}

void CMarkdownToRtf::WriteRule(size_t nLevels)
{
    StartParagraph(120, nLevels, false);
    char szStart[40];
    // A thematic break is written as a centred line of three spaced asterisks in body size.
    snprintf(szStart, sizeof(szStart), "\\qc\\f0\\fs%d * * *\\par\r\n", kBodySize);
    m_strOut += szStart;
}

bool CMarkdownToRtf::CanOpen(const std::string& s, size_t nPos, size_t nLength)
{
    const size_t nAfter = nPos + nLength;
    // A delimiter at the end of the text, or followed by a blank or hard break, cannot open.
    if (nAfter >= s.size() || IsSpace(s[nAfter]) || s[nAfter] == '\n')
        return false;
    // Underscores inside a word are text (snake_case).
    return s[nPos] != '_' || nPos == 0 || !IsWordChar(s[nPos - 1]);
}

bool CMarkdownToRtf::CanClose(const std::string& s, size_t nPos, size_t nLength)
{
    // A delimiter at the start of the text, or after a blank or hard break, cannot close; an
    // underscore also cannot close before a word character.
    if (nPos == 0 || IsSpace(s[nPos - 1]) || s[nPos - 1] == '\n')
        return false;
    const size_t nAfter = nPos + nLength;
    return s[nPos] != '_' || nAfter >= s.size() || !IsWordChar(s[nAfter]);
}

void CMarkdownToRtf::WriteInline(const std::string& s, bool bHeading)
{
    const size_t n = s.size();

    // An opener needs a closer somewhere after it. One pass over the text
    // finds, for * and _ and for one and two delimiters, the last run that
    // could close; an opener then looks only at the rest of its own run and
    // at that position, so the whole text is read a fixed number of times.
    size_t lastCloser[2][2] = { { npos, npos }, { npos, npos } }; // [_ or *][length - 1]
    // Escaped pairs are skipped, so "\*" never counts as a closer. Example: "*a*" records position
    // 2 as the last single '*' closer.
    for (size_t i = 0; i < n;)
    {
        const char c = s[i];
        if (c == '\\' && i + 1 < n && IsEscapable(s[i + 1]))
        {
            i += 2;
            continue;
        }
        if (c != '*' && c != '_')
        {
            ++i;
            continue;
        }
        size_t nEnd = i;
        while (nEnd < n && s[nEnd] == c)
            ++nEnd;
        for (size_t nLength = 1; nLength <= 2; ++nLength)
        {
            if (nEnd - i >= nLength && CanClose(s, i, nLength))
                lastCloser[c == '_'][nLength - 1] = i;
        }
        i = nEnd;
    }

    size_t nRunEnd = 0; // the end of the delimiter run being read
    const auto hasCloser = [&](size_t nFrom, char c, size_t nLength) {
        // Looks first inside the current run for the rest of its delimiters, then at the recorded
        // last closer of that character and length.
        if (nFrom < nRunEnd && nRunEnd - nFrom >= nLength && CanClose(s, nFrom, nLength))
            return true;
        const size_t nLast = lastCloser[c == '_'][nLength - 1];
        return nLast != npos && nLast >= nFrom;
    };

    bool bBold = false;
    bool bItalic = false;
    size_t i = 0;
    while (i < n)
    {
        const char c = s[i];
        if (c == '\\' && i + 1 < n && IsEscapable(s[i + 1]))
        {
            WriteChar((unsigned char)s[i + 1]);
            i += 2;
            continue;
        }
        if (c == '\n')
        {
            m_strOut += "\\line ";
            ++i;
            continue;
        }
        if (c == '*' || c == '_')
        {
            // The run is measured once at its first delimiter; later delimiters of the same run
            // reuse nRunEnd.
            if (i >= nRunEnd)
            {
                nRunEnd = i;
                while (nRunEnd < n && s[nRunEnd] == c)
                    ++nRunEnd;
            }
            const size_t nRun = nRunEnd - i;
            if (nRun >= 2)
            {
                // Bold is tried before italic, so "***a***" opens bold then italic, and closes
                // bold first at the closing run.
                if (bBold && CanClose(s, i, 2))
                {
                    bBold = false;
                    if (!bHeading)
                        m_strOut += "\\b0 ";
                    i += 2;
                    continue;
                }
                if (!bBold && CanOpen(s, i, 2) && hasCloser(i + 2, c, 2))
                {
                    bBold = true;
                    if (!bHeading)
                        m_strOut += "\\b ";
                    i += 2;
                    continue;
                }
            }
            if (bItalic && CanClose(s, i, 1))
            {
                bItalic = false;
                m_strOut += "\\i0 ";
                ++i;
                continue;
            }
            if (!bItalic && CanOpen(s, i, 1) && hasCloser(i + 1, c, 1))
            {
                bItalic = true;
                m_strOut += "\\i ";
                ++i;
                continue;
            }
        }
        WriteChar((unsigned char)c);
        ++i;
    }
    // Any style still on is switched off here, so it cannot leak into the next paragraph; a
    // heading's bold is left to the next \plain.
    if (bBold && !bHeading)
        m_strOut += "\\b0 ";
    if (bItalic)
        m_strOut += "\\i0 ";
}

void CMarkdownToRtf::WriteChar(unsigned char c)
{
    // Backslash and braces are escaped, a tab becomes \tab, and other control bytes and DEL are
    // dropped.
    if (c == '\\' || c == '{' || c == '}')
    {
        m_strOut += '\\';
        m_strOut += (char)c;
    }
    else if (c == '\t')
    {
        m_strOut += "\\tab ";
    }
    else if (c >= 0x80)
    {
        // Example: byte 0xE9 is written as \'e9 and read in the header's code page.
        char szHex[8];
        snprintf(szHex, sizeof(szHex), "\\'%02x", c);
        m_strOut += szHex;
    }
    else if (c >= 0x20 && c != 0x7F)
    {
        m_strOut += (char)c;
    }
}
