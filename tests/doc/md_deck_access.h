#pragma once
// Sets what an MD deck would otherwise learn from its unit, so that tests
// can put a deck without a link into any state.
#include <cstddef>

#include "model/md_deck.h"

class MdDeckTestAccess {
public:
    // A read, recordable disc in slot with the key, its record and time.
    static void Load(CMdDeck& d, int slot, const DiscKey& key, int record, int recordable) {
        const std::size_t i = static_cast<std::size_t>(slot - 1);
        d.m_discList[0] = 1;
        d.m_discList[1] = static_cast<BYTE>(d.m_discList[1] | (1u << i));
        d.m_slotState[i] = CComponent::kSlotRead;
        d.m_discKeys[i] = key;
        d.m_dbIndex[i] = record;
        d.m_recordLoaded[i] = 1;
        d.m_discEditable[i] = 1;
        d.m_recordable[i] = recordable;
        d.m_toc[i].last = key.bytes[1];
    }
    // The deck stopped and ready on disc, with its slot count.
    static void Current(CMdDeck& d, int disc, int slots) {
        d.m_currentDisc = disc;
        d.m_status.disc = disc;
        d.m_status.ready = 2;
        d.m_status.playState = CComponent::kStateStopped;
        d.m_info.slotCount = slots;
    }
    static MdStatus& Status(CMdDeck& d) { return d.m_status; }
    static int& SlotState(CMdDeck& d, int slot) { return d.m_slotState[Index(slot)]; }
    static int& Editable(CMdDeck& d, int slot) { return d.m_discEditable[Index(slot)]; }
    static int& Recordable(CMdDeck& d, int slot) { return d.m_recordable[Index(slot)]; }
    // A disc change under way: the deck names the pending disc as its own.
    static void ChangingTo(CMdDeck& d, int disc) {
        d.m_discChangePending = 1;
        d.m_pendingDisc = disc;
    }
    static int& Busy(CMdDeck& d) { return d.m_busyState; }
    static int& TocRereadPending(CMdDeck& d) { return d.m_tocRereadPending; }
    static int& CurrentTrack(CMdDeck& d) { return d.m_currentTrack; }
    static int& SynchroSeen(CMdDeck& d) { return d.m_synchroSeen; }
    // Entry 0 and one per track.
    static std::size_t WordCount(CMdDeck& d, int slot) {
        return d.m_trackWords[Index(slot)].size();
    }

private:
    static std::size_t Index(int slot) { return static_cast<std::size_t>(slot - 1); }
};
