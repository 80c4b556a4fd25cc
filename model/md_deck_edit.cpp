// The MD deck's edits of the current disc: divide, combine, move, erase (one
// track, all, a selection), A-B erase, cancel, the S.F Edit range requests
// and the one-level undo. The deck edits the disc itself; the component
// keeps its own picture of the disc (track words, database record, key,
// TOC) in step, and the database journal holds what the undo takes back.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "link/device_cmd.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "platform/core/log.h"
#include "platform/core/wait_cursor.h"

namespace {

// Tracks whose lengths a negative track refreshes.
constexpr int kRefreshAllTracks = 10;

// The undo operations.
constexpr WORD kUndoErase = 1;
constexpr WORD kUndoMove = 2;
constexpr WORD kUndoDivide = 4;
constexpr WORD kUndoCombine = 8;
constexpr WORD kUndoEraseAll = 32;
constexpr WORD kUndoAbErase = 64;
constexpr WORD kUndoDeckEdit = 128;

int Seconds(const TrackTime& time) {
    return time.v[2] * 3600 + time.v[3] * 60 + time.v[4];
}

// A track's length as the record holds it; -1 where it holds none.
int StoredLength(CDiscDatabase* db, int record, int track) {
    const int length = db != nullptr && record >= 0 ? db->GetTrackLength(record, track) : 0;
    return length > 0 && length != kNoLength ? length : -1;
}

// A position in the deck's addressing (cluster, sector, sound group) as
// sound groups: a cluster holds 176, a sector 5.5.
long GroupsAtPoint(int cluster, int sector, int group) {
    return (cluster * 352L + sector * 11L + group * 2L) / 2;
}

// Whole seconds of sound groups of 11.61 ms.
long SecondsOfGroups(long groups) {
    return groups * 1161 / 100000;
}

}  // namespace

// ---- Bookkeeping -------------------------------------------------------------

int CMdDeck::EndEdit(int rc) {
    SendHint(Target(), hint::kEditStep, 1);
    return rc;
}

void CMdDeck::MarkPlayingTrack() {
    if (IsPlayingOrPaused()) {
        SetTrackMark3(m_currentTrack, 1, 0);
    }
}

void CMdDeck::TakeEditReportBits() {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return;
    }
    const BYTE bits = static_cast<BYTE>(cmd->m_statusBits & 0x03);
    if (bits != 0) {
        SetReportBits(bits);
        SendHint(CUpdateHint::kSystem, hint::kDiscNameChanged, 0);
    }
    cmd->m_statusBits = 0;
}

int CMdDeck::RereadStatus(int decode) {
    MdStatus status;
    if (const int rc = ReadStatus(status); rc != 0) {
        return rc;
    }
    if (decode != 0) {
        const BYTE p[MdStatus::kSize] = {static_cast<BYTE>(status.disc >> 8),
                                         static_cast<BYTE>(status.disc & 0xFF),
                                         static_cast<BYTE>(status.track),
                                         status.p3,
                                         status.playState,
                                         status.p5,
                                         status.p6,
                                         status.playMode,
                                         status.recordOptions,
                                         status.recordMode,
                                         status.input,
                                         status.ready,
                                         status.discLoad};
        DecodeStatus(p);
        return 0;
    }
    m_status = status;
    m_currentDisc = status.disc;
    m_currentTrack = status.track;
    return 0;
}

void CMdDeck::InsertTrackAfter(int track) {
    const int slot = SlotOf(0);
    if (slot == 0) {
        return;
    }
    std::vector<WORD>& words = TrackWords(slot);
    if (words.empty()) {
        words.push_back(0);  // entry 0 stands for no track
    }
    const DiscKey& key = m_discKeys[static_cast<std::size_t>(slot - 1)];
    if (track > key.bytes[1] || static_cast<std::size_t>(track) >= words.size()) {
        words.push_back(0);
    } else {
        words.insert(words.begin() + track, 0);
    }
    const int record = RecordOf(0);
    if (m_database == nullptr || record < 0) {
        return;
    }
    m_database->InsertBlankTrack(record, track - 1);
    TrackInfo info;
    info.attrB = static_cast<BYTE>(m_recordMode);
    info.attrC = kMdMedium;
    info.length = 0;
    m_database->SetTrackInfo(record, track, &info, 0);
}

void CMdDeck::RemoveTrackWord(int track) {
    const int slot = SlotOf(0);
    if (slot == 0 || track < 1) {
        return;
    }
    std::vector<WORD>& words = TrackWords(slot);
    if (static_cast<std::size_t>(track) < words.size()) {
        words.erase(words.begin() + track);
    }
}

void CMdDeck::StoreDiscKey() {
    const int slot = SlotOf(0);
    if (slot == 0) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    BuildDiscKey(m_toc[i], m_discKeys[i]);
    if (m_database != nullptr && m_dbIndex[i] >= 0) {
        DiscKey before;
        m_database->GetDiscKey(m_dbIndex[i], &before);
        // A key the record took ahead of the deck is not where it came from.
        // The edit's journaled change has come by now, or never will.
        if (std::exchange(m_recordAhead, -1) == m_dbIndex[i]) {
            before = m_keyBeforeAhead;
            m_database->KeepKeyForNextUndo(kNoLink, {});
        }
        m_database->SetDiscKey(m_dbIndex[i], &m_discKeys[i]);
        KeepOneRecordUnderKey(slot, before);
    }
}

bool CMdDeck::KeyAfterEdit(int slot, int tracks, long seconds, DiscKey& out) const {
    if (slot < 1 || slot > kSlotCount) {
        return false;
    }
    MdTocRecord toc = m_toc[static_cast<std::size_t>(slot - 1)];
    if (toc.loaded == 0 || toc.loaded == 0xFF || toc.last == 0 ||
        (toc.hours == 255 && toc.minutes == 255 && toc.seconds == 255)) {
        return false;
    }
    const long total = toc.hours * 3600L + toc.minutes * 60L + toc.seconds + seconds;
    const int last = toc.last + tracks;
    // A disc left blank takes the blank key, under which a record still
    // holding tracks is taken for a cut run's and dropped.
    if (last < std::max<int>(toc.first, 1) || last > 255 || total < 0 || total / 3600 > 254) {
        return false;
    }
    toc.last = static_cast<BYTE>(last);
    toc.hours = static_cast<BYTE>(total / 3600);
    toc.minutes = static_cast<BYTE>(total / 60 % 60);
    toc.seconds = static_cast<BYTE>(total % 60);
    BuildDiscKey(toc, out);
    return true;
}

int CMdDeck::KeyRecordAhead(int slot, const DiscKey& ahead) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int record = m_dbIndex[i];
    DiscKey stored;
    if (m_database == nullptr || record < 0 || m_database->GetDiscKey(record, &stored) != 0 ||
        stored == ahead) {
        return 0;
    }
    if (const int rc = m_database->SetDiscKey(record, &ahead); rc != 0) {
        return rc;
    }
    if (m_recordAhead != record) {
        m_keyBeforeAhead = stored;
    }
    m_recordAhead = record;
    return 0;
}

int CMdDeck::KeyRecordForEdit(int slot, bool known, int tracks, long seconds) {
    BuildDiscKey(m_toc[static_cast<std::size_t>(slot - 1)], m_keyBeforeEdit);
    // A record behind the disc is read back after the edit; a run's record
    // is read back at the run's end.
    DiscKey ahead;
    if (!known || m_editBehindDisc || RegistrationState() != 0 ||
        !KeyAfterEdit(slot, tracks, seconds, ahead)) {
        return 0;
    }
    const int rc = KeyRecordAhead(slot, ahead);
    // The edit's undo gives the disc its key back, and so the record.
    if (rc == 0 && m_recordAhead >= 0) {
        m_database->KeepKeyForNextUndo(m_recordAhead, m_keyBeforeAhead);
    }
    return rc;
}

void CMdDeck::FollowKeyAhead(int slot, bool read) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    if (m_recordAhead < 0 || m_recordAhead != m_dbIndex[i] || (read && ReadToc(slot) != 0)) {
        return;
    }
    DiscKey deck;
    BuildDiscKey(m_toc[i], deck);
    if (deck.bytes[1] != 0) {
        KeyRecordAhead(slot, deck);
    }
}

int CMdDeck::TakeRecordKeyedAhead(int slot) {
    const DiscKey& key = m_discKeys[static_cast<std::size_t>(slot - 1)];
    const int count = key.bytes[1] == 0 ? 0 : key.bytes[1] - key.bytes[0] + 1;
    std::vector<int> near;
    if (m_database == nullptr || count <= 0 ||
        m_database->FindDiscsNearKey(&key, count, near) != 0) {
        return -1;
    }
    // A guess is off by the parts of a second the tracks' times leave out,
    // at most one per track. Another disc's whole record under such a key
    // holds tracks that add up to near this disc's total too: it fits the
    // disc, where the record an edit left unfinished does not.
    int taken = -1;
    for (const int r : near) {
        if (IsDiscIndexLoaded(r) || RecordFitsDisc(r, slot)) {
            continue;
        }
        if (taken >= 0) {
            return -1;  // which one is the disc's, nothing tells
        }
        taken = r;
    }
    if (taken < 0) {
        taken = TakeRecordKeyedForAnEditNotMade(slot);
        if (taken < 0) {
            return -1;
        }
    }
    if (m_database->SetDiscKey(taken, &key) != 0) {
        return -1;
    }
    logs::Write("MD deck: record " + std::to_string(taken) +
                " stood under the key an edit guessed for the disc; it takes the deck's");
    return taken;
}

int CMdDeck::TakeRecordKeyedForAnEditNotMade(int slot) {
    // Killed after the key was written ahead and before the deck made the
    // edit (or after it refused and before the key went back): the record
    // still holds the disc's tracks, whole, under a key that counts other
    // tracks or another total. A record whose key agrees with its tracks
    // within the seconds' parts is another disc's, or one the near look-up
    // has already weighed.
    const DiscKey& key = m_discKeys[static_cast<std::size_t>(slot - 1)];
    const int count = key.bytes[1] - key.bytes[0] + 1;
    std::vector<int> found;
    if (m_database->FindDiscsOfCountUnderOtherKey(&key, count, found) != 0) {
        return -1;
    }
    int taken = -1;
    for (const int r : found) {
        DiscKey own;
        if (IsDiscIndexLoaded(r) || m_database->GetDiscKey(r, &own) != 0 ||
            (own.bytes[1] - own.bytes[0] + 1 == count &&
             std::abs(KeySeconds(own) - KeySeconds(key)) <= count) ||
            !RecordFitsDisc(r, slot)) {
            continue;
        }
        if (taken >= 0) {
            return -1;  // which one is the disc's, nothing tells
        }
        taken = r;
    }
    return taken;
}

void CMdDeck::TakeRecordKeyBack() {
    const int record = std::exchange(m_recordAhead, -1);
    if (m_database != nullptr && record >= 0) {
        m_database->KeepKeyForNextUndo(kNoLink, {});
        m_database->SetDiscKey(record, &m_keyBeforeAhead);
    }
}

void CMdDeck::KeepOneRecordUnderKey(int slot, const DiscKey& before) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int record = m_dbIndex[i];
    if (m_database == nullptr || record < 0) {
        return;
    }
    const DiscKey& key = m_discKeys[i];
    if (key.bytes[1] != 0 && !(key == before) && !KeyMayBeAnotherSlots(slot)) {
        // A record another run or edit cut off left under the key would be
        // found in this one's place; what the owner set on it is kept. Where
        // it, not the slot's, holds the disc's tracks (the slot's key moved
        // ahead of its tracks), its tracks stay. A run's record is still
        // being filled in: it is read back at its end.
        std::function<bool(int)> fits;
        if (RegistrationState() == 0) {
            fits = [this, slot](int r) { return RecordFitsDisc(r, slot); };
        }
        int kept = record;
        m_database->MergeOthersUnderKey(
            &key, record, [this](int r) { return IsDiscIndexLoaded(r) != FALSE; }, true, fits,
            &kept);
        TakeKeptRecord(slot, kept);
    }
    if (before.bytes[1] == 0 && key.bytes[1] != 0) {
        DropBlankLeftovers();
    }
}

int CMdDeck::RefreshTrackLengths(int track) {
    CDeviceCmd* cmd = Command();
    const int slot = SlotOf(0);
    const int record = RecordOf(0);
    if (cmd == nullptr || slot == 0) {
        return CDeviceCmd::kErrClosed;
    }
    if (track >= 1 && track <= 255) {
        TrackTime time;
        if (const int rc = cmd->ReadTrackTime(slot, track, time); rc != 0) {
            return rc;
        }
        if (m_database != nullptr && record >= 0) {
            m_database->SetTrackLength(record, track, Seconds(time), 0);
            m_database->SetTrackAttr25(record, track, time.v[5]);
        }
        return 0;
    }
    if (track > 255) {
        return 0;
    }
    const int n =
        track == 0 ? m_discKeys[static_cast<std::size_t>(slot - 1)].bytes[1] : kRefreshAllTracks;
    const int count = GetTrackCount(0);
    for (int t = 1; t <= n; ++t) {
        TrackTime time;
        const int seconds =
            t <= count && cmd->ReadTrackTime(slot, t, time) == 0 ? Seconds(time) : 0;
        if (m_database != nullptr && record >= 0) {
            m_database->SetTrackLength(record, t, seconds, 0);
        }
    }
    return 0;
}

bool CMdDeck::RecordFollowsToc(int slot) const {
    if (slot < 1 || slot > kSlotCount) {
        return true;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    DiscKey key;
    BuildDiscKey(m_toc[i], key);
    return key == m_discKeys[i];
}

void CMdDeck::PostEditUpdate() {
    const bool own = m_tocRereadPending != 0;
    if (own) {
        m_tocRereadPending = 0;
    } else if (RegistrationState() == 0) {
        return;
    }
    const bool behind = std::exchange(m_editBehindDisc, false);
    const int slot = SlotOf(0);
    if (slot == 0) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    FollowKeyAhead(slot, false);
    ReadRecordableSeconds(slot);
    // An edit of the program's own whose bookkeeping cannot be carried over
    // to the record: the disc had been edited at the deck before (the record
    // did not follow it), or the deck divided a track the program did not
    // know. The record is read back from the deck, or its key would count
    // tracks it does not hold.
    const bool ownOnly = own && RegistrationState() == 0;
    bool readBack = ownOnly && (behind || (m_undo.operation == kUndoDivide && m_undo.first < 1));
    if (!readBack) {
        switch (m_undo.operation) {
            case kUndoDivide:
                StoreDiscKey();
                RefreshTrackLengths(m_undo.first);
                RefreshTrackLengths(m_undo.second);
                break;
            case kUndoCombine: {
                StoreDiscKey();
                RemoveTrackWord(m_undo.second);
                const int first = m_undo.first;
                const int second = m_undo.second;
                RefreshTrackLengths(first == 0 ? second - 1 : first >= second ? first - 1 : first);
                break;
            }
            case kUndoAbErase: {
                const int record = m_dbIndex[i];
                CDeviceCmd* cmd = Command();
                if (m_discKeys[i].bytes[1] == m_toc[i].last) {
                    TrackTime time;
                    if (cmd != nullptr && m_database != nullptr && record >= 0 &&
                        cmd->ReadTrackTime(slot, m_undo.first, time) == 0) {
                        m_database->SetTrackLength(record, m_undo.first, Seconds(time), 1);
                        m_database->SetTrackAttr25(record, m_undo.first, time.v[5]);
                    }
                } else {
                    // The erase took the whole track.
                    if (m_database != nullptr && record >= 0) {
                        const int list[] = {m_undo.first, 0};
                        m_database->DeleteTracks(record, list);
                    }
                    RemoveTrackWord(m_undo.first);
                }
                NoteEditJournal();
                StoreDiscKey();
                break;
            }
            default:
                StoreDiscKey();
                break;
        }
        // Whatever else went wrong: one entry per track of the disc.
        const int record = m_dbIndex[i];
        readBack = ownOnly && m_database != nullptr && record >= 0 &&
                   m_database->GetTrackCount(record) != m_toc[i].last;
    }
    if (readBack) {
        // The journal holds a record of a disc the deck never had.
        m_undo.operation = 0;
        // The read-back enters and drops words beside the record's entries:
        // it takes one word per entry.
        if (const int record = m_dbIndex[i]; m_database != nullptr && record >= 0) {
            TrackWords(slot).resize(
                static_cast<std::size_t>(std::max(m_database->GetTrackCount(record), 0)) + 1);
        }
        if (ReadBackRecorded(1) != 0) {
            // The deck's next TOC report tries again (OnTocReport).
            m_tocRereadPending = 1;
            m_editBehindDisc = true;
        }
    }
    UpdateEditable(slot);
    SendHint(Target(), hint::kTrackCount, GetTrackCount(0));
    SendHint(Target(), hint::kEditStep, 1);
}

// ---- Divide and combine ------------------------------------------------------

int CMdDeck::BeginDivide(DividePoint& out) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->BeginDivide(out);
    m_divideAtStart = rc == 0 && out.v[0] == 0 && out.v[1] == 0 && out.v[2] == 0;
    RereadStatus(1);
    return rc;
}

int CMdDeck::SetDividePoint(int a, int b, int c) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->SetDividePosition(a, b, c);
    if (rc == 0) {
        m_divideAtStart = a == 0 && b == 0 && c == 0;
    }
    return rc;
}

int CMdDeck::Divide() {
    CDeviceCmd* cmd = Command();
    const int slot = SlotOf(0);
    if (cmd == nullptr || slot == 0) {
        return CDeviceCmd::kErrClosed;
    }
    waitcursor::Scope wait;
    const int t0 = m_status.track;
    SendHint(Target(), hint::kEditStep, 0);
    NoteEditOnRecord(slot);
    if (const int rc = KeyRecordForEdit(slot, !m_divideAtStart, 1, 0); rc != 0) {
        return EndEdit(rc);
    }
    if (const int rc = cmd->ConfirmEdit(TRUE); rc != 0) {
        TakeRecordKeyBack();
        return EndEdit(rc);
    }
    InsertTrackAfter(t0 + 1);
    NoteEditJournal();
    // Whether the disc really gained a track, its new TOC tells.
    m_undo = {kUndoDivide, static_cast<WORD>(t0), static_cast<WORD>(t0 + 1), 0, 0};
    m_tocRereadPending = 1;
    RereadStatus(1);
    MarkPlayingTrack();
    const int rc = RereadTocAfterEdit(slot);
    TakeEditReportBits();
    return rc;
}

void CMdDeck::FinishDivide() {
    const int slot = SlotOf(0);
    if (slot == 0) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    // On a record that did not follow the disc, the track count does not
    // tell whether the deck made a track.
    if (m_toc[i].last != m_discKeys[i].bytes[1] || m_editBehindDisc) {
        PostEditUpdate();
        return;
    }
    // The deck took the point but made no track of it.
    m_tocRereadPending = 0;
    const int added = m_undo.second;
    const int record = RecordOf(0);
    if (m_database != nullptr && record >= 0) {
        const int list[] = {added, 0};
        m_database->DeleteTracks(record, list);
    }
    RemoveTrackWord(added);
    StoreDiscKey();  // the key the record took ahead of the deck goes back
    m_undo.operation = 0;
    SendHint(Target(), hint::kEditStep, 1);
}

void CMdDeck::FinishEditFromToc() {
    if (m_undo.operation == kUndoDivide) {
        FinishDivide();
    } else {
        PostEditUpdate();
    }
}

int CMdDeck::RereadTocAfterEdit(int slot) {
    // A TOC report handled during an earlier wait may have finished the
    // update already; otherwise the TOC is read.
    const int rc = m_tocRereadPending != 0 ? ReadToc(slot) : 0;
    if (m_tocRereadPending == 0) {
        return 0;
    }
    if (rc != 0) {
        // The deck made the edit: it stays pending, and the deck's next TOC
        // report finishes the update (OnTocReport).
        return EndEdit(rc);
    }
    FinishEditFromToc();
    return 0;
}

int CMdDeck::BeginCombine(int a, int b) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    int modeA = 0;
    int modeB = 0;
    GetTrackLengthAndAttr(0, a, modeA);
    GetTrackLengthAndAttr(0, b, modeB);
    if (modeA != modeB) {
        return kErrCombineModes;
    }
    const int rc = cmd->BeginCombine(a, b);
    RereadStatus(1);
    return rc;
}

int CMdDeck::Combine(int a, int b) {
    CDeviceCmd* cmd = Command();
    const int slot = SlotOf(0);
    if (cmd == nullptr || slot == 0) {
        return CDeviceCmd::kErrClosed;
    }
    waitcursor::Scope wait;
    SetTrackMark3(0, 0, 0);
    SendHint(Target(), hint::kEditStep, 0);
    NoteEditOnRecord(slot);
    if (const int rc = KeyRecordForEdit(slot, true, -1, 0); rc != 0) {
        return EndEdit(rc);
    }
    if (const int rc = cmd->ConfirmCombine(a, b, TRUE); rc != 0) {
        TakeRecordKeyBack();
        return EndEdit(rc);
    }
    m_undo = {kUndoCombine, static_cast<WORD>(a), static_cast<WORD>(b),
              static_cast<WORD>(GetTrackLength(0, a)), static_cast<WORD>(GetTrackLength(0, b))};
    const int record = RecordOf(0);
    if (m_database != nullptr && record >= 0) {
        const int list[] = {b, 0};
        m_database->DeleteTracks(record, list);
    }
    NoteEditJournal();
    m_tocRereadPending = 1;
    RereadStatus(0);
    const int rc = RereadTocAfterEdit(slot);
    MarkPlayingTrack();
    TakeEditReportBits();
    return rc;
}

int CMdDeck::CancelEdit() {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->ConfirmEdit(FALSE) : CDeviceCmd::kErrClosed;
}

// ---- Move and erase ----------------------------------------------------------

int CMdDeck::MoveTrack(int from, int to) {
    if (from == to) {
        return 0;
    }
    // The disc the last edit left is not read back yet: a move now would
    // work on the old track numbers.
    if (m_tocRereadPending != 0) {
        return kErrNotNow;
    }
    TrackSelection selection;
    if (GetSelectedTracks(selection, 0) > 1) {
        return kErrMoveSelection;
    }
    if (RegistrationState() > 0) {
        return MoveRegisteredTrack(from, to);
    }
    CDeviceCmd* cmd = Command();
    const int slot = SlotOf(0);
    if (cmd == nullptr || slot == 0) {
        return CDeviceCmd::kErrClosed;
    }
    SendHint(Target(), hint::kEditStep, 0);
    // A move leaves the key and the total as they were: until the record
    // follows it, the moved track stands untimed, so that a start after the
    // program was killed in between finds the record not fitting its disc.
    // A record that cannot take the mark could not follow the move either.
    const int record = RecordOf(0);
    const bool stored = m_database != nullptr && record >= 0;
    const int length = stored ? m_database->GetTrackLength(record, from) : 0;
    if (stored) {
        if (const int rc = m_database->SetTrackLength(record, from, 0, 0); rc != 0) {
            return EndEdit(rc);
        }
    }
    if (m_remoteEditMode == 0) {
        cmd->SetEditMode(2);
    }
    SetTrackMark3(0, 0, 0);
    if (const int rc = cmd->EditStep2(from, to); rc != 0) {
        if (stored) {
            m_database->SetTrackLength(record, from, length, 0);
        }
        if (m_remoteEditMode == 0) {
            cmd->SetEditMode(0);
        }
        return EndEdit(rc);
    }
    m_undo = {kUndoMove, static_cast<WORD>(from), static_cast<WORD>(to), 0, 0};
    m_movedLength = static_cast<WORD>(length);
    std::vector<WORD>& words = TrackWords(slot);
    if (static_cast<std::size_t>(std::max(from, to)) < words.size() && from >= 1 && to >= 1) {
        const WORD word = words[static_cast<std::size_t>(from)];
        words.erase(words.begin() + from);
        words.insert(words.begin() + to, word);
    }
    if (stored && m_database->MoveTrack(record, from, to) == 0) {
        m_database->SetTrackLength(record, to, length, 0);
    }
    NoteEditJournal();
    SendHint(Target(), hint::kTrackCount, GetTrackCount(0));
    SendHint(Target(), hint::kEditStep, 1);
    if (m_remoteEditMode == 0) {
        cmd->SetEditMode(0);
    }
    TakeEditReportBits();
    return 0;
}

int CMdDeck::AfterErase(int slot) {
    m_tocRereadPending = 1;
    RereadStatus(1);
    if (m_status.playState == kStatePlaying) {
        SetTrackMark3(m_currentTrack, 1, 0);
    } else if (m_status.playState == kStatePaused) {
        m_playTime = 0;
        SendHint(Target(), hint::kPlayTime, m_timeMode, 0, 0, 0);
        SetTrackMark3(m_currentTrack, 1, 0);
    }
    return RereadTocAfterEdit(slot);
}

int CMdDeck::EraseTrack(int track, int disc) {
    if (RegistrationState() >= 1) {
        return RemoveRegisteredTracks(track, disc);
    }
    if (disc != 0 && disc != GetCurrentDisc()) {
        return CDeviceCmd::kErrRefused;
    }
    CDeviceCmd* cmd = Command();
    const int slot = SlotOf(0);
    if (cmd == nullptr || slot == 0) {
        return CDeviceCmd::kErrClosed;
    }
    waitcursor::Scope wait;
    SendHint(Target(), hint::kEditStep, 0);
    NoteEditOnRecord(slot);
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int record = m_dbIndex[i];
    // An erase of every track leaves the disc blank: nothing to key ahead.
    const int length = track >= 1 ? StoredLength(m_database, record, track) : -1;
    if (const int rc = KeyRecordForEdit(slot, length >= 0, -1, -length); rc != 0) {
        return EndEdit(rc);
    }
    if (const int rc = cmd->EditStep1(track); rc != 0) {
        TakeRecordKeyBack();
        return EndEdit(rc);
    }
    // Once its track is deleted, the record holds the disc: under a guess
    // the deck's total belied, nothing would tell it was the disc's.
    FollowKeyAhead(slot, true);
    if (track < 1) {
        m_discKeys[i] = DiscKey{};
        if (m_database != nullptr && record >= 0) {
            m_database->ClearDisc(record);
        }
        std::fill(TrackWords(slot).begin(), TrackWords(slot).end(), WORD{0});
        SendHint(CUpdateHint::kSystem, hint::kDiscTexts, record);
        m_undo = {kUndoEraseAll, 0, 0, 0, 0};
    } else {
        // The erased track leaves the record too, so that the titles stay
        // with their tracks; the journal keeps it for the undo.
        if (m_database != nullptr && record >= 0) {
            const int list[] = {track, 0};
            m_database->DeleteTracks(record, list);
        }
        RemoveTrackWord(track);
        m_undo = {kUndoErase, static_cast<WORD>(track), 0, 0, 0};
    }
    NoteEditJournal();
    const int rc = AfterErase(slot);
    TakeEditReportBits();
    return rc;
}

int CMdDeck::EraseSelected(const EraseList& map) {
    CDeviceCmd* cmd = Command();
    const int slot = SlotOf(0);
    if (cmd == nullptr || slot == 0) {
        return CDeviceCmd::kErrClosed;
    }
    waitcursor::Scope wait;
    // The deck erases the tracks the map names (bit n - 1 for track n),
    // whatever the lists select: the record follows the deck.
    std::vector<int> erased;
    for (int t = 1; t <= 255; ++t) {
        if ((map.map[static_cast<std::size_t>(t - 1) / 8] >> ((t - 1) % 8)) & 1) {
            erased.push_back(t);
        }
    }
    SendHint(Target(), hint::kEditStep, 0);
    NoteEditOnRecord(slot);
    long seconds = 0;
    bool known = !erased.empty();
    for (const int t : erased) {
        const int length = StoredLength(m_database, RecordOf(0), t);
        known = known && length >= 0;
        seconds += length;
    }
    if (const int rc = KeyRecordForEdit(slot, known, -static_cast<int>(erased.size()), -seconds);
        rc != 0) {
        return EndEdit(rc);
    }
    if (const int rc = cmd->EraseTracks(map); rc != 0) {
        TakeRecordKeyBack();
        return EndEdit(rc);
    }
    FollowKeyAhead(slot, true);  // as an erase of one track
    for (auto it = erased.rbegin(); it != erased.rend(); ++it) {
        RemoveTrackWord(*it);
    }
    std::vector<WORD>& words = TrackWords(slot);
    std::fill(words.begin(), words.end(), WORD{0});
    m_undo = {kUndoErase, 0, 0, 0, 0};
    const int record = RecordOf(0);
    if (m_database != nullptr && record >= 0 && !erased.empty()) {
        erased.push_back(0);
        m_database->DeleteTracks(record, erased.data());
    }
    NoteEditJournal();
    const int rc = AfterErase(slot);
    TakeEditReportBits();
    return rc;
}

// ---- A-B erase ---------------------------------------------------------------

int CMdDeck::ReadAbPoint(int point, PointInfo& out) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->GetPointInfo(point, out);
    if (point == 0) {
        m_abPoint = {-1, -1};  // a new rehearsal
    }
    if (rc == 0 && (point == 0 || point == 1)) {
        m_abPoint[static_cast<std::size_t>(point)] = GroupsAtPoint(out.v[1], out.v[2], out.v[3]);
    }
    if (point == 0) {
        RereadStatus(1);
    }
    return rc;
}

int CMdDeck::SetAbPoint(int a, int b, int c, int d) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->SetPoint(a, b, c, d);
    if (rc == 0 && (a == 0 || a == 1)) {
        m_abPoint[static_cast<std::size_t>(a)] = GroupsAtPoint(b, c, d);
    }
    return rc;
}

int CMdDeck::ConfirmAbPoint(int point) {
    CDeviceCmd* cmd = Command();
    const int slot = SlotOf(0);
    if (cmd == nullptr || slot == 0) {
        return CDeviceCmd::kErrClosed;
    }
    const MdUndoRecord before = m_undo;
    if (point == 1) {
        m_undo = {kUndoAbErase, static_cast<WORD>(m_currentTrack), 0, 0, 0};
        NoteEditOnRecord(slot);
        // The deck erases from A to B, the whole track where they take it all.
        const int length = StoredLength(m_database, RecordOf(0), m_currentTrack);
        const long a = m_abPoint[0] >= 0 ? SecondsOfGroups(m_abPoint[0]) : -1;
        const long b =
            m_abPoint[1] >= 0 ? std::min<long>(SecondsOfGroups(m_abPoint[1]), length) : -1;
        const bool whole = a == 0 && b == length;
        if (const int rc =
                KeyRecordForEdit(slot, length >= 0 && a >= 0 && b > a, whole ? -1 : 0, -(b - a));
            rc != 0) {
            m_undo = before;
            return EndEdit(rc);
        }
    }
    if (const int rc = cmd->EraseAB(point, TRUE); rc != 0) {
        // Nothing was erased: the last edit stays the one to undo.
        TakeRecordKeyBack();
        m_undo = before;
        TakeEditReportBits();
        return point == 1 ? EndEdit(rc) : rc;
    }
    int result = 0;
    if (point == 1) {
        // Until its TOC comes the record holds none of the erase: an undo
        // meanwhile takes back nothing of the database, not the last edit.
        if (m_database != nullptr) {
            m_database->RestartJournal();
        }
        NoteEditJournal();
        m_tocRereadPending = 1;
        RereadStatus(1);
        MarkPlayingTrack();
        result = RereadTocAfterEdit(slot);
    }
    TakeEditReportBits();
    return result;
}

// ---- Range edits -------------------------------------------------------------

int CMdDeck::SendRangeEdit(MdRangeRecord& record, BOOL wait) {
    int mode = 0;
    GetTrackLengthAndAttr(0, record.field[1], mode);
    if (mode == 2 || mode == 3) {
        return kErrRangeLongPlay;
    }
    if (m_status.playState == kStatePaused) {
        return kErrRangePaused;
    }
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->EditTrack(record, wait) : CDeviceCmd::kErrClosed;
}

int CMdDeck::SendRangeEditNoReply(const MdRangeRecord& record) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    // A request that never went out leaves the deck's last edit undoable.
    const int rc = cmd->UndoEdit(record);
    if (rc == 0) {
        m_undo.operation = 0;
    }
    return rc;
}

// ---- Registered tracks -------------------------------------------------------

// While a registration holds tracks for the deck, its lists answer for the
// tracks not yet recorded, so moving and erasing are the registration's.
int CMdDeck::MoveRegisteredTrack(int from, int to) {
    return m_registration->MoveRegisteredTrack(from, to, GetCurrentDisc());
}

int CMdDeck::RemoveRegisteredTracks(int track, int disc) {
    const int rc = m_registration->RemoveTracks(track, disc);
    // The last registered track took the registration with it: done.
    return rc == CRecRegistration::kErrEnded ? 0 : rc;
}

// ---- Undo --------------------------------------------------------------------

void CMdDeck::NoteEditJournal() {
    m_editJournal = m_database != nullptr ? m_database->GetJournalEdition() : 0;
}

bool CMdDeck::EditJournalHeld() const {
    const int slot = SlotOf(0);
    if (m_database == nullptr || slot == 0 || m_dbIndex[static_cast<std::size_t>(slot - 1)] < 0) {
        return true;
    }
    return m_database->HasJournal() && m_database->GetJournalEdition() == m_editJournal;
}

int CMdDeck::HasUndo() const {
    if (m_undo.operation != 0 && m_undo.operation != kUndoDeckEdit && !EditJournalHeld()) {
        return 0;
    }
    return m_undo.operation;
}

int CMdDeck::Undo() {
    if (HasUndo() == 0) {
        return 0;
    }
    CDeviceCmd* cmd = Command();
    const int slot = SlotOf(0);
    if (cmd == nullptr || slot == 0) {
        return CDeviceCmd::kErrClosed;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int record = m_dbIndex[i];
    const bool stored = m_database != nullptr && record >= 0;
    const int before = stored ? m_database->GetTrackCount(record) : 0;
    // Until the record follows the undo, a start after a kill finds it under
    // the key the undo gives the disc back (or, a move's, with the track it
    // takes back untimed) not holding its disc, and reads it back.
    const MdUndoRecord& last = m_undo;
    const int movedBack =
        last.operation == kUndoMove ? StoredLength(m_database, record, last.second) : -1;
    if (movedBack >= 0) {
        if (const int rc = m_database->SetTrackLength(record, last.second, 0, 0); rc != 0) {
            return rc;
        }
    } else if (last.operation != kUndoMove && last.operation != kUndoDeckEdit &&
               m_keyBeforeEdit.bytes[1] != 0 && RegistrationState() == 0) {
        if (const int rc = KeyRecordAhead(slot, m_keyBeforeEdit); rc != 0) {
            return rc;
        }
    }
    // A deck that refused keeps its disc as it is: so does the record.
    if (const int rc = cmd->ConfirmMove(); rc != 0) {
        if (movedBack >= 0) {
            m_database->SetTrackLength(record, last.second, movedBack, 0);
        }
        TakeRecordKeyBack();
        return rc;
    }
    const MdUndoRecord undone = m_undo;
    int n = 0;
    // An edit made at the deck is read anew whatever the journal holds.
    if (stored && EditJournalHeld()) {
        m_database->Undo();
        // Where the journal's image of the record holds the key the edit gave
        // it ahead (another journaled change took the key kept for the
        // undo), the record takes the undo's key again at once.
        if (m_recordAhead == record) {
            KeyRecordAhead(slot, m_keyBeforeEdit);
        }
        n = m_database->GetTrackCount(record) - before;
    }
    std::vector<WORD>& words = TrackWords(slot);
    if (n > 0) {
        // The restored tracks' words go where the tracks stand again, so
        // that the words after them stay with their tracks.
        int at = 0;
        if (undone.operation == kUndoErase || undone.operation == kUndoAbErase) {
            at = undone.first;
        } else if (undone.operation == kUndoCombine) {
            at = undone.second;
        }
        if (at >= 1 && static_cast<std::size_t>(at) <= words.size()) {
            words.insert(words.begin() + at, static_cast<std::size_t>(n), 0);
        } else {
            // Where they stood is not known (all tracks, a map's tracks).
            words.assign(static_cast<std::size_t>(before + n) + 1, 0);
        }
    } else if (n < 0) {
        RemoveTrackWord(undone.second);
    }
    if (undone.operation == kUndoEraseAll) {
        SendHint(CUpdateHint::kSystem, hint::kDiscTexts, record);
    } else if (undone.operation == kUndoCombine && stored) {
        m_database->SetTrackLength(record, undone.first, undone.firstLength, 0);
    } else if (undone.operation == kUndoMove && stored &&
               m_database->GetTrackLength(record, undone.first) == 0) {
        // The journal kept the moved track as the move marked it, untimed.
        m_database->SetTrackLength(record, undone.first, m_movedLength, 0);
    }
    m_undo.operation = 0;
    RereadStatus(1);
    ReadRecordableSeconds(slot);
    if (m_remoteEditMode == 0) {
        cmd->SetEditMode(0);
    }
    MarkPlayingTrack();
    ReadToc(slot);
    // The record's key was set by the edit outside the journal: it follows
    // the disc back, or the disc would not be found by it again.
    StoreDiscKey();
    if (undone.operation == kUndoDivide) {
        // The divided track's length was rewritten outside the journal.
        RefreshTrackLengths(undone.first);
    }
    SendHint(Target(), hint::kTrackCount, GetTrackCount(0));
    if (undone.operation == kUndoDeckEdit) {
        ReloadDisc();
    } else {
        TakeEditReportBits();
    }
    return 0;
}
