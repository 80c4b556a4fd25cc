#pragma once
// A simulated CD drive: tests and the simulator give it a disc (its table of
// contents) and it plays that disc in the clock's time (clk::), so a test
// that runs the clock fast hears a whole disc in moments. It reports what a
// real drive reports, including the arrival and removal of its discs.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/cd_audio.h"

namespace cdaudio {

struct SimTrack {
    int frames = 0;
    bool audio = true;
};

class SimulatedDrive final : public Device {
public:
    explicit SimulatedDrive(int unit = 0);

    // A drive holding the disc a text describes: track lengths in seconds,
    // separated by commas, "d" before a data track's ("245,312,d600").
    // nullptr for a malformed text.
    static std::shared_ptr<SimulatedDrive> FromDescription(const std::string& text);

    // Puts a disc in and closes the tray; broadcasts the arrival when asked.
    void InsertDisc(const std::vector<SimTrack>& tracks, bool broadcast = true);
    // Opens the tray and takes the disc out; broadcasts the removal when asked.
    void RemoveDisc(bool broadcast = true);
    // Some drives report each track's length up to the end of the disc.
    void SetLengthsToDiscEnd(bool on);

    int Unit() const override { return m_unit; }
    std::string Name() const override;
    int GetMode(Mode& mode) override;
    int IsMediaPresent(bool& present) override;
    int GetTracks(int& first, int& count) override;
    int GetTrack(int track, TrackInfo& info) override;
    int GetReportedTrackLength(int track, int& frames) override;
    int GetDiscLength(int& frames) override;
    int Play(int track, int frame) override;
    int Pause() override;
    int Resume() override;
    int Stop() override;
    int GetPosition(Position& position) override;
    int Eject() override;

private:
    static constexpr int kFirstTrack = 1;
    static constexpr int kLeadIn = 150;  // where the first track starts

    const TrackInfo* Find(int track) const;
    // The absolute frame play has reached by now; moves the anchor on and
    // ends the play when it ran out.
    int Advance();
    int TrackAt(int frame) const;

    mutable std::mutex m_lock;
    int m_unit;
    bool m_trayOpen = false;
    bool m_lengthsToEnd = false;
    std::vector<TrackInfo> m_tracks;
    Mode m_mode = Mode::kNotReady;
    int m_frame = 0;                 // absolute frame of the head
    std::uint64_t m_anchorTime = 0;  // clock time at which the head was at m_frame
    int m_endedIn = 0;               // the track a play that ran out ended in
};

}  // namespace cdaudio
