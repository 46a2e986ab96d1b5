/*
 * Edits the rich text of a note node in a RichEdit 2.0 control, and keeps the format bar, word
 * wrap and auto word selection in step with the application's settings. LoadNode streams the
 * node's payload into the control through a guard on RTF group nesting, then settles the wrap and
 * clears the modified flag and the undo history; SaveNode streams the control back out into the
 * node only when the text was changed. ApplySettings runs at initial update and again on each
 * registered options-changed message, and combines the settings with m_bUnwrapped, which LoadNode
 * sets for each note. m_bContextMenuUp and m_pContextMenu are set only while ShowContextMenu's
 * popup is tracked, and OnSetCursor and OnMeasureItem read them then.
 */
#include "app/CQlcRichEditViewEx.h"

#include "app/CFormatBar.h"
#include "app/CLexomoLib.h"
#include "app/COptionsSheet.h"
#include "app/CMainFrame.h"
#include "app/CParagraphDlg.h"
#include "app/CQlcApp.h"
#include "app/res/Resource.h"

#include "core/CLog.h"
#include "core/CQlcNode.h"
#include "core/CQlcNodeData.h"
#include "core/CQlcStatus.h"
#include "core/CQuillcrestDoc.h"
#include "core/CRtfNestingGuard.h"

#include "framework/base/AfxPrompt.h"
#include "framework/base/CFileException.h"
#include "framework/ole/COleInsertDialog.h"
#include "framework/ui/CMenu.h"
#include "framework/ui/CWaitCursor.h"

#include <algorithm>
#include <new>
#include <vector>

IMPLEMENT_DYNCREATE(CQlcRichEditViewEx, CRichEditView)

namespace {

// Registered by name at start-up, the same message the main frame sends.
UINT s_nOptionsChangedMsg = ::RegisterWindowMessageA("Options Changed");

// Notes are not limited in length: the control's default limit would cut
// a long note off when it is streamed in.
const long kNoteTextLimit = 0x7FFFFFFE;

} // namespace

// EN_SELCHANGE and EN_LINK are reflected back from the control; the link notice arrives only
// because OnInitialUpdate adds ENM_LINK to the event mask.
BEGIN_MESSAGE_MAP(CQlcRichEditViewEx, CRichEditView)
    ON_WM_CREATE()
    ON_WM_SETFOCUS()
    ON_WM_DESTROY()
    ON_WM_RBUTTONUP()
    ON_WM_CONTEXTMENU()
    ON_WM_MEASUREITEM()
    ON_WM_MENUCHAR()
    ON_WM_INITMENUPOPUP()
    ON_WM_SETCURSOR()
    ON_NOTIFY_REFLECT(EN_SELCHANGE, OnSelChangeEx)
    ON_NOTIFY_REFLECT(EN_LINK, OnLink)
    ON_REGISTERED_MESSAGE(s_nOptionsChangedMsg, OnOptionsChanged)
    ON_COMMAND(ID_PARA_JUSTIFY, OnParaJustify)
    ON_UPDATE_COMMAND_UI(ID_PARA_JUSTIFY, OnUpdateParaJustify)
    ON_COMMAND(ID_CHAR_STRIKEOUT, OnCharStrikeout)
    ON_UPDATE_COMMAND_UI(ID_CHAR_STRIKEOUT, OnUpdateCharStrikeout)
    ON_COMMAND(ID_PARA_BULLETS, OnBullets)
    ON_UPDATE_COMMAND_UI(ID_PARA_BULLETS, OnUpdateBullets)
    ON_COMMAND(ID_PARA_INDENTLESS, OnIndentLess)
    ON_UPDATE_COMMAND_UI(ID_PARA_INDENTLESS, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_PARA_INDENTMORE, OnIndentMore)
    ON_UPDATE_COMMAND_UI(ID_PARA_INDENTMORE, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_CHAR_UNDERLINE_SINGLE, OnSingleUnderline)
    ON_COMMAND(ID_CHAR_UNDERLINE_DOUBLE, OnDoubleUnderline)
    ON_COMMAND(ID_CHAR_UNDERLINE_DOTTED, OnDottedUnderline)
    ON_COMMAND(ID_FORMAT_PARAGRAPH, OnFormatParagraph)
    ON_UPDATE_COMMAND_UI(ID_FORMAT_PARAGRAPH, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditRedo)
    ON_COMMAND(ID_OLE_INSERT_NEW, OnInsertObject)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
    ON_COMMAND(ID_TOOLS_CHECKSPELLING, OnToolsCheckSpelling)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_CHECKSPELLING, OnUpdateAlwaysEnabled)
END_MESSAGE_MAP()

CQlcRichEditViewEx::CQlcRichEditViewEx()
    : m_bContextMenuUp(FALSE), m_bUnwrapped(FALSE), m_hArrowCursor(nullptr), m_pContextMenu(nullptr)
{
}

BOOL CQlcRichEditViewEx::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                                CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // RichEdit 2.0, which the application loaded at start-up.
    m_strClass = RICHEDIT_CLASSA;
    return CRichEditView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

int CQlcRichEditViewEx::OnCreate(LPCREATESTRUCTA lpcs)
{
    // Added before the base creates the control, so the view can be reached with the Tab key.
    ModifyStyle(0, WS_TABSTOP);
    if (CRichEditView::OnCreate(lpcs) == -1)
        return -1;
    // Only after the base has created the control; a failed base creation returns -1 and aborts
    // the window.
    SendMessage(EM_SETTYPOGRAPHYOPTIONS, TO_ADVANCEDTYPOGRAPHY, TO_ADVANCEDTYPOGRAPHY);
    return 0;
}

void CQlcRichEditViewEx::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    // Set for the print run and removed again both when printing ends and when print preview ends,
    // so the on-screen style is restored on either path.
    ModifyStyleEx(0, WS_EX_TRANSPARENT);
    CRichEditView::OnBeginPrinting(pDC, pInfo);
}

void CQlcRichEditViewEx::OnEndPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    ModifyStyleEx(WS_EX_TRANSPARENT, 0);
    CRichEditView::OnEndPrinting(pDC, pInfo);
}

void CQlcRichEditViewEx::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo)
{
    ModifyStyleEx(WS_EX_TRANSPARENT, 0);
    CRichEditView::OnEndPrintPreview(pDC, pInfo);
}

void CQlcRichEditViewEx::ReportPrintFailure(BOOL bLayout, BOOL bPreview)
{
    // Only a layout failure gets its own report; every other failure is reported as the base
    // reports it.
    if (!bLayout)
    {
        CRichEditView::ReportPrintFailure(bLayout, bPreview);
        return;
    }
    CString strLine;
    strLine.Format("WARNING: The note could not be %s: the rich-text control laid out none of its text for the "
                   "printer from character %ld of %ld (EM_FORMATRANGE); nothing was sent to the printer.",
                   bPreview ? "previewed" : "printed", GetLayoutStuckAt(), GetTextLengthPrecise());
    g_log.WriteLine(strLine);
    AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_PRINT_NOTE_FAILED), AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
}

void CQlcRichEditViewEx::OnInitialUpdate()
{
    CRichEditView::OnInitialUpdate();
    // The base keeps these margins in twips: 720 on each side is half an inch.
    m_rectMargin = CRect(720, 720, 720, 720);
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    // URL detection marks the links, and ENM_LINK makes the control send EN_LINK, which OnLink
    // handles.
    ctrl.SendMessage(EM_AUTOURLDETECT, TRUE, 0);
    ctrl.SetEventMask(ctrl.GetEventMask() | ENM_LINK);
    ApplySettings();
}

void CQlcRichEditViewEx::OnSetFocus(CWnd* pOldWnd)
{
    CRichEditView::OnSetFocus(pOldWnd);
    if (CFormatBar* pBar = CFormatBar::GetMainFormatBar())
        pBar->EnableFormatting(TRUE);
}

void CQlcRichEditViewEx::OnDestroy()
{
    CRichEditView::OnDestroy();
    if (CFormatBar* pBar = CFormatBar::GetMainFormatBar())
        pBar->EnableFormatting(FALSE);
}

void CQlcRichEditViewEx::ShowSelectionFormat()
{
    CFormatBar* pBar = CFormatBar::GetMainFormatBar();
    if (pBar == nullptr || m_hWnd == nullptr)
        return;
    CHARFORMATA cf = {};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_FACE | CFM_SIZE;
    GetRichEditCtrl().SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    pBar->ShowCharFormat(cf);
}

void CQlcRichEditViewEx::ApplySettings()
{
    CQlcApp* pApp = QlcGetApp();
    if (pApp == nullptr)
        return;
    // Wraps to the window only when the setting asks for it and the current note was not flagged
    // as too long to wrap; WrapChanged applies the value.
    m_nWordWrap = pApp->m_settings.m_nWordWrap != 0 && !m_bUnwrapped ? WrapToWindow : WrapNone;
    WrapChanged();
    SetAutoWordSelection(pApp->m_settings.m_nAutoWordSelection != 0);
}

BOOL CQlcRichEditViewEx::WrapsLongParagraphsSlowly()
{
    // Computed once, on the first call: the process counts as running under Wine when ntdll
    // exports wine_get_version.
    static const BOOL s_bWine = ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return s_bWine;
}

long CQlcRichEditViewEx::GetLongestParagraph()
{
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    GETTEXTLENGTHEX gtl = { GTL_NUMCHARS | GTL_PRECISE, 1200 };
    const long lLength = (long)ctrl.SendMessage(EM_GETTEXTLENGTHEX, (WPARAM)&gtl, 0);
    // A text no longer than the limit can hold no paragraph longer than the limit, so its whole
    // length is returned without copying the text.
    if (lLength <= kMaxWrappedParagraph)
        return lLength;
    // One more element than the length, for the terminator that EM_GETTEXTEX writes.
    std::vector<WCHAR> text((size_t)lLength + 1);
    GETTEXTEX gt = { (DWORD)(text.size() * sizeof(WCHAR)), GT_DEFAULT, 1200, nullptr, nullptr };
    const long lGot = (long)ctrl.SendMessage(EM_GETTEXTEX, (WPARAM)&gt, (LPARAM)text.data());
    long lLongest = 0;
    long lRun = 0;
    for (long i = 0; i < lGot; ++i)
    {
        const WCHAR ch = text[(size_t)i];
        // A run of characters restarts at each CR or LF; for "ab\rcde" the runs go 1, 2, 0, 1, 2,
        // 3, and 3 is the result.
        lRun = ch == L'\r' || ch == L'\n' ? 0 : lRun + 1;
        lLongest = std::max(lLongest, lRun);
    }
    return lLongest;
}

void CQlcRichEditViewEx::SetAutoWordSelection(BOOL bOn)
{
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    const BOOL bIsOn = (ctrl.GetOptions() & ECO_AUTOWORDSELECTION) != 0;
    // Both sides are compared as plain booleans, because ECOOP_XOR flips the option and must run
    // only when it differs from the wanted state.
    if (bIsOn != (bOn != FALSE))
        ctrl.SetOptions(ECOOP_XOR, ECO_AUTOWORDSELECTION);
}

LRESULT CQlcRichEditViewEx::OnOptionsChanged(WPARAM, LPARAM)
{
    ApplySettings();
    return 0;
}

// ---------------------------------------------------------------------------
// Spelling

void CQlcRichEditViewEx::OnToolsCheckSpelling()
{
    CQlcApp* pApp = QlcGetApp();
    if (pApp == nullptr || m_hWnd == nullptr)
        return;
    const CString strFolder = CLexomoLib::GetDictionaryFolder();
    const CString strCaption = AfxLoadText(IDS_SPELL_CAPTION);

    // With no language chosen the user is asked first; answering No, or cancelling the options
    // sheet, ends the command without checking.
    if (pApp->m_settings.m_strSpellLang.IsEmpty())
    {
        if (AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_SPELL_CHOOSE_LANGUAGE), strCaption,
                              MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
        COptionsSheet sheet(IDS_OPTIONS_CAPTION, this);
        sheet.m_bOpenOnSpelling = TRUE;
        if (sheet.DoModal() != IDOK)
            return;
        // Whatever else was changed on the sheet applies at once, as after
        // Tools > Options.
        if (CMainFrame* pMainFrame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd()))
            pMainFrame->BroadcastOptionsChanged();
    }

    // The broker is bound only now, after the question, and freed when
    // the command ends.
    CLexomoLib lib;
    // Dictionaries are registered from the folder first, then the chosen language is selected; a
    // language with no dictionary ends the command with a message.
    lib.RegisterDictionaries(strFolder);
    if (!lib.SelectDictionary(pApp->m_settings.m_strSpellLang))
    {
        AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_SPELL_NO_DICTIONARY), strCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // TRUE from CheckSpelling reports a finished check and FALSE reports a cancelled one.
    if (lib.CheckSpelling(GetRichEditCtrl()))
        AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_SPELL_COMPLETE), strCaption, MB_OK | MB_ICONINFORMATION);
    else
        AfxShowMessageBox(m_hWnd, AfxLoadText(IDS_SPELL_CANCELLED), strCaption, MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------
// Loading and saving

BOOL CQlcRichEditViewEx::LoadNode(CQuillcrestDoc* pDoc, DWORD dwNodeId, BOOL /*bPasswordKnown*/,
                                  LPCSTR /*lpszPassword*/)
{
    // Lives for the whole load, so the status text and progress bar stay up until the method
    // returns.
    CQlcStatus status;
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    CQlcNode node(pDoc, dwNodeId);
    if (!node.IsValid())
        return FALSE;

    // Streamed in unwrapped: the note is laid out once, when its wrap is set.
    const int nWrapWanted = m_nWordWrap;
    // Cleared for every note, so each note decides again whether it is too long to wrap.
    m_bUnwrapped = FALSE;
    m_nWordWrap = WrapNone;
    WrapChanged();

    // Stays TRUE for a node without data: an empty new note counts as loaded.
    BOOL bLoaded = TRUE;
    if (node.HasData())
    {
        status.SetText(AfxLoadText(IDS_STATUS_DECOMPRESSING));
        try
        {
            // The node's remembered password (set when it was entered) opens
            // an encrypted payload.
            CQlcNodeData* pData = node.GetDataForRead();
            // A missing or damaged payload fails the load before anything is streamed into the
            // control.
            if (pData == nullptr || pData->IsDamaged())
            {
                bLoaded = FALSE;
            }
            else
            {
                // Each piece the payload hands out moves the bar on.
                status.ShowProgress(node.GetPlainSize());
                pData->SetStatus(&status);
                // Set before StreamIn, because the limit in force while the text streams in is
                // what cuts a note off.
                ctrl.LimitText(kNoteTextLimit);
                // Groups nested deeper than the control takes would bring
                // the program down: the stream stops before them.
                CRtfNestingGuard::CGuardedStream stream(&NodeDataStreamInCallback, (DWORD_PTR)pData);
                // The cookie is the guarded stream, which wraps the node-data callback and its
                // payload; the guard's own callback passes the bytes through and stops before
                // groups that nest too deep.
                EDITSTREAM es = { (DWORD_PTR)&stream, 0, &CRtfNestingGuard::StreamInCallback };
                ctrl.StreamIn(SF_RTF, es);
                // Detached right after the stream, so the payload keeps no pointer to the status
                // object, which ends with this method.
                pData->SetStatus(nullptr);
                if (stream.guard.IsTooDeep())
                    g_log.WriteLine("WARNING: A note nests its groups deeper than the editor takes; it is not shown.");
                // Half a note must never be taken for the note.
                if (es.dwError != 0 || pData->IsDamaged())
                    bLoaded = FALSE;
            }
        }
        catch (CFileException&)
        {
            // Only file exceptions and std::bad_alloc are caught here; any other exception leaves
            // the method.
            bLoaded = FALSE;
        }
        catch (std::bad_alloc&)
        {
            bLoaded = FALSE;
        }
        if (!bLoaded)
            g_log.WriteLine("WARNING: A note could not be read whole from its node.");
    }
    else
    {
        // A new note starts in the default font.
        CQlcApp* pApp = QlcGetApp();
        CHARFORMAT2A cf = {};
        cf.cbSize = sizeof(cf);
        cf.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD;
        cf.dwEffects = 0;
        // Points times 20 gives twips: the fallback 10 pt becomes 200.
        cf.yHeight = (pApp ? pApp->m_settings.m_nDefaultFontSize : 10) * 20;
        lstrcpynA(cf.szFaceName, pApp ? (LPCSTR)pApp->m_settings.m_strDefaultFontName : "Arial", LF_FACESIZE);
        ctrl.LimitText(kNoteTextLimit);
        // Set as the default format and also over all existing text, after which the caret goes
        // back to the start.
        ctrl.SetDefaultCharFormat(cf);
        ctrl.SetSel(0, -1);
        ctrl.SetSelectionCharFormat(cf);
        ctrl.SetSel(0, 0);
    }
    // The longest paragraph is measured only for a note that loaded and only where long paragraphs
    // wrap slowly.
    if (bLoaded && WrapsLongParagraphsSlowly() && GetLongestParagraph() > kMaxWrappedParagraph)
    {
        m_bUnwrapped = TRUE;
        g_log.WriteLine("WARNING: A note has a paragraph too long to wrap; it is shown without word wrap.");
    }
    // Puts back the wrap that was in force before the load, unless the note was just flagged as
    // too long to wrap.
    m_nWordWrap = m_bUnwrapped ? WrapNone : nWrapWanted;
    WrapChanged();
    // Marks the cached character and paragraph formats to be read again, because they belong to
    // the text that was replaced.
    m_bSyncCharFormat = m_bSyncParaFormat = TRUE;
    ShowSelectionFormat();
    // Loading is not an edit: the note starts unmodified, and undo cannot go back to before the
    // load.
    ctrl.SetModify(FALSE);
    ctrl.EmptyUndoBuffer();
    return bLoaded;
}

BOOL CQlcRichEditViewEx::SaveNode(CQuillcrestDoc* pDoc, DWORD dwNodeId)
{
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    // An unchanged note is not written, and the call counts as a success.
    if (!ctrl.GetModify())
        return TRUE;

    CQlcStatus status;
    status.SetText(AfxLoadText(IDS_STATUS_SAVING_NOTE));
    CQlcNode node(pDoc, dwNodeId);
    if (!node.IsValid())
        return FALSE;

    // The bar runs over the size the note had when it was last stored (the
    // text's, for a new note): what is written now is about as long.
    GETTEXTLENGTHEX gtl = { GTL_NUMBYTES, CP_ACP };
    // A negative answer from the control counts as zero bytes; for example, a stored size of 5000
    // and 3200 text bytes give a bar of 5000.
    const LONG lTextBytes = (LONG)ctrl.SendMessage(EM_GETTEXTLENGTHEX, (WPARAM)&gtl, 0);
    const DWORD dwExpected = std::max<DWORD>(node.GetPlainSize(), lTextBytes > 0 ? (DWORD)lTextBytes : 0);

    BOOL bSaved = FALSE;
    CQlcNodeData* pData = nullptr;
    try
    {
        // A null payload leaves bSaved FALSE, so the save fails without streaming.
        pData = node.GetDataForWrite(TRUE);
        if (pData != nullptr)
        {
            status.ShowProgress(dwExpected);
            pData->SetStatus(&status);
            EDITSTREAM es = { (DWORD_PTR)pData, 0, &NodeDataStreamOutCallback };
            ctrl.StreamOut(SF_RTF, es);
            // Detached before Flush, so the payload keeps no pointer to the status object, which
            // ends with this method.
            pData->SetStatus(nullptr);
            // A stream that broke off must not replace the stored note.
            if (es.dwError == 0)
                bSaved = pData->Flush();
        }
    }
    catch (CFileException&)
    {
        bSaved = FALSE;
    }
    catch (std::bad_alloc&)
    {
        bSaved = FALSE;
    }
    // On any failure the modified flag stays set, so the text is not taken for stored.
    if (!bSaved)
    {
        // The unfinished payload is dropped; the node keeps what it had.
        if (pData != nullptr)
            pData->Close();
        g_log.WriteLine("WARNING: A note could not be stored in its node.");
        return FALSE;
    }
    ctrl.SetModify(FALSE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Paragraph and character commands

LONG CQlcRichEditViewEx::NextIndentMore(LONG lIndent)
{
    // The first step from 0 is only 360 twips and the second reaches 720; after that each step is
    // 720: 0→360→720→1440, and a negative result is clamped to 0.
    const LONG lNext = lIndent + ((lIndent == 0 || lIndent == 360) ? 360 : 720);
    return lNext < 0 ? 0 : lNext;
}

LONG CQlcRichEditViewEx::NextIndentLess(LONG lIndent)
{
    // Mirrors NextIndentMore: 1440→720→360, then 360−720 is clamped to 0.
    const LONG lNext = lIndent == 720 ? 360 : lIndent - 720;
    return lNext < 0 ? 0 : lNext;
}

void CQlcRichEditViewEx::OnIndentMore()
{
    PARAFORMAT2 pf = {};
    GetRichEditCtrl().GetParaFormat(pf);
    // The mask is cut down to the field being changed, so SetParaFormat leaves the rest of the
    // paragraph's format alone.
    pf.dwMask = PFM_STARTINDENT;
    pf.dxStartIndent = NextIndentMore(pf.dxStartIndent);
    SetParaFormat(pf);
}

void CQlcRichEditViewEx::OnIndentLess()
{
    PARAFORMAT2 pf = {};
    GetRichEditCtrl().GetParaFormat(pf);
    // The offset of a bulleted paragraph holds its bullet's hanging indent, so only the start
    // indent of such a paragraph moves.
    const BOOL bBulleted = (pf.dwMask & PFM_NUMBERING) && pf.wNumbering == PFN_BULLET;
    pf.dwMask = PFM_STARTINDENT;
    if (!bBulleted)
    {
        pf.dwMask |= PFM_OFFSET;
        pf.dxOffset = NextIndentLess(pf.dxOffset);
    }
    pf.dxStartIndent = NextIndentLess(pf.dxStartIndent);
    SetParaFormat(pf);
}

void CQlcRichEditViewEx::OnBullets()
{
    PARAFORMAT2 pf = {};
    GetRichEditCtrl().GetParaFormat(pf);
    // A selection whose mask lacks PFM_NUMBERING counts as not bulleted, so the command adds
    // bullets to all of it.
    if ((pf.dwMask & PFM_NUMBERING) && pf.wNumbering == PFN_BULLET)
    {
        pf.wNumbering = 0;
        // Removing a bullet takes back the 720-twip hanging offset it added, without going below
        // 0.
        pf.dxOffset = pf.dxOffset > 720 ? pf.dxOffset - 720 : 0;
    }
    else
    {
        pf.wNumbering = PFN_BULLET;
        pf.dxOffset = 720;
    }
    // The mask is set after the current state is read, so only the numbering and the offset are
    // written.
    pf.dwMask = PFM_NUMBERING | PFM_OFFSET;
    SetParaFormat(pf);
}

void CQlcRichEditViewEx::OnUpdateBullets(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    const PARAFORMAT2& pf = GetParaFormatSelection();
    // A mask without PFM_NUMBERING means the selection mixes bulleted and plain paragraphs: the
    // button shows the indeterminate state.
    if (!(pf.dwMask & PFM_NUMBERING))
        pCmdUI->SetCheck(2);
    else
        pCmdUI->SetCheck(pf.wNumbering == PFN_BULLET ? 1 : 0);
}

void CQlcRichEditViewEx::SetUnderlineType(BYTE bType)
{
    CHARFORMAT2A cf = {};
    cf.cbSize = sizeof(cf);
    // Both mask bits together switch the underline on and set its type in one call.
    cf.dwMask = CFM_UNDERLINE | CFM_UNDERLINETYPE;
    cf.dwEffects = CFE_UNDERLINE;
    cf.bUnderlineType = bType;
    SetCharFormat(cf);
}

void CQlcRichEditViewEx::OnFormatParagraph()
{
    CParagraphDlg dlg(this);
    GetRichEditCtrl().GetParaFormat(dlg.m_pf);
    // Passes the selection's screen rectangle, so the dialog can be placed clear of the selected
    // text.
    dlg.m_rcKeepClear = GetSelectionScreenRect();
    if (dlg.DoModal() != IDOK)
        return;
    SetParaFormat(dlg.m_pf);
}

void CQlcRichEditViewEx::OnEditRedo()
{
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    if (!ctrl.CanRedo())
        return;
    ctrl.Redo();
    // Redone text can carry other formats, so the cached character and paragraph formats are read
    // again.
    m_bSyncCharFormat = m_bSyncParaFormat = TRUE;
}

void CQlcRichEditViewEx::OnUpdateEditRedo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetRichEditCtrl().CanRedo());
}

void CQlcRichEditViewEx::OnInsertObject()
{
    // The wait cursor stays up through the whole base insert, including the dialog and the
    // object's creation.
    CWaitCursor wait;
    CRichEditView::OnInsertObject();
}

void CQlcRichEditViewEx::ReportInsertFailure(const COleInsertDialog& dlg, HRESULT hr)
{
    // Only an insert from a file gets its own messages; every other kind of insert is reported as
    // the base reports it.
    if (dlg.GetSelectionType() != COleInsertDialog::insertFromFile)
    {
        CRichEditView::ReportInsertFailure(dlg, hr);
        return;
    }
    const CString strPath = dlg.GetPathName();
    CString strLine;
    strLine.Format("WARNING: The file %s could not be inserted into a note (0x%08lX).", (LPCSTR)strPath,
                   (unsigned long)hr);
    g_log.WriteLine(strLine);
    CString strText;
    // A path that no longer exists is reported as not found before the HRESULT is looked at; these
    // three codes are reported as having no program to open the file.
    if (::GetFileAttributesA(strPath) == INVALID_FILE_ATTRIBUTES)
        strText.Format(AfxLoadText(IDS_INSERT_FILE_NOT_FOUND), (LPCSTR)strPath);
    else if (hr == MK_E_INVALIDEXTENSION || hr == REGDB_E_CLASSNOTREG || hr == MK_E_NOOBJECT)
        strText.Format(AfxLoadText(IDS_INSERT_FILE_NO_PROGRAM), (LPCSTR)strPath);
    else
        strText.Format(AfxLoadText(IDS_INSERT_FILE_FAILED), (LPCSTR)strPath, (unsigned long)hr);
    AfxShowMessageBox(m_hWnd, strText, AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
}

void CQlcRichEditViewEx::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    CHARRANGE cr = { 0, 0 };
    GetRichEditCtrl().GetSel(cr);
    // Copy is enabled only while some text is selected.
    pCmdUI->Enable(cr.cpMin != cr.cpMax);
}

// ---------------------------------------------------------------------------
// Selection, links, context menu

void CQlcRichEditViewEx::OnSelChangeEx(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The format bar is updated before the base handles the selection change.
    ShowSelectionFormat();
    CRichEditView::OnSelChange(pNMHDR, pResult);
}

void CQlcRichEditViewEx::OnLink(NMHDR* pNMHDR, LRESULT* pResult)
{
    ENLINK* pLink = (ENLINK*)pNMHDR;
    *pResult = 0;
    // Only a left-button press on a link opens it; every other link message is left to the
    // control, with a result of 0.
    if (pLink->msg != WM_LBUTTONDOWN)
        return;
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    CHARRANGE crOld = { 0, 0 };
    ctrl.GetSel(crOld);
    CHARRANGE crLink = pLink->chrg;
    // The link's text is read by selecting its range, and the user's selection is then put back.
    ctrl.SetSel(crLink);
    const CString strURL = ctrl.GetSelText();
    ctrl.SetSel(crOld);
    {
        CWaitCursor wait;
        CMainFrame::s_pfnShellExecute(m_hWnd, "open", strURL, nullptr, nullptr, SW_SHOWNORMAL);
    }
    *pResult = 1;
}

void CQlcRichEditViewEx::OnRButtonUp(UINT /*nFlags*/, CPoint point)
{
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    CHARRANGE cr = { 0, 0 };
    ctrl.GetSel(cr);
    // With nothing selected, the caret moves to the clicked character; an existing selection is
    // kept, so the menu acts on it.
    if (cr.cpMin == cr.cpMax)
    {
        const int nChar = ctrl.CharFromPos(point);
        ctrl.SetSel(nChar, nChar);
    }
    CPoint ptScreen = point;
    ClientToScreen(&ptScreen);
    ShowContextMenu(ptScreen);
}

void CQlcRichEditViewEx::OnContextMenu(CWnd* /*pWnd*/, CPoint point)
{
    // (-1, -1) means the menu was called from the keyboard, with no mouse position.
    if (point.x == -1 && point.y == -1)
    {
        // From the keyboard: at the end of the selection.
        CRichEditCtrl& ctrl = GetRichEditCtrl();
        CHARRANGE cr = { 0, 0 };
        ctrl.GetSel(cr);
        point = ctrl.PosFromChar((UINT)cr.cpMax);
        ClientToScreen(&point);
    }
    ShowContextMenu(point);
}

GlyphMenu* CQlcRichEditViewEx::LoadContextMenu(GlyphMenu& menu)
{
    if (!menu.LoadMenu(IDR_RICHEDIT_POPUP))
        return nullptr;
    // The popup belongs to menu; the caller must keep menu alive for as long as it uses the
    // returned pointer.
    GlyphMenu* pPopup = DYNAMIC_DOWNCAST(GlyphMenu, menu.GetSubMenu(0));
    if (pPopup == nullptr)
        return nullptr;
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    CHARRANGE cr = { 0, 0 };
    ctrl.GetSel(cr);
    // Cut and copy are grayed when nothing is selected, and paste is grayed when the control
    // cannot paste what the clipboard holds.
    if (cr.cpMin == cr.cpMax)
    {
        pPopup->EnableMenuItem(ID_EDIT_CUT, MF_BYCOMMAND | MF_GRAYED);
        pPopup->EnableMenuItem(ID_EDIT_COPY, MF_BYCOMMAND | MF_GRAYED);
    }
    if (!ctrl.CanPaste())
        pPopup->EnableMenuItem(ID_EDIT_PASTE, MF_BYCOMMAND | MF_GRAYED);
    return pPopup;
}

void CQlcRichEditViewEx::ShowContextMenu(CPoint ptScreen)
{
    GlyphMenu menu;
    GlyphMenu* pPopup = LoadContextMenu(menu);
    if (pPopup == nullptr)
        return;
    // The arrow cursor is loaded once and cached.
    if (m_hArrowCursor == nullptr)
        m_hArrowCursor = ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    ::SetCursor(m_hArrowCursor);
    // TrackPopupMenu does not return until the menu closes, so these two fields are set only while
    // the menu is on screen.
    m_bContextMenuUp = TRUE;
    m_pContextMenu = pPopup;
    pPopup->TrackPopupMenu(TPM_LEFTALIGN, ptScreen.x, ptScreen.y, this);
    m_pContextMenu = nullptr;
    m_bContextMenuUp = FALSE;
}

void CQlcRichEditViewEx::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    // Items of the tracked context menu are measured by GlyphMenu; every other item is measured by
    // the base.
    if (!GlyphMenu::MeasurePopupItem(lpMeasureItemStruct, m_pContextMenu))
        CRichEditView::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

LRESULT CQlcRichEditViewEx::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
{
    LRESULT lResult = 0;
    // GlyphMenu answers the menu key first; only when it does not is the base asked.
    if (GlyphMenu::AnswerMenuChar(nChar, nFlags, pMenu, lResult))
        return lResult;
    return CRichEditView::OnMenuChar(nChar, nFlags, pMenu);
}

void CQlcRichEditViewEx::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CRichEditView::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // Runs after the base has set up the popup's items.
    GlyphMenu::AfterInitMenuPopup(pPopupMenu, bSysMenu);
}

BOOL CQlcRichEditViewEx::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // While the context menu is up the cursor stays an arrow, instead of the cursor the base would
    // set over the text.
    if (m_bContextMenuUp && m_hArrowCursor != nullptr)
    {
        ::SetCursor(m_hArrowCursor);
        return TRUE;
    }
    return CRichEditView::OnSetCursor(pWnd, nHitTest, message);
}
