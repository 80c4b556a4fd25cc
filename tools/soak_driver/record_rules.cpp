#include "tools/soak_driver/record_rules.h"

#include <algorithm>
#include <sstream>

#include "tools/soak_driver/screen.h"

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

// Who may take a kind of record away or change it: windows and dialogs by
// the names the run reached them under, and the simulator's console
// commands that change the unit the records follow.
struct Who {
    std::string removes;
    std::string changes;
    std::string unitRemoves;  // console commands, by their start
    std::string unitChanges;
};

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

Who WhoFor(const std::string& file) {
    if (file == "cd.2db" || file == "pccd.2db") {
        const std::string view = file == "cd.2db" ? "view CD" : "view PC CD";
        // A disc read anew keeps its key, so its record keeps its name.
        return {"Disc Library|CSearchResultDlg", view + "|" + kTitleEdits, "",
                file == "cd.2db" ? "cd " : ""};
    }
    if (IsMdFile(file)) {
        // What the unit does to its disc the deck meets as a disc read anew.
        // A recording only adds tracks, and the disc's record follows its new
        // key in its place (found again): a recording changes records but
        // takes none away.
        const std::string deck = file == "md1.2db" ? "md A" : "md B";
        return {std::string("Disc Library|CSearchResultDlg|") + kMdEdits,
                std::string("view MD|Timer Window|CRecOptionsDlg|") + kMdEdits + "|" + kTitleEdits,
                deck, deck + "|report "};
    }
    if (file == "vrmedia.2db") {
        // The File Media deck's album list: the Sub Window's and the
        // Recording Window's.
        return {"view File Media|Recording Window", "view File Media|Recording Window", "", ""};
    }
    // The presets and station lists: the tuner's windows and dialogs.
    const std::string tuner =
        "view Tuner|Recording Window|CPresetMemoryDlg|CPresetProgressDlg|CFreqMismatchDlg|"
        "COptionsDlg";
    return {tuner, tuner, "", ""};
}

bool ReachedAny(const RunTrace& run, const std::string& pattern) {
    return std::any_of(run.reached.begin(), run.reached.end(),
                       [&](const std::string& name) { return Matches(name, pattern); });
}

bool SentAny(const RunTrace& run, const std::string& starts) {
    if (starts.empty()) {
        return false;
    }
    return std::any_of(run.atUnits.begin(), run.atUnits.end(), [&](const std::string& command) {
        std::size_t from = 0;
        while (from <= starts.size()) {
            std::size_t bar = starts.find('|', from);
            if (bar == std::string::npos) {
                bar = starts.size();
            }
            const std::string one = starts.substr(from, bar - from);
            if (!one.empty() && command.compare(0, one.size(), one) == 0) {
                return true;
            }
            from = bar + 1;
        }
        return false;
    });
}

}  // namespace

Records ParseCheck(const std::string& text, std::vector<std::string>& damaged) {
    Records records;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, file, id, hash, at;
        words >> kind;
        if (kind == "R" && (words >> file >> id >> hash)) {
            StoredRecord r{hash, -1};
            if ((words >> at) && at.size() > 1 && at[0] == '@') {
                r.index = std::stol(at.substr(1));
            }
            records[file + " " + id] = r;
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
                before.count(newKey) == 0) {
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
    for (const auto& [key, r] : before) {
        const Who who = WhoFor(FileOf(key));
        const StoredRecord* n = now(key);
        if (n == nullptr) {
            ++j.gone;
            j.notes.push_back("record gone: " + key);
            if (ReachedAny(run, who.removes) || SentAny(run, who.unitRemoves)) {
                continue;
            }
            const bool inLost = std::any_of(
                lostContainers.begin(), lostContainers.end(), [&](const std::string& c) {
                    return key.compare(0, c.size(), c) == 0 && key.size() > c.size() &&
                           key[c.size()] == '/';
                });
            if (!inLost) {
                j.faults.push_back("lost record " + key +
                                   " in a run that reached no window that deletes it");
                lostContainers.push_back(key);
            }
        } else if (n->hash != r.hash || moved.count(key) != 0) {
            ++j.changed;
            j.notes.push_back("record changed: " + key);
            if (!ReachedAny(run, who.changes) && !SentAny(run, who.unitChanges)) {
                j.faults.push_back("changed record " + key +
                                   " in a run that reached no window that edits it");
            }
        }
    }
    j.added = static_cast<int>(after.size()) - (static_cast<int>(before.size()) - j.gone);
    return j;
}

}  // namespace soak
