#include "platform/devices/media_player.h"

#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// An RMI file larger than this is not a MIDI file worth unwrapping.
constexpr std::uintmax_t kRmidMaxBytes = 64u << 20;
constexpr std::chrono::milliseconds kDurationRetry{5};
constexpr std::chrono::milliseconds kDurationWait{200};

void InitGstreamer() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// How far into the file (past an ID3 version 2 tag) the first MPEG audio
// frame header is looked for.
constexpr std::size_t kMpegScanBytes = 64 * 1024;

struct MpegFrame {
    int kbps = 0;  // 0: no valid frame header there
    int bytes = 0;
};

// The MPEG audio frame header at b[at]: its bit rate and frame length.
MpegFrame ReadMpegFrame(const std::string& b, std::size_t at) {
    const auto byte = [&](std::size_t i) { return int(std::uint8_t(b[at + i])); };
    if (byte(0) != 0xFF || (byte(1) & 0xE0) != 0xE0) {
        return {};
    }
    const int version = (byte(1) >> 3) & 3;  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    const int layer = (byte(1) >> 1) & 3;    // 1 layer III, 2 layer II, 3 layer I
    const int rateIndex = byte(2) >> 4;
    const int sampleIndex = (byte(2) >> 2) & 3;
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3) {
        return {};
    }
    static constexpr int kRates[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1 layer I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1 layer II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1 layer III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 layer I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2 II, III
    };
    static constexpr int kSampleRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int row = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int kbps = kRates[row][rateIndex - 1];
    const int sampleRate = kSampleRates[sampleIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int padding = (byte(2) >> 1) & 1;
    int bytes = 0;
    if (layer == 3) {
        bytes = (12 * kbps * 1000 / sampleRate + padding) * 4;
    } else {
        bytes = (layer == 1 && !mpeg1 ? 72 : 144) * kbps * 1000 / sampleRate + padding;
    }
    return bytes >= 4 ? MpegFrame{kbps, bytes} : MpegFrame{};
}

bool WantsFakeSink() {
    const char* sink = std::getenv("TESSALY_AUDIO_SINK");
    return sink != nullptr && std::string_view(sink) == "fake";
}

// A sink that keeps time without a sound card, so that positions advance
// on machines without one as they would with one.
GstElement* MakeTimeKeepingSink() {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink != nullptr) {
        g_object_set(sink, "sync", TRUE, nullptr);
    }
    return sink;
}

// The machine's audio output when it has one that opens, else the sink
// that only keeps time. Asked once: devices do not come and go per file.
bool HasAudioDevice() {
    static const bool has = [] {
        if (WantsFakeSink()) {
            return false;
        }
        GstElement* probe = gst_element_factory_make("autoaudiosink", nullptr);
        if (probe == nullptr) {
            return false;
        }
        gst_object_ref_sink(probe);
        const bool ok = gst_element_set_state(probe, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        gst_element_set_state(probe, GST_STATE_NULL);
        gst_object_unref(probe);
        return ok;
    }();
    return has;
}

GstElement* MakeAudioSink() {
    if (HasAudioDevice()) {
        if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr)) {
            return sink;
        }
    }
    return MakeTimeKeepingSink();
}

// A picture that reaches the sink goes to the output as it is shown (and
// the first one at the preroll, so an opened video shows its start).
void HandOffFrame(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data) {
    const auto& output = *static_cast<const MediaPlayer::VideoOutput*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr) {
        return;
    }
    int width = 0;
    int height = 0;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const bool sized = s != nullptr && gst_structure_get_int(s, "width", &width) &&
                       gst_structure_get_int(s, "height", &height) && width > 0 && height > 0;
    gst_caps_unref(caps);
    GstMapInfo map;
    if (!sized || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return;
    }
    // Packed 32-bit rows are not padded.
    const int stride = width * 4;
    if (map.size >= gsize(stride) * gsize(height)) {
        output({width, height, stride, map.data});
    }
    gst_buffer_unmap(buffer, &map);
}

void FreeVideoOutput(gpointer data, GClosure*) {
    delete static_cast<MediaPlayer::VideoOutput*>(data);
}

// The pictures converted to 32-bit pixels and handed to output in time with
// the clock; null when GStreamer lacks an element for it.
GstElement* MakeVideoSink(const MediaPlayer::VideoOutput& output) {
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(
        "videoconvert ! video/x-raw,format=BGRx ! fakesink name=pictures sync=true "
        "signal-handoffs=true",
        TRUE, &error);
    if (bin == nullptr) {
        g_clear_error(&error);
        return nullptr;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "pictures");
    if (sink == nullptr) {
        gst_object_ref_sink(bin);
        gst_object_unref(bin);
        return nullptr;
    }
    for (const char* signal : {"handoff", "preroll-handoff"}) {
        g_signal_connect_data(sink, signal, G_CALLBACK(HandOffFrame),
                              new MediaPlayer::VideoOutput(output), FreeVideoOutput,
                              GConnectFlags(0));
    }
    gst_object_unref(sink);
    return bin;
}

bool ReadWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool IsRmiName(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".rmi";
}

class GstMediaPlayer : public MediaPlayer {
public:
    // GStreamer starts with the first file opened, not with the player: a
    // deck that never plays costs nothing.
    GstMediaPlayer() = default;
    ~GstMediaPlayer() override { Close(); }

    int Open(const fs::path& path) override {
        Close();
        InitGstreamer();
        fs::path source = path;
        if (IsRmiName(path) && !UnwrapToTemporary(path, source)) {
            return kErrOpen;
        }
        std::error_code ec;
        if (!fs::is_regular_file(source, ec)) {
            Close();
            return kErrOpen;
        }
        m_pipeline = gst_element_factory_make("playbin", nullptr);
        if (m_pipeline == nullptr) {
            Close();
            return kErrOpen;
        }
        gst_object_ref_sink(m_pipeline);
        GError* error = nullptr;
        gchar* uri = gst_filename_to_uri(fs::absolute(source, ec).c_str(), &error);
        if (uri == nullptr) {
            g_clear_error(&error);
            Close();
            return kErrOpen;
        }
        // Without an output a video stream in the file is not drawn anywhere.
        GstElement* video = m_videoOutput ? MakeVideoSink(m_videoOutput)
                                          : gst_element_factory_make("fakesink", nullptr);
        if (video == nullptr) {
            g_free(uri);
            Close();
            return kErrOpen;
        }
        g_object_set(m_pipeline, "uri", uri, "audio-sink", MakeAudioSink(), "video-sink", video,
                     nullptr);
        g_free(uri);
        if (!WaitPaused()) {
            Close();
            return kErrOpen;
        }
        const long duration = QueryDuration(source);
        if (duration < 0) {
            Close();
            return kErrOpen;
        }
        m_endMs = duration;
        m_ended = false;
        return 0;
    }

    void Close() override {
        if (m_pipeline != nullptr) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
        }
        if (!m_temporary.empty()) {
            std::error_code ec;
            fs::remove(m_temporary, ec);
            m_temporary.clear();
        }
        m_endMs = 0;
        m_ended = false;
        m_playing = false;
    }

    bool IsOpen() const override { return m_pipeline != nullptr; }

    int Play() override {
        if (m_pipeline == nullptr) {
            return kErrNotOpen;
        }
        if (m_ended || PositionNow() >= m_endMs) {
            // Played out: a new play starts the file again, as the system's
            // player does at its end.
            if (SeekTo(0) != 0) {
                return kErrFailed;
            }
        }
        return SetState(GST_STATE_PLAYING);
    }

    int PlayFrom(long ms) override {
        if (m_pipeline == nullptr) {
            return kErrNotOpen;
        }
        if (SeekTo(ms) != 0) {
            return kErrFailed;
        }
        return SetState(GST_STATE_PLAYING);
    }

    int Pause() override {
        return m_pipeline == nullptr ? kErrNotOpen : SetState(GST_STATE_PAUSED);
    }

    int Resume() override {
        return m_pipeline == nullptr ? kErrNotOpen : SetState(GST_STATE_PLAYING);
    }

    int Stop() override { return Pause(); }

    int Seek(long ms) override {
        if (m_pipeline == nullptr) {
            return kErrNotOpen;
        }
        if (m_playing && SetState(GST_STATE_PAUSED) != 0) {
            return kErrFailed;
        }
        return SeekTo(ms);
    }

    long GetPosition() override {
        if (m_pipeline == nullptr) {
            return 0;
        }
        DrainBus();
        if (m_ended) {
            return m_endMs;
        }
        return std::min(PositionNow(), m_endMs);
    }

    long GetEnd() override { return m_endMs; }

    void SetVideoOutput(VideoOutput output) override { m_videoOutput = std::move(output); }

private:
    // Waits for the pipeline to preroll; false on an error, a file no
    // decoder takes, or the time limit.
    bool WaitPaused() {
        if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
            return false;
        }
        GstState state = GST_STATE_NULL;
        const GstStateChangeReturn rc = gst_element_get_state(
            m_pipeline, &state, nullptr, GstClockTime(kOpenTimeLimitMs) * GST_MSECOND);
        if (rc != GST_STATE_CHANGE_SUCCESS && rc != GST_STATE_CHANGE_NO_PREROLL) {
            return false;
        }
        // A missing decoder can reach paused with no audio at all; it posts
        // an error first.
        return !DrainBus() && state == GST_STATE_PAUSED;
    }

    // Some parsers know the length only a moment after the preroll, so the
    // length is asked for again within the open's time limit; -1 without it.
    // An MP3 without a header of its length is not waited for (its parser
    // would measure it only by reading it through): its size and bit rate
    // tell it at once.
    long QueryDuration(const fs::path& source) {
        const auto deadline = std::chrono::steady_clock::now() + kDurationWait;
        long fromSize = -2;  // not looked at yet
        for (;;) {
            gint64 duration = 0;
            if (gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &duration) &&
                duration >= 0) {
                return long(duration / GST_MSECOND);
            }
            if (DrainBus()) {
                return -1;
            }
            if (fromSize == -2) {
                fromSize = media::MpegLengthFromSize(source);
            }
            if (fromSize >= 0) {
                return fromSize;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return MeasureByDecoding();
            }
            std::this_thread::sleep_for(kDurationRetry);
        }
    }

    // A stream whose length neither a header nor its size tells is decoded
    // once, as fast as it goes and without output, and its length taken at
    // the end. -1 when it does not end within the open's time limit.
    long MeasureByDecoding() {
        gchar* uri = nullptr;
        g_object_get(m_pipeline, "current-uri", &uri, nullptr);
        if (uri == nullptr) {
            g_object_get(m_pipeline, "uri", &uri, nullptr);
        }
        if (uri == nullptr) {
            return -1;
        }
        GstElement* probe = gst_element_factory_make("playbin", nullptr);
        if (probe == nullptr) {
            g_free(uri);
            return -1;
        }
        gst_object_ref_sink(probe);
        GstElement* audio = gst_element_factory_make("fakesink", nullptr);
        GstElement* video = gst_element_factory_make("fakesink", nullptr);
        g_object_set(audio, "sync", FALSE, nullptr);
        g_object_set(probe, "uri", uri, "audio-sink", audio, "video-sink", video, nullptr);
        g_free(uri);
        long length = -1;
        if (gst_element_set_state(probe, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
            GstBus* bus = gst_element_get_bus(probe);
            GstMessage* message =
                gst_bus_timed_pop_filtered(bus, GstClockTime(kOpenTimeLimitMs) * GST_MSECOND,
                                           GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
                gint64 at = 0;
                if ((gst_element_query_duration(probe, GST_FORMAT_TIME, &at) ||
                     gst_element_query_position(probe, GST_FORMAT_TIME, &at)) &&
                    at >= 0) {
                    length = long(at / GST_MSECOND);
                }
            }
            if (message != nullptr) {
                gst_message_unref(message);
            }
            gst_object_unref(bus);
        }
        gst_element_set_state(probe, GST_STATE_NULL);
        gst_object_unref(probe);
        return length;
    }

    int SetState(GstState state) {
        const GstStateChangeReturn rc = gst_element_set_state(m_pipeline, state);
        if (rc == GST_STATE_CHANGE_FAILURE) {
            return kErrFailed;
        }
        if (rc == GST_STATE_CHANGE_ASYNC && state == GST_STATE_PAUSED) {
            // A pause holds the position once it returns.
            gst_element_get_state(m_pipeline, nullptr, nullptr,
                                  GstClockTime(kOpenTimeLimitMs) * GST_MSECOND);
        }
        m_playing = state == GST_STATE_PLAYING;
        return 0;
    }

    int SeekTo(long ms) {
        ms = std::clamp(ms, 0L, m_endMs);
        // Seeking needs a prerolled pipeline; it is at least paused while open.
        gst_element_get_state(m_pipeline, nullptr, nullptr,
                              GstClockTime(kOpenTimeLimitMs) * GST_MSECOND);
        if (!gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                     gint64(ms) * GST_MSECOND)) {
            return kErrFailed;
        }
        gst_element_get_state(m_pipeline, nullptr, nullptr,
                              GstClockTime(kOpenTimeLimitMs) * GST_MSECOND);
        m_seekedMs = ms;
        // An end of stream posted before the seek belongs to the old
        // position: left on the bus it would end the new play at once.
        GstBus* bus = gst_element_get_bus(m_pipeline);
        while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_EOS)) {
            gst_message_unref(message);
        }
        gst_object_unref(bus);
        m_ended = false;
        return 0;
    }

    long PositionNow() {
        gint64 position = 0;
        if (gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position) && position >= 0) {
            return long(position / GST_MSECOND);
        }
        return m_seekedMs;
    }

    // Takes the pipeline's pending messages; true when one was an error.
    bool DrainBus() {
        bool failed = false;
        GstBus* bus = gst_element_get_bus(m_pipeline);
        while (GstMessage* message =
                   gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
                m_ended = true;
            } else {
                failed = true;
                // A stream that breaks while playing plays no further.
                m_ended = true;
            }
            gst_message_unref(message);
        }
        gst_object_unref(bus);
        return failed;
    }

    bool UnwrapToTemporary(const fs::path& path, fs::path& out) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        std::string bytes;
        if (ec || size > kRmidMaxBytes || !ReadWhole(path, bytes)) {
            return false;
        }
        const std::string midi = media::UnwrapRmid(bytes);
        if (midi.empty()) {
            return false;
        }
        std::string pattern = (fs::temp_directory_path(ec) / "tessaly-rmi-XXXXXX.mid").string();
        const int fd = ::mkstemps(pattern.data(), 4);
        if (fd < 0) {
            return false;
        }
        m_temporary = pattern;
        std::size_t done = 0;
        while (done < midi.size()) {
            const ssize_t n = ::write(fd, midi.data() + done, midi.size() - done);
            if (n <= 0) {
                ::close(fd);
                return false;
            }
            done += std::size_t(n);
        }
        if (::close(fd) != 0) {
            return false;
        }
        out = m_temporary;
        return true;
    }

    GstElement* m_pipeline = nullptr;
    VideoOutput m_videoOutput;
    fs::path m_temporary;
    long m_endMs = 0;
    long m_seekedMs = 0;
    bool m_ended = false;
    bool m_playing = false;
};

std::mutex g_factoryMutex;
media::PlayerFactory g_factory;

}  // namespace

namespace media {

std::unique_ptr<MediaPlayer> CreatePlayer() {
    PlayerFactory factory;
    {
        std::lock_guard lock(g_factoryMutex);
        factory = g_factory;
    }
    if (factory) {
        return factory();
    }
    return std::make_unique<GstMediaPlayer>();
}

void SetPlayerFactory(PlayerFactory factory) {
    std::lock_guard lock(g_factoryMutex);
    g_factory = std::move(factory);
}

long MpegLengthFromSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!in || ec) {
        return -1;
    }
    std::string head(kMpegScanBytes, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
    std::uintmax_t at = 0;
    if (head.size() >= 10 && head.compare(0, 3, "ID3") == 0) {
        // The tag's size: four 7-bit bytes, and a footer when flagged.
        std::uintmax_t tag = 10;
        for (int i = 6; i < 10; ++i) {
            tag =
                tag + (std::uintmax_t(std::uint8_t(head[std::size_t(i)]) & 0x7F) << (7 * (9 - i)));
        }
        tag += (std::uint8_t(head[5]) & 0x10) != 0 ? 10 : 0;
        if (tag >= size) {
            return -1;
        }
        in.clear();
        in.seekg(std::streamoff(tag));
        head.assign(kMpegScanBytes, '\0');
        in.read(head.data(), std::streamsize(head.size()));
        head.resize(std::size_t(in.gcount()));
        at = tag;
    }
    for (std::size_t i = 0; i + 4 <= head.size(); ++i) {
        const MpegFrame frame = ReadMpegFrame(head, i);
        if (frame.kbps == 0) {
            continue;
        }
        // A second header where the first frame ends makes the sync sure.
        const std::size_t next = i + std::size_t(frame.bytes);
        if (next + 4 <= head.size() && ReadMpegFrame(head, next).kbps == 0) {
            continue;
        }
        std::uintmax_t audio = size - (at + i);
        if (audio > 128) {
            std::string tail(3, '\0');
            in.clear();
            in.seekg(std::streamoff(size - 128));
            in.read(tail.data(), 3);
            if (in.gcount() == 3 && tail == "TAG") {
                audio -= 128;
            }
        }
        return long(audio * 8 / std::uintmax_t(frame.kbps));
    }
    return -1;
}

std::string UnwrapRmid(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "RMID") != 0) {
        return {};
    }
    // Chunks follow the form type; each is padded to an even length.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t length = Le32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (length > bytes.size() - body) {
            return {};
        }
        if (bytes.compare(at, 4, "data") == 0) {
            return bytes.substr(body, length);
        }
        at = body + length + (length & 1u);
    }
    return {};
}

}  // namespace media
