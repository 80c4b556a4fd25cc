// The MD deck's disc records: the record of a slot's disc found by its key
// in md1.2db, set against the disc's TOC, and brought up to date from the
// deck where it does not hold what the disc holds. A key holds only the
// track count and the total time, and a run or an edit cut off can leave a
// second record under it, so what the key finds is checked before it is
// taken. The steps stand here in the order they run:
//  1. the look-up by key (FindDiscRecord), a blank disc's key apart
//     (FindBlankDiscRecord), and of several records under the key the one
//     of the disc in the deck (PickDiscRecord);
//  2. the fit check of each record under the key (RecordFitsDisc);
//  3. the merge of the others into the one taken, where no other disc in
//     the deck may be theirs (KeyMayBeAnotherSlots, then the database's
//     MergeOthersUnderKey);
//  4. the tracks a cut read left unread (CompleteRecord);
//  5. the read-back of a record that does not fit (ReadBackUnfitRecord);
//  6. a disc loaded again in the same run (CompleteLoadedRecord);
//  7. at the start's end, the merge under each slot's key once every key is
//     known (MergeUnderEachSlotsKey), then the blank key's leftovers
//     (DropBlankLeftovers);
//  8. while a disc is owed its read-back, its record follows the key of the
//     deck's last TOC report (FollowTocWithOwedRecord, FitEntriesToKey).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "link/device_cmd.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/update_hint.h"
#include "platform/core/log.h"

namespace {

void Log(const std::string& line) {
    logs::Write("MD deck: " + line);
}

}  // namespace

// ---- 1.-3. The look-up by key, its fit check and the merge --------------------

int CMdDeck::FindDiscRecord(int slot, std::vector<int>& unread, bool& shared) {
    unread.clear();
    shared = false;
    if (m_database == nullptr) {
        return -1;
    }
    const DiscKey& key = m_discKeys[static_cast<std::size_t>(slot - 1)];
    if (key.bytes[1] == 0) {
        return FindBlankDiscRecord(key);
    }
    std::vector<int> found;
    if (m_database->FindDiscsByKey(&key, found) != 0) {
        return -1;
    }
    if (const int ahead = found.empty() ? TakeRecordKeyedAhead(slot) : -1; ahead >= 0) {
        found.push_back(ahead);
    }
    if (found.empty()) {
        return -1;
    }
    // Of several records under the key (left by a run or an edit cut off,
    // or another disc's of the same key), the disc's own is taken, and the
    // others that are only its leftovers go.
    int record = -1;
    std::vector<int> candidates;
    bool fits = false;
    for (const int r : found) {
        if (IsDiscIndexLoaded(r)) {
            continue;
        }
        candidates.push_back(r);
        if (!fits) {
            if (record < 0) {
                record = r;
            }
            if (RecordFitsDisc(r, slot)) {
                record = r;
                fits = true;
            }
        }
    }
    if (record < 0) {
        return found.front();  // another slot's disc: this one is read anew
    }
    const bool current = slot == SlotOfDisc(m_currentDisc);
    shared = candidates.size() > 1;
    if (shared && !current) {
        return -1;  // read, and its records made one, once it is loaded
    }
    if (shared) {
        record = PickDiscRecord(slot, candidates, record);
    }
    if (!KeyMayBeAnotherSlots(slot)) {
        m_database->MergeOthersUnderKey(
            &key, record, [this](int r) { return IsDiscIndexLoaded(r) != FALSE; }, false);
    }
    // An add cut off before its link left it out of the list of discs.
    m_database->ListDisc(record);
    m_database->GetUnreadTracks(record, std::max(0, key.bytes[1] - key.bytes[0] + 1), unread);
    if (current) {
        return record;
    }
    return unread.empty() && RecordFitsDisc(record, slot) ? record : -1;
}

int CMdDeck::PickDiscRecord(int slot, const std::vector<int>& candidates, int fitting) {
    // Two real discs may share a key: the deck's disc title tells them
    // apart, else their tracks' lengths do.
    std::vector<int> pool;
    std::string title;
    int request = 0;
    if (ReadTitleAAnswered(0, title, 0, request) == 0 && request == 0) {
        for (const int r : candidates) {
            std::string a;
            std::string b;
            if (m_database->GetDiscTitles(r, a, b) == 0 && a == title) {
                pool.push_back(r);
            }
        }
    }
    if (pool.size() == 1) {
        return pool.front();
    }
    if (pool.empty()) {
        pool = candidates;
    }
    CDeviceCmd* cmd = Command();
    const DiscKey& key = m_discKeys[static_cast<std::size_t>(slot - 1)];
    std::vector<int> lengths;
    for (int t = 1; cmd != nullptr && t <= key.bytes[1] - key.bytes[0] + 1; ++t) {
        TrackTime time;
        if (cmd->ReadTrackTime(slot, t, time) != 0) {
            lengths.clear();
            break;
        }
        lengths.push_back(time.v[2] * 3600 + time.v[3] * 60 + time.v[4]);
    }
    // Each length is cut to whole seconds as the record stores it.
    const auto timedAsTheDeck = [&](int r) {
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            if (std::abs(m_database->GetTrackLength(r, static_cast<int>(k) + 1) - lengths[k]) > 1) {
                return false;
            }
        }
        return !lengths.empty();
    };
    std::vector<int> timed;
    std::copy_if(pool.begin(), pool.end(), std::back_inserter(timed), timedAsTheDeck);
    const std::vector<int>& best = timed.empty() ? pool : timed;
    return std::find(best.begin(), best.end(), fitting) != best.end() ? fitting : best.front();
}

int CMdDeck::FindBlankDiscRecord(const DiscKey& key) {
    // Each pass drops one leftover; a few at most in one look-up.
    for (int pass = 0; pass < kSlotCount + 1; ++pass) {
        const int record = m_database->FindDiscByKey(&key);
        if (record < 0) {
            return -1;
        }
        DiscRecord head;
        if (IsDiscIndexLoaded(record) || m_database->ReadRecordHead(record, head) != 0 ||
            (head.childCount == 0 && head.firstChild == kNoLink)) {
            return record;
        }
        Log("record " + std::to_string(record) +
            " under a blank disc's key holds tracks of a run that never ended; dropped");
        if (m_database->DeleteRecord(record) != 0) {
            return -1;
        }
    }
    return -1;
}

bool CMdDeck::RecordFitsDisc(int record, int slot) {
    if (m_database == nullptr || slot < 1 || slot > kSlotCount) {
        return true;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    CDiscDatabase::TrackChain chain;
    if (m_database->DescribeTracks(record, chain) != 0) {
        return true;  // nothing to set against the disc; the read goes on as it did
    }
    DiscKey key;
    BuildDiscKey(m_toc[i], key);
    const int count = key.bytes[1] == 0 ? 0 : key.bytes[1] - key.bytes[0] + 1;
    if (chain.entries != count || chain.childCount != count || !chain.numbered) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    // A track at 0'00" is one a read, a run or an edit entered and never
    // timed.
    if (chain.lengthMissing) {
        return false;
    }
    const MdTocRecord& toc = m_toc[i];
    // A time the deck did not tell, or no total: nothing to add up.
    if (chain.lengthUnknown || (toc.hours == 255 && toc.minutes == 255 && toc.seconds == 255)) {
        return true;
    }
    // Each track's time is cut to whole seconds, as is the total.
    const long total = toc.hours * 3600L + toc.minutes * 60L + toc.seconds;
    return std::labs(chain.lengthSum - total) <= count;
}

bool CMdDeck::KeyMayBeAnotherSlots(int slot) const {
    const DiscKey& key = m_discKeys[static_cast<std::size_t>(slot - 1)];
    for (int other = 1; other <= m_info.slotCount && other <= kSlotCount; ++other) {
        const MdTocRecord& toc = m_toc[static_cast<std::size_t>(other - 1)];
        if (other == slot || !IsSlotPresent(other)) {
            continue;
        }
        if (toc.loaded == 0 || toc.loaded == 0xFF) {
            return true;  // not read yet
        }
        DiscKey theirs;
        BuildDiscKey(toc, theirs);
        if (theirs == key) {
            return true;
        }
    }
    return false;
}

// ---- 4.-6. The record brought up to date from the deck ------------------------

void CMdDeck::CompleteRecord(int record, const std::vector<int>& unread) {
    if (unread.empty()) {
        return;
    }
    m_busy = 1;
    for (const int t : unread) {
        if (m_abortRequested != 0) {
            break;
        }
        TrackInfo track;
        ReadTrackInfo(t, track);
        // Reports handled during the reads may have dropped the record.
        if (!IsDiscIndexLoaded(record)) {
            break;
        }
        m_database->CompleteTrack(record, t, track);
    }
    m_busy = 0;
    SendHint(CUpdateHint::kSystem, hint::kDiscTexts, record);
}

void CMdDeck::ReadBackUnfitRecord(int slot, bool doubt) {
    if (slot == 0 || slot != SlotOf(0) || m_database == nullptr) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int record = m_dbIndex[i];
    if (record < 0 || (!doubt && RecordFitsDisc(record, slot))) {
        return;
    }
    Log("record " + std::to_string(record) +
        (doubt ? " stood beside another under the disc's key"
               : " does not hold the disc's tracks") +
        "; they are read again from the deck");
    // Renumbered in chain order and counted as the chain stands, the
    // read-back adds what the disc has more and drops what it has less, one
    // word per entry.
    m_database->FitTracks(record);
    TrackWords(slot).assign(
        static_cast<std::size_t>(std::max(m_database->GetTrackCount(record), 0)) + 1, 0);
    m_busy = 1;
    if (ReadBackRecorded(1) == 0) {
        m_readBackLoad = slot;
    }
    // The disc's title too, where the deck holds one and it is another: the
    // record may have been another disc's of the key.
    std::string title;
    int request = 0;
    ReadTitleAAnswered(0, title, 0, request);
    std::string a;
    std::string b;
    if (request == 0 && !title.empty() && IsDiscIndexLoaded(record) &&
        m_database->GetDiscTitles(record, a, b) == 0 && a != title) {
        CComponent::SetDiscTitle(kTitleA, title, 0);
    }
    m_busy = 0;
    SendHint(CUpdateHint::kSystem, hint::kDiscTexts, record);
}

void CMdDeck::CompleteLoadedRecord(int slot) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int record = m_dbIndex[i];
    // A read-back owed to the disc brings its record up to date itself.
    if (m_slotState[i] != kSlotRead || m_readBackOwed[i] != 0 || record < 0) {
        return;
    }
    const DiscKey& key = m_discKeys[i];
    std::vector<int> unread;
    m_database->GetUnreadTracks(record, std::max(0, key.bytes[1] - key.bytes[0] + 1), unread);
    CompleteRecord(record, unread);
    // The statuses of one load read the disc again and again; a record
    // that cannot fit (a take of 0'00" on the disc) is read back once.
    if (m_readBackLoad != slot) {
        ReadBackUnfitRecord(slot);
    }
}

// ---- 7. The start's end ---------------------------------------------------------

void CMdDeck::MergeUnderEachSlotsKey(const std::array<bool, kSlotCount>& readBack) {
    // One just read back holds the deck's tracks: it keeps them.
    for (int slot = 1; slot <= m_info.slotCount; ++slot) {
        const std::size_t i = static_cast<std::size_t>(slot - 1);
        if (m_database != nullptr && m_dbIndex[i] >= 0 && m_discKeys[i].bytes[1] != 0 &&
            !KeyMayBeAnotherSlots(slot)) {
            std::function<bool(int)> fits;
            if (!readBack[i]) {
                fits = [this, slot](int r) { return RecordFitsDisc(r, slot); };
            }
            int kept = m_dbIndex[i];
            m_database->MergeOthersUnderKey(
                &m_discKeys[i], m_dbIndex[i],
                [this](int r) { return IsDiscIndexLoaded(r) != FALSE; }, false, fits, &kept);
            TakeKeptRecord(slot, kept);
        }
    }
}

void CMdDeck::TakeKeptRecord(int slot, int kept) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const int old = m_dbIndex[i];
    if (m_database == nullptr || kept < 0 || kept == old) {
        return;
    }
    Log("slot " + std::to_string(slot) + " takes record " + std::to_string(kept) +
        ", which holds its disc's tracks, in the place of record " + std::to_string(old));
    if (m_database->GetCurrentRecord() == old) {
        m_database->SetCurrentRecord(kept);
    }
    m_dbIndex[i] = kept;
    ShowSlotState(slot);
}

void CMdDeck::DropBlankLeftovers() {
    if (m_database == nullptr) {
        return;
    }
    std::vector<int> found;
    const DiscKey blank{};
    if (m_database->FindDiscsByKey(&blank, found) != 0) {
        return;
    }
    // An empty record under the blank key is a blank disc's, kept while a
    // blank disc (or one not read yet) is in the deck.
    bool blankIn = false;
    for (int slot = 1; slot <= m_info.slotCount && slot <= kSlotCount; ++slot) {
        const MdTocRecord& toc = m_toc[static_cast<std::size_t>(slot - 1)];
        blankIn = blankIn ||
                  (IsSlotPresent(slot) && (toc.loaded == 0 || toc.loaded == 0xFF || toc.last == 0));
    }
    for (const int r : found) {
        DiscRecord head;
        if (IsDiscIndexLoaded(r) || m_database->ReadRecordHead(r, head) != 0) {
            continue;
        }
        const bool empty = head.childCount == 0 && head.firstChild == kNoLink;
        if (empty && blankIn) {
            continue;
        }
        Log("record " + std::to_string(r) + " under a blank disc's key " +
            (empty ? "stands for no disc in the deck" : "holds tracks of a run that never ended") +
            "; dropped");
        m_database->DeleteRecord(r);
    }
}

// ---- 8. The key of a disc owed its read-back -----------------------------------

void CMdDeck::FollowTocWithOwedRecord(int slot) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const MdTocRecord& toc = m_toc[i];
    // The record takes the key of the disc as the deck last reported it, so
    // that a start before the read-back finds it (and completes its tracks)
    // instead of reading in a second record without the owner's texts.
    if (m_readBackOwed[i] == 0 || m_database == nullptr || m_dbIndex[i] < 0 || toc.disc != slot ||
        toc.loaded == 0 || toc.loaded == 0xFF) {
        return;
    }
    DiscKey key;
    BuildDiscKey(toc, key);
    m_database->SetDiscKey(m_dbIndex[i], &key);
    FitEntriesToKey(slot, key);
}

void CMdDeck::FitEntriesToKey(int slot, const DiscKey& key) {
    const int record = m_dbIndex[static_cast<std::size_t>(slot - 1)];
    // The key never stands over tracks it does not count: the record's
    // entries follow it, the new ones at 0'00", which the look-up check of
    // a start before the read-back finds and reads back.
    const int count = key.bytes[1] == 0 ? 0 : std::max(key.bytes[1] - key.bytes[0] + 1, 0);
    if (m_database == nullptr || record < 0 || m_database->FitTracks(record) != 0) {
        return;
    }
    const int entered = m_database->GetTrackCount(record);
    TrackInfo untimed;
    untimed.attrC = kMdMedium;
    untimed.length = 0;
    for (int t = std::max(entered, 0) + 1; t <= count; ++t) {
        if (m_database->CompleteTrack(record, t, untimed) != 0) {
            break;
        }
    }
    if (entered > count) {
        std::vector<int> beyond;
        for (int t = count + 1; t <= entered; ++t) {
            beyond.push_back(t);
        }
        beyond.push_back(0);
        m_database->DeleteTracks(record, beyond.data());
    }
    TrackWords(slot).resize(
        static_cast<std::size_t>(std::max(m_database->GetTrackCount(record), 0)) + 1, 0);
}
