// The label printer: which program it chooses from the registry, the title
// file and the CSV it writes for a disc, the command it starts and the
// boxes it shows, through a recording stand-in for the windows.
#include "model/label_printer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "doc_test_support.h"
#include "platform/core/folders.h"
#include "tests/core/read_all.h"

namespace {

using namespace doctest;
using coretest::ReadAll;
using reg::Hive;

// The expected title files are read from the source tree, so the build has to define
// TESSALY_SOURCE_DIR; the tests only read there and write below the test's own folder.
const fs::path kData = fs::path(TESSALY_SOURCE_DIR) / "tests" / "doc" / "data";

// Answers the printer's requests from plain fields that a test sets beforehand. StartProgram
// records the attempt before it returns startWorks, so a failed start is listed too. Program and
// arguments go into one flat list, and a test that starts several programs has to clear it between
// them.
struct RecordingUi : ILabelPrinterUi {
    void ShowStop(const std::string& text) override { boxes.push_back(text); }
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override {
        started.push_back(program);
        started.insert(started.end(), args.begin(), args.end());
        return startWorks;
    }
    bool AskCsvPath(std::string& path) override {
        // An empty csvPath plays the cancelled dialog: the path is still assigned, but the answer
        // is false.
        path = csvPath;
        return !csvPath.empty();
    }
    std::vector<std::string> boxes;
    std::vector<std::string> started;
    bool startWorks = true;
    std::string csvPath;
};

// The member initialisers run before the constructor body, so the paths, the ui and the open
// database exist when the body uses them. The program folders are rebuilt for each test. The
// database file lies under another folder of the root, so clearing programs does not touch it.
class LabelPrinter : public testing::Test {
protected:
    LabelPrinter() {
        UseProgramProfile();
        auto& r = reg::Registry::Instance();
        r.DeleteKey(Hive::LocalMachine, "SOFTWARE");
        r.DeleteKey(Hive::CurrentUser, "Software\\Corvane Veld");
        profile::WriteProfileString("MainBar", "AppPath", folders::TextFromPath(program) + "/");
        profile::WriteProfileString("MainBar", "JacketPath", folders::TextFromPath(jackets) + "/");
        std::error_code ec;
        fs::remove_all(programs, ec);
        // Only the home folder is made. The jackets folder never is, so the picture arguments
        // expected further down are paths to files that do not exist.
        fs::create_directories(program);
        SetLabelPrinterUi(&ui);
    }
    // The body runs before the members are destroyed, so the printer code is rid of the pointer
    // while ui is still alive.
    ~LabelPrinter() override { SetLabelPrinterUi(nullptr); }

    // Puts a program file where the registry of the kind says it is.
    void Install(int kind) {
        auto& r = reg::Registry::Instance();
        auto text = [](const fs::path& p) { return reg::Value::String(folders::TextFromPath(p)); };
        fs::path file;
        // The kinds register themselves differently: one by a root folder, one by the full path of
        // its program, one by the path of another program, one by an install folder. Each branch
        // sets file to the program expected to start. Any number without a case of its own, 4
        // included, would install the last kind.
        switch (kind) {
            case CLabelPrinter::kGlintmark:
                r.SetValue(Hive::LocalMachine, "SOFTWARE\\Corvane Corporation\\Glintmark",
                           "RootPath", text(programs / "glint"));
                r.SetValue(Hive::LocalMachine,
                           "SOFTWARE\\Corvane Corporation\\Glintmark\\Glintlabel",
                           "DefaultTemplateDirectory", text(programs / "templates"));
                file = programs / "glint" / "Goodies" / "Glintlabel.exe";
                break;
            case CLabelPrinter::kStickerAtelier:
                file = programs / "atelier" / "Atelier.exe";
                r.SetValue(Hive::CurrentUser, "Software\\Corvane Veld\\TAGRA210", "AppPath",
                           text(file));
                break;
            case CLabelPrinter::kAOne:
                // The registered path names A1Lab98.exe, while the file created, and later
                // expected in the command, is TK5Z11.exe in the same folder.
                r.SetValue(Hive::LocalMachine,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\A1Lab98.exe",
                           "", text(programs / "aone" / "A1Lab98.exe"));
                file = programs / "aone" / "TK5Z11.exe";
                break;
            default:
                r.SetValue(Hive::LocalMachine, "SOFTWARE\\HISAGO\\SJJLIGHT", "InstalledDir",
                           text(programs / "hisago"));
                file = programs / "hisago" / "EXE" / "SJSFRM.EXE";
                break;
        }
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "program";
    }
    // Each call adds another disc to the same database and returns its index. Track k lasts k
    // minutes, so track 255 has 15300 seconds, which still fits the WORD that holds a length. The
    // default title carries quotes so that the title files cover them.
    int Disc(int tracks, const std::string& title = "Mix \"B\"") {
        std::vector<TrackSpec> specs;
        for (int k = 1; k <= tracks; ++k) {
            specs.push_back({"a" + std::to_string(k), "t" + std::to_string(k), 60 * k});
        }
        return db.AddDisc("A title", title, specs);
    }

    // program and jackets are built from programs, so programs has to stay declared before them.
    fs::path programs = coretest::Root() / "label-programs";
    fs::path program = programs / "home";
    fs::path jackets = programs / "jackets";
    RecordingUi ui;
    TestDb db{"labels.2db"};
};

TEST_F(LabelPrinter, TheTitleFileLaysOutEveryTrackCount) {
    // With this kind alone installed the printer settles on it, and it is the kind whose command
    // takes TITLE.INF. The install has to come before the printer is constructed.
    Install(CLabelPrinter::kGlintmark);
    CLabelPrinter printer;
    for (int n : {8, 15, 25, 45, 150, 255}) {
        SCOPED_TRACE(n);
        const int disc = Disc(n);
        printer.PrintLabel(&db.db, 0, 0, disc);
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(ReadAll(program / "TITLE.INF"),
                  ReadAll(kData / ("title_" + std::to_string(n) + ".inf")));
    }
}

TEST_F(LabelPrinter, TheCsvDoublesQuotesAndKeepsEachTitleOnItsLine) {
    // 16000 seconds are 266 minutes and 40 seconds, more than two digits of minutes can show.
    // 0xFFFF stands for no known length and gives dashes, not 1092 minutes. The carriage return
    // and the line feed each become one space, hence the two spaces in the expected title.
    std::vector<TrackSpec> tracks = {
        {"x", "Say \"hi\"", 16000}, {"x", "two\r\nlines", 0xFFFF}, {"x", "end", 65}};
    DiscKey key;
    const int disc = db.AddDisc(cp932::FromUtf8("題"), "He said \"go\"", tracks);
    ASSERT_EQ(db.db.GetDiscKey(disc, &key), 0);
    key.bytes[2] = 4;  // 4 h 20 min 5 s: 260 minutes, not 260 - 256
    key.bytes[3] = 20;
    key.bytes[4] = 5;
    ASSERT_EQ(db.db.SetDiscKey(disc, &key), 0);
    CLabelPrinter printer;
    ui.csvPath = folders::TextFromPath(program / "out.csv");
    printer.ExportCsv(&db.db, 0, 0, disc);
    EXPECT_EQ(ReadAll(program / "out.csv"),
              "\"He said \"\"go\"\"\",\"\",260'05\",\n"
              "  1,\"Say \"\"hi\"\"\",266'40\",\n"
              "  2,\"two  lines\",--'--\",\n"
              "  3,\"end\",001'05\",\n");
    // Titles A with their mode.
    printer.ExportCsv(&db.db, CLabelPrinter::kNameModeA, 0, disc);
    // Six bytes: a quote, the two bytes of the character in code page 932, a quote, a comma and
    // the quote that opens the next field.
    EXPECT_EQ(ReadAll(program / "out.csv").substr(0, 6), "\"" + cp932::FromUtf8("題") + "\",\"");
    // A file that cannot be written, and a cancelled dialog.
    ui.csvPath = folders::TextFromPath(program / "no" / "such" / "out.csv");
    printer.ExportCsv(&db.db, 0, 0, disc);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"CSV file could not be saved."});
    ui.csvPath.clear();
    printer.ExportCsv(&db.db, 0, 0, disc);
    // The count is still the one box from the failed write, so cancelling shows nothing.
    EXPECT_EQ(ui.boxes.size(), 1u);
}

// A stored kind is kept if it is installed; otherwise the highest installed kind wins, and 3 is
// the answer when there is none. With 5 and 7 installed a stored 6 gives 7, while a stored 5 stays
// 5 even with 6 and 7 present.
TEST_F(LabelPrinter, TheHighestInstalledProgramIsChosenUnlessTheStoredOneIsThere) {
    struct Case {
        std::vector<int> installed;
        int stored;
        int chosen;
    } cases[] = {
        {{}, 7, 3},  {{5, 7}, 6, 7},       {{3, 5, 6}, 4, 6},
        {{5}, 3, 5}, {{3, 5, 6, 7}, 5, 5}, {{3}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", chosen " << c.chosen);
        reg::Registry::Instance().DeleteKey(Hive::LocalMachine, "SOFTWARE");
        reg::Registry::Instance().DeleteKey(Hive::CurrentUser, "Software\\Corvane Veld");
        std::error_code ec;
        fs::remove_all(programs, ec);
        for (int kind : c.installed) {
            Install(kind);
        }
        profile::WriteProfileInt("PrintApp", "SelectApp", c.stored);
        {
            // The inner scope destroys the printer before the profile is read, so a choice written
            // back as late as its destructor is seen as well.
            CLabelPrinter printer;
            EXPECT_EQ(printer.GetSelectedApp(), c.chosen);
            // No case installs kind 4, so it has to be reported as not installed every time.
            for (int kind : {3, 4, 5, 6, 7}) {
                const bool installed =
                    std::find(c.installed.begin(), c.installed.end(), kind) != c.installed.end();
                EXPECT_EQ(printer.IsAppInstalled(kind), installed) << kind;
            }
        }
        EXPECT_EQ(profile::GetProfileInt("PrintApp", "SelectApp", -1), c.chosen);
    }
}

TEST_F(LabelPrinter, EachKindStartsItsProgramWithItsArguments) {
    for (int kind : {3, 5, 6, 7}) {
        Install(kind);
    }
    const int disc = Disc(2);
    ASSERT_EQ(db.db.SetJacketSam(disc, "..\\..\\cover.bmp"), 0);  // only its file name counts
    const std::string csv = folders::TextFromPath(program / "MD_Info.csv");
    const std::string picture = folders::TextFromPath(jackets / "cover.bmp");
    auto path = [](const fs::path& p) { return folders::TextFromPath(p); };
    // Each command is the program followed by its arguments, in the flat form of ui.started. Kind
    // 3 takes a template and the title file, the others the CSV. Kind 5 gets no picture although
    // the disc has one, and kind 7 joins each path to its switch in one argument.
    struct Case {
        int kind;
        std::vector<std::string> command;
    } cases[] = {
        {3,
         {path(programs / "glint" / "Goodies" / "Glintlabel.exe"), "/p",
          path(programs / "templates" / "MiniDisc" / "MD.plm"), "/t", path(program / "TITLE.INF"),
          picture}},
        {5, {path(programs / "atelier" / "Atelier.exe"), csv}},
        {6, {path(programs / "aone" / "TK5Z11.exe"), csv, picture}},
        {7, {path(programs / "hisago" / "EXE" / "SJSFRM.EXE"), "/C:" + csv, "/B:" + picture}},
    };
    CLabelPrinter printer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ui.started.clear();
        printer.SetSelectedApp(c.kind);
        printer.PrintLabel(&db.db, 0, 0, disc);
        EXPECT_EQ(ui.started, c.command);
        EXPECT_TRUE(ui.boxes.empty());
    }
    // csvPath is empty here, so a dialog would have counted as cancelled; the CSV for printing is
    // therefore written without asking.
    EXPECT_TRUE(fs::exists(program / "MD_Info.csv"));
    // Without a picture no picture argument.
    ASSERT_EQ(db.db.SetJacketSam(disc, ""), 0);
    ui.started.clear();
    printer.SetSelectedApp(7);
    printer.PrintLabel(&db.db, 0, 0, disc);
    // What remains is the program and its CSV argument.
    EXPECT_EQ(ui.started.size(), 2u);
}

TEST_F(LabelPrinter, MissingProgramsAndFailedStartsAreReported) {
    const int disc = Disc(1);
    {
        // This printer is made while nothing is installed, the next one after an install, so the
        // two start from different registries.
        CLabelPrinter printer;
        printer.PrintLabel(&db.db, 0, 0, disc);
    }
    Install(CLabelPrinter::kStickerAtelier);
    CLabelPrinter printer;
    printer.SetSelectedApp(CLabelPrinter::kHisago);
    printer.PrintLabel(&db.db, 0, 0, disc);
    printer.SetSelectedApp(4);
    printer.PrintLabel(&db.db, 0, 0, disc);
    printer.SetSelectedApp(CLabelPrinter::kStickerAtelier);
    ui.startWorks = false;
    printer.PrintLabel(&db.db, 0, 0, disc);
    const std::string missing = "The required printing software has not been installed.";
    // In order: nothing installed, a known kind that is missing, the unknown kind 4, and a start
    // that fails. Only the second and the last name the program.
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                            missing, missing + cp932::FromUtf8("（紙あがり上々 MD LIGHT版）"),
                            missing, "Sticker Atelier for MD could not be started up."}));
    // The two entries are the program and its CSV path; the three earlier calls must not have
    // reached StartProgram.
    EXPECT_TRUE(ui.started.size() == 2u);  // the one start that was tried
}

TEST_F(LabelPrinter, TheAOneProgramIsKnownOnlyByItsRegisteredName) {
    reg::Registry::Instance().SetValue(
        Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\A1Lab98.exe",
        "", reg::Value::String("/opt/aone/Other.exe"));
    CLabelPrinter printer;
    // The key is the right one, but its value names Other.exe, so no path is derived from it. Kind
    // 4 gives the same empty answer.
    EXPECT_EQ(printer.GetAppPath(CLabelPrinter::kAOne), "");
    EXPECT_EQ(printer.GetAppPath(4), "");
}

}  // namespace
