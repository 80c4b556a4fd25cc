// The connection at start-up against the simulated system, over the serial
// kit and the USB kit: every row of the connection table with exactly the
// units it needs, each failure of the step with its box and answers, the MD
// deck's recording and S.F Edit states, unlisted models, the aborted link,
// the deck's 0xEF frame, the port from the profile and the presence wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/orvalis_app.h"
#include "app/recording_start_dlg.h"
#include "app/sf_edit_active_dlg.h"
#include "link/comm_driver.h"
#include "tests/app/app_test_support.h"
#include "tests/support/real_wait.h"

namespace {

using namespace apptest;

constexpr UINT kAskFlags = MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION | MB_SYSTEMMODAL;
const Bytes kMdStatus = {0x04, 0x00, 0x60, 0xB0, 0x0F};
const Bytes kMdStop = {0x04, 0x00, 0x60, 0xB0, 0x01};

Bytes NameRequest(std::uint8_t address) {
    return {0x04, 0x00, 0x60, address, 0x6A};
}

// The application with its main window over a simulated system.
struct Rig {
    explicit Rig(const sim::Scenario& scenario, bool writePort = true) : system(scenario) {
        ClearProfile();
        if (writePort) {
            profile::WriteProfileInt("MainBar", "Port", system.port);
        }
        window.Create(nullptr, RECT{0, 0, 200, 30}, WS_POPUP);
        app.m_pMainWnd = &window;
    }
    ~Rig() { app.m_pDriver.reset(); }
    int Connect() { return app.ConnectDevice(); }
    void ExpectNoConnection() {
        EXPECT_EQ(app.m_modelIndex, COrvalisApp::kNoConnectionRow);
        EXPECT_EQ(app.m_modelName, "No Connected");
        EXPECT_EQ(app.m_presence, 0);
        EXPECT_EQ(app.m_currentInput, 10);
    }
    SimSystem system;
    Answers answers;
    Wnd window;
    COrvalisApp app;
};

class Connect : public ::testing::TestWithParam<sim::Transport> {
protected:
    sim::Scenario Model(const std::string& name) { return ModelScenario(name, GetParam()); }
};

TEST_P(Connect, EveryRowOfTheTableConnectsWithExactlyItsUnits) {
    for (int row = 0; row < COrvalisApp::kModelCount; ++row) {
        const std::string name = COrvalisApp::ModelName(row);
        SCOPED_TRACE(name);
        const int needed = COrvalisApp::NeededUnits(row);
        sim::Scenario s = Model(name);
        // MD deck A's status opens every connection, "Dummy"'s too.
        s.units = static_cast<std::uint32_t>(needed | COrvalisApp::kUnitMdA);
        Rig rig(s);
        EXPECT_EQ(rig.Connect(), 0);
        EXPECT_EQ(rig.app.m_modelIndex, row);
        EXPECT_EQ(rig.app.m_modelName, name);
        EXPECT_EQ(rig.app.m_presence & needed, needed);
        EXPECT_EQ(rig.app.m_unlistedModel, 0);
        EXPECT_TRUE(rig.answers.boxes.empty());
        // The name comes from the system unit when it is there, else from deck A.
        const std::uint8_t from = (needed & COrvalisApp::kUnitSystem) ? 0xC0 : 0xB0;
        EXPECT_EQ(rig.system.CountFromProgram(NameRequest(from)), 1u);
        ASSERT_NE(rig.app.m_pDriver, nullptr);
        EXPECT_TRUE(rig.app.m_pDriver->IsOpen());
    }
}

TEST_P(Connect, ALinkThatDoesNotOpenOffersAbortRetryIgnore) {
    struct Case {
        std::deque<int> answers;
        int result;
        std::size_t boxes;
    };
    for (const Case& c : {Case{{IDABORT}, -1, 1}, Case{{IDRETRY, IDRETRY, IDABORT}, -1, 3},
                          Case{{IDRETRY, IDIGNORE}, 0, 2}}) {
        SCOPED_TRACE(c.answers.size());
        Rig rig(Model("QX-A230"));
        setenv(GetParam() == sim::Transport::kUsb ? "TESSALY_USB_SOCKET" : "TESSALY_COM1",
               "/nonexistent/tessaly-kit", 1);
        rig.answers.box = c.answers;
        EXPECT_EQ(rig.Connect(), c.result);
        ASSERT_EQ(rig.answers.boxes.size(), c.boxes);
        for (const gui::MessageBoxCall& call : rig.answers.boxes) {
            EXPECT_EQ(call.text, Text(61205));
            EXPECT_EQ(call.type, kAskFlags);
        }
        if (c.result == 0) {
            rig.ExpectNoConnection();
        }
    }
}

TEST_P(Connect, ADeckWithoutStatusOrAModelNameNotReadOffersAbortRetryIgnore) {
    // Silent deck A: no status. A system unit refusing 0x6A: no name.
    for (bool noName : {false, true}) {
        SCOPED_TRACE(noName);
        for (int answer : {IDABORT, IDIGNORE, IDRETRY}) {
            SCOPED_TRACE(answer);
            Rig rig(Model("QX-A230"));
            if (noName) {
                rig.system.simulator.SetRefusal(0xC0, 0x6A, 0x0E);
            } else {
                rig.system.simulator.SetSilent(0xB0, true);
            }
            rig.answers.box = {answer};
            // Retry: the unit comes back while the box is up.
            rig.answers.onBox = [&](std::size_t) {
                rig.system.simulator.ClearControls(0xC0);
                rig.system.simulator.ClearControls(0xB0);
            };
            const int result = rig.Connect();
            ASSERT_GE(rig.answers.boxes.size(), 1u);
            EXPECT_EQ(rig.answers.boxes[0].text, Text(61220));
            EXPECT_EQ(rig.answers.boxes[0].type, kAskFlags);
            if (answer == IDABORT) {
                EXPECT_EQ(result, -1);
            } else if (answer == IDIGNORE) {
                EXPECT_EQ(result, 0);
                rig.ExpectNoConnection();
                // Left open; the application decides about it later.
                EXPECT_NE(rig.app.m_pDriver, nullptr);
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(rig.answers.boxes.size(), 1u);
                EXPECT_EQ(rig.app.m_modelIndex, 0);
                // Closed and opened again: the status asked again (a silent
                // deck was asked twice the first time).
                EXPECT_EQ(rig.system.CountFromProgram(kMdStatus), noName ? 2u : 3u);
            }
        }
    }
}

TEST_P(Connect, NeededUnitsMissingAfterTenSecondsOfferAbortRetryIgnore) {
    for (int answer : {IDABORT, IDIGNORE, IDRETRY}) {
        SCOPED_TRACE(answer);
        sim::Scenario s = Model("QX-A230");
        s.units &= ~sim::kUnitTuner;
        Rig rig(s);
        rig.answers.box = {answer};
        rig.answers.onBox = [&](std::size_t) {
            rig.system.simulator.Modify([](sim::Scenario& live) { live.units |= sim::kUnitTuner; });
        };
        const int result = rig.Connect();
        ASSERT_GE(rig.answers.boxes.size(), 1u);
        EXPECT_EQ(rig.answers.boxes[0].text, Text(61220));
        EXPECT_EQ(rig.answers.boxes[0].type, kAskFlags);
        // The presence check (500 + 1500 ms) after the name, then 10 s of waiting.
        const long long named = rig.system.TimeOf(NameRequest(0xC0));
        ASSERT_GE(named, 0);
        const auto waited = static_cast<long long>(rig.answers.boxTimes[0]) - named;
        EXPECT_GE(waited, 12000);
        EXPECT_LT(waited, 16000);
        if (answer == IDABORT) {
            EXPECT_EQ(result, -1);
        } else if (answer == IDIGNORE) {
            EXPECT_EQ(result, 0);
            rig.ExpectNoConnection();
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(rig.app.m_modelIndex, 0);
            EXPECT_EQ(rig.app.m_presence & 0xF3, 0xF3);
        }
    }
}

TEST_P(Connect, NoUnitAnsweringAtAllIsADeviceThatDoesNotRespond) {
    sim::Scenario s = Model("QX-A230");
    s.units = 0;
    Rig rig(s);
    rig.answers.box = {IDIGNORE};
    EXPECT_EQ(rig.Connect(), 0);
    ASSERT_EQ(rig.answers.boxes.size(), 1u);
    EXPECT_EQ(rig.answers.boxes[0].text, Text(61220));
    rig.ExpectNoConnection();
}

TEST_P(Connect, DeckAInSfEditModeEndsTheProgram) {
    sim::Scenario s = Model("QX-A190");
    s.mdA.status[5] = 4;
    Rig rig(s);
    EXPECT_EQ(rig.Connect(), 1);
    EXPECT_EQ(rig.answers.dialogs, std::vector<UINT>{CSFEditActiveDlg::kTemplateId});
    EXPECT_EQ(rig.system.CountFromProgram(NameRequest(0xB0)), 0u);
}

TEST_P(Connect, DeckARecordingAsksWhetherToQuitOrStopIt) {
    for (std::uint8_t state : {0x15, 0x16}) {
        for (int answer : {IDOK, IDCANCEL}) {
            SCOPED_TRACE(testing::Message() << int(state) << " " << answer);
            sim::Scenario s = Model("QX-A190");
            s.mdA.status[4] = state;
            Rig rig(s);
            rig.answers.dialog = {answer};
            const int result = rig.Connect();
            EXPECT_EQ(rig.answers.dialogs, std::vector<UINT>{CRecordingStartDlg::kTemplateId});
            if (answer == IDOK) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(rig.system.CountFromProgram(kMdStop), 0u);
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(rig.system.CountFromProgram(kMdStop), 1u);
                EXPECT_EQ(rig.app.m_modelIndex, 4);
            }
        }
    }
}

TEST_P(Connect, UnlistedModelsAreAskedForTheirCapability) {
    struct Case {
        const char* model;
        std::array<std::uint8_t, 6> tuner;  // d1-d6 of its 0xF4 answer
        int result;
        bool timerAsked;
    };
    const Case cases[] = {
        {"QX-B100", {}, 0, true},
        {"QX-B900", {0, 0, 0, 0, 1, 6}, -1, false},
        {"QX-B901", {0, 0, 0, 0, 1, 5}, 0, true},  // d6 must be above 5
        {"QX-B902", {0, 0, 0, 0, 0, 9}, 0, true},  // d5 must be at least 1
        {"QX-A110", {0, 0, 0, 0, 1, 6}, 0, false},
        {"QX-A100", {0, 0, 0, 0, 1, 6}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        sim::Scenario s = Model("QX-A230");
        s.model = c.model;
        s.capabilities[0xC1] = c.tuner;
        Rig rig(s);
        EXPECT_EQ(rig.Connect(), c.result);
        EXPECT_EQ(rig.app.m_modelName, c.model);
        // System unit, CD changer, deck A and the tuner are asked in this order.
        const long long system = rig.system.TimeOf({0x05, 0x00, 0x60, 0xC0, 0xF4, 0x00});
        const long long tuner = rig.system.TimeOf({0x05, 0x00, 0x60, 0xC1, 0xF4, 0x00});
        EXPECT_GE(system, 0);
        EXPECT_GE(tuner, system);
        EXPECT_EQ(rig.system.CountFromProgram({0x05, 0x00, 0x60, 0xC2, 0xF4}) > 0, c.timerAsked);
        if (c.result == 0) {
            EXPECT_EQ(rig.app.m_unlistedModel, 1);
            EXPECT_EQ(rig.app.m_modelIndex, -1);
            EXPECT_TRUE(rig.answers.boxes.empty());
            // The units the system unit names (CD, MD, tuner) and itself.
            EXPECT_EQ(rig.app.m_presence & 0x53, 0x53);
        } else {
            ASSERT_EQ(rig.answers.boxes.size(), 1u);
            EXPECT_EQ(rig.answers.boxes[0].text, Text(63263));
            EXPECT_EQ(rig.answers.boxes[0].type, UINT(MB_OK | MB_SYSTEMMODAL));
        }
    }
}

TEST_P(Connect, AnUnlistedModelWithoutASystemUnitWaitsForDeckAOnly) {
    sim::Scenario s = Model("QX-A190");
    s.model = "QX-B200";
    Rig rig(s);
    EXPECT_EQ(rig.Connect(), 0);
    EXPECT_EQ(rig.app.m_unlistedModel, 1);
    EXPECT_EQ(rig.app.m_presence & 0x02, 0x02);
    EXPECT_EQ(rig.system.CountFromProgram(NameRequest(0xB0)), 1u);
}

TEST_P(Connect, ASwitchOffDuringTheStepIsAUnitThatStopsAnswering) {
    // Reports are not dispatched while posting is off, so during the step a
    // switch-off is seen as units that stopped answering.
    {
        Rig rig(Model("QX-A230"));
        std::thread off([&] {
            // Once deck A has given its status.
            const auto statusGiven = [](const sim::FrameRecord& r) {
                return r.direction == sim::Direction::kToProgram && r.bytes.size() > 4 &&
                       r.bytes[3] == 0xB8 && r.bytes[4] == 0x70;
            };
            if (realwait::WaitLogged(rig.system.simulator.Log(), statusGiven, 60000) >= 0) {
                rig.system.simulator.SwitchOff();
            }
        });
        EXPECT_EQ(rig.Connect(), -1);  // the box's answer: Abort
        off.join();
        ASSERT_EQ(rig.answers.boxes.size(), 1u);
        EXPECT_EQ(rig.answers.boxes[0].text, Text(61220));
    }
}

TEST_P(Connect, DeckAsEfFrameIsAwaitedFiveSecondsAtMost) {
    // The EF inside the wait ends it; none, one that came before the wait
    // began and one that comes after it leave the wait its five seconds,
    // and the start-up goes on.
    struct Case {
        const char* name;
        bool sendsEf;
        sim::EfTiming timing;
        bool endsTheWait;
    };
    const Case cases[] = {
        {"inside the wait", true, sim::EfTiming::kInWait, true},
        {"none", false, sim::EfTiming::kInWait, false},
        {"early", true, sim::EfTiming::kEarly, false},
        {"late", true, sim::EfTiming::kLate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = Model("QX-A190");
        s.mdA.sendsEf = c.sendsEf;
        s.mdA.efTiming = c.timing;
        Rig rig(s);
        EXPECT_EQ(rig.Connect(), 0);
        EXPECT_EQ(rig.app.m_modelName, "QX-A190");
        // From the attention request (serial) or the kit reset (USB).
        const long long asked = GetParam() == sim::Transport::kUsb
                                    ? rig.system.TimeOf({0x00, 0x60, 0x00})
                                    : rig.system.TimeOf({0x04, 0x00, 0x60, 0x0A, 0xF0});
        ASSERT_GE(asked, 0);
        const long long status = rig.system.TimeOf(kMdStatus) - asked;
        // The clock runs ten times fast, so a loaded machine stretches the
        // system's time: the bounds leave room for that, but not for a
        // wait that ignores the EF frame or runs past its five seconds.
        // The simulator may take the attention request a little late too, so
        // a wait that ran its course can seem a shade short of five seconds;
        // an EF inside it ends it within one.
        if (c.endsTheWait) {
            EXPECT_LT(status, 5000);
        } else {
            EXPECT_GE(status, 4500);
            EXPECT_LT(status, 8000);
        }
        const long at = rig.system.simulator.Log().Find([](const sim::FrameRecord& r) {
            return r.direction == sim::Direction::kToProgram && r.bytes.size() >= 2 &&
                   r.bytes[r.bytes.size() - 2] == 0xB8 && r.bytes.back() == 0xEF;
        });
        ASSERT_EQ(at >= 0, c.sendsEf);
        if (!c.sendsEf) {
            continue;
        }
        const long long ef =
            static_cast<long long>(rig.system.simulator.Log().Records()[at].timeMs) - asked;
        if (c.timing == sim::EfTiming::kEarly) {
            // Serial: as the line opened; USB: in the pause before the wait.
            EXPECT_LT(ef, GetParam() == sim::Transport::kUsb ? 500 : 0);
        } else if (c.timing == sim::EfTiming::kLate) {
            EXPECT_GE(ef, 5000);
            // It came while the program was still starting up.
            const long long name = std::max(rig.system.TimeOf(NameRequest(0xC0)),
                                            rig.system.TimeOf(NameRequest(0xB0)));
            EXPECT_LT(ef, name - asked);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, Connect,
                         ::testing::Values(sim::Transport::kSerial, sim::Transport::kUsb),
                         [](const auto& info) {
                             return info.param == sim::Transport::kUsb ? "Usb" : "Serial";
                         });

TEST(ConnectPort, AMissingOrZeroPortIsUsbAndWrittenBack) {
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing);
        Rig rig(ModelScenario("QX-A190", sim::Transport::kUsb), false);
        if (!missing) {
            profile::WriteProfileInt("MainBar", "Port", 0);
        }
        EXPECT_EQ(rig.Connect(), 0);
        EXPECT_EQ(rig.app.m_port, 10);
        EXPECT_EQ(profile::GetProfileInt("MainBar", "Port", -1), 10);
        EXPECT_EQ(rig.app.m_pDriver->GetPort(), 10);
    }
}

TEST(ConnectTable, NamesAreComparedExactly) {
    COrvalisApp app;
    for (const char* name : {"qx-a230", "QX-A230 ", "", "dummy"}) {
        app.m_modelName = name;
        EXPECT_EQ(app.LookUpModel(), 0) << name;
        EXPECT_EQ(app.m_modelIndex, -1);
    }
    app.m_modelName = "Dummy";
    EXPECT_EQ(app.LookUpModel(), 1);
    EXPECT_EQ(app.m_modelIndex, 12);
    EXPECT_EQ(COrvalisApp::NeededUnits(12), 0);
}

}  // namespace
