/*
 * Simulates a CD changer as a state machine over the shared State().cd and State().cdDiscs, with
 * its timers kept in members. Requests come in through Request and Serve, time comes in through
 * Advance, and both append their answers and reports to out. Play always begins in StartAt; GoTo
 * calls it at once for the current disc, and otherwise sets a deadline that Advance later hands to
 * FinishChange. While a disc plays, Advance runs Tick once per simulated second, and EndOfTrack
 * picks what follows. Deadlines count from m_now, which Advance alone sets, so the caller has to
 * run Advance by the time NextChangeMs gives.
 */
#include "sim/cd_changer.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t kStopped = 16;
constexpr std::uint8_t kPlaying = 17;
constexpr std::uint8_t kPaused = 18;
constexpr std::uint8_t kChanging = 19;

constexpr std::uint8_t kChangerSettled = 0x20;
constexpr std::uint8_t kChangerBusy = 0x10;
// Internally track 0 means that no track is selected; Status sends this value in its place.
constexpr std::uint8_t kNoTrack = 255;

constexpr std::uint32_t kTickMs = 1000;
constexpr std::uint32_t kSearchStepS = 8;  // seconds of the disc per tick while searching
// A track whose length the changer cannot tell plays this long.
constexpr std::uint32_t kUnknownPlayS = 180;
// Once the clock jumps further than this, the ticks in between are skipped.
constexpr std::uint64_t kMaxCatchUpMs = 10000;

// Slot 1 is bit 0, so slot 3 gives 0x04. The slot has to be 1 to 8: a lower one shifts by a
// negative count, a higher one is lost in the cast.
std::uint8_t Bit(int slot) {
    return static_cast<std::uint8_t>(1u << (slot - 1));
}

// High byte first: 0x01 0x02 gives 258. The size is not checked here, so callers test for at least
// two bytes before the call.
int Number(const Bytes& args) {
    return args[0] << 8 | args[1];
}

// The text variant a request names by its two selector bytes; -1 none.
int Variant(std::uint8_t s1, std::uint8_t s2) {
    if (s1 == 0x00 && s2 == 0x10) {
        return 0;
    }
    if (s1 == 0x09 && s2 == 0x01) {
        return 1;
    }
    if (s1 == 0x69 && s2 == 0x03) {
        return 2;
    }
    return -1;
}

}  // namespace

// The result points into cdDiscs and holds only until CloseTray erases or adds a disc. An empty
// slot gives nullptr.
const Disc* CCdChanger::DiscAt(int slot) {
    for (const Disc& d : State().cdDiscs) {
        if (d.slot == slot) {
            return &d;
        }
    }
    return nullptr;
}

// A disc still marked unread counts as playable, since going to it is what reads it. An open tray
// or a disc without tracks does not.
bool CCdChanger::Playable(int slot) {
    const Disc* d = slot >= 1 && slot <= Cd().slotCount ? DiscAt(slot) : nullptr;
    return d != nullptr && !d->seconds.empty() && Cd().trayOpen != slot;
}

// With firstTrack 1 and 12 lengths this is 12. A disc without tracks gives firstTrack - 1, so
// loops up to it run zero times and range checks against it fail.
int CCdChanger::LastTrack(const Disc& d) const {
    return d.firstTrack + static_cast<int>(d.seconds.size()) - 1;
}

// A track outside the disc gives the same value as a track of unknown length; a caller that must
// tell them apart checks the range first, as TrackTime does.
std::uint32_t CCdChanger::Length(const Disc& d, int track) const {
    const int i = track - d.firstTrack;
    if (i < 0 || i >= static_cast<int>(d.seconds.size())) {
        return kUnknownLength;
    }
    return d.seconds[static_cast<std::size_t>(i)];
}

// Busy during the start-up time or while a change has a deadline. An open tray has none, so the
// play state can say changing while this is false.
bool CCdChanger::Busy() const {
    const CdChangerState& cd = State().cd;
    return (!m_settled && cd.busyMs > 0) || m_changeDoneMs != kNever;
}

Bytes CCdChanger::Status() {
    const CdChangerState& cd = Cd();
    Bytes s = DiscBytes(cd.disc);
    s.push_back(cd.track > 0 ? static_cast<std::uint8_t>(cd.track) : kNoTrack);
    s.push_back(0x00);
    s.push_back(cd.playState);
    s.push_back(0x00);
    s.push_back(Busy() ? kChangerBusy : kChangerSettled);
    s.push_back(cd.playMode);
    s.push_back(0x00);
    s.push_back(0x00);
    return s;
}

Bytes CCdChanger::Toc(int slot) {
    // [disc][loaded][first][last][time: 0, min, sec, 0][CD text][ready]
    Bytes t = DiscBytes(slot);
    t.resize(11, 0x00);
    const Disc* d = DiscAt(slot);
    // An empty slot keeps the loaded byte at 0, a disc not yet read has 0xFF and a read one 0x01.
    // Only the last goes on to tracks, time and text.
    if (d == nullptr) {
        t[10] = 0x10;
        return t;
    }
    if ((Cd().unread & Bit(slot)) != 0) {
        t[2] = 0xFF;
        t[10] = 0x10;
        return t;
    }
    std::uint32_t total = 0;
    for (std::uint32_t s : d->seconds) {
        // Tracks of unknown length add nothing, so the total can be less than the real playing
        // time.
        total += s == kUnknownLength ? 0 : s;
    }
    t[2] = 0x01;
    t[3] = static_cast<std::uint8_t>(d->firstTrack);
    t[4] = static_cast<std::uint8_t>(std::max(0, LastTrack(*d)));
    // There is no hour field: 3725 seconds become 62 minutes and 5 seconds. Minutes are capped at
    // 255 to fit the byte.
    t[6] = static_cast<std::uint8_t>(std::min<std::uint32_t>(total / 60, 255));
    t[7] = static_cast<std::uint8_t>(total % 60);
    t[9] = static_cast<std::uint8_t>((d->hasText1 ? 0x10 : 0) | (d->hasText2 ? 0x20 : 0));
    if (Cd().trayOpen == slot) {
        t[10] = 0x00;  // not ready while its tray is open
    } else if (d->hasText1 && d->hasText2) {
        t[10] = 0x40;
    } else if (d->hasText1) {
        t[10] = 0x20;
    } else if (d->hasText2) {
        t[10] = 0x30;
    } else {
        t[10] = 0x10;
    }
    return t;
}

Bytes CCdChanger::DiscList() {
    // [discs in the changer][a bit per slot that holds one][nine zeros]
    Bytes list(11, 0x00);
    // Discs in slots 1 and 3 give a count of 2 and the mask 0x05. A disc in an open tray is still
    // counted, because it leaves cdDiscs only when the tray closes.
    for (int slot = 1; slot <= Cd().slotCount; ++slot) {
        if (DiscAt(slot) != nullptr) {
            ++list[0];
            list[1] |= Bit(slot);
        }
    }
    return list;
}

// Mode 1 counts down the track, mode 4 the disc, and any other mode counts the track up. With
// tracks of 200, 180 and 240 seconds and track 2 at 30, mode 1 gives 150 and mode 4 gives 620 -
// 200 - 30 = 390, sent as 0, 6, 30.
Bytes CCdChanger::Time() {
    const CdChangerState& cd = Cd();
    std::uint32_t seconds = 0;
    const Disc* d = DiscAt(cd.disc);
    if (d != nullptr && cd.track > 0) {
        const std::uint32_t length = Length(*d, cd.track);
        // An unknown length counts as the time Tick lets such a track play, so mode 1 reaches zero
        // when the track ends. The disc total below counts it as 0 instead.
        const std::uint32_t known = length == kUnknownLength ? kUnknownPlayS : length;
        std::uint32_t before = 0, total = 0;
        for (int t = d->firstTrack; t <= LastTrack(*d); ++t) {
            const std::uint32_t l = Length(*d, t) == kUnknownLength ? 0 : Length(*d, t);
            before += t < cd.track ? l : 0;
            total += l;
        }
        switch (cd.timeMode) {
            case 1:
                // The values are unsigned, so each subtraction is guarded; a position past the end
                // gives 0 and not a huge number.
                seconds = known > cd.positionS ? known - cd.positionS : 0;
                break;
            case 4:
                seconds = total > before + cd.positionS ? total - before - cd.positionS : 0;
                break;
            default:
                seconds = cd.positionS;
                break;
        }
    }
    if (d == nullptr || cd.track == 0) {
        return {cd.timeMode, 0xFF, 0xFF, 0xFF, 0x00};
    }
    return {cd.timeMode, static_cast<std::uint8_t>(seconds / 3600),
            static_cast<std::uint8_t>(seconds / 60 % 60), static_cast<std::uint8_t>(seconds % 60),
            0x00};
}

void CCdChanger::Report(std::uint8_t code, const Bytes& data, std::vector<Outgoing>& out) {
    Answer(code, data, 0, out);
}

bool CCdChanger::Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                         std::vector<Outgoing>& out) {
    // The address is set only while Serve runs and then put back, so reports that Advance produces
    // later do not go out under the address of an old request.
    m_answerAt = address;
    const bool known = Serve(op, args, out);
    m_answerAt = Address();
    return known;
}

// True means the op is known, even when it was refused or ignored; only DubbingRequest can make it
// false.
bool CCdChanger::Serve(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    switch (op) {
        case 0x22:  // changer status: the number of discs it holds
            Answer(0x61, {0x00, static_cast<std::uint8_t>(cd.slotCount), 0, 0, 0, 0, 0}, 0, out);
            return true;
        case 0x0F:
            Answer(0x70, Status(), 0, out);
            return true;
        case 0x72:
            Answer(0x72, DiscList(), 0, out);
            return true;
        case 0x0E:
            if (args.size() < 2 || Number(args) < 1 || Number(args) > cd.slotCount) {
                Refuse(op, out);
            } else {
                Answer(0x71, Toc(Number(args)), 0, out);
            }
            return true;
        case 0x48:
            Text(args, out);
            return true;
        case 0x45:
            TrackTime(args, out);
            return true;
        case 0x25:  // the program announces and withdraws itself
        case 0x26:
        case 0xC0:
            return true;
        case 0x00:  // play
            // Resuming keeps the position. If Advance cleared the tick while paused, the next
            // Advance sets a new one. Play is ignored while already playing or during a change.
            if (cd.playState == kPaused) {
                cd.playState = kPlaying;
                ReportStatus(out);
            } else if (cd.playState == kStopped) {
                if (Playable(cd.disc)) {
                    // StopHere leaves the track at 0, which StartAt takes as the first track of
                    // the disc.
                    StartAt(cd.track, Then::kPlay, out);
                } else if (int next = NextDisc(); next != 0) {
                    GoTo(next, 0, Then::kPlay, out);
                } else {
                    Refuse(op, out);
                }
            }
            return true;
        case 0x01:
            if (cd.playState == kPlaying || cd.playState == kPaused) {
                StopHere(out);
            }
            return true;
        case 0x03:  // pause toggles; stopped, it stands at the first track
            if (cd.playState == kPlaying || cd.playState == kPaused) {
                cd.playState = cd.playState == kPlaying ? kPaused : kPlaying;
                ReportStatus(out);
            } else if (cd.playState == kStopped && Playable(cd.disc)) {
                StartAt(0, Then::kCue, out);
            } else {
                Refuse(op, out);
            }
            return true;
        case 0x08:
        case 0x09: {
            const Disc* d = DiscAt(cd.disc);
            if ((cd.playState != kPlaying && cd.playState != kPaused) || d == nullptr) {
                return true;
            }
            int track = cd.track;
            // On the last track, next starts that track again. Back goes to the previous track
            // only in the first three seconds: track 5 at 2 seconds goes to 4, at 10 seconds it
            // restarts 5. A paused disc stays paused at the new track.
            if (op == 0x08 && track < LastTrack(*d)) {
                ++track;
            } else if (op == 0x09 && cd.positionS < 3 && track > d->firstTrack) {
                --track;
            }
            StartAt(track, cd.playState == kPlaying ? Then::kPlay : Then::kCue, out);
            return true;
        }
        case 0x12:
        case 0x13:
            if (cd.playState == kPlaying) {
                // Only the direction is stored; Tick does the moving, until 0x1F or any start,
                // stop or disc change resets it.
                m_search = op == 0x12 ? 1 : -1;
            }
            return true;
        case 0x1F:
            m_search = 0;
            return true;
        case 0x28:  // time mode, answered with the time in it
            if (args.empty() || (args[0] != 0 && args[0] != 1 && args[0] != 4)) {
                Refuse(op, out);
                return true;
            }
            cd.timeMode = args[0];
            Answer(0x51, Time(), 0, out);
            return true;
        case 0x50: {  // play or cue [disc][track][x][cue]
            if (args.size() < 5) {
                Refuse(op, out);
                return true;
            }
            const int disc = Number(args) == 0 ? cd.disc : Number(args);
            const int track = args[2];
            const Disc* d = Playable(disc) ? DiscAt(disc) : nullptr;
            // Track 0 stands for the first track and skips the range check. The null test has to
            // come first, as the range is read from the disc.
            if (d == nullptr || (track != 0 && (track < d->firstTrack || track > LastTrack(*d)))) {
                Refuse(op, out);
                return true;
            }
            GoTo(disc, track, args[4] == 0x01 ? Then::kCue : Then::kPlay, out);
            return true;
        }
        case 0x54: {
            const int slot = args.size() < 2 || Number(args) == 0 ? cd.disc : Number(args);
            // trayOpen holds a single slot, so a second tray cannot open until the first is
            // closed.
            if (slot < 1 || slot > cd.slotCount || cd.trayOpen != 0) {
                Refuse(op, out);
            } else {
                Eject(slot, out);
            }
            return true;
        }
        case 0xC7:  // play mode [byte][0][0]: the status tells the new byte
            if (args.empty()) {
                Refuse(op, out);
                return true;
            }
            // Only the low six bits are kept, so 0xE1 is stored as 0x21. EndOfTrack reads the low
            // three as the repeat setting and 0x20 as going on to other discs.
            cd.playMode = static_cast<std::uint8_t>(args[0] & 0x3F);
            Answer(0x70, Status(), kReportDelayMs, out);
            return true;
        default:
            return DubbingRequest(op, args, out);
    }
}

void CCdChanger::Text(const Bytes& args, std::vector<Outgoing>& out) {
    // [disc][item][artist][0][s1][s2][chunk]; the answer repeats them and
    // carries 16 bytes of the text.
    if (args.size() < 8 || args[7] == 0) {
        Refuse(0x48, out);
        return;
    }
    const int variant = Variant(args[5], args[6]);
    const int slot = Number(args);
    const Disc* d = slot >= 1 && slot <= Cd().slotCount && Cd().trayOpen != slot &&
                            (Cd().unread & Bit(slot)) == 0
                        ? DiscAt(slot)
                        : nullptr;
    // Variants 0 and 1 both read the first text block, variant 2 the second.
    const bool second = variant == 2;
    if (variant < 0 || d == nullptr || !(second ? d->hasText2 : d->hasText1)) {
        Refuse(0x48, out);
        return;
    }
    const CdText& block = second ? d->text2 : d->text1;
    const int item = args[2];
    std::string text;
    // The artist flag wins over the item number, which is then not checked against the tracks.
    if (args[3] == 0x01) {
        text = block.artist;
    } else if (item == 0) {
        text = block.title;
    } else if (item < d->firstTrack || item > LastTrack(*d)) {
        Refuse(0x48, out);
        // The text block may list fewer tracks than the disc has; such a track is answered with an
        // empty text and not refused.
        return;
    } else if (static_cast<std::size_t>(item - d->firstTrack) < block.tracks.size()) {
        text = block.tracks[static_cast<std::size_t>(item - d->firstTrack)];
    }
    Bytes data(args.begin(), args.begin() + 8);
    // Chunk 1 covers characters 0 to 15, chunk 3 covers 32 to 47. Whatever lies past the end of
    // the text is sent as zeros.
    const std::size_t from = 16 * static_cast<std::size_t>(args[7] - 1);
    for (std::size_t i = 0; i < 16; ++i) {
        data.push_back(from + i < text.size() ? static_cast<std::uint8_t>(text[from + i]) : 0x00);
    }
    Answer(0x48, data, 0, out);
}

void CCdChanger::TrackTime(const Bytes& args, std::vector<Outgoing>& out) {
    // [disc][track] → 0x62 [disc][track][h][m][s]; 0x15 for a track the disc lacks.
    const Disc* d = args.size() >= 3 ? DiscAt(Number(args)) : nullptr;
    if (d == nullptr || (Cd().unread & Bit(d->slot)) != 0) {
        Refuse(0x45, out);
        return;
    }
    const int track = args[2];
    Bytes data{args[0], args[1], args[2]};
    if (track < d->firstTrack || track > LastTrack(*d)) {
        Answer(0x15, data, 0, out);
        return;
    }
    const std::uint32_t s = Length(*d, track);
    // Three 0xFF bytes mark an unknown length; a known 3725 seconds goes out as 1, 2, 5.
    if (s == kUnknownLength) {
        data.insert(data.end(), {0xFF, 0xFF, 0xFF});
    } else {
        data.insert(data.end(),
                    {static_cast<std::uint8_t>(s / 3600), static_cast<std::uint8_t>(s / 60 % 60),
                     static_cast<std::uint8_t>(s % 60)});
    }
    Answer(0x62, data, 0, out);
}

int CCdChanger::NextDisc() {
    const CdChangerState& cd = Cd();
    for (int i = 1; i <= cd.slotCount; ++i) {
        // Wraps past the last slot: from disc 5 of 5, i = 1 gives slot 1. The final i gives the
        // current disc, which is thus returned only when no other can be played.
        const int slot = (cd.disc - 1 + i) % cd.slotCount + 1;
        if (Playable(slot)) {
            return slot;
        }
    }
    return 0;
}

void CCdChanger::GoTo(int disc, int track, Then then, std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    // On the current disc play starts at once. During a change even the same disc takes the path
    // below, which replaces the earlier target and starts the wait afresh.
    if (disc == cd.disc && cd.playState != kChanging) {
        StartAt(track, then, out);
        return;
    }
    // The status during a change names the disc being loaded.
    cd.disc = disc;
    cd.track = 0;
    cd.positionS = 0;
    cd.playState = kChanging;
    m_search = 0;
    m_changeDoneMs = m_now + cd.changeMs;
    m_changeTrack = track;
    m_changeThen = then;
    // Drops a pending tray load, so that FinishChange goes on to the wanted track and does not end
    // stopped.
    m_trayChange = false;
    ReportStatus(out);
}

void CCdChanger::FinishChange(std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    // Cleared before any report, because Busy tests it and the status would otherwise still say
    // busy.
    m_changeDoneMs = kNever;
    // Loading a disc is what reads it; from here on Toc, Text and TrackTime answer for this slot.
    cd.unread = static_cast<std::uint8_t>(cd.unread & ~Bit(cd.disc));
    if (m_trayChange) {
        m_trayChange = false;
        cd.playState = kStopped;
        cd.track = 0;
        if (DiscAt(cd.disc) != nullptr) {
            Report(0x52, DiscBytes(cd.disc), out);
            ReportStatus(out);
            Report(0x54, DiscBytes(cd.disc), out);
        } else {
            ReportStatus(out);
            Report(0x71, Toc(cd.disc), out);
            Report(0x72, DiscList(), out);
        }
        Report(0x21, {}, out);
        return;
    }
    Report(0x52, DiscBytes(cd.disc), out);
    if (m_changeThen == Then::kStop) {
        cd.playState = kStopped;
        ReportStatus(out);
    } else {
        StartAt(m_changeTrack, m_changeThen, out);
    }
}

// The track is not checked against the disc, so callers pass 0 or one in its range. All three
// reports are built from the state set here, so the fields have to be written first.
void CCdChanger::StartAt(int track, Then then, std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    const Disc* d = DiscAt(cd.disc);
    if (d == nullptr) {
        StopHere(out);
        return;
    }
    cd.track = track != 0 ? track : d->firstTrack;
    cd.positionS = 0;
    cd.playState = then == Then::kPlay ? kPlaying : then == Then::kCue ? kPaused : kStopped;
    m_search = 0;
    // The first tick is due a full second after the start; a cued disc gets none.
    m_nextTickMs = cd.playState == kPlaying ? m_now + kTickMs : kNever;
    Report(0x50,
           {DiscBytes(cd.disc)[0], DiscBytes(cd.disc)[1], static_cast<std::uint8_t>(cd.track), 0x01,
            0x00, 0x00},
           out);
    ReportStatus(out);
    Report(0x51, Time(), out);
    if (State().dubbing.running && cd.playState == kPlaying) {
        m_host.Synchro(SynchroEvent::kTrackStarted, out);
    }
}

void CCdChanger::StopHere(std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    cd.playState = kStopped;
    cd.track = 0;
    cd.positionS = 0;
    m_search = 0;
    m_nextTickMs = kNever;
    ReportStatus(out);
    Report(0x01, {}, out);
    // Comes last, so the stop is reported before the deck hears that its program ended.
    EndProgram(out);
}

void CCdChanger::Tick(std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    // Counts from the time the tick was due and not from now, so late calls cause no drift. It
    // precedes the rest because StartAt and StopHere set the tick themselves.
    m_nextTickMs += kTickMs;
    const Disc* d = DiscAt(cd.disc);
    if (d == nullptr) {
        StopHere(out);
        return;
    }
    const DubbingState& dub = State().dubbing;
    if (dub.running && dub.sourceStopsAfterS != 0 &&
        m_now >= m_programStartMs + 1000ull * dub.sourceStopsAfterS) {
        StopHere(out);  // the injected fault: the source gives up mid-run
        return;
    }
    // Searching back stops at second 0 and stays in the track; searching forward can pass the end
    // and so leads to EndOfTrack.
    if (m_search < 0) {
        cd.positionS = cd.positionS > kSearchStepS ? cd.positionS - kSearchStepS : 0;
    } else {
        cd.positionS += m_search > 0 ? kSearchStepS : 1;
    }
    const std::uint32_t length = Length(*d, cd.track);
    if (cd.positionS >= (length == kUnknownLength ? kUnknownPlayS : length)) {
        EndOfTrack(out);
        return;
    }
    Report(0x51, Time(), out);
}

// A running dubbing program decides what follows and ignores the play mode. Otherwise repeat 2
// replays the track, and repeat 1 starts the disc again unless 0x20 is set. Tick has already made
// sure that the disc exists.
void CCdChanger::EndOfTrack(std::vector<Outgoing>& out) {
    if (State().dubbing.running) {
        ProgramTrackEnded(out);
        return;
    }
    CdChangerState& cd = Cd();
    const Disc* d = DiscAt(cd.disc);
    const int repeat = cd.playMode & 0x07;
    if (repeat == 2) {
        StartAt(cd.track, Then::kPlay, out);
    } else if (cd.track < LastTrack(*d)) {
        StartAt(cd.track + 1, Then::kPlay, out);
    } else if (repeat == 1 && (cd.playMode & 0x20) == 0) {
        StartAt(d->firstTrack, Then::kPlay, out);
    } else if ((cd.playMode & 0x20) != 0 && NextDisc() != 0 &&
               (NextDisc() != cd.disc || repeat == 1)) {
        GoTo(NextDisc(), 0, Then::kPlay, out);
    } else {
        StopHere(out);
    }
}

void CCdChanger::Eject(int slot, std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    cd.trayOpen = slot;
    if (slot == cd.disc) {
        // The current disc's tray: play ends and the changer shows it changing.
        cd.playState = kChanging;
        cd.track = 0;
        cd.positionS = 0;
        m_nextTickMs = kNever;
        // Drops a change under way, so it cannot finish while the tray is open. The state stays at
        // changing until CloseTray sets a new deadline.
        m_changeDoneMs = kNever;
        m_search = 0;
        ReportStatus(out);
    }
    if (cd.slotCount == 1) {
        Report(0x53, DiscBytes(slot), out);
    }
    Report(0x03, {}, out);  // the tray opened
    Report(0x20, {}, out);
    EndProgram(out);
}

void CCdChanger::OpenTray(int slot, std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    slot = slot == 0 ? cd.disc : slot;
    if (slot < 1 || slot > cd.slotCount || cd.trayOpen != 0) {
        // No request stands behind this call, so a failure is logged as an event and not refused.
        out.push_back(Event("cd: no tray to open at " + std::to_string(slot)));
        return;
    }
    Eject(slot, out);
}

void CCdChanger::CloseTray(const Disc* disc, std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    const int slot = cd.trayOpen;
    if (slot == 0) {
        out.push_back(Event("cd: no tray is open"));
        return;
    }
    cd.trayOpen = 0;
    // Erasing first keeps at most one disc per slot. It also means that disc must not point into
    // cdDiscs, since it is copied only afterwards.
    std::erase_if(State().cdDiscs, [slot](const Disc& d) { return d.slot == slot; });
    if (disc != nullptr) {
        Disc d = *disc;
        d.slot = slot;
        State().cdDiscs.push_back(std::move(d));
    }
    if (slot == cd.disc) {
        // The changer loads what was put in and reads it.
        m_trayChange = true;
        m_changeDoneMs = m_now + cd.changeMs;
        cd.playState = kChanging;
        ReportStatus(out);
        return;
    }
    // A disc put in another slot is not loaded, so it stays unread until a change goes to it.
    if (disc != nullptr) {
        cd.unread = static_cast<std::uint8_t>(cd.unread | Bit(slot));
    }
    Report(0x72, DiscList(), out);
    Report(0x21, {}, out);
}

void CCdChanger::Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    CdChangerState& cd = Cd();
    // Set before all else, as the deadlines made below count from it.
    m_now = nowMs;
    if (m_startMs == kNever) {
        m_startMs = nowMs;
    }
    // A busy time of kUnknownLength never ends, so the changer then stays busy for good.
    if (!m_settled && cd.busyMs != kUnknownLength && nowMs >= m_startMs + cd.busyMs) {
        m_settled = true;
        if (cd.busyMs > 0) {
            ReportStatus(out);
        }
    }
    if (m_changeDoneMs <= nowMs) {
        FinishChange(out);
    }
    if (cd.playState != kPlaying) {
        m_nextTickMs = kNever;
        return;
    }
    // With a tick due at 5000, a call at 9000 runs five ticks, while one at 15001 runs none and
    // sets the next for 16001.
    if (m_nextTickMs == kNever || nowMs > m_nextTickMs + kMaxCatchUpMs) {
        m_nextTickMs = nowMs + kTickMs;  // set playing from outside, or the clock jumped
    }
    // The state is tested again each time because a tick may stop play or begin a change. A new
    // track sets its tick a second after now, which also ends the loop.
    while (cd.playState == kPlaying && m_nextTickMs <= nowMs) {
        Tick(out);
    }
}

// The earliest pending deadline, or kNever if there is none. It gives m_now when play or start-up
// has no time set yet, so that Advance runs at once and sets it.
std::uint64_t CCdChanger::NextChangeMs() const {
    const CdChangerState& cd = State().cd;
    std::uint64_t next = m_changeDoneMs;
    if (cd.playState == kPlaying) {
        next = std::min(next, m_nextTickMs == kNever ? m_now : m_nextTickMs);
    }
    if (!m_settled && cd.busyMs != kUnknownLength) {
        next = std::min(next, m_startMs == kNever ? m_now : m_startMs + cd.busyMs);
    }
    return next;
}

}  // namespace sim
