// The soak's rules: a record that a run could not have removed or changed by
// the windows it reached and what was done at the units is a fault; the
// windows and dialogs of the program that a run did not reach are named.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/soak_driver/record_rules.h"
#include "tools/soak_driver/window_list.h"

namespace {

using soak::JudgeRecords;
using soak::ParseCheck;
using soak::Records;

// What tessaly-soak-check prints of a small program folder: a CD with two
// tracks, an MD with two, a music-file album with one, a preset and a list.
const char* const kBefore =
    "R cd.2db /disc0a0b hc0 @0\n"
    "R cd.2db /disc0a0b/track1 hc1 @1\n"
    "R cd.2db /disc0a0b/track2 hc2 @2\n"
    "R md1.2db /disc7f01 hm0 @0\n"
    "R md1.2db /disc7f01/track1 hm1 @1\n"
    "R md1.2db /disc7f01/track2 hm2 @2\n"
    "R vrmedia.2db /folder:Soak/album:Kites hv0 @0\n"
    "R vrmedia.2db /folder:Soak/album:Kites/track1 hv1 @1\n"
    "R FM_Preset.INF preset1 hp1\n"
    "R FM.INF whole hf\n";

const std::string kSubWindow = "CDiscWinBase \"Sub Window\"";

Records Snapshot(const std::string& text) {
    std::vector<std::string> damaged;
    return ParseCheck(text, damaged);
}

// kBefore with each of edits applied: "-KEY" drops KEY's line, "=KEY=LINE"
// puts LINE in its place, "+LINE" adds one.
std::string Edited(const std::vector<std::string>& edits) {
    std::istringstream in(kBefore);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        for (const std::string& e : edits) {
            const std::size_t end = e[0] == '=' ? e.find('=', 1) : std::string::npos;
            const std::string key = e.substr(1, end == std::string::npos ? end : end - 1) + " ";
            if (e[0] != '+' && line.compare(2, key.size(), key) == 0) {
                line = e[0] == '-' ? std::string() : e.substr(end + 1);
                break;
            }
        }
        if (!line.empty()) {
            out += line + "\n";
        }
    }
    for (const std::string& e : edits) {
        if (e[0] == '+') {
            out += e.substr(1) + "\n";
        }
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<std::string> edits;    // of kBefore, giving the records after the run
    std::vector<std::string> reached;  // reached.log's names
    std::vector<std::string> atUnits;
    std::vector<std::string> faults;  // the start of each fault expected
};

TEST(SoakRecordRules, EachRecordIsJudgedByTheWindowsAndUnitsTheRunReached) {
    const std::vector<Case> cases = {
        {"nothing changed, nothing reached", {}, {}, {}, {}},
        {"new records are not judged", {"+R cd.2db /disc0c0d hc9 @3"}, {}, {}, {}},
        // CD and PC CD discs go only through the Disc Library (or the
        // search's results), tracks with them.
        {"a CD disc gone in a run on the MD view",
         {"-cd.2db /disc0a0b", "-cd.2db /disc0a0b/track1", "-cd.2db /disc0a0b/track2"},
         {kSubWindow + " view MD"},
         {},
         {"lost record cd.2db /disc0a0b "}},
        {"a CD disc gone from the Disc Library",
         {"-cd.2db /disc0a0b", "-cd.2db /disc0a0b/track1", "-cd.2db /disc0a0b/track2"},
         {kSubWindow, kSubWindow + " view Disc Library"},
         {},
         {}},
        {"a CD track gone in a run on the CD view",
         {"-cd.2db /disc0a0b/track2"},
         {kSubWindow + " view CD"},
         {},
         {"lost record cd.2db /disc0a0b/track2 "}},
        {"a CD track retitled in a run on the MD view",
         {"=cd.2db /disc0a0b/track1=R cd.2db /disc0a0b/track1 hcX @1"},
         {kSubWindow + " view MD", "CEraseDlg tid=104"},
         {},
         {"changed record cd.2db /disc0a0b/track1 "}},
        {"a CD track retitled on the CD view",
         {"=cd.2db /disc0a0b/track1=R cd.2db /disc0a0b/track1 hcX @1"},
         {kSubWindow + " view CD"},
         {},
         {}},
        {"a CD track retitled in the disc information",
         {"=cd.2db /disc0a0b/track1=R cd.2db /disc0a0b/track1 hcX @1"},
         {"CDiscInfoDlg tid=909"},
         {},
         {}},
        // Music-file albums go only from the File Media deck's lists.
        {"an album gone in a run on the CD view",
         {"-vrmedia.2db /folder:Soak/album:Kites", "-vrmedia.2db /folder:Soak/album:Kites/track1"},
         {kSubWindow + " view CD"},
         {},
         {"lost record vrmedia.2db /folder:Soak/album:Kites "}},
        {"an album erased on the File Media view",
         {"-vrmedia.2db /folder:Soak/album:Kites", "-vrmedia.2db /folder:Soak/album:Kites/track1"},
         {kSubWindow + " view File Media", "CEraseDlg tid=104"},
         {},
         {}},
        // An MD recorded on: the same record, in its place, under the key
        // of its new contents; its tracks are found again under it.
        {"an MD recorded on is found again under its new key",
         {"=md1.2db /disc7f01=R md1.2db /disc7f03 hmX @0",
          "=md1.2db /disc7f01/track1=R md1.2db /disc7f03/track1 hm1 @1",
          "=md1.2db /disc7f01/track2=R md1.2db /disc7f03/track2 hmY @2",
          "+R md1.2db /disc7f03/track3 hm3 @3"},
         {"CDiscWinBase \"Recording Window\""},
         {},
         {}},
        {"an MD found again under a new key in a run that changed nothing of it",
         {"=md1.2db /disc7f01=R md1.2db /disc7f03 hm0 @0",
          "=md1.2db /disc7f01/track1=R md1.2db /disc7f03/track1 hm1 @1",
          "=md1.2db /disc7f01/track2=R md1.2db /disc7f03/track2 hm2 @2"},
         {kSubWindow + " view CD"},
         {"md B rec"},
         {"changed record md1.2db /disc7f01 "}},
        {"an MD's record gone after a recording",
         {"-md1.2db /disc7f01", "-md1.2db /disc7f01/track1", "-md1.2db /disc7f01/track2",
          "+R md1.2db /disc7f03 hmX @5", "+R md1.2db /disc7f03/track1 hm1 @6"},
         {"CDiscWinBase \"Recording Window\""},
         {},
         {"lost record md1.2db /disc7f01 "}},
        {"an MD found again whose track was retitled in a run on the CD view",
         {"=md1.2db /disc7f01=R md1.2db /disc7f03 hm0 @0",
          "=md1.2db /disc7f01/track1=R md1.2db /disc7f03/track1 hmY @1",
          "=md1.2db /disc7f01/track2=R md1.2db /disc7f03/track2 hm2 @2"},
         {kSubWindow + " view CD"},
         {},
         {"changed record md1.2db /disc7f01 ", "changed record md1.2db /disc7f01/track1 "}},
        {"an MD disc's record gone in a run on the MD view that edited nothing",
         {"-md1.2db /disc7f01"},
         {kSubWindow + " view MD"},
         {},
         {"lost record md1.2db /disc7f01 "}},
        {"an MD track erased in the Erase dialog",
         {"-md1.2db /disc7f01/track2"},
         {kSubWindow + " view MD", "CEraseDlg tid=104"},
         {},
         {}},
        {"an MD track erased at deck A itself",
         {"-md1.2db /disc7f01/track2"},
         {},
         {"md A edit erase 2"},
         {}},
        {"an MD track gone while only deck B was edited",
         {"-md1.2db /disc7f01/track2"},
         {},
         {"md B edit erase 2"},
         {"lost record md1.2db /disc7f01/track2 "}},
        {"an MD track gone in a run that only retitled at deck A",
         {"-md1.2db /disc7f01/track2"},
         {},
         {"md A edit title Soak 7"},
         {"lost record md1.2db /disc7f01/track2 "}},
        // A check tells each fault it finds: the disc changed and its track
        // lost, a track added under a number another holds.
        {"an MD track gone and its disc changed in a run that reached nothing",
         {"=md1.2db /disc7f01=R md1.2db /disc7f01 hmX @0", "-md1.2db /disc7f01/track2"},
         {},
         {},
         {"changed record md1.2db /disc7f01 ", "lost record md1.2db /disc7f01/track2 "}},
        {"two tracks of an MD with one number",
         {"+R md1.2db /disc7f01/track2#1 hmZ @3"},
         {kSubWindow + " view MD", "CDivideDlg tid=106"},
         {"md A edit divide 1 30"},
         {"two tracks with one number: md1.2db /disc7f01/track2#1"}},
        {"two tracks of a CD with one number",
         {"+R cd.2db /disc0a0b/track1#1 hcZ @3"},
         {},
         {},
         {"two tracks with one number: cd.2db /disc0a0b/track1#1"}},
        {"two albums of one name in a folder",
         {"+R vrmedia.2db /folder:Soak/album:Kites#1 hvZ @2"},
         {kSubWindow + " view File Media"},
         {},
         {}},
        // Presets and station lists change only through the tuner's windows.
        {"a preset changed in a run on the CD view",
         {"=FM_Preset.INF preset1=R FM_Preset.INF preset1 hpX", "-FM.INF whole"},
         {kSubWindow + " view CD"},
         {"tuner preset 0 1 9800"},
         {"lost record FM.INF whole ", "changed record FM_Preset.INF preset1 "}},
        {"a preset stored in the preset memory",
         {"=FM_Preset.INF preset1=R FM_Preset.INF preset1 hpX"},
         {"CPresetMemoryDlg tid=113"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soak::RunTrace run;
        run.reached.insert(c.reached.begin(), c.reached.end());
        run.atUnits = c.atUnits;
        const soak::Judgement j = JudgeRecords(Snapshot(kBefore), Snapshot(Edited(c.edits)), run);
        EXPECT_EQ(j.faults.size(), c.faults.size()) << ::testing::PrintToString(j.faults);
        if (j.faults.size() != c.faults.size()) {
            continue;
        }
        for (std::size_t i = 0; i < c.faults.size(); ++i) {
            EXPECT_EQ(j.faults[i].rfind(c.faults[i], 0), 0u) << j.faults[i];
        }
    }
}

// A blank MD's record (the tracks registered for a dub onto it) goes when
// the registration is cancelled or its disc leaves: a run that reached the
// Recording Window or changed a deck's disc may take it, no other.
TEST(SoakRecordRules, ABlankMdsRegistrationGoesOnlyWithTheRecordingWindowOrADiscChange) {
    const Records before = Snapshot(std::string(kBefore) +
                                    "R md1.2db /disc000000000000 hb0 @3\n"
                                    "R md1.2db /disc000000000000/track1 hb1 @4\n");
    const Records after = Snapshot(kBefore);
    struct Run {
        std::vector<std::string> reached;
        std::vector<std::string> atUnits;
        bool fault;
    };
    const std::vector<Run> runs = {
        {{"CDiscWinBase \"Recording Window\""}, {}, false},
        {{kSubWindow + " view MD"}, {}, false},
        {{}, {"md A eject 4"}, false},
        {{}, {"md A disc 4"}, false},
        {{kSubWindow + " view CD"}, {}, true},
        {{}, {"md B eject 4", "md A sfedit on"}, true},
    };
    for (const Run& r : runs) {
        soak::RunTrace run;
        run.reached = {r.reached.begin(), r.reached.end()};
        run.atUnits = r.atUnits;
        const soak::Judgement j = JudgeRecords(before, after, run);
        ASSERT_EQ(j.faults.size(), r.fault ? 1u : 0u)
            << (r.reached.empty() ? r.atUnits.front() : r.reached.front());
        if (r.fault) {
            EXPECT_EQ(j.faults.front().rfind("lost record md1.2db /disc000000000000 ", 0), 0u);
        }
    }
}

// Each console command excuses only what its kind of edit can do to the
// disc at its own deck: a track taken away (erase and combine alone) or a
// record changed.
TEST(SoakRecordRules, AConsoleCommandExcusesWhatItsKindCanDo) {
    struct Kind {
        const char* command;
        bool removes;
        bool changes;
    };
    const std::vector<Kind> kinds = {
        {"md A edit erase 2", true, true},
        {"md A edit combine 1", true, true},
        {"md A edit divide 1 30", false, true},
        {"md A edit move 1 2", false, true},
        {"md A edit title Soak 7", false, true},
        {"md A rec", false, true},
        {"md A stop", false, true},
        {"md A disc 3 play", false, true},
        {"md A disc 3", false, true},
        {"md A insert 2", false, true},
        {"md A eject 2", false, true},
        {"md A sfedit on", false, false},
        {"md A recite", false, false},
        {"md B edit erase 2", false, false},
        {"md B rec", false, false},
        {"cd tray 2", false, false},
        {"unplug", false, false},
        {"silent B0 5", false, false},
        {"tuner preset 0 1 9800", false, false},
    };
    const Records before = Snapshot(kBefore);
    const Records removed = Snapshot(Edited({"-md1.2db /disc7f01/track2"}));
    const Records changed =
        Snapshot(Edited({"=md1.2db /disc7f01/track1=R md1.2db /disc7f01/track1 hmX @1"}));
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.command);
        soak::RunTrace run;
        run.atUnits = {"silent 90 3", k.command};
        EXPECT_EQ(JudgeRecords(before, removed, run).faults.size(), k.removes ? 0u : 1u);
        EXPECT_EQ(JudgeRecords(before, changed, run).faults.size(), k.changes ? 0u : 1u);
    }
    // The CD changer's tray reads a CD anew: a change, never a loss.
    soak::RunTrace tray;
    tray.atUnits = {"cd tray 2"};
    EXPECT_TRUE(JudgeRecords(
                    before, Snapshot(Edited({"=cd.2db /disc0a0b=R cd.2db /disc0a0b hcX @0"})), tray)
                    .faults.empty());
    EXPECT_EQ(
        JudgeRecords(before, Snapshot(Edited({"-cd.2db /disc0a0b/track2"})), tray).faults.size(),
        1u);
}

TEST(SoakRecordRules, EveryFaultOfACheckIsTold) {
    soak::Judgement j;
    EXPECT_EQ(soak::TellFaults({}, j), "");
    j.faults = {"changed record md1.2db /disc7f01 in a run that reached no window that edits it"};
    EXPECT_EQ(soak::TellFaults({}, j), j.faults[0]);
    j.faults.push_back(
        "lost record md1.2db /disc7f01/track2 in a run that reached no window that deletes it");
    const std::string told = soak::TellFaults({"cd.2db a free record 4 in a chain"}, j);
    EXPECT_EQ(told,
              "3 faults in the stored records:\n"
              "  damaged: cd.2db a free record 4 in a chain\n  " +
                  j.faults[0] + "\n  " + j.faults[1]);
}

TEST(SoakRecordRules, TheCheckersLinesAreReadWithTheirPlacesAndDamage) {
    std::vector<std::string> damaged;
    const Records r = ParseCheck(
        "R md1.2db /disc7f01 hm0 @12\nR FM.INF whole hf\nD cd.2db a free record 4 in a chain\n"
        "junk\n",
        damaged);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.at("md1.2db /disc7f01").hash, "hm0");
    EXPECT_EQ(r.at("md1.2db /disc7f01").index, 12);
    EXPECT_EQ(r.at("FM.INF whole").index, -1);
    EXPECT_EQ(damaged, std::vector<std::string>{"cd.2db a free record 4 in a chain"});
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SoakWindowList, NamesEveryDialogTemplateOfTheResources) {
    std::string error;
    const std::vector<soak::KnownWindow> list =
        soak::ReadWindowList(TESSALY_SOURCE_DIR "/tools/soak_windows.txt", error);
    ASSERT_TRUE(error.empty()) << error;
    std::set<std::string> listed;
    for (const soak::KnownWindow& w : list) {
        listed.insert(w.pattern);
    }
    const std::string json = ReadText(TESSALY_SOURCE_DIR "/resources/dialogs.json");
    const std::regex dialog(R"re(\{"id": *([0-9]+), *"caption")re");
    int templates = 0;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), dialog);
         it != std::sregex_iterator(); ++it) {
        ++templates;
        EXPECT_EQ(listed.count("tid=" + (*it)[1].str()), 1u) << "template " << (*it)[1].str();
    }
    EXPECT_GT(templates, 30);
}

TEST(SoakWindowList, TellsWhatNoRunReachedAndWhatTheProgramNeverShows) {
    std::string error;
    const std::vector<soak::KnownWindow> list = soak::ParseWindowList(
        "# a comment\n"
        "CMainFrame | the main bar\n"
        "tid=10 | a ten\n"
        "tid=101 | a hundred and one\n"
        "\"Sub Window\" view MD | the MD view\n"
        "tid=120 | the port | never: nothing asks for it\n",
        error);
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<const soak::KnownWindow*> left = soak::Unreached(
        list, {"CMainFrame \"Tessaly\"", "CFreqMismatchDlg tid=101 \"The frequency\"",
               kSubWindow + " view MD"});
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]->pattern, "tid=10");
    EXPECT_EQ(left[1]->pattern, "tid=120");
    EXPECT_EQ(left[1]->never, "nothing asks for it");

    for (const char* bad :
         {"CMainFrame\n", "tid=5 | five | sometimes\n", "a | b | never: c | d\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(soak::ParseWindowList(bad, error).empty());
        EXPECT_FALSE(error.empty());
        error.clear();
    }
}

soak::Control Ctrl(char line, const char* kind, long id, const char* text) {
    soak::Control c;
    c.line = line;
    c.kind = kind;
    c.id = id;
    c.text = text;
    c.rect = {10, 10, 20, 20};
    return c;
}

TEST(SoakWindowList, ASubWindowIsReachedUnderTheViewItShows) {
    soak::Window sub;
    sub.kind = "CDiscWinBase";
    sub.caption = "Sub Window";
    sub.rect = {20, 68, 365, 373};
    struct View {
        long id;
        std::vector<long> parts;
        const char* name;
    };
    const std::vector<View> views = {
        {3, {0, 1, 2, 8, 9, 17, 31}, "view MD"},
        {1, {0, 1, 2, 3, 31}, "view CD"},
        {6, {0, 1, 2, 3, 4, 6}, "view Tuner"},
        {10, {0, 1, 2, 31}, "view PC CD"},
        {11, {0, 2, 3, 8, 18, 31}, "view File Media"},
        // The library shows the view of the function chosen, without its
        // transport row.
        {3, {0, 17, 31, 32, 33, 37}, "view Disc Library"},
        {1, {0, 17, 31, 32, 33, 37}, "view Disc Library"},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        sub.controls = {Ctrl('C', "CDiscWin", v.id, "")};
        for (long p : v.parts) {
            sub.controls.push_back(Ctrl('P', "Part", p, "CDiscWin"));
        }
        EXPECT_EQ(soak::ViewNames(sub), std::vector<std::string>{kSubWindow + " " + v.name});
    }
    soak::Window rec = sub;
    rec.caption = "Recording Window";
    rec.controls = {Ctrl('C', "CDubbingWin", 7, "")};
    EXPECT_TRUE(soak::ViewNames(rec).empty());
}

}  // namespace
