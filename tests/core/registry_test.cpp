/*
 * Tests the registry, which keeps a hive as a text file in the hive folder, and the profile calls
 * laid over it. A change reaches the file before the call returns, and Reset drops the copy in
 * memory, so a write, a Reset and a query together exercise the file format. Forked children share
 * that file with the parent: they write at once, die in mid-write or hold the lock, and report by
 * exit code. Other tests plant damaged files and expect them to be set aside while the hive goes
 * on empty. Folder, registry, log sink and rename hook all outlive a test, so the fixture resets
 * them.
 */
#include "platform/core/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <utility>

#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "platform/core/profile.h"
#include "tests/core/read_all.h"

namespace {

namespace fs = std::filesystem;
using reg::Hive;
using reg::Value;

constexpr char kKey[] = "Software\\Corvane Corporation\\Tessaly\\MainBar";

using coretest::ReadAll;

class Registry : public testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // The files go first and the copy in memory after them, so a test inherits a hive from
        // neither place. The error code form reports a failed removal instead of throwing.
        fs::remove_all(folders::HiveFolder(), ec);
        reg::Registry::Instance().Reset();
        // The collected lines let a test demand that damage is reported just once and that
        // ordinary work logs nothing.
        logs::SetSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        // The sink writes into this fixture's m_log, so it must be taken out before the fixture is
        // destroyed.
        logs::SetSink(nullptr);
        folders::SetBeforeRenameHook(nullptr);
        reg::Registry::Instance().Reset();
    }
    static reg::Registry& R() { return reg::Registry::Instance(); }
    static fs::path HiveFile() { return folders::HiveFolder() / "HKEY_CURRENT_USER.hive"; }

    std::vector<std::string> m_log;
};

TEST_F(Registry, ValuesSurviveAReopen) {
    // Texts with every byte the file format must escape, a trail byte that is
    // "\" (in "hyou"), and names that differ from the stored ones only in case.
    struct Case {
        std::string key;
        std::string name;
        Value value;
    } cases[] = {
        {kKey, "Left", Value::Dword(0xFFFFFFFF)},
        {kKey, "Title", Value::String("A \"quoted\" \\ title\r\n\ttab")},
        {kKey, "", Value::String("the key's default value")},
        {kKey, "Empty", Value::String("")},
        {kKey, "Blob", Value::Binary({0x00, 0x0A, 0x5C, 0xFF})},
        {kKey, "NoBytes", Value::Binary({})},
        {"Software\\\x95\x5C\\Sub", "\x95\x5C\x8E\xA6", Value::String("\x95\x5C")},
        {"", "RootValue", Value::Dword(7)},
        {"AppEvents\\Schemes\\Apps\\.Default\\[odd] name=\"x\"", "=", Value::Dword(1)},
    };
    // All the values are written before the first is read back, so each write must also keep what
    // the earlier ones stored.
    for (const auto& c : cases) {
        ASSERT_TRUE(R().SetValue(Hive::CurrentUser, c.key, c.name, c.value)) << c.name;
    }
    ASSERT_TRUE(R().SetValue(Hive::LocalMachine, "SOFTWARE\\HISAGO\\SJJLIGHT", "Path",
                             Value::String("/opt/label")));
    R().Reset();  // as a new start of the program
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = R().QueryValue(Hive::CurrentUser, c.key, c.name);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.value);
    }
    EXPECT_EQ(R().QueryValue(Hive::CurrentUser, "software\\CORVANE corporation\\tessaly\\mainbar",
                             "TITLE"),
              cases[1].value);
    EXPECT_FALSE(R().QueryValue(Hive::CurrentUser, "SOFTWARE\\HISAGO\\SJJLIGHT", "Path"))
        << "hives are apart";
    EXPECT_EQ(R().QueryValue(Hive::LocalMachine, "software\\hisago\\sjjlight", "path")->str,
              "/opt/label");
    EXPECT_TRUE(m_log.empty());
}

TEST_F(Registry, KeysAreCreatedEnumeratedAndDeleted) {
    const std::string root = "Software\\Corvane Corporation\\Tessaly";
    // Creating the deeper key creates SubWindow above it too, as the enumeration below shows.
    ASSERT_TRUE(R().CreateKey(Hive::CurrentUser, root + "\\SubWindow\\Position"));
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, root + "\\Sound", "b", Value::Dword(2)));
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, root + "\\Sound", "a", Value::Dword(1)));
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, root + "\\option", "x", Value::Dword(1)));
    R().Reset();
    EXPECT_TRUE(R().KeyExists(Hive::CurrentUser, root + "\\subwindow\\POSITION"));
    // Subkeys come sorted without regard to case: by plain bytes "option" would stand last, since
    // small letters follow capitals.
    EXPECT_EQ(R().EnumSubkeys(Hive::CurrentUser, root),
              (std::vector<std::string>{"option", "Sound", "SubWindow"}));
    // Values, unlike subkeys, keep the order in which they were set, even through the file: "b"
    // was written before "a".
    EXPECT_EQ(R().EnumValues(Hive::CurrentUser, root + "\\Sound"),
              (std::vector<std::string>{"b", "a"}));

    EXPECT_TRUE(R().DeleteValue(Hive::CurrentUser, root + "\\Sound", "B"));
    // The delete above already took this value under the name "B", so there is nothing left to
    // remove and the result is false.
    EXPECT_FALSE(R().DeleteValue(Hive::CurrentUser, root + "\\Sound", "b"));
    // Deleting a key takes its subkeys with it; Position below it is looked for after the Reset,
    // so the deletion must have reached the file.
    EXPECT_TRUE(R().DeleteKey(Hive::CurrentUser, root + "\\SUBWINDOW"));
    // The empty path names the hive's root, which cannot be deleted.
    EXPECT_FALSE(R().DeleteKey(Hive::CurrentUser, ""));
    R().Reset();
    EXPECT_FALSE(R().KeyExists(Hive::CurrentUser, root + "\\SubWindow\\Position"));
    EXPECT_EQ(R().EnumValues(Hive::CurrentUser, root + "\\Sound"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(R().EnumSubkeys(Hive::CurrentUser, "No\\Such\\Key").empty());
}

TEST_F(Registry, AWriteInterruptedBeforeTheRenameLeavesTheOldFile) {
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, kKey, "Title", Value::String("old")));
    const std::string before = ReadAll(HiveFile());

    pid_t child = fork();
    if (child == 0) {
        // The new file is written and flushed; the process dies before the rename.
        folders::SetBeforeRenameHook([](const fs::path&) { _exit(0); });
        R().SetValue(Hive::CurrentUser, kKey, "Title", Value::String("new"));
        // Reached only if the hook did not run, which the parent tells from the hook's exit code
        // 0. _exit skips the exit handlers and static destructors that the child has copied from
        // the test program.
        _exit(3);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the hook ran";

    // The new contents went to a temporary file, and only the rename would have put them in the
    // hive's place, so the old bytes must be untouched.
    EXPECT_EQ(ReadAll(HiveFile()), before);
    R().Reset();
    EXPECT_EQ(R().QueryValue(Hive::CurrentUser, kKey, "Title")->str, "old");

    // The next write takes the hive's lock and clears what the dead one left.
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, kKey, "Left", Value::Dword(1)));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folders::HiveFolder())) {
        files.push_back(e.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"HKEY_CURRENT_USER.hive", "HKEY_CURRENT_USER.hive.lock"}));
    EXPECT_TRUE(m_log.empty());
}

// Process 2 and index 7 give "P2V7". Children and parent build the names the same way, so the
// parent can look up every value a child wrote.
std::string ValueName(int process, int index) {
    std::string name = "P";
    name.append(std::to_string(process)).append("V").append(std::to_string(index));
    return name;
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    // Each process has read the hive before the others write, so a write
    // that did not re-read under the lock would drop the others' values.
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, kKey, "Start", Value::Dword(0)));
    constexpr int kProcesses = 3;
    constexpr int kValues = 40;
    // The pipe is a starting signal: no byte is written to it, and read returns 0 once every copy
    // of the write end is closed.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t child = fork();
        if (child == 0) {
            // The child's inherited copy of the write end would keep its own read from ever seeing
            // the end of the pipe.
            close(go[1]);
            R().QueryValue(Hive::CurrentUser, kKey, "Start");
            char c;
            if (read(go[0], &c, 1) != 0) {  // the parent closes its end: all start
                _exit(2);
            }
            bool ok = true;
            for (int i = 0; i < kValues; ++i) {
                // SetValue stands to the left of &&, so the remaining values are still written
                // after one has failed.
                ok = R().SetValue(Hive::CurrentUser, kKey, ValueName(p, i),
                                  Value::Dword(static_cast<std::uint32_t>(p * 1000 + i))) &&
                     ok;
            }
            _exit(ok ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    close(go[0]);
    // This releases the waiting children together, so it must come after the last fork and before
    // the waits below, which would otherwise not end.
    close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValues; ++i) {
            // The parent does not call Reset here, so the query itself must notice that the
            // children have replaced the file.
            auto v = R().QueryValue(Hive::CurrentUser, kKey, ValueName(p, i));
            ASSERT_TRUE(v.has_value()) << p << "/" << i;
            // With 40 values per process the numbers cannot overlap: process 2 writes 2000 to
            // 2039. A value stored under the wrong name would show.
            EXPECT_EQ(v->dword, static_cast<std::uint32_t>(p * 1000 + i));
        }
    }
    EXPECT_TRUE(R().QueryValue(Hive::CurrentUser, kKey, "Start").has_value());
}

TEST_F(Registry, ADamagedFileIsKeptAsideAndTheHiveStartsEmpty) {
    const std::string good = "tessaly-hive 1\n[Software]\n\"A\"=dword:00000001\nend\n";
    // Each entry breaks one rule of the form shown in good: the header, the closing end, eight
    // digits for a dword, a closed string, a known escape, hex digits only, nothing after end. The
    // last one needs its length given, because a plain C string would stop at the first zero byte.
    const std::string damaged[] = {
        "garbage\n",
        "tessaly-hive 1\n[Software]\n\"A\"=dword:00000001\n",  // cut: no end
        "tessaly-hive 1\n[Software]\n\"A\"=dword:0000001\nend\n",
        "tessaly-hive 1\n[Software]\n\"A\"=\"unterminated\nend\n",
        "tessaly-hive 1\n[Software]\n\"A\"=\"bad \\q escape\"\nend\n",
        "tessaly-hive 1\n\"A\"=hex:0g\nend\n",
        "tessaly-hive 1\nend\nmore\n",
        std::string("\0\0\0\0", 4),
    };
    // The sound file is read first, to show that the damaged ones fail by their own defects and
    // not by what they share with it.
    ASSERT_TRUE(folders::WriteFileAtomic(HiveFile(), good));
    EXPECT_EQ(R().QueryValue(Hive::CurrentUser, "software", "a")->dword, 1u);
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        std::error_code ec;
        // Without an empty folder the search below could find the copy set aside in an earlier
        // round.
        fs::remove_all(folders::HiveFolder(), ec);
        R().Reset();
        m_log.clear();
        ASSERT_TRUE(folders::WriteFileAtomic(HiveFile(), bytes));
        // The file is read on this first query, which is where the damage is found, logged and the
        // file moved aside.
        EXPECT_FALSE(R().QueryValue(Hive::CurrentUser, "Software", "A").has_value());
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_NE(m_log[0].find("damaged"), std::string::npos) << m_log[0];
        fs::path aside;
        for (const auto& e : fs::directory_iterator(folders::HiveFolder())) {
            if (e.path().filename().string().find(".damaged-") != std::string::npos) {
                aside = e.path();
            }
        }
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(ReadAll(aside), bytes) << "kept as it was";
        // The log line must name the copy, so that a user can find the old settings.
        EXPECT_NE(m_log[0].find(aside.string()), std::string::npos);
        // The program goes on with an empty hive and writes a good file.
        ASSERT_TRUE(R().SetValue(Hive::CurrentUser, "Software", "B", Value::Dword(2)));
        R().Reset();
        EXPECT_EQ(R().QueryValue(Hive::CurrentUser, "Software", "B")->dword, 2u);
    }
}

TEST_F(Registry, EveryDamagedFileIsKeptEvenWithinOneSecond) {
    const std::string first = "first damaged\n";
    const std::string second = "second damaged\n";
    for (const std::string& bytes : {first, second}) {
        ASSERT_TRUE(folders::WriteFileAtomic(HiveFile(), bytes));
        R().Reset();
        // Asking for the subkeys makes the registry read the file and set it aside before the next
        // round writes over it.
        EXPECT_TRUE(R().EnumSubkeys(Hive::CurrentUser, "").empty());
    }
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(folders::HiveFolder())) {
        if (e.path().filename().string().find(".damaged-") != std::string::npos) {
            kept.push_back(ReadAll(e.path()));
        }
    }
    std::sort(kept.begin(), kept.end());
    // The names carry a time in whole seconds, so two copies made within one second need something
    // more to tell them apart, or the second would replace the first.
    EXPECT_EQ(kept, (std::vector<std::string>{first, second}));
    EXPECT_EQ(m_log.size(), 2u);
}

TEST_F(Registry, OnlyTheNewestFiveDamagedCopiesAreKept) {
    fs::create_directories(folders::HiveFolder());
    // The stamp in this name is older than those of the copies made below, so it should be the
    // first to be trimmed.
    const fs::path older = HiveFile().string() + ".damaged-20200101-000000";
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the registry looks at the folder.
    std::ofstream(older) << "from long ago\n";
    std::vector<std::string> written;
    // Eight, most of them within one second: once the oldest of a second
    // are trimmed, a new copy of that second must still count as newest.
    for (int i = 1; i <= 8; ++i) {
        written.push_back("damaged " + std::to_string(i) + "\n");
        ASSERT_TRUE(folders::WriteFileAtomic(HiveFile(), written.back()));
        R().Reset();
        EXPECT_TRUE(R().EnumSubkeys(Hive::CurrentUser, "").empty());
    }
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(folders::HiveFolder())) {
        if (e.path().filename().string().find(".damaged-") != std::string::npos) {
            kept.push_back(ReadAll(e.path()));
        }
    }
    std::sort(kept.begin(), kept.end());
    // Nine copies came into being, the planted one and eight new ones. The five left are "damaged
    // 4" to "damaged 8"; single digits keep the text order equal to the writing order.
    EXPECT_EQ(kept, std::vector<std::string>(written.begin() + 3, written.end()));
}

// A key deep down is written once, not once for every key above it; those
// come back from its line. A key with neither values nor subkeys keeps its
// own line.
TEST_F(Registry, AKeyDeepDownIsWrittenOnceAndTheKeysAboveItComeBack) {
    // The loop builds one path of 300 names, Level0 down to Level299, about 2600 bytes long.
    std::string path = "Level0";
    for (int i = 1; i < 300; ++i) {
        path += "\\Level" + std::to_string(i);
    }
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, path, "Deep", Value::Dword(5)));
    ASSERT_TRUE(R().CreateKey(Hive::CurrentUser, "Software\\Empty"));
    // The limit is about 5400 bytes. A line for each key on the way down would need several
    // hundred thousand.
    EXPECT_LT(ReadAll(HiveFile()).size(), 2 * path.size() + 200);
    R().Reset();
    EXPECT_EQ(R().QueryValue(Hive::CurrentUser, path, "deep")->dword, 5u);
    EXPECT_EQ(R().EnumSubkeys(Hive::CurrentUser, "Level0"), std::vector<std::string>{"Level1"});
    EXPECT_TRUE(R().EnumValues(Hive::CurrentUser, "Level0\\Level1").empty());
    EXPECT_TRUE(R().KeyExists(Hive::CurrentUser, "software\\empty"));
    EXPECT_EQ(R().EnumSubkeys(Hive::CurrentUser, ""),
              (std::vector<std::string>{"Level0", "Software"}));
}

// A write that fails while another writer left a damaged file: the hive is
// read again under the lock the write holds (before, it waited for that lock
// for ever), the damaged file is kept aside and the hive goes on empty.
TEST_F(Registry, AWriteThatFailsOverADamagedFileEndsAndLeavesAnEmptyHive) {
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, "Software", "A", Value::Dword(1)));
    // The work runs in a child so that neither the alarm nor the hook touches the test program
    // itself.
    pid_t child = fork();
    if (child == 0) {
        alarm(20);  // a write that never ends fails the test
        bool once = true;
        folders::SetBeforeRenameHook([&](const fs::path& temporary) {
            // Only the first write is upset: the hive gets damaged text, and with the temporary
            // file gone the rename has nothing to move, so that write fails. Later writes pass
            // through the hook untouched, which the write of "C" needs.
            if (std::exchange(once, false)) {
                std::ofstream(HiveFile(), std::ios::binary | std::ios::trunc) << "damaged\n";
                fs::remove(temporary);
            }
        });
        const bool failed = !R().SetValue(Hive::CurrentUser, "Software", "B", Value::Dword(2));
        // "A" was in memory before the failure. Finding it gone shows that the hive was read again
        // from the damaged file and not kept from the old copy.
        const bool empty = !R().QueryValue(Hive::CurrentUser, "Software", "A").has_value();
        const bool goesOn = R().SetValue(Hive::CurrentUser, "Software", "C", Value::Dword(3));
        _exit(failed && empty && goesOn ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child stopped by the alarm ends by a signal and not by an exit, so WIFEXITED is false for
    // it.
    ASSERT_TRUE(WIFEXITED(status)) << "the write did not end";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent still holds its copy from before the fork; dropping it makes the next query read
    // what the child left.
    R().Reset();
    EXPECT_EQ(R().QueryValue(Hive::CurrentUser, "Software", "C")->dword, 3u);
    bool kept = false;
    for (const auto& e : fs::directory_iterator(folders::HiveFolder())) {
        kept = kept || (e.path().filename().string().find(".damaged-") != std::string::npos &&
                        ReadAll(e.path()) == "damaged\n");
    }
    EXPECT_TRUE(kept);
}

// Writing a value the hive holds already changes nothing, and so does not
// wait for the hive's lock (the settings written back at exit are mostly so).
TEST_F(Registry, AValueSetAsItIsDoesNotWaitForTheLock) {
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, kKey, "Left", Value::Dword(1)));
    pid_t child = fork();
    if (child == 0) {
        alarm(20);  // a write that waits for the lock fails the test
        fs::path lockFile = HiveFile();
        lockFile += ".lock";
        // Opened without O_CREAT: the parent's write above has already made the lock file, and a
        // failure here shows in held.
        const int fd = ::open(lockFile.c_str(), O_RDWR);
        // An flock lock belongs to the open file and not to the process, so a second open of the
        // lock file would have to wait even within this child.
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        // The name differs from the stored one only in case and the number is equal, so this
        // counts as no change and must return true without the lock.
        const bool set = R().SetValue(Hive::CurrentUser, kKey, "LEFT", Value::Dword(1));
        _exit(held && set ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the write waited for the lock";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Registry, ChangesByAnotherProcessAreSeenWithoutAReset) {
    ASSERT_TRUE(R().SetValue(Hive::CurrentUser, kKey, "Left", Value::Dword(1)));
    pid_t child = fork();
    if (child == 0) {
        _exit(R().SetValue(Hive::CurrentUser, kKey, "Left", Value::Dword(2)) ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The parent wrote 1 itself and has not called Reset, so getting 2 means the query compared
    // its copy with the file on disk.
    EXPECT_EQ(R().QueryValue(Hive::CurrentUser, kKey, "Left")->dword, 2u);
}

TEST_F(Registry, ProfileUnderTheProgramsRoot) {
    // Without a root, reads fall back to the caller's default and writes report failure.
    EXPECT_EQ(profile::GetProfileInt("MainBar", "Left", 255), 255) << "no root set yet";
    EXPECT_FALSE(profile::WriteProfileInt("MainBar", "Left", 1));

    profile::SetRoot(profile::kTessalyRoot);
    EXPECT_EQ(profile::GetProfileInt("MainBar", "Left", 255), 255);
    EXPECT_EQ(profile::GetProfileString("PrintApp", "Path", "none"), "none");
    // A negative number must come back with its sign, and 255 as the default on reading tells a
    // missing value from a stored one.
    ASSERT_TRUE(profile::WriteProfileInt("MainBar", "Left", -20));
    ASSERT_TRUE(profile::WriteProfileString("SubWindow\\Position", "Timer", "10,20,30,40"));
    ASSERT_TRUE(profile::WriteProfileBinary("Option", "Bits", {1, 2, 3}));
    R().Reset();
    EXPECT_EQ(profile::GetProfileInt("mainbar", "left", 255), -20);
    EXPECT_EQ(profile::GetProfileString("SubWindow\\Position", "Timer"), "10,20,30,40");
    std::vector<std::uint8_t> bits;
    EXPECT_TRUE(profile::GetProfileBinary("Option", "Bits", bits));
    EXPECT_EQ(bits, (std::vector<std::uint8_t>{1, 2, 3}));
    // The section name is appended to the root as a key path, so a backslash in it makes nested
    // keys.
    EXPECT_TRUE(R().KeyExists(Hive::CurrentUser,
                              "Software\\Corvane Corporation\\Tessaly\\SubWindow\\Position"));
    // A value of another type reads as missing.
    EXPECT_EQ(profile::GetProfileInt("SubWindow\\Position", "Timer", 255), 255);
    EXPECT_EQ(profile::GetProfileString("MainBar", "Left", "d"), "d");
    // The root is not reset by the fixture and would stay set for later tests.
    profile::SetRoot("");
}

}  // namespace
