/*
 * Checks the scenario text format: the built-in models, the lines ParseScenario takes or rejects,
 * and the files read through LoadScenario. The two parsing tests are tables that pair a text with
 * a predicate over the resulting Scenario or with an exact error message. A loop runs each row on
 * a fresh Scenario, so rows share nothing and can be added or moved freely. Parsing and loading
 * return 0 on success and -1 on failure, with the message in the string passed in. The last two
 * tests read the scenario files under TESSALY_SIM_SCENARIOS, so a change to those files can fail
 * here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "sim/scenario.h"

namespace {

using sim::Scenario;

TEST(Scenario, BuiltinModelsBringTheUnitsTheyNeed) {
    // The system unit's status byte 0 names the units it expects.
    struct Case {
        const char* model;
        // A bit mask with one bit a unit: 0x13 is the CD changer, MD deck A and the system unit
        // together, as the "units = cd md_a system" row below shows. 0xF3 and 0xD3 differ in the
        // single bit 0x20.
        std::uint32_t units;
        std::uint8_t status0;
    } const cases[] = {
        {"QX-A230", 0xF3, 0x15}, {"QX-A220", 0xD3, 0x15}, {"QX-A210", 0xD3, 0x15},
        {"QX-A200", 0x13, 0x14}, {"QX-A190", 0x02, 0x10}, {"QX-A150", 0x02, 0x10},
        {"QX-A140", 0xF3, 0x15}, {"QX-A130", 0x13, 0x14}, {"QX-A120", 0xF3, 0x15},
        {"Dummy", 0x10, 0x00},
    };
    for (const Case& c : cases) {
        Scenario s;
        EXPECT_TRUE(sim::BuiltinScenario(c.model, s)) << c.model;
        EXPECT_EQ(s.model, c.model);
        EXPECT_EQ(s.units, c.units) << c.model;
        EXPECT_EQ(s.system.status[0], c.status0) << c.model;
    }
    Scenario s;
    // An unknown model makes the call return false, yet its name is still stored. A filled-in
    // model name is therefore no sign of success; callers have to look at the return value.
    EXPECT_FALSE(sim::BuiltinScenario("QX-A110", s));
    EXPECT_EQ(s.model, "QX-A110");
}

// Rows that hold several lines joined by \n test how lines build on each other: a later line
// replaces or completes what an earlier one set, as "model = X" does after "builtin = QX-A190",
// which keeps the units 0x02.
TEST(Scenario, ParsesEveryKindOfLine) {
    struct Case {
        const char* text;
        std::function<bool(const Scenario&)> check;
    } const cases[] = {
        {"model = QX-A999", [](const Scenario& s) { return s.model == "QX-A999"; }},
        {"transport = usb", [](const Scenario& s) { return s.transport == sim::Transport::kUsb; }},
        {"units = cd md_a system # a comment", [](const Scenario& s) { return s.units == 0x13; }},
        {"units = 0x2", [](const Scenario& s) { return s.units == 0x02; }},
        {"builtin = QX-A190\nmodel = X",
         [](const Scenario& s) { return s.units == 0x02 && s.model == "X"; }},
        {"marker_byte = 0x00", [](const Scenario& s) { return s.markerByte == 0x00; }},
        {"reply_delay = 25", [](const Scenario& s) { return s.replyDelayMs == 25; }},
        {"power_off_report = no", [](const Scenario& s) { return !s.powerOffReport; }},
        {"kit.version = 0x0203\nkit.send_delay = -1\nkit.busy_attention = 2",
         [](const Scenario& s) {
             // The version is given in hex, and the send delay accepts a negative number and keeps
             // its sign.
             return s.kit.version == 0x0203 && s.kit.sendDelay == -1 && s.kit.busyAttention == 2;
         }},
        {"system.input = 0x19", [](const Scenario& s) { return s.system.state[0] == 0x19; }},
        {"system.status = 01 02 03 04 05 06",
         [](const Scenario& s) { return s.system.status[0] == 1 && s.system.status[5] == 6; }},
        {"system.destination = 3\nsystem.power = off",
         [](const Scenario& s) { return s.system.destination == 3 && !s.system.poweredOn; }},
        {"md_a.status[4] = 21\nmd_a.status[5] = 0x04",
         [](const Scenario& s) { return s.mdA.status[4] == 21 && s.mdA.status[5] == 4; }},
        {"md_a.ef = late",
         [](const Scenario& s) { return s.mdA.sendsEf && s.mdA.efTiming == sim::EfTiming::kLate; }},
        {"md_a.ef = early\nmd_a.ef = no",
         [](const Scenario& s) {
             // Turning the EF frame off also puts its timing back to kInWait; the "early" of the
             // line before does not linger.
             return !s.mdA.sendsEf && s.mdA.efTiming == sim::EfTiming::kInWait;
         }},
        {"md_b.info = 00 02 01",
         [](const Scenario& s) { return s.mdB.info[1] == 2 && s.mdB.info[20] == 0; }},
        {"timer.status = 0x01 0x80",
         [](const Scenario& s) {
             // Two bytes are given for a longer array: they fill it from the front, and byte 2
             // reads as 0.
             return s.timer.status[0] == 1 && s.timer.status[1] == 0x80 && s.timer.status[2] == 0;
         }},
        {"timer.clock = 2024 2 29 23 59 4\ntimer.clock_set = no\ntimer.format = 1\n"
         "timer.reports = no",
         [](const Scenario& s) {
             // 29 February 2024 is a real leap day and a Thursday, given here as weekday 4, so a
             // day check that forgot leap years would fail this row.
             const sim::TimerUnitState& t = s.timer;
             return t.year == 2024 && t.month == 2 && t.day == 29 && t.hour == 23 &&
                    t.minute == 59 && t.weekday == 4 && !t.clockSet && t.clockFormat == 1 &&
                    !t.reports;
         }},
        {"tape.decks = 2", [](const Scenario& s) { return s.tape.status[0] == 2; }},
        {"tape.decks = 2\ntape.decks = 1", [](const Scenario& s) { return s.tape.status[0] == 1; }},
        {"capability.tuner = 00 00 00 00 01 06",
         [](const Scenario& s) {
             // Capabilities are kept by unit address, 0xC1 for the tuner. Indexes 4 and 5 are the
             // last two of the six bytes on the line.
             return s.capabilities.at(0xC1)[4] == 1 && s.capabilities.at(0xC1)[5] == 6;
         }},
        {"cd.disc = 2 \"Best # of\" 3:45 250",
         [](const Scenario& s) {
             // Inside quotes a # belongs to the title, while the unquoted one in the units row
             // starts a comment. Lengths may be m:ss or plain seconds: 3:45 is 3 * 60 + 45 = 225,
             // and 250 stays 250.
             return s.cdDiscs.size() == 1 && s.cdDiscs[0].slot == 2 &&
                    s.cdDiscs[0].title == "Best # of" &&
                    s.cdDiscs[0].seconds == std::vector<std::uint32_t>{225, 250};
         }},
        {"cd.disc = 3 60 70\ncd.first_track = 3 2\ncd.text = 3 2 \"T\" \"A\" \"t2\" \"t3\"",
         [](const Scenario& s) {
             // Both later lines name slot 3, the disc made by the first. The text line goes on
             // with block 2, so text2 is filled and hasText1 stays false; after title and artist,
             // the remaining strings are track titles in order.
             const sim::Disc& d = s.cdDiscs.at(0);
             return d.firstTrack == 2 && !d.hasText1 && d.hasText2 && d.text2.title == "T" &&
                    d.text2.artist == "A" && d.text2.tracks == std::vector<std::string>{"t2", "t3"};
         }},
        {"cd.slots = 1\ncd.busy = forever\ncd.change = 500\ncd.disc_now = 1\ncd.play_mode = 0x21",
         [](const Scenario& s) {
             // "forever" is stored as the special value kUnknownLength, whereas the change time is
             // a plain number of milliseconds.
             return s.cd.slotCount == 1 && s.cd.busyMs == sim::kUnknownLength &&
                    s.cd.changeMs == 500 && s.cd.playMode == 0x21;
         }},
        {"md.disc = 1 60 61",
         [](const Scenario& s) { return s.mdDiscs.at(0).seconds.size() == 2; }},
        {"md_b.disc = 2 \"Old\" 1:00\nmd_b.disc = 2 \"Mix\" 1:00 30\nmd_b.change = 500\n"
         "md_b.record_track = 240",
         [](const Scenario& s) {
             // The second line for slot 2 replaces the first disc instead of adding another, hence
             // one disc titled "Mix". Its recordable time is what 74 minutes leave after the
             // tracks: 4440 - (60 + 30) = 4350 seconds.
             const sim::MdDisc& d = s.mdB.discs.at(0);
             return s.mdB.discs.size() == 1 && d.slot == 2 && d.titleA == "Mix" &&
                    d.tracks.size() == 2 && d.tracks[1].seconds == 30 &&
                    d.recordableS == 74 * 60 - 90 && s.mdB.changeMs == 500 &&
                    s.mdB.recordTrackS == 240;
         }},
        {"md_a.disc = 1 60 61 62 63\nmd_a.modes = 1 mono 2 lp4",
         [](const Scenario& s) {
             // The first number is the slot; the modes follow in track order, as names or as 0-3.
             // Mono is 1, 2 is taken as it stands, lp4 is 3, and the fourth track, which gets no
             // mode, stays at 0.
             const auto& t = s.mdA.discs.at(0).tracks;
             return t[0].mode == 1 && t[1].mode == 2 && t[2].mode == 3 && t[3].mode == 0;
         }},
        {"md_a.sf_edit_step = 500\nmd_a.sf_edit_end = silence\nmd_a.divide_report = no\n"
         "md_b.stop_keeps_track = yes",
         [](const Scenario& s) {
             // Each deck has its own settings: stop_keeps_track on deck B must leave deck A's flag
             // alone.
             return s.mdA.sfEditStepMs == 500 && s.mdA.sfEditEnd == sim::SfEditEnd::kSilence &&
                    !s.mdA.reportsDividePoint && s.mdB.keepsTrackWhenStopped &&
                    !s.mdA.keepsTrackWhenStopped;
         }},
        {"system.silent = yes\nmd_a.late = 3000",
         [](const Scenario& s) {
             // Controls are kept by the unit's request address, here 0xC0 for the system unit and
             // 0xB0 for MD deck A.
             return s.controls.at(0xC0).silent && s.controls.at(0xB0).lateMs == 3000;
         }},
        {"md_a.refuse = 0x0F 0x22:0x0F",
         [](const Scenario& s) {
             // A request code on its own is refused with 0x0E; a code after a colon picks the
             // answer, so 0x22:0x0F refuses 0x22 with 0x0F.
             const auto& r = s.controls.at(0xB0).refusals;
             return r.at(0x0F) == 0x0E && r.at(0x22) == 0x0F;
         }},
        {"md_a.after = 0x33 refuse 0x0E 0x45:0x0F\ncd.after = 0x0F 2 silent",
         [](const Scenario& s) {
             // The optional number after the request code is the count, which is 1 when left out.
             // A "refuse" list follows the same rules as md_a.refuse, and a silent switch carries
             // no refusals.
             const sim::PartwaySwitch& md = s.controls.at(0xB0).switches.at(0);
             const sim::PartwaySwitch& cd = s.controls.at(0x90).switches.at(0);
             return md.after == 0x33 && md.count == 1 && md.refuse.at(0x0E) == 0x0E &&
                    md.refuse.at(0x45) == 0x0F && !md.silent && cd.after == 0x0F && cd.count == 2 &&
                    cd.silent && cd.refuse.empty();
         }},
        {"cd.fault = split 3\ncd.garbage = 41 12",
         [](const Scenario& s) {
             // Garbage bytes are read as hex without a prefix, so 41 is 0x41, although 21 in
             // md_a.status[4] is decimal. The number after the fault is how many answers it
             // spoils; without one, as in the next row, the count is -1.
             const auto& c = s.controls.at(0x90);
             return c.fault == sim::AnswerFault::kSplit && c.faultCount == 3 &&
                    c.garbage == std::vector<std::uint8_t>{0x41, 0x12};
         }},
        {"system.fault = short_frame",
         [](const Scenario& s) { return s.controls.at(0xC0).faultCount == -1; }},
        {"tuner.info = 00 00 00 50 5A 00 00\ntuner.band = 3\ntuner.preset = 2\ntuner.mono = yes",
         [](const Scenario& s) {
             return s.tuner.info[3] == 0x50 && s.tuner.band == 3 && s.tuner.preset == 2 &&
                    s.tuner.mono;
         }},
        {"tuner.mw.range = 531 1602 9\ntuner.mw.presets = 594 0 1134\ntuner.mw.stations = 594",
         [](const Scenario& s) {
             // The band's frequency starts at the low end of its range, 531. A preset of 0 keeps
             // its place in the list, so 1134 stays the third preset.
             const sim::TunerBand& b = s.tuner.bands[3];
             return b.low == 531 && b.high == 1602 && b.step == 9 && b.frequency == 531 &&
                    b.presets == std::vector<std::uint16_t>{594, 0, 1134} &&
                    b.stations == std::vector<std::uint16_t>{594};
         }},
        {"tuner.mode = 2\ntuner.silent = yes",
         [](const Scenario& s) { return s.tuner.mode == 2 && s.controls.at(0xC1).silent; }},
        {"tuner.settle = 400", [](const Scenario& s) { return s.tuner.settleMs == 400u; }},
    };
    for (const Case& c : cases) {
        Scenario s;
        std::string error;
        // A row that fails to parse ends the test, because the predicates use at(0) and indexes
        // that rely on a filled scenario. A predicate that merely returns false lets the remaining
        // rows run.
        ASSERT_EQ(sim::ParseScenario(c.text, s, &error), 0) << c.text << ": " << error;
        EXPECT_TRUE(c.check(s)) << c.text;
    }
}

TEST(Scenario, RejectsBadLinesWithTheirNumberAndKeepsTheScenario) {
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        {"model = QX-A230\nnonsense", "line 2: expected key = value"},
        {"colour = red", "line 1: unknown key"},
        {"\n\nunits = cd bogus", "line 3: bad value for units"},
        {"model = ABCDEFGHIJKLMNO", "line 1: the model name takes 1 to 14 bytes"},
        {"marker_byte = 0x12", "line 1: the marker byte is 0x00 or 0x60"},
        {"system.status = 01 02", "line 1: bad value for system.status"},
        {"md_a.status[13] = 1", "line 1: bad value for md_a.status[13]"},
        {"tape.decks = 3", "line 1: bad value for tape.decks"},
        {"md_a.refuse = 0x22:0x10", "line 1: bad value for md_a.refuse"},
        {"md_a.after = 0x33 0 silent", "line 1: bad value for md_a.after"},
        {"md_a.after = 0x33 refuse", "line 1: bad value for md_a.after"},
        {"md_a.sf_edit_end = late", "line 1: bad value for md_a.sf_edit_end"},
        {"cd.disc = 1 3:75", "line 1: a disc is: slot [\"title\"] m:ss ..."},
        {"builtin = QX-Z1", "line 1: unknown model"},
        {"md_a.modes = 1 mono",
         "line 1: modes is: slot mode ... (after the disc, at most one a track)"},
        {"md_a.disc = 1 60\nmd_a.modes = 1 mono lp2",
         "line 2: modes is: slot mode ... (after the disc, at most one a track)"},
        {"md_a.disc = 1 60\nmd_a.modes = 1 lp3", "line 2: a mode is 0-3 or stereo, mono, lp2, lp4"},
        {"cd.text = 4 1 \"x\"", "line 1: no disc in that slot (cd.disc first)"},
        {"cd.disc = 4 60\ncd.text = 4 3 \"x\"",
         "line 2: cd.text is: slot block \"title\" \"artist\" \"track\" ..."},
        {"kit.version = 0x10000", "line 1: bad value for kit.version"},
        {"capability.nobody = 00", "line 1: unknown unit"},
        {"tuner.band = 5", "line 1: bad value for tuner.band"},
        {"tuner.fm.range = 10800 8750 10", "line 1: bad value for tuner.fm.range"},
        {"tuner.tv.presets = 1", "line 1: bad value for tuner.tv.presets"},
        {"timer.clock = 2026 13 1 9 0 4", "line 1: a clock is: year month day hour minute weekday"},
    };
    for (const Case& c : cases) {
        Scenario s;
        // A marker to find again after the failure. The first row has a good model line before its
        // bad one, so "kept" surviving shows that lines read before the error do not reach the
        // caller's scenario.
        s.model = "kept";
        std::string error;
        EXPECT_EQ(sim::ParseScenario(c.text, s, &error), -1) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(s.model, "kept") << c.text;
    }
}

TEST(Scenario, LoadsAFileAndNamesAMissingOne) {
    std::string path = ::testing::TempDir() + "/scenario_test.txt";
    {
        // The inner block closes the stream, which writes out its buffer before LoadScenario opens
        // the same path.
        std::ofstream f(path);
        f << "# a QX-A190 that is recording\nbuiltin = QX-A190\nmd_a.status[4] = 21\n";
    }
    Scenario s;
    std::string error;
    ASSERT_EQ(sim::LoadScenario(path, s, &error), 0) << error;
    EXPECT_EQ(s.model, "QX-A190");
    EXPECT_EQ(s.mdA.status[4], 21);
    // Deleting the file just loaded gives a path that is sure to be missing. The message then
    // starts with the path instead of a line number.
    std::remove(path.c_str());
    EXPECT_EQ(sim::LoadScenario(path, s, &error), -1);
    EXPECT_EQ(error, path + ": cannot be read");
}

TEST(Scenario, TheShippedScenarioFilesParse) {
    // Counts the files tried, so that a directory without any .txt file fails the test instead of
    // passing with nothing checked.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TESSALY_SIM_SCENARIOS)) {
        if (entry.path().extension() != ".txt") {
            continue;  // the README beside them
        }
        Scenario s;
        std::string error;
        EXPECT_EQ(sim::LoadScenario(entry.path().string(), s, &error), 0) << error;
        ++files;
    }
    EXPECT_GT(files, 0);
}

// What tools/run plays by default: discs to play in the CD changer (with CD
// text) and in MD deck A, a changer, and a tuner with presets.
TEST(Scenario, TheDefaultOfToolsRunHasDiscsToPlay) {
    Scenario s;
    std::string error;
    ASSERT_EQ(sim::LoadScenario(std::string(TESSALY_SIM_SCENARIOS) + "/home.txt", s, &error), 0)
        << error;
    EXPECT_GE(s.cdDiscs.size(), 2u);
    // One disc with CD text is enough, but it needs both an artist and track titles in its first
    // text block.
    EXPECT_TRUE(std::any_of(s.cdDiscs.begin(), s.cdDiscs.end(), [](const sim::Disc& d) {
        return d.hasText1 && !d.text1.artist.empty() && !d.text1.tracks.empty();
    }));
    EXPECT_GE(s.mdA.discs.size(), 2u);
    EXPECT_FALSE(s.mdA.discs[0].tracks.empty());
    // The first two info bytes form one number, high byte first: 00 05 would be 5 and 00 01 a deck
    // for a single disc, so a changer needs more than 1.
    EXPECT_GT((s.mdA.info[0] << 8) | s.mdA.info[1], 1) << "deck A is a changer";
    EXPECT_TRUE(s.units & sim::kUnitTuner);
    for (int band : {0, 1}) {
        const std::vector<std::uint16_t>& presets = s.tuner.bands[band].presets;
        // Entries of 0 do not count as presets here; each of the two bands needs at least three
        // others.
        EXPECT_GE(std::count_if(presets.begin(), presets.end(), [](auto f) { return f != 0; }), 3);
    }
}

}  // namespace
