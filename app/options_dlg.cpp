/*
 * Runs the options dialog with its three pages: the input for the file media and PC CD functions,
 * the search engine, and the user genre names. OnInitDialog chooses the unit, document and genre
 * table, loads the stored choices and builds the controls. Presses then change only members and
 * marks; OnOkButton alone writes them to the profile, the genre table and the unit, and then
 * notifies the views. Both entry lists and both mark arrays share the row index, with m_entryCount
 * as the number in use. Painting places the marks that OnLButtonDown later hit-tests.
 */
#include "app/options_dlg.h"

#include "app/orvalis_app.h"
#include "model/genre_table.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "model/update_sink.h"
#include "platform/core/profile.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/dc.h"
#include "ui/caption_drag.h"
#include "ui/slider_paint.h"

namespace {

constexpr char kSection[] = "Option";
constexpr COLORREF kFieldText = 0xFFFFFF;
constexpr COLORREF kFieldBack = 0xB06F66;  // red 102, green 111, blue 176
constexpr COLORREF kTabText = 0x954332;    // red 50, green 67, blue 149
constexpr COLORREF kTabBack = 0xD9D9D9;
constexpr POINT kPageAt{24, 50};
constexpr int kRowStep = 17;
constexpr RECT kMarkCell{1610, 0, 1624, 14};
constexpr RECT kMarkRect{0, 0, 14, 14};
// The hint that the options changed.
constexpr int kOptionsChanged = 10;

// The candidate inputs in their order: the flag bit, the unit's input code
// and the function whose name labels it.
struct Candidate {
    DWORD flag;
    int input;
    int labelFunction;
    bool onlyWithoutSystemSwitch;
};
// The table order is the row order on the page. Each candidate that passes LoadEntries takes one
// slot, so kMaxEntries must not be smaller than this table.
constexpr Candidate kCandidates[] = {
    {CSystemUnit::kFlagFunction6, 9, 6, false},  {CSystemUnit::kFlagFunction7, 10, 7, false},
    {CSystemUnit::kFlagFunction8, 11, 8, false}, {CSystemUnit::kFlagFunction4, 12, 4, true},
    {CSystemUnit::kFlagFunction5, 13, 5, true},
};

// 0 to 2; anything else is the first.
int Clamped(int value) {
    return value >= 0 && value < COptionsDlg::kTabCount ? value : 0;
}

// The bound kTabCount serves the search engine too, as there are three pages and three engines. A
// stored 5 reads as 0.
int StoredChoice(const char* entry) {
    return Clamped(profile::GetProfileInt(kSection, entry, 0));
}

// The document's system unit and the program's current function.
class DocumentUnit : public COptionsUnit {
public:
    // The unit is not owned and may be null. The getters then report no flags, so LoadEntries
    // finds no candidates and the page shows no columns, and the setters return -1.
    explicit DocumentUnit(CSystemUnit* unit) : m_unit(unit) {}
    DWORD GetFlags() const override { return m_unit ? m_unit->GetFlags() : 0; }
    int GetConfiguration() const override {
        return m_unit ? m_unit->GetConfiguration() : CSystemUnit::kConfigSystem;
    }
    int GetInputCode(int function) const override {
        return m_unit ? m_unit->GetInputCode(function) : CSystemUnit::kNone;
    }
    int SetInputCode(int function, int input) override {
        return m_unit ? m_unit->SetInputCode(function, input) : -1;
    }
    int GetFunctionName(int function, std::string& text) const override {
        text.clear();
        return m_unit ? m_unit->GetFunctionName(function, text) : -1;
    }
    int GetCurrentFunction() const override {
        // With an application its own current input is the answer; the unit is asked only without
        // one, and kNone stands if it sets nothing.
        if (COrvalisApp* app = GetApp()) {
            return app->m_currentInput;
        }
        int function = CSystemUnit::kNone;
        if (m_unit) {
            m_unit->GetCurrentFunction(function);
        }
        return function;
    }
    int SelectFunction(int function) override {
        return m_unit ? m_unit->SelectFunction(function) : -1;
    }

private:
    CSystemUnit* m_unit;
};

// Replacements for the unit, genre table and document. They are not owned and are picked up in
// OnInitDialog, so they have to be set before the dialog opens and outlive it.
COptionsUnit* g_testUnit = nullptr;
CGenreTable* g_testGenres = nullptr;
CUpdateSink* g_testDocument = nullptr;

}  // namespace

const std::vector<std::string>& SearchEngineNames() {
    static const std::vector<std::string> names = {"Yahoo!", "Go / Infoseek", "Lycos"};
    return names;
}

COptionsDlg::COptionsDlg() : CSkinnedDialog(kTemplateId) {
    BindControl(kOkButtonId, &m_okButton);
    BindControl(IDCANCEL, &m_cancelButton);
}

COptionsDlg::~COptionsDlg() = default;

void COptionsDlg::SetForTest(COptionsUnit* unit, CGenreTable* genres, CUpdateSink* document) {
    g_testUnit = unit;
    g_testGenres = genres;
    g_testDocument = document;
}

bool COptionsDlg::OnInitDialog() {
    CSkinnedDialog::OnInitDialog();
    COrvalisApp* app = GetApp();
    COrvalisDoc* doc = app ? app->GetDocument() : nullptr;
    // Made even when a test unit takes its place, and with a null unit when there is no document,
    // so m_unit is never null after this point.
    m_documentUnit = std::make_unique<DocumentUnit>(doc ? doc->GetSystemUnit() : nullptr);
    m_unit = g_testUnit ? g_testUnit : m_documentUnit.get();
    m_document = g_testDocument ? g_testDocument : doc;

    m_currentTab = StoredChoice("DefaultTab");
    LoadEntries();
    m_searchEngine = StoredChoice("SearchEngine");
    // Has to be set before CreateControls, which fills the genre fields from it.
    m_genres = g_testGenres ? g_testGenres : (app ? app->GetGenreTable() : nullptr);
    CreateControls();
    Invalidate(true);
    // Asks the first painting of the genre page to put the focus into its first field.
    m_genreFocus = m_currentTab == 2 ? 1 : 0;
    return true;
}

// Builds both lists from the same candidates, differing only in which row is selected. With the
// flags of functions 6, 7 and 4 in the system configuration, function 4 drops out and rows 0 and 1
// carry the inputs 9 and 10.
void COptionsDlg::LoadEntries() {
    const DWORD flags = m_unit->GetFlags();
    const bool systemSwitch = m_unit->GetConfiguration() == CSystemUnit::kConfigSystem;
    const int fileInput = m_unit->GetInputCode(CSystemUnit::kFunctionFileMedia);
    const int pcCdInput = m_unit->GetInputCode(CSystemUnit::kFunctionPcCd);
    m_entryCount = 0;
    for (const Candidate& c : kCandidates) {
        if (!(flags & c.flag) || (c.onlyWithoutSystemSwitch && systemSwitch)) {
            continue;
        }
        OptionListEntry& file = m_audioEntries[Index(m_entryCount)];
        OptionListEntry& pcCd = m_pcCdEntries[Index(m_entryCount)];
        // The whole entry is replaced, so no name or selection of an earlier load survives. If the
        // unit's input is not among the candidates, no row is selected.
        file = OptionListEntry{c.input, c.labelFunction, {}, fileInput == c.input ? 1 : 0};
        pcCd = OptionListEntry{c.input, c.labelFunction, {}, pcCdInput == c.input ? 1 : 0};
        ++m_entryCount;
    }
    for (int i = 0; i < m_entryCount; ++i) {
        for (auto* entries : {&m_audioEntries, &m_pcCdEntries}) {
            OptionListEntry& e = (*entries)[Index(i)];
            m_unit->GetFunctionName(e.labelFunction, e.name);
        }
    }
}

void COptionsDlg::CreateControls() {
    for (int t = 0; t < kTabCount; ++t) {
        // The bitmaps 904 to 906 belong to tabs 0 to 2, so m_currentTab indexes them directly.
        m_tabPages[Index(t)].LoadBitmap(static_cast<UINT>(904 + t));
    }
    m_okButton.LoadBitmaps(444, 443);
    m_okButton.SizeToContent();
    m_cancelButton.LoadBitmaps(435, 436);
    m_cancelButton.SizeToContent();
    for (CSkinPart& mark : m_engineMarks) {
        mark.Setup(kMarkRect, kMarkCell, CSkinPart::kSheetImage, -1);
    }
    // All slots are set up, not only those in use. The rectangle gives just the size here;
    // DrawColumn moves each mark to its place.
    for (int i = 0; i < kMaxEntries; ++i) {
        m_audioMarks[Index(i)].Setup(kMarkRect, kMarkCell, CSkinPart::kSheetImage, -1);
        m_pcCdMarks[Index(i)].Setup(kMarkRect, kMarkCell, CSkinPart::kSheetImage, -1);
    }
    for (int n = 0; n < kGenreCount; ++n) {
        const int row = n / 2;
        const int column = n % 2;
        // Two fields to a row: n = 3 is row 1, column 1 and gives the rectangle 168, 135, 295,
        // 160.
        const RECT r{33 + 135 * column, 103 + 32 * row, 160 + 135 * column, 128 + 32 * row};
        CDropDownEdit3& field = m_genreFields[Index(n)];
        field.Create(r, this, kFieldText, kFieldBack, 0);
        std::string name;
        if (m_genres && m_genres->GetUserGenre(n, name) >= 0) {
            field.SetText(name);
        }
        // Stays hidden until PaintBackground finds the genre page current.
        field.ShowWindow(SW_HIDE);
    }
    m_textFont.CreateFont(13, 400, false, false, "Arial");
}

void COptionsDlg::ShowGenreFields(bool show) {
    for (CDropDownEdit3& field : m_genreFields) {
        field.ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

// Moves each mark while drawing it, so the hit test follows what was painted last. Row i lies 17 *
// i below the start: in a column at y 107, row 2 is at 141 and the title at 90. The state comes
// from the entry, not from the mark.
void COptionsDlg::DrawColumn(Dc* dc, const char* title, POINT at,
                             std::array<CSkinPart, kMaxEntries>& marks,
                             const std::array<OptionListEntry, kMaxEntries>& entries) {
    if (title) {
        dc->TextOut(at.x + 2, at.y - 17, title);
    }
    for (int i = 0; i < m_entryCount; ++i) {
        CSkinPart& mark = marks[Index(i)];
        const OptionListEntry& e = entries[Index(i)];
        const int y = at.y + kRowStep * i;
        mark.MoveTo(at.x, y);
        mark.SetState(dc, e.selected ? CSkinPart::kPressed : 0);
        mark.Draw(dc);
        dc->TextOut(at.x + 20, y + 2, e.name);
    }
}

// Besides drawing the current page, this is where the genre fields are shown or hidden, so a tab
// change needs only a new m_currentTab and an invalidation.
BOOL COptionsDlg::PaintBackground(Dc* dc) {
    const RECT client = GetClientRect();
    if (COrvalisApp* app = GetApp()) {
        app->DrawSkinFrame(dc, client);
    } else {
        dc->FillSolidRect(client, 0xCCCCCC);
    }
    slider::DrawBitmap(dc, m_tabPages[Index(m_currentTab)], kPageAt.x, kPageAt.y);
    if (m_currentTab == 2) {
        ShowGenreFields(true);
        // The page bitmap has just been drawn over their area, so the fields have to paint
        // themselves again.
        for (CDropDownEdit3& field : m_genreFields) {
            field.Invalidate(true);
        }
        if (m_genreFocus) {
            // Cleared first so that later repaints leave the focus in whichever field the user has
            // moved to.
            m_genreFocus = 0;
            m_genreFields[0].SetFocus();
        }
        return TRUE;
    }
    ShowGenreFields(false);
    // The matching RestoreDC brings back the caller's colours and font, so m_textFont does not
    // stay selected in a context that is not the dialog's own.
    const int saved = dc->SaveDC();
    dc->SetTextColor(kTabText);
    dc->SetBkColor(kTabBack);
    dc->SelectObject(&m_textFont);
    if (m_currentTab == 0) {
        const DWORD flags = m_unit->GetFlags();
        if (flags & CSystemUnit::kFlagFileMedia) {
            DrawColumn(dc, "AUDIO FILE", POINT{40, 107}, m_audioMarks, m_audioEntries);
        }
        if (flags & CSystemUnit::kFlagPcCd) {
            DrawColumn(dc, "PC CD", POINT{180, 107}, m_pcCdMarks, m_pcCdEntries);
        }
    } else {
        const std::vector<std::string>& names = SearchEngineNames();
        for (int s = 0; s < kTabCount; ++s) {
            CSkinPart& mark = m_engineMarks[Index(s)];
            const int y = 105 + kRowStep * s;
            mark.MoveTo(40, y);
            mark.SetState(dc, s == m_searchEngine ? CSkinPart::kPressed : 0);
            mark.Draw(dc);
            dc->TextOut(60, y + 2, names[Index(s)]);
        }
    }
    dc->RestoreDC(saved);
    return TRUE;
}

// Keeps at most one row selected, and allows none: pressing row 2 releases row 1, and pressing row
// 2 again leaves the column empty, which StoreInput writes as kNone. Mark and entry must change
// together, as the next painting and StoreInput read the entry.
void COptionsDlg::ToggleMark(Dc* dc, std::array<CSkinPart, kMaxEntries>& marks,
                             std::array<OptionListEntry, kMaxEntries>& entries, int i) {
    CSkinPart& mark = marks[Index(i)];
    if (mark.IsPressed()) {
        mark.SetPressed(dc, 0);
        entries[Index(i)].selected = 0;
        return;
    }
    for (int k = 0; k < m_entryCount; ++k) {
        marks[Index(k)].SetPressed(dc, k == i ? 1 : 0);
        entries[Index(k)].selected = k == i ? 1 : 0;
    }
}

void COptionsDlg::OnLButtonDown(UINT flags, POINT pt) {
    // The tab strip. The ranges leave one-pixel gaps at x 109 and 195, where a press selects
    // nothing.
    if (pt.y >= 52 && pt.y <= 69) {
        int hit = -1;
        if (pt.x >= 24 && pt.x <= 108) {
            hit = 0;
        } else if (pt.x >= 110 && pt.x <= 194) {
            hit = 1;
        } else if (pt.x >= 196 && pt.x <= 280) {
            hit = 2;
            // Set on a press of the genre tab even when that page is already open, so the focus
            // returns to the first field.
            m_genreFocus = 1;
        }
        if (hit >= 0) {
            m_currentTab = hit;
            const RECT client = GetClientRect();
            // Starts at the page's corner, which leaves the frame above and to the left unpainted
            // again.
            const RECT below{kPageAt.x, kPageAt.y, client.right, client.bottom};
            InvalidateRect(&below, true);
        }
    }
    // A press on a tab runs on with the new page, but toggles nothing there: painted marks begin
    // at y 105, below the strip's end at 69.
    ClientDc dc(this);
    if (m_currentTab == 0) {
        // Only the columns shown take presses.
        const DWORD unitFlags = m_unit->GetFlags();
        for (int i = 0; i < m_entryCount; ++i) {
            if ((unitFlags & CSystemUnit::kFlagFileMedia) && m_audioMarks[Index(i)].HitTest(pt)) {
                ToggleMark(&dc, m_audioMarks, m_audioEntries, i);
            }
            if ((unitFlags & CSystemUnit::kFlagPcCd) && m_pcCdMarks[Index(i)].HitTest(pt)) {
                ToggleMark(&dc, m_pcCdMarks, m_pcCdEntries, i);
            }
        }
    } else if (m_currentTab == 1) {
        for (int s = 0; s < kTabCount; ++s) {
            // Pressing the chosen engine changes nothing, so unlike the input columns this page
            // always keeps one choice.
            if (s != m_searchEngine && m_engineMarks[Index(s)].HitTest(pt)) {
                m_searchEngine = s;
                for (int k = 0; k < kTabCount; ++k) {
                    m_engineMarks[Index(k)].SetPressed(&dc, k == s ? 1 : 0);
                }
                break;
            }
        }
    }
    // Reached by every press, including those that hit a tab or a mark.
    PostCaptionDrag(this, flags, pt);
}

bool COptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Not passed to the base class, since OnOkButton stores the choices and ends the dialog
    // itself.
    if (LOWORD(wParam) == kOkButtonId && HIWORD(wParam) == BN_CLICKED) {
        OnOkButton();
        return true;
    }
    return CSkinnedDialog::OnCommand(wParam, lParam);
}

// Without the flag the column was not shown, and the unit's setting is left as it is. With no row
// selected, kNone is stored, which removes the input.
void COptionsDlg::StoreInput(DWORD flag, int function,
                             const std::array<OptionListEntry, kMaxEntries>& entries) {
    if (!(m_unit->GetFlags() & flag)) {
        return;
    }
    int input = CSystemUnit::kNone;
    for (int i = 0; i < m_entryCount; ++i) {
        if (entries[Index(i)].selected) {
            input = entries[Index(i)].inputCode;
        }
    }
    m_unit->SetInputCode(function, input);
    // The function is selected again only if it is the current one and still has an input; another
    // function is not switched to.
    if (input != CSystemUnit::kNone && m_unit->GetCurrentFunction() == function) {
        m_unit->SelectFunction(function);
    }
}

// Everything is stored before the hint goes out, so that a view reading the settings in response
// finds the new ones. EndDialog comes last.
void COptionsDlg::OnOkButton() {
    profile::WriteProfileInt(kSection, "DefaultTab", Clamped(m_currentTab));
    profile::WriteProfileInt(kSection, "SearchEngine", Clamped(m_searchEngine));
    if (m_genres) {
        for (int n = 0; n < kGenreCount; ++n) {
            // All fields are written, also when the genre page was never opened; they then still
            // hold the names CreateControls put in.
            m_genres->SetUserGenre(n, m_genreFields[Index(n)].GetText());
        }
    }
    StoreInput(CSystemUnit::kFlagFileMedia, CSystemUnit::kFunctionFileMedia, m_audioEntries);
    StoreInput(CSystemUnit::kFlagPcCd, CSystemUnit::kFunctionPcCd, m_pcCdEntries);
    if (m_document) {
        CUpdateHint hint;
        hint.target = CUpdateHint::kSystem;
        hint.code = kOptionsChanged;
        m_document->UpdateAllViews(hint);
    }
    EndDialog(IDOK);
}

void COptionsDlg::OnDestroy() {
    CSkinnedDialog::OnDestroy();
    // Releases the page bitmaps loaded in CreateControls, after the base class has done its own
    // part.
    for (Bitmap& page : m_tabPages) {
        page.DeleteObject();
    }
}
