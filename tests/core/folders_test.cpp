/*
 * Checks where the program keeps its files, how stored names turn into paths and how a file is
 * replaced on disk. Two tests run tables of strings through the name and text conversions; the
 * other two look at real folders and files. The write test counts directory entries, so the
 * program folder has to be empty when it starts.
 */
#include "platform/core/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/core/test_env.h"
#include "tests/core/read_all.h"

namespace {

namespace fs = std::filesystem;

using coretest::ReadAll;

TEST(Folders, ComeFromTheEnvironmentAndAreCreated) {
    const fs::path& root = coretest::Root();
    struct Case {
        fs::path got;
        fs::path expected;
    } cases[] = {
        {folders::ProgramFolder(), root / "home"},
        {folders::WindowsFolder(), root / "windows"},
        {folders::HiveFolder(), root / "config" / "tessaly"},
        {folders::TempFolder(), root / "tmp" / ("tessaly-" + std::to_string(getuid()))},
    };
    // The getters already ran while the table was built, so calling one has to be enough for its
    // folder to exist.
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
        EXPECT_TRUE(fs::is_directory(c.got)) << c.got;
    }
    struct stat st {};
    ASSERT_EQ(stat(folders::TempFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the lock files' folder is private";
}

TEST(Folders, StoredNamesNeverLeaveTheirFolder) {
    const fs::path dir = "/data/jacket";
    struct Case {
        std::string stored;
        std::string base;
        // UTF-8, while base keeps the code-page bytes; empty when the base is "", "." or "..",
        // which name no file inside the folder.
        fs::path inFolder;
    } cases[] = {
        {"C:\\Program Files\\Tessaly\\Jacket\\disc01.bmp", "disc01.bmp", dir / "disc01.bmp"},
        {"disc02.bmp", "disc02.bmp", dir / "disc02.bmp"},
        {"sub/dir/x.jpg", "x.jpg", dir / "x.jpg"},
        {"C:x.bmp", "x.bmp", dir / "x.bmp"},
        {"..\\..\\..\\etc\\passwd", "passwd", dir / "passwd"},
        {"..", "..", fs::path()},
        {"a\\.", ".", fs::path()},
        {"C:\\", "", fs::path()},
        {"", "", fs::path()},
        // The trail byte of "hyou" is 0x5C, the same byte as "\": not a separator.
        {"\x95\x5C.bmp", "\x95\x5C.bmp", dir / "\xE8\xA1\xA8.bmp"},
        {"old\\\x95\x5C\x8E\xA6.bmp", "\x95\x5C\x8E\xA6.bmp", dir / "\xE8\xA1\xA8\xE7\xA4\xBA.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(folders::BaseName(c.stored), c.base);
        EXPECT_EQ(folders::InFolder(dir, c.stored), c.inFolder);
    }
}

TEST(Folders, PathsAndCodePageTextConvertBothWays) {
    struct Case {
        std::string text;
        fs::path path;
    } cases[] = {
        {"Database/cd.2db", "Database/cd.2db"},
        {"Jacket/\x93\xFA\x96\x7B.bmp", "Jacket/\xE6\x97\xA5\xE6\x9C\xAC.bmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folders::PathFromText(c.text), c.path);
        EXPECT_EQ(folders::TextFromPath(c.path), c.text);
    }
    // The two UTF-8 bytes of the accented letter become a single "?", so text made from a path
    // cannot always be turned back into it.
    EXPECT_EQ(folders::TextFromPath("caf\xC3\xA9.mp3"), "caf?.mp3");
}

TEST(Folders, WriteFileAtomicReplacesWholeAndKeepsTheMode) {
    const fs::path file = folders::ProgramFolder() / "genre.ini";
    ASSERT_TRUE(folders::WriteFileAtomic(file, "first"));
    EXPECT_EQ(ReadAll(file), "first");
    // Set between the two writes, so the second one has to carry over the mode of the file it
    // replaces.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    // The length counts 6 + 1 + 5 bytes; without it the string would end at the zero byte.
    ASSERT_TRUE(folders::WriteFileAtomic(file, std::string("second\0bytes", 12)));
    EXPECT_EQ(ReadAll(file), std::string("second\0bytes", 12));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    // A missing parent folder makes the write fail.
    EXPECT_FALSE(folders::WriteFileAtomic(folders::ProgramFolder() / "missing" / "x", "y"));
}

}  // namespace
