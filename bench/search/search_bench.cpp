// The disc database search as the user sees it: an ALL search over the
// databases of 1 000 discs of 15 tracks each, run and shown in the result
// window, against a plain scan of the same files' bytes for the keyword (the
// search should cost at most 1.5 times the scan); and a result of 15 000 rows
// filled and sorted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>

#include "app/search_result_dlg.h"
#include "bench/plain_scan.h"
#include "app/search_sources.h"
#include "model/disc_database.h"
#include "platform/gui/gui_init.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDiscs = 1000;
constexpr int kTracksPerDisc = 15;
const std::string kKeyword = "Moonlight";
const char* const kFiles[] = {"cd.2db", "md1.2db", "md2.2db", "pccd.2db", "vrmedia.2db"};

struct ScratchFolder {
    ScratchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "tessaly-search-bench-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const fs::path& Folder() {
    static const ScratchFolder folder;
    static const bool built = [] {
        for (int kind = 0; kind < COrvalisDoc::kDbCount; ++kind) {
            const fs::path file = folder.path / kFiles[kind];
            CDiscDatabase db;
            db.Create(file, kind);
            db.Open(file);
            for (int d = 1; d <= kDiscs; ++d) {
                DiscInfo info;
                CopyText(info.titleA, "disc" + std::to_string(d));
                CopyText(info.titleB, "Collected Works Volume " + std::to_string(d));
                CopyText(info.textC, "Artist " + std::to_string(d % 97));
                info.attribute = 1;
                const int index = db.AddDisc(info);
                for (int t = 1; t <= kTracksPerDisc; ++t) {
                    db.InsertBlankTrack(index, t - 1);
                    TrackInfo track;
                    track.length = WORD(180 + t);
                    CopyText(track.titleA, "track" + std::to_string(t));
                    const bool hit = (d * kTracksPerDisc + t) % 1000 == 0;
                    CopyText(track.titleB, (hit ? kKeyword + " Sonata " : "Movement ") +
                                               std::to_string(t) + " of disc " + std::to_string(d));
                    db.SetTrackInfo(index, t, &track, 0);
                }
            }
            db.Close();
        }
        return true;
    }();
    (void)built;
    return folder.path;
}

// The databases an ALL search reads (MD deck B's is never searched).
std::vector<fs::path> SearchedFiles() {
    return {Folder() / kFiles[0], Folder() / kFiles[3], Folder() / kFiles[1], Folder() / kFiles[4]};
}

void BM_SearchShownInTheResultWindow(benchmark::State& state) {
    std::array<CDiscDatabase, COrvalisDoc::kDbCount> dbs;
    CSearchSources sources;
    for (int i = 0; i < COrvalisDoc::kDbCount; ++i) {
        dbs[static_cast<std::size_t>(i)].Open(Folder() / kFiles[i]);
        sources.databases[static_cast<std::size_t>(i)] = &dbs[static_cast<std::size_t>(i)];
    }
    sources.systemFlags = 0x10001;  // the CD changer and the PC CD-ROM drive
    CSearchSources::SetForTest(&sources);
    CSearchResultDlg window(nullptr, 4, 5, kKeyword);
    window.Open();
    int rows = 0;
    for (auto _ : state) {
        window.FillResults(4, 5, kKeyword);
        rows = window.GetList().GetItemCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
    CSearchSources::SetForTest(nullptr);
}
BENCHMARK(BM_SearchShownInTheResultWindow)->Unit(benchmark::kMillisecond);

// A track search that every track of the CD changer's database answers:
// 15 000 rows, filled into the window and then sorted by a column (the sort
// should stay under 50 ms).
constexpr char kEveryTrack[] = "of disc";

struct BigResult {
    BigResult() : window(nullptr, 1, 4, kEveryTrack) {
        cd.Open(Folder() / kFiles[0]);
        sources.databases[0] = &cd;
        sources.systemFlags = 0x1;
        CSearchSources::SetForTest(&sources);
    }
    ~BigResult() { CSearchSources::SetForTest(nullptr); }
    CDiscDatabase cd;
    CSearchSources sources;
    CSearchResultDlg window;
};

void BM_FillFifteenThousandRows(benchmark::State& state) {
    BigResult r;
    r.window.Open();
    for (auto _ : state) {
        r.window.FillResults(1, 4, kEveryTrack);
    }
    state.counters["rows"] = r.window.GetList().GetItemCount();
}
BENCHMARK(BM_FillFifteenThousandRows)->Unit(benchmark::kMillisecond);

void BM_SortFifteenThousandRows(benchmark::State& state) {
    BigResult r;
    r.window.Open();
    NMLISTVIEW click;
    click.hdr.idFrom = CSearchResultDlg::kListId;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iSubItem = 3;  // Disc Name: many rows alike, as a real list has
    for (auto _ : state) {
        // Each click sorts the other way round.
        r.window.SendMessage(WM_NOTIFY, CSearchResultDlg::kListId,
                             reinterpret_cast<LPARAM>(&click));
    }
    state.counters["rows"] = r.window.GetList().GetItemCount();
}
BENCHMARK(BM_SortFifteenThousandRows)->Unit(benchmark::kMillisecond);

// The floor: read the same files in blocks and look for the keyword.
void BM_PlainScan(benchmark::State& state) {
    const std::vector<fs::path> files = SearchedFiles();
    std::vector<char> buf;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const fs::path& path : files) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            found += bench::PlainScan(fd, kKeyword, buf);
            ::close(fd);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    gui::Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
