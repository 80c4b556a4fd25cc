/*
 * Runs a slider, two step buttons and a level graph over one recording level, held in tenths of a
 * dB. OnInitDialog turns the deck's level reports on, picks a step table by model and reads the
 * starting level. Buttons and drags then turn a position into a table level, store it in m_level
 * and hand it to the deck through WriteLevel. Device notifications keep the text and graph up to
 * date until OnDestroy turns the reports off. The dialog may be gone after a level request, hence
 * the QPointer checks, and m_busy keeps writes from nesting.
 */
#include "mdedit/rec_level_dlg.h"

#include <cmath>
#include <cstdio>

#include <QPointer>

#include "link/comm_driver.h"
#include "link/device_records.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "ui/caption_drag.h"
#include "ui/ui_app.h"

namespace {

constexpr WPARAM kLevelReportA = 0xB8C2;
constexpr WPARAM kLevelAnswerA = 0xB8CE;
constexpr int kLevelAnswerSize = 3;
// The deck reports levels while these are set, and ends them with 0, 0.
constexpr int kLevelsOn = 17;
constexpr int kLevelsAny = 255;
constexpr UINT kTrackBitmap = 901;
constexpr UINT kKnobBitmap = 902;
constexpr POINT kTrackAt{219, 55};
constexpr int kKnobHeight = 5;
// The slider's press area reaches below the track; a press grabs the knob
// this far above or below it.
constexpr int kPressBelow = 9;
constexpr int kGrab = 4;
constexpr COLORREF kTextFill = 0xCBCBCB;
constexpr COLORREF kTextColour = 0x954332;
constexpr int kTextHeight = 12;
// The minus-infinity sign: the code page's infinity.
constexpr char kInfinity[] = "-\x81\x87";
// 1/53 as the slider's arithmetic has it: single precision, truncated.
constexpr float kPerPixel = 0.018867925F;

int Truncate(float v) {
    return static_cast<int>(v);
}

bool IsListedRange18(int index) {
    return index == 0 || index == 1 || index == 2 || index == 5 || index == 9 || index == 11;
}

}  // namespace

// ---- The level-step tables ---------------------------------------------------

const std::array<short, CRecLevelDlg::kLongCount>& CRecLevelDlg::LongTable() {
    static const std::array<short, kLongCount> table = [] {
        std::array<short, kLongCount> t{};
        t[0] = kNoSignal;
        // The distinct negative values of 200 log10(k / 1024), ascending.
        int at = 1;
        int last = kNoSignal;
        // k = 1 gives -602 and k = 2 gives -542; further up, neighbouring k round to the same
        // tenth and only the first is kept. From k = 1019 on the result rounds to 0 and v < 0
        // drops it, since 0 has its own entry.
        for (int k = 1; k < 1024; ++k) {
            const int v = static_cast<int>(std::lround(200.0 * std::log10(k / 1024.0)));
            if (v < 0 && v != last && at < kLongZero) {
                t[static_cast<std::size_t>(at++)] = static_cast<short>(v);
                last = v;
            }
        }
        t[kLongZero] = 0;
        at = kLongZero + 1;
        // 129 has no step. The other 179 values fill indices 302 to 480 exactly, and because 120
        // lands at 421, a range of 422 entries ends at +12.0 dB.
        for (int v = 1; v <= 180; ++v) {
            if (v != 129) {
                t[static_cast<std::size_t>(at++)] = static_cast<short>(v);
            }
        }
        return t;
    }();
    return table;
}

const std::array<short, CRecLevelDlg::kShortCount>& CRecLevelDlg::ShortTable() {
    // The deck's coarse steps: rows 1-5 and 126-134 as the deck has them;
    // rows 6-125 share the stretch between -61.0 and -4.5 dB evenly, rounded
    // to whole tenths (4 or 5 apart), so every row rises.
    static const std::array<short, kShortCount> table = [] {
        std::array<short, kShortCount> t{};
        t[0] = kNoSignal;
        constexpr short kLow[] = {-705, -670, -645, -625, -610};
        for (int i = 0; i < 5; ++i) {
            t[static_cast<std::size_t>(i + 1)] = kLow[i];
        }
        constexpr int kFrom = 5;
        constexpr int kTo = 126;
        constexpr int kFromLevel = -610;
        constexpr int kToLevel = -45;
        // Row 6 is -610 + 4.67 rounded, so -605, and row 125 is -610 + 560.33, so -50, one step
        // below the -45 of row 126.
        for (int i = kFrom + 1; i < kTo; ++i) {
            t[static_cast<std::size_t>(i)] = static_cast<short>(
                kFromLevel + std::lround(static_cast<double>(i - kFrom) * (kToLevel - kFromLevel) /
                                         (kTo - kFrom)));
        }
        for (int i = kTo; i < kShortZero; ++i) {
            t[static_cast<std::size_t>(i)] = static_cast<short>(kToLevel + 5 * (i - kTo));
        }
        t[kShortZero] = 0;
        for (int i = kShortZero + 1; i < kShortCount; ++i) {
            t[static_cast<std::size_t>(i)] = static_cast<short>(5 * (i - kShortZero));
        }
        return t;
    }();
    return table;
}

// Listed models go by row, unlisted ones by name and then by capabilityMaximum, where -1 gives
// Fine12. Without a unit the caller passes row -1, which also ends in Fine12.
CRecLevelDlg::Range CRecLevelDlg::ChooseRange(int modelIndex, bool unlisted,
                                              const std::string& name, int input,
                                              int capabilityMaximum) {
    if (unlisted) {
        if (name == "QX-A110" || name == "QX-A100") {
            return Long18();
        }
        if (capabilityMaximum < 0) {
            return Fine12();
        }
        if (capabilityMaximum == 120) {
            return Coarse12();
        }
        return {LongTable().data(), kLongCount, kLongZero, capabilityMaximum};
    }
    if (modelIndex == 3 || modelIndex == 10) {
        return Fine12();
    }
    if (modelIndex == 4 || modelIndex == 6 || modelIndex == 7 || modelIndex == 8) {
        return input == 8 || input == 9 ? Coarse12() : Long18();
    }
    return IsListedRange18(modelIndex) ? Long18() : Fine12();
}

// ---- The slider's arithmetic -------------------------------------------------

int CRecLevelDlg::LevelToKnobOffset(const Range& r, int v) {
    if (v == 0) {
        return kZeroPixels;
    }
    if (v > 0) {
        int i = r.count;
        for (int j = r.zero + 1; j < r.count; ++j) {
            if (r.table[j] == v) {
                i = j;
                break;
            }
        }
        // In Fine12 the level 60 is at index 361, so 60 / 120 * 53 = 26.5 truncates to 26; the top
        // level 120 gives 0.
        return Truncate(static_cast<float>(r.count - i - 1) /
                        static_cast<float>(r.count - r.zero - 1) * 53.0F);
    }
    int n = r.zero;
    // -765 is in neither table and counts as entry 0, which puts the knob at 107.
    if (v == kBottomLevel) {
        n = 0;
    } else {
        for (int j = 0; j < r.zero; ++j) {
            if (r.table[j] == v) {
                n = j;
                break;
            }
        }
    }
    return Truncate(static_cast<float>(kTravel) -
                    static_cast<float>(n) / static_cast<float>(r.zero - 1) * 53.0F);
}

// The inverse by pixel, not by level: levels 60 and 61 of Fine12 both sit at pixel 26, and pixel
// 26 reads back as 61. Pixels 53 and 54 both give 0.0 dB.
int CRecLevelDlg::KnobOffsetToLevel(const Range& r, int d) {
    if (d == kZeroPixels) {
        return 0;
    }
    if (d < kZeroPixels) {
        const int a =
            r.zero + Truncate(static_cast<float>((r.count - r.zero - 1) * (53 - d)) * kPerPixel);
        return r.table[std::min(a, r.count - 1)];
    }
    const int a = Truncate(static_cast<float>((r.zero - 1) * (kTravel - d)) * kPerPixel);
    return r.table[std::max(a, 0)];
}

int CRecLevelDlg::StepLevel(const Range& r, int level, bool up) {
    // From a level between two entries (as the deck may report one) the
    // step goes to the nearer of them in its direction.
    if (up) {
        if (level >= r.maximum) {
            return r.maximum;
        }
        for (int i = 0; i < r.count; ++i) {
            if (r.table[i] > level) {
                return r.table[i];
            }
        }
        return r.table[r.count - 1];
    }
    if (level <= r.table[0]) {
        return r.table[0];
    }
    for (int i = r.count - 1; i >= 0; --i) {
        if (r.table[i] < level) {
            return r.table[i];
        }
    }
    return r.table[0];
}

std::string CRecLevelDlg::LevelText(int level) {
    if (level == kNoSignal) {
        return std::string(kInfinity) + "dB";
    }
    char text[16];
    if (level >= 0) {
        std::snprintf(text, sizeof text, "%d.%ddB", level / 10, level % 10);
    } else {
        // The level is negated before dividing, as C++ keeps the sign in the remainder: -65
        // becomes 6 and 5. The minus sign is in the format, so that -5 still shows it as "-0.5dB".
        std::snprintf(text, sizeof text, "-%d.%ddB", -level / 10, -level % 10);
    }
    return text;
}

// ---- The dialog --------------------------------------------------------------

CRecLevelDlg::CRecLevelDlg(Wnd* parent) : CMdEditDlg(IDD, kDeckA, parent) {}

CRecLevelDlg::~CRecLevelDlg() {
    // The buttons are members: they go with the window, before the members.
    DestroyWindow();
}

RECT CRecLevelDlg::LevelToKnob(int level) const {
    const int top = kSliderRect.top + LevelToKnobOffset(m_range, level);
    return {kSliderRect.left, top, kSliderRect.right, top + kKnobHeight};
}

int CRecLevelDlg::KnobToLevel(const RECT& knob) const {
    return KnobOffsetToLevel(m_range, knob.top - kSliderRect.top);
}

bool CRecLevelDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    CMdDeck* md = DeckA();
    if (md != nullptr) {
        md->SetEditFlagA(1);
        md->SetEditFlagB(1);
        // Reports are turned on here and m_levelsAsked notes it, so that OnDestroy undoes it only
        // if it was done.
        md->SendC2(kLevelsOn, kLevelsAny);
        m_levelsAsked = true;
    }
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    CSystemUnit* unit = doc != nullptr ? doc->GetSystemUnit() : nullptr;
    std::string name;
    const bool unlisted = unit != nullptr && unit->IsUnlisted();
    if (unlisted) {
        unit->GetModelName(name);
    }
    // The deck keeps no maximum per input: an unlisted model has none.
    m_range = ChooseRange(unit != nullptr ? unit->GetModelIndex() : -1, unlisted, name,
                          md != nullptr ? md->GetInputNibble() : 0, -1);
    m_busy = false;
    RegisterActive();
    m_track.LoadBitmap(kTrackBitmap);
    m_knobBitmap.LoadBitmap(kKnobBitmap);
    m_graph.Create(kGraphOrigin);
    m_arial.CreateFont(kTextHeight, 400, false, false, "Arial");

    m_plus.Create(this, kPlusRect, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kPlusId, 0, "+");
    m_plus.LoadBitmaps(958, 959);
    m_plus.SizeToContent();
    m_minus.Create(this, kMinusRect, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kMinusId, 0, "-");
    m_minus.LoadBitmaps(960, 961);
    m_minus.SizeToContent();
    m_dragging = false;

    int level = 0;
    if (md != nullptr) {
        // ReadInputLevel can leave the dialog destroyed; then no member may be touched any more.
        QPointer<CRecLevelDlg> self(this);
        md->ReadInputLevel(level);
        if (!self) {
            return true;
        }
    }
    // The short cast brings back the sign of a 16-bit level: 0x8000 becomes -32768, no signal.
    // Without a deck the level is 0.0 dB.
    m_level = static_cast<short>(level);
    // Kept unchanged from here on, as OnCancel sends it back.
    m_startLevel = m_level;
    m_knob = LevelToKnob(m_level);
    // The erase is needed: slider and graph are drawn in OnEraseBkgnd, while OnPaint draws the
    // text alone.
    Invalidate(true);
    return true;
}

void CRecLevelDlg::SetLevel(int level) {
    if (level >= m_range.maximum) {
        level = m_range.maximum;
    } else {
        int chosen = m_range.table[0];
        // Takes the highest entry not above the level, which works only on an ascending table: 129
        // in the long table becomes 128. Entry 0 is -32768, so a very low level still finds a
        // match.
        for (int i = 0; i < m_range.count && m_range.table[i] <= level; ++i) {
            chosen = m_range.table[i];
        }
        level = chosen;
    }
    m_level = level;
    m_knob = LevelToKnob(level);
    DrawSliderNow();
    DrawLevelTextNow();
}

void CRecLevelDlg::WriteLevel() {
    CMdDeck* md = DeckA();
    // Returns early while a request runs, so writes don't nest when messages are handled inside
    // one.
    if (m_busy || md == nullptr) {
        return;
    }
    QPointer<CRecLevelDlg> self(this);
    m_busy = true;
    // io goes in with the chosen level and comes back with the deck's. On success that becomes
    // m_level and the text shows it; the knob stays where it was put.
    int io = m_level;
    const int rc = md->ReadLevelTable(io);
    if (!self) {
        return;
    }
    m_busy = false;
    if (rc == 0) {
        m_level = static_cast<short>(io);
        DrawLevelTextNow();
    }
}

bool CRecLevelDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == kPlusId || id == kMinusId) {
        SetLevel(StepLevel(m_range, m_level, id == kPlusId));
        WriteLevel();
        return true;
    }
    return CMdEditDlg::OnCommand(wParam, lParam);
}

void CRecLevelDlg::OnDeviceNotify(WPARAM code, LPARAM lParam) {
    if (code != kLevelReportA && code != kLevelAnswerA) {
        CMdEditDlg::OnDeviceNotify(code, lParam);
        return;
    }
    CUiApp* app = GetUiApp();
    CommDriver* driver = app != nullptr ? app->GetLinkDriver() : nullptr;
    if (driver == nullptr) {
        return;
    }
    BYTE data[DeviceEvent::kMaxData] = {};
    const int n = driver->GetEventData(static_cast<WORD>(lParam), data);
    if (code == kLevelReportA) {
        // A report of another size is dropped.
        if (n == CLevelGraph::kReportSize) {
            DrawLevelGraph(data);
        }
        return;
    }
    if (n >= kLevelAnswerSize) {
        // High byte first, then the cast restores the sign: FF C4 is -60, shown as -6.0dB. The
        // knob isn't moved by an answer.
        m_level = static_cast<short>(data[1] << 8 | data[2]);
        DrawLevelTextNow();
    }
}

void CRecLevelDlg::DrawLevelGraph(const BYTE* report) {
    m_graph.AddReport(report);
    ClientDc dc(this);
    m_graph.Paint(&dc);
}

void CRecLevelDlg::OnLButtonDown(UINT flags, POINT pt) {
    RECT area = kSliderRect;
    // The knob at its lowest spans 163 to 168 and its grab margin reaches 172, which is the
    // slider's bottom 163 plus 9.
    area.bottom += kPressBelow;
    if (!PtInRect(area, pt)) {
        PostCaptionDrag(this, flags, pt);
        return;
    }
    RECT grab = m_knob;
    InflateRect(&grab, 0, kGrab);
    if (PtInRect(grab, pt)) {
        m_dragging = true;
        SetCapture();
    }
}

void CRecLevelDlg::OnMouseMove(UINT flags, POINT pt) {
    if (!m_dragging) {
        CMdEditDlg::OnMouseMove(flags, pt);
        return;
    }
    // The pointer sets the knob's top, held to 56 to 163, so the offset stays in 0 to 107.
    const int y = std::clamp(static_cast<int>(pt.y), static_cast<int>(kSliderRect.top),
                             static_cast<int>(kSliderRect.bottom));
    // Taken from the pointer and not from the level: pixel 53 gives 0.0 dB, which LevelToKnob
    // would put at 54.
    m_knob = {kSliderRect.left, y, kSliderRect.right, y + kKnobHeight};
    const int v = KnobToLevel(m_knob);
    // Only a changed level is sent. While a request runs, m_level stays as it is and the knob
    // alone follows, so a later move with another level sends it.
    if (v != m_level) {
        if (!m_busy) {
            m_level = v;
            QPointer<CRecLevelDlg> self(this);
            WriteLevel();
            if (!self) {
                return;
            }
        }
        DrawLevelTextNow();
    }
    DrawSliderNow();
}

void CRecLevelDlg::OnLButtonUp(UINT flags, POINT pt) {
    if (m_dragging) {
        m_dragging = false;
        ReleaseCapture();
    }
    CMdEditDlg::OnLButtonUp(flags, pt);
}

void CRecLevelDlg::DrawSlider(Dc* dc) {
    Dc memory;
    memory.CreateCompatibleDC(dc);
    // The track goes first, because it covers the knob's old place.
    if (!m_track.IsNull()) {
        Bitmap* old = memory.SelectObject(&m_track);
        dc->BitBlt(kTrackAt.x, kTrackAt.y, m_track.Width(), m_track.Height(), &memory, 0, 0,
                   SRCCOPY);
        memory.SelectObject(old);
    }
    if (!m_knobBitmap.IsNull()) {
        Bitmap* old = memory.SelectObject(&m_knobBitmap);
        dc->BitBlt(m_knob.left, m_knob.top, m_knobBitmap.Width(), m_knobBitmap.Height(), &memory, 0,
                   0, SRCCOPY);
        memory.SelectObject(old);
    }
}

void CRecLevelDlg::DrawLevelText(Dc* dc) {
    RECT r = kTextRect;
    dc->FillSolidRect(r, kTextFill);
    const COLORREF oldColour = dc->SetTextColor(kTextColour);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const UINT format = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    // The sign of no signal is the code page's infinity in the text font:
    // the Symbol font's encoding is not there to draw it.
    Font* oldFont = dc->SelectObject(&m_arial);
    dc->DrawText(LevelText(m_level), &r, format);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
}

void CRecLevelDlg::DrawSliderNow() {
    ClientDc dc(this);
    DrawSlider(&dc);
}

void CRecLevelDlg::DrawLevelTextNow() {
    ClientDc dc(this);
    DrawLevelText(&dc);
}

void CRecLevelDlg::OnPaint() {
    PaintDc dc(this);
    DrawLevelText(&dc);
}

// Draws from back to front, the skin below the rest, and returns true because nothing is left to
// erase.
bool CRecLevelDlg::OnEraseBkgnd(Dc* dc) {
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, GetClientRect());
    }
    m_graph.PaintEdges(dc);
    DrawSlider(dc);
    DrawLevelText(dc);
    m_graph.Paint(dc);
    return true;
}

void CRecLevelDlg::OnCancel() {
    if (CMdDeck* md = DeckA()) {
        QPointer<CRecLevelDlg> self(this);
        // The starting level goes back even if nothing was changed. m_busy is set so that a button
        // or move handled meanwhile sends nothing over it, and the answer in io is dropped.
        int io = m_startLevel;
        m_busy = true;
        md->ReadLevelTable(io);
        if (!self) {
            return;
        }
        m_busy = false;
    }
    CMdEditDlg::OnCancel();
}

void CRecLevelDlg::OnDestroy() {
    // The flag is cleared before the deck is spoken to, so a second pass through here sends
    // nothing more.
    if (m_levelsAsked) {
        m_levelsAsked = false;
        if (CMdDeck* md = DeckA()) {
            md->SendC2(0, 0);
            md->SetEditFlagA(0);
            md->SetEditFlagB(0);
        }
    }
    m_graph.Destroy();
    m_track.DeleteObject();
    m_knobBitmap.DeleteObject();
    m_arial.DeleteObject();
    CMdEditDlg::OnDestroy();
}
