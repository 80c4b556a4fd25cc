/*
 * Hands a disc's titles, track times and picture to one of four external label programs, or saves
 * them as CSV. The constructor locates the programs and picks one; the destructor stores the
 * choice. Each print or export first calls Prepare, which sets the database, name mode, disc and
 * picture that the title, count, file and command methods read afterwards. Printing then writes
 * the input file for the chosen program and starts it, in that order, because the command line
 * names that file. Failures are shown to the user and not returned.
 */
#include "model/label_printer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <system_error>

#include "model/disc_database.h"
#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "platform/core/message_box.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSection[] = "PrintApp";
constexpr char kEntry[] = "SelectApp";
// The order here is the slot order: m_paths and the program names in PrintLabel are indexed by the
// same position, so all three must change together.
constexpr int kKinds[] = {CLabelPrinter::kGlintmark, CLabelPrinter::kStickerAtelier,
                          CLabelPrinter::kAOne, CLabelPrinter::kHisago};
constexpr int kMaxTracks = 255;

// Not owned. While it is null, messages go to a plain message box, but no program can be started
// and no CSV path asked for.
ILabelPrinterUi* g_ui = nullptr;

void ShowStop(const std::string& text) {
    if (g_ui != nullptr) {
        g_ui->ShowStop(text);
    } else {
        msgbox::Show(text, {}, msgbox::MB_OK | msgbox::MB_ICONSTOP);
    }
}

// The slot of a kind in the location table; -1 for a kind without a program.
int Slot(int kind) {
    const auto* it = std::find(std::begin(kKinds), std::end(kKinds), kind);
    return it != std::end(kKinds) ? static_cast<int>(it - std::begin(kKinds)) : -1;
}

// A missing value and a value of another type both give an empty string, which the callers treat
// as not installed.
std::string ReadString(reg::Hive hive, const std::string& key, const std::string& name) {
    auto value = reg::Registry::Instance().QueryValue(hive, key, name);
    return value && value->type == reg::Value::Type::String ? value->str : std::string();
}

// A stored folder with the parts of a program path below it.
std::string Below(std::string folder, std::initializer_list<const char*> parts) {
    // A setting made only of separators ends up empty and so gives no path, instead of a program
    // path built from the root.
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    if (folder.empty()) {
        return {};
    }
    fs::path path = folders::PathFromText(folder);
    for (const char* part : parts) {
        path /= part;
    }
    return folders::TextFromPath(path);
}

fs::path FolderSetting(const char* entry, const fs::path& fallback) {
    const std::string value = profile::GetProfileString("MainBar", entry);
    return value.empty() ? fallback : folders::PathFromText(value);
}

// A title is one line of the files written: its line breaks become spaces.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Doubles each quote inside a field; the enclosing quotes come from the callers' formats. Going
// byte by byte is sound for code page 932, where the second byte of a character is never a quote.
std::string CsvQuoted(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out;
}

// The first pass only measures, the second writes. The terminating null lands on the string's own
// terminator, hence size() + 1. Arguments go through C varargs, so strings must be passed as
// c_str().
template <class... Args>
std::string Format(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}

// The title file's text blocks: where each kind goes and how it looks.
struct Layout {
    double x;
    double y;
    double size;
};
constexpr Layout kLayout[16] = {
    {16.5, 5.0, 4},  {16.5, 6.0, 4},  {16.5, 8.0, 4},   {58.5, 5.0, 4},
    {58.5, 6.0, 4},  {58.5, 8.0, 4},  {58.5, 8.0, 4},   {19.6, 64.0, 5},
    {19.6, 62.0, 5}, {19.6, 66.0, 5}, {19.6, 65.0, 4},  {54.6, 65.0, 4},
    {110.0, 1.0, 4}, {160.0, 1.0, 4}, {26.0, 117.3, 5}, {26.0, 125.6, 5},
};

// The distance of a row from the top of its column. Later columns subtract the tracks before them
// so that their first row lines up with the others: in kind 6 track 21 gives (21 - 20) * 2 = 2,
// the same as track 1 in kind 2.
double RowOffset(int kind, int track) {
    switch (kind) {
        case 1:
        case 4:
        case 9:
            return track * 4;
        case 2:
        case 5:
        case 10:
            return track * 2;
        case 6:
        case 11:
            return (track - 20) * 2;
        case 12:
            return (track - 40) * 2;
        case 13:
            return (track - 147) * 2;
        default:
            return 0;
    }
}

// These are the kinds that WriteTitleFile uses for the disc title; track rows come out italic.
bool IsBold(int kind) {
    return kind == 0 || kind == 3 || kind == 7 || kind == 8 || kind == 14 || kind == 15;
}

}  // namespace

void SetLabelPrinterUi(ILabelPrinterUi* ui) {
    g_ui = ui;
}

CLabelPrinter::CLabelPrinter() {
    using reg::Hive;
    const std::string glintmark = "SOFTWARE\\Corvane Corporation\\Glintmark";
    m_paths[0] =
        Below(ReadString(Hive::LocalMachine, glintmark, "RootPath"), {"Goodies", "Glintlabel.exe"});
    m_templateFolder =
        ReadString(Hive::LocalMachine, glintmark + "\\Glintlabel", "DefaultTemplateDirectory");
    m_paths[1] = ReadString(Hive::CurrentUser, "Software\\Corvane Veld\\TAGRA210", "AppPath");
    std::string aOne =
        ReadString(Hive::LocalMachine,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\A1Lab98.exe", "");
    // The registered path names a different executable in the same folder, so the 11 characters of
    // its name are exchanged. If the name is not found, the path stays empty and the program
    // counts as not installed.
    const std::size_t at = aOne.find("A1Lab98.exe");
    m_paths[2] = at != std::string::npos ? aOne.replace(at, 11, "TK5Z11.exe") : std::string();
    m_paths[3] = Below(ReadString(Hive::LocalMachine, "SOFTWARE\\HISAGO\\SJJLIGHT", "InstalledDir"),
                       {"EXE", "SJSFRM.EXE"});

    m_programFolder = FolderSetting("AppPath", folders::ProgramFolder());
    m_jacketFolder = FolderSetting("JacketPath", m_programFolder / "Jacket");
    m_titleFile = m_programFolder / "TITLE.INF";

    // A stored choice holds only while its program is still there; otherwise a new one is picked
    // below.
    const int stored = profile::GetProfileInt(kSection, kEntry, kGlintmark);
    if (Slot(stored) >= 0 && IsAppInstalled(stored)) {
        m_kind = stored;
        return;
    }
    m_kind = kGlintmark;
    // The loop does not stop at the first hit, so the last installed kind wins. With none
    // installed, kGlintmark stays.
    for (int kind = kGlintmark; kind <= kHisago; ++kind) {
        if (IsAppInstalled(kind)) {
            m_kind = kind;
        }
    }
}

CLabelPrinter::~CLabelPrinter() {
    profile::WriteProfileInt(kSection, kEntry, m_kind);
}

std::string CLabelPrinter::GetAppPath(int kind) const {
    const int slot = Slot(kind);
    return slot >= 0 ? m_paths[slot] : std::string();
}

// Looks at the disk on each call, so a program removed while the object lives is noticed before
// printing.
bool CLabelPrinter::IsAppInstalled(int kind) const {
    const std::string path = GetAppPath(kind);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(folders::PathFromText(path), ec);
}

// Must run before the title, count, file and command methods, which read what it sets. The picture
// path is cleared first so that a disc without a picture does not inherit the previous one's.
void CLabelPrinter::Prepare(CDiscDatabase* database, int nameMode, int disc) {
    m_database = database;
    m_nameMode = nameMode;
    m_disc = disc;
    m_jacketPath.clear();
    std::string name;
    if (m_database != nullptr && m_database->GetJacketSam(disc, name) == 0 && !name.empty()) {
        // The stored name is only ever a file of the jacket folder.
        m_jacketPath = folders::InFolder(m_jacketFolder, name);
    }
}

// Without a database both titles stay empty, and so does the result. Any mode other than
// kNameModeA takes the second title.
std::string CLabelPrinter::DiscTitle() const {
    std::string a, b;
    if (m_database != nullptr) {
        m_database->GetDiscTitles(m_disc, a, b);
    }
    return OneLine(m_nameMode == kNameModeA ? a : b);
}

std::string CLabelPrinter::TrackTitle(int track) const {
    std::string a, b;
    if (m_database != nullptr) {
        m_database->GetTrackTitles(m_disc, track, a, b);
    }
    return OneLine(m_nameMode == kNameModeA ? a : b);
}

// A negative count becomes 0, and the upper limit matches the last track the title file has a
// column for.
int CLabelPrinter::TrackCount() const {
    const int n = m_database != nullptr ? m_database->GetTrackCount(m_disc) : 0;
    return std::clamp(n, 0, kMaxTracks);
}

// Builds the whole text in memory, then replaces the file. Up to 10 tracks get rows 4 apart, more
// get rows 2 apart. Up to 20 tracks, the list is repeated under a second title at x 58.5; beyond
// that, this place continues the first list. With 25 tracks, kind 2 holds 1 to 20 and kind 6 holds
// 21 to 25.
int CLabelPrinter::WriteTitleFile() {
    const int n = TrackCount();
    const std::string title = DiscTitle();
    std::string text = "#Glintmark Label Maker Title File version 2.5\n";
    auto block = [&](int kind, int track) {
        const Layout& l = kLayout[kind];
        text += "\nText\n";
        text += Format("toffsetX = %3.1f\n", l.x);
        text += Format("toffsetY = %3.1f\n", l.y + RowOffset(kind, track));
        text += "tfont = \"Arial\"\n";
        text += Format("tstyle = \"%s\"\n", IsBold(kind) ? "Bold" : "Italic");
        text += "trotate = 0\n";
        text += Format("tsize = %2.0f\n", l.size);
        text += "tcolor = 0\n";
        text += "tbcolor = ffffffff\n";
        text += "tdirection = \"horizontal\"\n";
        // Track 0 stands for the disc title, which carries no number.
        if (track == 0) {
            text += "tdata =\"" + title + "\"\n";
        } else {
            text += Format("tdata =\"%3d. ", track) + TrackTitle(track) + "\"\n";
        }
    };
    // Writes nothing when last is below first, so the calls for the higher tracks need no test of
    // their own.
    auto tracks = [&](int first, int last, int kind) {
        for (int i = first; i <= last; ++i) {
            block(kind, i);
        }
    };
    block(0, 0);
    tracks(1, std::min(n, 20), n <= 10 ? 1 : 2);
    if (n <= 20) {
        block(3, 0);
        tracks(1, n, n <= 10 ? 4 : 5);
    } else {
        tracks(21, std::min(n, 40), 6);
    }
    block(n <= 10 ? 7 : 8, 0);
    tracks(1, std::min(n, 20), n <= 10 ? 9 : 10);
    tracks(21, std::min(n, 40), 11);
    tracks(41, std::min(n, 147), 12);
    tracks(148, std::min(n, 255), 13);
    block(14, 0);
    block(15, 0);

    std::ofstream out(m_titleFile, std::ios::binary | std::ios::trunc);
    if (!out) {
        return 0;
    }
    out << text;
    // Flushing here lets a late write error, such as a full disk, show in the result; the
    // destructor would swallow it.
    return out.flush() ? 1 : 0;
}

int CLabelPrinter::WriteCsvFile(const std::string& path) {
    DiscKey key;
    if (m_database != nullptr) {
        m_database->GetDiscKey(m_disc, &key);
    }
    // The whole number of minutes, however long the disc.
    const int minutes = key.bytes[2] * 60 + key.bytes[3];
    // A key of 1 h 14 min 33 s gives 74 minutes and prints as 074'33; without a database the key
    // stays zero and prints as 000'00. The temporary title lives until the end of the statement,
    // so its c_str() stays valid for the call.
    std::string text =
        Format("\"%s\",\"\",%03d'%02d\",\n", CsvQuoted(DiscTitle()).c_str(), minutes, key.bytes[4]);
    const int n = TrackCount();
    for (int track = 1; track <= n; ++track) {
        const std::string title = CsvQuoted(TrackTitle(track));
        const int length = m_database != nullptr ? m_database->GetTrackLength(m_disc, track) : -1;
        // An unknown length is written as dashes. A known one is split into minutes and seconds:
        // 245 becomes 004'05.
        if (length < 0 || length == kNoLength) {
            text += Format("%3d,\"%s\",--'--\",\n", track, title.c_str());
        } else {
            text +=
                Format("%3d,\"%s\",%03d'%02d\",\n", track, title.c_str(), length / 60, length % 60);
        }
    }
    std::ofstream out(folders::PathFromText(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        return 0;
    }
    out << text;
    return out.flush() ? 1 : 0;
}

// The first element is the program, empty when its kind has no known path; the others are its
// arguments, one per element. The picture is added only when Prepare found one, and
// kStickerAtelier takes none.
std::vector<std::string> CLabelPrinter::GetCommand() const {
    const std::string csv = folders::TextFromPath(GetCsvFilePath());
    const bool jacket = !m_jacketPath.empty();
    const std::string picture = folders::TextFromPath(m_jacketPath);
    std::vector<std::string> command{GetAppPath(m_kind)};
    switch (m_kind) {
        case kGlintmark:
            command.insert(command.end(), {"/p", Below(m_templateFolder, {"MiniDisc", "MD.plm"}),
                                           "/t", folders::TextFromPath(m_titleFile)});
            if (jacket) {
                command.push_back(picture);
            }
            break;
        case kStickerAtelier:
            command.push_back(csv);
            break;
        case kAOne:
            command.push_back(csv);
            if (jacket) {
                command.push_back(picture);
            }
            break;
        case kHisago:
            // The switch and its path form a single argument here, unlike the separate "/p" and
            // "/t" above.
            command.push_back("/C:" + csv);
            if (jacket) {
                command.push_back("/B:" + picture);
            }
            break;
        default:
            break;
    }
    return command;
}

bool CLabelPrinter::LaunchLabelMaker() {
    std::vector<std::string> command = GetCommand();
    // front() is valid because GetCommand puts in the program element even when its path is empty.
    if (command.front().empty() || g_ui == nullptr) {
        return false;
    }
    const std::string program = command.front();
    command.erase(command.begin());
    return g_ui->StartProgram(program, command);
}

void CLabelPrinter::PrintLabel(CDiscDatabase* database, int nameMode, int /*unused*/, int disc) {
    Prepare(database, nameMode, disc);
    const std::string missing = "The required printing software has not been installed.";
    // Two cases are told apart: no program at all gives the bare message, while a missing chosen
    // program is also named, though another may be installed.
    if (std::none_of(std::begin(kKinds), std::end(kKinds),
                     [this](int kind) { return IsAppInstalled(kind); })) {
        ShowStop(missing);
        return;
    }
    if (!IsAppInstalled(m_kind)) {
        const char* names[] = {"(ラベルメーカー）", "(Sticker Atelier for MD）",
                               "(ラベル屋さん９８）", "（紙あがり上々 MD LIGHT版）"};
        const int slot = Slot(m_kind);
        // The names are UTF-8 in the source and are converted to the code page that the rest of
        // the message text uses.
        ShowStop(missing + (slot >= 0 ? cp932::FromUtf8(names[slot]) : std::string()));
        return;
    }
    const std::string busy = "File creation is not possible while printing is in progress.";
    // Only this program reads the title file; the other three take the CSV file. Either file must
    // be complete before the launch, and a failed write ends the print without starting anything.
    if (m_kind == kGlintmark) {
        if (WriteTitleFile() == 0) {
            ShowStop(busy + cp932::FromUtf8("（ラベルメーカー）"));
        } else if (!LaunchLabelMaker()) {
            ShowStop("Label Maker could not be started up.");
        }
        return;
    }
    if (WriteCsvFile(folders::TextFromPath(GetCsvFilePath())) == 0) {
        ShowStop(busy);
        return;
    }
    if (!LaunchLabelMaker()) {
        ShowStop(m_kind == kStickerAtelier ? "Sticker Atelier for MD could not be started up."
                 : m_kind == kAOne         ? "Label-Yasan 98 could not be started up."
                                           : "Shiagari jou-jou could not started up.");
    }
}

// Needs no installed label program, only the user interface that asks for the path. When no path
// is given it ends without a message.
void CLabelPrinter::ExportCsv(CDiscDatabase* database, int nameMode, int /*unused*/, int disc) {
    Prepare(database, nameMode, disc);
    std::string path;
    if (g_ui == nullptr || !g_ui->AskCsvPath(path)) {
        return;
    }
    if (WriteCsvFile(path) == 0) {
        ShowStop("CSV file could not be saved.");
    }
}
