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

bool IsEditKind(const std::string& kind);
bool IsListKind(const std::string& kind);

}  // namespace soak
