// Markdown to RTF for the Markdown text converter. The blocks read, each of
// which keeps its lines apart from the next block's:
// - ATX headings ("#" to "###"; deeper levels count as "###") and setext
//   headings (a paragraph underlined with "=" or "-");
// - paragraphs separated by blank lines, with soft line breaks (a space) and
//   hard line breaks (a line ending in two spaces or a backslash);
// - bullet lists ("-", "+", "*") and ordered lists ("1." or "1)"), nested by
//   indentation, written as RichEdit's own bullets and numbers;
// - block quotes (">", nested), written indented;
// - fenced ("```", "~~~") and indented code blocks, line for line in Courier New;
// - thematic breaks ("---", "***", "___"), written as a centred "* * *".
// Inside paragraphs, headings and list items: emphasis with * or _, strong
// emphasis with ** or __, and backslash escapes. Text is 8-bit in the given
// code page. Quotes hold lists, lists do not hold quotes: a ">" inside a list
// item is text.
#pragma once

#include <string>
#include <vector>

class CMarkdownToRtf
{
public:
    // Font sizes in half-points: body text, code, and headings of levels 1
    // to 3. The RTF reader maps them back.
    static const int kBodySize = 22;
    static const int kCodeSize = 20;
    static const int kHeadingSize[3];
    // Indents in twips: each list level and each quote level indents by
    // kLevelIndent; a list item's bullet or number hangs kBulletHang to the
    // left of its text. Deeper levels than kMaxIndentLevels indent no further.
    static const int kLevelIndent = 720;
    static const int kBulletHang = 360;
    static const int kMaxIndentLevels = 12;

    explicit CMarkdownToRtf(unsigned int nCodePage);

    std::string Convert(const std::string& strMarkdown);

private:
    struct CLine
    {
        std::string text;
        bool bHardBreak; // ends in a hard line break
    };
    // An open list item: the column its content starts at (after quote
    // markers), its marker, and its number with the number its list began at.
    struct CItem
    {
        size_t nContent;
        bool bOrdered;
        char chMarker; // '-', '+' or '*'; '.' or ')' after a number
        long nNumber;
        long nStart;
    };
    enum ELeaf
    {
        leafNone,
        leafParagraph,
        leafFenced,
        leafIndented
    };

    static std::vector<std::string> SplitLines(const std::string& strText);
    static bool IsBlank(const std::string& strLine);
    // Level 1..3 and the heading text when the line is a heading, else 0.
    static int ParseHeading(const std::string& strLine, std::string& strText);

    void ProcessLine(const std::string& strLine);
    // The opening fence ends here when the line closes it.
    bool IsClosingFence(const std::string& strText) const;

    void AddParagraphLine(const std::string& strText);
    void CloseLeaf();
    // Closes the list items from index nKeep on.
    void CloseItems(size_t nKeep);
    void FlushParagraph();
    void FlushCode();
    // "\pard\plain" and the paragraph's spacing and indents, for a block at
    // nLevels list levels inside the open quotes.
    void StartParagraph(int nSpaceAfter, size_t nLevels, bool bHanging);
    void WriteHeading(int nLevel, const std::string& strText, size_t nLevels);
    void WriteRule(size_t nLevels);
    // Inline text with emphasis; in a heading, strong emphasis adds nothing
    // (the heading is bold already).
    void WriteInline(const std::string& strText, bool bHeading);
    void WriteChar(unsigned char c);

    // Emphasis delimiters: can the run of nLength delimiters at nPos open or close?
    static bool CanOpen(const std::string& s, size_t nPos, size_t nLength);
    static bool CanClose(const std::string& s, size_t nPos, size_t nLength);

    unsigned int m_nCodePage;
    std::string m_strOut;

    size_t m_nQuoteDepth;
    std::vector<CItem> m_items;

    ELeaf m_leaf;
    // The open paragraph: its lines, the list levels it lies in, and whether
    // it is the first paragraph of the innermost item (it carries the bullet).
    std::vector<CLine> m_paragraph;
    size_t m_nParaLevels;
    bool m_bItemFirst;
    CItem m_paraItem;
    // The open code block: its lines, the blank lines not yet known to be
    // inside it, the list levels it lies in and the column its lines start
    // at; a fence's character, length and indent.
    std::vector<std::string> m_code;
    size_t m_nPendingBlanks;
    size_t m_nCodeLevels;
    size_t m_nCodeColumn;
    char m_chFence;
    size_t m_nFenceLength;
    size_t m_nFenceIndent;
};
