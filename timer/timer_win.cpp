/*
 * Runs the timer window: it caches what the timer unit reports about its clock, program masks and
 * eight programs, draws the header and clock, and opens the dialog for the selected program. Data
 * arrives in two ways, by exchanges the window starts when it is created or shown and by reports
 * handed to OnDeviceNotify; both end in the same cache, which the two panes read when they draw.
 * Changes are sent to the unit without touching the cache. Many exchanges and dialogs can end with
 * the window gone, so callers hold a QPointer and test it before using a member again. The
 * window's place is recorded while it lives and written to the profile on destruction.
 */
#include "timer/timer_win.h"

#include <algorithm>
#include <cstdio>

#include <QPointer>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "link/event_store.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/core/log.h"
#include "platform/core/profile.h"
#include "platform/gui/dc.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/shell.h"
#include "platform/gui/tool_tip.h"
#include "timer/timer_play_view.h"
#include "timer/timer_program_dlg.h"
#include "timer/timer_rec_view.h"
#include "ui/error_box.h"
#include "ui/ui_app.h"

namespace {

// Masked out before the unit address in the upper part of wParam is compared, so a reply and an
// unasked report are handled alike.
constexpr WPARAM kReplyBit = 0x0800;
constexpr BYTE kReportClock = 0x63;
constexpr BYTE kReportDate = 0xD0;
constexpr BYTE kReportMasks = 0xD2;
constexpr BYTE kReportProgram = 0xD3;
constexpr int kProgramBytes = 12;
constexpr UINT kFirstPaneId = 0xE900;
constexpr int kTitleBitmap = 519;
constexpr int kPlayLabelBitmap = 636;
constexpr int kRecordLabelBitmap = 634;
constexpr int kTimerSetBitmap = 563;
constexpr int kDefaultWidth = 563;
// Total height is this plus 20 for each row: three play and five record rows give 141 + 160 = 301.
constexpr int kBaseHeight = 141;
constexpr int kRowHeight = 20;
// Rows when the unit does not say: what its programs are.
constexpr int kAssumedPlayRows = kPlayPrograms;
constexpr int kAssumedRecordRows = kRecordPrograms;
constexpr COLORREF kHeaderText = 0x000000;
constexpr COLORREF kClockText = 0x997371;
constexpr COLORREF kClockField = 0xCDCDCD;
constexpr POINT kClockAt = {91, 27};
// The clock line ends before the TIMER SET button.
constexpr int kClockRight = CTimerWin::kTimerSetAt.x - 2;
constexpr int kClockHeight = 13;

// The room kept between a heading's letters and its list.
constexpr int kHeaderGap = 2;

struct Header {
    int x;
    const char* text;
};
constexpr Header kPlayHeader[] = {{16, "ON/OFF"}, {59, "Start"}, {147, "End"}, {261, "Source"}};
constexpr Header kRecordHeader[] = {{16, "ON/OFF"},  {59, "Mode"}, {114, "Start"},   {228, "End"},
                                    {334, "Source"}, {413, "Rec"}, {466, "Rec Mode"}};

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// The bytes fill the record's fields in declaration order, so the order of TimerProgram must match
// the report. The caller must supply all twelve.
TimerProgram ProgramFromBytes(const BYTE* b) {
    return TimerProgram{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11]};
}

}  // namespace

// The source configuration is read here, before a pane can ask for it. If the system unit is
// absent or does not answer, the inputs stay marked as not offered.
CTimerWin::CTimerWin() {
    if (COrvalisDoc* doc = Document()) {
        m_systemUnit = doc->GetSystemUnit();
    }
    if (m_systemUnit != nullptr) {
        std::array<BYTE, 6> status{};
        if (m_systemUnit->QueryStatus(status) == 0) {
            m_sourceConfig = DecodeTimerSourceConfig(status);
        }
    }
    CSkinPart::LoadSharedSheet();
}

CTimerWin::~CTimerWin() {
    // The views leave the document before the window they read goes.
    delete m_playView;
    m_playView = nullptr;
    delete m_recView;
    m_recView = nullptr;
    // Comes after the panes are gone and uses the rectangle kept in m_savedRect, because there may
    // be no window handle left to ask.
    SavePlacement();
    m_cmd.reset();
}

CommDriver* CTimerWin::Driver() const {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetLinkDriver() : nullptr;
}

// ---------------------------------------------------------------------------
// Placement and creation.

RECT CTimerWin::PlacementFor(const std::string& stored, int playRows, int recordRows) {
    RECT d{};
    std::sscanf(kDefaultPlacement, "%d,%d,%d,%d", &d.left, &d.top, &d.right, &d.bottom);
    const int height = kBaseHeight + kRowHeight * (playRows + recordRows);
    RECT r{};
    const bool parsed =
        std::sscanf(stored.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4;
    if (parsed && r.Height() == height && r.Width() == d.Width() && r.top <= r.bottom &&
        r.left <= r.right && r.left > 0 && r.top > 0 && r.right > 0 && r.bottom > 0) {
        return r;
    }
    return {d.left, d.top, d.right, d.top + height};
}

// Asks the unit through a command object of its own, since m_cmd is not made until OnCreate, and
// the size is needed before the window exists. Without an answer it assumes three and five rows.
RECT CTimerWin::LoadPlacement() {
    int playRows = kAssumedPlayRows;
    int recordRows = kAssumedRecordRows;
    std::array<BYTE, 6> status{};
    if (CommDriver* driver = Driver();
        driver != nullptr && CDeviceCmd(kTimerAddress, driver).GetStatus(status) == 0) {
        const TimerUnitInfo info = DecodeTimerUnitInfo(status);
        playRows = info.playRows;
        recordRows = info.recordRows;
    }
    const std::string stored =
        profile::GetProfileString(kPlacementSection, kPlacementEntry, kDefaultPlacement);
    return PlacementFor(stored, playRows, recordRows);
}

void CTimerWin::SavePlacement() {
    // An empty rectangle means that no place was ever recorded, and the stored one is kept.
    if (IsRectEmpty(m_savedRect)) {
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", m_savedRect.left, m_savedRect.top,
                  m_savedRect.right, m_savedRect.bottom);
    profile::WriteProfileString(kPlacementSection, kPlacementEntry, text);
}

bool CTimerWin::CreateFrame(Wnd* parent, const std::string& title) {
    const RECT rect = LoadPlacement();
    // Recorded before creation, so there is a place to save even if the window is never moved.
    m_savedRect = rect;
    static_assert(kDefaultWidth == 663 - 100);
    return Create(parent, rect, WS_POPUP, 0, 0, title);
}

// A 12 by 12 square tied to the right edge: in a client area 563 wide it spans 539 to 551.
RECT CTimerWin::CloseRectIn(const RECT& client) {
    return {client.right - 24, client.top + 9, client.right - 12, client.top + 21};
}

int CTimerWin::OnCreate() {
    // Without a link every exchange fails and the cache stays empty.
    if (CommDriver* driver = Driver()) {
        // Made before ReadAll, as each exchange there goes through it.
        m_cmd = std::make_unique<CDeviceCmd>(kTimerAddress, driver);
    }
    m_title.LoadBitmap(kTitleBitmap);
    m_playLabel.LoadBitmap(kPlayLabelBitmap);
    m_recordLabel.LoadBitmap(kRecordLabelBitmap);
    m_closeButton.Setup(CloseRectIn(GetClientRect()), kCloseCell, CSkinPart::kSheetImage, -1);
    const RECT setRect = {kTimerSetAt.x, kTimerSetAt.y, kTimerSetAt.x + kTimerSetCell.Width(),
                          kTimerSetAt.y + kTimerSetCell.Height()};
    m_timerSetButton.Setup(setRect, kTimerSetCell, kTimerSetBitmap, -1);
    m_headerFont.CreateFont(12, 400, false, false, "Arial");
    m_clockFont.CreateFont(13, 400, false, false, "Arial");
    // The tool tip and both buttons must exist before ReadAll, which registers their rectangles at
    // its end.
    m_toolTip = std::make_unique<ToolTip>(this);
    ReadAll();
    return 0;
}

// Empties the cache and fills masks, unit data and clock again. The programs themselves are left
// blank here; OnShowWindow reads them.
void CTimerWin::ReadAll() {
    m_unitInfo = {};
    m_masks = {};
    m_reversedMasks = {};
    m_clock = {};
    m_playPrograms.fill({});
    m_recordPrograms.fill({});
    QPointer<CTimerWin> self(this);
    RefreshMasks();
    if (!self) {
        return;
    }
    // Must come before the clock is read, because ReadClockSettings copies the calendar flag from
    // the unit data.
    ReadUnitInfo();
    if (!self) {
        return;
    }
    ReadClockSettings();
    if (!self || !m_toolTip) {
        return;
    }
    m_toolTip->AddTool(kToolClose, CloseRectIn(GetClientRect()));
    m_toolTip->AddTool(kToolTimerSet, m_timerSetButton.GetRect());
}

// The panes take their row counts from the window at this point and do not fetch them again on an
// update, so the unit data must have been read. A pane that exists is kept; calling this again
// makes just the missing one.
void CTimerWin::CreateViews() {
    auto make = [this](CTimerView* view) {
        if (!view->CreateView(kFirstPaneId)) {
            // The member pointer stays null after a failure, so a later call can try again.
            delete view;
            return false;
        }
        view->ShowWindow(SW_SHOW);
        view->OnInitialUpdate();
        return true;
    };
    if (m_recView == nullptr) {
        auto* view = new CTimerRecView(this);
        if (make(view)) {
            m_recView = view;
        }
    }
    if (m_playView == nullptr) {
        auto* view = new CTimerPlayView(this);
        if (make(view)) {
            m_playView = view;
        }
    }
}

void CTimerWin::OnDestroy() {
    // The tools are removed while the window handle they belong to still exists.
    if (m_toolTip && GetSafeHwnd() != nullptr) {
        m_toolTip->DelTool(kToolClose);
        m_toolTip->DelTool(kToolTimerSet);
    }
    // Last chance to take the place: the base class call below ends the window.
    RecordWindowRect();
    Wnd::OnDestroy();
}

// Without a handle the previous rectangle is kept instead of being overwritten.
void CTimerWin::RecordWindowRect() {
    if (GetSafeHwnd() != nullptr) {
        GetWindowRect(&m_savedRect);
    }
}

// ---------------------------------------------------------------------------
// Exchanges with the timer unit.

int CTimerWin::ReadUnitInfo() {
    if (!m_cmd) {
        return CommDriver::kErrNotOpen;
    }
    std::array<BYTE, 6> status{};
    const int result = m_cmd->GetStatus(status);
    if (result == 0) {
        m_unitInfo = DecodeTimerUnitInfo(status);
        // The cache holds three play and five record programs; a unit that
        // claims more gets as many rows as there are programs.
        m_unitInfo.playRows = std::clamp(m_unitInfo.playRows, 0, kPlayPrograms);
        m_unitInfo.recordRows = std::clamp(m_unitInfo.recordRows, 0, kRecordPrograms);
    }
    return result;
}

// Both forms are written together from one reply, so they cannot disagree; after an error neither
// is changed.
int CTimerWin::ReadMasks(TimerProgramMasks& masks, TimerProgramMasks& reversed) {
    if (!m_cmd) {
        return CommDriver::kErrNotOpen;
    }
    std::array<BYTE, 4> state{};
    const int result = m_cmd->GetTimerState(state);
    if (result == 0) {
        masks = {state[0], state[1], state[2]};
        reversed = ReverseMasks(masks);
    }
    return result;
}

// Reads into a local record, so the caller's one is untouched when the exchange fails.
int CTimerWin::ReadProgram(TimerProgram& record, int number) {
    if (!m_cmd) {
        return CommDriver::kErrNotOpen;
    }
    TimerProgram program;
    program.number = number;
    const int result = m_cmd->ReadTimerProgram(program);
    if (result == 0) {
        record = program;
    }
    return result;
}

int CTimerWin::RefreshProgram(int number) {
    if (number < 1 || number > kTimerPrograms) {
        // A number outside 1 to 8 is reported as success with nothing done.
        return 0;
    }
    TimerProgram program;
    const int result = ReadProgram(program, number);
    if (result == 0) {
        // A report of another program ends the wait as well: the reply
        // goes where its own number says.
        StoreProgram(program);
    }
    return result;
}

// Programs 1 to 3 go to play slots 0 to 2 and 4 to 8 to record slots 0 to 4; program 6 lands in 6
// - 1 - 3 = 2. Other numbers are ignored.
void CTimerWin::StoreProgram(const TimerProgram& program) {
    const int n = program.number;
    if (n >= 1 && n <= kPlayPrograms) {
        m_playPrograms[static_cast<std::size_t>(n - 1)] = program;
    } else if (n > kPlayPrograms && n <= kTimerPrograms) {
        m_recordPrograms[static_cast<std::size_t>(n - 1 - kPlayPrograms)] = program;
    }
}

// TRUE means that the number is valid, not that the program holds settings. Callers check the
// programmed mask for that, as ProgramOfRow does.
BOOL CTimerWin::CopyProgram(TimerProgram& record, int number) const {
    if (number >= 1 && number <= kPlayPrograms) {
        record = m_playPrograms[static_cast<std::size_t>(number - 1)];
        return TRUE;
    }
    if (number > kPlayPrograms && number <= kTimerPrograms) {
        record = m_recordPrograms[static_cast<std::size_t>(number - 1 - kPlayPrograms)];
        return TRUE;
    }
    return FALSE;
}

// Gives the reversed form, program 1 in bit 7. For the active mask callers just test for zero,
// which reversing does not change. An unknown selector yields 0.
void CTimerWin::GetMask(BYTE& out, int which) const {
    switch (which) {
        case 0:
            out = m_reversedMasks.on;
            break;
        case 1:
            out = m_reversedMasks.programmed;
            break;
        case 2:
            out = m_reversedMasks.active;
            break;
        default:
            out = 0;
            break;
    }
}

int CTimerWin::SetProgram(const TimerProgram& program) {
    return m_cmd ? m_cmd->SetTimerProgram(program) : CommDriver::kErrNotOpen;
}

// Sends the mask and leaves the cached one alone; the masks change when the unit reports them or
// they are read again.
int CTimerWin::SetOnMask(BYTE mask) {
    return m_cmd ? m_cmd->SelectTimerProgram(mask) : CommDriver::kErrNotOpen;
}

int CTimerWin::ReadClockSettings() {
    if (!m_cmd) {
        return CommDriver::kErrNotOpen;
    }
    QPointer<CTimerWin> self(this);
    // Starts from the cached clock, so whatever the reply does not fill in keeps its value.
    ClockSettings clock = m_clock;
    const int clockResult = m_cmd->GetClock(clock);
    if (!self) {
        return clockResult;
    }
    if (clockResult == 0) {
        m_clock = clock;
    }
    int format = 0;
    // m_cmd is tested again because the exchange above may have let other work run.
    const int formatResult = m_cmd ? m_cmd->GetStandbySetting(format) : CommDriver::kErrNotOpen;
    if (!self) {
        return clockResult;
    }
    if (formatResult == 0) {
        // Replaces the format bits alone. A format reply of 2 sets them to 8, and the clock is
        // then drawn in 24-hour form.
        m_clock.flags = static_cast<BYTE>((m_clock.flags & ~ClockSettings::kFormatBits) |
                                          ClockFormatFlags(static_cast<BYTE>(format)));
    }
    // Done even if an exchange failed, since the calendar flag comes from the unit data and not
    // from these replies.
    m_clock.flags = static_cast<BYTE>((m_clock.flags & ~ClockSettings::kCalendar) |
                                      (m_unitInfo.calendar ? ClockSettings::kCalendar : 0));
    // The clock's error takes precedence; the format's error shows when the clock was read well.
    return clockResult != 0 ? clockResult : formatResult;
}

// Bit 7 of the caller's flags survives the copy, so the record must be initialised before the
// call. With 0x80 passed in and 0x08 cached the result is 0x88.
void CTimerWin::GetClockSettings(ClockSettings& record) const {
    const BYTE kept = record.flags & 0x80;
    record = m_clock;
    record.flags = static_cast<BYTE>(kept | (m_clock.flags & 0x7F));
}

int CTimerWin::SetClockSettings(const ClockSettings& record) {
    return m_cmd ? m_cmd->SetClock(record) : CommDriver::kErrNotOpen;
}

// ---------------------------------------------------------------------------
// Reports of the timer unit.

bool CTimerWin::IsStoredTimerReport(WPARAM wParam) {
    return ((wParam & ~kReplyBit) >> 8) == static_cast<WPARAM>(kTimerAddress) &&
           (wParam & 0xFF) != kReportMasks;
}

void CTimerWin::OnDeviceNotify(WPARAM wParam, LPARAM lParam) {
    // Counts each notification, including those of other units that are dropped just below.
    ++m_seen;
    if (((wParam & ~kReplyBit) >> 8) != static_cast<WPARAM>(kTimerAddress)) {
        return;
    }
    switch (static_cast<BYTE>(wParam & 0xFF)) {
        case kReportClock:
        case kReportDate:
            OnClockNotify(lParam);
            break;
        case kReportMasks:
            OnProgramMasksNotify(lParam);
            break;
        case kReportProgram:
            OnProgramNotify(lParam);
            break;
        default:
            // The link posts no other report of the unit.
            break;
    }
}

// Merges the report into the cached clock and redraws the line when something visible has changed.
// The weekday is not compared, because ClockLineText does not show it.
void CTimerWin::OnClockNotify(LPARAM key) {
    CommDriver* driver = Driver();
    if (driver == nullptr) {
        return;
    }
    BYTE buffer[DeviceEvent::kMaxData] = {};
    const int length = driver->GetEventData(static_cast<WORD>(key), buffer);
    if (length < 0 || GetSafeHwnd() == nullptr) {
        return;
    }
    const ClockSettings before = m_clock;
    // The date report carries only set flag, year, month and day: the time
    // and weekday stay as they were.
    DecodeClockBytes(buffer, length, m_clock);
    const bool changed = before.flags != m_clock.flags || before.year != m_clock.year ||
                         before.month != m_clock.month || before.day != m_clock.day ||
                         before.hour != m_clock.hour || before.minute != m_clock.minute;
    if (changed) {
        Dc* dc = GetDC();
        DrawClock(dc, GetClientRect());
        ReleaseDC(dc);
    }
}

void CTimerWin::OnProgramMasksNotify(LPARAM bytes) {
    // The masks are packed from the low byte up: 0x000703 means on 0x03, programmed 0x07 and
    // nothing active. The reversed form must be renewed before the panes are told, since they draw
    // from it.
    const auto value = static_cast<DWORD>(bytes);
    m_masks = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>((value >> 8) & 0xFF),
               static_cast<BYTE>((value >> 16) & 0xFF)};
    m_reversedMasks = ReverseMasks(m_masks);
    UpdateViews();
}

void CTimerWin::OnProgramNotify(LPARAM key) {
    CommDriver* driver = Driver();
    if (driver == nullptr) {
        return;
    }
    BYTE buffer[DeviceEvent::kMaxData] = {};
    const int length = driver->GetEventData(static_cast<WORD>(key), buffer);
    if (length < 0) {
        return;
    }
    // Twelve bytes or none: zeros in place of the missing ones would be
    // taken for the unit's program.
    if (length < kProgramBytes) {
        logs::Write("Timer Window: program report of " + std::to_string(length) + " bytes dropped");
        return;
    }
    const TimerProgram program = ProgramFromBytes(buffer);
    // The number comes from the unit, so it is checked before the panes are made to redraw for
    // nothing.
    if (program.number < 1 || program.number > kTimerPrograms) {
        return;
    }
    StoreProgram(program);
    UpdateViews();
}

void CTimerWin::UpdateViews() {
    if (COrvalisDoc* doc = Document()) {
        CUpdateHint hint;
        hint.target = CUpdateHint::kTimer;
        hint.code = kHintCodeAll;
        // With no sender named, the broadcast is meant for both panes. The hint lives on the stack
        // and is valid during the call alone.
        doc->UpdateAllViews(nullptr, kHintTimer, &hint);
    }
}

// ---------------------------------------------------------------------------
// Showing, drawing and input.

void CTimerWin::OnShowWindow(bool show, UINT status) {
    Wnd::OnShowWindow(show, status);
    QPointer<CTimerWin> self(this);
    RefreshMasks();
    for (int n = 1; self && n <= kTimerPrograms; ++n) {
        // Bit 7 is program 1, so n = 4 tests 0x10. A program without its bit is not read; what the
        // cache still holds for it stays hidden from the rows.
        if ((m_reversedMasks.programmed & (0x80 >> (n - 1))) != 0) {
            RefreshProgram(n);
        }
    }
    if (!self) {
        return;
    }
    ReadClockSettings();
    if (self) {
        // Showing or hiding also ends a dialog state left over, so that rows can be selected
        // again.
        m_dialogOpen = FALSE;
    }
}

// Paints everything outside the panes, so no separate paint step is needed for it. Parts below the
// play list move with its rows: with three of them the record label is at 97 + 54 = 151.
bool CTimerWin::OnEraseBkgnd(Dc* dc) {
    const RECT c = GetClientRect();
    const int p = GetPlayRows();
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, c);
    } else {
        dc->FillSolidRect(c, 0xCCCCCC);
    }
    BlitTimerBitmap(dc, m_title, c.left + 18, c.top + 17);
    BlitTimerBitmap(dc, m_playLabel, c.left + 14, c.top + 48);
    BlitTimerBitmap(dc, m_recordLabel, c.left + 14, c.top + 97 + 18 * p);
    const RECT close = CloseRectIn(c);
    m_closeButton.MoveTo(close.left, close.top);
    m_closeButton.Draw(dc);
    m_timerSetButton.MoveTo(kTimerSetAt.x, kTimerSetAt.y);
    m_timerSetButton.Draw(dc);
    Font* oldFont = dc->SelectObject(&m_headerFont);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(kHeaderText);
    // Each heading stands on a line two pixels above its list's top, so
    // that the list's frame does not run through its letters.
    const int lift = kHeaderGap + m_headerFont.CellMetrics().ascent;
    for (const Header& h : kPlayHeader) {
        dc->TextOut(c.left + h.x, c.top + CTimerWin::kPlayListTop - lift, h.text);
    }
    for (const Header& h : kRecordHeader) {
        dc->TextOut(c.left + h.x, c.top + CTimerWin::kRecordListTop + 18 * p - lift, h.text);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
    DrawClock(dc, c);
    return true;
}

void CTimerWin::DrawClock(Dc* dc, const RECT& client) {
    if (dc == nullptr) {
        return;
    }
    // The whole line is cleared: a shorter text must not leave the end of
    // a longer one.
    RECT line = {client.left + kClockAt.x, client.top + kClockAt.y, client.left + kClockRight,
                 client.top + kClockAt.y + kClockHeight};
    Font* oldFont = dc->SelectObject(&m_clockFont);
    const COLORREF oldColour = dc->SetTextColor(kClockText);
    const COLORREF oldBk = dc->SetBkColor(kClockField);
    const int oldMode = dc->SetBkMode(OPAQUE);
    dc->FillSolidRect(line, kClockField);
    dc->DrawText(ClockLineText(m_clock), &line, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(oldMode);
    dc->SetBkColor(oldBk);
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);
}

void CTimerWin::DrawButton(CSkinPart& part, int pressed) {
    Dc* dc = GetDC();
    part.SetPressed(dc, pressed);
    part.Draw(dc);
    ReleaseDC(dc);
}

// Shows the button pressed and handles messages until the mouse button is released. FALSE means
// the window went away meanwhile, and the caller must return without touching a member. The button
// is left drawn pressed for the caller to release.
bool CTimerWin::TrackButton(CSkinPart& part) {
    DrawButton(part, 1);
    QPointer<CTimerWin> self(this);
    CUiApp* app = GetUiApp();
    while (app != nullptr && app->PumpMessageWhileLButtonDown()) {
        if (!self) {
            return false;
        }
    }
    return self != nullptr;
}

void CTimerWin::OnLButtonDown(UINT flags, POINT pt) {
    if (PtInRect(m_closeButton.GetRect(), pt)) {
        if (!TrackButton(m_closeButton)) {
            return;
        }
        DrawButton(m_closeButton, 0);
        if (GetCapture() != nullptr) {
            ReleaseCapture();
        }
        // Wherever the button was released.
        ShowWindow(SW_HIDE);
        return;
    }
    if (PtInRect(m_timerSetButton.GetRect(), pt)) {
        if (TrackButton(m_timerSetButton)) {
            // OnTimerSetButton draws the button up again once its dialog is closed.
            OnTimerSetButton();
        }
        return;
    }
    (void)flags;
    POINT screen = pt;
    ClientToScreen(&screen);
    // A press on free space is passed on as a press on the title bar, so the window, which has no
    // caption, can be dragged. That message expects screen coordinates, hence the conversion.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
}

void CTimerWin::OnTimerSetButton() {
    QPointer<CTimerWin> self(this);
    // Fetches the masks afresh, as the active state decides between the error box and the dialog.
    RefreshMasks();
    if (!self) {
        return;
    }
    if (m_masks.active != 0) {
        CErrorBox().ShowId(kTextTimerActive, MB_OK | MB_ICONSTOP);
    } else {
        EditProgram();
    }
    if (self) {
        DrawButton(m_timerSetButton, 0);
    }
}

void CTimerWin::OnMouseMove(UINT flags, POINT pt) {
    // Keeps the recorded place current after a drag, once the mouse moves over the window again.
    RecordWindowRect();
    Wnd::OnMouseMove(flags, pt);
}

// The record pane is asked first. Its row 2 is program 5, while play row 2 is program 2; a row
// outside the pane's count is passed over, and 0 means that nothing is selected.
int CTimerWin::GetSelectedProgram() const {
    if (m_recView != nullptr) {
        const int row = m_recView->GetSelectedRow();
        if (row >= 1 && row <= m_recView->GetRowCount()) {
            return row + kPlayPrograms;
        }
    }
    if (m_playView != nullptr) {
        const int row = m_playView->GetSelectedRow();
        if (row >= 1 && row <= m_playView->GetRowCount()) {
            return row;
        }
    }
    return 0;
}

void CTimerWin::EditProgram() {
    if (m_masks.active != 0 || m_dialogOpen) {
        return;
    }
    // Without a selected row there is no program to edit (the play dialog
    // for row 0 would store a program 0).
    const int program = GetSelectedProgram();
    if (program == 0) {
        return;
    }
    // Set before the dialog starts its own message loop, so another double click or button press
    // cannot open a second one, and the panes hold their selection.
    m_dialogOpen = TRUE;
    QPointer<CTimerWin> self(this);
    if (program > kPlayPrograms) {
        CTimerRecDlg(this, program).DoModal();
    } else {
        CTimerPlayDlg(this, program).DoModal();
    }
    if (self) {
        m_dialogOpen = FALSE;
    }
}

// Refuses a size that fills the work area in both directions, and heights from 1 to
// kRefusedHeight. A height of 0 passes.
bool CTimerWin::AcceptsPlacement(const WINDOWPOS& pos) const {
    const RECT work = gui::GetWorkArea();
    if (pos.cx >= work.Width() && pos.cy >= work.Height()) {
        return false;
    }
    return !(pos.cy >= 1 && pos.cy <= kRefusedHeight);
}

LRESULT CTimerWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            // Pure moves carry SWP_NOSIZE and are not checked. For a refused size the flags cancel
            // the whole change, move and stacking order included.
            if (pos != nullptr && (pos->flags & SWP_NOSIZE) == 0 && !AcceptsPlacement(*pos)) {
                pos->flags |= SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
                if (isMaximized() || isMinimized()) {
                    showNormal();
                }
            }
            return 0;
        }
        case WM_NOTIFY:
            if (lParam != 0) {
                auto* request = reinterpret_cast<ToolTipRequest*>(lParam);
                if (request->hdr.code == TTN_NEEDTEXT) {
                    const UINT id = static_cast<UINT>(request->hdr.idFrom);
                    if (id == kToolClose) {
                        request->text = res::LoadString(kTextCloseButton);
                    } else if (id == kToolTimerSet) {
                        request->text = res::LoadString(kTextTimerSetButton);
                    }
                    // An unknown tool id is still answered, with its text left as it came.
                    return 0;
                }
            }
            break;
        default:
            break;
    }
    return Wnd::WindowProc(message, wParam, lParam);
}
