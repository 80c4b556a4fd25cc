// The MD deck's bookkeeping that the registration controller's dubbing run
// keeps while it claims the deck's track, status and TOC reports.
#include <algorithm>
#include <vector>

#include "link/device_cmd.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "platform/core/log.h"

bool CMdDeck::StoreTocRecord(const BYTE* payload) {
    const MdTocRecord toc = MdTocRecord::FromPayload(payload);
    if (toc.disc < 1 || toc.disc > kSlotCount) {
        logs::Write("MD deck: TOC report names disc " + std::to_string(toc.disc) + ", dropped");
        return false;
    }
    m_toc[static_cast<std::size_t>(toc.disc - 1)] = toc;
    FollowTocWithOwedRecord(toc.disc);
    return true;
}

void CMdDeck::RenewDiscKey(int disc) {
    if (const int slot = SlotOfDisc(disc); slot != 0) {
        const std::size_t i = static_cast<std::size_t>(slot - 1);
        BuildDiscKey(m_toc[i], m_discKeys[i]);
        // The record is found by this key when the disc is read again: the
        // key of the disc as it was before the run would be another disc's.
        if (m_database != nullptr && m_dbIndex[i] >= 0) {
            DiscKey before;
            m_database->GetDiscKey(m_dbIndex[i], &before);
            m_database->SetDiscKey(m_dbIndex[i], &m_discKeys[i]);
            // A take the run did not enter (one the deck made of a record
            // pause) is counted by the key all the same.
            FitEntriesToKey(slot, m_discKeys[i]);
            KeepOneRecordUnderKey(slot, before);
        }
    }
}

void CMdDeck::SetCurrentTrackNumber(int track) {
    m_currentTrack = track;
    m_status.track = track;
}

void CMdDeck::ClearRunSeconds(bool registered, bool recorded) {
    if (registered) {
        m_registered.fill(0);
    }
    if (recorded) {
        m_recordedExtra.fill(0);
    }
}

int CMdDeck::ReadRemainingTime(int disc) {
    const int slot = SlotOfDisc(disc);
    CDeviceCmd* cmd = Command();
    if (slot == 0 || cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    int seconds = 0;
    const int rc = cmd->GetTimeValue(slot, seconds);
    if (rc == 0) {
        m_recordable[static_cast<std::size_t>(slot - 1)] = seconds;
    }
    return rc;
}

int CMdDeck::ReadBackRecorded(int firstTrack) {
    const int slot = SlotOf(0);
    if (slot == 0) {
        return CDeviceCmd::kErrClosed;
    }
    if (const int rc = ReadToc(slot); rc != 0) {
        return rc;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int last = m_toc[i].last;
    // The run enters a track when its TOC comes; a stop may come first.
    const int record = m_dbIndex[i];
    int entered = static_cast<int>(TrackWords(slot).size()) - 1;
    if (m_database != nullptr && record >= 0) {
        // Entries numbered out of their chain order would take the new ones
        // beside them instead of after them.
        m_database->RenumberTracks(record);
        entered = m_database->GetTrackCount(record);
    }
    for (int t = std::max(entered, 0) + 1; t <= last; ++t) {
        InsertTrackAfter(t);
    }
    for (int t = entered; t > last && t >= 1; --t) {
        DropTrackEntry(t);
    }
    StoreDiscKey();
    m_recordedExtra.fill(0);
    int rc = ReadRemainingTime(0);
    const auto readTracks = [&](int from, int to) {
        for (int t = from; t <= to; ++t) {
            if (const int r = RefreshTrackLengths(t); r != 0 && rc == 0) {
                rc = r;
            }
            std::string title;
            int request = 0;
            ReadTitleAAnswered(t, title, 0, request);
            if (request == 0) {
                CComponent::SetTrackTitle(kTitleA, t, title, 0);
            }
        }
    };
    const int from = std::max(firstTrack, 1);
    readTracks(from, last);
    // The tracks before those are taken as the record held them. Where the
    // record then does not hold the disc (edits made at the deck, or the
    // tracks of another record under the key), they are read too.
    if (from > 1 && m_database != nullptr && m_dbIndex[i] >= 0 &&
        !RecordFitsDisc(m_dbIndex[i], slot)) {
        readTracks(1, std::min(from - 1, last));
    }
    UpdateEditable(slot);
    SendHint(Target(), hint::kTrackCount, GetTrackCount(0));
    SendHint(Target(), hint::kSlotChanged, m_currentDisc);
    return rc;
}

void CMdDeck::DropTrackEntry(int track) {
    const int slot = SlotOfDisc(0);
    if (slot == 0 || track < 1) {
        return;
    }
    const int record = m_dbIndex[static_cast<std::size_t>(slot - 1)];
    if (m_database != nullptr && record >= 0) {
        const int tracks[] = {track, 0};
        m_database->DeleteTracks(record, tracks);
    }
    RemoveTrackWord(track);
}

unsigned CMdDeck::GetDiscSerial(int disc) const {
    const int slot = SlotOfDisc(disc);
    return slot != 0 ? m_discSerial[static_cast<std::size_t>(slot - 1)] : 0;
}

void CMdDeck::DiscLeft(int slot) {
    if (slot >= 1 && slot <= kSlotCount) {
        ++m_discSerial[static_cast<std::size_t>(slot - 1)];
        m_readBackOwed[static_cast<std::size_t>(slot - 1)] = 0;
        if (m_readBackLoad == slot) {
            m_readBackLoad = 0;
        }
    }
}

void CMdDeck::OweReadBack(int slot, int firstTrack) {
    if (slot < 1 || slot > kSlotCount) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int from = std::max(firstTrack, 1);
    m_readBackOwed[i] = m_readBackOwed[i] != 0 ? std::min(m_readBackOwed[i], from) : from;
    // Its tracks and key are of the disc before the run: nothing may count
    // from them, and the next read of the disc must not take them as read.
    if (m_slotState[i] == kSlotRead || m_slotState[i] == kSlotChanged) {
        m_slotState[i] = kSlotUnread;
    }
    FollowTocWithOwedRecord(slot);
    ShowSlotState(slot);
}

void CMdDeck::ShowSlotState(int slot) {
    UpdateEditable(slot);
    if (slot == SlotOf(0)) {
        SendHint(Target(), hint::kTrackCount, GetTrackCount(0));
        SendHint(Target(), hint::kSlotChanged, m_currentDisc);
    } else {
        SendHint(Target(), hint::kDiscListChanged, slot);
    }
}

int CMdDeck::ReadOwedBack() {
    const int slot = SlotOf(0);
    if (slot == 0 || m_readBackOwed[static_cast<std::size_t>(slot - 1)] == 0) {
        return 0;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const unsigned serial = m_discSerial[i];
    // The read-back fills in the record kept for the disc, which keeps its
    // own texts; the disc counts as read while it is made. It is a read of
    // the disc: one that a report asks for meanwhile comes after it.
    const bool outer = m_discReading == 0;
    if (outer) {
        m_discReading = 1;
        m_discReadWanted = 0;
    }
    m_slotState[i] = kSlotRead;
    const int rc = ReadBackRecorded(m_readBackOwed[i]);
    if (outer) {
        m_discReading = 0;
    }
    // Reports are handled during the requests: a disc that left the slot
    // meanwhile took the owed read-back with it, and the disc now in is
    // read by its own read, not marked as not read here.
    const bool left = m_discSerial[i] != serial;
    if (!left && rc == 0) {
        m_readBackOwed[i] = 0;
        // The record's key went ahead at the deck's reports, so the read-back
        // found no key to move: a record another run left under the key goes
        // now, its texts kept. The tracks stay those just read back, which
        // the deck holds: another record's whose times only add up to the
        // same total would not be.
        const DiscKey& key = m_discKeys[i];
        if (m_database != nullptr && m_dbIndex[i] >= 0 && key.bytes[1] != 0 &&
            !KeyMayBeAnotherSlots(slot)) {
            m_database->MergeOthersUnderKey(
                &key, m_dbIndex[i], [this](int r) { return IsDiscIndexLoaded(r) != FALSE; }, true);
        }
    } else if (!left) {
        m_slotState[i] = kSlotUnread;
        ShowSlotState(slot);
    }
    if (outer && m_discReadWanted != 0) {
        m_discReadWanted = 0;
        ReadCurrentDisc();
        SendHint(Target(), hint::kSlotChanged, m_currentDisc);
    }
    return rc;
}

void CMdDeck::DropCurrentRecord() {
    DropSlotRecord(SlotOfDisc(0));
}

void CMdDeck::ForgetSlotRecord(int slot) {
    if (slot == 0) {
        return;
    }
    DiscLeft(slot);
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    m_slotState[i] = kSlotUnread;
    m_recordLoaded[i] = 0;
    m_dbIndex[i] = -1;
}

void CMdDeck::DropSlotRecord(int slot) {
    const int record = slot != 0 ? m_dbIndex[static_cast<std::size_t>(slot - 1)] : -1;
    ForgetSlotRecord(slot);
    if (m_database != nullptr && record >= 0) {
        m_database->DeleteRecord(record);
    }
}

int CMdDeck::ControlSynchro(int flag, int mode) {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->ControlSynchro(1, flag, 0, mode) : CDeviceCmd::kErrClosed;
}

int CMdDeck::SendPause() {
    CDeviceCmd* cmd = Command();
    return cmd != nullptr ? cmd->Pause() : CDeviceCmd::kErrClosed;
}

int CMdDeck::PollStatus(BYTE& playState, BYTE& input) {
    MdStatus status;
    if (const int rc = ReadStatus(status); rc != 0) {
        return rc;
    }
    playState = status.playState;
    input = status.input;
    return 0;
}
