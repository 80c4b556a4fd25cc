/*
 * Works on a file of fixed-size records for discs, albums, folders and tracks, tied into trees and
 * chains by the record indexes in parent, firstChild, lastChild and next. Single-field edits read
 * a whole record, change it and write it back; structure edits walk a child chain, relink records
 * and then bring the track numbers back in line. An edit that Undo should take back runs inside a
 * Journaled guard, which restarts the journal, so one journaled edit at a time can be undone.
 * Searches and key lookups skip the links and pass over the raw bytes of the records in index
 * order. Text searches leave their hits in m_results, which GetSearchResult reads until the next
 * search replaces them.
 */
#include "model/disc_database.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace {

// Without a zero, find gives npos, and the minimum with the size turns that into the whole text.
// The zero itself is left out of the result.
std::string_view UpToZero(std::string_view text) {
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

// A field filled to its last byte carries no terminator, so the length is looked for within the
// width and never beyond it.
std::string_view FieldView(const char* field, std::size_t width) {
    return std::string_view(field, ::strnlen(field, width));
}

std::string FieldText(const char* field, std::size_t width) {
    return std::string(FieldView(field, width));
}

// A text fills its field up to the width, cut on a whole character so that no
// lone lead byte is stored; shorter texts are zero-padded.
template <std::size_t N>
void Store(char (&field)[N], std::string_view text) {
    CopyText(field, N, text);
}

// The exact match makes this overload win over the string_view one for the 256-byte titles.
// Converting such an array to a string_view would run to the first zero, which could lie past the
// end of a title that fills all 256 bytes.
void Store(char (&field)[kTextWidth], const char (&title)[256]) {
    CopyText(field, kTextWidth, FieldView(title, sizeof title));
}

// Takes a source array of any width M: the copy ends at its first zero or at M, whichever comes
// first, and is then cut to the target's N.
template <std::size_t N, std::size_t M>
void StoreArray(char (&field)[N], const char (&from)[M]) {
    CopyText(field, N, FieldView(from, M));
}

// Each field is replaced, also by an empty text, which clears what was stored. The track number
// and the links are not touched, so this serves a new record and an existing one alike.
void StoreFull(DiscRecord& r, const TrackFullInfo& info) {
    r.trackFlag = info.flag;
    r.attrB = info.attrB;
    r.attrC = info.attrC;
    r.genre = info.genre;
    r.length = info.length;
    Store(r.textA, info.titleA);
    Store(r.textB, info.titleB);
    StoreArray(r.textC, info.textC);
    StoreArray(r.textD, info.textD);
    StoreArray(r.url, info.url);
}

}  // namespace

// The field is zeroed before the copy, so the text must not lie inside the field it is stored to.
// Bytes after a zero in the text are not stored.
void CopyText(char* field, std::size_t width, std::string_view text) {
    const std::string_view t = UpToZero(text);
    const std::size_t n = cp932::CutLength(t, width);
    std::memset(field, 0, width);
    std::memcpy(field, t.data(), n);
}

// A journaled edit: restarts the journal, journals while it runs, and stops
// journaling whatever the outcome.
class CDiscDatabase::Journaled {
public:
    // The kept key goes in after the restart and before any write of the edit, because the first
    // image journaled for a record is the one that Undo brings back.
    explicit Journaled(CDiscDatabase& db) : m_db(db) {
        m_db.RestartJournal();
        m_db.m_journaling = true;
        m_db.JournalKeptKey();
    }
    // Runs on early error returns as well, so a failed edit cannot leave m_journaling set for
    // later edits that want no journal.
    ~Journaled() {
        m_db.m_journaling = false;
        m_db.NoteWhatTheEditLeft();
    }
    // Not copyable: the end of a copy would switch journaling off while the edit is still running.
    Journaled(const Journaled&) = delete;
    Journaled& operator=(const Journaled&) = delete;

private:
    CDiscDatabase& m_db;
};

// ---- creating records ----

int CDiscDatabase::AddDisc(const DiscInfo& info) {
    DiscRecord rec = ZeroedRecord();
    rec.genre = info.genre;
    rec.attrC = info.attribute;
    rec.key = info.key;
    StoreArray(rec.textA, info.titleA);
    StoreArray(rec.textB, info.titleB);
    StoreArray(rec.textC, info.textC);
    StoreArray(rec.jacketSam, info.jacketSam);
    StoreArray(rec.jacketOrg, info.jacketOrg);
    StoreArray(rec.url, info.url);
    return AddRecord(kRecDisc, kNoLink, rec);
}

// The album's name goes to textB; textA stays zeroed. Unlike a disc, an album is given a parent by
// the caller.
int CDiscDatabase::AddDisc2(int parent, const AlbumInfo& info) {
    DiscRecord rec = ZeroedRecord();
    rec.genre = info.genre;
    rec.key = info.key;
    StoreArray(rec.textB, info.name);
    StoreArray(rec.textC, info.textC);
    StoreArray(rec.jacketSam, info.jacketSam);
    StoreArray(rec.jacketOrg, info.jacketOrg);
    StoreArray(rec.url, info.url);
    return AddRecord(kRecAlbum, parent, rec);
}

// As with an album, the name of a folder is stored in textB.
int CDiscDatabase::AddChildRecord(int parent, const std::string& name) {
    DiscRecord rec = ZeroedRecord();
    Store(rec.textB, name);
    return AddRecord(kRecFolder, parent, rec);
}

// Success gives the resolved record index rather than 0, and callers go on with that index instead
// of the one they were handed. A negative result is an error.
int CDiscDatabase::ReadDisc(int disc, DiscRecord& rec) {
    const int d = Resolve(disc);
    if (d < 0) {
        return d;
    }
    const int rc = ReadRecord(d, rec);
    return rc != 0 ? rc : d;
}

int CDiscDatabase::InsertBlankTrack(int disc, int position) {
    DiscRecord rec = ZeroedRecord();
    return InsertTrackRecord(disc, position, rec);
}

int CDiscDatabase::InsertTrack(int disc, int position, const TrackFullInfo& info) {
    DiscRecord rec = ZeroedRecord();
    StoreFull(rec, info);
    return InsertTrackRecord(disc, position, rec);
}

// A position above 0 means after the track of that number. With tracks 1 to 4 and position 2,
// tracks 3 and 4 first become 4 and 5, and the new record then goes in as number 3. If track 2 is
// not there, the call ends before anything is renumbered.
int CDiscDatabase::InsertTrackRecord(int disc, int position, DiscRecord& rec) {
    Journaled journaled(*this);
    DiscRecord dr;
    const int d = ReadDisc(disc, dr);
    if (d < 0) {
        return d;
    }
    int rc = 0;
    // The parent decides the kind of track: a disc record gets disc tracks, any other parent gets
    // file tracks.
    const int type = dr.type == kRecDisc ? kRecDiscTrack : kRecFileTrack;
    if (position > 0) {
        DiscRecord at;
        if ((rc = FindTrack(d, position, at)) < 0) {
            return rc;
        }
        // The followers move up before the record is added, so that its number is free when
        // AddRecord places it.
        if ((rc = Renumber(at.next, position + 2, kNoLink)) != 0) {
            return rc;
        }
    }
    rec.trackNumber = static_cast<WORD>(position + 1);
    return AddRecord(type, d, rec);
}

// Lists the tracks from 1 to count that have no record, or a record whose length, attrB and attrC
// are all zero. With count 3, track 1 stored, track 2 blank and track 3 absent, the list is 2 and
// 3. On failure the list is empty.
int CDiscDatabase::GetUnreadTracks(int disc, int count, std::vector<int>& tracks) {
    tracks.clear();
    DiscRecord dr;
    const int d = ReadDisc(disc, dr);
    if (d < 0) {
        return d;
    }
    if (!dr.IsContainer()) {
        return kDbErrNoRecord;
    }
    bool missing = false;
    bool stored = false;
    for (int t = 1; t <= count; ++t) {
        DiscRecord rec;
        const int rc = FindTrack(d, t, rec);
        if (rc == kDbErrNotFound) {
            missing = true;
            tracks.push_back(t);
        } else if (rc < 0) {
            tracks.clear();
            return rc;
        } else if (rec.length == 0 && rec.attrB == 0 && rec.attrC == 0) {
            tracks.push_back(t);
        } else {
            stored = true;
        }
    }
    // When each track has a record and each of those is blank, nothing is listed. One absent track
    // or one stored track is enough to keep the list: three blank records give an empty list, two
    // blank ones and an absent one give all three.
    if (!missing && !stored) {
        tracks.clear();
    }
    return 0;
}

// Fills in one track from what was read and adds its record if there is none. Length and
// attributes are overwritten, but a title is stored only where the record has none, so a title
// already set survives. No journal is started, so the last edit can still be undone.
int CDiscDatabase::CompleteTrack(int disc, int track, const TrackInfo& info) {
    DiscRecord dr;
    const int d = ReadDisc(disc, dr);
    if (d < 0) {
        return d;
    }
    // A record deleted meanwhile gets no track.
    if (!dr.IsContainer()) {
        return kDbErrNoRecord;
    }
    DiscRecord rec;
    // Only a track that is not there leads to a new record; any other negative result is a failure
    // and is returned further down.
    if (const int found = FindTrack(d, track, rec); found == kDbErrNotFound) {
        rec = ZeroedRecord();
        rec.trackNumber = static_cast<WORD>(track);
        // Added in its place by its number: the tracks behind keep theirs.
        const int added = AddRecord(dr.type == kRecDisc ? kRecDiscTrack : kRecFileTrack, d, rec);
        if (added < 0) {
            return added;
        }
    } else if (found < 0) {
        return found;
    }
    // The count and last link first: a track they leave out is not shown.
    if (const int rc = FitChildLinks(d); rc != 0) {
        return rc;
    }
    return EditTrack(d, track, false, [&](DiscRecord& r) {
        r.attrB = info.attrB;
        r.attrC = info.attrC;
        r.length = info.length;
        if (r.textA[0] == 0) {
            Store(r.textA, info.titleA);
        }
        if (r.textB[0] == 0) {
            Store(r.textB, info.titleB);
        }
    });
}

// The chain as walked counts as the truth, and the stored childCount and lastChild are fitted to
// it. Nothing is written when both already agree. Where a damaged chain breaks off, the part that
// was reached is what gets counted.
int CDiscDatabase::FitChildLinks(int disc) {
    DiscRecord dr;
    if (const int rc = ReadRecord(disc, dr); rc != 0) {
        return rc;
    }
    std::vector<std::int32_t> chain;
    try {
        if (const int rc = ChainOf(dr, chain, nullptr); rc != 0) {
            return rc;
        }
    } catch (const std::bad_alloc&) {
        return kDbErrNoMemory;
    }
    // childCount is a 16-bit field. A chain of 70000 entries is stored as 65535 instead of
    // wrapping round to 4464.
    const WORD count = static_cast<WORD>(std::min<std::size_t>(chain.size(), 0xFFFF));
    const std::int32_t last = chain.empty() ? kNoLink : chain.back();
    if (dr.childCount == count && dr.lastChild == last) {
        return 0;
    }
    dr.childCount = count;
    dr.lastChild = last;
    return WriteRecord(disc, dr);
}

// ---- reading ----

int CDiscDatabase::GetTrackCount(int record) {
    // Gives the count stored in the record without walking the chain, so it is as good as the last
    // FitChildLinks or structure edit left it. An error code is returned in place of the count.
    DiscRecord rec;
    int rc = ReadRecordHead(record, rec);
    return rc != 0 ? rc : rec.childCount;
}

int CDiscDatabase::GetDiscGenre(int record) {
    DiscRecord rec;
    int rc = ReadRecord(record, rec);
    return rc != 0 ? rc : rec.genre;
}

// Both texts are emptied first, so a failed read leaves no text from an earlier call in them.
int CDiscDatabase::GetDiscTitles(int record, std::string& a, std::string& b) {
    a.clear();
    b.clear();
    DiscRecord rec;
    int rc = ReadRecord(record, rec);
    if (rc == 0) {
        a = FieldText(rec.textA, kTextWidth);
        b = FieldText(rec.textB, kTextWidth);
    }
    return rc;
}

int CDiscDatabase::GetTrackTitles(int disc, int track, std::string& a, std::string& b) {
    a.clear();
    b.clear();
    DiscRecord rec;
    int rc = ReadTrack(disc, track, rec);
    if (rc < 0) {
        return rc;
    }
    a = FieldText(rec.textA, kTextWidth);
    b = FieldText(rec.textB, kTextWidth);
    return 0;
}

namespace {

// The pointer to member carries the width of its field as N, so one function reads texts of
// different widths without passing the end of any of them.
template <std::size_t N>
int ReadField(CDiscDatabase& db, int record, char (DiscRecord::*field)[N], std::string& out) {
    out.clear();
    DiscRecord rec;
    int rc = db.ReadRecord(record, rec);
    if (rc == 0) {
        out = FieldText(rec.*field, N);
    }
    return rc;
}

}  // namespace

int CDiscDatabase::GetDiscTextC(int record, std::string& text) {
    return ReadField(*this, record, &DiscRecord::textC, text);
}

int CDiscDatabase::GetDiscText340(int record, std::string& text) {
    return ReadField(*this, record, &DiscRecord::textD, text);
}

int CDiscDatabase::GetTrackText340(int disc, int track, std::string& text) {
    text.clear();
    DiscRecord rec;
    int rc = ReadTrack(disc, track, rec);
    if (rc < 0) {
        return rc;
    }
    text = FieldText(rec.textD, kTextWidth);
    return 0;
}

int CDiscDatabase::GetJacketSam(int record, std::string& name) {
    return ReadField(*this, record, &DiscRecord::jacketSam, name);
}

int CDiscDatabase::GetJacketOrg(int record, std::string& name) {
    return ReadField(*this, record, &DiscRecord::jacketOrg, name);
}

// A result of 0 with an empty path means that the record names no jacket, so a caller has to look
// at the path as well as at the result.
int CDiscDatabase::JacketPath(int record, bool small, const std::filesystem::path& folder,
                              std::filesystem::path& path) {
    path.clear();
    std::string name;
    int rc = small ? GetJacketSam(record, name) : GetJacketOrg(record, name);
    if (rc == 0 && !name.empty()) {
        path = folders::InFolder(folder, name);
    }
    return rc;
}

int CDiscDatabase::GetJacketSamPath(int record, const std::filesystem::path& folder,
                                    std::filesystem::path& path) {
    return JacketPath(record, true, folder, path);
}

int CDiscDatabase::GetJacketOrgPath(int record, const std::filesystem::path& folder,
                                    std::filesystem::path& path) {
    return JacketPath(record, false, folder, path);
}

int CDiscDatabase::GetUrl(int record, std::string& url) {
    return ReadField(*this, record, &DiscRecord::url, url);
}

// The key is written in either case: a failed read gives a zeroed key, so the return value is what
// tells whether it counts. The pointer must not be null.
int CDiscDatabase::GetDiscKey(int record, DiscKey* key) {
    DiscRecord rec;
    int rc = ReadRecord(record, rec);
    *key = rc == 0 ? rec.key : DiscKey{};
    return rc;
}

// A failed read gives 0, which looks the same as a stored 0. Callers that must tell the two apart
// need ReadTrack itself.
template <class Field>
int CDiscDatabase::TrackValue(int disc, int track, Field DiscRecord::*field) {
    DiscRecord rec;
    return ReadTrack(disc, track, rec) < 0 ? 0 : rec.*field;
}

int CDiscDatabase::GetTrackLength(int disc, int track) {
    return TrackValue(disc, track, &DiscRecord::length);
}

int CDiscDatabase::GetTrackAttrB(int disc, int track) {
    return TrackValue(disc, track, &DiscRecord::attrB);
}

int CDiscDatabase::GetTrackAttr26(int disc, int track) {
    return TrackValue(disc, track, &DiscRecord::attrC);
}

int CDiscDatabase::GetTrackAttr2(int disc, int track) {
    return TrackValue(disc, track, &DiscRecord::trackFlag);
}

// Kind 1 gives the first top-level record and ignores the record argument; 2 gives the parent, 3
// the first child and 4 the next record. A failed read and an unknown kind give kNoLink, the same
// as the end of a chain.
int CDiscDatabase::GetLink(int record, int kind) {
    if (kind == 1) {
        return IsOpen() ? m_header.firstTop : kNoLink;
    }
    DiscRecord rec;
    if (ReadRecordHead(record, rec) != 0) {
        return kNoLink;
    }
    switch (kind) {
        case 2:
            return rec.parent;
        case 3:
            return rec.firstChild;
        case 4:
            return rec.next;
        default:
            return kNoLink;
    }
}

// Hands each allocated slot to match as raw bytes, in index order, until match returns true. Slots
// that hold no live record are passed too, so match has to check the type or state itself. The
// result is 0 whether or not something matched; match has to keep its own finding. With 600
// allocated slots the reads are 256, 256 and 88.
template <class Match>
int CDiscDatabase::ScanRaw(Match match) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    // Whole blocks of records per read: a search costs about what reading the
    // file costs.
    const int block = std::min(256, m_header.allocated);
    if (block <= 0) {
        return 0;
    }
    std::unique_ptr<BYTE[]> buf(new BYTE[std::size_t(block) * kDiscRecordSize]);
    for (int first = 0; first < m_header.allocated; first += block) {
        const int want = std::min(block, m_header.allocated - first);
        const int got = ReadRawRecords(first, want, buf.get());
        if (got < 0) {
            return got;
        }
        for (int k = 0; k < got; ++k) {
            if (match(first + k, buf.get() + std::size_t(k) * kDiscRecordSize)) {
                return 0;
            }
        }
        // The records that did arrive have been offered by now, so a match among them still
        // counts. Only a scan that needed the rest ends as a read error.
        if (got < want) {
            return kDbErrRead;
        }
    }
    return 0;
}

// Gives 1 if some disc, album or track record names the file, 0 if none does, or an error code.
// Only the base name of the stored text is compared, byte for byte, so fileName must come without
// a folder.
int CDiscDatabase::NamesJacket(const std::string& fileName) {
    if (fileName.empty()) {
        return 0;
    }
    auto names = [&fileName](const BYTE* field) {
        const char* text = reinterpret_cast<const char*>(field);
        const std::string stored(text, strnlen(text, kJacketWidth));
        return !stored.empty() && folders::BaseName(stored) == fileName;
    };
    bool found = false;
    const int rc = ScanRaw([&](int, const BYTE* raw) {
        const BYTE type = raw[kRecOffType];
        found = type >= kRecDisc && type <= kRecFileTrack &&
                (names(raw + kRecOffJacketSam) || names(raw + kRecOffJacketOrg));
        return found;
    });
    return rc != 0 ? rc : (found ? 1 : 0);
}

namespace {

// A disc or album record, in its raw bytes, that stands under the key.
bool StandsUnderKey(const BYTE* raw, const DiscKey* key) {
    const BYTE type = raw[kRecOffType];
    return (type == kRecDisc || type == kRecAlbum) &&
           std::memcmp(raw + kRecOffKey, key->bytes, sizeof key->bytes) == 0;
}

}  // namespace

// With several records under one key, the one with the lowest index wins. The result is kNoLink
// when the scan ran through without a match.
int CDiscDatabase::FindDiscByKey(const DiscKey* key) {
    int found = kNoLink;
    int rc = ScanRaw([&](int index, const BYTE* raw) {
        if (StandsUnderKey(raw, key)) {
            found = index;
            return true;
        }
        return false;
    });
    return rc != 0 ? rc : found;
}

// The callback returns false even on a hit, so the scan runs to the end and collects all of them
// in index order. No hit is a success with an empty list.
int CDiscDatabase::FindDiscsByKey(const DiscKey* key, std::vector<int>& records) {
    records.clear();
    return ScanRaw([&](int index, const BYTE* raw) {
        if (StandsUnderKey(raw, key)) {
            records.push_back(index);
        }
        return false;
    });
}

// Key bytes 0, 1 and 5 must be equal, while the seconds held in the key may differ by 1 up to the
// given limit. With 3000 seconds and a limit of 2, keys of 2998, 2999, 3001 and 3002 are taken;
// one of exactly 3000 is not, as an equal length is no near miss.
int CDiscDatabase::FindDiscsNearKey(const DiscKey* key, int seconds, std::vector<int>& records) {
    records.clear();
    const int own = KeySeconds(*key);
    return ScanRaw([&](int index, const BYTE* raw) {
        const BYTE type = raw[kRecOffType];
        const BYTE* k = raw + kRecOffKey;
        const int off = std::abs(KeySeconds(k) - own);
        if ((type == kRecDisc || type == kRecAlbum) && k[0] == key->bytes[0] &&
            k[1] == key->bytes[1] && k[5] == key->bytes[5] && off > 0 && off <= seconds) {
            records.push_back(index);
        }
        return false;
    });
}

// Looks at disc records only, not at albums. The first key byte must agree and the key as a whole
// must differ; these byte tests come first, so the head is decoded just for the few records that
// pass them.
int CDiscDatabase::FindDiscsOfCountUnderOtherKey(const DiscKey* key, int count,
                                                 std::vector<int>& records) {
    records.clear();
    return ScanRaw([&](int index, const BYTE* raw) {
        if (raw[kRecOffType] != kRecDisc || raw[kRecOffKey] != key->bytes[0] ||
            std::memcmp(raw + kRecOffKey, key->bytes, sizeof key->bytes) == 0) {
            return false;
        }
        DiscRecord head;
        DecodeRecordHead(raw, head);
        if (head.childCount == count) {
            records.push_back(index);
        }
        return false;
    });
}

// Reports how the chain really looks next to the stored childCount, without changing anything. A
// length of 0 counts as missing and kNoLength as unknown; the latter is left out of the sum.
// Lengths of 180, 0 and kNoLength give a sum of 180 with both flags set. After an error, out may
// be only partly filled.
int CDiscDatabase::DescribeTracks(int disc, TrackChain& out) {
    out = TrackChain{};
    DiscRecord dr;
    const int d = ReadDisc(disc, dr);
    if (d < 0) {
        return d;
    }
    if (!dr.IsContainer()) {
        return kDbErrNoRecord;
    }
    out.childCount = dr.childCount;
    std::vector<std::int32_t> chain;
    try {
        if (const int rc = ChainOf(dr, chain, nullptr); rc != 0) {
            return rc;
        }
    } catch (const std::bad_alloc&) {
        return kDbErrNoMemory;
    }
    out.entries = static_cast<int>(chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) {
        DiscRecord track;
        if (const int rc = ReadRecordHead(chain[k], track); rc != 0) {
            return rc;
        }
        // Places count from 0 and track numbers from 1. Once one entry is out of step, numbered
        // stays false for the whole chain.
        out.numbered = out.numbered && track.trackNumber == static_cast<int>(k) + 1;
        out.lengthMissing = out.lengthMissing || track.length == 0;
        out.lengthUnknown = out.lengthUnknown || track.length == kNoLength;
        if (track.length != kNoLength) {
            out.lengthSum += track.length;
        }
    }
    return 0;
}

// The links are put right before the numbers. FitChildLinks starts no journal, and RenumberTracks
// starts one only if a number is wrong, so a disc that needs no renumbering keeps the undo of the
// last edit.
int CDiscDatabase::FitTracks(int disc) {
    DiscRecord dr;
    const int d = ReadDisc(disc, dr);
    if (d < 0) {
        return d;
    }
    if (const int rc = FitChildLinks(d); rc != 0) {
        return rc;
    }
    return RenumberTracks(d);
}

// Succeeds only for two different records that are both containers. Equal indexes are refused
// because a merge ends with deleting its source, which would then be the record to keep.
int CDiscDatabase::ReadTwoContainers(int a, int b, DiscRecord& ra, DiscRecord& rb) {
    if (const int rc = ReadRecord(a, ra); rc != 0) {
        return rc;
    }
    if (const int rc = ReadRecord(b, rb); rc != 0) {
        return rc;
    }
    return a == b || !ra.IsContainer() || !rb.IsContainer() ? kDbErrNoRecord : 0;
}

// Fills the gaps of the kept record from the other one and then deletes that one. A field that the
// kept record already has wins, and the tracks of the deleted record are not carried over.
int CDiscDatabase::MergeDiscInto(int from, int into) {
    DiscRecord stale;
    DiscRecord kept;
    if (const int rc = ReadTwoContainers(from, into, stale, kept); rc != 0) {
        return rc;
    }
    bool changed = false;
    // A first byte of zero marks an empty text. Both arguments are the same member of two records,
    // so the sizes agree and the whole field can be copied, padding included.
    const auto take = [&changed](auto& to, const auto& source) {
        if (to[0] == 0 && source[0] != 0) {
            std::memcpy(to, source, sizeof to);
            changed = true;
        }
    };
    take(kept.textA, stale.textA);
    take(kept.textB, stale.textB);
    take(kept.textC, stale.textC);
    take(kept.textD, stale.textD);
    take(kept.jacketSam, stale.jacketSam);
    take(kept.jacketOrg, stale.jacketOrg);
    take(kept.url, stale.url);
    // kNewGenre stands for a genre not yet set, so it gives way to a real one and never replaces
    // one.
    if (kept.genre == kNewGenre && stale.genre != kNewGenre) {
        kept.genre = stale.genre;
        changed = true;
    }
    // What the owner set is kept before the record that held it goes.
    if (changed) {
        if (const int rc = WriteRecord(into, kept); rc != 0) {
            return rc;
        }
    }
    return DeleteRecord(from);
}

namespace {

// What the owner set on a disc that both records hold, and differently:
// then they are two discs of one key, not two records of one disc.
bool OwnerSetDiffers(const DiscRecord& a, const DiscRecord& b) {
    // A text that is empty on either side is no difference: a title against none can be merged,
    // two unlike titles cannot. The genre below follows the same rule, with kNewGenre as its empty
    // value.
    const auto differ = [](const auto& x, const auto& y) {
        const std::size_t nx = strnlen(x, sizeof x);
        const std::size_t ny = strnlen(y, sizeof y);
        return nx != 0 && ny != 0 && std::string_view(x, nx) != std::string_view(y, ny);
    };
    return differ(a.textA, b.textA) || differ(a.textB, b.textB) || differ(a.textC, b.textC) ||
           differ(a.textD, b.textD) || differ(a.url, b.url) || differ(a.jacketSam, b.jacketSam) ||
           differ(a.jacketOrg, b.jacketOrg) ||
           (a.genre != kNewGenre && b.genre != kNewGenre && a.genre != b.genre);
}

}  // namespace

// Merges the other records under the key into one. Records for which spare is true are left alone;
// fits, if given, tells whether a record holds the disc's tracks. With records 2, 4 and 7, keep 4
// and only 7 fitting, 7 is kept, 4 is merged into it first and 2 after that, provided none of them
// is another disc. The index that stays is put into kept, if that is given.
int CDiscDatabase::MergeOthersUnderKey(const DiscKey* key, int keep,
                                       const std::function<bool(int)>& spare, bool withinUndo,
                                       const std::function<bool(int)>& fits, int* kept) {
    // Set before the first return, so that the caller has a usable index even when the lookup
    // fails.
    if (kept != nullptr) {
        *kept = keep;
    }
    std::vector<int> found;
    try {
        if (const int rc = FindDiscsByKey(key, found); rc != 0) {
            return rc;
        }
    } catch (const std::bad_alloc&) {
        return kDbErrNoMemory;
    }
    // An undo restores the header as the edit found it, so what goes after
    // the edit must go within it, or the undo would be lost.
    const bool within = withinUndo && !m_journaling && GetJournalCount() > 0;
    // The flag is raised here without a Journaled guard, because that would restart the journal
    // and drop the edit this merge has to join.
    m_journaling = m_journaling || within;
    // A record is a leftover of the same disc only where nothing the owner
    // set on it differs from the kept one's; another disc of the key keeps
    // its record, tracks and all.
    const auto anotherDisc = [&](int r) {
        // keep is captured by reference, so after the switch below the comparison is against the
        // newly kept record. A record that cannot be read does not count as another disc;
        // MergeDiscInto then fails on reading it, and that error is reported.
        DiscRecord ours;
        DiscRecord other;
        return ReadRecord(keep, ours) == 0 && ReadRecord(r, other) == 0 &&
               OwnerSetDiffers(ours, other);
    };
    // Where another record, not keep, holds the disc's tracks, that one is
    // kept whole (its tracks' titles and texts with it) and keep is merged
    // into it first, so that its texts come before any other leftover's.
    // Each write of the merge leaves both records whole: no chain changes
    // hands.
    int first = -1;
    if (fits && !fits(keep)) {
        for (const int r : found) {
            if (r == keep || spare(r) || !fits(r) || anotherDisc(r)) {
                continue;
            }
            logs::Write("Disc database " + GetPath().string() + ": record " + std::to_string(r) +
                        " holds the disc's tracks; record " + std::to_string(keep) +
                        " is merged into it.");
            first = keep;
            keep = r;
            break;
        }
    }
    if (kept != nullptr) {
        *kept = keep;
    }
    // The first failure is what the call returns, but the loop goes on, so one record that cannot
    // be merged does not hold up the others.
    int merged = first >= 0 ? MergeDiscInto(first, keep) : 0;
    for (const int r : found) {
        if (r == keep || r == first || spare(r)) {
            continue;
        }
        if (anotherDisc(r)) {
            logs::Write("Disc database " + GetPath().string() + ": record " + std::to_string(r) +
                        " stands under the key of record " + std::to_string(keep) +
                        " for another disc; both are kept.");
            continue;
        }
        logs::Write("Disc database " + GetPath().string() + ": record " + std::to_string(r) +
                    " stood under the key of record " + std::to_string(keep) + "; merged into it.");
        if (const int rc = MergeDiscInto(r, keep); rc != 0 && merged == 0) {
            merged = rc;
        }
    }
    // Only a flag raised by this call is lowered; if journaling was already on, it belongs to an
    // outer edit that is still running.
    if (within) {
        m_journaling = false;
    }
    return merged;
}

// Appends a disc or album that has no parent and stands in no chain to the top-level list. The
// result is 0 as well when the record is left alone. The tests on the record itself come first,
// since the search for a record naming it reads the whole file.
int CDiscDatabase::ListDisc(int record) {
    DiscRecord rec;
    if (const int rc = ReadRecord(record, rec); rc != 0) {
        return rc;
    }
    // Such a record ends nothing and nothing links to it; a record that
    // links on, or that any record names as its next, is left alone, so
    // that a damaged header cannot have a listed chain cut here.
    if ((rec.type != kRecDisc && rec.type != kRecAlbum) || rec.parent != kNoLink ||
        rec.next != kNoLink || m_header.firstTop == rec.self) {
        return 0;
    }
    bool named = false;
    const int rc = ScanRaw([&](int index, const BYTE* raw) {
        DiscRecord head;
        DecodeRecordHead(raw, head);
        // A deleted record can still hold an old next link, so only live ones count as naming this
        // record. The scan stops at the first that does.
        named = index != rec.self && head.IsLive() && head.next == rec.self;
        return named;
    });
    if (rc != 0 || named) {
        return rc;
    }
    logs::Write("Disc database " + GetPath().string() + ": record " + std::to_string(rec.self) +
                " stood outside the list of discs; it is listed again.");
    return AppendTopLevel(rec);
}

// ---- writing single fields ----

template <class Read, class Change>
int CDiscDatabase::Edit(bool journal, Read read, Change change) {
    // The whole record is read, changed and written back at its own index, so fields that change
    // leaves alone keep their values. The read step may return 0 or a record index on success,
    // hence the test for a negative result. If the read fails, nothing is written.
    auto edit = [&] {
        DiscRecord rec;
        if (const int rc = read(rec); rc < 0) {
            return rc;
        }
        Touch(rec);
        change(rec);
        return WriteRecord(rec.self, rec);
    };
    // The guard must be in place before the record is read and written, or the write would miss
    // the journal. Without it, the journal of the last edit is not restarted.
    if (journal) {
        Journaled journaled(*this);
        return edit();
    }
    return edit();
}

template <class Change>
int CDiscDatabase::EditRecord(int record, bool journal, Change change) {
    return Edit(
        journal, [&](DiscRecord& rec) { return ReadRecord(record, rec); }, change);
}

template <class Change>
int CDiscDatabase::EditTrack(int disc, int track, bool journal, Change change) {
    return Edit(
        journal, [&](DiscRecord& rec) { return FindTrack(disc, track, rec); }, change);
}

// Only the low eight bits are stored: 300 becomes 44. No journal is started for this change.
int CDiscDatabase::SetDiscGenre(int record, int genre) {
    return EditRecord(record, false, [&](DiscRecord& r) { r.genre = BYTE(genre); });
}

// Both titles go in with one write, so a single Undo brings back both. An empty string clears its
// title.
int CDiscDatabase::SetDiscTitles(int record, const std::string& a, const std::string& b) {
    return EditRecord(record, true, [&](DiscRecord& r) {
        Store(r.textA, a);
        Store(r.textB, b);
    });
}

// 0 selects textA and any other value textB.
int CDiscDatabase::SetDiscTitle(int record, int which, const std::string& text) {
    return EditRecord(record, true, [&](DiscRecord& r) {
        if (which == 0) {
            Store(r.textA, text);
        } else {
            Store(r.textB, text);
        }
    });
}

int CDiscDatabase::SetTrackTitle(int disc, int track, int which, const std::string& text) {
    return EditTrack(disc, track, true, [&](DiscRecord& r) {
        if (which == 0) {
            Store(r.textA, text);
        } else {
            Store(r.textB, text);
        }
    });
}

int CDiscDatabase::SetDiscTextC(int record, const std::string& text) {
    return EditRecord(record, true, [&](DiscRecord& r) { Store(r.textC, text); });
}

int CDiscDatabase::SetDiscText340(int record, const std::string& text) {
    return EditRecord(record, false, [&](DiscRecord& r) { Store(r.textD, text); });
}

int CDiscDatabase::SetJacketSam(int record, const std::string& name) {
    return EditRecord(record, false, [&](DiscRecord& r) { Store(r.jacketSam, name); });
}

int CDiscDatabase::SetJacketOrg(int record, const std::string& name) {
    return EditRecord(record, false, [&](DiscRecord& r) { Store(r.jacketOrg, name); });
}

int CDiscDatabase::SetUrl(int record, const std::string& url) {
    return EditRecord(record, false, [&](DiscRecord& r) { Store(r.url, url); });
}

// Starts no journal. Where Undo of the following edit should bring back the earlier key,
// KeepKeyForNextUndo has to be called with it before that edit begins.
int CDiscDatabase::SetDiscKey(int record, const DiscKey* key) {
    return EditRecord(record, false, [&](DiscRecord& r) { r.key = *key; });
}

// The length is a 16-bit field, so larger values wrap: 70000 is stored as 4464. A nonzero journal
// makes the change one that Undo can take back.
int CDiscDatabase::SetTrackLength(int disc, int track, int seconds, int journal) {
    return EditTrack(disc, track, journal != 0,
                     [&](DiscRecord& r) { r.length = static_cast<WORD>(seconds); });
}

int CDiscDatabase::SetTrackAttr25(int disc, int track, int value) {
    return EditTrack(disc, track, false, [&](DiscRecord& r) { r.attrB = BYTE(value); });
}

int CDiscDatabase::SetTrackAttr2(int disc, int track, int value) {
    return EditTrack(disc, track, false, [&](DiscRecord& r) { r.trackFlag = BYTE(value); });
}

// Unlike CompleteTrack, this replaces the titles that are there, and an empty title in info clears
// the stored one. The info pointer must not be null.
int CDiscDatabase::SetTrackInfo(int disc, int track, const TrackInfo* info, int journal) {
    return EditTrack(disc, track, journal != 0, [&](DiscRecord& r) {
        r.attrB = info->attrB;
        r.attrC = info->attrC;
        r.length = info->length;
        Store(r.textA, info->titleA);
        Store(r.textB, info->titleB);
    });
}

int CDiscDatabase::SetTrackFull(int disc, int track, const TrackFullInfo* info, int journal) {
    return EditTrack(disc, track, journal != 0, [&](DiscRecord& r) { StoreFull(r, *info); });
}

// ---- structure edits ----

int CDiscDatabase::ChainOf(const DiscRecord& parent, std::vector<std::int32_t>& chain,
                           std::vector<int>* numbers) {
    // Follows firstChild and the next links and collects the record indexes, with the track
    // numbers alongside if asked for. The numbers are appended without clearing, so the caller
    // passes an empty vector. Growing the vectors can throw std::bad_alloc.
    chain.clear();
    std::int32_t cur = parent.firstChild;
    DiscRecord c;
    for (std::int32_t steps = 0; cur != kNoLink; ++steps) {
        // A sound chain has no more entries than the file has records, so a longer one must run in
        // a circle. With 10 records and a loop, the walk stops after 11 entries. Damage is
        // reported, but the part collected so far is still returned as a success.
        if (!IsValidIndex(cur) || steps > m_header.allocated) {
            ReportDamage("a child chain");
            break;
        }
        int rc = ReadRecordHead(cur, c);
        if (rc != 0) {
            return rc;
        }
        chain.push_back(cur);
        if (numbers) {
            numbers->push_back(c.trackNumber);
        }
        cur = c.next;
    }
    return 0;
}

// Numbers the records from start through stop, stop included, or to the end of the chain if stop
// is kNoLink. Starting at 4 over the numbers 4, 6, 6 gives 4, 5, 6 with a single write. With
// shift, first is ignored and each record's own number goes up by one, so gaps stay: 3 and 5
// become 4 and 6.
int CDiscDatabase::Renumber(std::int32_t start, int first, std::int32_t stop, bool shift) {
    std::int32_t cur = start;
    int number = first;
    DiscRecord c;
    for (std::int32_t steps = 0; cur != kNoLink; ++steps, ++number) {
        if (!IsValidIndex(cur) || steps > m_header.allocated) {
            ReportDamage("a child chain");
            break;
        }
        int rc = ReadRecordHead(cur, c);
        if (rc != 0) {
            return rc;
        }
        const WORD wanted = shift ? WORD(std::min(int(c.trackNumber) + 1, 0xFFFF)) : WORD(number);
        if (c.trackNumber != wanted) {
            // Only a record that changes is read whole, to be journaled and
            // written back.
            if ((rc = ReadRecord(cur, c)) != 0) {
                return rc;
            }
            Touch(c);
            c.trackNumber = wanted;
            if ((rc = WriteRecord(cur, c)) != 0) {
                return rc;
            }
        }
        // Tested after the record is done, which is what makes stop inclusive.
        if (cur == stop) {
            break;
        }
        cur = c.next;
    }
    return 0;
}

// Takes a track out of the chain and puts it back so that it ends up with number to. For tracks A
// B C D, moving 2 to 4 gives A C D B, and moving 4 to 2 gives A D B C. Only the stretch between
// the two places needs new numbers afterwards.
int CDiscDatabase::MoveTrack(int disc, int from, int to) {
    Journaled journaled(*this);
    DiscRecord dr;
    const int d = ReadDisc(disc, dr);
    if (d < 0) {
        return d;
    }
    int rc = 0;
    std::vector<std::int32_t> chain;
    std::vector<int> numbers;
    try {
        if ((rc = ChainOf(dr, chain, &numbers)) != 0) {
            return rc;
        }
    } catch (const std::bad_alloc&) {
        return kDbErrNoMemory;
    }
    // An absent number gives the size of the list, which the test below turns into not found. If
    // two tracks share a number, the first in the chain is taken.
    const auto at = [&](int number) {
        return std::find(numbers.begin(), numbers.end(), number) - numbers.begin();
    };
    const std::size_t mPos = std::size_t(at(from));
    const std::size_t tPos = std::size_t(at(to));
    if (mPos >= chain.size() || tPos >= chain.size()) {
        return kDbErrNotFound;
    }
    const std::int32_t m = chain[mPos];
    const std::int32_t prevOld = mPos > 0 ? chain[mPos - 1] : kNoLink;
    std::int32_t anchor;
    // The anchor is the record the track goes behind: the target itself when moving down the list,
    // the one before the target when moving up. kNoLink means that nothing stands before it.
    if (from < to) {
        anchor = chain[tPos];
    } else {
        anchor = tPos > 0 ? chain[tPos - 1] : kNoLink;
        // Possible only where the stored numbers do not follow the chain, as with 5 standing right
        // before 3. A record cannot be linked behind itself, so its old predecessor takes over.
        if (anchor == m) {
            anchor = prevOld;
        }
    }
    DiscRecord mr;
    if ((rc = ReadRecord(m, mr)) != 0) {
        return rc;
    }
    m_journalMoved = m;
    // Between Unlink and LinkAfter no chain holds the record. It is marked before it is taken out,
    // and the mark is cleared only after it is linked again, so a failure in between leaves it
    // marked.
    if ((rc = MarkInTransit(m)) != 0 || (rc = Unlink(mr)) != 0) {
        return rc;
    }
    mr.trackNumber = WORD(to);
    if ((rc = LinkAfter(anchor, mr)) != 0 || (rc = MarkInTransit(kNoLink)) != 0) {
        return rc;
    }
    if (from < to) {
        // Positions from..to take the numbers from..to.
        if ((rc = ReadRecord(d, dr)) != 0 || (rc = ChainOf(dr, chain, nullptr)) != 0) {
            return rc;
        }
        // Here the numbers serve as places in the chain, which holds only while the numbering has
        // no gaps. In a chain of three tracks numbered 1, 5 and 9, a move from 5 to 9 points past
        // the end, and the renumbering is skipped.
        if (std::size_t(from) >= 1 && std::size_t(from) <= chain.size()) {
            rc = Renumber(chain[std::size_t(from) - 1], from,
                          chain[std::min<std::size_t>(std::size_t(to), chain.size()) - 1]);
        }
        return rc;
    }
    // When moving up, the tracks from behind the new place through the old predecessor each slip
    // back by one. For D moved from 4 to 2, B and C become 3 and 4.
    return Renumber(mr.next, to + 1, prevOld);
}

// Closes the gap in the source disc and makes room in the target, all under one journal so that a
// single Undo covers both discs.
int CDiscDatabase::MoveTrackToDisc(int source, int track, int target, int number) {
    Journaled journaled(*this);
    int s = Resolve(source);
    int t = Resolve(target);
    if (s < 0 || t < 0) {
        return s < 0 ? s : t;
    }
    DiscRecord mr;
    int rc = FindTrack(s, track, mr);
    if (rc < 0) {
        return rc;
    }
    // The target is checked before the track leaves its disc, so that a bad
    // target cannot lose it.
    DiscRecord tr;
    if ((rc = ReadRecord(t, tr)) != 0) {
        return rc;
    }
    if (!tr.IsContainer() || t == mr.self) {
        return kDbErrNotFound;
    }
    // Kept from before the track is unlinked: this is where the renumbering of the source disc
    // starts, and mr gets new links later on. If track 2 of 3 leaves, the old track 3 becomes 2.
    const std::int32_t oldNext = mr.next;
    m_journalMoved = mr.self;
    if ((rc = MarkInTransit(mr.self)) != 0 || (rc = Unlink(mr)) != 0) {
        return rc;
    }
    if ((rc = Renumber(oldNext, track, kNoLink)) != 0) {
        return rc;
    }
    mr.parent = t;
    mr.trackNumber = WORD(number);
    if ((rc = InsertChild(t, mr)) != 0 || (rc = MarkInTransit(kNoLink)) != 0) {
        return rc;
    }
    // The tracks behind the newcomer each go up by one from their own number, so gaps in the
    // target's numbering are kept. The 0 is not used in this mode.
    return Renumber(mr.next, 0, kNoLink, true);
}

// The list ends with a 0, which therefore cannot name a track, and it must not be null. Deleting 2
// and 4 out of five tracks leaves 1, 3 and 5, which become 1, 2 and 3.
int CDiscDatabase::DeleteTracks(int disc, const int* tracks) {
    Journaled journaled(*this);
    int d = Resolve(disc);
    if (d < 0) {
        return d;
    }
    std::vector<std::int32_t> found;
    try {
        std::size_t n = 0;
        while (tracks[n] != 0) {
            ++n;
        }
        found.reserve(n);
        // Every listed track is found before anything is deleted.
        for (std::size_t k = 0; k < n; ++k) {
            DiscRecord rec;
            int rc = FindTrack(d, tracks[k], rec);
            // A result of 0 or above is the index of the record found. Deleting by index later on
            // does not depend on the track numbers, which have gaps until the last step.
            if (rc < 0) {
                return rc;
            }
            found.push_back(rc);
        }
    } catch (const std::bad_alloc&) {
        return kDbErrNoMemory;
    }
    int rc;
    for (std::int32_t index : found) {
        if ((rc = DeleteRecord(index)) != 0) {
            return rc;
        }
    }
    DiscRecord dr;
    // Read only after the deletions, since the first child may be among the deleted tracks.
    if ((rc = ReadRecord(d, dr)) != 0) {
        return rc;
    }
    return Renumber(dr.firstChild, 1, kNoLink);
}

// The numbers are checked before the Journaled guard is made, because the guard restarts the
// journal even if nothing is then written. Numbers 1, 2, 4 fail at the third place, where 3 is
// expected.
int CDiscDatabase::RenumberTracks(int disc) {
    DiscRecord dr;
    const int d = ReadDisc(disc, dr);
    if (d < 0) {
        return d;
    }
    std::vector<std::int32_t> chain;
    std::vector<int> numbers;
    try {
        if (const int rc = ChainOf(dr, chain, &numbers); rc != 0) {
            return rc;
        }
    } catch (const std::bad_alloc&) {
        return kDbErrNoMemory;
    }
    bool inOrder = true;
    for (std::size_t k = 0; k < numbers.size() && inOrder; ++k) {
        inOrder = numbers[k] == int(k) + 1;
    }
    if (inOrder) {
        return 0;  // the last edit's undo stays
    }
    Journaled journaled(*this);
    ClearTrackCache();
    return Renumber(dr.firstChild, 1, kNoLink);
}

// Moves a record with everything below it under another parent, or to the end of the top-level
// list if parent is kNoLink. The new parent is read and checked before the record leaves its
// chain, so a bad parent changes nothing.
int CDiscDatabase::MoveDisc(int record, int parent) {
    Journaled journaled(*this);
    int r = Resolve(record);
    if (r < 0) {
        return r;
    }
    DiscRecord rr;
    int rc = ReadRecord(r, rr);
    if (rc != 0) {
        return rc;
    }
    if (parent != kNoLink) {
        DiscRecord pr;
        if ((rc = ReadRecord(parent, pr)) != 0) {
            return rc;
        }
        // Never under itself or one of its own children: the whole branch
        // would drop out of every chain.
        std::int32_t up = parent;
        // Climbs from the new parent towards the top. With 3 under 2 under 1, moving 1 under 3
        // passes 3, 2 and then 1, and is refused. The step limit ends the climb where damaged
        // parent links run in a circle.
        for (std::int32_t steps = 0; up != kNoLink && steps <= m_header.allocated; ++steps) {
            if (up == r) {
                return kDbErrNotFound;
            }
            DiscRecord a;
            if (!IsValidIndex(up) || ReadRecord(up, a) != 0) {
                break;
            }
            up = a.parent;
        }
    }
    m_journalMoved = r;
    if ((rc = MarkInTransit(r)) != 0 || (rc = Unlink(rr)) != 0) {
        return rc;
    }
    if (parent == kNoLink) {
        rr.parent = kNoLink;
        rc = AppendTopLevel(rr);
    } else {
        // The parent is read afresh because Unlink may have rewritten it, for instance when the
        // record stays under the same parent. Appending to the older copy would write back
        // outdated links.
        DiscRecord pr;
        if ((rc = ReadRecord(parent, pr)) == 0) {
            rr.parent = parent;
            rc = AppendChild(pr, rr);
        }
    }
    if (rc != 0) {
        return rc;
    }
    return MarkInTransit(kNoLink);
}

// Deletes the children and empties the disc's texts, but the record itself stays at its index with
// its key and its place in the list.
int CDiscDatabase::ClearDisc(int disc) {
    Journaled journaled(*this);
    DiscRecord dr;
    const int d = ReadDisc(disc, dr);
    if (d < 0) {
        return d;
    }
    int rc = 0;
    std::vector<std::int32_t> chain;
    try {
        // The indexes are collected before the first deletion, since the links to follow change as
        // the records go.
        if ((rc = ChainOf(dr, chain, nullptr)) != 0) {
            return rc;
        }
    } catch (const std::bad_alloc&) {
        return kDbErrNoMemory;
    }
    for (std::int32_t child : chain) {
        if ((rc = DeleteRecord(child)) != 0) {
            return rc;
        }
    }
    // The deletions change the links held in the disc record, so it is read again; writing the
    // copy from the start would bring back links to deleted children.
    if ((rc = ReadRecord(d, dr)) != 0) {
        return rc;
    }
    Touch(dr);
    std::memset(dr.textA, 0, sizeof dr.textA);
    std::memset(dr.textB, 0, sizeof dr.textB);
    std::memset(dr.textC, 0, sizeof dr.textC);
    std::memset(dr.textD, 0, sizeof dr.textD);
    std::memset(dr.jacketSam, 0, sizeof dr.jacketSam);
    std::memset(dr.url, 0, sizeof dr.url);
    dr.length = 0;
    dr.trackNumber = 0;
    dr.childCount = 0;
    return WriteRecord(d, dr);
}

int CDiscDatabase::Undo() {
    return UndoJournal();
}

// Holds a key for one record until the next journaled edit begins. Undoing that edit then puts the
// record back under this key instead of the one it had when the edit began. There is room for one
// key, so a second call replaces the first.
void CDiscDatabase::KeepKeyForNextUndo(int record, const DiscKey& key) {
    m_keyKeptFor = record;
    m_keptKey = key;
}

void CDiscDatabase::JournalKeptKey() {
    // Taken and cleared in one step, so the key serves a single edit and is dropped even when the
    // record can no longer be read or is not a container any more.
    const std::int32_t record = std::exchange(m_keyKeptFor, kNoLink);
    DiscRecord rec;
    if (record == kNoLink || ReadRecord(record, rec) != 0 || !rec.IsContainer()) {
        return;
    }
    // The oldest image of a record is the one its undo restores.
    rec.key = m_keptKey;
    AppendJournal(rec);
}

// ---- search ----

namespace {

// Compares one text field of a raw record, either for the needle anywhere inside it or for the
// text as a whole. Case and width of the characters are not evened out before the bytes are
// compared.
bool FieldMatches(const BYTE* field, std::string_view needle, bool contains) {
    const auto* f = reinterpret_cast<const char*>(field);
    const std::size_t len = ::strnlen(f, kTextWidth);
    if (contains) {
        if (needle.size() > len) {
            return false;
        }
        // The plain byte search first: the characters are walked only for
        // a text that holds the bytes somewhere.
        if (!needle.empty() && ::memmem(f, len, needle.data(), needle.size()) == nullptr) {
            return false;
        }
        // A byte hit can start in the middle of a two-byte character: in code page 932 the
        // katakana A is 0x83 0x41, and its second byte is the same as a Latin A. Walking the
        // characters rules such hits out.
        return cp932::Find(std::string_view(f, len), needle) != std::string_view::npos;
    }
    // As zero-terminated strings over at most the field's width.
    if (len < std::size_t(kTextWidth)) {
        return needle.size() == len && std::memcmp(f, needle.data(), len) == 0;
    }
    // A field filled to its last byte may hold a text that was cut there, so a longer needle
    // matches if it begins with the stored bytes.
    return needle.size() >= len && std::memcmp(f, needle.data(), len) == 0;
}

}  // namespace

// Returns the number of hits, or an error code. The flags choose the kinds of record: titles means
// textA and textB, artist means textC of discs, albums and file tracks. Disc tracks are searched
// by title only, and folders not at all.
int CDiscDatabase::SearchText(int flags, const std::string& text) {
    m_results.clear();
    // A stored field ends at its first zero, so a needle holding bytes beyond a zero could never
    // match.
    const std::string_view needle = UpToZero(text);
    const bool contains = (flags & kSearchContains) != 0;
    int rc = ScanRaw([&](int index, const BYTE* raw) {
        bool titles = false;
        bool artist = false;
        switch (raw[kRecOffType]) {
            case kRecDisc:
            case kRecAlbum:
                titles = flags & kSearchDiscs;
                artist = flags & kSearchArtist;
                break;
            case kRecDiscTrack:
                titles = flags & kSearchDiscTracks;
                break;
            case kRecFileTrack:
                titles = flags & kSearchFiles;
                artist = flags & kSearchArtist;
                break;
            default:
                return false;
        }
        if ((titles && (FieldMatches(raw + kRecOffTextA, needle, contains) ||
                        FieldMatches(raw + kRecOffTextB, needle, contains))) ||
            (artist && FieldMatches(raw + kRecOffTextC, needle, contains))) {
            m_results.push_back(index);
        }
        return false;
    });
    return rc != 0 ? rc : int(m_results.size());
}

// Disc tracks are not looked at, though they have a genre field too. The genre is cut to its low
// eight bits just as SetDiscGenre stores it, so a value set as 300 is also found as 300.
int CDiscDatabase::SearchGenre(int genre) {
    m_results.clear();
    const BYTE wanted = BYTE(genre & 0xFF);
    int rc = ScanRaw([&](int index, const BYTE* raw) {
        const BYTE type = raw[kRecOffType];
        if ((type == kRecDisc || type == kRecAlbum || type == kRecFileTrack) &&
            raw[kRecOffGenre] == wanted) {
            m_results.push_back(index);
        }
        return false;
    });
    return rc != 0 ? rc : int(m_results.size());
}

// An empty result list gives kDbErrNotFound, while a number outside a filled list gives
// kDbErrNoRecord. Counting starts at 0. The record is read now rather than at the time of the
// search, so it shows later edits; on success its index is returned.
int CDiscDatabase::GetSearchResult(int n, DiscRecord& rec) {
    if (m_results.empty()) {
        return kDbErrNotFound;
    }
    if (n < 0 || std::size_t(n) >= m_results.size()) {
        return kDbErrNoRecord;
    }
    const std::int32_t index = m_results[std::size_t(n)];
    int rc = ReadRecord(index, rec);
    return rc != 0 ? rc : index;
}
