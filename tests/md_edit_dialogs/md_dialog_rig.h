#pragma once
// The program's document on the simulated bus, with what the MD edit
// dialogs ask of the application object: the main frame's relay of device
// notifications (to the active dialog as WM_USER+3, then to the devices),
// the main bar view's relay of timer 15, message boxes that a test answers,
// and a script that runs inside a dialog's modal loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "platform/gui/dc.h"
#include "platform/gui/dialog.h"
#include "platform/core/message_box.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "ui/ui_app.h"

namespace mdtest {

using Bytes = std::vector<std::uint8_t>;

// Deck A of a QX-A230 with one disc of tracks of these lengths (seconds),
// stopped without a current track, or standing on `track`.
inline sim::Scenario Disc(std::vector<std::uint32_t> seconds, int track = 0,
                          std::uint8_t state = 16, std::uint32_t position = 0) {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::MdDisc d;
    d.slot = 1;
    d.titleA = "Disc";
    d.recordableS = 600;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        d.tracks.push_back({seconds[i], 0, "Track " + std::to_string(i + 1), {}});
    }
    s.mdA.discs = {d};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    s.mdA.status[2] = static_cast<std::uint8_t>(track);
    s.mdA.status[4] = state;
    s.mdA.positionS = position;
    return s;
}

// Deck A with the shipped MD whose four 4:06 tracks are in stereo, mono,
// LP2 and LP4, standing on `track` in `state` at `position` seconds.
inline sim::Scenario FourModes(int track = 0, std::uint8_t state = 16, std::uint32_t position = 0) {
    sim::Scenario s;
    std::string error;
    EXPECT_EQ(sim::LoadScenario(TESSALY_SIM_SCENARIOS "/md-record-modes.txt", s, &error), 0)
        << error;
    s.mdA.status[2] = static_cast<std::uint8_t>(track);
    s.mdA.status[4] = state;
    s.mdA.positionS = position;
    return s;
}

// A request frame of deck A as it goes out on the line.
inline Bytes Req(Bytes opAndArgs) {
    Bytes frame{static_cast<std::uint8_t>(opAndArgs.size() + 3), 0x00, 0x60, 0xB0};
    frame.insert(frame.end(), opAndArgs.begin(), opAndArgs.end());
    return frame;
}

struct Rig;

// Hands the link's notifications on as the main frame does, and timer 15
// on as the main bar's view does.
class Relay : public Wnd {
public:
    Relay() { Create(nullptr, {0, 0, 10, 10}, WS_POPUP); }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;
    Rig* rig = nullptr;
};

struct Rig : simtest::SimLink, CUiApp {
    explicit Rig(sim::Scenario scenario, double speed = 10.0)
        : SimLink(std::move(scenario), speed) {
        doctest::UseProgramProfile();
        // Every rig starts from empty disc databases: what one test wrote of
        // a disc (its tracks' record modes) stays out of the next.
        std::error_code ec;
        std::filesystem::remove_all(COrvalisDoc::DatabaseFolder(), ec);
        EXPECT_EQ(CheckPresence(), 0);
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        SetUiApp(this);
        relay.rig = this;
        driver.SetNotifyWindow(relay.GetSafeHwnd());
        driver.SetNotifyClasses(0x5B);
        driver.SetNotifyMode(1);
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            boxes.push_back(call.text);
            return static_cast<int>(IDOK);
        });
        // The components' error texts from the string table, as the
        // application object has them.
        msgbox::SetStringProvider([](UINT id) { return res::LoadString(id); });
        msg::PumpFor(200);
    }
    ~Rig() override {
        Dialog::SetModalHook(nullptr);
        gui::SetMessageBoxScript(nullptr);
        msgbox::SetStringProvider({});
        driver.SetNotifyWindow(nullptr);
        relay.rig = nullptr;
        SetUiApp(nullptr);
    }
    CMdDeck* md() { return doc.GetMdDeckA(); }
    // Runs the dialog modally; script runs once its loop is going.
    int Run(Dialog& dialog, std::function<void(Dialog&)> script) {
        auto once = std::make_shared<std::function<void(Dialog&)>>(std::move(script));
        Dialog::SetModalHook([once](Dialog& d) {
            // Only the dialog under test: the boxes it raises run no script.
            const auto keep = once;
            Dialog::SetModalHook(nullptr);
            (*keep)(d);
        });
        const int result = dialog.DoModal();
        Dialog::SetModalHook(nullptr);
        return result;
    }
    std::size_t Mark() { return simulator.Log().Size(); }
    std::size_t Asked(Bytes opAndArgs, std::size_t from = 0) {
        return simulator.Log().Count(sim::FromProgram(Req(std::move(opAndArgs))), from);
    }
    // The request reached the deck (after from), waiting for it a while:
    // the simulator logs what it reads on its own thread.
    bool Saw(Bytes opAndArgs, std::size_t from = 0) {
        return realwait::WaitLogged(simulator.Log(), sim::FromProgram(Req(std::move(opAndArgs))),
                                    20000, from) >= 0;
    }
    bool PumpUntil(const std::function<bool()>& done, int realMs = 3000) {
        return msg::GetPump().WaitWhilePumping(done, RealMs(realMs));
    }
    sim::MdDisc DeckDisc() { return simulator.GetState().mdA.discs.at(0); }
    std::vector<std::uint32_t> DeckLengths() {
        std::vector<std::uint32_t> out;
        for (const sim::MdTrack& t : DeckDisc().tracks) {
            out.push_back(t.seconds);
        }
        return out;
    }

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
    Wnd* GetMainBarView() const override { return const_cast<Relay*>(&relay); }

    COrvalisDoc doc;
    Relay relay;
    std::vector<std::string> boxes;
    // While it answers true the left button counts as held.
    std::function<bool()> hold;
    Dialog* activeDialog = nullptr;
    // The notifications the relay handed on (wParam, lParam), oldest first.
    std::vector<std::pair<WPARAM, LPARAM>> notes;
};

inline LRESULT Relay::WindowProc(UINT message, WPARAM w, LPARAM l) {
    if (message == WM_USER && rig != nullptr) {
        rig->notes.emplace_back(w, l);
        if (rig->activeDialog != nullptr) {
            rig->activeDialog->SendMessage(WM_USER + 3, w, l);
        }
        COrvalisDoc::DispatchNotification([this] { return rig != nullptr ? &rig->doc : nullptr; },
                                          w, l);
        return 0;
    }
    if (message == WM_TIMER && w == 15 && rig != nullptr && rig->activeDialog != nullptr) {
        rig->activeDialog->PostMessage(WM_TIMER, 15);
        return 0;
    }
    return Wnd::WindowProc(message, w, l);
}

}  // namespace mdtest
