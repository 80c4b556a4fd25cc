/*
 * Checks a log that writes to a file and, for level 2 lines, to a window as well, and then the
 * mapping between radio buttons and serial ports. The log takes ownership of its view, so the
 * tests share a separate record with that view and read lines, deletions and position from it,
 * even after the log is destroyed. The scratch folder comes first in the log tests because the log
 * picks its own file name.
 */
#include "link/serial_log_dlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "link/serial_port_dlg.h"
#include "link_test_support.h"

namespace {

using namespace linktest;

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the \r\n pairs as they were written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SerialLog, LevelOneWritesOnlyTheFileLevelTwoAlsoTheWindow) {
    ScratchFolder folder;
    {
        std::ofstream old(CSerialLogDlg::kFileName);
        old << "from the last run\r\n";
    }
    auto view = std::make_shared<RecordingView::Log>();
    {
        // The inner scope destroys the log before its file is read. The exact comparison below
        // also shows that the text of the last run was replaced, not appended to.
        CSerialLogDlg log(std::make_unique<RecordingView>(view));
        log.AddLog("0400609000\r\n", 1);
        log.AddLog("## Retry(98:70)\r\n", 2);
        log.SetModel("QX-A230");
        log.Show();
    }
    EXPECT_EQ(ReadFile(CSerialLogDlg::kFileName), "0400609000\r\n## Retry(98:70)\r\n");
    EXPECT_EQ(view->lines, std::vector<std::string>{"## Retry(98:70)"});
    EXPECT_EQ(view->model, "QX-A230");
    EXPECT_EQ(view->shownX, 0);
    EXPECT_EQ(view->shownY, 80);
}

TEST(SerialLog, TheWindowDropsItsFirstHundredLinesPastFiveHundred) {
    ScratchFolder folder;
    auto view = std::make_shared<RecordingView::Log>();
    CSerialLogDlg log(std::make_unique<RecordingView>(view));
    for (int i = 0; i < 500; ++i) {
        log.AddLog("line " + std::to_string(i) + "\r\n", 2);
    }
    EXPECT_EQ(view->deletes, 0);
    EXPECT_EQ(view->lines.size(), 500u);
    // The window's count is one more than the lines it holds.
    EXPECT_EQ(log.WindowLineCount(), 501);
    log.AddLog("line 500\r\n", 2);
    EXPECT_EQ(view->deletes, 1);
    // 500 lines less the first 100, plus the new one.
    ASSERT_EQ(view->lines.size(), 401u);
    EXPECT_EQ(view->lines.front(), "line 100");
    EXPECT_EQ(view->lines.back(), "line 500");
    for (int i = 501; i < 2000; ++i) {
        log.AddLog("line " + std::to_string(i) + "\r\n", 2);
        ASSERT_LE(view->lines.size(), 500u);
    }
    EXPECT_EQ(view->lines.back(), "line 1999");
    // The file keeps everything.
    const std::string file = ReadFile(CSerialLogDlg::kFileName);
    // Searching backwards from position 0 can match only at the start, so this tests the file's
    // beginning.
    EXPECT_EQ(file.rfind("line 0\r\n", 0), 0u);
    EXPECT_NE(file.find("line 1999\r\n"), std::string::npos);
}

TEST(SerialLog, WithoutTheFileTheWindowStillWorks) {
    ScratchFolder folder;
    // A directory that already has the log's name makes opening the file fail.
    std::filesystem::create_directory(CSerialLogDlg::kFileName);  // cannot be created as a file
    auto view = std::make_shared<RecordingView::Log>();
    CSerialLogDlg log(std::make_unique<RecordingView>(view));
    EXPECT_FALSE(log.HasFile());
    log.AddLog("### Attend c8 ###\r\n", 2);
    EXPECT_EQ(view->lines, std::vector<std::string>{"### Attend c8 ###"});
}

TEST(SerialPortDialog, RadioButtonsMapToPorts) {
    // The ids are not consecutive: 1012 is followed by 1015, so the port cannot be computed from
    // the id by one offset.
    const int radios[] = {1012, 1015, 1016, 1017};
    for (int port = 1; port <= 4; ++port) {
        EXPECT_EQ(CSerialPortDlg::RadioForPort(port), radios[port - 1]);
        CSerialPortDlg dlg;
        dlg.m_port = 0;
        EXPECT_TRUE(dlg.OnRadioClicked(radios[port - 1]));
        EXPECT_EQ(dlg.m_port, port);
    }
    CSerialPortDlg dlg;
    dlg.m_port = 3;
    EXPECT_FALSE(dlg.OnRadioClicked(1));  // IDOK is not a radio button
    EXPECT_EQ(dlg.m_port, 3);
    EXPECT_EQ(CSerialPortDlg::RadioForPort(5), 0);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // headless: no dialog to run
}

}  // namespace
