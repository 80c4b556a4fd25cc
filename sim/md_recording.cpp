// MD deck A recording in simulated time: record standby and its release
// from the program (PC sources), and the synchro recording that follows
// the CD changer's program, with the reports a deck sends as it goes.
#include "sim/md_deck.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t kStopped = 16;
constexpr std::uint8_t kPlaying = 17;
constexpr std::uint8_t kPaused = 18;
constexpr std::uint8_t kRecording = 21;
constexpr std::uint8_t kRecordPause = 22;
// CountRecorded adds one second to the track for each tick of this length.
constexpr std::uint32_t kTickMs = 1000;
// The deck writes a new track's TOC this long after the mark; title writes
// wait meanwhile.
constexpr std::uint32_t kTocAfterMarkMs = 1000;
// From the synchro standby to the ready state the program waits for.
constexpr std::uint32_t kSynchroReadyMs = 300;
// Synchro states (d3 of 0xD1).
constexpr std::uint8_t kSynchroArming = 1;
// The only state in which Synchro takes a start (mode 3).
constexpr std::uint8_t kSynchroReady = 2;
constexpr std::uint8_t kSynchroRecording = 3;
constexpr std::uint8_t kSynchroBetween = 4;
constexpr std::uint8_t kSynchroEnding = 5;
// Input byte p10 bit 0x10: the digital input has not locked.
constexpr std::uint8_t kInputUnlocked = 0x10;
// TOC byte q9 bit 0x02: the disc is full.
constexpr std::uint8_t kDiscFull = 0x02;

// Splits a count of seconds into hours, minutes and seconds, one byte each: 3725 gives 1, 2, 5.
Bytes Hms(std::uint32_t s) {
    return {static_cast<std::uint8_t>(s / 3600), static_cast<std::uint8_t>(s / 60 % 60),
            static_cast<std::uint8_t>(s % 60)};
}

}  // namespace

// Looks the current slot up in the deck's own disc list, so that the caller can change the disc.
// Null when the slot lies outside 1 to SlotCount() or no disc sits in it.
MdDisc* CMdDeck::Recorded() {
    const int slot = CurrentDisc();
    for (MdDisc& d : Deck().discs) {
        if (d.slot == slot && slot >= 1 && slot <= SlotCount()) {
            return &d;
        }
    }
    return nullptr;
}

bool CMdDeck::TitlesWritable() const {
    return m_session && m_host.Now() >= m_titlesFreeMs;
}

// True means the request was dealt with here, refusals included; false leaves it to the caller.
bool CMdDeck::RecordingRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    const std::uint8_t state = deck.status[4];
    switch (op) {
        case 0x01:
            if (!m_session) {
                return false;  // the plain stop
            }
            EndSession(out);
            return true;
        case 0x07: {  // record standby; a protected disc is not recorded on
            const MdDisc* d = DiscAt(CurrentDisc());
            // The mask leaves out kDiscFull, so a disc marked full still gets to standby;
            // StartTrack then ends the session if no recordable seconds remain.
            if (d == nullptr || (d->protection & 0x05) != 0) {
                Refuse(op, out);
                return true;
            }
            // A repeated standby is taken without a report and leaves the running session and its
            // track count as they are.
            if (state == kRecording || state == kRecordPause) {
                return true;
            }
            if (State().dubbing.deckStandbyStalls) {
                Report(0x07, {}, out);  // taken, and nothing follows
                return true;
            }
            m_session = true;
            m_sessionTracks = 0;
            m_synchro = false;
            deck.status[4] = kRecordPause;
            deck.positionS = 0;
            m_nextTickMs = kNever;
            Report(0x07, {}, out);
            Report(0x70, Status(), out);
            return true;
        }
        case 0x03:  // from the program, pause releases and sets record pause
            // During a synchro recording the changer's events start and pause the tracks, so this
            // request is not handled here.
            if (!m_session || m_synchro) {
                return false;
            }
            // Each release from record pause begins a new track; it does not lengthen the one
            // before.
            if (state == kRecordPause) {
                StartTrack(out);
            } else if (state == kRecording) {
                PauseTrack(out);
            }
            return true;
        case 0xD1:
            if (!IsA()) {
                return false;
            }
            Synchro(args, out);
            return true;
        default:
            return false;
    }
}

void CMdDeck::Synchro(const Bytes& args, std::vector<Outgoing>& out) {
    // [a][flag][c][mode]: 1 stands by for the changer, 3 starts, 0 ends.
    MdDeckState& deck = Deck();
    DubbingState& dub = State().dubbing;
    if (args.size() < 4) {
        Refuse(0xD1, out);
        return;
    }
    // Kept even if the request is refused below; ReportSynchro repeats it in later reports.
    dub.synchroFlag = args[1];
    switch (args[3]) {
        case 1: {
            const MdDisc* d = DiscAt(CurrentDisc());
            if (d == nullptr || (d->protection & 0x05) != 0 || m_synchro) {
                Refuse(0xD1, out);
                return;
            }
            if (deck.status[4] == kPlaying || deck.status[4] == kPaused) {
                deck.status[2] = 0;
            }
            m_session = true;
            m_synchro = true;
            deck.status[4] = kRecordPause;
            deck.positionS = 0;
            m_nextTickMs = kNever;
            // AdvanceRecording turns arming into ready after kSynchroReadyMs; a start that comes
            // earlier is refused.
            dub.synchro = kSynchroArming;
            Answer(0xD1, {args[0], args[1], args[2], kSynchroArming}, 0, out);
            Report(0x70, Status(), out);
            m_readyDueMs = m_host.Now() + kSynchroReadyMs;
            return;
        }
        case 3:
            if (!m_synchro || dub.synchro != kSynchroReady) {
                Refuse(0xD1, out);
                return;
            }
            // Recording does not begin here: the deck stays in record pause until OnSynchro
            // receives kTrackStarted.
            m_host.Synchro(SynchroEvent::kStartProgram, out);
            return;
        case 0:
            if (m_session) {
                EndSession(out);
            }
            // EndSession may just have scheduled the delayed end report. The answer below already
            // gives state 0, so that report is called off.
            m_synchroEndDueMs = kNever;
            dub.synchro = 0;
            Answer(0xD1, {0x00, args[1], args[2], 0x00}, 0, out);
            return;
        default:
            Refuse(0xD1, out);
            return;
    }
}

// Stores the state before it is sent, so the start check in Synchro goes by what was last
// reported.
void CMdDeck::ReportSynchro(std::uint8_t active, std::uint8_t state, std::vector<Outgoing>& out) {
    State().dubbing.synchro = state;
    Report(0xD1, {active, State().dubbing.synchroFlag, 0x00, state}, out);
}

void CMdDeck::OnSynchro(SynchroEvent event, std::vector<Outgoing>& out) {
    // EndSession clears m_synchro before it cancels the program, so an event coming back from that
    // cancel does not end the session twice.
    if (!m_synchro) {
        return;
    }
    // Read before StartTrack changes it: a mark within a running recording must not report the
    // recording state again.
    const std::uint8_t state = Deck().status[4];
    switch (event) {
        case SynchroEvent::kTrackStarted:
            // A new program step, or the next track of a whole disc: a mark.
            StartTrack(out);
            // StartTrack ends the session when the disc has no room, and then there is no
            // recording to report.
            if (state != kRecording && m_session) {
                ReportSynchro(1, kSynchroRecording, out);
            }
            break;
        case SynchroEvent::kStepEnded:
            if (state == kRecording) {
                ReportSynchro(1, kSynchroBetween, out);
                PauseTrack(out);
                Report(0x01, {}, out);  // the end of the recorded stretch
            }
            break;
        case SynchroEvent::kProgramEnded:
            EndSession(out);
            break;
        default:
            break;
    }
}

// Closes the running track's count, adds a new track and sets the deck recording. Serves both the
// release from record pause and a mark during recording.
void CMdDeck::StartTrack(std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    // The track before keeps every second recorded up to this moment.
    if (CountRecorded(m_host.Now(), out)) {
        EndSession(out);
        return;
    }
    MdDisc* d = Recorded();
    // The track number is reported in one byte, hence the limit of 255. Reaching it marks the disc
    // full just as running out of seconds does.
    if (d == nullptr || d->recordableS == 0 || d->tracks.size() >= 255) {
        if (d != nullptr) {
            d->protection = static_cast<std::uint8_t>(d->protection | kDiscFull);
        }
        EndSession(out);
        return;
    }
    // CountRecorded lengthens the last track in the list, so the old track's seconds must be
    // counted before this one is added.
    d->tracks.push_back({0, deck.status[9], {}, {}});
    ++m_sessionTracks;
    const std::uint64_t now = m_host.Now();
    // Coming from record pause, two status reports go out: this one with the old track number, the
    // one at the end with the new.
    if (deck.status[4] != kRecording) {
        deck.status[4] = kRecording;  // the deck records, then marks the new track
        Report(0x70, Status(), out);
    }
    deck.status[2] = static_cast<std::uint8_t>(d->tracks.size());
    deck.positionS = 0;
    // The tick starts afresh, so a part second is dropped: with a mark 2.4 s into a track, the old
    // one keeps 2 seconds and the new one gets its first at 3.4 s.
    m_recordTickMs = now + kTickMs;
    m_titlesFreeMs = now + kTocAfterMarkMs;
    // There is one due time for the TOC, so a mark within the second after another puts the report
    // off.
    m_tocDueMs = now + kTocAfterMarkMs;
    Report(0x50, {deck.status[0], deck.status[1], deck.status[2]}, out);
    Report(0x70, Status(), out);
}

void CMdDeck::PauseTrack(std::vector<Outgoing>& out) {
    if (CountRecorded(m_host.Now(), out)) {
        EndSession(out);
        return;
    }
    Deck().status[4] = kRecordPause;
    const int unlockAfter = State().dubbing.inputUnlocksAfterTracks;
    // Zero turns this off. The count must match exactly at a pause: with 2 set, a pause after the
    // second track sets the bit, but one first reached after the third does not.
    if (unlockAfter != 0 && m_sessionTracks == unlockAfter) {
        Deck().status[10] = static_cast<std::uint8_t>(Deck().status[10] | kInputUnlocked);
    }
    m_recordTickMs = kNever;
    Report(0x70, Status(), out);
    m_tocDueMs = m_host.Now() + kTocAfterMarkMs;  // the paused track's TOC
}

// Ends plain and synchro sessions alike, whether by request, by the program's end or by a full
// disc.
void CMdDeck::EndSession(std::vector<Outgoing>& out) {
    // Must come before m_session is cleared, since CountRecorded counts only within a session. Its
    // result does not matter, as the session ends either way.
    CountRecorded(m_host.Now(), out);
    MdDeckState& deck = Deck();
    const bool synchro = m_synchro;
    m_session = false;
    m_synchro = false;
    // A session ended while arming must not report ready afterwards.
    m_readyDueMs = kNever;
    m_recordTickMs = kNever;
    if (synchro) {
        ReportSynchro(1, kSynchroEnding, out);
        m_host.Synchro(SynchroEvent::kCancelProgram, out);
    }
    deck.status[2] = 0;
    deck.status[4] = kStopped;
    deck.positionS = 0;
    Report(0x70, Status(), out);
    Report(0x01, {}, out);
    // The final TOC, and the synchro state's end after it.
    const std::uint64_t now = m_host.Now();
    // Without the end report, a TOC still due from the last mark or pause is dropped too.
    m_tocDueMs = deck.endTocReport ? now + kTocAfterMarkMs : kNever;
    m_titlesFreeMs = now + kTocAfterMarkMs;
    if (synchro) {
        // 1500 ms from now, half a second behind the final TOC.
        m_synchroEndDueMs = now + kTocAfterMarkMs + kTocAfterMarkMs / 2;
    }
}

// Catches up on all whole seconds due by nowMs, with a time report for each: a tick due at 1000
// and nowMs 3500 give three seconds, and the next tick is due at 4000. True means recording cannot
// go on and the caller must call EndSession.
bool CMdDeck::CountRecorded(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    while (m_session && deck.status[4] == kRecording && m_recordTickMs <= nowMs) {
        m_recordTickMs += kTickMs;
        MdDisc* d = Recorded();
        if (d == nullptr || d->tracks.empty()) {
            m_recordTickMs = kNever;
            return true;
        }
        MdTrack& track = d->tracks.back();
        ++track.seconds;
        deck.positionS = track.seconds;
        Bytes time{deck.timeMode};
        const Bytes hms = Hms(deck.positionS);
        time.insert(time.end(), hms.begin(), hms.end());
        Report(0x51, time, out);
        // The count is unsigned and would wrap below zero.
        if (d->recordableS > 0) {
            --d->recordableS;
        }
        if (d->recordableS == 0) {  // the disc filled up
            d->protection = static_cast<std::uint8_t>(d->protection | kDiscFull);
            m_recordTickMs = kNever;
            return true;
        }
    }
    return false;
}

// Each due time is cleared before its report, so that it goes out once.
void CMdDeck::AdvanceRecording(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    if (m_readyDueMs <= nowMs) {
        m_readyDueMs = kNever;
        ReportSynchro(1, kSynchroReady, out);
    }
    // Comes before the two checks below, because EndSession sets new times for the TOC and the
    // synchro end.
    if (CountRecorded(nowMs, out)) {
        EndSession(out);
    }
    if (m_tocDueMs <= nowMs) {
        m_tocDueMs = kNever;
        Report(0x71, Toc(CurrentDisc()), out);
    }
    if (m_synchroEndDueMs <= nowMs) {
        m_synchroEndDueMs = kNever;
        ReportSynchro(0, 0, out);
    }
}

// The earliest time at which AdvanceRecording has something to do, or kNever. The tick counts only
// while recording.
std::uint64_t CMdDeck::RecordingChangeMs() const {
    std::uint64_t next = std::min({m_readyDueMs, m_tocDueMs, m_synchroEndDueMs});
    const MdDeckState& deck = Address() == kAddressA ? State().mdA : State().mdB;
    if (m_session && deck.status[4] == kRecording) {
        next = std::min(next, m_recordTickMs);
    }
    return next;
}

}  // namespace sim
