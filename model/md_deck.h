#pragma once
// An MD deck: deck A (0xB0), the only recording target, or deck B (0xB1).
// One class serves single-disc decks and MD changers (the slot count comes
// from the deck). Besides the slots it keeps the deck's status and TOCs,
// the recording settings, the recordable time per disc and the last edit,
// and converts between the deck's addresses (cluster, sector, sound group)
// and times.
#include <array>
#include <cstdint>
#include <functional>

#include "link/device_records.h"
#include "model/component.h"

class CRecRegistration;
struct TrackInfo;

// The deck's status: reply 0x70 to the status request, or report 0xB870.
struct MdStatus {
    int disc = 0;  // p0 × 256 + p1
    int track = 0;
    BYTE p3 = 0;
    BYTE playState = 0;  // 16 stopped, 17 playing, 18 paused, 19 changing, 21 recording ...
    BYTE p5 = 0;
    BYTE p6 = 0;             // the default mode of the group times
    BYTE playMode = 0;       // bits 0-2 repeat, 3-4 play order, 5 disc range, 6 a mode bit
    BYTE recordOptions = 0;  // p8
    BYTE recordMode = 0;     // 0 SP, 1 and 2 double time, 3 four times
    BYTE input = 0;          // low nibble the recording input; 0x10 digital input not locked
    BYTE ready = 0;          // 2 or 3: ready
    BYTE discLoad = 0;       // 3 and 4 begin a disc change, 1 and 2 end it

    static constexpr int kSize = 13;
    static MdStatus FromPayload(const BYTE* p);
};

// One disc's TOC: reply or report 0x71.
struct MdTocRecord {
    int disc = 0;
    BYTE loaded = 0;  // 0 no disc, 0xFF not readable, 2 a disc the program may not edit
    BYTE first = 0;
    BYTE last = 0;
    BYTE hours = 0;
    BYTE minutes = 0;
    BYTE seconds = 0;
    BYTE q8 = 0;
    BYTE protection = 0;  // bits 0x05: the disc may not be edited
    BYTE q10 = 0;
    int q11 = 0;  // q11 × 256 + q12

    static constexpr int kSize = 13;
    static MdTocRecord FromPayload(const BYTE* q);
};

// The last MD edit, one level.
struct MdUndoRecord {
    WORD operation =
        0;  // 0 none, 1 erase, 2 move, 4 divide, 8 combine, 32 erase all, 64 A-B, 128 on the deck
    WORD first = 0;
    WORD second = 0;
    WORD firstLength = 0;
    WORD secondLength = 0;
};

// The deck's answer to the info request: slot count and its flag bytes.
struct MdInfoRecord {
    int slotCount = 0;
    BYTE byte4 = 0;
    BYTE byte5 = 0;
    BYTE byte6 = 0;
};

// A position as a clock: 86 frames to the second.
struct MdClock {
    int frame = 0;
    int seconds = 0;
    int minutes = 0;
    int hours = 0;
};

class CMdDeck : public CComponent {
    friend class MdDeckTestAccess;  // tests set the deck's state directly

public:
    static constexpr int kAddressA = 0xB0;
    static constexpr int kAddressB = 0xB1;
    // The medium attribute of an MD track.
    static constexpr BYTE kMdMedium = 2;

    // Time display modes of GetTimes.
    static constexpr int kTimesProgress = 0;
    static constexpr int kTimesCapacity = 1;
    static constexpr int kTimesRegistration = 2;

    static constexpr int kReadyPolls = 500;
    static constexpr int kReadyPollMs = 1000;
    static constexpr int kStopSettleMs = 500;
    static constexpr int kRecordStopMs = 100;
    static constexpr int kEditModeMs = 500;
    static constexpr int kBusyRetryMs = 5000;
    static constexpr int kOverwriteStopMs = 2000;
    static constexpr int kUnlockedRounds = 10;
    static constexpr int kUnlockedPauseMs = 100;
    static constexpr int kReadSettleMs = 200;
    static constexpr int kDiscReadRounds = 3;  // reads of one disc, at most, when undone
    static constexpr int kRecordedTitleMs = 1000;
    static constexpr int kTitleAttempts = 10;
    static constexpr int kErrNoDigitalSignal = -8011;
    static constexpr int kErrDigitalSource = -8040;
    static constexpr int kErrTocChanged = -8041;
    static constexpr int kErrOverwrite = -8043;

    // Result codes of the title writes.
    static constexpr int kErrNotEditable = -8006;
    static constexpr int kErrNoSpaceA = -8007;
    static constexpr int kErrNoSpaceB = -8008;
    static constexpr int kErrDbcsTitle = -8009;
    static constexpr int kErrLanguages = -8046;
    static constexpr int kErrNotNow = -8048;

    // Result codes of the edits.
    static constexpr int kErrMoveSelection = -8023;
    static constexpr int kErrRangePaused = -8032;
    static constexpr int kErrCombineModes = -8035;
    static constexpr int kErrRangeLongPlay = -8036;

    CMdDeck(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
            CDiscDatabase* database, CRecRegistration* registration);
    ~CMdDeck() override;

    int Init() override;
    int Play() override;
    int PlayTrack(int disc, int track) override;
    int Pause() override;
    int PauseAt(int disc, int track) override;
    int Record() override;
    int Eject(int disc) override;
    void ResetPlayOrder() override;
    int GetTime(int disc, int which) override;
    // Tracks beyond the recorded ones are answered from the registration.
    int GetTrackLengthAndAttr(int disc, int track, int& attr) override;
    int GetTrackLength(int disc, int track) override;
    void GetDiscTitle(int flag, std::string& out, int disc) override;
    void GetTrackTitle(int flag, int track, std::string& out, int disc) override;
    WORD GetTrackWord(int track, int disc) override;
    void SetTrackWord(int track, WORD word, int disc) override;
    int GetTrackCount(int disc) override;
    int GetCurrentDisc() override;
    int GetSlotCount() override;
    void ReloadDisc() override;
    BYTE GetPlayState() override;
    int IsDiscPresent(int disc) override;
    int GetPlayTime() override;
    int SetPlayMode(int type, int value) override;
    int IsReady(int disc) override;
    void SetSelectionActive(int flag) override;
    int SetSelectionOwner(int bits, int on) override;

    // MD operations of the transport panel and the edit dialogs, in their
    // order. The edits address the current disc (md_deck_edit.cpp).
    virtual int GetReadyTrack();
    // Divide: the deck rehearses at its play position and reports the point,
    // which may be moved, then the divide is confirmed or cancelled.
    virtual int BeginDivide(DividePoint& out);
    virtual int SetDividePoint(int a, int b, int c);
    virtual int Divide();
    // Combine: tracks a and b must have one record mode (-8035).
    virtual int BeginCombine(int a, int b);
    virtual int Combine(int a, int b);
    virtual int CancelEdit();
    // 0 for a track onto itself; -8048 while the last edit is not yet read
    // back; -8023 with more than one track selected.
    virtual int MoveTrack(int from, int to);
    // Track 0: every track. Only the current disc (-10001).
    virtual int EraseTrack(int track, int disc);
    virtual int EraseSelected(const EraseList& map);
    // A-B erase: point 0 is A, 1 is B; confirming B erases from A to B.
    virtual int ReadAbPoint(int point, PointInfo& out);
    virtual int SetAbPoint(int a, int b, int c, int d);
    virtual int ConfirmAbPoint(int point);
    virtual int GetPlayOrderBits();
    virtual int Fader();
    // Takes the last edit back on the deck and in the database; a refusal
    // of the deck is returned with nothing changed.
    virtual int Undo();

    // The deck's input command (0xCD) for the configurations in which deck A
    // switches the system's inputs. FALSE when the deck's input already is
    // the one asked for, else TRUE when the request went out.
    BOOL SelectInput(int input);
    int GetInput() const { return m_input; }

    CRecRegistration* GetRegistration() const { return m_registration; }

    // 1 once the user asked not to be warned again before a disc name edit;
    // kept in memory only, so every start warns again.
    int GetDiscNameWarnFlag() const { return m_discNameWarn; }
    void SetDiscNameWarnFlag(int flag) { m_discNameWarn = flag; }

    // The three times of the disc-use bar: total, first mark, second mark;
    // (0, 0, 0) for an empty slot.
    virtual void GetTimes(int& total, int& first, int& second, int disc);
    void SetTimeDisplayMode(int mode) { m_timeDisplayMode = mode; }
    int GetTimeDisplayMode() const { return m_timeDisplayMode; }

    // Start-up and reload helpers.
    static void BuildDiscKey(const MdTocRecord& toc, DiscKey& key);
    void UpdateEditable(int disc);
    int StopAndSendC8();
    // The last edit, while it can be taken back: not once another change
    // restarted the database's journal, whose Undo would take back that
    // change instead (an edit made at the deck is undone by a reload).
    int HasUndo() const;
    const MdUndoRecord& GetUndoRecord() const { return m_undo; }
    int IsTocRereadPending() const { return m_tocRereadPending; }

    // The S.F Edit range requests of the fade and level-shift dialogs: a
    // long-play track (-8036) and a paused deck (-8032) are refused. The
    // request without reply carries the edit out and ends the undo level.
    int SendRangeEdit(MdRangeRecord& record, BOOL wait);
    int SendRangeEditNoReply(const MdRangeRecord& record);
    // After an edit: the new TOC's key, lengths and words into the record.
    void PostEditUpdate();
    // The status read again; with decode set it is decoded as a report.
    int RereadStatus(int decode);
    // Lengths and record modes read back from the deck: track 1-255 that
    // track, 0 the key's tracks, a negative track tracks 1 to 10.
    int RefreshTrackLengths(int track);
    int GetPlayModeBit6() const { return m_playModeBit6; }
    // The status read straight into the record, without decoding: the
    // current disc and track follow, a change of the ready byte sets the
    // busy state and tells the windows.
    int RefreshStatus();

    // Titles read from the deck.
    int ReadDiscTextBusy(int flag);
    int ReadDiscTitles();
    int ReadTitleA(int track, std::string& out, int disc);
    int ReadTrackTitleAndTime(int track, std::string& out, TrackTime& time, int disc);
    int ReadTitleB(int track, std::string& out, int disc);

    // Titles written to the deck, then to the database. which: 0 the disc
    // title, n + 1 the title of track n. The deck writes only to the disc it
    // has loaded, so another disc is refused (-8048).
    int WriteTitle(int flag, int which, const std::string& text, int disc, int skipIfEqual);
    int WriteTitleA(int which, std::string& text, int disc, int skipIfEqual);
    int WriteTitleB(int which, const std::string& text, int disc, int skipIfEqual);
    // After the deck reported changed disc titles (0xC7): read them back.
    virtual void WriteBackTitles();
    int SetDiscSubText(int flag, const std::string& text, int disc) override;
    int SetDiscTitle(int flag, const std::string& text, int disc) override;
    virtual int SetTrackTitleReg(int flag, int track, const std::string& text, int disc);
    virtual int SetDiscRangeA1(int flag);
    void SetRegistrationBusy(int on) { m_registrationBusy = on; }

    // Reports of the deck.
    int OnNotify(WPARAM code, LPARAM key) override;
    // 13 status bytes into the component's fields, marks and hints.
    void DecodeStatus(const BYTE* payload);
    void ClearCurrentSlot();
    void ReadCurrentDisc();
    int OpenDiscForRecording();
    int IsDiscChangePending() const { return m_discChangePending; }
    int GetPendingDisc() const { return m_pendingDisc; }
    int IsDeckEditSeen() const { return m_deckEditSeen; }
    int IsSynchroSeen() const { return m_synchroSeen; }
    void SetSynchroSeen(int on) { m_synchroSeen = on; }

    // Addresses and times.
    static void AddressToGroups(int cluster, int sector, int group, int& out);
    static void GroupsToAddress(int groups, int& cluster, int& sector, int& group);
    static void TimeToAddress(unsigned time, int& cluster, int& sector, int& group);
    // The sound group nearest to a time, counted at the rate of record mode
    // 0-3 (as GroupsToTime counts it): the way back from GroupsToTime.
    static void TimeToNearestAddress(unsigned time, int mode, int& cluster, int& sector,
                                     int& group);
    void GroupsToTime(int cluster, int sector, int group, unsigned& out, int mode) const;
    static int AddressToClock(int cluster, int sector, int group, MdClock& out);

    // Recording settings.
    BYTE GetRecordOptions() const { return m_status.recordOptions; }
    int SetRecordOption(int bit, int on);
    int GetRecordMode() const { return m_recordMode; }
    int SetRecordMode(int mode);
    int GetFadeTime(int which) const { return which == 1 ? m_fadeIn : m_fadeOut; }
    int SetFadeTime(int which, int value);
    BYTE GetRecordLevel() const { return m_recordLevel; }
    int SetRecordLevel(int value);
    int GetInputNibble() const { return m_status.input & 0x0F; }
    int ReadInputLevel(int& out);
    int ReadLevelTable(int& io);
    int SendC2(int a, int b);
    void SetRemoteEditMode(int mode);
    int IsRemoteEditMode() const { return m_remoteEditMode; }
    void PrepareForEdit();
    int SetEditFlagA(int value);
    int SetEditFlagB(int value);
    BYTE GetCapabilityByte() const { return m_info.byte5; }
    BOOL CanSelectInput() const;
    BOOL IsCapabilityBit3Clear() const;
    BOOL CanRecordDigital() const;
    BOOL CanRecordFromInput(int flag) const;
    int HasInfoBit5() const;
    BOOL IsSingleDeckIdle() const;
    int GetTimerRecFlag() const { return m_timerRecording; }
    void SetTimerRecFlag(int value) { m_timerRecording = value; }
    BYTE GetReportBits() const { return m_reportBits; }
    void SetReportBits(BYTE bits) { m_reportBits = bits; }
    int GetTocBit1(int disc) const;
    void GetRegisteredSlotMask(int& out) const;
    // The record-option fields: bit 3 inverted, then bits 4, 0, 1, 2.
    int GetRecordOptionField(int index) const { return m_recordOptionFields[index]; }

    // What the registration controller's run does with the deck's own
    // bookkeeping while it claims the deck's reports.
    // A TOC report's record stored for its disc, as the deck's own handling
    // stores it; false for a disc outside 1-5.
    bool StoreTocRecord(const BYTE* payload);
    // The disc's key built anew from its stored TOC, in memory and in the
    // disc's record.
    void RenewDiscKey(int disc);
    void SetPlayTime(int seconds) { m_playTime = seconds; }
    // The current track and the status copy of it.
    void SetCurrentTrackNumber(int track);
    // Registered and recorded extra seconds of every disc back to 0.
    void ClearRunSeconds(bool registered, bool recorded);
    // The disc's remaining recordable time into its recordable seconds; on
    // a failure they stay as they were.
    int ReadRemainingTime(int disc);
    // After a run that ended before its end: the current disc read back as
    // the deck holds it (its TOC, a record entry for every track on it, its
    // key, its remaining time, and the lengths and titles of the tracks from
    // firstTrack on), so that the lists and the next registration count from
    // what was recorded. 0, or the code of the request that failed.
    int ReadBackRecorded(int firstTrack);
    // A new blank track n in the current disc's record and track words.
    void InsertTrackAfter(int track);
    // Track n out of the current disc's record and track words.
    void DropTrackEntry(int track);
    // The current disc's record dropped: slot state 4 (not read), no record.
    void DropCurrentRecord();
    // Counts the discs that left the slot (taken out, exchanged, or to be
    // read anew): what was learnt before a change is of another disc.
    unsigned GetDiscSerial(int disc) const;
    // A read-back that could not be made for the disc in this slot: the disc
    // is shown as not read (its record kept for it) until it is read back
    // from firstTrack on, by ReadOwedBack or by the read of the disc when it
    // is next loaded. The disc's leaving the slot cancels it.
    void OweReadBack(int slot, int firstTrack);
    // The current disc's owed read-back made: 0 when it was made or none is
    // owed, else the code of the request that failed.
    int ReadOwedBack();
    void SetPendingUpdate(int on) { m_tocRereadPending = on; }
    // The synchro-control request (0xD1 [1][flag][0][mode]): mode 1 waits
    // for the deck's ready state, 3 starts the synchro recording.
    int ControlSynchro(int flag, int mode);
    // The deck's pause request, which releases a record pause.
    int SendPause();
    // The status read without decoding it: play state p4 and input byte p10.
    int PollStatus(BYTE& playState, BYTE& input);

    const MdStatus& GetMdStatus() const { return m_status; }
    const MdTocRecord& GetToc(int disc) const;
    const MdInfoRecord& GetInfo() const { return m_info; }
    int GetRecordableSeconds(int disc) const;
    int GetBusyState() const { return m_busyState; }

    // The registration's bookkeeping per disc (disc 0 = the status disc).
    int GetRegisteredSeconds(int disc) const;
    void SetRegisteredSeconds(int disc, int seconds);
    int GetRecordedExtraSeconds(int disc) const;
    void SetRecordedExtraSeconds(int disc, int seconds);
    int GetRecordingLength() const { return m_recordingLength; }
    void SetRecordingLength(int seconds) { m_recordingLength = seconds; }
    // The disc may take recordings and edits (0 when not).
    int IsDiscRecordable(int disc) const;
    void SetCurrentTrack(int track) { m_currentTrack = track; }

private:
    void ReadCurrentDiscOnce();
    // The disc records, in the order their steps run (md_deck_records.cpp).
    // The record of the slot's disc found by its key, or -1. Under a blank
    // disc's key a record holding tracks is a run's that never ended: it
    // describes no disc and is dropped. Of several records under another key,
    // the disc's own is taken (PickDiscRecord) and the others that are its
    // leftovers, not another disc's, are merged into it. unread: the tracks a
    // read cut off did not store; such a record, as one that does not hold
    // the disc's tracks, is found for the current disc only, whose titles and
    // times can be read. shared: another record stood under the key too.
    // Times that add up to the disc's total do not tell which of them holds
    // its tracks, so the one kept is read back (and another slot's disc is
    // read when it is loaded).
    int FindDiscRecord(int slot, std::vector<int>& unread, bool& shared);
    // Of several records under the current disc's key, the one whose disc
    // title is the deck's, then the one whose tracks' lengths are the
    // deck's, then fitting (the one that fits the disc, or the first).
    int PickDiscRecord(int slot, const std::vector<int>& candidates, int fitting);
    int FindBlankDiscRecord(const DiscKey& key);
    // The record holds one track per track of the slot's TOC, numbered 1 to
    // n in chain order, each timed, and their sum is the TOC's total but
    // for the rounding of each track's time.
    bool RecordFitsDisc(int record, int slot);
    // Another disc in the deck has the slot's key, or one not read yet may:
    // a second record under the key may be that disc's own.
    bool KeyMayBeAnotherSlots(int slot) const;
    // Reads the unread tracks of the current disc into its record.
    void CompleteRecord(int record, const std::vector<int>& unread);
    // The current disc's record that does not fit its disc, or any where
    // doubt is set, is read back from the deck: lengths and titles; its
    // other texts stay.
    void ReadBackUnfitRecord(int slot, bool doubt = false);
    // The record the current slot's disc was read into before: a read whose
    // writes failed (a full disk) is completed once the disc is loaded again,
    // and one that does not fit is read back once in each load.
    void CompleteLoadedRecord(int slot);
    // At the start's end, with every slot's key known: the records under
    // each are merged into the slot's own; readBack names those just read
    // back, whose tracks stay.
    void MergeUnderEachSlotsKey(const std::array<bool, kSlotCount>& readBack);
    // The records under the blank key that hold tracks and no slot has.
    void DropBlankLeftovers();
    // The record of a disc owed its read-back takes the key of the slot's
    // last TOC from the deck.
    void FollowTocWithOwedRecord(int slot);
    // The slot's record holds one track entry per track the key counts.
    void FitEntriesToKey(int slot, const DiscKey& key);
    // After the slot's record took its key (before: the one it had): no
    // other record stays under it, and once the record left the blank key
    // the leftovers under that key go too (md_deck_edit.cpp).
    void KeepOneRecordUnderKey(int slot, const DiscKey& before);
    // The slot's disc now stands in record kept, which a merge under its key
    // kept in the place of the slot's record (one that holds the disc's
    // tracks): the slot and the current record follow it.
    void TakeKeptRecord(int slot, int kept);
    // What a first read stores of a track of the current disc; the read's
    // result (0 when it answered).
    int ReadTrackInfo(int track, TrackInfo& info);
    int ReadStatus(MdStatus& out);
    // A track a report names lies on the disc: 0 (none), up to the TOC's
    // last track and the one recorded after it, and the registered tracks
    // during a registration. A disc whose TOC is not known takes any track.
    bool IsTrackOnDisc(int disc, int track) const;
    // ReadTitleA with the title request's own result.
    int ReadTitleAAnswered(int track, std::string& out, int disc, int& request);
    // The title request, read once more after 5 s while the deck records.
    int ReadTextRetrying(int disc, int track, int kind, std::string& out);
    // Hint (20, 26, 0) and the edit mode on, the write, then both off again.
    int InEditMode(const std::function<int(bool& wrote)>& write);
    void HandleReport(int code, LPARAM key);
    void OnStopped(const MdStatus& old);
    void OnDiscChanging(const MdStatus& old);
    void OnRecordStart(int oldState);
    void OnRecordPause(const MdStatus& old);
    // A new ready byte: the busy state and its hint; decoded (a status
    // report rather than a status read) also ends a disc read.
    void OnReadyChanged(BYTE old, bool decoded);
    void OnDiscLoadChanged();
    // Slot n (1-5) back to not read, its record no longer the slot's but
    // kept in the file; 0 names none.
    void ForgetSlotRecord(int slot);
    // As ForgetSlotRecord, the record deleted.
    void DropSlotRecord(int slot);
    void OnDiscReadDone();
    // The read of a disc read done, without its hints.
    void ReadChangedDisc();
    // At the end of a disc change onto another disc: no undo is left.
    void ForgetUndoOfDiscLeft();
    void OnTrackNumberChanged(int oldState, BYTE oldInput);
    void OnInputChanged();
    void OnTrackReport(const BYTE* data);
    void OnTimeReport(const BYTE* data);
    void OnTocReport(const BYTE* data);
    void OnDiscListChanged(BYTE bits);
    void WriteRecordedTrackTitles(int track);
    int ReadToc(int slot);
    int ReadRecordableSeconds(int slot);
    void TakeRecordOptions(BYTE options);
    // The system switched to MD before a play request where deck A switches
    // the inputs; a failed switch does not stop the request.
    void SelectMdFunction();
    bool IsPlayingOrPaused() const;
    int RegistrationState() const;
    int Target() const { return m_address == kAddressA ? 3 : 4; }
    // Edit bookkeeping (md_deck_edit.cpp).
    void RemoveTrackWord(int track);
    void StoreDiscKey();
    void TakeEditReportBits();
    // Hint (t, 26, 1), then the code.
    int EndEdit(int rc);
    void MarkPlayingTrack();
    // The erase tail: status, marks, TOC and the update; the TOC read's result.
    int AfterErase(int slot);
    // The TOC read after a confirmed edit and the update from it; the read's
    // failure leaves the edit pending for the deck's next TOC report.
    int RereadTocAfterEdit(int slot);
    // The update from the TOC read or reported after an edit.
    void FinishEditFromToc();
    // A divide is kept when the disc gained a track, else taken back.
    void FinishDivide();
    // The record's key is the TOC the deck reported last: no edit made at
    // the deck has changed the disc since the record followed it.
    bool RecordFollowsToc(int slot) const;
    // Noted as an edit of the program's own goes out: whether its
    // bookkeeping lands on a record that no longer follows the disc.
    void NoteEditOnRecord(int slot) { m_editBehindDisc = !RecordFollowsToc(slot); }
    // The key the disc will have once the deck has made an edit that changes
    // its track count by `tracks` and its total by `seconds`; false where the
    // deck's TOC does not tell it, or the disc would be left blank.
    bool KeyAfterEdit(int slot, int tracks, long seconds, DiscKey& out) const;
    // Before an edit goes to the deck: the record takes the key the disc will
    // have, so that a start after a kill finds it under the deck's key, not
    // holding what the key counts, and reads it back (the owner's texts kept).
    // The database's code when it cannot: the edit is not asked for then.
    int KeyRecordAhead(int slot, const DiscKey& ahead);
    // The deck refused the edit: the record's key as it stood.
    void TakeRecordKeyBack();
    // The deck has made the edit: where the key it gives the disc is another
    // than the record took ahead, the record takes the deck's before anything
    // else of the edit is written. With `read`, the TOC is read for it first.
    void FollowKeyAhead(int slot, bool read);
    // No record stands under the slot's key: the one an edit cut off left
    // under the key it guessed the deck would give the disc, where the
    // deck's total came out other than guessed (to be read back, as it does
    // not hold the disc), or under the key of an edit the deck never made. It
    // takes the slot's key; -1 where there is none.
    int TakeRecordKeyedAhead(int slot);
    // Of TakeRecordKeyedAhead: the record keyed for an edit the deck never
    // made, which still holds the disc's tracks; -1 where none or several.
    int TakeRecordKeyedForAnEditNotMade(int slot);
    // KeyRecordAhead for an edit of the program's own, where the record
    // follows the disc and the key the edit leaves is known (else nothing is
    // written); the disc's key before the edit is kept for its undo.
    int KeyRecordForEdit(int slot, bool known, int tracks, long seconds);
    // Right after the edit's journaled write: the journal then holds the
    // edit, until the database restarts it for another change (the owner's
    // text set meanwhile, another deck's edit on the same file).
    void NoteEditJournal();
    // Whether the database's Undo still takes back the last edit of ours
    // (or the disc has no record for it to take back).
    bool EditJournalHeld() const;
    // A move and an erase during a registration go to its track lists.
    int MoveRegisteredTrack(int from, int to);
    int RemoveRegisteredTracks(int track, int disc);
    int SlotOfDisc(int disc) const;
    // The track count of the disc's database record; -1 without one.
    int RecordTrackCount(int disc);

    int m_registrationBusy = 0;
    int m_editFlagB = 0;
    int m_editFlagA = 0;
    MdUndoRecord m_undo;
    // The database's journal edition right after the last edit's write.
    std::uint64_t m_editJournal = 0;
    int m_timeDisplayMode = kTimesCapacity;
    std::array<int, kSlotCount> m_recordedExtra{};
    int m_timeReportCount = 0;
    int m_recordingLength = 0;
    int m_editStateEnded = 0;
    int m_deckEditSeen = 0;
    int m_tocRereadPending = 0;
    // The edit waiting for its TOC was made on a record that did not follow
    // the disc (see NoteEditOnRecord): the update reads the disc back.
    bool m_editBehindDisc = false;
    // The length of the track the last move took, which the move's mark
    // leaves out of the journal's image of it.
    WORD m_movedLength = 0;
    // The record KeyRecordAhead keyed ahead of the deck, and its key before.
    int m_recordAhead = -1;
    DiscKey m_keyBeforeAhead;
    // The disc's key before the last edit, which the edit's undo gives back.
    DiscKey m_keyBeforeEdit;
    // The divide point as last read or set stands at the start of its track,
    // where the deck makes no track of it.
    bool m_divideAtStart = false;
    // Points A and B of the A-B erase as last read or set (sound groups from
    // the start of the track; -1 not known).
    std::array<long, 2> m_abPoint{-1, -1};
    std::array<int, 5> m_recordOptionFields{};
    BYTE m_recordLevel = 0;
    int m_fadeIn = 0;
    int m_fadeOut = 0;
    int m_recordMode = 0;
    int m_pendingDisc = 0;
    CRecRegistration* m_registration;  // not owned
    int m_remoteEditMode = 0;
    int m_operationReport = 0;
    int m_synchroSeen = 0;
    int m_modelNotListed = 0;
    int m_timerRecording = 0;
    BYTE m_reportBits = 0;
    MdInfoRecord m_info;
    std::array<MdTocRecord, kSlotCount> m_toc{};
    MdStatus m_status;
    unsigned m_statusSerial = 0;  // counts the decoded statuses
    // A read of the disc under way (its own or a reload's): a report that
    // asks for another one meanwhile has it made once that read is done,
    // never inside it, where the two would take each other's answers.
    int m_discReading = 0;
    int m_discReadWanted = 0;
    int m_discChangePending = 0;
    int m_playModeBit6 = 0;
    // The play-mode byte last sent, until the deck's status reports it: a
    // second setting sent before then builds on the first (-1 none).
    int m_sentPlayMode = -1;
    int m_busyState = 0;
    std::array<int, kSlotCount> m_recordable{};
    std::array<int, kSlotCount> m_registered{};
    std::array<unsigned, kSlotCount> m_discSerial{};
    // The slot whose record was read back from the deck since the load of
    // the current disc began; 0 none.
    int m_readBackLoad = 0;
    // The first track of a read-back owed to the slot's disc; 0 none.
    std::array<int, kSlotCount> m_readBackOwed{};
    void DiscLeft(int slot);
    // The slot's editability and track count told to the windows, or its
    // row of the disc list where it is not the current disc.
    void ShowSlotState(int slot);
    int m_titleProgress = 0;
    // The input nibble the deck last reported; -1 until its status is read,
    // so that a selection before then is sent.
    int m_input = -1;
    int m_discNameWarn = 0;
};
