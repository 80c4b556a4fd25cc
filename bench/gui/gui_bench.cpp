// Drawing hot paths: the skins' masked blit and plain copies of a window's
// worth of pixels.
#include <benchmark/benchmark.h>

#include "platform/gui/dc.h"

namespace {

struct Surface {
    Surface(int w, int h, int bits) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(w, h, bits);
        dc.SelectObject(&bitmap);
    }
    Bitmap bitmap;
    Dc dc;
};

void MaskedBlit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Surface screen(n, n, 24), image(n, n, 24), mask(n, n, 1), work(2 * n, n, 24);
    for (auto _ : state) {
        work.dc.BitBlt(0, 0, n, n, &screen.dc, 0, 0, SRCCOPY);
        work.dc.BitBlt(n, 0, n, n, &mask.dc, 0, 0, NOTSRCCOPY);
        work.dc.BitBlt(0, 0, n, n, &image.dc, 0, 0, SRCINVERT);
        work.dc.BitBlt(0, 0, n, n, &work.dc, n, 0, SRCAND);
        work.dc.BitBlt(0, 0, n, n, &screen.dc, 0, 0, SRCINVERT);
        screen.dc.BitBlt(0, 0, n, n, &work.dc, 0, 0, SRCCOPY);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(MaskedBlit)->Arg(16)->Arg(64)->Arg(256);

void Copy(benchmark::State& state) {
    Surface a(640, 480, 24), b(640, 480, 24);
    for (auto _ : state) {
        b.dc.BitBlt(0, 0, 640, 480, &a.dc, 0, 0, SRCCOPY);
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(Copy);

}  // namespace

BENCHMARK_MAIN();
