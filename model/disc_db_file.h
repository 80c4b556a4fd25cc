#pragma once
// The record file under every disc database: a 128-byte header and 640-byte
// records in chains (top level, children, free list), and for the MD
// databases an undo journal of the records the last journaled edit changed.
//
// Every operation orders its writes (new record, links, header) so that a
// process killed between two writes leaves a file that opens and still
// reaches every record it reached before; a damaged file cannot make a walk
// loop or a write land outside the file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/db_storage.h"
#include "model/disc_record.h"

enum : int {
    kDbErrAlreadyOpen = -11002,
    kDbErrCannotOpen = -11004,
    kDbErrCreateWhileOpen = -11005,
    kDbErrCannotCreate = -11006,
    kDbErrNotOpen = -11007,
    kDbErrNotFound = -11008,
    kDbErrNoRecord = -11009,
    kDbErrNoMemory = -11017,
    kDbErrRead = -11018,
    kDbErrWrite = -11019,
};

class CChainMend;

class CDiscDbFile {
public:
    CDiscDbFile();
    virtual ~CDiscDbFile();
    CDiscDbFile(const CDiscDbFile&) = delete;
    CDiscDbFile& operator=(const CDiscDbFile&) = delete;

    // Any kind: Open takes the kind the header holds.
    static constexpr int kAnyKind = -1;

    // Writes a fresh file under another name in the same folder and renames
    // it into place once whole. A file already at the path is renamed aside
    // ("<name>.bad"), never truncated, so its titles survive; an empty one
    // held nothing and is simply replaced.
    int Create(const std::filesystem::path& path, int kind);
    // Opens the file and puts its chains right where an interrupted write or
    // damage left them wrong (see MendChains). kind: the kind the owner
    // created the file with; a header that says otherwise is damaged and
    // takes it, so that an MD database keeps its undo.
    int Open(const std::filesystem::path& path, int kind = kAnyKind);
    // Opens the database held by the storage (path names it in messages).
    int Open(std::unique_ptr<CDbStorage> file, const std::filesystem::path& path,
             int kind = kAnyKind);
    // Why the last Open failed: the errno of the failing call (of the copy
    // of a damaged file too), or 0 when the file was read whole and is
    // shorter than a header.
    int GetOpenErrno() const { return m_openErrno; }
    int Close();
    bool IsOpen() const { return m_file != nullptr; }

    int ReadRecord(int index, DiscRecord& rec);
    // As ReadRecord, but decodes only the fields before the key (see
    // DecodeRecordHead): for walks along the links, which read many records
    // and keep none. The key and texts of rec are left as they were.
    int ReadRecordHead(int index, DiscRecord& rec);
    int WriteRecord(int index, const DiscRecord& rec);  // never journals
    int AddRecord(int type, int parent, DiscRecord& rec);
    int InsertChild(int parent, DiscRecord& rec);
    int LinkAfter(int after, DiscRecord& rec);
    int LinkTopLevelAfter(int after, DiscRecord& rec);
    int Unlink(DiscRecord& rec);  // top-level records too
    int UnlinkTopLevel(DiscRecord& rec);
    int DeleteRecord(int index);
    // The child of disc whose track number is track; returns its index.
    int FindTrack(int disc, int track, DiscRecord& out);
    int GetUsedCount() const { return m_header.allocated - m_header.freeCount; }

    int RestartJournal();
    void AppendJournal(const DiscRecord& rec);
    int GetJournalCount() const { return m_journal ? m_journalCount : 0; }
    int ReadJournal(int n, DiscRecord& rec);
    bool HasJournal() const { return m_journal != nullptr; }
    // Counts the journal's restarts: an edit that notes it after its
    // journaled write can tell whether Undo still takes that edit back.
    std::uint64_t GetJournalEdition() const { return m_journalEdition; }

    int WriteHeader();
    void AddResult(const DiscRecord& rec);

    const DiscDbHeader& GetHeader() const { return m_header; }
    int GetCurrentRecord() const { return m_currentRecord; }
    const std::filesystem::path& GetPath() const { return m_path; }

    // Test seam: after `writes` more writes to the database file every write
    // fails, as if the process had been killed there. -1: no limit.
    void SetWriteLimit(long writes) { m_writeLimit = writes; }

protected:
    // -1 names the current record; -11009 when there is none.
    int Resolve(int index) const;
    bool IsValidIndex(std::int32_t index) const { return index >= 0 && index < m_header.allocated; }
    // Reads up to count whole records from first into buf; returns how many
    // were read (fewer at the end of the file) or a negative code.
    int ReadRawRecords(int first, int count, BYTE* buf);
    // Logs the first damage found since the open; mended: it was put right
    // rather than skipped.
    void ReportDamage(const std::string& what, bool mended = false);
    void ClearTrackCache();
    // Journals the record before a change when a journaled edit runs.
    void Touch(const DiscRecord& rec) {
        if (m_journaling) {
            AppendJournal(rec);
        }
    }
    // A structural change outside a journaled edit ends the last edit's undo,
    // since undoing it would orphan what this change links in.
    void EndUndoUnlessJournaling();
    // Record and header writes of a move: while set, an interrupted move is
    // finished at the next open.
    int MarkInTransit(std::int32_t index);
    int AppendChild(DiscRecord& parent, DiscRecord& rec);
    int AppendTopLevel(DiscRecord& rec);
    // Writes the journal's images back and restores the header snapshot.
    // What was written outside the journal since the edit to a disc's own
    // texts (the owner's, set in its properties) is not taken back with it.
    int UndoJournal();
    // At the end of a journaled edit: the containers it journaled as the
    // edit left them, which UndoJournal sets against what they hold then.
    void NoteWhatTheEditLeft();

    std::int32_t m_currentRecord = kNoLink;
    bool m_journaling = false;
    // The record a journaled move takes out of one chain into another; Undo
    // moves it back with the same care. -1 for other edits.
    std::int32_t m_journalMoved = kNoLink;
    std::vector<std::int32_t> m_results;
    std::int32_t m_cacheRecord = kNoLink;
    int m_cacheTrack = -1;
    std::int32_t m_cacheDisc = kNoLink;
    DiscDbHeader m_header;
    DiscDbHeader m_snapshot;

    int WriteRaw(std::int32_t index, const DiscRecord& rec);
    int WriteHeaderRaw();

private:
    int ReadRecordWith(int index, DiscRecord& rec, void (*decode)(const BYTE*, DiscRecord&));
    // from: a track of the parent known to come before the new one (the
    // track last found or inserted), where the walk may start; kNoLink for
    // the first child.
    int InsertChildImpl(std::int32_t parent, DiscRecord& rec, bool commitSlot, bool append,
                        std::int32_t from = kNoLink);
    int TakeIndex(DiscRecord& rec, bool& newSlot);
    int CommitNewSlot(std::int32_t index);
    int FreeChain(const std::vector<std::int32_t>& order);
    int CollectSubtree(std::int32_t root, std::vector<std::int32_t>& postOrder);
    int FindTopLevelTail(std::int32_t& tail, std::int32_t avoid);
    int FindChildTail(const DiscRecord& parent, std::int32_t& tail, std::int32_t avoid);
    // The last record of the chain from first under parent (-1: the top
    // level), starting from the stored last link where it still holds.
    int FindChainTail(std::int32_t parent, std::int32_t first, std::int32_t last,
                      std::int32_t& tail, std::int32_t avoid);
    // The record whose next link is target in the chain from first; chain
    // names the chain in a damage report.
    int FindBefore(std::int32_t first, std::int32_t target, DiscRecord& before, const char* chain);
    // Links rec in behind the record after: rec first, complete with its
    // link onward, then after's link to it.
    int LinkBehind(std::int32_t after, DiscRecord& rec);
    // On the mended chains: the moved record is linked in where its parent
    // field names, unless a chain holds it already.
    void FinishInterruptedMove();
    // At open (model/disc_db_mend.cpp), in this order: own indexes as the
    // positions; the free list cut where it leaves the free records, and
    // free records off it put back on; the chains walked from the top level,
    // a record a chain reaches kept in it (its parent field rewritten where
    // it names another, a track given the kind its chain holds), a link out
    // of the records, into a free record, into a record of a kind the chain
    // cannot hold or into another chain's record that names that chain cut;
    // records no chain reaches where their parent field says (the top level
    // for a disc, album or folder without one, so that the lists show it);
    // tracks left under one number by a cut renumbering numbered in chain
    // order; child counts, last links and the header's links as the chains
    // stand. One bulk read of the records and time linear in them; every
    // fix is one record write, each safe where the next is never made, the
    // header last. A file that shows damage no interrupted write leaves is
    // first copied aside; where no copy can be made the file is left as it
    // is and Open fails. A file found sound in one walk is not planned for.
    // slots: the whole records the file holds; header: the header as read.
    // False where the chains could not be read or planned for, and are as
    // the file holds them.
    bool MendChains(std::int64_t slots, const BYTE (&header)[kDiscDbHeaderSize]);
    bool ReadChainHeads(CChainMend& mend, std::int64_t slots);
    void WriteMend(const CChainMend& mend, const BYTE (&header)[kDiscDbHeaderSize]);
    // Copies the file as it is to the first free "<name>.bad" and notes it
    // for the owner; false when no copy can be made (m_openErrno says why).
    bool KeepDamagedCopy();
    void RefuseWritesAfterMend();
    // "<name>.bad", else "<name>.1.bad" ...: the first name not taken; empty
    // when all are.
    static std::filesystem::path FreeAsideName(const std::filesystem::path& path);
    bool WriteBytes(const BYTE* data, std::size_t size, std::int64_t offset);

    std::filesystem::path m_path;
    std::unique_ptr<CDbStorage> m_file;
    std::unique_ptr<CDbStorage> m_journal;
    int m_journalCount = 0;
    std::uint64_t m_journalEdition = 0;
    std::vector<std::int32_t> m_journaledContainers;  // within the current journal
    std::vector<DiscRecord> m_editLeft;               // of NoteWhatTheEditLeft
    std::vector<bool> m_journaled;                    // by record index, within the current journal
    bool m_damageReported = false;
    // Found at open what no interrupted write leaves, before the chains.
    bool m_openDamaged = false;
    // The next write keeps a copy of the file first; it could not.
    bool m_copyBeforeWrite = false;
    bool m_copyFailed = false;
    // A write of the mend failed: nothing more is written until the next
    // open (see RefuseWritesAfterMend).
    bool m_mendFailed = false;
    long m_writeLimit = -1;
    int m_openErrno = 0;
};
