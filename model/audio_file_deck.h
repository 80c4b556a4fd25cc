#pragma once
// The music-file deck: music files in albums and folders of the music-file
// database, shown like a component under its own address (0x31). Its "disc"
// is an album, addressed by its record index; each track record names one
// file on disk, played through a media player made anew for every file. Like
// a unit on the link it posts its own notifications (0x39xx) to the main
// frame and is offered them back through the main frame's dispatch.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/component.h"

class MediaPlayer;
class CRecRegistration;
struct TrackFullInfo;

class CAudioFileDeck : public CComponent {
public:
    static constexpr int kAddress = 0x31;

    // Own notification codes (wParam of WM_USER).
    static constexpr UINT kNotifyStarted = 0x3900;
    static constexpr UINT kNotifyStopped = 0x3901;
    static constexpr UINT kNotifyPaused = 0x3902;
    static constexpr UINT kNotifyDubbedToEnd = 0x3909;
    static constexpr UINT kNotifyTrack = 0x3950;
    static constexpr UINT kNotifyPosition = 0x3951;
    static constexpr UINT kNotifyAlbumChanged = 0x3971;

    // Timers on the main frame window.
    static constexpr UINT_PTR kTimerPosition = 0x810;
    static constexpr UINT_PTR kTimerForward = 0x811;
    static constexpr UINT_PTR kTimerBackward = 0x812;
    static constexpr UINT kPositionMs = 200;
    static constexpr UINT kSearchStepMs = 100;

    // Music file type codes (a track's attribute byte at offset 26).
    static constexpr int kTypeOther = 16;  // not registrable
    static constexpr int kTypeWma = 17;
    static constexpr int kTypeMp3 = 18;
    static constexpr int kTypeWav = 19;
    static constexpr int kTypeMidi = 20;

    // Album limits and the codes CheckAlbumLimits gives for them.
    static constexpr int kMaxFiles = 255;
    static constexpr int kMaxFileSeconds = 32768;  // a file must be shorter
    // The album key holds the total as hours, minutes and seconds in one
    // byte each, so no album may hold more than 255:59:59.
    static constexpr int kMaxAlbumSeconds = 255 * 3600 + 59 * 60 + 59;
    static constexpr int kLimitFiles = 1;
    static constexpr int kLimitFileTime = 2;
    static constexpr int kLimitAlbumTime = 3;
    // AddFileToAlbum: a file type that cannot be registered, and a file that
    // cannot be opened (it has a text of its own, see GetErrorText).
    static constexpr int kErrNotRegistrable = -1;
    static constexpr int kErrFileUnreadable = -8053;
    // A path longer than a track record holds (100 bytes) could never be
    // found again.
    static constexpr int kErrPathTooLong = -8054;
    // Moving, copying or deleting the files of an album whose tracks are
    // registered for dubbing would renumber them under the registration.
    static constexpr int kErrAlbumRegistered = -8055;
    // A path with a character code page 932 cannot hold would be stored as
    // another name, which finds no file.
    static constexpr int kErrNameNotStorable = -8056;
    // The string table's texts of these codes.
    static constexpr UINT kTextFileUnreadable = 63920;
    static constexpr UINT kTextPathTooLong = 63921;
    static constexpr UINT kTextAlbumRegistered = 63922;
    static constexpr UINT kTextNameNotStorable = 63923;

    CAudioFileDeck(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
                   CDiscDatabase* database, HWND mainWindow);
    ~CAudioFileDeck() override;

    // The table of operations.
    void GetErrorText(int code, std::string& text) override;
    int Init() override;
    int OnNotify(WPARAM code, LPARAM key) override;
    int Stop() override;
    int Play() override;
    int PlayTrack(int album, int track) override;
    int Pause() override;
    int PauseAt(int album, int track) override;
    int NextTrack() override;
    int PrevTrack() override;
    int FastForward() override;
    int FastReverse() override;
    int Eject(int disc) override;
    void LeaveDubbing() override;
    void EnterDubbing() override;
    int GetTime(int album, int which) override;
    int GetTrackCount(int album) override;
    int GetCurrentDisc() override;
    int GetSlotCount() override;
    void ReloadDisc() override;
    BYTE GetPlayState() override;
    int IsDiscPresent(int disc) override;
    int SetTimeMode(int mode) override;
    int GetPlayTime() override;
    int SetPlayMode(int type, int value) override;
    int IsReady(int disc) override;
    void GetJacketSamPath(std::string& out, int record) override;
    void GetJacketOrgPath(std::string& out, int record) override;
    int GetDiscDbIndex(int album) override;
    int GetDiscUrl(std::string& out, int disc) override;
    virtual int GetPlayOrderBits();
    virtual int SetPlayOrderFlag(int on);

    HWND GetMainWindow() const { return m_mainWindow; }

    // The main frame hands on the ticks of the deck's timers 0x810 (step 1,
    // the position poll), 0x811 and 0x812 (2 and 3, the search steps).
    virtual void PostStepEvent(int step);
    // The transport panel's search buttons: 2 forward, -2 backward, 0 end.
    void SetSearchDirection(int direction);
    void PostDeviceMessage(UINT code, int value);
    void CreateMciWindow();

    // Albums, folders and music files.
    int AddMyAlbum();
    int AddFileAlbum(int after);
    int AddFolder();
    // path: code-page text of the file. 0, a limit code, kErrNotRegistrable,
    // kErrPathTooLong, kErrFileUnreadable or a database code.
    int AddFileToAlbum(const std::string& path, int album);
    // The file as the desktop names it: also kErrNameNotStorable.
    int AddFileToAlbum(const std::filesystem::path& file, int album);
    // The registration whose tracks of this deck's albums must keep their
    // numbers (set by the registration once it is attached).
    void SetRegistration(const CRecRegistration* registration) { m_registration = registration; }
    // Whether files of these lengths (seconds) fit into the album.
    int CheckAlbumLimits(int album, const std::vector<int>& lengths);
    static int GetFileType(const std::string& name);
    // The file's emphasis and, where it has an ID3 version 1 tag, its
    // title, artist and genre, into the track it is registered as.
    static void ReadId3v1(const std::string& path, TrackFullInfo& info);
    // Looks for the first MPEG frame header (behind an ID3 version 2 tag,
    // which is skipped by its size); emphasis takes its emphasis bit (0 or
    // 1). TRUE when a frame header was found.
    static BOOL ScanMpegHeader(std::FILE* file, int& emphasis);
    // A field of an ID3 version 1 tag as the database keeps it.
    static std::string ExtractId3Field(const char* field, std::size_t width);
    int GetNthTrackRecord(int n, int album);
    int CountAlbumEntries(int record);
    int OpenAlbum(int record);
    void SelectAlbum(int record);
    void LoadAlbum();
    void SelectPlayingAlbum(int album);
    int IsTrackFileMissing(int index) const;
    int GetTrackAttrA(int track, int album);
    int MoveTrack(int from, int to);
    int CopySelectedToAlbum(int target);
    int MoveEntriesToAlbum(int after, const int* records, int count);
    int DeleteTracks(const int* tracks);
    int DeleteEntries(const int* records);
    void GetSlotTitle(std::string& out, int record);
    int SetAlbumTitles(std::string& text, int record);

    // State the windows and the tests read.
    int GetPlayingAlbum() const { return m_playingAlbum; }
    int GetShownAlbum() const { return m_shownAlbum; }
    int GetSearchDirection() const { return m_searchDirection; }
    int GetFileLength() const { return m_fileLength; }
    int IsEmphasisOn() const { return m_emphasisOn; }
    int IsDubbingMode() const { return m_dubbingMode; }
    int IsResumeByPlay() const { return m_resumeByPlay; }
    const std::vector<WORD>& GetPlayingMissingFlags() const { return m_playingMissing; }
    const std::vector<WORD>& GetShownMissingFlags() const { return m_shownMissing; }
    MediaPlayer* GetPlayer() const { return m_player.get(); }

private:
    struct StatusRecord {
        int disc = 0;
        int track = 0;
        BYTE playState = kStateStopped;
        BYTE playMode = 0;
        int slotCount = 1;
    };
    struct TocRecord {
        int disc = 0;
        BYTE present = 0;
        int firstTrack = 0;
        int lastTrack = 0;
        BYTE length[3] = {};
        BYTE ready = 0;
    };

    bool IsStopped() const { return m_playing == 0 && m_paused == 0; }
    bool IsPlayingNow() const { return m_playing != 0 && m_paused == 0; }
    void Hint(int code, int value = 0, int extra0 = 0, int extra1 = 0);
    void SetDeckTimer(UINT_PTR id, UINT ms);
    void KillDeckTimer(UINT_PTR id);
    void SelectFileMedia();
    int OpenFile(const std::string& path);
    void CloseFile();
    long Position() const;
    long EndPosition() const;
    void SetEmphasis(int track);
    void OnDeviceMessage(UINT code, LPARAM value);
    void OnPosition(long ms);
    // The track NextPlayable steps to from current, or 0 for none.
    int NextCandidate(int current) const;
    void NextPlayable();
    void NextWhileStopped();
    void PreviousWhileStopped();
    void PreviousWhilePlaying();
    // The first track from `from` in steps of `step` (±1) whose file is not
    // flagged missing in the playing album, or 0.
    int FindUnflagged(int from, int step) const;
    // Opens the playing album's track for a stopped step; flags it when it
    // fails. true when it opened.
    bool TestOpen(int track);
    // Flags the playing album's track missing (and the shown album's, with
    // its hint, when the two are one).
    void FlagMissing(int track);
    void BuildMissingFlags(std::vector<WORD>& flags, int album);
    void ResetTrackWords(int album);
    void RenewPlayingMark();
    void UpdateStatus();
    void UpdateToc();
    int AlbumTrackCount(int album);
    int PlayingTrackCount() const { return m_playingKey.bytes[1]; }
    std::string TrackPath(int album, int track);
    // The album's key worked out from its track records and written where
    // it differs; the slot's and the playing album's copies follow.
    int RecomputeAlbumKey(int album);
    // At the start, what a program killed between the writes of a
    // registration, a delete or a move of files left: an album key its
    // tracks no longer add up to (it is written after they change), tracks
    // a delete left unnumbered, and the empty row an older build linked in
    // before it wrote the file's path. A track that holds anything stays.
    void FitAlbums();
    int DropEmptyTracks(int album);
    int FirstAlbum();
    // The record is an album (not a folder, not free, not out of range).
    bool IsAlbum(int record);
    bool IsUnder(int record, int ancestor);
    // TRUE while tracks of the album (or, with under, of an album beneath
    // the record) are registered for dubbing.
    bool IsAlbumRegistered(int record, bool under);
    void DeleteSubtree(int record, int& rc);

    HWND m_mainWindow;
    int m_playingAlbum = -1;
    int m_shownAlbum = -1;
    StatusRecord m_status;
    TocRecord m_toc;
    BYTE m_presence = 0;
    std::vector<WORD> m_shownMissing;
    std::vector<WORD> m_playingMissing;
    std::unique_ptr<MediaPlayer> m_player;
    int m_playing = 0;
    int m_paused = 0;
    int m_searchDirection = 0;
    int m_lastPosition = 0;
    int m_fileLength = 0;
    BYTE m_rewindCrossed = 0;
    BYTE m_resumeByPlay = 0;
    BYTE m_skipBusy = 0;
    BYTE m_dubbingMode = 0;
    DiscKey m_playingKey;
    BYTE m_emphasisOn = 0;
    BYTE m_fileOpened = 0;
    int m_rewindTrack = 0;
    const CRecRegistration* m_registration = nullptr;
};
