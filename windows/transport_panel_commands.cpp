// The transport panel's commands that open dialogs, register for dubbing
// and keep the music-file albums.
#include <filesystem>

#include <QPointer>

#include "link/device_cmd.h"
#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/disc_database.h"
#include "model/disc_record.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/gui_defs.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wnd.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/list_pane.h"
#include "ui/ui_app.h"
#include "windows/disc_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/disc_track_panel.h"
#include "windows/disc_win.h"
#include "windows/dubbing_win.h"
#include "windows/list_header_pane.h"
#include "windows/program_list_pane.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"

namespace {

// Gives null both when there is no application object and when that object has no document, so
// callers need a single null test.
COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

constexpr int kFunctionTuner = 2;
// How long messages are pumped after a band is selected or a preset recalled, before the tuner's
// state is read.
constexpr int kTunerSettleMs = 500;

// Pairs a panel command code with a dialog id. No row may use the id 0, because RunCommandDialog
// takes 0 to mean that the code has no dialog.
struct DialogRow {
    int code;
    UINT idd;
};
// The dialog of each code; 38 on an MD deck takes the MD play-mode dialog.
constexpr DialogRow kDialogs[] = {
    {9, 951},  {10, 103}, {11, 842}, {12, 105}, {13, 107}, {14, 108}, {15, 114},
    {16, 116}, {25, 950}, {29, 850}, {30, 849}, {32, 908}, {37, 909}, {38, 949},
};
constexpr UINT kEraseDialog = 104;
constexpr UINT kProgressDialog = 117;
constexpr UINT kMdPlayModeDialog = 950;
// Follows the file's name.
constexpr char kUnsupportedFormat[] = "はｻﾎﾟｰﾄされていないﾌｫｰﾏｯﾄです。\n登録できませんでした。";

// The component that gave the result turns it into text, so the pair must belong together. Without
// a component nothing is shown.
void ShowComponentError(CComponent* component, int result) {
    if (component == nullptr) {
        return;
    }
    std::string text;
    component->GetErrorText(result, text);
    CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Returns -1 when there is no application object. Callers compare the answer with IDOK, so this
// counts as a dialog that was not confirmed.
int CTransportPanel::RunPanelDialogFor(UINT idd, PanelDialogArgs& args) {
    CUiApp* app = GetUiApp();
    if (app == nullptr) {
        return -1;
    }
    return app->RunPanelDialog(idd, args);
}

// Works in three stages: the code picks the dialog, the view mode or deck kind picks the target
// code and database, and the selection picks the record. Code 11 on an MD deck, for example, opens
// dialog 842 with target 3 and kDbMdA, provided the slot has been read. What follows IDOK depends
// on the code again.
void CTransportPanel::RunCommandDialog(int code) {
    UINT idd = 0;
    for (const DialogRow& row : kDialogs) {
        if (row.code == code) {
            idd = row.idd;
        }
    }
    if (idd == 0) {
        return;
    }
    if (code == 38 && m_kind == kKindMd) {
        idd = kMdPlayModeDialog;
    }
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    // Codes 9 to 16 reset the lists of the disc window before anything is looked up. An owner of
    // another type is left alone.
    if (code >= 9 && code <= 16 && view != nullptr) {
        view->ResetLists();
    }
    COrvalisDoc* doc = Document();
    int target = 0;
    int db = -1;
    // In view mode 2, the Disc Library, the panel's own deck kind does not matter: the database
    // and the record come from the source panel's selection.
    const bool library = GetViewMode() == 2;
    if (library) {
        target = 20;
    } else {
        switch (m_kind) {
            case kKindCd:
                target = 1;
                db = COrvalisDoc::kDbCd;
                break;
            case kKindMd:
                target = 3;
                db = COrvalisDoc::kDbMdA;
                break;
            case kKindPcCd:
                target = 1;
                db = COrvalisDoc::kDbPcCd;
                break;
            case kKindFiles:
                target = 11;
                db = COrvalisDoc::kDbFiles;
                break;
            default:
                return;
        }
    }
    // Comes before the record is chosen and read below, so that no edit is still open in a list
    // while the dialog works on its data.
    EndListEdits();
    int record = -1;
    int isDisc = 1;
    if (library) {
        CSourcePanel* source = SideSourcePanel();
        const int medium = source != nullptr ? source->GetMediaListSelection() : -1;
        CItemPane* list = source != nullptr ? source->GetShownList() : nullptr;
        // Media list rows 1, 2 and 5 have a database. With any other selection db stays -1, the
        // database pointer stays null, and code 37 returns without opening its dialog.
        db = medium == 1   ? COrvalisDoc::kDbCd
             : medium == 2 ? COrvalisDoc::kDbMdA
             : medium == 5 ? COrvalisDoc::kDbPcCd
                           : -1;
        record = list != nullptr ? list->GetCurrentRecord() : -1;
    } else if (m_kind == kKindFiles) {
        auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
        TrackSelection selection;
        // Only the first selected track is described, and isDisc becomes 0 to mark the record as a
        // track's. With nothing selected, the disc number itself serves as the record index and
        // isDisc stays 1.
        if (files != nullptr && files->GetSelectedTracks(selection, m_disc) > 0) {
            record = files->GetNthTrackRecord(selection.tracks[0], m_disc);
            isDisc = 0;
        } else {
            record = m_disc;
        }
    } else if (code != 25 && code != 38) {
        // A slot whose disc is not read has nothing to edit or describe.
        if (m_component == nullptr || m_component->GetSlotState(m_disc) != CComponent::kSlotRead) {
            return;
        }
        record = m_component->GetDiscDbIndex(m_disc);
    }

    PanelDialogArgs args;
    args.deckCode = target;
    args.kind = m_kind;
    args.dubbing = m_flags & kDubbingWindow;
    args.disable = m_owner;
    DiscRecord disc;
    CDiscDatabase* database = doc != nullptr && db >= 0 ? doc->GetDiscDatabase(db) : nullptr;
    // Only code 37 hands over a record. The dialog gets a pointer to the local disc, which
    // outlives the call, and the same object is written back after IDOK. A record that cannot be
    // read stops the command here, so a blank one is never written over it.
    if (code == 37) {
        if (database == nullptr || record < 0 || database->ReadRecord(record, disc) != 0) {
            return;
        }
        args.record = &disc;
        args.isDisc = isDisc;
    }
    // The weak pointer expires together with the panel, which may be destroyed while the dialog
    // runs. Members may be touched afterwards only if it has not expired.
    std::weak_ptr<int> alive = m_alive;
    const int result = RunPanelDialogFor(idd, args);
    if (alive.expired() || result != IDOK) {
        return;
    }
    if (code >= 10 && code <= 13) {
        if (m_kind == kKindMd && !IsTargetSide()) {
            UpdateButtonStates();
        }
    } else if (code >= 14 && code <= 16) {
        // Confirming codes 14 to 16 leads to a second dialog with default arguments. No member is
        // used after it, so its end needs no further test of alive.
        PanelDialogArgs progress;
        RunPanelDialogFor(kProgressDialog, progress);
    } else if (code == 37) {
        // Looked up again instead of reusing the pointer from before the dialog, during which the
        // document's databases may have changed.
        database = doc != nullptr && db >= 0 ? doc->GetDiscDatabase(db) : nullptr;
        if (database != nullptr) {
            database->WriteRecord(record, disc);
        }
        // The hint goes out after the write, so that views which read the record again find the
        // new texts. Its receivers may also bring the panel down, hence the test that follows.
        SendHint(106, 0, 20);
        if (alive.expired()) {
            return;
        }
        // The Disc Library's header shows the texts just written.
        if (GetViewMode() == 2) {
            if (auto* library = dynamic_cast<CDiscTrackPanel*>(SideDisplayPanel())) {
                if (CListHeaderPane* header = library->GetDiscHeader()) {
                    header->RefreshTexts();
                    header->Redraw();
                }
            }
        }
    }
}

// Can run in two passes. Called with null items on a file deck, it passes the work to the disc or
// program list shown. That list then calls back with its records in items, and this second pass
// opens the dialog. Target codes are those of RunCommandDialog, and kinds other than MD and files
// return unless the library is shown.
void CTransportPanel::OpenEraseDialog(const int* items) {
    int target = 0;
    if (GetViewMode() == 2) {
        target = 20;
    } else if (m_kind == kKindMd) {
        target = 3;
    } else if (m_kind == kKindFiles) {
        target = 11;
    } else {
        return;
    }
    EndListEdits();
    // The test for null items is what ends the round trip: a call that brings records must not be
    // sent back to the list it came from.
    if (m_kind == kKindFiles && GetViewMode() != 2 && items == nullptr) {
        CDiscPanel* display = SideDisplayPanel();
        // The disc and program lists erase their own selection, with their
        // checks, and come back here with its records.
        if (display != nullptr && display->GetListMode() == CDiscPanel::kDiscList) {
            std::weak_ptr<int> alive = m_alive;
            if (CDiscListPane* discs = display->GetDiscList()) {
                discs->EraseSelected(kCodeUnregister);
            }
            // The list may run a whole erase dialog inside EraseSelected, so the button is
            // released only afterwards and only if the panel still exists.
            if (!alive.expired()) {
                SetButtonPressed(kCodeUnregister, FALSE);
            }
            return;
        }
        if (display != nullptr && display->GetListMode() == CDiscPanel::kProgramList) {
            std::weak_ptr<int> alive = m_alive;
            if (CProgramListPane* entries = display->GetProgramList()) {
                entries->EraseSelected(kCodeUnregister);
            }
            if (!alive.expired()) {
                SetButtonPressed(kCodeUnregister, FALSE);
            }
            return;
        }
    }
    PanelDialogArgs args;
    args.deckCode = target;
    args.items = items;
    args.editMode = (m_flags & kSingleWindow) != 0 ? 1 : 0;
    args.disable = m_owner;
    std::weak_ptr<int> alive = m_alive;
    const int answer = RunPanelDialogFor(kEraseDialog, args);
    if (alive.expired()) {
        return;
    }
    // The deck rewrites its table of contents after an erase: the dubbing
    // window takes no clicks meanwhile.
    if (CDubbingWin* dubbing = TargetView(); dubbing != nullptr && answer == IDOK) {
        dubbing->BeginErasePause();
    }
    // Outside the library only MD and file decks get this far, so the other branch is the file
    // deck, whose command sits on the Unregister button.
    if (GetViewMode() == 2 || m_kind == kKindMd) {
        SetButtonPressed(kCodeErase, FALSE);
    } else {
        SetButtonPressed(kCodeUnregister, FALSE);
    }
    if (m_kind == kKindFiles) {
        SendHint(105, 1, 20, 255);
    }
}

// ---------------------------------------------------------------------------
// Dubbing registration on the target side.

void CTransportPanel::AddToRegistration() {
    // Takes one of two paths. A tuner source has its current preset remembered, to be recalled
    // when recording starts; a disc or file source has its selected tracks handed to the
    // registration object.
    COrvalisDoc* doc = Document();
    CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    const int sourceKind = GetDubbingSourceKind();
    if (sourceKind == kKindTuner) {
        CTunerUnit* tuner = doc != nullptr ? doc->GetTuner() : nullptr;
        // A preset number of 255 is treated as no preset: there is nothing to remember.
        if (tuner == nullptr || tuner->GetPresetNumber() == 255) {
            return;
        }
        // When the tuner is not the current function, its band is selected first and messages are
        // pumped for 500 ms, so that the preset is read after the switch and not before it.
        if (CurrentFunction() != kFunctionTuner) {
            tuner->SelectBand(tuner->GetBand());
            CComponent::PumpMessagesFor(kTunerSettleMs);
        }
        int band = 0;
        int preset = 0;
        // The tuner keeps the pair itself, and RestoreTunerPreset reads it back from there. The
        // two locals only satisfy the signature.
        tuner->RememberCurrentPreset(band, preset);
        return;
    }
    CComponent* source = GetComponent(sourceKind);
    if (reg == nullptr || source == nullptr) {
        return;
    }
    // The disc the source side shows, as a drag from its list registers,
    // which need not be the one the source has loaded.
    CDubbingWin* dubbing = TargetView();
    const int sourceDisc =
        dubbing != nullptr ? dubbing->GetCurrentDisc() : source->GetCurrentDisc();
    if (sourceDisc < 0) {
        return;
    }
    TrackSelection selection;
    if (source->GetSelectedTracks(selection, sourceDisc) == 0) {
        return;
    }
    // The check has already shown its own message when it refuses, so returning silently is
    // enough.
    if (IsSelectionUnregistrable(sourceDisc, sourceKind) != 0) {
        return;
    }
    // The registration may first wait for the deck's put-back: it pumps.
    CComponent* target = m_component;
    const int result = reg->Register(source, FALSE, sourceDisc, m_disc);
    // A disc whose read-back was given up meanwhile has been told of once.
    if (result != 0 && !(result == CRecRegistration::kErrDiscNotRead && reg->IsRefusalTold())) {
        ShowComponentError(target, result);
    }
}

// For a tuner source the remembered preset is dropped and the deck stopped. For other sources the
// selected tracks of the MD deck are taken back one by one, according to the registration state.
void CTransportPanel::UndoRegistration() {
    COrvalisDoc* doc = Document();
    const int sourceKind = GetDubbingSourceKind();
    if (sourceKind == kKindTuner) {
        if (CTunerUnit* tuner = doc != nullptr ? doc->GetTuner() : nullptr) {
            tuner->ForgetRememberedPreset();
        }
        if (m_component != nullptr) {
            m_component->Stop();
        }
        return;
    }
    auto* md = dynamic_cast<CMdDeck*>(m_component);
    if (md == nullptr) {
        return;
    }
    TrackSelection selection;
    const int n = md->GetSelectedTracks(selection, m_disc);
    if (n == 0) {
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    // Goes from the last entry to the first, because erasing a track renumbers those behind it.
    // With tracks 2 and 5 selected, erasing 2 first would turn 5 into 4 and the next erase would
    // hit the wrong track.
    for (int i = n - 1; i >= 0; --i) {
        // Read anew on each pass, since the erase before may have changed it. State 1 erases the
        // track, state 6 may stop the recording, and other states leave the track as it is.
        const int g = RegistrationState();
        const int track = selection.tracks[i];
        if (g == 1) {
            const int result = md->EraseTrack(track, m_disc);
            if (alive.expired()) {
                return;
            }
            // These two results end the loop without a message, while other failures are shown
            // before it ends.
            if (result == -8015 || result == -8020) {
                break;
            }
            if (result != 0) {
                ShowComponentError(md, result);
                break;
            }
        } else if (g == 6) {
            // In state 6 only the disc's last track counts, and other selected tracks are passed
            // over. The deck is stopped before the source.
            if (track == md->GetTrackCount(m_disc)) {
                md->Stop();
                CComponent* source = GetComponent(sourceKind);
                if (source != nullptr && IsDiscOrFileKind(sourceKind)) {
                    source->Stop();
                }
                break;
            }
        }
    }
    if (!alive.expired()) {
        SendHint(16, 0);
    }
}

// The state decides what happens. From 6 up, or after the last pause, the deck's pause is operated
// and a paused source goes on. From 1 up, the registered recording starts. Otherwise the deck goes
// to record standby.
void CTransportPanel::StartRecording(int state) {
    COrvalisDoc* doc = Document();
    CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    CDubbingWin* dubbing = TargetView();
    std::weak_ptr<int> alive = m_alive;
    // A QPointer becomes null when its object is destroyed. The owner window and the panel are
    // guarded separately, and both must still exist before members are used again.
    QPointer<Wnd> owner(m_owner);
    const int sourceKind = GetDubbingSourceKind();
    if (state >= 6) {
        if (m_component != nullptr) {
            m_component->Pause();
        }
        ResumeSourceIfPaused();
        return;
    }
    if (dubbing != nullptr) {
        dubbing->SyncCurrentDiscs();
        if (alive.expired() || !owner) {
            return;
        }
    }
    if (state == CRecRegistration::kStateAfterLastPause) {
        if (m_component != nullptr) {
            m_component->Pause();
        }
        ResumeSourceIfPaused();
        return;
    }
    // Reads m_component through the captured panel, so it may be called only after alive has been
    // tested. A panel without a component borrows the MD deck to word the error.
    auto showError = [&](int result) {
        std::string text;
        if (CComponent* deck = m_component != nullptr ? m_component : GetComponent(kKindMd)) {
            deck->GetErrorText(result, text);
        }
        CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
    };
    if (state >= 1) {
        if (m_component != nullptr) {
            m_component->SetTimeMode(0);
        }
        if (CDiscPanel* display = SideDisplayPanel()) {
            display->SetTimeMode(2);
        }
        // Clicks wait for the deck's report that it records, or for the
        // timer to give up.
        if (dubbing != nullptr) {
            dubbing->BeginRecordStart();
        }
        // Without a registration object the result is kErrClosed, which takes the same error path
        // as a refusal by the deck.
        const int result =
            reg != nullptr ? reg->SelectInputAndStart(sourceKind, TRUE) : CDeviceCmd::kErrClosed;
        if (alive.expired() || !owner) {
            return;
        }
        if (result != 0) {
            // Undoes BeginRecordStart, since no report of recording will follow a failed start and
            // clicks would otherwise be held until the timer gives up.
            if (dubbing != nullptr) {
                dubbing->CancelRecordStart();
            }
            showError(result);
        }
        return;
    }
    // Without a registration the deck goes to record standby on the input
    // of the source.
    const int result =
        reg != nullptr ? reg->SelectInputAndStart(sourceKind, FALSE) : CDeviceCmd::kErrClosed;
    // In standby a result of -1 passes without a message. The registered start above shows it like
    // other errors.
    if (!alive.expired() && owner && result != 0 && result != -1) {
        showError(result);
    }
}

// Relies on Pause() acting as a toggle: it is sent only to a source that is already paused, so a
// playing source is not halted. Sources that are neither disc nor file are skipped.
void CTransportPanel::ResumeSourceIfPaused() {
    const int kind = GetDubbingSourceKind();
    CComponent* source = IsDiscOrFileKind(kind) ? GetComponent(kind) : nullptr;
    if (source != nullptr && source->GetPlayState() == CComponent::kStatePaused) {
        source->Pause();
    }
}

// Returns 1 when a selected track may not be registered, after showing the reason, and 0
// otherwise. The first such track ends the search, so one message appears at most. Only PC CD and
// file sources are tested.
int CTransportPanel::IsSelectionUnregistrable(int disc, int kind) {
    if (kind != kKindPcCd && kind != kKindFiles) {
        return 0;
    }
    CComponent* source = GetComponent(kind);
    if (source == nullptr) {
        return 0;
    }
    TrackSelection selection;
    const int n = source->GetSelectedTracks(selection, disc);
    for (int i = 0; i < n; ++i) {
        const int track = selection.tracks[i];
        if (auto* deck = dynamic_cast<CAudioFileDeck*>(source)) {
            // A track whose file is missing cannot be told apart from another.
            if (deck->IsTrackFileMissing(track - 1) != 0) {
                CErrorBox().ShowId(63181, MB_OK | MB_ICONEXCLAMATION);
                return 1;
            }
            // A length of 5 is refused and 6 is accepted.
            if (source->GetTrackLength(disc, track) <= 5) {
                CErrorBox().ShowId(63260, MB_OK | MB_ICONEXCLAMATION);
                return 1;
            }
        } else if (auto* pc = dynamic_cast<CPcCdDrive*>(source)) {
            if (pc->GetTrackFlag(track) != 0) {
                CErrorBox().ShowId(63182, MB_OK | MB_ICONEXCLAMATION);
                return 1;
            }
        }
    }
    return 0;
}

// Returns 0 when the tuner stands on the remembered preset, and also when there is no tuner.
// Otherwise the result is an error code that the tuner can put into words.
int CTransportPanel::RestoreTunerPreset() {
    COrvalisDoc* doc = Document();
    CTunerUnit* tuner = doc != nullptr ? doc->GetTuner() : nullptr;
    if (tuner == nullptr) {
        return 0;
    }
    const int band = tuner->GetRememberedBand();
    const int preset = tuner->GetRememberedPreset();
    // Being there already saves the recall and its half-second wait.
    if (band == tuner->GetBand() && preset == tuner->GetPresetNumber()) {
        return 0;
    }
    if (CurrentFunction() != kFunctionTuner) {
        tuner->SelectBand(band);
    }
    const int result = tuner->SendCommand51(band, preset);
    if (result != 0) {
        return result;
    }
    CComponent::PumpMessagesFor(kTunerSettleMs);
    // The recall awaits no answer, and the tuner's own report of it may
    // come after the pause: its status, asked for now, tells where it
    // stands. One that refused the recall still stands where it was.
    if (const int rc = tuner->RefreshStatus(); rc != 0) {
        return rc;
    }
    TunerStatus now;
    tuner->GetStatus(&now);
    // Band and number must both match, since the same preset number can exist on another band.
    if (now.presetBand != band || now.presetNumber != preset) {
        return CDeviceCmd::kErrRefused;
    }
    return 0;
}

// Tells the caller whether to go on: true when nothing was remembered or the recall succeeded,
// false when it failed or the panel went away meanwhile.
bool CTransportPanel::TakeRememberedPreset() {
    COrvalisDoc* doc = Document();
    CTunerUnit* tuner = doc != nullptr ? doc->GetTuner() : nullptr;
    // Presets count from 1: none is remembered while it reads 0.
    if (tuner == nullptr || tuner->GetRememberedPreset() == 0) {
        return true;
    }
    std::weak_ptr<int> alive = m_alive;
    const int result = RestoreTunerPreset();
    // After a failure the preset stays remembered, so the next attempt tries the same recall
    // again.
    if (result != 0) {
        if (!alive.expired()) {
            std::string text;
            tuner->GetErrorText(result, text);
            CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
        }
        return false;
    }
    tuner->ForgetRememberedPreset();
    return !alive.expired();
}

// The preset is recalled first, so that the deck does not start on another station. Only then are
// the discs brought into step and the deck's play state examined.
void CTransportPanel::RecordTuner(int state) {
    std::weak_ptr<int> alive = m_alive;
    QPointer<Wnd> owner(m_owner);
    if (!TakeRememberedPreset() || alive.expired() || !owner) {
        return;
    }
    if (CDubbingWin* dubbing = TargetView()) {
        dubbing->SyncCurrentDiscs();
        if (alive.expired() || !owner) {
            return;
        }
    }
    // A deck waiting in record pause starts recording on its Play; any
    // other deck would play its first track instead, so it is put into
    // record standby on the tuner's input, ready for the next Rec.
    if (m_component != nullptr && m_component->GetPlayState() == CComponent::kStateRecordPause) {
        m_component->Play();
        return;
    }
    // Passing this state on would make StartRecording operate the deck's pause, so nothing is done
    // here.
    if (state != CRecRegistration::kStateAfterLastPause) {
        StartRecording(state);
    }
}

// ---------------------------------------------------------------------------
// Searches and the File Media commands.

void CTransportPanel::OpenDbSearch() {
    if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
        view->OpenDbSearch();
    }
}

// Adds the chosen files to the album one at a time. Trouble with a single file is reported and the
// loop goes on; a full album or a database error ends it. Files added before that stay registered.
void CTransportPanel::OnFileRegistration() {
    gui::FileDialogCall call;
    call.filter = "AudioFiles (*.mp3;*.mid;*.rmi;*.wav;*wma)|*.mp3;*.mid;*.rmi;*.wav;*.wma|";
    call.multiSelect = true;
    const std::vector<std::string> paths = gui::GetOpenFileNames(m_owner, call);
    if (paths.empty()) {
        return;
    }
    auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
    if (files == nullptr) {
        CErrorBox().Show("AudioFile Set Miss!", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    for (const std::string& path : paths) {
        // Tested for each file, since the deck's state can change while the message box of an
        // earlier file is open.
        if (files->GetPlayState() != CComponent::kStateStopped) {
            CErrorBox().ShowId(63177, MB_OK | MB_ICONEXCLAMATION);
        } else {
            const int result = files->AddFileToAlbum(path, m_disc);
            if (result == CAudioFileDeck::kLimitFiles ||
                result == CAudioFileDeck::kLimitAlbumTime) {
                CErrorBox().ShowId(result == CAudioFileDeck::kLimitFiles ? 63174 : 63176,
                                   MB_OK | MB_ICONEXCLAMATION);
                // The break below skips the test at the end of the loop body, so this path needs
                // its own before the deck is used again.
                if (alive.expired()) {
                    return;
                }
                break;
            }
            // This limit concerns the one file, so the files after it are still tried.
            if (result == CAudioFileDeck::kLimitFileTime) {
                CErrorBox().ShowId(63175, MB_OK | MB_ICONEXCLAMATION);
            } else if (result == CAudioFileDeck::kErrNotRegistrable) {
                // The name goes in as text: a "%" in it is no format.
                const std::string name = std::filesystem::path(path).filename().string();
                // The constant is converted to CP932 before it is joined to the name, so that the
                // message text has one encoding.
                const std::string text = name + cp932::FromUtf8(kUnsupportedFormat);
                CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
            } else if (result == CAudioFileDeck::kErrFileUnreadable ||
                       result == CAudioFileDeck::kErrPathTooLong) {
                ShowComponentError(files, result);
            } else if (result != 0) {
                // The database failed: the file may not be registered, and
                // the files after it would fare no better.
                ShowComponentError(files, result);
                if (alive.expired()) {
                    return;
                }
                break;
            }
        }
        if (alive.expired()) {
            return;
        }
    }
    // Posted once for the whole batch, also when a limit or an error cut it short.
    files->PostDeviceMessage(0x3971, 0);
}

// Works on the source side only. The hint goes out first, and the entries are counted and the row
// selected after it, so that the selection is made on the refreshed list.
void CTransportPanel::ShowNewFileMediaEntry() {
    if (IsTargetSide()) {
        return;
    }
    SendHint(105, 1, 20, 255);
    auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
    CItemPane* source = SourceList();
    CDiscPanel* display = SideDisplayPanel();
    CListPane* list = display != nullptr ? display->GetActiveList() : nullptr;
    if (files == nullptr || source == nullptr || list == nullptr) {
        return;
    }
    // Rows count from 1, so the number of entries is also the row of the last one: with 7 entries,
    // row 7 is selected.
    const int n = files->CountAlbumEntries(source->GetCurrentRecord());
    // Closes a title edit before the selection moves away from the row being edited.
    list->EndTitleEdit(TRUE, FALSE);
    list->SetSelection(n, 0);
    if (auto* entries = dynamic_cast<CEntryListPane*>(list)) {
        entries->MakeRowCurrent(n);
    }
}
