// The running half of the dubbing controller: the run started from the
// registered lists (CD synchro or a PC source), the reports of the source
// and of MD deck A while a registration or a recording after the last track
// exists, the titles written onto the new tracks, and the end of the run.
#include <string>

#include "link/device_cmd.h"
#include "link/event_store.h"
#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "model/update_sink.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/core/wait_cursor.h"

namespace {

// Settling pauses after the stop, function and play-mode requests.
constexpr int kSettleMs = 200;
// The status polls of the record pause and of the digital input.
constexpr int kPollMs = 1000;
constexpr int kMorePolls = 11;
// In PC mode the deck's TOC report after its stop moves the run on. It is
// waited for as long as the deck's record pause is.
constexpr int kTocAfterStopMs = kPollMs * (kMorePolls + 1);
// Before the titles of a new track are written; longer for the first.
constexpr int kTitleSettleMs = 200;
constexpr int kFirstTitleMs = 1000;

constexpr int kTargetSystem = CUpdateHint::kSystem;
constexpr int kTargetCd = CUpdateHint::kCdChanger;

// Input byte p10 of the deck's status.
constexpr BYTE kInputUnlocked = 0x10;
constexpr BYTE kInputDigitalSource = 0x20;

}  // namespace

int CRecRegistration::LoadedDisc() const {
    return m_target != nullptr ? m_target->GetMdStatus().disc : 0;
}

int CRecRegistration::CurrentFunctionIndex() const {
    int function = CSystemUnit::kNone;
    if (m_systemUnit != nullptr) {
        m_systemUnit->GetCurrentFunction(function);
    }
    return function;
}

bool CRecRegistration::OneSlotWholeDisc() {
    const CRegTrackList* list = List(LoadedDisc());
    return m_cd != nullptr && m_cd->GetSlotCount() == 1 && list != nullptr && list->IsWholeDisc();
}

void CRecRegistration::StopSource() {
    StopSourceOf(GetSourceComponent(), m_mode);
}

void CRecRegistration::StopSourceOf(CComponent* source, int mode) {
    if (source == nullptr) {
        return;
    }
    const BYTE state = source->GetPlayState();
    // Marked as our own, so that its stopped report does not end the run.
    if (state == CComponent::kStatePlaying || state == CComponent::kStatePaused ||
        (mode == kModeCdSynchro && state != CComponent::kStateStopped)) {
        m_sourceStopPending = 1;
        source->Stop();
    }
}

void CRecRegistration::UndoRun() {
    const RunUndo undo = m_undo;
    m_undo = RunUndo{};
    {
        PutBackScope putBack(*this);
        StopSourceOf(undo.source, undo.mode);
        if (undo.cancelProgram) {
            m_cd->ControlDubbing(m_unitNumber, 0);
        }
        DeckUndo deck;
        deck.readBackFrom = undo.readBackFrom;
        deck.slot = undo.slot;
        deck.discSerial = undo.discSerial;
        UndoDeck(deck);
        if (undo.playMode) {
            RestoreCdPlayMode();
        }
        if (undo.mode == kModePc && undo.source != nullptr) {
            undo.source->LeaveDubbing();
        }
        if (undo.mode == kModeCdSynchro && m_cd != nullptr) {
            m_cd->SetDubbingActive(0);
        }
        // The stop reports come to an idle registration, which ignores them.
        m_sourceStopPending = 0;
    }
}

void CRecRegistration::UndoDeck(const DeckUndo& undo) {
    m_target->Stop();
    // The stop reports were held back while the requests waited; they still
    // show the run's play mode, so they are taken under the dubbing flag
    // before the saved mode goes back.
    CComponent::PumpMessagesFor(kSettleMs);
    // The stop has no answer: the status tells whether the deck heard it.
    BYTE state = 0;
    BYTE input = 0;
    if (m_target->PollStatus(state, input) == CDeviceCmd::kErrNoReply) {
        // The rest would wait for nothing.
        m_deckUndo = undo;
        m_deckUndo.due = true;
        m_deckUndo.readBackDue = false;
        return;
    }
    SwitchRecordOptions(1);
    ReadBack(undo);
}

bool CRecRegistration::IsReadBackDisc(const DeckUndo& undo) const {
    return undo.slot != 0 && LoadedDisc() == undo.slot &&
           m_target->GetDiscSerial(undo.slot) == undo.discSerial;
}

void CRecRegistration::ReadBack(DeckUndo undo) {
    m_deckUndo.due = false;
    m_deckUndo.readBackDue = false;
    // What the run recorded is on the disc: the lists show it as at a
    // run's own end, and the next registration counts from it. Another
    // disc has nothing of the run's, and its own read counts its tracks.
    if (!IsReadBackDisc(undo)) {
        // A changer's disc still in its slot while another is loaded: it is
        // read back once it is loaded again, not taken as it was before.
        if (undo.slot != 0 && m_target->GetDiscSerial(undo.slot) == undo.discSerial) {
            m_target->OweReadBack(undo.slot, undo.readBackFrom);
        }
        return;
    }
    // A try after a refusal makes the read-back the disc is owed.
    const int rc =
        undo.tries == 0 ? m_target->ReadBackRecorded(undo.readBackFrom) : m_target->ReadOwedBack();
    if (rc == 0) {
        return;
    }
    // One that fails is done again later, not dropped: the track count
    // would stay short of the disc's. From the first refusal the lists are
    // known to be stale, so the disc is shown as not read, and no
    // registration counts from its tracks as they were before the run
    // until it is read. A deck that keeps refusing is given up on, once.
    if (undo.tries == 0) {
        m_target->OweReadBack(undo.slot, undo.readBackFrom);
    }
    if (++undo.tries >= kReadBackTries) {
        m_readBackGivenUp = true;
        SendHint(kTargetSystem, hint::kError, kErrDiscInfo);
        return;
    }
    m_deckUndo = undo;
    m_deckUndo.due = false;
    m_deckUndo.readBackDue = true;
}

void CRecRegistration::UndoSilentDeck() {
    if ((!m_deckUndo.due && !m_deckUndo.readBackDue) || m_puttingBack ||
        m_state > kStateRegistered) {
        return;
    }
    const DeckUndo undo = m_deckUndo;
    m_deckUndo = DeckUndo{};
    StepScope step(*this);
    PutBackScope putBack(*this);
    if (undo.due) {
        UndoDeck(undo);
    } else {
        ReadBack(undo);
    }
}

int CRecRegistration::AwaitPutBack() {
    const bool pending = IsPutBackPending();
    m_readBackGivenUp = false;
    UndoSilentDeck();
    if (IsPutBackPending()) {
        return kErrReadingToc;
    }
    // A disc whose read-back was given up is tried once more; while it
    // fails the disc stays not read, which the checks refuse.
    if (!pending && m_target != nullptr) {
        m_target->ReadOwedBack();
    }
    return 0;
}

void CRecRegistration::RestoreCdPlayMode() {
    m_playModeSaved = 0;
    const int bits = m_savedModeBits;
    if (m_systemUnit == nullptr || m_systemUnit->GetConfiguration() != CSystemUnit::kConfigSystem ||
        CurrentFunctionIndex() == 0) {
        m_cd->SendPlayModeByte(m_savedRepeatBit * 32 | bits);
    }
    m_cd->SetRepeatModeField(bits);
    SendHint(kTargetCd, hint::kRepeatMode, bits);
}

void CRecRegistration::EndRun(int code) {
    if (m_state != 0) {  // a stop report may have ended it meanwhile
        EndRegistration();
    }
    if (code != 0) {
        SendHint(kTargetSystem, hint::kError, code);
    }
}

// ---- Starting --------------------------------------------------------------------

int CRecRegistration::SelectInputAndStart(int function, BOOL start) {
    if (m_target == nullptr) {
        return 0;
    }
    const int code = m_systemUnit != nullptr ? m_systemUnit->GetInputCode(function) : function;
    int input = function;
    switch (code) {
        case 0:
        case 9:
            input = 0;
            break;
        case 10:
            input = 1;
            break;
        case 11:
            input = 2;
            break;
        case 12:
            input = 8;
            break;
        case 13:
            input = 9;
            break;
        default:
            break;
    }
    if (m_target->GetInputNibble() != input) {
        if (!m_target->CanSelectInput()) {
            return kErrInputMismatch;
        }
        m_target->SelectInput(input);
    }
    if (start) {
        StartDubbing();
        return 0;
    }
    m_target->Record();
    return m_target->GetTocBit1(0) != 0 ? kErrCapacity : 0;
}

int CRecRegistration::StartDubbing() {
    if (m_target == nullptr) {
        return 0;
    }
    // The put-back of an earlier run's early end comes first: its requests
    // would change the deck under this run (a deck left recording is
    // stopped, its options put back, its disc read back).
    if (AwaitPutBack() != 0) {
        SendHint(kTargetSystem, hint::kError, kErrReadingToc);
        return 0;
    }
    StepScope step(*this);
    switch (m_sourceKind) {
        case CDevice::kKindCdChanger:
            StartCdDubbing();
            break;
        case CDevice::kKindPcCdDrive:
        case CDevice::kKindAudioFileDeck:
            StartPcDubbing();
            break;
        default:
            break;
    }
    return 0;
}

int CRecRegistration::StartCdDubbing() {
    if (m_cd == nullptr) {
        return 0;
    }
    SendHint(kTargetSystem, hint::kDubbingStep, 0);
    ClearRunFlags();
    m_state = 2;
    m_cd->SetDubbingActive(1);
    m_synchroErrorSeen = 0;
    if (m_cd->GetPlayState() != CComponent::kStateStopped) {
        m_sourceStopPending = 1;
        m_cd->Stop();
        CComponent::PumpMessagesFor(kSettleMs);
        if (m_state != 2) {
            return 0;
        }
    }
    m_cdSlotCount = m_cd->GetSlotCount();
    m_cd->ControlDubbing(m_unitNumber, 0);
    if (m_systemUnit != nullptr && CurrentFunctionIndex() != 0) {
        m_systemUnit->SelectFunction(0);
        clk::Sleep(kSettleMs);
    }
    if (m_target->GetPlayState() == CComponent::kStateStopped && m_target->GetCurrentTrack() != 0) {
        m_target->Stop();
        clk::Sleep(kSettleMs);
    }
    if (!OneSlotWholeDisc()) {
        m_savedRepeatBit = m_cd->GetPlayModeBit5();
        m_savedModeBits = m_cd->GetPlayModeBits02();
        m_playModeSaved = 1;
        m_cd->SendPlayModeByte(0x10);
        clk::Sleep(kSettleMs);
        if (m_savedModeBits != 0) {
            m_cd->SetRepeatModeField(0);
            SendHint(kTargetCd, hint::kRepeatMode, 0);
        }
    }
    if (m_state != 2) {
        return 0;
    }
    const int slot = FindNextSlot(0);
    if (slot == LoadedDisc()) {
        SendCdProgram(0);
    } else if (slot > 0) {
        m_target->PlayTrack(slot, 0);  // the new disc's status goes on with the run
    }
    return 0;
}

void CRecRegistration::SendCdProgram(int nextFlag) {
    // The list of the disc the deck has loaded: the first one at the start,
    // the one the deck moved to afterwards.
    const int slot = nextFlag != 0 ? LoadedDisc() : FindNextSlot(0);
    CRegTrackList* list = List(slot);
    if (list == nullptr) {
        return;
    }
    if (!OneSlotWholeDisc()) {
        int skipDisc = -1;
        int skips = 0;
        const int entries = list->GetEntryCount();
        for (int i = 0; i < entries; ++i) {
            const int disc = list->GetWordAtCursor(0);
            const WORD word = list->GetWordAtCursor(1);
            list->AdvanceCursor();
            if (disc == skipDisc && skips > 0) {
                --skips;
                continue;
            }
            int track = word;
            if ((word & 0xFF) == 0xAC) {  // a whole disc in one step
                track = 0;
                skipDisc = disc;
                skips = (word >> 8) - 1;
            }
            if (const int rc = m_cd->SendDubbingStep(m_unitNumber, disc, track); rc != 0) {
                ProgramFailed(rc);
                return;
            }
            clk::Sleep(kSettleMs);
            list = List(slot);
            if (m_state != 2 || list == nullptr) {
                return;
            }
        }
    }
    if (const int rc = m_target->ControlSynchro(m_synchroFlag, 1); rc != 0) {
        ProgramFailed(rc);
        return;
    }
    if (m_state == 2) {
        m_target->ControlSynchro(m_synchroFlag, 3);
    }
}

void CRecRegistration::ProgramFailed(int code) {
    // The changer must not keep a half-sent program; the user is told why
    // the registration ended.
    if (m_state == 0) {
        return;
    }
    m_cd->ControlDubbing(m_unitNumber, 0);
    EndRun(code);
}

int CRecRegistration::StartPcDubbing() {
    CComponent* source = GetSourceComponent();
    if (source == nullptr) {
        return 0;
    }
    ClearRunFlags();
    if (source->GetPlayState() != CComponent::kStateStopped) {
        m_sourceStopPending = 1;
        source->Stop();
        CComponent::PumpMessagesFor(kSettleMs);
        if (m_state != kStateRegistered) {
            return 0;  // ended meanwhile
        }
    }
    SendHint(kTargetSystem, hint::kDubbingStep, 0);
    m_state = 2;
    SwitchRecordOptions(0);
    source->EnterDubbing();
    const int slot = FindNextSlot(0);
    if (slot == LoadedDisc()) {
        CueSourceAtCursor();
    } else if (slot > 0) {
        m_target->PlayTrack(slot, 0);
    }
    return 0;
}

void CRecRegistration::CueSourceAtCursor() {
    const int disc = LoadedDisc();
    CRegTrackList* list = List(disc);
    CComponent* source = GetSourceComponent();
    if (list == nullptr || source == nullptr || GetPendingCount(disc) < 1) {
        return;
    }
    const int state = m_state;
    source->PauseAt(list->GetWordAtCursor(0), list->GetWordAtCursor(1));
    // The cue pumps (and may show a message): the run may be over.
    if (m_state == state && m_target->GetPlayState() != CComponent::kStateRecordPause) {
        // A deck that does not stand by sends nothing that moves the run on.
        if (const int rc = m_target->Record(); rc != 0 && m_state == state) {
            EndRun(rc);
        }
    }
}

void CRecRegistration::ContinueDubbing() {
    if (m_mode == kModeCdSynchro) {
        SendCdProgram(1);
    } else {
        CueSourceAtCursor();
    }
}

// ---- Reports -------------------------------------------------------------------

int CRecRegistration::OnDeviceEvent(UINT code, LPARAM key) {
    if (m_target == nullptr) {
        return 0;
    }
    // A deck heard from again gets its put-back. A read-back that failed
    // waits for the next registration: a deck that keeps refusing its TOC
    // would be asked again at each of its reports.
    if (m_deckUndo.due && (static_cast<int>(code >> 8) & ~0x08) == m_target->GetAddress()) {
        UndoSilentDeck();
    }
    if (m_state == 0) {
        return 0;
    }
    StepScope step(*this);
    const int sender = static_cast<int>(code >> 8) & ~0x08;
    if (m_cd != nullptr && sender == m_cd->GetAddress()) {
        return OnCdEvent(code, key);
    }
    if (sender == m_target->GetAddress()) {
        return OnMdEvent(code & 0xFEFF, key);
    }
    if (m_files != nullptr && sender == m_files->GetAddress()) {
        return OnFileDeckEvent(code, key);
    }
    if (m_pcCd != nullptr && sender == m_pcCd->GetAddress()) {
        return OnPcCdEvent(code, key);
    }
    return 0;
}

int CRecRegistration::OnCdEvent(UINT code, LPARAM key) {
    BYTE data[DeviceEvent::kMaxData] = {};
    switch (code & 0xFF) {
        case 0x01:
            if (m_sourceStopPending != 0) {
                m_sourceStopPending = 0;
            } else if (m_state == 2) {
                EndRun(0);
            } else if (m_state == 3) {
                StopDubbingRun();
            } else {
                m_cd->SetTrackMark3(0, 0, 0);
            }
            return 0;
        case 0x03:  // the tray opened
            if (m_mode == kModeCdSynchro) {
                if (m_state > 1) {
                    StopDubbingRun();
                } else {
                    EndRun(kErrTrayOpened);
                }
            }
            return 0;
        case 0x52:
            m_sourceStopPending = 0;
            return 0;
        case 0x70:
            if (m_cd->FetchEventData(key, data) >= CdStatus::kSize) {
                m_cd->DecodeStatus(data);
            }
            return 1;
        case 0xCD:
            if (m_cd->FetchEventData(key, data) >= 6 && m_synchroErrorSeen == 0 && data[5] != 0) {
                // The first fault of a run only; the deck's unfinished last
                // track goes with it.
                m_synchroErrorSeen = 1;
                m_sourceStopPending = 1;
                const int last = m_target->GetToc(0).last;
                if (last > 0 && m_target->GetCurrentTrack() == last) {
                    m_target->DropTrackEntry(last);
                }
                SendHint(kTargetSystem, hint::kError,
                         data[4] == 0x10 ? kErrSynchroSpeed : kErrSynchroRecording);
            }
            return 0;
        default:
            return 0;
    }
}

int CRecRegistration::OnMdEvent(UINT code, LPARAM key) {
    BYTE data[DeviceEvent::kMaxData] = {};
    switch (code & 0xFF) {
        case 0x01:
            OnDeckStopped();
            return 0;
        case 0x07:
            return OnDeckRecord();
        case 0x50:
            if (m_target->FetchEventData(key, data) >= 3) {
                OnMdTrackChange(data);
            }
            return 1;
        case 0x70:
            if (m_target->FetchEventData(key, data) >= MdStatus::kSize) {
                OnMdStatus(data);
            }
            return 1;
        case 0x71:
            if (m_target->FetchEventData(key, data) >= MdTocRecord::kSize) {
                OnMdTocRecord(data);
            }
            return 1;
        case 0xD1:
            OnSynchroState(key);
            return 1;
        default:
            return 0;
    }
}

int CRecRegistration::OnPcCdEvent(UINT code, LPARAM /*key*/) {
    switch (code & 0xFF) {
        case 0x01:
            // The report of the controller's own stop clears its flag in any
            // state: one left set would swallow the user's stop later.
            if (m_sourceStopPending != 0) {
                m_sourceStopPending = 0;
            } else if (m_state >= 3) {
                EndRun(0);
            }
            break;
        case 0x03:
            if (m_sourceKind == CDevice::kKindPcCdDrive) {
                EndRun(0);
            }
            break;
        case 0x09:
            OnPcTrackEnd();
            break;
        default:
            break;
    }
    return 0;
}

int CRecRegistration::OnFileDeckEvent(UINT code, LPARAM /*key*/) {
    switch (code & 0xFF) {
        case 0x01:
            if (m_sourceStopPending != 0) {
                m_sourceStopPending = 0;
            } else if (m_state >= 2) {
                EndRun(0);
            }
            break;
        case 0x09:
            OnFileTrackEnd();
            break;
        default:
            break;
    }
    return 0;
}

void CRecRegistration::OnFileTrackEnd() {
    // As the PC CD-ROM drive's track end, and the file's recording mark goes.
    if (m_state == 3) {
        m_target->SetTrackMark2(m_target->GetCurrentTrack(), 0, 0);
        OnPcTrackEnd();
    }
}

void CRecRegistration::OnPcTrackEnd() {
    if (m_state != 3) {
        return;
    }
    const int disc = LoadedDisc();
    const int track = m_target->GetCurrentTrack();
    m_target->SetPlayTime(0);
    m_target->SetRecordedExtraSeconds(
        disc, m_target->GetRecordedExtraSeconds(disc) + GetTrackTime(disc, track));
    if (disc >= 1 && disc <= kSlots) {
        --m_pendingCounts[static_cast<std::size_t>(disc - 1)];
    }
    m_state = 4;  // before the request: the deck's answer may come meanwhile
    // Only the deck's TOC moves the run on from here, and the pause is sent
    // without an answer: a deck that does not take it, or answers no more,
    // would leave the run waiting for good.
    int rc = m_target->Pause();
    if (rc == 0 && m_state == 4) {
        BYTE state = 0;
        BYTE input = 0;
        rc = m_target->PollStatus(state, input);
    }
    if (rc != 0 && m_state == 4) {
        EndRun(rc);
    }
}

void CRecRegistration::OnDeckStopped() {
    m_tocAfterStop = false;
    if (m_deckStopPending != 0) {
        m_deckStopPending = 0;
        return;
    }
    switch (m_state) {
        case -2:
            --m_afterLastCount;
            m_target->RenewDiscKey(0);
            EndRecordAfterLast();
            break;
        case -1:
            if ((m_target->GetMdStatus().input & 0x30) != 0) {
                m_target->RenewDiscKey(0);
                EndRecordAfterLast();
            }
            break;
        case 1:
            EndRegistration();
            break;
        case 2:
        case 3:
            StopDubbingRun();
            AwaitTocAfterStop();
            break;
        case 4:
            if (GetPendingCount(LoadedDisc()) < 1) {
                StopSource();
                m_target->Stop();
                StopDubbingRun();
            }
            AwaitTocAfterStop();
            break;
        default:
            break;
    }
}

void CRecRegistration::AwaitTocAfterStop() {
    // In PC mode only the deck's TOC report moves a run on after the deck
    // stopped: it ends the run, or between tracks cues the next one. One
    // that is lost would leave the run waiting for good, the disc's tracks
    // short of what the deck recorded. Without it the run ends all the same
    // and the disc is read back, as at an early end.
    const int state = m_state;
    if (m_mode != kModePc || (state != kStateEnding && state != kStateBetweenTracks)) {
        return;
    }
    // Between tracks the report moves the run on once it is handled.
    const auto movedOn = [this, state] {
        return m_state != state || (state == kStateBetweenTracks && m_tocAfterStop);
    };
    msg::GetPump().WaitWhilePumping(movedOn, kTocAfterStopMs);
    if (movedOn() || m_mode != kModePc) {
        return;
    }
    if (state == kStateEnding) {
        FinishDubbing();  // reads the disc back unless the report came first
    } else {
        EndRun(0);
    }
}

int CRecRegistration::WaitDigitalInput(BYTE input) {
    // The deck records only once the digital input has locked.
    BYTE state = 0;
    for (int polls = 0; (input & kInputUnlocked) != 0; ++polls) {
        clk::Sleep(kPollMs);
        if (polls == kMorePolls) {
            return kErrNoDigitalSignal;
        }
        // A deck that stops answering is not waited for to the end.
        if (const int rc = m_target->PollStatus(state, input); rc != 0) {
            return rc;
        }
    }
    return 0;
}

int CRecRegistration::OnDeckRecord() {
    if (m_state != 2) {
        return 0;
    }
    waitcursor::Scope wait;
    BYTE state = 0;
    BYTE input = 0;
    bool paused = false;
    for (int i = 0; i <= kMorePolls && !paused; ++i) {
        if (i > 0) {
            clk::Sleep(kPollMs);
        }
        paused = m_target->PollStatus(state, input) == 0 && state == CComponent::kStateRecordPause;
        if (m_state != 2) {
            return 1;
        }
    }
    if (!paused) {
        // The deck never stood by to record: nothing would move the run on.
        EndRun(CDeviceCmd::kErrNoReply);
        return 1;
    }
    int rc = WaitDigitalInput(input);
    if (m_state != 2) {
        return 1;  // the polls pump: the run ended meanwhile
    }
    if (rc == 0) {
        // Releases the record pause: the recording starts.
        if ((rc = m_target->SendPause()) == 0 || m_state != 2) {
            return 0;
        }
        EndRun(rc);
        return 1;
    }
    EndRun(rc);
    SendHint(kTargetSystem, hint::kDubbingStep, 1);
    return 1;
}

void CRecRegistration::OnMdStatus(const BYTE* p) {
    const int disc = p[0] << 8 | p[1];
    const int track = p[2];
    const BYTE play = p[4];
    const BYTE flags = p[10];
    const BYTE source = p[12];
    const BYTE present = m_target->GetPlayState();
    const int loaded = LoadedDisc();
    const bool optionBit3 = (m_target->GetRecordOptions() & 0x08) != 0;
    bool releaseSource = false;
    if (play != present) {
        switch (play) {
            case CComponent::kStateChangingDiscs:
                if (m_state > 0) {
                    EndRun(0);
                }
                break;
            case CComponent::kStateRecording:
            case 27:
                if (m_state == -2) {
                    m_state = -1;
                    m_recordAfterLastFlags = 0x200;
                } else if (m_state == 2 || m_state == 4) {
                    if (m_state == 2) {
                        SendHint(kTargetSystem, hint::kDubbingStep, 1);
                    } else {
                        SendHint(TargetHint(), hint::kRecordingTrack, track - 1);
                    }
                    if ((flags & 0x30) == 0) {
                        if (m_state == 4) {
                            SendHint(kTargetSystem, hint::kDubbingStep, 1);
                        }
                        m_state = 3;
                    }
                    releaseSource = m_mode == kModePc;
                }
                break;
            case CComponent::kStateRecordPause:
                if (m_state < 0) {
                    if (m_state == -1) {
                        SendHint(kTargetSystem, hint::kEditStep, 0);
                    }
                    m_state = -2;
                    ++m_afterLastCount;
                    m_recordAfterLastFlags = 0x100;
                    SendHint(TargetHint(), hint::kPlayState, CComponent::kStateRecordPause);
                } else if (m_state == 4 && GetPendingCount(loaded) < 1) {
                    StopSource();
                    m_target->Stop();
                }
                break;
            default:
                break;
        }
    } else if (play == CComponent::kStateRecording && track != m_target->GetCurrentTrack() &&
               source != 4 && !(m_state == -1 && m_target->GetCurrentTrack() == 0 && optionBit3)) {
        ++m_afterLastCount;
    }
    if (m_state >= 1 && m_state <= 4 && play == CComponent::kStateRecording &&
        (flags & kInputUnlocked) != 0) {
        EndRun(kErrNoDigitalSignal);
        m_target->DecodeStatus(p);
        return;
    }
    if (m_state >= 5 && play == CComponent::kStateRecording && (flags & kInputDigitalSource) != 0) {
        EndRun(kErrDigitalSource);
        m_target->DecodeStatus(p);
        return;
    }
    bool continueRun = false;
    if (disc != loaded) {
        if (m_state == -1) {
            m_afterLastCount = 1;
            m_firstNewTrack =
                play == CComponent::kStateRecording && source != 4 && optionBit3 ? 0 : 1;
        } else {
            continueRun = true;
        }
    }
    // Decoded before the run goes on: the reports handled during the
    // continuation's waits are newer than this status.
    m_target->DecodeStatus(p);
    // Only a run that moves on to the next disc goes on: a disc changed
    // while the tracks are only registered starts nothing.
    if (continueRun && m_state == 2) {
        ContinueDubbing();
    }
    if (releaseSource && (m_state == 3 || m_state == 4)) {
        // The deck counts the new track from the moment it records: a source
        // released any later would leave that much silence at its start, and
        // every track would be longer on the MD than what it holds.
        if (CComponent* s = GetSourceComponent(); s != nullptr && m_state > 0) {
            s->Pause();  // the cued source plays
        }
    }
}

void CRecRegistration::OnMdTrackChange(const BYTE* data) {
    const int disc = data[0] << 8 | data[1];
    const int track = data[2];
    m_target->SetRegistrationBusy(1);
    if (m_mode == kModeCdSynchro) {
        // The track that was being recorded is booked as recorded.
        m_target->SetPlayTime(0);
        const int recorded = m_target->GetCurrentTrack();
        if (recorded > 0) {
            m_target->SetRecordedExtraSeconds(
                disc, m_target->GetRecordedExtraSeconds(disc) + GetTrackTime(disc, recorded));
        }
    }
    m_target->SetCurrentTrackNumber(track);
    OnRecordingTrack(track);
}

void CRecRegistration::OnRecordingTrack(int track) {
    switch (m_state) {
        case -1:
            m_recordAfterLastFlags = 0x200;
            if (track != m_firstNewTrack) {
                m_target->SetTrackMark2(track - 1, 0, 0);
            }
            SendHint(TargetHint(), hint::kRecordingTrack, m_target->GetCurrentTrack(), track);
            break;
        case -2:
            m_recordAfterLastFlags = 0x100;
            break;
        case 3:
            m_target->SetRecordingLength(GetTrackTime(LoadedDisc(), track));
            m_target->SetTrackMark2(track, 1, 0);
            SendHint(TargetHint(), hint::kRecordingTrack, m_target->GetCurrentTrack(), track);
            break;
        default:
            break;
    }
}

void CRecRegistration::WriteRegisteredTitles(int disc, int track) {
    CRegTrackList* list = List(disc);
    if (list == nullptr) {
        return;
    }
    // The disc's own titles once, on the first new track that reaches them.
    for (int column = 0; column < 2; ++column) {
        std::string title;
        GetText(static_cast<short>(column), title, disc);
        if (!title.empty()) {
            m_target->SetDiscTitle(column == 0 ? CComponent::kTitleB : CComponent::kTitleA, title,
                                   0);
            if (CRegTrackList* l = List(disc)) {
                l->SetTextAt(column, 0, std::string());
            }
        }
    }
    std::string texts[2];
    GetTrackText(0, track, texts[0], disc);
    GetTrackText(1, track, texts[1], disc);
    CComponent::PumpMessagesFor(kTitleSettleMs);
    if (track == 1) {
        waitcursor::Scope wait;
        CComponent::PumpMessagesFor(kFirstTitleMs);
    }
    if (m_synchroErrorSeen != 0 || m_state < 3) {
        return;
    }
    const WORD word = m_target->GetTrackWord(track, 0);
    m_target->InsertTrackAfter(track);
    m_target->SetTrackWord(track, word, 0);
    m_target->SetTrackMark2(track, 1, disc);
    int rc = 0;
    if (!texts[0].empty()) {
        rc = m_target->SetTrackTitleReg(CComponent::kTitleB, track, texts[0], 0);
    }
    if (rc != CDeviceCmd::kErrRefused && !texts[1].empty()) {
        m_target->SetTrackTitleReg(CComponent::kTitleA, track, texts[1], 0);
    }
}

void CRecRegistration::WriteAfterLastTitles(int track) {
    m_target->InsertTrackAfter(track);
    m_target->SetTrackMark2(track, 1, 0);
    for (int column = 0; column < 2; ++column) {
        std::string& title = column == 0 ? m_afterLastTitle[0] : m_afterLastTitle[1];
        if (!title.empty()) {
            const std::string text = title;
            title.clear();
            m_target->SetTrackTitleReg(column == 0 ? CComponent::kTitleB : CComponent::kTitleA,
                                       track, text, 0);
        }
    }
}

void CRecRegistration::OnMdTocRecord(const BYTE* data) {
    const int disc = data[0] << 8 | data[1];
    const int count = data[4];
    m_target->SetRegistrationBusy(0);
    if (m_synchroErrorSeen != 0) {
        return;
    }
    const int storedLast = m_target->GetToc(disc).last;
    if (m_synchroStageSeen != 0 && count < storedLast) {
        m_target->DropTrackEntry(storedLast);
    }
    if (!m_target->StoreTocRecord(data)) {
        return;
    }
    m_tocAfterStop = true;
    if (m_state == 3 && count != m_target->GetDiscKey(disc).bytes[1]) {
        if (count > m_target->GetTrackCount(0)) {
            m_target->InsertTrackAfter(count);
        } else {
            WriteRegisteredTitles(disc, count);
        }
    }
    const BYTE play = m_target->GetPlayState();
    if (m_state == -1 && (play == CComponent::kStateRecording || play == 27)) {
        const bool full = m_target->GetTocBit1(disc) != 0;
        if ((m_target->GetRecordOptions() & 0x0C) == 0x08) {
            if (full) {
                m_target->DropCurrentRecord();
            }
            if (m_firstNewTrack == 0 && m_afterLastCount == 1) {
                m_firstNewTrack = m_target->GetTrackCount(0);
            }
        }
        if (!full && (m_target->GetMdStatus().input & kInputUnlocked) == 0) {
            WriteAfterLastTitles(count);
        }
    }
    if (m_state == 5 && (m_synchroStageSeen == 0 || m_mode == kModePc)) {
        m_target->SetPendingUpdate(1);
        m_target->PostEditUpdate();
        m_target->Stop();
        FinishDubbing();
        return;
    }
    if (m_state == 4 && m_mode == kModePc && GetPendingCount(LoadedDisc()) > 0) {
        if (CRegTrackList* list = List(LoadedDisc())) {
            list->AdvanceCursor();
        }
        // The cue and the polls pump: after each the run may be over, and
        // a deck released then would record on its own.
        CueSourceAtCursor();
        if (m_state != 4) {
            return;
        }
        BYTE state = 0;
        BYTE input = 0;
        int rc = m_target->PollStatus(state, input);
        if (rc == 0 && m_state == 4) {
            rc = WaitDigitalInput(input);
        }
        if (rc == 0 && m_state == 4) {
            rc = m_target->SendPause();  // the deck records the next track
        }
        if (rc != 0 && m_state == 4) {
            // As on the first track: the run ends, not waits in state 4.
            m_target->SetRegistrationBusy(0);
            EndRun(rc);
            SendHint(kTargetSystem, hint::kDubbingStep, 1);
        }
        return;
    }
    if (m_state < 0) {
        SendHint(kTargetSystem, hint::kEditStep, 1);
        if (m_state == -1 && play == CComponent::kStateStopped) {
            m_target->Stop();
            m_target->RenewDiscKey(0);
            EndRecordAfterLast();
        }
    }
}

void CRecRegistration::OnSynchroState(LPARAM value) {
    const int low = static_cast<int>(value & 0xFF);
    const int state = static_cast<int>((value >> 24) & 0x0F);
    if (m_synchroStageSeen != 0 && low == 0) {
        m_synchroStageSeen = 0;
        m_target->RenewDiscKey(0);
        if (m_state != 0) {
            FinishDubbing();
        }
        return;
    }
    if (state == 5) {
        m_synchroStageSeen = 1;
    }
    if (state == 4 && List(1) != nullptr && m_state > 0) {
        m_deckStopPending = 1;
        m_state = 4;
        // A run from a PC source may have no changer to clear a mark on.
        if (m_cd != nullptr) {
            m_cd->SetTrackMark3(0, 0, 0);
            SendHint(kTargetCd, hint::kDiscListChanged, m_cd->GetCurrentTrack());
        }
    }
    if (state == 3) {
        m_synchroErrorSeen = 0;
    }
}

// ---- Ending ----------------------------------------------------------------------

void CRecRegistration::StopDubbingRun() {
    // The state first: the request's wait lets the next reports in.
    m_state = 5;
    if (m_mode == kModeCdSynchro) {
        CancelCdProgram();
        return;
    }
    StopSource();
}

bool CRecRegistration::CancelsCdProgram() {
    return m_cd != nullptr && !OneSlotWholeDisc() &&
           (m_systemUnit == nullptr ||
            m_systemUnit->GetConfiguration() != CSystemUnit::kConfigSystem ||
            CurrentFunctionIndex() == 0);
}

void CRecRegistration::CancelCdProgram() {
    if (CancelsCdProgram()) {
        m_cd->ControlDubbing(m_unitNumber, 0);
    }
}

void CRecRegistration::FinishDubbing() {
    const int disc = LoadedDisc();
    m_target->SetTimeDisplayMode(CMdDeck::kTimesCapacity);
    m_target->SetCurrentTrackNumber(0);
    m_state = 0;
    m_target->ReadRemainingTime(disc);
    if (const CRegTrackList* list = List(disc);
        list != nullptr && (m_synchroErrorSeen != 0 || !m_tocAfterStop)) {
        // The fault took the unfinished track's entry, which the deck may
        // still have recorded; or no TOC came after the deck stopped (a
        // report lost), so the key would be that of the last track's
        // start: the list shows the disc as the deck holds it.
        DeckUndo readBack;
        readBack.readBackFrom = list->GetOffset() + 1;
        readBack.slot = disc;
        readBack.discSerial = m_target->GetDiscSerial(disc);
        ReadBack(readBack);
    } else if (list != nullptr) {
        const int last = m_target->GetDiscKey(disc).bytes[1];
        for (int track = list->GetOffset() + 1; track <= last; ++track) {
            m_target->RefreshTrackLengths(track);
        }
    }
    if (AdvanceToNextSlot()) {
        return;
    }
    const bool keepPlayMode = OneSlotWholeDisc();
    DeleteLists();
    m_target->ClearRunSeconds(true, true);
    SwitchRecordOptions(1);
    m_target->Stop();
    if (m_mode == kModeCdSynchro) {
        if (!keepPlayMode && m_playModeSaved != 0) {
            RestoreCdPlayMode();
        }
        m_playModeSaved = 0;
        m_cd->SetDubbingActive(0);
    } else if (CComponent* source = GetSourceComponent()) {
        source->LeaveDubbing();
    }
    if (m_mode == kModePc) {
        m_target->SetTrackMark3(0, 0, 0);
    }
    m_sourceKind = 0;
    m_mode = 0;
    ClearRunFlags();
    m_target->RereadStatus(1);
    SendHint(kTargetSystem, hint::kRegistrationEnded, 1);
    SendHint(kTargetSystem, hint::kPlayState, CComponent::kStateStopped);
    m_target->SetRegistrationBusy(0);
}

BOOL CRecRegistration::AdvanceToNextSlot() {
    if (m_target->GetSlotCount() <= 1) {
        return FALSE;
    }
    const int slot = FindNextSlot(LoadedDisc());
    if (slot <= 0) {
        return FALSE;
    }
    if (m_mode == kModeCdSynchro) {
        m_cd->ControlDubbing(m_unitNumber, 0);
        clk::Sleep(kSettleMs);
    }
    SendHint(kTargetSystem, hint::kDubbingStep, 0);
    // The state first: the new disc's status may come during the request.
    m_state = 2;
    m_target->PlayTrack(slot, 0);
    return TRUE;
}

void CRecRegistration::EndRecordAfterLast() {
    const int target =
        (m_target->GetMdStatus().input & 0x30) != 0 && m_state == -1 ? TargetHint() : kTargetSystem;
    if (m_state == -2) {
        m_target->ClearRunSeconds(true, true);
    }
    m_state = 0;
    SendHint(target, hint::kEditStep, 1);
    m_target->ReadRemainingTime(0);
    for (int i = 0; i < m_afterLastCount; ++i) {
        m_target->RefreshTrackLengths(m_firstNewTrack + i);
    }
    m_target->RereadStatus(1);
    SendHint(target, hint::kRegistrationEnded, 1);
    SendHint(target, hint::kPlayState, CComponent::kStateStopped);
    m_afterLastTitle[0].clear();
    m_afterLastTitle[1].clear();
    m_target->SetRegistrationBusy(0);
}

void CRecRegistration::SwitchRecordOptions(int restore) {
    static constexpr int kBits[] = {0, 1, 3};
    for (int bit : kBits) {
        int& saved = bit == 0   ? m_savedOptionBit0
                     : bit == 1 ? m_savedOptionBit1
                                : m_savedOptionBit3;
        if (restore == 0) {
            if (((m_target->GetRecordOptions() >> bit) & 1) != 0) {
                m_target->SetRecordOption(bit, 0);
                saved = 1;
            }
        } else if (saved != 0) {
            m_target->SetRecordOption(bit, restore);
            saved = 0;
        }
    }
}
