/*
 * Plays music files, grouped into database albums, as if they were discs in a deck. Transport
 * calls open a file in m_player, set the state members and post notifications to the main window;
 * these come back through OnNotify to OnDeviceMessage, which broadcasts hints, and position
 * reports reach OnPosition, which moves on at a file's end. m_dbIndex[0] is the deck's album,
 * m_shownAlbum the listed record and m_playingAlbum the one being played, and they may differ.
 * Edits must end in RecomputeAlbumKey and rebuilt flag lists, because track counts and
 * missing-file checks rely on them.
 */
#include "model/audio_file_deck.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/update_sink.h"
#include "platform/core/folders.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "platform/core/text.h"
#include "platform/devices/media_player.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMyAlbum[] = "My Album";
constexpr char kFileAlbum[] = "File Album";
constexpr char kFolder[] = "Folder";
constexpr char kNoDiscTitle[] = "-No Disc-";
constexpr char kTrayOpenTitle[] = "-Tray Open-";
constexpr char kUnloadedTitle[] = "-Unloaded Disc-";
constexpr char kDubbingEndsText[] =
    "Ending dubbing because the music file \nto be dubbed cannot be found.";
constexpr int kId3v1Size = 128;
constexpr int kId3FieldWidth = 30;
constexpr int kId3v2HeaderSize = 10;

// The key holds a first track of 1, the track count and the total time as hours, minutes and
// seconds: 12 tracks of 3725 seconds in all give 1, 12, 1, 2, 5. With no tracks it stays a default
// key. The count has one byte, so it must not go above 255.
DiscKey AlbumKey(int tracks, int seconds) {
    DiscKey key;
    if (tracks > 0) {
        key.bytes[0] = 1;
        key.bytes[1] = static_cast<BYTE>(tracks);
        key.bytes[2] = static_cast<BYTE>(seconds / 3600);
        key.bytes[3] = static_cast<BYTE>(seconds / 60 % 60);
        key.bytes[4] = static_cast<BYTE>(seconds % 60);
    }
    return key;
}

// An MPEG audio frame header starts with eleven set bits.
bool IsFrameStart(const BYTE* b) {
    return b[0] == 0xFF && b[1] >= 0xF0;
}

// The emphasis is the low two bits of the fourth header byte, and a value other than zero counts
// as on. The caller must supply four bytes.
int EmphasisOf(const BYTE* header) {
    return (header[3] & 0x03) != 0 ? 1 : 0;
}

}  // namespace

CAudioFileDeck::CAudioFileDeck(int address, CommDriver* driver, CUpdateSink* document,
                               CSystemUnit* systemUnit, CDiscDatabase* database, HWND mainWindow)
    : CComponent(address, driver, document, systemUnit, database), m_mainWindow(mainWindow) {
    m_kind = kKindAudioFileDeck;
    m_currentDisc = 1;
    // No file plays yet, so the kit's emphasis switch starts off.
    if (m_driver != nullptr) {
        m_driver->SetUsbFlag(0);
    }
}

CAudioFileDeck::~CAudioFileDeck() {
    // The timers belong to the main window, not to the deck, so they would go on ticking after the
    // deck is gone.
    KillDeckTimer(kTimerPosition);
    KillDeckTimer(kTimerForward);
    KillDeckTimer(kTimerBackward);
}

// ---- Small helpers -----------------------------------------------------------

void CAudioFileDeck::Hint(int code, int value, int extra0, int extra1) {
    if (m_document != nullptr) {
        m_document->Broadcast(CUpdateHint::kAudioFileDeck, code, value, extra0, extra1);
    }
}

void CAudioFileDeck::SetDeckTimer(UINT_PTR id, UINT ms) {
    msg::SetTimer(m_mainWindow, id, ms);
}

void CAudioFileDeck::KillDeckTimer(UINT_PTR id) {
    msg::KillTimer(m_mainWindow, id);
}

void CAudioFileDeck::SelectFileMedia() {
    if (m_systemUnit == nullptr) {
        return;
    }
    // The unit is asked first so that a needless switch and its wait are avoided. If the query
    // leaves current at -1, the function is selected as well.
    int current = -1;
    m_systemUnit->GetCurrentFunction(current);
    if (current != CSystemUnit::kFunctionFileMedia) {
        int now = -1;
        m_systemUnit->SelectFunctionAndWait(CSystemUnit::kFunctionFileMedia, now);
    }
}

void CAudioFileDeck::GetErrorText(int code, std::string& text) {
    struct OwnText {
        int code;
        UINT id;
    };
    static constexpr OwnText kOwnTexts[] = {
        {kErrFileUnreadable, kTextFileUnreadable},
        {kErrPathTooLong, kTextPathTooLong},
        {kErrAlbumRegistered, kTextAlbumRegistered},
        {kErrNameNotStorable, kTextNameNotStorable},
    };
    // The deck's own codes are looked up first; a code that is not in the table gets its text from
    // the base class.
    for (const OwnText& own : kOwnTexts) {
        if (own.code == code) {
            text = msgbox::LoadString(own.id);
            return;
        }
    }
    CComponent::GetErrorText(code, text);
}

// The count comes from the stored key and not from walking the tracks, so it is right only after
// RecomputeAlbumKey has run. A missing database, a negative album or an unreadable key gives 0.
int CAudioFileDeck::AlbumTrackCount(int album) {
    if (m_database == nullptr || album < 0) {
        return 0;
    }
    DiscKey key;
    return m_database->GetDiscKey(album, &key) == 0 ? key.bytes[1] : 0;
}

// Without a database or with a negative album the path is empty, which OpenFile reports as a
// failure, so callers need no check of their own.
std::string CAudioFileDeck::TrackPath(int album, int track) {
    std::string path;
    if (m_database != nullptr && album >= 0) {
        m_database->GetTrackText340(album, track, path);
    }
    return path;
}

// ---- The player --------------------------------------------------------------

void CAudioFileDeck::CreateMciWindow() {
    if (m_mainWindow == nullptr) {
        return;
    }
    m_player = media::CreatePlayer();
}

// Opens the file in a newly made player and leaves it stopped at the start, with its length in
// m_fileLength. m_fileOpened is 1 only after full success, and NextPlayable relies on it to tell
// an opened track from a failed one. Whatever file was open before is closed even when the new one
// fails.
int CAudioFileDeck::OpenFile(const std::string& path) {
    m_fileOpened = 0;
    CloseFile();
    m_player.reset();
    CreateMciWindow();
    if (!m_player || path.empty() || m_player->Open(folders::PathFromText(path)) != 0) {
        return -1;
    }
    m_resumeByPlay = 0;
    m_player->Stop();
    // The length is read as the position after a seek to the end, rounded to whole seconds: 183499
    // ms gives 183 and 183500 ms gives 184. The seek back to 0 must follow, or playing would start
    // at the end.
    m_player->Seek(m_player->GetEnd());
    m_fileLength = static_cast<int>((m_player->GetPosition() + 500) / 1000);
    m_player->Seek(0);
    m_fileOpened = 1;
    return 0;
}

void CAudioFileDeck::CloseFile() {
    if (m_player) {
        m_player->Close();
    }
}

long CAudioFileDeck::Position() const {
    return m_player ? m_player->GetPosition() : 0;
}

long CAudioFileDeck::EndPosition() const {
    return m_player ? m_player->GetEnd() : 0;
}

// Sends the emphasis switch only when it changes, with m_emphasisOn as the memory of what was sent
// last. A track whose record cannot be found or read counts as having no emphasis, so the switch
// goes off for it.
void CAudioFileDeck::SetEmphasis(int track) {
    const int record = GetNthTrackRecord(track, m_playingAlbum);
    DiscRecord rec;
    const bool emphasis = m_database != nullptr && record >= 0 &&
                          m_database->ReadRecord(record, rec) == 0 && rec.trackFlag != 0;
    if (emphasis && m_emphasisOn == 0) {
        if (m_driver != nullptr) {
            m_driver->SetUsbFlag(1);
        }
        m_emphasisOn = 1;
    } else if (!emphasis && m_emphasisOn != 0) {
        if (m_driver != nullptr) {
            m_driver->SetUsbFlag(0);
        }
        m_emphasisOn = 0;
    }
}

// ---- Initialisation and state records ----------------------------------------

int CAudioFileDeck::FirstAlbum() {
    if (m_database == nullptr || !m_database->IsOpen()) {
        return -1;
    }
    const int slots = m_database->GetHeader().allocated;
    for (int i = 0; i < slots; ++i) {
        if (IsAlbum(i)) {
            return i;
        }
    }
    return -1;
}

// Puts the albums in order at the start. The steps depend on each other: numbering comes first
// because DropEmptyTracks deletes by track number, and the key comes last because it counts what
// is left. The caller must have made sure that there is an open database.
void CAudioFileDeck::FitAlbums() {
    const int slots = m_database->GetHeader().allocated;
    for (int i = 0; i < slots; ++i) {
        DiscRecord head;
        if (m_database->ReadRecordHead(i, head) != 0 || head.type != kRecAlbum) {
            continue;
        }
        CDiscDatabase::TrackChain chain;
        // An album without tracks needs nothing but its key, which becomes the empty one. For a
        // chain that cannot be described, RecomputeAlbumKey gives up as well and the stored key
        // stays.
        if (m_database->DescribeTracks(i, chain) != 0 || chain.entries == 0) {
            RecomputeAlbumKey(i);
            continue;
        }
        // A delete cut before its renumbering leaves a gap, and the rows
        // are found by their numbers.
        if (!chain.numbered) {
            m_database->FitTracks(i);
        }
        DropEmptyTracks(i);
        RecomputeAlbumKey(i);
    }
}

bool CAudioFileDeck::IsAlbum(int record) {
    DiscRecord rec;
    return record >= 0 && m_database != nullptr && m_database->ReadRecord(record, rec) == 0 &&
           rec.type == kRecAlbum;
}

// Sets the deck up on its first album. An empty database gets a default album first, and FitAlbums
// runs before the key is read, so the key, the table of contents and the flags describe the
// corrected album. The result is 0 even when no album could be opened.
int CAudioFileDeck::Init() {
    CreateMciWindow();
    if (m_database != nullptr && m_database->IsOpen()) {
        if (m_database->GetUsedCount() == 0) {
            AddMyAlbum();
        }
        FitAlbums();
        // Record 0 is the default album; should it be gone, the first album
        // there is stands in for it.
        const int album = FirstAlbum();
        if (album >= 0) {
            m_dbIndex[0] = album;
            m_database->GetDiscKey(album, &m_discKeys[0]);
            m_database->SetCurrentRecord(album);
            m_slotState[0] = kSlotRead;
            m_presence = 1;
            UpdateStatus();
            UpdateToc();
            ResetTrackWords(album);
            m_recordLoaded[0] = 1;
            m_shownAlbum = album;
            BuildMissingFlags(m_shownMissing, album);
        }
    }
    UpdateStatus();
    if (m_status.track == 255 || m_status.track == 254) {
        m_status.track = 0;
    }
    return 0;
}

void CAudioFileDeck::UpdateStatus() {
    m_status.disc = m_currentDisc;
    m_status.track = m_currentTrack;
    m_status.playState = GetPlayState();
    m_status.playMode = static_cast<BYTE>(m_repeatMode & 0x07);
    m_status.slotCount = 1;
}

// Copies the key and the presence into the table of contents, so m_discKeys[0] and m_presence must
// be up to date before the call. IsReady looks at the ready byte set here.
void CAudioFileDeck::UpdateToc() {
    const DiscKey& key = m_discKeys[0];
    m_toc.disc = m_currentDisc;
    m_toc.present = m_presence;
    m_toc.firstTrack = key.bytes[0];
    m_toc.lastTrack = key.bytes[1];
    m_toc.length[0] = key.bytes[2];
    m_toc.length[1] = key.bytes[3];
    m_toc.length[2] = key.bytes[4];
    m_toc.ready = m_presence != 0 ? 0x10 : 0;
}

void CAudioFileDeck::ResetTrackWords(int album) {
    // There is one word more than there are tracks, so that track numbers from 1 can serve as
    // indexes: 12 tracks take 13 words. Selections and marks are lost, which is why callers that
    // keep a track playing go on to RenewPlayingMark.
    TrackWords(1).assign(static_cast<std::size_t>(GetTrackCount(album)) + 1, 0);
    m_markedTrack = 0;
}

// The mark belongs to the list on screen, so it is set only when the album shown is the one that
// plays.
void CAudioFileDeck::RenewPlayingMark() {
    if (m_currentTrack > 0 && m_shownAlbum == m_playingAlbum) {
        SetTrackMark3(m_currentTrack, 1, m_shownAlbum);
    }
}

// ---- Notifications -----------------------------------------------------------

int CAudioFileDeck::OnNotify(WPARAM code, LPARAM key) {
    // The base class sees the message first, and its 0 ends the handling here.
    if (CDevice::OnNotify(code, key) == 0) {
        return 0;
    }
    OnDeviceMessage(static_cast<UINT>(code), key);
    return 1;
}

// The notification is posted and not handled on the spot, so the method that calls this finishes
// changing its members before OnDeviceMessage reads them. It follows that m_currentTrack may
// already be new when the message about it arrives.
void CAudioFileDeck::PostDeviceMessage(UINT code, int value) {
    LPARAM lParam = 0;
    switch (code) {
        case kNotifyStarted:
        case kNotifyStopped:
        case kNotifyPaused:
        case kNotifyDubbedToEnd:
        case kNotifyAlbumChanged:
            break;
        case kNotifyTrack:
            // Disc 1 goes into the low byte and the track into the next: track 5 gives 0x501. A
            // value of 0 stands for the current track.
            lParam = 1 | ((value != 0 ? value : m_currentTrack) << 8);
            break;
        case kNotifyPosition:
            lParam = Position();
            break;
        default:
            code = 0;  // a null message
            break;
    }
    msg::PostMessage(m_mainWindow, WM_USER, code, lParam);
}

// Step 1 reports the player's real position. Steps 2 and 3 report one second after or before
// m_lastPosition, because the player stands still during a search: from 41 they give 42000 and
// 40000 ms. Going back from 1 or 0 gives 0, so the position does not turn negative.
void CAudioFileDeck::PostStepEvent(int step) {
    switch (step) {
        case 1:
            PostDeviceMessage(kNotifyPosition, 0);
            break;
        case 2:
            msg::PostMessage(m_mainWindow, WM_USER, kNotifyPosition,
                             static_cast<LPARAM>(m_lastPosition + 1) * 1000);
            break;
        case 3:
            msg::PostMessage(
                m_mainWindow, WM_USER, kNotifyPosition,
                m_lastPosition < 2 ? 0 : static_cast<LPARAM>(m_lastPosition - 1) * 1000);
            break;
        default:
            break;
    }
}

void CAudioFileDeck::OnDeviceMessage(UINT code, LPARAM value) {
    switch (code) {
        case kNotifyStarted:
            Hint(hint::kPlayState, kStatePlaying);
            break;
        case kNotifyStopped:
            SetTrackMark3(0, 0, m_shownAlbum);
            m_currentTrack = 0;
            m_status.track = 0;
            Hint(hint::kPlayState, kStateStopped);
            m_playTime = 0;
            Hint(hint::kCurrentTrack, 0);
            break;
        case kNotifyPaused:
            Hint(hint::kPlayState, kStatePaused);
            break;
        case kNotifyDubbedToEnd:
            // Pause must come first: it picks a playing album when there is none, and the -1 after
            // it leaves the choice to the next start.
            Pause();
            m_playingAlbum = -1;
            break;
        case kNotifyTrack: {
            // The old track loses its mark while m_currentTrack still names it.
            if (m_currentTrack > 0) {
                SetTrackMark3(m_currentTrack, 0, m_shownAlbum);
            }
            m_currentDisc = static_cast<int>(value & 0xFF);
            m_status.disc = m_currentDisc;
            // The counterpart of the packing in PostDeviceMessage: 0x501 gives disc 1 and track 5.
            m_currentTrack = static_cast<int>((value >> 8) & 0xFF);
            m_status.track = m_currentTrack;
            RenewPlayingMark();
            Hint(hint::kCurrentTrack, m_currentDisc, m_currentTrack);
            // In a forward search the next file begins at second 0, and the timer that OnPosition
            // killed at the end of the last file is started again.
            if (m_searchDirection == 1) {
                m_lastPosition = 0;
                SetDeckTimer(kTimerForward, kSearchStepMs);
            }
            break;
        }
        case kNotifyPosition:
            OnPosition(static_cast<long>(value));
            break;
        case kNotifyAlbumChanged:
            m_currentDisc = 1;
            // Registering files changed the album's key: read it again.
            m_slotState[0] = kSlotChanged;
            LoadAlbum();
            // The album in the extra word too: the File Media tree selects
            // the item that word names, as after a click on its row.
            Hint(hint::kSlotChanged, m_shownAlbum, m_shownAlbum);
            break;
        default:
            break;
    }
}

// Takes a position report in one of three ways: forward search, backward search or plain playing.
// In a search ms is the stepped position and not the player's. m_playTime is set first and may be
// replaced by the branches, and the tail shows it when the second has changed.
void CAudioFileDeck::OnPosition(long ms) {
    const long end = EndPosition();
    m_playTime = static_cast<int>(ms / 1000);
    const int count = PlayingTrackCount();
    if (m_searchDirection == 1) {
        if (ms >= end) {
            KillDeckTimer(kTimerForward);
            // Past the end of the last track with repeat off, the time is held at the file's end
            // and the timer stays off: with an end of 200500 ms, a step to 201000 shows 200
            // seconds. In the other cases NextPlayable opens a further track, whose notification
            // restarts the timer, or stops the deck.
            if (m_currentTrack >= count && m_repeatMode == 0 && ms > end) {
                m_playTime = static_cast<int>(end / 1000);
            } else {
                NextPlayable();
            }
        }
    } else if (m_searchDirection == 2) {
        if (ms < 1 && m_rewindCrossed == 0) {
            KillDeckTimer(kTimerBackward);
            // At the start of the first track with repeat off there is nothing further back, so
            // the search ends and the deck goes back to its former state.
            if (m_repeatMode == 0 && m_currentTrack <= 1) {
                SetSearchDirection(0);
            } else {
                m_rewindTrack = m_currentTrack;
                // Set before PreviousWhilePlaying, which then goes to an earlier track without
                // looking at the player's position and sets the time to that track's length.
                m_rewindCrossed = 1;
                PreviousWhilePlaying();
                SetDeckTimer(kTimerBackward, kSearchStepMs);
            }
        }
        // After a change of track the count goes on from the end of the earlier file, so an end of
        // 200400 ms continues at 200. When one track repeats, the number does not change; the
        // length set by PreviousWhilePlaying is used then, and the flag falls with the next
        // position above 0.
        if (m_rewindCrossed != 0 && m_currentTrack != m_rewindTrack) {
            m_playTime = static_cast<int>(EndPosition() / 1000);
            m_rewindCrossed = 0;
        } else if (ms > 0) {
            m_rewindCrossed = 0;
        }
    } else if (m_player && m_player->IsOpen() && ms >= end) {
        // The file is closed first, so a position report still waiting in the queue finds no open
        // file and does not move on a second time.
        CloseFile();
        const bool last = m_currentTrack >= count;
        if (m_dubbingMode != 0) {
            KillDeckTimer(kTimerPosition);
            PostDeviceMessage(kNotifyDubbedToEnd, 0);
        } else if (m_repeatMode == 2) {
            // Repeat mode 2 plays the same track again. The file is closed by now, so PlayTrack
            // opens it anew.
            PlayTrack(m_playingAlbum, m_currentTrack);
        } else if (!last || m_repeatMode == 1) {
            NextPlayable();
        } else {
            Stop();
            m_playTime = 0;
        }
    }
    // Reports come more often than the shown time changes, so a hint goes out only for a new
    // second: 125 is sent as 2 and 5. m_lastPosition must follow here, as the search steps are
    // counted from it. In time mode 1 the time left is shown, with a negative result raised to 0.
    if (m_playTime != m_lastPosition) {
        const int shown = m_timeMode == 1 ? std::max(0, GetTime(GetCurrentDisc(), 4)) : m_playTime;
        Hint(hint::kPlayTime, m_timeMode, shown / 60, shown % 60);
        m_lastPosition = m_playTime;
    }
}

// ---- Transport -----------------------------------------------------------------

int CAudioFileDeck::Stop() {
    if (m_player) {
        m_player->Stop();
        m_player->Seek(0);
        m_player->Close();
    }
    if (m_emphasisOn != 0) {
        if (m_driver != nullptr) {
            m_driver->SetUsbFlag(0);
        }
        m_emphasisOn = 0;
    }
    KillDeckTimer(kTimerPosition);
    // A search has nothing left to step once the file is closed.
    KillDeckTimer(kTimerForward);
    KillDeckTimer(kTimerBackward);
    m_searchDirection = 0;
    m_rewindCrossed = 0;
    m_playing = 0;
    m_paused = 0;
    m_lastPosition = 0;
    m_resumeByPlay = 0;
    m_playingAlbum = -1;
    PostDeviceMessage(kNotifyStopped, 0);
    return 0;
}

// Remembers that a track's file could not be opened, so that FindUnflagged passes over it. The
// lists count from 0, so track 3 is entry 2. When the playing album is also on screen, its own
// list is flagged too and a hint has the row redrawn.
void CAudioFileDeck::FlagMissing(int track) {
    if (track < 1) {
        return;
    }
    const auto index = static_cast<std::size_t>(track - 1);
    if (index < m_playingMissing.size()) {
        m_playingMissing[index] = 1;
    }
    if (m_playingAlbum == m_shownAlbum && index < m_shownMissing.size()) {
        m_shownMissing[index] = 1;
        Hint(hint::kCurrentTrack, GetCurrentDisc(), track);
    }
}

// Walks from a track in steps of 1 or -1 to the first one not flagged, and returns 0 when it
// leaves the range. With 5 tracks and 3 and 4 flagged, from 3 forward gives 5 and from 4 backward
// gives 2. A track beyond the end of the flag list counts as not flagged.
int CAudioFileDeck::FindUnflagged(int from, int step) const {
    const int count = PlayingTrackCount();
    for (int t = from; t >= 1 && t <= count; t += step) {
        const auto index = static_cast<std::size_t>(t - 1);
        if (index >= m_playingMissing.size() || m_playingMissing[index] == 0) {
            return t;
        }
    }
    return 0;
}

int CAudioFileDeck::Play() {
    if (m_slotState[0] == kSlotEmpty || GetTrackCount(GetCurrentDisc()) <= 0 || IsPlayingNow()) {
        return 0;
    }
    SelectFileMedia();
    int track = m_currentTrack;
    const bool fileReady = m_player && m_player->IsOpen();
    // A known track with an open file simply plays on from where it stands. Otherwise a track is
    // looked for: the current one, or else the first selected or track 1. m_playingAlbum has to be
    // set before the search, because both the flags and the paths are taken from it.
    if (track == 0 || !fileReady) {
        if (track == 0) {
            if (m_playingAlbum < 0) {
                TrackSelection selection;
                track = GetSelectedTracks(selection, m_shownAlbum) > 0 ? selection.tracks[0] : 1;
                SelectPlayingAlbum(GetCurrentDisc());
            } else {
                track = 1;
            }
        } else if (m_playingAlbum < 0) {
            SelectPlayingAlbum(GetCurrentDisc());
        }
        track = FindUnflagged(track, 1);
        // A file that does not open is flagged and the search goes on behind it, so the loop ends
        // at the latest with the last track.
        while (track != 0 && OpenFile(TrackPath(m_playingAlbum, track)) != 0) {
            FlagMissing(track);
            track = FindUnflagged(track + 1, 1);
        }
        if (m_playingAlbum == m_shownAlbum) {
            // Missing files may have come back or gone since the list was
            // built; failures to open stay flagged.
            BuildMissingFlags(m_shownMissing, m_shownAlbum);
            for (std::size_t i = 0; i < m_shownMissing.size() && i < m_playingMissing.size(); ++i) {
                m_shownMissing[i] |= m_playingMissing[i];
            }
        }
        if (track == 0) {
            return 0;  // nothing past the last track
        }
        SetEmphasis(track);
        m_currentTrack = track;
    }
    m_playing = 1;
    m_paused = 0;
    const int rc = m_player ? m_player->Play() : -1;
    SetDeckTimer(kTimerPosition, kPositionMs);
    // From here on a pause is a real one in the player, which Resume can lift.
    m_resumeByPlay = 0;
    if (rc == 0) {
        PostDeviceMessage(kNotifyStarted, 0);
        PostDeviceMessage(kNotifyTrack, track);
    }
    return 0;
}

// Works as a switch: a stopped deck is made ready in pause, a playing one pauses and a paused one
// goes on. The result is 0 whatever happens; a failing player merely keeps the notification from
// being posted.
int CAudioFileDeck::Pause() {
    SelectFileMedia();
    int rc = 0;
    if (IsStopped()) {
        if (m_currentTrack == 0) {
            return PauseAt(GetCurrentDisc(), 1);
        }
        m_resumeByPlay = 1;
        m_paused = 1;
    } else if (IsPlayingNow()) {
        // In dubbing the file is closed instead of held, since PauseAt opens the file again for
        // the next track in that mode.
        if (m_dubbingMode != 0) {
            CloseFile();
        } else {
            rc = m_player ? m_player->Pause() : -1;
        }
        m_paused = 1;
    } else {
        SelectFileMedia();
        // The flag says that the open file was not paused while running but placed at a position,
        // so it has to be started by Play and not by Resume.
        if (m_resumeByPlay != 0) {
            m_resumeByPlay = 0;
            Play();
            return 0;
        }
        rc = m_player ? m_player->Resume() : -1;
        m_paused = 0;
    }
    if (m_playingAlbum < 0) {
        SelectPlayingAlbum(GetCurrentDisc());
    }
    if (rc != 0) {
        return 0;
    }
    PostDeviceMessage(kNotifyPaused, 0);
    return 0;
}

// Opens a track and holds it ready in pause. Dubbing uses the track it is given; a deck that plays
// normally just pauses where it is, and one at rest takes the first selected track in place of the
// argument. During a search or when already paused, the argument also counts as it is.
int CAudioFileDeck::PauseAt(int album, int track) {
    SelectFileMedia();
    const bool wasPaused = m_paused != 0;
    if (m_searchDirection == 0 && !wasPaused) {
        if (IsPlayingNow() && m_dubbingMode == 0) {
            return Pause();
        }
        if (m_dubbingMode == 0) {
            TrackSelection selection;
            if (GetSelectedTracks(selection, m_shownAlbum) > 0) {
                track = selection.tracks[0];
            }
            if (track <= 0) {
                track = 1;
            }
        }
    }
    OpenAlbum(album);
    // Dubbing renews the playing album and its flags for each track, while otherwise an album
    // already chosen is kept.
    if (m_dubbingMode != 0) {
        SelectPlayingAlbum(GetCurrentDisc());
    } else if (m_playingAlbum < 0) {
        SelectPlayingAlbum(GetCurrentDisc());
    }
    // The same track with its file still open is not opened again, so it keeps its position.
    // Dubbing reopens in any case.
    if (track != m_currentTrack || m_dubbingMode != 0 || !m_player || !m_player->IsOpen()) {
        if (OpenFile(TrackPath(m_playingAlbum, track)) != 0) {
            FlagMissing(track);
            if (m_dubbingMode != 0) {
                msgbox::Show(kDubbingEndsText, {}, msgbox::MB_OK | msgbox::MB_ICONEXCLAMATION);
                Stop();
            }
            return 0;
        }
    }
    SetEmphasis(track);
    // Both flags are set: GetPlayState looks at m_paused first and therefore reports a pause.
    // m_resumeByPlay is needed because the opened file has not been started yet.
    m_paused = 1;
    m_playing = 1;
    m_resumeByPlay = 1;
    if (m_searchDirection == 0) {
        SetDeckTimer(kTimerPosition, kPositionMs);
    }
    m_currentTrack = track;
    // Stepping from track to track in pause announces the new track but not the pause again.
    if (!wasPaused) {
        PostDeviceMessage(kNotifyPaused, 0);
    }
    PostDeviceMessage(kNotifyTrack, track);
    return 0;
}

int CAudioFileDeck::PlayTrack(int album, int track) {
    SelectFileMedia();
    if (track <= 0) {
        OpenAlbum(album - 1);
        return 0;
    }
    // A new album ends the old one first, as Stop resets m_playingAlbum and would wipe out a value
    // set before it. During a search the album is not changed here.
    if (album != m_playingAlbum && m_searchDirection == 0) {
        if (!IsStopped()) {
            Stop();
        }
        OpenAlbum(album);
        SelectPlayingAlbum(album);
    }
    const auto index = static_cast<std::size_t>(track - 1);
    // A file known to be missing is not tried again. With m_playingAlbum at -1, NextPlayable sees
    // that it has to end its loop.
    if (index < m_playingMissing.size() && m_playingMissing[index] != 0) {
        m_playingAlbum = -1;
        return 0;
    }
    const bool wasPlaying = IsPlayingNow();
    int rc = 0;
    // A paused track with its file open goes on from its position; in the other cases the file is
    // opened and begins at 0.
    if (m_paused != 0 && track == m_currentTrack && m_player && m_player->IsOpen()) {
        rc = m_player->Play();
        SetDeckTimer(kTimerPosition, kPositionMs);
    } else {
        if (OpenFile(TrackPath(m_playingAlbum, track)) != 0) {
            // The members are set as if this track were playing, so that NextPlayable looks on
            // from it. If NextPlayable itself made this call, m_skipBusy sends the inner call
            // straight back and the outer loop tries the next candidate, so the calls do not nest
            // deeper with every bad file.
            FlagMissing(track);
            m_paused = 0;
            m_playing = 1;
            m_currentTrack = track;
            NextPlayable();
            return 0;
        }
        // In a search the file is opened but stays silent; the search timer steps through it and
        // SetSearchDirection(0) starts it at the place reached.
        if (m_searchDirection == 0) {
            SetEmphasis(track);
            rc = m_player->Play();
            SetDeckTimer(kTimerPosition, kPositionMs);
        }
    }
    m_paused = 0;
    m_playing = 1;
    m_resumeByPlay = 0;
    m_currentTrack = track;
    if (rc == 0) {
        if (!wasPlaying) {
            PostDeviceMessage(kNotifyStarted, 0);
        }
        PostDeviceMessage(kNotifyTrack, track);
    }
    return 0;
}

// Picks the track after current without opening it, or 0 for none. With 5 tracks and current 5,
// repeat mode 0 gives 0 and mode 1 gives the first track not flagged, while mode 2 gives 5 during
// a search. With current 3 and tracks 4 and 5 flagged, mode 1 also starts over from the front.
int CAudioFileDeck::NextCandidate(int current) const {
    const int count = PlayingTrackCount();
    if (current > count || count == 0) {
        return 0;
    }
    int next = current + 1;
    if (current == count) {
        if (m_repeatMode == 1) {
            next = 1;
        } else if (m_repeatMode == 2 && m_searchDirection != 0) {
            next = current;
        } else {
            return 0;
        }
    }
    const int found = FindUnflagged(next, 1);
    return found == 0 && m_repeatMode == 1 ? FindUnflagged(1, 1) : found;
}

// Moves on to the next track that opens, playing or paused as the deck is now, and stops the deck
// when there is none. m_skipBusy is set around the inner call, so a failure there comes back to
// this loop instead of starting another one.
void CAudioFileDeck::NextPlayable() {
    if (m_skipBusy != 0) {
        return;
    }
    // A file that fails to open is flagged and stepped over, so each try
    // has one candidate fewer.
    int current = m_currentTrack;
    for (int tries = 0; tries <= PlayingTrackCount(); ++tries) {
        const int next = NextCandidate(current);
        if (next == 0) {
            break;
        }
        m_skipBusy = 1;
        if (IsPlayingNow()) {
            PlayTrack(m_playingAlbum, next);
        } else {
            PauseAt(m_playingAlbum, next);
        }
        m_skipBusy = 0;
        // PlayTrack and PauseAt return 0 for success and failure alike, so the outcome is read
        // from m_fileOpened.
        if (m_fileOpened != 0 || m_playingAlbum < 0) {
            return;
        }
        current = next;
    }
    Stop();
}

// On success the file stays open on purpose: Play then finds it ready and starts it without
// choosing a track again.
bool CAudioFileDeck::TestOpen(int track) {
    if (OpenFile(TrackPath(m_playingAlbum, track)) == 0) {
        return true;
    }
    FlagMissing(track);
    return false;
}

// Steps forward on a deck at rest. m_currentTrack is not set here but by the posted kNotifyTrack,
// and from 0 the step leads to track 1. On the last track nothing happens, whatever the repeat
// mode.
void CAudioFileDeck::NextWhileStopped() {
    if (GetCurrentDisc() != m_shownAlbum) {
        return;
    }
    if (m_playingAlbum < 0) {
        SelectPlayingAlbum(GetCurrentDisc());
    }
    const int count = PlayingTrackCount();
    if (m_currentTrack >= count) {
        return;
    }
    for (int t = FindUnflagged(m_currentTrack + 1, 1); t != 0; t = FindUnflagged(t + 1, 1)) {
        if (TestOpen(t)) {
            PostDeviceMessage(kNotifyTrack, t);
            return;
        }
    }
}

void CAudioFileDeck::PreviousWhileStopped() {
    if (GetCurrentDisc() != m_shownAlbum || m_currentTrack == 1) {
        return;
    }
    if (m_playingAlbum < 0) {
        SelectPlayingAlbum(GetCurrentDisc());
    }
    // With no current track the search begins at the last one, so on an album of 12 the first step
    // back leads to 12.
    const int from = m_currentTrack == 0 ? PlayingTrackCount() : m_currentTrack - 1;
    for (int t = FindUnflagged(from, -1); t != 0; t = FindUnflagged(t - 1, -1)) {
        if (TestOpen(t)) {
            PostDeviceMessage(kNotifyTrack, t);
            return;
        }
    }
}

// Goes to an earlier track within the first second of a file and otherwise back to the file's
// start: track 4 at 700 ms leads to track 3, at 5000 ms to the beginning of track 4. A backward
// search that has crossed a start skips the one-second test, and with repeat on it may leave track
// 1 as well.
void CAudioFileDeck::PreviousWhilePlaying() {
    const bool searching = m_searchDirection != 0;
    const bool backward = m_searchDirection == 2;
    const bool earlier = m_currentTrack > 1 || (m_repeatMode != 0 && backward);
    if (earlier && (Position() < 1000 || m_rewindCrossed != 0)) {
        int previous = FindUnflagged(m_currentTrack - 1, -1);
        if (previous == 0 && searching) {
            // A search in repeat mode 1 wraps round to the last track not flagged; in mode 2 it
            // stays on the same track.
            if (m_repeatMode == 1) {
                previous = FindUnflagged(PlayingTrackCount(), -1);
            } else if (m_repeatMode == 2) {
                previous = m_currentTrack;
            }
        }
        if (previous != 0) {
            const bool crossed = m_rewindCrossed != 0;
            // When a file does not open, PlayTrack calls NextPlayable, which would go forwards.
            // The flag turns that call into nothing.
            m_skipBusy = 1;
            if (IsPlayingNow()) {
                PlayTrack(m_playingAlbum, previous);
            } else {
                PauseAt(m_playingAlbum, previous);
            }
            m_skipBusy = 0;
            if (crossed) {
                // The search comes into this track from its end, so the time shown starts at the
                // track's length.
                m_playTime = m_database != nullptr
                                 ? m_database->GetTrackLength(m_playingAlbum, previous)
                                 : 0;
            }
            return;
        }
    }
    // Back to the start of the file playing now.
    if (m_player) {
        m_player->Stop();
        m_player->Seek(0);
        if (IsPlayingNow()) {
            m_player->Play();
        } else {
            // A paused file that was moved to 0 has to be started by Play, which this flag asks
            // for.
            m_resumeByPlay = 1;
        }
    }
}

// On a deck at rest this only chooses a track. While playing it acts when the playing album is
// still the deck's album, and on the last track only in repeat mode 1. A call during another skip
// is ignored.
int CAudioFileDeck::NextTrack() {
    if (m_skipBusy != 0) {
        return 0;
    }
    if (IsStopped() || m_playingAlbum < 0) {
        NextWhileStopped();
    } else if (m_playingAlbum == GetCurrentDisc() &&
               (m_currentTrack < PlayingTrackCount() || m_repeatMode == 1)) {
        NextPlayable();
    }
    return 0;
}

int CAudioFileDeck::PrevTrack() {
    if (m_skipBusy != 0) {
        return 0;
    }
    if (IsStopped() || m_playingAlbum < 0) {
        PreviousWhileStopped();
    } else if (m_playingAlbum == GetCurrentDisc()) {
        PreviousWhilePlaying();
    }
    return 0;
}

int CAudioFileDeck::FastForward() {
    SetSearchDirection(2);
    m_resumeByPlay = 1;
    return 0;
}

int CAudioFileDeck::FastReverse() {
    SetSearchDirection(-2);
    m_resumeByPlay = 1;
    return 0;
}

// Only the sign of the argument counts: 2 is stored as 1 for forward, -2 as 2 for backward, and 0
// ends the search. Nothing happens on a stopped deck, in an empty slot or when the direction stays
// the same.
void CAudioFileDeck::SetSearchDirection(int direction) {
    const int wanted = direction > 0 ? 1 : direction < 0 ? 2 : 0;
    if (m_slotState[0] == kSlotEmpty || IsStopped() || wanted == m_searchDirection) {
        return;
    }
    if (wanted != 0) {
        // The player is paused without touching m_paused, so that flag still tells at the end of
        // the search whether to play on or stay in pause.
        if (m_paused == 0 && m_player) {
            m_player->Pause();
        }
        // The search counts in whole seconds from here: a position of 83700 ms starts it at 83.
        // The position timer is taken off, since its real positions would mix with the stepped
        // ones.
        m_lastPosition = static_cast<int>(Position() / 1000);
        KillDeckTimer(kTimerPosition);
        KillDeckTimer(wanted == 1 ? kTimerBackward : kTimerForward);
        SetDeckTimer(wanted == 1 ? kTimerForward : kTimerBackward, kSearchStepMs);
        m_searchDirection = wanted;
        m_rewindTrack = m_currentTrack;
        return;
    }
    // Openings are synchronous, so the last one has completed by now; a
    // failed one left the deck on a track it could open or stopped it.
    KillDeckTimer(m_searchDirection == 1 ? kTimerForward : kTimerBackward);
    m_searchDirection = 0;
    m_rewindCrossed = 0;
    if (m_player && m_player->IsOpen()) {
        // The file is placed at the second the search has reached, such as 83 at 83000 ms. A deck
        // that was paused waits there for Play; otherwise it plays on from that place.
        if (m_paused != 0) {
            m_player->Seek(static_cast<long>(m_lastPosition) * 1000);
            m_resumeByPlay = 1;
        } else {
            m_player->PlayFrom(static_cast<long>(m_lastPosition) * 1000);
        }
    }
    SetDeckTimer(kTimerPosition, kSearchStepMs);
}

int CAudioFileDeck::Eject(int) {
    return 0;
}

void CAudioFileDeck::LeaveDubbing() {
    m_dubbingMode = 0;
}

void CAudioFileDeck::EnterDubbing() {
    m_dubbingMode = 1;
}

// ---- Times, modes and slot -------------------------------------------------------

int CAudioFileDeck::GetTime(int album, int which) {
    if (album < 0 || m_slotState[0] != kSlotRead) {
        return -1;
    }
    switch (which) {
        case 0: {
            std::string title;
            GetSlotTitle(title, album);
            if (title == kUnloadedTitle || m_database == nullptr) {
                return 0;
            }
            DiscKey key;
            return m_database->GetDiscKey(album, &key) == 0 ? KeySeconds(key) : 0;
        }
        case 3:
            return album == GetCurrentDisc() && m_currentTrack != 0 ? m_playTime : 0;
        case 4: {
            if (album != GetCurrentDisc() || m_currentTrack == 0) {
                return 0;
            }
            const int length =
                m_database != nullptr ? m_database->GetTrackLength(album, m_currentTrack) : 0;
            if (m_playTime < 0 || m_playTime > length) {
                return -1;
            }
            return length - m_playTime;
        }
        default:
            return -1;
    }
}

int CAudioFileDeck::GetTrackCount(int album) {
    if (album < 0 || m_database == nullptr) {
        return 0;
    }
    const int count = m_database->GetTrackCount(album);
    // Error codes from the database are negative and become 0, so that callers can size lists with
    // the result.
    return count > 0 ? count : 0;
}

int CAudioFileDeck::GetCurrentDisc() {
    return m_dbIndex[0];
}

int CAudioFileDeck::GetSlotCount() {
    return m_status.slotCount;
}

void CAudioFileDeck::ReloadDisc() {
    // Nothing is read from a medium: the album keeps its records and their
    // files, and only its key and flags are worked out again.
    const int album = GetCurrentDisc();
    if (album >= 0) {
        RecomputeAlbumKey(album);
        BuildMissingFlags(m_shownMissing, m_shownAlbum);
        if (m_playingAlbum >= 0) {
            BuildMissingFlags(m_playingMissing, m_playingAlbum);
        }
    }
    Hint(hint::kDiscReread, 0);
}

BYTE CAudioFileDeck::GetPlayState() {
    // The pause is tested first because a paused deck can have m_playing set too, as PauseAt
    // leaves it.
    if (m_paused != 0) {
        return kStatePaused;
    }
    return m_playing != 0 ? kStatePlaying : kStateStopped;
}

int CAudioFileDeck::IsDiscPresent(int) {
    return m_presence & 1;
}

int CAudioFileDeck::SetTimeMode(int mode) {
    m_timeMode = mode;
    return 0;
}

int CAudioFileDeck::GetPlayTime() {
    return GetTime(GetCurrentDisc(), m_timeMode == 1 ? 4 : 3);
}

// Type 0 sets the repeat mode, in which 1 goes round the album and 2 repeats one track, as
// NextCandidate and OnPosition read it. The status byte takes its low three bits; other types go
// to the base class.
int CAudioFileDeck::SetPlayMode(int type, int value) {
    if (type == 0) {
        m_repeatMode = value;
        m_status.playMode = static_cast<BYTE>(value & 0x07);
        return 0;
    }
    return CComponent::SetPlayMode(type, value);
}

int CAudioFileDeck::IsReady(int) {
    return m_toc.ready != 0 ? 1 : 0;
}

int CAudioFileDeck::GetPlayOrderBits() {
    return (m_status.playMode >> 3) & 0x03;
}

int CAudioFileDeck::SetPlayOrderFlag(int on) {
    CDeviceCmd* cmd = Command();
    if (cmd == nullptr) {
        return CDeviceCmd::kErrClosed;
    }
    const int rc = cmd->SendOpA1(on != 0 ? 32 : 0);
    // The flag is taken over only after the device has accepted the command, so it does not run
    // ahead of the hardware.
    if (rc == 0) {
        m_playOrder = on;
    }
    return rc;
}

// ---- Albums and folders ----------------------------------------------------------

int CAudioFileDeck::AddMyAlbum() {
    if (m_database == nullptr) {
        return kDbErrNotOpen;
    }
    AlbumInfo info;
    CopyText(info.name, kMyAlbum);
    return m_database->AddDisc2(kNoLink, info);
}

int CAudioFileDeck::AddFileAlbum(int after) {
    if (m_database == nullptr) {
        return kDbErrNotOpen;
    }
    AlbumInfo info;
    CopyText(info.name, kFileAlbum);
    // Beside the given record, in the chain that holds it.
    const int parent = after >= 0 ? m_database->GetLink(after, 2) : kNoLink;
    return m_database->AddDisc2(parent, info);
}

int CAudioFileDeck::AddFolder() {
    if (m_database == nullptr) {
        return kDbErrNotOpen;
    }
    return m_database->AddChildRecord(kNoLink, kFolder);
}

int CAudioFileDeck::GetFileType(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
    struct Type {
        const char* ext;
        int code;
    };
    static constexpr Type kTypes[] = {
        {"wma", kTypeWma},  {"mp3", kTypeMp3},  {"wav", kTypeWav},
        {"mid", kTypeMidi}, {"rmi", kTypeMidi},
    };
    for (const Type& t : kTypes) {
        if (cp932::EqualNoCase(ext, t.ext)) {
            return t.code;
        }
    }
    return kTypeOther;
}

// Tests a whole batch before any of it is added and returns 0 when it fits. The count is tested
// first, then each length, then the sum. The edges differ: a file of exactly kMaxFileSeconds is
// refused, while an album of exactly kMaxAlbumSeconds or kMaxFiles passes. An album whose key
// cannot be read counts as empty.
int CAudioFileDeck::CheckAlbumLimits(int album, const std::vector<int>& lengths) {
    DiscKey key;
    if (m_database == nullptr || m_database->GetDiscKey(album, &key) != 0) {
        key = DiscKey{};
    }
    const std::size_t held = key.bytes[1];
    if (held + lengths.size() > static_cast<std::size_t>(kMaxFiles)) {
        return kLimitFiles;
    }
    long total = KeySeconds(key);
    for (int length : lengths) {
        if (length >= kMaxFileSeconds) {
            return kLimitFileTime;
        }
        total += length;
    }
    return total > kMaxAlbumSeconds ? kLimitAlbumTime : 0;
}

int CAudioFileDeck::AddFileToAlbum(const std::filesystem::path& file, int album) {
    // The record keeps the name in code page 932: one that does not come
    // back as the same name could never be found again.
    const std::string text = folders::TextFromPath(file);
    if (folders::PathFromText(text) != file) {
        return kErrNameNotStorable;
    }
    return AddFileToAlbum(text, album);
}

int CAudioFileDeck::AddFileToAlbum(const std::string& path, int album) {
    if (m_database == nullptr) {
        return kDbErrNotOpen;
    }
    // What the record cannot hold is refused before anything else is
    // looked at, with why.
    if (path.size() > static_cast<std::size_t>(kTextWidth)) {
        return kErrPathTooLong;
    }
    DiscKey key;
    if (const int rc = m_database->GetDiscKey(album, &key); rc != 0) {
        return rc;
    }
    const std::string name = folders::BaseName(path);
    // The type next: a file that could never be registered is not opened.
    const int type = GetFileType(name);
    if (type == kTypeOther) {
        return kErrNotRegistrable;
    }
    // The length is measured with the deck's own player, so a file that was open in it is closed
    // by this call.
    if (OpenFile(path) != 0) {
        CloseFile();
        return kErrFileUnreadable;
    }
    const int length = m_fileLength;
    CloseFile();
    if (const int limit = CheckAlbumLimits(album, {length}); limit != 0) {
        return limit;
    }
    TrackFullInfo info;
    info.genre = kNewGenre;
    info.attrC = static_cast<BYTE>(type);
    info.length = static_cast<WORD>(length);
    CopyText(info.titleA, path);
    CopyText(info.titleB, name);
    CopyText(info.textD, path);
    // Runs after the defaults are in place, because a tag replaces the name and the genre and a
    // missing tag must leave them standing.
    if (type == kTypeMp3) {
        ReadId3v1(path, info);
    }
    // Behind the album's last track. The record goes in whole, tags and
    // all, before anything links to it: a cut leaves the album as it stood
    // or with the whole file, never a row without its file. The key is
    // written after it; a start puts a key the cut left right.
    if (const int rc = m_database->InsertTrack(album, GetTrackCount(album), info); rc < 0) {
        return rc;
    }
    const int rc = RecomputeAlbumKey(album);
    if (album == m_shownAlbum) {
        // The lists grow by one entry instead of being built anew, so selections, marks and flags
        // of the earlier tracks are kept.
        TrackWords(1).resize(static_cast<std::size_t>(GetTrackCount(album)) + 1, 0);
        m_shownMissing.push_back(0);
    }
    if (album == m_playingAlbum) {
        m_playingMissing.push_back(0);
    }
    return rc;
}

// Tag fields have a fixed width and need no closing zero, so the length is limited by width.
// Trailing blanks go, and a field that begins with a blank counts as empty.
std::string CAudioFileDeck::ExtractId3Field(const char* field, std::size_t width) {
    if (width == 0 || field[0] == ' ') {
        return {};
    }
    std::string text(field, ::strnlen(field, width));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    // No lone lead byte at the end of a cut field.
    return cp932::Cut(text, text.size());
}

// Finds the first MPEG frame header and reads its emphasis. The file may begin with a frame, or
// with a tag whose size is then skipped; if ID3 stands elsewhere in the first ten bytes, the scan
// begins at 0. In the remaining cases, and when no header turns up, the result is FALSE with
// emphasis 0.
BOOL CAudioFileDeck::ScanMpegHeader(std::FILE* file, int& emphasis) {
    emphasis = 0;
    BYTE head[kId3v2HeaderSize] = {};
    std::rewind(file);
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (got >= 4 && IsFrameStart(head)) {
        emphasis = EmphasisOf(head);
        return TRUE;
    }
    long from = 0;
    if (got == sizeof head && std::memcmp(head, "ID3", 3) == 0) {
        // Size: four bytes of seven bits each; a footer doubles the header.
        long size = 0;
        for (int i = 6; i < 10; ++i) {
            size = (size << 7) | (head[i] & 0x7F);
        }
        // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the scan begins at 10 + 257 = 267, or
        // at 277 with a footer.
        from = kId3v2HeaderSize + size + ((head[5] & 0x10) != 0 ? kId3v2HeaderSize : 0);
    } else if (std::search(head, head + got, "ID3", "ID3" + 3) == head + got) {
        return FALSE;
    }
    if (std::fseek(file, from, SEEK_SET) != 0) {
        return FALSE;
    }
    // The first frame header behind the tag: 0xFF and a byte from 0xF0 on.
    int previous = -1;
    long offset = from;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file), ++offset) {
        if (previous == 0xFF && c >= 0xF0) {
            BYTE header[4] = {0xFF, static_cast<BYTE>(c), 0, 0};
            // offset is the place of c, so this is the first byte behind the candidate. Two more
            // bytes are read for the test, and after a miss the seek gives them back, which keeps
            // offset true and lets a header that begins in them be found.
            const long next = offset + 1;
            // A layer bit must be set as well: a second byte of 0xFB passes and 0xFC does not.
            if (std::fread(header + 2, 1, 2, file) == 2 && (header[1] & 0x02) != 0) {
                emphasis = EmphasisOf(header);
                return TRUE;
            }
            // Not a header: go on behind the candidate.
            if (std::fseek(file, next, SEEK_SET) != 0) {
                return FALSE;
            }
        }
        // Kept for each byte, so the second 0xFF in a run of them can still begin a header.
        previous = c;
    }
    return FALSE;
}

// Fills in what an MP3 file says about itself. The emphasis is stored even if there is no tag, and
// a file that cannot be opened changes nothing in info.
void CAudioFileDeck::ReadId3v1(const std::string& path, TrackFullInfo& info) {
    std::FILE* file = std::fopen(folders::PathFromText(path).c_str(), "rb");
    if (file == nullptr) {
        return;
    }
    int emphasis = 0;
    ScanMpegHeader(file, emphasis);
    info.flag = static_cast<BYTE>(emphasis);
    // A version 1 tag is the file's last 128 bytes, whatever comes before.
    char tag[kId3v1Size] = {};
    const bool haveTag = std::fseek(file, -kId3v1Size, SEEK_END) == 0 &&
                         std::fread(tag, 1, sizeof tag, file) == sizeof tag &&
                         std::memcmp(tag, "TAG", 3) == 0;
    std::fclose(file);
    if (!haveTag) {
        return;
    }
    // In a version 1 tag the title begins at byte 3 and the artist at byte 33, each 30 bytes wide,
    // and the genre is the last byte. An empty title replaces the file name too.
    CopyText(info.titleB, ExtractId3Field(tag + 3, kId3FieldWidth));
    CopyText(info.textC, ExtractId3Field(tag + 33, kId3FieldWidth));
    info.genre = static_cast<BYTE>(tag[127]);
}

// Turns a track number into a record number, or -1 when there is no such track. Link 3 leads to
// the album's first entry and link 4 to the next one, so track 3 is one link 3 and two links 4
// away. A negative album means the deck's own, and n is checked against the count in the stored
// key.
int CAudioFileDeck::GetNthTrackRecord(int n, int album) {
    if (album < 0) {
        album = GetCurrentDisc();
    }
    if (m_database == nullptr || album < 0 || n < 1) {
        return -1;
    }
    DiscKey key;
    if (m_database->GetDiscKey(album, &key) != 0 || n > key.bytes[1]) {
        return -1;
    }
    int record = m_database->GetLink(album, 3);
    for (int i = 1; i < n && record >= 0; ++i) {
        record = m_database->GetLink(record, 4);
    }
    return record;
}

// Counts the entries one level below a record, or the chain that begins with record 0 when record
// is negative. A chain cannot have more entries than there are records, so the limit ends the walk
// if the links run in a circle.
int CAudioFileDeck::CountAlbumEntries(int record) {
    if (m_database == nullptr) {
        return 0;
    }
    int entry = record < 0 ? 0 : m_database->GetLink(record, 3);
    DiscRecord rec;
    if (record < 0 && m_database->ReadRecord(0, rec) != 0) {
        return 0;
    }
    int count = 0;
    const int limit = m_database->GetHeader().allocated;
    while (entry >= 0 && count <= limit) {
        ++count;
        entry = m_database->GetLink(entry, 4);
    }
    return count;
}

// Shows a record and, if it is an album, makes it the deck's current disc. A folder changes just
// the list on screen, so GetCurrentDisc still names the last album. Playing stops unless the album
// opened is the one that plays.
int CAudioFileDeck::OpenAlbum(int record) {
    const bool isAlbum = IsAlbum(record);
    if (IsPlayingNow() && !(isAlbum && record == m_playingAlbum)) {
        Stop();
    }
    if (!isAlbum) {
        SelectAlbum(record);
    } else {
        m_database->SetCurrentRecord(record);
        m_dbIndex[0] = record;
        // Marks the slot as not read, so that LoadAlbum fetches the key and the table of contents
        // again.
        m_slotState[0] = kSlotEmpty;
        // Must run before m_shownAlbum is set: LoadAlbum compares the two and clears the old
        // list's selections and marks only when they differ.
        LoadAlbum();
        m_shownAlbum = record;
        if (record == m_playingAlbum) {
            BuildMissingFlags(m_playingMissing, record);
            RenewPlayingMark();
        }
    }
    Hint(hint::kSlotChanged, GetCurrentDisc(), record);
    return 0;
}

void CAudioFileDeck::SelectAlbum(int record) {
    ResetTrackWords(record);
    m_shownAlbum = record;
    // ResetTrackWords has just cleared the mark, so it is set again if this record is the playing
    // album.
    RenewPlayingMark();
    BuildMissingFlags(m_shownMissing, record);
}

void CAudioFileDeck::LoadAlbum() {
    const int album = GetCurrentDisc();
    if (m_slotState[0] != kSlotRead) {
        if (m_database != nullptr && album >= 0) {
            m_database->GetDiscKey(album, &m_discKeys[0]);
        }
        m_presence = album >= 0 ? 1 : 0;
        UpdateStatus();
        UpdateToc();
        m_slotState[0] = kSlotRead;
    }
    // The words are kept when the same album is loaded with the same number of tracks, so its
    // selections survive a reload; a new album or a changed count starts with empty ones.
    if (album != m_shownAlbum || TrackWords(1).size() != std::size_t(GetTrackCount(album)) + 1) {
        ResetTrackWords(album);
    }
    m_recordLoaded[0] = 1;
    BuildMissingFlags(m_shownMissing, album);
}

// Sets the album, its key and its flags together, since the searches for a next track combine
// m_playingAlbum with m_playingMissing. An album of -1 leaves an empty key and an empty list.
void CAudioFileDeck::SelectPlayingAlbum(int album) {
    m_playingAlbum = album;
    m_playingKey = DiscKey{};
    if (m_database != nullptr && album >= 0) {
        m_database->GetDiscKey(album, &m_playingKey);
    }
    BuildMissingFlags(m_playingMissing, album);
}

// Makes one entry for each track the key counts, 1 for a missing file. An empty path counts as
// missing, and so does a file that cannot be examined, because the error code form of exists
// returns false instead of throwing. An album of -1 leaves the list empty.
void CAudioFileDeck::BuildMissingFlags(std::vector<WORD>& flags, int album) {
    flags.clear();
    const int count = AlbumTrackCount(album);
    for (int t = 1; t <= count; ++t) {
        const std::string path = TrackPath(album, t);
        std::error_code ec;
        flags.push_back(path.empty() || !fs::exists(folders::PathFromText(path), ec) ? 1 : 0);
    }
}

int CAudioFileDeck::IsTrackFileMissing(int index) const {
    // The index counts from 0, unlike track numbers. One outside the list is reported as not
    // missing.
    if (index < 0 || static_cast<std::size_t>(index) >= m_shownMissing.size()) {
        return 0;
    }
    return m_shownMissing[static_cast<std::size_t>(index)];
}

int CAudioFileDeck::GetTrackAttrA(int track, int album) {
    if (album < 0) {
        album = GetCurrentDisc();
    }
    if (m_database == nullptr || album < 0 || track < 1 || track > AlbumTrackCount(album)) {
        return -1;
    }
    return m_database->GetTrackAttr26(album, track);
}

// Works the key out from the tracks really in the chain and writes it only when it differs from
// the stored one. The copies for the deck's album and the playing album are renewed even if the
// write fails. The table of contents is not touched here, so a caller that needs it goes on to
// UpdateToc.
int CAudioFileDeck::RecomputeAlbumKey(int album) {
    if (m_database == nullptr || album < 0) {
        return kDbErrNotOpen;
    }
    CDiscDatabase::TrackChain chain;
    if (const int rc = m_database->DescribeTracks(album, chain); rc != 0) {
        return rc;
    }
    const DiscKey key = AlbumKey(chain.entries, static_cast<int>(chain.lengthSum));
    DiscKey stored;
    int rc = m_database->GetDiscKey(album, &stored);
    if (rc == 0 && !(stored == key)) {
        rc = m_database->SetDiscKey(album, &key);
    }
    if (album == GetCurrentDisc()) {
        m_discKeys[0] = key;
    }
    if (album == m_playingAlbum) {
        m_playingKey = key;
    }
    return rc;
}

// Removes tracks that have neither a length nor any text. The short read of the head sorts out
// most work: only a track of length 0 is read whole. The numbers are gathered first and deleted in
// one call, since a deletion in between would shift the numbers still to come.
int CAudioFileDeck::DropEmptyTracks(int album) {
    std::vector<int> empty;
    DiscRecord rec;
    const int limit = m_database->GetHeader().allocated;
    int number = 0;
    for (int t = m_database->GetLink(album, 3); t >= 0 && number <= limit;
         t = m_database->GetLink(t, 4)) {
        ++number;
        if (m_database->ReadRecordHead(t, rec) != 0) {
            return kDbErrRead;
        }
        if (rec.length != 0) {
            continue;
        }
        if (m_database->ReadRecord(t, rec) != 0) {
            return kDbErrRead;
        }
        if (rec.textA[0] == 0 && rec.textB[0] == 0 && rec.textC[0] == 0 && rec.textD[0] == 0 &&
            rec.url[0] == 0) {
            empty.push_back(rec.trackNumber);
        }
    }
    if (empty.empty()) {
        return 0;
    }
    // The list handed to the database ends with a 0, which is no track number.
    empty.push_back(0);
    return m_database->DeleteTracks(album, empty.data());
}

int CAudioFileDeck::MoveTrack(int from, int to) {
    if (m_database == nullptr || m_shownAlbum < 0) {
        return kDbErrNotOpen;
    }
    if (IsAlbumRegistered(m_shownAlbum, false)) {
        return kErrAlbumRegistered;
    }
    SetTrackWord(from, static_cast<WORD>(GetTrackWord(from, m_shownAlbum) & ~kTrackSelected),
                 m_shownAlbum);
    // The database's current record is changed just for the move and put back whether or not it
    // succeeds.
    const int saved = m_database->GetCurrentRecord();
    m_database->SetCurrentRecord(m_shownAlbum);
    const int rc = m_database->MoveTrack(m_shownAlbum, from, to);
    m_database->SetCurrentRecord(saved);
    if (rc == 0 && m_playing != 0 && m_shownAlbum == GetCurrentDisc() &&
        m_shownAlbum == m_playingAlbum && m_currentTrack > 0) {
        int& current = m_currentTrack;
        // The current number follows the track that plays. With track 4 playing, a move from 2 to
        // 5 makes it 3 and a move from 6 to 3 makes it 5; a move of 4 itself takes it along.
        if (current == from) {
            current = to;
        } else if (from < to && current > from && current <= to) {
            --current;
        } else if (to < from && current >= to && current < from) {
            ++current;
        }
        m_status.track = current;
        SetTrackWord(to, static_cast<WORD>(GetTrackWord(to, m_shownAlbum) | kTrackSelected),
                     m_shownAlbum);
        RenewPlayingMark();
    }
    // The flags go by position, so both lists are built again from the new order.
    BuildMissingFlags(m_shownMissing, m_shownAlbum);
    BuildMissingFlags(m_playingMissing, m_playingAlbum);
    Hint(hint::kDiscListChanged, 0);
    return rc;
}

// Moves the selected tracks of the album shown to another one; they do not stay in the first. A
// registered album, a missing target or the same album is refused before anything changes.
int CAudioFileDeck::CopySelectedToAlbum(int target) {
    if (m_database == nullptr || m_shownAlbum < 0 || target < 0 || target == m_shownAlbum) {
        return kDbErrNotFound;
    }
    if (IsAlbumRegistered(m_shownAlbum, false)) {
        return kErrAlbumRegistered;
    }
    TrackSelection selection;
    const int selected = GetSelectedTracks(selection, m_shownAlbum);
    if (selected == 0) {
        return 0;
    }
    std::vector<int> lengths;
    for (int i = 0; i < selected; ++i) {
        lengths.push_back(m_database->GetTrackLength(m_shownAlbum, selection.tracks[i]));
    }
    // The whole selection is tested at once, so a batch that does not fit moves nothing at all.
    if (const int limit = CheckAlbumLimits(target, lengths); limit != 0) {
        return limit;
    }
    const bool shownPlays = m_shownAlbum == m_playingAlbum && m_currentTrack > 0;
    bool movedCurrent = false;
    int before = 0;
    // Each lands at the same place, behind the target's last track, so the
    // moved tracks keep their order there.
    const int at = GetTrackCount(target) + 1;
    int rc = 0;
    // Goes from the last selected track to the first, because taking out a higher number leaves
    // the lower ones unchanged. With 2 and 5 going to an album of 3 tracks, 5 lands at place 4 and
    // then 2 lands there before it.
    for (int i = selected - 1; i >= 0; --i) {
        const int track = selection.tracks[i];
        if ((rc = m_database->MoveTrackToDisc(m_shownAlbum, track, target, at)) != 0) {
            break;
        }
        if (shownPlays) {
            movedCurrent = movedCurrent || track == m_currentTrack;
            // Counts the moved tracks that stood before the one playing: with 6 playing and 2 and
            // 4 moved, it becomes track 4 below.
            before += track < m_currentTrack ? 1 : 0;
        }
    }
    // Whatever moved before a failure is counted in both keys; a key that
    // could not be written is a failure too.
    const int fromKey = RecomputeAlbumKey(m_shownAlbum);
    const int toKey = RecomputeAlbumKey(target);
    // The earliest failure is returned: the move's, then the first key's, then the second's.
    rc = rc != 0 ? rc : fromKey != 0 ? fromKey : toKey;
    ResetTrackWords(m_shownAlbum);
    BuildMissingFlags(m_shownMissing, m_shownAlbum);
    if (movedCurrent) {
        // The file playing now has left the album that plays.
        Stop();
    } else if (shownPlays) {
        m_currentTrack -= before;
        m_status.track = m_currentTrack;
        if (m_currentTrack > 0) {
            BuildMissingFlags(m_playingMissing, m_playingAlbum);
            RenewPlayingMark();
        }
    }
    Hint(hint::kDiscListChanged, 0);
    return rc;
}

// Climbs from record through its parents and looks for ancestor. A record counts as being under
// itself, so callers need no extra test for equality. The step limit ends the climb should the
// parents form a circle.
bool CAudioFileDeck::IsUnder(int record, int ancestor) {
    DiscRecord rec;
    const int limit = m_database != nullptr ? m_database->GetHeader().allocated : 0;
    for (int steps = 0; record >= 0 && steps <= limit; ++steps) {
        if (record == ancestor) {
            return true;
        }
        if (m_database->ReadRecord(record, rec) != 0) {
            return false;
        }
        record = rec.parent;
    }
    return false;
}

// Tells whether tracks of an album are registered with m_registration. With under set, a folder
// counts as registered when an album somewhere below it is. Without a registration object nothing
// is registered.
bool CAudioFileDeck::IsAlbumRegistered(int record, bool under) {
    std::vector<int> albums;
    if (m_registration != nullptr) {
        m_registration->GetRegisteredSourceDiscs(this, albums);
    }
    return std::any_of(albums.begin(), albums.end(), [&](int album) {
        return album == record || (under && IsUnder(album, record));
    });
}

int CAudioFileDeck::MoveEntriesToAlbum(int after, const int* records, int count) {
    if (m_database == nullptr) {
        return kDbErrNotOpen;
    }
    for (int i = 0; i < count; ++i) {
        // Record 0, the default album, is passed over and stays where it is. A failure ends the
        // loop, and entries moved before it keep their new place.
        if (records[i] > 0) {
            if (const int rc = m_database->MoveDisc(records[i], after); rc != 0) {
                return rc;
            }
        }
    }
    return 0;
}

// Takes a list of track numbers that ends with 0, or null for the whole album. Playing is
// corrected first, and then the key, the words, the flags and the table of contents are renewed,
// even after a failure, since part of the tracks may be gone by then.
int CAudioFileDeck::DeleteTracks(const int* tracks) {
    if (m_database == nullptr) {
        return kDbErrNotOpen;
    }
    // A folder shown in the tree, or no album at all, has no tracks: the
    // erase takes nothing, and the database has not failed.
    if (!IsAlbum(m_shownAlbum)) {
        return 0;
    }
    if (IsAlbumRegistered(m_shownAlbum, false)) {
        return kErrAlbumRegistered;
    }
    const bool shownPlays = m_shownAlbum == m_playingAlbum && !IsStopped();
    int rc = 0;
    if (tracks != nullptr) {
        rc = m_database->DeleteTracks(m_shownAlbum, tracks);
        if (rc == 0 && shownPlays) {
            int before = 0;
            bool current = false;
            // The numbers are those from before the deletion: with 7 playing and 2 and 5 deleted,
            // two stood before it and it becomes 5. If the playing track itself is in the list,
            // the deck stops instead.
            for (const int* t = tracks; *t != 0; ++t) {
                current = current || *t == m_currentTrack;
                before += *t < m_currentTrack ? 1 : 0;
            }
            if (current) {
                Stop();
            } else {
                m_currentTrack -= before;
                m_status.track = m_currentTrack;
            }
        }
    } else {
        // Runs from the last track down, so that no deletion shifts a number still to come.
        for (int t = GetTrackCount(m_shownAlbum); t >= 1 && rc == 0; --t) {
            const int one[] = {t, 0};
            rc = m_database->DeleteTracks(m_shownAlbum, one);
        }
        if (shownPlays) {
            Stop();
        }
    }
    // The key is worked out even if the deletion failed, but the deletion's error is the one
    // returned.
    if (const int key = RecomputeAlbumKey(m_shownAlbum); rc == 0) {
        rc = key;
    }
    ResetTrackWords(m_shownAlbum);
    BuildMissingFlags(m_shownMissing, m_shownAlbum);
    if (m_playingAlbum == m_shownAlbum) {
        BuildMissingFlags(m_playingMissing, m_playingAlbum);
    }
    UpdateStatus();
    UpdateToc();
    // The words were cleared above, so the playing track gets its mark back here.
    RenewPlayingMark();
    Hint(hint::kDiscListChanged, 0);
    Hint(hint::kPlayTime, 0);
    return rc;
}

// Deletes what hangs directly below record and leaves record itself to the caller. The children
// are gathered before the first deletion, as the links between them change with it. rc must come
// in as 0; the first failure stays in it and ends the loop.
void CAudioFileDeck::DeleteSubtree(int record, int& rc) {
    // Children first, from the last to the first.
    std::vector<int> children;
    for (int c = m_database->GetLink(record, 3);
         c >= 0 && children.size() <= std::size_t(m_database->GetHeader().allocated);
         c = m_database->GetLink(c, 4)) {
        children.push_back(c);
    }
    for (auto it = children.rbegin(); it != children.rend() && rc == 0; ++it) {
        rc = m_database->DeleteRecord(*it);
    }
}

// Takes record numbers up to a closing 0, so record 0 cannot be named in the list. A failure ends
// the loop, with the entries before it already deleted.
int CAudioFileDeck::DeleteEntries(const int* records) {
    if (m_database == nullptr) {
        return kDbErrNotOpen;
    }
    // Nothing goes when any of it holds registered tracks.
    for (const int* r = records; *r != 0; ++r) {
        if (IsAlbumRegistered(*r, true)) {
            return kErrAlbumRegistered;
        }
    }
    int rc = 0;
    for (const int* r = records; *r != 0 && rc == 0; ++r) {
        DiscRecord rec;
        if ((rc = m_database->ReadRecord(*r, rec)) != 0) {
            break;
        }
        // The files of an album that goes stop playing first.
        if (m_playingAlbum >= 0 && IsUnder(m_playingAlbum, *r)) {
            Stop();
        }
        // Asked before the deletion, because IsUnder needs the parent links that go with the
        // record.
        const bool current = GetCurrentDisc() >= 0 && IsUnder(GetCurrentDisc(), *r);
        if (rec.type == kRecFolder) {
            DeleteSubtree(*r, rc);
        }
        if (rc == 0) {
            rc = m_database->DeleteRecord(*r);
        }
        if (rc == 0 && current) {
            // The deck always shows an album: the first one left, or a new
            // default album.
            int next = FirstAlbum();
            if (next < 0) {
                next = AddMyAlbum();
            }
            // Cleared first so that the deleted number does not linger: LoadAlbum then sees a
            // change of album and clears the list, and if no album can be had, both stay at -1.
            m_dbIndex[0] = -1;
            m_shownAlbum = -1;
            if (next >= 0) {
                OpenAlbum(next);
            }
        }
    }
    Hint(hint::kDiscListChanged, 0);
    Hint(hint::kPlayTime, 0);
    return rc;
}

// The album's own title is given only when the slot has been read; the other states give a fixed
// text. GetTime compares with one of these texts, so both places must use the same constant.
void CAudioFileDeck::GetSlotTitle(std::string& out, int record) {
    out.clear();
    switch (m_slotState[0]) {
        case kSlotRead: {
            std::string a;
            if (m_database != nullptr && record >= 0) {
                m_database->GetDiscTitles(record, a, out);
            }
            break;
        }
        case kSlotTrayOpen:
            out = kTrayOpenTitle;
            break;
        case kSlotUnread:
            out = kUnloadedTitle;
            break;
        default:
            out = kNoDiscTitle;
            break;
    }
}

int CAudioFileDeck::SetAlbumTitles(std::string& text, int record) {
    if (m_slotState[0] != kSlotRead || m_database == nullptr || record < 0) {
        return 0;
    }
    const int rc = m_database->SetDiscTitles(record, text, text);
    std::string a;
    // The title is read back into the caller's string, which therefore ends up with what the
    // database returns and not necessarily with what was passed in.
    m_database->GetDiscTitles(record, a, text);
    return rc;
}

void CAudioFileDeck::GetJacketSamPath(std::string& out, int record) {
    out.clear();
    fs::path path;
    if (m_database != nullptr && record >= -1) {
        m_database->GetJacketSamPath(record, m_jacketFolder, path);
    }
    if (!path.empty()) {
        out = folders::TextFromPath(path);
    }
}

void CAudioFileDeck::GetJacketOrgPath(std::string& out, int record) {
    out.clear();
    fs::path path;
    // A record of -1 is passed on to the database too. In contrast to GetJacketSamPath, the slot
    // must have been read, or the path stays empty.
    if (m_database != nullptr && record >= -1 && m_slotState[0] == kSlotRead) {
        m_database->GetJacketOrgPath(record, m_jacketFolder, path);
    }
    if (!path.empty()) {
        out = folders::TextFromPath(path);
    }
}

int CAudioFileDeck::GetDiscDbIndex(int album) {
    if (GetTrackCount(album) <= 0) {
        return kErrDiscBlank;
    }
    // An album gives its own number only while it is the one on screen. One without tracks has
    // already been answered with kErrDiscBlank.
    return album == m_shownAlbum ? album : -1;
}

// Prefers the address stored with the current track and falls back to the album's when the track
// has none or there is no current track. The result is the length of the text, with 0 for none.
int CAudioFileDeck::GetDiscUrl(std::string& out, int) {
    out.clear();
    if (m_database == nullptr) {
        return 0;
    }
    if (m_currentTrack > 0) {
        const int record = GetNthTrackRecord(m_currentTrack, GetCurrentDisc());
        if (record >= 0) {
            m_database->GetUrl(record, out);
        }
    }
    if (out.empty() && GetCurrentDisc() >= 0) {
        m_database->GetUrl(GetCurrentDisc(), out);
    }
    return static_cast<int>(out.size());
}
