// The MD deck's S.F Edits: a range rehearsed (0x90) with the points the deck
// places itself resolved, the edit carried out (0x91) with progress reports
// over time and its end; the divide point moved during a divide rehearsal
// and reported back (0x46); the level reports (0xC2) while asked for.
#include <algorithm>

#include "sim/md_deck.h"

namespace sim {

namespace {

// Points the program leaves to the deck: placed by the deck, the track's end.
constexpr int kPlacedCluster = 0xFFFE;
constexpr int kEndCluster = 0xFFFF;
// A placed point lies this far from the other one.
constexpr std::uint32_t kPlacedFadeS = 5;
constexpr std::uint8_t kProgressDone = 0xFF;
constexpr std::uint8_t kProgressFailed = 0xFE;
constexpr int kProgressStep = 10;
// The failure and the silence come after this much of the edit.
constexpr int kProgressFault = 30;
constexpr std::uint32_t kLevelMs = 100;

int Cluster(const Bytes& args, std::size_t at) {
    return args[at] << 8 | args[at + 1];
}

// A range counts the track's sound groups at its own rate: a group of a mono
// or LP2 track lasts twice the stereo one, of an LP4 track four times.
std::uint32_t RateFactor(std::uint8_t mode) {
    return mode == 1 || mode == 2 ? 2 : mode == 3 ? 4 : 1;
}

// The first group of the track's rate at or after a second.
std::uint32_t GroupsOfAtRate(std::uint32_t seconds, std::uint8_t mode) {
    const std::uint32_t f = RateFactor(mode);
    return (GroupsOf(seconds) + f - 1) / f;
}

}  // namespace

bool CMdDeck::RangeRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out) {
    switch (op) {
        case 0x90:  // rehearsal [kind][track][start: 4 bytes][end: 4 bytes][curve or level]
            RehearseRange(args, out);
            return true;
        case 0x91:  // the rehearsed edit carried out, the same record
            ExecuteRange(args, out);
            return true;
        case 0x46:  // divide point [cluster hi][lo][sector][group]
            MoveDividePoint(args, out);
            return true;
        case 0xC2:  // level reports [on][b]: on 0 ends them
            if (!args.empty() && args[0] != 0) {
                if (m_range.levelDueMs == kNever) {
                    m_range.levelDueMs = m_host.Now() + kLevelMs;
                }
            } else {
                m_range.levelDueMs = kNever;
            }
            return true;
        case 0x34:  // a cancel ends the rehearsed range too; the edits see it as well
            m_range.rehearsed = false;
            return false;
        default:
            return false;
    }
}

void CMdDeck::RehearseRange(const Bytes& args, std::vector<Outgoing>& out) {
    MdDisc* disc = EditableDisc();
    const int current = Deck().status[2];
    const int count = disc != nullptr ? static_cast<int>(disc->tracks.size()) : 0;
    const int track = args.size() >= 11 && args[1] != 0 ? args[1] : current;
    if (disc == nullptr || args.size() < 11 || track < 1 || track > count ||
        disc->tracks[static_cast<std::size_t>(track - 1)].mode >= 2) {
        Refuse(0x90, out);  // no such track, or one recorded in LP mode
        return;
    }
    const MdTrack& edited = disc->tracks[static_cast<std::size_t>(track - 1)];
    const std::uint32_t end = GroupsOfAtRate(edited.seconds, edited.mode);
    const std::uint32_t fade = std::min(GroupsOfAtRate(kPlacedFadeS, edited.mode), end);
    const int startCluster = Cluster(args, 2);
    const int endCluster = Cluster(args, 6);
    const auto given = [end](int cluster, int sector, int group) {
        return cluster == kEndCluster ? end : std::min(GroupsAt(cluster, sector, group), end);
    };
    std::uint32_t from = 0;
    std::uint32_t to = end;
    if (startCluster != kPlacedCluster) {
        from = given(startCluster, args[4], args[5]);
        to = endCluster == kPlacedCluster ? std::min(from + fade, end)
                                          : given(endCluster, args[8], args[9]);
    } else if (endCluster != kPlacedCluster) {
        to = given(endCluster, args[8], args[9]);
        from = to > fade ? to - fade : 0;
    } else {
        to = fade;
    }
    to = std::max(from, to);
    // A range without its track is placed on the current one, in a second
    // answer.
    if (args[1] == 0) {
        Answer(0x90, args, 0, out);
    }
    Bytes answer{args[0], static_cast<std::uint8_t>(track)};
    const Bytes start = PositionBytes(from);
    const Bytes stop = PositionBytes(to);
    answer.insert(answer.end(), start.begin(), start.end());
    answer.insert(answer.end(), stop.begin(), stop.end());
    answer.push_back(args[10]);
    Answer(0x90, answer, 0, out);
    m_range.rehearsed = true;
}

void CMdDeck::ExecuteRange(const Bytes& args, std::vector<Outgoing>& out) {
    if (args.size() < 11 || !m_range.rehearsed || m_range.percent >= 0) {
        Refuse(0x91, out);
        return;
    }
    m_range.rehearsed = false;
    m_edit.undo.reset();  // an S.F Edit ends the undo level
    m_range.kind = args[0];
    m_range.track = args[1];
    const std::uint32_t step = Deck().sfEditStepMs;
    if (step == 0) {
        Answer(0x91, {m_range.kind, m_range.track, kProgressDone}, kReportDelayMs, out);
        return;
    }
    m_range.percent = 0;
    Answer(0x91, {m_range.kind, m_range.track, 0}, kReportDelayMs, out);
    m_range.progressDueMs = m_host.Now() + step;
}

void CMdDeck::ReportProgress(std::vector<Outgoing>& out) {
    const MdDeckState& deck = Deck();
    m_range.percent += kProgressStep;
    m_range.progressDueMs += deck.sfEditStepMs;
    std::uint8_t report = static_cast<std::uint8_t>(m_range.percent);
    bool ends = false;
    if (m_range.percent >= kProgressFault && deck.sfEditEnd != SfEditEnd::kDone) {
        ends = true;
        if (deck.sfEditEnd == SfEditEnd::kSilence) {
            m_range.percent = -1;
            m_range.progressDueMs = kNever;
            return;
        }
        report = kProgressFailed;
    } else if (m_range.percent > 100) {
        ends = true;
        report = kProgressDone;
    }
    Answer(0x91, {m_range.kind, m_range.track, report}, 0, out);
    if (ends) {
        m_range.percent = -1;
        m_range.progressDueMs = kNever;
    }
}

void CMdDeck::ReportLevels(std::vector<Outgoing>& out) {
    // Levels in dB that wander between -40 and 0, the right one behind the
    // left; the peaks a little above them.
    const std::uint32_t t = ++m_range.levelTick;
    const int left = -static_cast<int>(t * 7 % 41);
    const int right = -static_cast<int>(t * 5 % 41);
    const int peakLeft = std::min(left + 3, 0);
    const int peakRight = std::min(right + 3, 0);
    Answer(0xC2,
           {0x00, static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right),
            static_cast<std::uint8_t>(peakLeft), static_cast<std::uint8_t>(peakRight)},
           0, out);
}

void CMdDeck::AdvanceRange(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    while (m_range.progressDueMs <= nowMs) {
        ReportProgress(out);
    }
    while (m_range.levelDueMs <= nowMs) {
        m_range.levelDueMs += kLevelMs;
        ReportLevels(out);
    }
}

std::uint64_t CMdDeck::RangeChangeMs() const {
    return std::min(m_range.progressDueMs, m_range.levelDueMs);
}

void CMdDeck::MoveDividePoint(const Bytes& args, std::vector<Outgoing>& out) {
    MdEditState& e = m_edit;
    if (args.size() < 4 || e.rehearsal != MdEditState::Rehearsal::kDivide) {
        return;
    }
    const MdDisc* disc = DiscAt(CurrentDisc());
    std::uint32_t end = 0;
    if (disc != nullptr && e.track >= 1 && e.track <= static_cast<int>(disc->tracks.size())) {
        end = GroupsOf(disc->tracks[static_cast<std::size_t>(e.track - 1)].seconds);
    }
    e.divideAt = std::min(GroupsAt(Cluster(args, 0), args[2], args[3]), end);
    if (Deck().reportsDividePoint) {
        Answer(0x46, PositionBytes(e.divideAt), kReportDelayMs, out);
    }
}

}  // namespace sim
