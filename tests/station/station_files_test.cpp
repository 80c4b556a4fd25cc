// The station files' text rules: frequencies, preset lines, keyword lines,
// the lists' areas and AREA.INF's records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "model/station_database.h"
#include "model/station_files.h"
#include "model/station_seed.h"
#include "platform/core/folders.h"

namespace {

using stationfile::Units;

TEST(StationText, Frequencies) {
    struct Case {
        const char* text;
        Units units;
        int value;
    };
    // Values come back as whole numbers: MHz in hundredths, kHz in ones. Extra digits are cut, not
    // rounded, so 87.559 gives 8755 and 594.5 kHz gives 594. A MHz text without a point is taken
    // as hundredths already (8750 stays 8750), while "76." has its point and gives 7600. Empty or
    // non-numeric text gives 0.
    const Case cases[] = {
        {"87.5", Units::kMhz, 8750},   {"87.50", Units::kMhz, 8750}, {"87.05", Units::kMhz, 8705},
        {"87.559", Units::kMhz, 8755}, {"8750", Units::kMhz, 8750},  {"76.", Units::kMhz, 7600},
        {"594", Units::kKhz, 594},     {"594.5", Units::kKhz, 594},  {"", Units::kKhz, 0},
        {"x", Units::kMhz, 0},         {"1602,", Units::kKhz, 1602},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stationfile::ParseFrequency(c.text, c.units), c.value) << c.text;
    }
}

TEST(StationText, PresetLinesAndTheirKeywordLines) {
    struct Case {
        const char* line;
        int frequency;
        const char* name;
        const char* third;
    };
    // Blanks before a name go but those after it stay, hence "Station A  ". The third column ends
    // at a comma or at a bracket, and loses the blank before the bracket, yet "R1 2" keeps its
    // inner blank.
    const Case cases[] = {
        {"87.5,Station A\r\n", 8750, "Station A", ""},
        {"87.50,   Station A  \r\n", 8750, "Station A  ", ""},
        {"87.50\r\n", 8750, "", ""},  // no comma: no name
        {"594, Plover, Relay one\r\n", 594, "Plover", "Relay one"},
        {"594, Plover,   Relay,x\r\n", 594, "Plover", "Relay"},
        {"594, Plover,R1 (N)\r\n", 594, "Plover", "R1"},
        {"594, Plover,R1 2\r\n", 594, "Plover", "R1 2"},
    };
    for (const Case& c : cases) {
        StationPreset p[1];
        stationfile::ReadPresets(std::string("Tel =\t 03\r\nURL\t=\tText\tcut\r\n") + c.line,
                                 Units::kKhz, p, 1, nullptr);
        // Only the MHz lines hold a point. They are read again into the same preset, because a kHz
        // reading drops the fraction; the second reading must replace the first one's frequency.
        if (std::string(c.line).find('.') != std::string::npos) {
            stationfile::ReadPresets(std::string("Tel =\t 03\r\nURL\t=\tText\tcut\r\n") + c.line,
                                     Units::kMhz, p, 1, nullptr);
        }
        EXPECT_EQ(p[0].frequency, c.frequency) << c.line;
        EXPECT_EQ(p[0].name, c.name) << c.line;
        EXPECT_EQ(p[0].third, c.third) << c.line;
        EXPECT_EQ(p[0].tel, "03") << c.line;
        EXPECT_EQ(p[0].url, "Text") << c.line;  // a value ends at a control character
    }
}

TEST(StationText, BlocksStopAtTheCountAndKeywordsNeedTheirEqualsSign) {
    StationPreset p[3];
    p[2].name = "untouched";
    // Keyword lines belong to the next frequency line: Tel goes to 594 and BCS_Info to 603. "URLs"
    // and "Telephone" merely begin like keywords and must set nothing. The count of 2 is smaller
    // than the array, so 612 must not reach p[2].
    stationfile::ReadPresets(
        "URLs are here\r\nTelephone = no\r\nTel = 1\r\n594, A\r\n"
        "BCS_Info=News\r\n603, B\r\n612, C\r\n",
        Units::kKhz, p, 2, nullptr);
    EXPECT_EQ(p[0].url, "");
    EXPECT_EQ(p[0].tel, "1");
    EXPECT_EQ(p[1].bcsInfo, "News");
    EXPECT_EQ(p[1].frequency, 603);
    EXPECT_EQ(p[2].name, "untouched");
    // A file shorter than the count leaves the rest as they were.
    StationPreset q[2];
    q[1].name = "kept";
    // The last line has no line end and must still be read.
    stationfile::ReadPresets("594, A", Units::kKhz, q, 2, nullptr);
    EXPECT_EQ(q[0].name, "A");
    EXPECT_EQ(q[1].name, "kept");
}

TEST(StationText, WrittenLines) {
    StationPreset p[2];
    p[0].frequency = 8750;
    p[0].name = "Station A";
    p[0].tel = "03";
    // A value of blanks alone counts as empty: neither text expected below has a URL line for this
    // preset.
    p[0].url = std::string(20, ' ');
    p[1].frequency = 9450;
    p[1].url = "Text";
    const std::string area = "All";
    // With an area given, the file opens with its AREA line, frequencies are written as MHz with
    // two decimals (8750 becomes 87.50) and a blank line closes each block. With a null area,
    // frequencies are written as they stand, without blank lines, and Tel takes two tabs.
    EXPECT_EQ(stationfile::WritePresets(p, 2, &area),
              "AREA = All\r\nTel\t=\t03\r\n87.50,   Station A\r\n\r\n"
              "URL\t=\tText\r\n94.50,   \r\n\r\n");
    p[0].frequency = 594;
    p[1].frequency = 1602;
    p[1].jacketSam = "/j/s.bmp";
    EXPECT_EQ(stationfile::WritePresets(p, 2, nullptr),
              "Tel\t\t=\t03\r\n594,   Station A\r\nURL\t=\tText\r\nJacketSAM\t=\t/j/s.bmp\r\n"
              "1602,   \r\n");
}

TEST(StationText, StationListsAndTheirAreas) {
    stationfile::StationList list;
    stationfile::ReadStationList(
        "AreaAll = \"Everywhere\"\r\nArea = \"North=N\"\r\nArea = \"\"\r\nArea = \"Open\r\n"
        "Address = before any station\r\nBCS_Info = News\r\nURL = u\r\n87.5, A\r\n"
        "BCS_Info = Talk\r\n80.0, B\r\n",
        Units::kMhz, true, list);
    EXPECT_EQ(list.allAreas, "Everywhere");
    EXPECT_EQ(list.areas[0], "North=N");
    // The unclosed quote of the fourth area line lands in slot 1 as an error text, since the empty
    // area before it takes no slot.
    EXPECT_EQ(list.areas[1], "SyntaxErr!=");  // the empty one fills nothing
    EXPECT_EQ(list.areas[2], "");
    ASSERT_EQ(list.stations.size(), 2u);
    EXPECT_EQ(list.stations[1].frequency, 8000);
    ASSERT_EQ(list.texts.size(), 2u);
    EXPECT_EQ(list.texts[0].url, "u");
    // Address and URL both stand before the first station line, but only the URL follows a
    // BCS_Info line, and only it is kept.
    EXPECT_EQ(list.texts[0].address, "");
    // The text's station is a zero-based index into the list's stations, here B.
    EXPECT_EQ(list.texts[1].station, 1);
    // Fifteen areas: the fourteen first are kept.
    std::string many;
    for (int i = 0; i < 15; ++i) {
        many += "Area = \"A" + std::to_string(i) + "=x\"\r\n";
    }
    stationfile::ReadStationList(many, Units::kMhz, true, list);
    EXPECT_EQ(list.areas[13], "A13=x");
    // AM.INF has no areas.
    stationfile::ReadStationList("Area = \"North=N\"\r\n594, A\r\n", Units::kKhz, false, list);
    // The same list held "A0=x" here after the last reading, so this also checks that a new
    // reading clears the old areas.
    EXPECT_EQ(list.areas[0], "");
    EXPECT_EQ(list.stations.at(0).frequency, 594);
}

TEST(StationText, AreaRecords) {
    // Named columns may come in any order, and the bare number is the frequency. Whatever follows
    // it is ignored: in record 8 neither the 9 nor the second AREA replaces 9750 and North. A
    // record without a bare number keeps frequency 0.
    const auto records = stationfile::ReadAreaStations(
        "# comment\r\n"
        "7,STNAME=Kestrel,BAND=FM,AREA=North,Tel=03,87.5,\r\n"
        "8,AREA=North,BAND=sw,STNAME=Shorty,9750,9,AREA=ignored\r\n"
        "9,AREA=South,STNAME=Odd\r\n");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].number, 7);
    EXPECT_EQ(records[0].area, "North");
    EXPECT_EQ(records[0].name, "Kestrel");
    EXPECT_EQ(records[0].tel, "03");
    EXPECT_EQ(records[0].frequency, 8750);
    EXPECT_EQ(records[1].band, "sw");
    EXPECT_EQ(records[1].frequency, 9750);
    EXPECT_EQ(records[1].area, "North");
    EXPECT_EQ(records[2].frequency, 0);
}

TEST(StationText, CleaningKeepsEveryTextOnItsLine) {
    // Control characters are dropped without a blank in their place, so the words around a line
    // break join up.
    EXPECT_EQ(stationfile::CleanValue("  a\r\nb\tc\x7F"), "abc");
    // Commas part the columns of a line, so a name must not bring its own.
    EXPECT_EQ(stationfile::CleanColumn(", , name, more"), "name more");
}

TEST(StationSeed, AFolderWithoutStationListsGetsThoseThatComeWithTheProgram) {
    const std::filesystem::path home = folders::ProgramFolder();
    // The checks below read the seeded lists back through the database, so the test stops here if
    // seeding fails.
    ASSERT_TRUE(SeedStationFiles(home));
    EXPECT_FALSE(SeedStationFiles(home));  // never over the user's own
    CStationDatabase db(nullptr);
    EXPECT_EQ(db.GetFmStations().size(), 4u);
    EXPECT_EQ(db.GetFmStations()[0].frequency, 8750);
    EXPECT_EQ(db.GetAmStations().size(), 3u);
    EXPECT_EQ(db.GetFmTexts().size(), 4u);
    EXPECT_EQ(db.GetAllAreasText(), "All areas");
    EXPECT_EQ(db.GetAreaName(2), "Eastfield=EF");
    std::vector<AreaStation> area;
    EXPECT_EQ(db.FindAreaStations("Southbay", area), 2);
    EXPECT_EQ(db.GetAreaStations().size(), 6u);

    // One list of the user's own: nothing is added.
    const std::filesystem::path other = home / "other";
    std::filesystem::create_directories(other);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // seeding looks for it.
    std::ofstream(other / "AM.INF") << "594, Mine\r\n";
    EXPECT_FALSE(SeedStationFiles(other));
    EXPECT_FALSE(std::filesystem::exists(other / "FM.INF"));
}

}  // namespace
