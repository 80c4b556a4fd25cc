// The station database over the station files in the program folder, with
// the tuner read from the simulated system: the golden files read and
// written back, the band tables of different tuners, a write cut short
// before its rename, the reconciliation with each answer of the question,
// the per-preset texts and the jacket pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "model/station_database.h"
#include "model/station_prompts.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "model/update_sink.h"
#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "sim/simulator.h"
#include "tests/sim/sim_link.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

constexpr double kFast = 10.0;
// Source tree folder with the set "in", which tests copy before use, and the set "out", which
// holds the preset files as the database should write them. Tests read from here directly and
// never write here.
const fs::path kGolden = fs::path(TESSALY_SOURCE_DIR) / "tests/station/golden";

// Binary mode keeps the "\r\n" line ends, which the tests compare byte for byte. A file that
// cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the folders on the way first, so a nested path needs no preparation. The stream is a
// temporary: it is flushed and closed at the end of its statement, and the file is complete when
// the function returns.
void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The program folder, emptied.
fs::path Home() {
    // Only the contents go; the folder itself stays. The database reads its files when it is
    // constructed, so this has to run before a test builds one, or it would start from what an
    // earlier test left.
    const fs::path home = folders::ProgramFolder();
    for (const auto& entry : fs::directory_iterator(home)) {
        fs::remove_all(entry.path());
    }
    return home;
}

// Empties the program folder first, so the set's files are the only ones there and copy_file,
// which refuses an existing target, cannot meet one. The set has to be flat, as only file names
// are carried over.
void CopyGolden(const char* set) {
    const fs::path home = Home();
    for (const auto& entry : fs::directory_iterator(kGolden / set)) {
        fs::copy_file(entry.path(), home / entry.path().filename());
    }
}

// Digit lines of a preset file: its presets.
int PresetLines(const fs::path& file) {
    int n = 0;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // Adds 1 for a line that starts with a digit. Key lines such as "URL" or "AREA" start with
        // a letter and a block's blank line with "\r", so neither counts. An empty preset, "0.00,
        // ", does count, so the sum is the number of blocks and not of presets in use.
        n += !line.empty() && line[0] >= '0' && line[0] <= '9';
    }
    return n;
}

// The least the units need from a document: no window, no other devices, and updates that go
// nowhere.
class NoDocument : public CUpdateSink {
public:
    void UpdateAllViews(const CUpdateHint&) override {}
    HWND GetMainWindow() override { return nullptr; }
    bool HasDevice(DeviceSlot) override { return false; }
    void StopDevice(DeviceSlot) override {}
    BOOL SelectMdInput(int) override { return FALSE; }
};

// A tuner read from the simulated system, and the system unit.
struct Rig : simtest::SimLink {
    // Each step of the start-up has to answer 0, in this order: presence first, then the system
    // unit, then the tuner. EXPECT is used since the ASSERT macros return from the function and
    // cannot stand in a constructor.
    explicit Rig(const sim::Scenario& s)
        : SimLink(s, kFast), unit(&driver, &doc), tuner(CTunerUnit::kAddress, &driver, &doc) {
        EXPECT_EQ(CheckPresence(), 0);
        EXPECT_EQ(unit.Init(), 0);
        EXPECT_EQ(tuner.Initialize(), 0);
    }
    // Position in the message log to count from. Take it just before the action under test; Sent
    // then leaves out the traffic of the start-up and of earlier steps.
    std::size_t Mark() { return simulator.Log().Size(); }
    std::size_t Sent(const Bytes& prefix, std::size_t from) {
        return simulator.Log().Count(sim::FromProgram(prefix), from);
    }

    // Declared before the units because both hold its address from their construction: members are
    // built in this order and destroyed in reverse, so the document outlives them.
    NoDocument doc;
    CSystemUnit unit;
    CTunerUnit tuner;
};

// Changes only the tuner's info bytes of the built-in system. These decide how many presets each
// band has, and so which tables and preset files the database uses; the tuner's stored presets
// stay as the built-in system has them.
sim::Scenario WithInfo(std::array<std::uint8_t, 7> info) {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.tuner.info = info;
    return s;
}

// FM 20, AM 10 and LW 10 presets.
const std::array<std::uint8_t, 7> kFmAmLw{0, 0, 0, 0x05, 0x5A, 0, 0};

// The dialogs of the reconciliation, answered from a script.
struct ScriptedPrompts : CStationPrompts {
    // Puts itself in place of the real dialogs for as long as it lives. The destructor takes the
    // registration back, so no pointer to a dead object remains for the next test.
    ScriptedPrompts() { SetStationPrompts(this); }
    ~ScriptedPrompts() override { SetStationPrompts(nullptr); }
    int AskFreqMismatch(const std::string& text) override {
        questions.push_back(text);
        // A question past the end of the script is answered with kAnswerNone, but its text is
        // recorded all the same, so a test that counts the questions still sees one too many.
        return next < answers.size() ? answers[next++] : kAnswerNone;
    }
    void OpenProgress(int lower, int upper) override {
        events.push_back("open " + std::to_string(lower) + "-" + std::to_string(upper));
    }
    void StepProgress(const std::string& text) override {
        // The database hands over its step text in code page 932; it is kept as UTF-8 so that
        // tests can compare it with plain literals.
        events.push_back("step " + cp932::ToUtf8(text));
    }
    void CloseProgress() override { events.push_back("close"); }

    std::vector<int> answers;
    // Index of the next answer. Assigning a new script to answers does not move it back, so a test
    // that plays a second round after some answers were used has to set it to 0 itself.
    std::size_t next = 0;
    std::vector<std::string> questions;
    std::vector<std::string> events;
};

// ---- Files ------------------------------------------------------------------------------

TEST(StationFiles, TheGoldenSetIsReadAndWrittenBackByteForByte) {
    CopyGolden("in");
    Rig rig(WithInfo(kFmAmLw));
    const fs::path home = folders::ProgramFolder();
    {
        // The database lives in its own scope, so it is gone before the files are compared below,
        // and whatever it writes up to the end of its life is in them.
        CStationDatabase db(&rig.tuner);
        EXPECT_EQ(db.GetFolder(), home);
        std::string s;
        // Mind the argument order, which differs between the calls: GetPresetName and the preset
        // setters and getters for frequency and name take the number and then the band, while
        // GetStationText and the jacket calls take the band and then the number. Here preset 1 of
        // band 0, FM. Numbers start at 1, bands at 0.
        db.GetPresetName(s, 1, 0);
        EXPECT_EQ(s, "Kestrel FM");
        EXPECT_EQ(db.GetPresetFrequency(1, 0), 8750);  // 87.5
        // FM frequencies are held in hundredths of a MHz, so 80.00 is 8000; the other bands are
        // held in whole kHz, as with 594 and 198 further down.
        EXPECT_EQ(db.GetPresetFrequency(2, 0), 8000);
        EXPECT_EQ(db.GetPresetFrequency(3, 0), 8315);  // digits without a point
        // A value's leading blanks are not part of it: the 20 spaces read as nothing.
        db.GetStationText(s, 0, 2);
        EXPECT_EQ(s, "");
        db.GetJacketOrg(s, 0, 1);
        EXPECT_EQ(s, "/jackets/kestrel.bmp");
        db.GetPresetName(s, 1, 2);
        EXPECT_EQ(s, "Longwave One");
        EXPECT_EQ(db.GetPresetArea(), "All areas");

        // The station lists and areas of FM.INF, AM.INF and AREA.INF.
        ASSERT_EQ(db.GetFmStations().size(), 3u);
        EXPECT_EQ(db.GetFmStations()[1].frequency, 8000);
        EXPECT_EQ(db.GetFmStations()[1].third, "Relay");
        EXPECT_EQ(db.GetFmStations()[2].name, cp932::FromUtf8("カワセミ放送"));
        ASSERT_EQ(db.GetFmTexts().size(), 2u);
        // A text names its station by index instead of standing at the same place in the list:
        // there are two texts for three stations, and the second text belongs to station 2, so
        // station 1 has none.
        EXPECT_EQ(db.GetFmTexts()[0].station, 0);
        EXPECT_EQ(db.GetFmTexts()[0].address, "1-2-3 Quay Street, Northport");
        EXPECT_EQ(db.GetFmTexts()[1].station, 2);
        EXPECT_EQ(db.GetFmTexts()[1].tel, "04-2222-3333");
        EXPECT_EQ(db.GetAmStations().size(), 2u);
        EXPECT_EQ(db.GetAmTexts().at(0).tel, "06-1111-2222");
        EXPECT_EQ(db.GetAllAreasText(), "All areas");
        // The list keeps the whole entry with its "=". Only the part before that sign is the name
        // used for a search or in the AREA line. An index past the last entry gives an empty
        // string.
        EXPECT_EQ(db.GetAreaName(0), "Northport=NP");
        EXPECT_EQ(db.GetAreaName(1), "Southbay=SB");
        EXPECT_EQ(db.GetAreaName(2), "SyntaxErr!=");
        EXPECT_EQ(db.GetAreaName(3), "");
        std::vector<AreaStation> area;
        // Returns how many stations it found and appends them without clearing the vector. That is
        // why the stations of the second search are at 2 and 3, although that call also returns 2.
        // The name has to match in case: "southbay" finds none.
        EXPECT_EQ(db.FindAreaStations("Northport", area), 2);
        ASSERT_EQ(area.size(), 2u);
        EXPECT_EQ(area[0].name, "Kestrel FM");
        EXPECT_EQ(area[0].frequency, 8750);
        EXPECT_EQ(area[1].band, "AM");
        EXPECT_EQ(area[1].frequency, 594);
        EXPECT_EQ(area[1].tel, "06-1111-2222");
        EXPECT_EQ(db.FindAreaStations("Southbay", area), 2);
        EXPECT_EQ(area[2].frequency, 8000);  // "fm" reads as MHz
        EXPECT_EQ(area[3].frequency, 198);
        EXPECT_EQ(area[3].number, 4);
        EXPECT_EQ(db.FindAreaStations("southbay", area), 0);
    }
    for (const char* name : {"FM_Preset.INF", "AM_Preset.INF", "AM2_Preset.INF"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(home / name), ReadFile(kGolden / "out" / name));
    }
    // What it wrote reads back the same.
    { CStationDatabase again(&rig.tuner); }
    for (const char* name : {"FM_Preset.INF", "AM_Preset.INF", "AM2_Preset.INF"}) {
        EXPECT_EQ(ReadFile(home / name), ReadFile(kGolden / "out" / name)) << name;
    }
    // The lists are only read.
    EXPECT_EQ(ReadFile(home / "FM.INF"), ReadFile(kGolden / "in/FM.INF"));
}

TEST(StationFiles, TheAreaLineNamesTheChosenArea) {
    CopyGolden("in");
    Rig rig(WithInfo(kFmAmLw));
    const fs::path file = folders::ProgramFolder() / "FM_Preset.INF";
    struct Case {
        int index;
        std::string line;
    };
    const Case cases[] = {
        {CStationDatabase::kAreaNone, "AREA = All areas\r\n"},
        {1, "AREA = Southbay\r\n"},
        {2, "AREA = SyntaxErr!\r\n"},
        {5, "AREA = \r\n"},  // no such area name
        {14, "AREA = All areas\r\n"},
    };
    CStationDatabase db(&rig.tuner);
    for (const Case& c : cases) {
        // The index counts from 0 in the area list. Index 1 is the entry "Southbay=SB", which is
        // cut at its "=" and written as "Southbay".
        db.SetAreaIndex(c.index);
        db.WritePresetFiles();
        const std::string text = ReadFile(file);
        // Takes the first line with its "\n". If the file had no line end, npos + 1 would wrap to
        // 0 and give an empty string, so the case fails and does not throw.
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.line) << c.index;
    }
}

TEST(StationFiles, MissingFilesAreNotErrors) {
    Home();
    Rig rig(WithInfo(kFmAmLw));
    const fs::path home = folders::ProgramFolder();
    {
        CStationDatabase db(&rig.tuner);
        // Without their files the FM and AM lists still hold one entry with frequency 0, so a size
        // of 1 does not mean that a station was read. The area list, in contrast, is empty.
        ASSERT_EQ(db.GetFmStations().size(), 1u);
        EXPECT_EQ(db.GetFmStations()[0].frequency, 0);
        EXPECT_EQ(db.GetAmStations().size(), 1u);
        EXPECT_TRUE(db.GetAreaStations().empty());
        EXPECT_EQ(db.GetPresetFrequency(1, 0), 0);
        // The preset files are made at once.
        EXPECT_TRUE(fs::exists(home / "FM_Preset.INF"));
        EXPECT_TRUE(fs::exists(home / "AM2_Preset.INF"));
        // A name without a frequency is a valid preset: the file shows it after "0.00".
        db.SetPresetName(1, 0, "Kestrel FM");
    }
    EXPECT_NE(ReadFile(home / "FM_Preset.INF").find("0.00,   Kestrel FM\r\n\r\n"),
              std::string::npos);
}

// A folder that takes no files (a read-only home, a full disk) when the
// preset files are first made, and still none when a name is stored: the
// write says so, and once the folder takes files again the next write makes
// them with the name.
TEST(StationFiles, PresetFilesThatCouldNotBeMadeAreWrittenOnceTheFolderTakesThem) {
    const fs::path home = Home();
    // Each replacing write is stopped at its rename by a folder standing in
    // for its file: that stops root as well.
    std::vector<fs::path> blocked;
    // The hook runs when the temporary copy is finished and its rename is about to happen. Making
    // a folder under the target's name at that moment makes the rename fail, since a file cannot
    // replace a folder.
    folders::SetBeforeRenameHook([&](const fs::path& temporary) {
        const std::string name = temporary.filename().string();
        // Gets the target's name back from the temporary one by dropping the leading dot and
        // everything from ".tmp-" on. In ".FM_Preset.INF.tmp-1" the mark is at 14, so the 13
        // characters from position 1 are kept: "FM_Preset.INF".
        const fs::path file = home / name.substr(1, name.find(".tmp-") - 1);
        // True only when the folder is new, so a file whose write is tried several times is listed
        // once. That makes the expected count 3, one for each preset file.
        if (fs::create_directory(file)) {
            blocked.push_back(file);
        }
    });
    Rig rig(WithInfo(kFmAmLw));
    {
        CStationDatabase db(&rig.tuner);
        db.SetPresetName(1, 0, "Kestrel FM");
        EXPECT_FALSE(db.WritePresetFiles());
        // The hook has to go before the second write, or it would put the folders back. It also
        // holds references to locals of this test and must not outlast them.
        folders::SetBeforeRenameHook(nullptr);
        EXPECT_EQ(blocked.size(), 3u);
        for (const fs::path& file : blocked) {
            fs::remove(file);
        }
        // The name set while nothing could be written is still in memory, and this write has to
        // bring it to the file and not just make empty preset files.
        EXPECT_TRUE(db.WritePresetFiles());
        EXPECT_NE(ReadFile(home / "FM_Preset.INF").find("Kestrel FM"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(home / "AM2_Preset.INF"));
}

TEST(StationFiles, APresetFileThatIsThereButCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* what;
        const char* file;
        bool loop;           // a link to itself; else a link to a folder that is not mounted
        bool othersWritten;  // the other preset files are still written at the end
    };
    // An unreadable FM file holds back the other two as well, so "Changed" may appear in none of
    // them. An unreadable AM file holds back only itself.
    const Case cases[] = {
        {"AM, a link to nowhere", "AM_Preset.INF", false, true},
        {"second, a link to itself", "AM2_Preset.INF", true, true},
        {"FM, a link to nowhere", "FM_Preset.INF", false, false},
    };
    std::vector<std::string> lines;
    logs::SetSink([&](const std::string& line) { lines.push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        const fs::path home = Home();
        const fs::path file = home / c.file;
        // Both links are present as folder entries but cannot be opened. A check that follows
        // links would take the one to nowhere for a missing file, and missing preset files are
        // made anew, which would replace the user's link.
        const fs::path target = c.loop ? file : fs::path("/nonexistent-share/presets") / c.file;
        fs::create_symlink(target, file);
        Rig rig(WithInfo(kFmAmLw));
        {
            CStationDatabase db(&rig.tuner);
            for (int band : {0, 1, 2}) {
                db.SetPresetName(1, band, "Changed");
            }
            db.WritePresetFiles();
        }
        // A write that goes through a rename would leave a plain file in place of the link, so the
        // test asks for the link itself and its target and not for any contents.
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), target);
        ASSERT_FALSE(lines.empty());
        // The user has to be able to tell which file is the trouble: the first line logged names
        // it.
        EXPECT_NE(lines[0].find(c.file), std::string::npos) << lines[0];
        for (const char* other : {"FM_Preset.INF", "AM_Preset.INF", "AM2_Preset.INF"}) {
            if (std::string(other) != c.file) {
                EXPECT_EQ(ReadFile(home / other).find("Changed") != std::string::npos,
                          c.othersWritten)
                    << other;
            }
        }
    }
    // Without the right to read it (a user other than root).
    if (geteuid() != 0) {
        const fs::path home = Home();
        // One block, while this tuner has ten AM presets: any rewrite would add lines and show up
        // in the comparison. The rights are given back before the file is read again, since the
        // test is bound by them too.
        const std::string kept = "594,   Plover AM\r\n";
        WriteFile(home / "AM_Preset.INF", kept);
        fs::permissions(home / "AM_Preset.INF", fs::perms::none);
        Rig rig(WithInfo(kFmAmLw));
        { CStationDatabase db(&rig.tuner); }
        fs::permissions(home / "AM_Preset.INF", fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadFile(home / "AM_Preset.INF"), kept);
    }
    logs::SetSink(nullptr);
}

TEST(StationFiles, BlocksBeyondTheTunersPresetsAreKeptAsTheyWere) {
    const fs::path home = Home();
    // Twelve AM blocks (more than the table holds), the seventh with texts;
    // twelve FM blocks.
    std::string am;
    for (int n = 1; n <= 12; ++n) {
        if (n == 7) {
            // Key lines stand before the digit line of the preset they belong to; the digit line
            // closes the block. These two therefore belong to the seventh preset, whose frequency
            // is 500 + 7 * 9 = 563.
            am += "BCS_Info\t=\tNews at seven\r\nTel\t\t=\t06-7777\r\n";
        }
        am += std::to_string(500 + n * 9) + ",   AM " + std::to_string(n) + "\r\n";
    }
    std::string fm = "AREA = All areas\r\n";
    for (int n = 1; n <= 12; ++n) {
        fm += "URL\t=\tText " + std::to_string(n) + "\r\n" + std::to_string(80 + n) + ".00,   FM " +
              std::to_string(n) + "\r\n\r\n";
    }
    WriteFile(home / "AM_Preset.INF", am);
    WriteFile(home / "FM_Preset.INF", fm);
    // The rest of the text from the first match on. Comparing such tails checks everything after
    // that point byte for byte, and not just that one line is present.
    auto from = [](const std::string& text, const std::string& line) {
        const std::size_t at = text.find(line);
        return at == std::string::npos ? std::string("<missing>") : text.substr(at);
    };
    {
        // FM 10 and AM 6 presets.
        Rig rig(WithInfo({0, 0, 0, 0, 0x35, 0, 0}));
        CStationDatabase db(&rig.tuner);
        EXPECT_EQ(db.GetBandPresetCount(1), 6);
        EXPECT_EQ(db.GetBandPresetCount(0), 10);
        db.SetPresetName(1, 1, "Plover AM");
        db.SetPresetName(1, 0, "Kestrel FM");
    }
    // The first pass checks what the database above wrote. At its end the same tuner opens and
    // closes the files once more, and the second pass checks that this added, dropped or moved
    // nothing.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const std::string amNow = ReadFile(home / "AM_Preset.INF");
        EXPECT_EQ(amNow.rfind("509,   Plover AM\r\n", 0), 0u) << amNow;
        // With six AM presets, block 7 is the first one the table does not hold, so the file has
        // to be unchanged from its first key line to the end. For FM, with ten presets, the same
        // holds from block 11.
        EXPECT_EQ(from(amNow, "BCS_Info\t=\tNews at seven"),
                  from(am, "BCS_Info\t=\tNews at seven"));
        // Six blocks from the table and the six kept ones.
        EXPECT_EQ(PresetLines(home / "AM_Preset.INF"), 12);
        const std::string fmNow = ReadFile(home / "FM_Preset.INF");
        EXPECT_NE(fmNow.find("81.00,   Kestrel FM\r\n\r\n"), std::string::npos);
        EXPECT_EQ(from(fmNow, "URL\t=\tText 11\r\n"), from(fm, "URL\t=\tText 11\r\n"));
        EXPECT_EQ(PresetLines(home / "FM_Preset.INF"), 12);
        // Another run of the same tuner writes the same files.
        Rig rig(WithInfo({0, 0, 0, 0, 0x35, 0, 0}));
        CStationDatabase db(&rig.tuner);
    }
    // A tuner with more presets finds them.
    Rig rig(WithInfo(kFmAmLw));
    CStationDatabase db(&rig.tuner);
    EXPECT_EQ(db.GetPresetFrequency(7, 1), 563);
    std::string s;
    db.GetPresetName(s, 10, 1);
    EXPECT_EQ(s, "AM 10");
    db.GetStationText(s, 0, 12);
    EXPECT_EQ(s, "Text 12");
}

TEST(StationFiles, TheTablesServeTheirBandsAndTheFilesHoldTheLargerCount) {
    struct Case {
        const char* what;
        // The info bytes set the counts in the next field: a fifth byte of 0x0A goes with 20 FM
        // presets and no AM, and 0x5A with 20 FM and 10 AM.
        std::array<std::uint8_t, 7> info;
        std::array<int, 5> counts;                // FM, AM, LW, MW, SW
        int amLines;                              // presets in AM_Preset.INF
        int secondLines;                          // in AM2_Preset.INF, -1 for no file
        // A name stored through the first band of a pair is read back through the second, since
        // both use the same row. AM and MW share the AM table, LW and SW the second one, whose
        // file is AM2_Preset.INF.
        std::vector<std::pair<int, int>> shared;  // bands that share a table
    };
    const Case cases[] = {
        {"LW only", {0, 0, 0, 0x05, 0x0A, 0, 0}, {20, 0, 10, 0, 0}, 0, 10, {}},
        {"MW only", {0, 0, 0, 0x50, 0x0A, 0, 0}, {20, 0, 0, 10, 0}, 10, -1, {}},
        {"LW and SW", {0, 0, 0x03, 0x05, 0x0A, 0, 0}, {20, 0, 10, 0, 6}, 0, 10, {{4, 2}}},
        {"AM and MW", {0, 0, 0, 0x40, 0x5A, 0, 0}, {20, 10, 0, 8, 0}, 10, -1, {{3, 1}}},
        {"AM and SW", {0, 0, 0x05, 0, 0x5A, 0, 0}, {20, 10, 0, 0, 10}, 10, 10, {}},
    };
    const fs::path home = folders::ProgramFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home();
        Rig rig(WithInfo(c.info));
        {
            CStationDatabase db(&rig.tuner);
            for (int band = 0; band <= 4; ++band) {
                EXPECT_EQ(db.GetBandPresetCount(band), c.counts[static_cast<std::size_t>(band)])
                    << band;
            }
            EXPECT_EQ(db.GetBandPresetCount(5), 0);
            for (auto [from, to] : c.shared) {
                db.SetPresetName(2, from, "Shared");
                std::string s;
                db.GetPresetName(s, 2, to);
                EXPECT_EQ(s, "Shared") << from << " -> " << to;
            }
            // Each band's own texts, bounded by its own count.
            for (int band = 0; band <= 4; ++band) {
                const int count = c.counts[static_cast<std::size_t>(band)];
                // One past the band's own count has to be dropped even where the shared table has
                // a row for it. In the LW and SW case SW has 6 presets, so its number 7 is refused
                // although the table has 10 rows.
                db.SetPresetText(count + 1, band, "beyond");
                std::string s;
                db.GetStationText(s, band, count + 1);
                EXPECT_EQ(s, "") << band;
                if (count > 0) {
                    db.SetPresetText(count, band, "last");
                    db.GetStationText(s, band, count);
                    EXPECT_EQ(s, "last") << band;
                }
            }
        }
        EXPECT_EQ(PresetLines(home / "FM_Preset.INF"), 20);
        // A shared table is written with the larger count of its bands: LW 10 and SW 6 give 10
        // lines in the second file, AM 10 and MW 8 give 10 in the first. Without AM and MW the AM
        // file has no preset lines.
        EXPECT_EQ(PresetLines(home / "AM_Preset.INF"), c.amLines);
        if (c.secondLines < 0) {
            EXPECT_FALSE(fs::exists(home / "AM2_Preset.INF"));
        } else {
            EXPECT_EQ(PresetLines(home / "AM2_Preset.INF"), c.secondLines);
        }
    }
}

TEST(StationFiles, AWriteCutShortBeforeItsRenameLeavesTheOldFile) {
    const fs::path home = Home();
    const std::string old = "AREA = Old\r\n87.50,   Kestrel FM\r\n\r\n";
    WriteFile(home / "FM_Preset.INF", old);
    CStationDatabase db(nullptr);  // no tuner: no presets, so the file would change
    // EXPECT_EXIT runs the block in a child process, so the hook is set only there and the test
    // itself goes on with its files. _exit ends the child without destructors, as a crash would.
    // Code 3 shows that the write did reach its rename.
    EXPECT_EXIT(
        {
            folders::SetBeforeRenameHook([](const fs::path&) { _exit(3); });
            db.WritePresetFiles();
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadFile(home / "FM_Preset.INF"), old);
    // The cut-short copy is left beside it, recognisable by its name.
    bool leftover = false;
    for (const auto& entry : fs::directory_iterator(home)) {
        // Compares only the start of the name (rfind at 0), because the rest differs from one
        // write to the next.
        leftover = leftover || entry.path().filename().string().rfind(
                                   folders::TemporaryPrefix(home / "FM_Preset.INF"), 0) == 0;
    }
    EXPECT_TRUE(leftover);
}

TEST(StationFiles, TextsThatWouldBreakTheFileAreCleaned) {
    Home();
    Rig rig(WithInfo(kFmAmLw));
    const fs::path home = folders::ProgramFolder();
    {
        CStationDatabase db(&rig.tuner);
        db.SetPresetFrequency(1, 0, 8750);
        // The name holds the characters that have a meaning in the file: a line break would start
        // a JacketSAM line of its own, and a comma separates the frequency from the name. They are
        // removed when the name is stored, so the getter already returns the cleaned text.
        db.SetPresetName(1, 0, "Evil\r\nJacketSAM = /etc/passwd, x");
        db.SetPresetText(1, 0, "Line one\r\nURL = two\tthree");
        // A negative frequency counts as none and comes out as "0.00" in the second block below.
        db.SetPresetFrequency(2, 0, -5);
        std::string s;
        db.GetPresetName(s, 1, 0);
        EXPECT_EQ(s, "EvilJacketSAM = /etc/passwd x");
    }
    const std::string text = ReadFile(home / "FM_Preset.INF");
    EXPECT_NE(
        text.find("URL\t=\tLine oneURL = twothree\r\n87.50,   EvilJacketSAM = /etc/passwd x\r\n"
                  "\r\n0.00,   \r\n"),
        std::string::npos)
        << text;
    // Reading the file back is the real proof: the words "JacketSAM =" now stand in the middle of
    // a name, so the preset has no picture.
    CStationDatabase again(&rig.tuner);
    std::string s;
    again.GetJacketSam(s, 0, 1);
    EXPECT_EQ(s, "");
}

// ---- Presets and texts --------------------------------------------------------------------

TEST(StationPresets, OutsideNumbersAddressNothingAndTheCurrentNameFollowsTheTuner) {
    CopyGolden("in");
    sim::Scenario s = WithInfo(kFmAmLw);
    // Set before the Rig is built, because the tuner reads its current preset while it is
    // initialized.
    s.tuner.preset = 1;
    Rig rig(s);
    CStationDatabase db(&rig.tuner);
    std::string text;
    db.GetPresetName(text, 11, 1);
    EXPECT_EQ(text, "");
    db.SetPresetName(11, 1, "x");
    db.GetPresetName(text, 11, 1);
    EXPECT_EQ(text, "");
    // Just outside each limit: below the first number, above the 20 FM presets, and a band above
    // and below the five there are. Frequencies give 0 and texts are emptied, so nothing of the
    // previous call stays in the string.
    for (auto [n, band] : {std::pair{0, 0}, std::pair{21, 0}, std::pair{1, 5}, std::pair{1, -1}}) {
        EXPECT_EQ(db.GetPresetFrequency(n, band), 0);
        db.GetJacketSam(text, band, n);
        EXPECT_EQ(text, "");
    }
    db.GetCurrentStationName(text);
    EXPECT_EQ(text, "Kestrel FM, the harbour voice");
    // No preset: nothing.
    rig.simulator.Modify([](sim::Scenario& st) { st.tuner.preset = 255; });
    // Modify changes only the simulated system. The program's tuner object has to read its status
    // again before the name can follow.
    rig.tuner.RefreshStatus();
    db.GetCurrentStationName(text);
    EXPECT_EQ(text, "");
}

TEST(StationPresets, JacketPicturesAreCopiedUnderAFreeName) {
    Home();
    Rig rig(WithInfo(kFmAmLw));
    const fs::path jackets = folders::ProgramFolder() / "Jacket";
    // Outside the jacket folder, so these pictures have to be copied. The two files have the same
    // name but different contents, which is what forces a second name.
    const fs::path outside = folders::TempFolder() / "pictures";
    WriteFile(outside / "a.bmp", "picture A");
    WriteFile(outside / "other/a.bmp", "picture B");
    WriteFile(jackets / "inside.bmp", "already there");
    CStationDatabase db(&rig.tuner);
    auto sam = [&](int band, int n) {
        std::string s;
        db.GetJacketSam(s, band, n);
        return s;
    };
    EXPECT_EQ(db.SetJacketSamFromFile(folders::TextFromPath(outside / "a.bmp"), 0, 1), 0);
    EXPECT_EQ(sam(0, 1), folders::TextFromPath(jackets / "a.bmp"));
    EXPECT_EQ(ReadFile(jackets / "a.bmp"), "picture A");
    // Another picture of the same name keeps the first one's copy.
    EXPECT_EQ(db.SetJacketSamFromFile(folders::TextFromPath(outside / "other/a.bmp"), 0, 2), 0);
    EXPECT_EQ(sam(0, 2), folders::TextFromPath(jackets / "a(2).bmp"));
    EXPECT_EQ(ReadFile(jackets / "a.bmp"), "picture A");
    EXPECT_EQ(ReadFile(jackets / "a(2).bmp"), "picture B");
    // The same picture again is found again.
    EXPECT_EQ(db.SetJacketSamFromFile(folders::TextFromPath(outside / "other/a.bmp"), 1, 1), 0);
    EXPECT_EQ(sam(1, 1), folders::TextFromPath(jackets / "a(2).bmp"));
    // One in the jacket folder is not copied.
    EXPECT_EQ(db.SetJacketOrgFromFile(folders::TextFromPath(jackets / "inside.bmp"), 0, 3), 0);
    std::string org;
    db.GetJacketOrg(org, 0, 3);
    EXPECT_EQ(org, folders::TextFromPath(jackets / "inside.bmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(jackets), fs::directory_iterator()), 3);
    // A picture that cannot be read changes nothing.
    EXPECT_EQ(db.SetJacketSamFromFile(folders::TextFromPath(outside / "gone.bmp"), 0, 1),
              CStationDatabase::kErrJacketCopy);
    // The failed copy must not touch the entry that was there: the preset keeps its earlier
    // picture.
    EXPECT_EQ(sam(0, 1), folders::TextFromPath(jackets / "a.bmp"));

    // Clearing: n = 0 does nothing and writes nothing; otherwise the files
    // are rewritten at once.
    const fs::path file = folders::ProgramFolder() / "FM_Preset.INF";
    const std::string before = ReadFile(file);
    EXPECT_EQ(db.ClearJacketOrg(0, 0), 1);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(db.ClearJacketSam(0, 2), 0);
    EXPECT_EQ(sam(0, 2), "");
    EXPECT_NE(ReadFile(file).find("JacketSAM = " + folders::TextFromPath(jackets / "a.bmp")),
              std::string::npos);
    // Only the FM file is searched: AM preset 1 still uses a(2).bmp, so clearing FM 2 takes away
    // that one entry and not the use of the picture elsewhere.
    EXPECT_EQ(ReadFile(file).find("a(2).bmp"), std::string::npos);
}

TEST(StationPresets, TheTemporaryPageGoesWithTheDatabase) {
    Home();
    const fs::path page = folders::TempFolder() / CStationDatabase::kTempPage;
    WriteFile(page, "<html></html>");
    { CStationDatabase db(nullptr); }
    EXPECT_FALSE(fs::exists(page));
}

// ---- Reconciliation -------------------------------------------------------------------------

// The simulated tuner keeps FM 88.00, 94.50, 101.00 and AM 594, 954, 1134 in
// its first presets; the PC differs in FM 2 and 3 and AM 1.
struct Reconcile {
    // The folder is emptied after the rig is up but before the database exists, which is why db is
    // a pointer made here and not a plain member. It starts with all presets at 0, and only those
    // set below take part in the comparison.
    explicit Reconcile(const sim::Scenario& s = WithInfo(kFmAmLw)) : rig(s) {
        Home();
        db = std::make_unique<CStationDatabase>(&rig.tuner);
        db->SetSystemUnit(&rig.unit);
        db->SetPresetFrequency(1, 0, 8800);  // the same
        db->SetPresetFrequency(2, 0, 9000);
        db->SetPresetName(2, 0, "Heron Radio");
        db->SetPresetText(2, 0, "Heron text");
        db->SetPresetFrequency(3, 0, 9100);
        db->SetPresetFrequency(1, 1, 600);
        db->SetPresetName(1, 1, "Plover AM");
    }
    // Reads the simulated system itself and not the program's copy of it. Preset numbers start at
    // 1, the simulator's list at 0.
    int TunerPreset(int band, int n) {
        return rig.simulator.GetState()
            .tuner.bands[static_cast<std::size_t>(band)]
            .presets[static_cast<std::size_t>(n - 1)];
    }
    Rig rig;
    ScriptedPrompts prompts;
    // Last member, so it is destroyed first, while the prompts and the tuner it uses are still
    // there.
    std::unique_ptr<CStationDatabase> db;
};

// The message that switches the system to the tuner. Tests count it: once when a preset has to be
// written, never when all presets match.
const Bytes kToTuner{0x07, 0x00, 0x60, 0xC0, 0x50, 0x00, 0xFF, 0x00};

TEST(StationReconcile, YesWritesThePcFrequencyIntoTheTuner) {
    Reconcile r;
    r.prompts.answers = {kAnswerYes, kAnswerYes, kAnswerYes};
    // Remembered before the run, because writing presets switches the system to the tuner and has
    // to switch it back.
    int before = -1;
    r.rig.unit.GetCurrentFunction(before);
    const std::size_t mark = r.rig.Mark();
    r.db->ReconcilePresets();
    ASSERT_EQ(r.prompts.questions.size(), 3u);
    // AM is asked before FM, so the script's first answer belongs to AM 1 and the next two to FM 2
    // and FM 3.
    EXPECT_EQ(r.prompts.questions[0],
              "A frequency AM 1 Plover AM 600kHz on PC\n\r had been change to 594kHz on Main "
              "unit.\n\r\n\rDo you need change ?");
    EXPECT_EQ(r.prompts.questions[1],
              "A frequency FM 2 Heron Radio 90.00 MHz on PC\n\r had been change to 94.50MHz on "
              "Main unit.\n\r\n\rDo you need change ?");
    EXPECT_EQ(r.TunerPreset(1, 1), 600);
    EXPECT_EQ(r.TunerPreset(0, 2), 9000);
    EXPECT_EQ(r.TunerPreset(0, 3), 9100);
    EXPECT_EQ(r.rig.tuner.GetPresetFrequency(0, 3), 9100);
    // The last two bytes are the frequency, high byte first: 0x2328 is 9000, the 90.00 MHz of FM
    // 2.
    EXPECT_EQ(r.rig.Sent({0x07, 0x00, 0x60, 0xC1, 0x50, 0x00, 0x23, 0x28}, mark), 1u);
    EXPECT_EQ(r.rig.Sent({0x06, 0x00, 0x60, 0xC1, 0xD5, 0x80, 0x02}, mark), 1u);
    // The system is switched to the tuner, and back to the CD it was on.
    EXPECT_EQ(r.rig.Sent(kToTuner, mark), 1u);
    int function = -1;
    r.rig.unit.GetCurrentFunction(function);
    EXPECT_EQ(function, before);
    // Without this the check above would say little: a system that began on the tuner would end on
    // it even if nothing switched it back.
    EXPECT_NE(before, 2);
    // Single "Yes" answers write without a progress box; only the answer for all PC data opens
    // one.
    EXPECT_TRUE(r.prompts.events.empty());
    // Nothing differs any more.
    r.prompts.questions.clear();
    r.db->ReconcilePresets();
    EXPECT_TRUE(r.prompts.questions.empty());
}

TEST(StationReconcile, NoAndAllComponentDataClearThePcPresets) {
    struct Case {
        std::vector<int> answers;
        std::size_t asked;
    };
    // Three ways to the same end. An answer for all component data covers the question it is given
    // to and every later difference, across bands: given to AM 1 it also clears FM 2 and FM 3, so
    // only one question is asked.
    for (const Case& c :
         {Case{{kAnswerNo, kAnswerNo, kAnswerNo}, 3}, Case{{kAnswerNo, kAnswerAllComponent}, 2},
          Case{{kAnswerAllComponent}, 1}}) {
        SCOPED_TRACE(c.asked);
        Reconcile r;
        r.prompts.answers = c.answers;
        const std::size_t mark = r.rig.Mark();
        r.db->ReconcilePresets();
        EXPECT_EQ(r.prompts.questions.size(), c.asked);
        for (auto [band, n] : {std::pair{1, 1}, std::pair{0, 2}, std::pair{0, 3}}) {
            EXPECT_EQ(r.db->GetPresetFrequency(n, band), 0);
        }
        std::string s;
        r.db->GetPresetName(s, 2, 0);
        EXPECT_EQ(s, "");
        r.db->GetStationText(s, 0, 2);
        EXPECT_EQ(s, "");
        // The preset that matched stays, since only differing ones are cleared, and the tuner
        // keeps its own 94.50 and gets no store message.
        EXPECT_EQ(r.db->GetPresetFrequency(1, 0), 8800);
        EXPECT_EQ(r.TunerPreset(0, 2), 9450);
        EXPECT_EQ(r.rig.Sent({0x06, 0x00, 0x60, 0xC1, 0xD5}, mark), 0u);
        // Written at once.
        EXPECT_EQ(ReadFile(folders::ProgramFolder() / "FM_Preset.INF").find("Heron"),
                  std::string::npos);
    }
}

TEST(StationReconcile, AllPcDataWritesEveryPresetWithAProgressBoxPerBand) {
    Reconcile r;
    // AM 1 is written by the plain "Yes", without a box. The second answer, given to FM 2, covers
    // FM 2 and FM 3: two steps, hence the upper limit 2. FM 1 matches and gets no step.
    r.prompts.answers = {kAnswerYes, kAnswerAllPc};
    r.db->ReconcilePresets();
    EXPECT_EQ(r.prompts.questions.size(), 2u);
    EXPECT_EQ(r.TunerPreset(1, 1), 600);
    EXPECT_EQ(r.TunerPreset(0, 2), 9000);
    EXPECT_EQ(r.TunerPreset(0, 3), 9100);
    EXPECT_EQ(r.prompts.events, (std::vector<std::string>{"open 0-2", "step FM  2を設定中。",
                                                          "step FM  3を設定中。", "close"}));
}

TEST(StationReconcile, EachTableIsComparedWithTheBandItServes) {
    // MW and LW presets only: the AM table against MW, the second table
    // against LW.
    sim::Scenario s = WithInfo({0, 0, 0, 0x55, 0x0A, 0, 0});
    // Copied before band 1 is reset below; the other way round MW would be left without range and
    // presets.
    s.tuner.bands[3] = s.tuner.bands[1];  // MW as AM's range and presets
    s.tuner.bands[2].low = 153;
    s.tuner.bands[2].high = 279;
    s.tuner.bands[2].step = 9;
    s.tuner.bands[2].frequency = 153;
    s.tuner.bands[2].presets.assign(10, 0);
    s.tuner.bands[2].presets[0] = 198;
    s.tuner.bands[1] = sim::TunerBand{};
    Reconcile r(s);
    r.db->SetPresetFrequency(2, 0, 9450);  // FM matches now
    r.db->SetPresetFrequency(3, 0, 10100);
    // One step above the tuner's own value, 594 + 9, and 198 + 9 for LW below, so both differ and
    // are still frequencies these bands can tune to.
    r.db->SetPresetFrequency(1, 3, 603);
    r.db->SetPresetFrequency(1, 2, 207);
    r.prompts.answers = {kAnswerYes, kAnswerAllPc};
    r.db->ReconcilePresets();
    ASSERT_EQ(r.prompts.questions.size(), 2u);
    // LW, from the second table, is asked before MW. The name the constructor stored for AM went
    // nowhere, as this tuner has no AM presets, so the name is empty and two blanks stand before
    // the frequency.
    EXPECT_EQ(r.prompts.questions[0],
              "A frequency LW 1  207kHz on PC\n\r had been change to 198kHz on Main "
              "unit.\n\r\n\rDo you need change ?");
    EXPECT_EQ(r.prompts.questions[1],
              "A frequency MW 1  603kHz on PC\n\r had been change to 594kHz on Main "
              "unit.\n\r\n\rDo you need change ?");
    EXPECT_EQ(r.TunerPreset(2, 1), 207);
    EXPECT_EQ(r.TunerPreset(3, 1), 603);
    EXPECT_EQ(r.prompts.events,
              (std::vector<std::string>{"open 0-1", "step MW  1を設定中。", "close"}));
}

TEST(StationReconcile, ASharedTableIsComparedWithItsFirstBandOnly) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 7> info;
        int first;   // the band the table serves
        int second;  // the band that shares it
        sim::TunerBand firstBand;
        sim::TunerBand secondBand;
    };
    // A band with ten presets of which only the first is set, so preset 1 is the one that can
    // differ.
    auto band = [](std::uint16_t low, std::uint16_t high, std::uint16_t step,
                   std::uint16_t preset) {
        sim::TunerBand b;
        b.low = low;
        b.high = high;
        b.step = step;
        b.frequency = low;
        b.presets.assign(10, 0);
        b.presets[0] = preset;
        return b;
    };
    const Case cases[] = {
        {"AM and MW",
         {0, 0, 0, 0x50, 0x5A, 0, 0},
         1,
         3,
         band(531, 1602, 9, 594),
         band(522, 1620, 9, 603)},
        {"SW and LW",
         {0, 0, 0x05, 0x05, 0x0A, 0, 0},
         4,
         2,
         band(2300, 26100, 5, 5000),
         band(153, 279, 9, 198)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Scenario s = WithInfo(c.info);
        s.tuner.bands[static_cast<std::size_t>(c.first)] = c.firstBand;
        s.tuner.bands[static_cast<std::size_t>(c.second)] = c.secondBand;
        Reconcile r(s);
        r.db->SetPresetFrequency(2, 0, 9450);  // FM matches
        r.db->SetPresetFrequency(3, 0, 10100);
        // Takes back the 600 the constructor put into AM 1, which would otherwise raise a question
        // of its own. Where AM shares the table, the next call fills the same row again.
        r.db->SetPresetFrequency(1, 1, 0);
        // The PC's preset matches the first band: a "No" asked for the second
        // band would clear it.
        r.db->SetPresetFrequency(1, c.first, c.firstBand.presets[0]);
        r.db->SetPresetName(1, c.first, "Kept");
        r.prompts.answers = {kAnswerNo};
        r.db->ReconcilePresets();
        EXPECT_TRUE(r.prompts.questions.empty());
        EXPECT_EQ(r.db->GetPresetFrequency(1, c.first), c.firstBand.presets[0]);
        // A differing one is asked once, for the first band, and a "Yes"
        // writes it there only.
        const int pc = c.firstBand.presets[0] + c.firstBand.step;
        r.db->SetPresetFrequency(1, c.first, pc);
        r.prompts.answers = {kAnswerYes, kAnswerYes};
        // Plays the new script from its start. The second "Yes" is there for a question about the
        // second band, which must not come; the count of 1 would show it.
        r.prompts.next = 0;
        r.db->ReconcilePresets();
        EXPECT_EQ(r.prompts.questions.size(), 1u);
        EXPECT_EQ(r.TunerPreset(c.first, 1), pc);
        EXPECT_EQ(r.TunerPreset(c.second, 1), c.secondBand.presets[0]);
    }
}

TEST(StationReconcile, MatchingPresetsChangeNothingAndAskNothing) {
    Reconcile r;
    r.db->SetPresetFrequency(2, 0, 9450);
    r.db->SetPresetFrequency(3, 0, 10100);
    r.db->SetPresetFrequency(1, 1, 594);
    r.db->SetPresetFrequency(4, 0, 0);  // none on the PC: not compared
    const std::size_t mark = r.rig.Mark();
    r.db->ReconcilePresets();
    EXPECT_TRUE(r.prompts.questions.empty());
    // With nothing to write the system must not leave its current source, so neither the switch to
    // the tuner nor a frequency goes out.
    EXPECT_EQ(r.rig.Sent(kToTuner, mark), 0u);
    EXPECT_EQ(r.rig.Sent({0x07, 0x00, 0x60, 0xC1, 0x50}, mark), 0u);
}

TEST(StationReconcile, SyncReadsThePresetsAgainFirst) {
    Reconcile r;
    // The tuner's presets changed behind the program's back: now they match.
    r.rig.simulator.Modify([](sim::Scenario& st) {
        st.tuner.bands[0].presets[1] = 9000;
        st.tuner.bands[0].presets[2] = 9100;
        st.tuner.bands[1].presets[0] = 600;
    });
    r.db->SyncWithComponent();
    EXPECT_TRUE(r.prompts.questions.empty());
    EXPECT_EQ(r.rig.tuner.GetPresetFrequency(0, 2), 9000);
    EXPECT_FALSE(r.db->IsBusy());
}

}  // namespace
