// Arbitrary bytes as a disc database file: open, walk every chain, search,
// edit (add, insert, move, delete, clear, undo), close and open again. Every
// walk must end, and the file must never grow by more than the records added.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <string>
#include <vector>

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
// of its own: it ends after as many steps as the file has records.
std::vector<int> Walk(CDiscDatabase& db) {
    std::vector<int> seen;
    const int bound = db.GetHeader().allocated + 2;
    int steps = 0;
    for (int d = db.GetLink(0, 1); d >= 0 && steps < bound; d = db.GetLink(d, 4), ++steps) {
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

// The database file lives in memory: a memfd opened again by its /proc name,
// so the input reaches the same reader with no disk in between.
class MemoryFile {
public:
    MemoryFile() : m_fd(::memfd_create("disc_db_fuzz", MFD_CLOEXEC)) {
        Check(m_fd >= 0, "no memory file");
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    void Fill(const std::uint8_t* data, std::size_t size) {
        Check(::ftruncate(m_fd, 0) == 0, "the memory file cannot be emptied");
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(done));
            Check(n > 0, "the memory file cannot be written");
            done += std::size_t(n);
        }
    }
    std::uintmax_t Size() const {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? std::uintmax_t(st.st_size) : 0;
    }
    const fs::path& Path() const { return m_path; }

private:
    int m_fd;
    fs::path m_path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile* file = [] {
        logs::SetSink([](const std::string&) {});
        // The MD databases' undo journal goes to the temporary folder: keep
        // that in memory as well.
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec)) {
            setenv("TMPDIR", "/dev/shm", 1);
        }
        return new MemoryFile;
    }();
    file->Fill(data, size);

    CDiscDatabase db;
    if (db.Open(file->Path()) == 0) {
        auto seen = Walk(db);
        Search(db);
        const auto before = file->Size();
        Edit(db, seen);
        // At most the four records added, on slots at the end of the file.
        Check(file->Size() <= std::max<std::uintmax_t>(before, 128) + 5 * 640,
              "the file grew beyond the records added");
        db.Close();
        Check(db.Open(file->Path()) == 0, "an edited file does not open again");
        Walk(db);
        db.Close();
    }
    return 0;
}
