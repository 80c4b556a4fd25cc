// Arbitrary bytes as a disc database file: open, walk every chain, search,
// edit (add, insert, move, delete, clear, undo), close and open again. Every
// walk must end, and the file must never grow by more than the records added;
// the first open leaves no record in two chains and nothing for the next
// open to put right.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/db_storage.h"
#include "model/disc_database.h"
#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "disc_db_fuzz: %s\n", what);
        std::abort();
    }
}

// Walks the top level and each child chain through the public links, as the
// lists do. The raw links of a damaged file may loop, so the walk has bounds
// of its own: it ends after as many steps as the file has records, and the
// top level ends at a disc it has walked already (walking it again would
// read the same records the same way).
std::vector<int> Walk(CDiscDatabase& db) {
    std::vector<int> seen;
    const int bound = db.GetHeader().allocated + 2;
    std::vector<bool> walked(std::size_t(std::max(0, db.GetHeader().allocated)), false);
    int steps = 0;
    for (int d = db.GetLink(0, 1); d >= 0 && steps < bound; d = db.GetLink(d, 4), ++steps) {
        if (std::size_t(d) < walked.size()) {
            if (walked[std::size_t(d)]) {
                break;
            }
            walked[std::size_t(d)] = true;
        }
        seen.push_back(d);
        std::string a, b;
        db.GetDiscTitles(d, a, b);
        db.GetTrackCount(d);
        int inner = 0;
        for (int c = db.GetLink(d, 3); c >= 0 && inner < bound; c = db.GetLink(c, 4), ++inner) {
            seen.push_back(c);
        }
        for (int t = 1; t <= 3; ++t) {
            db.GetTrackTitles(d, t, a, b);
            db.GetTrackLength(d, t);
        }
    }
    return seen;
}

void Search(CDiscDatabase& db) {
    const int flags[] = {0x01, 0x02 | 0x100, 0x08 | 0x10 | 0x100, 0x1B};
    for (int f : flags) {
        int n = db.SearchText(f, f & 0x100 ? "a" : "");
        DiscRecord r;
        for (int k = 0; k < n && k < 50; ++k) {
            Check(db.GetSearchResult(k, r) >= 0, "a search result cannot be read");
        }
    }
    db.SearchGenre(247);
    DiscKey key;
    db.FindDiscByKey(&key);
}

void Edit(CDiscDatabase& db, const std::vector<int>& seen) {
    const int d = seen.empty() ? -1 : seen.front();
    const int e = seen.size() > 1 ? seen.back() : -1;
    db.SetDiscTitle(d, 0, "fuzz title");
    db.InsertBlankTrack(d, 1);
    db.MoveTrack(d, 1, 2);
    db.MoveTrack(d, 3, 1);
    db.MoveTrackToDisc(d, 1, e, 1);
    const int tracks[] = {2, 0};
    db.DeleteTracks(d, tracks);
    db.Undo();
    db.MoveDisc(e, -1);
    db.MoveDisc(e, d);
    db.Undo();
    int added = db.AddDisc(DiscInfo());
    db.SetCurrentRecord(added);
    db.InsertBlankTrack(-1, 0);
    db.AddChildRecord(d, "folder");
    db.ClearDisc(e);
    db.Undo();
    db.DeleteRecord(d);
    db.DeleteRecord(added);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (logs::SetSink([](const std::string&) {}), true);
    (void)quiet;
    // The file lives in memory behind the same reader, so that no input
    // waits on a system call; the journal of an MD database too.
    auto bytes = std::make_shared<CMemoryStorage::Bytes>(data, data + size);
    const fs::path name = "fuzz.2db";
    CDiscDatabase db;
    if (db.Open(std::make_unique<CMemoryStorage>(bytes), name) == 0) {
        // The open put the chains right: no record is in two of them, and
        // the next open finds nothing left to put right.
        auto seen = Walk(db);
        std::vector<int> sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        Check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(),
              "a record is in two chains after the open");
        db.Close();
        const CMemoryStorage::Bytes mended = *bytes;
        Check(db.Open(std::make_unique<CMemoryStorage>(bytes), name) == 0,
              "a mended file does not open again");
        Check(*bytes == mended, "a second open changed the file");
        Search(db);
        const auto before = bytes->size();
        Edit(db, seen);
        // At most the four records added, on slots at the end of the file.
        Check(bytes->size() <= std::max<std::size_t>(before, 128) + 5 * 640,
              "the file grew beyond the records added");
        db.Close();
        Check(db.Open(std::make_unique<CMemoryStorage>(bytes), name) == 0,
              "an edited file does not open again");
        Walk(db);
        db.Close();
    }
    return 0;
}
