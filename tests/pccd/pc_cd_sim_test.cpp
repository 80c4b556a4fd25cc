// The PC's CD drive in the document on a link to the simulated component
// system: it starts with the simulated drive, enters its disc in the PC CD
// database, and playing switches the system to the PC CD input first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "model/disc_database.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/system_unit.h"
#include "platform/core/messages.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/devices/cd_audio_sim.h"
#include "sim/scenario.h"
#include "sim/simulator.h"
#include "tests/core/test_env.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"

namespace {

constexpr int kFps = cdaudio::kFramesPerSecond;

TEST(PcCdOnTheLink, StartsEntersItsDiscAndPlaysOnThePcCdInput) {
    coretest::Root();
    reg::Registry::Instance().Reset();
    profile::SetRoot(profile::kTessalyRoot);
    simtest::SimLink link(sim::Builtin("QX-A190"));
    auto drive = std::make_shared<cdaudio::SimulatedDrive>(4);
    drive->InsertDisc({{20 * kFps}, {30 * kFps}}, false);
    cdaudio::SetDriveSource([drive] { return drive; });

    COrvalisDoc* docRef = nullptr;
    // The main window's part: the drive's own notifications and its timers.
    msg::QueueTarget frame([&docRef](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        CPcCdDrive* pc = docRef != nullptr ? docRef->GetPcCdDrive() : nullptr;
        if (pc != nullptr && m == WM_USER) {
            pc->OnNotify(w, l);
        } else if (pc != nullptr && m == WM_TIMER) {
            pc->PostStepEvent(static_cast<int>(w - CPcCdDrive::kTimerPosition) + 1);
        }
        return 0;
    });
    auto doc = std::make_unique<COrvalisDoc>();
    docRef = doc.get();
    doc->SetMainWindow(frame.Handle());
    doc->SetConnection(&link.driver, link.driver.GetAttendFlags());
    ASSERT_EQ(doc->CreateComponents(), 0);
    CPcCdDrive* pc = doc->GetPcCdDrive();
    ASSERT_NE(pc, nullptr);
    EXPECT_NE(doc->GetSystemUnit()->GetFlags() & CSystemUnit::kFlagPcCd, 0u);
    EXPECT_EQ(pc->GetDrive().GetDriveMask(), 1u << 4);
    const int record = pc->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    std::string a;
    std::string b;
    doc->GetDiscDatabase(COrvalisDoc::kDbPcCd)->GetDiscTitles(record, a, b);
    EXPECT_EQ(a, "disc1");

    ASSERT_EQ(pc->Play(), 0);
    int function = -1;
    doc->GetSystemUnit()->GetCurrentFunction(function);
    EXPECT_EQ(function, CSystemUnit::kFunctionPcCd);
    EXPECT_TRUE(realwait::PumpUntil([pc] { return pc->GetPlayTime() >= 2; }, 10000));
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStatePlaying);

    doc.reset();
    cdaudio::SetDriveSource({});
}

// The system tools/run offers for the PC's CD drive, with the drive it
// describes: the drive shows, holding its four-track disc.
TEST(PcCdOnTheLink, TheScenarioForThePcCdShowsTheDriveOfToolsRun) {
    coretest::Root();
    reg::Registry::Instance().Reset();
    profile::SetRoot(profile::kTessalyRoot);
    sim::Scenario scenario;
    std::string error;
    ASSERT_EQ(sim::LoadScenario(std::string(TESSALY_SOURCE_DIR) + "/sim/scenarios/pc-cd.txt",
                                scenario, &error),
              0)
        << error;
    simtest::SimLink link(scenario);
    ASSERT_EQ(link.CheckPresence(), 0);
    cdaudio::SetDriveSource({});
    ::setenv("TESSALY_CDROM", "sim:245,312,198,d600", 1);
    msg::QueueTarget frame([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    auto doc = std::make_unique<COrvalisDoc>();
    doc->SetMainWindow(frame.Handle());
    doc->SetConnection(&link.driver, link.driver.GetAttendFlags());
    ASSERT_EQ(doc->CreateComponents(), 0);
    CPcCdDrive* pc = doc->GetPcCdDrive();
    ASSERT_NE(pc, nullptr);
    EXPECT_NE(doc->GetSystemUnit()->GetFlags() & CSystemUnit::kFlagPcCd, 0u);
    EXPECT_EQ(pc->GetTrackCount(0), 4);
    EXPECT_NE(doc->GetMdDeckA(), nullptr);
    doc.reset();
    ::unsetenv("TESSALY_CDROM");
}

}  // namespace
