/*
 * Edits one timer program, play or record, on a private copy that reaches the timer window only
 * when Memory is pressed and the checks pass. The base dialog loads the copy from the window, then
 * the derived one creates its fields, builds its menus and shows the loaded values in them, in
 * that order. Stepped times arrive as messages and Enter as OnOK; both end in FollowStart, which
 * makes the shown times the stored ones. OnMemory runs OnOK first, validates, turns the chosen
 * menu texts back into codes and hands the copy over with SendProgram.
 */
#include "timer/timer_program_dlg.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <QPointer>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/station_database.h"
#include "model/tuner_unit.h"
#include "platform/gui/dc.h"
#include "timer/timer_records.h"
#include "timer/timer_win.h"
#include "ui/dialog_handlers.h"
#include "ui/error_box.h"
#include "ui/ui_app.h"

namespace {

constexpr COLORREF kFieldText = 0xFFFFFF;
constexpr COLORREF kFieldBack = 0xB06F66;
constexpr COLORREF kLabelText = 0x954332;
// The cell height of the record dialog's weekday and time texts.
constexpr int kNarrowFieldText = 13;
constexpr UINT kMsgFromApp = WM_USER + 3;
constexpr UINT kMsgTimeStepped = WM_USER + 6;
constexpr int kPresentCd = 0x01;
constexpr int kPresentTape = 0x08;
constexpr int kPresentDvd = 0x100;

const char* const kBandNames[] = {"FM", "AM", "LW", "MW", "SW", "TV", "UKV"};

// The play dialog's input names: the tape decks and MD A by their own names.
const char* DialogInputName(int code) {
    switch (code) {
        case 5:
            return "TAPE B";
        case 6:
            return "TAPE A";
        case 13:
            return "MD A";
        default:
            return code >= 0 && code < kInputCodes ? kInputNames[code] : "";
    }
}

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// Reads as 0 without an application or a link driver, which leaves CD, DVD and tape out of the
// play menu.
int PresenceFlags() {
    CUiApp* app = GetUiApp();
    CommDriver* driver = app != nullptr ? app->GetLinkDriver() : nullptr;
    return driver != nullptr ? driver->GetAttendFlags() : 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

CTimerProgramDlg::CTimerProgramDlg(UINT templateId, UINT memoryId, CTimerWin* window, int program)
    : CSkinnedDialog(templateId), m_window(window) {
    m_program.number = program;
    BindControl(memoryId, &m_memoryButton);
    BindControl(IDCANCEL, &m_cancelButton);
}

void CTimerProgramDlg::SetupButtons() {
    m_memoryButton.LoadBitmaps(444, 443);
    m_memoryButton.SizeToContent();
    m_cancelButton.LoadBitmaps(435, 436);
    m_cancelButton.SizeToContent();
}

// A preset is recognised by its menu position, not by the text, since nothing here keeps station
// names distinct. Preset 31 stands for the tuner with no preset chosen, and TunerSourceText reads
// it back as TUNER. A choice that is neither leaves the source as it was.
void CTimerProgramDlg::TakeTunerSource(const std::string& text) {
    if (text == "TUNER") {
        COrvalisDoc* doc = Document();
        const int band =
            doc != nullptr && doc->GetTuner() != nullptr ? doc->GetTuner()->GetBand() : 0;
        m_program.source = 0;
        m_program.sourceDetail = PresetDetail(band, 31);
    }
    if (const int detail = ChosenPresetDetail(); detail >= 0) {
        m_program.source = 0;
        m_program.sourceDetail = detail;
    }
}

// Hands over the times last taken by StoreTimes, not those in the fields, so OnOK must have run
// before.
void CTimerProgramDlg::SendProgram() {
    m_program.startHour = m_startHour;
    m_program.startMinute = m_startMinute;
    m_program.endHour = m_endHour;
    m_program.endMinute = m_endMinute;
    // If the dialog is destroyed during SetProgram, the guarded pointer turns null and EndDialog
    // is not called on a dead object.
    QPointer<CTimerProgramDlg> self(this);
    m_window->SetProgram(m_program);
    if (self) {
        EndDialog(IDOK);
    }
}

CTimerProgramDlg::~CTimerProgramDlg() = default;

const TimerSourceConfig& CTimerProgramDlg::Config() const {
    return m_window->GetSourceConfig();
}

bool CTimerProgramDlg::OnInitDialog() {
    CSkinnedDialog::OnInitDialog();
    m_font.CreateFont(14, 400, false, false, "Arial");
    m_lastStepped = 0;
    m_endSetApart = FALSE;
    if (CUiApp* app = GetUiApp()) {
        app->SetActiveDialog(this);
    }
    // Comes before any time or source field exists: the derived dialogs create and fill theirs
    // from what it loads.
    LoadProgram();
    return true;
}

void CTimerProgramDlg::OnDestroy() {
    // Another dialog may have registered itself since; its registration is kept.
    if (CUiApp* app = GetUiApp(); app != nullptr && app->GetActiveDialog() == this) {
        app->SetActiveDialog(nullptr);
    }
    CSkinnedDialog::OnDestroy();
}

void CTimerProgramDlg::LoadProgram() {
    // Kept aside because loading replaces the whole of m_program.
    const int number = m_program.number;
    m_window->GetMask(m_programmedMask, 1);
    // Both clocks start with the window's clock settings, and only hour and minute are replaced
    // below, so the fields get the remaining settings along with the time.
    m_window->GetClockSettings(m_startClock);
    m_window->GetClockSettings(m_endClock);
    // Program 1 is the top bit of the mask: number 3 tests 0x80 >> 2, which is 0x20.
    m_programmed = (m_programmedMask & (0x80 >> (number - 1))) != 0 ? TRUE : FALSE;
    if (m_programmed) {
        m_window->CopyProgram(m_program, number);
    } else {
        m_program = TimerProgram{};
    }
    // The cache may hold another number for a program it never read.
    m_program.number = number;
    m_startClock.hour = static_cast<BYTE>(m_program.startHour);
    m_startClock.minute = static_cast<BYTE>(m_program.startMinute);
    m_endClock.hour = static_cast<BYTE>(m_program.endHour);
    m_endClock.minute = static_cast<BYTE>(m_program.endMinute);
    // These are the times FollowStart compares the fields with to see what the user changed.
    m_startHour = m_program.startHour;
    m_startMinute = m_program.startMinute;
    m_endHour = m_program.endHour;
    m_endMinute = m_program.endMinute;
}

void CTimerProgramDlg::CreateTimeFields(const RECT& start, const RECT& end) {
    m_start.Create(start, this, kFieldText, kFieldBack);
    m_start.SetTime(m_startClock);
    m_start.ShowWindow(SW_SHOW);
    m_end.Create(end, this, kFieldText, kFieldBack);
    m_end.SetTime(m_endClock);
    m_end.ShowWindow(SW_SHOW);
}

void CTimerProgramDlg::CreateSourceField(const RECT& rect) {
    m_source.CreateDropDown(rect, this, kFieldText, kFieldBack);
    m_source.SetReadOnly();
    m_source.ShowWindow(SW_SHOW);
}

// The parallel list mirrors the menu, so its size is the position of the next item, which
// AddTunerPresets relies on.
void CTimerProgramDlg::AddSourceItem(const std::string& text) {
    m_source.AddItem(text);
    m_sourceItems.push_back(text);
}

// Presets take the menu positions from m_firstPreset up to but not including m_afterPreset, with
// m_presetDetails in the same order. After TUNER at 0, four presets give 1 and 5, and position 3
// is m_presetDetails[2].
void CTimerProgramDlg::AddTunerPresets() {
    m_firstPreset = static_cast<int>(m_sourceItems.size());
    m_afterPreset = m_firstPreset;
    m_presetDetails.clear();
    COrvalisDoc* doc = Document();
    // Without the tuner or its station database there are no presets.
    if (doc == nullptr || doc->GetTuner() == nullptr || doc->GetStationDatabase() == nullptr) {
        return;
    }
    const CStationDatabase& db = *doc->GetStationDatabase();
    static const int kMenuBands[] = {CTunerUnit::kBandFm, 1, 3, 4, 2};
    for (int band : kMenuBands) {
        const int count = db.GetBandPresetCount(band);
        for (int n = 1; n <= count; ++n) {
            std::string text;
            db.GetPresetName(text, n, band);
            if (text.empty()) {
                // MW presets are numbered as AM ones.
                const char* format = band == 0   ? "FM %2d"
                                     : band == 4 ? "SW %2d"
                                     : band == 2 ? "LW %2d"
                                                 : "AM %2d";
                char buf[16];
                std::snprintf(buf, sizeof buf, format, n);
                text = buf;
            }
            AddSourceItem(text);
            m_presetDetails.push_back(PresetDetail(band, n));
            ++m_afterPreset;
        }
    }
}

// Besides returning the text it selects the preset's menu item, so the source menu must be built
// first. The low five bits are the preset and the next three the band: 69 is preset 5 of band 2,
// shown as LW 5 when the station has no name.
std::string CTimerProgramDlg::TunerSourceText(int detail) {
    const int preset = detail & 0x1F;
    const int band = (detail >> 5) & 0x07;
    if (preset == 31) {
        return "TUNER";
    }
    std::string text;
    COrvalisDoc* doc = Document();
    if (band <= 4 && doc != nullptr && doc->GetStationDatabase() != nullptr) {
        doc->GetStationDatabase()->GetPresetName(text, preset, band);
    }
    if (text.empty()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s %d", kBandNames[band], preset);
        text = buf;
    }
    // The menu item of the preset, found by its band and number.
    for (std::size_t k = 0; k < m_presetDetails.size(); ++k) {
        if (m_presetDetails[k] == PresetDetail(band, preset)) {
            // This selection is what ChosenPresetDetail reads later, not the returned text.
            m_source.SetSelection(m_firstPreset + static_cast<int>(k));
            break;
        }
    }
    return text;
}

// Gives -1 for every other choice, TUNER included, since that lies before m_firstPreset.
int CTimerProgramDlg::ChosenPresetDetail() const {
    const int i = m_source.GetSelection();
    if (i >= m_firstPreset && i < m_afterPreset) {
        return m_presetDetails[static_cast<std::size_t>(i - m_firstPreset)];
    }
    return -1;
}

bool CTimerProgramDlg::TapePresent() {
    return (PresenceFlags() & kPresentTape) != 0;
}

// Asks the tape unit once and remembers the answer; a negative m_tapeDouble means not asked yet.
bool CTimerProgramDlg::TapeIsDouble() {
    if (m_tapeDouble < 0) {
        // Set before asking, so an absent or silent unit counts as a single deck and is not asked
        // again.
        m_tapeDouble = 0;
        CUiApp* app = GetUiApp();
        CommDriver* driver = app != nullptr ? app->GetLinkDriver() : nullptr;
        std::array<BYTE, 6> status{};
        // A unit that is not there is not asked.
        if (driver != nullptr && TapePresent() &&
            CDeviceCmd(kTapeAddress, driver).GetStatus(status) == 0) {
            // A value above 1 in the low three bits means a double deck: 2 gives double, 0 or 1
            // single.
            m_tapeDouble = (status[0] & 0x07) > 1 ? 1 : 0;
        }
    }
    return m_tapeDouble == 1;
}

// Makes the shown times the new reference, so it has to run after the comparisons with the old
// one.
void CTimerProgramDlg::StoreTimes() {
    ClockSettings start = m_startClock;
    m_start.GetTime(start);
    ClockSettings end = m_endClock;
    m_end.GetTime(end);
    m_startHour = start.hour;
    m_startMinute = start.minute;
    m_endHour = end.hour;
    m_endMinute = end.minute;
}

void CTimerProgramDlg::TakeTypedTimes() {
    m_start.ParseText();
    m_end.ParseText();
    // An end typed in is an end changed itself: it no longer follows.
    ClockSettings end = m_endClock;
    m_end.GetTime(end);
    if (end.hour != m_endHour || end.minute != m_endMinute) {
        m_endSetApart = TRUE;
    }
}

// Moves the end along with the start until the end is set apart. With 10:00 to 11:30 loaded,
// stepping the start to 10:15 moves the end to 10:15 too, whatever the gap was. Once the user then
// changes the end to 11:45, further steps of the start leave it there.
void CTimerProgramDlg::FollowStart(bool notify, WPARAM stepped) {
    if (notify) {
        m_lastStepped = stepped;
    }
    // What was typed counts as much as what was stepped.
    TakeTypedTimes();
    ClockSettings start = m_startClock;
    m_start.GetTime(start);
    const bool startChanged = start.hour != m_startHour || start.minute != m_startMinute;
    // A call with the start unchanged is taken as a change of the end. Enter on an unchanged start
    // counts as well, and the flag is not cleared again before the dialog is next opened.
    if (!startChanged) {
        m_endSetApart = TRUE;
    }
    if (!m_endSetApart) {
        ClockSettings end = m_endClock;
        m_end.GetTime(end);
        end.hour = start.hour;
        end.minute = start.minute;
        m_end.SetTime(end);
    }
    StoreTimes();
    m_start.UpdateText();
    m_end.UpdateText();
    AfterTimesChanged();
    // In a text such as 10:30 characters 3 to 5 are the minutes, so the field just stepped has
    // them selected for the next step.
    if (notify && stepped == CTimeEdit::kMinutePart) {
        (startChanged ? m_start : m_end).SetSel(3, 5);
    }
}

// Takes over what was typed without closing the dialog, since the base OnOK is not called.
// Weekdays are parsed before FollowStart because its AfterTimesChanged may show them anew.
void CTimerProgramDlg::OnOK() {
    ParseWeekdays();
    FollowStart(false, 0);
}

// Works on the stored times, so it needs StoreTimes before it. Only equal times are refused: 23:00
// to 01:00 passes, 23:00 to 23:00 does not.
int CTimerProgramDlg::ValidateTimesAndSource() const {
    if (m_startHour == m_endHour && m_startMinute == m_endMinute) {
        return kSameTimes;
    }
    if (m_source.GetText().empty()) {
        return kNoSource;
    }
    return kValid;
}

BOOL CTimerProgramDlg::ShowCheck(int code) const {
    UINT text = 0;
    switch (code) {
        case kValid:
            return TRUE;
        case kSameTimes:
            text = kTextSameTimes;
            break;
        case kNoSource:
            text = kTextNoSource;
            break;
        // Code 10 stands apart; the other codes count from 13, so 13 gives 61233 and 14 gives
        // 61234.
        default:
            // The record dialog's own checks: 61235 and on, by code.
            text = code == 10 ? 61235u : static_cast<UINT>(61233 + code - 13);
            break;
    }
    CErrorBox().ShowId(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL CTimerProgramDlg::PaintBackground(Dc* dc) {
    const RECT client = GetClientRect();
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, client);
    } else {
        dc->FillSolidRect(client, 0xCCCCCC);
    }
    if (HasBanks()) {
        char caption[24];
        std::snprintf(caption, sizeof caption, "- Bank %d", Row());
        const int saved = dc->SaveDC();
        dc->SelectObject(&m_font);
        dc->SetTextColor(kLabelText);
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(client.left + 93, client.top + BankCaptionTop(), caption);
        dc->RestoreDC(saved);
    }
    return TRUE;
}

void CTimerProgramDlg::OnLButtonDown(UINT flags, POINT pt) {
    BeginCaptionDrag(this, flags, pt);
}

bool CTimerProgramDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == MemoryId()) {
        OnMemory();
        return true;
    }
    return CSkinnedDialog::OnCommand(wParam, lParam);
}

LRESULT CTimerProgramDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The application's request to close: the registration is dropped first, then the dialog ends
    // as if cancelled, and no program is sent to the window.
    if (message == kMsgFromApp && wParam == kNotifyFunction) {
        if (CUiApp* app = GetUiApp(); app != nullptr && app->GetActiveDialog() == this) {
            app->SetActiveDialog(nullptr);
        }
        EndDialog(IDCANCEL);
        return 0;
    }
    if (message == kMsgTimeStepped) {
        FollowStart(true, wParam);
        return 0;
    }
    return CSkinnedDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The play program dialog.

CTimerPlayDlg::CTimerPlayDlg(CTimerWin* window, int program)
    : CTimerProgramDlg(kTemplateId, kMemoryId, window, program) {}

bool CTimerPlayDlg::HasBanks() const {
    return m_window->GetPlayRows() > 1;
}

bool CTimerPlayDlg::OnInitDialog() {
    CTimerProgramDlg::OnInitDialog();
    const RECT c = GetClientRect();
    CreateTimeFields({c.left + 28, c.top + 70, c.left + 113, c.top + 98},
                     {c.left + 124, c.top + 70, c.left + 209, c.top + 98});
    CreateSourceField({c.left + 221, c.top + 70, c.left + 306, c.top + 98});
    // The menu has to be complete before GetSourceText runs below, which selects a loaded preset
    // by its position in it.
    BuildSourceMenu();
    SetupButtons();
    m_start.UpdateText();
    m_end.UpdateText();
    m_source.SetText(GetSourceText(m_program.source, m_program.sourceDetail));
    m_start.SetSel(3, 5);
    m_end.SetSel(3, 5);
    return true;
}

// An input is offered when the timer window's configuration allows it and, for CD, DVD and tape,
// the unit is also flagged as present. Tuner, MD and CS/BS depend on the configuration alone.
void CTimerPlayDlg::BuildSourceMenu() {
    m_source.ResetItemCount();
    m_sourceItems.clear();
    const TimerSourceConfig& config = Config();
    const int presence = PresenceFlags();
    if (config.tuner) {
        AddSourceItem("TUNER");
        AddTunerPresets();
    }
    if (config.cd && (presence & kPresentCd) != 0) {
        AddSourceItem("CD");
    }
    if (config.dvd && (presence & kPresentDvd) != 0) {
        AddSourceItem("DVD");
    }
    if (config.md) {
        AddSourceItem(config.mdIsB ? "MD B" : "MD");
    }
    if ((presence & kPresentTape) != 0) {
        if (config.tapeB) {
            AddSourceItem(TapeIsDouble() ? "TAPE B" : "TAPE");
        }
        if (config.tapeA) {
            AddSourceItem(TapeIsDouble() ? "TAPE A" : "TAPE");
        }
    }
    if (config.csBs) {
        AddSourceItem("CS/BS");
    }
}

// Empty for a program not set yet, so Memory is refused until the user picks a source.
std::string CTimerPlayDlg::GetSourceText(int source, int detail) {
    if (!m_programmed || source < 0 || source > 25) {
        return {};
    }
    switch (source) {
        case 0:
            return TunerSourceText(detail);
        case 2:
        case 7:
        case 14:
        case 25:
            return DialogInputName(source);
        case 4:
            return Config().md && Config().mdIsB ? "MD B" : "MD";
        case 5:
        case 6:
            return TapeIsDouble() ? DialogInputName(source) : "TAPE";
        default:
            return {};
    }
}

void CTimerPlayDlg::OnMemory() {
    OnOK();
    // A play program runs daily and has neither weekdays nor a destination, so those fields get
    // the fixed value 255.
    m_program.schedule = kScheduleDaily;
    m_program.startWeekday = 255;
    m_program.endWeekday = 255;
    m_program.destination = 255;
    m_program.destinationDetail = 255;
    if (!ShowCheck(Validate())) {
        return;
    }
    const std::string t = m_source.GetText();
    const TimerSourceConfig& config = Config();
    if (StartsWith(t, "CD")) {
        m_program.source = 2;
        m_program.sourceDetail = 0;
    } else if (StartsWith(t, "DVD")) {
        m_program.source = 25;
        m_program.sourceDetail = 0;
    } else if (StartsWith(t, "MD")) {
        m_program.source = 4;
        m_program.sourceDetail = 0;
    }
    // Run after the prefix tests, so a chosen station whose name begins with CD or MD still ends
    // up as a tuner preset.
    TakeTunerSource(t);
    if (t == "TAPE") {
        if (config.tapeB) {
            m_program.source = 5;
        } else if (config.tapeA) {
            m_program.source = 6;
        }
    } else if (t == "TAPE B" && config.tapeB) {
        m_program.source = 5;
    } else if (t == "TAPE A" && config.tapeA) {
        m_program.source = 6;
    } else if (t == "CS/BS") {
        m_program.source = 7;
    } else if (t == "MS") {
        m_program.source = 14;
    }
    SendProgram();
}

// ---------------------------------------------------------------------------
// The record program dialog.

namespace {

constexpr UINT kMsgScheduleChosen = WM_USER + 7;
constexpr UINT kMsgDestinationChosen = WM_USER + 8;
// Recording modes by code (destination-detail bits 6 and 7) and in the menu.
const char* const kRecModeNames[] = {"STEREO", "LP2", "MONO", "LP4"};
// LP4 sits at position 2 here but has code 3, and MONO the reverse, so a menu position is no mode
// code.
const char* const kRecModeMenu[] = {"STEREO", "LP2", "LP4", "MONO"};

BYTE MdCapability() {
    COrvalisDoc* doc = Document();
    CMdDeck* deck = doc != nullptr ? doc->GetMdDeckA() : nullptr;
    return deck != nullptr ? deck->GetCapabilityByte() : 0;
}

int MdSlotCount() {
    COrvalisDoc* doc = Document();
    CMdDeck* deck = doc != nullptr ? doc->GetMdDeckA() : nullptr;
    return deck != nullptr ? deck->GetSlotCount() : 0;
}

}  // namespace

CTimerRecDlg::CTimerRecDlg(CTimerWin* window, int program)
    : CTimerProgramDlg(kTemplateId, kMemoryId, window, program) {}

bool CTimerRecDlg::HasBanks() const {
    return m_window->GetRecordRows() > 1;
}

bool CTimerRecDlg::OnInitDialog() {
    CTimerProgramDlg::OnInitDialog();
    const RECT c = GetClientRect();
    auto at = [&c](int left, int right) {
        return RECT{c.left + left, c.top + 73, c.left + right, c.top + 101};
    };
    m_schedule.CreateDropDown(at(26, 103), this, kFieldText, kFieldBack);
    m_schedule.SetReadOnly();
    m_schedule.ShowWindow(SW_SHOW);
    // The weekday and time fields leave less room left of their arrows than
    // "WED" and "10:00 PM" take in the usual size.
    for (CSpinEdit* field :
         std::initializer_list<CSpinEdit*>{&m_startDay, &m_endDay, &m_start, &m_end}) {
        field->SetTextHeight(kNarrowFieldText);
    }
    m_startDay.Create(at(112, 163), this, kFieldText, kFieldBack);
    m_startDay.SetReadOnly();
    m_startDay.SetDay(m_program.startWeekday);
    m_startDay.ShowWindow(SW_SHOW);
    m_endDay.Create(at(250, 301), this, kFieldText, kFieldBack);
    m_endDay.SetReadOnly();
    m_endDay.SetDay(m_program.endWeekday);
    m_endDay.ShowWindow(SW_SHOW);
    CreateTimeFields(at(165, 241), at(302, 378));
    CreateSourceField(at(390, 467));
    m_destination.CreateDropDown(at(470, 547), this, kFieldText, kFieldBack);
    m_destination.SetReadOnly();
    m_destination.ShowWindow(SW_SHOW);
    m_recMode.CreateDropDown(at(552, 629), this, kFieldText, kFieldBack);
    m_recMode.SetReadOnly();
    m_recMode.ShowWindow(SW_SHOW);
    SetupButtons();
    BuildScheduleMenu();
    BuildSourceMenu();
    BuildDestinationMenu();
    // Mode 0 goes by the loaded program, because the destination field has no text yet.
    BuildRecModeMenu(0);
    if (m_programmed) {
        m_startDay.SetText(GetWeekdayText(m_program.schedule, 0));
        m_endDay.SetText(GetWeekdayText(m_program.schedule, 1));
        if (m_program.schedule >= 0 && m_program.schedule < 3) {
            m_schedule.SetText(kScheduleNames[m_program.schedule]);
        }
        m_source.SetText(GetProgramText(m_program.source, m_program.sourceDetail));
        m_destination.SetText(GetProgramText(m_program.destination, m_program.destinationDetail));
        // A tape destination, code 5, has no recording mode; otherwise bits 6 and 7 hold it, so a
        // detail of 0x82 is MD slot 2 in MONO.
        if (m_program.destination != 5) {
            m_recMode.SetText(kRecModeNames[(m_program.destinationDetail >> 6) & 0x03]);
        }
    }
    m_start.UpdateText();
    m_end.UpdateText();
    m_start.SetSel(3, 5);
    m_end.SetSel(3, 5);
    return true;
}

void CTimerRecDlg::BuildScheduleMenu() {
    m_schedule.ResetItemCount();
    for (const char* name : kScheduleNames) {
        m_schedule.AddItem(name);
    }
}

void CTimerRecDlg::BuildSourceMenu() {
    m_source.ResetItemCount();
    m_sourceItems.clear();
    const TimerSourceConfig& config = Config();
    if (config.tuner) {
        AddSourceItem("TUNER");
        AddTunerPresets();
    }
    if (config.csBs) {
        AddSourceItem("CS/BS");
    }
}

void CTimerRecDlg::AddDestinationItem(const std::string& text) {
    m_destination.AddItem(text);
    m_destinationItems.push_back(text);
}

// One slot gives the bare label, more give numbered items and ALL: three slots list MD 1, MD 2, MD
// 3 and MD ALL. OnMemory parses these texts by character position, so label and spacing must stay
// in step with it.
void CTimerRecDlg::BuildDestinationMenu() {
    m_destination.ResetItemCount();
    m_destinationItems.clear();
    const TimerSourceConfig& config = Config();
    // Without deck A there are no slots and no MD items.
    const int k = MdSlotCount();
    if (config.md) {
        const std::string label = config.mdIsB ? "MD B" : "MD";
        if (k == 1) {
            AddDestinationItem(label);
        }
        for (int n = 1; k >= 2 && n <= k; ++n) {
            AddDestinationItem(label + " " + std::to_string(n));
        }
        if (k >= 2) {
            AddDestinationItem(label + " ALL");
        }
    }
    if (TapePresent() && config.tapeB) {
        AddDestinationItem(TapeIsDouble() ? "TAPE B" : "TAPE");
    }
}

// Mode 0 takes the recording mode from the loaded program, mode 1 goes by the destination now
// chosen. For a loaded tape program or the text TAPE the menu stays empty, as the items are
// cleared before the test.
void CTimerRecDlg::BuildRecModeMenu(int mode) {
    m_recMode.ClearItems();
    m_recMode.ResetItemCount();
    m_recModeItems.clear();
    bool add = true;
    if (mode == 1) {
        add = m_destination.GetText() != "TAPE";
    } else if (m_programmed && m_program.destination != 5) {
        m_recMode.SetRecMode((m_program.destinationDetail >> 6) & 0x03);
    } else if (m_programmed) {
        add = false;
    } else {
        m_recMode.SetRecMode(0);
    }
    if (!add) {
        return;
    }
    // A deck without long play (or no deck A) records in stereo and mono only.
    const bool longPlay = MdCapability() != 0;
    for (const char* name : kRecModeMenu) {
        if (!longPlay && (std::string(name) == "LP2" || std::string(name) == "LP4")) {
            continue;
        }
        m_recMode.AddItem(name);
        m_recModeItems.push_back(name);
    }
}

// Changes the program too: a weekday outside 0 to 6, such as 255, becomes 0 before it is used as
// an index, even when the schedule is daily and the text is blank.
std::string CTimerRecDlg::GetWeekdayText(int schedule, int which) {
    int& day = which == 0 ? m_program.startWeekday : m_program.endWeekday;
    if (day < 0 || day > 6) {
        day = 0;
    }
    if (schedule == kScheduleDaily) {
        return "     ";
    }
    return kWeekdayNames[day];
}

// Returns spaces, not an empty text, for tape; a mode outside 0 to 3 counts as STEREO.
std::string CTimerRecDlg::GetRecModeText() const {
    if (m_destination.GetText() == "TAPE") {
        return "      ";
    }
    const int mode = m_recMode.GetRecMode();
    return kRecModeNames[mode >= 0 && mode < 4 ? mode : 0];
}

// Serves source and destination alike, as both use the same input codes. For MD the low four bits
// are the slot, named only when the deck has more than one.
std::string CTimerRecDlg::GetProgramText(int code, int detail) {
    if (!m_programmed || code < 0 || code > 25) {
        return {};
    }
    const TimerSourceConfig& config = Config();
    switch (code) {
        case 0:
            return TunerSourceText(detail);
        case 7:
            return "CS/BS";
        case 4: {
            const char* label = config.md && config.mdIsB ? "MD B" : "MD";
            const int deck = detail & 0x0F;
            if (MdSlotCount() <= 1) {
                return label;
            }
            return MdSlotText(label, deck);
        }
        case 5:
            if (!TapePresent()) {
                return {};
            }
            return TapeIsDouble() ? "TAPE B" : "TAPE";
        default:
            return {};
    }
}

void CTimerRecDlg::ParseWeekdays() {
    m_startDay.ParseText();
    m_endDay.ParseText();
}

// Daily is left out because the weekday fields are blank then and have to stay so.
void CTimerRecDlg::AfterTimesChanged() {
    const std::string schedule = m_schedule.GetText();
    if (schedule == "ONCE" || schedule == "WEEKLY") {
        m_startDay.ShowDay();
        m_endDay.ShowDay();
    }
}

// Stores the weekdays while checking, because the comparison needs them. With ONCE or WEEKLY, MON
// 10:00 to TUE 10:00 passes; with DAILY both weekdays still hold the 255 set by OnMemory, so equal
// clock times are refused.
int CTimerRecDlg::Validate() {
    const std::string schedule = m_schedule.GetText();
    if (schedule != "ONCE" && schedule != "DAILY" && schedule != "WEEKLY") {
        return kNoSchedule;
    }
    if (schedule != "DAILY") {
        m_program.startWeekday = m_startDay.GetDay();
        m_program.endWeekday = m_endDay.GetDay();
    }
    if (m_program.startWeekday == m_program.endWeekday && m_startHour == m_endHour &&
        m_startMinute == m_endMinute) {
        return kSameTimes;
    }
    if (m_source.GetText().empty()) {
        return kNoSource;
    }
    const std::string destination = m_destination.GetText();
    if (destination.empty()) {
        return kNoDestination;
    }
    if (destination != "TAPE" && m_recMode.GetText().empty()) {
        return kNoRecMode;
    }
    return kValid;
}

void CTimerRecDlg::OnMemory() {
    OnOK();
    // Reset before Validate, which fills the weekdays in again unless the schedule is DAILY.
    m_program.startWeekday = 255;
    m_program.endWeekday = 255;
    m_program.sourceDetail = 255;
    m_program.destinationDetail = 255;
    const int k = MdSlotCount();
    if (!ShowCheck(Validate())) {
        return;
    }
    const std::string schedule = m_schedule.GetText();
    m_program.schedule = schedule == "ONCE"    ? kScheduleOnce
                         : schedule == "DAILY" ? kScheduleDaily
                                               : kScheduleWeekly;
    const std::string source = m_source.GetText();
    TakeTunerSource(source);
    if (source == "CS/BS") {
        m_program.source = 7;
    }
    const std::string t = m_destination.GetText();
    if (StartsWith(t, "MD")) {
        m_program.destination = 4;
        // ALL has to be tested first, since MD B ALL also begins with MD B and its number would
        // parse as 0.
        if (StartsWith(t, "MD B ALL") || StartsWith(t, "MD ALL")) {
            m_program.destinationDetail = 15;
        } else if (StartsWith(t, "MD B")) {
            // The number follows the label: in MD B 2 it starts at character 5, in MD 3 below at
            // character 3. A bare label means slot 1 on a deck with several slots, 0 otherwise.
            m_program.destinationDetail = t.size() > 4 ? std::atoi(t.c_str() + 5) : (k > 1 ? 1 : 0);
        } else {
            m_program.destinationDetail = t.size() > 2 ? std::atoi(t.c_str() + 3) : (k > 1 ? 1 : 0);
        }
    } else if (t == "TAPE" || t == "TAPE B") {
        m_program.destination = 5;
    }
    if (t != "TAPE" && t != "TAPE B") {
        const std::string mode = m_recMode.GetText();
        // The mode code goes into bits 6 and 7 above the slot: slot 3 in LP2 is 0x03 | 0x40, or
        // 0x43. STEREO is code 0 and adds nothing.
        if (mode == "MONO") {
            m_program.destinationDetail |= 0x80;
        } else if (mode == "LP2") {
            m_program.destinationDetail |= 0x40;
        } else if (mode == "LP4") {
            m_program.destinationDetail |= 0xC0;
        }
    }
    SendProgram();
}

LRESULT CTimerRecDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgScheduleChosen) {
        const int schedule = static_cast<int>(wParam);
        // The fields keep the days they show, stepped or typed; DAILY only
        // blanks them.
        for (CDayOfWeekEdit* field : {&m_startDay, &m_endDay}) {
            field->ParseText();
            if (schedule == kScheduleDaily) {
                field->SetText("     ");
            } else {
                field->ShowDay();
            }
            // DAILY needs no weekdays, so the fields stay disabled until another schedule is
            // chosen.
            field->SetEnabled(schedule == kScheduleDaily ? 0 : 1);
        }
        return 0;
    }
    if (message == kMsgDestinationChosen) {
        // The mode shown follows the destination: blank for tape, the current mode otherwise; the
        // menu is then rebuilt to match.
        m_recMode.SetText(GetRecModeText());
        BuildRecModeMenu(1);
        return 0;
    }
    return CTimerProgramDlg::WindowProc(message, wParam, lParam);
}
