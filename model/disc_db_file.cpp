#include "model/disc_db_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/core/folders.h"
#include "platform/core/kept_aside.h"
#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace {

std::int64_t RecordOffset(std::int32_t index) {
    return kDiscDbHeaderSize + std::int64_t(kDiscRecordSize) * index;
}

// A free record: every byte zero but its own index and the free-list link.
DiscRecord FreeRecord(std::int32_t index, std::int32_t next) {
    DiscRecord z = ZeroedRecord();
    z.self = index;
    z.next = next;
    return z;
}

void DecrementCount(DiscRecord& rec) {
    if (rec.childCount > 0) {
        --rec.childCount;
    }
}

void IncrementCount(DiscRecord& rec) {
    if (rec.childCount < 0xFFFF) {
        ++rec.childCount;
    }
}

// A record read from a storage that does not hold it in memory. Apart from
// ReadRecordWith, so that its buffer is set up only when it is used.
[[gnu::noinline]] bool ReadFromStorage(CDbStorage& file, std::int64_t offset,
                                       void (*decode)(const BYTE*, DiscRecord&), DiscRecord& rec) {
    BYTE buf[kDiscRecordSize];
    std::size_t got = 0;
    if (!file.Read(buf, sizeof buf, offset, got) || got != sizeof buf) {
        return false;
    }
    decode(buf, rec);
    return true;
}

}  // namespace

CDiscDbFile::CDiscDbFile() = default;

// The owner closes the file first; the storages only let go of their bytes.
CDiscDbFile::~CDiscDbFile() = default;

bool CDiscDbFile::WriteBytes(const BYTE* data, std::size_t size, std::int64_t offset) {
    if (m_writeLimit == 0) {
        return false;
    }
    if (m_writeLimit > 0) {
        --m_writeLimit;
    }
    return m_file->Write(data, size, offset);
}

int CDiscDbFile::WriteRaw(std::int32_t index, const DiscRecord& rec) {
    // The slot just past the last one is where a new record goes; nothing is
    // written further out, whatever a damaged link says.
    if (index < 0 || index > m_header.allocated) {
        return kDbErrWrite;
    }
    BYTE buf[kDiscRecordSize];
    EncodeRecord(rec, buf);
    return WriteBytes(buf, sizeof buf, RecordOffset(index)) ? 0 : kDbErrWrite;
}

int CDiscDbFile::WriteHeaderRaw() {
    BYTE buf[kDiscDbHeaderSize];
    EncodeHeader(m_header, buf);
    return WriteBytes(buf, sizeof buf, 0) ? 0 : kDbErrWrite;
}

int CDiscDbFile::WriteHeader() {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    return WriteHeaderRaw();
}

void CDiscDbFile::ReportDamage(const std::string& what, bool mended) {
    if (m_damageReported) {
        return;
    }
    m_damageReported = true;
    logs::Write("Disc database " + m_path.string() + " is damaged: " + what +
                (mended ? "; it is mended." : "; the damaged part is skipped."));
}

int CDiscDbFile::Create(const fs::path& path, int kind) {
    if (IsOpen()) {
        return kDbErrCreateWhileOpen;
    }
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
        // Whatever is there failed to open; keep it for the user rather than
        // truncating it.
        fs::path aside;
        for (int i = 0; i < 100 && aside.empty(); ++i) {
            fs::path candidate = path;
            if (i > 0) {
                candidate += ".";
                candidate += std::to_string(i);
            }
            candidate += ".bad";
            if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) {
                aside = candidate;
            }
        }
        if (aside.empty() || (fs::rename(path, aside, ec), ec)) {
            logs::Write("Disc database " + path.string() +
                        " cannot be opened and cannot be moved aside; it is left as it is.");
            return kDbErrCannotCreate;
        }
        logs::Write("Disc database " + path.string() + " cannot be opened; it is kept as " +
                    aside.string() + " and an empty database takes its place.");
        keptaside::Note(path, aside);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return kDbErrCannotCreate;
    }
    DiscDbHeader fresh;
    fresh.created = static_cast<std::int32_t>(std::time(nullptr));
    fresh.kind = static_cast<WORD>(kind);
    BYTE buf[kDiscDbHeaderSize];
    EncodeHeader(fresh, buf);
    m_file = std::make_unique<CFileStorage>(fd);  // WriteBytes writes through m_file
    const bool ok = WriteBytes(buf, sizeof buf, 0);
    m_file.reset();
    if (!ok) {
        ::unlink(path.c_str());
        return kDbErrWrite;
    }
    return 0;
}

int CDiscDbFile::Open(const fs::path& path, int kind) {
    if (IsOpen()) {
        return kDbErrAlreadyOpen;
    }
    m_openErrno = 0;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        m_openErrno = errno;
        return kDbErrCannotOpen;
    }
    return Open(std::make_unique<CFileStorage>(fd), path, kind);
}

int CDiscDbFile::Open(std::unique_ptr<CDbStorage> file, const fs::path& path, int kind) {
    if (IsOpen()) {
        return kDbErrAlreadyOpen;
    }
    m_openErrno = 0;
    BYTE buf[kDiscDbHeaderSize];
    std::size_t got = 0;
    const bool read = file->Read(buf, sizeof buf, 0, got);
    const std::int64_t size = read && got == sizeof buf ? file->Size() : -1;
    if (size < 0) {
        // A whole read that ends early leaves 0: the file is too short.
        m_openErrno = read && got != sizeof buf ? 0 : errno;
        return kDbErrRead;
    }
    m_file = std::move(file);
    m_path = path;
    m_damageReported = false;
    DecodeHeader(buf, m_header);
    // The count of slots decides where new records are written and how far
    // searches read: never beyond what the file holds.
    const std::int64_t slots = (size - kDiscDbHeaderSize) / kDiscRecordSize;
    if (m_header.allocated < 0 || m_header.allocated > slots) {
        ReportDamage("the record count " + std::to_string(m_header.allocated) +
                     " does not match the file size");
        m_header.allocated = static_cast<std::int32_t>(std::min<std::int64_t>(slots, INT32_MAX));
    }
    if (m_header.freeCount < 0 || m_header.freeCount > m_header.allocated) {
        ReportDamage("the free count");
        m_header.freeCount = std::clamp(m_header.freeCount, 0, m_header.allocated);
    }
    m_currentRecord = kNoLink;
    m_results.clear();
    ClearTrackCache();
    m_journaling = false;
    m_journalMoved = kNoLink;
    if (kind != kAnyKind && m_header.kind != kind) {
        ReportDamage("the database kind " + std::to_string(m_header.kind), true);
        m_header.kind = static_cast<WORD>(kind);
    }
    FinishInterruptedMove();
    MendChains(slots, buf);
    if (m_header.kind == kDbKindMd) {
        m_journal = m_file->NewJournal();
        if (!m_journal) {
            m_snapshot = m_header;
            return kDbErrCannotCreate;
        }
    }
    m_journalCount = 0;
    m_journaled.clear();
    m_snapshot = m_header;
    return 0;
}

int CDiscDbFile::Close() {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    int rc = WriteHeaderRaw();
    m_file.reset();
    m_journal.reset();
    m_journalCount = 0;
    m_journaled.clear();
    m_journaling = false;
    m_results.clear();
    ClearTrackCache();
    return rc;
}

int CDiscDbFile::Resolve(int index) const {
    if (index == kNoLink) {
        return m_currentRecord == kNoLink ? kDbErrNoRecord : m_currentRecord;
    }
    return index;
}

int CDiscDbFile::ReadRecord(int index, DiscRecord& rec) {
    return ReadRecordWith(index, rec, DecodeRecord);
}

int CDiscDbFile::ReadRecordHead(int index, DiscRecord& rec) {
    return ReadRecordWith(index, rec, DecodeRecordHead);
}

int CDiscDbFile::ReadRecordWith(int index, DiscRecord& rec,
                                void (*decode)(const BYTE*, DiscRecord&)) {
    // Every walk along a chain comes here for each step: the checks are
    // written out rather than called.
    CDbStorage* const file = m_file.get();
    if (file == nullptr) {
        return kDbErrNotOpen;
    }
    // As Resolve(index), then IsValidIndex.
    const int i = index != kNoLink             ? index
                  : m_currentRecord == kNoLink ? kDbErrNoRecord
                                               : m_currentRecord;
    if (i < 0) {
        return i == kDbErrNoRecord ? i : kDbErrRead;
    }
    if (i >= m_header.allocated) {
        return kDbErrRead;
    }
    // A record is read whole, also for its head alone, so that a damaged
    // file fails alike whatever is asked of it. Bytes held in memory are
    // decoded where they are.
    const std::int64_t offset = RecordOffset(i);
    if (const BYTE* held = file->Data(offset, kDiscRecordSize)) {
        decode(held, rec);
    } else if (!ReadFromStorage(*file, offset, decode, rec)) {
        return kDbErrRead;
    }
    // The own index is the position by definition; a damaged one must not
    // send a later write or undo elsewhere.
    rec.self = i;
    return 0;
}

int CDiscDbFile::ReadRawRecords(int first, int count, BYTE* buf) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    if (first < 0 || count <= 0 || first >= m_header.allocated) {
        return 0;
    }
    count = std::min(count, m_header.allocated - first);
    std::size_t got = 0;
    if (!m_file->Read(buf, std::size_t(count) * kDiscRecordSize, RecordOffset(first), got)) {
        return kDbErrRead;
    }
    return int(got / kDiscRecordSize);
}

int CDiscDbFile::WriteRecord(int index, const DiscRecord& rec) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    int i = Resolve(index);
    if (i < 0) {
        return i == kDbErrNoRecord ? i : kDbErrWrite;
    }
    if (!IsValidIndex(i)) {
        return kDbErrWrite;
    }
    return WriteRaw(i, rec);
}

void CDiscDbFile::ClearTrackCache() {
    m_cacheRecord = kNoLink;
    m_cacheTrack = -1;
    m_cacheDisc = kNoLink;
}

void CDiscDbFile::EndUndoUnlessJournaling() {
    if (!m_journaling && m_journal && m_journalCount > 0) {
        RestartJournal();
    }
}

int CDiscDbFile::MarkInTransit(std::int32_t index) {
    m_header.inTransit = index;
    return WriteHeaderRaw();
}

int CDiscDbFile::TakeIndex(DiscRecord& rec, bool& newSlot) {
    const std::int32_t head = m_header.freeHead;
    if (head != kNoLink) {
        DiscRecord f;
        // Only a record that is really free is reused: a free list that runs
        // into a live record would have it overwritten.
        if (IsValidIndex(head) && ReadRecord(head, f) == 0 && f.type == kRecFree) {
            Touch(f);
            m_header.freeHead = f.next;
            m_header.freeCount = std::max(0, m_header.freeCount - 1);
            rec.self = head;
            newSlot = false;
            return WriteHeaderRaw();
        }
        ReportDamage("the free list");
        m_header.freeHead = kNoLink;
        m_header.freeCount = 0;
    }
    if (m_header.allocated >= (INT32_MAX - kDiscDbHeaderSize) / kDiscRecordSize) {
        return kDbErrWrite;
    }
    rec.self = m_header.allocated;
    newSlot = true;
    return 0;
}

int CDiscDbFile::CommitNewSlot(std::int32_t index) {
    m_header.allocated = index + 1;
    return WriteHeaderRaw();
}

int CDiscDbFile::FindTopLevelTail(std::int32_t& tail, std::int32_t avoid) {
    return FindChainTail(kNoLink, m_header.firstTop, m_header.lastTop, tail, avoid);
}

int CDiscDbFile::FindChildTail(const DiscRecord& parent, std::int32_t& tail, std::int32_t avoid) {
    return FindChainTail(parent.self, parent.firstChild, parent.lastChild, tail, avoid);
}

int CDiscDbFile::FindChainTail(std::int32_t parent, std::int32_t first, std::int32_t last,
                               std::int32_t& tail, std::int32_t avoid) {
    const bool top = parent == kNoLink;
    tail = kNoLink;
    std::int32_t start = last;
    DiscRecord rec;
    // The record being linked in is never the tail, even where a stale last
    // link still names it.
    if (!(start != avoid && IsValidIndex(start) && ReadRecordHead(start, rec) == 0 &&
          rec.IsLive() && rec.parent == parent)) {
        start = first;
        if (start == kNoLink) {
            return 0;
        }
        if (!IsValidIndex(start)) {
            ReportDamage(top ? "the first top-level link" : "a child link");
            return 0;
        }
        int rc = ReadRecordHead(start, rec);
        if (rc != 0) {
            return rc;
        }
    }
    // Normally the last record ends the chain; after an interrupted append the
    // real end lies a step or two beyond it.
    tail = start;
    for (std::int32_t steps = 0; rec.next != kNoLink; ++steps) {
        if (!IsValidIndex(rec.next) || steps > m_header.allocated) {
            ReportDamage(top ? "the top-level chain" : "a child chain");
            break;
        }
        int rc = ReadRecordHead(rec.next, rec);
        if (rc != 0) {
            return rc;
        }
        tail = rec.self;
    }
    return 0;
}

int CDiscDbFile::AddRecord(int type, int parent, DiscRecord& rec) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    if (type < kRecDisc || type > kRecFileTrack) {
        return kDbErrNoRecord;
    }
    const bool track = type == kRecDiscTrack || type == kRecFileTrack;
    std::int32_t p = parent;
    if (track && p == kNoLink) {
        if (m_currentRecord == kNoLink) {
            return kDbErrNoRecord;
        }
        p = m_currentRecord;
    }
    DiscRecord pr;
    if (p != kNoLink && ReadRecord(p, pr) != 0) {
        return kDbErrRead;
    }
    EndUndoUnlessJournaling();
    // Tracks are mostly added in order, after the one just added or found.
    const std::int32_t from = track && m_cacheDisc == p ? m_cacheRecord : kNoLink;
    ClearTrackCache();
    rec.type = static_cast<BYTE>(type);
    rec.reserved1 = 0;
    bool newSlot = false;
    int rc = TakeIndex(rec, newSlot);
    if (rc != 0) {
        return rc;
    }
    rec.firstChild = kNoLink;
    rec.lastChild = kNoLink;
    if (p != kNoLink) {
        rec.parent = p;
        rc = InsertChildImpl(p, rec, newSlot, false, from);
        return rc != 0 ? rc : rec.self;
    }
    // Top level: the record is complete on disk before anything links to it.
    rec.next = kNoLink;
    rec.parent = kNoLink;
    if ((rc = WriteRaw(rec.self, rec)) != 0) {
        return rc;
    }
    if (newSlot) {
        m_header.allocated = rec.self + 1;
    }
    std::int32_t tail = kNoLink;
    if (m_header.firstTop != kNoLink) {
        if (newSlot && (rc = WriteHeaderRaw()) != 0) {
            return rc;
        }
        if ((rc = FindTopLevelTail(tail, rec.self)) != 0) {
            return rc;
        }
    }
    if (tail == kNoLink) {
        m_header.firstTop = rec.self;
    } else {
        DiscRecord last;
        if ((rc = ReadRecord(tail, last)) != 0) {
            return rc;
        }
        Touch(last);
        last.next = rec.self;
        if ((rc = WriteRaw(tail, last)) != 0) {
            return rc;
        }
    }
    m_header.lastTop = rec.self;
    rc = WriteHeaderRaw();
    return rc != 0 ? rc : rec.self;
}

int CDiscDbFile::InsertChild(int parent, DiscRecord& rec) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    int p = Resolve(parent);
    if (p < 0) {
        return p == kDbErrNoRecord ? p : kDbErrRead;
    }
    if (!IsValidIndex(rec.self)) {
        return kDbErrRead;
    }
    EndUndoUnlessJournaling();
    ClearTrackCache();
    return InsertChildImpl(p, rec, false, false);
}

int CDiscDbFile::AppendChild(DiscRecord& parent, DiscRecord& rec) {
    return InsertChildImpl(parent.self, rec, false, true);
}

int CDiscDbFile::InsertChildImpl(std::int32_t p, DiscRecord& rec, bool commitSlot, bool append,
                                 std::int32_t from) {
    DiscRecord pr;
    if (ReadRecord(p, pr) != 0) {
        return kDbErrRead;
    }
    if (p == rec.self) {
        return kDbErrNotFound;
    }
    Touch(pr);
    Touch(rec);
    rec.parent = p;
    int rc = 0;
    std::int32_t prev = kNoLink;
    std::int32_t cur = kNoLink;
    DiscRecord prevRec;
    if (rec.IsTrack() && !append) {
        // In front of the first child numbered the same or higher: the chain
        // is in track order, so the walk may start behind a track of this
        // disc numbered lower. It needs the heads only; the one record
        // written back is read whole.
        cur = pr.firstChild;
        DiscRecord start;
        if (from != kNoLink && from != rec.self && IsValidIndex(from) &&
            ReadRecordHead(from, start) == 0 && start.IsTrack() && start.parent == p &&
            start.trackNumber < rec.trackNumber) {
            prev = from;
            cur = start.next;
        }
        for (std::int32_t steps = 0; cur != kNoLink; ++steps) {
            if (!IsValidIndex(cur) || steps > m_header.allocated) {
                ReportDamage("a child chain");
                cur = kNoLink;
                break;
            }
            if (cur == rec.self) {
                return kDbErrNotFound;
            }
            DiscRecord c;
            if (ReadRecordHead(cur, c) != 0) {
                return kDbErrRead;
            }
            if (c.trackNumber >= rec.trackNumber) {
                break;
            }
            prev = cur;
            cur = c.next;
        }
        if (prev != kNoLink && ReadRecord(prev, prevRec) != 0) {
            return kDbErrRead;
        }
    } else {
        if ((rc = FindChildTail(pr, prev, rec.self)) != 0) {
            return rc;
        }
        if (prev == rec.self) {
            return kDbErrNotFound;
        }
        if (prev != kNoLink && (rc = ReadRecord(prev, prevRec)) != 0) {
            return rc;
        }
    }
    // The record first, complete with its link onward; then the link to it.
    rec.next = cur;
    if ((rc = WriteRaw(rec.self, rec)) != 0) {
        return rc;
    }
    if (commitSlot && (rc = CommitNewSlot(rec.self)) != 0) {
        return rc;
    }
    if (prev == kNoLink) {
        pr.firstChild = rec.self;
    } else {
        Touch(prevRec);
        prevRec.next = rec.self;
        if ((rc = WriteRaw(prev, prevRec)) != 0) {
            return rc;
        }
    }
    if (cur == kNoLink) {
        pr.lastChild = rec.self;
    }
    IncrementCount(pr);
    if ((rc = WriteRaw(p, pr)) != 0) {
        return rc;
    }
    // The next track added or looked up is most likely the one after it.
    if (rec.IsTrack()) {
        m_cacheDisc = p;
        m_cacheRecord = rec.self;
        m_cacheTrack = rec.trackNumber;
    }
    return 0;
}

int CDiscDbFile::LinkAfter(int after, DiscRecord& rec) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    if (rec.parent == kNoLink) {
        return LinkTopLevelAfter(after, rec);
    }
    if (!IsValidIndex(rec.self) || after == rec.self) {
        return kDbErrNotFound;
    }
    EndUndoUnlessJournaling();
    ClearTrackCache();
    DiscRecord pr;
    if (ReadRecord(rec.parent, pr) != 0) {
        return kDbErrRead;
    }
    Touch(rec);
    Touch(pr);
    int rc;
    if (after == kNoLink) {
        rec.next = IsValidIndex(pr.firstChild) ? pr.firstChild : kNoLink;
        if ((rc = WriteRaw(rec.self, rec)) != 0) {
            return rc;
        }
        pr.firstChild = rec.self;
    } else {
        if (after == pr.self) {
            return kDbErrRead;
        }
        if ((rc = LinkBehind(after, rec)) != 0) {
            return rc;
        }
    }
    if (rec.next == kNoLink) {
        pr.lastChild = rec.self;
    }
    IncrementCount(pr);
    return WriteRaw(pr.self, pr);
}

int CDiscDbFile::LinkBehind(std::int32_t after, DiscRecord& rec) {
    DiscRecord a;
    if (ReadRecord(after, a) != 0) {
        return kDbErrRead;
    }
    Touch(a);
    rec.next = a.next;
    int rc = WriteRaw(rec.self, rec);
    if (rc != 0) {
        return rc;
    }
    a.next = rec.self;
    return WriteRaw(after, a);
}

int CDiscDbFile::LinkTopLevelAfter(int after, DiscRecord& rec) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    if (!IsValidIndex(rec.self) || after == rec.self) {
        return kDbErrNotFound;
    }
    EndUndoUnlessJournaling();
    ClearTrackCache();
    Touch(rec);
    rec.parent = kNoLink;
    int rc;
    if (after == kNoLink) {
        rec.next = IsValidIndex(m_header.firstTop) ? m_header.firstTop : kNoLink;
        if ((rc = WriteRaw(rec.self, rec)) != 0) {
            return rc;
        }
        m_header.firstTop = rec.self;
        if (rec.next == kNoLink) {
            m_header.lastTop = rec.self;
        }
        return WriteHeaderRaw();
    }
    if ((rc = LinkBehind(after, rec)) != 0) {
        return rc;
    }
    if (rec.next == kNoLink) {
        m_header.lastTop = rec.self;
        return WriteHeaderRaw();
    }
    return 0;
}

int CDiscDbFile::AppendTopLevel(DiscRecord& rec) {
    std::int32_t tail = kNoLink;
    int rc = FindTopLevelTail(tail, rec.self);
    if (rc != 0) {
        return rc;
    }
    return LinkTopLevelAfter(tail, rec);
}

int CDiscDbFile::Unlink(DiscRecord& rec) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    if (rec.parent == kNoLink) {
        return UnlinkTopLevel(rec);
    }
    EndUndoUnlessJournaling();
    ClearTrackCache();
    Touch(rec);
    DiscRecord pr;
    if (ReadRecord(rec.parent, pr) != 0) {
        return kDbErrRead;
    }
    Touch(pr);
    if (pr.firstChild == rec.self) {
        pr.firstChild = rec.next;
        if (pr.lastChild == rec.self) {
            pr.lastChild = kNoLink;
        }
        DecrementCount(pr);
        return WriteRaw(pr.self, pr);
    }
    DiscRecord b;
    if (const int rc = FindBefore(pr.firstChild, rec.self, b, "a child chain"); rc != 0) {
        return rc;
    }
    Touch(b);
    // The parent first: should the process stop between the two writes, its
    // last-child link must not name the record that is leaving.
    if (pr.lastChild == rec.self) {
        pr.lastChild = b.self;
    }
    DecrementCount(pr);
    int rc = WriteRaw(pr.self, pr);
    if (rc != 0) {
        return rc;
    }
    b.next = rec.next;
    return WriteRaw(b.self, b);
}

int CDiscDbFile::FindBefore(std::int32_t first, std::int32_t target, DiscRecord& before,
                            const char* chain) {
    std::int32_t cur = first;
    for (std::int32_t steps = 0;; ++steps) {
        if (cur == kNoLink) {
            return kDbErrNotFound;
        }
        if (!IsValidIndex(cur) || steps > m_header.allocated) {
            ReportDamage(chain);
            return kDbErrNotFound;
        }
        if (ReadRecord(cur, before) != 0) {
            return kDbErrRead;
        }
        if (before.next == target) {
            return 0;
        }
        cur = before.next;
    }
}

int CDiscDbFile::UnlinkTopLevel(DiscRecord& rec) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    EndUndoUnlessJournaling();
    ClearTrackCache();
    Touch(rec);
    if (m_header.firstTop == rec.self) {
        m_header.firstTop = rec.next;
        if (m_header.lastTop == rec.self) {
            m_header.lastTop = kNoLink;
        }
        return WriteHeaderRaw();
    }
    DiscRecord b;
    if (const int rc = FindBefore(m_header.firstTop, rec.self, b, "the top-level chain"); rc != 0) {
        return rc;
    }
    Touch(b);
    int rc;
    if (m_header.lastTop == rec.self) {
        m_header.lastTop = b.self;
        if ((rc = WriteHeaderRaw()) != 0) {
            return rc;
        }
    }
    b.next = rec.next;
    return WriteRaw(b.self, b);
}

int CDiscDbFile::CollectSubtree(std::int32_t root, std::vector<std::int32_t>& postOrder) {
    // Depth first without recursion, each record visited once, so that a deep
    // or looping chain in a damaged file ends.
    struct Frame {
        std::int32_t index;
        std::int32_t nextChild;
    };
    std::vector<bool> visited(std::size_t(m_header.allocated), false);
    std::vector<Frame> stack;
    DiscRecord rec;
    int rc = ReadRecordHead(root, rec);
    if (rc != 0) {
        return rc;
    }
    visited[std::size_t(root)] = true;
    stack.push_back({root, rec.IsContainer() ? rec.firstChild : kNoLink});
    while (!stack.empty()) {
        const std::int32_t c = stack.back().nextChild;
        if (c == kNoLink || !IsValidIndex(c)) {
            if (c != kNoLink) {
                ReportDamage("a child chain");
            }
            postOrder.push_back(stack.back().index);
            stack.pop_back();
            continue;
        }
        if ((rc = ReadRecordHead(c, rec)) != 0) {
            return rc;
        }
        if (visited[std::size_t(c)]) {
            ReportDamage("a child chain");
            stack.back().nextChild = kNoLink;
            continue;
        }
        visited[std::size_t(c)] = true;
        stack.back().nextChild = rec.next;
        if (!rec.IsLive()) {
            continue;  // already free: not freed twice
        }
        if (rec.IsContainer()) {
            stack.push_back({c, rec.firstChild});
        } else {
            postOrder.push_back(c);
        }
    }
    return 0;
}

int CDiscDbFile::FreeChain(const std::vector<std::int32_t>& order) {
    std::int32_t head = m_header.freeHead;
    if (head != kNoLink && !IsValidIndex(head)) {
        ReportDamage("the free list");
        head = kNoLink;
    }
    int rc;
    for (std::int32_t x : order) {
        if (m_journaling) {
            DiscRecord before;
            if ((rc = ReadRecord(x, before)) != 0) {
                return rc;
            }
            Touch(before);
        }
        // Unreachable already; until the header names them they are merely
        // unused, never both linked and free.
        if ((rc = WriteRaw(x, FreeRecord(x, head))) != 0) {
            return rc;
        }
        head = x;
    }
    m_header.freeHead = head;
    m_header.freeCount = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t(m_header.freeCount) + std::int64_t(order.size()), m_header.allocated));
    return WriteHeaderRaw();
}

int CDiscDbFile::DeleteRecord(int index) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    int i = Resolve(index);
    if (i < 0) {
        return i == kDbErrNoRecord ? i : kDbErrRead;
    }
    DiscRecord rec;
    int rc = ReadRecord(i, rec);
    if (rc != 0) {
        return rc;
    }
    if (!rec.IsLive()) {
        return 0;
    }
    EndUndoUnlessJournaling();
    ClearTrackCache();
    std::vector<std::int32_t> order;
    try {
        if ((rc = CollectSubtree(i, order)) != 0) {
            return rc;
        }
    } catch (const std::bad_alloc&) {
        return kDbErrNoMemory;
    }
    // Out of its chain first: the whole subtree leaves in one write, so an
    // interrupted delete never leaves a freed record linked.
    if ((rc = Unlink(rec)) != 0) {
        return rc;
    }
    return FreeChain(order);
}

int CDiscDbFile::FindTrack(int disc, int track, DiscRecord& out) {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    int d = Resolve(disc);
    if (d < 0) {
        return d == kDbErrNoRecord ? d : kDbErrRead;
    }
    // One record serves every head read on the way: each takes 640 bytes of
    // stack.
    DiscRecord c;
    // The cache answers only for a track of this very disc.
    auto ofDisc = [&](const DiscRecord& r) { return r.IsTrack() && r.parent == d; };
    if (m_cacheDisc == d && IsValidIndex(d) && IsValidIndex(m_cacheRecord)) {
        if (m_cacheTrack == track && ReadRecord(m_cacheRecord, out) == 0 && ofDisc(out) &&
            out.trackNumber == track) {
            return out.self;
        }
        if (m_cacheTrack == track - 1 && ReadRecordHead(m_cacheRecord, c) == 0 && ofDisc(c) &&
            IsValidIndex(c.next) && ReadRecord(c.next, out) == 0 && ofDisc(out) &&
            out.trackNumber == track) {
            m_cacheRecord = out.self;
            m_cacheTrack = track;
            return out.self;
        }
    }
    if (const int rc = ReadRecordHead(d, c); rc != 0) {
        return rc;
    }
    // The walk reads the links only; the track found is read whole.
    std::int32_t cur = c.firstChild;
    for (std::int32_t steps = 0; cur != kNoLink; ++steps) {
        if (!IsValidIndex(cur) || steps > m_header.allocated) {
            ReportDamage("a child chain");
            break;
        }
        if (ReadRecordHead(cur, c) != 0) {
            ClearTrackCache();
            return kDbErrRead;
        }
        if (c.trackNumber == track) {
            if (ReadRecord(cur, out) != 0) {
                ClearTrackCache();
                return kDbErrRead;
            }
            m_cacheRecord = cur;
            m_cacheTrack = track;
            m_cacheDisc = d;
            return cur;
        }
        cur = c.next;
    }
    ClearTrackCache();
    return kDbErrNotFound;
}

int CDiscDbFile::RestartJournal() {
    m_journaling = false;
    m_journalMoved = kNoLink;
    m_snapshot = m_header;
    if (!m_journal) {
        return 0;
    }
    m_journalCount = 0;
    m_journaled.clear();
    if (!m_journal->Clear()) {
        logs::Write("The undo journal of " + m_path.string() +
                    " cannot be restarted; undo is off.");
        m_journal.reset();
        return kDbErrCannotCreate;
    }
    return 0;
}

void CDiscDbFile::AppendJournal(const DiscRecord& rec) {
    if (!m_journal || rec.self < 0 || rec.self > m_header.allocated) {
        return;
    }
    // The oldest image of a record is the one undo restores; later ones add nothing.
    const auto idx = std::size_t(rec.self);
    if (idx < m_journaled.size() && m_journaled[idx]) {
        return;
    }
    BYTE buf[kDiscRecordSize];
    EncodeRecord(rec, buf);
    const std::int64_t offset = std::int64_t(m_journalCount) * kDiscRecordSize;
    if (!m_journal->Write(buf, sizeof buf, offset)) {
        // An incomplete journal would undo half an edit: no undo at all instead.
        logs::Write("The undo journal of " + m_path.string() + " cannot be written; undo is off.");
        m_journal.reset();
        m_journalCount = 0;
        return;
    }
    if (idx >= m_journaled.size()) {
        m_journaled.resize(idx + 1, false);
    }
    m_journaled[idx] = true;
    ++m_journalCount;
}

int CDiscDbFile::ReadJournal(int n, DiscRecord& rec) {
    if (!m_journal || n < 0 || n >= m_journalCount) {
        return kDbErrRead;
    }
    BYTE buf[kDiscRecordSize];
    std::size_t got = 0;
    if (!m_journal->Read(buf, sizeof buf, std::int64_t(n) * kDiscRecordSize, got) ||
        got != sizeof buf) {
        return kDbErrRead;
    }
    DecodeRecord(buf, rec);
    return 0;
}

void CDiscDbFile::AddResult(const DiscRecord& rec) {
    m_results.push_back(rec.self);
}

void CDiscDbFile::FinishInterruptedMove() {
    const std::int32_t m = m_header.inTransit;
    if (m == kNoLink) {
        return;
    }
    DiscRecord rec;
    bool linked = true;
    if (IsValidIndex(m) && ReadRecord(m, rec) == 0 && rec.IsLive()) {
        // Is it in the chain its parent field names?
        std::int32_t cur = m_header.firstTop;
        DiscRecord pr;
        if (rec.parent != kNoLink) {
            if (!IsValidIndex(rec.parent) || ReadRecord(rec.parent, pr) != 0 || !pr.IsLive()) {
                pr = DiscRecord();
                rec.parent = kNoLink;  // no home left: the top level keeps it reachable
            } else {
                cur = pr.firstChild;
            }
        }
        linked = false;
        DiscRecord c;
        for (std::int32_t steps = 0; cur != kNoLink && IsValidIndex(cur) &&
                                     steps <= m_header.allocated && ReadRecordHead(cur, c) == 0;
             ++steps) {
            if (cur == m) {
                linked = true;
                break;
            }
            cur = c.next;
        }
        if (!linked) {
            logs::Write("Disc database " + m_path.string() +
                        ": finishing a move that was interrupted (record " + std::to_string(m) +
                        ").");
            if (rec.parent == kNoLink) {
                AppendTopLevel(rec);
            } else {
                InsertChildImpl(rec.parent, rec, false, !rec.IsTrack());
            }
        }
    }
    m_header.inTransit = kNoLink;
    WriteHeaderRaw();
}

namespace {

// What the mend at open keeps of a record: the fields of its head that the
// chains are made of.
struct ChainHead {
    std::int32_t next;
    std::int32_t first;
    std::int32_t last;
    std::int32_t parent;
    WORD count;
    WORD track;
    BYTE type;

    bool IsLive() const { return type >= kRecDisc && type <= kRecFileTrack; }
    bool IsContainer() const { return type >= kRecDisc && type <= kRecFolder; }
};

// Where a record stands during the mend: in the chain of a container (its
// index), the top level (kNoLink), the free list, or in none yet.
constexpr std::int32_t kOnFreeList = -2;
constexpr std::int32_t kInNoChain = -3;
// The home of a record whose parent field names no container it could be in.
constexpr std::int32_t kAnyHome = -4;

}  // namespace

void CDiscDbFile::MendChains(std::int64_t slots, const BYTE (&header)[kDiscDbHeaderSize]) {
    const DiscDbHeader before = m_header;
    const std::int32_t stored = m_header.allocated;
    const auto whole = static_cast<std::int32_t>(std::min<std::int64_t>(slots, INT32_MAX));
    std::vector<ChainHead> heads;
    std::vector<std::int32_t> in;
    std::vector<bool> dirty;
    std::vector<bool> walked;
    std::vector<std::int32_t> todo;
    std::vector<std::int32_t> run;
    std::vector<bool> named;
    try {
        heads.resize(std::size_t(whole));
        // Every whole record the file holds, in blocks: a file that is sound
        // costs one read of its bytes and no write.
        constexpr int kBlock = 256;
        std::vector<BYTE> buf(std::size_t(kBlock) * kDiscRecordSize);
        m_header.allocated = whole;
        DiscRecord r;
        for (std::int32_t first = 0; first < whole; first += kBlock) {
            const int want = std::min(kBlock, whole - first);
            if (ReadRawRecords(first, want, buf.data()) != want) {
                m_header = before;
                return;
            }
            for (int k = 0; k < want; ++k) {
                DecodeRecordHead(buf.data() + std::size_t(k) * kDiscRecordSize, r);
                heads[std::size_t(first + k)] = {r.next,       r.firstChild,  r.lastChild, r.parent,
                                                 r.childCount, r.trackNumber, r.type};
            }
        }
        m_header.allocated = stored;
        // No write links a slot before the header counts it, and no more than
        // the one slot being added lies past the count: a count lower than
        // that is damage, and the records past it are the file's own.
        auto past = [&](std::int32_t link) { return link >= stored && link < whole; };
        bool low = stored < whole - 1 || past(m_header.firstTop) || past(m_header.freeHead);
        for (std::int32_t i = 0; i < stored && !low; ++i) {
            const ChainHead& h = heads[std::size_t(i)];
            low = h.IsLive() && (past(h.next) || (h.IsContainer() && past(h.first)));
        }
        if (low) {
            ReportDamage("the record count " + std::to_string(stored), true);
            m_header.allocated = whole;
        }
        heads.resize(std::size_t(m_header.allocated));
        in.assign(heads.size(), kInNoChain);
        dirty.assign(heads.size(), false);
        walked.assign(heads.size(), false);
        named.assign(heads.size(), false);
    } catch (const std::bad_alloc&) {
        m_header = before;
        return;
    }
    const std::int32_t n = m_header.allocated;
    auto at = [&](std::int32_t i) -> ChainHead& { return heads[std::size_t(i)]; };
    auto valid = [n](std::int32_t i) { return i >= 0 && i < n; };
    bool failed = false;
    // Writes record i's links as the mend holds them.
    auto put = [&](std::int32_t i) {
        DiscRecord rec;
        if (failed || ReadRecord(i, rec) != 0) {
            failed = true;
            return;
        }
        const ChainHead& h = at(i);
        rec.next = h.next;
        rec.firstChild = h.first;
        rec.lastChild = h.last;
        rec.parent = h.parent;
        rec.childCount = h.count;
        failed = WriteRaw(i, rec) != 0;
    };
    // The chain a live record belongs in by its parent field.
    auto home = [&](std::int32_t i) {
        const std::int32_t p = at(i).parent;
        if (p == kNoLink) {
            return at(i).IsContainer() ? kNoLink : kAnyHome;
        }
        return valid(p) && p != i && at(p).IsContainer() ? p : kAnyHome;
    };
    auto place = [&](std::int32_t i, std::int32_t owner) {
        in[std::size_t(i)] = owner;
        if (at(i).parent != owner) {
            at(i).parent = owner;  // taken in where its parent field names no home
            put(i);
        }
        if (at(i).IsContainer()) {
            todo.push_back(i);
        }
    };

    // The free list, as far as it runs over free records.
    std::int32_t freeCount = 0;
    for (std::int32_t prev = kNoLink, cur = m_header.freeHead; cur != kNoLink;) {
        if (!valid(cur) || in[std::size_t(cur)] != kInNoChain || at(cur).type != kRecFree) {
            ReportDamage("the free list", true);
            if (prev == kNoLink) {
                m_header.freeHead = kNoLink;
            } else {
                at(prev).next = kNoLink;
                put(prev);
            }
            break;
        }
        in[std::size_t(cur)] = kOnFreeList;
        ++freeCount;
        prev = cur;
        cur = at(cur).next;
    }
    m_header.freeCount = freeCount;

    // Walks the chain of owner (kNoLink: the top level) and cuts it before
    // the first record that cannot be in it.
    std::int32_t topTail = kNoLink;
    auto walk = [&](std::int32_t owner) {
        const bool top = owner == kNoLink;
        if (!top) {
            walked[std::size_t(owner)] = true;
        }
        std::int32_t prev = kNoLink;
        for (std::int32_t cur = top ? m_header.firstTop : at(owner).first; cur != kNoLink;) {
            if (!valid(cur) || in[std::size_t(cur)] != kInNoChain || !at(cur).IsLive() ||
                (top && !at(cur).IsContainer()) || (home(cur) != owner && home(cur) != kAnyHome)) {
                ReportDamage(top ? "the top-level chain" : "a child chain", true);
                if (prev != kNoLink) {
                    at(prev).next = kNoLink;
                    put(prev);
                } else if (top) {
                    m_header.firstTop = kNoLink;
                } else {
                    at(owner).first = kNoLink;
                    dirty[std::size_t(owner)] = true;
                }
                break;
            }
            place(cur, owner);
            prev = cur;
            cur = at(cur).next;
        }
        if (top) {
            topTail = prev;
        }
    };
    auto walkAll = [&] {
        while (!todo.empty()) {
            const std::int32_t c = todo.back();
            todo.pop_back();
            walk(c);
        }
    };
    walk(kNoLink);
    walkAll();

    // Records in no chain: a write cut between a record and the link to it,
    // or a link lost to damage. Top-level ones go at the end of the top
    // level, in the order their own links keep; others into their parent's
    // chain, tracks by number.
    auto topOrphan = [&](std::int32_t i) {
        return in[std::size_t(i)] == kInNoChain && at(i).IsContainer() &&
               (home(i) == kNoLink || home(i) == kAnyHome);
    };
    auto appendTop = [&](std::int32_t start) {
        run.clear();
        for (std::int32_t cur = start; valid(cur) && topOrphan(cur);) {
            run.push_back(cur);
            in[std::size_t(cur)] = kNoLink;  // taken, so that a loop ends
            cur = at(cur).next;
        }
        const std::int32_t end = run.back();
        if (at(end).next != kNoLink) {
            at(end).next = kNoLink;
            put(end);
        }
        for (std::int32_t i : run) {
            in[std::size_t(i)] = kInNoChain;
            place(i, kNoLink);
        }
        if (topTail == kNoLink) {
            m_header.firstTop = run.front();
        } else {
            at(topTail).next = run.front();
            put(topTail);
        }
        topTail = end;
    };
    auto insertChild = [&](std::int32_t i, std::int32_t p) {
        std::int32_t prev = kNoLink;
        std::int32_t cur = at(p).first;
        const bool track = !at(i).IsContainer();
        while (cur != kNoLink && (!track || at(cur).track < at(i).track)) {
            prev = cur;
            cur = at(cur).next;
        }
        at(i).next = cur;
        at(i).parent = p;
        put(i);
        if (prev == kNoLink) {
            at(p).first = i;
            dirty[std::size_t(p)] = true;
        } else {
            at(prev).next = i;
            put(prev);
        }
        in[std::size_t(i)] = p;
        if (!track) {
            todo.push_back(i);
        }
    };
    for (bool more = true; more && !failed;) {
        more = false;
        for (std::int32_t i = 0; i < n; ++i) {
            named[std::size_t(i)] = false;
        }
        bool any = false;
        for (std::int32_t i = 0; i < n; ++i) {
            if (topOrphan(i)) {
                any = true;
                const std::int32_t t = at(i).next;
                if (valid(t) && t != i && topOrphan(t)) {
                    named[std::size_t(t)] = true;
                }
            }
        }
        if (any) {
            ReportDamage("a disc, album or folder in no chain", true);
            // Each run from its head; then whatever a loop holds.
            for (int pass = 0; pass < 2; ++pass) {
                for (std::int32_t i = 0; i < n; ++i) {
                    if (topOrphan(i) && (pass == 1 || !named[std::size_t(i)])) {
                        appendTop(i);
                    }
                }
            }
            more = true;
        }
        walkAll();
        for (std::int32_t i = 0; i < n; ++i) {
            if (in[std::size_t(i)] != kInNoChain || !at(i).IsLive()) {
                continue;
            }
            // Only into a chain walked already: its links are sound.
            const std::int32_t p = home(i);
            if (valid(p) && walked[std::size_t(p)]) {
                ReportDamage("a record in no chain", true);
                insertChild(i, p);
                more = true;
            }
        }
        walkAll();
        if (!more) {
            // Containers whose parents form a loop, none reachable: the
            // lowest goes to the top level, and the rest follow it in.
            for (std::int32_t i = 0; i < n && !more; ++i) {
                if (in[std::size_t(i)] == kInNoChain && at(i).IsContainer()) {
                    ReportDamage("a record in no chain", true);
                    at(i).parent = kNoLink;
                    put(i);
                    appendTop(i);
                    walkAll();
                    more = true;
                }
            }
        }
    }
    // A track whose parent field names no container stays out: nothing
    // tells where it belongs.

    // Counts and last links, each container in one write.
    for (std::int32_t c = 0; c < n && !failed; ++c) {
        ChainHead& h = at(c);
        if (!h.IsContainer() || in[std::size_t(c)] == kInNoChain) {
            continue;
        }
        std::int32_t length = 0;
        std::int32_t tail = kNoLink;
        for (std::int32_t cur = h.first; cur != kNoLink && length < n; cur = at(cur).next) {
            ++length;
            tail = cur;
        }
        const auto count = static_cast<WORD>(std::min<std::int32_t>(length, 0xFFFF));
        if (dirty[std::size_t(c)] || h.count != count || h.last != tail) {
            h.count = count;
            h.last = tail;
            put(c);
        }
    }
    m_header.lastTop = topTail;
    // Free records off the free list (a write cut between a record freed or
    // taken and the header) go back on it, each ahead of the list before the
    // header names it.
    for (std::int32_t i = 0; i < n && !failed; ++i) {
        if (at(i).type == kRecFree && in[std::size_t(i)] == kInNoChain) {
            at(i).next = m_header.freeHead;
            put(i);
            m_header.freeHead = i;
            ++freeCount;
        }
    }
    m_header.freeCount = freeCount;
    if (failed) {
        // The writes made are each sound alone; the header stays as it was.
        m_header = before;
        return;
    }
    BYTE now[kDiscDbHeaderSize];
    EncodeHeader(m_header, now);
    if (std::memcmp(now, header, sizeof now) != 0 && WriteHeaderRaw() != 0) {
        m_header = before;
    }
}

int CDiscDbFile::UndoJournal() {
    if (!IsOpen()) {
        return kDbErrNotOpen;
    }
    if (!m_journal) {
        return 0;
    }
    if (m_journalCount == 0) {
        // Nothing journaled since the last restart: the header as it stands is
        // the one to keep (the snapshot may predate changes that were not
        // journaled, and restoring it would orphan their records).
        return RestartJournal();
    }
    // Read everything first: a journal that cannot be read changes nothing.
    std::vector<DiscRecord> images(static_cast<std::size_t>(m_journalCount));
    std::vector<DiscRecord> current(images.size());
    std::vector<bool> gone(images.size(), false);
    for (int n = 0; n < m_journalCount; ++n) {
        int rc = ReadJournal(n, images[std::size_t(n)]);
        if (rc != 0) {
            return rc;
        }
        DiscRecord& cur = current[std::size_t(n)];
        if (!IsValidIndex(images[std::size_t(n)].self)) {
            gone[std::size_t(n)] = true;  // beyond the file now: nothing to restore
        } else if ((rc = ReadRecord(images[std::size_t(n)].self, cur)) != 0) {
            return rc;
        }
    }
    ClearTrackCache();
    // Order: records freed by the edit get their contents back before any
    // link reaches them; the moved record (if any) is unlinked before it is
    // rewritten and relinked; records the edit took get freed only once no
    // link reaches them.
    const std::int32_t moved = m_journalMoved;
    std::vector<DiscRecord> writes;
    auto pick = [&](auto pred) {
        for (std::size_t n = 0; n < images.size(); ++n) {
            if (!gone[n] && pred(images[n], current[n])) {
                writes.push_back(images[n]);
            }
        }
    };
    auto bothLive = [](const DiscRecord& img, const DiscRecord& cur) {
        return cur.IsLive() && img.IsLive();
    };
    auto pointsToMoved = [&](const DiscRecord& r) {
        return moved != kNoLink && (r.next == moved || r.firstChild == moved);
    };
    pick([](const DiscRecord&, const DiscRecord& cur) { return !cur.IsLive(); });
    const std::size_t firstLive = writes.size();
    if (moved != kNoLink) {
        // Links to the moved record go first, each alone: a record whose old
        // image links the moved record elsewhere gets that link only later.
        for (std::size_t n = 0; n < images.size(); ++n) {
            const DiscRecord& cur = current[n];
            if (!gone[n] && bothLive(images[n], cur) && cur.self != moved && pointsToMoved(cur)) {
                DiscRecord step = cur;
                if (cur.next == moved) {
                    step.next = images[n].next == moved ? cur.next : images[n].next;
                }
                if (cur.firstChild == moved) {
                    step.firstChild =
                        images[n].firstChild == moved ? cur.firstChild : images[n].firstChild;
                }
                writes.push_back(step);
            }
        }
        pick([&](const DiscRecord& img, const DiscRecord& cur) {
            return bothLive(img, cur) && img.self == moved;
        });
    }
    pick([&](const DiscRecord& img, const DiscRecord& cur) {
        return bothLive(img, cur) && img.self != moved;
    });
    pick(
        [](const DiscRecord& img, const DiscRecord& cur) { return cur.IsLive() && !img.IsLive(); });
    int rc;
    for (std::size_t k = 0; k < writes.size(); ++k) {
        if (k == firstLive && moved != kNoLink && (rc = MarkInTransit(moved)) != 0) {
            return rc;
        }
        if ((rc = WriteRaw(writes[k].self, writes[k])) != 0) {
            return rc;
        }
    }
    m_header = m_snapshot;
    m_header.inTransit = kNoLink;
    if ((rc = WriteHeaderRaw()) != 0) {
        return rc;
    }
    return RestartJournal();
}
