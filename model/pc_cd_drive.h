#pragma once
// The PC's own CD-ROM drive, shown like a one-slot component of the system.
// It plays audio CDs through its CCdromDrive, enters every new disc in the PC
// CD database under generated names, and imitates a unit on the link: it
// posts its notifications (0x38xx) to the main window, which offers them back
// to it like any device report. Its timers run on the main window too, whose
// ticks come back through PostStepEvent. User-interface thread only.
#include <cstdint>
#include <vector>

#include "model/cdrom_drive.h"
#include "model/component.h"

struct TrackInfo;

class CPcCdDrive : public CComponent {
public:
    static constexpr int kAddress = 0x30;

    // Timers on the main window.
    static constexpr UINT_PTR kTimerPosition = 0x800;
    static constexpr UINT_PTR kTimerForward = 0x801;
    static constexpr UINT_PTR kTimerBackward = 0x802;
    static constexpr UINT kPositionMs = 10;
    static constexpr UINT kSearchMs = 100;

    // Its notifications (wParam of WM_USER to the main window).
    static constexpr WPARAM kNoteStarted = 0x3800;
    static constexpr WPARAM kNoteStopped = 0x3801;
    static constexpr WPARAM kNotePaused = 0x3802;
    static constexpr WPARAM kNoteRemoved = 0x3803;
    static constexpr WPARAM kNoteDubbingTrackEnd = 0x3809;
    static constexpr WPARAM kNoteTrack = 0x3850;
    static constexpr WPARAM kNotePosition = 0x3851;
    static constexpr WPARAM kNoteCued = 0x3870;  // delivered as kNotePaused
    static constexpr WPARAM kNoteInserted = 0x3871;

    CPcCdDrive(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
               CDiscDatabase* database, HWND mainWindow);
    ~CPcCdDrive() override;

    HWND GetMainWindow() const { return m_mainWindow; }

    // The main frame hands on the ticks of the drive's timers 0x800 (step 1,
    // the position poll), 0x801 and 0x802 (2 and 3, the search steps) and
    // the desktop's device-change events.
    virtual void PostStepEvent(int step);
    virtual void OnDeviceChange(UINT event, std::uintptr_t header);

    int Init() override;
    int OnNotify(WPARAM code, LPARAM key) override;
    int Stop() override;
    int Play() override;
    int PlayTrack(int disc, int track) override;
    int Pause() override;
    int PauseAt(int disc, int track) override;
    int NextTrack() override;
    int PrevTrack() override;
    int FastForward() override;
    int FastReverse() override;
    int EndSearch() override;
    int Eject(int disc) override;
    void LeaveDubbing() override;
    void EnterDubbing() override;
    int GetTime(int disc, int which) override;
    int GetSlotCount() override;
    void ReloadDisc() override;
    BYTE GetPlayState() override;
    int IsDiscPresent(int disc) override;
    int SetTimeMode(int mode) override;
    int GetPlayTime() override;
    int SetPlayMode(int type, int value) override;
    int IsReady(int disc) override;

    int SetPlayOrderFlag(int on);
    int GetPlayOrderBits() const { return (m_status.playMode >> 3) & 3; }
    // 2 forward, -2 backward, 0 ends the search.
    void SetSearchDirection(int direction);
    // The database index of the slot's disc, 0xFFFF for none.
    WORD LookUpSlotDisc(int slot);
    // 1 for a data track; 0 outside the table.
    int GetTrackFlag(int track) const;

    int GetSearchDirection() const { return m_searchDirection; }
    int IsDubbingMode() const { return m_dubbingMode; }
    CCdromDrive& GetDrive() { return m_drive; }

private:
    struct StatusRecord {
        int disc = 0;
        int track = 0;
        BYTE playState = 0;
        BYTE playMode = 0;
    };
    struct TocRecord {
        int disc = 0;
        BYTE present = 0;
        int first = 0;
        int last = 0;
        BYTE minutes = 0;
        BYTE seconds = 0;
        BYTE keyByte5 = 0;
        BYTE ready = 0;
    };

    void PostDeviceMessage(WPARAM code, int value = 0);
    void PollPosition();
    void OnDeviceMessage(WPARAM code, LPARAM value);
    void OnPosition(int seconds);
    int OpenDrive();
    void UpdateStatus();
    void UpdateToc();
    void LoadDisc();
    int NameDiscAndTracks();
    void BuildTrackFlags();
    // Takes a database record for the slot's disc: track words and index;
    // what a read cut off did not store is read.
    void AttachRecord(int index);
    // What a first read stores of a track: its name and length.
    TrackInfo ReadTrackInfo(int track);
    void ClearSlot();

    void SelectFunction();
    void Post(WPARAM code, LPARAM value);
    void StartTimer(UINT_PTR id, UINT ms);
    void StopTimer(UINT_PTR id);
    void Hint(int target, int code, int value, int extra0 = 0, int extra1 = 0);
    BYTE DriveState();
    int FirstSelectedTrack();
    // Audio tracks of the disc, for playing and stepping: data tracks are
    // passed over. 0 when there is none.
    int FirstAudioTrack() const;
    int LastAudioTrack() const;
    int NextAudioTrack(int track) const;
    int PrevAudioTrack(int track) const;
    // A skip's move to track: played, or paused at its start when paused.
    int StepToTrack(int track);
    bool IsPlaying() const { return m_playing != 0 && m_paused == 0; }

    CCdromDrive m_drive;
    StatusRecord m_status;
    int m_slotCount = 0;
    TocRecord m_toc;
    HWND m_mainWindow;
    int m_playing = 0;
    int m_paused = 0;
    int m_searchDirection = 0;  // 0 none, 1 forward, 2 backward
    unsigned m_lastFrame = 0;
    int m_lastPosition = 0;
    BYTE m_rewindCrossed = 0;
    BYTE m_skipBusy = 0;
    BYTE m_dubbingMode = 0;
    std::vector<WORD> m_trackFlags;
    int m_savedPosition = 0;
    BYTE m_restart = 0;
    BYTE m_presence = 0;
};
