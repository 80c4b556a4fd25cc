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
    if (m_copyBeforeWrite) {
        m_copyBeforeWrite = false;
        m_copyFailed = !KeepDamagedCopy();
    }
    if (m_copyFailed || m_mendFailed || m_writeLimit == 0) {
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

fs::path CDiscDbFile::FreeAsideName(const fs::path& path) {
    std::error_code ec;
    for (int i = 0; i < 100; ++i) {
        fs::path candidate = path;
        if (i > 0) {
            candidate += ".";
            candidate += std::to_string(i);
        }
        candidate += ".bad";
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) {
            return candidate;
        }
    }
    return {};
}

int CDiscDbFile::Create(const fs::path& path, int kind) {
    if (IsOpen()) {
        return kDbErrCreateWhileOpen;
    }
    // The new file takes its name only once its header is written: a kill
    // before that leaves the old file, or none, never an empty one.
    const fs::path temp = path.parent_path() / (folders::TemporaryPrefix(path) + "new");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return kDbErrCannotCreate;
    }
    DiscDbHeader fresh;
    fresh.created = static_cast<std::int32_t>(std::time(nullptr));
    fresh.kind = static_cast<WORD>(kind);
    BYTE buf[kDiscDbHeaderSize];
    EncodeHeader(fresh, buf);
    m_file = std::make_unique<CFileStorage>(fd);  // WriteBytes writes through m_file
    const bool ok = WriteBytes(buf, sizeof buf, 0) && ::fsync(fd) == 0;
    m_file.reset();
    if (!ok) {
        ::unlink(temp.c_str());
        return kDbErrWrite;
    }
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    // An empty file held nothing: the new one simply replaces it.
    const bool empty = st.type() == fs::file_type::regular && fs::file_size(path, ec) == 0 && !ec;
    if (st.type() != fs::file_type::not_found && !empty) {
        // Whatever is there failed to open; keep it for the user rather than
        // replacing it.
        const fs::path aside = FreeAsideName(path);
        if (aside.empty() || (fs::rename(path, aside, ec), ec)) {
            ::unlink(temp.c_str());
            logs::Write("Disc database " + path.string() +
                        " cannot be opened and cannot be moved aside; it is left as it is.");
            return kDbErrCannotCreate;
        }
        logs::Write("Disc database " + path.string() + " cannot be opened; it is kept as " +
                    aside.string() + " and an empty database takes its place.");
        keptaside::Note(path, aside);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return kDbErrCannotCreate;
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
    m_openDamaged = false;
    m_copyBeforeWrite = false;
    m_copyFailed = false;
    m_mendFailed = false;
    DecodeHeader(buf, m_header);
    // The count of slots decides where new records are written and how far
    // searches read: never beyond what the file holds.
    const std::int64_t slots = (size - kDiscDbHeaderSize) / kDiscRecordSize;
    if (m_header.allocated < 0 || m_header.allocated > slots) {
        ReportDamage("the record count " + std::to_string(m_header.allocated) +
                     " does not match the file size");
        m_openDamaged = true;
        m_header.allocated = static_cast<std::int32_t>(std::min<std::int64_t>(slots, INT32_MAX));
    }
    if (m_header.freeCount < 0 || m_header.freeCount > m_header.allocated) {
        ReportDamage("the free count");
        m_openDamaged = true;
        m_header.freeCount = std::clamp(m_header.freeCount, 0, m_header.allocated);
    }
    m_currentRecord = kNoLink;
    m_results.clear();
    ClearTrackCache();
    m_journaling = false;
    m_journalMoved = kNoLink;
    if (kind != kAnyKind && m_header.kind != kind) {
        ReportDamage("the database kind " + std::to_string(m_header.kind), true);
        m_openDamaged = true;
        m_header.kind = static_cast<WORD>(kind);
    }
    // A damaged file is copied aside before its first write. The chains are
    // put right before an interrupted move is finished: the record it names
    // may be linked through damage that only the mend sees, and its first
    // write must follow the copy.
    m_copyBeforeWrite = m_openDamaged;
    if (MendChains(slots, buf) && !m_copyFailed && !m_mendFailed) {
        FinishInterruptedMove();
    }
    m_copyBeforeWrite = false;
    if (m_copyFailed) {
        // Nothing of it was written: the file stays as it is for a start
        // that can keep the copy.
        m_copyFailed = false;
        m_file.reset();
        return kDbErrCannotOpen;
    }
    if (m_header.kind == kDbKindMd) {
        m_journal = m_file->NewJournal();
        if (!m_journal) {
            m_snapshot = m_header;
            return kDbErrCannotCreate;
        }
    }
    m_journalCount = 0;
    m_journaled.clear();
    m_journaledContainers.clear();
    m_editLeft.clear();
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
    m_journaledContainers.clear();
    m_editLeft.clear();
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
    ++m_journalEdition;
    m_journaling = false;
    m_journalMoved = kNoLink;
    m_snapshot = m_header;
    if (!m_journal) {
        return 0;
    }
    m_journalCount = 0;
    m_journaled.clear();
    m_journaledContainers.clear();
    m_editLeft.clear();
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
    if (rec.IsContainer()) {
        m_journaledContainers.push_back(rec.self);
    }
    ++m_journalCount;
}

void CDiscDbFile::NoteWhatTheEditLeft() {
    m_editLeft.clear();
    for (const std::int32_t index : m_journaledContainers) {
        DiscRecord rec;
        if (ReadRecord(index, rec) == 0 && rec.IsContainer()) {
            m_editLeft.push_back(rec);
        }
    }
}

namespace {

// The texts of a disc its owner sets (its titles, texts, jacket, URL and
// genre): where one stands otherwise than the edit left it, it was set since.
void KeepTextsSetSince(const DiscRecord& left, const DiscRecord& now, DiscRecord& image) {
    const auto keep = [](const auto& l, const auto& n, auto& i) {
        if (std::memcmp(l, n, sizeof n) != 0) {
            std::memcpy(i, n, sizeof n);
        }
    };
    keep(left.textA, now.textA, image.textA);
    keep(left.textB, now.textB, image.textB);
    keep(left.textC, now.textC, image.textC);
    keep(left.textD, now.textD, image.textD);
    keep(left.jacketSam, now.jacketSam, image.jacketSam);
    keep(left.jacketOrg, now.jacketOrg, image.jacketOrg);
    keep(left.url, now.url, image.url);
    if (left.genre != now.genre) {
        image.genre = now.genre;
    }
}

}  // namespace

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
            if (!IsValidIndex(rec.parent) || ReadRecord(rec.parent, pr) != 0 || !pr.IsContainer()) {
                pr = DiscRecord();
                rec.parent = kNoLink;  // no home left: the top level keeps it reachable
            } else {
                cur = pr.firstChild;
            }
        }
        // A track with no home left stays out, as the mend leaves it: the top
        // level holds no tracks.
        linked = rec.parent == kNoLink && !rec.IsContainer();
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
            const int rc = rec.parent == kNoLink
                               ? AppendTopLevel(rec)
                               : InsertChildImpl(rec.parent, rec, false, !rec.IsTrack());
            if (rc == kDbErrWrite) {
                RefuseWritesAfterMend();
                return;
            }
        }
    }
    // Part of the repair at open: a failed write ends it as a failed write
    // of the mend does.
    m_header.inTransit = kNoLink;
    if (WriteHeaderRaw() != 0) {
        m_header.inTransit = m;
        RefuseWritesAfterMend();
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
    for (std::size_t n = 0; n < images.size(); ++n) {
        if (gone[n] || !images[n].IsContainer() || !current[n].IsContainer()) {
            continue;
        }
        for (const DiscRecord& left : m_editLeft) {
            if (left.self == images[n].self) {
                KeepTextsSetSince(left, current[n], images[n]);
            }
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
