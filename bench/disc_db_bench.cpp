// Disc database: the text search over 1 000 discs of 15 tracks against a
// plain scan of the same file's bytes for the same keyword (the search should
// cost at most twice the scan), opening the database and listing its discs
// (under 50 ms), and the repair at open of crafted files at several sizes,
// whose time should grow linearly with the file (the fitted complexity O(N),
// and the time per record about the same at every size), and the open of a
// sound database of 10 000 and 50 000 discs beside a raw read of its file
// (the open should cost at most 1.5 times the read).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "bench/plain_scan.h"
#include "model/disc_database.h"
#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDiscs = 1000;
constexpr int kTracksPerDisc = 15;
const std::string kKeyword = "Moonlight";

// The database's private temporary folder, removed when the run ends.
struct ScratchFolder {
    ScratchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "tessaly-db-bench-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path path;
};

// Built once per run.
const fs::path& Database() {
    static const ScratchFolder folder;
    static const fs::path path = [] {
        fs::path file = folder.path / "cd.2db";
        CDiscDatabase db;
        db.Create(file, kDbKindCd);
        db.Open(file);
        for (int d = 1; d <= kDiscs; ++d) {
            DiscInfo info;
            CopyText(info.titleA, "disc" + std::to_string(d));
            CopyText(info.titleB, "Collected Works Volume " + std::to_string(d));
            CopyText(info.textC, "Artist " + std::to_string(d % 97));
            info.key.bytes[0] = 1;
            info.key.bytes[1] = kTracksPerDisc;
            info.key.bytes[2] = BYTE(d);
            info.key.bytes[3] = BYTE(d >> 8);
            int index = db.AddDisc(info);
            db.SetCurrentRecord(index);
            for (int t = 1; t <= kTracksPerDisc; ++t) {
                db.InsertBlankTrack(-1, t - 1);
                TrackInfo track;
                track.length = WORD(180 + t);
                CopyText(track.titleA, "track" + std::to_string(t));
                // One track in a thousand carries the keyword.
                const bool hit = (d * kTracksPerDisc + t) % 1000 == 0;
                CopyText(track.titleB, (hit ? kKeyword + " Sonata " : "Movement ") +
                                           std::to_string(t) + " of disc " + std::to_string(d));
                db.SetTrackInfo(-1, t, &track, 0);
            }
        }
        db.Close();
        return file;
    }();
    return path;
}

void BM_SearchText(benchmark::State& state) {
    CDiscDatabase db;
    db.Open(Database());
    int found = 0;
    for (auto _ : state) {
        found = db.SearchText(kSearchDiscs | kSearchDiscTracks | kSearchArtist | kSearchContains,
                              kKeyword);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(fs::file_size(Database())));
    db.Close();
}
BENCHMARK(BM_SearchText)->Unit(benchmark::kMillisecond);

// The floor the search is measured against: read the file in blocks of the
// same size and look for the keyword in the bytes.
void BM_PlainScan(benchmark::State& state) {
    const int fd = ::open(Database().c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buf;
    int found = 0;
    for (auto _ : state) {
        found = bench::PlainScan(fd, kKeyword, buf);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(fs::file_size(Database())));
    ::close(fd);
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

// What a list pane does when it opens: open the file, walk the top level and
// read each disc's titles.
void BM_OpenAndListDiscs(benchmark::State& state) {
    Database();
    int listed = 0;
    for (auto _ : state) {
        CDiscDatabase db;
        db.Open(Database());
        listed = 0;
        std::string a, b;
        for (int d = db.GetLink(0, 1); d >= 0; d = db.GetLink(d, 4)) {
            db.GetDiscTitles(d, a, b);
            ++listed;
        }
        db.Close();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["discs"] = listed;
}
BENCHMARK(BM_OpenAndListDiscs)->Unit(benchmark::kMillisecond);

// A crafted damaged file: the header and the records, written whole.
void WriteCrafted(const fs::path& file, const std::vector<DiscRecord>& records,
                  std::int32_t firstTop) {
    DiscDbHeader header;
    header.allocated = static_cast<std::int32_t>(records.size());
    header.firstTop = firstTop;
    header.lastTop = firstTop;
    std::vector<BYTE> bytes(kDiscDbHeaderSize + records.size() * kDiscRecordSize);
    EncodeHeader(header, bytes.data());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EncodeRecord(records[i], bytes.data() + kDiscDbHeaderSize + i * kDiscRecordSize);
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

DiscRecord Crafted(BYTE type, std::int32_t self, std::int32_t parent) {
    DiscRecord r = ZeroedRecord();
    r.type = type;
    r.self = self;
    r.next = r.firstChild = r.lastChild = kNoLink;
    r.parent = parent;
    return r;
}

// Opens the crafted file (the repair runs) again and again; the file is
// written anew before each open, untimed, and the copy the repair keeps
// aside is removed.
void OpenCrafted(benchmark::State& state, const std::vector<DiscRecord>& records,
                 std::int32_t firstTop) {
    static const ScratchFolder folder;
    const fs::path file = folder.path / "crafted.2db";
    logs::SetSink([](const std::string&) {});  // each open tells of the damage
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WriteCrafted(file, records, firstTop);
        std::error_code ignored;
        fs::remove(file.string() + ".bad", ignored);
        state.ResumeTiming();
        CDiscDatabase db;
        db.Open(file);
        listed = db.GetUsedCount();
        db.Close();
    }
    state.counters["records"] = listed;
    state.counters["per_record"] =
        benchmark::Counter(double(records.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}

// N folders nested one in the next, every first-child link lost: the
// innermost has the lowest index, so that each folder is found in no chain
// only once the one holding it is placed.
void BM_MendNestedFolders(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<DiscRecord> records;
    for (std::int32_t i = 0; i < n; ++i) {
        records.push_back(Crafted(kRecFolder, i, i + 1 < n ? i + 1 : kNoLink));
    }
    OpenCrafted(state, records, n - 1);
}
BENCHMARK(BM_MendNestedFolders)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// One album whose N music files are in no chain, numbered 1 to N in index
// order, so that each goes behind all placed before it.
void BM_MendOrphanedTracks(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<DiscRecord> records = {Crafted(kRecAlbum, 0, kNoLink)};
    for (std::int32_t i = 1; i <= n; ++i) {
        DiscRecord t = Crafted(kRecFileTrack, i, 0);
        t.trackNumber = static_cast<WORD>(i);
        records.push_back(t);
    }
    OpenCrafted(state, records, 0);
}
BENCHMARK(BM_MendOrphanedTracks)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A sound database of N discs of four tracks each, written whole with every
// link, count and number right: what an open finds on every start.
constexpr int kSoundTracks = 4;

const fs::path& SoundDatabase(std::int32_t discs) {
    static const ScratchFolder folder;
    static std::map<std::int32_t, fs::path> made;
    fs::path& file = made[discs];
    if (!file.empty()) {
        return file;
    }
    file = folder.path / ("sound-" + std::to_string(discs) + ".2db");
    const std::int32_t per = 1 + kSoundTracks;
    DiscDbHeader header;
    header.kind = kDbKindCd;
    header.allocated = discs * per;
    header.firstTop = discs > 0 ? 0 : kNoLink;
    header.lastTop = discs > 0 ? (discs - 1) * per : kNoLink;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    BYTE buf[kDiscRecordSize] = {};
    EncodeHeader(header, buf);
    std::fwrite(buf, 1, kDiscDbHeaderSize, out);
    for (std::int32_t d = 0; d < discs; ++d) {
        const std::int32_t at = d * per;
        DiscRecord disc = Crafted(kRecDisc, at, kNoLink);
        disc.next = d + 1 < discs ? at + per : kNoLink;
        disc.firstChild = at + 1;
        disc.lastChild = at + kSoundTracks;
        disc.childCount = kSoundTracks;
        CopyText(disc.textA, "disc" + std::to_string(d));
        EncodeRecord(disc, buf);
        std::fwrite(buf, 1, kDiscRecordSize, out);
        for (std::int32_t t = 1; t <= kSoundTracks; ++t) {
            DiscRecord track = Crafted(kRecDiscTrack, at + t, at);
            track.next = t < kSoundTracks ? at + t + 1 : kNoLink;
            track.trackNumber = static_cast<WORD>(t);
            CopyText(track.textA, "track" + std::to_string(t));
            EncodeRecord(track, buf);
            std::fwrite(buf, 1, kDiscRecordSize, out);
        }
    }
    std::fclose(out);
    return file;
}

// The floor the open is measured against: the file's bytes read once, in
// the blocks the open reads them in (256 records).
void BM_ReadSoundFile(benchmark::State& state) {
    const fs::path& file = SoundDatabase(static_cast<std::int32_t>(state.range(0)));
    std::vector<BYTE> buf(std::size_t(256) * kDiscRecordSize);
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t total = 0;
        for (ssize_t got; (got = ::pread(fd, buf.data(), buf.size(), total)) > 0;) {
            total += got;
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(file)));
}
BENCHMARK(BM_ReadSoundFile)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The open of that sound database and its close: the check at open finds
// nothing to mend and writes nothing (the close writes the header).
void BM_OpenSoundDatabase(benchmark::State& state) {
    const fs::path& file = SoundDatabase(static_cast<std::int32_t>(state.range(0)));
    int used = 0;
    for (auto _ : state) {
        CDiscDatabase db;
        db.Open(file);
        used = db.GetUsedCount();
        db.Close();
    }
    state.counters["records"] = used;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(file)));
}
BENCHMARK(BM_OpenSoundDatabase)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
