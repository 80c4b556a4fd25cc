// The soak's rules: a record that a run could not have removed or changed by
// the windows it reached and what was done at the units is a fault; the
// windows and dialogs of the program that a run did not reach are named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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

// This is how the trace names the window. Tests add " view MD" and the like to it, so it must
// agree letter for letter with what ViewNames builds from a window's kind and caption. It is a
// std::string so that + with a literal gives the whole name.
const std::string kSubWindow = "CDiscWinBase \"Sub Window\"";

// Turns checker text into records and drops the list of damaged lines, so a D line in a case's
// text would go unnoticed here. Tests that care about damage call ParseCheck themselves. The
// picture type further down shares this name and is therefore written soak::Snapshot.
Records Snapshot(const std::string& text) {
    std::vector<std::string> damaged;
    return ParseCheck(text, damaged);
}

// base (kBefore unless told) with each of edits applied: "-KEY" drops KEY's
// line, "=KEY=LINE" puts LINE in its place, "+LINE" adds one.
std::string Edited(const std::vector<std::string>& edits, const std::string& base = kBefore) {
    // Walks the base line by line and lets the first matching edit decide a line's fate, so two
    // edits of one key do not add up. Replacing keeps the line's position in the text, while added
    // lines come last.
    std::istringstream in(base);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        for (const std::string& e : edits) {
            // The second '=' parts KEY from LINE, so a KEY may not hold one itself. For a "-KEY"
            // edit there is no end, and the key runs to the end of the edit. In "=FM_Preset.INF
            // preset1=R ..." the second '=' is at 22, so the key is the 21 characters from
            // position 1.
            const std::size_t end = e[0] == '=' ? e.find('=', 1) : std::string::npos;
            // The space put after the key makes it match whole: "md1.2db /disc7f01 " finds the
            // disc's own line, but not that of /disc7f01/track1 or /disc7f01#1.
            const std::string key = e.substr(1, end == std::string::npos ? end : end - 1) + " ";
            // The comparison starts at 2 to step over the "R " before the key, so a base line
            // needs at least two characters; on a shorter one compare would throw.
            if (e[0] != '+' && line.compare(2, key.size(), key) == 0) {
                line = e[0] == '-' ? std::string() : e.substr(end + 1);
                break;
            }
        }
        // A dropped line was made empty above and goes out here, as does any blank line of the
        // base.
        if (!line.empty()) {
            out += line + "\n";
        }
    }
    // Added lines are appended after the base has been edited, so no other edit of the same case
    // can drop or replace them. Their order in the text does not tell their place in the file; the
    // number after '@' does.
    for (const std::string& e : edits) {
        if (e[0] == '+') {
            out += e.substr(1) + "\n";
        }
    }
    return out;
}

// The judgement tells as many faults as expected, each beginning as told.
void ExpectFaults(const soak::Judgement& j, const std::vector<std::string>& starts) {
    // The counts are compared first, and a difference ends the helper, since the loop below
    // indexes both lists with one number. The message prints the faults found, so a failure shows
    // what was told too much or too little.
    EXPECT_EQ(j.faults.size(), starts.size()) << ::testing::PrintToString(j.faults);
    if (j.faults.size() != starts.size()) {
        return;
    }
    // Faults are compared by position, so a case has to give them in the order the judgement tells
    // them, not in the order of its edits: FM.INF comes before FM_Preset.INF although the preset's
    // edit is written first.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // rfind with position 0 can match at the very start alone, which makes it a test for a
        // prefix. Expected starts that name a disc end in a space, so that "/disc7f01 " is not
        // taken for a fault of one of its tracks.
        EXPECT_EQ(j.faults[i].rfind(starts[i], 0), 0u) << j.faults[i];
    }
}

// One row of the table below, filled by position, so the order of the fields matters. An empty
// list means no edits, no window reached, nothing done at the units or no fault expected.
struct Case {
    const char* name;
    std::vector<std::string> edits;    // of kBefore, giving the records after the run
    std::vector<std::string> reached;  // reached.log's names
    // Console commands in the order they were given, such as "md A edit erase 2": unit, deck, what
    // was done and its arguments.
    std::vector<std::string> atUnits;
    std::vector<std::string> faults;  // the start of each fault expected
};

// Judges kBefore against an edited copy of itself. A disc that goes with its tracks is told as one
// fault for the disc, while a track gone from a disc that is still there is told by itself.
TEST(SoakRecordRules, EachRecordIsJudgedByTheWindowsAndUnitsTheRunReached) {
    // An MD is followed by its place in the file. In the recording case 7f01 at @0 becomes 7f03 at
    // @0 and counts as the same record; where the new 7f03 stands at @5 instead, 7f01 is lost. A
    // track lost from a disc found again is told under the old key, and a moved key is a change
    // even when the hash is still hm0.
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
        {"a CD disc gone in a run that only reached the Disc Library",
         {"-cd.2db /disc0a0b", "-cd.2db /disc0a0b/track1", "-cd.2db /disc0a0b/track2"},
         {kSubWindow, kSubWindow + " view Disc Library", "CEraseDlg tid=104"},
         {},
         {"lost record cd.2db /disc0a0b "}},
        {"a CD disc gone in a run that only reached the search's results",
         {"-cd.2db /disc0a0b", "-cd.2db /disc0a0b/track1", "-cd.2db /disc0a0b/track2"},
         {"CSearchResultDlg tid=913"},
         {},
         {"lost record cd.2db /disc0a0b "}},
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
        {"an MD track gone in a run that only opened the Erase dialog",
         {"-md1.2db /disc7f01/track2"},
         {kSubWindow + " view MD", "CEraseDlg tid=104"},
         {},
         {"lost record md1.2db /disc7f01/track2 "}},
        {"an MD track erased at deck A itself",
         {"=md1.2db /disc7f01=R md1.2db /disc7f02 hm0 @0",
          "=md1.2db /disc7f01/track1=R md1.2db /disc7f02/track1 hm1 @1",
          "-md1.2db /disc7f01/track2"},
         {},
         {"md A edit erase 2"},
         {}},
        {"an MD track gone at deck A's erase while its disc stands under its key",
         {"-md1.2db /disc7f01/track2"},
         {},
         {"md A edit erase 2"},
         {"lost record md1.2db /disc7f01/track2 "}},
        {"an MD track gone while only deck B was edited",
         {"=md1.2db /disc7f01=R md1.2db /disc7f02 hm0 @0",
          "=md1.2db /disc7f01/track1=R md1.2db /disc7f02/track1 hm1 @1",
          "-md1.2db /disc7f01/track2"},
         {},
         {"md B edit erase 2"},
         {"changed record md1.2db /disc7f01 ", "lost record md1.2db /disc7f01/track2 "}},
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
        // The program looks a disc up by its key: a second record under it
        // is a fault, found again or not; two albums may share a name.
        {"two MD disc records under one key",
         {"+R md1.2db /disc7f01#1 hmZ @3"},
         {kSubWindow + " view MD"},
         {},
         {"two disc records under one key: md1.2db /disc7f01#1"}},
        {"an MD found again under a new key that a second record holds too",
         {"=md1.2db /disc7f01=R md1.2db /disc7f03 hmX @0",
          "=md1.2db /disc7f01/track1=R md1.2db /disc7f03/track1 hm1 @1",
          "=md1.2db /disc7f01/track2=R md1.2db /disc7f03/track2 hm2 @2",
          "+R md1.2db /disc7f03#1 hmW @3"},
         {"CDiscWinBase \"Recording Window\""},
         {},
         {"two disc records under one key: md1.2db /disc7f03#1"}},
        {"two CD disc records under one key",
         {"+R cd.2db /disc0a0b#1 hcZ @3"},
         {kSubWindow + " view CD"},
         {},
         {"two disc records under one key: cd.2db /disc0a0b#1"}},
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
        // ExpectFaults reports failures at its own lines, so the trace is what tells which case
        // failed.
        SCOPED_TRACE(c.name);
        // A new trace for each case keeps windows and commands from excusing the next one. Its
        // list of edits made stays empty, so a dialog named in reached was opened and nothing
        // more; that is why the Erase dialog does not excuse a lost CD disc or MD track here.
        soak::RunTrace run;
        run.reached.insert(c.reached.begin(), c.reached.end());
        run.atUnits = c.atUnits;
        // Both sides pass through the same parser, so a difference between them can come from the
        // case's edits alone.
        const soak::Judgement j = JudgeRecords(Snapshot(kBefore), Snapshot(Edited(c.edits)), run);
        ExpectFaults(j, c.faults);
    }
}

// What the records hold after a run: an MD disc's tracks as its key counts
// them, numbered 1 to n in chain order, as the program's look-up by key
// sets them; two records under one key only as two discs, each holding
// something the owner set that the other holds otherwise.
TEST(SoakRecordRules, AnMdRecordHoldsTheTracksOfItsKeyAndTwoUnderOneKeyAreTwoDiscs) {
    // tessaly-soak-check's S line: the key's count, the child count, the
    // numbers in chain order, then title A, B, text C, D, URL, genre and
    // the two jackets.
    auto held = [](const std::string& id, const std::string& holds) {
        // The leading '+' makes the line an edit for Edited, which puts it after the base's R
        // lines. With the id /disc7f01 and the value fits, the text gains "S md1.2db /disc7f01 2 2
        // 1,2 hT,-,hA,-,-,-,-,-".
        return "+S md1.2db " + id + " " + holds;
    };
    // The key counts 2 tracks, the record says 2, and they are numbered 1 and 2. Of the eight
    // fields the first, title A, and the third, the artist in text C, are set; a dash marks a
    // field that holds nothing.
    const std::string fits = "2 2 1,2 hT,-,hA,-,-,-,-,-";
    // A second record under the key 7f01, marked #1 by the checker's naming and standing at @3,
    // the first place kBefore leaves free in that file.
    const std::string second = "+R md1.2db /disc7f01#1 hq @3";
    // Like Case, but with no trace: these faults follow from what the records hold, whatever the
    // run did.
    struct Held {
        const char* name;
        std::vector<std::string> edits;
        std::vector<std::string> faults;
    };
    // Two records pass as two discs when a field set in both differs: title hT against hU, or
    // artist hA against hB. A field set on one side alone is not enough, so the pair with the same
    // artist hA is a fault although one has a title and the other a URL. Of three records, #2 is
    // told once, against the first. A key that counts 0 tracks sets no number to compare with, so
    // the blank MD may hold one.
    const std::vector<Held> cases = {
        {"a record that fits its key", {held("/disc7f01", fits)}, {}},
        {"a record of fewer tracks than its key counts",
         {held("/disc7f01", "3 2 1,2 hT,-,hA,-,-,-,-,-")},
         {"record md1.2db /disc7f01 holds 2 tracks (its count 2) where its key counts 3"}},
        {"a record whose count is not its tracks'",
         {held("/disc7f01", "2 3 1,2 hT,-,hA,-,-,-,-,-")},
         {"record md1.2db /disc7f01 holds 2 tracks (its count 3) where its key counts 2"}},
        {"a record numbering its tracks with a gap",
         {held("/disc7f01", "2 2 1,3 hT,-,hA,-,-,-,-,-")},
         {"record md1.2db /disc7f01 numbers its tracks 1, 3 in their order, not 1 to 2"}},
        {"a record numbering its tracks out of their order",
         {held("/disc7f01", "2 2 2,1 hT,-,hA,-,-,-,-,-")},
         {"record md1.2db /disc7f01 numbers its tracks 2, 1 in their order, not 1 to 2"}},
        {"a blank MD's registration, under a key that counts none",
         {"+R md1.2db /disc000000000000 hb0 @3",
          held("/disc000000000000", "0 1 1 -,-,-,-,-,-,-,-")},
         {}},
        {"a CD's tracks are not set against its key",
         {"+S cd.2db /disc0a0b 5 2 1,2 -,-,-,-,-,-,-,-"},
         {}},
        {"two records under one key, both titled by the owner, otherwise",
         {held("/disc7f01", fits), second, held("/disc7f01#1", "2 0 - hU,-,-,-,-,-,-,-")},
         {"record md1.2db /disc7f01#1 holds 0 tracks (its count 0) where its key counts 2"}},
        {"two records under one key, with the artists of two discs",
         {held("/disc7f01", fits), second, held("/disc7f01#1", "2 2 1,2 -,-,hB,-,-,-,-,-")},
         {}},
        {"two records under one key, one holding the artist alone",
         {held("/disc7f01", fits), second, held("/disc7f01#1", "2 2 1,2 -,-,-,-,-,-,-,-")},
         {"two disc records under one key: md1.2db /disc7f01#1 and md1.2db /disc7f01 differ"}},
        {"two records under one key, the same artist in both",
         {held("/disc7f01", fits), second, held("/disc7f01#1", "2 2 1,2 -,-,hA,-,hU,-,-,-")},
         {"two disc records under one key: md1.2db /disc7f01#1 and md1.2db /disc7f01 differ"}},
        {"three records under one key, two of one disc",
         {held("/disc7f01", fits), second, held("/disc7f01#1", "2 2 1,2 -,-,hB,-,-,-,-,-"),
          "+R md1.2db /disc7f01#2 hr @4", held("/disc7f01#2", "2 2 1,2 hT,-,-,-,-,-,-,-")},
         {"two disc records under one key: md1.2db /disc7f01#2 and md1.2db /disc7f01 differ"}},
    };
    for (const Held& c : cases) {
        SCOPED_TRACE(c.name);
        const Records before = Snapshot(kBefore);
        const Records after = Snapshot(Edited(c.edits));
        // The same faults must come from the comparison of two snapshots with an empty trace and
        // from the look at the stored records alone. The added lines are absent from the earlier
        // snapshot, so being new does not spare a record from these rules.
        for (const soak::Judgement& j :
             {JudgeRecords(before, after, soak::RunTrace{}), soak::JudgeStored(after)}) {
            ExpectFaults(j, c.faults);
        }
    }
}

// The database an earlier soak left (seed 83310): under the 5-track key of
// "Road Trip" its record with the owner's artist and a leftover of 4 tracks
// holding the title alone; and the same file with the second track of
// another disc numbered 3. The checker reads the file as the soak does.
TEST(SoakRecordRules, TheCheckerTellsALeftoverUnderAKeyAndAGapInATracksNumbers) {
    // The expected texts here are whole faults, not starts, since the lists are compared with
    // plain equality at the end. The count rule speaks first and the rule of two records under one
    // key after it.
    const std::string leftover =
        "record md1.2db /disc010500101700#1 holds 4 tracks (its count 4) where its key counts 5";
    const std::string twoRecords =
        "two disc records under one key: md1.2db /disc010500101700#1 and md1.2db "
        "/disc010500101700 differ in nothing the owner set";
    // Describes a copy of the fixture, with one byte changed or none, and the faults the checker's
    // output must lead to.
    struct FileCase {
        const char* name;
        long trackNumberAt;  // of a record to number 3, or -1
        std::vector<std::string> faults;
    };
    // A record's track number: its bytes 30-31, after the 128-byte header.
    const std::vector<FileCase> cases = {
        {"as the soak left it", -1, {leftover, twoRecords}},
        {"track 2 of the 2-track disc numbered 3",
         128 + 2 * 640 + 30,
         {"record md1.2db /disc0102000a1700 numbers its tracks 1, 3 in their order, not 1 to 2",
          leftover, twoRecords}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The process id in the name keeps test processes running side by side out of each other's
        // folder. Both cases use the same folder, one after the other.
        const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                             ("soak-check-folder-" + std::to_string(getpid()));
        // The folder must be emptied first: copy_file, called without options, fails when its
        // target is there already, as it would be in the second case or after a run that broke
        // off.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Database");
        const std::filesystem::path file = folder / "Database" / "md1.2db";
        std::filesystem::copy_file(
            TESSALY_SOURCE_DIR "/tests/mddeck/fixtures/two-records-one-key.2db", file);
        // The offset is 128 + 2 * 640 + 30 = 1438, byte 30 of the third 640-byte record. Only the
        // first of the number's two bytes is written, the low one, as the expected "1, 3" shows.
        // The change is made to the copy, so the fixture stays as it is.
        if (c.trackNumberAt >= 0) {
            // Opening for reading and writing keeps the file's contents; out by itself would cut
            // it to nothing. The stream lives in this block, so the byte is flushed and the file
            // closed before the checker starts.
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(c.trackNumberAt);
            f.put('\x03');
        }
        const std::string command = std::string(TESSALY_SOAK_CHECK) + " " + folder.string();
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buf[4096];
        // Reads until fread gives 0, so the checker's output is taken whole before pclose waits
        // for it. The buffer has no closing zero, hence the append with a length.
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) {
            text.append(buf, n);
        }
        // pclose gives the program's wait status, which is 0 only when it ran and ended with exit
        // code 0. Without this a checker that failed to start would look like one that found no
        // records.
        ASSERT_EQ(pclose(out), 0);
        std::vector<std::string> damaged;
        const soak::Judgement j = soak::JudgeStored(ParseCheck(text, damaged));
        // The leftover and the gap in the numbers are judged from records that could be read; the
        // checker itself must not report either as damage to the file.
        EXPECT_TRUE(damaged.empty()) << ::testing::PrintToString(damaged);
        EXPECT_EQ(j.faults, c.faults);
    }
}

// A blank MD's record (the tracks registered for a dub onto it) goes when
// the registration is cancelled or its disc leaves: a run that reached the
// Recording Window or changed a deck's disc may take it, no other.
TEST(SoakRecordRules, ABlankMdsRegistrationGoesOnlyWithTheRecordingWindowOrADiscChange) {
    // The blank record and its track stand at @3 and @4, after the three of kBefore. The later
    // snapshot is kBefore itself, so exactly these two are gone, and a fault names the disc alone,
    // its track being part of it.
    const Records before = Snapshot(std::string(kBefore) +
                                    "R md1.2db /disc000000000000 hb0 @3\n"
                                    "R md1.2db /disc000000000000/track1 hb1 @4\n");
    const Records after = Snapshot(kBefore);
    // One run that lost the blank record, and whether the loss counts as a fault. Each row fills
    // one of the two lists, which the failure message below relies on.
    struct Run {
        std::vector<std::string> reached;
        std::vector<std::string> atUnits;
        bool fault;
    };
    // The MD view excuses the loss as the Recording Window does. At the units eject, disc and
    // exchange do, the last with a number or without. In the last row neither command helps: one
    // is at deck B, whose disc is not in md1.2db, and the other changes no disc.
    const std::vector<Run> runs = {
        {{"CDiscWinBase \"Recording Window\""}, {}, false},
        {{kSubWindow + " view MD"}, {}, false},
        {{}, {"md A eject 4"}, false},
        {{}, {"md A disc 4"}, false},
        {{}, {"md A exchange"}, false},
        {{}, {"md A exchange 2"}, false},
        {{kSubWindow + " view CD"}, {}, true},
        {{}, {"md B eject 4", "md A sfedit on"}, true},
    };
    for (const Run& r : runs) {
        soak::RunTrace run;
        run.reached = {r.reached.begin(), r.reached.end()};
        run.atUnits = r.atUnits;
        const soak::Judgement j = JudgeRecords(before, after, run);
        // ASSERT rather than EXPECT, because front() below needs a fault to be there. The message
        // names the window or, when none was reached, the command, since there is no SCOPED_TRACE
        // in this loop.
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
    // A command with the two things it may excuse, tried separately: a track that is gone, and a
    // record that reads differently.
    struct Kind {
        const char* command;
        bool removes;
        bool changes;
    };
    // The rows at deck B repeat commands that count at deck A, because md1.2db belongs to deck A.
    // "md A recite" begins with the letters of "md A rec" and still excuses nothing: the word has
    // to match whole.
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
        {"md A exchange", false, true},
        {"md A exchange 3", false, true},
        {"md A sfedit on", false, false},
        {"md B exchange", false, false},
        {"md A recite", false, false},
        {"md B edit erase 2", false, false},
        {"md B rec", false, false},
        {"cd tray 2", false, false},
        {"unplug", false, false},
        {"silent B0 5", false, false},
        {"tuner preset 0 1 9800", false, false},
    };
    const Records before = Snapshot(kBefore);
    // The erased disc's key follows its new contents.
    const Records removed =
        Snapshot(Edited({"=md1.2db /disc7f01=R md1.2db /disc7f02 hm0 @0",
                         "=md1.2db /disc7f01/track1=R md1.2db /disc7f02/track1 hm1 @1",
                         "-md1.2db /disc7f01/track2"}));
    // Track 1 gets another hash while its disc stays under 7f01, so there is one change and no
    // loss to judge.
    const Records changed =
        Snapshot(Edited({"=md1.2db /disc7f01/track1=R md1.2db /disc7f01/track1 hmX @1"}));
    // Counts the losses by themselves. In the removed snapshot the disc's key has moved from 7f01
    // to 7f02 as well, so a command that excuses nothing leads to a changed record beside the lost
    // one, and the total would be 2 where 1 is meant.
    auto lost = [](const soak::Judgement& j) {
        return std::count_if(j.faults.begin(), j.faults.end(),
                             [](const std::string& f) { return f.rfind("lost record", 0) == 0; });
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.command);
        soak::RunTrace run;
        // An unrelated command goes first, so the judgement has to look past the first entry to
        // find the one that counts.
        run.atUnits = {"silent 90 3", k.command};
        // Of the removed snapshot just track 2 can be lost, as the disc and track 1 are found
        // again at @0 and @1. So the count is 1, or 0 for erase and combine at deck A.
        EXPECT_EQ(lost(JudgeRecords(before, removed, run)), k.removes ? 0 : 1);
        EXPECT_EQ(JudgeRecords(before, changed, run).faults.size(), k.changes ? 0u : 1u);
    }
    // The CD changer's tray reads a CD anew: a change, never a loss.
    soak::RunTrace tray;
    tray.atUnits = {"cd tray 2"};
    EXPECT_TRUE(JudgeRecords(
                    before, Snapshot(Edited({"=cd.2db /disc0a0b=R cd.2db /disc0a0b hcX @0"})), tray)
                    .faults.empty());
    // The tray command that excused the CD's new hash does not excuse a missing track: the loss of
    // track 2 is still told.
    EXPECT_EQ(
        JudgeRecords(before, Snapshot(Edited({"-cd.2db /disc0a0b/track2"})), tray).faults.size(),
        1u);
}

// Two MDs of deck A: an edit made takes records from the disc it was made
// on alone, whose key then follows its new contents (or whose record goes
// with its last track); reaching a dialog makes no edit.
TEST(SoakRecordRules, ARecordIsTakenAwayOnlyByAnEditMadeOnItsDisc) {
    // The second disc takes the places @3 to @5, after the first one's @0 to @2. The places
    // matter, since they are how a disc is found again once its key has moved.
    const std::string twoMds = std::string(kBefore) +
                               "R md1.2db /disc7f05 hn0 @3\n"
                               "R md1.2db /disc7f05/track1 hn1 @4\n"
                               "R md1.2db /disc7f05/track2 hn2 @5\n";
    // Disc 1 (7f01) or disc 2 (7f05) erased to one track: its key moves.
    const std::vector<std::string> disc1Erased = {
        "=md1.2db /disc7f01=R md1.2db /disc7f02 hm0 @0",
        "=md1.2db /disc7f01/track1=R md1.2db /disc7f02/track1 hm1 @1", "-md1.2db /disc7f01/track2"};
    // Disc 2 stays at @3 while its key goes from 7f05 to 7f06, and its track 2 is gone: the mark
    // of an edit made on the disc.
    const std::vector<std::string> disc2Erased = {
        "=md1.2db /disc7f05=R md1.2db /disc7f06 hn0 @3",
        "=md1.2db /disc7f05/track1=R md1.2db /disc7f06/track1 hn1 @4", "-md1.2db /disc7f05/track2"};
    // The first list is taken by value, so the edits of the second are added to a copy and
    // disc1Erased can be used again by other cases.
    auto both = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The same track goes as in disc1Erased, but the disc keeps the key 7f01. An edit would have
    // moved the key, and this difference is what tells a deletion by hand from an edit.
    const std::vector<std::string> disc1ByHand = {"-md1.2db /disc7f01/track2"};
    const std::vector<std::string> cdDeleted = {"-cd.2db /disc0a0b", "-cd.2db /disc0a0b/track1",
                                                "-cd.2db /disc0a0b/track2"};
    const std::string md = kSubWindow + " view MD";
    const std::string library = kSubWindow + " view Disc Library";
    // An OK pressed, as a dialog and the view beneath it. Both are needed, as the same Erase
    // dialog works on different files from different views.
    struct Pressed {
        const char* dialog;
        const char* view;  // the Sub Window's, as ViewShown gives it
    };
    // Adds to Case the dialogs answered with OK, kept apart from reached so that a case can open a
    // dialog without making its edit.
    struct MadeCase {
        const char* name;
        std::vector<std::string> edits;
        std::vector<std::string> reached;
        std::vector<Pressed> oks;  // the dialogs whose OK was pressed
        std::vector<std::string> atUnits;
        std::vector<std::string> faults;
    };
    // Edits are counted against discs. With one erase made and tracks gone from both discs, 7f01
    // uses up the one edit and 7f05 is the fault; with two erases both are covered. An erase at
    // the deck counts like an OK, but deck B's does not. Where deck A was only retitled, the title
    // excuses the moved key and the lost track is still told.
    const std::vector<MadeCase> cases = {
        {"a track deleted by hand on disc 1 while the Move dialog was only opened on disc 2",
         disc1ByHand,
         {md, "CMoveDlg tid=103"},
         {},
         {},
         {"lost record md1.2db /disc7f01/track2 in a run that made no edit"}},
        {"a track deleted by hand while the Erase dialog was only opened",
         disc1ByHand,
         {md, "CEraseDlg tid=104"},
         {},
         {},
         {"lost record md1.2db /disc7f01/track2 in a run that made no edit"}},
        {"an erase whose OK was pressed on that disc",
         disc1Erased,
         {md, "CEraseDlg tid=104"},
         {{"CEraseDlg", "MD"}},
         {},
         {}},
        {"a combine whose OK was pressed on that disc",
         disc1Erased,
         {md, "CCombineDlg tid=105"},
         {{"CCombineDlg", "MD"}},
         {},
         {}},
        {"an A-B erase and an undo whose OKs were pressed",
         both(disc1Erased, disc2Erased),
         {md, "CABEraseDlg tid=107", "CUndoDlg tid=108"},
         {{"CABEraseDlg", "MD"}, {"CUndoDlg", "MD"}},
         {},
         {}},
        {"every track of disc 1 erased: its record goes with them",
         {"-md1.2db /disc7f01", "-md1.2db /disc7f01/track1", "-md1.2db /disc7f01/track2"},
         {md, "CEraseDlg tid=104"},
         {{"CEraseDlg", "MD"}},
         {},
         {}},
        {"an erase made on disc 2 while a track of disc 1 was deleted by hand",
         both(disc2Erased, disc1ByHand),
         {md, "CEraseDlg tid=104"},
         {{"CEraseDlg", "MD"}},
         {},
         {"lost record md1.2db /disc7f01/track2 of a disc that stands under its key"}},
        {"one erase made, tracks gone from two discs",
         both(disc1Erased, disc2Erased),
         {md, "CEraseDlg tid=104"},
         {{"CEraseDlg", "MD"}},
         {},
         {"lost record md1.2db /disc7f05/track2 of one more disc than the 1 edits"}},
        {"two erases made on two discs",
         both(disc1Erased, disc2Erased),
         {md, "CEraseDlg tid=104"},
         {{"CEraseDlg", "MD"}, {"CEraseDlg", "MD"}},
         {},
         {}},
        {"a move, a division, the fades and a level shift take nothing away",
         disc1Erased,
         {md, "CMoveDlg tid=103", "CDivideDlg tid=106", "CFadeInDlg", "CFadeOutDlg",
          "CLevelShiftDlg"},
         {{"CMoveDlg", "MD"},
          {"CDivideDlg", "MD"},
          {"CFadeInDlg", "MD"},
          {"CFadeOutDlg", "MD"},
          {"CLevelShiftDlg", "MD"}},
         {},
         {"lost record md1.2db /disc7f01/track2 in a run that made no edit"}},
        {"the erase of deck A at the deck itself on disc 1",
         disc1Erased,
         {},
         {},
         {"md A edit erase 2"},
         {}},
        {"deck B's own erase while a track of deck A's disc goes",
         disc1Erased,
         {},
         {},
         {"md B edit erase 2", "md A edit title x"},
         {"lost record md1.2db /disc7f01/track2 in a run that made no edit"}},
        {"a CD disc deleted in the Disc Library",
         cdDeleted,
         {library, "CEraseDlg tid=104"},
         {{"CEraseDlg", "Disc Library CD"}},
         {},
         {}},
        {"a delete in the MD library takes nothing of the CD file",
         cdDeleted,
         {library, "CEraseDlg tid=104"},
         {{"CEraseDlg", "Disc Library MD"}},
         {},
         {"lost record cd.2db /disc0a0b in a run that made no edit"}},
        {"an MD disc deleted in the Disc Library",
         {"-md1.2db /disc7f05", "-md1.2db /disc7f05/track1", "-md1.2db /disc7f05/track2"},
         {library, "CEraseDlg tid=104"},
         {{"CEraseDlg", "Disc Library MD"}},
         {},
         {}},
    };
    for (const MadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        soak::RunTrace run;
        run.reached.insert(c.reached.begin(), c.reached.end());
        run.atUnits = c.atUnits;
        for (const Pressed& p : c.oks) {
            // An empty answer means that the dialog takes nothing away, and it must not enter the
            // list, whose length counts. The same text may be added twice: two presses on the
            // Erase dialog's OK are two edits.
            if (const std::string made = soak::EditMadeBy(p.dialog, p.view); !made.empty()) {
                run.made.push_back(made);
            }
        }
        // The edited side must start from twoMds as well; with Edited's default base the second
        // disc would be missing from it and read as lost.
        const soak::Judgement j =
            JudgeRecords(Snapshot(twoMds), Snapshot(Edited(c.edits, twoMds)), run);
        ExpectFaults(j, c.faults);
    }
}

// What an OK pressed makes, by the dialog and the view under it.
TEST(SoakRecordRules, AnOkPressedMakesTheEditOfItsDialogOnTheViewsFile) {
    // Each row is a dialog, a view and the edit expected. "edit" works on one disc's tracks,
    // "library" deletes discs from the file of the function shown. The Erase dialog makes no entry
    // for File Media, whose albums are judged by the window reached instead.
    const std::vector<std::vector<std::string>> table = {
        {"CEraseDlg", "MD", "md1.2db edit"},
        {"CCombineDlg", "MD", "md1.2db edit"},
        {"CABEraseDlg", "MD", "md1.2db edit"},
        {"CUndoDlg", "MD", "md1.2db edit"},
        {"CEraseDlg", "Disc Library MD", "md1.2db library"},
        {"CEraseDlg", "Disc Library CD", "cd.2db library"},
        {"CEraseDlg", "Disc Library PC CD", "pccd.2db library"},
        {"CEraseDlg", "Disc Library File Media", ""},
        {"CEraseDlg", "File Media", ""},
        {"CMoveDlg", "MD", ""},
        {"CDivideDlg", "MD", ""},
        {"CFadeInDlg", "MD", ""},
        {"CFadeOutDlg", "MD", ""},
        {"CLevelShiftDlg", "MD", ""},
        {"CSFEditProgressDlg", "MD", ""},
        {"CSearchResultDlg", "Disc Library CD", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(soak::EditMadeBy(row[0], row[1]), row[2]) << row[0] << " on " << row[1];
    }
}

TEST(SoakRecordRules, EveryFaultOfACheckIsTold) {
    // With no damage and no fault the text is empty, so a caller can take an empty string for a
    // check that found nothing.
    soak::Judgement j;
    EXPECT_EQ(soak::TellFaults({}, j), "");
    j.faults = {"changed record md1.2db /disc7f01 in a run that reached no window that edits it"};
    // One fault by itself is told as it is, with no heading and no indent.
    EXPECT_EQ(soak::TellFaults({}, j), j.faults[0]);
    j.faults.push_back(
        "lost record md1.2db /disc7f01/track2 in a run that reached no window that deletes it");
    // Damage counts as a fault in the heading, 1 + 2 = 3, and is listed before the judged ones
    // with a word to tell it apart.
    const std::string told = soak::TellFaults({"cd.2db a free record 4 in a chain"}, j);
    EXPECT_EQ(told,
              "3 faults in the stored records:\n"
              "  damaged: cd.2db a free record 4 in a chain\n  " +
                  j.faults[0] + "\n  " + j.faults[1]);
}

TEST(SoakRecordRules, TheCheckersLinesAreReadWithTheirPlacesAndDamage) {
    std::vector<std::string> damaged;
    // Four lines give two records: the D line goes to the damage list without its letter, and
    // "junk" is passed over in silence, being neither a record nor damage.
    const Records r = ParseCheck(
        "R md1.2db /disc7f01 hm0 @12\nR FM.INF whole hf\nD cd.2db a free record 4 in a chain\n"
        "junk\n",
        damaged);
    // The size is asserted first, as at() throws on a missing key.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.at("md1.2db /disc7f01").hash, "hm0");
    EXPECT_EQ(r.at("md1.2db /disc7f01").index, 12);
    // A line without '@' has no place in a chain, which reads as -1; 0 would be a real place, that
    // of the first record.
    EXPECT_EQ(r.at("FM.INF whole").index, -1);
    EXPECT_EQ(damaged, std::vector<std::string>{"cd.2db a free record 4 in a chain"});
}

// A file that cannot be opened gives an empty string and no error. The tests that use it therefore
// also check that they found a fair number of entries, or they would pass on nothing.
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
        // Keeps the patterns alone. A template counts as listed when its "tid=N" is a pattern by
        // itself; the number inside a longer pattern would not do.
        listed.insert(w.pattern);
    }
    const std::string json = ReadText(TESSALY_SOURCE_DIR "/resources/dialogs.json");
    // Matches an object whose id is followed directly by a caption, and passes over ids followed
    // by another key. The expression and the text are both named variables because the iterators
    // below keep pointing into them.
    const std::regex dialog(R"re(\{"id": *([0-9]+), *"caption")re");
    int templates = 0;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), dialog);
         it != std::sregex_iterator(); ++it) {
        ++templates;
        EXPECT_EQ(listed.count("tid=" + (*it)[1].str()), 1u) << "template " << (*it)[1].str();
    }
    // Guards against passing without having checked anything, should the file be missing or its
    // layout no longer match the expression.
    EXPECT_GT(templates, 30);
}

// A scripted start counts as through only once the window it opens has
// shown: each waits for it.
TEST(SoakWindowList, EveryScriptedStartWaitsForTheWindowItOpens) {
    // The first word of a line says what it is. A prefix line begins a start, and a wait line
    // belongs to the start above it; other lines, blank ones included, are skipped.
    std::istringstream in(ReadText(TESSALY_SOURCE_DIR "/tools/soak_prefixes.txt"));
    std::vector<std::pair<std::string, bool>> starts;  // name, waits
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string verb, name;
        words >> verb >> name;
        if (verb == "prefix") {
            starts.emplace_back(name, false);
        } else if (verb == "wait" && !starts.empty()) {
            starts.back().second = true;
        }
    }
    // Without this floor a missing or empty file would leave the loop below with nothing to fail
    // on.
    EXPECT_GT(starts.size(), 20u);
    for (const auto& [name, waits] : starts) {
        EXPECT_TRUE(waits) << name;
    }
}

TEST(SoakWindowList, TellsWhatNoRunReachedAndWhatTheProgramNeverShows) {
    std::string error;
    // A line holds a pattern, a description and, if no run can show the window, "never:" with the
    // reason. The comment line gives no entry, so five windows are expected from six lines.
    const std::vector<soak::KnownWindow> list = soak::ParseWindowList(
        "# a comment\n"
        "CMainFrame | the main bar\n"
        "tid=10 | a ten\n"
        "tid=101 | a hundred and one\n"
        "\"Sub Window\" view MD | the MD view\n"
        "tid=120 | the port | never: nothing asks for it\n",
        error);
    ASSERT_TRUE(error.empty()) << error;
    // The pattern tid=10 must stay unreached although "tid=101" begins with it: a number matches
    // whole. Other patterns match inside a longer name, as the one for the MD view does. The
    // result points into list, which has to outlive it.
    const std::vector<const soak::KnownWindow*> left = soak::Unreached(
        list, {"CMainFrame \"Tessaly\"", "CFreqMismatchDlg tid=101 \"The frequency\"",
               kSubWindow + " view MD"});
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]->pattern, "tid=10");
    // A window marked never is still returned, together with its reason, so that the caller can
    // tell it from one that was merely missed.
    EXPECT_EQ(left[1]->pattern, "tid=120");
    EXPECT_EQ(left[1]->never, "nothing asks for it");

    // Three lines that must be refused: one without a description, one whose third field is not a
    // "never:", and one with a bar inside the reason, which makes a fourth field.
    for (const char* bad :
         {"CMainFrame\n", "tid=5 | five | sometimes\n", "a | b | never: c | d\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(soak::ParseWindowList(bad, error).empty());
        EXPECT_FALSE(error.empty());
        // Cleared so that the next bad line has to set the error itself and cannot pass on the
        // text left by this one.
        error.clear();
    }
}

// Builds a control as if read from a picture, line being 'C' or 'P' as in the picture's lines.
// They share one rectangle, so the view names tested below cannot depend on where a control lies.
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
    // The id of the CDiscWin control, the drawn parts inside it and the view that must be told
    // from the two together.
    struct View {
        long id;
        std::vector<long> parts;
        const char* name;
    };
    // The id gives the function and the parts tell the library from its ordinary view. Ids 3 and 1
    // appear twice: with part 2 among the parts they are the MD and CD views, without it the Disc
    // Library. Parts 17 and 31 cannot decide it, as the MD view has them too.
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
        // Assigning a new list drops the parts of the view before, which could otherwise turn a
        // library into an ordinary view.
        sub.controls = {Ctrl('C', "CDiscWin", v.id, "")};
        for (long p : v.parts) {
            sub.controls.push_back(Ctrl('P', "Part", p, "CDiscWin"));
        }
        EXPECT_EQ(soak::ViewNames(sub), std::vector<std::string>{kSubWindow + " " + v.name});
    }
    // The same kind of window, but with a CDubbingWin inside and another caption. It has no view
    // to name, so the list is empty.
    soak::Window rec = sub;
    rec.caption = "Recording Window";
    rec.controls = {Ctrl('C', "CDubbingWin", 7, "")};
    EXPECT_TRUE(soak::ViewNames(rec).empty());
}

}  // namespace

namespace {

// The probe's picture as a file, read back as the soak reads it; a file of
// this process's own, as the suite runs the tests side by side.
soak::Snapshot Picture(const std::string& text) {
    const std::string path = ::testing::TempDir() + "soak-picture-" + std::to_string(getpid());
    // The stream is a temporary that ends with this statement, so the text is written and closed
    // before it is read back. A later call overwrites the same file; a picture must therefore be
    // complete once read, as the tests that build several before using the first require.
    std::ofstream(path, std::ios::trunc) << text;
    return soak::ReadSnapshot(path);
}

// A Sub Window whose row list has 16 rows (a row list's id is its row
// count), reported before the drawn part 16.
TEST(SoakControlLookup, PartNNamesTheDrawnPartNotARowListOfNRows) {
    const soak::Snapshot s = Picture(
        "snapshot 1 input 0\n"
        "W 5 20 68 365 373 CDiscWinBase tid=0 en=1 popup=0 active=1\tSub Window\n"
        "C 20 68 365 373 CDiscWin id=3 en=1 focus=0\t\n"
        "P 141 169 200 256 RowList id=16 en=1 focus=0\tCDiscWin\n"
        "P 40 90 24 16 Part id=16 en=1 focus=0\tCDiscWin\n"
        "end\n");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.windows.size(), 1u);
    // A reference into s. The controls found below are pointers into the same picture, so s has to
    // stay alive while they are used.
    const soak::Window& w = s.windows[0];
    const soak::Control* part = soak::FindControl(w, {"part:16"});
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->kind, "Part");
    EXPECT_EQ(part->rect.x, 40);
    // With the kind named, the number is compared with the row list's id, so the list can still be
    // reached when it is asked for outright.
    const soak::Control* list = soak::FindControl(w, {"kind:RowList", "part:16"});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, "RowList");
    // nth counts from 0, so nth:1 asks for a second match. There would be one if the row list
    // counted as part 16 as well.
    EXPECT_EQ(soak::FindControl(w, {"part:16", "nth:1"}), nullptr);
    EXPECT_EQ(soak::FindControl(w, {"part:15"}), nullptr);
}

// A press on the OK of a dialog that takes records away makes its edit, on
// the file of the view the Sub Window shows; its Cancel, a disabled OK or a
// dialog under another makes none.
TEST(SoakControlLookup, APressOnAnEditDialogsOkMakesItsEdit) {
    // Draws a Sub Window with a dialog above it. The dialog's OK, id 1, spans x 110 to 170 and its
    // Cancel, id 2, x 180 to 240, both y 190 to 210. So a press at 140, 200 meets OK and one at
    // 200, 200 meets Cancel.
    auto picture = [](const std::string& dialog, const std::string& okEnabled, bool library,
                      bool covered) {
        std::string text =
            "snapshot 1 input 0\n"
            "W 5 20 68 365 373 CDiscWinBase tid=0 en=0 popup=0 active=0\tSub Window\n"
            "C 20 68 365 373 CDiscWin id=" +
            std::string(library ? "1" : "3") +
            " en=1 focus=0\t\n"
            "P 30 80 20 20 Part id=31 en=1 focus=0\tCDiscWin\n";
        // Leaving out part 2 makes the same window read as the Disc Library. With CDiscWin id 1
        // that is the CD library, with id 3 and the part present the MD view.
        if (!library) {
            text += "P 60 80 20 20 Part id=2 en=1 focus=0\tCDiscWin\n";
        }
        text += "W 7 100 100 200 120 " + dialog + " tid=104 en=1 popup=0 active=1\t\n" +
                "C 110 190 60 20 CSkinButton id=1 en=" + okEnabled + " focus=0\t\n" +
                "C 180 190 60 20 CSkinButton id=2 en=1 focus=0\t\n";
        // The box spans x 90 to 390 and y 90 to 290 and comes after the dialog in the picture, so
        // it lies over both buttons and takes the press.
        if (covered) {
            text += "W 9 90 90 300 200 QMessageBox tid=0 en=1 popup=0 active=1\tBusy\n";
        }
        return Picture(text + "end\n");
    };
    struct PressCase {
        const char* name;
        soak::Snapshot s;
        int x;
        const char* made;
    };
    // The same press at 140 gives a different file by the view beneath the dialog, and nothing
    // when OK is disabled, when it belongs to the Move dialog or when the box is on top.
    const std::vector<PressCase> cases = {
        {"the Erase dialog's OK over the MD view", picture("CEraseDlg", "1", false, false), 140,
         "md1.2db edit"},
        {"the Erase dialog's OK over the CD library", picture("CEraseDlg", "1", true, false), 140,
         "cd.2db library"},
        {"its Cancel", picture("CEraseDlg", "1", true, false), 200, ""},
        {"a disabled OK", picture("CEraseDlg", "0", false, false), 140, ""},
        {"the Move dialog's OK", picture("CMoveDlg", "1", false, false), 140, ""},
        {"an OK under a box", picture("CEraseDlg", "1", false, true), 140, ""},
    };
    for (const PressCase& c : cases) {
        EXPECT_EQ(soak::EditMadeByPress(c.s, c.x, 200), c.made) << c.name;
    }
}

// A key in a dialog that takes records away: Return answers its default
// button, which in the Erase dialog is No; space presses the button that
// has the focus.
TEST(SoakControlLookup, AKeyInAnEditDialogMakesTheEditOfTheButtonItAnswers) {
    // The Sub Window always shows the MD view here, so the file is the same throughout. The focus
    // is on "OK" or "Cancel"; any other text leaves both buttons without it.
    auto picture = [](const std::string& dialog, const std::string& focus) {
        return Picture(
            "snapshot 1 input 0\n"
            "W 5 20 68 365 373 CDiscWinBase tid=0 en=0 popup=0 active=0\tSub Window\n"
            "C 20 68 365 373 CDiscWin id=3 en=1 focus=0\t\n"
            "P 30 80 20 20 Part id=31 en=1 focus=0\tCDiscWin\n"
            "P 60 80 20 20 Part id=2 en=1 focus=0\tCDiscWin\n"
            "W 7 100 100 200 120 " +
            dialog + " tid=104 en=1 popup=0 active=1\t\n" +
            "C 110 190 60 20 CSkinButton id=1 en=1 focus=" + (focus == "OK" ? "1" : "0") + "\t\n" +
            "C 180 190 60 20 CSkinButton id=2 en=1 focus=" + (focus == "Cancel" ? "1" : "0") +
            "\t\nend\n");
    };
    struct KeyCase {
        const char* dialog;
        const char* key;
        const char* focus;
        const char* made;
    };
    // In the Erase dialog Return and KP_Enter make no edit even with the focus on OK. In the
    // Combine dialog they answer OK when no button has the focus, and the focused button
    // otherwise, so Cancel makes none. Space follows the focus in the dialogs tried, and Escape
    // makes no edit.
    const std::vector<KeyCase> cases = {
        {"CEraseDlg", "Return", "", ""},
        {"CEraseDlg", "KP_Enter", "OK", ""},
        {"CEraseDlg", "Return", "OK", ""},
        {"CEraseDlg", "space", "OK", "md1.2db edit"},
        {"CEraseDlg", "space", "Cancel", ""},
        {"CCombineDlg", "Return", "", "md1.2db edit"},
        {"CCombineDlg", "KP_Enter", "OK", "md1.2db edit"},
        {"CCombineDlg", "Return", "Cancel", ""},
        {"CABEraseDlg", "space", "OK", "md1.2db edit"},
        {"CABEraseDlg", "Escape", "OK", ""},
    };
    for (const KeyCase& c : cases) {
        const soak::Snapshot s = picture(c.dialog, c.focus);
        // The dialog is the second window of the picture; the size is asserted before it is taken
        // by index.
        ASSERT_EQ(s.windows.size(), 2u);
        EXPECT_EQ(soak::EditMadeByKey(s, s.windows[1], c.key), c.made)
            << c.key << " in " << c.dialog << ", the focus on " << c.focus;
    }
}

}  // namespace

namespace {

// The quit's way out of a dialog over the bar: the search dialog's skinned
// Cancel has no text, and its first button only brings up a box whose
// answer brings the dialog back.
TEST(SoakControlLookup, TheWayOutOfADialogIsItsCancelElseEachButtonInTurn) {
    // Two windows for the two ways out. The search dialog has a button with id 2, listed second
    // and without text; the box's buttons both have id 0, so no Cancel can be told from the id.
    const soak::Snapshot s = Picture(
        "snapshot 1 input 0\n"
        "W 7 490 417 299 189 CSearchDlg tid=840 en=1 popup=0 active=1\t\n"
        "C 500 570 60 20 CSkinButton id=1076 en=1 focus=0\t\n"
        "C 600 570 60 20 CSkinButton id=2 en=1 focus=0\t\n"
        "W 9 600 500 200 100 QMessageBox tid=0 en=1 popup=0 active=1\tPlease\n"
        "C 610 570 60 20 QPushButton id=0 en=1 focus=0\tYes\n"
        "C 680 570 60 20 QPushButton id=0 en=1 focus=0\tNo\n"
        "end\n");
    ASSERT_EQ(s.windows.size(), 2u);
    // The number of tries makes no difference while there is a Cancel: the answer is the button
    // with id 2 each time, not the first one listed.
    for (int tries : {0, 1, 2}) {
        const soak::Control* out = soak::WayOut(s.windows[0], tries);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->id, 2);
    }
    const soak::Control* first = soak::WayOut(s.windows[1], 0);
    const soak::Control* second = soak::WayOut(s.windows[1], 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, "Yes");
    EXPECT_EQ(second->text, "No");
    // After the last button the turn begins again: try 2 with two buttons gives the first. The
    // pointers are compared, so it must be the very same control.
    EXPECT_EQ(soak::WayOut(s.windows[1], 2), first);
}

}  // namespace
