#pragma once
// The common base of the disc-type sources (CD changer, MD decks, the PC's
// CD drive, the music-file deck): five disc slots with their identities,
// database records, states and track words, the current disc and track, the
// play-mode and time-mode values, and the table of operations through which
// every window operates a component. The bodies here suit a changer-like
// unit that answers through its command object; the derived classes replace
// what their device does differently.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/device.h"
#include "model/disc_key.h"

class CSystemUnit;
class CDiscDatabase;

// The selected tracks of a disc: ascending from the first entry, rest zero.
struct TrackSelection {
    std::int32_t tracks[255] = {};
};

class CComponent : public CDevice {
public:
    static constexpr int kSlotCount = 5;

    // DiscSlotState.
    static constexpr int kSlotEmpty = 0;
    static constexpr int kSlotChanged = 1;
    static constexpr int kSlotRead = 2;
    static constexpr int kSlotTrayOpen = 3;
    static constexpr int kSlotUnread = 4;
    // "Access to the database file has failed.": every database code's text.
    static constexpr UINT kTextDatabaseFailed = 63195;

    // TrackWord.
    static constexpr WORD kNoSuchTrack = 0x1000;
    static constexpr WORD kTrackSelected = 0x800;
    static constexpr WORD kTrackMarkBits = 0x700;
    static constexpr int kMarkPlaying = 3;
    static constexpr int kMarkRecording = 2;

    // Play states the components test.
    static constexpr int kStateStopped = 16;
    static constexpr int kStatePlaying = 17;
    static constexpr int kStatePaused = 18;
    static constexpr int kStateChangingDiscs = 19;
    static constexpr int kStateRecording = 21;
    static constexpr int kStateRecordPause = 22;

    // Title flag: 1 the title kept on the device (A), else the PC's (B).
    static constexpr int kTitleA = 1;
    static constexpr int kTitleB = 0;

    // Result codes of the component operations.
    static constexpr int kErrInitFailed = -8000;
    static constexpr int kErrJacketCopy = -8025;
    static constexpr int kErrDiscNotRead = -8029;
    static constexpr int kErrDiscBlank = -8030;
    static constexpr int kErrNoTracks = -8037;

    CComponent(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
               CDiscDatabase* database);
    ~CComponent() override;

    // The table of operations, in its order.
    void GetErrorText(int code, std::string& text) override;
    int Init() override;
    int OnNotify(WPARAM code, LPARAM key) override;
    // The transport operations return the request's result (0 when nothing
    // was sent), so that a window can name a failure.
    virtual int Stop();
    virtual int Play();
    virtual int PlayTrack(int disc, int track);
    virtual int Pause();
    virtual int PauseAt(int disc, int track);
    virtual int NextTrack();
    virtual int PrevTrack();
    virtual int FastForward();
    virtual int FastReverse();
    virtual int EndSearch();
    virtual int Record();
    virtual int Eject(int disc);
    // Kept so that the order of the table holds; nothing calls it.
    virtual void SendC0Pair();
    virtual void LeaveDubbing();
    virtual void EnterDubbing();
    virtual void ResetPlayOrder();
    virtual int GetTrackLengthAndAttr(int disc, int track, int& attr);
    virtual int GetTrackLength(int disc, int track);
    virtual int GetTime(int disc, int which);
    virtual void GetDiscTitle(int flag, std::string& out, int disc);
    virtual void GetDiscSubText(int flag, std::string& out, int disc);
    virtual void GetTrackTitle(int flag, int track, std::string& out, int disc);
    virtual int SetDiscSubText(int flag, const std::string& text, int disc);
    virtual int SetDiscTitle(int flag, const std::string& text, int disc);
    virtual int SetTrackTitle(int flag, int track, const std::string& text, int disc);
    virtual int GetTrackCount(int disc);
    virtual int GetCurrentDisc();
    virtual int GetSlotCount();
    virtual WORD GetTrackWord(int track, int disc);
    virtual void SetTrackWord(int track, WORD word, int disc);
    virtual void ReloadDisc();
    virtual BYTE GetPlayState();
    virtual int GetPlayModeBit5();
    virtual int GetPlayModeBits34();
    virtual int GetPlayModeBits02();
    virtual int IsDiscPresent(int disc);
    virtual int SetTimeMode(int mode);
    virtual int GetPlayTime();
    virtual int SetPlayMode(int type, int value);
    virtual int IsReady(int disc);
    virtual void SetSelectionActive(int flag);
    virtual int SetSelectionOwner(int bits, int on);
    virtual void GetJacketSamPath(std::string& out, int disc);
    virtual void GetJacketOrgPath(std::string& out, int disc);
    virtual int GetDiscDbIndex(int disc);
    virtual int GetDiscUrl(std::string& out, int disc);
    // The slot's editable flag while the component is ready, else 0.
    virtual int GetSlotEntry(int disc);

    int GetCurrentTrack() const { return m_currentTrack; }
    int GetTimeMode() const { return m_timeMode; }
    int GetDiscTrackCount(int disc);
    int GetSelectedTracks(TrackSelection& out, int disc);
    BOOL IsTitleEqual(int flag, int which, const std::string& text);
    void SetTrackMark3(int track, int on, int disc);
    void SetTrackMark2(int track, int on, int disc);
    // path: code-page text of a picture file anywhere; it is copied into the
    // jacket folder (unless it is there already) and its name stored.
    int SetJacketSamFromFile(const std::string& path, int disc);
    int SetJacketOrgFromFile(const std::string& path, int disc);
    // Both names emptied; the picture files stay.
    int ClearJacketPictures(int disc);
    // Only the full-size name: a picture registered as it is shows itself.
    int ClearJacketOrgName(int disc);
    // The name as the record keeps it (small: JacketSAM), whatever the
    // disc's state; empty when none.
    void GetJacketName(std::string& out, int disc, bool small);
    BOOL IsDiscIndexLoaded(int index) const;
    void RequestAbort() { m_abortRequested = 1; }
    int IsBusy() const { return m_busy; }

    // Read access for the windows and the document.
    int GetSlotState(int disc) const;
    const DiscKey& GetDiscKey(int disc) const;
    int GetMarkedTrack() const { return m_markedTrack; }
    // From a transport request until the unit reports again (a silent unit
    // never does): the play state held may be stale, so a request is sent
    // whatever that state says.
    bool IsStateUnknown() const { return m_stateUnknown; }
    int GetSelectionOwners() const { return m_selectionOwners; }
    int IsSelectionActive() const { return m_selectionActive; }
    int IsDubbingActive() const { return m_dubbingActive; }
    void SetDubbingActive(int on) { m_dubbingActive = on; }
    const std::filesystem::path& GetJacketFolder() const { return m_jacketFolder; }
    CSystemUnit* GetSystemUnit() const { return m_systemUnit; }
    CDiscDatabase* GetDiscDatabase() const { return m_database; }

    // The message id of a component or database code; 0 when the code has
    // no text of its own (it falls through to the device's texts).
    static UINT MessageIdOf(int code);
    // Dispatches pending window messages until ms of the clock have passed.
    static void PumpMessagesFor(int ms);

protected:
    // The slot (1-5) a disc argument names (0 = current disc); 0 for none.
    // The music-file deck keeps everything in slot 1.
    int SlotOf(int disc) const;
    // Reads slot's TOC: `ask` sends one request and tells the disc its reply
    // names, `store` keeps a reply for that disc. A wait nested in another
    // one (a report handled while the first waits) may take the other
    // request's reply: it is kept for the disc it names and the request asked
    // once more. A disc outside 1-5 is dropped and logged under `unit`.
    int ReadTocOf(int slot, const char* unit, const std::function<int(CDeviceCmd&, int&)>& ask,
                  const std::function<void(int)>& store);
    // The database record a disc argument names: the slot's record, or for
    // the music-file deck the album itself. -1 for none.
    int RecordOf(int disc);
    int TrackOf(int track) const { return track == 0 ? m_currentTrack : track; }
    std::vector<WORD>& TrackWords(int slot) { return m_trackWords[slot - 1]; }
    // The command object when a link is there to carry its requests.
    CDeviceCmd* Command() const;
    bool IsAudioFileDeck() const { return m_kind == kKindAudioFileDeck; }

    // Shared by the changers (CD changer, MD decks).
    // Update-all-views with a hint of target, code, value and extra values.
    void SendHint(int target, int code, int value, int extra0 = 0, int extra1 = 0, int extra2 = 0);
    // The slot's presence bit in the disc list.
    bool IsSlotPresent(int slot) const;
    // The unit's disc list (0x72) into discList; the request's result.
    int ReadDiscListOf(int count);
    // The play-mode fields from a play-mode byte (bits 0-2, 3-4, 5).
    void TakePlayModeByte(BYTE mode);
    // The slot's disc read anew into a new record by `read` (its index, or a
    // negative result). What only the PC knew of the disc (text C, URL,
    // genre, jacket names) goes into the new record, and the old record goes
    // only then. A read that fails leaves the old record, the slot's words
    // and key and the database's current record as they were; a disc whose
    // record a report dropped meanwhile (it changed) keeps no new record.
    int RereadIntoNewRecord(int slot, const std::function<int()>& read);
    // The system unit's current function; kNone without one.
    int CurrentFunction() const;
    // Stopped when playing or paused (the play order is reset only then),
    // then SetPlayMode (1, 0).
    void StopAndResetPlayOrder(bool playingOrPaused, int settleMs);

    int m_selectionActive = 0;
    int m_selectionOwners = 0;
    std::array<DiscKey, kSlotCount> m_discKeys{};
    std::array<int, kSlotCount> m_discEditable{};
    std::array<int, kSlotCount> m_recordLoaded{};
    std::array<int, kSlotCount> m_dbIndex{};
    std::array<int, kSlotCount> m_slotState{};
    int m_currentDisc = 0;
    int m_currentTrack = 0;
    int m_playOrder = 0;
    int m_discRange = 0;
    int m_repeatMode = 0;
    int m_timeMode = 0;
    int m_playTime = 0;
    int m_dubbingActive = 0;
    std::filesystem::path m_jacketFolder;
    std::array<BYTE, 10> m_discList{};
    CSystemUnit* m_systemUnit;
    CDiscDatabase* m_database;  // not owned
    std::array<std::vector<WORD>, kSlotCount> m_trackWords;
    int m_markedTrack = 0;
    int m_pendingEject = 0;  // the CD changer's pending ejected disc
    int m_busy = 0;
    int m_abortRequested = 0;
    bool m_stateUnknown = false;
    // Takes a transport request's result; a report of the unit makes the
    // state known again.
    int NoteAnswer(int rc);

private:
    int Transport(int (CDeviceCmd::*op)());
    void SetTrackMark(int mark, int track, int on, int disc);
    void ClearMark(int track, int disc);
    // 0 with an open database, else the code of a closed one.
    int DatabaseState() const;
    int SetJacketFromFile(const std::string& path, int disc, bool small);
    void GetJacketPath(std::string& out, int disc, bool small);
};
