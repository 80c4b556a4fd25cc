// Label programs started for real: each kind's program is a script that
// records the arguments it was given, so the command lines are checked as
// the program sees them. The save dialog of the export is answered by script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/label_printer_ui.h"
#include "model/disc_database.h"
#include "platform/core/folders.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/gui/file_dialog.h"
#include "tests/core/read_all.h"

namespace {

namespace fs = std::filesystem;
using reg::Hive;

// A program that writes one line per argument into <itself>.args.
void FakeProgram(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // The script writes its list to a temporary name and renames it at the end, so a reader
    // polling for the .args file never sees half a list. The unnamed stream is closed at the end
    // of this statement, before the program can be started.
    std::ofstream(file)
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
           "mv \"$0.args.tmp\" \"$0.args\"\n";
    ::chmod(file.c_str(), 0755);
}

// The arguments the program recorded; waits for it to have run.
std::vector<std::string> Recorded(const fs::path& program) {
    // The suffix is added to the whole name, as the script does with $0: Glintlabel.exe records
    // into Glintlabel.exe.args.
    const fs::path args = program.string() + ".args";
    // If the program never runs, the wait ends after twenty seconds, the file does not open and
    // the result is empty, so the caller's comparison fails instead of the test hanging. A program
    // started without arguments gives an empty result too.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(args) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> lines;
    std::ifstream in(args);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Removed so that a later call for the same program waits for a new run instead of reading the
    // old list.
    fs::remove(args);
    return lines;
}

TEST(LabelPrinting, EachProgramGetsItsArgumentsAndTheExportItsDialog) {
    const fs::path root = folders::ProgramFolder() / "label-printing";
    std::error_code ec;
    // An .args file left by an earlier run would satisfy Recorded at once with stale arguments.
    // The error code keeps a failed removal from throwing.
    fs::remove_all(root, ec);
    const fs::path home = root / "home dir";  // a space: still one argument
    const fs::path jackets = root / "jackets";
    fs::create_directories(home);
    profile::WriteProfileString("MainBar", "AppPath", folders::TextFromPath(home) + "/");
    profile::WriteProfileString("MainBar", "JacketPath", folders::TextFromPath(jackets) + "/");
    auto& r = reg::Registry::Instance();
    auto text = [](const fs::path& p) { return reg::Value::String(folders::TextFromPath(p)); };
    // Each kind is found through a value of its own, and the values differ in what they hold. This
    // one is a folder above Goodies, where the program lies.
    r.SetValue(Hive::LocalMachine, "SOFTWARE\\Corvane Corporation\\Glintmark", "RootPath",
               text(root / "glint"));
    r.SetValue(Hive::LocalMachine, "SOFTWARE\\Corvane Corporation\\Glintmark\\Glintlabel",
               "DefaultTemplateDirectory", text(root / "templates"));
    // This value names the program file itself, not its folder.
    r.SetValue(Hive::CurrentUser, "Software\\Corvane Veld\\TAGRA210", "AppPath",
               text(root / "atelier" / "atelier"));
    // The registered path names A1Lab98.exe, but the program expected to start is TK5Z11.exe in
    // the same folder.
    r.SetValue(Hive::LocalMachine,
               "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\A1Lab98.exe", "",
               text(root / "aone" / "A1Lab98.exe"));
    r.SetValue(Hive::LocalMachine, "SOFTWARE\\HISAGO\\SJJLIGHT", "InstalledDir",
               text(root / "hisago"));
    // The order must match the cases below, since programs[i] is checked against cases[i]: kinds
    // 3, 5, 6 and 7.
    const fs::path programs[] = {root / "glint" / "Goodies" / "Glintlabel.exe",
                                 root / "atelier" / "atelier", root / "aone" / "TK5Z11.exe",
                                 root / "hisago" / "EXE" / "SJSFRM.EXE"};
    for (const fs::path& p : programs) {
        FakeProgram(p);
    }

    CDiscDatabase db;
    const fs::path dbFile = root / "cd.2db";
    ASSERT_EQ(db.Create(dbFile, kDbKindCd), 0);
    ASSERT_EQ(db.Open(dbFile), 0);
    DiscInfo info;
    CopyText(info.titleB, "Disc");
    // Only the file name is stored; the expected picture path is this name under JacketPath. The
    // test never creates the picture, so the argument is expected whether or not the file exists.
    CopyText(info.jacketSam, "cover.bmp");
    const int disc = db.AddDisc(info);
    ASSERT_GE(disc, 0);

    CLabelPrinterUi ui;
    SetLabelPrinterUi(&ui);
    const std::string csv = folders::TextFromPath(home / "MD_Info.csv");
    const std::string picture = folders::TextFromPath(jackets / "cover.bmp");
    const struct {
        int kind;
        std::vector<std::string> args;
    } cases[] = {
        {3,
         {"/p", folders::TextFromPath(root / "templates" / "MiniDisc" / "MD.plm"), "/t",
          folders::TextFromPath(home / "TITLE.INF"), picture}},
        {5, {csv}},
        {6, {csv, picture}},
        {7, {"/C:" + csv, "/B:" + picture}},
    };
    // Written before the printer is constructed, so that the choice is already stored when it
    // starts.
    profile::WriteProfileInt("PrintApp", "SelectApp", 4);  // no such program: the highest wins
    {
        // The block ends the printer's life before the UI pointer is cleared below.
        CLabelPrinter printer;
        EXPECT_EQ(printer.GetSelectedApp(), 7);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].kind);
            printer.SetSelectedApp(cases[i].kind);
            printer.PrintLabel(&db, 0, 0, disc);
            EXPECT_EQ(Recorded(programs[i]), cases[i].args);
        }

        // The export asks where, proposing temp.csv.
        gui::SetFileDialogScript([&](const gui::FileDialogCall&) {
            return std::vector<std::string>{folders::TextFromPath(root / "mine.csv")};
        });
        printer.ExportCsv(&db, 0, 0, disc);
        ASSERT_EQ(gui::FileDialogCalls().size(), 1u);
        // Copied by value, so the checks do not depend on what resetting the script does to the
        // recorded calls.
        const gui::FileDialogCall call = gui::FileDialogCalls()[0];
        gui::SetFileDialogScript(nullptr);
        EXPECT_TRUE(call.save);
        EXPECT_EQ(call.fileName, "temp.csv");
        EXPECT_EQ(call.defaultExt, "csv");
        EXPECT_EQ(call.filter, "CSV FILE (*.csv)|*.csv||");
        // The disc has only a title and a picture: its title comes quoted, then an empty quoted
        // field, then a zero time, and the line ends with a comma.
        EXPECT_EQ(coretest::ReadAll(root / "mine.csv"), "\"Disc\",\"\",000'00\",\n");
    }
    SetLabelPrinterUi(nullptr);
    db.Close();
}

}  // namespace
