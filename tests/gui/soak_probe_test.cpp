// The soak's probe tells which thread is the user-interface thread and how
// long that thread has been inside a pumping wait of the program's own, or
// under a modal dialog with every button disabled: waits that take input
// all along, so that no missing input shows them.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "platform/core/messages.h"
#include "platform/gui/dialog.h"
#include "platform/gui/soak_probe.h"

namespace {

constexpr UINT kSample = 130;

std::map<std::string, long long> ReadStatus(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::istringstream words(line);
    std::map<std::string, long long> v;
    std::string key;
    for (long long value; words >> key >> value;) {
        v[key] = value;
    }
    return v;
}

// A value the status reports, -2 while it reports none.
long long Value(const std::filesystem::path& file, const char* key) {
    const auto v = ReadStatus(file);
    const auto it = v.find(key);
    return it == v.end() ? -2 : it->second;
}

class SoakProbe : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("soak-probe-test-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        setenv("TESSALY_SOAK_PROBE", m_folder.c_str(), 1);
        if (!gui::soak::Start()) {
            unsetenv("TESSALY_SOAK_PROBE");
            GTEST_SKIP() << "this build has no soak probe";
        }
        m_status = m_folder / "status";
        // The status writer's first line.
        msg::GetPump().WaitWhilePumping([this] { return Value(m_status, "seq") >= 0; }, 10000);
    }
    void TearDown() override {
        gui::soak::Stop();
        unsetenv("TESSALY_SOAK_PROBE");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_status;
};

TEST_F(SoakProbe, NamesTheUserInterfaceThreadAndTimesThePumpingWaitsOfItsOwn) {
    EXPECT_EQ(Value(m_status, "ui_tid"), gettid());
    // Outside any wait there is none to time.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(Value(m_status, "own_wait_ms"), -1);
    // Inside one, its age grows while it takes input all along.
    long long seen = -2;
    const bool grew = msg::GetPump().WaitWhilePumping(
        [&] {
            seen = Value(m_status, "own_wait_ms");
            return seen >= 700;
        },
        20000);
    EXPECT_TRUE(grew) << "own_wait_ms " << seen;
    // Once it returns, it is over.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(Value(m_status, "own_wait_ms"), -1);
}

TEST_F(SoakProbe, AModalDialogsLoopIsTheUsersWaitUntilEveryButtonIsDisabled) {
    Dialog dlg(kSample);
    long long ownInLoop = -2, deadWithButtons = -2, dead = -2;
    Dialog::SetModalHook([&](Dialog& d) {
        // The dialog waits for the user: not a wait of the program's own,
        // and with buttons to press not a dead one either.
        QTimer::singleShot(700, &d, [&] {
            ownInLoop = Value(m_status, "own_wait_ms");
            deadWithButtons = Value(m_status, "dead_modal_ms");
            for (QPushButton* b : d.findChildren<QPushButton*>()) {
                b->setEnabled(false);
            }
            auto* poll = new QTimer(&d);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            QObject::connect(poll, &QTimer::timeout, &d, [&, poll, until] {
                dead = Value(m_status, "dead_modal_ms");
                if (dead >= 700 || std::chrono::steady_clock::now() > until) {
                    poll->stop();
                    d.EndDialog(IDCANCEL);
                }
            });
            poll->start(50);
        });
    });
    dlg.DoModal();
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(ownInLoop, -1);
    EXPECT_EQ(deadWithButtons, -1);
    EXPECT_GE(dead, 700);
    // Gone with the dialog, once the loop has looked again.
    msg::PumpFor(600);
    EXPECT_EQ(Value(m_status, "dead_modal_ms"), -1);
}

}  // namespace
