#pragma once
// The CD audio device on a real drive, through libcdio. The drive is the one
// $TESSALY_CDROM names, else the first CD drive libcdio lists; its unit
// number is its place in that list. While open, a thread asks the drive once
// a second whether its medium changed and broadcasts the arrival or removal.
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/cd_audio.h"

namespace cdaudio {

// The CD drives libcdio finds, in its order.
std::vector<std::string> ListDrives();

// nullptr when no drive is there or it cannot be opened.
std::shared_ptr<Device> OpenLibcdioDrive();

}  // namespace cdaudio
