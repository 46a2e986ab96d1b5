// The Options sheet through real windows: every page's controls worked as the
// user works them, the font dialog answered through its seam, the language
// list read from dictionaries of the test's own, and Tools > Options telling
// the open note views.
#include "CTestDictionaries.h"
#include "CUserInput.h"
#include "CWindowScript.h"
#include "NotebookWindowSupport.h"
#include "SheetScripts.h"

#include "app/CLexomoLib.h"
#include "app/CMainFrame.h"
#include "app/COptionsSheet.h"
#include "app/res/OptionsEditorDlgRes.h"
#include "app/res/OptionsGeneralDlgRes.h"
#include "app/res/OptionsSpellingDlgRes.h"
#include "app/res/OptionsStartupDlgRes.h"
#include "app/res/Resource.h"

#include "framework/ui/CFontDialog.h"
#include "widgets/CHyperLink.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Answers each font dialog with the next face and size (Cancel once the list
// is used up) and keeps what each was opened with.
class CFontAnswers : public IAfxCommonDialogHook
{
public:
    struct Choice
    {
        std::string face;
        int nPoints;
    };
    // Installs itself as the common-dialog hook and keeps the previous one, which the destructor
    // puts back, so the answers apply only while the object lives; nested instances must be
    // destroyed in reverse order.
    explicit CFontAnswers(std::vector<Choice> choices) : m_choices(std::move(choices)), m_pOld(AfxSetCommonDialogHook(this)) {}
    ~CFontAnswers() override { AfxSetCommonDialogHook(m_pOld); }
    // Any common dialog other than a font dialog is cancelled. For a font dialog, its face, point
    // size, flags and height are recorded before anything is written, so they show what the caller
    // set up. Once the choices are used up it returns IDCANCEL and leaves the dialog's font
    // untouched. Otherwise it writes the next face, cut to LF_FACESIZE, and the size in tenths of
    // a point, so { "Arial", 14 } gives an iPointSize of 140, and returns IDOK as if the user had
    // pressed OK.
    INT_PTR OnCommonDialog(CCommonDialog* pDialog) override
    {
        CFontDialog* pFont = DYNAMIC_DOWNCAST(CFontDialog, pDialog);
        if (pFont == nullptr)
            return IDCANCEL;
        shown.push_back({ pFont->m_lf.lfFaceName, pFont->m_cf.iPointSize });
        flags.push_back(pFont->m_cf.Flags);
        heights.push_back(pFont->m_lf.lfHeight);
        if (m_nNext >= m_choices.size())
            return IDCANCEL;
        const Choice& c = m_choices[m_nNext++];
        lstrcpynA(pFont->m_lf.lfFaceName, c.face.c_str(), LF_FACESIZE);
        pFont->m_cf.iPointSize = c.nPoints * 10;
        return IDOK;
    }
    // One entry per font dialog, in the order the dialogs opened; the size here is the dialog's
    // own iPointSize, unlike Choice::nPoints, which is in whole points.
    std::vector<Choice> shown;   // face and tenths of a point
    std::vector<DWORD> flags;
    std::vector<LONG> heights;

private:
    std::vector<Choice> m_choices;
    size_t m_nNext = 0;
    IAfxCommonDialogHook* m_pOld;
};

// Each item's text, in the order the combo box holds it; the buffer takes up to 255 characters.
std::vector<std::string> ComboEntries(HWND hCombo)
{
    std::vector<std::string> entries;
    const int nCount = (int)::SendMessageA(hCombo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < nCount; i++)
    {
        char sz[256] = {};
        ::SendMessageA(hCombo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)sz);
        entries.push_back(sz);
    }
    return entries;
}

// A combo box with no current selection (CB_GETCURSEL gives a negative index) reads as "(none)",
// which the language cases compare against.
std::string ComboSelection(HWND hCombo)
{
    const int nIndex = (int)::SendMessageA(hCombo, CB_GETCURSEL, 0, 0);
    if (nIndex < 0)
        return "(none)";
    char sz[256] = {};
    ::SendMessageA(hCombo, CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)sz);
    return sz;
}

// The face the system draws a face name in (the name itself when installed).
std::string DrawnFace(LPCSTR lpszFace)
{
    // Asks GDI which face it actually maps a request to: a 16-pixel character height (negative
    // lfHeight), any charset, selected into the screen DC, then read back with GetTextFaceA. The
    // old object is put back before the font is deleted, because a font should not be deleted
    // while it is still selected into a DC.
    LOGFONTA lf = {};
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

// What the system's Font dialog showed when it opened.
struct ShownFont
{
    // The texts of the dialog's face and size fields as shown; listed holds every entry of the
    // face list.
    std::string face;
    std::string size;
    std::vector<std::string> listed;
};

std::string WindowText(HWND hWnd)
{
    char sz[256] = "";
    ::GetWindowTextA(hWnd, sz, sizeof(sz));
    return sz;
}

// Presses a "Change..." button of the Editor page and answers the system's
// own Font dialog with OK, nothing touched; what it showed.
ShownFont ChangeUntouched(CWnd* pPage, int nButton)
{
    // The system Font dialog is modal while the button runs, so only the script's callback can
    // read it and answer it. OK is posted rather than sent, so the callback returns before the
    // dialog handles the button.
    ShownFont shown;
    CWindowScript script("Font", [&](HWND hDialog) {
        HWND hFace = ::GetDlgItem(hDialog, 0x470);
        shown.face = WindowText(hFace);
        shown.size = WindowText(::GetDlgItem(hDialog, 0x472));
        // Every entry of the face list is read, so the caller can check which faces were offered.
        const int nFaces = (int)::SendMessageA(hFace, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < nFaces; i++)
        {
            char sz[LF_FACESIZE * 2] = "";
            ::SendMessageA(hFace, CB_GETLBTEXT, (WPARAM)i, (LPARAM)sz);
            shown.listed.push_back(sz);
        }
        ::PostMessageA(hDialog, WM_COMMAND, IDOK, (LPARAM)::GetDlgItem(hDialog, IDOK));
    });
    // HasRun and TimedOut catch the case where no dialog came up, or it came up but was never
    // answered.
    Press(pPage, nButton);
    EXPECT_TRUE(script.HasRun());
    EXPECT_FALSE(script.TimedOut());
    return shown;
}

class OptionsSheetTest : public NotebookWindowTest
{
protected:
    // Every setting the sheet shows is set to a known value, so each expected value after a press
    // follows directly: m_nPromptDelete starts at 1 and one press leaves 0. An empty spelling
    // language gives the Spelling page nothing to select at first.
    void SetUp() override
    {
        NotebookWindowTest::SetUp();
        CQlcSettings& s = app.m_settings;
        s.m_nPromptDelete = 1;
        s.m_nPromptMove = 0;
        s.m_nResizeBilinear = 1;
        s.m_nSingleClick = 0;
        s.m_nReloadLast = 1;
        s.m_nStartInTray = 0;
        s.m_nShowSplash = 1;
        s.m_strDefaultFontName = "Courier New";
        s.m_nDefaultFontSize = 10;
        s.m_strImportFontName = "Times New Roman";
        s.m_nImportFontSize = 12;
        s.m_nWordWrap = 1;
        s.m_nAutoWordSelection = 0;
        s.m_strSpellLang = "";
    }
    // Turns to a page; the page.
    static CWnd* Page(CPropertySheet* pSheet, int nPage)
    {
        // A property page's window exists only once the page has been turned to, so its controls
        // are reachable only through the page this returns.
        pSheet->SetActivePage(nPage);
        return pSheet->GetActivePage();
    }
    // Changes every value on every page.
    void ChangeEverything(CPropertySheet* pSheet)
    {
        // Each check box is pressed once, which flips its value. The two font buttons open font
        // dialogs, which the caller must answer, for example with CFontAnswers: the editor font
        // first, then the import font.
        CWnd* pGeneral = Page(pSheet, 0);
        for (int nID : { IDC_OPT_PROMPT_DELETE, IDC_OPT_PROMPT_MOVE, IDC_OPT_RESIZE_BILINEAR, IDC_OPT_SINGLE_CLICK })
            Press(pGeneral, nID);
        CWnd* pEditor = Page(pSheet, 1);
        Press(pEditor, IDC_OPT_CHANGE_EDITOR_FONT);
        Press(pEditor, IDC_OPT_CHANGE_IMPORT_FONT);
        Press(pEditor, IDC_OPT_WORD_WRAP);
        Press(pEditor, IDC_OPT_AUTO_WORD_SELECT);
        // The labels are read while the page is still up; the page's window is gone once the sheet
        // has ended.
        m_strEditorLabel = TextOf(pEditor, IDC_OPT_EDITOR_FONT);
        m_strImportLabel = TextOf(pEditor, IDC_OPT_IMPORT_FONT);
        CWnd* pSpelling = Page(pSheet, 2);
        ::SendMessageA(Item(pSpelling, IDC_OPT_LANGUAGE), CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"English");
        CWnd* pStartup = Page(pSheet, 3);
        for (int nID : { IDC_OPT_RELOAD_LAST, IDC_OPT_START_IN_TRAY, IDC_OPT_SHOW_SPLASH })
            Press(pStartup, nID);
    }

    std::string m_strEditorLabel;
    std::string m_strImportLabel;
};

} // namespace

TEST_F(OptionsSheetTest, OkCopiesEveryValueAndCancelNone)
{
    // Every value changed on every page, the fonts through the font dialog,
    // then the sheet ended with the button; what the font dialogs were shown.
    std::vector<CFontAnswers::Choice> shown;
    std::vector<DWORD> flags;
    std::vector<LONG> heights;
    // Each run installs a fresh CFontAnswers: the first dialog (the editor font) gets Arial 14,
    // the second (the import font) gets Courier New 9. What they recorded is copied out before the
    // hook is destroyed at the end of the lambda.
    auto run = [&](int nButton) {
        CFontAnswers fonts({ { "Arial", 14 }, { "Courier New", 9 } });
        CSheetScripts scripts;
        scripts.sheet = [&](CPropertySheet* pSheet) {
            ChangeEverything(pSheet);
            ClickButton(pSheet, nButton);
        };
        COptionsSheet sheet(IDS_OPTIONS_CAPTION, m_pMainFrame);
        // DoModal returns the id of the button that ended the sheet; nSheets shows the script ran
        // exactly once.
        EXPECT_EQ(nButton, sheet.DoModal());
        EXPECT_EQ(1, scripts.nSheets);
        shown = fonts.shown;
        flags = fonts.flags;
        heights = fonts.heights;
    };

    // A copy is kept, so each field can be compared after Cancel.
    const CQlcSettings before = app.m_settings;
    run(IDCANCEL);
    const CQlcSettings& s = app.m_settings;
    EXPECT_EQ(before.m_nPromptDelete, s.m_nPromptDelete);
    EXPECT_EQ(before.m_nPromptMove, s.m_nPromptMove);
    EXPECT_EQ(before.m_nResizeBilinear, s.m_nResizeBilinear);
    EXPECT_EQ(before.m_nSingleClick, s.m_nSingleClick);
    EXPECT_EQ(before.m_nReloadLast, s.m_nReloadLast);
    EXPECT_EQ(before.m_nStartInTray, s.m_nStartInTray);
    EXPECT_EQ(before.m_nShowSplash, s.m_nShowSplash);
    EXPECT_STREQ(before.m_strDefaultFontName, s.m_strDefaultFontName);
    EXPECT_EQ(before.m_nDefaultFontSize, s.m_nDefaultFontSize);
    EXPECT_STREQ(before.m_strImportFontName, s.m_strImportFontName);
    EXPECT_EQ(before.m_nImportFontSize, s.m_nImportFontSize);
    EXPECT_EQ(before.m_nWordWrap, s.m_nWordWrap);
    EXPECT_EQ(before.m_nAutoWordSelection, s.m_nAutoWordSelection);
    EXPECT_STREQ(before.m_strSpellLang, s.m_strSpellLang);

    // This run overwrites shown, flags and heights, so the checks below concern the OK run only.
    run(IDOK);
    // Each font dialog started from the font it changes, screen fonts
    // without effects or the script list.
    ASSERT_EQ(2u, shown.size());
    // A face the system lacks opens as the face it is drawn in.
    EXPECT_EQ(DrawnFace("Courier New"), shown[0].face);
    // SetUp stored 10 pt, which the dialog receives as 100 tenths; the import font's 12 pt gives
    // 120.
    EXPECT_EQ(100, shown[0].nPoints);
    EXPECT_EQ(DrawnFace("Times New Roman"), shown[1].face);
    EXPECT_EQ(120, shown[1].nPoints);
    // A negative lfHeight asks for a character height rather than a cell height.
    EXPECT_LT(heights[1], 0);
    // Of the three flags masked, the first two must be set and CF_EFFECTS clear.
    EXPECT_EQ((DWORD)(CF_SCREENFONTS | CF_NOSCRIPTSEL), flags[0] & (CF_SCREENFONTS | CF_NOSCRIPTSEL | CF_EFFECTS));
    EXPECT_EQ("Arial, 14 pt", m_strEditorLabel);
    EXPECT_EQ("Courier New, 9 pt", m_strImportLabel);
    // Each of these is the opposite of the value SetUp gave it, because ChangeEverything pressed
    // each box once.
    EXPECT_EQ(0, s.m_nPromptDelete);
    EXPECT_EQ(1, s.m_nPromptMove);
    EXPECT_EQ(0, s.m_nResizeBilinear);
    EXPECT_EQ(1, s.m_nSingleClick);
    EXPECT_EQ(0, s.m_nReloadLast);
    EXPECT_EQ(1, s.m_nStartInTray);
    EXPECT_EQ(0, s.m_nShowSplash);
    EXPECT_STREQ("Arial", s.m_strDefaultFontName);
    EXPECT_EQ(14, s.m_nDefaultFontSize);
    EXPECT_STREQ("Courier New", s.m_strImportFontName);
    EXPECT_EQ(9, s.m_nImportFontSize);
    EXPECT_EQ(0, s.m_nWordWrap);
    EXPECT_EQ(1, s.m_nAutoWordSelection);
    EXPECT_STREQ("English", s.m_strSpellLang);
}

TEST_F(OptionsSheetTest, PagesShowTheSettingsAndACancelledFontDialogChangesNothing)
{
    // An empty list of choices cancels every font dialog; the single entry in shown proves that a
    // dialog did open.
    CFontAnswers fonts({});
    CSheetScripts scripts;
    std::vector<std::string> titles;
    scripts.sheet = [&](CPropertySheet* pSheet) {
        EXPECT_EQ(0, pSheet->GetActiveIndex());
        CWnd* pGeneral = Page(pSheet, 0);
        EXPECT_TRUE(IsChecked(pGeneral, IDC_OPT_PROMPT_DELETE));
        EXPECT_FALSE(IsChecked(pGeneral, IDC_OPT_PROMPT_MOVE));
        CWnd* pEditor = Page(pSheet, 1);
        EXPECT_EQ("Courier New, 10 pt", TextOf(pEditor, IDC_OPT_EDITOR_FONT));
        EXPECT_EQ("Times New Roman, 12 pt", TextOf(pEditor, IDC_OPT_IMPORT_FONT));
        // The dialog is cancelled, so the label must still show the stored font.
        Press(pEditor, IDC_OPT_CHANGE_EDITOR_FONT);
        EXPECT_EQ("Courier New, 10 pt", TextOf(pEditor, IDC_OPT_EDITOR_FONT));
        EXPECT_TRUE(IsChecked(pEditor, IDC_OPT_WORD_WRAP));
        CWnd* pStartup = Page(pSheet, 3);
        EXPECT_TRUE(IsChecked(pStartup, IDC_OPT_SHOW_SPLASH));
        EXPECT_FALSE(IsChecked(pStartup, IDC_OPT_START_IN_TRAY));
        // The tab titles are read from the sheet's tab control through TCM_GETITEMA, into a
        // 64-byte buffer each.
        HWND hTabs = (HWND)pSheet->SendMessage(PSM_GETTABCONTROL);
        for (int i = 0; i < 4; i++)
        {
            char sz[64] = {};
            TCITEMA item = {};
            item.mask = TCIF_TEXT;
            item.pszText = sz;
            item.cchTextMax = sizeof(sz);
            ::SendMessageA(hTabs, TCM_GETITEMA, (WPARAM)i, (LPARAM)&item);
            titles.push_back(sz);
        }
        // No Apply button.
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(pSheet->m_hWnd, 0x3021)));
        ClickButton(pSheet, IDOK);
    };
    COptionsSheet sheet(IDS_OPTIONS_CAPTION, m_pMainFrame);
    EXPECT_EQ(IDOK, sheet.DoModal());
    // The order of the titles is the order of the pages, the same indexes Page uses.
    EXPECT_EQ((std::vector<std::string>{ "General", "Editor", "Spelling", "Start Up" }), titles);
    EXPECT_EQ(1u, fonts.shown.size());
    EXPECT_STREQ("Courier New", app.m_settings.m_strDefaultFontName);
    EXPECT_EQ(10, app.m_settings.m_nDefaultFontSize);
}

TEST_F(OptionsSheetTest, TheFontDialogOpensOnTheStoredFontAndOkLeavesItAsItWas)
{
    // The defaults of a first start; the system may lack both faces.
    app.m_settings.m_strDefaultFontName = "Arial";
    app.m_settings.m_nDefaultFontSize = 12;
    app.m_settings.m_strImportFontName = "Courier New";
    app.m_settings.m_nImportFontSize = 11;
    ShownFont editor, import;
    std::string strEditorLabel, strImportLabel;
    CSheetScripts scripts;
    scripts.sheet = [&](CPropertySheet* pSheet) {
        CWnd* pEditor = Page(pSheet, 1);
        // Both dialogs are confirmed with nothing changed; the face they show may be a substitute,
        // so it is compared with DrawnFace rather than with the stored name.
        editor = ChangeUntouched(pEditor, IDC_OPT_CHANGE_EDITOR_FONT);
        import = ChangeUntouched(pEditor, IDC_OPT_CHANGE_IMPORT_FONT);
        strEditorLabel = TextOf(pEditor, IDC_OPT_EDITOR_FONT);
        strImportLabel = TextOf(pEditor, IDC_OPT_IMPORT_FONT);
        ClickButton(pSheet, IDOK);
    };
    COptionsSheet sheet(IDS_OPTIONS_CAPTION, m_pMainFrame);
    EXPECT_EQ(IDOK, sheet.DoModal());

    // Each dialog showed the face the stored one is drawn in, at its size;
    // no vertical face was offered.
    EXPECT_EQ(DrawnFace("Arial"), editor.face);
    EXPECT_EQ("12", editor.size);
    EXPECT_EQ(DrawnFace("Courier New"), import.face);
    EXPECT_EQ("11", import.size);
    EXPECT_FALSE(editor.listed.empty());
    // Vertical faces are listed with a leading '@'; an empty name is compared as a space, so it
    // never matches.
    for (const std::string& face : editor.listed)
        EXPECT_NE('@', face.empty() ? ' ' : face[0]) << "a vertical face is offered: " << face;
    // Confirmed untouched, the stored fonts stay.
    EXPECT_EQ("Arial, 12 pt", strEditorLabel);
    EXPECT_EQ("Courier New, 11 pt", strImportLabel);
    EXPECT_STREQ("Arial", app.m_settings.m_strDefaultFontName);
    EXPECT_EQ(12, app.m_settings.m_nDefaultFontSize);
    EXPECT_STREQ("Courier New", app.m_settings.m_strImportFontName);
    EXPECT_EQ(11, app.m_settings.m_nImportFontSize);
}

TEST_F(OptionsSheetTest, CtrlTabTurnsThePagesAndTabMovesWithinOne)
{
    std::vector<int> pages;
    HWND hFirst = nullptr, hAfterTab = nullptr;
    CSheetScripts scripts;
    scripts.sheet = [&](CPropertySheet* pSheet) {
        CWnd* pGeneral = Page(pSheet, 0);
        // Focus starts on the first General check box; a plain Tab must move it to another control
        // without turning the page, which the first entry of pages (0) confirms.
        hFirst = Item(pGeneral, IDC_OPT_PROMPT_DELETE);
        ::SetFocus(hFirst);
        CUserInput::Key(VK_TAB);
        hAfterTab = ::GetFocus();
        pages.push_back(pSheet->GetActiveIndex());
        // Ctrl+Tab turns forward twice (0, 1, 2) and Ctrl+Shift+Tab turns back once, giving 1.
        CUserInput::Key(VK_TAB, CUserInput::ctrl);
        pages.push_back(pSheet->GetActiveIndex());
        CUserInput::Key(VK_TAB, CUserInput::ctrl);
        pages.push_back(pSheet->GetActiveIndex());
        CUserInput::Key(VK_TAB, CUserInput::ctrl | CUserInput::shift);
        pages.push_back(pSheet->GetActiveIndex());
        ClickButton(pSheet, IDCANCEL);
    };
    COptionsSheet sheet(IDS_OPTIONS_CAPTION, m_pMainFrame);
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_NE(hFirst, hAfterTab);
    EXPECT_EQ((std::vector<int>{ 0, 1, 2, 1 }), pages);
}

TEST_F(OptionsSheetTest, TheLanguageListComesFromTheDictionaryFolderAndPrefersTheWholeName)
{
    // Three dictionaries of the test's own, under the fixture's folder.
    CTestDictionaries folders(m_szDir);
    folders.Add("uk", "English (UK)");
    folders.Add("us", "English");
    folders.Add("de", "Deutsch");

    struct Case
    {
        const char* spellLang;
        const char* selected;
        const char* afterOk;
    };
    // Each case gives the stored language, the combo text expected to be selected, and the stored
    // language after OK. The match ignores case, and OK then stores the list's spelling ("english
    // (uk)" becomes "English (UK)"). "Deu" matches only as a prefix. A language not in the list,
    // such as "French", is left selected as nothing and stored unchanged.
    const Case cases[] = {
        { "English", "English", "English" },
        { "english (uk)", "English (UK)", "English (UK)" },
        { "", "(none)", "" },
        { "Deu", "Deutsch", "Deutsch" },           // a prefix when no name is whole
        { "French", "(none)", "French" },          // no longer installed: kept
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spellLang);
        app.m_settings.m_strSpellLang = c.spellLang;
        std::vector<std::string> entries;
        std::string selected;
        int nPage = -1;
        CSheetScripts scripts;
        scripts.sheet = [&](CPropertySheet* pSheet) {
            nPage = pSheet->GetActiveIndex();
            CWnd* pPage = pSheet->GetActivePage();
            HWND hCombo = Item(pPage, IDC_OPT_LANGUAGE);
            entries = ComboEntries(hCombo);
            selected = ComboSelection(hCombo);
            ClickButton(pSheet, IDOK);
        };
        COptionsSheet sheet(IDS_OPTIONS_CAPTION, m_pMainFrame);
        // The sheet opens directly on the Spelling page, index 2, which nPage confirms.
        sheet.m_bOpenOnSpelling = TRUE;
        sheet.m_pageSpelling.m_strDictionaryFolder = folders.Root();
        EXPECT_EQ(IDOK, sheet.DoModal());
        EXPECT_EQ(2, nPage);
        // The order of the list does not matter, so the entries are compared as a set; the size
        // check then rules out duplicates.
        EXPECT_EQ((std::set<std::string>{ "English", "English (UK)", "Deutsch" }),
                  std::set<std::string>(entries.begin(), entries.end()));
        EXPECT_EQ(3u, entries.size());
        EXPECT_EQ(c.selected, selected);
        EXPECT_STREQ(c.afterOk, app.m_settings.m_strSpellLang);
    }
}

TEST_F(OptionsSheetTest, WithoutDictionariesTheListIsEmptyAndTheLinkIsUnderlined)
{
    // An empty folder under the fixture's folder; it is removed once the sheet has closed, which
    // works only because it is still empty.
    const CString strEmpty = Path("empty");
    ::CreateDirectoryA(strEmpty, nullptr);
    app.m_settings.m_strSpellLang = "English";
    int nCount = -1;
    std::string link;
    BOOL bUnderlined = FALSE;
    CSheetScripts scripts;
    scripts.sheet = [&](CPropertySheet* pSheet) {
        COptionsSheet* pOptions = DYNAMIC_DOWNCAST(COptionsSheet, pSheet);
        CWnd* pPage = pSheet->GetActivePage();
        nCount = (int)::SendMessageA(Item(pPage, IDC_OPT_LANGUAGE), CB_GETCOUNT, 0, 0);
        link = (LPCSTR)pOptions->m_pageSpelling.m_wndLink.GetLinkTarget();
        bUnderlined = pOptions->m_pageSpelling.m_wndLink.GetUnderlined();
        ClickButton(pSheet, IDOK);
    };
    COptionsSheet sheet("Options", m_pMainFrame);
    sheet.m_bOpenOnSpelling = TRUE;
    sheet.m_pageSpelling.m_strDictionaryFolder = strEmpty;
    EXPECT_EQ(IDOK, sheet.DoModal());
    ::RemoveDirectoryA(strEmpty);
    EXPECT_EQ(0, nCount);
    EXPECT_EQ(0u, link.find("http://"));
    EXPECT_TRUE(bUnderlined);
    // Having no dictionaries does not clear the stored language.
    EXPECT_STREQ("English", app.m_settings.m_strSpellLang);
}

TEST_F(OptionsSheetTest, TheLinkIsUnderlinedUnderItsTextOnly)
{
    int xTextEnd = -1, xUnderlineEnd = -1, cxWindow = 0, cxMeasured = 0;
    CSheetScripts scripts;
    scripts.sheet = [&](CPropertySheet* pSheet) {
        COptionsSheet* pOptions = DYNAMIC_DOWNCAST(COptionsSheet, pSheet);
        CHyperLink& link = pOptions->m_pageSpelling.m_wndLink;
        // As the user sees it once the sheet is up and the page turned to.
        pSheet->ShowWindow(SW_SHOW);
        pSheet->SetActivePage(&pOptions->m_pageSpelling);
        pSheet->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // The link's pixels as drawn on its page: the lowest row that is not
        // the page's colour is the underline; the rows above hold the text.
        CRect rc;
        link.GetClientRect(&rc);
        cxWindow = rc.Width();
        {
            CString strText;
            link.GetWindowText(strText);
            // The text is measured in the link's own font, taken from WM_GETFONT; the old font
            // goes back into the DC before it is released.
            HDC hdc = ::GetDC(link.m_hWnd);
            HGDIOBJ hOldFont = ::SelectObject(hdc, (HFONT)link.SendMessage(WM_GETFONT));
            SIZE size = {};
            ::GetTextExtentPoint32A(hdc, strText, strText.GetLength(), &size);
            cxMeasured = size.cx;
            ::SelectObject(hdc, hOldFont);
            ::ReleaseDC(link.m_hWnd, hdc);
        }
        // The capture reaches 40 pixels past the link window's width, so an underline drawn beyond
        // the window would still be caught.
        const int cxShot = rc.Width() + 40;
        HWND hPage = pOptions->m_pageSpelling.m_hWnd;
        CRect rcOnPage = rc;
        ::MapWindowPoints(link.m_hWnd, hPage, (LPPOINT)&rcOnPage, 2);
        HDC hdcPage = ::GetDC(hPage);
        HDC hdcMem = ::CreateCompatibleDC(hdcPage);
        HBITMAP hbm = ::CreateCompatibleBitmap(hdcPage, cxShot, rc.Height());
        HGDIOBJ hOld = ::SelectObject(hdcMem, hbm);
        ::BitBlt(hdcMem, 0, 0, cxShot, rc.Height(), hdcPage, rcOnPage.left, rcOnPage.top, SRCCOPY);
        // The capture's top-right pixel lies past the link, so it serves as the page's background
        // colour.
        const COLORREF crPage = ::GetPixel(hdcMem, cxShot - 1, 0);
        // The first pass leaves yUnderline at the lowest row that has any pixel other than the
        // background, because later rows overwrite it.
        int yUnderline = -1;
        for (int y = 0; y < rc.Height(); y++)
            for (int x = 0; x < cxShot; x++)
                if (::GetPixel(hdcMem, x, y) != crPage)
                    yUnderline = y;
        // On the underline row, the rightmost coloured pixel ends the underline. Only rows at
        // least two above it count toward the text's end, so the row just above is ignored. With
        // the underline at row 17, rows 0 to 15 give xTextEnd and row 16 is skipped.
        for (int y = 0; y <= yUnderline; y++)
            for (int x = 0; x < cxShot; x++)
                if (::GetPixel(hdcMem, x, y) != crPage)
                {
                    if (y == yUnderline)
                        xUnderlineEnd = std::max(xUnderlineEnd, x);
                    else if (y < yUnderline - 1)
                        xTextEnd = std::max(xTextEnd, x);
                }
        ::SelectObject(hdcMem, hOld);
        ::DeleteObject(hbm);
        ::DeleteDC(hdcMem);
        ::ReleaseDC(hPage, hdcPage);
        ClickButton(pSheet, IDCANCEL);
    };
    COptionsSheet sheet("Options", m_pMainFrame);
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    // The whole text on one line (not wrapped by a narrower window).
    ASSERT_GT(cxMeasured, 100);
    EXPECT_GT(xTextEnd, cxMeasured * 9 / 10) << "measured " << cxMeasured;
    // The line under the link ends with its text (a pixel or two of the
    // last glyph's edge), and so does the window that takes the clicks.
    EXPECT_GE(xUnderlineEnd, xTextEnd - 2);
    // The underline may end up to two pixels either side of the text's end, and the window that
    // takes the clicks may be at most three pixels wider than the text.
    EXPECT_LE(xUnderlineEnd, xTextEnd + 2) << "the text ends at " << xTextEnd;
    EXPECT_LE(cxWindow, xTextEnd + 3) << "the text ends at " << xTextEnd;
}

TEST_F(OptionsSheetTest, ToolsOptionsTellsEveryNoteViewOnOkAndNoneOnCancel)
{
    std::vector<CQlcRichEditViewEx*> views;
    // Two notebooks, each with one note whose text is shown in its frame's note view; SetUp's
    // m_nWordWrap of 1 gives each view WrapToWindow.
    for (LPCSTR lpszName : { "one.qlc", "two.qlc" })
    {
        CNotebookBuilder builder;
        builder.Note("Note", 0, SimpleRtf("some text").c_str());
        CQuillcrestDoc* pDoc = OpenBuilt(builder, lpszName);
        ASSERT_NE(nullptr, pDoc);
        CChildFrame* pFrame = FrameOf(pDoc);
        ASSERT_TRUE(pFrame->DisplayNode(TRUE, NodeIdByName(pDoc, "Note")));
        views.push_back(pFrame->GetRichEditView());
        ASSERT_NE(nullptr, views.back());
        EXPECT_EQ(CRichEditView::WrapToWindow, views.back()->m_nWordWrap);
    }
    // The probe's nEnabled of 1 means the command was enabled when its update ran.
    EXPECT_EQ(1, QueryCommand(m_pMainFrame, ID_TOOLS_OPTIONS).nEnabled);

    // The Options command is sent to the main frame the way the menu sends it; its sheet flips
    // word wrap on the Editor page and ends with the given button.
    auto run = [&](int nButton) {
        CSheetScripts scripts;
        std::string caption;
        scripts.sheet = [&](CPropertySheet* pSheet) {
            char sz[64] = {};
            ::GetWindowTextA(pSheet->m_hWnd, sz, sizeof(sz));
            caption = sz;
            Press(Page(pSheet, 1), IDC_OPT_WORD_WRAP);
            ClickButton(pSheet, nButton);
        };
        m_pMainFrame->SendMessage(WM_COMMAND, ID_TOOLS_OPTIONS);
        EXPECT_EQ(1, scripts.nSheets);
        EXPECT_EQ("Options", caption);
    };
    run(IDCANCEL);
    EXPECT_EQ(1, app.m_settings.m_nWordWrap);
    // The settings are changed behind the sheet's back: only a broadcast
    // would bring them to the views.
    app.m_settings.m_nAutoWordSelection = 1;
    for (CQlcRichEditViewEx* pView : views)
        EXPECT_EQ(0u, pView->GetRichEditCtrl().GetOptions() & ECO_AUTOWORDSELECTION);

    run(IDOK);
    EXPECT_EQ(0, app.m_settings.m_nWordWrap);
    for (CQlcRichEditViewEx* pView : views)
    {
        // Word wrap was turned off on the sheet, so each view now has WrapNone.
        EXPECT_EQ(CRichEditView::WrapNone, pView->m_nWordWrap);
        EXPECT_NE(0u, pView->GetRichEditCtrl().GetOptions() & ECO_AUTOWORDSELECTION);
    }
}
