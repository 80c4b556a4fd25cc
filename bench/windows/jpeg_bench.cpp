// ConvertJpegToBmp beside djpeg -bmp (libjpeg-turbo-progs) on the same
// multi-megapixel colour and grey pictures, both writing a BMP file into
// the same folder. djpeg's time includes starting its process, a few
// milliseconds against the hundreds that decoding takes.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/jpeg_files.h"
#include "windows/jpeg_to_bmp.h"

// POSIX leaves it to the program to declare this. BM_Djpeg passes it on, so that djpeg runs in the
// same environment as the benchmark.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;  // 12 megapixels

const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tessaly-jpeg-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so the string must be a modifiable
        // one. Every path used here hangs on this folder, hence the exit on failure.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return fs::path(pattern);
    }();
    return folder;
}

fs::path Picture(int components) {
    const fs::path path = Folder() / (components == 1 ? "grey.jpg" : "colour.jpg");
    // The library may call a benchmark function several times to settle the iteration count; the
    // picture is encoded once and then found on disk, the same file for both converters.
    if (!fs::exists(path)) {
        jpegfiles::WriteFile(
            path,
            jpegfiles::Encode(
                {.width = kWidth, .height = kHeight, .components = components, .quality = 90}));
    }
    return path;
}

void BM_ConvertJpegToBmp(benchmark::State& state) {
    const fs::path jpeg = Picture(static_cast<int>(state.range(0)));
    const fs::path bmp = Folder() / "ours.bmp";
    for (auto _ : state) {
        std::error_code ec;
        // Makes every iteration create its output anew. On the first there is nothing to remove,
        // so the result is ignored.
        fs::remove(bmp, ec);
        std::string error;
        if (ConvertJpegToBmp(jpeg, bmp, error) != kJpegConverted) {
            state.SkipWithError(("conversion failed: " + error).c_str());
            break;
        }
    }
    // The value is the work of one iteration, 12 megapixels; the library multiplies it by the
    // iterations and divides by the time, so 10 iterations in 2 seconds show as 60.
    state.counters["MPixel/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Djpeg(benchmark::State& state) {
    const fs::path jpeg = Picture(static_cast<int>(state.range(0)));
    const std::string out = (Folder() / "djpeg.bmp").string();
    const std::string in = jpeg.string();
    // The pointers lead into out and in, which must therefore live until the loop is done. The
    // null ends the list, as posix_spawnp requires.
    char* argv[] = {const_cast<char*>("djpeg"),    const_cast<char*>("-bmp"),
                    const_cast<char*>("-outfile"), const_cast<char*>(out.c_str()),
                    const_cast<char*>(in.c_str()), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // The order counts: the child is waited for only if it was started, and its exit code has
        // a meaning only after a normal exit.
        if (::posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("djpeg failed (libjpeg-turbo-progs installed?)");
            break;
        }
    }
    state.counters["MPixel/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// 3: colour, 1: grey.
BENCHMARK(BM_ConvertJpegToBmp)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is needed because djpeg works in a child process, whose processor time the benchmark's
// own thread does not show.
BENCHMARK(BM_Djpeg)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
