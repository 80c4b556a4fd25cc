#pragma once
// The player of music files (WAV, MP3, WMA, MIDI and RMI) and of the splash
// video: one file at a time, opened paused at its start with its length
// known, positions in milliseconds. The deck makes one per file it opens and
// drops it with the file, as the system does with its hidden player windows;
// a video window hands it an output for the pictures.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class MediaPlayer {
public:
    enum : int {
        kErrOpen = -1,     // missing, unreadable or of a type that cannot be played
        kErrNotOpen = -2,  // no file is open
        kErrFailed = -3,   // the player refused the operation
    };
    // How long an open waits for the file to be ready, in real time: a file
    // that never gets there is refused rather than waited for.
    static constexpr int kOpenTimeLimitMs = 5000;

    virtual ~MediaPlayer() = default;

    // Opens path paused at its start; 0 or kErrOpen.
    virtual int Open(const std::filesystem::path& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Plays from the current position.
    virtual int Play() = 0;
    virtual int PlayFrom(long ms) = 0;
    virtual int Pause() = 0;
    virtual int Resume() = 0;
    // Stops playing; the position stays where it was.
    virtual int Stop() = 0;
    // Moves to ms (clamped to the file) without starting to play.
    virtual int Seek(long ms) = 0;
    // The position; the end once the file has played out; 0 when closed.
    virtual long GetPosition() = 0;
    // The length of the open file; 0 when closed.
    virtual long GetEnd() = 0;

    // One picture of a video, 32-bit pixels (blue, green, red, unused) row by
    // row; valid only during the call.
    struct VideoFrame {
        int width = 0;
        int height = 0;
        int stride = 0;  // bytes from one row to the next
        const unsigned char* pixels = nullptr;
    };
    // Called on the player's own thread for every picture shown (the first
    // one already while the file opens), until the file is closed.
    using VideoOutput = std::function<void(const VideoFrame&)>;
    // Where the pictures of the files opened after this go; without an
    // output (the default) a file's video is not decoded for showing.
    virtual void SetVideoOutput(VideoOutput output) { (void)output; }
};

namespace media {

// A new player: GStreamer's unless a test installed its own factory.
std::unique_ptr<MediaPlayer> CreatePlayer();
using PlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;
// Test seam; an empty factory restores GStreamer's players.
void SetPlayerFactory(PlayerFactory factory);

// The Standard MIDI data inside an RMI file's RIFF "RMID" wrapper, or empty
// when bytes is not such a file (or its data chunk runs past its end).
std::string UnwrapRmid(const std::string& bytes);

// The length in milliseconds of an MPEG audio file (an MP3) from its size and
// the bit rate of its first frame header, past an ID3 version 2 tag and
// without an ID3 version 1 tag at its end: exact for a constant bit rate.
// -1 when the file holds no MPEG audio frame near its start.
long MpegLengthFromSize(const std::filesystem::path& file);

}  // namespace media
