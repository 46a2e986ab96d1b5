// The Markdown converter's two directions, without the DLL around them.
#include "outside/textconv/CMarkdownToRtf.h"
#include "outside/textconv/CRtfToMarkdown.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kHeader[] = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}"
                       "{\\f2\\fnil\\fcharset2 Symbol;}}\r\n\\viewkind4\\uc1\r\n";
const char kBody[] = "\\pard\\plain\\sa120\\f0\\fs22 ";

// The RTF of a Markdown text without the fixed header and the closing brace.
std::string RtfBody(const std::string& strMarkdown)
{
    CMarkdownToRtf converter(1252);
    const std::string strRtf = converter.Convert(strMarkdown);
    EXPECT_EQ(0u, strRtf.find(kHeader));
    EXPECT_GE(strRtf.size(), sizeof(kHeader) + 2);
    EXPECT_EQ("}\r\n", strRtf.substr(strRtf.size() - 3));
    return strRtf.substr(sizeof(kHeader) - 1, strRtf.size() - (sizeof(kHeader) - 1) - 3);
}

std::string Paragraph(const std::string& strInner)
{
    return kBody + strInner + "\\par\r\n";
}

// A paragraph at nLevels list or quote levels (720 twips each).
std::string Indented(int nLevels, const std::string& strInner)
{
    return "\\pard\\plain\\sa120\\li" + std::to_string(720 * nLevels) + "\\f0\\fs22 " + strInner + "\\par\r\n";
}

// A list item's first paragraph: the bullet or number as RichEdit writes them.
std::string Bullet(int nLevel, const std::string& strInner, int nQuotes = 0)
{
    return "\\pard\\plain\\sa60\\fi-360\\li" + std::to_string(720 * (nLevel + 1 + nQuotes)) +
           "\\f0\\fs22 {\\pntext\\f2\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'b7}}" + strInner +
           "\\par\r\n";
}

std::string Numbered(int nLevel, int nNumber, char chAfter, int nStart, const std::string& strInner)
{
    const std::string strAfter(1, chAfter);
    return "\\pard\\plain\\sa60\\fi-360\\li" + std::to_string(720 * (nLevel + 1)) + "\\f0\\fs22 {\\pntext\\f0 " +
           std::to_string(nNumber) + strAfter + "\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart" +
           std::to_string(nStart) + "\\pndec{\\pntxta" + strAfter + "}}" + strInner + "\\par\r\n";
}

// Code lines, each kept, in Courier New.
std::string Code(const std::string& strInner, int nLevels = 0)
{
    return std::string("\\pard\\plain\\sa120") + (nLevels ? "\\li" + std::to_string(720 * nLevels) : "") +
           "\\f1\\fs20 " + strInner + "\\par\r\n";
}

const char kRule[] = "\\pard\\plain\\sa120\\qc\\f0\\fs22 * * *\\par\r\n";

std::string ToMarkdown(const std::string& strRtf)
{
    CRtfToMarkdown converter(1252);
    std::string strMarkdown;
    EXPECT_TRUE(converter.Convert(strRtf, strMarkdown));
    return strMarkdown;
}

} // namespace

TEST(MarkdownToRtfTest, HeadingsUpToThreeLevels)
{
    EXPECT_EQ("\\pard\\plain\\sa120\\f0\\b\\fs36 One\\par\r\n"
              "\\pard\\plain\\sa120\\f0\\b\\fs32 Two\\par\r\n"
              "\\pard\\plain\\sa120\\f0\\b\\fs28 Three\\par\r\n"
              "\\pard\\plain\\sa120\\f0\\b\\fs28 Four\\par\r\n" +
                  Paragraph("#NoSpace ####### seven"),
              RtfBody("# One\n## Two ##\n   ### Three\n#### Four\n#NoSpace\n####### seven\n"));
    // A heading ends the paragraph before it.
    EXPECT_EQ(Paragraph("text") + "\\pard\\plain\\sa120\\f0\\b\\fs36 Head\\par\r\n" + Paragraph("more"),
              RtfBody("text\n# Head\nmore"));
}

TEST(MarkdownToRtfTest, SetextHeadings)
{
    EXPECT_EQ("\\pard\\plain\\sa120\\f0\\b\\fs36 Big title\\par\r\n"
              "\\pard\\plain\\sa120\\f0\\b\\fs32 Smaller\\par\r\n" +
                  Paragraph("text"),
              RtfBody("Big\ntitle\n=====\nSmaller\n-\n\ntext\n"));
    // Without a paragraph above, "---" is a break and "===" text.
    EXPECT_EQ(kRule + Paragraph("==="), RtfBody("---\n===\n"));
}

TEST(MarkdownToRtfTest, ParagraphsAndLineBreaks)
{
    const std::string strExpected = Paragraph("line one line two") + Paragraph("next");
    EXPECT_EQ(strExpected, RtfBody("line one\nline two\n\n\nnext\n"));
    EXPECT_EQ(strExpected, RtfBody("line one\r\nline two\r\n\r\n  \t\r\nnext"));
    EXPECT_EQ(strExpected, RtfBody("  line one\rline two\r\rnext\r"));
    // Two trailing spaces or a backslash break the line; "\\" at the end is text.
    EXPECT_EQ(Paragraph("a\\line b\\line c\\\\ d"), RtfBody("a  \nb\\\nc\\\\\nd"));
    EXPECT_EQ("", RtfBody(""));
}

TEST(MarkdownToRtfTest, Emphasis)
{
    EXPECT_EQ(Paragraph("\\i a\\i0  \\i b\\i0  \\b c\\b0  \\b d\\b0  \\b \\i e\\b0 \\i0 "),
              RtfBody("*a* _b_ **c** __d__ ***e***"));
    // Emphasis may span a soft line break.
    EXPECT_EQ(Paragraph("\\b two lines\\b0 "), RtfBody("**two\nlines**"));
    // Underscores inside words, lone or unmatched delimiters are text.
    EXPECT_EQ(Paragraph("snake_case_name a * b *open __never"), RtfBody("snake_case_name a * b *open __never"));
    EXPECT_EQ(Paragraph("trailing_under_ 2\\i 3\\i0 4"), RtfBody("trailing_under_ 2*3*4"));
    // In a heading, strong emphasis adds nothing; italics stay.
    EXPECT_EQ("\\pard\\plain\\sa120\\f0\\b\\fs32 A big \\i deal\\i0 \\par\r\n", RtfBody("## A **big** *deal*"));
}

TEST(MarkdownToRtfTest, ListItemsKeepTheirLines)
{
    // Each item is a paragraph of its own, with RichEdit's bullet.
    EXPECT_EQ(Bullet(0, "item one") + Bullet(0, "item two"), RtfBody("- item one\n- item two\n"));
    EXPECT_EQ(Bullet(0, "plus") + Bullet(0, "star \\i it\\i0 ") + Bullet(0, "dash"),
              RtfBody("+ plus\n+ star *it*\n\n- dash"));
    // Lines of an item, indented or not, go on the item; hard breaks stay.
    EXPECT_EQ(Bullet(0, "one more words\\line broken") + Bullet(0, "two"),
              RtfBody("- one\n  more\nwords  \n  broken\n- two\n"));
    // A blank line and indented text: a second paragraph of the item.
    EXPECT_EQ(Bullet(0, "one") + Indented(1, "second paragraph") + Bullet(0, "two"),
              RtfBody("- one\n\n  second paragraph\n- two\n"));
    // Nested by indentation; back out again.
    EXPECT_EQ(Bullet(0, "fruit") + Bullet(1, "apple") + Bullet(2, "green") + Bullet(1, "pear") + Bullet(0, "bread"),
              RtfBody("- fruit\n  - apple\n     * green\n  - pear\n- bread\n"));
    // A list breaks into a paragraph; unindented text after a blank line ends it.
    EXPECT_EQ(Paragraph("Shopping:") + Bullet(0, "milk") + Bullet(0, "eggs") + Paragraph("Done."),
              RtfBody("Shopping:\n- milk\n- eggs\n\nDone.\n"));
    // An empty item is a bullet of its own.
    EXPECT_EQ(Bullet(0, "") + Bullet(0, "b"), RtfBody("-\n- b"));
}

TEST(MarkdownToRtfTest, OrderedListsCountOn)
{
    EXPECT_EQ(Numbered(0, 1, '.', 1, "one") + Numbered(0, 2, '.', 1, "two") + Numbered(0, 3, '.', 1, "three"),
              RtfBody("1. one\n2. two\n7. three\n"));
    // Another start, another delimiter: another list.
    EXPECT_EQ(Numbered(0, 3, ')', 3, "three") + Numbered(0, 4, ')', 3, "four") + Numbered(0, 10, '.', 10, "ten"),
              RtfBody("3) three\n4) four\n10. ten\n"));
    // Nested under a number, and bullets under numbers.
    EXPECT_EQ(Numbered(0, 1, '.', 1, "first") + Bullet(1, "detail") + Numbered(0, 2, '.', 1, "second"),
              RtfBody("1. first\n   - detail\n2. second\n"));
    // Only a list from 1 breaks into a paragraph: a year stays text.
    EXPECT_EQ(Paragraph("In the year 2024. it rained"), RtfBody("In the year\n2024. it rained\n"));
    EXPECT_EQ(Paragraph("Steps:") + Numbered(0, 1, '.', 1, "go"), RtfBody("Steps:\n1. go\n"));
    // Numbers of more than nine digits are text.
    EXPECT_EQ(Paragraph("1234567890. big"), RtfBody("1234567890. big\n"));
}

TEST(MarkdownToRtfTest, BlockQuotes)
{
    EXPECT_EQ(Indented(1, "quoted and on") + Indented(1, "second") + Indented(2, "deeper") + Paragraph("out"),
              RtfBody("> quoted\n> and on\n>\n> second\n> > deeper\n\nout\n"));
    EXPECT_EQ(Bullet(0, "in a quote", 1) + Bullet(0, "next", 1), RtfBody(">- in a quote\n> - next\n"));
    // A heading in a quote.
    EXPECT_EQ("\\pard\\plain\\sa120\\li720\\f0\\b\\fs32 Quoted head\\par\r\n", RtfBody("> ## Quoted head"));
}

TEST(MarkdownToRtfTest, CodeBlocksKeepEveryLine)
{
    // Fenced: verbatim, no emphasis, RTF specials escaped, blank lines kept.
    EXPECT_EQ(Paragraph("before") + Code("int *p = a_b_c;\\line \\line   \\{ return *p; \\}\\line \\\\n") +
                  Paragraph("after"),
              RtfBody("before\n```cpp\nint *p = a_b_c;\n\n  { return *p; }\n\\n\n```\nafter\n"));
    // Tildes; a shorter fence does not close a longer one.
    EXPECT_EQ(Code("~~~\\line # not a heading"), RtfBody("~~~~\n~~~\n# not a heading\n~~~~~\n"));
    // A fence never closed runs to the end.
    EXPECT_EQ(Code("a\\line - b"), RtfBody("```\na\n- b\n"));
    // A fence in a quote ends with the quote.
    EXPECT_EQ(Code("x", 1) + Paragraph("y"), RtfBody("> ```\n> x\ny\n"));
    // Indented: four columns (a tab is four); blank lines inside kept, after it dropped.
    EXPECT_EQ(Code("one\\line \\line   two\\line three") + Paragraph("text"),
              RtfBody("    one\n\n      two\n\tthree\n\n\ntext\n"));
    // Indented lines go on a paragraph instead.
    EXPECT_EQ(Paragraph("para more"), RtfBody("para\n    more\n"));
    // Code in a list item.
    EXPECT_EQ(Bullet(0, "item") + Code("code", 1), RtfBody("- item\n\n      code\n"));
}

TEST(MarkdownToRtfTest, ThematicBreaks)
{
    EXPECT_EQ(Paragraph("a") + kRule + Paragraph("b") + kRule + kRule + Bullet(0, "c"),
              RtfBody("a\n\n***\nb\n\n- - -\n_ _ _\n- c\n"));
}

TEST(MarkdownToRtfTest, EveryBlockKeepsItsLines)
{
    // One document with every block kind read: each line's text ends up in
    // a paragraph or line of its own, in order.
    const char* const lines[] = { "# Heading", "Setext", "===", "Para line", "", "- bullet one", "- bullet two",
                                  "1. number one", "2. number two", "> quote one", ">", "> quote two", "",
                                  "```", "code one", "code two", "```", "", "    indented one",
                                  "    indented two", "", "---", "last" };
    std::string strMarkdown;
    for (const char* pszLine : lines)
        strMarkdown += std::string(pszLine) + "\r\n";
    const std::string strRtf = RtfBody(strMarkdown);
    const char* const expected[] = { "Heading\\par", "Setext\\par", "Para line\\par", "}bullet one\\par",
                                     "}bullet two\\par", "}number one\\par", "}number two\\par", " quote one\\par",
                                     " quote two\\par", " code one\\line code two\\par",
                                     " indented one\\line indented two\\par", " * * *\\par", " last\\par" };
    size_t nPos = 0;
    for (const char* pszExpected : expected)
    {
        const size_t nFound = strRtf.find(pszExpected, nPos);
        ASSERT_NE(std::string::npos, nFound) << pszExpected << " after " << nPos << " in\n" << strRtf;
        nPos = nFound + strlen(pszExpected);
    }
    // 13 blocks, each its own paragraph.
    size_t nParagraphs = 0;
    for (size_t n = strRtf.find("\\par\r\n"); n != std::string::npos; n = strRtf.find("\\par\r\n", n + 1))
        ++nParagraphs;
    EXPECT_EQ(13u, nParagraphs) << strRtf;
}

TEST(MarkdownToRtfTest, EscapesAndSpecialCharacters)
{
    EXPECT_EQ(Paragraph("*not* # \\\\ \\{braces\\} _x_"), RtfBody("\\*not\\* \\# \\\\ {braces} \\_x\\_"));
    EXPECT_EQ(Paragraph("caf\\'e9\\tab x\\'80"), RtfBody("caf\xe9\tx\x80"));
    // Control characters other than tabs are dropped.
    EXPECT_EQ(Paragraph("ab"), RtfBody(std::string("a\x01\x7f" "b")));
}

TEST(RtfToMarkdownTest, RoundTripsItsOwnOutput)
{
    const char* const texts[] = {
        "# Title\r\n\r\nSome *emphasis* and **strong** text.\r\n",
        "## Second\r\n\r\n### Third *part*\r\n",
        "a\\\r\nb\\\r\nc\r\n",
        "Tabs\tstay\there.\r\n\r\nEscapes: \\* \\_ \\\\ {} caf\xe9\r\n",
        "\\# not a heading\r\n\r\n***both*** then **bold** and *it*\r\n",
    };
    for (const char* pszText : texts)
    {
        CMarkdownToRtf toRtf(1252);
        EXPECT_EQ(pszText, ToMarkdown(toRtf.Convert(pszText))) << pszText;
    }
}

TEST(RtfToMarkdownTest, ListsRoundTrip)
{
    const char* const texts[] = {
        "- item one\r\n- item two\r\n",
        "Shopping:\r\n\r\n- milk\r\n- eggs\r\n\r\nDone.\r\n",
        "- fruit\r\n  - apple\r\n    - green\r\n  - pear\r\n- bread\r\n",
        "1. one\r\n2. two\r\n   - detail\r\n3. *three*\r\n",
        "3) three\r\n4) four\r\n\r\n10. ten\r\n11. eleven\r\n\r\n- bullets\r\n",
        "- line\\\r\nbroken - not a bullet\r\n",
    };
    for (const char* pszText : texts)
    {
        CMarkdownToRtf toRtf(1252);
        EXPECT_EQ(pszText, ToMarkdown(toRtf.Convert(pszText))) << pszText;
    }
}

TEST(RtfToMarkdownTest, ReadsRichEditBulletsAndNumbers)
{
    // As RichEdit writes them: the numbering once, the next paragraphs keep it.
    const std::string strRtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-720\\li720\\f0 one\\par\r\n"
        "{\\pntext\\f1\\'B7\\tab}two\\par\r\n"
        "\\pard{\\pntext\\f0 5)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart5\\pndec{\\pntxta)}}\\fi-720\\li720 five\\par\r\n"
        "{\\pntext\\f0 6)\\tab}six\\par\r\n"
        "\\pard plain\\par\r\n}";
    EXPECT_EQ("- one\r\n- two\r\n\r\n5) five\r\n6) six\r\n\r\nplain\r\n", ToMarkdown(strRtf));
}

TEST(RtfToMarkdownTest, TextThatLooksLikeABlockIsEscaped)
{
    // Paragraphs whose text Markdown would read as a block come back as the
    // same paragraphs.
    const std::string strRtf = "{\\rtf1 - dash\\par + plus\\par > gt\\par 2024. year\\par 3) three\\par"
                               " ```fence\\par ~~~\\par a\\line ===\\line   # b\\par}";
    const std::string strMarkdown = ToMarkdown(strRtf);
    EXPECT_EQ("\\- dash\r\n\r\n\\+ plus\r\n\r\n\\> gt\r\n\r\n2024\\. year\r\n\r\n3\\) three\r\n\r\n"
              "\\```fence\r\n\r\n\\~~~\r\n\r\na\\\r\n\\===\\\r\n  \\# b\r\n",
              strMarkdown);
    // Read back, the same paragraphs (blanks opening a line are not kept).
    CMarkdownToRtf toRtf(1252);
    std::string strExpected = strMarkdown;
    strExpected.replace(strExpected.find("  \\# b"), 2, "");
    EXPECT_EQ(strExpected, ToMarkdown(toRtf.Convert(strMarkdown)));
}

TEST(RtfToMarkdownTest, ReadsRichEditStyleRtf)
{
    const std::string strRtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fmodern Courier New;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1 \r\n"
        "\\pard\\b\\f0\\fs36 Title\\par\r\n"
        "\\b0\\fs22 Plain \\i it\\i0 , \\b bold \\b0 end.\\par\r\n"
        "\\par\r\n"
        "\\b\\fs24 Bold at body size\\b0\\par\r\n"
        "{\\pict\\wmetafile8 0102030405}\\par\r\n"
        "}\r\n";
    EXPECT_EQ("# Title\r\n\r\nPlain *it*, **bold** end.\r\n\r\n**Bold at body size**\r\n", ToMarkdown(strRtf));
}

TEST(RtfToMarkdownTest, CharactersAndEscapes)
{
    // \u with its fallback character; outside the code page gives '?'.
    EXPECT_EQ("caf\xe9s \x80x?\r\n", ToMarkdown("{\\rtf1 caf\\u233?s \\u8364?x\\u20013?}"));
    EXPECT_EQ("a\xe9\xe8 b\r\n", ToMarkdown("{\\rtf1\\uc2 a\\u233xy\\'e8 b}"));
    EXPECT_EQ("\\\\ {} \\* \\_ 1#\r\n\r\n\\#2\r\n", ToMarkdown("{\\rtf1 \\\\ \\{\\} * _ 1#\\par #2}"));
    EXPECT_EQ("a\\\r\n\\#b\r\n", ToMarkdown("{\\rtf1 a\\line #b\\par}"));
    EXPECT_EQ("x\ty \x93q\x94\r\n", ToMarkdown("{\\rtf1 x\\tab y \\ldblquote q\\rdblquote}"));
}

TEST(RtfToMarkdownTest, DeepNestingIsReadWithoutHarm)
{
    // Far deeper than any editor writes: the text comes out, the formatting
    // of the groups that keep their state too.
    for (int nDepth : { 600, 100000 })
    {
        std::string strRtf = "{\\rtf1 top ";
        for (int i = 1; i < nDepth; ++i)
            strRtf += "{";
        strRtf += "\\b deep" + std::string((size_t)nDepth - 1, '}') + " end\\par}";
        EXPECT_EQ("top **deep** end\r\n", ToMarkdown(strRtf)) << nDepth;
    }
    // Unbalanced the other way: the document ends at its own brace.
    EXPECT_EQ("a\r\n", ToMarkdown("{\\rtf1 a}}}}} b"));
}

TEST(RtfToMarkdownTest, RefusesWhatIsNotRtf)
{
    CRtfToMarkdown converter(1252);
    std::string strMarkdown = "left over";
    EXPECT_FALSE(converter.Convert("# Markdown", strMarkdown));
    EXPECT_TRUE(strMarkdown.empty());
    EXPECT_FALSE(converter.Convert("", strMarkdown));
    // Unbalanced or cut RTF still gives what was readable.
    EXPECT_TRUE(converter.Convert("{\\rtf1 cut here", strMarkdown));
    EXPECT_EQ("cut here\r\n", strMarkdown);
}
