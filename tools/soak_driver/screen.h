#pragma once
// What the soak knows of the program's screen: the windows and controls the
// program's probe reports (platform/gui/soak_probe.h), in the X server's
// stacking order, and the probe's status line.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soak {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    int Cx() const { return x + w / 2; }
    int Cy() const { return y + h / 2; }
    bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct Control {
    char line = 'C';  // C a window or Qt control or menu item, P a drawn part
    Rect rect;
    std::string kind;
    long id = 0;
    bool enabled = false;
    bool focus = false;
    std::string text;
};

struct Window {
    unsigned long xid = 0;
    Rect rect;
    std::string kind;
    unsigned templateId = 0;
    bool enabled = false;
    bool popup = false;
    bool active = false;
    std::string caption;
    std::vector<Control> controls;
    int z = 0;  // the X server's stacking order, higher on top
    // The name the run's log gives it.
    std::string Name() const;
    bool IsMenu() const { return kind == "QMenu"; }
    // A tool tip or an overlay: nothing to press.
    bool IsPassive() const;
    // Its push buttons that take a press, in the probe's order.
    std::vector<const Control*> Buttons() const;
};

struct Snapshot {
    bool ok = false;
    std::uint64_t seq = 0;
    std::uint64_t input = 0;
    std::vector<Window> windows;  // bottom to top
    const Window* Top() const;    // the topmost window to press in
    const Window* Find(const std::string& pattern) const;
};

struct Status {
    bool ok = false;
    long beatAgeMs = 0;
    std::uint64_t input = 0;
    bool sleeping = false;
    long sleepAgeMs = -1;
    std::uint64_t seq = 0;
    long uiTid = -1;        // the user-interface thread
    long ownWaitMs = -1;    // inside a pumping wait of its own for so long
    long deadModalMs = -1;  // its modal dialog with every button disabled
};

Snapshot ReadSnapshot(const std::filesystem::path& file);
Status ReadStatus(const std::filesystem::path& file);
// The windows the probe has logged as shown since offset (which moves past
// them): a window shown and gone between two snapshots is reached too.
std::vector<Window> ReadShown(const std::filesystem::path& file, std::uintmax_t& offset);
// pattern: "A|B" matches a window whose kind or caption holds A or B.
bool Matches(const std::string& text, const std::string& pattern);

// A control of w by words: part:N (a drawn part; a row list's id is its
// row count, so kind:RowList part:N names a list of N rows), id:N, kind:PAT,
// text:PAT, below:Y, above:Y, at:X,Y (its top left in the window, a
// negative X from the right), nth:K (the Kth that matches). Enabled ones
// only.
const Control* FindControl(const Window& w, const std::vector<std::string>& words);
// The button that takes a user out of a dialog or box: its Cancel by id (a
// skinned one has no text) or its Cancel or Close by text; else, at the
// Nth try, its buttons in turn (the first may only bring up a box whose
// answer brings the dialog back). Null when it has none.
const Control* WayOut(const Window& dialog, int tries);
// The topmost window that takes input at a point of the screen, and the
// control of it that holds the point.
const Window* WindowAt(const Snapshot& s, int x, int y);
const Control* ControlAt(const Window& w, int x, int y);

bool IsEditKind(const std::string& kind);
bool IsListKind(const std::string& kind);

}  // namespace soak
