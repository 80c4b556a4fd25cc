#pragma once
// The soak's hands: pointer and keys through the X server's XTEST extension,
// as a person's arrive, and the clipboard it offers the program.
#include <map>
#include <string>
#include <vector>

struct _XDisplay;

namespace soak {

class XInput {
public:
    XInput() = default;
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // false when the display does not open or has no XTEST.
    bool Open(const std::string& display);
    void Move(int x, int y);
    void Button(int button, bool down);
    // keysym: an X keysym name ("Return", "a", "Control_L").
    bool Key(const std::string& keysym, bool down);
    // Owns the CLIPBOARD selection with this UTF-8 text.
    void SetClipboard(const std::string& utf8);
    // Answers the program's requests for the clipboard; call often.
    void Pump();
    // The keys (by keysym name) and pointer buttons the X server holds down.
    void Held(std::vector<std::string>& keys, std::vector<int>& buttons);
    // Where the pointer is on the screen.
    bool Pointer(int& x, int& y);
    // The top-level window (a child of the root) that has the keyboard: 0
    // none, kPointerRoot the one under the pointer (the focus PointerRoot
    // or the root itself).
    static constexpr unsigned long kPointerRoot = 1;
    unsigned long FocusTop();
    // The X window ids of the root's children, bottom (0) to top.
    std::map<unsigned long, int> Stacking();
    int ScreenWidth() const { return m_width; }
    int ScreenHeight() const { return m_height; }

private:
    _XDisplay* m_dpy = nullptr;
    unsigned long m_owner = 0;
    std::string m_clip;
    int m_width = 0, m_height = 0;
};

}  // namespace soak
