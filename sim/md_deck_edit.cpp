// The MD deck's edits of its disc: rehearsals with their points, the
// confirmed divide, combine, move, erase (by track, all, by map) and A-B
// erase, and the one undo level; the S.F Edits and the divide point are in
// md_deck_range.cpp. After each confirmed edit the deck reports its new TOC;
// an edit that takes the disc titles away reports it with 0xC7 before its
// answer.
#include <algorithm>

#include "sim/md_deck.h"

namespace sim {

namespace {

// These repeat private play states of CMdDeck, because the free constants here are compared with
// and written to status[4]; keep both sets the same.
constexpr std::uint8_t kRecording = 21;
constexpr std::uint8_t kRecordPause = 22;
constexpr std::uint8_t kStopped = 16;

// Sound groups: a cluster holds 176, two sectors 11; one lasts 11.61 ms.
constexpr std::uint32_t kGroupsPerCluster = 176;
// One sector is 5.5 groups, so positions are counted in sector pairs to stay whole.
constexpr std::uint32_t kGroupsPerSectorPair = 11;
constexpr std::uint32_t kGroupUnits = 1161;  // units of 10 µs
constexpr std::uint32_t kUnitsPerSecond = 100000;

}  // namespace

// Rounds up, since rounding down would read back a second short: 10 s is 861.3 groups, 861 groups
// give 9 s in SecondsOf() and 862 give 10. The product is 64 bits wide because seconds * 100000
// leaves 32 bits above 42949 s.
std::uint32_t GroupsOf(std::uint32_t seconds) {
    return static_cast<std::uint32_t>((std::uint64_t{seconds} * kUnitsPerSecond + kGroupUnits - 1) /
                                      kGroupUnits);
}

std::uint32_t SecondsOf(std::uint32_t groups) {
    return static_cast<std::uint32_t>(std::uint64_t{groups} * kGroupUnits / kUnitsPerSecond);
}

// Adds up in half groups, so that a sector's 5.5 groups become 11, and halves at the end. Cluster
// 4, sector 28, group 4 gives (1408 + 308 + 8) / 2 = 862. An odd sector can leave a half group,
// which is dropped: sector 1 alone gives 5.
std::uint32_t GroupsAt(int cluster, int sector, int group) {
    return static_cast<std::uint32_t>(cluster * 352 + sector * 11 + group * 2) / 2;
}

// The inverse of GroupsAt(), with even sectors 0 to 30 and groups 0 to 10. For 862 groups the
// cluster is 4 with 158 left over, which is 14 pairs (sector 28) and group 4.
Bytes PositionBytes(std::uint32_t groups) {
    const std::uint32_t cluster = groups / kGroupsPerCluster;
    const std::uint32_t rest = groups % kGroupsPerCluster;
    return {static_cast<std::uint8_t>(cluster >> 8), static_cast<std::uint8_t>(cluster & 0xFF),
            static_cast<std::uint8_t>(rest / kGroupsPerSectorPair * 2),
            static_cast<std::uint8_t>(rest % kGroupsPerSectorPair)};
}

// Returns a pointer into the deck's disc list, so it holds only until discs are added or removed.
// Either of the protection bits 0x01 and 0x04 bars the edit, as does a current slot outside the
// deck's range.
MdDisc* CMdDeck::EditableDisc() {
    const std::uint8_t state = Deck().status[4];
    if (state == kRecording || state == kRecordPause) {
        return nullptr;
    }
    for (MdDisc& d : Deck().discs) {
        if (d.slot == CurrentDisc() && d.slot >= 1 && d.slot <= SlotCount()) {
            return (d.protection & 0x05) == 0 ? &d : nullptr;
        }
    }
    return nullptr;
}

// Expects the disc already changed and `before` as the untouched copy. It compares the two to find
// disc titles that went: bit 0x01 for title A, 0x02 for title B, so erasing a disc that had both
// reports 3. Every call replaces the undo level and ends the rehearsal, even where the tracks came
// out the same.
void CMdDeck::EditDone(MdDisc& disc, MdDisc before, int current, const Bytes& answer,
                       std::uint8_t code, std::vector<Outgoing>& out) {
    MdEditState& e = m_edit;
    e.rehearsal = MdEditState::Rehearsal::kNone;
    e.pointAFixed = false;
    std::uint8_t titleBits = 0;
    if (!before.titleA.empty() && disc.titleA.empty()) {
        titleBits |= 0x01;
    }
    if (!before.titleB.empty() && disc.titleB.empty()) {
        titleBits |= 0x02;
    }
    e.undo = std::move(before);
    // Must be read before status[2] gets the new number below, or undo would put the deck on the
    // wrong track.
    e.undoTrack = Deck().status[2];
    if (titleBits != 0) {
        Answer(0xC7, {titleBits}, 0, out);
    }
    // The deck stays with the sound it stood on, under its new number.
    MdDeckState& deck = Deck();
    const int count = static_cast<int>(disc.tracks.size());
    // The clamp covers an erased last track: standing on track 5 of 5 when it goes, the caller
    // still passes 5 and the deck lands on 4. An empty disc gives track 0.
    deck.status[2] = static_cast<std::uint8_t>(std::clamp(current, 0, count));
    if (count == 0) {
        deck.status[4] = kStopped;
        deck.positionS = 0;
    }
    Answer(code, answer, 0, out);
    if (deck.editTocReport) {
        Answer(0x71, Toc(disc.slot), kReportDelayMs, out);
    }
}

// Works in two passes: the first sorts out foreign requests and the two that need no editable
// disc, the second does the edits. In the second, a break means the request does not fit the
// present state and ends in the Refuse() at the bottom; a refused request still returns true,
// because it was recognised.
bool CMdDeck::EditRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out) {
    MdEditState& e = m_edit;
    switch (op) {
        case 0x32:  // rehearsal: [0][0][0] divide at the play position, [3][a][b] combine
        case 0x33:  // confirmation: [0] divide, [1][track] erase, [2][from][to] move, [3][a][b]
        case 0x35:  // undo of the last confirmed edit
        case 0x37:  // point A or B [point] at the play position
        case 0x39:  // confirm point [point]: A is fixed, B erases from A
        case 0xCF:  // erase by map [first][part][16 bytes][last]
            break;
        case 0x34:  // the rehearsal is abandoned
            e.rehearsal = MdEditState::Rehearsal::kNone;
            e.pointAFixed = false;
            return true;
        case 0x38:  // A-B point [point][cluster hi][lo][sector][group]
            MoveAbPoint(args, out);
            return true;
        default:
            return false;
    }
    MdDisc* disc = EditableDisc();
    if (disc == nullptr) {
        Refuse(op, out);
        return true;
    }
    MdDisc& d = *disc;
    MdDeckState& deck = Deck();
    const int count = static_cast<int>(d.tracks.size());
    const int current = deck.status[2];
    const auto isTrack = [count](int t) { return t >= 1 && t <= count; };
    // Does not check its index, so isTrack() must have accepted the number first. It reads the
    // disc as it is at the call, so a length needed for an edit has to be taken before the tracks
    // change.
    const auto length = [&d](int t) { return d.tracks[static_cast<std::size_t>(t - 1)].seconds; };
    switch (op) {
        case 0x32:
            if (args.size() >= 3 && args[0] == 0 && isTrack(current)) {
                e.rehearsal = MdEditState::Rehearsal::kDivide;
                e.track = current;
                // The play position is in whole seconds, so the point starts on a second boundary.
                e.divideAt = GroupsOf(deck.positionS);
                Answer(0x32, args, 0, out);
                const Bytes point = PositionBytes(e.divideAt);
                Answer(0x46, point, 0, out);
                return true;
            }
            // Only two different tracks of the same recording mode can be joined.
            if (args.size() >= 3 && args[0] == 3 && isTrack(args[1]) && isTrack(args[2]) &&
                args[1] != args[2] && d.tracks[args[1] - 1u].mode == d.tracks[args[2] - 1u].mode) {
                e.rehearsal = MdEditState::Rehearsal::kCombine;
                e.combineA = args[1];
                e.combineB = args[2];
                Answer(0x32, args, 0, out);
                return true;
            }
            break;
        case 0x33: {
            if (args.size() < 3) {
                break;
            }
            // Copied before any branch touches the disc; EditDone() needs it for the undo level
            // and the title check.
            MdDisc before = d;
            if (args[0] == 0 && e.rehearsal == MdEditState::Rehearsal::kDivide) {
                const std::uint32_t at = SecondsOf(e.divideAt);
                // The track number dates from the rehearsal, so it is checked again against the
                // disc as it is now.
                if (!isTrack(e.track) || at > length(e.track)) {
                    break;  // beyond the track: no such point
                }
                int follow = current;
                // A 200 s track divided at 60 s becomes 60 s and 140 s. The second part goes in
                // right behind the first without titles, and a deck standing on a later track
                // moves up by one number.
                if (at > 0 && at < length(e.track)) {
                    follow = current > e.track ? current + 1 : current;
                    MdTrack second = d.tracks[static_cast<std::size_t>(e.track - 1)];
                    second.seconds = length(e.track) - at;
                    second.titleA.clear();
                    second.titleB.clear();
                    d.tracks[static_cast<std::size_t>(e.track - 1)].seconds = at;
                    d.tracks.insert(d.tracks.begin() + e.track, second);
                }
                // A point at a track's edge divides nothing, and says so by
                // nothing but the TOC.
                EditDone(d, std::move(before), follow, args, 0x33, out);
                return true;
            }
            if (args[0] == 1 && (args[1] == 0 || isTrack(args[1]))) {
                int follow = 0;
                // Track 0 stands for the whole disc, the only erase here that takes the disc
                // titles too. For a single track, a deck standing on it keeps the number and so
                // stands on the track that moves up.
                if (args[1] == 0) {
                    d.tracks.clear();
                    d.titleA.clear();
                    d.titleB.clear();
                } else {
                    d.tracks.erase(d.tracks.begin() + (args[1] - 1));
                    follow = current > args[1] ? current - 1 : current;
                }
                EditDone(d, std::move(before), follow, args, 0x33, out);
                return true;
            }
            if (args[0] == 2 && isTrack(args[1]) && isTrack(args[2])) {
                const MdTrack moved = d.tracks[args[1] - 1u];
                d.tracks.erase(d.tracks.begin() + (args[1] - 1));
                // The target number counts after the removal: moving 2 to 4 in A B C D gives A C D
                // B. The tracks between the two places shift by one towards the gap, so a deck on
                // track 3 then stands on 2.
                d.tracks.insert(d.tracks.begin() + (args[2] - 1), moved);
                const int from = args[1];
                const int to = args[2];
                int follow = current;
                if (current == from) {
                    follow = to;
                } else if (from < current && current <= to) {
                    follow = current - 1;
                } else if (to <= current && current < from) {
                    follow = current + 1;
                }
                EditDone(d, std::move(before), follow, args, 0x33, out);
                return true;
            }
            // Only the pair that was rehearsed, in the same order, can be confirmed.
            if (args[0] == 3 && e.rehearsal == MdEditState::Rehearsal::kCombine &&
                args[1] == e.combineA && args[2] == e.combineB) {
                const int a = args[1];
                const int b = args[2];
                d.tracks[a - 1u].seconds += length(b);
                d.tracks.erase(d.tracks.begin() + (b - 1));
                // The sound stays at A's place, whose number drops by one if B stood before it.
                // Joining 1 onto 3 erases track 1, and the result is track 2, which is a - 1.
                const int follow = current == b  ? (a < b ? a : a - 1)
                                   : current > b ? current - 1
                                                 : current;
                EditDone(d, std::move(before), follow, args, 0x33, out);
                return true;
            }
            break;
        }
        case 0xCF: {
            // Three single bytes and 16 of map make 19; part 0 fills tracks 1-128 and part 1
            // tracks 129-256.
            if (args.size() < 19 || args[1] > 1) {
                break;
            }
            std::copy_n(args.begin() + 2, 16, e.eraseMap.begin() + args[1] * 16);
            if (args[18] == 0) {
                Answer(0x33, {args[0], args[1]}, 0, out);  // the other half follows
                return true;
            }
            std::vector<int> marked;
            for (int t = 1; t <= 256; ++t) {
                if ((e.eraseMap[static_cast<std::size_t>(t - 1) / 8] >> ((t - 1) % 8)) & 1) {
                    marked.push_back(t);
                }
            }
            // Cleared before the checks, so that a refused map leaves no marks for the next one.
            e.eraseMap.fill(0);
            // One mark beyond the last track refuses the whole map.
            if (marked.empty() || !std::all_of(marked.begin(), marked.end(), isTrack)) {
                break;
            }
            MdDisc before = d;
            // From the highest down, so that the numbers still to be erased stay valid.
            for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
                d.tracks.erase(d.tracks.begin() + (*it - 1));
            }
            // Each erased track before the current one lowers its number: on track 5 with 2 and 4
            // erased, the deck ends on 3.
            const auto below = std::count_if(marked.begin(), marked.end(),
                                             [current](int t) { return t < current; });
            EditDone(d, std::move(before), current - static_cast<int>(below), {args[0], args[1]},
                     0x33, out);
            return true;
        }
        case 0x35:
            if (!e.undo) {
                break;
            }
            d = std::move(*e.undo);
            // There is one level and no redo, so a second undo is refused until another edit is
            // confirmed.
            e.undo.reset();
            deck.status[2] = static_cast<std::uint8_t>(e.undoTrack);
            e.rehearsal = MdEditState::Rehearsal::kNone;
            Answer(0x33, {}, 0, out);
            Answer(0x71, Toc(d.slot), kReportDelayMs, out);
            return true;
        case 0x37:
            // Point B is taken only once A is fixed; setting A again starts the rehearsal over and
            // releases it.
            if (args.empty() || args[0] > 1 || !isTrack(current) ||
                (args[0] == 1 &&
                 !(e.rehearsal == MdEditState::Rehearsal::kAbPoints && e.pointAFixed))) {
                break;
            }
            if (args[0] == 0) {
                e.rehearsal = MdEditState::Rehearsal::kAbPoints;
                e.track = current;
                e.pointAFixed = false;
                e.pointA = GroupsOf(deck.positionS);
            } else {
                e.pointB = std::max(e.pointA, GroupsOf(deck.positionS));
            }
            {
                Bytes info{args[0]};
                const Bytes at = PositionBytes(args[0] == 0 ? e.pointA : e.pointB);
                info.insert(info.end(), at.begin(), at.end());
                Answer(0x38, info, 0, out);
            }
            return true;
        case 0x39: {
            if (args.empty() || e.rehearsal != MdEditState::Rehearsal::kAbPoints ||
                !isTrack(e.track)) {
                break;
            }
            if (args[0] == 0) {
                e.pointAFixed = true;
                Answer(0x33, args, 0, out);
                PlayOnFromA();
                return true;
            }
            const std::uint32_t a = SecondsOf(e.pointA);
            // B may lie past the end after rounding, so it is cut to the track's length; an empty
            // or reversed range is refused below.
            const std::uint32_t b = std::min(SecondsOf(e.pointB), length(e.track));
            if (args[0] != 1 || !e.pointAFixed || b <= a) {
                break;
            }
            MdDisc before = d;
            int follow = current;
            // A range covering the whole track removes the track. Otherwise it only gets shorter:
            // A at 20 s and B at 50 s leave 170 s of 200 s.
            if (a == 0 && b == length(e.track)) {
                d.tracks.erase(d.tracks.begin() + (e.track - 1));
                follow = current > e.track ? current - 1 : current;
            } else {
                d.tracks[static_cast<std::size_t>(e.track - 1)].seconds -= b - a;
            }
            EditDone(d, std::move(before), follow, args, 0x33, out);
            return true;
        }
        default:
            break;
    }
    Refuse(op, out);
    return true;
}

// A request that does not fit is dropped without a refusal. A itself is not held back by B; if it
// is moved past B, confirming B is refused.
void CMdDeck::MoveAbPoint(const Bytes& args, std::vector<Outgoing>& out) {
    MdEditState& e = m_edit;
    const MdDisc* d = DiscAt(CurrentDisc());
    if (args.size() < 5 || args[0] > 1 || e.rehearsal != MdEditState::Rehearsal::kAbPoints ||
        d == nullptr || e.track < 1 || e.track > static_cast<int>(d->tracks.size())) {
        return;
    }
    // The point stays inside the track, and B does not go before A.
    const std::uint32_t end = GroupsOf(d->tracks[static_cast<std::size_t>(e.track - 1)].seconds);
    // A is capped at the track's end because std::clamp needs its lower bound not to exceed the
    // upper one.
    const std::uint32_t low = args[0] == 1 ? std::min(e.pointA, end) : 0;
    const std::uint32_t at =
        std::clamp(GroupsAt(args[1] << 8 | args[2], args[3], args[4]), low, end);
    (args[0] == 0 ? e.pointA : e.pointB) = at;
    if (!Deck().abPointReports) {
        return;
    }
    Bytes info{args[0]};
    const Bytes bytes = PositionBytes(at);
    info.insert(info.end(), bytes.begin(), bytes.end());
    Answer(0x38, info, kReportDelayMs, out);
}

void CMdDeck::PlayOnFromA() {
    MdDeckState& deck = Deck();
    deck.status[2] = static_cast<std::uint8_t>(m_edit.track);
    deck.positionS = SecondsOf(m_edit.pointA);
    // A deck already playing changes only its track and position, so no status report is due.
    if (deck.status[4] != kStatePlaying) {
        deck.status[4] = kStatePlaying;
        ReportStatusSoon();
    }
}

}  // namespace sim
