// Arbitrary bytes as a JPEG file dropped on a jacket: the conversion must
// end, stay inside its memory bound, and either write a whole BMP whose
// header matches its size or leave no file and say why.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "windows/jpeg_to_bmp.h"

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Small enough that a picture whose bytes promise huge dimensions is refused
// quickly instead of being decoded row by grey row.
constexpr std::size_t kFuzzMemoryLimit = std::size_t{16} << 20;

const fs::path& Folder() {
    static const fs::path folder = [] {
        // In memory where the system has it: every input is a file written,
        // read and converted into another, which on a disk file system costs
        // more than the decoding.
        std::error_code shm;
        const fs::path base =
            fs::is_directory("/dev/shm", shm) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "tessaly-jpeg-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Folder(), ec);
        });
        return fs::path(pattern);
    }();
    return folder;
}

std::uint32_t Get4(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path jpeg = Folder() / "in.jpg";
    const fs::path bmp = Folder() / "out.bmp";
    {
        std::ofstream out(jpeg, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Check(static_cast<bool>(out));
    }
    std::string error;
    const int result = ConvertJpegToBmp(jpeg, bmp, error, kFuzzMemoryLimit);
    std::error_code ec;
    if (result != kJpegConverted) {
        Check(result == kJpegNotDecoded && !error.empty());
        Check(!fs::exists(bmp, ec));
        return 0;
    }
    Check(error.empty());
    std::string b;
    {
        std::ifstream in(bmp, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
    }
    Check(b.size() >= 54 && b[0] == 'B' && b[1] == 'M');
    Check(Get4(b, 2) == b.size());
    const std::uint32_t offset = Get4(b, 10);
    const std::uint32_t width = Get4(b, 18);
    const std::uint32_t height = Get4(b, 22);
    const std::uint32_t bits = Get4(b, 28) & 0xFFFF;
    Check((bits == 24 && offset == 54) || (bits == 8 && offset == 54 + 1024));
    const std::uint64_t rowWidth = (std::uint64_t{width} * (bits / 8) + 3) & ~std::uint64_t{3};
    Check(offset + rowWidth * height == b.size());
    fs::remove(bmp, ec);
    return 0;
}
