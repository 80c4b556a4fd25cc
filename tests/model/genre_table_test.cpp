// The genre table over a genre.ini fixture: ranges split at commas and line
// breaks, user genres, lookups both ways, and the program's own default file.
#include "model/genre_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/core/ini_file.h"
#include "platform/core/message_box.h"
#include "tests/model/disc_db_helpers.h"

namespace {

using dbtest::TempDir;

// Each test writes its genre.ini into the fixture's folder first and then builds a table on that
// folder, so what the table answers depends only on the text the test wrote.
class GenreTable : public testing::Test {
protected:
    // Binary mode keeps "\r\n" and a lone "\r" as written. The temporary stream closes at the end
    // of the statement, so the text is in the file before a table is built, and a second call
    // replaces the first text.
    void Write(const std::string& text) {
        std::ofstream(dir / "genre.ini", std::ios::binary) << text;
    }
    std::vector<std::string> Listed(CGenreTable& table) {
        std::vector<std::string> out;
        std::string name;
        // Indexes run from 0 until the table answers -1. The bound of 300 lies above the longest
        // list expected here, 256, and ends the loop if -1 never comes.
        for (int i = 0; i < 300 && table.GetGenreByIndex(i, name) != -1; ++i) {
            out.push_back(name);
        }
        return out;
    }

    TempDir dir;
};

// Ids 20 and 21 are named but lie outside ID_RANGE, so they can be looked up and are not listed.
// The user entries cover a plain one, a name that is also standard (Jazz), an id that is also
// standard (20) and an id with an empty name (210).
constexpr char kFixture[] =
    "[ID3]\r\n"
    "ID_0=Blues\r\nID_1=Classic Rock\r\nID_2=Country\r\n"
    "ID_7=Hip-Hop\r\nID_8=Jazz\r\nID_9=Metal\r\n"
    "ID_20=Alternative\r\nID_21=Ska\r\n"
    "ID_MAX=21\r\n"
    "ID_RANGE=7..9,0..2\r\n"
    "[USER]\r\n"
    "USERID_1=200\r\nUSER_1=Field Recordings\r\n"
    "USERID_2=201\r\nUSER_2=Jazz\r\n"
    "USERID_3=20\r\nUSER_3=Not used\r\n"
    "USERID_4=210\r\nUSER_4=\r\n";

TEST_F(GenreTable, NamesAndIdsBothWays) {
    Write(kFixture);
    CGenreTable table(dir.path());
    std::string name;
    EXPECT_EQ(table.GetGenreName(8, name), 0);
    EXPECT_EQ(name, "Jazz");
    // A standard name wins over the user's own key.
    EXPECT_EQ(table.GetGenreName(20, name), 0);
    EXPECT_EQ(name, "Alternative");
    EXPECT_EQ(table.GetGenreName(200, name), 0);
    EXPECT_EQ(name, "Field Recordings");
    EXPECT_EQ(table.GetGenreName(210, name), -1) << "a user genre without a name";
    EXPECT_EQ(table.GetGenreName(3, name), -1);
    // A failed lookup leaves the name empty, not the "Field Recordings" of the last one that
    // succeeded.
    EXPECT_EQ(name, "");
    EXPECT_EQ(table.GetMaxId(), 21);

    // Ranges in their own order; an index past them: -1.
    EXPECT_EQ(Listed(table), (std::vector<std::string>{"Hip-Hop", "Jazz", "Metal", "Blues",
                                                       "Classic Rock", "Country"}));
    EXPECT_EQ(table.GetGenreByIndex(6, name), -1);
    EXPECT_EQ(table.GetGenreByIndex(-1, name), -1);

    EXPECT_EQ(table.FindGenreId("Metal"), 9);
    EXPECT_EQ(table.FindGenreId("Jazz"), 8) << "the standard genre before the user's";
    EXPECT_EQ(table.FindGenreId("Field Recordings"), 200);
    EXPECT_EQ(table.FindGenreId("jazz"), -1) << "the comparison is exact";
    // USER_4 is empty and has id 210, yet a search for an empty name must not find it.
    EXPECT_EQ(table.FindGenreId(""), -1);
}

TEST_F(GenreTable, RangesSplitAtCommasAndLineBreaks) {
    // The count is how many ids get listed. In ",,0..1,,junk,8..8," the empty pieces and "junk"
    // give nothing, which leaves 0, 1 and 8.
    struct Case {
        const char* range;
        std::size_t count;
    } cases[] = {
        {"0..147", 148},
        {"0..2, 7..9", 6},
        {"7..9\r0..2", 6},  // a lone CR stays inside the value
        {",,0..1,,junk,8..8,", 3},
        {"9..7", 0},                                                       // backwards: no ids
        {"0..2000000000", 256},                                            // an id is one byte
        {"0..0,1..1,2..2,3..3,4..4,5..5,6..6,7..7,8..8,9..9,20..20", 10},  // ten at most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        std::string text = "[ID3]\r\n";
        // Every id from 0 to 255 gets a name, so the range text alone decides the count.
        for (int id = 0; id < 256; ++id) {
            text += "ID_" + std::to_string(id) + "=g" + std::to_string(id) + "\r\n";
        }
        Write(text + "ID_RANGE=" + c.range + "\r\n");
        CGenreTable table(dir.path());
        EXPECT_EQ(Listed(table).size(), c.count);
    }
}

TEST_F(GenreTable, UserGenresAreReadAndWrittenByNumber) {
    Write(kFixture);
    CGenreTable table(dir.path());
    std::string name;
    // User genres are counted from 0 here and from 1 in the file: index 1 reads USERID_2 and
    // USER_2.
    EXPECT_EQ(table.GetUserGenre(1, name), 201);
    EXPECT_EQ(name, "Jazz");
    EXPECT_EQ(table.GetUserGenre(3, name), -1) << "empty name";
    EXPECT_EQ(table.GetUserGenre(6, name), -1);
    EXPECT_EQ(table.SetUserGenre(3, "Lo-Fi"), 0);
    // Naming the empty entry keeps the id it already had in the file.
    EXPECT_EQ(table.GetUserGenre(3, name), 210);
    EXPECT_EQ(name, "Lo-Fi");
    EXPECT_EQ(table.FindGenreId("Lo-Fi"), 210);
    EXPECT_EQ(table.SetUserGenre(6, "none"), -1);
    // Nothing else of the file changes.
    EXPECT_EQ(ini::GetPrivateProfileString("ID3", "ID_RANGE", "", dir / "genre.ini"), "7..9,0..2");
}

TEST_F(GenreTable, TheDefaultFileNamesTheStandardGenresOfTheStringTable) {
    // Genre 0 is string 63000, so string 63147 becomes "genre 147".
    msgbox::SetStringProvider([](UINT id) { return "genre " + std::to_string(id - 63000); });
    ASSERT_TRUE(CGenreTable::SeedDefaultFile(dir.path()));
    // The provider is set for the whole process, so it is taken back before later tests run. The
    // names listed below come from the file.
    msgbox::SetStringProvider({});
    CGenreTable table(dir.path());
    const std::vector<std::string> listed = Listed(table);
    ASSERT_EQ(listed.size(), 148u);
    EXPECT_EQ(listed.front(), "genre 0");
    EXPECT_EQ(listed.back(), "genre 147");
    EXPECT_EQ(table.GetMaxId(), 147);
    EXPECT_EQ(table.SetUserGenre(0, "Mine"), 0);
    // The first user id follows the highest standard one, 147.
    EXPECT_EQ(table.FindGenreId("Mine"), 148);
    // An existing file is the user's: it stays.
    ASSERT_TRUE(CGenreTable::SeedDefaultFile(dir.path()));
    EXPECT_EQ(table.FindGenreId("Mine"), 148);
}

}  // namespace
