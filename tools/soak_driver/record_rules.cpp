#include "tools/soak_driver/record_rules.h"

#include <algorithm>
#include <sstream>

#include "tools/soak_driver/screen.h"
#include "tools/soak_driver/window_list.h"

namespace soak {

namespace {

// The MD edit dialogs: each changes the disc's tracks, an erase of every
// track leaves a record the deck drops at the quit.
constexpr const char* kMdEdits =
    "CMoveDlg|CEraseDlg|CCombineDlg|CDivideDlg|CABEraseDlg|CUndoDlg|CFadeInDlg|CFadeOutDlg|"
    "CLevelShiftDlg|CSFEditProgressDlg";
// Title edits reach a disc's record from its view, the Disc Library, the
// search and its results, the disc information and web search dialogs.
constexpr const char* kTitleEdits =
    "Disc Library|CSearchDlg|CSearchResultDlg|CDiscInfoDlg|CWebSearchDlg|Recording Window";

std::string FileOf(const std::string& key) {
    return key.substr(0, key.find(' '));
}

std::string IdOf(const std::string& key) {
    const std::size_t space = key.find(' ');
    return space == std::string::npos ? std::string() : key.substr(space + 1);
}

bool IsTopDisc(const std::string& id) {
    return std::count(id.begin(), id.end(), '/') == 1 && id.compare(0, 5, "/disc") == 0;
}

bool IsMdFile(const std::string& file) {
    return file == "md1.2db" || file == "md2.2db";
}

// Who may take a kind of record away or change it: windows and dialogs by
// the names the run reached them under, and the simulator's console
// commands that change the unit the records follow, by their kind.
struct UnitCommand {
    std::string starts;  // its first words
    bool removes;
    bool changes;
};

struct Who {
    std::string removes;
    std::string changes;
    std::vector<UnitCommand> atUnits;
};

// What each of a deck's console commands does to the disc it holds: only an
// erase or a combine takes a track away (and renumbers those after it); a
// division, a move, a title, a recording (REC, STOP, a disc changed to
// record), another disc loaded, an ejected one put in again or the loaded
// one exchanged in its slot changes records; S.F Edit mode changes nothing
// stored. The record of a disc taken out (ejected or exchanged) stays in
// the file, to be found by its key when the disc comes back.
std::vector<UnitCommand> DeckCommands(const std::string& deck) {
    return {{deck + " edit erase", true, true},   {deck + " edit combine", true, true},
            {deck + " edit divide", false, true}, {deck + " edit move", false, true},
            {deck + " edit title", false, true},  {deck + " rec", false, true},
            {deck + " stop", false, true},        {deck + " disc", false, true},
            {deck + " insert", false, true},      {deck + " eject", false, true},
            {deck + " exchange", false, true},    {"report", false, true}};
}

Who WhoFor(const std::string& file) {
    if (file == "cd.2db" || file == "pccd.2db") {
        const std::string view = file == "cd.2db" ? "view CD" : "view PC CD";
        // A disc read anew keeps its key, so its record keeps its name. Its
        // records go only by a delete made in the Disc Library (made).
        std::vector<UnitCommand> atUnits;
        if (file == "cd.2db") {
            atUnits.push_back({"cd", false, true});
        }
        return {"", view + "|" + kTitleEdits, atUnits};
    }
    if (IsMdFile(file)) {
        // What the unit does to its disc the deck meets as a disc read anew.
        // A recording only adds tracks, and the disc's record follows its new
        // key in its place (found again): a recording changes records but
        // takes none away. Records go only by an edit made (made, or the
        // deck's own erase and combine) on the disc they belong to.
        return {"",
                std::string("view MD|Timer Window|CRecOptionsDlg|") + kMdEdits + "|" + kTitleEdits,
                DeckCommands(file == "md1.2db" ? "md A" : "md B")};
    }
    if (file == "vrmedia.2db") {
        // The File Media deck's album list: the Sub Window's and the
        // Recording Window's.
        return {"view File Media|Recording Window", "view File Media|Recording Window", {}};
    }
    // The presets and station lists: the tuner's windows and dialogs.
    const std::string tuner =
        "view Tuner|Recording Window|CPresetMemoryDlg|CPresetProgressDlg|CFreqMismatchDlg|"
        "COptionsDlg";
    return {tuner, tuner, {}};
}

// The record under a blank MD's key holds the tracks registered for a dub
// onto a blank disc (or a stopped run's): the program drops it once the
// registration is cancelled or no slot holds a blank disc it belongs to,
// so the Recording Window, the MD view and a deck's disc changes may take
// it away.
bool IsBlankMdRecord(const std::string& key) {
    const std::string id = IdOf(key);
    const std::string blank = "/disc000000000000";
    return IsMdFile(FileOf(key)) && id.compare(0, blank.size(), blank) == 0 &&
           (id.size() == blank.size() || id[blank.size()] == '/');
}

Who BlankMdRecordRemovers(const std::string& file) {
    const std::string deck = file == "md1.2db" ? "md A" : "md B";
    return {"Recording Window|view MD",
            "",
            {{deck + " eject", true, true},
             {deck + " insert", true, true},
             {deck + " disc", true, true},
             {deck + " exchange", true, true},
             {deck + " rec", true, true},
             {deck + " stop", true, true}}};
}

bool ReachedAny(const RunTrace& run, const std::string& pattern) {
    return !pattern.empty() &&
           std::any_of(run.reached.begin(), run.reached.end(),
                       [&](const std::string& name) { return Matches(name, pattern); });
}

// A command is of a kind when its words begin with the kind's.
bool IsOfKind(const std::string& command, const std::string& kind) {
    std::istringstream c(command), k(kind);
    std::string cw, kw;
    while (k >> kw) {
        if (!(c >> cw) || cw != kw) {
            return false;
        }
    }
    return true;
}

bool SentAny(const RunTrace& run, const std::vector<UnitCommand>& kinds, bool removes) {
    return std::any_of(run.atUnits.begin(), run.atUnits.end(), [&](const std::string& command) {
        return std::any_of(kinds.begin(), kinds.end(), [&](const UnitCommand& k) {
            return (removes ? k.removes : k.changes) && IsOfKind(command, k.starts);
        });
    });
}

// How many edits that take records away were made on the file's deck: its
// dialogs' OKs and the deck's own erases and combines.
int EditsMade(const RunTrace& run, const std::string& file) {
    const std::string made = file + " edit";
    int n = static_cast<int>(std::count(run.made.begin(), run.made.end(), made));
    const std::vector<UnitCommand> deck = WhoFor(file).atUnits;
    for (const std::string& command : run.atUnits) {
        n += std::any_of(deck.begin(), deck.end(), [&](const UnitCommand& k) {
            return k.removes && IsOfKind(command, k.starts);
        });
    }
    return n;
}

// "file /discKEY" of a disc file's record: the disc it belongs to.
std::string DiscOf(const std::string& key) {
    const std::string id = IdOf(key);
    const std::size_t second = id.find('/', 1);
    return FileOf(key) + " " + (second == std::string::npos ? id : id.substr(0, second));
}

// Two disc records under one key: tessaly-soak-check names the second
// "discKEY#1". The program looks a disc up by its key.
bool IsSecondDiscOfAKey(const std::string& key) {
    const std::string id = IdOf(key);
    return IsTopDisc(id) && id.find('#') != std::string::npos;
}

// The key of a second record under one key ("discKEY#1" -> "discKEY").
std::string FirstOfItsKey(const std::string& key) {
    return key.substr(0, key.rfind('#'));
}

// Two records under one key are two discs that share it where both hold
// something the owner set and it differs; else one is a leftover of the
// other.
bool TwoDiscs(const StoredRecord& a, const StoredRecord& b) {
    if (!a.described || !b.described || a.owner.size() != b.owner.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.owner.size(); ++i) {
        if (a.owner[i] != "-" && b.owner[i] != "-" && a.owner[i] != b.owner[i]) {
            return true;
        }
    }
    return false;
}

std::string Listed(const std::vector<int>& numbers) {
    std::string s;
    for (int n : numbers) {
        s += (s.empty() ? "" : ", ") + std::to_string(n);
    }
    return s.empty() ? "none" : s;
}

// Two tracks of one disc with one number: tessaly-soak-check names the
// second "trackN#1". A disc's tracks are numbered by their place.
bool IsSecondTrackOfANumber(const std::string& key) {
    const std::string file = FileOf(key), id = IdOf(key);
    const std::size_t last = id.rfind('/');
    return (file == "cd.2db" || file == "pccd.2db" || IsMdFile(file)) &&
           last != std::string::npos && id.compare(last + 1, 5, "track") == 0 &&
           id.find('#', last) != std::string::npos;
}

}  // namespace

std::string EditMadeBy(const std::string& dialogKind, const std::string& view) {
    const std::string library = "Disc Library ";
    if (dialogKind == "CEraseDlg" && view.rfind(library, 0) == 0) {
        const std::string function = view.substr(library.size());
        const char* file = function == "MD"      ? "md1.2db"
                           : function == "CD"    ? "cd.2db"
                           : function == "PC CD" ? "pccd.2db"
                                                 : nullptr;
        return file == nullptr ? std::string() : std::string(file) + " library";
    }
    // An album's tracks go from the File Media deck's lists, judged by them.
    if (view == "File Media") {
        return {};
    }
    // Only an erase, a combine, an A-B erase and an undo (of a division)
    // take tracks away; the soak's systems have deck A alone.
    for (const char* kind : {"CEraseDlg", "CCombineDlg", "CABEraseDlg", "CUndoDlg"}) {
        if (dialogKind == kind) {
            return "md1.2db edit";
        }
    }
    return {};
}

std::string EditMadeByDialog(const Snapshot& s, const Window& dialog) {
    std::string view;
    for (const Window& w : s.windows) {
        if (w.kind == "CDiscWinBase" && w.caption == "Sub Window") {
            view = ViewShown(w);
        }
    }
    return EditMadeBy(dialog.kind, view);
}

std::string EditMadeByKey(const Snapshot& s, const Window& dialog, const std::string& sym) {
    const Control* focus = nullptr;
    for (const Control& c : dialog.controls) {
        focus = c.focus ? &c : focus;
    }
    const bool enter = sym == "Return" || sym == "KP_Enter";
    const bool otherButton =
        focus && focus->id != 1 && focus->kind.find("Button") != std::string::npos;
    // The Erase dialog's default button is No: Return erases nothing.
    const bool okIsDefault = dialog.kind != "CEraseDlg";
    if ((enter && okIsDefault && !otherButton) || (sym == "space" && focus && focus->id == 1)) {
        return EditMadeByDialog(s, dialog);
    }
    return {};
}

std::string EditMadeByPress(const Snapshot& s, int x, int y) {
    constexpr long kOkId = 1;  // a dialog's OK, whatever its text
    const Window* w = s.ok ? WindowAt(s, x, y) : nullptr;
    if (w == nullptr || !w->enabled || w->IsMenu()) {
        return {};
    }
    for (const Control& c : w->controls) {
        if (c.line == 'C' && c.id == kOkId && c.enabled && c.rect.Holds(x, y)) {
            return EditMadeByDialog(s, *w);
        }
    }
    return {};
}

Records ParseCheck(const std::string& text, std::vector<std::string>& damaged) {
    Records records;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, file, id, hash, at;
        words >> kind;
        if (kind == "R" && (words >> file >> id >> hash)) {
            StoredRecord& r = records[file + " " + id];
            r.hash = hash;
            if ((words >> at) && at.size() > 1 && at[0] == '@') {
                r.index = std::stol(at.substr(1));
            }
        } else if (kind == "S" && (words >> file >> id)) {
            // S FILE ID KEY-TRACKS CHILD-COUNT N,N,...|- H,H,...
            StoredRecord& r = records[file + " " + id];
            std::string numbers, owner;
            if (words >> r.keyTracks >> r.childCount >> numbers >> owner) {
                r.described = true;
                std::istringstream n(numbers == "-" ? std::string() : numbers);
                for (std::string v; std::getline(n, v, ',');) {
                    r.tracks.push_back(std::stoi(v));
                }
                std::istringstream o(owner);
                for (std::string v; std::getline(o, v, ',');) {
                    r.owner.push_back(v);
                }
            }
        } else if (kind == "D" && line.size() > 2) {
            damaged.push_back(line.substr(2));
        }
    }
    return records;
}

Judgement JudgeRecords(const Records& before, const Records& after, const RunTrace& run) {
    Judgement j;
    // An MD disc's key follows its contents: after a recording or an edit
    // the same record, in the same place of its file, stands under a new
    // key. Its tracks are then matched under that key.
    std::map<std::string, std::string> moved;  // "file /discOLD" -> "file /discNEW"
    for (const auto& [key, r] : before) {
        const std::string file = FileOf(key), id = IdOf(key);
        if (!IsMdFile(file) || !IsTopDisc(id) || after.count(key) != 0 || r.index < 0) {
            continue;
        }
        for (const auto& [newKey, n] : after) {
            if (n.index == r.index && FileOf(newKey) == file && IsTopDisc(IdOf(newKey)) &&
                !IsSecondDiscOfAKey(newKey) && before.count(newKey) == 0) {
                moved[key] = newKey;
                ++j.foundAgain;
                j.notes.push_back("found again under a new key: " + key + " as " + newKey);
                break;
            }
        }
    }
    auto now = [&](const std::string& key) -> const StoredRecord* {
        if (auto it = after.find(key); it != after.end()) {
            return &it->second;
        }
        for (const auto& [from, to] : moved) {
            if (key.compare(0, from.size(), from) == 0 &&
                (key.size() == from.size() || key[from.size()] == '/')) {
                if (auto it = after.find(to + key.substr(from.size())); it != after.end()) {
                    return &it->second;
                }
            }
        }
        return nullptr;
    };
    std::vector<std::string> lostContainers;  // told once, with what was in them
    // The MD discs an edit made took records from, by file: each edit made
    // is on one disc, and that disc's key follows its new contents (or its
    // record goes with its last track), so a disc that still stands under
    // its key was not edited.
    std::map<std::string, std::set<std::string>> edited;
    for (const auto& [key, r] : before) {
        const Who who = WhoFor(FileOf(key));
        const StoredRecord* n = now(key);
        if (n == nullptr) {
            ++j.gone;
            j.notes.push_back("record gone: " + key);
            const std::string file = FileOf(key);
            if (ReachedAny(run, who.removes) ||
                std::count(run.made.begin(), run.made.end(), file + " library") > 0) {
                continue;
            }
            if (IsBlankMdRecord(key)) {
                const Who blank = BlankMdRecordRemovers(FileOf(key));
                if (ReachedAny(run, blank.removes) || SentAny(run, blank.atUnits, true)) {
                    continue;
                }
            }
            const std::string disc = DiscOf(key);
            const int made = IsMdFile(file) ? EditsMade(run, file) : 0;
            if (made > 0 && after.count(disc) == 0) {
                auto& discs = edited[file];
                if (discs.count(disc) != 0 || static_cast<int>(discs.size()) < made) {
                    discs.insert(disc);
                    continue;
                }
            }
            const bool inLost = std::any_of(
                lostContainers.begin(), lostContainers.end(), [&](const std::string& c) {
                    return key.compare(0, c.size(), c) == 0 && key.size() > c.size() &&
                           key[c.size()] == '/';
                });
            if (inLost) {
                continue;
            }
            lostContainers.push_back(key);
            if (!IsMdFile(file) && file != "cd.2db" && file != "pccd.2db") {
                j.faults.push_back("lost record " + key +
                                   " in a run that reached no window that deletes it");
            } else if (made == 0) {
                j.faults.push_back("lost record " + key +
                                   " in a run that made no edit that deletes it");
            } else if (after.count(disc) != 0) {
                j.faults.push_back("lost record " + key +
                                   " of a disc that stands under its key: no edit made was on it");
            } else {
                j.faults.push_back("lost record " + key + " of one more disc than the " +
                                   std::to_string(made) + " edits made on its deck");
            }
        } else if (n->hash != r.hash || moved.count(key) != 0) {
            ++j.changed;
            j.notes.push_back("record changed: " + key);
            if (!ReachedAny(run, who.changes) && !SentAny(run, who.atUnits, false)) {
                j.faults.push_back("changed record " + key +
                                   " in a run that reached no window that edits it");
            }
        }
    }
    const Judgement stored = JudgeStored(after);
    j.faults.insert(j.faults.end(), stored.faults.begin(), stored.faults.end());
    j.notes.insert(j.notes.end(), stored.notes.begin(), stored.notes.end());
    j.added = static_cast<int>(after.size()) - (static_cast<int>(before.size()) - j.gone);
    return j;
}

Judgement JudgeStored(const Records& after) {
    Judgement j;
    for (const auto& [key, r] : after) {
        const std::string id = IdOf(key);
        if (!IsMdFile(FileOf(key)) || !IsTopDisc(id) || !r.described ||
            IsBlankMdRecord(FirstOfItsKey(key))) {
            continue;
        }
        const int n = static_cast<int>(r.tracks.size());
        if (n != r.keyTracks || r.childCount != r.keyTracks) {
            j.faults.push_back("record " + key + " holds " + std::to_string(n) +
                               " tracks (its count " + std::to_string(r.childCount) +
                               ") where its key counts " + std::to_string(r.keyTracks));
        }
        bool numbered = true;
        for (int i = 0; i < n; ++i) {
            numbered = numbered && r.tracks[static_cast<std::size_t>(i)] == i + 1;
        }
        if (!numbered) {
            j.faults.push_back("record " + key + " numbers its tracks " + Listed(r.tracks) +
                               " in their order, not 1 to " + std::to_string(n));
        }
    }
    for (const auto& [key, r] : after) {
        if (!IsSecondDiscOfAKey(key)) {
            continue;
        }
        // Set against each record before it under the key.
        const std::string first = FirstOfItsKey(key);
        for (auto it = after.lower_bound(first); it != after.end() && it->first != key; ++it) {
            if (FirstOfItsKey(it->first) != first || !IsTopDisc(IdOf(it->first))) {
                continue;
            }
            if (TwoDiscs(r, it->second)) {
                j.notes.push_back("two discs that share a key: " + it->first + " and " + key);
                continue;
            }
            j.faults.push_back("two disc records under one key: " + key + " and " + it->first +
                               " differ in nothing the owner set");
            break;
        }
    }
    for (const auto& [key, r] : after) {
        if (IsSecondTrackOfANumber(key)) {
            j.faults.push_back("two tracks with one number: " + key);
        }
    }
    return j;
}

std::string TellFaults(const std::vector<std::string>& damaged, const Judgement& j) {
    std::vector<std::string> all;
    for (const std::string& d : damaged) {
        all.push_back("damaged: " + d);
    }
    all.insert(all.end(), j.faults.begin(), j.faults.end());
    if (all.size() == 1) {
        return all.front();
    }
    std::string told;
    for (const std::string& f : all) {
        told += (told.empty() ? std::to_string(all.size()) + " faults in the stored records:"
                              : std::string()) +
                "\n  " + f;
    }
    return told;
}

}  // namespace soak
