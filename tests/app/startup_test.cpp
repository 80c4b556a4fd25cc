// The application object: the start against the simulated system (its
// steps on the bus and in the profile), the start modes from the keys, the
// profile defaults, the bar's position, a second instance, the quit request
// deferred past a reply wait, every modal ended by a quit request, the exit
// step, the frames created on demand, the press-and-hold pump and the skinned
// frame drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "app/main_frame.h"
#include "app/orvalis_app.h"
#include "link/device_cmd.h"
#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/disc_database.h"
#include "model/genre_table.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "platform/core/clock.h"
#include "platform/core/folders.h"
#include "platform/core/messages.h"
#include "platform/core/sync.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/dc.h"
#include "platform/gui/key_state.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "tests/app/app_test_support.h"
#include "tests/core/test_env.h"
#include "tests/support/real_wait.h"
#include "timer/timer_win.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"
#include "windows/dubbing_win.h"

namespace {

using namespace apptest;

// The application over a simulated system, its profile fresh.
struct Start {
    explicit Start(const sim::Scenario& scenario) : system(scenario) {
        ClearProfile();
        profile::WriteProfileInt("MainBar", "Port", system.port);
    }
    ~Start() {
        gui::SetKeyDown(VK_SHIFT, false);
        gui::SetKeyDown(VK_CONTROL, false);
        gui::SetKeyDown(VK_INSERT, false);
    }
    // A kit that cannot be opened; the box is answered with Abort, so the
    // start ends right after the steps before the connection.
    void NoKit() {
        setenv(system.port == 10 ? "TESSALY_USB_SOCKET" : "TESSALY_COM1", "/nonexistent/kit", 1);
    }
    // Runs the message loop, first calling `during` from inside it.
    void Loop(std::function<void()> during) {
        QTimer::singleShot(0, [during] { during(); });
        app.RunMessageLoop();
    }

    SimSystem system;
    Answers answers;
    COrvalisApp app;
};

long FirstFromProgram(sim::CSimulator& s, const Bytes& prefix) {
    return s.Log().Find(sim::FromProgram(prefix));
}

class Startup : public ::testing::TestWithParam<sim::Transport> {};

TEST_P(Startup, StartsConnectsRunsAndQuitsCleanly) {
    Start s(ModelScenario("QX-A230", GetParam()));
    profile::WriteProfileString("MainBar", "Position", "3,-40");
    ASSERT_TRUE(s.app.InitInstance());
    EXPECT_TRUE(s.answers.boxes.empty());
    ASSERT_NE(s.app.GetMainFrame(), nullptr);
    EXPECT_TRUE(s.app.GetMainFrame()->IsWindowVisible());
    EXPECT_EQ(s.app.m_modelIndex, 0);
    EXPECT_NE(s.app.m_pDriver, nullptr);

    // On the bus: deck A's status, the model name, then the device objects'
    // own requests (the system unit's status among them), then the input.
    sim::CSimulator& sim = s.system.simulator;
    const long status = FirstFromProgram(sim, {0x04, 0x00, 0x60, 0xB0, 0x0F});
    const long name = FirstFromProgram(sim, {0x04, 0x00, 0x60, 0xC0, 0x6A});
    const long function = sim.Log().Find(sim::FromProgram({0x04, 0x00, 0x60, 0xC0, 0x0F}), name);
    const long destination = FirstFromProgram(sim, {0x04, 0x00, 0x60, 0xC0, 0x6B});
    EXPECT_GE(status, 0);
    EXPECT_GT(name, status);
    EXPECT_GT(function, name);
    EXPECT_GT(destination, name);

    // In the profile: the defaults written at once.
    const std::string home = folders::TextFromPath(folders::ProgramFolder()) + "/";
    EXPECT_EQ(profile::GetProfileString("MainBar", "AppPath"), home);
    EXPECT_EQ(profile::GetProfileString("MainBar", "JacketPath"), home + "Jacket/");
    EXPECT_EQ(profile::GetProfileInt("Sound", "regbkup", -1), 0);
    EXPECT_EQ(profile::GetProfileInt("Sound", "Switch", -1), 1);
    EXPECT_EQ(profile::GetProfileInt("Option", "SearchEngine", -1), 0);
    for (const char* url : {"URL0", "URL1", "URL2"}) {
        EXPECT_NE(profile::GetProfileString("Option", url), "") << url;
    }
    EXPECT_EQ(profile::GetProfileString("MainBar", "ToolBar", "none"), "none");
    EXPECT_TRUE(std::filesystem::is_directory(folders::ProgramFolder() / "Database"));
    EXPECT_TRUE(std::filesystem::is_directory(folders::ProgramFolder() / "Jacket"));
    // The genre table over the program's own genre file.
    ASSERT_NE(s.app.GetGenreTable(), nullptr);
    std::string genre;
    EXPECT_EQ(s.app.GetGenreTable()->GetGenreName(8, genre), 0);
    EXPECT_EQ(genre, "Jazz");
    EXPECT_TRUE(std::filesystem::exists(folders::ProgramFolder() / "genre.ini"));
    // The bar starts at the work area's top, not above it.
    EXPECT_EQ(s.app.m_barY, gui::GetWorkArea().top);

    // The quit request closes the main window at the next idle moment, and
    // the windows it owns with it.
    s.app.CreateSubWindow(0x104);
    s.app.CreateTimerWindow();
    ASSERT_NE(s.app.m_pSubWindow, nullptr);
    s.Loop([&] { s.app.GetMainFrame()->PostMessage(COrvalisApp::kMsgQuit); });
    EXPECT_TRUE(s.app.IsMainWindowClosed());
    EXPECT_EQ(s.app.GetDocument(), nullptr);
    EXPECT_EQ(s.app.m_pSubWindow, nullptr);
    EXPECT_EQ(s.app.m_pTimerWindow, nullptr);
    EXPECT_EQ(s.app.ExitInstance(), 0);
    EXPECT_EQ(s.app.m_pDriver, nullptr);
    EXPECT_EQ(s.app.GetGenreTable(), nullptr);
    EXPECT_EQ(profile::GetProfileInt("MainBar", "ToolBar", -1), 0);
    EXPECT_EQ(profile::GetProfileInt("MainBar", "MDDisp", -1), 1);
    EXPECT_EQ(profile::GetProfileInt("MainBar", "TimeMode", -1), 1);
    EXPECT_EQ(profile::GetProfileString("MainBar", "Position"),
              "0," + std::to_string(gui::GetWorkArea().top));
    // The instance lock is free again.
    synch::ProcessLock next(COrvalisApp::kInstanceMutex);
    EXPECT_TRUE(next.TryAcquire());
}

TEST_P(Startup, AQuitRequestDuringAReplyWaitWaitsForItsEnd) {
    sim::Scenario scenario = ModelScenario("QX-A190", GetParam());
    Start s(scenario);
    ASSERT_TRUE(s.app.InitInstance());
    // Deck A answers its next requests 2 s late.
    s.system.simulator.SetLate(0xB0, 2000);
    bool closedDuringWait = true;
    int waitResult = -1;
    s.Loop([&] {
        s.app.GetMainFrame()->PostMessage(COrvalisApp::kMsgQuit);
        CDeviceCmd deck(0xB0, s.app.m_pDriver.get());
        MdDiscInfo info;
        waitResult = deck.GetDiscInfo(info);
        closedDuringWait = s.app.IsMainWindowClosed();
        EXPECT_EQ(s.app.m_quitRequested, 1);
    });
    EXPECT_EQ(waitResult, 0);
    EXPECT_FALSE(closedDuringWait);
    EXPECT_TRUE(s.app.IsMainWindowClosed());
    s.app.ExitInstance();
}

TEST_P(Startup, AQuitRequestEndsTheActiveDialog) {
    Start s(ModelScenario("QX-A190", GetParam()));
    ASSERT_TRUE(s.app.InitInstance());
    // A modal dialog that registers itself and stays until it is ended.
    Dialog::SetModalHook([&](Dialog& d) {
        s.app.m_pActiveDialog = &d;
        s.app.GetMainFrame()->PostMessage(COrvalisApp::kMsgQuit);
    });
    int result = 0;
    s.Loop([&] {
        DialogTemplate t;
        t.style = WS_POPUP;
        t.rect = RECT{0, 0, 50, 20};
        Dialog d(0);
        d.SetTemplate(t);
        result = d.DoModal();
        s.app.m_pActiveDialog = nullptr;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(s.app.IsMainWindowClosed());
    s.app.ExitInstance();
}

// Ends, after a while, whatever modal a test left open, and says so: a
// modal that the quit request should have ended.
struct ModalGuard {
    ModalGuard() {
        timer.setInterval(3000);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            fired = true;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    box->reject();
                } else if (auto* menu = qobject_cast<QMenu*>(w)) {
                    menu->close();
                } else if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsModal()) {
                    d->EndDialog(-2);
                }
            }
        });
        timer.start();
        // Real boxes and dialogs, not the test's answers.
        gui::SetMessageBoxScript(nullptr);
        Dialog::SetModalHook(nullptr);
    }
    QTimer timer;
    bool fired = false;
};

TEST_P(Startup, AQuitRequestEndsEveryModalAsItsCancelDoes) {
    Start s(ModelScenario("QX-A190", GetParam()));
    ASSERT_TRUE(s.app.InitInstance());
    ModalGuard guard;
    DialogTemplate t;
    t.style = WS_POPUP;
    t.rect = RECT{0, 0, 50, 20};
    int dialog = 0;
    int box = 0;
    UINT menuChoice = 1;
    int later = 0;
    s.Loop([&] {
        // The quit arrives while a dialog that is not the active one runs.
        QTimer::singleShot(0, [&] { s.app.RequestQuit(); });
        Dialog d(0);
        d.SetTemplate(t);
        dialog = d.DoModal();
        // What opens after the request ends at once.
        box = gui::MessageBox(nullptr, "Still there?", "Tessaly", MB_YESNOCANCEL);
        Menu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, 100, "One");
        menuChoice = menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, s.app.GetMainFrame());
        Dialog again(0);
        again.SetTemplate(t);
        later = again.DoModal();
    });
    EXPECT_FALSE(guard.fired);
    EXPECT_EQ(dialog, IDCANCEL);
    EXPECT_EQ(box, IDCANCEL);
    EXPECT_EQ(menuChoice, 0u);
    EXPECT_EQ(later, IDCANCEL);
    EXPECT_TRUE(s.app.IsMainWindowClosed());
    s.app.ExitInstance();
    EXPECT_EQ(profile::GetProfileInt("MainBar", "ToolBar", -1), 0);
}

TEST_P(Startup, AQuitRequestDuringAStartUpBoxEndsTheStartWithTheSettingsWritten) {
    Start s(ModelScenario("QX-A190", GetParam()));
    s.NoKit();
    ModalGuard guard;
    // The request arrives while "The ... dose not respond" box is shown.
    QTimer::singleShot(0, [&] { s.app.RequestQuit(); });
    EXPECT_FALSE(s.app.InitInstance());
    EXPECT_FALSE(guard.fired);
    EXPECT_EQ(s.app.m_quitRequested, 1);
    s.app.OnMainWindowClosed();
    s.app.ExitInstance();
    EXPECT_EQ(profile::GetProfileInt("MainBar", "ToolBar", -1), 0);
}

TEST_P(Startup, TheStoredInputCodesServeOnlyTheSameModel) {
    struct Case {
        const char* storedModel;
        int pcCd, audioFile;  // stored; -1 the model's own
        bool pcStored, fileStored;
    };
    const Case cases[] = {
        {"QX-A230", 11, 12, true, true},
        {"qx-a230", 11, 12, false, false},  // differs in case only
        {"QX-A230", -1, 12, false, true},
    };
    int defaults[2] = {-1, -1};
    {
        Start s(ModelScenario("QX-A230", GetParam()));
        ASSERT_TRUE(s.app.InitInstance());
        CSystemUnit* unit = s.app.GetDocument()->GetSystemUnit();
        defaults[0] = unit->GetInputCode(CSystemUnit::kFunctionPcCd);
        defaults[1] = unit->GetInputCode(CSystemUnit::kFunctionFileMedia);
        s.app.OnMainWindowClosed();
        s.app.ExitInstance();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedModel << " " << c.pcCd);
        Start s(ModelScenario("QX-A230", GetParam()));
        profile::WriteProfileString("Configuration", "ModelName", c.storedModel);
        profile::WriteProfileInt("Configuration", "PC-CD", c.pcCd);
        profile::WriteProfileInt("Configuration", "AUFILE", c.audioFile);
        ASSERT_TRUE(s.app.InitInstance());
        CSystemUnit* unit = s.app.GetDocument()->GetSystemUnit();
        EXPECT_EQ(unit->GetInputCode(CSystemUnit::kFunctionPcCd),
                  c.pcStored ? c.pcCd : defaults[0]);
        EXPECT_EQ(unit->GetInputCode(CSystemUnit::kFunctionFileMedia),
                  c.fileStored ? c.audioFile : defaults[1]);
        s.app.OnMainWindowClosed();
        s.app.ExitInstance();
    }
}

TEST_P(Startup, DeviceObjectsThatFailToStartEndTheProgram) {
    Start s(ModelScenario("QX-A230", GetParam()));
    // The system unit names the model for the connection, then refuses to
    // name it again for its own initialisation.
    std::thread refuse([&] {
        const auto named = [](const sim::FrameRecord& r) {
            return r.direction == sim::Direction::kToProgram && r.bytes.size() > 4 &&
                   r.bytes[3] == 0xC8 && r.bytes[4] == 0x6A;
        };
        if (realwait::WaitLogged(s.system.simulator.Log(), named, 60000) >= 0) {
            s.system.simulator.SetRefusal(0xC0, 0x6A, 0x0E);
        }
    });
    EXPECT_FALSE(s.app.InitInstance());
    refuse.join();
    ASSERT_FALSE(s.answers.boxes.empty());
    EXPECT_EQ(s.answers.boxes.back().text, Text(61220));
    EXPECT_EQ(s.answers.boxes.back().type & MB_TYPEMASK, UINT(MB_OK));
    s.app.OnMainWindowClosed();
    EXPECT_EQ(s.app.ExitInstance(), 0);
    EXPECT_EQ(s.app.m_pDriver, nullptr);
}

// A changer that falls silent right after its disc list, while it settles
// or settled: once a request of its start-up read went unanswered (the
// re-send included), it is asked nothing more and deck A's start-up follows;
// the bar shown, the user is told once that it does not answer.
TEST_P(Startup, AChangerThatFallsSilentHoldsTheStartOnlyForItsFirstUnansweredRequest) {
    for (const bool settling : {true, false}) {
        SCOPED_TRACE(settling ? "settling" : "settled");
        sim::Scenario scenario = ModelScenario("QX-A230", GetParam());
        if (settling) {
            scenario.cd.busyMs = sim::kUnknownLength;
        }
        sim::PartwaySwitch silent;
        silent.after = 0x72;
        silent.silent = true;
        scenario.controls[0x90].switches.push_back(silent);
        Start s(scenario);
        bool barShown = false;
        s.answers.onBox = [&](std::size_t) {
            barShown = s.app.GetMainFrame() != nullptr && s.app.GetMainFrame()->IsWindowVisible();
        };
        s.answers.box = {IDOK};
        ASSERT_TRUE(s.app.InitInstance());
        EXPECT_TRUE(s.app.GetMainFrame()->IsWindowVisible());
        ASSERT_TRUE(realwait::PumpUntil([&] { return !s.answers.boxes.empty(); }, 20000));
        EXPECT_EQ(s.answers.boxes[0].text, Text(CDevice::kTextNoAnswer));
        EXPECT_TRUE(barShown);

        // The changer's first request after the disc list, and its re-send.
        const auto records = s.system.simulator.Log().Records();
        const auto toChanger = [](const sim::FrameRecord& r) {
            return r.direction == sim::Direction::kFromProgram &&
                   r.kind == sim::RecordKind::kFrame && r.bytes.size() >= 5 && r.bytes[3] == 0x90;
        };
        std::size_t list = records.size();
        for (std::size_t i = 0; i < records.size() && list == records.size(); ++i) {
            if (toChanger(records[i]) && records[i].bytes[4] == 0x72) {
                list = i;
            }
        }
        ASSERT_LT(list, records.size());
        std::vector<std::size_t> after;
        for (std::size_t i = list + 1; i < records.size(); ++i) {
            // The announcement asks for no answer.
            if (toChanger(records[i]) && records[i].bytes[4] != 0x25) {
                after.push_back(i);
            }
        }
        ASSERT_EQ(after.size(), 2u);  // one request, sent twice, then nothing
        EXPECT_EQ(records[after[0]].bytes, records[after[1]].bytes);
        const std::uint64_t ended =
            records[after[1]].timeMs + static_cast<std::uint64_t>(CDeviceCmd::kDefaultTimeoutMs);
        const long deck = s.system.simulator.Log().Find(
            sim::FromProgram({0x04, 0x00, 0x60, 0xB0, 0x22}), after[1]);
        ASSERT_GE(deck, 0);
        EXPECT_LE(records[static_cast<std::size_t>(deck)].timeMs, ended + 10000);

        // Its present discs stay unread, the empty slots empty.
        CComponent* cd = s.app.GetDocument()->GetCdPlayer();
        ASSERT_NE(cd, nullptr);
        const sim::Scenario state = s.system.simulator.GetState();
        for (int slot = 1; slot <= 5; ++slot) {
            const bool present = std::any_of(state.cdDiscs.begin(), state.cdDiscs.end(),
                                             [&](const sim::Disc& d) { return d.slot == slot; });
            EXPECT_EQ(cd->GetSlotState(slot),
                      present ? CComponent::kSlotUnread : CComponent::kSlotEmpty)
                << slot;
        }
        s.Loop([&] { s.app.GetMainFrame()->PostMessage(COrvalisApp::kMsgQuit); });
        EXPECT_TRUE(s.app.IsMainWindowClosed());
        EXPECT_EQ(s.answers.boxes.size(), 1u);  // told once only
        s.app.ExitInstance();
    }
}

TEST_P(Startup, IgnoringAMissingKitRunsWithoutALink) {
    Start s(ModelScenario("QX-A230", GetParam()));
    s.NoKit();
    s.answers.box = {IDIGNORE};
    ASSERT_TRUE(s.app.InitInstance());
    EXPECT_EQ(s.app.m_pDriver, nullptr);
    EXPECT_EQ(s.app.m_modelName, "No Connected");
    EXPECT_EQ(s.app.m_presence, 0);
    ASSERT_NE(s.app.GetDocument(), nullptr);
    EXPECT_TRUE(s.app.GetMainFrame()->IsWindowVisible());
    s.Loop([&] { s.app.GetMainFrame()->PostMessage(COrvalisApp::kMsgQuit); });
    EXPECT_TRUE(s.app.IsMainWindowClosed());
    s.app.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Kit, Startup,
                         ::testing::Values(sim::Transport::kSerial, sim::Transport::kUsb),
                         [](const auto& info) {
                             return info.param == sim::Transport::kUsb ? "Usb" : "Serial";
                         });

// A damaged disc database and a damaged settings hive are kept aside at the
// start and empty ones take their place: one box tells the owner which files
// went where, once the program is up; a start that ends at its connection
// tells of the hive it kept aside before it ends.
TEST(StartupDamage, FilesKeptAsideAtTheStartAreToldInOneBox) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool kit;
    };
    for (const Case& c : {Case{"up and running", true}, Case{"no kit, Abort", false}}) {
        SCOPED_TRACE(c.what);
        Start s(ModelScenario("QX-A230", sim::Transport::kUsb));
        if (!c.kit) {
            s.NoKit();
        }
        const fs::path db = folders::ProgramFolder() / "Database" / "cd.2db";
        const fs::path hive = folders::HiveFolder() / "HKEY_CURRENT_USER.hive";
        fs::create_directories(db.parent_path());
        // Shorter than a header, and a hive that is not one: both unreadable.
        // Without a link the disc databases are never opened: the database
        // is damaged only where the start reaches it.
        if (c.kit) {
            ASSERT_TRUE(folders::WriteFileAtomic(db, "not a database"));
        }
        ASSERT_TRUE(folders::WriteFileAtomic(hive, "garbage\n"));
        std::vector<bool> upAtBox;
        s.answers.onBox = [&](std::size_t) {
            upAtBox.push_back(s.app.GetMainFrame() != nullptr &&
                              s.app.GetMainFrame()->IsWindowVisible());
        };
        EXPECT_EQ(s.app.InitInstance() != FALSE, c.kit);
        std::vector<fs::path> asides;
        for (const fs::path& file : {db, hive}) {
            for (const auto& e : fs::directory_iterator(file.parent_path())) {
                const std::string name = e.path().filename().string();
                if (name != file.filename().string() &&
                    name.rfind(file.filename().string(), 0) == 0 &&
                    name.find(".lock") == std::string::npos) {
                    asides.push_back(e.path());
                }
            }
        }
        ASSERT_EQ(asides.size(), c.kit ? 2u : 1u);
        std::vector<std::string> told;
        for (const auto& box : s.answers.boxes) {
            if (box.text.rfind(Text(COrvalisApp::kTextFilesKeptAside), 0) == 0) {
                told.push_back(box.text);
            }
        }
        ASSERT_EQ(told.size(), 1u);
        if (c.kit) {
            EXPECT_EQ(s.answers.boxes.size(), 1u);
            EXPECT_TRUE(upAtBox.at(0));
            EXPECT_NE(told[0].find(folders::TextFromPath(db)), std::string::npos);
        }
        for (const fs::path& named : asides) {
            EXPECT_NE(told[0].find(folders::TextFromPath(named)), std::string::npos) << named;
        }
        EXPECT_NE(told[0].find(folders::TextFromPath(hive)), std::string::npos);
        if (c.kit) {
            s.Loop([&] { s.app.GetMainFrame()->PostMessage(COrvalisApp::kMsgQuit); });
        } else {
            s.app.OnMainWindowClosed();
        }
        s.app.ExitInstance();
        for (const fs::path& aside : asides) {
            fs::remove(aside);
        }
    }
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The CD database holding one disc, "kept", with the record count, kind and
// links of its header lost: the bytes it holds then.
void MakeDamagedCdDatabase(const std::filesystem::path& db, std::string& bytes) {
    namespace fs = std::filesystem;
    fs::create_directories(db.parent_path());
    fs::remove(db);
    {
        CDiscDatabase stored;
        ASSERT_EQ(stored.Create(db, kDbKindCd), 0);
        ASSERT_EQ(stored.Open(db, kDbKindCd), 0);
        DiscInfo info;
        CopyText(info.titleA, "kept");
        ASSERT_EQ(stored.AddDisc(info), 0);
        ASSERT_EQ(stored.Close(), 0);
    }
    bytes = ReadBytes(db);
    std::fill(bytes.begin() + 16, bytes.begin() + 36, '\0');
    ASSERT_TRUE(folders::WriteFileAtomic(db, bytes));
}

// A disc database damaged where the start can mend it is mended in place,
// a copy of it as it was kept aside first; the same one box tells the owner
// which file it was and that what lay past the damage is not shown.
TEST(StartupDamage, ADatabaseMendedAtTheStartIsToldWithItsCopy) {
    namespace fs = std::filesystem;
    Start s(ModelScenario("QX-A230", sim::Transport::kUsb));
    const fs::path db = folders::ProgramFolder() / "Database" / "cd.2db";
    const fs::path copy = db.string() + ".bad";
    std::string bytes;
    ASSERT_NO_FATAL_FAILURE(MakeDamagedCdDatabase(db, bytes));
    ASSERT_TRUE(s.app.InitInstance());
    std::vector<std::string> told;
    for (const auto& box : s.answers.boxes) {
        if (box.text.find(Text(COrvalisApp::kTextFilesMended)) != std::string::npos) {
            told.push_back(box.text);
        }
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(Text(COrvalisApp::kTextFilesMended), 0), 0u) << told[0];
    EXPECT_NE(told[0].find(folders::TextFromPath(db) + "\n"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(folders::TextFromPath(copy)), std::string::npos) << told[0];
    EXPECT_EQ(ReadBytes(copy), bytes);
    CDiscDatabase* cd = s.app.GetDocument()->GetDiscDatabase(COrvalisDoc::kDbCd);
    ASSERT_TRUE(cd != nullptr && cd->IsOpen());
    DiscRecord first;
    ASSERT_EQ(cd->ReadRecord(0, first), 0);
    EXPECT_STREQ(first.textA, "kept");
    s.Loop([&] { s.app.GetMainFrame()->PostMessage(COrvalisApp::kMsgQuit); });
    s.app.ExitInstance();
    fs::remove(copy);
}

// The program's own device objects, the CD database's first write failing
// (a full disk or a failing drive under a mend that needs its writes).
struct MendWriteFailsFactory : CDeviceFactory {
    std::unique_ptr<CDiscDatabase> NewDiscDatabase() override {
        std::unique_ptr<CDiscDatabase> db = CDeviceFactory::NewDiscDatabase();
        if (cd == nullptr) {
            cd = db.get();
            db->SetWriteLimit(0);
        }
        return db;
    }
    CDiscDatabase* cd = nullptr;  // the first made: the CD changer's
};

// A damaged disc database whose mend cannot write is copied aside and read
// as it stands: the one start-up box says it could not be mended and that
// nothing is stored in it until the next start, not that it was mended, and
// names it once. The next start mends it.
TEST(StartupDamage, ADatabaseWhoseMendFailsIsToldOnceThatNothingIsStoredInIt) {
    namespace fs = std::filesystem;
    Start s(ModelScenario("QX-A230", sim::Transport::kUsb));
    MendWriteFailsFactory factory;
    s.app.m_pDeviceFactory = &factory;
    const fs::path db = folders::ProgramFolder() / "Database" / "cd.2db";
    const fs::path copy = db.string() + ".bad";
    std::string bytes;
    ASSERT_NO_FATAL_FAILURE(MakeDamagedCdDatabase(db, bytes));
    ASSERT_TRUE(s.app.InitInstance());
    CDiscDatabase* cd = s.app.GetDocument()->GetDiscDatabase(COrvalisDoc::kDbCd);
    ASSERT_EQ(cd, factory.cd);
    ASSERT_TRUE(cd->IsOpen());
    s.Loop([&] { s.app.GetMainFrame()->PostMessage(COrvalisApp::kMsgQuit); });
    s.app.ExitInstance();
    std::vector<std::string> told;
    for (const auto& box : s.answers.boxes) {
        if (box.text.find(folders::TextFromPath(db) + "\n") != std::string::npos) {
            told.push_back(box.text);
        }
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(Text(COrvalisApp::kTextFilesNotMended), 0), 0u) << told[0];
    EXPECT_EQ(told[0].find(Text(COrvalisApp::kTextFilesMended)), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(folders::TextFromPath(copy)), std::string::npos) << told[0];
    EXPECT_EQ(ReadBytes(copy), bytes);
    // Nothing was written to it in that run, its close neither.
    EXPECT_EQ(ReadBytes(db), bytes);
    CDiscDatabase next;
    ASSERT_EQ(next.Open(db, kDbKindCd), 0);
    DiscRecord first;
    ASSERT_EQ(next.ReadRecord(next.GetHeader().firstTop, first), 0);
    EXPECT_STREQ(first.textA, "kept");
    EXPECT_NE(ReadBytes(db), bytes);
    next.Close();
    fs::remove(copy);
    for (const auto& e : fs::directory_iterator(db.parent_path())) {
        if (e.path().extension() == ".bad") {
            fs::remove(e.path());
        }
    }
}

TEST(StartupKeys, ShiftAndCtrlChooseTheLinkStartModeAndInsertFlipsTheSoundSwitch) {
    struct Case {
        bool shift, ctrl, insert;
        int storedSwitch;  // 255: none stored
        int mode, switchAfter;
    };
    const Case cases[] = {
        {false, false, false, 255, 0, 1}, {true, false, false, 1, 1, 1},
        {false, true, false, 1, 2, 1},    {true, true, false, 1, 1, 1},
        {false, false, true, 1, 0, 0},    {false, false, true, 0, 0, 1},
        {false, false, true, 255, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << c.ctrl << c.insert << " " << c.storedSwitch);
        Start s(ModelScenario("QX-A190", sim::Transport::kSerial));
        s.NoKit();
        if (c.storedSwitch != 255) {
            profile::WriteProfileInt("Sound", "Switch", c.storedSwitch);
        }
        gui::SetKeyDown(VK_SHIFT, c.shift);
        gui::SetKeyDown(VK_CONTROL, c.ctrl);
        gui::SetKeyDown(VK_INSERT, c.insert);
        EXPECT_EQ(s.app.Run(), 0);
        EXPECT_EQ(s.app.m_startMode, c.mode);
        EXPECT_EQ(profile::GetProfileInt("Sound", "Switch", -1), c.switchAfter);
        // Given up at the connection: the exit step still ran.
        ASSERT_EQ(s.answers.boxes.size(), 1u);
        EXPECT_EQ(s.answers.boxes[0].text, Text(61205));
        EXPECT_EQ(profile::GetProfileInt("MainBar", "TimeMode", -1), 1);
    }
}

// A profile written by a run from another home keeps its bar position; the
// folders it names are written over with the program folder, so that every
// file of the program folder (databases, genre.ini, presets, backups,
// jackets) is kept in the one folder.
TEST(StartupProfile, PositionAsStoredAndTheFoldersOfAnotherHomeWrittenOver) {
    struct Case {
        const char* position;
        int y;
    };
    const int top = gui::GetWorkArea().top;
    for (const Case& c :
         {Case{"", top}, Case{"7,-40", top}, Case{"7,200", 200}, Case{"junk", top}}) {
        SCOPED_TRACE(c.position);
        Start s(ModelScenario("QX-A190", sim::Transport::kSerial));
        s.NoKit();
        profile::WriteProfileString("MainBar", "Position", c.position);
        const std::filesystem::path old = coretest::Root() / "old-home";
        const std::string oldText = folders::TextFromPath(old) + "/";
        profile::WriteProfileString("MainBar", "AppPath", oldText);
        profile::WriteProfileString("MainBar", "JacketPath", oldText + "Jacket/");
        EXPECT_FALSE(s.app.InitInstance());
        EXPECT_EQ(s.app.m_barY, std::max(c.y, top));
        const std::string home = folders::TextFromPath(folders::ProgramFolder()) + "/";
        EXPECT_EQ(s.app.m_appPath, home);
        EXPECT_EQ(s.app.m_dbPath, home + "Database/");
        EXPECT_EQ(s.app.m_jacketPath, home + "Jacket/");
        EXPECT_EQ(profile::GetProfileString("MainBar", "AppPath"), home);
        EXPECT_EQ(profile::GetProfileString("MainBar", "JacketPath"), home + "Jacket/");
        EXPECT_TRUE(std::filesystem::exists(folders::ProgramFolder() / "genre.ini"));
        EXPECT_FALSE(std::filesystem::exists(old));
        s.app.OnMainWindowClosed();
        s.app.ExitInstance();
        EXPECT_EQ(profile::GetProfileString("MainBar", "Position"),
                  "0," + std::to_string(std::max(c.y, top)));
    }
}

TEST(StartupProfile, TheBarsMovesAreSavedAtExit) {
    Start s(ModelScenario("QX-A190", sim::Transport::kSerial));
    s.NoKit();
    profile::WriteProfileString("MainBar", "Position", "9,0");
    EXPECT_FALSE(s.app.InitInstance());
    CMainFrame* frame = s.app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    RECT r;
    frame->GetWindowRect(&r);
    frame->MoveWindow(r.left, 200, r.right - r.left, r.bottom - r.top);
    gui::test::Pump();
    EXPECT_EQ(s.app.m_barY, 200);
    // A move sideways is put back on the docked extent; the new top is kept.
    const RECT work = gui::GetWorkArea();
    frame->MoveWindow(work.left + 50, 120, 300, r.bottom - r.top);
    gui::test::Pump();
    frame->GetWindowRect(&r);
    EXPECT_EQ(r.left, work.left);
    EXPECT_EQ(r.right, work.right);
    EXPECT_EQ(s.app.m_barY, 120);
    EXPECT_EQ(s.app.m_barX, 0);
    s.app.OnMainWindowClosed();
    s.app.ExitInstance();
    EXPECT_EQ(profile::GetProfileString("MainBar", "Position"), "0,120");
}

TEST(StartupInstance, ASecondInstanceIsRefusedAndTouchesNothing) {
    Start s(ModelScenario("QX-A190", sim::Transport::kSerial));
    synch::ProcessLock running(COrvalisApp::kInstanceMutex);
    ASSERT_TRUE(running.TryAcquire());
    profile::WriteProfileString("MainBar", "Position", "5,77");
    EXPECT_EQ(s.app.Run(), 0);
    EXPECT_TRUE(s.app.IsSecondInstance());
    ASSERT_EQ(s.answers.boxes.size(), 1u);
    EXPECT_EQ(s.answers.boxes[0].text, Text(61204));
    EXPECT_EQ(s.answers.boxes[0].type, UINT(MB_OK | MB_SYSTEMMODAL));
    // No exit step: the running instance's settings stay as they are.
    EXPECT_EQ(profile::GetProfileString("MainBar", "Position"), "5,77");
    EXPECT_EQ(profile::GetProfileString("MainBar", "ToolBar", "none"), "none");
    EXPECT_EQ(s.app.GetMainFrame(), nullptr);
    EXPECT_EQ(s.system.simulator.Log().Count(sim::FromProgram({})), 0u);
}

TEST(StartupFrames, SubRecordingAndTimerWindowsAreMadeOnceOnDemand) {
    COrvalisApp app;
    Wnd main;
    main.Create(nullptr, RECT{0, 0, 100, 30}, WS_POPUP);
    app.m_pMainWnd = &main;
    app.CreateSubWindow(0x304);  // neither
    EXPECT_EQ(app.m_pSubWindow, nullptr);
    EXPECT_EQ(app.m_pRecWindow, nullptr);
    app.CreateSubWindow(0x104);
    ASSERT_NE(app.m_pSubWindow, nullptr);
    CDiscWinBase* sub = app.m_pSubWindow;
    EXPECT_EQ(sub->GetWindowText(), "Sub Window");
    EXPECT_EQ(sub->GetFlags(), 0x104);
    // The Sub Window makes its view and shows itself.
    ASSERT_NE(sub->m_pView, nullptr);
    EXPECT_TRUE(sub->IsWindowVisible());
    EXPECT_EQ(sub->IsViewHidden(), 0);
    app.CreateSubWindow(0x102);
    EXPECT_EQ(app.m_pSubWindow, sub);
    app.CreateSubWindow(0x201);
    ASSERT_NE(app.m_pRecWindow, nullptr);
    EXPECT_EQ(app.m_pRecWindow->GetWindowText(), "Recording Window");
    // The Recording Window makes its dubbing view and shows itself.
    ASSERT_NE(dynamic_cast<CDubbingWin*>(app.m_pRecWindow->m_pView), nullptr);
    EXPECT_TRUE(app.m_pRecWindow->IsWindowVisible());
    EXPECT_EQ(app.m_pRecWindow->IsViewHidden(), 0);
    // The close command the main bar posts before it opens another window.
    app.m_pRecWindow->PostMessage(WM_COMMAND, CDiscWinBase::kCmdCloseButton, 0);
    gui::test::Pump();
    EXPECT_EQ(app.m_pRecWindow->IsViewHidden(), 1);
    EXPECT_FALSE(app.m_pRecWindow->IsWindowVisible());
    app.CreateTimerWindow();
    ASSERT_NE(app.m_pTimerWindow, nullptr);
    CTimerWin* timer = app.m_pTimerWindow;
    EXPECT_EQ(timer->GetWindowText(), "Timer Window");
    app.CreateTimerWindow();
    EXPECT_EQ(app.m_pTimerWindow, timer);
    for (Wnd* w :
         {static_cast<Wnd*>(sub), static_cast<Wnd*>(app.m_pRecWindow), static_cast<Wnd*>(timer)}) {
        w->DestroyWindow();
        delete w;
    }
}

TEST(StartupVersion, TheVersionTextNamesTheFileVersion) {
    std::string text = "stale";
    GetAppVersionText(text);
    EXPECT_EQ(text, "Ver 1.05E");
}

TEST(PressAndHold, ThePumpDispatchesOneRoundAndReportsTheButton) {
    int handled = 0;
    msg::QueueTarget target([&](UINT, WPARAM, LPARAM) -> LRESULT {
        ++handled;
        return 0;
    });
    gui::SetKeyDown(VK_LBUTTON, false);
    EXPECT_FALSE(PumpMessageWhileLButtonDown());
    EXPECT_EQ(handled, 0);
    target.Post(WM_USER + 1, 0, 0);
    EXPECT_FALSE(PumpMessageWhileLButtonDown());
    EXPECT_EQ(handled, 1);
    gui::SetKeyDown(VK_LBUTTON, true);
    target.Post(WM_USER + 1, 0, 0);
    EXPECT_TRUE(PumpMessageWhileLButtonDown());
    EXPECT_EQ(handled, 2);
    // Nothing pending while the button is held: the pump waits for input
    // instead of returning at once, so hold loops do not spin a core.
    const std::uint64_t before = clk::Now();
    EXPECT_TRUE(PumpMessageWhileLButtonDown());
    EXPECT_GE(clk::Now() - before, 10u);
    gui::SetKeyDown(VK_LBUTTON, false);
}

TEST(SkinFrame, EdgesAreTiledAndTheCornersDrawnLast) {
    COrvalisApp app;
    app.LoadFrameBitmaps();
    const Bitmap* bitmaps = app.m_frameBitmaps;
    for (const Bitmap& b : app.m_frameBitmaps) {
        ASSERT_FALSE(b.IsNull());
    }
    const Bitmap& left = bitmaps[0];
    const Bitmap& bottomLeft = bitmaps[1];
    const Bitmap& right = bitmaps[4];
    const Bitmap& topRight = bitmaps[5];
    const Bitmap& top = bitmaps[6];
    const Bitmap& topLeft = bitmaps[7];
    const int corner = topLeft.Width();
    for (int width : {5, 14, 21, 50, 100}) {
        SCOPED_TRACE(width);
        const int height = 45;
        Bitmap target;
        target.CreateBitmap(width, height, 24);
        Dc dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&target);
        app.DrawSkinFrame(&dc, RECT{0, 0, width, height});
        const QImage& out = target.Image();
        auto same = [&](int x, int y, const Bitmap& b, int bx, int by) {
            return out.pixel(x, y) == b.Image().pixel(bx, by);
        };
        // Corners.
        for (int y = 0; y < corner; ++y) {
            for (int x = 0; x < std::min(corner, width); ++x) {
                EXPECT_TRUE(same(x, y, topLeft, x, y)) << x << "," << y;
                EXPECT_TRUE(same(x, height - corner + y, bottomLeft, x, y)) << x << "," << y;
            }
            if (width >= corner) {
                for (int x = 0; x < corner; ++x) {
                    EXPECT_TRUE(same(width - corner + x, y, topRight, x, y));
                }
            }
        }
        // The top edge between the corners, tiled from the left.
        for (int x = corner; x < width - corner; ++x) {
            EXPECT_TRUE(same(x, 1, top, x % top.Width(), 1)) << x;
        }
        // The left and right edges between the corners, tiled from the top.
        for (int y = corner; y < height - corner; ++y) {
            EXPECT_TRUE(same(0, y, left, 0, y % left.Height())) << y;
            if (width >= 2 * corner) {
                EXPECT_TRUE(same(width - 1, y, right, right.Width() - 1, y % right.Height())) << y;
            }
        }
        // The body.
        for (int y = corner; y < height - corner; ++y) {
            for (int x = corner; x < width - corner; ++x) {
                EXPECT_EQ(out.pixel(x, y) & 0xFFFFFF, 0xCCCCCCu) << x << "," << y;
            }
        }
    }
}

}  // namespace
