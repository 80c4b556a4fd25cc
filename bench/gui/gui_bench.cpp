// Drawing hot paths: the skins' masked copy (and the six-blit sequence it
// replaces where it can) and plain copies of a window's worth of pixels.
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

// A skin piece drawn masked as the skins draw it: Dc::MaskedCopy in one
// pass onto the window's buffer (CSkinPart::BlitMasked). range(0): the
// piece's side; range(1): 1 for a monochrome mask, 24 for a colour one (the
// skin bitmaps keep theirs below the image, in colour).
void MaskedBlit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Surface screen(n, n, 24), image(n, n, 24), mask(n, n, static_cast<int>(state.range(1)));
    // Half of the mask black, so both the image and the background show.
    mask.dc.PatBlt(0, 0, n / 2, n, BLACKNESS);
    for (auto _ : state) {
        if (!screen.dc.MaskedCopy(0, 0, n, n, image.bitmap, {0, 0}, mask.bitmap, {0, 0})) {
            state.SkipWithError("the one-pass copy refused these bitmaps");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(MaskedBlit)->ArgsProduct({{16, 64, 256}, {1, 24}});

// The sequence through a work bitmap that BlitMasked falls back to where the
// one-pass copy does not apply, for comparison.
void MaskedBlitSequence(benchmark::State& state) {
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
BENCHMARK(MaskedBlitSequence)->Arg(16)->Arg(64)->Arg(256);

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
