// The document on a link to the simulated component system: the real system
// unit reads the connected model, so the PC's CD drive is created when the
// model has the PC CD input and dropped from the functions when it does not
// start; the "Configuration" values carry the connected model.
#include <gtest/gtest.h>

#include <cstdlib>

#include "doc_test_support.h"
#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/orvalis_doc.h"
#include "platform/core/clock.h"
#include "recording_factory.h"
#include "sim/simulator.h"
#include "tests/sim/sim_link.h"

namespace {

using namespace doctest;
using EventList = std::vector<std::string>;
using sim::Builtin;

// A system on the simulated bus and a driver that found its units.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario) : SimLink(scenario) {
        UseProgramProfile();
        EXPECT_EQ(CheckPresence(), 0);
    }
    std::unique_ptr<COrvalisDoc> MakeDoc(CDeviceFactory* factory) {
        auto doc = std::make_unique<COrvalisDoc>(factory);
        doc->SetConnection(&driver, driver.GetAttendFlags());
        return doc;
    }
};

TEST(DocOnTheLink, ModelWithThePcCdInputGetsTheDrive) {
    Rig rig(Builtin("QX-A190"));
    Events events;
    RecordingFactory factory(events);
    auto doc = rig.MakeDoc(&factory);
    ASSERT_EQ(doc->CreateComponents(), 0);
    EXPECT_EQ(events.list, (EventList{"new system unit", "new registration", "init system unit",
                                      "new md a", "new pc cd", "new files", "init md a",
                                      "init pc cd", "init files", "attach"}));
    ASSERT_NE(doc->GetPcCdDrive(), nullptr);
    EXPECT_EQ(doc->GetPcCdDrive()->GetAddress(), 0x30);
    EXPECT_EQ(factory.pcCdDb, doc->GetDiscDatabase(COrvalisDoc::kDbPcCd));
    EXPECT_EQ(events.attachedPcCd, doc->GetPcCdDrive());
    EXPECT_NE(doc->GetSystemUnit()->GetFlags() & CSystemUnit::kFlagPcCd, 0u);

    doc.reset();
    EXPECT_EQ(profile::GetProfileString("Configuration", "ModelName"), "QX-A190");
    EXPECT_EQ(profile::GetProfileInt("Configuration", "PC-CD", -5), 10);
    EXPECT_EQ(profile::GetProfileInt("Configuration", "AUFILE", -5), 10);
}

TEST(DocOnTheLink, PcCdDriveThatDoesNotStartOnlyLosesItsFunction) {
    Rig rig(Builtin("QX-A190"));
    Events events;
    events.failures["pc cd"] = -8000;
    RecordingFactory factory(events);
    auto doc = rig.MakeDoc(&factory);
    EXPECT_EQ(doc->CreateComponents(), 0);
    EXPECT_EQ(doc->GetSystemUnit()->GetFlags() & CSystemUnit::kFlagPcCd, 0u);
    EXPECT_NE(doc->GetSystemUnit()->GetFlags() & CSystemUnit::kFlagFileMedia, 0u);
    ASSERT_GE(events.list.size(), 2u);
    EXPECT_EQ(events.list[events.list.size() - 2], "init files");
    EXPECT_EQ(events.list.back(), "attach");
}

TEST(DocOnTheLink, FullSystemWithTheProgramsOwnObjects) {
    Rig rig(Builtin("QX-A230"));
    auto doc = rig.MakeDoc(nullptr);
    ASSERT_EQ(doc->CreateComponents(), 0);
    EXPECT_NE(doc->GetCdPlayer(), nullptr);
    EXPECT_NE(doc->GetMdDeckA(), nullptr);
    EXPECT_EQ(doc->GetMdDeckB(), nullptr);
    EXPECT_NE(doc->GetTuner(), nullptr);
    EXPECT_NE(doc->GetStationDatabase(), nullptr);
    EXPECT_EQ(doc->GetPcCdDrive(), nullptr);  // the model has no PC CD input
    EXPECT_NE(doc->GetAudioFileDeck(), nullptr);
    EXPECT_EQ(doc->GetSystemUnit()->GetConfiguration(), CSystemUnit::kConfigSystem);
    EXPECT_EQ(doc->GetRecRegistration()->GetTargetDeck(), doc->GetMdDeckA());
    for (int db = 0; db < COrvalisDoc::kDbCount; ++db) {
        const bool expected = db != COrvalisDoc::kDbMdB;
        EXPECT_EQ(doc->GetDiscDatabase(db) != nullptr, expected) << db;
    }
}

TEST(DocOnTheLink, SilentUnitEndsTheCreation) {
    Rig rig(Builtin("QX-A190"));
    rig.simulator.SetSilent(0xB0, true);  // the model name is read from deck A
    Events events;
    RecordingFactory factory(events);
    auto doc = rig.MakeDoc(&factory);
    EXPECT_EQ(doc->CreateComponents(), CDeviceCmd::kErrNoReply);
    EXPECT_EQ(events.list.back(), "init system unit");
    EXPECT_EQ(doc->GetMdDeckA(), nullptr);
    ASSERT_TRUE(profile::WriteProfileString("Configuration", "ModelName", "QX-A150"));
    doc.reset();
    EXPECT_EQ(profile::GetProfileString("Configuration", "ModelName"), "QX-A150");
}

}  // namespace
