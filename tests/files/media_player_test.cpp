// The GStreamer player on every music type the deck plays, with the sink that
// keeps time (no sound card is assumed): lengths known at open, positions
// that advance while playing and stand while paused, the end of a file, and
// files it must refuse at once. Real playback of short files, in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/devices/media_player.h"
#include "tests/core/test_env.h"
#include "tests/files/music_fixtures.h"

namespace {

using namespace filetest;

class MediaPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("TESSALY_AUDIO_SINK", "fake", 1); }
    fs::path Dir() { return coretest::Root() / "music"; }
};

// Polls until the player's position reaches ms (real time, with a limit far
// above what a loaded machine needs: the players play in real time).
long WaitPosition(MediaPlayer& player, long ms, int limitMs = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    long position = player.GetPosition();
    while (position < ms && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        position = player.GetPosition();
    }
    return position;
}

TEST_F(MediaPlayerTest, EveryTypeOpensWithItsLengthAndPlays) {
    WriteWav(Dir() / "tone.wav", 1000);
    WriteBytes(Dir() / "tone.rmi", WrapRmid(ReadBytes(Fixture("tone.mid"))));
    struct Case {
        fs::path path;
        long length;
    } cases[] = {
        {Dir() / "tone.wav", 1000},  {Fixture("tone.mp3"), 1000}, {Fixture("plain.mp3"), 1000},
        {Fixture("tone.wma"), 1000}, {Fixture("tone.mid"), 1000}, {Dir() / "tone.rmi", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::unique_ptr<MediaPlayer> player = media::CreatePlayer();
        ASSERT_EQ(player->Open(c.path), 0);
        EXPECT_NEAR(player->GetEnd(), c.length, 150);
        EXPECT_EQ(player->GetPosition(), 0);
        ASSERT_EQ(player->Play(), 0);
        EXPECT_GE(WaitPosition(*player, 100), 100);
        ASSERT_EQ(player->Pause(), 0);
        const long paused = player->GetPosition();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_LE(player->GetPosition() - paused, 20);
        player->Close();
        EXPECT_FALSE(player->IsOpen());
        EXPECT_EQ(player->GetPosition(), 0);
    }
}

TEST_F(MediaPlayerTest, PlaysOutToTheEndAndSeeks) {
    WriteWav(Dir() / "short.wav", 300);
    std::unique_ptr<MediaPlayer> player = media::CreatePlayer();
    ASSERT_EQ(player->Open(Dir() / "short.wav"), 0);
    const long end = player->GetEnd();
    EXPECT_NEAR(end, 300, 20);
    ASSERT_EQ(player->Seek(end), 0);
    EXPECT_EQ(player->GetPosition(), end);
    ASSERT_EQ(player->Seek(0), 0);
    EXPECT_EQ(player->GetPosition(), 0);
    ASSERT_EQ(player->PlayFrom(200), 0);
    EXPECT_EQ(WaitPosition(*player, end), end);
    // Played out, a play starts the file again.
    ASSERT_EQ(player->Play(), 0);
    EXPECT_LT(player->GetPosition(), end);
    player->Stop();
}

TEST_F(MediaPlayerTest, RefusesWhatItCannotPlayAtOnce) {
    WriteBytes(Dir() / "noise.mp3", std::string(4000, '\x5a'));
    WriteBytes(Dir() / "empty.wav", "");
    WriteBytes(Dir() / "text.mid", "MThd but not really a MIDI file");
    WriteBytes(Dir() / "bare.rmi", ReadBytes(Fixture("tone.mid")));  // no RIFF wrapper
    for (const fs::path& path : {Dir() / "noise.mp3", Dir() / "empty.wav", Dir() / "text.mid",
                                 Dir() / "bare.rmi", Dir() / "absent.wav", Dir()}) {
        SCOPED_TRACE(path.string());
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<MediaPlayer> player = media::CreatePlayer();
        EXPECT_EQ(player->Open(path), MediaPlayer::kErrOpen);
        EXPECT_FALSE(player->IsOpen());
        EXPECT_EQ(player->Play(), MediaPlayer::kErrNotOpen);
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(MediaPlayer::kOpenTimeLimitMs));
    }
}

// Silent MPEG 2 layer III frames of 8 kbit/s at 16 kHz, mono, 36 bytes and
// 36 ms each, with no frame that tells the length.
std::string SilentMp3(long seconds) {
    std::string frame = {'\xFF', '\xF3', '\x18', '\xC4'};
    frame.resize(36, '\0');
    std::string bytes;
    bytes.reserve(std::size_t(seconds) * 1000);
    for (long ms = 0; ms < seconds * 1000; ms += 36) {
        bytes += frame;
    }
    return bytes;
}

// Decoding nine hours takes longer than an open may wait: the length comes
// from the size and the bit rate, so the file opens, with its full length.
TEST_F(MediaPlayerTest, AnMp3WithoutALengthFrameOpensAtOnceWithItsLengthFromItsSize) {
    constexpr long kSeconds = 9 * 3600;
    WriteBytes(Dir() / "long.mp3", SilentMp3(kSeconds));
    std::unique_ptr<MediaPlayer> player = media::CreatePlayer();
    ASSERT_EQ(player->Open(Dir() / "long.mp3"), 0);
    EXPECT_NEAR(player->GetEnd(), kSeconds * 1000, 100);
    ASSERT_EQ(player->PlayFrom(kSeconds * 1000 - 500), 0);
    EXPECT_EQ(WaitPosition(*player, kSeconds * 1000), player->GetEnd());
    player->Close();
    fs::remove(Dir() / "long.mp3");
}

TEST_F(MediaPlayerTest, TheLengthFromTheSizeStepsOverTagsAndFindsNoFrameInOtherFiles) {
    const std::string plain = ReadBytes(Fixture("plain.mp3"));  // 30 frames of 32 kbit/s
    WriteBytes(Dir() / "tagged.mp3", Id3v2(300, '\xFF') + plain + Id3v1("Title", "Artist", 12));
    WriteBytes(Dir() / "noise.mp3", std::string(4000, '\x5a'));
    WriteWav(Dir() / "tone.wav", 500);
    struct Case {
        fs::path file;
        long ms;
    } const cases[] = {
        {Fixture("plain.mp3"), 1080}, {Dir() / "tagged.mp3", 1080}, {Dir() / "noise.mp3", -1},
        {Dir() / "tone.wav", -1},     {Dir() / "absent.mp3", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(media::MpegLengthFromSize(c.file), c.ms) << c.file;
    }
}

TEST(UnwrapRmid, FindsTheDataChunkAndRefusesBrokenWrappers) {
    const std::string midi = "MThd-some-midi";
    std::string withList = WrapRmid(midi);
    // A chunk before "data", of odd length and padded, is stepped over.
    std::string list = "LIST";
    PutLe(list, 3, 4);
    list += "abc";
    list.push_back('\0');
    withList.insert(12, list);
    std::string truncated = WrapRmid(midi);
    truncated.resize(truncated.size() - 3);
    struct Case {
        std::string bytes;
        std::string midi;
    } cases[] = {
        {WrapRmid(midi), midi}, {withList, midi}, {truncated, ""}, {midi, ""},
        {"RIFF0000WAVE", ""},   {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(media::UnwrapRmid(c.bytes), c.midi);
    }
}

}  // namespace
