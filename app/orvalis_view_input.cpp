// The main bar's inputs: the input change, the URL of the current source, the
// time and frequency texts of the fields, and the menus of the fields and
// the tool bar row.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QPointer>

#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "link/device_cmd.h"
#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/disc_database.h"
#include "model/disc_record.h"
#include "model/md_deck.h"
#include "model/rec_registration.h"
#include "model/orvalis_doc.h"
#include "model/station_database.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "timer/timer_win.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/shell.h"
#include "ui/error_box.h"
#include "ui/skin_part.h"

namespace {

// The helpers below follow one chain, application to document to system unit, and pass a null on
// from each stage. A caller can therefore test just the last pointer it gets, for instance Unit(),
// without checking the application and the document first.
COrvalisApp* App() {
    return GetApp();
}

COrvalisDoc* Doc() {
    return App() != nullptr ? App()->GetDocument() : nullptr;
}

CSystemUnit* Unit() {
    COrvalisDoc* doc = Doc();
    return doc != nullptr ? doc->GetSystemUnit() : nullptr;
}

// The selected input is kept in the application, not in the view. With no application the answer
// is kNone, so comparisons against a real input fail and no entry of the input menu gets its check
// mark.
int CurrentInput() {
    return App() != nullptr ? App()->m_currentInput : CSystemUnit::kNone;
}

int TitleMode() {
    return App() != nullptr ? App()->m_titleMode : 1;
}

// The input table: input, menu command, capability bits, OTHER submenu.
struct InputMenuEntry {
    // Row order matters: BuildInputMenu lists the inputs in it, and GetFirstInput takes the first
    // available row, so moving a row changes which input is picked first. The command must be
    // unique within the table, because OnInputCommand and OnBarCommand find the row by it.
    int input;
    UINT command;
    DWORD capability;
    bool other;
};
constexpr InputMenuEntry kInputTable[] = {
    {0, 32779, 0x1, false},     {1, 32781, 0x2, false},      {2, 32782, 0x10, false},
    {4, 32839, 0x100, true},    {5, 32810, 0x200, true},     {6, 32840, 0x400, true},
    {7, 32795, 0x800, true},    {8, 32841, 0x1000, true},    {3, 32786, 0x8, true},
    {9, 32827, 0x10000, false}, {10, 32828, 0x20000, false}, {11, 32784, 0x2000, true},
    {12, 32792, 0x4000, true},
};

// Menu commands carry their argument as an offset from the start of their range: discs or albums
// from 10000, tracks from 11000, presets from 12100. The ranges meet without a gap, and
// OnBarCommand tests one start against the next, so a start can't be moved on its own.
constexpr UINT kCmdPlayDiscFirst = 10000;
constexpr UINT kCmdPlayTrackFirst = 11000;
constexpr UINT kCmdTrackNext = 12000;
constexpr UINT kCmdTrackPrevious = 12001;
constexpr UINT kCmdAlbumNext = 12002;
constexpr UINT kCmdAlbumPrevious = 12003;
constexpr UINT kCmdPresetFirst = 12100;
constexpr UINT kCmdPresetLast = 12199;
constexpr UINT kCmdBandFm = 32773;
constexpr UINT kCmdBandAm = 32775;
constexpr UINT kCmdPrintAppFirst = 32820;
// Indexed by the distance of the command from kCmdPrintAppFirst: command 32822 is offset 2 and
// selects kind 7.
constexpr int kPrintAppKinds[4] = {3, 5, 7, 6};
// The time commands follow the bar's time modes in order, so mode = command - 32842. Command 32845
// is mode 3, kTimeDiscRemain. ShowTimeMenu relies on the same sum to place the check mark.
constexpr UINT kCmdTimeFirst = 32842;
constexpr int kPageSize = 20;
constexpr UINT kMenuTime = 532;
constexpr UINT kTextRecordingStops = 61280;
constexpr UINT kTextClockNotSet = 61230;
constexpr char kPreviousText[] = "--- Previous ---";
constexpr char kNextText[] = "----- Next -----";
constexpr char kOtherText[] = "OTHER";
constexpr char kUrlRefused[] = "Only web addresses (http or https) can be opened.";
constexpr char kNoBrowser[] = "No web browser could be started to open the page.";

// The bits of the row's mask must all be present in the unit's flags, so a row could ask for
// several bits at once. With flags 0 no row matches.
bool Available(const InputMenuEntry& e, DWORD flags) {
    return (flags & e.capability) == e.capability;
}

// The format must consume exactly one int and stay short enough for the 24-byte buffer. The title
// is appended afterwards rather than formatted, so a percent sign in it stays plain text and its
// length is not bound by the buffer.
std::string Printf(const char* format, int number, const std::string& text) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, format, number);
    return buffer + text;
}

// A menu item's text: cut to the menu limit, every "&" doubled.
std::string MenuText(const std::string& text) {
    // Cutting comes before doubling, so a doubled ampersand can't be split in half and the added
    // characters don't use up the limit. The finished text can therefore be longer than
    // kMenuTextLimit. A number put in front by Printf does count towards it.
    return COrvalisView::EscapeAmpersands(
        COrvalisView::TruncateMenuText(text, COrvalisView::kMenuTextLimit));
}

bool StartsWith(const std::string& s, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (s.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The input is stored in the application before the parts are rearranged, since CurrentInput() and
// the field texts read it from there. The whole bar is then invalidated, because the new input can
// change the fields as well as the buttons.
void COrvalisView::SetCurrentInput(int input) {
    if (COrvalisApp* app = App()) {
        app->m_currentInput = input;
    }
    ShowPartsForInput();
    Invalidate(true);
}

// For the tuner this is the text stored for the current band and preset, for other inputs the
// address of the component's current disc. The text is cleared first, so an input without a
// component, or a missing tuner or station database, leaves it empty.
void COrvalisView::GetCurrentUrl(std::string& text) const {
    text.clear();
    if (IsTunerInput()) {
        CTunerUnit* tuner = GetTunerUnit();
        CStationDatabase* db = GetTunerPresets();
        if (tuner != nullptr && db != nullptr) {
            db->GetStationText(text, tuner->GetBand(), tuner->GetPresetNumber());
        }
        return;
    }
    if (CComponent* c = GetCurrentComponent()) {
        c->GetDiscUrl(text, c->GetCurrentDisc());
    }
}

bool COrvalisView::SafeWebAddress(const std::string& text, std::string& url) {
    url.clear();
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) {
        --e;
    }
    std::string t = text.substr(b, e - b);
    for (unsigned char c : t) {
        if (c < 0x21 || c >= 0x7F) {
            return false;  // no spaces, controls or other bytes inside an address
        }
    }
    if (StartsWith(t, "www.")) {
        t = "http://" + t;
    }
    if ((StartsWith(t, "http://") && t.size() > 7) || (StartsWith(t, "https://") && t.size() > 8)) {
        url = t;
        return true;
    }
    return false;
}

// The address opened is the trimmed and completed one from SafeWebAddress, not the caller's text.
// Both ways to fail show their own message here, so a caller that gets false has nothing more to
// report.
bool COrvalisView::ShellOpen(const std::string& target) {
    // A disc's or a station's text is outside input: only a web address is
    // handed to the desktop, never a file or a program.
    std::string url;
    if (!SafeWebAddress(target, url)) {
        CErrorBox().Show(kUrlRefused, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!gui::OpenUrl(url)) {
        // The desktop only writes a line on stderr: the user is told here.
        CErrorBox().Show(kNoBrowser, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// The limit counts bytes, including the three dots. A text that already fits, or a limit under 4
// that leaves no room for a character beside the dots, returns the text as it is.
std::string COrvalisView::TruncateMenuText(const std::string& text, int limit) {
    if (limit < 4 || static_cast<int>(text.size()) <= limit) {
        return text;
    }
    // Whole characters that leave room for the "..." within the limit.
    const std::size_t room = static_cast<std::size_t>(limit - 3);
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // Bytes 0x81-0x9F and 0xE0-0xFC are taken as the first half of a two-byte character, which
        // must stay whole. With limit 100 there is room for 97 bytes: a pair starting at offset 96
        // would end at 98, so the cut falls at 96 and the result has 99 bytes. A lead byte at the
        // very end of the text counts as one.
        const std::size_t width =
            ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && at + 1 < text.size() ? 2 : 1;
        if (at + width > room) {
            break;
        }
        at += width;
    }
    return text.substr(0, at) + "...";
}

// Menus take a single "&" as the mark of a shortcut letter and show "&&" as one ampersand, so
// "A&B" has to become "A&&B" to appear as written.
std::string COrvalisView::EscapeAmpersands(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&') {
            out += '&';
        }
    }
    return out;
}

// An empty result means there is no name to show: no preset is selected or there is no database.
// ShowTrackFieldMenu uses that emptiness to put the frequency in the name's place.
void COrvalisView::GetStationName(CStationDatabase* db, int band, int preset,
                                  std::string& text) const {
    text.clear();
    if (preset == CTunerUnit::kNoPreset || db == nullptr) {
        return;
    }
    db->GetPresetName(text, preset, band);
}

void COrvalisView::FormatFrequency(CTunerUnit* tuner, int band, int preset,
                                   std::string& text) const {
    text.clear();
    if (tuner == nullptr) {
        return;
    }
    // Without a preset the frequency comes from the tuner's present setting and band affects just
    // the formatting. With one, band and preset together pick the stored frequency.
    const int f = preset == CTunerUnit::kNoPreset ? tuner->GetFrequency()
                                                  : tuner->GetPresetFrequency(band, preset);
    // With no application the destination code falls back to 7, one of the codes that show FM with
    // a single decimal.
    text = FrequencyText(f, band, App() != nullptr ? App()->m_destinationCode : 7);
}

// Divisions are whole-number ones, so surplus digits are dropped, not rounded. FM 8750 reads
// "87.5MHz" for destinations 0, 1 and 7 and "87.50MHz" elsewhere; AM 999 reads "999kHz"; SW 6155
// reads "6.1MHz". An unknown band gives an empty text.
std::string COrvalisView::FrequencyText(int f, int band, int destinationCode) {
    char buffer[32] = {};
    switch (band) {
        case CTunerUnit::kBandFm:
            if (destinationCode == 0 || destinationCode == 1 || destinationCode == 7) {
                std::snprintf(buffer, sizeof buffer, "%d.%dMHz", f / 100, (f % 100) / 10);
            } else {
                std::snprintf(buffer, sizeof buffer, "%d.%02dMHz", f / 100, f % 100);
            }
            break;
        case CTunerUnit::kBandAm:
        case CTunerUnit::kBandLw:
        case CTunerUnit::kBandMw:
            std::snprintf(buffer, sizeof buffer, "%dkHz", f);
            break;
        case CTunerUnit::kBandSw:
            std::snprintf(buffer, sizeof buffer, "%d.%dMHz", f / 1000, (f % 1000) / 100);
            break;
        default:
            break;
    }
    return buffer;
}

// Besides making the text, this brings the application's time mode into line with the component's,
// which is why it is not const. For the tuner the field holds a frequency instead of a time, and
// inputs that are neither tuner nor disc leave it empty.
std::string COrvalisView::TimeFieldText() {
    COrvalisApp* app = App();
    if (app == nullptr) {
        return {};
    }
    if (IsTunerInput()) {
        CTunerUnit* tuner = GetTunerUnit();
        std::string text;
        if (tuner != nullptr) {
            FormatFrequency(tuner, tuner->GetBand(), tuner->GetPresetNumber(), text);
        }
        return text;
    }
    if (!IsDiscInput()) {
        return {};
    }
    CComponent* c = GetCurrentComponent();
    if (c == nullptr) {
        return {};
    }
    const int input = app->m_currentInput;
    // The PC sources have no disc remain: back to elapsed.
    if ((input == CSystemUnit::kFunctionPcCd || input == CSystemUnit::kFunctionFileMedia) &&
        c->GetTimeMode() == 4) {
        // Both sides are reset together. If the component kept mode 4, the switch below would set
        // the bar's mode to disc remain again.
        c->SetTimeMode(0);
        app->m_timeMode = kTimeElapsed;
    }
    int seconds = 0;
    // Total time is a mode of the bar alone, so the component isn't asked for its mode here; that
    // would overwrite the user's choice. In the other modes the component decides, and an
    // unfamiliar mode number counts as elapsed.
    if (app->m_timeMode != kTimeTotal) {
        switch (c->GetTimeMode()) {
            case 1:
                app->m_timeMode = kTimeTrackRemain;
                break;
            case 4:
                app->m_timeMode = kTimeDiscRemain;
                break;
            default:
                app->m_timeMode = kTimeElapsed;
                break;
        }
        seconds = c->GetPlayTime();
    } else {
        // Track 0 asks for the time of the disc as a whole.
        seconds = c->GetTime(c->GetCurrentDisc(), 0);
    }
    char buffer[32];
    // A negative time means none is known and shows as dashes. Otherwise the mode sets the form:
    // 125 seconds read 2'05" elapsed, 02'05" as a total and -2'05" as either remaining time. The
    // elapsed test uses the mode just brought into line above, so the order of the two steps
    // counts.
    if (seconds < 0) {
        std::snprintf(buffer, sizeof buffer, "--'--\"");
    } else if (app->m_timeMode == kTimeElapsed) {
        std::snprintf(buffer, sizeof buffer, "%d'%02d\"", seconds / 60, seconds % 60);
    } else if (app->m_timeMode == kTimeTotal) {
        std::snprintf(buffer, sizeof buffer, "%02d'%02d\"", seconds / 60, seconds % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "-%d'%02d\"", seconds / 60, seconds % 60);
    }
    return buffer;
}

// ---------------------------------------------------------------------------
// The input menu and the input commands.

int COrvalisView::GetFirstInput() const {
    CSystemUnit* unit = Unit();
    const DWORD flags = unit != nullptr ? unit->GetFlags() : 0;
    for (const InputMenuEntry& e : kInputTable) {
        if (Available(e, flags)) {
            return e.input;
        }
    }
    return CSystemUnit::kNone;
}

// The caller owns both menus. The OTHER item holds the address of the second one, so that object
// must stay alive and in place until tracking ends; ShowInputMenu keeps both as locals for this.
// Without a unit both popups exist but are empty.
void COrvalisView::BuildInputMenu(Menu& menu, Menu& other) const {
    menu.CreatePopupMenu();
    other.CreatePopupMenu();
    CSystemUnit* unit = Unit();
    if (unit == nullptr) {
        return;
    }
    const DWORD flags = unit->GetFlags();
    const int configuration = unit->GetConfiguration();
    // In these two configurations the rows marked as other are left out altogether, not moved to
    // the main menu.
    const bool offerOther =
        configuration != CSystemUnit::kConfigMdHub && configuration != CSystemUnit::kConfigMdSwitch;
    bool otherAdded = false;
    for (const InputMenuEntry& e : kInputTable) {
        if (!Available(e, flags)) {
            continue;
        }
        std::string name;
        unit->GetFunctionName(e.input, name);
        const UINT check = e.input == CurrentInput() ? UINT{MF_CHECKED} : UINT{0};
        if (!e.other) {
            menu.AppendMenu(MF_STRING | check, e.command, MenuText(name));
            continue;
        }
        if (!offerOther) {
            continue;
        }
        // The submenu is hooked in at the first available row that belongs to it, so the OTHER
        // item doesn't appear when it would open an empty list.
        if (!otherAdded) {
            menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&other), kOtherText);
            otherAdded = true;
        }
        other.AppendMenu(MF_STRING | check, e.command, MenuText(name));
    }
}

BOOL COrvalisView::ShowInputMenu(POINT screenPt) {
    Menu menu;
    Menu other;
    BuildInputMenu(menu, other);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPt.x, screenPt.y, this);
    return TRUE;
}

// Choosing the input that is already current sends nothing to the unit. An id that isn't in the
// table is ignored.
void COrvalisView::OnInputCommand(UINT id) {
    CSystemUnit* unit = Unit();
    if (unit == nullptr) {
        return;
    }
    for (const InputMenuEntry& e : kInputTable) {
        if (e.command == id) {
            // The bar itself changes with the unit's report of the new input.
            if (CurrentInput() != e.input) {
                unit->SelectFunction(e.input);
            }
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// The field menus.

POINT COrvalisView::BelowFieldLeft(int part) const {
    const RECT r = GetPartRect(part);
    POINT pt{r.left, r.bottom};
    ClientToScreen(&pt);
    return pt;
}

POINT COrvalisView::ScreenOf(POINT pt) const {
    ClientToScreen(&pt);
    return pt;
}

// The disc field offers something different for each kind of input: the band for the tuner, the
// album menu for File Media, and a list of slots for the CD, MD and PC CD inputs. FALSE tells the
// caller that no menu was shown.
BOOL COrvalisView::ShowDiscMenu(POINT pt) {
    const int input = CurrentInput();
    if (IsTunerInput()) {
        Menu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, kCmdBandFm, "FM");
        menu.AppendMenu(MF_STRING, kCmdBandAm, "AM");
        const POINT at = ScreenOf(pt);
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
        return TRUE;
    }
    if (input == CSystemUnit::kFunctionFileMedia) {
        // A fresh press on the field starts at the first page. The paging commands call
        // ShowAlbumMenu directly, so they keep the page they have just set.
        m_albumMenuPage = -1;
        ShowAlbumMenu();
        return TRUE;
    }
    CComponent* c = GetCurrentComponent();
    if (c == nullptr || (input != CSystemUnit::kFunctionCd && input != CSystemUnit::kFunctionMd &&
                         input != CSystemUnit::kFunctionPcCd)) {
        return FALSE;
    }
    const int mode = input == CSystemUnit::kFunctionPcCd ? 1 : TitleMode();
    Menu menu;
    menu.CreatePopupMenu();
    for (int slot = 1; slot <= c->GetSlotCount(); ++slot) {
        std::string title;
        c->GetDiscTitle(mode, title, slot);
        // Slots count from 1 and commands from 10000, hence the minus one: slot 1 is command
        // 10000, and OnBarCommand subtracts 9999 to get 1 back.
        menu.AppendMenu(MF_STRING, kCmdPlayDiscFirst - 1 + static_cast<UINT>(slot),
                        MenuText(Printf("%02d - ", slot, title)));
    }
    const POINT at = BelowFieldLeft(kPartDisc);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
    return TRUE;
}

// Shows up to 20 tracks beginning with m_trackMenuPage, which holds a track number and not a page
// number: 1, 21, 41 and so on. With 45 tracks and a start of 21 the menu lists 21 to 40 between a
// Previous and a Next item.
void COrvalisView::BuildTrackMenu(Menu& menu) {
    menu.CreatePopupMenu();
    CComponent* c = GetCurrentComponent();
    if (c == nullptr) {
        return;
    }
    const int input = CurrentInput();
    const bool unitTitles = input == CSystemUnit::kFunctionCd || input == CSystemUnit::kFunctionMd;
    const int disc = c->GetCurrentDisc();
    const int count = c->GetTrackCount(disc);
    const int first = m_trackMenuPage;
    const int last = std::min(count, first + kPageSize - 1);
    if (first != 1) {
        menu.AppendMenu(MF_STRING, kCmdTrackPrevious, kPreviousText);
    }
    for (int track = first; track <= last; ++track) {
        std::string title;
        c->GetTrackTitle(unitTitles ? TitleMode() : 0, track, title, disc);
        // Unlike slots, tracks are added to the range start without the minus one: track 1 is
        // command 11001, and OnBarCommand subtracts 11000.
        menu.AppendMenu(MF_STRING, kCmdPlayTrackFirst + static_cast<UINT>(track),
                        MenuText(Printf(unitTitles ? "%03d - " : "%02d - ", track, title)));
    }
    // Next appears only if a track exists beyond this page. From 21 with 40 tracks, 40 is less
    // than 41 and the item is left out; with 41 tracks it is added.
    if (count >= first + kPageSize) {
        menu.AppendMenu(MF_STRING, kCmdTrackNext, kNextText);
    }
}

void COrvalisView::ShowTrackMenu() {
    Menu menu;
    BuildTrackMenu(menu);
    const POINT at = BelowFieldLeft(kPartTrack);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

// Disc inputs get the track menu from its first page, the tuner a list of the presets of its
// current band. Other inputs, or a missing component or tuner, return FALSE without a menu.
BOOL COrvalisView::ShowTrackFieldMenu(POINT pt) {
    if (IsDiscInput()) {
        if (GetCurrentComponent() == nullptr) {
            return FALSE;
        }
        m_trackMenuPage = 1;
        ShowTrackMenu();
        return TRUE;
    }
    if (!IsTunerInput()) {
        return FALSE;
    }
    CTunerUnit* tuner = GetTunerUnit();
    if (tuner == nullptr) {
        return FALSE;
    }
    const int band = tuner->GetBand();
    Menu menu;
    menu.CreatePopupMenu();
    // The list is capped at the 100 commands set aside for presets, 12100 to 12199, because
    // OnBarCommand would not take a higher id as a preset.
    const int count = std::min(tuner->GetPresetCount(band),
                               static_cast<int>(kCmdPresetLast - kCmdPresetFirst + 1));
    for (int preset = 1; preset <= count; ++preset) {
        std::string name;
        GetStationName(GetTunerPresets(), band, preset, name);
        std::string text;
        if (!name.empty()) {
            text = Printf("%2d - ", preset, name);
        } else {
            std::string frequency;
            FormatFrequency(tuner, band, preset, frequency);
            // A preset without a name shows its stored frequency in brackets, for example " 3 -
            // (87.5MHz)", so that the entry can still be told from its neighbours.
            text = Printf("%2d - ", preset, "(" + frequency + ")");
        }
        menu.AppendMenu(MF_STRING, kCmdPresetFirst - 1 + static_cast<UINT>(preset), MenuText(text));
    }
    const POINT at = ScreenOf(pt);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, this);
    return TRUE;
}

// Builds one page of the album menu and, alongside it, the table that turns a command back into a
// record index. The table is cleared first, so commands are valid just for the menu built last.
// The caller's folders own the submenus and must outlive the tracking, as the menu items hold
// their addresses.
void COrvalisView::BuildAlbumMenu(Menu& menu, std::vector<std::unique_ptr<Menu>>& folders) {
    menu.CreatePopupMenu();
    m_albumMenuRecords.clear();
    COrvalisDoc* doc = Doc();
    CAudioFileDeck* deck = doc != nullptr ? doc->GetAudioFileDeck() : nullptr;
    CDiscDatabase* db = deck != nullptr ? deck->GetDiscDatabase() : nullptr;
    if (db == nullptr) {
        return;
    }
    // The top-level entries in their stored order.
    std::vector<DiscRecord> entries;
    DiscRecord rec;
    // The top-level records form a chain joined by next, and a negative index ends it. A read that
    // fails ends the walk but keeps the entries found so far, so the menu may be shortened rather
    // than missing.
    for (int index = db->GetHeader().firstTop; index >= 0 && entries.size() < 100000;
         index = rec.next) {
        if (db->ReadRecord(index, rec) != 0) {
            break;
        }
        if (rec.type == kRecAlbum || rec.type == kRecFolder) {
            entries.push_back(rec);
        }
    }
    // The page value is an offset into the top-level entries, with -1 standing for the first page.
    // A folder takes one of the 20 places however many albums it holds.
    const int start = m_albumMenuPage < 0 ? 0 : m_albumMenuPage;
    if (start >= kPageSize) {
        menu.AppendMenu(MF_STRING, kCmdAlbumPrevious, kPreviousText);
    }
    auto albumItem = [&](Menu& into, const DiscRecord& album) {
        // The play commands run from 10000 up to the start of the track commands at 11000, which
        // leaves 1000 albums for a menu, those in folders included. One more would be read as a
        // track command.
        if (m_albumMenuRecords.size() >= kCmdPlayTrackFirst - kCmdPlayDiscFirst) {
            return;  // more albums than one menu can number
        }
        std::string title;
        deck->GetSlotTitle(title, album.self);
        // The table's size before the push is the position of this album, so the command and the
        // entry pushed below must stay in step. The third album gets command 10002 and its record
        // index lands at position 2.
        into.AppendMenu(MF_STRING, kCmdPlayDiscFirst + static_cast<UINT>(m_albumMenuRecords.size()),
                        MenuText(title));
        m_albumMenuRecords.push_back(album.self);
    };
    const int end = std::min(static_cast<int>(entries.size()), start + kPageSize);
    for (int i = start; i < end; ++i) {
        const DiscRecord& entry = entries[static_cast<std::size_t>(i)];
        if (entry.type == kRecAlbum) {
            albumItem(menu, entry);
            continue;
        }
        auto folder = std::make_unique<Menu>();
        folder->CreatePopupMenu();
        DiscRecord child;
        int guard = 0;
        // The child chain ends at a negative index too. The guard counts the records read, so a
        // chain that leads back into itself still comes to an end.
        for (int c = entry.firstChild; c >= 0 && guard < 100000; c = child.next, ++guard) {
            if (db->ReadRecord(c, child) != 0) {
                break;
            }
            if (child.type == kRecAlbum) {
                albumItem(*folder, child);
            }
        }
        // The second text is preferred and the first stands in when it is empty. The length is
        // bounded by kTextWidth so that a text filling its whole field, with no closing zero, is
        // not read past the end.
        std::string title = entry.textB[0] != 0
                                ? std::string(entry.textB, strnlen(entry.textB, kTextWidth))
                                : std::string(entry.textA, strnlen(entry.textA, kTextWidth));
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(folder.get()), MenuText(title));
        // The vector may move its pointers as it grows, but the Menu objects stay where they are,
        // so the address given to the menu item above remains valid.
        folders.push_back(std::move(folder));
    }
    if (static_cast<int>(entries.size()) > end) {
        menu.AppendMenu(MF_STRING, kCmdAlbumNext, kNextText);
    }
}

void COrvalisView::ShowAlbumMenu() {
    Menu menu;
    std::vector<std::unique_ptr<Menu>> folders;
    BuildAlbumMenu(menu, folders);
    const POINT at = BelowFieldLeft(kPartDisc);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

// Takes the time modes from a menu resource, checks the present one and shows the menu at the
// mouse position. Inputs that have no disc, and a resource that can't be loaded, give FALSE.
BOOL COrvalisView::ShowTimeMenu(POINT pt) {
    if (!IsDiscInput()) {
        return FALSE;
    }
    Menu resource;
    if (!resource.LoadMenu(kMenuTime)) {
        return FALSE;
    }
    Menu* menu = resource.GetSubMenu(0);
    if (menu == nullptr) {
        return FALSE;
    }
    const int mode = App() != nullptr ? App()->m_timeMode : kTimeElapsed;
    menu->CheckMenuItem(kCmdTimeFirst + static_cast<UINT>(mode), MF_BYCOMMAND | MF_CHECKED);
    const int input = CurrentInput();
    COrvalisDoc* doc = Doc();
    CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    // Disc remain is greyed for the PC sources, where TimeFieldText would turn it back to elapsed,
    // and whenever the recording registration is in a state other than 0.
    if (input == CSystemUnit::kFunctionPcCd || input == CSystemUnit::kFunctionFileMedia ||
        (reg != nullptr && reg->GetState() != 0)) {
        menu->EnableMenuItem(kCmdTimeFirst + kTimeDiscRemain, MF_BYCOMMAND | MF_GRAYED);
    }
    const POINT at = ScreenOf(pt);
    menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
    return TRUE;
}

// The mode must be 0 to 3, as it indexes the table below; OnBarCommand ensures this by its range
// test.
void COrvalisView::OnTimeMode(int mode) {
    COrvalisApp* app = App();
    if (app == nullptr) {
        return;
    }
    // The bar's mode and the component's own: elapsed 0, track remain 1, disc remain 4.
    static constexpr int kComponentMode[4] = {-1, 0, 1, 4};
    app->m_timeMode = mode;
    // Total has the entry -1 and isn't passed on. The other modes must reach the component as
    // well, because TimeFieldText takes the mode back from it at the next drawing and would undo a
    // change made in the application alone.
    if (CComponent* c = GetCurrentComponent(); c != nullptr && kComponentMode[mode] >= 0) {
        c->SetTimeMode(kComponentMode[mode]);
    }
    RedrawField(kPartTime);
}

// ---------------------------------------------------------------------------
// The commands.

bool COrvalisView::OnBarCommand(UINT id) {
    CComponent* c = GetCurrentComponent();
    if (id >= kCmdPlayDiscFirst && id < kCmdPlayTrackFirst) {
        if (c == nullptr) {
            return true;
        }
        // The same command range has two meanings. For other inputs it is a slot number, so 10004
        // plays disc 5; for File Media it is a position in the table left by BuildAlbumMenu.
        if (CurrentInput() != CSystemUnit::kFunctionFileMedia) {
            c->PlayTrack(static_cast<int>(id) - 9999, 0);
            return true;
        }
        // File Media: the album menu's own numbering; the deck counts from 1.
        const std::size_t position = id - kCmdPlayDiscFirst;
        // A position outside the table of the last built menu is dropped without playing anything.
        if (position < m_albumMenuRecords.size()) {
            c->PlayTrack(m_albumMenuRecords[position] + 1, 0);
        }
        return true;
    }
    if (id >= kCmdPlayTrackFirst && id < kCmdTrackNext) {
        if (c != nullptr) {
            c->PlayTrack(c->GetCurrentDisc(), static_cast<int>(id - kCmdPlayTrackFirst));
        }
        return true;
    }
    switch (id) {
        case kCmdTrackNext:
            // The paging commands move the start and open the menu anew, since choosing an item
            // has closed it. The next page isn't checked here; BuildTrackMenu offers the item just
            // when a further track exists.
            m_trackMenuPage += kPageSize;
            ShowTrackMenu();
            return true;
        case kCmdTrackPrevious:
            m_trackMenuPage = std::max(1, m_trackMenuPage - kPageSize);
            ShowTrackMenu();
            return true;
        case kCmdAlbumNext:
            // The first page is kept as -1, so it is made 0 before stepping: -1 goes to 20, then
            // 40. Without this the second page would start at entry 19 and repeat one. Stepping
            // back from 20 gives 0, which is stored as -1 again.
            if (m_albumMenuPage < 0) {
                m_albumMenuPage = 0;
            }
            m_albumMenuPage += kPageSize;
            ShowAlbumMenu();
            return true;
        case kCmdAlbumPrevious:
            m_albumMenuPage -= kPageSize;
            if (m_albumMenuPage <= 0) {
                m_albumMenuPage = -1;
            }
            ShowAlbumMenu();
            return true;
        default:
            break;
    }
    CommDriver* driver = App() != nullptr ? App()->m_pDriver.get() : nullptr;
    if (id >= kCmdPresetFirst && id <= kCmdPresetLast) {
        CTunerUnit* tuner = GetTunerUnit();
        if (tuner != nullptr && driver != nullptr) {
            // The preset goes out with the tuner's band at the moment of the choice. Command 12100
            // becomes preset 1, the reverse of the numbering in ShowTrackFieldMenu.
            CDeviceCmd(CTunerUnit::kAddress, driver)
                .SetTunerOption(tuner->GetBand(), static_cast<int>(id - 12099));
        }
        return true;
    }
    if (id == kCmdBandFm || id == kCmdBandAm) {
        if (driver != nullptr) {
            CDeviceCmd(CTunerUnit::kAddress, driver).SelectBand(id == kCmdBandFm ? 0 : 1);
        }
        return true;
    }
    if (id >= kCmdPrintAppFirst && id < kCmdPrintAppFirst + 4) {
        if (COrvalisDoc* doc = Doc()) {
            doc->SelectLabelPrintApp(kPrintAppKinds[id - kCmdPrintAppFirst]);
        }
        return true;
    }
    if (id >= kCmdTimeFirst && id < kCmdTimeFirst + 4) {
        OnTimeMode(static_cast<int>(id - kCmdTimeFirst));
        return true;
    }
    for (const InputMenuEntry& e : kInputTable) {
        if (e.command == id) {
            OnInputCommand(id);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The tool bar row.

BOOL COrvalisView::OnToolbarButton(UINT, POINT pt) {
    COrvalisApp* app = App();
    if (app == nullptr) {
        return FALSE;
    }
    const BOOL registration = IsRegistrationBusy();
    // While a registration runs with its Recording Window on screen, the tool bar takes presses
    // without acting on them.
    if (registration && app->m_pRecWindow != nullptr && app->m_pRecWindow->IsWindowVisible()) {
        return TRUE;
    }
    CSkinPart* button = nullptr;
    for (int slot = 0; slot < GetToolbarButtonCount(); ++slot) {
        if (GetToolbarButton(slot)->HitTest(pt)) {
            button = GetToolbarButton(slot);
            break;
        }
    }
    if (button == nullptr) {
        return FALSE;
    }
    // HoldPart waits for the release, and the view may be destroyed during that wait. The guarded
    // pointer turns null then, so members are touched only after testing it; the same test follows
    // the later calls that can let other handlers run.
    QPointer<COrvalisView> self(this);
    if (!HoldPart(button) || !self) {
        return TRUE;
    }
    const int row = static_cast<int>(button->GetTag());
    COrvalisDoc* doc = Doc();
    // Only the MD button asks before going on during a registration. Any answer but OK leaves the
    // registration running and opens nothing.
    if (registration && row == kRowMd) {
        if (CErrorBox().ShowId(kTextRecordingStops, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
            return TRUE;
        }
        if (CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr) {
            reg->EndRegistration();
        }
        if (!self) {
            return TRUE;
        }
    }
    switch (row) {
        case kRowTimer:
            OpenTimerWindow();
            return TRUE;
        case kRowOptions:
            OnOptions();
            return TRUE;
        case kRowRecWindow:
            OpenRecWindow();
            return TRUE;
        default:
            break;
    }
    CSystemUnit* unit = Unit();
    int input = CSystemUnit::kNone;
    // The kind is the form OpenSubWindow shows: 4 the component view unless a row below says
    // otherwise, 2 File Media, 1 the Disc Library.
    int kind = 4;
    switch (row) {
        case kRowCd:
            input = CSystemUnit::kFunctionCd;
            break;
        case kRowMd:
            input = CSystemUnit::kFunctionMd;
            break;
        case kRowTuner:
            input = 2;
            break;
        case kRowPcCd:
            input = CSystemUnit::kFunctionPcCd;
            break;
        case kRowFileMedia:
            input = CSystemUnit::kFunctionFileMedia;
            kind = 2;
            break;
        case kRowLibrary:
            input = CurrentInput();
            kind = 1;
            break;
        case kRowOthers:
            input = OthersInput();
            break;
        default:
            return TRUE;
    }
    if (input == CSystemUnit::kNone) {
        return TRUE;
    }
    if (app->m_pRecWindow != nullptr && app->m_pRecWindow->IsWindowVisible()) {
        // The close command is posted, not sent, so the Recording Window handles it from the
        // message queue after this handler has moved on, and is not closed in the middle of it.
        app->m_pRecWindow->PostMessage(WM_COMMAND, CDiscWinBase::kCmdCloseButton);
    }
    if (row == kRowLibrary) {
        AdjustLibraryInput(input);
    } else if (unit != nullptr) {
        int current = CSystemUnit::kNone;
        // The comparison uses the function the unit itself reports rather than the application's
        // stored input, and a function that is already selected isn't selected again.
        unit->GetCurrentFunction(current);
        if (input != current) {
            unit->SelectFunction(input);
        }
    }
    if (!self) {
        return TRUE;
    }
    if (row == kRowMd) {
        if (CMdDeck* deck = doc != nullptr ? doc->GetMdDeckA() : nullptr) {
            deck->PrepareForEdit();
        }
    }
    OpenSubWindow(kind);
    return TRUE;
}

// Picks a starting input, then lets the Sub Window's last other input override it. Without an
// override, a unit that is not unlisted gives 5. For an unlisted one the first matching bit in
// kOrder decides: flags 0x200 and 0x800 together give 7, as that row comes before 5.
int COrvalisView::OthersInput() const {
    CSystemUnit* unit = Unit();
    if (unit == nullptr) {
        return CSystemUnit::kNone;
    }
    int input = CSystemUnit::kNone;
    if (!unit->IsUnlisted()) {
        input = 5;
    } else {
        static constexpr struct {
            int input;
            DWORD bit;
        } kOrder[] = {{6, 0x400}, {7, 0x800}, {5, 0x200}, {3, 0x8}, {12, 0x4000}, {11, 0x2000}};
        for (const auto& o : kOrder) {
            if ((unit->GetFlags() & o.bit) != 0) {
                input = o.input;
                break;
            }
        }
    }
    // The input the Sub Window was last switched to, when it has one.
    COrvalisApp* app = App();
    if (app != nullptr && app->m_pSubWindow != nullptr && app->m_pSubWindow->m_pView != nullptr) {
        const int other = app->m_pSubWindow->m_pView->GetOtherInput();
        if (other != CSystemUnit::kNone) {
            input = other;
        }
    }
    return input;
}

// Covers four cases in turn: no window yet, a window showing another view mode, a frame without a
// view, and a window that is hidden. Switching can destroy the window, hence the guarded pointers
// around it.
void COrvalisView::OpenSubWindow(int kind) {
    COrvalisApp* app = App();
    if (app == nullptr) {
        return;
    }
    CDiscWinBase* sub = app->m_pSubWindow;
    if (sub == nullptr || !sub->GetSafeHwnd()) {
        app->m_pSubWindow = nullptr;
        app->CreateSubWindow(CDiscWinBase::kSingleWindow | kind);
        if (app->m_pSubWindow != nullptr) {
            app->m_pSubWindow->ShowWindow(SW_SHOW);
            app->m_pSubWindow->SetForegroundWindow();
        }
        return;
    }
    CDiscWin* view = sub->m_pView;
    // kind 1 Disc Library, 2 File Media, 4 component view.
    static constexpr int kModeOfKind[5] = {-1, 2, 1, -1, 0};
    if (view != nullptr && kind >= 1 && kind <= 4 && view->GetViewMode() != kModeOfKind[kind]) {
        QPointer<CDiscWinBase> guard(sub);
        SwitchViewMode(kind);
        if (!guard) {
            return;
        }
    }
    if (sub->m_pView == nullptr) {
        // A frame whose view could not be made is made anew.
        app->m_pSubWindow = nullptr;
        sub->SendMessage(WM_CLOSE);
        // This press may have come inside a wait of a handler of that frame.
        gui::FreeAfterHandlers([old = QPointer<CDiscWinBase>(sub)] { delete old.data(); });
        app->CreateSubWindow(CDiscWinBase::kSingleWindow | kind);
        return;
    }
    QPointer<CDiscWinBase> shown(sub);
    if (sub->IsViewHidden() == 1) {
        sub->ShowWindow(SW_SHOW);
        sub->SetViewHidden(0);
        if (kind == 1) {
            SwitchViewMode(1);
        }
    }
    // A window that another one (the Timer Window) covers would take the
    // press unseen: the window the button shows comes to the front.
    if (shown) {
        shown->SetForegroundWindow();
    }
}

// The Timer Window is created once and then reused. Its clock settings are read before it is
// shown, and with the clock not set the user must first go through SetClock; cancelling that
// leaves the window unopened.
void COrvalisView::OpenTimerWindow() {
    COrvalisApp* app = App();
    if (app == nullptr) {
        return;
    }
    if (app->m_pTimerWindow == nullptr) {
        app->CreateTimerWindow();
    }
    CTimerWin* timer = app->m_pTimerWindow;
    if (timer == nullptr) {
        return;
    }
    QPointer<CTimerWin> guard(timer);
    timer->ReadClockSettings();
    // Reading the settings and running the dialogs below can outlast the Timer Window, so the
    // pointer is tested after each of them before it is used again.
    if (!guard) {
        return;
    }
    ClockSettings clock;
    timer->GetClockSettings(clock);
    if ((clock.flags & ClockSettings::kClockSet) == 0) {
        CErrorBox().ShowId(CTimerWin::kTextClockNotSet, MB_OK | MB_ICONEXCLAMATION);
        if (SetClock() == IDCANCEL || !guard) {
            return;
        }
    }
    timer->ShowWindow(SW_SHOW);
    timer->SetForegroundWindow();
}

// Before the Disc Library opens, an input outside CD, MD, tuner, PC CD and File Media is replaced
// by MD; input 5, for example, becomes MD. A unit in the kConfigSystem configuration keeps
// whatever input it has.
void COrvalisView::AdjustLibraryInput(int input) {
    CSystemUnit* unit = Unit();
    if (unit == nullptr || unit->GetConfiguration() == CSystemUnit::kConfigSystem) {
        return;
    }
    if (input == CSystemUnit::kFunctionCd || input == CSystemUnit::kFunctionMd || input == 2 ||
        input == CSystemUnit::kFunctionPcCd || input == CSystemUnit::kFunctionFileMedia) {
        return;
    }
    unit->SelectFunction(CSystemUnit::kFunctionMd);
}

// Sends the wanted view mode as a system hint with code 100: kind 1 becomes value 2, kind 2 value
// 1 and the rest 0. Kinds other than 1 go out through the document to its views.
void COrvalisView::SwitchViewMode(int kind) {
    COrvalisDoc* doc = Doc();
    if (doc == nullptr) {
        return;
    }
    CUpdateHint h;
    h.target = CUpdateHint::kSystem;
    h.code = 100;
    h.value = kind == 1 ? 2 : kind == 2 ? 1 : 0;
    h.extra[0] = -1;
    if (kind == 1) {
        // The Disc Library is the Sub Window's alone.
        COrvalisApp* app = App();
        if (app != nullptr && app->m_pSubWindow != nullptr &&
            app->m_pSubWindow->m_pView != nullptr) {
            app->m_pSubWindow->m_pView->OnUpdate(this, 1, &h);
        }
        return;
    }
    doc->UpdateAllViews(this, 1, &h);
}

// Opens the Recording Window, or shows the existing one again, and does nothing if it is already
// visible. The Sub Window is closed first, and if MD is the current input the unit is asked for
// the first available one instead.
void COrvalisView::OpenRecWindow() {
    COrvalisApp* app = App();
    if (app == nullptr) {
        return;
    }
    CDiscWinBase* rec = app->m_pRecWindow;
    if (rec != nullptr && rec->GetSafeHwnd() && rec->IsWindowVisible()) {
        return;
    }
    QPointer<COrvalisView> self(this);
    if (IsRegistrationBusy() &&
        CErrorBox().ShowId(kTextRecordingStops, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        return;
    }
    if (!self) {
        return;
    }
    if (app->m_pSubWindow != nullptr && app->m_pSubWindow->IsWindowVisible()) {
        app->m_pSubWindow->OnCloseButton();
    }
    if (CurrentInput() == CSystemUnit::kFunctionMd) {
        const int first = GetFirstInput();
        if (CSystemUnit* unit = Unit(); unit != nullptr && first != CSystemUnit::kNone) {
            unit->SelectFunction(first);
        }
    }
    const int flags = CurrentInput() == CSystemUnit::kFunctionFileMedia ? 0x202 : 0x204;
    // The pointer is read again because the message box and the calls above may have closed or
    // replaced the window since the first look.
    rec = app->m_pRecWindow;
    if (rec == nullptr || !rec->GetSafeHwnd()) {
        app->m_pRecWindow = nullptr;
        app->CreateSubWindow(flags);
        if (app->m_pRecWindow != nullptr) {
            app->m_pRecWindow->ShowWindow(SW_SHOW);
            app->m_pRecWindow->SetForegroundWindow();
        }
        return;
    }
    rec->ShowWindow(SW_SHOW);
    rec->SetViewHidden(0);
    rec->SetForegroundWindow();
}
