/*
 * Chooses the drive to play on and turns disc changes into device-change broadcasts. An installed
 * source wins over the environment, and a simulated drive over the real one.
 */
#include "platform/devices/cd_audio.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/core/log.h"

#include "platform/devices/cd_audio_libcdio.h"
#include "platform/devices/cd_audio_sim.h"
#include "platform/devices/device_change.h"

namespace cdaudio {

namespace {

constexpr char kSimulatedPrefix[] = "sim:";
// The tag fills the upper half of a 64-bit LPARAM, clear of the unit mask below it.
constexpr LPARAM kVolumeTag = LPARAM{0x564F4C} << 32;
constexpr LPARAM kTagMask = ~LPARAM{0xFFFFFFFF};
constexpr DWORD kUnitBits = 0x03FFFFFF;

std::mutex g_lock;
DriveSource g_source;

}  // namespace

std::shared_ptr<Device> OpenDrive() {
    DriveSource source;
    {
        // Copied under the lock but called outside it, so a source may itself call SetDriveSource
        // without deadlock.
        std::lock_guard<std::mutex> guard(g_lock);
        source = g_source;
    }
    if (source) {
        return source();
    }
    // The simulator's runs name a simulated drive and its disc instead of a
    // device.
    const char* named = std::getenv("TESSALY_CDROM");
    if (named != nullptr &&
        std::strncmp(named, kSimulatedPrefix, std::strlen(kSimulatedPrefix)) == 0) {
        std::shared_ptr<Device> drive =
            SimulatedDrive::FromDescription(named + std::strlen(kSimulatedPrefix));
        if (!drive) {
            logs::Write(std::string("TESSALY_CDROM: not a disc description: ") + named);
        }
        // A bad description yields nullptr instead of falling back to a real drive.
        return drive;
    }
    return OpenLibcdioDrive();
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
    // The mask has 26 unit bits, and a negative shift would be undefined. Unit 3 gives mask 0x8.
    if (unit < 0 || unit >= 26) {
        return;
    }
    dev::BroadcastDeviceChange(arrived ? kDeviceArrival : kDeviceRemoveComplete,
                               MakeVolumeHeader(DWORD{1} << unit));
}

}  // namespace cdaudio
