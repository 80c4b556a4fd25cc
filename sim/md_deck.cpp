/*
 * Answers requests sent to a simulated MD deck and moves its play position along with time. A
 * request enters at Request, which offers it to the recording, range and level handlers, then to
 * its own switch, to MediaRequest and at last to EditRequest. Replies go into the caller's out
 * list. Deck A and deck B share this code, and their status bytes, discs and settings live in the
 * shared State(), with play state in status[4], disc in status[0..1] and track in status[2].
 * Advance must be called as time passes: it sends delayed status reports, runs pending steps and
 * counts playing seconds, and NextChangeMs tells when it is next needed.
 */
#include "sim/md_deck.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t kCodeEf = 0xEF;
constexpr std::uint8_t kCodePowerOffAck = 0xD8;
// Play-state values are held in status[4]. A 0 there means the deck is off, see ReportOff and
// PowerOn.
constexpr std::uint8_t kStopped = 16;

}  // namespace

// Returns a live reference into the shared state, so a write through it is seen at once by
// Status() and the reports built from it.
MdDeckState& CMdDeck::Deck() {
    return IsA() ? State().mdA : State().mdB;
}

Bytes CMdDeck::Status() {
    return Bytes(Deck().status.begin(), Deck().status.end());
}

// Sends the code once. The result of Answer is what gets latched, so a failed answer leaves efSent
// false and a later call tries again.
void CMdDeck::SendEf(std::uint32_t delayMs, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    if (deck.sendsEf && !deck.efSent) {
        deck.efSent = Answer(kCodeEf, {}, delayMs, out);
    }
}

void CMdDeck::AckPowerOff(std::uint32_t delayMs, std::vector<Outgoing>& out) {
    Answer(kCodePowerOffAck, {0x00}, delayMs, out);
}

// Saves the play state before zeroing it, because Status() must already carry the 0 when the
// report is built. Call it once per power-off: a second call before PowerOn would save the 0
// itself.
void CMdDeck::ReportOff(std::uint32_t delayMs, std::vector<Outgoing>& out) {
    m_savedPlayState = Deck().status[4];
    Deck().status[4] = 0;
    Answer(0x70, Status(), delayMs, out);
}

// Restores what ReportOff saved. A play state that is already non-zero is left alone, so calling
// this on a running deck changes nothing.
void CMdDeck::PowerOn() {
    if (Deck().status[4] == 0) {
        Deck().status[4] = m_savedPlayState;
    }
}

// Returns true once a request is dealt with, which includes refusing it or accepting it silently.
// False means this deck does not know the request, as for the ones below that deck A alone takes.
bool CMdDeck::Request(std::uint8_t, std::uint8_t op, const Bytes& args,
                      std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    // Busy with a disc change or an edit of its own, the deck takes no
    // transport request and no title.
    const bool transport = op == 0x00 || op == 0x01 || op == 0x03 || op == 0x04 || op == 0x07 ||
                           op == 0x08 || op == 0x09 || op == 0x50 || op == 0x98;
    // While a load is ending, requests pass even if the deck is busy. A transport request or 0xD1
    // arriving then is remembered in m_loadOverridden, which stays set through later requests.
    if (m_loadEnding) {
        m_loadOverridden = m_loadOverridden || transport || op == 0xD1;
    } else if (Busy() && transport) {
        Refuse(op, out);
        return true;
    }
    // The first handler to return true ends the request, so these three take precedence over the
    // same op in the switches below.
    if (RecordingRequest(op, args, out) || RangeRequest(op, args, out) ||
        LevelRequest(op, args, out)) {
        return true;
    }
    switch (op) {
        case 0x0F:
            Answer(0x70, Status(), 0, out);
            return true;
        case 0x22:
            Answer(0x61, {deck.info.begin(), deck.info.end()}, 0, out);
            return true;
        case 0x6A:
            if (!IsA()) {
                return false;
            }
            Answer(0x6A, ModelNameBytes(State()), 0, out);
            return true;
        case 0x01:  // stop; stopped again, the deck leaves its track
            // Stop works in two stages. Playing track 5, the first stop sets state 16 and keeps
            // track 5; the second sets track and position to 0. A third finds track 0 and is
            // accepted without a report.
            if (deck.status[4] != kStopped) {
                deck.status[4] = kStopped;
                ReportStatusSoon();
            } else if (deck.status[2] != 0 && !deck.keepsTrackWhenStopped) {
                deck.status[2] = 0;
                deck.positionS = 0;
                ReportStatusSoon();
            }
            return true;
        case 0x2F:
            if (!IsA()) {
                return false;
            }
            m_host.PowerOff(out);
            return true;
        case 0x2E:
            return IsA();
        case 0xCD:  // input selection [a][b]: the recording input in the low nibble
            if (args.size() < 2) {
                Refuse(op, out);
                return true;
            }
            // Merges the new low nibble and keeps the high one: 0x35 with argument 0x12 becomes
            // 0x32.
            deck.status[10] =
                static_cast<std::uint8_t>((deck.status[10] & 0xF0) | (args[0] & 0x0F));
            ReportStatusSoon();
            return true;
        default:
            return MediaRequest(op, args, out);
    }
}

// ---- Discs, play and settings ------------------------------------------------

namespace {

constexpr std::uint8_t kPlaying = 17;
constexpr std::uint8_t kPaused = 18;
constexpr std::uint8_t kRecording = 21;
constexpr std::uint8_t kRecordPause = 22;
// One tick is one second of play, matching positionS, which counts whole seconds.
constexpr std::uint32_t kTickMs = 1000;

// Joins two bytes, high byte first: {0x01, 0x2C} gives 300. It reads both without a check, so
// callers test the size of args first.
int Number(const Bytes& args) {
    return args[0] << 8 | args[1];
}

// Splits seconds into hour, minute and second bytes: 3725 gives 1, 2, 5.
Bytes Hms(std::uint32_t s) {
    return {static_cast<std::uint8_t>(s / 3600), static_cast<std::uint8_t>(s / 60 % 60),
            static_cast<std::uint8_t>(s % 60)};
}

}  // namespace

int CMdDeck::SlotCount() {
    return Deck().info[0] << 8 | Deck().info[1];
}

int CMdDeck::CurrentDisc() {
    return Deck().status[0] << 8 | Deck().status[1];
}

// Gives nullptr for an empty slot and for a number outside 1 to SlotCount(), so callers need no
// range check of their own. The pointer leads into the deck's disc list; do not keep it across a
// call that changes the list, such as TakeOut.
const MdDisc* CMdDeck::DiscAt(int slot) {
    for (const MdDisc& d : Deck().discs) {
        if (d.slot == slot && slot >= 1 && slot <= SlotCount()) {
            return &d;
        }
    }
    return nullptr;
}

Bytes CMdDeck::Toc(int slot) {
    // [disc][loaded][first][last][h][m][s][q8][protection][q10][q11][q12]
    Bytes t{static_cast<std::uint8_t>(slot >> 8), static_cast<std::uint8_t>(slot & 0xFF)};
    // The two disc bytes grow to the fixed 13, and an empty slot is answered with zeros after its
    // number.
    t.resize(13, 0x00);
    const MdDisc* d = DiscAt(slot);
    if (d == nullptr) {
        return t;
    }
    // Hundredths are summed over all tracks before dividing, so fractions are not lost: two tracks
    // of 10.60 s make 2120, shown as 21 s rather than 20.
    std::uint64_t hundredths = 0;
    for (const MdTrack& track : d->tracks) {
        hundredths += track.seconds * 100ULL + track.hundredths;
    }
    const Bytes hms = Hms(static_cast<std::uint32_t>(hundredths / 100));
    t[2] = 0x01;
    t[3] = d->tracks.empty() ? 0 : 1;
    t[4] = static_cast<std::uint8_t>(d->tracks.size());
    std::copy(hms.begin(), hms.end(), t.begin() + 5);
    t[8] = d->tocByte8;
    t[9] = d->protection;
    return t;
}

// Byte 0 counts the loaded discs and byte 1 has a bit per slot, slot 1 lowest. Discs in slots 1
// and 3 give 2 and 0x05. One byte holds eight bits, so slots above 8 are neither counted nor
// flagged.
Bytes CMdDeck::DiscList() {
    Bytes list(11, 0x00);
    for (int slot = 1; slot <= SlotCount() && slot <= 8; ++slot) {
        if (DiscAt(slot) != nullptr) {
            ++list[0];
            list[1] = static_cast<std::uint8_t>(list[1] | 1u << (slot - 1));
        }
    }
    return list;
}

Bytes CMdDeck::Time() {
    MdDeckState& deck = Deck();
    const MdDisc* d = DiscAt(CurrentDisc());
    const int track = deck.status[2];
    if (d == nullptr || track < 1 || track > static_cast<int>(d->tracks.size())) {
        // With no valid current track the three time bytes are 0xFF, which keeps the answer four
        // bytes long.
        return {deck.timeMode, 0xFF, 0xFF, 0xFF};
    }
    const std::uint32_t length = d->tracks[static_cast<std::size_t>(track - 1)].seconds;
    // Mode 1 shows the time left, other modes the time played. At 65 s of a 200 s track, mode 1
    // gives 135 s, sent as 0, 2, 15. The values are unsigned, so a position past the end is held
    // at 0 instead of wrapping round.
    const std::uint32_t shown = deck.timeMode == 1
                                    ? (length > deck.positionS ? length - deck.positionS : 0)
                                    : deck.positionS;
    Bytes t{deck.timeMode};
    const Bytes hms = Hms(shown);
    t.insert(t.end(), hms.begin(), hms.end());
    return t;
}

void CMdDeck::Report(std::uint8_t code, const Bytes& data, std::vector<Outgoing>& out) {
    Answer(code, data, 0, out);
}

// The caller checks that the track exists. The position returns to 0 and the next tick is set a
// full second after m_now, or to kNever when the new state is not playing. The disc and track go
// out first, then the status.
void CMdDeck::GoToTrack(int track, std::uint8_t state, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    deck.status[2] = static_cast<std::uint8_t>(track);
    deck.status[4] = state;
    deck.positionS = 0;
    m_nextTickMs = state == kPlaying ? m_now + kTickMs : kNever;
    Report(0x50, {deck.status[0], deck.status[1], deck.status[2]}, out);
    Report(0x70, Status(), out);
}

bool CMdDeck::MediaRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    // These three are taken before the switch runs, so the cases below test the state as it was
    // when the request arrived, even after writing status[4].
    const MdDisc* current = DiscAt(CurrentDisc());
    const int tracks = current != nullptr ? static_cast<int>(current->tracks.size()) : 0;
    const std::uint8_t state = deck.status[4];
    switch (op) {
        case 0x72:
            Answer(0x72, DiscList(), 0, out);
            return true;
        case 0x0E:  // TOC [disc]
            if (args.size() < 2 || Number(args) < 1 || Number(args) > SlotCount()) {
                Refuse(op, out);
            } else {
                Answer(0x71, Toc(Number(args)), 0, out);
            }
            return true;
        case 0x54: {  // time left to record [disc]
            const MdDisc* d = args.size() >= 2 ? DiscAt(Number(args)) : nullptr;
            if (d == nullptr) {
                Refuse(op, out);
                return true;
            }
            Bytes data{args[0], args[1]};
            const Bytes hms = Hms(d->recordableS);
            data.insert(data.end(), hms.begin(), hms.end());
            Answer(0x54, data, 0, out);
            return true;
        }
        case 0x28:  // time mode, answered with the time in it
            if (args.empty()) {
                Refuse(op, out);
                return true;
            }
            deck.timeMode = args[0];
            Answer(0x51, Time(), 0, out);
            return true;
        case 0x48: {  // title [disc][item][B][chunk]: 16 bytes after the five echoed
            const MdDisc* d = args.size() >= 5 ? DiscAt(Number(args)) : nullptr;
            const int item = args.size() >= 5 ? args[2] : 0;
            // With fewer than five arguments d is null, so this test ends before args[4] is read.
            // Item 0 is the disc's own title and tracks count from 1.
            if (d == nullptr || args[4] == 0 || item > static_cast<int>(d->tracks.size())) {
                Refuse(op, out);
                return true;
            }
            const bool b = args[3] != 0;
            const std::string& text =
                item == 0 ? (b ? d->titleB : d->titleA)
                          : (b ? d->tracks[static_cast<std::size_t>(item - 1)].titleB
                               : d->tracks[static_cast<std::size_t>(item - 1)].titleA);
            Bytes data(args.begin(), args.begin() + 5);
            // Chunks count from 1. For a title of 20 characters, chunk 2 starts at 16 and holds
            // four characters and twelve zeros; a chunk past the end is all zeros.
            const std::size_t from = 16 * static_cast<std::size_t>(args[4] - 1);
            for (std::size_t i = 0; i < 16; ++i) {
                data.push_back(from + i < text.size() ? static_cast<std::uint8_t>(text[from + i])
                                                      : 0x00);
            }
            Answer(0x48, data, 0, out);
            return true;
        }
        case 0x97: {  // title space [disc][track][kind] → [disc][track][kind][space]
            const MdDisc* d = args.size() >= 4 ? DiscAt(Number(args)) : nullptr;
            if (d == nullptr) {
                Refuse(op, out);
                return true;
            }
            // The space is stored per disc, so track and kind are merely echoed and no range check
            // is made on them.
            Answer(
                0x97,
                {args[0], args[1], args[2], args[3], static_cast<std::uint8_t>(d->titleSpace >> 8),
                 static_cast<std::uint8_t>(d->titleSpace & 0xFF)},
                0, out);
            return true;
        }
        case 0x98:  // title write [disc][track][kind][chunk][16 bytes]
            WriteTitle(args, out);
            return true;
        case 0x45: {  // track time [disc][track] → [disc][track][h][m][s][mode]
            const MdDisc* d = args.size() >= 3 ? DiscAt(Number(args)) : nullptr;
            const int track = args.size() >= 3 ? args[2] : 0;
            if (d == nullptr || track < 1 || track > static_cast<int>(d->tracks.size())) {
                Refuse(op, out);
                return true;
            }
            const MdTrack& t = d->tracks[static_cast<std::size_t>(track - 1)];
            Bytes data{args[0], args[1], args[2]};
            const Bytes hms = t.timeUnknown ? Bytes{255, 255, 255} : Hms(t.seconds);
            data.insert(data.end(), hms.begin(), hms.end());
            data.push_back(t.mode);
            Answer(0x45, data, 0, out);
            return true;
        }
        case 0x25:  // the program announces and withdraws itself
        case 0x26:
        case 0x0B:  // fader
        case 0xC2:
        case 0xE4:
        case 0xC8:
            // Accepted with no answer and no change of state.
            return true;
        case 0x3E:
            if (args.empty()) {
                Refuse(op, out);
                return true;
            }
            deck.editMode = args[0];
            return true;
        case 0x74:  // fade time: [0][which][0] reads, [1][which][value] sets
            if (args.size() < 3 || (args[1] != 1 && args[1] != 2)) {
                Refuse(op, out);
                return true;
            }
            if (args[0] == 0x01) {
                (args[1] == 1 ? deck.fadeIn : deck.fadeOut) = args[2];
            }
            // Answers with the value now in force, so reading and setting give the same form of
            // reply.
            Answer(0x74, {args[1], args[1] == 1 ? deck.fadeIn : deck.fadeOut}, 0, out);
            return true;
        case 0x57:  // record level: [0][0] reads, [1][value] sets
            if (args.size() < 2) {
                Refuse(op, out);
                return true;
            }
            if (args[0] == 0x01) {
                deck.level = args[1];
            }
            Answer(0x57, {deck.level}, 0, out);
            return true;
        case 0xA0:  // record options and mode [options][mode]
            if (args.size() < 2 || args[1] > 3) {
                Refuse(op, out);
                return true;
            }
            // A recording or a record pause keeps its options and mode.
            if ((deck.status[4] == kStateRecording || deck.status[4] == kStateRecordPause) &&
                (deck.status[8] != args[0] || deck.status[9] != args[1])) {
                // A difference alone is refused. Repeating the values already in force passes and
                // gets the usual status answer.
                Refuse(op, out);
                return true;
            }
            deck.status[8] = args[0];
            deck.status[9] = args[1];
            Answer(0x70, Status(), 0, out);
            return true;
        case 0xA1:  // play-mode byte
            if (args.empty()) {
                Refuse(op, out);
                return true;
            }
            deck.status[7] = args[0];
            ReportStatusSoon();
            return true;
        case 0x00:  // play
            // Play needs a disc with tracks. From pause it resumes at the kept position; already
            // playing or recording, it is accepted without effect. A deck stopped at track 4
            // starts track 4 from its beginning, and one at track 0 starts track 1.
            if (tracks == 0) {
                Refuse(op, out);
            } else if (state == kPaused) {
                deck.status[4] = kPlaying;
                m_nextTickMs = m_now + kTickMs;
                Report(0x70, Status(), out);
            } else if (state != kPlaying && state != kRecording) {
                GoToTrack(deck.status[2] != 0 ? deck.status[2] : 1, kPlaying, out);
            }
            return true;
        case 0x03:  // pause toggles; stopped, it stands at the first track
            if (state == kPlaying || state == kPaused) {
                deck.status[4] = state == kPlaying ? kPaused : kPlaying;
                // Resuming starts a fresh second, since the part of a second played before the
                // pause is not kept.
                m_nextTickMs = deck.status[4] == kPlaying ? m_now + kTickMs : kNever;
                Report(0x70, Status(), out);
            } else if (state == kRecording || state == kRecordPause) {
                deck.status[4] = state == kRecording ? kRecordPause : kRecording;
                Report(0x70, Status(), out);
            } else if (tracks > 0) {
                GoToTrack(1, kPaused, out);
            } else {
                Refuse(op, out);
            }
            return true;
        case 0x08:
        case 0x09:
            if ((state == kPlaying || state == kPaused) && tracks > 0) {
                const int track = deck.status[2];
                // The target is held within the disc: at track 12 of 12, 0x08 starts track 12
                // again, and at track 1, 0x09 starts track 1 again. The old state is passed on, so
                // a paused deck stays paused.
                const int next = op == 0x08 ? std::min(track + 1, tracks) : std::max(track - 1, 1);
                GoToTrack(next, state, out);
            }
            return true;
        case 0x12:
        case 0x13:
        case 0x1F:
            return true;
        case 0x50: {  // play or cue [disc][track][cue]
            if (args.size() < 4) {
                Refuse(op, out);
                return true;
            }
            // Disc 0 means the current disc, and track 0 means the first track.
            const int disc = Number(args) == 0 ? CurrentDisc() : Number(args);
            const MdDisc* d = DiscAt(disc);
            const int track = args[2] == 0 ? 1 : args[2];
            // A disc counts as blank here just when the request names no track. Asking for track 1
            // of an empty disc is refused further down.
            const bool blank = d != nullptr && args[2] == 0 && d->tracks.empty();
            // Another disc of a changer is read as a change at the deck is:
            // a blank one to stand stopped at it.
            if (d != nullptr && disc != CurrentDisc() && SlotCount() > 1 && deck.loadReports &&
                (blank || track <= static_cast<int>(d->tracks.size()))) {
                const MdAfterChange then = blank             ? MdAfterChange::kStop
                                           : args[3] == 0x01 ? MdAfterChange::kCue
                                                             : MdAfterChange::kPlay;
                // The disc, what to do after the change and the track are handed over together,
                // and this case leaves the status bytes untouched.
                if (!LoadRequested(disc, then, track, out)) {
                    Refuse(op, out);
                }
                return true;
            }
            if (blank && state != kRecording && state != kRecordPause) {
                // A blank disc is only loaded: the deck stands stopped at it.
                deck.status[0] = static_cast<std::uint8_t>(disc >> 8);
                deck.status[1] = static_cast<std::uint8_t>(disc & 0xFF);
                deck.status[2] = 0;
                deck.status[4] = kStopped;
                m_nextTickMs = kNever;
                Report(0x70, Status(), out);
                return true;
            }
            if (d == nullptr || track > static_cast<int>(d->tracks.size())) {
                Refuse(op, out);
                return true;
            }
            // The disc bytes are set before GoToTrack, which reports them along with the track.
            deck.status[0] = static_cast<std::uint8_t>(disc >> 8);
            deck.status[1] = static_cast<std::uint8_t>(disc & 0xFF);
            GoToTrack(track, args[3] == 0x01 ? kPaused : kPlaying, out);
            return true;
        }
        case 0x07:  // record standby; a protected disc is not recorded on
            // Either bit 0 or bit 2 of the protection byte refuses recording: 0x04 is refused,
            // 0x02 is not. WriteTitle applies the same mask.
            if (current == nullptr || (current->protection & 0x05) != 0) {
                Refuse(op, out);
                return true;
            }
            deck.status[4] = kRecordPause;
            m_nextTickMs = kNever;
            Report(0x70, Status(), out);
            return true;
        case 0x04: {  // eject [disc][0]
            // Missing arguments or disc 0 mean the current disc.
            const int disc = args.size() >= 2 && Number(args) != 0 ? Number(args) : CurrentDisc();
            if (!Eject(disc, out)) {
                Refuse(op, out);
            }
            return true;
        }
        default:
            return EditRequest(op, args, out);
    }
}

// Returns false with nothing changed while recording or in record pause, or if the slot is empty.
// Otherwise the deck ends stopped at track 0, whichever slot was emptied.
bool CMdDeck::Eject(int slot, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    const std::uint8_t state = deck.status[4];
    if (state == kRecording || state == kRecordPause || DiscAt(slot) == nullptr) {
        return false;
    }
    // The disc must leave the list before the reports, so that DiscList() no longer shows its slot
    // as loaded.
    TakeOut(slot);
    deck.status[2] = 0;
    deck.status[4] = kStopped;
    m_nextTickMs = kNever;
    Report(0x70, Status(), out);
    Report(0x72, DiscList(), out);
    return true;
}

void CMdDeck::TakeOut(int slot) {
    MdDeckState& deck = Deck();
    const auto in = std::find_if(deck.discs.begin(), deck.discs.end(),
                                 [slot](const MdDisc& m) { return m.slot == slot; });
    if (in == deck.discs.end()) {
        return;
    }
    // An earlier disc taken from the same slot is dropped first, so this function keeps one
    // removed disc per slot. The copy is made before the erase, which invalidates the iterator.
    std::erase_if(deck.takenOut, [slot](const MdDisc& m) { return m.slot == slot; });
    deck.takenOut.push_back(*in);
    deck.discs.erase(in);
}

// Collects a title in m_title over several requests and stores it when a zero byte arrives. Chunk
// 1 clears the buffer, which serves all titles, so the chunks of a title must come in order
// without another title between them. Until the zero byte the old title stays in place.
void CMdDeck::WriteTitle(const Bytes& args, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    const std::uint8_t state = deck.status[4];
    if ((state == kRecording || state == kRecordPause) && !TitlesWritable()) {
        Answer(kCodeNoFunction, {0x98}, 0, out);  // busy recording
        return;
    }
    // Searches the list directly because DiscAt gives a const disc. A request shorter than 21
    // bytes, five of header and sixteen of text, leaves d null and is refused before the other
    // arguments are read.
    MdDisc* d = nullptr;
    for (MdDisc& m : deck.discs) {
        if (args.size() >= 21 && m.slot == Number(args)) {
            d = &m;
        }
    }
    const int track = args.size() >= 21 ? args[2] : 0;
    // Kind 0 writes titleA and kind 2 titleB; other kinds are refused, although reading with 0x48
    // takes a non-zero value as titleB.
    if (d == nullptr || (d->protection & 0x05) != 0 || args[4] == 0 ||
        track > static_cast<int>(d->tracks.size()) || (args[3] != 0 && args[3] != 2)) {
        Refuse(0x98, out);
        return;
    }
    if (args[4] == 1) {
        m_title.clear();
    }
    bool ended = false;
    for (std::size_t i = 5; i < 21 && !ended; ++i) {
        if (args[i] == 0) {
            ended = true;
        } else {
            m_title.push_back(static_cast<char>(args[i]));
        }
    }
    // A 20-character title fills chunk 1 without ending, then ends at the fifth text byte of chunk
    // 2. One of exactly 16 characters needs a further chunk that starts with 0.
    if (ended) {
        std::string& title =
            track == 0 ? (args[3] == 0 ? d->titleA : d->titleB)
                       : (args[3] == 0 ? d->tracks[track - 1].titleA : d->tracks[track - 1].titleB);
        title = m_title;
    }
    Answer(0x98, {args[0], args[1], args[2], args[3], args[4]}, 0, out);
}

// Queues a due time and not the status itself. The delay is constant, so times are appended in
// order as long as the host clock does not go back, and Advance relies on the front being the
// earliest. Two calls give two reports.
void CMdDeck::ReportStatusSoon() {
    m_statusDueMs.push_back(m_host.Now() + kReportDelayMs);
}

void CMdDeck::Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    // Set before anything else, because GoToTrack times its next tick from m_now.
    m_now = nowMs;
    MdDeckState& deck = Deck();
    // Each report carries the state at the moment the deck sends it.
    while (!m_statusDueMs.empty() && m_statusDueMs.front() <= nowMs) {
        m_statusDueMs.erase(m_statusDueMs.begin());
        Answer(0x70, Status(), 0, out);
    }
    // These run before the play check, so a play state they change already counts for the ticks of
    // this same call.
    RunSteps(nowMs, out);
    AdvanceRecording(nowMs, out);
    AdvanceRange(nowMs, out);
    MarkRecordedTrack(out);
    if (deck.status[4] != kPlaying) {
        m_nextTickMs = kNever;
        return;
    }
    // Starts the clock if no tick is set, and restarts it after a gap of over ten seconds instead
    // of catching up. With a tick due at 5000, a call at 15000 still works through the missed
    // seconds, while one at 15001 sets the next tick to 16001.
    if (m_nextTickMs == kNever || nowMs > m_nextTickMs + 10 * kTickMs) {
        m_nextTickMs = nowMs + kTickMs;
    }
    // The play state is tested again each round, since the end of the last track stops the deck in
    // mid-loop.
    while (deck.status[4] == kPlaying && m_nextTickMs <= nowMs) {
        // Counting from the due time instead of nowMs keeps late calls from slowing play. A track
        // change then replaces this with a second after m_now.
        m_nextTickMs += kTickMs;
        const MdDisc* d = DiscAt(CurrentDisc());
        const int track = deck.status[2];
        // The disc or track may be gone since the last tick, for instance through TakeOut, and the
        // deck then stops.
        if (d == nullptr || track < 1 || track > static_cast<int>(d->tracks.size())) {
            deck.status[4] = kStopped;
            Report(0x70, Status(), out);
            break;
        }
        // A track of 3 s reports its time at 1 and 2; the third tick moves to the next track, or
        // past the last one stops the deck at track 0.
        if (++deck.positionS < d->tracks[static_cast<std::size_t>(track - 1)].seconds) {
            Report(0x51, Time(), out);
        } else if (track < static_cast<int>(d->tracks.size())) {
            GoToTrack(track + 1, kPlaying, out);
        } else {
            deck.status[2] = 0;
            deck.status[4] = kStopped;
            deck.positionS = 0;
            Report(0x70, Status(), out);
        }
    }
}

// Gives the earliest time at which Advance has work, or kNever if none is pending. Deck() is not
// const, so the deck's state is picked here by address.
std::uint64_t CMdDeck::NextChangeMs() const {
    const MdDeckState& deck = Address() == kAddressA ? State().mdA : State().mdB;
    const std::uint64_t status =
        std::min({m_statusDueMs.empty() ? kNever : m_statusDueMs.front(), RecordingChangeMs(),
                  m_steps.empty() ? kNever : m_steps.front().dueMs, RangeChangeMs()});
    if (deck.status[4] != kPlaying) {
        return status;
    }
    // Playing without a tick set, it returns m_now, so that Advance is due at once and can start
    // the clock.
    return std::min(status, m_nextTickMs == kNever ? m_now : m_nextTickMs);
}

}  // namespace sim
