// The note view: loading and storing the node's RTF (and what happens when
// either fails), the default font of new notes, the formatting commands and
// the paragraph dialog, find and replace, links, the options broadcast, and
// commands reaching the view once it is the active one.
#include "NotebookWindowSupport.h"

#include "app/CParagraphDlg.h"
#include "app/res/ParagraphDlgRes.h"
#include "app/res/Resource.h"

#include "core/CQlcNode.h"
#include "core/CQlcNodeData.h"
#include "core/CRtfNestingGuard.h"

#include "framework/docview/CDocTemplate.h"
#include "framework/ui/CFindReplaceDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Its plain text is "alpha Beta alpha beta gamma", so the offsets the tests use are alpha at 0 and
// 11, "Beta" at 6, "beta" at 17 and "gamma" at 22. Each word ends one character before the next
// word starts.
const char kNoteRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 alpha Beta alpha beta gamma\\par}";

// A notebook document whose work file can be made unwritable, as a full or
// failing disk would make it.
class CBreakableDoc : public CQuillcrestDoc
{
    // Runtime class creation lets the document template build this type once its m_pDocClass
    // points at it, as the failed-save test does.
    DECLARE_DYNCREATE(CBreakableDoc)
public:
    // Keeps the real work handle in m_hSpare and puts in its place a handle opened with
    // GENERIC_READ only. Every later write through the work handle then fails. OPEN_ALWAYS creates
    // the named file when it is absent.
    void BreakWorkFile(LPCSTR lpszReadOnlyFile)
    {
        m_hSpare = m_hWorkFile.Release();
        m_hWorkFile.Reset(::CreateFileA(lpszReadOnlyFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, 0, nullptr));
    }
    // Puts the kept handle back and marks the document as no longer broken. It does nothing when
    // BreakWorkFile was not called or the file was already mended, so calling it twice is
    // harmless.
    void MendWorkFile()
    {
        if (m_hSpare == INVALID_HANDLE_VALUE)
            return;
        m_hWorkFile.Reset(m_hSpare);
        m_hSpare = INVALID_HANDLE_VALUE;
    }
    // Mending on destruction means the document goes away holding its own work file handle, even
    // when a test stops before mending it.
    ~CBreakableDoc() override { MendWorkFile(); }

private:
    // INVALID_HANDLE_VALUE here means the work file is not broken; any other value is the real
    // handle taken out by BreakWorkFile.
    HANDLE m_hSpare = INVALID_HANDLE_VALUE;
};

IMPLEMENT_DYNCREATE(CBreakableDoc, CQuillcrestDoc)

// What the shell was asked to open.
std::string s_opened;
// Records the verb and file as "verb file" in s_opened and opens nothing. It returns 42, which is
// above 32, the value ShellExecute callers read as success.
HINSTANCE WINAPI RecordShellExecute(HWND, LPCSTR lpszVerb, LPCSTR lpszFile, LPCSTR, LPCSTR, INT)
{
    s_opened = std::string(lpszVerb) + " " + lpszFile;
    return (HINSTANCE)42;
}

// Holds the note frame and view that OpenWithNote found, so the helpers and tests can reach the
// rich edit control directly.
class RichTextViewTest : public NotebookWindowTest
{
protected:
    // Opens a notebook with the notes and shows the first one.
    CQuillcrestDoc* OpenWithNote(LPCSTR lpszRtf, LPCSTR lpszName = "test.qlc")
    {
        // Two notes are built so a test can show "Other" to move away from "Note", which is what
        // makes the view store or refuse to store the note. Any failure returns nullptr so tests
        // can stop with ASSERT_NE.
        CNotebookBuilder builder;
        builder.Note("Note", 0, lpszRtf);
        builder.Note("Other", 0, "{\\rtf1 other\\par}");
        CQuillcrestDoc* pDoc = OpenBuilt(builder, lpszName);
        if (pDoc == nullptr)
            return nullptr;
        m_dwNote = NodeIdByName(pDoc, "Note");
        m_dwOther = NodeIdByName(pDoc, "Other");
        m_pFrame = FrameOf(pDoc);
        // DisplayNode with TRUE shows the note in the frame's rich edit view; if that fails there
        // is no view to test.
        if (!m_pFrame->DisplayNode(TRUE, m_dwNote))
            return nullptr;
        m_pView = m_pFrame->GetRichEditView();
        return m_pView ? pDoc : nullptr;
    }
    // Every helper below acts on the current m_pView, so tests that reopen or switch notes must
    // set m_pView again first.
    CRichEditCtrl& Ctrl() { return m_pView->GetRichEditCtrl(); }
    void Command(UINT nID) { m_pView->SendMessage(WM_COMMAND, nID); }
    // Moves the selection to [nStart, nEnd) as a side effect. dwMask says which attributes are the
    // same across the whole range, so tests check a mask bit together with its effect bit.
    CHARFORMAT2A FormatOf(long nStart, long nEnd)
    {
        Ctrl().SetSel(nStart, nEnd);
        CHARFORMAT2A cf = {};
        Ctrl().GetSelectionCharFormat(cf);
        return cf;
    }
    // Collapses the selection to one point, so the format read is that of the paragraph holding
    // nChar. The selection is left there afterwards.
    PARAFORMAT2 ParaOf(long nChar)
    {
        Ctrl().SetSel(nChar, nChar);
        PARAFORMAT2 pf = {};
        Ctrl().GetParaFormat(pf);
        return pf;
    }

    // Node ids of the two notes, found by name after the notebook opens; zero until OpenWithNote
    // succeeds.
    DWORD m_dwNote = 0;
    DWORD m_dwOther = 0;
    CChildFrame* m_pFrame = nullptr;
    CQlcRichEditViewEx* m_pView = nullptr;
};

} // namespace

// Loading a note must not count as an edit. The control's modify flag, its undo stack, the
// document's flag and the Undo command state must all be clear.
TEST_F(RichTextViewTest, ANoteLoadsUnmodifiedWithNothingToUndo)
{
    CQuillcrestDoc* pDoc = OpenWithNote(kNoteRtf);
    ASSERT_NE(nullptr, pDoc);
    // The first 27 characters are compared because PlainText also holds the paragraph mark that
    // ends the note.
    EXPECT_EQ("alpha Beta alpha beta gamma", PlainText(Ctrl()).substr(0, 27));
    EXPECT_FALSE(Ctrl().GetModify());
    EXPECT_FALSE(Ctrl().CanUndo());
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_EQ(0, QueryCommand(m_pView, ID_EDIT_UNDO).nEnabled);
}

// Showing another note after leaving this one untouched must not write it. The note's data
// location and the work file size stay as they were, and the document stays unmodified.
TEST_F(RichTextViewTest, AnUneditedNoteIsNotWrittenBack)
{
    CQuillcrestDoc* pDoc = OpenWithNote(kNoteRtf);
    ASSERT_NE(nullptr, pDoc);
    QLCDATALOC before = {};
    pDoc->Data_GetDataLoc(m_dwNote, before);
    // Measured before the switch so that any write of the note to the work file would show up as a
    // larger size afterwards.
    const LONGLONG llWorkBefore = [&] {
        LARGE_INTEGER li = {};
        ::GetFileSizeEx(pDoc->Data_GetWorkHandle(), &li);
        return li.QuadPart;
    }();
    // Moving away is what would store the note if the view thought it was edited.
    ASSERT_TRUE(m_pFrame->DisplayNode(TRUE, m_dwOther));
    QLCDATALOC after = {};
    pDoc->Data_GetDataLoc(m_dwNote, after);
    EXPECT_EQ(before.bInWorkFile, after.bInWorkFile);
    EXPECT_EQ(before.dwOffset, after.dwOffset);
    LARGE_INTEGER li = {};
    ::GetFileSizeEx(pDoc->Data_GetWorkHandle(), &li);
    EXPECT_EQ(llWorkBefore, li.QuadPart);
    EXPECT_FALSE(pDoc->IsModified());
}

// The note is edited, one range is made bold, the notebook is saved from the frame's menu and
// reopened from disk. Text and formatting must both come back.
TEST_F(RichTextViewTest, AnEditedNoteSurvivesSavingAndReopeningWithItsBoldRange)
{
    const CString strPath = Path("edited.qlc");
    {
        CQuillcrestDoc* pDoc = OpenWithNote(kNoteRtf, "edited.qlc");
        ASSERT_NE(nullptr, pDoc);
        Ctrl().SetSel(0, 0);
        // Inserts 23 characters at the start, so "Bold words" takes 0 to 10 and "then" starts at
        // 11.
        Ctrl().ReplaceSel("Bold words then plain. ", TRUE);
        Ctrl().SetSel(0, 10);
        Command(ID_CHAR_BOLD);
        // The document becomes modified only through the control's own modify flag; nothing else
        // marked it.
        EXPECT_TRUE(pDoc->IsModified()); // through the editor's flag
        // File > Save from the window's menu: the note goes in first.
        m_pFrame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_TRUE(TakeMessages().empty());
        EXPECT_FALSE(pDoc->IsModified());
        EXPECT_FALSE(Ctrl().GetModify());
        // Closing the document means the reopened notebook is read from disk and not from the open
        // one.
        pDoc->OnCloseDocument();
    }
    CQuillcrestDoc* pDoc = Open(strPath);
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, NodeIdByName(pDoc, "Note")));
    // The old view was destroyed with its document, so m_pView must point at the new frame's view
    // before Ctrl() is used.
    m_pView = pFrame->GetRichEditView();
    ASSERT_NE(nullptr, m_pView);
    EXPECT_EQ(0u, PlainText(Ctrl()).find("Bold words then plain. alpha Beta"));
    const CHARFORMAT2A bold = FormatOf(0, 10);
    EXPECT_TRUE((bold.dwMask & CFM_BOLD) && (bold.dwEffects & CFE_BOLD));
    // Offsets 11 to 20 are "then plai", text after the bold range. Its bold mask must be set with
    // the effect clear, meaning not bold throughout.
    const CHARFORMAT2A plain = FormatOf(11, 20);
    EXPECT_TRUE((plain.dwMask & CFM_BOLD) && !(plain.dwEffects & CFE_BOLD));
}

TEST_F(RichTextViewTest, ANewNoteStartsInTheDefaultFontAndStoresNothingUntilTyped)
{
    // The default font comes from the settings at the time the note is shown: 14 points is 280
    // twips in yHeight, since a point is 20 twips.
    app.m_settings.m_strDefaultFontName = "Courier New";
    app.m_settings.m_nDefaultFontSize = 14;
    CNotebookBuilder builder;
    // A note built with no RTF has no stored data, which is what "stores nothing until typed" is
    // checked against.
    builder.Note("Empty");
    builder.Note("Other", 0, "{\\rtf1 other\\par}");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    const DWORD dwEmpty = NodeIdByName(pDoc, "Empty");
    CChildFrame* pFrame = FrameOf(pDoc);
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, dwEmpty));
    m_pView = pFrame->GetRichEditView();
    ASSERT_NE(nullptr, m_pView);
    EXPECT_FALSE(Ctrl().GetModify());
    EXPECT_FALSE(Ctrl().CanUndo());

    // Leaving it untouched stores nothing.
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, NodeIdByName(pDoc, "Other")));
    // An empty note left untouched must still have no data after the view moves on.
    EXPECT_FALSE(CQlcNode(pDoc, dwEmpty).HasData());
    EXPECT_FALSE(pDoc->IsModified());

    ASSERT_TRUE(pFrame->DisplayNode(TRUE, dwEmpty));
    m_pView = pFrame->GetRichEditView();
    // Typing into the empty note uses the default font for the new text, not the control's own
    // default.
    Ctrl().ReplaceSel("typed", TRUE);
    const CHARFORMAT2A cf = FormatOf(0, 5);
    EXPECT_STREQ("Courier New", cf.szFaceName);
    EXPECT_EQ(14 * 20, cf.yHeight);
    EXPECT_TRUE((cf.dwMask & CFM_BOLD) && !(cf.dwEffects & CFE_BOLD));
}

TEST_F(RichTextViewTest, ALongNoteLoadsWhole)
{
    // The note is 2000 paragraphs of 61 digits plus a paragraph mark, 124000 characters in all,
    // before "END".
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
    // Many short paragraphs: one long line is slow to lay out.
    for (int i = 0; i < 2000; i++)
        rtf += "0123456789012345678901234567890123456789012345678901234567890\\par ";
    rtf += "END\\par}";
    CQuillcrestDoc* pDoc = OpenWithNote(rtf.c_str());
    ASSERT_NE(nullptr, pDoc);
    // The note must load completely rather than stop partway through.
    EXPECT_GE(Ctrl().GetTextLengthEx(), 2000 * 62);
    // "890" ends the last digit line and "\r" is its paragraph mark, so finding "890\rEND" shows
    // the tail was loaded.
    EXPECT_NE(std::string::npos, PlainText(Ctrl()).find("890\rEND"));
    // The text limit must be at least the note's length. A rich edit control's default limit of
    // 32767 characters would let it take only part of the note.
    EXPECT_GE(Ctrl().GetLimitText(), 2000 * 62);
    EXPECT_FALSE(Ctrl().GetModify());
}

TEST_F(RichTextViewTest, ANoteNestedAsDeepAsTheControlTakesLoadsAndOneLevelMoreIsRefused)
{
    // The deepest nesting the control takes without harm, formatting
    // changing at each level: shown whole.
    const auto nested = [](int nDepth) {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 top ";
        for (int i = 1; i < nDepth; ++i)
            rtf += (i % 2) ? "{\\b " : "{\\i ";
        rtf += "DEEP";
        return rtf + std::string((size_t)nDepth - 1, '}') + " end\\par}";
    };
    CQuillcrestDoc* pDoc = OpenWithNote(nested(CRtfNestingGuard::kMaxDepth).c_str());
    ASSERT_NE(nullptr, pDoc);
    // "top " is 0 to 4, "DEEP" 4 to 8 and "end" 9 to 12. DEEP is inside the first, bold group, so
    // it is bold, and "end" follows every closing brace, so it is not.
    EXPECT_EQ("top DEEP end", PlainText(Ctrl()).substr(0, 12));
    EXPECT_TRUE(FormatOf(4, 8).dwEffects & CFE_BOLD);
    EXPECT_FALSE(FormatOf(9, 12).dwEffects & CFE_BOLD);
    EXPECT_FALSE(Ctrl().GetModify());
    EXPECT_TRUE(TakeMessages().empty());

    // One level more: not loaded, and nothing of it can be saved over it.
    const std::string deeper = nested(CRtfNestingGuard::kMaxDepth + 1);
    DWORD dwDeeper = 0;
    {
        CQlcNode node;
        ASSERT_TRUE(node.Create(pDoc, QLC_NODE_NOTE, "Deeper", 0));
        dwDeeper = node.GetId();
        CQlcNodeData* pData = node.GetDataForWrite(TRUE);
        ASSERT_NE(nullptr, pData);
        pData->Put((const BYTE*)deeper.data(), (UINT)deeper.size());
        ASSERT_TRUE(pData->Flush());
    }
    // Showing the too-deep note fails with one warning and leaves the frame with no rich edit
    // view.
    EXPECT_FALSE(m_pFrame->DisplayNode(TRUE, dwDeeper));
    EXPECT_EQ((std::vector<std::string>{ "Warning: Could not load node data." }), TakeMessages());
    EXPECT_EQ(nullptr, m_pFrame->GetRichEditView());
    // The stored bytes are unchanged, so nothing from the failed load was written back over them.
    EXPECT_EQ(deeper, ReadPayload(pDoc, dwDeeper));
}

TEST_F(RichTextViewTest, ANoteWithAParagraphTooLongToWrapInTimeIsShownUnwrapped)
{
    // Wine's control lays a paragraph out again for each of its lines: a
    // long paragraph wrapped to the window took minutes and gigabytes.
    app.m_settings.m_nWordWrap = 1;
    // Repeats "word0 " to "word9 " (six characters each) and cuts the result to exactly lChars
    // characters, giving a paragraph of a known length with spaces to wrap at.
    const auto paragraph = [](long lChars) {
        std::string text;
        for (int i = 0; (long)text.size() < lChars; ++i)
            text += "word" + std::to_string(i % 10) + " ";
        return text.substr(0, (size_t)lChars);
    };
    const std::string strLong = paragraph(20000);
    const std::string strRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + strLong + "\\par short\\par}";
    CQuillcrestDoc* pDoc = OpenWithNote(strRtf.c_str());
    ASSERT_NE(nullptr, pDoc);
    // Whether the view wraps this note depends on WrapsLongParagraphsSlowly. When that is true the
    // 20000-character paragraph is shown with WrapNone, even though the setting asks for wrapping
    // to the window.
    const BOOL bSlow = CQlcRichEditViewEx::WrapsLongParagraphsSlowly();
    EXPECT_EQ(bSlow ? CRichEditView::WrapNone : CRichEditView::WrapToWindow, m_pView->m_nWordWrap);
    EXPECT_EQ(bSlow, m_pView->IsShownUnwrapped());
    // strLong, a paragraph mark and "short" make up strLong.size() + 6 characters, so the long
    // paragraph loaded whole whether or not it is wrapped.
    EXPECT_EQ(strLong + "\rshort", PlainText(Ctrl()).substr(0, strLong.size() + 6));
    EXPECT_FALSE(Ctrl().GetModify());
    // The options do not wrap it either.
    m_pMainFrame->BroadcastOptionsChanged();
    EXPECT_EQ(bSlow ? CRichEditView::WrapNone : CRichEditView::WrapToWindow, m_pView->m_nWordWrap);

    // Another note wraps again; so does one whose longest paragraph is just
    // short enough.
    ASSERT_TRUE(m_pFrame->DisplayNode(TRUE, m_dwOther));
    m_pView = m_pFrame->GetRichEditView();
    ASSERT_NE(nullptr, m_pView);
    EXPECT_EQ(CRichEditView::WrapToWindow, m_pView->m_nWordWrap);
    EXPECT_FALSE(m_pView->IsShownUnwrapped());
    const long lMax = CQlcRichEditViewEx::kMaxWrappedParagraph;
    // Two paragraphs of exactly kMaxWrappedParagraph characters each: the limit itself still
    // wraps, so only a longer paragraph turns wrapping off.
    const std::string strAtLimit = "{\\rtf1\\ansi " + paragraph(lMax) + "\\par " + paragraph(lMax) + "\\par}";
    DWORD dwAtLimit = 0;
    {
        CQlcNode node;
        ASSERT_TRUE(node.Create(pDoc, QLC_NODE_NOTE, "At the limit", 0));
        dwAtLimit = node.GetId();
        CQlcNodeData* pData = node.GetDataForWrite(TRUE);
        ASSERT_NE(nullptr, pData);
        pData->Put((const BYTE*)strAtLimit.data(), (UINT)strAtLimit.size());
        ASSERT_TRUE(pData->Flush());
    }
    ASSERT_TRUE(m_pFrame->DisplayNode(TRUE, dwAtLimit));
    m_pView = m_pFrame->GetRichEditView();
    ASSERT_NE(nullptr, m_pView);
    EXPECT_EQ(CRichEditView::WrapToWindow, m_pView->m_nWordWrap);
    // Both paragraphs at the limit loaded, 2 * lMax characters or more with their paragraph marks.
    EXPECT_GE(Ctrl().GetTextLengthEx(), 2 * lMax);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(RichTextViewTest, AFailedSaveKeepsTheNoteOnScreenAndModifiedAndSaysSo)
{
    POSITION pos = app.GetFirstDocTemplatePosition();
    CDocTemplate* pTemplate = app.GetNextDocTemplate(pos);
    // From here on the template creates CBreakableDoc, so the notebook opened next can have its
    // work file broken.
    pTemplate->m_pDocClass = RUNTIME_CLASS(CBreakableDoc);
    CQuillcrestDoc* pDoc = OpenWithNote(kNoteRtf);
    ASSERT_NE(nullptr, pDoc);
    CBreakableDoc* pBreakable = DYNAMIC_DOWNCAST(CBreakableDoc, pDoc);
    ASSERT_NE(nullptr, pBreakable);
    // The stored note before the edit, to check that the failed store leaves it as it was.
    const std::string before = ReadPayload(pDoc, m_dwNote);
    Ctrl().SetSel(0, 0);
    Ctrl().ReplaceSel("Unsaved ", TRUE);

    // With the work file read-only, storing the edited note fails from here until MendWorkFile.
    pBreakable->BreakWorkFile(Path("readonly.tmp"));
    // Switching notes is refused.
    EXPECT_FALSE(m_pFrame->DisplayNode(TRUE, m_dwOther));
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Warning: Could not verify correct saving of note data.", messages[0]);
    EXPECT_EQ(m_dwNote, m_pFrame->GetShownNodeId());
    EXPECT_EQ(m_pView, m_pFrame->GetRichEditView());
    EXPECT_TRUE(Ctrl().GetModify());
    EXPECT_EQ(before, ReadPayload(pDoc, m_dwNote));

    // Saving the notebook is refused too, and nothing is written.
    const CString strPath = pDoc->GetPathName();
    // The notebook file's size now, read from its attributes, to show later that switching notes
    // once the disk works leaves it as it was.
    const LONGLONG llSize = [&] {
        WIN32_FILE_ATTRIBUTE_DATA fad = {};
        ::GetFileAttributesExA(strPath, GetFileExInfoStandard, &fad);
        return ((LONGLONG)fad.nFileSizeHigh << 32) | fad.nFileSizeLow;
    }();
    // Saving the whole notebook also fails, says something, and leaves the document modified.
    EXPECT_FALSE(pDoc->OnSaveDocument(strPath));
    EXPECT_FALSE(TakeMessages().empty());
    EXPECT_TRUE(pDoc->IsModified());
    // Closing the window asks to save; Yes fails the same way and the window stays.
    m_pPrompts->m_nAnswer = IDYES;
    EXPECT_FALSE(pDoc->CanCloseFrame(m_pFrame));
    messages = TakeMessages();
    EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(),
                                        std::string("Warning: Could not verify correct saving of note data.")));
    EXPECT_TRUE(Ctrl().GetModify());
    // Puts the prompt answer back to OK so later prompts in this test are not answered Yes.
    m_pPrompts->m_nAnswer = IDOK;

    // Once the disk works again the note goes in.
    pBreakable->MendWorkFile();
    // With the real handle back, the switch stores the edit, and the note's data now starts with
    // the inserted text.
    EXPECT_TRUE(m_pFrame->DisplayNode(TRUE, m_dwOther));
    EXPECT_NE(std::string::npos, ReadPayload(pDoc, m_dwNote).find("Unsaved alpha"));
    WIN32_FILE_ATTRIBUTE_DATA fad = {};
    ::GetFileAttributesExA(strPath, GetFileExInfoStandard, &fad);
    // The test expects switching notes to leave the notebook file at the size it had before; only
    // a save would change it.
    EXPECT_EQ(llSize, ((LONGLONG)fad.nFileSizeHigh << 32) | fad.nFileSizeLow);
}

TEST_F(RichTextViewTest, IndentsStepThroughTheirSequence)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    // Each Indent More moves the start indent to the next value in twips: a quarter inch, a half,
    // one inch, then one and a half (1440 twips to the inch).
    const LONG more[] = { 360, 720, 1440, 2160 };
    for (LONG expected : more)
    {
        Ctrl().SetSel(2, 2);
        Command(ID_PARA_INDENTMORE);
        EXPECT_EQ(expected, ParaOf(2).dxStartIndent);
    }
    // Stepping down from 2160 lands on 1440, the value below it in the same sequence.
    EXPECT_EQ(1440, CQlcRichEditViewEx::NextIndentLess(2160));
    // Indent Less walks back down the sequence and stops at zero; the last step at zero leaves it
    // at zero.
    const LONG less[] = { 1440, 720, 360, 0, 0 };
    for (LONG expected : less)
    {
        Ctrl().SetSel(2, 2);
        Command(ID_PARA_INDENTLESS);
        EXPECT_EQ(expected, ParaOf(2).dxStartIndent);
    }
    EXPECT_TRUE(Ctrl().GetModify());
    // Indent Less stays enabled even when the indent is already zero.
    EXPECT_EQ(1, QueryCommand(m_pView, ID_PARA_INDENTLESS).nEnabled);
}

TEST_F(RichTextViewTest, BulletsComeWithAHangingOffsetAndGoWithIt)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    Ctrl().SetSel(3, 3);
    EXPECT_EQ(0, QueryCommand(m_pView, ID_PARA_BULLETS).nChecked);
    // Turning bullets on also sets a hanging offset of 720 twips, half an inch, and turning them
    // off clears both the numbering and the offset.
    Command(ID_PARA_BULLETS);
    PARAFORMAT2 pf = ParaOf(3);
    EXPECT_EQ(PFN_BULLET, pf.wNumbering);
    EXPECT_EQ(720, pf.dxOffset);
    EXPECT_EQ(1, QueryCommand(m_pView, ID_PARA_BULLETS).nChecked);
    Command(ID_PARA_BULLETS);
    pf = ParaOf(3);
    EXPECT_EQ(0, pf.wNumbering);
    EXPECT_EQ(0, pf.dxOffset);
}

TEST_F(RichTextViewTest, UnderlineTypesAndEffectsApplyToTheSelection)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    Ctrl().SetSel(0, 5);
    // Double underline sets the underline effect and the double type on the selected five
    // characters, "alpha".
    Command(ID_CHAR_UNDERLINE_DOUBLE);
    CHARFORMAT2A cf = FormatOf(0, 5);
    EXPECT_TRUE(cf.dwEffects & CFE_UNDERLINE);
    EXPECT_EQ(CFU_UNDERLINEDOUBLE, cf.bUnderlineType);
    // Dotted always sets, never toggles off.
    Command(ID_CHAR_UNDERLINE_DOTTED);
    Command(ID_CHAR_UNDERLINE_DOTTED);
    cf = FormatOf(0, 5);
    EXPECT_TRUE(cf.dwEffects & CFE_UNDERLINE);
    EXPECT_EQ(CFU_UNDERLINEDOTTED, cf.bUnderlineType);

    // 6 to 10 is "Beta"; striking it out checks the strikeout command for that range.
    Ctrl().SetSel(6, 10);
    Command(ID_CHAR_STRIKEOUT);
    EXPECT_TRUE(FormatOf(6, 10).dwEffects & CFE_STRIKEOUT);
    Ctrl().SetSel(6, 10);
    EXPECT_EQ(1, QueryCommand(m_pView, ID_CHAR_STRIKEOUT).nChecked);
    // A mixed selection turns the effect on everywhere first.
    Ctrl().SetSel(0, 10);
    // Over 0 to 10 only "Beta" is struck out, so the command shows the indeterminate state 2.
    // Choosing it then strikes out the whole range and does not clear it.
    EXPECT_EQ(2, QueryCommand(m_pView, ID_CHAR_STRIKEOUT).nChecked);
    Command(ID_CHAR_STRIKEOUT);
    EXPECT_TRUE(FormatOf(0, 10).dwEffects & CFE_STRIKEOUT);

    Ctrl().SetSel(0, 3);
    Command(ID_PARA_JUSTIFY);
    // Offset 1 lies in the same single paragraph as the selection, so it shows the alignment just
    // set.
    EXPECT_EQ(PFA_JUSTIFY, ParaOf(1).wAlignment);
    EXPECT_EQ(1, QueryCommand(m_pView, ID_PARA_JUSTIFY).nChecked);
    Command(ID_PARA_CENTER);
    EXPECT_EQ(PFA_CENTER, ParaOf(1).wAlignment);
}

TEST_F(RichTextViewTest, ParagraphDialogWorksInPointsAndRefusesMoreThanSixInches)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    PARAFORMAT2 pf = {};
    pf.cbSize = sizeof(pf);
    // Sets a start indent of 1010 twips, a right indent of 200 and right alignment on the note's
    // paragraph before the dialog reads them.
    pf.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_ALIGNMENT;
    pf.dxStartIndent = 1010;
    pf.dxRightIndent = 200;
    pf.wAlignment = PFA_RIGHT;
    Ctrl().SetSel(0, 0);
    Ctrl().SetParaFormat(pf);

    std::string shownLeft, shownRight;
    // -2 is an initial value no combo box answer can have (CB_ERR is -1), so an unset value is
    // told apart from "no selection".
    int nShownAlignment = -2;
    CScriptedDialogs dialogs([&](CWnd* pDialog) {
        CString s;
        pDialog->GetDlgItemText(IDC_PARA_LEFT, s);
        shownLeft = (LPCSTR)s;
        pDialog->GetDlgItemText(IDC_PARA_RIGHT, s);
        shownRight = (LPCSTR)s;
        nShownAlignment = (int)pDialog->SendDlgItemMessage(IDC_PARA_ALIGNMENT, CB_GETCURSEL);
        // 433 points is more than six inches (6 × 72 = 432), so OK must be refused with a message
        // and the dialog stays open. The original value is then put back and accepted.
        pDialog->SetDlgItemText(IDC_PARA_LEFT, "433");
        ClickButton(pDialog, IDOK); // refused: the dialog stays
        pDialog->SetDlgItemText(IDC_PARA_LEFT, shownLeft.c_str());
        ClickButton(pDialog, IDOK);
    });
    Ctrl().SetSel(0, 0);
    Command(ID_FORMAT_PARAGRAPH);
    EXPECT_EQ(1, dialogs.nDialogs);
    // 1010 twips is 50.5 points and the dialog shows "50"; 200 twips shows as "10".
    EXPECT_EQ("50", shownLeft);
    EXPECT_EQ("10", shownRight);
    // Index 2 in the alignment list is Right; the mixed-selection test uses index 3 for Justify.
    EXPECT_EQ(2, nShownAlignment);
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Please enter an integer between 0 and 432.", messages[0]);
    pf = ParaOf(0);
    // Accepting "50" points writes 50 × 20 = 1000 twips back, so the extra 10 twips of the
    // original are dropped. The untouched right indent and alignment keep their values.
    EXPECT_EQ(1000, pf.dxStartIndent);
    EXPECT_EQ(200, pf.dxRightIndent);
    EXPECT_EQ(PFA_RIGHT, pf.wAlignment);
}

TEST_F(RichTextViewTest, ParagraphDialogShowsItsWholeAlignmentListAndLabel)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    int nItems = 0, nShownRows = 0, cxWidest = 0, cxList = 0, cxLabel = 0, cxLabelRoom = 0, cyItem = 0, cyText = 0;
    CScriptedDialogs dialogs([&](CWnd* pDialog) {
        // The alignment list is measured while dropped down, as the user sees it after clicking
        // it.
        HWND hCombo = ::GetDlgItem(pDialog->m_hWnd, IDC_PARA_ALIGNMENT);
        // Dropped down as a click on it drops it.
        ::SendMessageA(hCombo, CB_SHOWDROPDOWN, TRUE, 0);
        COMBOBOXINFO info = {};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(::GetComboBoxInfo(hCombo, &info));
        RECT rcList = {};
        ::GetClientRect(info.hwndList, &rcList);
        nItems = (int)::SendMessageA(hCombo, CB_GETCOUNT, 0, 0);
        cyItem = (int)::SendMessageA(hCombo, CB_GETITEMHEIGHT, 0, 0);
        // How many rows the dropped list shows without scrolling is its client height divided by
        // the item height.
        nShownRows = cyItem > 0 ? (rcList.bottom - rcList.top) / cyItem : 0;
        cxList = rcList.right - rcList.left;
        // What the texts need, in the dialog's font.
        HDC hdc = ::GetDC(hCombo);
        // The dialog's font must be selected into the DC so the text extents are measured as the
        // combo draws them.
        HGDIOBJ hOld = ::SelectObject(hdc, (HGDIOBJ)::SendMessageA(hCombo, WM_GETFONT, 0, 0));
        TEXTMETRICA tm = {};
        ::GetTextMetricsA(hdc, &tm);
        cyText = tm.tmHeight;
        for (int i = 0; i < nItems; ++i)
        {
            char sz[64] = "";
            ::SendMessageA(hCombo, CB_GETLBTEXT, i, (LPARAM)sz);
            SIZE size = {};
            ::GetTextExtentPoint32A(hdc, sz, (int)strlen(sz), &size);
            cxWidest = std::max(cxWidest, (int)size.cx);
        }
        // The label before the list: its text without the '&'.
        for (HWND hChild = ::GetWindow(pDialog->m_hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        {
            char sz[64] = "";
            ::GetWindowTextA(hChild, sz, sizeof(sz));
            // Only the child whose text is "&Alignment:" is measured, and without the '&'.
            // "Alignment:" is 10 characters.
            if (strcmp(sz, "&Alignment:") != 0)
                continue;
            SIZE size = {};
            ::GetTextExtentPoint32A(hdc, "Alignment:", 10, &size);
            cxLabel = size.cx;
            RECT rc = {};
            ::GetClientRect(hChild, &rc);
            cxLabelRoom = rc.right - rc.left;
        }
        ::SelectObject(hdc, hOld);
        ::ReleaseDC(hCombo, hdc);
        ::SendMessageA(hCombo, CB_SHOWDROPDOWN, FALSE, 0);
        // Cancel closes the dialog without changing the paragraph.
        ClickButton(pDialog, IDCANCEL);
    });
    Command(ID_FORMAT_PARAGRAPH);
    ASSERT_EQ(1, dialogs.nDialogs);
    EXPECT_EQ(4, nItems);
    // Every alignment shows when the list drops, none cut off or scrolled,
    // and the rows leave room around the text: the last row's descenders
    // do not sit on the list's border.
    EXPECT_GE(nShownRows, nItems);
    EXPECT_GT(cyText, 0);
    // Each row must be at least two pixels taller than the font's height.
    EXPECT_GE(cyItem, cyText + 2);
    EXPECT_GE(cxList, cxWidest);
    EXPECT_GT(cxLabel, 0);
    EXPECT_GE(cxLabelRoom, cxLabel);
}

TEST_F(RichTextViewTest, ParagraphDialogLeavesWhatAMixedSelectionDoesNotShare)
{
    ASSERT_NE(nullptr, OpenWithNote(
                           "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\pard\\li720\\qc First\\par\\pard\\li1440\\qr Second\\par}"));
    const long nSecond = (long)PlainText(Ctrl()).find("Second");
    ASSERT_GT(nSecond, 0);

    BOOL bTouch = FALSE;
    CScriptedDialogs dialogs([&](CWnd* pDialog) {
        CString s;
        pDialog->GetDlgItemText(IDC_PARA_LEFT, s);
        // A selection over both paragraphs shares neither the indent nor the alignment. The left
        // box must be empty and the alignment list must have no selection.
        EXPECT_EQ("", std::string((LPCSTR)s));
        EXPECT_EQ(-1, (int)pDialog->SendDlgItemMessage(IDC_PARA_ALIGNMENT, CB_GETCURSEL));
        if (bTouch)
            pDialog->SendDlgItemMessage(IDC_PARA_ALIGNMENT, CB_SETCURSEL, 3);
        ClickButton(pDialog, IDOK);
    });
    // Unchanged: each paragraph keeps its own.
    Ctrl().SetSel(0, nSecond + 3);
    Command(ID_FORMAT_PARAGRAPH);
    ASSERT_EQ(1, dialogs.nDialogs);
    // OK with nothing touched must leave each paragraph's own indent and alignment in place.
    EXPECT_EQ(720, ParaOf(1).dxStartIndent);
    EXPECT_EQ(PFA_CENTER, ParaOf(1).wAlignment);
    EXPECT_EQ(1440, ParaOf(nSecond + 1).dxStartIndent);
    EXPECT_EQ(PFA_RIGHT, ParaOf(nSecond + 1).wAlignment);

    // Only the alignment chosen is applied to both.
    bTouch = TRUE;
    Ctrl().SetSel(0, nSecond + 3);
    Command(ID_FORMAT_PARAGRAPH);
    // Only the alignment picked in the dialog is applied to both paragraphs. Each keeps its indent
    // because the empty left box was left alone.
    EXPECT_EQ(720, ParaOf(1).dxStartIndent);
    EXPECT_EQ(PFA_JUSTIFY, ParaOf(1).wAlignment);
    EXPECT_EQ(1440, ParaOf(nSecond + 1).dxStartIndent);
    EXPECT_EQ(PFA_JUSTIFY, ParaOf(nSecond + 1).wAlignment);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(RichTextViewTest, FindRunsForwardWrapsOnceAndReplaces)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    long nStart = 0, nEnd = 0;

    // Match case finds only the exact case; "up" still searches forward.
    Ctrl().SetSel(0, 0);
    m_pView->m_bFirstSearch = TRUE;
    m_pView->OnFindNext("beta", FALSE, TRUE, FALSE);
    Ctrl().GetSel(nStart, nEnd);
    // With match case on, "Beta" at 6 is passed over and "beta" at 17 to 21 is found.
    EXPECT_EQ(17, nStart);
    EXPECT_EQ(21, nEnd);
    Ctrl().SetSel(0, 0);
    m_pView->m_bFirstSearch = TRUE;
    m_pView->OnFindNext("beta", FALSE, FALSE, FALSE);
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(6, nStart);

    // From the middle: past the end it wraps to the top once only.
    Ctrl().SetSel(12, 12);
    m_pView->m_bFirstSearch = TRUE;
    m_pView->OnFindNext("alpha", TRUE, FALSE, FALSE);
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(0, nStart);
    m_pView->OnFindNext("alpha", TRUE, FALSE, FALSE);
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(11, nStart);
    EXPECT_FALSE(m_pView->m_bFirstSearch);
    // Only the wrap back round to the start remains, so this search finds nothing. The selection
    // stays at 11 and m_bFirstSearch is set so the next search starts a new series.
    m_pView->OnFindNext("alpha", TRUE, FALSE, FALSE);
    EXPECT_TRUE(m_pView->m_bFirstSearch); // not found: a new series next time
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(11, nStart);

    // Replace: the selected match goes, the next is found.
    Ctrl().SetSel(0, 5);
    // The selection 0 to 5 is the match itself, so it is replaced by "omega", the same length, and
    // the next "alpha", at 11, is selected.
    m_pView->OnReplaceSel("alpha", TRUE, FALSE, FALSE, "omega");
    EXPECT_EQ(0u, PlainText(Ctrl()).find("omega Beta alpha"));
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(11, nStart);

    // Replace All, ending with the not-found beep.
    m_pView->m_bFirstSearch = TRUE;
    // Without match case, "BETA" matches both "Beta" and "beta", so both become "delta". The last
    // search finds nothing and leaves m_bFirstSearch set.
    m_pView->OnReplaceAll("BETA", "delta", FALSE, FALSE);
    EXPECT_EQ(0u, PlainText(Ctrl()).find("omega delta alpha delta gamma"));
    EXPECT_TRUE(m_pView->m_bFirstSearch);
    EXPECT_TRUE(Ctrl().GetModify());
}

TEST_F(RichTextViewTest, TheFindDialogsMessagesReachTheView)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    Ctrl().SetSel(0, 0);
    // Edit > Find creates the modeless dialog, which is kept in the shared rich edit state and
    // owned by this view.
    Command(ID_EDIT_FIND);
    AFX_RICHEDIT_STATE* pState = AfxGetRichEditState();
    CFindReplaceDialog* pDlg = pState->pFindReplaceDlg;
    ASSERT_NE(nullptr, pDlg);
    ASSERT_NE(nullptr, pDlg->m_hWnd);
    EXPECT_EQ(m_pView->m_hWnd, pDlg->m_fr.hwndOwner);

    lstrcpyA(pDlg->m_fr.lpstrFindWhat, "gamma");
    pDlg->m_fr.Flags = FR_FINDNEXT | FR_DOWN | FR_MATCHCASE;
    // Sends the dialog's registered find message straight to the view with FR_FINDNEXT, as the
    // dialog does when Find Next is pressed.
    m_pView->SendMessage(AfxGetFindReplaceMessage(), 0, (LPARAM)&pDlg->m_fr);
    long nStart = 0, nEnd = 0;
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(22, nStart);
    // The view copies the text and the case flag into the shared state, so a later Find Next from
    // the keyboard repeats the same search.
    EXPECT_EQ("gamma", std::string((LPCSTR)pState->strFind));
    EXPECT_TRUE(pState->bCase);
    // Find Next (F3) repeats it from the keyboard.
    Ctrl().SetSel(0, 0);
    m_pView->m_bFirstSearch = TRUE;
    // ID_EDIT_REPEAT searches again with the stored text, here from the top, and finds "gamma" at
    // 22.
    Command(ID_EDIT_REPEAT);
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(22, nStart);

    // Closing the dialog forgets it.
    pDlg->SendMessage(WM_COMMAND, IDCANCEL);
    PumpMessages();
    EXPECT_EQ(nullptr, pState->pFindReplaceDlg);
}

TEST_F(RichTextViewTest, RedoFollowsTheControlsRedoState)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    EXPECT_EQ(0, QueryCommand(m_pView, ID_EDIT_REDO).nEnabled);
    Ctrl().SetSel(0, 0);
    // Inserting and undoing leaves something to redo. Redo is disabled beforehand and enabled only
    // after the undo.
    Ctrl().ReplaceSel("Added ", TRUE);
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(0u, PlainText(Ctrl()).find("alpha"));
    EXPECT_EQ(1, QueryCommand(m_pView, ID_EDIT_REDO).nEnabled);
    Command(ID_EDIT_REDO);
    EXPECT_EQ(0u, PlainText(Ctrl()).find("Added alpha"));
    // Copy needs a selection.
    Ctrl().SetSel(2, 2);
    // With an empty selection Copy is disabled; two selected characters enable it.
    EXPECT_EQ(0, QueryCommand(m_pView, ID_EDIT_COPY).nEnabled);
    Ctrl().SetSel(2, 4);
    EXPECT_EQ(1, QueryCommand(m_pView, ID_EDIT_COPY).nEnabled);
}

TEST_F(RichTextViewTest, ALinkClickOpensTheAddressAndLeavesTheCaret)
{
    ASSERT_NE(nullptr, OpenWithNote("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Go to http://example.org/page now\\par}"));
    s_opened.clear();
    // The frame's shell hook is swapped for the recorder so the click opens nothing, and it is put
    // back before any check can fail.
    auto* pfnOld = CMainFrame::s_pfnShellExecute;
    CMainFrame::s_pfnShellExecute = &RecordShellExecute;
    Ctrl().SetSel(1, 1);
    ENLINK link = {};
    link.nmhdr.hwndFrom = m_pView->m_hWnd;
    link.nmhdr.idFrom = (UINT_PTR)m_pView->GetDlgCtrlID();
    link.nmhdr.code = EN_LINK;
    link.msg = WM_LBUTTONDOWN;
    // Offsets 6 to 29 cover the address after "Go to ", the range the control reports for a link
    // under the mouse.
    link.chrg.cpMin = 6;
    link.chrg.cpMax = 29;
    // The notification goes to the view's parent with the view's control id, as the control itself
    // would send it.
    const LRESULT lResult =
        m_pView->GetParent()->SendMessage(WM_NOTIFY, (WPARAM)link.nmhdr.idFrom, (LPARAM)&link);
    CMainFrame::s_pfnShellExecute = pfnOld;
    EXPECT_EQ("open http://example.org/page", s_opened);
    // A return of 1 means the click was handled, and the caret set at 1 before the click is still
    // there.
    EXPECT_EQ(1, lResult);
    long nStart = 0, nEnd = 0;
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(1, nStart);
    EXPECT_EQ(1, nEnd);

    // Other mouse messages over a link are the control's.
    s_opened.clear();
    // For a mouse move over the link the handler returns 0 and opens nothing, leaving the message
    // to the control.
    link.msg = WM_MOUSEMOVE;
    EXPECT_EQ(0, m_pView->GetParent()->SendMessage(WM_NOTIFY, (WPARAM)link.nmhdr.idFrom, (LPARAM)&link));
    EXPECT_TRUE(s_opened.empty());
}

TEST_F(RichTextViewTest, OptionsChangedAppliesWordWrapAndWordSelection)
{
    app.m_settings.m_nWordWrap = 1;
    app.m_settings.m_nAutoWordSelection = 1;
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    // Both settings are on when the note opens, so the view starts wrapped to the window with
    // automatic word selection on.
    EXPECT_EQ(CRichEditView::WrapToWindow, m_pView->m_nWordWrap);
    EXPECT_NE(0u, Ctrl().GetOptions() & ECO_AUTOWORDSELECTION);

    app.m_settings.m_nWordWrap = 0;
    app.m_settings.m_nAutoWordSelection = 0;
    // The broadcast applies the new values to the open view: wrapping goes off and word selection
    // is turned off.
    m_pMainFrame->BroadcastOptionsChanged();
    EXPECT_EQ(CRichEditView::WrapNone, m_pView->m_nWordWrap);
    EXPECT_EQ(0u, Ctrl().GetOptions() & ECO_AUTOWORDSELECTION);
    // Applied twice, the option does not flip back.
    m_pMainFrame->BroadcastOptionsChanged();
    EXPECT_EQ(0u, Ctrl().GetOptions() & ECO_AUTOWORDSELECTION);
}

TEST_F(RichTextViewTest, OnceActiveTheViewGetsTheWindowsCommandsBeforeTheDocument)
{
    CQuillcrestDoc* pDoc = OpenWithNote(kNoteRtf);
    ASSERT_NE(nullptr, pDoc);
    // Before: the tree's side has the commands, so Bold is nobody's.
    EXPECT_EQ(m_pFrame->GetTabsView(), m_pFrame->GetActiveView());
    Ctrl().SetSel(0, 5);
    m_pFrame->SendMessage(WM_COMMAND, ID_CHAR_BOLD);
    EXPECT_FALSE(FormatOf(0, 5).dwEffects & CFE_BOLD);
    // A click in the note makes it the active view.
    m_pView->SendMessage(WM_MOUSEACTIVATE, (WPARAM)m_pMainFrame->m_hWnd, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(m_pView, m_pFrame->GetActiveView());
    Ctrl().SetSel(0, 5);
    m_pFrame->SendMessage(WM_COMMAND, ID_CHAR_BOLD);
    EXPECT_TRUE(FormatOf(0, 5).dwEffects & CFE_BOLD);
    // The document still gets what the view leaves: File > Save.
    m_pFrame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    EXPECT_FALSE(pDoc->IsModified());
    // Leaving the note takes the routing back to the tree's side.
    ASSERT_TRUE(m_pFrame->DisplayNode(TRUE, m_dwOther));
    EXPECT_EQ(m_pFrame->GetTabsView(), m_pFrame->GetActiveView());
}

TEST_F(RichTextViewTest, TheContextMenuIsOwnerDrawnAndGreysCutAndCopyWithoutASelection)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    // The frame's document menu puts the Standard bar's pictures (Cut
    // among them) in the shared list.
    CMainFrame* pMain = static_cast<CMainFrame*>(AfxGetMainWnd());
    ASSERT_NE(nullptr, pMain);
    ::DestroyMenu(pMain->LoadDocumentMenu());

    Ctrl().SetSel(0, 0);
    GlyphMenu menu;
    // With an empty selection Cut and Copy are greyed, while Paragraph stays enabled.
    GlyphMenu* pPopup = m_pView->LoadContextMenu(menu);
    ASSERT_NE(nullptr, pPopup);
    EXPECT_NE(0u, pPopup->GetMenuState(ID_EDIT_CUT, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_NE(0u, pPopup->GetMenuState(ID_EDIT_COPY, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(0u, pPopup->GetMenuState(ID_FORMAT_PARAGRAPH, MF_BYCOMMAND) & MF_GRAYED);
    // Item 0 of the context menu is Cut; a non-negative image index means it found its picture in
    // the shared list.
    EXPECT_GE(pPopup->m_itemData[0]->globalImageIndex, 0); // Cut has the Standard bar's picture

    Ctrl().SetSel(0, 5);
    GlyphMenu selected;
    pPopup = m_pView->LoadContextMenu(selected);
    ASSERT_NE(nullptr, pPopup);
    EXPECT_EQ(0u, pPopup->GetMenuState(ID_EDIT_COPY, MF_BYCOMMAND) & MF_GRAYED);
    // The view answers the menu's mnemonics: "&Paste" is the third item.
    EXPECT_EQ(0x20002, m_pView->SendMessage(WM_MENUCHAR, MAKEWPARAM('P', MF_POPUP), (LPARAM)pPopup->m_hMenu));
}

// --- As the user meets it: keys and clicks through the program's loop ---------------

TEST_F(RichTextViewTest, FormatCommandsReachANoteClickedIntoAfterTheMenuWasOpenedOverTheTree)
{
    // A single note, opened through the tree as a user would, so command routing goes through the
    // program's real message loop.
    CNotebookBuilder builder;
    builder.Note("Note", 0, kNoteRtf);
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    CChildFrame* pFrame = FrameOf(pDoc);

    // The tree has the commands: the Format menu is greyed.
    UserClickItem(*pFrame->GetTreeCtrl(), "Note");
    HMENU hFormat = OpenMenu(m_pMainFrame, "F&ormat");
    ASSERT_NE(nullptr, hFormat);
    // While the tree has the focus the Format commands are not handled, so Bold is disabled.
    EXPECT_FALSE(ItemState(hFormat, ID_CHAR_BOLD).bEnabled);

    // Opened with a double click; a click into its text and a word picked
    // with the keyboard.
    ASSERT_NE(nullptr, OpenNoteAsUser(pFrame, "Note"));
    // Ctrl+Home puts the caret at the start, and Ctrl+Shift+Right selects the first word, "alpha".
    CUserInput::Key(VK_HOME, CUserInput::ctrl);
    CUserInput::Key(VK_RIGHT, CUserInput::ctrl | CUserInput::shift);

    hFormat = OpenMenu(m_pMainFrame, "F&ormat");
    for (UINT nID : { ID_CHAR_BOLD, ID_CHAR_ITALIC, ID_CHAR_UNDERLINE, ID_CHAR_STRIKEOUT, ID_PARA_LEFT, ID_PARA_CENTER,
                      ID_PARA_RIGHT, ID_PARA_JUSTIFY, ID_PARA_BULLETS })
    {
        EXPECT_TRUE(ItemState(hFormat, nID).bFound) << nID;
        EXPECT_TRUE(ItemState(hFormat, nID).bEnabled) << nID;
    }
    // The paragraph has no alignment of its own, so Left shows as checked and Bold as not.
    EXPECT_TRUE(ItemState(hFormat, ID_PARA_LEFT).bChecked);
    EXPECT_FALSE(ItemState(hFormat, ID_CHAR_BOLD).bChecked);

    // Ctrl+B, Ctrl+I and Ctrl+U format the word; Center and Bullets from
    // the menu its paragraph; Ctrl+S stores it.
    CUserInput::Key('B', CUserInput::ctrl);
    CUserInput::Key('I', CUserInput::ctrl);
    CUserInput::Key('U', CUserInput::ctrl);
    hFormat = OpenMenu(m_pMainFrame, "F&ormat");
    EXPECT_TRUE(ItemState(hFormat, ID_CHAR_BOLD).bChecked);
    EXPECT_TRUE(ItemState(hFormat, ID_CHAR_ITALIC).bChecked);
    EXPECT_TRUE(ItemState(hFormat, ID_CHAR_UNDERLINE).bChecked);
    // Center and Bullets are picked from the menu. The Format menu then shows Center checked in
    // place of Left, and Bullets checked.
    ChooseMenuItem(m_pMainFrame, ID_PARA_CENTER);
    ChooseMenuItem(m_pMainFrame, ID_PARA_BULLETS);
    hFormat = OpenMenu(m_pMainFrame, "F&ormat");
    EXPECT_TRUE(ItemState(hFormat, ID_PARA_CENTER).bChecked);
    EXPECT_FALSE(ItemState(hFormat, ID_PARA_LEFT).bChecked);
    EXPECT_TRUE(ItemState(hFormat, ID_PARA_BULLETS).bChecked);
    PARAFORMAT2 pf = {};
    pf.cbSize = sizeof(pf);
    pFrame->GetRichEditView()->GetRichEditCtrl().GetParaFormat(pf);
    EXPECT_EQ(PFA_CENTER, pf.wAlignment);
    EXPECT_EQ(PFN_BULLET, pf.wNumbering);
    // Ctrl+S stores the note and saves the notebook, so the stored RTF can be read back.
    CUserInput::Key('S', CUserInput::ctrl);
    EXPECT_FALSE(pDoc->IsModified());
    const std::string rtf = ReadPayload(pDoc, NodeIdByName(pDoc, "Note"));
    // The word's formatting is read from the stored RTF, not from the control, so the formats were
    // written and not just shown.
    const CHARFORMAT2A cfWord = FormatOfWord(rtf, "alpha");
    EXPECT_TRUE((cfWord.dwMask & CFM_BOLD) && (cfWord.dwEffects & CFE_BOLD)) << rtf;
    EXPECT_TRUE((cfWord.dwMask & CFM_ITALIC) && (cfWord.dwEffects & CFE_ITALIC)) << rtf;
    EXPECT_TRUE((cfWord.dwMask & CFM_UNDERLINE) && (cfWord.dwEffects & CFE_UNDERLINE)) << rtf;
    const CHARFORMAT2A cfRest = FormatOfWord(rtf, "Beta");
    EXPECT_TRUE((cfRest.dwMask & CFM_BOLD) && !(cfRest.dwEffects & CFE_BOLD)) << rtf;
}

namespace {

// Thirty numbered lines; "needle" ends lines 6 and 22.
std::string LinesRtf()
{
    // \fs20 sets the text at 10 points.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    for (int i = 1; i <= 30; i++)
        rtf += "line " + std::to_string(i) + (i == 6 || i == 22 ? " needle" : "") + "\\par ";
    return rtf + "}";
}

// The screen rectangle of the selection's line, up to the next line.
CRect SelectionLine(CRichEditCtrl& ctrl)
{
    // Takes x from the selection's start and end, with at least one pixel of width, and y from the
    // top of its line down to the top of the next line. The result is in screen coordinates so it
    // can be compared with the dialog.
    long nStart = 0, nEnd = 0;
    ctrl.GetSel(nStart, nEnd);
    const CPoint ptStart = ctrl.PosFromChar((UINT)nStart);
    const CPoint ptEnd = ctrl.PosFromChar((UINT)nEnd);
    const int nLine = (int)ctrl.SendMessage(EM_EXLINEFROMCHAR, 0, nStart);
    // EM_LINEINDEX gives the first character of the next line, whose top is this line's bottom
    // edge.
    const CPoint ptNext = ctrl.PosFromChar((UINT)ctrl.SendMessage(EM_LINEINDEX, nLine + 1, 0));
    CRect rc(ptStart.x, ptStart.y, std::max(ptEnd.x, ptStart.x + 1), ptNext.y);
    ctrl.ClientToScreen(rc);
    return rc;
}

// True when the dialog's window rectangle and the text's rectangle share any pixels.
BOOL Overlaps(HWND hDialog, const CRect& rcText)
{
    CRect rcDialog, rcCommon;
    ::GetWindowRect(hDialog, rcDialog);
    return rcCommon.IntersectRect(rcDialog, rcText);
}

} // namespace

TEST_F(RichTextViewTest, FindWorksFromTheKeyboardAndKeepsClearOfWhatItFinds)
{
    ASSERT_NE(nullptr, OpenWithNote(LinesRtf().c_str()));
    // The first "needle" selected with the mouse and the keyboard: it is
    // near the top, where the dialog opens by default.
    const CString strText = PlainText(Ctrl()).c_str();
    const long nFirst = strText.Find("needle");
    const long nSecond = strText.Find("needle", nFirst + 1);
    // A click at the start of the first "needle", then Shift+End, selects it to the end of its
    // line, six characters.
    CUserInput::Click(m_pView->m_hWnd, CharPoint(Ctrl(), nFirst));
    CUserInput::Key(VK_END, CUserInput::shift);
    long nStart = 0, nEnd = 0;
    Ctrl().GetSel(nStart, nEnd);
    ASSERT_EQ(nFirst + 6, nEnd);

    // Ctrl+F opens Find with the selection as the text to find, and the focus in the text box.
    CUserInput::Key('F', CUserInput::ctrl);
    CFindReplaceDialog* pDlg = AfxGetRichEditState()->pFindReplaceDlg;
    ASSERT_NE(nullptr, pDlg);
    HWND hDialog = pDlg->m_hWnd;
    HWND hFindWhat = ::GetDlgItem(hDialog, 0x480); // the "Find What" edit
    ASSERT_NE(nullptr, hFindWhat);
    EXPECT_EQ(hFindWhat, ::GetFocus());
    // The dialog is placed so it does not cover the selected line.
    EXPECT_FALSE(Overlaps(hDialog, SelectionLine(Ctrl())));

    // The selection is the text to find; typed again it is the same.
    CUserInput::Type("needle");
    CUserInput::Key(VK_RETURN);
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(nSecond, nStart);
    EXPECT_EQ(nSecond + 6, nEnd);
    EXPECT_FALSE(Overlaps(hDialog, SelectionLine(Ctrl())));
    // The series began at the first: Enter again finds nothing more.
    CUserInput::Key(VK_RETURN);
    Ctrl().GetSel(nStart, nEnd);
    EXPECT_EQ(nSecond, nStart);

    // Tab leaves the text box for the dialog's next control; Escape closes.
    CUserInput::Key(VK_TAB);
    EXPECT_NE(hFindWhat, ::GetFocus());
    EXPECT_TRUE(::IsChild(hDialog, ::GetFocus()));
    CUserInput::Key(VK_ESCAPE);
    EXPECT_FALSE(::IsWindow(hDialog));
    EXPECT_EQ(nullptr, AfxGetRichEditState()->pFindReplaceDlg);

    // Replace closes with Escape as well.
    CUserInput::Key('H', CUserInput::ctrl);
    pDlg = AfxGetRichEditState()->pFindReplaceDlg;
    ASSERT_NE(nullptr, pDlg);
    hDialog = pDlg->m_hWnd;
    CUserInput::Key(VK_ESCAPE);
    EXPECT_FALSE(::IsWindow(hDialog));
}

namespace {

// The face GDI draws when asked for this one.
std::string DrawnFace(LPCSTR lpszFace)
{
    LOGFONTA lf = {};
    // A negative height asks for a character height of 16 pixels. GetTextFaceA then reports the
    // face GDI actually picked, which may differ from the name asked for.
    lf.lfHeight = -16;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, lpszFace, LF_FACESIZE);
    HDC hdc = ::GetDC(nullptr);
    HFONT hFont = ::CreateFontIndirectA(&lf);
    HGDIOBJ hOld = ::SelectObject(hdc, hFont);
    char szFace[LF_FACESIZE] = "";
    ::GetTextFaceA(hdc, LF_FACESIZE, szFace);
    ::SelectObject(hdc, hOld);
    ::DeleteObject(hFont);
    ::ReleaseDC(nullptr, hdc);
    return szFace;
}

std::string ComboText(HWND hCombo)
{
    // Twice the longest face name, so a combo's text is not cut off when read.
    char szText[LF_FACESIZE * 2] = "";
    ::GetWindowTextA(hCombo, szText, sizeof(szText));
    return szText;
}

} // namespace

TEST_F(RichTextViewTest, TheFontDialogStartsOnTheSelectionsFontAndAppliesOnlyWhatWasChanged)
{
    // \fs32 is 16 points, 320 twips, the size the dialog must show and the word must keep.
    ASSERT_NE(nullptr, OpenWithNote("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs32 alpha Beta gamma\\par}"));
    // "Beta" picked with the mouse and the keyboard.
    CUserInput::Click(m_pView->m_hWnd, CharPoint(Ctrl(), 6));
    CUserInput::Key(VK_RIGHT, CUserInput::ctrl | CUserInput::shift);

    std::string face, size, style;
    std::vector<std::string> faces;
    CWindowScript script("Font", [&](HWND hDialog) {
        HWND hFace = ::GetDlgItem(hDialog, 0x470);  // face combo
        HWND hStyle = ::GetDlgItem(hDialog, 0x471); // style combo
        HWND hSize = ::GetDlgItem(hDialog, 0x472);  // size combo
        face = ComboText(hFace);
        style = ComboText(hStyle);
        size = ComboText(hSize);
        // Every face the dialog lists is collected so none can be checked to begin with '@'.
        const int nFaces = (int)::SendMessageA(hFace, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < nFaces; i++)
        {
            char szFace[LF_FACESIZE * 2] = "";
            ::SendMessageA(hFace, CB_GETLBTEXT, (WPARAM)i, (LPARAM)szFace);
            faces.push_back(szFace);
        }
        // A click on "Bold" in the style list, then Enter.
        COMBOBOXINFO info = {};
        info.cbSize = sizeof(info);
        ::GetComboBoxInfo(hStyle, &info);
        // The centre of the "Bold" row in the style list gets a posted click and then Enter. The
        // messages are posted so the dialog handles them in its own loop.
        const int nBold = (int)::SendMessageA(info.hwndList, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Bold");
        RECT rcItem = {};
        ::SendMessageA(info.hwndList, LB_GETITEMRECT, (WPARAM)nBold, (LPARAM)&rcItem);
        const LPARAM lPoint = MAKELPARAM((rcItem.left + rcItem.right) / 2, (rcItem.top + rcItem.bottom) / 2);
        ::PostMessageA(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
        ::PostMessageA(info.hwndList, WM_LBUTTONUP, 0, lPoint);
        ::PostMessageA(info.hwndList, WM_KEYDOWN, VK_RETURN, 1);
        ::PostMessageA(info.hwndList, WM_KEYUP, VK_RETURN, 1 | (3u << 30));
    });
    ChooseMenuItem(m_pMainFrame, ID_FORMAT_FONT);
    EXPECT_TRUE(script.HasRun());
    EXPECT_FALSE(script.TimedOut());

    // It showed the font the word is drawn in, at its size, in its style.
    EXPECT_EQ(DrawnFace("Arial"), DrawnFace(face.c_str())) << face;
    EXPECT_NE('@', face.empty() ? '@' : face[0]) << face;
    // 16 points and Regular match the word's 320 twips and its lack of bold or italic.
    EXPECT_EQ("16", size);
    EXPECT_EQ("Regular", style);
    for (const std::string& listed : faces)
        EXPECT_NE('@', listed.empty() ? ' ' : listed[0]) << "a vertical font is listed: " << listed;

    // Only the weight changed: the word keeps its face and size.
    const CHARFORMAT2A cf = FormatOf(6, 10);
    EXPECT_TRUE((cf.dwMask & CFM_BOLD) && (cf.dwEffects & CFE_BOLD));
    EXPECT_STREQ("Arial", cf.szFaceName);
    EXPECT_EQ(320, cf.yHeight);
    const CHARFORMAT2A cfOther = FormatOf(0, 5);
    EXPECT_FALSE(cfOther.dwEffects & CFE_BOLD);
    EXPECT_STREQ("Arial", cfOther.szFaceName);
}

TEST_F(RichTextViewTest, InsertObjectCancelledOrLeftWithoutATypeSaysNothing)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    CUserInput::Click(m_pView->m_hWnd, CharPoint(Ctrl(), 0));
    // The control's RTF before each attempt, to show that no object was inserted.
    const std::string before = StreamOutRtf(Ctrl());
    // Edit > Insert New Object..., then a click on Cancel.
    CWindowScript cancel("Insert Object", [](HWND hDialog) {
        HWND hCancel = ::GetDlgItem(hDialog, IDCANCEL);
        ::PostMessageA(hCancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        ::PostMessageA(hCancel, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    });
    ChooseMenuItem(m_pMainFrame, ID_OLE_INSERT_NEW);
    EXPECT_TRUE(cancel.HasRun());
    EXPECT_FALSE(cancel.TimedOut());
    EXPECT_EQ(std::vector<std::string>(), TakeMessages());

    // OK with no type chosen: the dialog closes as for Cancel (some
    // systems' dialogs answer the same for both), and there is nothing to
    // create.
    CWindowScript none("Insert Object", [](HWND hDialog) {
        // The list's selection is cleared so OK is pressed with no object type chosen.
        HWND hList = ::FindWindowExA(hDialog, nullptr, "ListBox", nullptr);
        ::SendMessageA(hList, LB_SETCURSEL, (WPARAM)-1, 0);
        ::PostMessageA(hDialog, WM_COMMAND, IDOK, (LPARAM)::GetDlgItem(hDialog, IDOK));
    });
    ChooseMenuItem(m_pMainFrame, ID_OLE_INSERT_NEW);
    EXPECT_TRUE(none.HasRun());
    EXPECT_FALSE(none.TimedOut());
    EXPECT_EQ(std::vector<std::string>(), TakeMessages());

    // Again, left with Escape from the list that has the keyboard.
    CWindowScript escape("Insert Object", [](HWND hDialog) {
        // Escape goes to the control with the focus when it is inside the dialog, and to the
        // dialog itself otherwise.
        HWND hFocus = ::GetFocus();
        HWND hTarget = hFocus != nullptr && ::IsChild(hDialog, hFocus) ? hFocus : hDialog;
        ::PostMessageA(hTarget, WM_KEYDOWN, VK_ESCAPE, 1);
        ::PostMessageA(hTarget, WM_KEYUP, VK_ESCAPE, 1 | (3u << 30));
    });
    ChooseMenuItem(m_pMainFrame, ID_OLE_INSERT_NEW);
    EXPECT_TRUE(escape.HasRun());
    EXPECT_FALSE(escape.TimedOut());
    EXPECT_EQ(std::vector<std::string>(), TakeMessages());
    // After three ways of leaving the dialog the note is unchanged and unmarked, and no message
    // was shown.
    EXPECT_EQ(before, StreamOutRtf(Ctrl()));
    EXPECT_FALSE(Ctrl().GetModify());
}

TEST_F(RichTextViewTest, InsertObjectThatMakesNothingSaysSo)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    CUserInput::Click(m_pView->m_hWnd, CharPoint(Ctrl(), 0));
    const std::string before = StreamOutRtf(Ctrl());
    // Edit > Insert New Object..., "Package" clicked in the list, then OK:
    // no program makes it here.
    BOOL bListed = FALSE;
    CWindowScript package("Insert Object", [&](HWND hDialog) {
        HWND hList = ::FindWindowExA(hDialog, nullptr, "ListBox", nullptr);
        // Finding "Package" in the list shows whether this system offers it. When it is absent,
        // the click lands on row 0 and the test is skipped after the dialog closes.
        const int nItem = (int)::SendMessageA(hList, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Package");
        bListed = nItem >= 0;
        RECT rc = {};
        ::SendMessageA(hList, LB_GETITEMRECT, (WPARAM)std::max(nItem, 0), (LPARAM)&rc);
        const LPARAM lPoint = MAKELPARAM(rc.left + 4, (rc.top + rc.bottom) / 2);
        ::PostMessageA(hList, WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
        ::PostMessageA(hList, WM_LBUTTONUP, 0, lPoint);
        ::PostMessageA(hDialog, WM_COMMAND, IDOK, (LPARAM)::GetDlgItem(hDialog, IDOK));
    });
    ChooseMenuItem(m_pMainFrame, ID_OLE_INSERT_NEW);
    EXPECT_TRUE(package.HasRun());
    EXPECT_FALSE(package.TimedOut());
    if (!bListed)
        GTEST_SKIP() << "this system offers no Package object";
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    // The message must start with the failure sentence; whatever follows it is not checked.
    EXPECT_EQ(0u, messages[0].find("The object could not be created.")) << messages[0];
    EXPECT_EQ(before, StreamOutRtf(Ctrl()));
    EXPECT_FALSE(Ctrl().GetModify());
}

// Edit > Insert New Object..., "Create From File" clicked, the path typed
// into its box and OK clicked.
static void InsertFromFile(CWnd* pMainFrame, const std::string& strPath, BOOL* pbDone)
{
    // Finds the "Create From File" radio button by its text with '&' removed and lower-cased, and
    // the dialog's first edit box. If either is missing the dialog is cancelled and *pbDone stays
    // FALSE.
    CWindowScript fromFile("Insert Object", [&](HWND hDialog) {
        HWND hRadio = nullptr, hEdit = nullptr;
        for (HWND h = ::GetWindow(hDialog, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
        {
            char szClass[32] = "", szText[64] = "";
            ::GetClassNameA(h, szClass, sizeof(szClass));
            ::GetWindowTextA(h, szText, sizeof(szText));
            std::string strText;
            for (const char* p = szText; *p != '\0'; ++p)
                if (*p != '&')
                    strText += (char)tolower((unsigned char)*p);
            if (lstrcmpiA(szClass, "Button") == 0 && strText == "create from file")
                hRadio = h;
            else if (lstrcmpiA(szClass, "Edit") == 0 && hEdit == nullptr)
                hEdit = h;
        }
        if (hRadio == nullptr || hEdit == nullptr)
        {
            ::PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        ::SendMessageA(hRadio, BM_CLICK, 0, 0);
        ::SendMessageA(hEdit, WM_SETTEXT, 0, (LPARAM)strPath.c_str());
        *pbDone = TRUE;
        ::PostMessageA(hDialog, WM_COMMAND, IDOK, (LPARAM)::GetDlgItem(hDialog, IDOK));
    });
    ChooseMenuItem(pMainFrame, ID_OLE_INSERT_NEW);
    EXPECT_TRUE(fromFile.HasRun());
    EXPECT_FALSE(fromFile.TimedOut());
}

TEST_F(RichTextViewTest, InsertingAFileThatCannotBeEmbeddedSaysSoAndWhy)
{
    ASSERT_NE(nullptr, OpenWithNote(kNoteRtf));
    CUserInput::Click(m_pView->m_hWnd, CharPoint(Ctrl(), 0));
    const std::string before = StreamOutRtf(Ctrl());
    // A file of a kind no program on the system takes in.
    const std::string strFile = std::string(m_szDir) + "\\report.qlcunknown";
    {
        FILE* f = fopen(strFile.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fputs("some bytes", f);
        fclose(f);
    }
    BOOL bTyped = FALSE;
    InsertFromFile(m_pMainFrame, strFile, &bTyped);
    ASSERT_TRUE(bTyped) << "the dialog offers no file to insert";
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    // Either the dialog found no program for it, or the program failed:
    // never silence.
    EXPECT_EQ(0u, messages[0].find("The file could not be inserted:\n" + strFile + "\n\n")) << messages[0];
    EXPECT_EQ(before, StreamOutRtf(Ctrl()));
    EXPECT_FALSE(Ctrl().GetModify());

    // A file that is not there.
    const std::string strMissing = std::string(m_szDir) + "\\gone.bmp";
    bTyped = FALSE;
    InsertFromFile(m_pMainFrame, strMissing, &bTyped);
    ASSERT_TRUE(bTyped);
    messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    // For a missing file the whole message is fixed, including the reason.
    EXPECT_EQ("The file could not be inserted:\n" + strMissing + "\n\nThere is no such file.", messages[0]);
    EXPECT_EQ(before, StreamOutRtf(Ctrl()));
    EXPECT_FALSE(Ctrl().GetModify());
}

TEST_F(RichTextViewTest, TheStoredNoteIsTheControlsOwnRtfIndentsIncluded)
{
    CQuillcrestDoc* pDoc = OpenWithNote(kNoteRtf);
    ASSERT_NE(nullptr, pDoc);
    CUserInput::Click(m_pView->m_hWnd, CharPoint(Ctrl(), 3));
    // Format > Paragraph..., a left indent of one inch.
    CScriptedDialogs dialogs([](CWnd* pDlg) {
        ::SetDlgItemTextA(pDlg->m_hWnd, IDC_PARA_LEFT, "72");
        ClickButton(pDlg, IDOK);
    });
    ChooseMenuItem(m_pMainFrame, ID_FORMAT_PARAGRAPH);
    ASSERT_EQ(1, dialogs.nDialogs);
    EXPECT_EQ(1440, ParaOf(3).dxStartIndent);
    CUserInput::Key('S', CUserInput::ctrl);
    EXPECT_FALSE(pDoc->IsModified());
    // Whatever the control writes for the indent is what the note keeps:
    // the streaming adds and drops nothing.
    EXPECT_EQ(StreamOutRtf(Ctrl()), ReadPayload(pDoc, m_dwNote));
}
