#include "platform/devices/cd_audio.h"

#include <mutex>

#include "platform/devices/cd_audio_libcdio.h"
#include "platform/devices/device_change.h"

namespace cdaudio {

namespace {

constexpr LPARAM kVolumeTag = LPARAM{0x564F4C} << 32;
constexpr LPARAM kTagMask = ~LPARAM{0xFFFFFFFF};
constexpr DWORD kUnitBits = 0x03FFFFFF;

std::mutex g_lock;
DriveSource g_source;

}  // namespace

std::shared_ptr<Device> OpenDrive() {
    DriveSource source;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        source = g_source;
    }
    return source ? source() : OpenLibcdioDrive();
}

void SetDriveSource(DriveSource source) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_source = std::move(source);
}

LPARAM MakeVolumeHeader(DWORD unitMask) {
    return kVolumeTag | static_cast<LPARAM>(unitMask & kUnitBits);
}

bool ReadVolumeHeader(LPARAM data, DWORD& unitMask) {
    if ((data & kTagMask) != kVolumeTag) {
        return false;
    }
    unitMask = static_cast<DWORD>(data) & kUnitBits;
    return true;
}

void BroadcastMediaChange(int unit, bool arrived) {
    if (unit < 0 || unit >= 26) {
        return;
    }
    dev::BroadcastDeviceChange(arrived ? kDeviceArrival : kDeviceRemoveComplete,
                               MakeVolumeHeader(DWORD{1} << unit));
}

}  // namespace cdaudio
