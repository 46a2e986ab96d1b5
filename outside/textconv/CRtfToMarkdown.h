// RTF to Markdown for the Markdown text converter: paragraphs, line breaks,
// tabs, bold and italic; a paragraph set all in bold at a heading size (those
// the Markdown reader writes, or larger) becomes a heading; a bulleted or
// numbered paragraph (RichEdit's numbering, "\pn") becomes a list item,
// nested by its left indent. Everything else (fonts, colours, pictures,
// objects, tables) is dropped; text is 8-bit in the given code page,
// characters outside it become '?'. Text that Markdown would read as syntax
// at the start of a line is escaped.
#pragma once

#include <string>
#include <vector>

class CRtfToMarkdown
{
public:
    explicit CRtfToMarkdown(unsigned int nCodePage);

    // False when the text is not RTF (it must start with "{\rtf").
    bool Convert(const std::string& strRtf, std::string& strMarkdown);

private:
    struct CState
    {
        bool bBold;
        bool bItalic;
        int nSize;        // half-points
        bool bSkip;       // inside a destination whose text is not shown
        int nUnicodeSkip; // fallback characters after \u
        bool bNumbering;  // inside "\pn", the paragraph's numbering
        bool bTextAfter;  // inside its "\pntxta": the text after a number
    };
    // Paragraph properties, kept until "\pard".
    struct CParagraph
    {
        int nLeft;    // left indent, twips
        int nList;    // listNone, listBullet or listNumber
        int nStart;   // the number the list starts at
        char chAfter; // '.' or ')'
    };
    enum
    {
        listNone,
        listBullet,
        listNumber
    };
    // A list level being written: the column its items' text starts at, and
    // for numbers the list's start, delimiter and the last number written.
    struct CListLevel
    {
        size_t nContent;
        bool bNumbered;
        int nStart;
        char chAfter;
        int nNumber;
    };
    struct CRun
    {
        std::string text;
        bool bBold;
        bool bItalic;
        int nSize;
    };

    void ControlWord(const std::string& strWord, bool bHasParam, int nParam);
    void AddText(char c);
    void AddUnicode(int nCode);
    void EndParagraph();
    // Escapes what Markdown would read as syntax; bLineStart says whether the
    // text starts a line, and says afterwards whether its end does.
    static std::string Escape(const std::string& strText, bool& bLineStart);
    // The list marker of the paragraph ending now, with its indent; bNewList
    // says whether it begins another list at the outermost level.
    std::string ListMarker(bool& bNewList);
    void WriteRuns(const std::vector<CRun>& runs);

    // Groups nested deeper than this keep no state of their own.
    static const size_t kMaxKeptDepth = 1024;

    unsigned int m_nCodePage;
    CState m_state;
    std::vector<CState> m_stack;
    size_t m_nUnkeptDepth;
    int m_nPendingSkip; // fallback characters still to drop
    std::vector<CRun> m_paragraph;
    CParagraph m_para;
    std::vector<CListLevel> m_levels; // the lists being written, outermost first
    bool m_bLastWasItem;
    std::string m_strOut;
};
