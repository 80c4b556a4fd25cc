// Arbitrary bytes as an RMI file: the walk over its RIFF chunks that takes
// out the MIDI data before the player opens it. The walk must end, read
// nothing past the bytes it was given, and hand back either nothing or the
// body of one chunk, whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/devices/media_player.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the input's bytes, so that a read past them is one past the
    // buffer's end and the sanitizer sees it.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string midi = media::UnwrapRmid(bytes);
    if (midi.empty()) {
        return 0;
    }
    // A chunk's body follows the 12-byte form head and its own 8-byte head
    // ("data" and the body's length), and is found in the file as it stands.
    if (size < 20 || midi.size() > size - 20) {
        std::abort();
    }
    const auto isChunkBody = [&](std::size_t at) {
        const auto length = static_cast<std::uint32_t>(midi.size());
        const char head[8] = {'d',
                              'a',
                              't',
                              'a',
                              char(length & 0xFF),
                              char((length >> 8) & 0xFF),
                              char((length >> 16) & 0xFF),
                              char(length >> 24)};
        return bytes.compare(at - 8, 8, head, 8) == 0;
    };
    std::size_t at = bytes.find(midi, 20);
    while (at != std::string::npos && !isChunkBody(at)) {
        at = bytes.find(midi, at + 1);
    }
    if (at == std::string::npos) {
        std::abort();
    }
    return 0;
}
