// Painting a whole track list of 255 rows into its window's back buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>

#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/orvalis_doc.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/wnd.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"

namespace {

// The sizes below take 16 pixels a row: 255 * 16 = 4080 pixels of list in a window 40 pixels
// taller, which leaves a margin of 20 above and below.
constexpr int kTracks = 255;

// A changer disc of 255 titled tracks, a few of them selected or marked.
class BenchCd : public CCdPlayer {
public:
    using CCdPlayer::CCdPlayer;
    int Init() override { return 0; }
    int GetTrackCount(int) override { return kTracks; }
    WORD GetTrackWord(int track, int) override {
        // The test for 17 comes first and would win for a track that both numbers divide, but 17 *
        // 29 = 493 lies past the last track. Tracks 1 to 255 thus give 15 words of 0x800 (17, 34
        // up to 255) and 8 of 0x100 (29, 58 up to 232).
        return track % 17 == 0 ? 0x800 : (track % 29 == 0 ? 0x100 : 0);
    }
    void GetTrackTitle(int, int track, std::string& out, int) override {
        out = "A rather long title of track number " + std::to_string(track);
    }
    int GetTrackLengthAndAttr(int, int track, int& attr) override {
        attr = 0;
        // Keep this formula the same as in GetTrackLength, so that a track has one length
        // whichever call is used: track 5 gives 125 from both.
        return 120 + track;
    }
    int GetTrackLength(int, int track) override { return 120 + track; }
};

// App hands this to its document, so that the CD player made through the factory is a BenchCd and
// needs no unit on a line.
class Factory : public CDeviceFactory {
public:
    std::unique_ptr<CCdPlayer> NewCdPlayer(CommDriver* d, CUpdateSink* doc, CSystemUnit* s,
                                           CDiscDatabase* db) override {
        return std::make_unique<BenchCd>(CCdPlayer::kAddress, d, doc, s, db);
    }
};

class App : public CUiApp {
public:
    App() {
        doc.SetConnection(nullptr, COrvalisDoc::kPresentCd);
        doc.CreateComponents();
        SetUiApp(this);
    }
    // Takes back the pointer the constructor registered, so that it does not outlive this object.
    ~App() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }

    // Must stay declared before doc, which is given its address: members are built in this order
    // and destroyed in reverse.
    Factory factory;
    COrvalisDoc doc{&factory};
};

void DrawTrackList(benchmark::State& state) {
    App app;
    Wnd window;
    window.Create(nullptr, {0, 0, 480, kTracks * 16 + 40}, WS_POPUP | WS_VISIBLE);
    CTrackListPane pane(0, &window, 0x104);
    pane.Create();
    pane.SetListRect(20, 20, 460, 20 + kTracks * 16);
    pane.Rebind(1, FALSE);
    ClientDc dc(&window);
    for (auto _ : state) {
        pane.Draw(&dc);
    }
    // The painted pixels, raw, for comparing the output of two builds.
    if (const char* path = std::getenv("TESSALY_BENCH_PIXELS")) {
        const QImage& buffer = window.BackBuffer();
        if (std::FILE* f = std::fopen(path, "wb")) {
            std::fwrite(buffer.constBits(), 1, static_cast<std::size_t>(buffer.sizeInBytes()), f);
            std::fclose(f);
        }
    }
    // Counts rows as items, so the report also gives rows per second.
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(DrawTrackList)->Unit(benchmark::kMillisecond);

// The first paint of a new list, whose fonts have measured and kept nothing
// yet.
void FirstPaintOfATrackList(benchmark::State& state) {
    App app;
    Wnd window;
    window.Create(nullptr, {0, 0, 480, kTracks * 16 + 40}, WS_POPUP | WS_VISIBLE);
    ClientDc dc(&window);
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The pane lives in a block of its own that ends while the timer is stopped, which
            // keeps its destruction out of the figure as well as its setup.
            CTrackListPane pane(0, &window, 0x104);
            pane.Create();
            pane.SetListRect(20, 20, 460, 20 + kTracks * 16);
            pane.Rebind(1, FALSE);
            state.ResumeTiming();
            pane.Draw(&dc);
            state.PauseTiming();
        }
        // The timer must be running when an iteration ends, because the next PauseTiming, or the
        // end of the loop, stops it again.
        state.ResumeTiming();
    }
}
BENCHMARK(FirstPaintOfATrackList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    gui::Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
