#pragma once
// The dubbing controller: which tracks of one source (CD changer, PC CD-ROM
// drive or music files) are to be recorded onto MD deck A, and the run that
// records them. It also follows a plain recording that the deck starts after
// its last track, so that a title typed beforehand lands on the new track.
//
// The registration half (the checks, the lists, register, remove, move,
// record after the last track, end) lives in rec_registration.cpp; the run
// and the notifications it follows in rec_registration_run.cpp.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/reg_track_list.h"
#include "platform/core/types.h"

class CSystemUnit;
class CUpdateSink;
class CComponent;
class CCdPlayer;
class CMdDeck;
class CPcCdDrive;
class CAudioFileDeck;

class CRecRegistration {
    friend class RecRegistrationTestAccess;  // tests put the run's states in place

public:
    // States (GetState).
    static constexpr int kStateAfterLastRecording = -1;
    static constexpr int kStateAfterLastPause = -2;
    static constexpr int kStateIdle = 0;
    static constexpr int kStateRegistered = 1;
    static constexpr int kStateStarting = 2;
    static constexpr int kStateRecording = 3;
    static constexpr int kStateBetweenTracks = 4;
    static constexpr int kStateEnding = 5;

    // Modes.
    static constexpr int kModeNone = 0;
    static constexpr int kModeCdSynchro = 2;
    static constexpr int kModePc = 3;

    // RecordAfterLastFlags.
    static constexpr int kAfterLastWaiting = 0x100;
    static constexpr int kAfterLastRecording = 0x200;

    static constexpr int kSlots = 5;
    static constexpr int kMaxTracks = 255;
    static constexpr int kMaxSynchroSteps = 24;
    static constexpr int kSynchroFlagOn = 255;
    static constexpr int kSynchroFlagOff = 1;
    // Flag of a registered track's entry.
    static constexpr WORD kRegisteredFlag = 256;
    static constexpr int kPrepareSettleMs = 500;
    static constexpr int kStopDevicesMs = 100;

    // Result codes.
    static constexpr int kErrDiscInfo = -8001;
    static constexpr int kErrRecordPause = -8002;
    static constexpr int kErrNotEditable = -8006;
    static constexpr int kErrDbcsTitle = -8009;
    static constexpr int kErrNoDisc = -8010;
    static constexpr int kErrNoDigitalSignal = -8011;
    static constexpr int kErrTooManyTracks = -8012;
    static constexpr int kErrCapacity = -8013;
    static constexpr int kErrDubbing = -8014;
    static constexpr int kErrRegistered = -8015;
    static constexpr int kErrSteps = -8016;
    static constexpr int kErrWholeDisc = -8017;
    static constexpr int kErrNoToc = -8018;
    static constexpr int kErrEnded = -8020;  // internal: the last registered track went
    static constexpr int kErrChangingDiscs = -8021;
    static constexpr int kErrReadingToc = -8022;
    static constexpr int kErrNoDiscTracks = -8024;
    static constexpr int kErrMdFunction = -8028;
    static constexpr int kErrDiscNotRead = -8029;
    static constexpr int kErrTrayOpened = -8039;
    static constexpr int kErrNoSelection = -8037;
    static constexpr int kErrNotLoaded = -8044;
    static constexpr int kErrPlaying = -8045;
    static constexpr int kErrSingleTrack = -8047;
    static constexpr int kErrSynchroSpeed = -8033;
    static constexpr int kErrSynchroRecording = -8034;
    static constexpr int kErrInputMismatch = -8038;
    static constexpr int kErrDigitalSource = -8040;

    CRecRegistration(CSystemUnit* systemUnit, CUpdateSink* document);
    virtual ~CRecRegistration();
    CRecRegistration(const CRecRegistration&) = delete;
    CRecRegistration& operator=(const CRecRegistration&) = delete;

    // Binds the sources and the target once every component is initialised;
    // any source may be absent.
    virtual void Attach(CCdPlayer* cd, CMdDeck* md, CPcCdDrive* pcCd, CAudioFileDeck* files);
    // Non-zero when the controller claims the notification for its run.
    virtual int OnNotify(WPARAM code, LPARAM key);

    // Registration. Track and disc numbers from 1, 0 the current one; 0 or
    // a component error code.
    int Register(CComponent* source, BOOL wholeDisc, int srcDisc, int mdDisc);
    // The last Register's refusal was already told: its wait for an earlier
    // run's put-back gave up the disc's read-back, whose message says why.
    bool IsRefusalTold() const { return m_readBackGivenUp; }
    int CheckRegistration(int srcDisc, int mdDisc);
    // trackNo 0: every registered track. -8020 when the registration ended
    // with the last one (success to the callers).
    int RemoveTracks(int trackNo, int mdDisc);
    int MoveRegisteredTrack(int from, int to, int mdDisc);
    // Record after the last track: the deck into record standby with the
    // title kept for the new track.
    int PrepareRecording(int mdDisc, const std::string& title);
    void BeginRecordAfterLast();
    int EndRegistration();
    void StopCdChanger();
    void SetModeFlag(BOOL on) { m_synchroFlag = on ? kSynchroFlagOn : kSynchroFlagOff; }
    BOOL IsModeFlagOn() const { return m_synchroFlag == kSynchroFlagOn ? TRUE : FALSE; }

    // The run.
    int SelectInputAndStart(int function, BOOL start);
    int StartDubbing();
    // A notification the main frame offers; non-zero claims it, so that the
    // components do not see it (only while the state is not 0).
    int OnDeviceEvent(UINT code, LPARAM key);

    // The lists as the deck and the windows read them (slot = MD disc 1-5;
    // track numbers are MD track numbers).
    int GetSlotTrackCount(int slot) const;
    CComponent* GetSourceComponent() const;
    int FindNextSlot(int slot) const;
    void GetText(short column, std::string& out, int slot) const;
    void GetTrackText(short column, int trackNo, std::string& out, int slot) const;
    int SetText(short column, const std::string& text, int slot);
    int SetTrackText(short column, int trackNo, const std::string& text, int slot);
    int GetTrackTime(int slot, int trackNo) const;
    int GetTrackTimeAndMode(int slot, int trackNo, int* mode) const;
    WORD GetTrackFlags(int trackNo, int slot) const;
    void SetTrackFlags(int trackNo, WORD value, int slot);

    int GetState() const { return m_state; }
    int GetMode() const { return m_mode; }
    int GetSourceKind() const { return m_sourceKind; }
    int GetUnitNumber() const { return m_unitNumber; }
    int GetPendingCount(int slot) const;
    int GetFirstNewTrack() const { return m_firstNewTrack; }
    int GetAfterLastCount() const { return m_afterLastCount; }
    int GetRecordAfterLastFlags() const { return m_recordAfterLastFlags; }
    const std::string& GetAfterLastTitle(int which) const { return m_afterLastTitle[which != 0]; }
    // The list of MD disc slot; nullptr while none exists.
    const CRegTrackList* GetList(int slot) const;
    // The source discs (albums of the music-file deck) that registered
    // tracks of this source come from.
    void GetRegisteredSourceDiscs(const CComponent* source, std::vector<int>& out) const;

    CMdDeck* GetTargetDeck() const { return m_target; }
    CCdPlayer* GetCdPlayer() const { return m_cd; }
    CPcCdDrive* GetPcCdDrive() const { return m_pcCd; }
    CAudioFileDeck* GetAudioFileDeck() const { return m_files; }

private:
    int RegisterSelected(int srcDisc, int mdDisc);
    int RegisterWholeDisc(int srcDisc, int mdDisc);
    void StartRegistration();
    // An empty list made before its disc was read takes the disc's present
    // track count as its offset.
    void RebaseEmptyList(int slot, int recordedTracks);
    void AddTrack(WORD trackWord, int mdTrackNo, int length, int srcDisc, int mdDisc,
                  int wholeIndex);
    // Stops the source (recognised as the controller's own stop) and the deck.
    void StopDubbingDevices();
    void DeleteLists();
    // The source's selection marks the tracks registered from it: a track
    // that is registered no more loses its mark, so that the next drag of
    // the selection does not register it again.
    // tell: the source's views are told to draw its list again.
    bool IsSourceTrackRegistered(int srcDisc, WORD trackWord) const;
    void UnmarkSourceTrack(int srcDisc, WORD trackWord, bool tell);
    void UnmarkAllSourceTracks();
    int SourceHintTarget() const;
    // The pending flags and the saved play mode of a run, once it is over.
    void ClearRunFlags();
    CRegTrackList* List(int slot) const;
    // The slot a disc argument of the target deck names (0 = its loaded disc).
    int TargetSlot(int mdDisc) const;
    // TRUE when the deck has a slot of that number, so that a list is made.
    bool HasSlot(int slot) const;
    int TargetHint() const;
    void SendHint(int target, int code, int value, int extra0 = 0, int extra1 = 0, int extra2 = 0);
    // The run's readying step (20, 15, 0) was told and not yet its end (1).
    bool m_readying = false;
    // The deck's three registration times of its current disc.
    void SendTimesHint(int target);

    // The run (rec_registration_run.cpp).
    int StartCdDubbing();
    int StartPcDubbing();
    void SendCdProgram(int nextFlag);
    void CueSourceAtCursor();
    void ContinueDubbing();
    int OnCdEvent(UINT code, LPARAM key);
    int OnMdEvent(UINT code, LPARAM key);
    int OnPcCdEvent(UINT code, LPARAM key);
    int OnFileDeckEvent(UINT code, LPARAM key);
    void OnPcTrackEnd();
    void OnFileTrackEnd();
    void OnMdStatus(const BYTE* payload);
    void OnMdTrackChange(const BYTE* payload);
    void OnRecordingTrack(int track);
    void OnMdTocRecord(const BYTE* payload);
    void OnSynchroState(LPARAM value);
    void StopDubbingRun();
    void FinishDubbing();
    BOOL AdvanceToNextSlot();
    void EndRecordAfterLast();
    void SwitchRecordOptions(int restore);
    void OnDeckStopped();
    // In PC mode, after the deck's stop: the run goes on at the deck's TOC
    // report, or ends without it once the deck has had its time to send it.
    void AwaitTocAfterStop();
    // Report 0xB807 (the deck took the record request) in state 2: the
    // record pause and the digital input are awaited, then the recording
    // is released.
    int OnDeckRecord();
    // Polls until the digital input locks (input byte bit 0x10 clear): 0,
    // kErrNoDigitalSignal when it never does, or the failed poll's code.
    int WaitDigitalInput(BYTE input);
    void WriteRegisteredTitles(int disc, int track);
    void WriteAfterLastTitles(int track);
    // A failed program step or synchro control: the program cancelled and
    // the registration ended with the code shown.
    void ProgramFailed(int code);
    // A run that ends early: the source and the deck stopped, the CD
    // changer's program cancelled, and what the run changed put back (the
    // CD changer's play mode and dubbing flag, the deck's record options,
    // the PC source's dubbing mode). EndRegistration notes it in m_undo.
    void UndoRun();
    void RestoreCdPlayMode();
    // The run ends before its end: EndRegistration (which stops the source
    // and the deck and restores what the run changed) and, with a code, its
    // message.
    void EndRun(int code);
    // The source stopped as the controller's own stop.
    void StopSource();
    void StopSourceOf(CComponent* source, int mode);
    // Whether the end of a CD synchro run cancels the changer's program
    // (dubbing control with 0), and that request.
    bool CancelsCdProgram();
    void CancelCdProgram();
    bool OneSlotWholeDisc();
    int LoadedDisc() const;
    int CurrentFunctionIndex() const;

    CMdDeck* m_target = nullptr;
    CCdPlayer* m_cd = nullptr;
    CSystemUnit* m_systemUnit;
    CPcCdDrive* m_pcCd = nullptr;
    CAudioFileDeck* m_files = nullptr;
    CUpdateSink* m_document;
    std::array<std::unique_ptr<CRegTrackList>, kSlots> m_lists;
    int m_state = kStateIdle;
    int m_mode = kModeNone;
    int m_sourceKind = 0;
    int m_reserved = 3;
    int m_sourceStopPending = 0;
    int m_deckStopPending = 0;
    int m_savedRepeatBit = 0;
    int m_savedModeBits = 0;
    int m_recordAfterLastFlags = 0;
    std::array<std::string, 2> m_afterLastTitle;
    int m_synchroStageSeen = 0;
    int m_synchroFlag = kSynchroFlagOn;
    int m_savedOptionBit1 = 0;
    int m_savedOptionBit0 = 0;
    int m_savedOptionBit3 = 0;
    int m_firstNewTrack = 0;
    int m_afterLastCount = 0;
    std::array<int, kSlots> m_pendingCounts{};
    int m_synchroErrorSeen = 0;
    // A TOC report of the deck came after its last stop report: the key
    // the run's end gives the record is the disc's as it ended.
    bool m_tocAfterStop = true;
    int m_unitNumber = 0;
    // The run's own: the CD changer's play mode was saved at its start, and
    // its slot count then.
    int m_playModeSaved = 0;
    int m_cdSlotCount = 0;
    // What an early end of the run still has to undo on the devices.
    struct RunUndo {
        bool due = false;
        int mode = kModeNone;
        CComponent* source = nullptr;
        bool cancelProgram = false;
        bool playMode = false;
        int readBackFrom = 1;  // the first track the run may have recorded
        int slot = 0;          // the disc it recorded on, and its load count then
        unsigned discSerial = 0;
    };
    RunUndo m_undo;
    // A deck that did not answer the stop of an early end: it is stopped,
    // its record options put back and its disc read back once it is heard
    // from again. A read-back that failed is kept the same way, for the
    // disc it was made for and for a few tries only.
    static constexpr int kReadBackTries = 3;
    struct DeckUndo {
        bool due = false;
        bool readBackDue = false;
        int readBackFrom = 1;
        int slot = 0;
        unsigned discSerial = 0;
        int tries = 0;  // the read-backs that failed
    };
    DeckUndo m_deckUndo;
    // The deck's side of an early end; what it could not do is kept in
    // m_deckUndo.
    void UndoDeck(const DeckUndo& undo);
    void ReadBack(DeckUndo undo);
    // The disc of the read-back is still in the deck, not taken out or
    // changed since.
    bool IsReadBackDisc(const DeckUndo& undo) const;
    void UndoSilentDeck();
    // A put-back's requests are under way: they pump, and a run or a
    // registration begun meanwhile would have its options and entries
    // overwritten.
    bool m_puttingBack = false;
    bool IsPutBackPending() const {
        return m_puttingBack || m_undo.due || m_deckUndo.due || m_deckUndo.readBackDue;
    }
    // Before a registration counts the deck's tracks: a put-back still due
    // is done first. 0, or kErrReadingToc while one is under way or could
    // not be done.
    int AwaitPutBack();
    // The last put-back gave up its read-back with its own message.
    bool m_readBackGivenUp = false;
    class PutBackScope {
    public:
        explicit PutBackScope(CRecRegistration& reg) : m_reg(reg), m_was(reg.m_puttingBack) {
            m_reg.m_puttingBack = true;
        }
        ~PutBackScope() { m_reg.m_puttingBack = m_was; }
        PutBackScope(const PutBackScope&) = delete;
        PutBackScope& operator=(const PutBackScope&) = delete;

    private:
        CRecRegistration& m_reg;
        bool m_was;
    };
    // Steps of the run under way (entry points nest through the pumps).
    int m_stepDepth = 0;
    class StepScope {
    public:
        explicit StepScope(CRecRegistration& reg) : m_reg(reg) { ++m_reg.m_stepDepth; }
        ~StepScope() {
            if (--m_reg.m_stepDepth == 0 && m_reg.m_undo.due) {
                m_reg.UndoRun();
            }
        }
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;

    private:
        CRecRegistration& m_reg;
    };
};
