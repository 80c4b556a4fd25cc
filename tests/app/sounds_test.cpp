// What the program changes outside itself: the event sounds (export with its
// rotation, silencing, giving back), the INI backups and the MP3 alias lines
// in System.ini and Win.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/orvalis_app.h"
#include "platform/core/folders.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "tests/core/read_all.h"

namespace {

namespace fs = std::filesystem;
using coretest::ReadAll;
using reg::Hive;

// Runs the application's sound and INI routines on a registry and folders that the fixture clears
// before each test, then reads back what they left there. Sounds travel between two places: the
// event keys under AppEvents, and the "Sound" profile section, which holds a saved path and a flag
// per event while a sound is muted. That section also holds the backup rotation number and the
// decision about the MP3 alias, so tests set those entries first to choose a starting state. The
// order of this list matters, because Scheme fills it from the front.
const std::vector<std::string> kEvents = {".Default",          "AppGPFault", "Close",
                                          "MailBeep",          "Maximize",   "MenuCommand",
                                          "MenuPopup",         "Minimize",   "Open",
                                          "RestoreDown",       "RestoreUp",  "SystemAsterisk",
                                          "SystemExclamation", "SystemHand", "SystemQuestion",
                                          "SystemStart"};

// The sound path is the unnamed value of this .Current key, which is why the callers pass "" as
// the value name.
std::string Key(const std::string& event) {
    return "AppEvents\\Schemes\\Apps\\.Default\\" + event + "\\.Current";
}

std::string Sound(const std::string& event) {
    auto v = reg::Registry::Instance().QueryValue(Hive::CurrentUser, Key(event), "");
    return v ? v->str : "<none>";
}

// Binary mode keeps each \r\n as written, so whole files can be compared byte for byte. The
// temporary stream closes at the end of the statement, before the program opens the file.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

class Sounds : public testing::Test {
protected:
    // The folders and the app are members with initialisers, so they already exist when this body
    // runs. Registry keys and files left by an earlier test are removed here.
    Sounds() {
        auto& r = reg::Registry::Instance();
        r.DeleteKey(Hive::CurrentUser, "AppEvents");
        r.DeleteKey(Hive::CurrentUser, "Software");
        std::error_code ec;
        for (const fs::path& folder : {program, windows}) {
            fs::remove_all(folder, ec);
            fs::create_directories(folder);
        }
        // The path ends in a slash, as the program's files are expected directly inside this
        // folder.
        app.m_appPath = folders::TextFromPath(program) + "/";
    }
    // Sounds for the events, the one without a path left without a value.
    void Scheme(std::size_t count) {
        // Scheme(12) gives sounds to .Default through SystemAsterisk and leaves the last four
        // events without one.
        for (std::size_t i = 0; i < kEvents.size(); ++i) {
            if (i < count) {
                reg::Registry::Instance().SetValue(
                    Hive::CurrentUser, Key(kEvents[i]), "",
                    reg::Value::String("C:\\Media\\" + kEvents[i] + ".wav"));
            } else {
                // The key has to exist without a value. Deleting the value matters on a second
                // call, when an earlier scheme may have set it.
                reg::Registry::Instance().CreateKey(Hive::CurrentUser, Key(kEvents[i]));
                reg::Registry::Instance().DeleteValue(Hive::CurrentUser, Key(kEvents[i]), "");
            }
        }
    }
    // The default of -7 is a value no test stores, so a missing entry can be told from a stored 0
    // or 1.
    int Int(const char* name, int def = -7) { return profile::GetProfileInt("Sound", name, def); }

    fs::path program = folders::ProgramFolder() / "sounds-program";
    fs::path windows = folders::WindowsFolder();
    COrvalisApp app;
};

TEST_F(Sounds, TheExportMatchesItsGoldenFileAndRotatesOverFourRuns) {
    Scheme(kEvents.size());
    auto& r = reg::Registry::Instance();
    // Backslashes, blanks and quotes in one path make the golden file cover how such characters
    // are written in the export.
    r.SetValue(Hive::CurrentUser, Key("Open"), "",
               reg::Value::String("C:\\Program Files\\Sounds\\open \"new\".wav"));
    r.DeleteValue(Hive::CurrentUser, Key("MenuPopup"), "");  // left out
    r.DeleteKey(Hive::CurrentUser, Key("RestoreUp"));        // left out
    app.BackupSoundScheme();
    // With no rotation number stored, the first export goes to reg0.reg and the number becomes 1.
    // Fourteen of the sixteen sounds are left, enough to move the rotation on.
    EXPECT_EQ(ReadAll(program / "reg0.reg"),
              ReadAll(fs::path(TESSALY_TEST_DATA) / "sound_scheme.reg"));
    EXPECT_EQ(Int("regbkup"), 1);
    // Runs 2, 3 and 4 write reg1.reg, reg2.reg and reg3.reg. The number then returns to 1 and not
    // 0, so reg0.reg keeps the first export.
    for (int run : {2, 3, 4}) {
        SCOPED_TRACE(run);
        app.BackupSoundScheme();
        EXPECT_TRUE(fs::exists(program / ("reg" + std::to_string(run - 1) + ".reg")));
    }
    EXPECT_EQ(Int("regbkup"), 1) << "after reg3.reg the rotation starts again at 1";

    // A scheme of twelve sounds or fewer is exported, but the rotation stays.
    Scheme(12);
    // An earlier run already made reg1.reg. Only after removing it does its existence show that
    // this export wrote it.
    fs::remove(program / "reg1.reg");
    app.BackupSoundScheme();
    EXPECT_TRUE(fs::exists(program / "reg1.reg"));
    EXPECT_EQ(Int("regbkup"), 1);
}

TEST_F(Sounds, IniBackupsAreNumberedByTheRotation) {
    WriteText(windows / "System.ini", "[mci]\r\n");
    WriteText(windows / "Win.ini", "first\r\n");
    // Number 0 is the first backup: it yields both Win0.ini and Win1.ini, and the copy of
    // System.ini.
    profile::WriteProfileInt("Sound", "regbkup", 0);
    app.BackupIniFiles();
    EXPECT_EQ(ReadAll(program / "Win0.ini"), "first\r\n");
    EXPECT_EQ(ReadAll(program / "Win1.ini"), "first\r\n");
    EXPECT_EQ(ReadAll(program / "System.ini"), "[mci]\r\n");
    WriteText(windows / "Win.ini", "second\r\n");
    WriteText(windows / "System.ini", "changed\r\n");
    // With number 3 only Win3.ini takes the new text; Win0.ini and System.ini already exist and
    // keep the first state.
    profile::WriteProfileInt("Sound", "regbkup", 3);
    app.BackupIniFiles();
    EXPECT_EQ(ReadAll(program / "Win0.ini"), "first\r\n") << "the first copy is never replaced";
    EXPECT_EQ(ReadAll(program / "System.ini"), "[mci]\r\n");
    EXPECT_EQ(ReadAll(program / "Win3.ini"), "second\r\n");
    // Without a Win.ini nothing is copied.
    fs::remove(windows / "Win.ini");
    // Number 2 has not been used in this test, so a Win2.ini could only come from the next call.
    profile::WriteProfileInt("Sound", "regbkup", 2);
    app.BackupIniFiles();
    EXPECT_FALSE(fs::exists(program / "Win2.ini"));
}

TEST_F(Sounds, SilencedSoundsComeBackAtExitAlsoAfterACrashAndTheSwitchTurnedOff) {
    Scheme(kEvents.size());
    // The sibling program handles Close: untouched while our own flag is missing.
    reg::Registry::Instance().SetValue(Hive::CurrentUser,
                                       "Software\\Corvane Corporation\\Halvard\\Sound",
                                       "Close_Flag", reg::Value::Dword(0));
    app.MuteSystemSounds();
    EXPECT_EQ(Sound("Close"), "C:\\Media\\Close.wav");
    EXPECT_EQ(Sound("MailBeep"), "<none>");
    // Muting deletes the event's value and keeps what is needed to undo it: the path under the
    // event's name and a flag of 1.
    EXPECT_EQ(Int("MailBeep_Flag"), 1);
    EXPECT_EQ(profile::GetProfileString("Sound", "MailBeep"), "C:\\Media\\MailBeep.wav");
    EXPECT_EQ(Int("Close_Flag"), -7);

    // The run ends without its exit; the user turns the switch off (Insert)
    // at the next start, which mutes nothing, and that run's exit restores.
    profile::WriteProfileInt("Sound", "Switch", 0);
    // A second app object stands for the next start. It knows of the muted sounds only through the
    // profile, as the first one never ran its exit.
    COrvalisApp next;
    next.m_appPath = app.m_appPath;
    EXPECT_EQ(next.ExitInstance(), 0);
    for (const std::string& event : kEvents) {
        SCOPED_TRACE(event);
        EXPECT_EQ(Sound(event), "C:\\Media\\" + event + ".wav");
        // The default is 0 here because Close was not muted and has no flag entry at all.
        EXPECT_EQ(Int((event + "_Flag").c_str(), 0), 0);
    }
    EXPECT_EQ(profile::GetProfileString("Sound", "MailBeep"), "");
}

TEST_F(Sounds, AFailedRestoreKeepsTheSoundForTheNextExit) {
    Scheme(kEvents.size());
    app.MuteSystemSounds();
    // Without its key the event cannot get its sound back, so flag and path must outlast this
    // restore for the later one to use.
    reg::Registry::Instance().DeleteKey(Hive::CurrentUser, Key("Open"));
    app.RestoreSystemSounds();
    EXPECT_EQ(Int("Open_Flag"), 1);
    EXPECT_EQ(profile::GetProfileString("Sound", "Open"), "C:\\Media\\Open.wav");
    reg::Registry::Instance().CreateKey(Hive::CurrentUser, Key("Open"));
    app.RestoreSystemSounds();
    EXPECT_EQ(Sound("Open"), "C:\\Media\\Open.wav");
}

TEST_F(Sounds, ASoundTheUserSetWhileTheProgramRanIsKept) {
    Scheme(kEvents.size());
    app.MuteSystemSounds();
    auto& r = reg::Registry::Instance();
    r.SetValue(Hive::CurrentUser, Key("Open"), "", reg::Value::String("C:\\Mine\\open.wav"));
    // An empty string is still a value the user set, so the restore must not take it for a muted
    // event.
    r.SetValue(Hive::CurrentUser, Key("Close"), "", reg::Value::String(""));  // "(None)"
    app.RestoreSystemSounds();
    EXPECT_EQ(Sound("Open"), "C:\\Mine\\open.wav");
    EXPECT_EQ(Sound("Close"), "");
    EXPECT_EQ(Sound("MailBeep"), "C:\\Media\\MailBeep.wav");
    for (const char* event : {"Open", "Close", "MailBeep"}) {
        SCOPED_TRACE(event);
        // The flag must be stored as 0 even where the user's sound was kept, or a later exit would
        // still treat the event as muted.
        EXPECT_EQ(Int((std::string(event) + "_Flag").c_str()), 0);
        EXPECT_EQ(profile::GetProfileString("Sound", event), "");
    }
}

TEST_F(Sounds, TheAliasGoesIntoSystemIniOnceAndOnlyUnderMci) {
    // decided is the INI_FILE number expected afterwards: 2 when the alias line was added, 1 when
    // MP3 already maps to an mciqtz driver, and 255 when there is no [mci] section to add it to.
    struct Case {
        const char* name;
        std::string system;
        std::string win;
        int decided;
        std::string systemAfter;
    } cases[] = {
        {"an [mci] section", "[boot]\r\nx=1\r\n[MCI]\r\ncdaudio=mcicda.drv\r\n[mci]\r\n",
         "[mci extensions]\r\n", 2,
         "[boot]\r\nx=1\r\n[MCI]\r\nTessalyMPEG3=mciqtz.drv\r\ncdaudio=mcicda.drv\r\n[mci]\r\n"},
        {"no [mci] section", "[boot]\r\nmci=x\r\n", "", 255, "[boot]\r\nmci=x\r\n"},
        {"the system plays MP3", "[mci]\r\nmpegvideo=MCIQTZ.drv\r\n",
         "[mci extensions]\r\nmp3=MPEGVideo\r\n", 1, "[mci]\r\nmpegvideo=MCIQTZ.drv\r\n"},
        {"MP3 mapped elsewhere", "[mci]\r\nMPEGVideo=mciqtz.drv\r\n",
         "[mci extensions]\r\nmp3=Other\r\n", 2,
         "[mci]\r\nTessalyMPEG3=mciqtz.drv\r\nMPEGVideo=mciqtz.drv\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the undecided 255, since a decision left by the previous case would keep the
        // program from looking at the new files.
        profile::WriteProfileInt("Sound", "INI_FILE", 255);
        WriteText(windows / "System.ini", c.system);
        WriteText(windows / "Win.ini", c.win);
        app.RegisterMp3MciDriver();
        EXPECT_EQ(Int("INI_FILE"), c.decided);
        EXPECT_EQ(ReadAll(windows / "System.ini"), c.systemAfter);
        // Decided once: a second start leaves the file alone.
        app.RegisterMp3MciDriver();
        EXPECT_EQ(ReadAll(windows / "System.ini"), c.systemAfter);
    }
}

TEST_F(Sounds, TheExtensionLineComesAndGoesAndOtherChangesToWinIniStay) {
    // 2 is the decision that the alias exists in System.ini, which the extension line needs.
    profile::WriteProfileInt("Sound", "INI_FILE", 2);
    WriteText(windows / "Win.ini", "[windows]\r\nload=\r\n[mci extensions]\r\nwav=waveaudio\r\n");
    app.RegisterMp3Extension();
    app.RegisterMp3Extension();  // once only
    EXPECT_EQ(ReadAll(windows / "Win.ini"),
              "[windows]\r\nload=\r\n[mci extensions]\r\nmp3=TessalyMPEG3\r\nwav=waveaudio\r\n");
    // Another program writes its own line while the program runs.
    WriteText(windows / "Win.ini", ReadAll(windows / "Win.ini") + "[other]\r\nkept=1\r\n");
    // Only the program's own line is taken out. Putting back an old copy of the file would lose
    // the [other] section.
    app.RestoreWinIni();
    EXPECT_EQ(ReadAll(windows / "Win.ini"),
              "[windows]\r\nload=\r\n[mci extensions]\r\nwav=waveaudio\r\n[other]\r\nkept=1\r\n");
    // Without the alias decided nothing is added.
    profile::WriteProfileInt("Sound", "INI_FILE", 1);
    app.RegisterMp3Extension();
    EXPECT_EQ(ReadAll(windows / "Win.ini").find("mp3="), std::string::npos);
}

}  // namespace
