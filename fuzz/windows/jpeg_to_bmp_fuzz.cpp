// Arbitrary bytes as a JPEG file dropped on a jacket: the conversion must
// end, stay inside its memory bound, and either write a whole BMP whose
// header matches its size or leave no file and say why.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/fuzz_scratch.h"
#include "windows/jpeg_to_bmp.h"

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Far below the program's: a picture of a million pixels decodes row by row
// into a whole image, and the inputs that promise one are most of what the
// mutator makes from a header. 4 MB still takes every seed's picture.
constexpr std::size_t kFuzzMemoryLimit = std::size_t{4} << 20;

struct Files {
    fs::path jpeg;
    int jpegFd = -1;
    fs::path bmp;
};

const Files& TheFiles() {
    static const Files files = [] {
        Files f;
        const std::string folder = fuzzscratch::MakeFolder("tessaly-jpeg-fuzz");
        Check(!folder.empty());
        f.bmp = fs::path(folder) / "out.bmp";
        // The input is a file only in memory that goes with the process,
        // however it ends; the converter opens it by its name.
        f.jpegFd = ::memfd_create("in.jpg", MFD_CLOEXEC);
        if (f.jpegFd >= 0) {
            f.jpeg = "/proc/self/fd/" + std::to_string(f.jpegFd);
        } else {
            f.jpeg = fs::path(folder) / "in.jpg";
            f.jpegFd = ::open(f.jpeg.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        }
        Check(f.jpegFd >= 0);
        return f;
    }();
    return files;
}

std::uint32_t Get4(const unsigned char* b) {
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Files& f = TheFiles();
    Check(::ftruncate(f.jpegFd, 0) == 0);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(f.jpegFd, data + done, size - done, off_t(done));
        Check(n > 0);
        done += std::size_t(n);
    }
    std::string error;
    const int result = ConvertJpegToBmp(f.jpeg, f.bmp, error, kFuzzMemoryLimit);
    std::error_code ec;
    if (result != kJpegConverted) {
        Check(result == kJpegNotDecoded && !error.empty());
        Check(!fs::exists(f.bmp, ec));
        return 0;
    }
    Check(error.empty());
    // The header and the file's size say all the oracle checks: reading the
    // rows back would cost more than the decoding.
    const std::uintmax_t fileSize = fs::file_size(f.bmp, ec);
    Check(!ec);
    unsigned char b[54];
    std::FILE* in = std::fopen(f.bmp.c_str(), "rbe");
    Check(in != nullptr);
    const bool whole = std::fread(b, 1, sizeof b, in) == sizeof b;
    std::fclose(in);
    Check(whole && b[0] == 'B' && b[1] == 'M');
    Check(Get4(b + 2) == fileSize);
    const std::uint32_t offset = Get4(b + 10);
    const std::uint32_t width = Get4(b + 18);
    const std::uint32_t height = Get4(b + 22);
    const std::uint32_t bits = Get4(b + 28) & 0xFFFF;
    Check((bits == 24 && offset == 54) || (bits == 8 && offset == 54 + 1024));
    const std::uint64_t rowWidth = (std::uint64_t{width} * (bits / 8) + 3) & ~std::uint64_t{3};
    Check(offset + rowWidth * height == fileSize);
    fs::remove(f.bmp, ec);
    return 0;
}
