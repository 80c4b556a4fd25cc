// Arbitrary bytes as a music file: the scan for the first MPEG frame header
// (behind any ID3 version 2 tag, whatever size it claims) and the ID3
// version 1 fields of its last 128 bytes. The scan must end and report an
// emphasis of 0 or 1; every field must fit its width.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/audio_file_deck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return 0;
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::fclose(file);
        return 0;
    }
    int emphasis = -1;
    CAudioFileDeck::ScanMpegHeader(file, emphasis);
    if (emphasis != 0 && emphasis != 1) {
        std::abort();
    }
    std::fclose(file);
    if (size >= 128) {
        const char* tag = reinterpret_cast<const char*>(data + size - 128);
        for (std::size_t at : {std::size_t{3}, std::size_t{33}}) {
            if (CAudioFileDeck::ExtractId3Field(tag + at, 30).size() > 30) {
                std::abort();
            }
        }
    }
    return 0;
}
