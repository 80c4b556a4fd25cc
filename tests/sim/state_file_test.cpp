// The simulator's state file: what it keeps and gives back, the scenario it
// names, the clock that ran on meanwhile, and damaged or cut files, which
// change nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sim/scenario.h"
#include "sim/state_file.h"

namespace {

sim::Scenario Home() {
    sim::Scenario s;
    std::string error;
    EXPECT_EQ(sim::LoadScenario(std::string(TESSALY_SIM_SCENARIOS) + "/home.txt", s, &error), 0)
        << error;
    return s;
}

// What a run changed: a program written, an MD edited, a preset stored.
sim::Scenario Worked(sim::Scenario s) {
    s.timer.programs[3] = {4, 2, 1, 22, 0, 1, 23, 0, 0, 0x23, 4, 0x41};
    s.timer.programmedMask = 0x08;
    s.timer.onMask = 0x08;
    s.timer.hour = 7;
    s.timer.minute = 5;
    s.mdA.discs[0].titleA = "Kept \"Mix\" \x83\x5E";
    s.mdA.discs[0].tracks.erase(s.mdA.discs[0].tracks.begin());
    s.mdA.discs[0].tracks[0].titleA = "First";
    s.tuner.bands[0].presets[7] = 8950;
    return s;
}

TEST(SimStateFile, KeepsDiscsPresetsProgramsAndTheClockOfItsScenario) {
    const sim::Scenario home = Home();
    const std::string fingerprint = sim::ScenarioFingerprint(home);
    const sim::Scenario worked = Worked(home);
    // Saved at a time, read 125 s later: the clock ran on two minutes.
    const std::string text = sim::WriteState(worked, fingerprint, 1000000);
    sim::Scenario back = home;
    std::string why;
    ASSERT_EQ(sim::ReadState(text, fingerprint, 1000125, back, &why), sim::StateRead::kLoaded)
        << why;
    EXPECT_EQ(back.timer.programs, worked.timer.programs);
    EXPECT_EQ(back.timer.onMask, 0x08);
    EXPECT_EQ(back.timer.programmedMask, 0x08);
    EXPECT_EQ(back.timer.hour, 7);
    EXPECT_EQ(back.timer.minute, 7);
    ASSERT_EQ(back.mdA.discs.size(), worked.mdA.discs.size());
    EXPECT_EQ(back.mdA.discs[0].titleA, worked.mdA.discs[0].titleA);
    ASSERT_EQ(back.mdA.discs[0].tracks.size(), worked.mdA.discs[0].tracks.size());
    EXPECT_EQ(back.mdA.discs[0].tracks[0].titleA, "First");
    EXPECT_EQ(back.mdA.discs[0].tracks[0].seconds, worked.mdA.discs[0].tracks[0].seconds);
    EXPECT_EQ(back.tuner.bands[0].presets, worked.tuner.bands[0].presets);

    // Another scenario's state is not taken.
    sim::Scenario other = sim::Builtin("QX-A190");
    const sim::Scenario before = other;
    EXPECT_EQ(sim::ReadState(text, sim::ScenarioFingerprint(other), 1000125, other, &why),
              sim::StateRead::kOtherScenario);
    EXPECT_EQ(other.timer.programs, before.timer.programs);
    EXPECT_NE(sim::ScenarioFingerprint(home), sim::ScenarioFingerprint(other));
    // The fingerprint is that of the scenario, not of what a run made of it.
    EXPECT_EQ(sim::ScenarioFingerprint(Home()), fingerprint);
}

TEST(SimStateFile, ADamagedOrCutFileChangesNothing) {
    const sim::Scenario home = Home();
    const std::string fingerprint = sim::ScenarioFingerprint(home);
    const std::string text = sim::WriteState(Worked(home), fingerprint, 1000000);
    std::string flipped = text;
    flipped[text.find("timer.program 04") + 15] = '5';
    // A file whose check was made over its damage still names what is wrong.
    std::string misplaced = text.substr(0, text.rfind("end "));
    misplaced.replace(misplaced.find("timer.program 04"), 16, "timer.program 05");
    std::string cutTitle = text.substr(0, text.rfind("end "));
    cutTitle.replace(cutTitle.find("\"First\""), 7, "\"First");
    auto sealed = [&](const std::string& body) {
        // As WriteState ends a file: the check of all before the end line.
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (unsigned char c : body) {
            h ^= c;
            h *= 0x100000001b3ull;
        }
        char check[17];
        std::snprintf(check, sizeof check, "%016llx", static_cast<unsigned long long>(h));
        return body + "end " + check + "\n";
    };
    struct Case {
        const char* name;
        std::string text;
    } const cases[] = {
        {"empty", ""},
        {"cut in a line", text.substr(0, text.size() / 2)},
        {"cut at a line", text.substr(0, text.rfind("end "))},
        {"a byte changed", flipped},
        {"not a state file", "[MainBar]\nPort=1\n"},
        {"a program out of place", sealed(misplaced)},
        {"a title not closed", sealed(cutTitle)},
        {"an unknown line", sealed(text.substr(0, text.rfind("end ")) + "cd.disc 1\n")},
    };
    for (const Case& c : cases) {
        sim::Scenario s = home;
        std::string why;
        EXPECT_EQ(sim::ReadState(c.text, fingerprint, 1000000, s, &why), sim::StateRead::kDamaged)
            << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_EQ(s.timer.programs, home.timer.programs) << c.name;
        EXPECT_EQ(s.mdA.discs[0].titleA, home.mdA.discs[0].titleA) << c.name;
    }
    // The file on disk: written whole, read back; none there is no state.
    const std::filesystem::path path =
        std::filesystem::path(::testing::TempDir()) / "sim_state_file_test.txt";
    std::filesystem::remove(path);
    sim::Scenario s = home;
    std::string why;
    EXPECT_EQ(sim::LoadStateFile(path, fingerprint, 0, s, &why), sim::StateRead::kNoFile);
    ASSERT_TRUE(sim::SaveStateFile(path, Worked(home), fingerprint, 1000000));
    EXPECT_EQ(sim::LoadStateFile(path, fingerprint, 1000000, s, &why), sim::StateRead::kLoaded);
    EXPECT_EQ(s.timer.programs, Worked(home).timer.programs);
    std::filesystem::remove(path);
}

}  // namespace
