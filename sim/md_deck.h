#pragma once
// An MD deck, A at 0xB0 or B at 0xB1, a single deck or a changer (the
// slot count of its info record), with the discs of its scenario: TOC,
// disc list, titles, track times and recordable time; it plays in
// simulated time with time, track and status reports, and keeps the record
// mode and options, fades, level and play mode as the requests set them.
// Deck A is the hub of a system without a system unit: it knows the model
// name, switches the system off and on, and announces itself with 0xEF
// after a reset.
//
// At the deck itself the user edits the current disc (edit states 48-51,
// then 0xC4 and the new TOC, or 0xC7 for a disc title), a changer loads
// another disc (play state 19, ready byte 1 -> 2 while the disc-load byte
// goes 3 or 4 -> 1 or 2) and REC and STOP record as from the program. While
// a disc change or an edit of its own runs the deck refuses transport
// requests and title writes.
#include <functional>

#include "sim/md_deck_edit.h"
#include "sim/md_deck_range.h"
#include "sim/unit.h"

namespace sim {

class CMdDeck : public CUnit {
public:
    static constexpr std::uint8_t kAddressA = 0xB0;
    static constexpr std::uint8_t kAddressB = 0xB1;
    CMdDeck(CUnitHost& host, std::uint8_t address) : CUnit(host, address) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;
    void Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) override;
    std::uint64_t NextChangeMs() const override;

    // Deck A's EF after delayMs, once per reset or line opening.
    void SendEf(std::uint32_t delayMs, std::vector<Outgoing>& out);
    void ForgetEf() { Deck().efSent = false; }
    // The acknowledgement D8 of a switch-off.
    void AckPowerOff(std::uint32_t delayMs, std::vector<Outgoing>& out);
    // As hub: the report that the system went off (play state 0).
    void ReportOff(std::uint32_t delayMs, std::vector<Outgoing>& out);
    void PowerOn();
    // Deck A in a dubbing run: what the changer's synchro program tells it.
    void OnSynchro(SynchroEvent event, std::vector<Outgoing>& out);

    // At the deck itself (md_deck_panel.cpp); false when the deck does not
    // take it now.
    bool EditOnDeck(const MdEdit& edit, std::vector<Outgoing>& out);
    bool ChangeDisc(int slot, MdAfterChange then, int track, std::vector<Outgoing>& out);
    // The disc in the current slot is taken out and another put in; where
    // that is the one last taken out of slot takenOutOf, it is no longer out.
    bool ExchangeDisc(const MdDisc& disc, std::vector<Outgoing>& out, int takenOutOf = 0);
    // A disc put into an empty slot of a changer (the disc's own slot), and
    // the disc of a slot ejected by the deck's button.
    bool PutInDisc(const MdDisc& disc, std::vector<Outgoing>& out);
    bool EjectButton(int slot, std::vector<Outgoing>& out);
    // Another disc of a changer that the program asked for (0x50): read as a
    // change at the deck is (disc load 3, ready 1, then ready 2 with the new
    // disc and disc load 1, or 2 to record on it), but the deck keeps out of
    // play state 19, which would end a dubbing run that loads its next disc.
    bool LoadRequested(int slot, MdAfterChange then, int track, std::vector<Outgoing>& out);
    // REC: record standby from stop, recording from record standby.
    bool RecordButton(std::vector<Outgoing>& out);
    bool StopButton(std::vector<Outgoing>& out);
    // The deck's level control turned for an input: the deck reports the
    // new level (0xCE) when it is the recording input.
    bool TurnInputLevel(int input, std::int16_t level, std::vector<Outgoing>& out);

private:
    // Play states of the status byte p4.
    static constexpr std::uint8_t kStateStopped = 16;
    static constexpr std::uint8_t kStatePlaying = 17;
    static constexpr std::uint8_t kStatePaused = 18;
    static constexpr std::uint8_t kStateChanging = 19;
    static constexpr std::uint8_t kStateRecording = 21;
    static constexpr std::uint8_t kStateRecordPause = 22;
    static constexpr std::uint8_t kStateEditFirst = 48;  // 48-51: the deck's own edit states

    MdDeckState& Deck();
    bool IsA() const { return Address() == kAddressA; }
    Bytes Status();
    int SlotCount();
    int CurrentDisc();
    const MdDisc* DiscAt(int slot);
    Bytes Toc(int slot);
    Bytes DiscList();
    Bytes Time();
    void Report(std::uint8_t code, const Bytes& data, std::vector<Outgoing>& out);
    void GoToTrack(int track, std::uint8_t state, std::vector<Outgoing>& out);
    // The status report that follows a change a request made, a moment later.
    void ReportStatusSoon();
    // Discs, play and the recording settings.
    bool MediaRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out);
    // A chunk of a title; the chunk whose text ends stores the title.
    void WriteTitle(const Bytes& args, std::vector<Outgoing>& out);
    // The edit requests (md_deck_edit.cpp); false for any other request.
    bool EditRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out);
    // The current disc when it may be edited now: not protected, not recording.
    MdDisc* EditableDisc();
    // A confirmed edit: its undo level, the track the deck stands on now,
    // the title report, the answer, the TOC.
    void EditDone(MdDisc& disc, MdDisc before, int current, const Bytes& answer, std::uint8_t code,
                  std::vector<Outgoing>& out);

    // A point the program moves (0x38): kept inside the track, B not before
    // A, and reported back unless MdDeckState::abPointReports is off.
    void MoveAbPoint(const Bytes& args, std::vector<Outgoing>& out);
    // Once A is fixed the deck plays on from it, reporting its time.
    void PlayOnFromA();

    MdEditState m_edit;

    // The S.F Edits, the divide point and the level reports
    // (md_deck_range.cpp); false for any other request.
    bool RangeRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out);
    void RehearseRange(const Bytes& args, std::vector<Outgoing>& out);
    void ExecuteRange(const Bytes& args, std::vector<Outgoing>& out);
    void MoveDividePoint(const Bytes& args, std::vector<Outgoing>& out);
    void AdvanceRange(std::uint64_t nowMs, std::vector<Outgoing>& out);
    void ReportProgress(std::vector<Outgoing>& out);
    void ReportLevels(std::vector<Outgoing>& out);
    std::uint64_t RangeChangeMs() const;
    MdRangeState m_range;

    // The recording level per input (md_deck_levels.cpp): 0xC4 reads it,
    // 0xCE writes it; false for any other request.
    bool LevelRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out);
    Bytes LevelAnswer(int input);

    // Busy with a disc change or an edit of its own.
    // The disc in the current slot read in (disc load 4, then stopped).
    void ReadInCurrent(std::vector<Outgoing>& out);
    // The disc of a slot out (the program's request, or the deck's button).
    bool Eject(int slot, std::vector<Outgoing>& out);
    // The slot's disc out of the deck, kept as it is in MdDeckState::takenOut.
    void TakeOut(int slot);
    bool Busy() const { return !m_steps.empty(); }
    // Where a changer stands once the disc it loads is in.
    MdAfterChange m_arrival = MdAfterChange::kStop;
    // A step of such a sequence, msFromNow from now.
    void After(std::uint32_t msFromNow, std::function<void(std::vector<Outgoing>&)> step);
    void RunSteps(std::uint64_t nowMs, std::vector<Outgoing>& out);
    // A disc change begins with disc-load byte 3 (or 4: another disc in the
    // current slot); the disc is read (ready byte 1) and, after the change
    // time, ready (2).
    void BeginLoad(std::uint8_t load, std::vector<Outgoing>& out);
    void ArriveAfterChange(MdAfterChange then, int track, std::vector<Outgoing>& out);
    // Recording from a PC source: a new track each MdDeckState::recordTrackS.
    void MarkRecordedTrack(std::vector<Outgoing>& out);

    struct Step {
        std::uint64_t dueMs;
        std::function<void(std::vector<Outgoing>&)> run;
    };
    std::vector<Step> m_steps;  // in due order
    // A load the program asked for, once its disc is read: the deck takes
    // requests before the load ends, and one taken stands at the end.
    bool m_loadEnding = false;
    bool m_loadOverridden = false;

    std::string m_title;  // the title being written, chunk by chunk

    std::uint64_t m_now = 0;
    std::uint64_t m_nextTickMs = kNever;
    std::vector<std::uint64_t> m_statusDueMs;  // due times, oldest first

    std::uint8_t m_savedPlayState = 16;  // the play state while the system is off

    // Recording (md_recording.cpp): a session begins with record standby
    // (0x07) or the synchro standby (0xD1 mode 1); while the deck records,
    // the newest track grows by a second a second and the disc's recordable
    // time shrinks with it.
    bool RecordingRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out);
    void Synchro(const Bytes& args, std::vector<Outgoing>& out);
    void AdvanceRecording(std::uint64_t nowMs, std::vector<Outgoing>& out);
    // The seconds recorded up to nowMs added to the newest track: a pause,
    // an end or the next track that comes with a second due loses none.
    // True when the session must end (the disc filled up or went).
    bool CountRecorded(std::uint64_t nowMs, std::vector<Outgoing>& out);
    std::uint64_t RecordingChangeMs() const;
    // Title writes wait while the deck writes the TOC of a new track; a
    // deck that records or stands by outside a session refuses them.
    bool TitlesWritable() const;
    MdDisc* Recorded();
    void StartTrack(std::vector<Outgoing>& out);
    void PauseTrack(std::vector<Outgoing>& out);
    void EndSession(std::vector<Outgoing>& out);
    void ReportSynchro(std::uint8_t active, std::uint8_t state, std::vector<Outgoing>& out);

    bool m_session = false;
    int m_sessionTracks = 0;  // tracks begun since the record standby
    bool m_synchro = false;
    std::uint64_t m_recordTickMs = kNever;
    std::uint64_t m_titlesFreeMs = 0;
    std::uint64_t m_tocDueMs = kNever;
    std::uint64_t m_readyDueMs = kNever;
    std::uint64_t m_synchroEndDueMs = kNever;
};

}  // namespace sim
