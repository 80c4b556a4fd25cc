/*
 * Keeps one down flag per virtual key code and translates between Qt key codes and virtual ones.
 * SetKeyDown writes the table and the two state queries read it, so their answers are only as
 * fresh as the last call that reported a key. ReadKeyboardAtStart fills in Shift and Ctrl, and
 * Insert where X11 is available.
 */
#include "platform/gui/key_state.h"

#include <array>
#include <atomic>

#include <QGuiApplication>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/keysym.h>
#define TESSALY_HAVE_X11 1
#endif

namespace gui {
namespace {

// Each flag is atomic by itself, but several read in a row are not one snapshot.
std::array<std::atomic<bool>, 256> g_down{};

struct KeyPair {
    int qt;
    int vk;
};

// Lookups take the first match, so order matters on the way back: VK_TAB gives Key_Tab rather than
// Key_Backtab, and VK_RETURN gives Key_Return.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
};

}  // namespace

short GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) {
        return 0;
    }
    // As a short, 0x8000 is negative, so a test for below zero works as well as a test of the bit.
    return g_down[vk].load() ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int vk) {
    return GetAsyncKeyState(vk);
}

void SetKeyDown(int vk, bool down) {
    if (vk >= 0 && vk <= 255) {
        g_down[vk] = down;
    }
}

int VkFromQtKey(int qtKey) {
    for (const auto& k : kKeys) {
        if (k.qt == qtKey) {
            return k.vk;
        }
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return VK_F1 + (qtKey - Qt::Key_F1);
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return qtKey;  // the same codes as the letters and digits
    }
    return 0;
}

int QtKeyFromVk(int vk) {
    for (const auto& k : kKeys) {
        if (k.vk == vk) {
            return k.qt;
        }
    }
    if (vk >= VK_F1 && vk < VK_F1 + 24) {
        return Qt::Key_F1 + (vk - VK_F1);
    }
    // Letters and digits share their codes with Qt. Other unlisted codes also come back unchanged,
    // not as 0.
    return vk;
}

void ReadKeyboardAtStart() {
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    SetKeyDown(VK_SHIFT, mods.testFlag(Qt::ShiftModifier));
    SetKeyDown(VK_CONTROL, mods.testFlag(Qt::ControlModifier));
#ifdef TESSALY_HAVE_X11
    // Insert is no modifier, so only the display itself can tell.
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (Display* display = x11->display()) {
            char keys[32] = {};
            XQueryKeymap(display, keys);
            const KeyCode code = XKeysymToKeycode(display, XK_Insert);
            if (code != 0) {
                // The key map holds eight keys to a byte: code 118 is bit 6 of byte 14.
                SetKeyDown(VK_INSERT, (keys[code / 8] >> (code % 8)) & 1);
            }
        }
    }
#endif
}

}  // namespace gui
