/*
 * Plays audio CDs on a real drive through libcdio. OpenLibcdioDrive picks a device name, builds
 * the drive object and calls Start, which opens the device, reads the table of contents and starts
 * a thread that looks for a changed disc every second. That thread and the public methods share
 * the libcdio handle, the track table and the presence flag, all under m_lock. The handle is
 * opened on demand and dropped on eject or disc change, so no pointer to it may be kept once the
 * lock is released.
 */
#include "platform/devices/cd_audio_libcdio.h"

#include <cdio/cdio.h>
// After cdio.h, whose types it uses.
#include <cdio/audio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/core/log.h"

namespace cdaudio {

namespace {

// libcdio's track addresses and MSF times count these frames in. They are taken off when the table
// is read and added back when a play is sent.
constexpr int kPregapFrames = 150;  // LBA 0 is MSF 00:02:00
constexpr auto kMediaPollInterval = std::chrono::seconds(1);

int FromBcd(BYTE value) {
    // Each half of the byte is a decimal digit: 0x59 is 59.
    return (value >> 4) * 10 + (value & 0x0F);
}

int FramesOf(const msf_t& msf) {
    // 01:02:10 is 62 seconds and 10 frames, so 4660.
    return (FromBcd(msf.m) * 60 + FromBcd(msf.s)) * kFramesPerSecond + FromBcd(msf.f);
}

void QuietLibrary() {
    // libcdio reports a missing drive on stderr; that is an ordinary state here.
    static std::once_flag once;
    // The level is global to the process, so this quiets every use of libcdio in it.
    std::call_once(once, [] { cdio_loglevel_default = CDIO_LOG_ASSERT; });
}

class LibcdioDrive final : public Device {
public:
    LibcdioDrive(std::string name, int unit) : m_name(std::move(name)), m_unit(unit) {}
    ~LibcdioDrive() override {
        {
            // Set under the lock so that the poll thread cannot miss it between testing the flag
            // and going to sleep. The lock must be free again before the join, because the thread
            // needs it to finish.
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        // Not joinable when Start failed or was never called. The handle is closed only after the
        // join, as the thread uses it too.
        if (m_poll.joinable()) {
            m_poll.join();
        }
        CloseHandle();
    }

    bool Start() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (Handle() == nullptr) {
            return false;
        }
        // Read before the thread starts, so a disc already in the drive is the initial state and
        // raises no arrival. A drive without a disc still starts successfully.
        m_present = ReadToc();
        m_poll = std::thread([this] { PollMedia(); });
        return true;
    }

    int Unit() const override { return m_unit; }
    std::string Name() const override { return m_name; }

    int GetMode(Mode& mode) override {
        std::lock_guard<std::mutex> guard(m_lock);
        CdIo_t* cdio = Handle();
        if (cdio == nullptr) {
            return kErrNoDrive;
        }
        // Asked first because m_present can lag behind an opened tray until the next poll.
        if (mmc_get_tray_status(cdio) == 1) {
            mode = Mode::kOpen;
            return 0;
        }
        if (!m_present) {
            mode = Mode::kNotReady;
            return 0;
        }
        cdio_subchannel_t sub{};
        if (cdio_audio_read_subchannel(cdio, &sub) != DRIVER_OP_SUCCESS) {
            // An unreadable subchannel counts as stopped here, while GetPosition reports it as a
            // drive error.
            mode = Mode::kStopped;
            return 0;
        }
        switch (sub.audio_status) {
            case CDIO_MMC_READ_SUB_ST_PLAY:
                mode = Mode::kPlaying;
                break;
            case CDIO_MMC_READ_SUB_ST_PAUSED:
                mode = Mode::kPaused;
                break;
            default:
                mode = Mode::kStopped;
                break;
        }
        return 0;
    }

    int IsMediaPresent(bool& present) override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (Handle() == nullptr) {
            return kErrNoDrive;
        }
        // The state as of the last table read, not a fresh question to the drive.
        present = m_present;
        return 0;
    }

    int GetTracks(int& first, int& count) override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_present) {
            return kErrNoDisc;
        }
        first = m_first;
        count = static_cast<int>(m_tracks.size());
        return 0;
    }

    int GetTrack(int track, TrackInfo& info) override {
        std::lock_guard<std::mutex> guard(m_lock);
        const TrackInfo* found = Find(track);
        if (found == nullptr) {
            return m_present ? kErrNoSuchTrack : kErrNoDisc;
        }
        info = *found;
        return 0;
    }

    int GetReportedTrackLength(int track, int& frames) override {
        TrackInfo info;
        // GetTrack takes m_lock itself, and the mutex is not recursive, so it must not be held
        // here.
        const int rc = GetTrack(track, info);
        if (rc == 0) {
            frames = info.length;
        }
        return rc;
    }

    int GetDiscLength(int& frames) override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_present || m_tracks.empty()) {
            return kErrNoDisc;
        }
        // Runs from the first track's start to the lead-out, data tracks included: 0 to 270000 is
        // 3600 seconds.
        frames = m_leadOut - m_tracks.front().start;
        return 0;
    }

    int Play(int track, int frame) override {
        std::lock_guard<std::mutex> guard(m_lock);
        const TrackInfo* from = Find(track);
        if (from == nullptr) {
            return m_present ? kErrNoSuchTrack : kErrNoDisc;
        }
        if (!from->audio) {
            return kErrNotAudio;
        }
        // To the end of the disc's last audio track, so that a data session
        // after the audio is never sent to the output.
        int end = m_leadOut;
        for (auto it = m_tracks.rbegin(); it != m_tracks.rend(); ++it) {
            if (it->audio) {
                end = it->start + it->length;
                // Turns the reverse iterator back into a track number: with tracks 1 to 3 and data
                // in the last, rend() - it is 2 and the result is track 2.
                m_lastAudio = m_first + static_cast<int>(m_tracks.rend() - it) - 1;
                break;
            }
        }
        msf_t start{};
        msf_t stop{};
        cdio_lba_to_msf(from->start + std::max(0, frame) + kPregapFrames, &start);
        // end is the first frame after the audio, so the last one to play is one less. A single
        // track of 1000 frames from 0 plays from 00:02:00 to 00:15:24.
        cdio_lba_to_msf(end + kPregapFrames - 1, &stop);
        return cdio_audio_play_msf(Handle(), &start, &stop) == DRIVER_OP_SUCCESS ? 0 : kErrDrive;
    }

    int Pause() override { return Simple(cdio_audio_pause); }
    int Resume() override { return Simple(cdio_audio_resume); }
    int Stop() override { return Simple(cdio_audio_stop); }

    int GetPosition(Position& position) override {
        std::lock_guard<std::mutex> guard(m_lock);
        CdIo_t* cdio = Handle();
        if (cdio == nullptr) {
            return kErrNoDrive;
        }
        if (!m_present) {
            return kErrNoDisc;
        }
        cdio_subchannel_t sub{};
        if (cdio_audio_read_subchannel(cdio, &sub) != DRIVER_OP_SUCCESS) {
            return kErrDrive;
        }
        // ReadToc clears m_lastAudio together with the table, so a non-zero number names a track
        // that Find still knows.
        if (sub.audio_status == CDIO_MMC_READ_SUB_ST_COMPLETED && m_lastAudio != 0) {
            // A play that ran out rests at the end of its last track.
            position.track = m_lastAudio;
            position.frame = Find(m_lastAudio)->length;
            return 0;
        }
        position.track = sub.track;
        position.frame = FramesOf(sub.rel_addr);
        return 0;
    }

    int Eject() override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (Handle() == nullptr) {
            return kErrNoDrive;
        }
        // libcdio releases the handle it ejects through; the next call
        // opens the drive again.
        const bool ok = cdio_eject_media(&m_cdio) == DRIVER_OP_SUCCESS;
        // Destroys the handle if the eject left one and does nothing otherwise. m_present is not
        // touched here: after Start only PollMedia changes it and tells the windows.
        CloseHandle();
        return ok ? 0 : kErrDrive;
    }

private:
    // Call with m_lock held. A failed open leaves m_cdio null, so each later call tries again.
    CdIo_t* Handle() {
        if (m_cdio == nullptr) {
            m_cdio = cdio_open(m_name.c_str(), DRIVER_DEVICE);
        }
        return m_cdio;
    }

    void CloseHandle() {
        if (m_cdio != nullptr) {
            cdio_destroy(m_cdio);
            m_cdio = nullptr;
        }
    }

    // Shared by pause, resume and stop, whose libcdio functions have the same signature. It takes
    // the lock itself.
    int Simple(driver_return_code_t (*op)(CdIo_t*)) {
        std::lock_guard<std::mutex> guard(m_lock);
        CdIo_t* cdio = Handle();
        if (cdio == nullptr) {
            return kErrNoDrive;
        }
        if (!m_present) {
            return kErrNoDisc;
        }
        return op(cdio) == DRIVER_OP_SUCCESS ? 0 : kErrDrive;
    }

    const TrackInfo* Find(int track) const {
        // The first track need not be number 1, so the index counts from m_first. The pointer
        // returned is good only while m_lock is held, as ReadToc refills the vector.
        const int index = track - m_first;
        if (!m_present || index < 0 || index >= static_cast<int>(m_tracks.size())) {
            return nullptr;
        }
        return &m_tracks[static_cast<std::size_t>(index)];
    }

    // Reads the table of contents; false when there is no readable disc.
    bool ReadToc() {
        // Cleared before anything can fail, so a false result leaves no tracks of the old disc
        // behind.
        m_tracks.clear();
        m_lastAudio = 0;
        CdIo_t* cdio = Handle();
        if (cdio == nullptr) {
            return false;
        }
        const track_t first = cdio_get_first_track_num(cdio);
        const track_t count = cdio_get_num_tracks(cdio);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
            return false;
        }
        m_first = first;
        m_leadOut = cdio_get_track_lba(cdio, CDIO_CDROM_LEADOUT_TRACK) - kPregapFrames;
        for (int i = 0; i < count; ++i) {
            const auto track = static_cast<track_t>(first + i);
            const auto next =
                static_cast<track_t>(i + 1 < count ? track + 1 : CDIO_CDROM_LEADOUT_TRACK);
            TrackInfo info;
            info.start = cdio_get_track_lba(cdio, track) - kPregapFrames;
            // A track lasts until the next one starts, the final one until the lead-out. With
            // addresses 150 and 15150 the first starts at 0 and has 15000 frames, 200 seconds.
            info.length = cdio_get_track_lba(cdio, next) - kPregapFrames - info.start;
            info.audio = cdio_get_track_format(cdio, track) == TRACK_FORMAT_AUDIO;
            m_tracks.push_back(info);
        }
        return true;
    }

    void PollMedia() {
        std::unique_lock<std::mutex> lock(m_lock);
        // wait_for gives the lock up while it sleeps, which is when the other methods get in. It
        // returns false on a timeout, which means poll, and true once m_stopping is set, which
        // ends the thread.
        while (!m_wake.wait_for(lock, kMediaPollInterval, [this] { return m_stopping; })) {
            CdIo_t* cdio = Handle();
            // Only 1 means changed; 0 and the negative error codes both wait for the next turn.
            if (cdio == nullptr || cdio_get_media_changed(cdio) != 1) {
                continue;
            }
            // libcdio keeps the table it read first: a fresh handle reads the
            // new disc.
            CloseHandle();
            const bool present = ReadToc();
            // Only a change of presence is broadcast. When one readable disc follows another, just
            // the table is renewed.
            if (present != m_present) {
                m_present = present;
                // Runs with m_lock held, so nothing it calls directly may call back into this
                // drive.
                BroadcastMediaChange(m_unit, present);
            }
        }
    }

    std::string m_name;
    int m_unit;
    // Guards the handle, the flags and the table; m_name and m_unit are fixed at construction and
    // read without it.
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_poll;
    CdIo_t* m_cdio = nullptr;
    bool m_present = false;
    int m_first = 1;
    // On the same scale as TrackInfo::start, with the pregap taken off.
    int m_leadOut = 0;
    int m_lastAudio = 0;  // of the last play
    std::vector<TrackInfo> m_tracks;
};

}  // namespace

std::vector<std::string> ListDrives() {
    QuietLibrary();
    std::vector<std::string> names;
    char** list = cdio_get_devices(DRIVER_DEVICE);
    if (list == nullptr) {
        return names;
    }
    for (char** p = list; *p != nullptr; ++p) {
        names.emplace_back(*p);
    }
    // The names have been copied into strings by now, so the library's list can go.
    cdio_free_device_list(list);
    return names;
}

std::shared_ptr<Device> OpenLibcdioDrive() {
    const std::vector<std::string> drives = ListDrives();
    const char* named = std::getenv("TESSALY_CDROM");
    std::string name;
    int unit = 0;
    if (named != nullptr && *named != '\0') {
        // A name libcdio does not list is still tried, with unit 0.
        name = named;
        for (std::size_t i = 0; i < drives.size(); ++i) {
            if (drives[i] == name) {
                // Capped at 25, the last bit a volume header's mask can carry; the thirtieth drive
                // also gets 25.
                unit = static_cast<int>(std::min<std::size_t>(i, 25));
            }
        }
    } else if (!drives.empty()) {
        name = drives.front();
    } else {
        return nullptr;
    }
    auto drive = std::make_shared<LibcdioDrive>(name, unit);
    if (!drive->Start()) {
        logs::Write("CD drive " + name + " cannot be opened");
        return nullptr;
    }
    return drive;
}

}  // namespace cdaudio
