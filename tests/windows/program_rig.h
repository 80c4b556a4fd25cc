#pragma once
// The whole program started against the simulated system with the main
// bar's tool bar shown, as a user starts it, and the Sub Window opened from
// the bar's window buttons.
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "platform/core/profile.h"
#include "platform/devices/cd_audio.h"
#include "platform/gui/cursor.h"
#include "platform/gui/key_state.h"
#include "platform/gui/test_input.h"
#include "tests/app/app_test_support.h"
#include "tests/support/real_wait.h"
#include "ui/skin_part.h"
#include "windows/component_list.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"

namespace wintest {

// The PC's CD drive that tools/run simulates (spec as TESSALY_CDROM takes
// it) for the programs started while the guard lives; gone with it however
// the test ends.
struct SimulatedPcCdDrive {
    explicit SimulatedPcCdDrive(const char* spec) {
        cdaudio::SetDriveSource({});
        ::setenv("TESSALY_CDROM", spec, 1);
    }
    ~SimulatedPcCdDrive() { ::unsetenv("TESSALY_CDROM"); }
    SimulatedPcCdDrive(const SimulatedPcCdDrive&) = delete;
    SimulatedPcCdDrive& operator=(const SimulatedPcCdDrive&) = delete;
};

struct Program {
    // beforeStart writes what the profile holds at the start (the bar's
    // place, say).
    explicit Program(sim::Scenario scenario, const std::function<void()>& beforeStart = {})
        : system(std::move(scenario)) {
        apptest::ClearProfile();
        profile::WriteProfileInt("MainBar", "Port", system.port);
        profile::WriteProfileInt("MainBar", "ToolBar", 1);
        if (beforeStart) {
            beforeStart();
        }
        started = app.InitInstance();
        EXPECT_TRUE(started);
        if (started) {
            bar = app.GetMainFrame()->GetView();
            EXPECT_TRUE(PumpUntil([this] { return bar->IsFirstPaintPending() == 0; }));
        }
    }
    ~Program() {
        gui::SetKeyDown(VK_LBUTTON, false);
        if (started && !app.IsMainWindowClosed()) {
            app.OnMainWindowClosed();
        }
        app.ExitInstance();
    }
    // Waits end when their condition holds. Their bound is ms of real time,
    // or of the system's clock where that ends later, so that a loaded
    // machine does not cut short what the fast clock would time as seconds;
    // without a bound of their own they get twenty seconds.
    static constexpr int kPatienceMs = 20000;
    bool PumpUntil(const std::function<bool()>& done, int ms = kPatienceMs) {
        return realwait::PumpUntil(done, ms);
    }
    // A moment of the system's time for what is under way.
    void Settle() { msg::PumpFor(200); }
    // A user's press and release on the tool bar's button of the row; the
    // view of the window it opens (the Recording Window's for its row, else
    // the Sub Window's) once that shows.
    CDiscWin* PressToolbar(int row) {
        CSkinPart* button = nullptr;
        for (int slot = 0; slot < bar->GetToolbarButtonCount(); ++slot) {
            if (bar->GetToolbarButton(slot)->GetTag() == static_cast<DWORD>(row)) {
                button = bar->GetToolbarButton(slot);
            }
        }
        EXPECT_NE(button, nullptr) << row;
        if (button == nullptr) {
            return nullptr;
        }
        const RECT r = button->GetRect();
        EXPECT_TRUE(gui::test::UserClicks(bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1));
        CDiscWinBase* const& opened =
            row == COrvalisView::kRowRecWindow ? app.m_pRecWindow : app.m_pSubWindow;
        EXPECT_TRUE(PumpUntil([&] {
            return opened != nullptr && opened->m_pView != nullptr && opened->IsWindowVisible();
        })) << row;
        Settle();
        return opened != nullptr ? opened->m_pView : nullptr;
    }
    CDiscWin* View() const {
        return app.m_pSubWindow != nullptr ? app.m_pSubWindow->m_pView : nullptr;
    }

    apptest::SimSystem system;
    apptest::Answers answers;
    COrvalisApp app;
    COrvalisView* bar = nullptr;
    bool started = false;
};

// Where a user presses on the named row of a component list (the text's
// part of it); x -1 when no row has that name.
inline POINT RowPoint(CComponentList* list, const std::string& text) {
    for (int row = 1; list != nullptr && row <= list->GetCount(); ++row) {
        if (list->GetItemText(row) == text) {
            RECT r{};
            list->GetRowRect(list->GetItem(row)->row, &r);
            return {r.left + 40, (r.top + r.bottom) / 2};
        }
    }
    return {-1, -1};
}

}  // namespace wintest
