// What the user does at the simulated MD deck itself: edits of the current
// disc, another disc loaded in a changer, a disc exchanged, the REC and STOP
// buttons. Each runs as a sequence of steps in simulated time, with the
// reports a real deck sends on the way.
#include <algorithm>

#include "sim/md_deck.h"

namespace sim {

namespace {

// Each of the deck's edit states lasts this long.
constexpr std::uint32_t kEditStepMs = 500;

// Runs twice for each edit, first on a trial copy and later on the real disc. Every check comes
// before the first change, so false means that the disc is untouched.
bool Apply(MdDisc& d, const MdEdit& e) {
    const int count = static_cast<int>(d.tracks.size());
    // Works out the iterator afresh at each call, since an erase or insert makes older ones
    // invalid.
    const auto at = [&d](int track) { return d.tracks.begin() + (track - 1); };
    switch (e.kind) {
        case MdEdit::Kind::kErase:
            if (e.track < 1 || e.track > count) {
                return false;
            }
            d.tracks.erase(at(e.track));
            return true;
        case MdEdit::Kind::kDivide: {
            // The point must lie strictly inside the track, so that neither part is empty, and a
            // disc with 255 tracks takes no more.
            if (e.track < 1 || e.track > count || count >= 255 || e.atS == 0 ||
                e.atS >= at(e.track)->seconds) {
                return false;
            }
            // The rest is worked out before the first part is cut: 200 s divided at 60 s gives 140
            // s here, then 60 s below.
            MdTrack second{at(e.track)->seconds - e.atS, at(e.track)->mode, {}, {}};
            at(e.track)->seconds = e.atS;
            d.tracks.insert(at(e.track + 1), second);
            return true;
        }
        case MdEdit::Kind::kCombine:
            // Joins a track with the one after it, so the last track has no partner and is
            // refused.
            if (e.track < 1 || e.track >= count) {
                return false;
            }
            at(e.track)->seconds += at(e.track + 1)->seconds;
            d.tracks.erase(at(e.track + 1));
            return true;
        case MdEdit::Kind::kMove: {
            if (e.track < 1 || e.track > count || e.to < 1 || e.to > count) {
                return false;
            }
            const MdTrack moved = *at(e.track);
            d.tracks.erase(at(e.track));
            // The target counts in the list without the moved track, so it ends up with exactly
            // the number e.to.
            d.tracks.insert(at(e.to), moved);
            return true;
        }
        case MdEdit::Kind::kDiscTitle:
            d.titleA = e.title;
            return true;
    }
    return false;
}

}  // namespace

// Keeps m_steps sorted by due time. upper_bound places a new step behind those due at the same
// moment, so equal steps run in the order they were added.
void CMdDeck::After(std::uint32_t msFromNow, std::function<void(std::vector<Outgoing>&)> step) {
    const std::uint64_t due = m_host.Now() + msFromNow;
    const auto later = std::upper_bound(m_steps.begin(), m_steps.end(), due,
                                        [](std::uint64_t t, const Step& s) { return t < s.dueMs; });
    m_steps.insert(later, {due, std::move(step)});
}

void CMdDeck::RunSteps(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    while (!m_steps.empty() && m_steps.front().dueMs <= nowMs) {
        // The step is taken out of the list before it runs, because it may call After() and shift
        // the list under itself. It also means that the last step of a sequence already finds
        // Busy() false.
        const Step step = std::move(m_steps.front());
        m_steps.erase(m_steps.begin());
        step.run(out);
    }
}

// The edit is tried on a copy first, so a refused one sends no report and changes nothing. The
// states run 48 at once, then 49, 50 and 51 at 500, 1000 and 1500 ms; the disc itself changes only
// at 2000 ms, and until then Busy() holds.
bool CMdDeck::EditOnDeck(const MdEdit& edit, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    const MdDisc* d = Recorded();
    const std::uint8_t state = deck.status[4];
    if (d == nullptr || Busy() || (d->protection & 0x05) != 0 ||
        (state != kStateStopped && state != kStatePlaying && state != kStatePaused)) {
        return false;
    }
    MdDisc trial = *d;
    if (!Apply(trial, edit)) {
        return false;
    }
    // The deck goes through its edit states, then stops with the disc changed.
    m_nextTickMs = kNever;
    deck.positionS = 0;
    deck.status[4] = kStateEditFirst;
    Report(0x70, Status(), out);
    for (std::uint8_t i = 1; i < 4; ++i) {
        After(i * kEditStepMs, [this, i](std::vector<Outgoing>& later) {
            Deck().status[4] = static_cast<std::uint8_t>(kStateEditFirst + i);
            Report(0x70, Status(), later);
        });
    }
    After(4 * kEditStepMs, [this, edit](std::vector<Outgoing>& later) {
        MdDeckState& now = Deck();
        // Looked up again instead of keeping the pointer from the start, which need not be valid
        // two seconds later.
        if (MdDisc* disc = Recorded(); disc != nullptr) {
            Apply(*disc, edit);
        }
        // The track numbers may have changed, so the deck ends on no track.
        now.status[2] = 0;
        now.status[4] = kStateStopped;
        Report(0x70, Status(), later);
        if (edit.kind == MdEdit::Kind::kDiscTitle) {
            Report(0xC7, {0x01}, later);  // title A of the disc changed
            return;
        }
        Report(0xC4, {}, later);
        Report(0x71, Toc(CurrentDisc()), later);
    });
    return true;
}

// Only starts a load and marks the disc as read. The caller must add the step that ends it, later
// than changeMs, since play state 19 and the load byte stay as set here until then.
void CMdDeck::BeginLoad(std::uint8_t load, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    m_nextTickMs = kNever;
    deck.positionS = 0;
    deck.status[2] = 0;
    deck.status[4] = kStateChanging;
    deck.status[11] = 1;  // reading the disc
    deck.status[12] = load;
    Report(0x70, Status(), out);
    After(deck.changeMs, [this](std::vector<Outgoing>& later) {
        Deck().status[11] = 2;  // read
        Report(0x70, Status(), later);
    });
}

// Refuses before touching anything: a deck with one slot, an empty slot, a busy or recording deck,
// a track the new disc does not have when it is to play or cue, or a protected disc that is to be
// recorded on. The track number is ignored for the other arrivals.
bool CMdDeck::ChangeDisc(int slot, MdAfterChange then, int track, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    const MdDisc* d = DiscAt(slot);
    const std::uint8_t state = deck.status[4];
    const int tracks = d != nullptr ? static_cast<int>(d->tracks.size()) : 0;
    const bool plays = then == MdAfterChange::kPlay || then == MdAfterChange::kCue;
    if (SlotCount() < 2 || d == nullptr || Busy() || state == kStateRecording ||
        state == kStateRecordPause || (plays && (track < 1 || track > tracks)) ||
        (then == MdAfterChange::kRecord && (d->protection & 0x05) != 0)) {
        return false;
    }
    // Reads m_arrival when it runs, not `then`, so the value standing at the end of the load
    // decides.
    auto arrive = [this, track](std::vector<Outgoing>& later) {
        ArriveAfterChange(m_arrival, track, later);
    };
    m_arrival = then;
    // The disc is already in, so the arrival follows at once, with no load and no change of the
    // load byte.
    if (slot == CurrentDisc()) {
        arrive(out);
        return true;
    }
    // The disc goes out and the other comes in; disc load 1 ends the
    // change, or 2 when the disc is to be recorded on.
    BeginLoad(3, out);
    // With a changeMs of 4000, say, the new slot number shows at 2000 ms, the ready byte turns 2
    // at 4000 ms, and the arrival follows kReportDelayMs after that.
    After(deck.changeMs / 2, [this, slot](std::vector<Outgoing>& later) {
        Deck().status[0] = static_cast<std::uint8_t>(slot >> 8);
        Deck().status[1] = static_cast<std::uint8_t>(slot & 0xFF);
        Report(0x70, Status(), later);
    });
    After(deck.changeMs + kReportDelayMs, [this, arrive](std::vector<Outgoing>& later) {
        Deck().status[12] = m_arrival == MdAfterChange::kRecord ? 2 : 1;
        arrive(later);
    });
    return true;
}

bool CMdDeck::LoadRequested(int slot, MdAfterChange then, int track, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    const std::uint8_t state = deck.status[4];
    if (SlotCount() < 2 || DiscAt(slot) == nullptr || Busy() || state == kStateRecording ||
        state == kStateRecordPause) {
        return false;
    }
    m_nextTickMs = kNever;
    deck.positionS = 0;
    deck.status[2] = 0;
    deck.status[4] = kStateStopped;
    deck.status[11] = 1;  // reading the disc
    deck.status[12] = 3;
    Report(0x70, Status(), out);
    // Unlike a change at the deck, the slot number changes together with the ready byte, not
    // halfway.
    After(deck.changeMs, [this, slot](std::vector<Outgoing>& later) {
        MdDeckState& now = Deck();
        now.status[0] = static_cast<std::uint8_t>(slot >> 8);
        now.status[1] = static_cast<std::uint8_t>(slot & 0xFF);
        now.status[11] = 2;  // read: the deck takes requests again
        // Opens the short stretch in which a request may override the arrival. The override mark
        // is cleared here so that one left from an earlier load cannot cancel this one.
        m_loadEnding = true;
        m_loadOverridden = false;
        Report(0x70, Status(), later);
    });
    After(deck.changeMs + kReportDelayMs, [this, then, track](std::vector<Outgoing>& later) {
        MdDeckState& now = Deck();
        m_loadEnding = false;
        // Set before the override is looked at, because the load ends either way; an override
        // skips only the move to the asked track or state.
        now.status[12] = then == MdAfterChange::kRecord ? 2 : 1;
        // A request taken meanwhile (a dubbing run goes on at once) stands.
        if (m_loadOverridden) {
            Report(0x70, Status(), later);
            return;
        }
        ArriveAfterChange(then, track, later);
    });
    return true;
}

// Where the deck stands once the disc is in.
void CMdDeck::ArriveAfterChange(MdAfterChange then, int track, std::vector<Outgoing>& out) {
    switch (then) {
        case MdAfterChange::kStop:
            Deck().status[4] = kStateStopped;
            Report(0x70, Status(), out);
            break;
        case MdAfterChange::kPlay:
        case MdAfterChange::kCue:
            GoToTrack(track, then == MdAfterChange::kPlay ? kStatePlaying : kStatePaused, out);
            break;
        case MdAfterChange::kRecord:
            // Goes through the same request as the program's record standby, so the session begins
            // in the same way.
            RecordingRequest(0x07, {}, out);
            break;
    }
}

// The disc's own slot number decides where it goes, and that slot must exist and be empty. A disc
// put into a slot other than the current one causes no load, only the new list.
bool CMdDeck::PutInDisc(const MdDisc& disc, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    if (disc.slot < 1 || disc.slot > SlotCount() || Busy() || DiscAt(disc.slot) != nullptr) {
        return false;
    }
    deck.discs.push_back(disc);
    // The slot is filled again, so whatever was noted as taken out of it is dropped.
    std::erase_if(deck.takenOut, [&disc](const MdDisc& m) { return m.slot == disc.slot; });
    // The changer tells its new list, as after an eject; a disc put into the
    // slot it stands at is read in, as an exchanged one is.
    Report(0x72, DiscList(), out);
    if (disc.slot == CurrentDisc()) {
        ReadInCurrent(out);
    }
    return true;
}

bool CMdDeck::EjectButton(int slot, std::vector<Outgoing>& out) {
    // The busy check stands here because Eject() also serves the program's request; during a load
    // or an edit it is not called at all.
    return !Busy() && Eject(slot, out);
}

bool CMdDeck::ExchangeDisc(const MdDisc& disc, std::vector<Outgoing>& out, int takenOutOf) {
    MdDeckState& deck = Deck();
    const int slot = CurrentDisc();
    const std::uint8_t state = deck.status[4];
    if (slot < 1 || slot > SlotCount() || Busy() || state == kStateRecording ||
        state == kStateRecordPause) {
        return false;
    }
    // Must come before TakeOut(), which notes the present disc under its slot. If takenOutOf is
    // that same slot, clearing afterwards would lose the disc just taken out.
    if (takenOutOf != 0) {
        std::erase_if(deck.takenOut,
                      [takenOutOf](const MdDisc& m) { return m.slot == takenOutOf; });
    }
    TakeOut(slot);
    // A copy, because the disc takes the current slot's number whatever number it came with.
    MdDisc in = disc;
    in.slot = slot;
    deck.discs.push_back(in);
    // The deck reads the new disc in place of the one it had.
    ReadInCurrent(out);
    return true;
}

void CMdDeck::ReadInCurrent(std::vector<Outgoing>& out) {
    BeginLoad(4, out);
    // Falls due after the ready step that BeginLoad() queued, so the reports show ready 2 first
    // and then load byte 1 with the deck stopped.
    After(Deck().changeMs + kReportDelayMs, [this](std::vector<Outgoing>& later) {
        Deck().status[4] = kStateStopped;
        Deck().status[12] = 1;
        Report(0x70, Status(), later);
    });
}

// Uses the program's own requests: 0x07 for standby, then 0x03 to record. A deck already
// recording, or in a synchro run, does not take the button.
bool CMdDeck::RecordButton(std::vector<Outgoing>& out) {
    const MdDisc* d = Recorded();
    if (d == nullptr || Busy() || (d->protection & 0x05) != 0 || m_synchro) {
        return false;
    }
    switch (Deck().status[4]) {
        case kStateStopped:
        case kStatePlaying:
        case kStatePaused:
            return RecordingRequest(0x07, {}, out);
        case kStateRecordPause:
            return RecordingRequest(0x03, {}, out);  // records on a new track
        default:
            return false;
    }
}

// Returns true whenever the deck is not busy, even if there was nothing left to stop. A recording
// session has to end through EndSession(); setting the play state alone would leave m_session on.
bool CMdDeck::StopButton(std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    if (Busy()) {
        return false;
    }
    if (m_session) {
        EndSession(out);
    } else if (deck.status[4] != kStateStopped) {
        deck.status[4] = kStateStopped;
        m_nextTickMs = kNever;
        Report(0x70, Status(), out);
    } else if (deck.status[2] != 0 && !deck.keepsTrackWhenStopped) {
        // Pressed again, as the stop request: the deck leaves its track.
        deck.status[2] = 0;
        deck.positionS = 0;
        Report(0x70, Status(), out);
    }
    return true;
}

// A recordTrackS of 0 turns the marks off. At 180, the first call that finds positionS at 180 or
// more starts the next track; synchro recordings are left out.
void CMdDeck::MarkRecordedTrack(std::vector<Outgoing>& out) {
    const MdDeckState& deck = Deck();
    if (m_session && !m_synchro && deck.status[4] == kStateRecording && deck.recordTrackS != 0 &&
        deck.positionS >= deck.recordTrackS) {
        StartTrack(out);
    }
}

}  // namespace sim
