// The link's windows: the link monitor fed by the link's threads, the port
// dialog, and the link's message boxes through the GUI layer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/link_monitor_wnd.h"
#include "app/link_window_ui.h"
#include "app/port_dialog.h"
#include "link/comm_driver.h"
#include "link/serial_log_dlg.h"
#include "link/serial_port_dlg.h"
#include "platform/core/messages.h"
#include "platform/core/text.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_input.h"

namespace {

void Pump() {
    // The condition never holds, so the pump runs to its bound of 50 and handles what other
    // threads or the test have queued, instead of returning at once.
    msg::GetPump().WaitWhilePumping([] { return false; }, 50);
}

int Lines(const std::string& text) {
    // Counts line ends, so a last line without one would not be counted. The log lines here all
    // end in \r\n and count once each.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Nothing the monitor writes stays behind in the folder the tests run from.
struct InScratchFolder {
    InScratchFolder() {
        old = std::filesystem::current_path();
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder.
        dir =
            std::filesystem::temp_directory_path() / ("tessaly-app-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~InScratchFolder() {
        // The working folder is restored first, so the process no longer stands in the folder
        // being deleted.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path old, dir;
};

TEST(LinkMonitorWnd, ShowsWhereToldAndTakesLinesFromAnyThread) {
    CLinkMonitorWnd wnd;
    wnd.ShowAt(0, 80);
    EXPECT_TRUE(wnd.IsWindowVisible());
    RECT r{};
    wnd.GetWindowRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 80);
    // The main thread waits in join without pumping, so these calls must return without its help;
    // one that waited for the window's thread would hang here. The text is checked only after Pump
    // has let the window catch up.
    std::thread worker([&] {
        wnd.AppendText("0400609000\r\n");
        wnd.AppendText("### Attend c8 ###\r\n");
        wnd.SetModel("QX-A230");
    });
    worker.join();
    Pump();
    EXPECT_EQ(wnd.GetListText(), "0400609000\r\n### Attend c8 ###\r\n");
    EXPECT_EQ(wnd.GetDlgItemText(CLinkMonitorWnd::kModelId), "QX-A230");
    // The line goes together with its \r\n, leaving the second line at the very start of the list.
    wnd.DeleteFirstLines(1);
    Pump();
    EXPECT_EQ(wnd.GetListText(), "### Attend c8 ###\r\n");
    // Japanese text reaches the list as it was written.
    const std::string japanese = cp932::FromUtf8("デバイス\r\n");
    wnd.AppendText(japanese);
    Pump();
    EXPECT_EQ(wnd.GetListText(), "### Attend c8 ###\r\n" + japanese);
}

TEST(LinkMonitorWnd, TheDriversMonitorKeepsFourToFiveHundredLines) {
    // Declared first and so destroyed last: the driver and its monitor are gone before the folder
    // is left and removed.
    InScratchFolder folder;
    CLinkWindowUi ui;
    SetLinkUi(&ui);
    {
        CommDriver driver(2);
        CSerialLogDlg* monitor = driver.GetMonitor();
        ASSERT_NE(monitor, nullptr);
        for (int i = 0; i < 650; ++i) {
            monitor->AddLog("line " + std::to_string(i) + "\r\n", 2);
        }
        Pump();
        // The window is the one top-level window from template 102.
        CLinkMonitorWnd* found = nullptr;
        // The driver hands out only the link's own log object, so the window behind it is looked
        // up by type among the application's top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = dynamic_cast<CLinkMonitorWnd*>(w)) {
                found = m;
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->IsWindowVisible());
        const std::string text = found->GetListText();
        EXPECT_LE(Lines(text), 500);
        EXPECT_GE(Lines(text), 400);
        EXPECT_NE(text.find("line 649\r\n"), std::string::npos);
        EXPECT_EQ(text.find("line 99\r\n"), std::string::npos);
    }
    // Cleared once the driver's block has ended and while ui still exists, since the registered
    // pointer refers to this local object.
    SetLinkUi(nullptr);
}

TEST(PortDialog, ShowsTheMessageAndThePortAndTakesAClickedOne) {
    CSerialPortDlg data;
    data.m_message = "Select the port of the interface kit.";
    data.m_port = 3;
    std::string shown;
    UINT checkedBefore = 0;
    // The hook runs inside DoModal below. It reads the message and the checked button before
    // clicking, because the click on the other port changes the selection.
    Dialog::SetModalHook([&](Dialog& d) {
        shown = d.GetDlgItemText(CSerialPortDlg::kMessageId);
        checkedBefore = d.IsDlgButtonChecked(CSerialPortDlg::kRadioCom3);
        gui::test::ClickItem(&d, CSerialPortDlg::kRadioCom4);
        gui::test::ClickItem(&d, IDOK);
    });
    CLinkWindowUi ui;
    SetLinkUi(&ui);
    // The data object is shown through the registered UI, and the clicked port comes back in its
    // m_port: 3 goes in and 4 comes out.
    const int result = data.DoModal();
    SetLinkUi(nullptr);
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, data.m_message);
    EXPECT_EQ(checkedBefore, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(data.m_port, 4);
}

TEST(LinkWindowUi, TheLinksBoxesGoThroughTheGuiLayer) {
    // The script answers in place of a user, so no real box waits for a press, and its IDOK must
    // come back as LinkMessageBox's result.
    gui::SetMessageBoxScript([](const gui::MessageBoxCall&) { return IDOK; });
    CLinkWindowUi ui;
    SetLinkUi(&ui);
    EXPECT_EQ(LinkMessageBox(cp932::FromUtf8("Comm通信スレッドが起動できません"), kLinkBoxStop),
              IDOK);
    SetLinkUi(nullptr);
    ASSERT_EQ(gui::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(gui::MessageBoxCalls()[0].text, cp932::FromUtf8("Comm通信スレッドが起動できません"));
    // The whole type is compared, so the link's stop kind must arrive as the stop icon with no
    // other flag set.
    EXPECT_EQ(gui::MessageBoxCalls()[0].type, static_cast<UINT>(MB_ICONSTOP));
    gui::SetMessageBoxScript(nullptr);
}

}  // namespace
