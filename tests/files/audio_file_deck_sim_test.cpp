// The music-file deck switching the interface kit's USB flag by the MPEG
// emphasis of the file it plays, as the simulated kit sees the flag frames.
#include <gtest/gtest.h>

#include "link/comm_driver.h"
#include "tests/files/deck_test_support.h"
#include "tests/usb/usb_test_support.h"

namespace {

using namespace filetest;

TEST(AudioFileDeckSim, TheKitFlagFollowsTheEmphasisOfEachFileAndGoesOffAtStop) {
    doctest::UseProgramProfile();
    usbtest::KitSim kit;
    CommDriver driver{0};
    ASSERT_EQ(driver.Open(CommDriver::kPortUsb), 0);
    ASSERT_TRUE(kit.simulator.WaitLineOpen(3000));
    FakeLibrary library;
    media::SetPlayerFactory([&] { return std::make_unique<FakePlayer>(library); });
    DeckRig rig;
    doctest::TestDb db("vrmedia.2db", kDbKindFiles);
    const fs::path music = coretest::ShortRoot() / "music-sim";
    const std::string mp3 = ReadBytes(Fixture("tone.mp3"));
    const std::string emphasised = WithEmphasis(mp3, 1);
    {
        CAudioFileDeck deck(CAudioFileDeck::kAddress, &driver, &rig, nullptr, &db.db, rig.Handle());
        ASSERT_EQ(deck.Init(), 0);
        const int album = deck.GetCurrentDisc();
        const struct {
            const char* name;
            const std::string& bytes;
        } files[] = {{"one.mp3", emphasised}, {"two.mp3", mp3}, {"three.mp3", emphasised}};
        for (const auto& f : files) {
            const fs::path path = music / f.name;
            WriteBytes(path, f.bytes);
            library.lengths[path] = 1000;
            ASSERT_EQ(deck.AddFileToAlbum(folders::TextFromPath(path), album), 0);
        }
        EXPECT_EQ(db.db.GetTrackAttr2(album, 1), 1);
        EXPECT_EQ(db.db.GetTrackAttr2(album, 2), 0);

        ASSERT_EQ(deck.Play(), 0);
        rig.Dispatch(deck);
        EXPECT_EQ(deck.IsEmphasisOn(), 1);
        for (int i = 0; i < 10; ++i) {
            rig.Tick(deck, library, 200);  // to the end of the second file
        }
        EXPECT_EQ(deck.GetCurrentTrack(), 3);
        EXPECT_EQ(deck.IsEmphasisOn(), 1);
        deck.Stop();
        rig.Dispatch(deck);
        EXPECT_EQ(deck.IsEmphasisOn(), 0);
    }
    media::SetPlayerFactory({});
    // Off at the start, on for one, off for two, on for three, off at the stop.
    const std::vector<int> expected = {0, 1, 0, 1, 0};
    std::vector<int> seen;
    const sim::FrameMatch flagFrame = sim::FromProgram({0x00, 0x60, 0x17});
    kit.Pump([&] { return kit.simulator.Log().Count(flagFrame) >= expected.size(); });
    for (const sim::FrameRecord& r : kit.simulator.Log().Records()) {
        if (flagFrame(r) && r.bytes.size() >= 4) {
            seen.push_back(r.bytes[3]);
        }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(kit.simulator.GetState().kit.usbFlag, 0);
    driver.Close();
}

}  // namespace
