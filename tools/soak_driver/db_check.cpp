// tessaly-soak-check FOLDER: reads the program folder's disc databases and
// station files whole and prints each stored record as one line
//   R <file> <identity> <content hash> [@<its place in the file>]
// and, after its tracks, each disc record's tracks and what its owner set as
//   S <file> <identity> <tracks its key counts> <its child count>
//     <its tracks' numbers in chain order, comma-separated, or -> <owner>
// where <owner> is title A, title B, text C, text D, URL, genre and the two
// jackets, comma-separated, each as a hash, "-" where it holds none; and
// each damage found as
//   D <file> <what>
// so that the soak can tell, run by run, that nothing stored was lost or
// damaged. The files are only read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/disc_record.h"
#include "model/station_files.h"

namespace fs = std::filesystem;

namespace {

// ok is taken right after opening, so an empty file counts as read and gives an empty string,
// while a file that can't be opened gives false. Binary mode keeps the bytes as stored, which the
// record offsets and the hashes depend on.
std::string ReadAll(const fs::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// XORs each byte in before multiplying, so the order of the bytes counts as well as their values.
// The unsigned product wraps modulo 2^64, and reading through unsigned char keeps bytes from 0x80
// up from being sign-extended.
std::uint64_t Hash(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : bytes) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

// Two lower-case digits for each byte, high half first: 0x2A becomes "2a".
std::string Hex(const BYTE* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// A field that fills its whole width need not end in a NUL, so the length is capped at width.
// Bytes after the first NUL are left out and can't change a hash.
std::string Field(const char* text, std::size_t width) {
    return std::string(text, strnlen(text, width));
}

// Gathers what the R line's hash covers. The links, key and track number stay out, so a record
// moved to another place in the file keeps its hash and only its @ number changes.
std::string Content(const DiscRecord& r) {
    std::string c;
    c += static_cast<char>(r.type);
    c += static_cast<char>(r.genre);
    c += static_cast<char>(r.attrB);
    c += static_cast<char>(r.attrC);
    c += std::to_string(r.length) + "/" + std::to_string(r.childCount) + "/";
    // The \x01 after each field keeps text that moves between neighbours visible: "ab","c" and
    // "a","bc" give different strings.
    for (const char* t : {r.textA, r.textB, r.textC, r.textD}) {
        c += Field(t, kTextWidth) + '\x01';
    }
    c += Field(r.jacketSam, kJacketWidth) + '\x01' + Field(r.jacketOrg, kJacketWidth) + '\x01' +
         Field(r.url, kUrlWidth);
    return c;
}

// Walks one database from its first top record down through the child chains, printing as it goes.
// It keeps a reference to the bytes, so the caller's string must outlive it.
class DbWalk {
public:
    DbWalk(std::string name, const std::string& bytes) : m_name(std::move(name)), m_bytes(bytes) {}

    void Run() {
        // Must come before DecodeHeader, which would otherwise read past the end of a short file.
        if (m_bytes.size() < static_cast<std::size_t>(kDiscDbHeaderSize)) {
            Damage("shorter than its header (" + std::to_string(m_bytes.size()) + " bytes)");
            return;
        }
        DecodeHeader(reinterpret_cast<const BYTE*>(m_bytes.data()), m_header);
        if (std::memcmp(m_header.magic, "ZKDB", 4) != 0) {
            Damage("no database header");
            return;
        }
        // A negative count is taken as 0 here, as converting it to size_t would give a huge
        // number; the next test then refuses it. Bytes beyond the counted records are accepted.
        const std::size_t need = static_cast<std::size_t>(kDiscDbHeaderSize) +
                                 static_cast<std::size_t>(std::max(0, m_header.allocated)) *
                                     static_cast<std::size_t>(kDiscRecordSize);
        if (m_header.allocated < 0 || m_bytes.size() < need) {
            Damage("holds fewer records than its header counts");
            return;
        }
        // Top records have no parent, so kNoLink is the parent each of them must name.
        Chain(m_header.firstTop, kNoLink, "");
    }

private:
    void Damage(const std::string& what) { std::cout << "D " << m_name << ' ' << what << '\n'; }

    // The index check, together with Run's check of the file size, keeps the decoding inside
    // m_bytes.
    bool Read(std::int32_t index, DiscRecord& r) {
        if (index < 0 || index >= m_header.allocated) {
            Damage("a link to record " + std::to_string(index) + " outside the file");
            return false;
        }
        DecodeRecord(reinterpret_cast<const BYTE*>(m_bytes.data()) + kDiscDbHeaderSize +
                         static_cast<std::size_t>(index) * kDiscRecordSize,
                     r);
        return true;
    }

    // A field's hash, "-" where it holds nothing.
    static std::string Held(const std::string& field) {
        if (field.empty()) {
            return "-";
        }
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(Hash(field)));
        return out;
    }

    // Prints the S line. Key bytes 1 and 12 count 12 - 1 + 1 = 12 tracks; set beside the child
    // count and the numbers found in the chain, this shows whether a disc lost any.
    static void Describe(const std::string& file, const std::string& id, const DiscRecord& r,
                         const std::vector<int>& numbers) {
        // The key: its first and last track (none where the last is 0).
        const int counted = r.key.bytes[1] == 0 ? 0 : r.key.bytes[1] - r.key.bytes[0] + 1;
        std::string tracks;
        for (int n : numbers) {
            tracks += (tracks.empty() ? "" : ",") + std::to_string(n);
        }
        std::string owner;
        // The order here is the order of the owner column. The genre is hashed as decimal text,
        // and kNewGenre becomes an empty string so that it prints as "-".
        for (const std::string& f :
             {Field(r.textA, kTextWidth), Field(r.textB, kTextWidth), Field(r.textC, kTextWidth),
              Field(r.textD, kTextWidth), Field(r.url, kUrlWidth),
              r.genre == kNewGenre ? std::string() : std::to_string(r.genre),
              Field(r.jacketSam, kJacketWidth), Field(r.jacketOrg, kJacketWidth)}) {
            owner += (owner.empty() ? "" : ",") + Held(f);
        }
        std::printf("S %s %s %d %d %s %s\n", file.c_str(), id.c_str(), counted,
                    static_cast<int>(r.childCount), tracks.empty() ? "-" : tracks.c_str(),
                    owner.c_str());
    }

    // The numbers of the tracks in the chain go to numbers, in its order.
    void Chain(std::int32_t first, std::int32_t parent, const std::string& path,
               std::vector<int>* numbers = nullptr) {
        // Counts equal identities among the siblings of this chain only; each deeper chain starts
        // its own map.
        std::map<std::string, int> seen;
        for (std::int32_t at = first; at != kNoLink;) {
            // Marked before the record is read or its children entered, so links that lead back
            // end here instead of recursing forever. The set spans the whole walk, so a record
            // shared by two chains is reported too.
            if (!m_visited.insert(at).second) {
                Damage("record " + std::to_string(at) + " reached twice (a loop)");
                return;
            }
            DiscRecord r;
            if (!Read(at, r)) {
                return;
            }
            // Ends this chain only: the siblings after the free record are not printed, but the
            // chain above goes on.
            if (!r.IsLive()) {
                Damage("a free record " + std::to_string(at) + " in a chain");
                return;
            }
            // Reported without stopping, since the walk follows only the child and next links.
            if (r.parent != parent) {
                Damage("record " + std::to_string(at) + " names parent " +
                       std::to_string(r.parent) + ", not " + std::to_string(parent));
            }
            std::string id;
            if (r.IsTrack()) {
                if (numbers) {
                    numbers->push_back(r.trackNumber);
                }
                id = "track" + std::to_string(r.trackNumber);
            } else if (r.type == kRecDisc) {
                id = "disc" + Hex(r.key.bytes, sizeof r.key.bytes);
            } else {
                id = (r.type == kRecAlbum ? "album:" : "folder:") + Field(r.textA, kTextWidth);
            }
            // The first holder of an identity keeps it bare; the second gets "#1" and the third
            // "#2", in chain order.
            const int n = seen[id]++;
            if (n > 0) {
                id += "#" + std::to_string(n);
            }
            id = path + "/" + id;
            // Blanks and control characters would break the space-separated line, so they are
            // replaced in the printed copy; children still build their path from id. The cast
            // keeps bytes from 0x80 up from comparing as negative.
            std::string safe = id;
            for (char& c : safe) {
                if (static_cast<unsigned char>(c) <= ' ') {
                    c = '_';
                }
            }
            std::printf("R %s %s %016llx @%d\n", m_name.c_str(), safe.c_str(),
                        static_cast<unsigned long long>(Hash(Content(r))), static_cast<int>(at));
            // Children are printed before the next sibling, and a disc's S line follows its
            // tracks. Numbers gathered under an album or folder are dropped.
            if (r.IsContainer()) {
                std::vector<int> tracks;
                Chain(r.firstChild, at, id, &tracks);
                if (r.type == kRecDisc) {
                    Describe(m_name, safe, r, tracks);
                }
            }
            at = r.next;
        }
    }

    std::string m_name;
    const std::string& m_bytes;
    DiscDbHeader m_header;
    // Shared by all levels of the recursion, so one DbWalk serves for one Run.
    std::set<std::int32_t> m_visited;
};

// Prints an R line for each preset in use. A file that doesn't exist is passed over silently,
// while one that exists but won't open is reported as damage.
void Presets(const fs::path& folder, const char* name, bool fm) {
    bool ok = false;
    const fs::path path = folder / name;
    if (!fs::exists(path)) {
        return;
    }
    const std::string text = ReadAll(path, ok);
    if (!ok) {
        std::cout << "D " << name << " unreadable\n";
        return;
    }
    constexpr int kMost = 40;
    StationPreset presets[kMost];
    std::string area;
    stationfile::ReadPresets(text, fm ? stationfile::Units::kMhz : stationfile::Units::kKhz,
                             presets, kMost, fm ? &area : nullptr);
    for (int i = 0; i < kMost; ++i) {
        const StationPreset& p = presets[i];
        // A frequency of 0 marks an empty slot. The printed number is still the slot's place, so
        // with slot 2 empty the third prints as preset3.
        if (p.frequency == 0) {
            continue;
        }
        const std::string content = std::to_string(p.frequency) + '\x01' + p.name + '\x01' +
                                    p.third + '\x01' + p.bcsInfo + '\x01' + p.address + '\x01' +
                                    p.tel + '\x01' + p.url + '\x01' + p.jacketSam + '\x01' +
                                    p.jacketOrg;
        std::printf("R %s preset%d %016llx\n", name, i + 1,
                    static_cast<unsigned long long>(Hash(content)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tessaly-soak-check PROGRAM-FOLDER\n";
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    std::vector<fs::path> databases;
    // With ec, a Database folder that can't be opened yields an empty range instead of an
    // exception, and the station files are still read.
    for (const auto& e : fs::directory_iterator(folder / "Database", ec)) {
        if (e.path().extension() == ".2db") {
            databases.push_back(e.path());
        }
    }
    // The directory gives its entries in no set order; sorting keeps the output of two runs
    // comparable.
    std::sort(databases.begin(), databases.end());
    for (const fs::path& db : databases) {
        bool ok = false;
        const std::string bytes = ReadAll(db, ok);
        if (!ok) {
            std::cout << "D " << db.filename().string() << " unreadable\n";
            continue;
        }
        DbWalk(db.filename().string(), bytes).Run();
    }
    Presets(folder, "FM_Preset.INF", true);
    Presets(folder, "AM_Preset.INF", false);
    Presets(folder, "AM2_Preset.INF", false);
    // These lists are not parsed: one hash covers the whole file, so any changed byte shows.
    for (const char* list : {"FM.INF", "AM.INF", "AREA.INF"}) {
        bool ok = false;
        if (fs::exists(folder / list)) {
            const std::string text = ReadAll(folder / list, ok);
            std::printf("R %s whole %016llx\n", list, static_cast<unsigned long long>(Hash(text)));
        }
    }
    // Damage doesn't alter the exit code; the caller must look for D lines.
    return 0;
}
