/*
 * Turns the text reports of a program's windows into Snapshot, Window, Control and Status values,
 * and answers questions about them: which window takes the input, what lies under a point, which
 * control fits a description. ReadSnapshot keeps the windows in file order with each one's
 * controls inside it, and the window look-ups walk that list from the back, so the last reported
 * counts as topmost. The pointers handed out lead into the Snapshot or Window asked, which must
 * outlive them unchanged. ReadSnapshot and ReadStatus set ok only once what they need has been
 * read, so ok is to be tested first.
 */
#include "tools/soak_driver/screen.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace soak {

std::string Window::Name() const {
    std::string name = kind;
    if (templateId != 0) {
        name += " tid=" + std::to_string(templateId);
    }
    if (!caption.empty()) {
        // Cut to 80 bytes, so two windows whose captions differ only after that get the same name.
        name += " \"" + caption.substr(0, 80) + "\"";
    }
    return name;
}

// The look-ups skip such windows, so a tool tip or overlay lying over a dialog doesn't hide it. An
// empty rectangle makes even a menu passive.
bool Window::IsPassive() const {
    return kind == "QTipLabel" || kind.find("Overlay") != std::string::npos ||
           kind.find("ToolTip") != std::string::npos || (popup && !IsMenu()) || rect.Empty();
}

// Only 'C' lines count: a drawn part ('P') is left out even when its kind contains "Button". The
// order is that of the report, which WayOut's cycling relies on.
std::vector<const Control*> Window::Buttons() const {
    std::vector<const Control*> buttons;
    for (const Control& c : controls) {
        if (c.enabled && !c.rect.Empty() && c.line == 'C' &&
            c.kind.find("Button") != std::string::npos) {
            buttons.push_back(&c);
        }
    }
    return buttons;
}

const Window* Snapshot::Top() const {
    // An open menu, else the active window (a modal box blocks the others
    // whatever the stacking says) while it takes input, else the topmost
    // that does: with no window manager the activation can stay on a window
    // a modal dialog has disabled, and the dialog is what takes the input.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->IsMenu() && !it->rect.Empty()) {
            return &*it;
        }
    }
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->active && it->enabled && !it->IsPassive()) {
            return &*it;
        }
    }
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->enabled && !it->IsPassive()) {
            return &*it;
        }
    }
    // With every window disabled, the topmost that isn't passive still comes back; nullptr then
    // means there is no menu and nothing but passive windows.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!it->IsPassive()) {
            return &*it;
        }
    }
    return nullptr;
}

// Disabled windows are found too. Where several fit, the topmost wins.
const Window* Snapshot::Find(const std::string& pattern) const {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!it->IsPassive() && (Matches(it->kind, pattern) || Matches(it->caption, pattern))) {
            return &*it;
        }
    }
    return nullptr;
}

// True when the text contains one of the pattern's alternatives, case and all. "view CD|Disc
// Library" fits "Disc Library MD" but not "view PC CD", which has "view CD" nowhere in one piece.
bool Matches(const std::string& text, const std::string& pattern) {
    std::size_t from = 0;
    while (from <= pattern.size()) {
        std::size_t bar = pattern.find('|', from);
        if (bar == std::string::npos) {
            bar = pattern.size();
        }
        const std::string one = pattern.substr(from, bar - from);
        // An empty string is found in every text, so without this test an empty pattern or a stray
        // bar ("A|") would match everything.
        if (!one.empty() && text.find(one) != std::string::npos) {
            return true;
        }
        from = bar + 1;
    }
    return false;
}

bool IsEditKind(const std::string& kind) {
    return kind.find("Edit") != std::string::npos || kind == "QLineEdit" ||
           kind.find("Field") != std::string::npos || kind == "QComboBox";
}

bool IsListKind(const std::string& kind) {
    return kind.find("List") != std::string::npos || kind.find("Pane") != std::string::npos ||
           kind.find("Tree") != std::string::npos || kind.find("View") != std::string::npos;
}

// Each word is "key:value" and all conditions must hold for one control; nth is no condition but
// picks among those that fit, counted from 0 in reported order. Words without a colon and unknown
// keys are passed over, so no words at all gives the first enabled control that has an area.
const Control* FindControl(const Window& w, const std::vector<std::string>& words) {
    int nth = 0;
    std::vector<const Control*> found;
    // A row list's id is its row count: part:N alone names a drawn part of
    // that kind only (kind:RowList part:N a list of N rows).
    const bool kindNamed = std::any_of(
        words.begin(), words.end(), [](const std::string& s) { return s.rfind("kind:", 0) == 0; });
    for (const Control& c : w.controls) {
        bool ok = c.enabled && !c.rect.Empty();
        for (const std::string& s : words) {
            const std::size_t colon = s.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            // Split at the first colon only, so a text sought may hold colons itself.
            const std::string key = s.substr(0, colon), value = s.substr(colon + 1);
            if (key == "part") {
                ok = ok && c.line == 'P' && c.id == std::stol(value) &&
                     (kindNamed || c.kind == "Part");
            } else if (key == "id") {
                ok = ok && c.line == 'C' && c.id == std::stol(value);
            } else if (key == "kind") {
                ok = ok && Matches(c.kind, value);
            } else if (key == "text") {
                ok = ok && Matches(c.text, value);
            } else if (key == "below") {
                // Both limits measure the control's top edge from the window's: below:40 with
                // above:80 takes offsets 40 to 79.
                ok = ok && c.rect.y - w.rect.y >= std::stoi(value);
            } else if (key == "above") {
                ok = ok && c.rect.y - w.rect.y < std::stoi(value);
            } else if (key == "at") {
                // x,y of its top left in the window; a negative x counts from the right
                const std::size_t comma = value.find(',');
                const int ax = std::stoi(value.substr(0, comma));
                const int ay = std::stoi(value.substr(comma + 1));
                // In a window 400 wide, at:-30,10 asks for a left edge 370 from the window's own
                // and a top edge 10 down.
                ok = ok && c.rect.x - w.rect.x == (ax < 0 ? w.rect.w + ax : ax) &&
                     c.rect.y - w.rect.y == ay;
            } else if (key == "nth") {
                nth = std::stoi(value);
            }
        }
        if (ok) {
            found.push_back(&c);
        }
    }
    return nth < static_cast<int>(found.size()) ? found[static_cast<std::size_t>(nth)] : nullptr;
}

// An enabled Cancel or Close is preferred on every try. Without one, tries steps through the
// buttons and wraps round: with three buttons, tries 0, 1, 2, 3 give the first, second, third and
// first again.
const Control* WayOut(const Window& dialog, int tries) {
    constexpr long kCancelId = 2;
    const std::vector<const Control*> buttons = dialog.Buttons();
    const auto cancel = std::find_if(buttons.begin(), buttons.end(), [](const Control* c) {
        return c->id == kCancelId || c->text == "Cancel" || c->text == "Close";
    });
    if (cancel != buttons.end()) {
        return *cancel;
    }
    return buttons.empty() ? nullptr
                           : buttons[static_cast<std::size_t>(std::max(0, tries)) % buttons.size()];
}

// A disabled window is returned as well, since it still covers what lies behind it;
// EditMadeByPress tests enabled itself.
const Window* WindowAt(const Snapshot& s, int x, int y) {
    for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
        if (!it->IsPassive() && it->rect.Holds(x, y)) {
            return &*it;
        }
    }
    return nullptr;
}

const Control* ControlAt(const Window& w, int x, int y) {
    // The last reported holds the point: inner controls follow their parents.
    const Control* found = nullptr;
    for (const Control& c : w.controls) {
        if (c.rect.Holds(x, y)) {
            found = &c;
        }
    }
    return found;
}

namespace {

// "key=value" in a line's words.
std::string Value(const std::string& word, const char* key) {
    const std::string k = std::string(key) + "=";
    // The "=" is part of the comparison, so one key can't match as the start of a longer one.
    // Another key and an empty value both give an empty string, which lets the callers try key
    // after key.
    return word.compare(0, k.size(), k) == 0 ? word.substr(k.size()) : std::string();
}

bool ReadRect(std::istringstream& in, Rect& r) {
    return static_cast<bool>(in >> r.x >> r.y >> r.w >> r.h);
}

// The words of a "W" line after its tag, and its text after the tab.
void ReadWindow(std::istringstream& words, const std::string& text, Window& w) {
    // These fields come in fixed order; the key=value words after them may stand in any order, and
    // a missing one leaves the field's default.
    words >> w.xid;
    ReadRect(words, w.rect);
    words >> w.kind;
    for (std::string word; words >> word;) {
        if (auto v = Value(word, "tid"); !v.empty()) {
            w.templateId = static_cast<unsigned>(std::stoul(v));
        } else if (auto e = Value(word, "en"); !e.empty()) {
            w.enabled = e == "1";
        } else if (auto p = Value(word, "popup"); !p.empty()) {
            w.popup = p == "1";
        } else if (auto a = Value(word, "active"); !a.empty()) {
            w.active = a == "1";
        }
    }
    w.caption = text;
}

}  // namespace

Snapshot ReadSnapshot(const std::filesystem::path& file) {
    Snapshot s;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) {
        return s;
    }
    {
        std::istringstream head(line);
        std::string word, inputWord;
        if (!(head >> word >> s.seq >> inputWord >> s.input) || word != "snapshot") {
            return s;
        }
    }
    while (std::getline(in, line)) {
        // A file without this line was cut short: the windows read so far are returned, but ok
        // isn't set.
        if (line == "end") {
            s.ok = true;
            break;
        }
        const std::size_t tab = line.find('\t');
        const std::string text = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        // The words stop at the tab, so a caption or text with spaces or "en=0" in it can't be
        // taken for attributes.
        std::istringstream words(line.substr(0, tab));
        std::string tag;
        words >> tag;
        if (tag == "W") {
            Window w;
            ReadWindow(words, text, w);
            s.windows.push_back(std::move(w));
        } else if ((tag == "C" || tag == "P") && !s.windows.empty()) {
            Control c;
            c.line = tag[0];
            ReadRect(words, c.rect);
            words >> c.kind;
            for (std::string word; words >> word;) {
                if (auto v = Value(word, "id"); !v.empty()) {
                    c.id = std::stol(v);
                } else if (auto e = Value(word, "en"); !e.empty()) {
                    c.enabled = e == "1";
                } else if (auto f = Value(word, "focus"); !f.empty()) {
                    c.focus = f == "1";
                }
            }
            c.text = text;
            // A control belongs to the last "W" line before it; one that precedes every window is
            // dropped.
            s.windows.back().controls.push_back(std::move(c));
        }
    }
    return s;
}

Status ReadStatus(const std::filesystem::path& file) {
    Status st;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) {
        return st;
    }
    // Key and value pairs; the first five are always there.
    std::istringstream words(line);
    std::map<std::string, long long> v;
    std::string key;
    for (long long value; words >> key >> value;) {
        // Pairs are read until one fails to parse, and those after it are lost; the check below
        // then catches a required key among them.
        v[key] = value;
    }
    for (const char* k : {"beat_age_ms", "input", "sleeping", "sleep_age_ms", "seq"}) {
        if (v.count(k) == 0) {
            return st;
        }
    }
    st.ok = true;
    st.beatAgeMs = static_cast<long>(v["beat_age_ms"]);
    st.input = static_cast<std::uint64_t>(v["input"]);
    st.sleeping = v["sleeping"] != 0;
    st.sleepAgeMs = static_cast<long>(v["sleep_age_ms"]);
    st.seq = static_cast<std::uint64_t>(v["seq"]);
    // Tests count first because v[k] would insert a 0 for a missing key, where -1 has to mean not
    // reported.
    auto optional = [&v](const char* k) { return v.count(k) ? static_cast<long>(v[k]) : -1L; };
    st.uiTid = optional("ui_tid");
    st.ownWaitMs = optional("own_wait_ms");
    st.deadModalMs = optional("dead_modal_ms");
    return st;
}

// Gives the windows added since the last call: the caller keeps offset between calls and starts a
// new file at 0. Only "W" lines are taken, so these windows carry no controls.
std::vector<Window> ReadShown(const std::filesystem::path& file, std::uintmax_t& offset) {
    std::vector<Window> shown;
    std::ifstream in(file);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset))) {
        return shown;
    }
    std::string line;
    // Only whole lines: the probe may be writing the last one.
    while (std::getline(in, line) && !in.eof()) {
        // The 1 is the newline getline removes. An unfinished last line ends the loop before this,
        // so offset stays at its start and the next call reads it whole.
        offset += line.size() + 1;
        const std::size_t tab = line.find('\t');
        std::istringstream words(line.substr(0, tab));
        std::string tag;
        if (words >> tag && tag == "W") {
            Window w;
            ReadWindow(words, tab == std::string::npos ? std::string() : line.substr(tab + 1), w);
            shown.push_back(std::move(w));
        }
    }
    return shown;
}

}  // namespace soak
