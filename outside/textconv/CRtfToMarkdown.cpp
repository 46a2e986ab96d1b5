/*
 * Reads RTF one character at a time and keeps a stack of character and destination state, one
 * entry per group. It gathers each paragraph's text as runs that share bold, italic and size.
 * Control words change that state or the paragraph's list properties, which last until \pard.
 * Paragraph marks call EndParagraph, which trims the runs, chooses heading, list item or plain
 * paragraph, and appends Markdown to m_strOut. ListMarker tracks the open lists in m_levels so
 * items number on and nest by indent, while WriteRuns and Escape add emphasis markers and escape
 * syntax. Convert resets every member first, so one object can convert several texts.
 */
#include "outside/textconv/CRtfToMarkdown.h"

#include "outside/textconv/CMarkdownToRtf.h"

#include <windows.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Destinations whose contents are not text of the document.
const char* const s_skippedDestinations[] = {
    "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
    "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "listtable", "listoverridetable",
    "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "datastore", "latentstyles",
    "filetbl", "revtbl", "pgdsctbl", "bkmkstart", "bkmkend", "shp", "nonshppict", "mmathPr",
    "pntext", "pntxta", "pntxtb", "listtext", "pn",
};

// The match is exact and case-sensitive; a word that opens a group but is not in the table leaves
// the group's text shown.
bool IsSkippedDestination(const std::string& strWord)
{
    for (const char* psz : s_skippedDestinations)
    {
        if (strWord == psz)
            return true;
    }
    return false;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Characters that start a block when they open a line: headings, list
// bullets, quotes, setext underlines and code fences.
bool IsBlockStart(char c)
{
    // '*', '_' and '\\' are left out because Escape escapes them anywhere; a leading number's '.'
    // or ')' is handled there separately.
    return c == '#' || c == '-' || c == '+' || c == '>' || c == '=' || c == '`' || c == '~';
}

} // namespace

CRtfToMarkdown::CRtfToMarkdown(unsigned int nCodePage)
    : m_nCodePage(nCodePage), m_state{ false, false, 24, false, 1, false, false }, m_nUnkeptDepth(0),
      m_nPendingSkip(0), m_para{ 0, listNone, 1, '.' }, m_bLastWasItem(false)
{
}

bool CRtfToMarkdown::Convert(const std::string& strRtf, std::string& strMarkdown)
{
    strMarkdown.clear();
    // Only the prefix is checked; an empty or shorter string fails the compare and returns false
    // with an empty result.
    if (strRtf.compare(0, 5, "{\\rtf") != 0)
        return false;

    // Every member is reset so that numbering, open lists or a half-built paragraph from an
    // earlier call cannot leak into this one.
    m_state = CState{ false, false, 24, false, 1, false, false };
    m_stack.clear();
    m_nUnkeptDepth = 0;
    m_nPendingSkip = 0;
    m_paragraph.clear();
    m_para = CParagraph{ 0, listNone, 1, '.' };
    m_levels.clear();
    m_bLastWasItem = false;
    m_strOut.clear();

    bool bDestinationStart = false; // just after "{\*" or "{"
    size_t i = 0;
    const size_t n = strRtf.size();
    while (i < n)
    {
        const char c = strRtf[i];
        if (c == '{')
        {
            // Groups past any real document's depth share the state of the
            // deepest one kept: the stack stays small whatever the input.
            if (m_stack.size() >= kMaxKeptDepth)
            {
                ++m_nUnkeptDepth;
                m_nPendingSkip = 0;
                bDestinationStart = true;
                ++i;
                continue;
            }
            // Each group starts with a copy of its parent's state, and its '}' restores that copy,
            // so \b or a skipped destination ends with its group.
            m_stack.push_back(m_state);
            m_nPendingSkip = 0;
            bDestinationStart = true;
            ++i;
            continue;
        }
        if (c == '}')
        {
            if (m_nUnkeptDepth > 0)
            {
                --m_nUnkeptDepth;
                m_nPendingSkip = 0;
                bDestinationStart = false;
                ++i;
                continue;
            }
            if (!m_stack.empty())
            {
                m_state = m_stack.back();
                m_stack.pop_back();
            }
            m_nPendingSkip = 0;
            bDestinationStart = false;
            ++i;
            // The first '{' pushed the initial state, so the stack empties only at its matching
            // '}'. Anything after that is ignored, and input that never closes the group runs to
            // its end.
            if (m_stack.empty())
                break; // the document's group ends here
            continue;
        }
        // Raw line ends in RTF are not text; only a backslash before one, or a paragraph word,
        // ends a paragraph.
        if (c == '\r' || c == '\n')
        {
            ++i;
            continue;
        }
        if (c != '\\')
        {
            // Any other character, a space included, is literal text in the current state and ends
            // the chance that the group's first word names a destination.
            bDestinationStart = false;
            AddText(c);
            ++i;
            continue;
        }

        // A control word or symbol.
        if (i + 1 >= n)
            break;
        const char d = strRtf[i + 1];
        if (IsLetter(d))
        {
            // The word is the run of letters, and an optional '-' with digits is its parameter.
            // For example, "\li-360 " gives "li" and -360, and the single space after it is a
            // delimiter that is consumed.
            size_t j = i + 1;
            while (j < n && IsLetter(strRtf[j]))
                ++j;
            const std::string strWord = strRtf.substr(i + 1, j - i - 1);
            bool bHasParam = false;
            int nParam = 0;
            size_t k = j;
            // A '-' with no digits after it stays as text, because j only moves past it when
            // digits follow.
            if (k < n && strRtf[k] == '-')
                ++k;
            if (k < n && IsDigit(strRtf[k]))
            {
                while (k < n && IsDigit(strRtf[k]))
                    ++k;
                bHasParam = true;
                nParam = atoi(strRtf.substr(j, k - j).c_str());
                j = k;
            }
            if (j < n && strRtf[j] == ' ')
                ++j;
            i = j;
            // Only the first control word of a group, or the one after "\*", can name a
            // destination. The flag set here belongs to the group's state and is undone at its
            // '}'.
            if (bDestinationStart && IsSkippedDestination(strWord))
                m_state.bSkip = true;
            // \pn and \pntxta are skipped destinations too, so their text stays hidden while these
            // flags let ControlWord and AddText read the numbering from inside them.
            if (bDestinationStart && strWord == "pn")
                m_state.bNumbering = true;
            else if (bDestinationStart && strWord == "pntxta")
                m_state.bTextAfter = true;
            bDestinationStart = false;
            ControlWord(strWord, bHasParam, nParam);
            continue;
        }

        // A control symbol is the backslash plus one character.
        i += 2;
        bool bNameFollows = false;
        switch (d)
        {
        case '*':
            // An optional destination: none of them carries text we keep; its
            // name follows.
            m_state.bSkip = true;
            bNameFollows = true;
            break;
        case '\'':
            // \'hh adds one byte in the code page; when fewer than two characters remain, the
            // sequence is dropped.
            if (i + 2 <= n)
            {
                const std::string strHex = strRtf.substr(i, 2);
                i += 2;
                AddText((char)strtol(strHex.c_str(), nullptr, 16));
            }
            break;
        case '\\':
        case '{':
        case '}':
            AddText(d);
            break;
        case '~':
            AddText(' ');
            break;
        case '_':
            AddText('-');
            break;
        case '\r':
        case '\n':
            // "\" before a line end is a paragraph mark.
            if (!m_state.bSkip)
                EndParagraph();
            break;
        case '\t':
            AddText('\t');
            break;
        default:
            break; // optional hyphens, formulas and the like
        }
        // Only "\*" keeps the next control word eligible as a destination name; any other symbol
        // clears the flag.
        bDestinationStart = bDestinationStart && bNameFollows;
    }
    // Text after the last paragraph mark, or in a document whose group never closes, still becomes
    // a paragraph.
    EndParagraph();
    strMarkdown = m_strOut;
    return true;
}

void CRtfToMarkdown::ControlWord(const std::string& strWord, bool bHasParam, int nParam)
{
    // Formatting words apply even in skipped destinations, since they only change group state.
    // Numbering words are tested before the skip test because \pn is itself skipped. Every word
    // after that test acts only on shown text, and \cell becomes a tab while \row ends the
    // paragraph, so a table row comes out as one tab-separated paragraph.
    if (strWord == "b")
        m_state.bBold = !bHasParam || nParam != 0;
    else if (strWord == "i")
        m_state.bItalic = !bHasParam || nParam != 0;
    else if (strWord == "fs")
        m_state.nSize = bHasParam && nParam > 0 ? nParam : 24;
    else if (strWord == "plain")
    {
        // \plain resets character formatting only; bSkip and the numbering flags stay with the
        // group.
        m_state.bBold = false;
        m_state.bItalic = false;
        m_state.nSize = 24;
    }
    else if (strWord == "uc")
        m_state.nUnicodeSkip = bHasParam && nParam >= 0 ? nParam : 1;
    else if (strWord == "u")
    {
        if (bHasParam)
        {
            AddUnicode(nParam < 0 ? nParam + 65536 : nParam);
            // This is set after AddUnicode so that the converted character itself is not counted
            // as fallback.
            m_nPendingSkip = m_state.nUnicodeSkip;
        }
    }
    else if (m_state.bNumbering)
    {
        // RichEdit's paragraph numbering: bullets, or numbers from a start.
        if (strWord == "pnlvlblt")
            m_para.nList = listBullet;
        else if (strWord == "pnlvlbody")
            m_para.nList = listNumber;
        else if (strWord == "pnstart" && bHasParam)
            m_para.nStart = nParam;
    }
    else if (m_state.bSkip)
        return;
    else if (strWord == "pard")
        m_para = CParagraph{ 0, listNone, 1, '.' };
    else if (strWord == "li")
        m_para.nLeft = bHasParam ? nParam : 0;
    else if (strWord == "par" || strWord == "sect" || strWord == "page" || strWord == "row")
        EndParagraph();
    else if (strWord == "line")
        AddText('\n');
    else if (strWord == "tab" || strWord == "cell")
        AddText('\t');
    else if (strWord == "emdash")
        AddUnicode(0x2014);
    else if (strWord == "endash")
        AddUnicode(0x2013);
    else if (strWord == "lquote")
        AddUnicode(0x2018);
    else if (strWord == "rquote")
        AddUnicode(0x2019);
    else if (strWord == "ldblquote")
        AddUnicode(0x201C);
    else if (strWord == "rdblquote")
        AddUnicode(0x201D);
    else if (strWord == "bullet")
        AddUnicode(0x2022);
}

void CRtfToMarkdown::AddText(char c)
{
    if (m_nPendingSkip > 0)
    {
        --m_nPendingSkip;
        return;
    }
    // The delimiter in \pntxta is captured before the skip test, because that destination's text
    // is otherwise hidden.
    if (m_state.bTextAfter && (c == '.' || c == ')'))
        m_para.chAfter = c;
    if (m_state.bSkip)
        return;
    // Consecutive characters with the same bold, italic and size share a run, and any change
    // starts a new one, so "a{\b b}c" gives three runs.
    if (m_paragraph.empty() || m_paragraph.back().bBold != m_state.bBold ||
        m_paragraph.back().bItalic != m_state.bItalic || m_paragraph.back().nSize != m_state.nSize)
    {
        m_paragraph.push_back(CRun{ std::string(), m_state.bBold, m_state.bItalic, m_state.nSize });
    }
    m_paragraph.back().text += c;
}

void CRtfToMarkdown::AddUnicode(int nCode)
{
    if (m_state.bSkip)
        return;
    // The code is converted as a single UTF-16 unit. A character the code page cannot hold, or a
    // failed conversion, becomes '?'.
    const wchar_t wc = (wchar_t)nCode;
    char szOut[8] = {};
    BOOL bDefault = FALSE;
    const int nBytes = WideCharToMultiByte(m_nCodePage, 0, &wc, 1, szOut, sizeof(szOut), nullptr, &bDefault);
    // The pending fallback count is set aside while the converted bytes are added, so they are not
    // dropped as fallback, and is then put back.
    const int nPending = m_nPendingSkip;
    m_nPendingSkip = 0;
    if (nBytes <= 0 || bDefault)
    {
        AddText('?');
    }
    else
    {
        for (int i = 0; i < nBytes; ++i)
            AddText(szOut[i]);
    }
    m_nPendingSkip = nPending;
}

std::string CRtfToMarkdown::Escape(const std::string& strText, bool& bLineStart)
{
    // Backslash, '*' and '_' are escaped anywhere. At a line start, after blanks only, the block
    // characters and a leading number's '.' or ')' are escaped too, so "2. x" becomes "2\. x" and
    // "# y" becomes "\# y".
    std::string strOut;
    size_t nEscapeAt = std::string::npos; // the '.' or ')' of a number opening a line
    for (size_t i = 0; i < strText.size(); ++i)
    {
        const char c = strText[i];
        // A number is checked only at its first digit, while bLineStart still holds; the
        // delimiter's index is kept until the loop reaches it.
        if (bLineStart && IsDigit(c))
        {
            size_t j = i;
            while (j < strText.size() && IsDigit(strText[j]))
                ++j;
            if (j < strText.size() && (strText[j] == '.' || strText[j] == ')'))
                nEscapeAt = j;
        }
        if (c == '\\' || c == '*' || c == '_' || i == nEscapeAt || (bLineStart && IsBlockStart(c)))
            strOut += '\\';
        // A line break inside a paragraph becomes a backslash before CRLF, and the text after it
        // counts as a new line start.
        if (c == '\n')
        {
            strOut += "\\\r\n"; // a hard line break
            bLineStart = true;
        }
        else
        {
            strOut += c;
            // Up to three blanks may come before a block's mark.
            bLineStart = bLineStart && IsSpace(c);
        }
    }
    return strOut;
}

void CRtfToMarkdown::EndParagraph()
{
    std::vector<CRun> runs;
    // Swapping empties m_paragraph for the next paragraph, even when this one returns early.
    runs.swap(m_paragraph);

    // Drop leading and trailing white space of the paragraph.
    while (!runs.empty())
    {
        std::string& s = runs.front().text;
        size_t k = 0;
        while (k < s.size() && (IsSpace(s[k]) || s[k] == '\n'))
            ++k;
        s.erase(0, k);
        if (!s.empty())
            break;
        runs.erase(runs.begin());
    }
    while (!runs.empty())
    {
        std::string& s = runs.back().text;
        size_t k = s.size();
        while (k > 0 && (IsSpace(s[k - 1]) || s[k - 1] == '\n'))
            --k;
        s.resize(k);
        if (!s.empty())
            break;
        runs.pop_back();
    }
    // An empty paragraph leaves list state and separators untouched, so a list continues across
    // it.
    if (runs.empty())
        return; // Markdown has no empty paragraphs

    // The items of a list follow each other line by line; another list and
    // anything else stand apart, and anything else ends the lists.
    const bool bItem = m_para.nList != listNone;
    bool bNewList = false;
    std::string strMarker;
    if (bItem)
        strMarker = ListMarker(bNewList);
    else
        m_levels.clear();
    // A blank line parts blocks, but consecutive items of a list, nested ones included, are
    // written on adjacent lines unless a new outermost list starts.
    if (!m_strOut.empty() && !(bItem && m_bLastWasItem && !bNewList))
        m_strOut += "\r\n";
    m_bLastWasItem = bItem;

    // All bold at a heading size: a heading of the level of its smallest text.
    bool bHeading = true;
    int nMinSize = 0;
    for (const CRun& run : runs)
    {
        bool bBlank = true;
        for (char c : run.text)
        {
            if (!IsSpace(c))
                bBlank = false;
            // A line break rules out a heading, since an ATX heading is a single line.
            if (c == '\n')
                bHeading = false;
        }
        // Blank runs, such as spaces between bold words, need not be bold and do not count toward
        // the size.
        if (bBlank)
            continue;
        if (!run.bBold)
            bHeading = false;
        if (nMinSize == 0 || run.nSize < nMinSize)
            nMinSize = run.nSize;
    }
    int nLevel = 0;
    // List items never become headings.
    if (bHeading && !bItem)
    {
        // The first of the three heading sizes, taken in order, that the smallest text reaches
        // gives the level. Text below all three stays a paragraph with its bold kept.
        for (int k = 0; k < 3 && nLevel == 0; ++k)
        {
            if (nMinSize >= CMarkdownToRtf::kHeadingSize[k])
                nLevel = k + 1;
        }
    }
    if (nLevel > 0)
    {
        m_strOut.append((size_t)nLevel, '#');
        m_strOut += ' ';
        for (CRun& run : runs)
            run.bBold = false; // the heading says it
    }
    else if (bItem)
    {
        m_strOut += strMarker;
    }
    WriteRuns(runs);
    m_strOut += "\r\n";
}

// The level is nLeft/720 - 1, so \li720 gives 0 and \li1440 gives 1; anything under 720 is 0. It
// is clamped to one past the open lists, so \li2880 with no list open gives 0.
std::string CRtfToMarkdown::ListMarker(bool& bNewList)
{
    // The level from the left indent, at most one deeper than the list before.
    const int nIndentLevel = m_para.nLeft >= CMarkdownToRtf::kLevelIndent
                                 ? m_para.nLeft / CMarkdownToRtf::kLevelIndent - 1
                                 : 0;
    const size_t nLevel = std::min((size_t)nIndentLevel, m_levels.size());
    // Lists deeper than this item's level end here.
    if (m_levels.size() > nLevel + 1)
        m_levels.resize(nLevel + 1);
    // A nested marker is indented to its parent item's content column, the column Markdown
    // requires for content inside that item.
    const size_t nIndent = nLevel > 0 ? m_levels[nLevel - 1].nContent : 0;

    const bool bNumbered = m_para.nList == listNumber;
    // Bullets continue any bullet list at this level, while numbers continue only when the start
    // and delimiter match. Otherwise a new list replaces the level, starting at nStart.
    const bool bSameList = m_levels.size() == nLevel + 1 && m_levels[nLevel].bNumbered == bNumbered &&
                           (!bNumbered || (m_levels[nLevel].nStart == m_para.nStart &&
                                           m_levels[nLevel].chAfter == m_para.chAfter));
    // Only a new outermost list gets the blank line that parts it from what came before.
    bNewList = !bSameList && nLevel == 0;
    if (bSameList)
    {
        ++m_levels[nLevel].nNumber;
    }
    else
    {
        m_levels.resize(nLevel);
        m_levels.push_back(CListLevel{ 0, bNumbered, m_para.nStart, m_para.chAfter, m_para.nStart });
    }
    CListLevel& level = m_levels[nLevel];
    // A list starting at 3 with ')' writes "3) ", then "4) ". The content column is indent plus
    // marker length, so a bullet under "10. " is indented four spaces.
    const std::string strMarker = bNumbered ? std::to_string(level.nNumber) + level.chAfter + ' ' : "- ";
    level.nContent = nIndent + strMarker.size();
    return std::string(nIndent, ' ') + strMarker;
}

// Each run splits into leading blanks, core and trailing blanks, and only a non-empty core is
// wrapped: bold and italic together give "***". bLineStart carries across runs so that escaping
// follows where each line really begins.
void CRtfToMarkdown::WriteRuns(const std::vector<CRun>& runs)
{
    // The text after a heading's hashes or an item's marker is read as if it
    // opened the line.
    bool bLineStart = true;
    for (const CRun& run : runs)
    {
        // Emphasis markers must touch text: white space goes outside them.
        size_t nStart = 0;
        while (nStart < run.text.size() && (IsSpace(run.text[nStart]) || run.text[nStart] == '\n'))
            ++nStart;
        size_t nEnd = run.text.size();
        while (nEnd > nStart && (IsSpace(run.text[nEnd - 1]) || run.text[nEnd - 1] == '\n'))
            --nEnd;
        const std::string strCore = run.text.substr(nStart, nEnd - nStart);
        std::string strMarker;
        if (!strCore.empty())
        {
            if (run.bBold)
                strMarker += "**";
            if (run.bItalic)
                strMarker += "*";
        }
        m_strOut += Escape(run.text.substr(0, nStart), bLineStart);
        if (!strMarker.empty())
        {
            m_strOut += strMarker;
            // After an opening marker the line no longer starts with the text, so the core's first
            // characters need no block escape.
            bLineStart = false;
        }
        m_strOut += Escape(strCore, bLineStart);
        if (!strMarker.empty())
        {
            m_strOut += strMarker;
            bLineStart = false;
        }
        m_strOut += Escape(run.text.substr(nEnd), bLineStart);
    }
}
