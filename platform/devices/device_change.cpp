/*
 * Keeps one process-wide list of window handles under g_lock and posts WM_DEVICECHANGE to a copy
 * of that list.
 */
#include "platform/devices/device_change.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/core/messages.h"

namespace dev {

namespace {

std::mutex g_lock;
std::vector<HWND> g_windows;

}  // namespace

void AddDeviceChangeWindow(HWND window) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (window != nullptr &&
        std::find(g_windows.begin(), g_windows.end(), window) == g_windows.end()) {
        g_windows.push_back(window);
    }
}

void RemoveDeviceChangeWindow(HWND window) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), window), g_windows.end());
}

void BroadcastDeviceChange(WPARAM event, LPARAM data) {
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The copy lets the posts run without g_lock, so they cannot hold up or deadlock an add or
        // remove; a window removed just after it is taken may still be posted this event.
        windows = g_windows;
    }
    // A window destroyed without removing itself only costs a dropped post.
    for (HWND window : windows) {
        msg::PostMessage(window, WM_DEVICECHANGE, event, data);
    }
}

}  // namespace dev
