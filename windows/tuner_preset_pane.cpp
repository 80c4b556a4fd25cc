/*
 * Runs a tuner's preset list from two sources: the tuner unit supplies the band, the preset count
 * and the word of each row, while the station database supplies the names and frequencies that are
 * drawn. Create must find a tuner before rows exist, and hint 23 runs it again to take a new
 * count. A press either tunes, opens the name editor or starts a drag, and edited names go through
 * KeepName to the database and its files. Message boxes, hints and drags can delete the pane, so
 * code that goes on to use members first tests a weak pointer to m_alive.
 */
#include "windows/tuner_preset_pane.h"

#include <cstdio>

#include "model/component.h"
#include "model/orvalis_doc.h"
#include "model/station_database.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/key_state.h"
#include "platform/gui/wnd.h"
#include "ui/list_pane_owner.h"
#include "ui/title_edit.h"
#include "ui/ui_app.h"
#include "windows/dubbing_win.h"

namespace {

constexpr COLORREF kScrollColour = 0xAC847C;
constexpr WORD kCurrentPresetWord = 0x300;

// Null while there is no application object, so callers test the result before use.
COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

void Broadcast(int target, int code, int value) {
    if (COrvalisDoc* doc = Document()) {
        doc->Broadcast(target, code, value);
    }
}

// The result starts as kNone and stays so without a document or system unit. TuneTo then sees a
// function other than the tuner and takes its switching path.
int CurrentFunction() {
    COrvalisDoc* doc = Document();
    CSystemUnit* unit = doc != nullptr ? doc->GetSystemUnit() : nullptr;
    int function = CSystemUnit::kNone;
    if (unit != nullptr) {
        unit->GetCurrentFunction(function);
    }
    return function;
}

}  // namespace

CTunerPresetPane::CTunerPresetPane(int kind, Wnd* owner, int flags)
    : CTrackListPane(kind, owner, flags) {
    // The pane starts without a tuner and Create looks it up. Until then Band gives 0 and presses
    // on rows are ignored.
    m_tuner = nullptr;
    if (const CUiApp* app = GetUiApp()) {
        // Without an application object the code keeps its initial 7, which FrequencyText shows
        // with one FM decimal.
        m_areaCode = app->GetDestinationCode();
    }
}

CTunerPresetPane::~CTunerPresetPane() = default;

int CTunerPresetPane::Band() const {
    return m_tuner != nullptr ? m_tuner->GetBand() : 0;
}

CStationDatabase* CTunerPresetPane::Stations() const {
    return GetStationDatabase();
}

// Builds the text with integer arithmetic, so digits are cut off, not rounded. A frequency of 0
// means nothing is stored and gives dashes.
std::string CTunerPresetPane::FrequencyText(int band, int f, int areaCode) {
    char text[24];
    if (band == CTunerUnit::kBandFm) {
        if (f == 0) {
            return "--- ";
        }
        // These area codes get one FM decimal, the others two: 8755 becomes "87.5" with code 1 and
        // "87.55" with code 2.
        if (areaCode == 0 || areaCode == 1 || areaCode == 7) {
            std::snprintf(text, sizeof text, "%d.%d", f / 100, (f % 100) / 10);
        } else {
            std::snprintf(text, sizeof text, "%d.%02d", f / 100, f % 100);
        }
        return text;
    }
    if (f == 0) {
        return "---";
    }
    if (band == CTunerUnit::kBandSw) {
        // The fraction is padded to three digits, so 6005 reads "6.005" and not "6.5".
        std::snprintf(text, sizeof text, "%d.%03d", f / 1000, f % 1000);
    } else {
        std::snprintf(text, sizeof text, "%d", f);
    }
    return text;
}

// ---- Creation --------------------------------------------------------------

void CTunerPresetPane::UpdateRowCount() {
    if (m_kind != kKindTuner) {
        return;
    }
    if (m_tuner != nullptr) {
        // Both counts are set together: m_presetCount bounds drawing, presses and pasting, while
        // m_trackCount ends the forward walk in EndTitleEdit.
        m_presetCount = m_tuner->GetPresetCount(m_tuner->GetBand());
        m_trackCount = m_presetCount;
    } else {
        m_trackCount = 0;
    }
}

// Looks the tuner up again on each call, before the count is read from it. When there is none, it
// returns early and leaves rows made earlier as they are.
void CTunerPresetPane::Create() {
    m_tuner = GetTunerUnit();
    if (m_tuner == nullptr) {
        return;
    }
    UpdateRowCount();
    if (!m_titleFont.IsValid()) {
        m_titleFont.CreateFont(14, FW_NORMAL, false, false, "Arial");
    }
    // Each icon part has two sheet rows that DrawNumber picks from: the first part serves presets
    // with something to show, the second empty and edited ones.
    if (!m_firstIcon) {
        m_firstIcon = std::make_unique<CSkinPart>();
        m_firstIcon->SetSheetCell(kIconCell, {0, 0, 15, 15});
    }
    if (!m_secondIcon) {
        m_secondIcon = std::make_unique<CSkinPart>();
        m_secondIcon->SetSheetCell(kEmptyIconCell, {0, 0, 15, 15});
    }
    // Rows are taller when both names are shown, so the height is worked out on each call and an
    // existing list is adjusted below if the mode has changed.
    const int h = m_nameMode == kNameBoth ? kBothRowHeight : kRowHeight;
    m_numberCell = {0, 1, 40, h};
    if (!m_created || !m_scrollBar) {
        if (!IsOwnerHidden()) {
            GetDefaultListRect(&m_paneRect);
        }
        // Made once: a status report must not take the user's scroll
        // position, nor leave a second scroll bar, nor move the list off
        // the place the panel gave it.
        CRowList::Create(m_paneRect, m_owner, kScrollColour, h, m_presetCount);
        m_created = true;
        return;
    }
    if (GetRowHeight() != h) {
        SetRowHeight(h, FALSE);
    }
    CRowList::SetListRect(m_paneRect, FALSE);
    SetItemCount(nullptr, m_presetCount, FALSE);
    // A smaller count can leave the old top row beyond the last valid one, so it is pulled back.
    // Otherwise the scroll position stays.
    if (GetTopRow() > GetLastTopRow()) {
        SetTopRow(GetLastTopRow(), FALSE);
    }
}

void CTunerPresetPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    if (hint->code == 23) {
        Create();
        Redraw();
    } else if (hint->code == 22) {
        Redraw();
    }
}

// ---- Drawing ---------------------------------------------------------------

RECT CTunerPresetPane::GetNumberArea(const RECT& row) const {
    RECT title;
    GetTitleRect(&title, &row);
    return {row.left + m_numberCell.left, row.top, title.left, row.bottom};
}

RECT CTunerPresetPane::GetFrequencyRect(const RECT& row) const {
    RECT time;
    GetTimeRect(&time, &row);
    // The 4 extra pixels match the right end of the separator line in DrawRowFrame. Change both
    // together.
    return {time.left, row.top, time.right + 4, row.bottom};
}

void CTunerPresetPane::DrawRow(int row, Dc* dc, const RECT* rect) {
    Font* old = dc->SelectObject(&m_titleFont);
    // Rows past the last preset have no word to ask for and take 0. They get only a frame, with no
    // number, name or frequency.
    const int word =
        m_tuner != nullptr && row <= m_presetCount ? m_tuner->GetPresetRowWord(row) : 0;
    // Editing takes precedence over the tuner's word, so the current preset loses its own colours
    // while its name is edited. The state indexes ListRowColours in the painters below.
    const int state = row == m_editedRow ? kStateSelected : TrackWordToIcon(word);
    DrawRowFrame(dc, *rect, row, state);
    if (row <= m_presetCount) {
        DrawNumber(dc, *rect, row, state, word);
        DrawName(dc, *rect, row, state);
        DrawFrequency(dc, *rect, row, state);
    }
    dc->SelectObject(old);
}

void CTunerPresetPane::DrawRowFrame(Dc* dc, const RECT& rect, int row, int state) {
    const ListRowColour& c = ListRowColours[state];
    // The edited row skips these fills. The painters that follow fill its number and frequency
    // areas and the top 15 pixels of its title themselves.
    if (row != m_editedRow) {
        RECT title;
        GetTitleRect(&title, &rect);
        dc->FillSolidRect(GetNumberArea(rect), c.frame);
        dc->FillSolidRect(GetFrequencyRect(rect), c.frame);
        dc->FillSolidRect({title.left, title.top, title.right, title.bottom + 1}, c.cell);
    }
    RECT time;
    GetTimeRect(&time, &rect);
    // The separator is the one-pixel line just below the row rectangle. It is drawn last so that
    // the title fill, which reaches one pixel further down, cannot cover it.
    dc->FillSolidRect({rect.left, rect.bottom, time.right + 4, rect.bottom + 1}, c.frame);
}

void CTunerPresetPane::DrawNumber(Dc* dc, const RECT& rect, int row, int state, int word) {
    const ListRowColour& c = ListRowColours[state];
    dc->FillSolidRect(GetNumberArea(rect), c.frame);
    RECT icon;
    GetIconRect(&icon, &rect);
    const RECT cell{icon.left, icon.top, icon.left + 15, icon.top + 15};
    const CStationDatabase* stations = Stations();
    // This is the database's view, while word is the tuner's. A missing database counts as not
    // stored.
    const bool stored = stations != nullptr && stations->GetPresetFrequency(row, Band()) != 0;
    // Editing is tested first. A preset counts as empty only when the database has no frequency
    // and the tuner's word is 0, so a row with a nonzero word and no stored frequency still gets
    // the first icon, in its second form.
    if (row == m_editedRow) {
        m_secondIcon->DrawSheetRow(dc, 1, cell);
    } else if (!stored && word == 0) {
        m_secondIcon->DrawSheetRow(dc, 0, cell);
    } else {
        m_firstIcon->DrawSheetRow(dc, word != 0 ? 1 : 0, cell);
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02d", row);
    RECT number;
    GetNumberRect(&number, &rect);
    OffsetRect(&number, 0, 1);
    dc->SetTextColor(c.text);
    // Transparent text keeps the fill beneath it visible. The old mode is put back because the
    // device context is shared by the painters.
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &number, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(bkMode);
}

void CTunerPresetPane::DrawName(Dc* dc, const RECT& rect, int row, int state) {
    const ListRowColour& c = ListRowColours[state];
    RECT title;
    GetTitleRect(&title, &rect);
    dc->FillSolidRect({title.left, title.top, title.right, title.top + 15}, c.cell);
    const CStationDatabase* stations = Stations();
    if (row == m_editedRow || stations == nullptr) {
        return;  // the editor covers it
    }
    std::string name;
    stations->GetPresetName(name, row, Band());
    RECT r{title.left + 2, title.top + 1, title.right - 2, title.bottom - 1};
    dc->SetTextColor(c.text);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(name, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc->SetBkMode(bkMode);
}

void CTunerPresetPane::DrawFrequency(Dc* dc, const RECT& rect, int row, int state) {
    const ListRowColour& c = ListRowColours[state];
    RECT r = GetFrequencyRect(rect);
    dc->FillSolidRect(r, c.frame);
    const CStationDatabase* stations = Stations();
    const int band = Band();
    // Read from the database and not from the tuner, so a preset known only to the tuner shows
    // dashes until KeepName copies its frequency.
    const int f = stations != nullptr ? stations->GetPresetFrequency(row, band) : 0;
    dc->SetTextColor(c.text);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(FrequencyText(band, f, m_areaCode), &r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(bkMode);
}

// ---- Presses ---------------------------------------------------------------

void CTunerPresetPane::TuneTo(int row) {
    if ((m_flags & kDubbingWindow) != 0 && GetDubbingTargetKind() == kKindMd &&
        GetRegistrationState() == -1) {
        return;
    }
    TunerStatus status;
    m_tuner->GetStatus(&status);
    // Band and preset are read before any command is sent, so the band that was showing can be
    // selected again after a function switch.
    const int band = m_tuner->GetBand();
    const int current = m_tuner->GetPresetNumber();
    // The mode sits in bits 5 and 6: flags of 0x40 shifted by 5 give 2, which is kPresetMode.
    const bool presetMode = ((status.modeFlags >> 5) & 0x03) == kPresetMode;
    // Coming from another function, the preset is recalled even if it is already the current one.
    // The function goes first, then the band, then the preset within it.
    if (CurrentFunction() != kFunctionTuner) {
        COrvalisDoc* doc = Document();
        if (CSystemUnit* unit = doc != nullptr ? doc->GetSystemUnit() : nullptr) {
            unit->SelectFunction(kFunctionTuner);
        }
        m_tuner->SelectBand(band);
        m_tuner->SendCommand51(band, row);
        return;
    }
    // Pressing the current preset sends nothing in preset mode. In another mode it is still
    // recalled, after the switch to preset mode.
    if (row == current && presetMode) {
        return;
    }
    if (!presetMode) {
        m_tuner->SendCommandDE(kPresetMode);
    }
    m_tuner->SendCommand51(band, row);
}

void CTunerPresetPane::OnLButtonDown(UINT flags, int x, int y) {
    const int row = HitTestRow(x, y);
    // Rows count from 1. A press outside the presets still ends an open edit, and ResetSelection
    // stores its text.
    if (m_tuner == nullptr || row < 1 || row > m_presetCount) {
        ResetSelection();
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    RECT rowRect;
    RECT title;
    GetRowRect(row, &rowRect);
    GetTitleRect(&title, &rowRect);
    const RECT number = GetNumberArea(rowRect);
    const RECT frequency = GetFrequencyRect(rowRect);
    if ((x >= number.left && x < title.left) || (x >= frequency.left && x < frequency.right)) {
        // The function switch waits for the system unit.
        TuneTo(row);
        // Tuning does not end the press: if the pane survives, the code goes on to close the
        // editor and may start a drag from the same press.
        if (alive.expired()) {
            return;
        }
    }
    if (m_editor) {
        EndTitleEdit(TRUE, FALSE);
        // Ending the edit can show a message box, during which the count may shrink, so the row is
        // tested again.
        if (alive.expired() || row > m_presetCount) {
            return;
        }
    }
    const bool ctrl = (gui::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // Holding Ctrl on the name skips the editor and falls through to the drag, which gives a way
    // to drag from the name column.
    if (x >= title.left && x <= title.right && !ctrl) {
        OpenTitleEditor(row, IsOnSecondLine(y, rowRect.top) ? 1 : 0, TRUE);
        Redraw();
        return;
    }
    StartDrag(flags, x, y);
}

int CTunerPresetPane::OnLButtonUp(UINT, int, int) {
    // The press has already tuned, opened the editor or run the drag, so the release has nothing
    // left to do.
    return 0;
}

void CTunerPresetPane::SetSelection(int row, int) {
    // Row 0 is the callers' way of saying no selection, and here it does nothing.
    if (row > 0) {
        RedrawRow(row);
    }
}

void CTunerPresetPane::ResetSelection() {
    // Stores the text of an open editor, so use CancelTitleEdit where it must be dropped.
    EndTitleEdit(TRUE, FALSE);
    SetSelection(0, 0);
    m_anchorRow = 0;
}

// ---- The name editor -------------------------------------------------------

void CTunerPresetPane::OpenTitleEditor(int row, int line, BOOL editable) {
    if (row < 1 || line < 0) {
        return;
    }
    if (auto* dubbing = dynamic_cast<CDubbingWin*>(m_owner);
        dubbing != nullptr && (m_flags & kDubbingWindow) != 0) {
        // Ends the target side's caption edit.
        dubbing->EndTargetListEdit(m_flags);
    }
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    // Scrolls just far enough: with row 12 wanted and row 10 the last visible, the top moves down
    // by 2. A row above the view becomes the top row.
    if (row > last) {
        SetTopRow(m_topRow + (row - last), TRUE);
    } else if (row < first) {
        SetTopRow(row, TRUE);
    }
    DiscardEditor();
    m_editedRow = row;
    m_editedLine = line;
    // Kept so that EndTitleEdit and PasteFollowingTitles can tell when the tuner has changed band
    // under the open editor.
    m_editedBand = Band();
    RECT rect;
    GetTitleEditRect(row, &rect);
    rect.left += 2;
    OffsetRect(&rect, 0, 1);
    if (!editable) {
        SetSelection(0, 0);
    }
    CTitleEditorHost::Setup setup;
    setup.owner = m_owner;
    setup.pane = this;
    setup.type = 2;
    setup.rect = rect;
    setup.editable = editable;
    setup.id = kNameEditorId;
    if (CStationDatabase* stations = Stations()) {
        stations->GetPresetName(setup.text, row, Band());
    }
    setup.limit = kNameLimit;
    setup.font = &m_titleFont;
    m_editor.Open(setup);
}

bool CTunerPresetPane::StoreName(int row, const std::string& name) {
    if (CStationDatabase* stations = Stations()) {
        KeepName(*stations, row, Band(), name);
        return stations->WritePresetFiles();
    }
    // No database counts as success, so EndTitleEdit shows no failure box for it.
    return true;
}

void CTunerPresetPane::ShowNotWritten() {
    ShowMessage(CComponent::kTextDatabaseFailed, MB_OK | MB_ICONEXCLAMATION);
}

void CTunerPresetPane::KeepName(CStationDatabase& stations, int preset, int band,
                                const std::string& name) {
    // A preset the PC's file has no frequency for takes the tuner's, as the
    // bar's preset menu shows it: a name is never stored at frequency 0
    // while the tuner knows where the preset is.
    if (stations.GetPresetFrequency(preset, band) == 0 && m_tuner != nullptr) {
        // Note the argument order: the tuner takes band then preset, the database preset then
        // band. A tuner result of 0 or less is not copied, and the name is then stored alone.
        if (const int frequency = m_tuner->GetPresetFrequency(band, preset); frequency > 0) {
            stations.SetPresetFrequency(preset, band, frequency);
        }
    }
    stations.SetPresetName(preset, band, name);
}

void CTunerPresetPane::CancelTitleEdit() {
    // Saved before the base call, so the redraw does not depend on what that call leaves in
    // m_editedRow.
    const int row = m_editedRow;
    CTrackListPane::CancelTitleEdit();
    if (row > 0) {
        RedrawRow(row);
    }
}

void CTunerPresetPane::EndTitleEdit(BOOL stay, BOOL backwards) {
    if (m_editedRow <= 0 || !m_editor) {
        return;
    }
    const int row = m_editedRow;
    // The text must be copied before the editor is discarded on the next line.
    const std::string text = m_editor->GetWindowText();
    DiscardEditor();
    if (m_tuner == nullptr || row > m_presetCount || Band() != m_editedBand) {
        // Its preset went with a band change: nothing to store (the same
        // number on the new band is another station).
        m_editedRow = 0;
        m_editedLine = -1;
        Redraw();
        return;
    }
    const bool stored = StoreName(row, text);
    std::weak_ptr<int> alive = m_alive;
    if (stay || !stored) {
        // A name the files did not take is told once, and the walk to the
        // next name ends, as a title whose write failed ends it.
        m_editedRow = 0;
        m_editedLine = -1;
        RedrawRow(row);
        if (!stored) {
            ShowNotWritten();
            // The name is still in the database table after a failed write, so a walk that stops
            // here sends the same hint as one that succeeds.
            if (!alive.expired() && !stay) {
                Broadcast(CUpdateHint::kTuner, 23, 0);
            }
        }
        return;
    }
    // Sent before the walk goes on: if it reaches this pane, Create counts the presets again and
    // the tests below use the new counts.
    Broadcast(CUpdateHint::kTuner, 23, 0);
    if (alive.expired()) {
        return;
    }
    // Of 20 presets, row 5 leads back to 4 or on to 6. Going back from row 1 or on from row 20
    // closes the edit instead.
    if (backwards && row > 1 && row - 1 <= m_presetCount) {
        SetSelection(0, 0);
        RedrawRow(row - 1);
        OpenTitleEditor(row - 1, 0, TRUE);
    } else if (!backwards && row < m_trackCount) {
        SetSelection(0, 0);
        RedrawRow(row + 1);
        OpenTitleEditor(row + 1, 0, TRUE);
    } else {
        m_editedRow = 0;
        m_editedLine = -1;
    }
    Redraw();
}

// Starts at the second line, since the first belongs to the name being edited. With row 4 open and
// three lines, lines[1] goes to preset 5 and lines[2] to 6, and lines beyond the last preset are
// dropped.
void CTunerPresetPane::PasteFollowingTitles(const std::vector<std::string>& lines) {
    if (m_editedRow <= 0 || m_tuner == nullptr || Band() != m_editedBand) {
        return;
    }
    CStationDatabase* stations = Stations();
    if (stations == nullptr) {
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    // The editor is inside its paste: it may not be deleted meanwhile.
    const bool wasInCall = m_editor.SetInEditorCall(true);
    const int band = Band();
    int preset = m_editedRow + 1;
    for (std::size_t i = 1; i < lines.size() && preset <= m_presetCount; ++i, ++preset) {
        if (lines[i].size() > static_cast<std::size_t>(kNameLimit)) {
            ShowMessage(kTextTooLong, MB_OK | MB_ICONEXCLAMATION);
            if (alive.expired()) {
                return;
            }
            // The loop still advances both counters, so a line that is too long leaves its own
            // preset unchanged and later lines keep their places.
            continue;
        }
        KeepName(*stations, preset, band, lines[i]);
    }
    // The files are written once, after all the names are in the table.
    if (!stations->WritePresetFiles()) {
        ShowNotWritten();
        if (alive.expired()) {
            return;
        }
    }
    // Puts back the earlier value instead of false, so an outer editor call keeps its protection.
    m_editor.SetInEditorCall(wasInCall);
    Redraw();
}

// ---- Recording the tuner ---------------------------------------------------

void CTunerPresetPane::StartDrag(UINT flags, int x, int y) {
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_presetCount) {
        return;
    }
    // Finds the row's top from its distance to the top row: with a list top of 20, top row 3 and
    // height 18, row 5 starts at 56.
    const int top = m_listRect.top + (row - m_topRow) * m_rowHeight;
    const RECT band{m_paneRect.left, top, m_paneRect.right, top + RowHeight() - 1};
    m_dropRow = -1;
    std::weak_ptr<int> alive = m_alive;
    CListPaneOwner* host = Host();
    DropOutcome drop;
    const BOOL tracked = TrackDrag(band, flags, x, y, &drop);
    if (alive.expired()) {
        return;
    }
    if (host != nullptr) {
        host->SetDragCursorState(-1);
        host->UpdateCursor();
    }
    if (tracked) {
        DropOnTarget(drop);
    }
}

void CTunerPresetPane::DropOnTarget(const DropOutcome& drop) {
    // Looked up again because the drag handles messages, and the tuner may have changed by now.
    m_tuner = GetTunerUnit();
    const bool onTarget = drop.zone == kZoneCaption || drop.zone == kZoneTrackList;
    if (!onTarget || drop.target == nullptr || m_tuner == nullptr) {
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    CListPaneOwner* host = Host();
    const int disc = host != nullptr ? host->GetTargetUnit() : 0;
    const int present = drop.target->IsDiscPresent(disc);
    if (present == 0 || present == -1) {
        ShowMessage(kTextNoDisc, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::string title;
    if (CStationDatabase* stations = Stations()) {
        // The title is that of the tuner's current preset. The row that was dragged is not passed
        // here.
        stations->GetPresetName(title, m_tuner->GetPresetNumber(), m_tuner->GetBand());
    }
    int rememberedBand = 0;
    int rememberedPreset = 0;
    const bool caption = drop.zone == kZoneCaption;
    // A drop on the caption remembers the preset before the registration check, and so even when
    // that refuses. A drop on the track list remembers it only after PrepareRecording succeeds.
    if (caption) {
        m_tuner->RememberCurrentPreset(rememberedBand, rememberedPreset);
    }
    if (GetRegistrationState() < 0) {
        ShowMessage(kTextRecording, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CComponent* target = drop.target;
    // Any nonzero result is an error code. It is shown only if the pane outlived the call.
    if (const int result = PrepareRecording(disc, title); result != 0) {
        if (!alive.expired()) {
            ShowComponentError(target, result);
        }
        return;
    }
    if (alive.expired()) {
        return;
    }
    if (!caption) {
        m_tuner->RememberCurrentPreset(rememberedBand, rememberedPreset);
    }
    // Broadcast is a free function that uses no members, so the second call is sound even if the
    // first deletes the pane.
    Broadcast(CUpdateHint::kSystem, 10, 0);
    Broadcast(CUpdateHint::kSystem, 1, 22);
}
