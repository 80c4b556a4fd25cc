#pragma once
// The platform's device-change message: when the device tree changes (a
// USB kit unplugged), WM_DEVICECHANGE with the event in wParam goes to
// every window that asked for it, as the system's top-level windows get it.
#include "platform/core/types.h"

namespace dev {

// The event of a device-tree change (wParam of WM_DEVICECHANGE).
constexpr WPARAM kDeviceTreeChanged = 0x0007;

// Windows that receive WM_DEVICECHANGE; adding one twice keeps one entry.
void AddDeviceChangeWindow(HWND window);
void RemoveDeviceChangeWindow(HWND window);

// Posts WM_DEVICECHANGE (event, data) to each of them; safe from any thread.
void BroadcastDeviceChange(WPARAM event, LPARAM data = 0);

}  // namespace dev
