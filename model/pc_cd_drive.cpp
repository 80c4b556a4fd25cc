/*
 * Plays audio discs in the PC's CD-ROM drive and keeps their records in the disc database.
 * Transport calls act on m_drive and then post a notification to the main window; it comes back
 * through OnNotify to OnDeviceMessage, which changes the current track and hints the views. While
 * a disc plays, PollPosition reads the drive; during a search the drive is held and the position
 * is counted up or down from m_lastPosition. Both ways end in OnPosition, which handles the ends
 * of tracks and the time shown. m_playing and m_paused are this object's own view of the play and
 * can differ from what DriveState reports. Init must run first, since it opens the drive and reads
 * the disc key and track flags that the track search depends on.
 */
#include "model/pc_cd_drive.h"

#include <algorithm>
#include <string>

#include "link/device_cmd.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/system_unit.h"
#include "model/update_sink.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "platform/devices/cd_audio.h"

namespace {

constexpr char kDriveBusyText[] =
    "The CD-ROM drive is being used by \nan application other than Tessaly.";
constexpr char kEjectErrorText[] = " PCCD DiscEject Error!";
constexpr char kCaption[] = "Tessaly";
constexpr char kUnloadedTitle[] = "-Unloaded Disc-";
// These two codes share the switch in PostDeviceMessage with the kNote codes, so their values must
// differ from all of those.
constexpr int kStepForward = 2;
constexpr int kStepBackward = 3;
constexpr int kRepeatOff = 0;
constexpr int kRepeatAll = 1;
constexpr int kRepeatOne = 2;

// The number follows without a blank: Numbered("track", 3) gives "track3".
std::string Numbered(const char* stem, int n) {
    return stem + std::to_string(n);
}

}  // namespace

CPcCdDrive::CPcCdDrive(int address, CommDriver* driver, CUpdateSink* document,
                       CSystemUnit* systemUnit, CDiscDatabase* database, HWND mainWindow)
    : CComponent(address, driver, document, systemUnit, database), m_mainWindow(mainWindow) {
    m_kind = kKindPcCdDrive;
}

CPcCdDrive::~CPcCdDrive() {
    // The timers belong to the main window, not to this object, and would go on firing after it is
    // gone.
    StopTimer(kTimerPosition);
    StopTimer(kTimerForward);
    StopTimer(kTimerBackward);
    // A mask of 0 means that the drive is not open; OpenDrive uses the same test.
    if (m_drive.GetDriveMask() != 0) {
        m_drive.Close();
    }
}

// ---- Helpers -------------------------------------------------------------------

void CPcCdDrive::Post(WPARAM code, LPARAM value) {
    // The message is queued, not handled at once. What its handler changes, such as
    // m_currentTrack, still has the old value when the posting method goes on.
    msg::PostMessage(m_mainWindow, WM_USER, code, value);
}

void CPcCdDrive::StartTimer(UINT_PTR id, UINT ms) {
    msg::SetTimer(m_mainWindow, id, ms);
}

void CPcCdDrive::StopTimer(UINT_PTR id) {
    msg::KillTimer(m_mainWindow, id);
}

void CPcCdDrive::Hint(int target, int code, int value, int extra0, int extra1) {
    if (m_document != nullptr) {
        m_document->Broadcast(target, code, value, extra0, extra1);
    }
}

// Switches the system unit to this source unless it is already selected. Without a system unit the
// drive plays all the same.
void CPcCdDrive::SelectFunction() {
    if (m_systemUnit == nullptr) {
        return;
    }
    int current = 0;
    m_systemUnit->GetCurrentFunction(current);
    if (current != CSystemUnit::kFunctionPcCd) {
        int now = 0;
        m_systemUnit->SelectFunctionAndWait(CSystemUnit::kFunctionPcCd, now);
    }
}

BYTE CPcCdDrive::DriveState() {
    // The result of the query is not checked, so a query that leaves the variable alone reads as
    // stopped.
    BYTE state = kStateStopped;
    m_drive.GetPlayState(state);
    return state;
}

// Gives 0 when no track is selected, which callers take as "no choice made".
int CPcCdDrive::FirstSelectedTrack() {
    TrackSelection selection;
    return GetSelectedTracks(selection, 1) > 0 ? selection.tracks[0] : 0;
}

int CPcCdDrive::FirstAudioTrack() const {
    return NextAudioTrack(0);
}

int CPcCdDrive::LastAudioTrack() const {
    // Byte 1 of the key is the last track number. The search begins one below its argument, so
    // with 12 tracks 13 is passed and track 12 is tested first.
    return PrevAudioTrack(m_discKeys[0].bytes[1] + 1);
}

// Finds the nearest track above the given one whose flag is 0, or returns 0. On a disc with data
// on track 1 and audio on 2 to 5, NextAudioTrack(0) is 2, NextAudioTrack(5) is 0 and
// PrevAudioTrack(2) is 0.
int CPcCdDrive::NextAudioTrack(int track) const {
    const int last = m_discKeys[0].bytes[1];
    for (int t = std::max(track + 1, 1); t <= last; ++t) {
        if (GetTrackFlag(t) == 0) {
            return t;
        }
    }
    return 0;
}

int CPcCdDrive::PrevAudioTrack(int track) const {
    const int last = m_discKeys[0].bytes[1];
    for (int t = std::min(track - 1, last); t >= 1; --t) {
        if (GetTrackFlag(t) == 0) {
            return t;
        }
    }
    return 0;
}

int CPcCdDrive::GetTrackFlag(int track) const {
    // A track without an entry counts as audio. Until BuildTrackFlags has run, the searches above
    // therefore accept every track up to the last.
    return track >= 0 && static_cast<std::size_t>(track) < m_trackFlags.size()
               ? m_trackFlags[static_cast<std::size_t>(track)]
               : 0;
}

// ---- Posted notifications ------------------------------------------------------

void CPcCdDrive::PostStepEvent(int step) {
    // Step 1 asks for a reading of the drive; 2 and 3 move the counted position by one second
    // during a search.
    switch (step) {
        case 1:
            PostDeviceMessage(kNotePosition);
            break;
        case 2:
            PostDeviceMessage(kStepForward);
            break;
        case 3:
            PostDeviceMessage(kStepBackward);
            break;
        default:
            break;
    }
}

void CPcCdDrive::PostDeviceMessage(WPARAM code, int value) {
    switch (code) {
        case kNoteStarted:
        case kNoteStopped:
        case kNoteRemoved:
        case kNoteInserted:
            Post(code, 0);
            break;
        case kNoteDubbingTrackEnd:
            // Polling stops first, or the next reading would report the same end again.
            StopTimer(kTimerPosition);
            Post(code, 0);
            break;
        case kNoteTrack: {
            // A value of 0 stands for the current track. The disc goes in the low byte and the
            // track in the next one: disc 1, track 5 is posted as 0x0501, and OnDeviceMessage
            // takes it apart the same way.
            const int track = value != 0 ? value : m_currentTrack;
            Post(code, m_currentDisc | (track << 8));
            break;
        }
        case kNoteCued:
            Post(kNotePaused, 0);
            break;
        case kStepForward:
            // The search counts from the last position shown and does not ask the drive, which is
            // held meanwhile. Going back stops at 0, and OnPosition takes that as the start of the
            // track.
            Post(kNotePosition, m_lastPosition + 1);
            break;
        case kStepBackward:
            Post(kNotePosition, std::max(m_lastPosition - 1, 0));
            break;
        case kNotePosition:
            PollPosition();
            break;
        default:
            // An unknown code becomes WM_NULL, a message without effect.
            msg::PostMessage(m_mainWindow, WM_NULL, 0, 0);
            break;
    }
}

void CPcCdDrive::PollPosition() {
    WORD track = 0;
    int seconds = 0;
    BYTE frames = 0;
    // A failed reading changes nothing; the next poll tries again.
    if (m_drive.GetPosition(track, seconds, &frames) != 0) {
        return;
    }
    // The drive has run on into another track by itself. m_currentTrack follows when the posted
    // kNoteTrack comes back. With repeat of one track, the old track is started again instead.
    if (track != m_currentTrack && m_paused == 0) {
        if (m_dubbingMode == 0) {
            if (m_repeatMode == kRepeatOne) {
                PlayTrack(m_currentDisc, m_currentTrack);
                return;
            }
            PostDeviceMessage(kNoteTrack, track);
        } else {
            // Dubbing takes one track at a time: hold at the next one.
            Post(kNoteDubbingTrackEnd, seconds);
            StopTimer(kTimerPosition);
            Pause();
            return;
        }
    } else if (frames <= m_lastFrame) {
        // The frame count wraps once a second: a new second to show.
        Post(kNotePosition, seconds);
    }
    m_lastFrame = frames;
}

// ---- Notifications back from the main window -------------------------------

int CPcCdDrive::OnNotify(WPARAM code, LPARAM key) {
    // The base class decides first; its 0 means that the notification is not handled here, and
    // that 0 is passed on to the caller.
    if (CDevice::OnNotify(code, key) == 0) {
        return 0;
    }
    OnDeviceMessage(code, key);
    return 1;
}

void CPcCdDrive::OnDeviceMessage(WPARAM code, LPARAM value) {
    switch (code) {
        case kNoteStarted:
            Hint(CUpdateHint::kPcCdDrive, hint::kPlayState, kStatePlaying);
            break;
        case kNoteStopped:
            SetTrackMark3(0, 0, 0);
            // Stop itself leaves the track alone; it becomes 0 when the note arrives. The next
            // Play then looks for a selected or first audio track.
            m_currentTrack = 0;
            m_status.track = 0;
            Hint(CUpdateHint::kPcCdDrive, hint::kPlayState, kStateStopped);
            m_playTime = 0;
            Hint(CUpdateHint::kPcCdDrive, hint::kCurrentTrack, 0);
            break;
        case kNotePaused:
            Hint(CUpdateHint::kPcCdDrive, hint::kPlayState, kStatePaused);
            break;
        case kNoteRemoved:
            ClearSlot();
            Hint(CUpdateHint::kPcCdDrive, hint::kDiscChanging, 0);
            break;
        case kNoteTrack: {
            // The mark must leave the old track before m_currentTrack is overwritten, and go to
            // the new one after it.
            SetTrackMark3(m_currentTrack, 0, 0);
            m_currentDisc = static_cast<int>(value & 0xFF);
            m_currentTrack = static_cast<int>((value >> 8) & 0xFF);
            m_status.disc = m_currentDisc;
            m_status.track = m_currentTrack;
            m_lastFrame = 0;
            SetTrackMark3(m_currentTrack, 1, 0);
            Hint(CUpdateHint::kPcCdDrive, hint::kCurrentTrack, m_currentDisc, m_currentTrack);
            // A forward search has crossed into this track. OnPosition stopped its timer at the
            // end of the track before, so the count starts again from 0 and the timer is set anew.
            if (m_searchDirection == 1) {
                m_lastPosition = 0;
                StartTimer(kTimerForward, kSearchMs);
            }
            break;
        }
        case kNotePosition:
            OnPosition(static_cast<int>(value));
            break;
        case kNoteInserted:
            m_currentDisc = 1;
            // OnDeviceChange has tried to load the disc already, and LoadDisc then returns at
            // once. If a removal still in the queue has cleared the slot since, the disc is read
            // here.
            LoadDisc();
            Hint(CUpdateHint::kPcCdDrive, hint::kSlotChanged, 1);
            break;
        default:
            break;
    }
}

void CPcCdDrive::ClearSlot() {
    // A disc that leaves while it plays takes the play with it: nothing is
    // left for the timers to follow.
    StopTimer(kTimerPosition);
    StopTimer(kTimerForward);
    StopTimer(kTimerBackward);
    m_playing = 0;
    m_paused = 0;
    m_searchDirection = 0;
    m_lastPosition = 0;
    m_savedPosition = 0;
    m_playTime = 0;
    m_toc = TocRecord{};
    m_discKeys[0] = DiscKey{};
    // -1 means no record, which makes LoadDisc look the next disc up and, if need be, add it.
    m_dbIndex[0] = -1;
    m_recordLoaded[0] = 0;
    m_slotState[0] = kSlotEmpty;
    TrackWords(1).clear();
    m_trackFlags.clear();
    m_currentTrack = 0;
    m_markedTrack = 0;
    m_status.track = 0;
    // The drive object and the presence bits are both told, since IsDiscPresent goes by m_presence
    // alone.
    m_drive.SetDiscPresent(0);
    m_presence = 0;
}

// Takes a position in seconds, whether read from the drive or counted by a search, and decides
// what happens at either end of a track before the time is shown.
void CPcCdDrive::OnPosition(int seconds) {
    const int length = GetTrackLength(0, m_currentTrack);
    m_playTime = seconds;
    // GetPlayTime works from m_playTime, so that is set first. With time mode 1, 70 seconds into a
    // track of 200, it gives 130, shown as 2:10.
    int shown = GetPlayTime();
    if (m_searchDirection == 1) {
        // At exactly the end the search moves on to the next track, except on the last one with
        // repeat off. Past the end it rests at the track's length. The search direction stays set,
        // so EndSearch can still close the search.
        if (seconds >= length) {
            StopTimer(kTimerForward);
            if (seconds > length ||
                (m_currentTrack == LastAudioTrack() && m_repeatMode == kRepeatOff)) {
                m_playTime = length;  // the search rests at the disc's end
            } else {
                NextTrack();
            }
        }
    } else if (m_searchDirection == 2) {
        // Second 0 is met twice. The first time m_rewindCrossed is set before PrevTrack, which
        // then steps back instead of restarting the track. The next 0 becomes the length of the
        // track reached, say 180, and the 179 after it clears the flag.
        if (seconds == 0 && m_rewindCrossed == 0) {
            StopTimer(kTimerBackward);
            if (m_repeatMode != kRepeatOff || PrevAudioTrack(m_currentTrack) != 0) {
                m_rewindCrossed = 1;
                PrevTrack();
                StartTimer(kTimerBackward, kSearchMs);
            } else {
                // No track lies before this one and repeat is off, so the backward search ends and
                // play resumes from the start.
                SetSearchDirection(0);
            }
        } else if (m_rewindCrossed != 0) {
            if (seconds == 0) {
                m_playTime = length;  // on into the previous track from its end
            } else {
                m_rewindCrossed = 0;
            }
        }
    } else if (seconds >= length && m_currentTrack == LastAudioTrack()) {
        if (m_dubbingMode != 0) {
            PostDeviceMessage(kNoteDubbingTrackEnd);
        } else if (m_repeatMode == kRepeatAll) {
            PlayTrack(1, FirstAudioTrack());
        } else if (m_repeatMode == kRepeatOne) {
            PlayTrack(m_currentDisc, m_currentTrack);
        } else {
            Stop();
        }
        m_playTime = 0;
        shown = 0;
    }
    // The hint goes out when the second differs from the last one shown, so repeated readings
    // within a second tell the views nothing. It also clears m_restart, after which PrevTrack goes
    // by the position again.
    if (m_playTime != m_lastPosition) {
        Hint(CUpdateHint::kPcCdDrive, hint::kPlayTime, m_timeMode, shown / 60, shown % 60);
        m_lastPosition = m_playTime;
        m_restart = 0;
    }
}

// ---- Start-up and discs --------------------------------------------------------

int CPcCdDrive::OpenDrive() {
    // A drive that is already open is not opened again; a later call just reads the key and resets
    // the play variables below.
    if (m_drive.GetDriveMask() == 0) {
        if (const int rc = m_drive.Open(m_mainWindow); rc != 0) {
            msgbox::Show(kDriveBusyText, kCaption, msgbox::MB_OK | msgbox::MB_ICONEXCLAMATION);
            return rc;
        }
    }
    m_currentDisc = 1;
    m_currentTrack = 0;
    // The key is left alone while the drive reports changing discs.
    if (DriveState() != kStateChangingDiscs) {
        m_drive.GetDiscInfo(m_discKeys[0]);
    }
    m_searchDirection = 0;
    m_lastFrame = 0;
    m_lastPosition = 0;
    m_savedPosition = 0;
    m_rewindCrossed = 0;
    m_skipBusy = 0;
    m_restart = 0;
    m_repeatMode = 0;
    return 0;
}

int CPcCdDrive::Init() {
    if (const int rc = OpenDrive(); rc != 0) {
        return rc;
    }
    // Goes before UpdateToc, which judges the presence of a disc by m_status.playState.
    UpdateStatus();
    // The mode byte holds the repeat mode in bits 0 to 2, the play order in bits 3 and 4 and the
    // range in bit 5. A byte of 0x29 would give 1, 1 and 1. OpenDrive has just reset the repeat
    // mode and UpdateStatus fills in those bits alone, so at this point all three come out 0.
    m_repeatMode = m_status.playMode & 7;
    m_discRange = (m_status.playMode >> 5) & 1;
    m_playOrder = (m_status.playMode >> 3) & 3;
    m_currentDisc = m_status.disc;
    if (m_status.track == 255 || m_status.track == 254) {
        m_status.track = 0;
    }
    UpdateToc();
    m_drive.GetDiscInfo(m_discKeys[0]);
    // Needs the disc key read just before, whose byte 1 is the number of tracks to ask about.
    BuildTrackFlags();
    if (DriveState() == kStateChangingDiscs) {
        m_presence = 0;
        m_slotState[0] = kSlotEmpty;
    } else {
        m_presence = 1;
        m_slotState[0] = kSlotRead;
    }
    // Only a disc that is there is looked up: an empty slot's key would
    // match any record of an empty disc.
    if (m_slotState[0] == kSlotRead && m_database != nullptr) {
        AttachRecord(m_database->FindDiscByKey(&m_discKeys[0]));
        // AttachRecord leaves the index alone on a miss, so a negative value here means a disc not
        // seen before, and a record is made for it.
        if (m_dbIndex[0] < 0) {
            m_dbIndex[0] = NameDiscAndTracks();
        }
    }
    if (m_currentDisc != 0 && m_currentTrack != 0) {
        PlayTrack(m_currentDisc, m_currentTrack);
    }
    UpdateStatus();
    if (m_status.track == 255 || m_status.track == 254) {
        m_status.track = 0;
    }
    return 0;
}

void CPcCdDrive::UpdateStatus() {
    m_status.disc = m_currentDisc;
    m_status.track = m_currentTrack;
    // The play state comes from the drive, while disc, track and repeat mode come from this
    // object.
    m_status.playState = DriveState();
    m_status.playMode = static_cast<BYTE>(m_repeatMode & 7);
    m_slotCount = 1;
}

// Copies the key into the contents record without reading the drive, so the key and m_status must
// be up to date.
void CPcCdDrive::UpdateToc() {
    const DiscKey& key = m_discKeys[0];
    const bool present = m_status.playState != kStateChangingDiscs;
    m_toc.disc = m_currentDisc;
    m_toc.present = present ? 1 : 0;
    // IsReady and ReloadDisc test this for non-zero only.
    m_toc.ready = present ? 0x10 : 0;
    m_toc.first = key.bytes[0];
    m_toc.last = key.bytes[1];
    m_toc.minutes = key.bytes[3];
    m_toc.seconds = key.bytes[4];
    m_toc.keyByte5 = key.bytes[5];
}

void CPcCdDrive::AttachRecord(int index) {
    // A negative index is a failed lookup and is passed over. Otherwise m_database must exist,
    // which both callers check.
    if (index < 0) {
        return;
    }
    const int count = m_discKeys[0].bytes[1];
    // One entry more than there are tracks, so that a track number can be the index; entry 0 has
    // no track.
    TrackWords(1).assign(static_cast<std::size_t>(count) + 1, 0);
    m_dbIndex[0] = index;
    m_recordLoaded[0] = 1;
    // A record that a read cut off left unlisted or short is listed and
    // gets the tracks it lacks.
    m_database->ListDisc(index);
    std::vector<int> unread;
    m_database->GetUnreadTracks(index, count, unread);
    for (const int track : unread) {
        const TrackInfo t = ReadTrackInfo(track);
        m_database->CompleteTrack(index, track, t);
    }
    // The views are told when at least one track was added; a complete record brings no hint.
    if (!unread.empty()) {
        Hint(CUpdateHint::kSystem, hint::kDiscTexts, 0);
    }
}

// Builds the default entry of a track: "track5" for audio or "data track5" for data, as both
// titles. If the drive cannot give a length, kNoLength is stored.
TrackInfo CPcCdDrive::ReadTrackInfo(int track) {
    const bool audio = m_drive.IsAudioTrack(track) != FALSE;
    const std::string name = Numbered(audio ? "track" : "data track", track);
    TrackInfo t;
    CopyText(t.titleA, name);
    CopyText(t.titleB, name);
    int seconds = 0;
    t.length = m_drive.GetTrackLength(track, seconds) >= 0 ? static_cast<WORD>(seconds) : kNoLength;
    return t;
}

void CPcCdDrive::LoadDisc() {
    // A slot that was read is not read again until ClearSlot empties it, so a repeated notice of
    // the same disc adds nothing.
    if (m_slotState[0] == kSlotRead) {
        return;
    }
    // The key comes first, since UpdateToc, the lookup and the track flags work from it.
    m_drive.GetDiscInfo(m_discKeys[0]);
    m_drive.SetDiscPresent(1);
    UpdateStatus();
    UpdateToc();
    m_slotState[0] = kSlotRead;
    m_presence = 1;
    if (m_database != nullptr) {
        AttachRecord(m_database->FindDiscByKey(&m_discKeys[0]));
        if (m_dbIndex[0] < 0) {
            m_dbIndex[0] = NameDiscAndTracks();
        }
    }
    // NameDiscAndTracks has built the flags for a new disc already; a known disc, or a run without
    // a database, needs them from here.
    BuildTrackFlags();
}

// Adds a record with numbered default titles for the disc in the drive and returns its index, or a
// negative value if there is no database or the record cannot be added. It refreshes status and
// key itself, so ReloadDisc can use it too.
int CPcCdDrive::NameDiscAndTracks() {
    UpdateStatus();
    UpdateToc();
    m_drive.GetDiscInfo(m_discKeys[0]);
    if (m_database == nullptr) {
        return -1;
    }
    const int count = m_discKeys[0].bytes[1];
    DiscInfo info;
    info.key = m_discKeys[0];
    info.genre = kNewGenre;
    CopyText(info.titleA, Numbered("disc", m_currentDisc));
    const int record = m_database->AddDisc(info);
    if (record < 0) {
        return record;
    }
    m_database->SetCurrentRecord(record);
    std::vector<WORD>& words = TrackWords(1);
    // Starts with the entry for track 0; with one more for each track the list ends up as long as
    // the one AttachRecord makes.
    words.assign(1, 0);
    bool anyAudio = false;
    for (int track = 1; track <= count; ++track) {
        // The blank track is inserted at the position one below the number SetTrackInfo then
        // fills: 0 and 1 for the first track, 1 and 2 for the second.
        m_database->InsertBlankTrack(record, track - 1);
        anyAudio = anyAudio || m_drive.IsAudioTrack(track) != FALSE;
        const TrackInfo t = ReadTrackInfo(track);
        m_database->SetTrackInfo(record, track, &t, 0);
        words.push_back(0);
    }
    // Without a single audio track, which includes an empty track list, the title becomes for
    // example "data disc1".
    if (!anyAudio) {
        m_database->SetDiscTitles(record, {}, Numbered("data disc", m_currentDisc));
    }
    m_recordLoaded[0] = 1;
    m_dbIndex[0] = record;
    BuildTrackFlags();
    Hint(CUpdateHint::kSystem, hint::kDiscTexts, 0);
    return record;
}

void CPcCdDrive::BuildTrackFlags() {
    // Entry 0 is a filler, so the track number is the index. Two audio tracks followed by a data
    // track give 0, 0, 0, 1.
    m_trackFlags.assign(1, 0);
    const int count = m_discKeys[0].bytes[1];
    for (int track = 1; track <= count; ++track) {
        m_trackFlags.push_back(m_drive.IsAudioTrack(track) ? 0 : 1);
    }
}

// Replaces the record of the disc by a fresh one. Disc and track titles return to the numbered
// defaults, while text C, URL and genre are carried over.
void CPcCdDrive::ReloadDisc() {
    if (DriveState() == kStateChangingDiscs || m_toc.ready == 0 || m_database == nullptr) {
        return;
    }
    std::string textC;
    std::string url;
    int genre = kNewGenre;
    const int old = m_dbIndex[0];
    // These have to be read before the record is deleted. Without an old record there is nothing
    // to carry over, and a new one is simply added.
    if (old >= 0) {
        m_database->GetDiscTextC(old, textC);
        m_database->GetUrl(old, url);
        genre = m_database->GetDiscGenre(old);
        m_database->DeleteRecord(old);
    }
    UpdateStatus();
    UpdateToc();
    const int record = NameDiscAndTracks();
    if (record >= 0 && old >= 0) {
        m_database->SetDiscTextC(record, textC);
        m_database->SetUrl(record, url);
        m_database->SetDiscGenre(record, genre);
    }
    Hint(CUpdateHint::kPcCdDrive, hint::kDiscReread, 0);
}

WORD CPcCdDrive::LookUpSlotDisc(int slot) {
    if (slot != 1 || m_slotState[0] != kSlotRead || m_discKeys[0].bytes[1] == 0 ||
        m_database == nullptr) {
        return 0xFFFF;
    }
    // A lookup result of -1 turns into 0xFFFF in the cast, the same value as for a slot that
    // cannot be looked up.
    return static_cast<WORD>(m_database->FindDiscByKey(&m_discKeys[0]));
}

void CPcCdDrive::OnDeviceChange(UINT event, std::uintptr_t header) {
    DWORD units = 0;
    if (header == 0 || !cdaudio::ReadVolumeHeader(static_cast<LPARAM>(header), units)) {
        return;
    }
    const DWORD mask = m_drive.GetDriveMask();
    // The event counts if it names units of this drive and no others. With a drive mask of 0x08,
    // units 0x08 pass, while 0x18 leaves 0x10 over and is ignored.
    if (units == 0 || mask == 0 || (units & ~mask) != 0 || !m_drive.IsMediaEvent(event)) {
        return;
    }
    switch (CCdromDrive::ClassifyDeviceEvent(event)) {
        case 1:
            // The slot is not emptied here but when the posted note comes back, so it stays in
            // order with notes queued earlier.
            PostDeviceMessage(kNoteRemoved);
            break;
        case 2:
            // The mask is not 0 at this point, so the drive is not opened again. The call serves
            // to reset positions, search and repeat mode for the new disc.
            if (OpenDrive() != 0) {
                return;
            }
            m_drive.GetDiscInfo(m_discKeys[0]);
            LoadDisc();
            UpdateStatus();
            PostDeviceMessage(kNoteInserted);
            break;
        default:
            break;
    }
}

// ---- Transport ---------------------------------------------------------------------

int CPcCdDrive::Stop() {
    // The drive is stopped if either this object or the drive itself says that something is
    // running, since the two can disagree.
    if (GetPlayState() != kStateStopped || DriveState() != kStateStopped) {
        m_drive.Stop();
    }
    StopTimer(kTimerPosition);
    // A search ends with the play, or its steps would go on posting.
    StopTimer(kTimerForward);
    StopTimer(kTimerBackward);
    m_searchDirection = 0;
    m_rewindCrossed = 0;
    m_playing = 0;
    m_paused = 0;
    m_lastPosition = 0;
    m_savedPosition = 0;
    m_markedTrack = 0;
    // Posted after the fields are cleared; the views learn of the stop when it comes back.
    PostDeviceMessage(kNoteStopped);
    return 0;
}

int CPcCdDrive::Play() {
    if (m_slotState[0] == kSlotEmpty) {
        return 0;
    }
    SelectFunction();
    if (IsPlaying()) {
        return 0;
    }
    // Pause is a toggle, so in the paused state it resumes from the saved position.
    if (m_paused != 0) {
        return Pause();
    }
    // A track chosen while stopped comes first, then the first selected one, then the first audio
    // track of the disc.
    int track = m_currentTrack;
    if (track == 0) {
        track = FirstSelectedTrack();
        if (track == 0) {
            track = FirstAudioTrack();
        }
        if (track == 0) {
            return 0;  // a disc without audio
        }
    }
    const int rc = m_drive.Play(track);
    if (rc != 0) {
        return rc;  // a play that did not start leaves the drive as it was
    }
    m_playing = 1;
    m_paused = 0;
    StartTimer(kTimerPosition, kPositionMs);
    PostDeviceMessage(kNoteStarted);
    // m_currentTrack is not set here; the note does it, together with the track marks.
    PostDeviceMessage(kNoteTrack, track);
    return 0;
}

int CPcCdDrive::Pause() {
    SelectFunction();
    const bool stopped = GetPlayState() == kStateStopped;
    if (stopped) {
        // Stopped with no track chosen: PauseAt cues track 1, or the first selected track if there
        // is one.
        if (m_currentTrack == 0) {
            return PauseAt(m_currentDisc, 1);
        }
        m_playing = 1;
        StopTimer(kTimerPosition);
    }
    int rc = 0;
    if (m_paused == 0) {
        // From the stopped state the track is started at its beginning and held at once, so that
        // the drive stands ready on it.
        if (stopped) {
            rc = m_drive.PlayFrom(m_currentTrack, 0, 0);
        }
        if (rc == 0) {
            rc = m_drive.PauseOrResume(0);
        }
        StopTimer(kTimerPosition);
        m_paused = 1;
        m_savedPosition = m_lastPosition;
    } else {
        // Resuming starts a new play at the saved second, split into minutes and seconds: 125
        // becomes 2 and 5.
        rc = m_drive.PlayFrom(m_currentTrack, m_savedPosition / 60, m_savedPosition % 60);
        m_paused = 0;
        m_lastPosition = m_savedPosition;
        m_savedPosition = 0;
        StartTimer(kTimerPosition, kPositionMs);
    }
    if (rc == 0) {
        PostDeviceMessage(kNoteCued);
    }
    return rc;
}

int CPcCdDrive::PauseAt(int disc, int track) {
    SelectFunction();
    const bool searching = m_searchDirection != 0;
    if (!searching) {
        // Called from outside StepToTrack while a disc plays or is paused, and not for dubbing,
        // this is a plain pause key: the given track is ignored and the pause is toggled.
        if ((IsPlaying() || (m_paused != 0 && m_skipBusy == 0)) && m_dubbingMode == 0) {
            return Pause();
        }
        if (m_skipBusy == 0 && m_dubbingMode == 0) {
            if (const int selected = FirstSelectedTrack(); selected != 0) {
                track = selected;
            }
            if (track <= 0) {
                track = 1;
            }
        }
    }
    // A stopped drive is cued for dubbing even on its current track: the
    // deck records as soon as the run releases it.
    const bool stopped = GetPlayState() == kStateStopped;
    if (track == m_currentTrack && !(m_dubbingMode != 0 && stopped)) {
        return 0;
    }
    // The drive is moved when it is to be cued now. In a search or a paused skip the track number
    // alone changes, and the later resume starts the play there. While dubbing, a drive that is
    // not stopped already stands at the next track.
    const bool position = !searching && m_skipBusy == 0 && (m_dubbingMode == 0 || stopped);
    int rc = 0;
    if (position) {
        rc = m_drive.PlayFrom(track, 0, 0);
        if (rc == 0) {
            rc = m_drive.PauseOrResume(0);
        }
    }
    // The cued track starts from its beginning, also in dubbing mode, where
    // the drive already stands there: the position of the track before must
    // not carry over.
    if (rc == 0) {
        m_savedPosition = 0;
    }
    // Remembered before the flag is set, so that the pause is announced on entering it and not
    // again on each step between tracks.
    const bool wasPaused = m_paused != 0;
    m_paused = 1;
    m_playing = 1;
    if (rc != 0) {
        return rc;
    }
    if (!wasPaused) {
        Post(kNotePaused, 0);
        PostDeviceMessage(kNoteCued);
    }
    PostDeviceMessage(kNoteTrack, track);
    (void)disc;
    return 0;
}

int CPcCdDrive::PlayTrack(int /*disc*/, int track) {
    SelectFunction();
    // Nothing is started for such a track, and the result is the play state, not an error code.
    if (track <= 0) {
        return GetPlayState();
    }
    const bool searching = m_searchDirection != 0;
    const bool wasPlaying = IsPlaying();
    // The user's selection replaces the given track when play starts afresh. While playing,
    // searching or dubbing the caller's track stands.
    if (!wasPlaying && !searching && m_dubbingMode == 0) {
        if (const int selected = FirstSelectedTrack(); selected != 0) {
            track = selected;
        }
    }
    int rc = 0;
    // During a search the drive stays held and the track change is merely announced;
    // SetSearchDirection starts the drive on that track when the search ends.
    if (!searching) {
        // Playing the track that is paused means resuming it: with 75 seconds saved it goes on at
        // 1:15. Another track starts from its beginning.
        if (m_paused != 0 && track == m_currentTrack) {
            rc = m_drive.PlayFrom(track, m_savedPosition / 60, m_savedPosition % 60);
            if (rc == 0) {
                m_lastPosition = m_savedPosition;
                m_savedPosition = 0;
            }
        } else {
            rc = m_drive.Play(track);
        }
        if (rc != 0) {
            return rc;  // nothing started: the state stays as it was
        }
        StartTimer(kTimerPosition, kPositionMs);
    }
    m_paused = 0;
    m_playing = 1;
    if (!wasPlaying) {
        PostDeviceMessage(kNoteStarted);
    }
    PostDeviceMessage(kNoteTrack, track);
    return 0;
}

int CPcCdDrive::NextTrack() {
    // Set while StepToTrack runs, so a skip that arrives in the middle of another is dropped.
    if (m_skipBusy != 0) {
        return 0;
    }
    // While stopped the current track moves without starting play; on the last audio track it
    // stays where it is.
    if (GetPlayState() == kStateStopped) {
        const int next = NextAudioTrack(m_currentTrack);
        if (next != 0) {
            PostDeviceMessage(kNoteTrack, next);
        }
        m_lastPosition = 0;
        m_savedPosition = 0;
        return 0;
    }
    const int current = m_currentTrack;
    if (m_repeatMode == kRepeatOne && m_searchDirection != 0) {
        // On track 4 this gives 3, and the search for the next track finds 4 again. The step is
        // then not taken for "same track" in PauseAt.
        m_currentTrack -= 1;  // the search stays on its one track
    }
    if (m_repeatMode == kRepeatAll && m_currentTrack == LastAudioTrack()) {
        // From 0 the search below finds the first audio track, so the play goes round.
        m_currentTrack = 0;
    }
    const int next = NextAudioTrack(m_currentTrack);
    if (next == 0) {
        // No step follows, so no note would set the track again; the changes above are taken back
        // here.
        m_currentTrack = current;
        return 0;
    }
    return StepToTrack(next);
}

int CPcCdDrive::StepToTrack(int track) {
    // Tells PauseAt that this is a skip: it must neither toggle the pause nor replace the track by
    // the selected one.
    m_skipBusy = 1;
    int rc = 0;
    if (m_paused == 0) {
        rc = PlayTrack(m_currentDisc, track);
    } else {
        rc = PauseAt(m_currentDisc, track);
        // In the paused state no poll would bring the time back to zero, so it is set and shown
        // directly.
        m_playTime = 0;
        OnPosition(0);
        m_savedPosition = 0;
    }
    m_skipBusy = 0;
    return rc;
}

int CPcCdDrive::PrevTrack() {
    if (m_skipBusy != 0) {
        return 0;
    }
    const int first = FirstAudioTrack();
    const int last = LastAudioTrack();
    if (GetPlayState() == kStateStopped) {
        // At or before the first audio track there is nothing to step back to. With no track
        // chosen, the step goes to the last one.
        if (m_currentTrack >= 1 && m_currentTrack <= first) {
            return 0;
        }
        const int prev = m_currentTrack != 0 ? PrevAudioTrack(m_currentTrack) : last;
        if (prev != 0) {
            PostDeviceMessage(kNoteTrack, prev);
        }
        m_lastPosition = 0;
        m_savedPosition = 0;
        return 0;
    }
    // The paused position is known here; while playing, the drive is asked for it.
    int position = m_savedPosition;
    if (m_paused == 0) {
        WORD track = 0;
        position = 0;
        m_drive.GetPosition(track, position, nullptr);
    }
    int prev = PrevAudioTrack(m_currentTrack);
    if (prev == 0 && m_currentTrack == first && m_repeatMode != kRepeatOff) {
        prev = last;  // round to the disc's end
    }
    // In the first second the step goes to the track before, later it returns to the start of this
    // one: at 0 seconds back to the previous track, at 12 seconds a restart. A backward search
    // that has crossed the start steps back regardless.
    if (prev != 0 && (position < 1 || m_rewindCrossed != 0 || m_restart != 0)) {
        return StepToTrack(prev);
    }
    // Later in the track: back to its start.
    if (m_paused == 0) {
        m_drive.PlayFrom(m_currentTrack, 0, 0);
        m_restart = 1;
        WORD track = 0;
        position = 0;
        m_drive.GetPosition(track, position, nullptr);
    } else {
        m_drive.PauseOrResume(0);
        position = 0;
    }
    m_playTime = position;
    // In the paused state this is what moves the play to the start, since Pause resumes from the
    // saved position.
    m_savedPosition = position;
    OnPosition(position);
    return 0;
}

void CPcCdDrive::SetSearchDirection(int direction) {
    if (m_slotState[0] != kSlotRead || GetPlayState() == kStateStopped) {
        return;
    }
    // The callers' 2, -2 and 0 become 1 for forward, 2 for backward and 0 for no search. Any other
    // value gives -1 and is ignored.
    const int wanted = direction == 2 ? 1 : direction == -2 ? 2 : direction == 0 ? 0 : -1;
    if (wanted < 0 || wanted == m_searchDirection) {
        return;
    }
    if (wanted != 0) {
        if (m_searchDirection != 0) {
            StopTimer(m_searchDirection == 1 ? kTimerForward : kTimerBackward);
        }
        // The drive is held but m_paused stays 0. That is how the end of the search knows that it
        // has to start the play again.
        if (m_paused == 0) {
            m_drive.PauseOrResume(0);
        }
        // From here on the search timer moves the position, and polling the held drive would
        // disturb the count.
        StopTimer(kTimerPosition);
        StartTimer(wanted == 1 ? kTimerForward : kTimerBackward, kSearchMs);
        m_searchDirection = wanted;
        return;
    }
    StopTimer(m_searchDirection == 1 ? kTimerForward : kTimerBackward);
    m_searchDirection = 0;
    m_rewindCrossed = 0;
    // A search made while paused stays paused; the place it reached becomes the position from
    // which Pause resumes.
    if (m_paused != 0) {
        m_savedPosition = m_lastPosition;
        m_playTime = m_lastPosition;
        return;
    }
    StartTimer(kTimerPosition, kPositionMs);
    // Play goes on where the count arrived: 95 seconds is 1:35 into the current track.
    m_drive.PlayFrom(m_currentTrack, m_lastPosition / 60, m_lastPosition % 60);
    m_savedPosition = 0;
    m_playTime = 0;
}

int CPcCdDrive::FastForward() {
    SetSearchDirection(2);
    return 0;
}

int CPcCdDrive::FastReverse() {
    SetSearchDirection(-2);
    return 0;
}

int CPcCdDrive::EndSearch() {
    // The drive has no unit on the link to send the end of a search to.
    SetSearchDirection(0);
    return 0;
}

int CPcCdDrive::Eject(int /*disc*/) {
    // Stopping first ends the timers. The slot is not cleared here; that follows from the removal
    // note.
    Stop();
    const int rc = m_drive.Eject();
    if (rc != 0) {
        msgbox::Show(kEjectErrorText, kCaption, msgbox::MB_OK | msgbox::MB_ICONEXCLAMATION);
    }
    return rc;
}

void CPcCdDrive::LeaveDubbing() {
    m_dubbingMode = 0;
}

void CPcCdDrive::EnterDubbing() {
    // The drive is not touched. The mode takes effect in PollPosition and OnPosition, which report
    // the end of a track instead of playing on, and in PlayTrack and PauseAt, which then ignore
    // the selection.
    m_dubbingMode = 1;
}

// ---- State for the windows -----------------------------------------------------

int CPcCdDrive::GetTime(int disc, int which) {
    if (GetSlotState(disc) != kSlotRead) {
        return -1;
    }
    const bool current = disc == 0 || disc == m_currentDisc;
    // 0 asks for the length of the disc, 3 for the time played in the track and 4 for the time
    // left. -1 means that there is no answer, for instance for a slot not read.
    switch (which) {
        case 0: {
            std::string title;
            GetDiscTitle(kTitleB, title, disc);
            if (title == kUnloadedTitle) {
                return 0;
            }
            const DiscKey& key = GetDiscKey(disc);
            // Minutes and seconds of the key: 52 and 30 give 3150 seconds.
            return key.bytes[3] * 60 + key.bytes[4];
        }
        case 3:
            if (!current) {
                return -1;
            }
            return m_currentTrack != 0 ? m_playTime : 0;
        case 4: {
            if (!current) {
                return -1;
            }
            if (m_currentTrack == 0) {
                return 0;
            }
            const int length = GetTrackLength(disc, m_currentTrack);
            // A position outside the track has no time left to give. At 70 of 200 seconds the
            // result is 130.
            if (m_playTime < 0 || m_playTime > length) {
                return -1;
            }
            return length - m_playTime;
        }
        default:
            return -1;
    }
}

int CPcCdDrive::GetSlotCount() {
    return m_slotCount;
}

BYTE CPcCdDrive::GetPlayState() {
    // Tested first, because a paused disc can have m_playing set as well. During a search from
    // play, m_paused is 0 and the state stays playing.
    if (m_paused != 0) {
        return kStatePaused;
    }
    return m_playing != 0 ? kStatePlaying : kStateStopped;
}

int CPcCdDrive::IsDiscPresent(int disc) {
    if (m_presence == 0) {
        return -1;
    }
    const int d = disc == 0 ? m_currentDisc : disc;
    // One bit for each disc, and disc 0 means the current one. With a presence of 1, disc 1 gives
    // 1 and disc 2 gives 0; with no disc at all the answer above is -1.
    return d >= 1 && d <= 8 ? (m_presence >> (d - 1)) & 1 : 0;
}

int CPcCdDrive::SetTimeMode(int mode) {
    m_timeMode = mode;
    return 0;
}

int CPcCdDrive::GetPlayTime() {
    // Mode 0 is the time played and 1 the time left. Either can be -1 when GetTime has no answer.
    switch (m_timeMode) {
        case 0:
            return GetTime(m_currentDisc, 3);
        case 1:
            return GetTime(m_currentDisc, 4);
        default:
            return m_playTime;
    }
}

int CPcCdDrive::SetPlayMode(int type, int value) {
    // Type 0 is the repeat mode, which this object carries out itself in software; other types go
    // to the base class.
    if (type == 0) {
        m_repeatMode = value;
        return 0;
    }
    return CComponent::SetPlayMode(type, value);
}

int CPcCdDrive::IsReady(int /*disc*/) {
    return m_toc.ready != 0 ? 1 : 0;
}

int CPcCdDrive::SetPlayOrderFlag(int on) {
    const int value = on != 0 ? 32 : 0;
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->SendOpA1(value);
    // The order is remembered once the unit has accepted the command, so a failed send leaves the
    // old value.
    if (rc == 0) {
        m_playOrder = value;
    }
    return rc;
}
