/*
 * Draws a row of level cells between two arrows and turns a held arrow into volume commands. The
 * step mode, taken from the system unit in the constructor, sets the maximum and decides which
 * loop OnLButtonDown() enters: HoldSteps() sends step and stop commands and leaves m_value alone,
 * HoldValues() changes m_value itself and sends the new value. Both loops run until the button is
 * released and pump messages meanwhile, so they watch for the owner being destroyed. Place() fixes
 * the rectangles that drawing, hit tests and presses share.
 */
#include "app/volume_bar.h"

#include <algorithm>

#include "app/orvalis_app.h"
#include "link/device_cmd.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "platform/core/clock.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/lbutton_pump.h"

namespace {
constexpr int kSystemUnit = 0xC0;
constexpr int kLouder = 0;
constexpr int kQuieter = 1;
constexpr int kStop = 2;
}  // namespace

CVolumeBar::CVolumeBar(Wnd* owner, int left, int top, int right, int bottom) : m_owner(owner) {
    m_lit.LoadBitmap(410);
    m_unlit.LoadBitmap(411);
    // A model outside the model table steps the volume itself.
    if (COrvalisApp* app = GetApp()) {
        if (COrvalisDoc* doc = app->GetDocument()) {
            if (CSystemUnit* unit = doc->GetSystemUnit()) {
                m_stepMode = unit->IsUnlisted() ? 1 : 0;
            }
        }
    }
    // In value mode the top is 248, which is 31 cells of 8; in step mode the range is the full
    // byte.
    m_maximum = m_stepMode == 1 ? 255 : 248;
    m_left.Setup(RECT{0, 0, 16, 19}, RECT{0, 0, 16, 19}, 412, -1);
    m_right.Setup(RECT{0, 0, 16, 19}, RECT{16, 0, 32, 19}, 412, -1);
    Place(left, top, right, bottom);
}

CVolumeBar::~CVolumeBar() = default;

void CVolumeBar::SetLinkForTest(CommDriver* driver, int stepMode) {
    m_driver = driver;
    // A flag of its own, so that a null driver given here stays null instead of falling back to
    // the application's.
    m_testLink = true;
    m_stepMode = stepMode;
    m_maximum = stepMode == 1 ? 255 : 248;
}

CommDriver* CVolumeBar::Driver() const {
    if (m_testLink) {
        return m_driver;
    }
    COrvalisApp* app = GetApp();
    return app ? app->m_pDriver.get() : nullptr;
}

void CVolumeBar::Place(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    // Each arrow takes 16 pixels at its end and the cells start 4 pixels below the top: Place(100,
    // 0, 380, 19) gives a bar from 116 to 364.
    m_bar = {left + 16, top + 4, right - 16, bottom};
    m_left.MoveTo(left, top);
    m_right.MoveTo(right - 16, top);
}

int CVolumeBar::LitCells(int value) const {
    const int range = std::max(1, m_maximum - m_minimum);
    // Rounds down, but a value other than 0 lights at least one cell. With a maximum of 248, value
    // 100 gives 3100 / 248 = 12 cells, and value 4 gives 0, raised to 1. The clamp holds values
    // above the maximum to 31.
    int n = value * kCells / range;
    if (n == 0 && value != 0) {
        n = 1;
    }
    return std::clamp(n, 0, kCells);
}

void CVolumeBar::DrawLevel(Dc* dc) {
    const int lit = LitCells(m_value);
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&m_lit);
    const int width = std::max(1, m_lit.Width());
    const int height = m_bar.Height();
    int x = m_bar.left;
    for (int i = 0; i < kCells; ++i, x += width) {
        memory.SelectObject(i < lit ? &m_lit : &m_unlit);
        dc->BitBlt(x, m_bar.top, width, height, &memory, 0, 0, SRCCOPY);
    }
    memory.SelectObject(old);
}

void CVolumeBar::Draw(Dc* dc) {
    DrawLevel(dc);
    m_right.Draw(dc);
    m_left.Draw(dc);
}

BOOL CVolumeBar::HitTest(POINT pt) const {
    if (!m_enabled) {
        return FALSE;
    }
    return PtInRect(m_bar, pt) || PtInRect(m_left.GetRect(), pt) || PtInRect(m_right.GetRect(), pt)
               ? TRUE
               : FALSE;
}

void CVolumeBar::SetValue(int value, BOOL redraw) {
    // Only masked, not held to m_maximum: 255 can be stored while the maximum is 248, a case
    // HoldValues() deals with.
    m_value = value & 0xFF;
    if (redraw && m_owner != nullptr && m_owner->GetSafeHwnd()) {
        m_owner->InvalidateRect(&m_bar, true);
    }
}

void CVolumeBar::Enable(BOOL enable) {
    if (m_owner != nullptr && m_owner->GetSafeHwnd()) {
        ClientDc dc(m_owner);
        if (enable) {
            m_left.Enable(&dc);
            m_right.Enable(&dc);
        } else {
            m_left.Disable(&dc);
            m_right.Disable(&dc);
        }
    }
    m_enabled = enable ? TRUE : FALSE;
}

void CVolumeBar::OnLButtonDown(UINT, POINT pt) {
    if (!m_enabled || m_owner == nullptr) {
        return;
    }
    const bool up = PtInRect(m_right.GetRect(), pt);
    const bool down = PtInRect(m_left.GetRect(), pt);
    // A press on the cells themselves does nothing, although HitTest() counts them as part of the
    // control.
    if (!up && !down) {
        return;
    }
    if (m_stepMode == 1) {
        HoldSteps(up);
    } else {
        HoldValues(up);
    }
}

void CVolumeBar::HoldSteps(bool up) {
    CDeviceCmd cmd(kSystemUnit, Driver());
    CSkinPart& arrow = up ? m_right : m_left;
    const int direction = up ? kLouder : kQuieter;
    // Becomes null if the owner is destroyed while messages are pumped; m_owner is a plain pointer
    // and would not show it.
    QPointer<Wnd> owner = m_owner;
    {
        ClientDc dc(m_owner);
        arrow.SetPressed(&dc, 1);
    }
    // The first step goes out at once, so a short click still moves the volume; the loop only adds
    // the repeats.
    cmd.StepVolume(direction);
    std::uint32_t last = clk::GetTickCount();
    bool stopped = false;  // the cursor left the arrow and the stop went out
    while (PumpIfLButtonDown()) {
        if (!owner) {
            return;
        }
        POINT cursor;
        gui::GetCursorPos(&cursor);
        m_owner->ScreenToClient(&cursor);
        ClientDc dc(m_owner);
        if (PtInRect(arrow.GetRect(), cursor)) {
            arrow.SetPressed(&dc, 1);
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x60 is 112 ms, enough for a step.
            if (clk::GetTickCount() - last > kStepRepeatMs) {
                cmd.StepVolume(direction);
                DrawLevel(&dc);
                last = clk::GetTickCount();
                // Reset only when a step has gone out. If the cursor returns and leaves again
                // before the next step, no second stop is sent.
                stopped = false;
            }
        } else {
            arrow.SetPressed(&dc, 0);
            // Once per stay off the arrow, not on every pass.
            if (!stopped) {
                cmd.StepVolume(kStop);
                stopped = true;
            }
        }
    }
    if (!owner) {
        return;
    }
    ClientDc dc(m_owner);
    arrow.SetPressed(&dc, 0);
    // Ends the stepping on release, whether or not a stop already went out off the arrow.
    cmd.StepVolume(kStop);
}

void CVolumeBar::HoldValues(bool up) {
    CDeviceCmd cmd(kSystemUnit, Driver());
    CSkinPart& arrow = up ? m_right : m_left;
    QPointer<Wnd> owner = m_owner;
    {
        ClientDc dc(m_owner);
        arrow.SetPressed(&dc, 1);
    }
    // The first step comes on the first pass.
    std::uint64_t last = 0;
    bool first = true;
    while (PumpIfLButtonDown()) {
        if (!owner) {
            return;
        }
        POINT cursor;
        gui::GetCursorPos(&cursor);
        m_owner->ScreenToClient(&cursor);
        ClientDc dc(m_owner);
        if (!PtInRect(arrow.GetRect(), cursor)) {
            arrow.SetPressed(&dc, 0);
            continue;
        }
        arrow.SetPressed(&dc, 1);
        const std::uint64_t now = clk::Now();
        // The flag lets the first pass through whatever the clock reads. After that, more than 200
        // ms must pass between steps; time spent off the arrow counts too.
        if (!first && now - last <= kValueRepeatMs) {
            continue;
        }
        first = false;
        last = now;
        int next = m_value;
        if (up && m_value < m_maximum) {
            // The last step is cut short to land on the maximum: 244 goes to 248, not 252.
            next = m_value > m_maximum - kValueStep ? m_maximum : m_value + kValueStep;
        } else if (!up && m_value > m_minimum) {
            // From 255 a plain step would give 247; going to 248 brings the value back to
            // multiples of 8. Near the bottom, 5 goes to 0 rather than -3.
            next = m_value == 255 ? 248 : std::max(m_minimum, m_value - kValueStep);
        }
        // At either end nothing changes, so a held arrow sends no further commands.
        if (next != m_value) {
            m_value = next;
            DrawLevel(&dc);
            cmd.SetVolume(m_value);
        }
    }
    if (owner) {
        ClientDc dc(m_owner);
        arrow.SetPressed(&dc, 0);
    }
}
