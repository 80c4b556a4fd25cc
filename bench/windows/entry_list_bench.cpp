// Painting the visible rows of a tall File Media window's program list into
// its back buffer: a folder of 60 albums, each with a jacket picture of its
// own, so that every visible row draws a thumbnail.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>

#include "model/audio_file_deck.h"
#include "model/device_factory.h"
#include "model/disc_database.h"
#include "model/orvalis_doc.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "ui/ui_app.h"
#include "windows/program_list_pane.h"

namespace fs = std::filesystem;

namespace {

// More than the 37 rows that fit, so the list is full and no visible row is left empty.
constexpr int kAlbums = 60;
constexpr int kListHeight = 1184;  // 37 rows of a window 1300 pixels tall

class App : public CUiApp {
public:
    App() {
        doc.SetConnection(nullptr, 0);
        doc.CreateComponents();
        SetUiApp(this);
    }
    ~App() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }

    // Must stay declared before doc, which is given its address and so has to be destroyed first.
    CDeviceFactory factory;
    COrvalisDoc doc{&factory};
};

// The source list with the folder as its current item.
class Tree : public CItemPane {
public:
    // Builds three levels: the root, the folder under it and the folder's albums. Link 3 leads to
    // the first child and link 4 to the next one, until a negative record ends the chain. With the
    // fixture's 60 albums that makes 62 items. The chain is walked just here, so albums added
    // later would not appear.
    Tree(Wnd* owner, CDiscDatabase* db, int folder)
        : CItemPane(10, owner, 0x102), m_folder(folder) {
        SetRecordSource(db);
        const int root = InsertItem(-1, kAsLastChild, 1, 0, -1, "FileMedia", 10);
        const int item = InsertItem(root, kAsLastChild, 1, 0, folder, "Folder", 10);
        for (int r = db->GetLink(folder, 3); r >= 0; r = db->GetLink(r, 4)) {
            InsertItem(item, kAsLastChild, 1, 0, r, "Album", 10);
        }
        m_currentRow = 2;
    }
    // The record and the level are fixed answers that do not depend on the current row, so the
    // folder stays the current item whatever is done to the rows.
    int GetCurrentRecord() override { return m_folder; }
    int GetCurrentItemLevel() override { return 2; }

private:
    int m_folder;
};

// Serves as both the window that is painted and the owner the panes put their questions to. The
// answers are constants and the notifications do nothing, so no state changes between two paints.
class Window : public Wnd, public CListPaneOwner {
public:
    BOOL IsViewHidden() const override { return FALSE; }
    // One slot serves whatever index is asked for.
    UINT_PTR* AnimationTimerSlot(int) override { return &m_timer; }
    void SetListWriteFlag(BYTE) override {}
    void SetTitleWriteFlag(BYTE) override {}
    void SetDragCursorState(int) override {}
    void UpdateCursor() override {}
    void ResetLists(int, int) override {}
    int GetNameMode(int) override { return CListPane::kNameFirst; }
    void UpdateTransportButtons(int) override {}
    BOOL IsSynchroAnnounced() const override { return FALSE; }
    void SetSynchroAnnounced(BOOL) override {}
    int GetTargetUnit() override { return 255; }
    void OpenEraseDialog(int) override {}
    CItemPane* GetSourceItemPane() override { return tree; }
    void ShowDropFeedback(int, int, BOOL, int) override {}
    // Not owned. It stays null until the fixture has built the tree, which itself needs this
    // window first.
    CItemPane* tree = nullptr;

private:
    UINT_PTR m_timer = 0xFFFF;
};

// The order of the constructor matters: the folder record comes before the albums moved into it,
// the jacket folder before the pictures saved there, and the finished albums before the tree that
// lists them.
struct Fixture {
    Fixture() {
        CAudioFileDeck& deck = *app.doc.GetAudioFileDeck();
        CDiscDatabase& db = *app.doc.GetDiscDatabase(COrvalisDoc::kDbFiles);
        folder = deck.AddFolder();
        fs::create_directories(deck.GetJacketFolder());
        for (int i = 0; i < kAlbums; ++i) {
            const int album = deck.AddFileAlbum(0);
            db.MoveDisc(album, folder);
            const std::string title =
                "An album with a fairly long title, number " + std::to_string(i);
            db.SetDiscTitles(album, title, title);
            QImage picture(300, 300, QImage::Format_RGB32);
            // Gives each jacket its own colour, from (40, 90, 200) for the first to (217, 90, 82)
            // for the last. Red would pass 255 from i = 72 on (40 + 216 = 256), so more than 72
            // albums need another formula.
            picture.fill(qRgb(40 + i * 3, 90, 200 - i * 2));
            const std::string name = "jacket" + std::to_string(i) + ".bmp";
            picture.save(QString::fromStdString((deck.GetJacketFolder() / name).string()), "BMP");
            // The record gets the bare file name, while the picture itself was saved under the
            // deck's jacket folder.
            db.SetJacketSam(album, name);
        }
        deck.Init();
        window.Create(nullptr, {0, 0, 700, kListHeight + 40}, WS_POPUP | WS_VISIBLE);
        tree = std::make_unique<Tree>(&window, &db, folder);
        window.tree = tree.get();
    }
    // Makes a new pane on the shared window and folder with each call, so that a caller can start
    // from a list that has not been painted. The caller owns it and must drop it before the
    // fixture goes.
    std::unique_ptr<CProgramListPane> NewList() {
        auto list = std::make_unique<CProgramListPane>(10, &window, 0x102);
        list->SetKind(10);
        list->SetViewMode(1);
        list->Create();
        // The list is 1184 pixels high in a window of 1224, which leaves 20 above and below it.
        list->SetListRect(105, 20, 680, 20 + kListHeight);
        list->Rebind(folder, FALSE);
        return list;
    }

    App app;
    Window window;
    int folder = -1;
    std::unique_ptr<Tree> tree;
};

// Built on the first call and then shared by both benchmarks, so the 60 pictures are written once.
// The first call must come after main has set TESSALY_HOME and made the QApplication, since the
// constructor creates files and a window.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Every visible row with its thumbnail, once the pictures were read.
void DrawProgramList(benchmark::State& state) {
    Fixture& f = Shared();
    auto list = f.NewList();
    ClientDc dc(&f.window);
    // One paint outside the timing reads the pictures, so that the loop measures repeated paints
    // alone.
    list->Draw(&dc);
    for (auto _ : state) {
        list->Draw(&dc);
    }
    state.counters["rows"] = list->GetVisibleRows();
    // What was painted, to look at.
    if (const char* path = std::getenv("TESSALY_BENCH_PICTURE")) {
        f.window.BackBuffer().save(QString::fromLocal8Bit(path), "PNG");
    }
}
BENCHMARK(DrawProgramList)->Unit(benchmark::kMillisecond);

// The first paint of a new list, which reads and scales every picture.
void FirstPaintOfAProgramList(benchmark::State& state) {
    Fixture& f = Shared();
    ClientDc dc(&f.window);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = f.NewList();
        // Making the list is left out of the time; its first Draw is what counts.
        state.ResumeTiming();
        list->Draw(&dc);
    }
}
BENCHMARK(FirstPaintOfAProgramList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The benchmark's own program folder, never the user's.
    const fs::path home =
        fs::temp_directory_path() / ("tessaly-entry-bench-" + std::to_string(getpid()));
    // A folder of the same name can be left from a run that was cut short, as process numbers are
    // used again.
    fs::remove_all(home);
    // Replaces a value already set in the environment, and must come before the fixture is first
    // built.
    setenv("TESSALY_HOME", home.c_str(), 1);
    QApplication qt(argc, argv);
    gui::Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(home);
    return 0;
}
