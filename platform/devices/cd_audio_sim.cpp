/*
 * Plays a disc that exists only as a table of tracks, working out the head's place from the clock
 * when a caller asks, with no thread of its own. InsertDisc lays the tracks end to end in absolute
 * frames, and Play records a start frame and a clock time. Advance derives the current frame from
 * those two and turns a finished play into a stopped one. Find, TrackAt and Advance expect the
 * caller to hold m_lock already.
 */
#include "platform/devices/cd_audio_sim.h"

#include <algorithm>

#include "platform/core/clock.h"

namespace cdaudio {

SimulatedDrive::SimulatedDrive(int unit) : m_unit(unit) {}

std::shared_ptr<SimulatedDrive> SimulatedDrive::FromDescription(const std::string& text) {
    constexpr int kMaxTracks = 99;
    constexpr int kMaxSeconds = 99 * 60;
    std::vector<SimTrack> tracks;
    std::size_t at = 0;
    // The loop runs once more when at equals the text's size, so an empty text or a trailing comma
    // yields an empty item and nullptr.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        std::string item = text.substr(at, end - at);
        SimTrack track;
        if (!item.empty() && item[0] == 'd') {
            track.audio = false;
            item.erase(0, 1);
        }
        // At most four characters, all digits, so std::stoi below can neither throw nor overflow.
        if (item.empty() || item.size() > 4 ||
            item.find_first_not_of("0123456789") != std::string::npos) {
            return nullptr;
        }
        const int seconds = std::stoi(item);
        if (seconds < 1 || seconds > kMaxSeconds) {
            return nullptr;
        }
        track.frames = seconds * kFramesPerSecond;
        tracks.push_back(track);
        if (tracks.size() > kMaxTracks) {
            return nullptr;
        }
        at = end + 1;
    }
    auto drive = std::make_shared<SimulatedDrive>();
    drive->InsertDisc(tracks, false);
    return drive;
}

std::string SimulatedDrive::Name() const {
    return "simulated CD drive " + std::to_string(m_unit);
}

void SimulatedDrive::InsertDisc(const std::vector<SimTrack>& tracks, bool broadcast) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_tracks.clear();
        // Tracks of 300 and 600 frames start at 150 and 450, each where the one before ends.
        int start = kLeadIn;
        for (const SimTrack& t : tracks) {
            m_tracks.push_back(TrackInfo{start, t.frames, t.audio});
            start += t.frames;
        }
        m_trayOpen = false;
        m_mode = m_tracks.empty() ? Mode::kNotReady : Mode::kStopped;
        m_frame = kLeadIn;
        m_endedIn = 0;
    }
    // Broadcast after m_lock is released, since the mutex is not recursive and a receiver calling
    // back into the drive on this thread would deadlock.
    if (broadcast) {
        BroadcastMediaChange(m_unit, true);
    }
}

void SimulatedDrive::RemoveDisc(bool broadcast) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_tracks.clear();
        m_trayOpen = true;
        m_mode = Mode::kOpen;
    }
    if (broadcast) {
        BroadcastMediaChange(m_unit, false);
    }
}

void SimulatedDrive::SetLengthsToDiscEnd(bool on) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lengthsToEnd = on;
}

const TrackInfo* SimulatedDrive::Find(int track) const {
    const int index = track - kFirstTrack;
    if (index < 0 || index >= static_cast<int>(m_tracks.size())) {
        return nullptr;
    }
    return &m_tracks[static_cast<std::size_t>(index)];
}

// A frame on a boundary belongs to the later track, and one at or past the disc's end to the last
// track.
int SimulatedDrive::TrackAt(int frame) const {
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (frame < m_tracks[i].start + m_tracks[i].length) {
            return kFirstTrack + static_cast<int>(i);
        }
    }
    return kFirstTrack + static_cast<int>(m_tracks.size()) - 1;
}

int SimulatedDrive::Advance() {
    if (m_mode != Mode::kPlaying) {
        return m_frame;
    }
    const std::uint64_t now = clk::Now();
    // Elapsed time is taken afresh from m_anchorTime, and while audio remains neither it nor
    // m_frame is changed here, so frequent polling accumulates no rounding loss.
    std::uint64_t left = (now - m_anchorTime) * kFramesPerSecond / 1000;
    int frame = m_frame;
    std::size_t i = static_cast<std::size_t>(TrackAt(frame) - kFirstTrack);
    int lastAudioEnd = frame;
    int lastAudio = 0;
    // With audio of 300 frames, data of 600 and audio of 300, the starts are 150, 450 and 1050. A
    // play from 150 after 400 frames uses up the first track, skips the data without spending
    // time, and stands at 1050 + 100 = 1150.
    while (i < m_tracks.size()) {
        const TrackInfo& t = m_tracks[i];
        if (!t.audio) {
            ++i;  // audio play passes over data tracks
            if (i < m_tracks.size()) {
                frame = std::max(frame, m_tracks[i].start);
            }
            continue;
        }
        const int end = t.start + t.length;
        lastAudioEnd = end;
        lastAudio = kFirstTrack + static_cast<int>(i);
        if (left < static_cast<std::uint64_t>(end - frame)) {
            return frame + static_cast<int>(left);
        }
        left -= static_cast<std::uint64_t>(end - frame);
        frame = end;
        ++i;
    }
    // Ran out: the play ends where the last audio ended.
    m_mode = Mode::kStopped;
    m_frame = lastAudioEnd;
    m_endedIn = lastAudio;
    return m_frame;
}

int SimulatedDrive::GetMode(Mode& mode) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Called for its effect on m_mode: a play that has run out becomes kStopped here.
    Advance();
    mode = m_mode;
    return 0;
}

int SimulatedDrive::IsMediaPresent(bool& present) {
    std::lock_guard<std::mutex> guard(m_lock);
    present = !m_tracks.empty();
    return 0;
}

int SimulatedDrive::GetTracks(int& first, int& count) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_tracks.empty()) {
        return kErrNoDisc;
    }
    first = kFirstTrack;
    count = static_cast<int>(m_tracks.size());
    return 0;
}

int SimulatedDrive::GetTrack(int track, TrackInfo& info) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_tracks.empty()) {
        return kErrNoDisc;
    }
    const TrackInfo* t = Find(track);
    if (t == nullptr) {
        return kErrNoSuchTrack;
    }
    info = *t;
    return 0;
}

int SimulatedDrive::GetReportedTrackLength(int track, int& frames) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_tracks.empty()) {
        return kErrNoDisc;
    }
    const TrackInfo* t = Find(track);
    if (t == nullptr) {
        return kErrNoSuchTrack;
    }
    const TrackInfo& last = m_tracks.back();
    // For three tracks of 300, 600 and 300 frames, track 1 reports 1350 - 150 = 1200 with the
    // switch on and 300 with it off.
    frames = m_lengthsToEnd ? last.start + last.length - t->start : t->length;
    return 0;
}

int SimulatedDrive::GetDiscLength(int& frames) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_tracks.empty()) {
        return kErrNoDisc;
    }
    frames = m_tracks.back().start + m_tracks.back().length - kLeadIn;
    return 0;
}

int SimulatedDrive::Play(int track, int frame) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_tracks.empty()) {
        return kErrNoDisc;
    }
    const TrackInfo* t = Find(track);
    // A frame equal to the track's length is accepted; play then begins at the next track, or ends
    // at once after the last.
    if (t == nullptr || frame < 0 || frame > t->length) {
        return kErrNoSuchTrack;
    }
    if (!t->audio) {
        return kErrNotAudio;
    }
    m_frame = t->start + frame;
    m_endedIn = 0;
    m_anchorTime = clk::Now();
    m_mode = Mode::kPlaying;
    return 0;
}

int SimulatedDrive::Pause() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_tracks.empty()) {
        return kErrNoDisc;
    }
    // Advance must run before the mode changes, because outside kPlaying it returns the old
    // m_frame. If it finds the play finished, the mode stays kStopped rather than becoming
    // kPaused.
    m_frame = Advance();
    if (m_mode == Mode::kPlaying) {
        m_mode = Mode::kPaused;
    }
    return 0;
}

int SimulatedDrive::Resume() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_tracks.empty()) {
        return kErrNoDisc;
    }
    m_frame = Advance();
    if (m_mode != Mode::kPlaying) {
        m_mode = Mode::kPlaying;
        m_anchorTime = clk::Now();
    }
    return 0;
}

int SimulatedDrive::Stop() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_tracks.empty()) {
        return kErrNoDisc;
    }
    m_frame = Advance();
    m_mode = Mode::kStopped;
    return 0;
}

int SimulatedDrive::GetPosition(Position& position) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_tracks.empty()) {
        return kErrNoDisc;
    }
    const int frame = Advance();
    // A play that ran out rests at the end of its last track.
    position.track = m_endedIn != 0 ? m_endedIn : TrackAt(frame);
    // With audio of 300 frames followed only by data, a finished play rests at 450, which TrackAt
    // would give to track 2; m_endedIn keeps it as track 1, frame 300.
    position.frame = frame - Find(position.track)->start;
    return 0;
}

int SimulatedDrive::Eject() {
    RemoveDisc(true);
    return 0;
}

}  // namespace cdaudio
