#pragma once
// The program's document on the simulated bus with a Timer Window over it,
// as the timer window's tests and its views' and dialogs' tests use it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/device_cmd.h"
#include "model/doc_view.h"
#include "model/orvalis_doc.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "timer/timer_win.h"
#include "ui/ui_app.h"

namespace timertest {

using Bytes = std::vector<std::uint8_t>;

inline sim::Scenario TimerScenario() {
    sim::Scenario s = sim::Builtin("QX-A230");
    // Reports come when a test sends them.
    s.timer.reports = false;
    s.timer.status = {0x00, 0x00, 3, 0x00, 5, 0x00};
    s.timer.clockFormat = 0x01;
    s.timer.hour = 13;
    s.timer.minute = 45;
    s.timer.programs[1] = {2, 1, 255, 7, 30, 255, 8, 0, 2, 1, 255, 255};
    s.timer.programs[4] = {5, 2, 1, 22, 0, 1, 23, 0, 0, 0x23, 4, 0x41};
    s.timer.programmedMask = 0x12;  // programs 2 and 5
    s.timer.onMask = 0x02;
    return s;
}

// What the views are told.
struct ViewLog : CDocView {
    void OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override {
        if (sender == nullptr && lHint == CTimerWin::kHintTimer && hint != nullptr &&
            hint->target == CUpdateHint::kTimer && hint->code == CTimerWin::kHintCodeAll) {
            ++updates;
        }
    }
    int updates = 0;
};

// Hands the link's notifications to the timer window, as the main frame does.
class Relay : public Wnd {
public:
    Relay() { Create(nullptr, {0, 0, 10, 10}, WS_POPUP); }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
        if (message == WM_USER && timer != nullptr) {
            timer->OnDeviceNotify(w, l);
            return 0;
        }
        return Wnd::WindowProc(message, w, l);
    }
    CTimerWin* timer = nullptr;
};

// The program's document on the simulated bus and a Timer Window over it.
struct Rig : simtest::SimLink, CUiApp {
    explicit Rig(sim::Scenario scenario = TimerScenario(), double speed = 10.0)
        : SimLink(std::move(scenario), speed) {
        doctest::UseProgramProfile();
        EXPECT_EQ(CheckPresence(), 0);
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        SetUiApp(this);
        doc.AddView(&views);
        driver.SetNotifyWindow(relay.GetSafeHwnd());
        driver.SetNotifyClasses(0xDB);
        driver.SetNotifyMode(1);
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            boxes.push_back(call.text);
            return static_cast<int>(IDOK);
        });
    }
    ~Rig() override {
        gui::SetMessageBoxScript(nullptr);
        relay.timer = nullptr;
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        driver.SetNotifyWindow(nullptr);
        doc.RemoveView(&views);
        SetUiApp(nullptr);
    }
    // The window as the application makes it.
    CTimerWin& Open() {
        window = std::make_unique<CTimerWin>();
        EXPECT_TRUE(window->CreateFrame(nullptr, "Timer Window"));
        window->CreateViews();
        relay.timer = window.get();
        return *window;
    }
    std::size_t Asked(Bytes prefix) {
        return simulator.Log().Count(sim::FromProgram(std::move(prefix)));
    }
    bool PumpUntil(const std::function<bool()>& done) {
        return msg::GetPump().WaitWhilePumping(done, RealMs(3000));
    }
    // A user's press and release at a point of the window.
    void Press(POINT pt) { EXPECT_TRUE(gui::test::UserClicks(window.get(), pt.x, pt.y, 1)); }
    QRgb Pixel(int x, int y) { return window->BackBuffer().pixel(x, y) & 0xFFFFFFu; }

    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CommDriver* GetLinkDriver() const override { return const_cast<CommDriver*>(&driver); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return activeDialog; }
    void SetActiveDialog(Dialog* dialog) override { activeDialog = dialog; }
    void DrawSkinFrame(Dc* dc, const RECT& r) override { dc->FillSolidRect(r, 0xCCCCCC); }
    BOOL PumpMessageWhileLButtonDown() override {
        gui::test::Pump();
        return hold && hold() ? TRUE : FALSE;
    }

    COrvalisDoc doc;
    ViewLog views;
    Relay relay;
    std::unique_ptr<CTimerWin> window;
    std::vector<std::string> boxes;
    std::function<bool()> hold;
    Dialog* activeDialog = nullptr;
};

}  // namespace timertest
