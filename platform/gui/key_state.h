#pragma once
// The state of the keys and mouse buttons that the system asks about
// (VK_LBUTTON, VK_SHIFT, VK_CONTROL, VK_INSERT ...), kept from the input the
// windows receive and read from the display at start-up.
#include "platform/core/types.h"

namespace gui {

// 0x8000 set while the key is down.
short GetAsyncKeyState(int vk);
short GetKeyState(int vk);
// Kept by the windows as input arrives; tests set it directly.
void SetKeyDown(int vk, bool down);
// Reads Shift, Ctrl and Insert from the display, for start-up decisions.
void ReadKeyboardAtStart();

}  // namespace gui

namespace gui {
// The virtual key code of a Qt key (Qt::Key), 0 when the system has none.
int VkFromQtKey(int qtKey);
// And back, for tests that type keys.
int QtKeyFromVk(int vk);
}  // namespace gui
