/*
 * Checks reading and editing of INI files by comparing lookups and whole file contents. The
 * fixture tests start from one sample text in the Windows folder, while the later tests build
 * small files in the program folder. Edits are judged by the bytes they leave on disk, so spacing,
 * comments and line endings count as much as values. Lookups go through a store of parsed files,
 * and several tests change, remove or reread a file to show that the store does not give stale
 * answers.
 */
#include "platform/core/ini_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/folders.h"
#include "tests/core/read_all.h"

namespace {

namespace fs = std::filesystem;

// CRLF endings, comments, odd spacing, a line that is no key, code-page
// names and values ("nihon" = "hyou", whose trail byte is "\"), and a second
// section of an existing name, which reads ignore.
const std::string kOriginal =
    "; Windows settings, kept by hand\r\n"
    "[mci]\r\n"
    "cdaudio=mcicda.drv\r\n"
    "  Sequencer = mciseq.drv  \r\n"
    "garbage line without equals\r\n"
    "\r\n"
    "[ID3]\r\n"
    "0=Blues\r\n"
    "; comment inside\r\n"
    "\r\n"
    "[USER]\r\n"
    "\x93\xFA\x96\x7B=\x95\x5C\r\n"
    "quoted=\"  spaced  \"\r\n"
    "[MCI]\r\n"
    "cdaudio=other\r\n";

using coretest::ReadAll;

class Ini : public testing::Test {
protected:
    // Rewrites the sample before each test, as the tests edit, replace or remove it. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        m_file = folders::WindowsFolder() / "win.ini";
        ASSERT_TRUE(folders::WriteFileAtomic(m_file, kOriginal));
    }
    fs::path m_file;
};

TEST_F(Ini, ReadsWithCaseInsensitiveNames) {
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"mci", "cdaudio", "mcicda.drv"},
        {"MCI", "CDAUDIO", "mcicda.drv"},  // the first section of a name counts
        {"Mci", "sequencer", "mciseq.drv"},
        {"id3", "0", "Blues"},
        {"USER", "\x93\xFA\x96\x7B", "\x95\x5C"},
        {"USER", "quoted", "  spaced  "},
        {"mci", "garbage line without equals", "(default)"},
        {"mci", "missing", "(default)"},
        {"nowhere", "cdaudio", "(default)"},
    };
    // Spaces around a key and its value are dropped, and so is the pair of quotes, but the spaces
    // inside the quotes stay. A line without "=" is no key, so looking it up gives the default.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini::GetPrivateProfileString(c.section, c.key, "(default)", m_file), c.expected);
    }
    // A file that does not exist reads like one without the key.
    EXPECT_EQ(ini::GetPrivateProfileString("mci", "cdaudio", "x", m_file.string() + ".none"), "x");
    // The later [MCI] adds no second entry, and names come back in the spelling of the file rather
    // than that of the caller.
    EXPECT_EQ(ini::GetPrivateProfileSections(m_file),
              (std::vector<std::string>{"mci", "ID3", "USER"}));
    EXPECT_EQ(ini::GetPrivateProfileKeys("MCI", m_file),
              (std::vector<std::string>{"cdaudio", "Sequencer"}));
}

TEST_F(Ini, ReadsIntegersAsWindowsDoes) {
    struct Case {
        const char* value;
        int expected;
    } cases[] = {
        {"12", 12}, {"-5", -5}, {"+3", 3}, {"12abc", 12}, {"abc", 0}, {"", 77}, {"0x10", 0},
    };
    // Parsing stops at the first character that is no digit: "12abc" gives 12, and "0x10" gives 0
    // because it ends at the "x". Text without a leading number gives 0, but an empty value gives
    // the default 77, just as a missing key does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(ini::WritePrivateProfileString("Numbers", "n", c.value, m_file));
        EXPECT_EQ(ini::GetPrivateProfileInt("numbers", "N", 77, m_file), c.expected);
    }
    EXPECT_EQ(ini::GetPrivateProfileInt("Numbers", "missing", 255, m_file), 255);
}

// Each edit changes exactly one spot of the file; every other byte stays.
TEST_F(Ini, EditsKeepEveryOtherLineByteForByte) {
    // A new key goes right after the last key of its section, so "1=Classic Rock" lands above the
    // comment in [ID3]. Deleting with an empty key removes the section whole, with its header,
    // comments and blank line.
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> edit;
        std::string before;  // the part of the file that changes...
        std::string after;   // ...and what it becomes
    } cases[] = {
        {"change a value",
         [](const fs::path& f) {
             // The key keeps its indent and spelling from the file; the spaces after the old value
             // go with it.
             return ini::WritePrivateProfileString("MCI", "SEQUENCER", "new.drv", f);
         },
         "  Sequencer = mciseq.drv  \r\n", "  Sequencer = new.drv\r\n"},
        {"new key at the end of its section",
         [](const fs::path& f) {
             return ini::WritePrivateProfileString("id3", "1", "Classic Rock", f);
         },
         "0=Blues\r\n", "0=Blues\r\n1=Classic Rock\r\n"},
        {"new section at the end of the file",
         [](const fs::path& f) {
             // A blank line is put between the old text and the new header.
             return ini::WritePrivateProfileString("mci extensions", "mp3", "mpegvideo", f);
         },
         "cdaudio=other\r\n", "cdaudio=other\r\n\r\n[mci extensions]\r\nmp3=mpegvideo\r\n"},
        {"code-page value",
         [](const fs::path& f) {
             return ini::WritePrivateProfileString("user", "\x93\xFA\x96\x7B",
                                                   "\x83\x5C\x83\x74\x83\x67", f);
         },
         "\x93\xFA\x96\x7B=\x95\x5C\r\n", "\x93\xFA\x96\x7B=\x83\x5C\x83\x74\x83\x67\r\n"},
        {"delete a key",
         [](const fs::path& f) { return ini::DeletePrivateProfileKey("mci", "cdaudio", f); },
         "[mci]\r\ncdaudio=mcicda.drv\r\n", "[mci]\r\n"},
        {"delete a section",
         [](const fs::path& f) { return ini::DeletePrivateProfileKey("ID3", "", f); },
         "[ID3]\r\n0=Blues\r\n; comment inside\r\n\r\n", ""},
        {"a value with a line break stops there",
         [](const fs::path& f) {
             // The value is cut at the first line break, so the rest cannot become a header and
             // key of its own.
             return ini::WritePrivateProfileString("mci", "cdaudio", "x.drv\r\n[evil]\r\nk=v", f);
         },
         "cdaudio=mcicda.drv\r\n", "cdaudio=x.drv\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the sample back, so the cases do not build on each other.
        ASSERT_TRUE(folders::WriteFileAtomic(m_file, kOriginal));
        ASSERT_TRUE(c.edit(m_file));
        std::string expected = kOriginal;
        // Finds the first match, so a case's "before" text must first occur at the spot it means.
        // The check below also guards the replace, which throws when given npos.
        std::size_t at = expected.find(c.before);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, c.before.size(), c.after);
        EXPECT_EQ(ReadAll(m_file), expected);
    }
}

TEST_F(Ini, NamesThatCannotStandOnALineAreRefused) {
    // Written out, these would read back as something else: "]" ends a header early, "=" splits
    // the key too soon, a line break starts a new line, a leading "[" looks like a header and a
    // leading space is trimmed on reading.
    const char* bad[][2] = {{"", "k"},    {"s", ""},      {"a]b", "k"}, {"s", "k=v"},
                            {"s\n", "k"}, {"s", "k\r\n"}, {"s", "[k"},  {"s", " k"}};
    for (const auto& b : bad) {
        EXPECT_FALSE(ini::WritePrivateProfileString(b[0], b[1], "v", m_file))
            << b[0] << "/" << b[1];
    }
    EXPECT_EQ(ReadAll(m_file), kOriginal);
}

// A file is parsed once while its bytes stay; every lookup still sees the
// file as it is now.
TEST_F(Ini, EachLookupSeesTheFileAsItIsNow) {
    const auto get = [](const fs::path& f) {
        return ini::GetPrivateProfileString("mci", "cdaudio", "(default)", f);
    };
    ASSERT_EQ(get(m_file), "mcicda.drv");
    // Changed behind the program's back, to bytes of the same length.
    std::string changed = kOriginal;
    // Six letters for six, so the file size gives no hint of the change.
    changed.replace(changed.find("mcicda"), 6, "mcixda");
    ASSERT_TRUE(folders::WriteFileAtomic(m_file, changed));
    EXPECT_EQ(get(m_file), "mcixda.drv");
    // Another file of the same bytes reads alike; each keeps its own.
    const fs::path other = folders::WindowsFolder() / "other.ini";
    // Both files have now held the same bytes, and the sample then goes back to its first text; an
    // answer stored for one must not serve the other.
    ASSERT_TRUE(folders::WriteFileAtomic(other, changed));
    ASSERT_TRUE(folders::WriteFileAtomic(m_file, kOriginal));
    EXPECT_EQ(get(other), "mcixda.drv");
    EXPECT_EQ(get(m_file), "mcicda.drv");
    // An earlier parse must not answer for a file that is gone.
    fs::remove(m_file);
    EXPECT_EQ(get(m_file), "(default)");
}

// Edit after edit on one file, each read back at once and again from a
// fresh parse: a key above the first header, a section repeated in other
// case, a section without keys and no final line break.
TEST(IniEdits, OneAfterAnotherEachSeesTheLast) {
    const fs::path file = folders::ProgramFolder() / "steps.ini";
    ASSERT_TRUE(folders::WriteFileAtomic(file, "k=above\n[A]\nx=1\n[B]\n[a]\ny=2"));
    // Unlike the table of single edits, these steps build on each other, so their order matters.
    // Adding [C] first ends the open line "y=2", then adds a blank line, with "\n" as in the rest
    // of the file. Once x is deleted, [A] has no keys, so the last step puts x right below its
    // header.
    struct Step {
        const char* what;
        std::function<bool()> edit;
        // The whole text expected after the step, not just the changed part.
        const char* file;
    } steps[] = {
        {"a key in a section without keys",
         [&] { return ini::WritePrivateProfileString("B", "z", "3", file); },
         "k=above\n[A]\nx=1\n[B]\nz=3\n[a]\ny=2"},
        {"a value changed", [&] { return ini::WritePrivateProfileString("a", "X", "10", file); },
         "k=above\n[A]\nx=10\n[B]\nz=3\n[a]\ny=2"},
        {"a section at the end",
         [&] { return ini::WritePrivateProfileString("C", "w", "4", file); },
         "k=above\n[A]\nx=10\n[B]\nz=3\n[a]\ny=2\n\n[C]\nw=4\n"},
        {"a key deleted", [&] { return ini::DeletePrivateProfileKey("A", "x", file); },
         "k=above\n[A]\n[B]\nz=3\n[a]\ny=2\n\n[C]\nw=4\n"},
        {"a section deleted", [&] { return ini::DeletePrivateProfileKey("b", "", file); },
         "k=above\n[A]\n[a]\ny=2\n\n[C]\nw=4\n"},
        {"a key after the header",
         [&] { return ini::WritePrivateProfileString("A", "x", "5", file); },
         "k=above\n[A]\nx=5\n[a]\ny=2\n\n[C]\nw=4\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.edit());
        EXPECT_EQ(ReadAll(file), step.file);
        const auto lookups = [&] {
            std::vector<std::string> seen = ini::GetPrivateProfileSections(file);
            // Loops over a copy, because the push_back below may move the elements of seen while
            // the loop runs.
            for (const std::string& section : std::vector<std::string>(seen)) {
                for (const std::string& key : ini::GetPrivateProfileKeys(section, file)) {
                    seen.push_back(section + "/" + key + "=" +
                                   ini::GetPrivateProfileString(section, key, "-", file));
                }
            }
            // The listing above goes by section names, so the key above the first header is asked
            // for separately; its answer has to be the same in both passes.
            seen.push_back(ini::GetPrivateProfileString("", "k", "(above)", file));
            return seen;
        };
        // Taken before the parsed files are forgotten, so it shows the state the edit left in
        // memory; the second pass has to parse the file again and must agree.
        const std::vector<std::string> now = lookups();
        ini::ForgetParsedFiles();
        EXPECT_EQ(now, lookups());
    }
    // [B] was deleted, and the second [a] counts as a repeat of [A], so its y stays in the file
    // but cannot be reached.
    EXPECT_EQ(ini::GetPrivateProfileSections(file), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(ini::GetPrivateProfileString("a", "y", "(first [A] only)", file), "(first [A] only)");
}

TEST(IniNew, FilesWithoutCarriageReturnsOrFinalLineBreak) {
    const fs::path file = folders::ProgramFolder() / "genre.ini";
    ASSERT_TRUE(folders::WriteFileAtomic(file, "[ID3]\n0=Blues"));
    // The missing final line break is added before the new key, and the new line ends in "\n" like
    // the others.
    ASSERT_TRUE(ini::WritePrivateProfileString("ID3", "1", "Classic Rock", file));
    EXPECT_EQ(ReadAll(file), "[ID3]\n0=Blues\n1=Classic Rock\n");

    const fs::path fresh = folders::ProgramFolder() / "new.ini";
    // The file does not exist yet: the write creates it with CRLF endings and no blank line above
    // the first header.
    ASSERT_TRUE(ini::WritePrivateProfileString("USER", "0", "Mine", fresh));
    EXPECT_EQ(ReadAll(fresh), "[USER]\r\n0=Mine\r\n");
}

}  // namespace
