// What a click on a transport panel button does: the press, the hold loop
// that repeats PREV and NEXT, the end of a fast search and the release.
#include <QPointer>

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/core/clock.h"
#include "platform/gui/gui_defs.h"
#include "platform/gui/wnd.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/ui_app.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/dubbing_win.h"
#include "windows/transport_panel.h"

namespace {

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

constexpr int kFunctionTuner = 2;

}  // namespace

// False with no component, so a true result also tells the caller that m_component can be used.
bool CTransportPanel::OnCurrentDisc() {
    return m_component != nullptr && m_component->GetCurrentDisc() == m_disc;
}

// Reads m_owner, so it may run only while the panel is alive; callers test the weak pointer first
// and let || skip this call. With an owner that is neither a dubbing target nor a CDiscWin it
// returns false.
bool CTransportPanel::Superseded() {
    if (CDubbingWin* dubbing = TargetView()) {
        return dubbing->GetTargetTransportPanel() != this;
    }
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    return view != nullptr && view->GetTransportPanel() != this;
}

bool CTransportPanel::AlbumHasTracks() {
    return m_component != nullptr && m_component->GetTrackCount(m_disc) > 0;
}

// A negative target, the default, is replaced by the hint target of the panel's own kind. Views
// react during this call and may delete the panel, so a caller must check that it is alive before
// touching members again.
void CTransportPanel::SendHint(int code, int value, int target, int extra) {
    COrvalisDoc* doc = Document();
    if (doc == nullptr) {
        return;
    }
    CUpdateHint hint;
    hint.target = target >= 0 ? target : KindToHintTarget(m_kind);
    hint.code = code;
    hint.value = value;
    hint.extra[0] = extra;
    doc->UpdateAllViews(nullptr, 1, &hint);
}

int CTransportPanel::Ask(UINT stringId) {
    // A box that another one suppressed (-1) is no consent.
    return CErrorBox().ShowId(stringId, MB_OKCANCEL | MB_ICONQUESTION) == IDOK ? IDOK : IDCANCEL;
}

// A target-side panel ends the edit through the dubbing window and returns; otherwise a CDiscWin
// owner resets its lists. Other owners have nothing to end here.
void CTransportPanel::EndListEdits() {
    if (CDubbingWin* dubbing = TargetView()) {
        dubbing->EndTargetListEdit(1);
        return;
    }
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    if (view != nullptr) {
        view->ResetLists();
    }
}

// Runs the whole click in one call: hit test, PressAction(), a message loop until the button comes
// up, the end of a search, then ReleaseAction(). Each stage can dispatch hints that delete or
// replace this panel, so gone() is asked after each one before members are used.
void CTransportPanel::OnLButtonDown(UINT, POINT pt) {
    const bool target = IsTargetSide();
    int code = -1;
    for (int c = 0; c < kButtonCount; ++c) {
        // Codes 19 to 30 count only on the dubbing target side. The loop stops at the first match,
        // so the lowest code wins if two shown buttons overlap.
        if (!(!target && c >= 19 && c <= 30) && IsButtonShown(c) && m_parts[c].HitTest(pt)) {
            code = c;
            break;
        }
    }
    if (code < 0) {
        return;
    }
    // The hold loop, the boxes and the dialogs pump: a hint may rebuild the
    // window's panels or rebind it meanwhile. Then the click ends quietly.
    std::weak_ptr<int> alive = m_alive;
    // QPointer turns null when the window is destroyed, which a plain copy of m_owner would not
    // show.
    QPointer<Wnd> owner(m_owner);
    CComponent* component = m_component;
    // The order matters: the lambda reaches members through this, so the lifetime tests must come
    // before Superseded() and m_component. The last two tests catch a rebind, where the panel
    // survives but it or its kind now has another component than at the press.
    auto gone = [&] {
        if (alive.expired() || !owner) {
            return true;
        }
        return Superseded() || GetComponent(m_kind) != component || m_component != component;
    };

    SetButtonPressed(code, TRUE);
    int direction = 0;
    bool endSearch = false;
    bool stillHere = true;
    // A search this click started still ends at the release when the
    // panel went meanwhile: the unit would otherwise go on searching. Only
    // what the click kept is used here; the panel may be gone.
    const int kind = m_kind;
    // direction and endSearch are captured by reference because PressAction() fills them in later;
    // both are locals of the click and outlive the panel. component and kind are copies, so
    // nothing here goes through this.
    auto endOrphanedSearch = [&direction, &endSearch, component, kind] {
        if (direction == 0) {
            return;
        }
        if (CUiApp* app = GetUiApp()) {
            // The user may still hold the button when the panel goes, so the search runs on until
            // the release.
            while (app->PumpMessageWhileLButtonDown()) {
            }
        }
        // The old pointer is compared with the component now registered for the kind before it is
        // dereferenced, since it may have been replaced while messages were pumped.
        if (component == nullptr || CComponentPane::GetComponent(kind) != component) {
            return;
        }
        if (endSearch) {
            component->EndSearch();
        } else if (auto* pc = dynamic_cast<CPcCdDrive*>(component)) {
            pc->SetSearchDirection(0);
        } else if (auto* files = dynamic_cast<CAudioFileDeck*>(component)) {
            files->SetSearchDirection(0);
        }
    };
    PressAction(code, direction, endSearch, stillHere);
    // stillHere covers what PressAction() noticed itself; gone() also catches a change made by its
    // last call. For a click that started no search, endOrphanedSearch() returns at once.
    if (!stillHere || gone()) {
        endOrphanedSearch();
        return;
    }
    if (CUiApp* app = GetUiApp()) {
        // Timing starts after the press action, which has already made the first step. Holding
        // NEXT for 1.6 s thus gives that step and at most three repeats, just after 500, 1000 and
        // 1500 ms.
        std::uint32_t t = clk::GetTickCount();
        while (app->PumpMessageWhileLButtonDown()) {
            if (gone()) {
                endOrphanedSearch();
                return;
            }
            if (clk::GetTickCount() - t > static_cast<std::uint32_t>(kHoldRepeatMs)) {
                // The conditions of the press are tested anew for each repeat, because the current
                // disc or the album's tracks may have changed while the loop pumped.
                if ((code == 5 || code == 6) && OnCurrentDisc() &&
                    (m_kind != kKindFiles || AlbumHasTracks())) {
                    if (code == 5) {
                        m_component->PrevTrack();
                    } else {
                        m_component->NextTrack();
                    }
                    // No search has to be ended on this path: PREV and NEXT leave direction at 0.
                    if (gone()) {
                        return;
                    }
                }
                // Restarted after the step, so the time a slow track change takes does not count
                // towards the next interval.
                t = clk::GetTickCount();
            }
        }
        if (gone()) {
            endOrphanedSearch();
            return;
        }
    }
    // For the kinds that end a search with EndSearch(). PC CD and file decks have endSearch false
    // and are stopped by ReleaseAction() through SetSearchDirection(0).
    if (endSearch && m_component != nullptr) {
        m_component->EndSearch();
        if (gone()) {
            return;
        }
    }
    ReleaseAction(code, direction);
    if (gone()) {
        return;
    }
    // Codes 26 and 27 form a pair whose look ReleaseAction() has just set with ShowSpeedButton();
    // releasing the clicked one here would overwrite that.
    if (code != 26 && code != 27) {
        SetButtonPressed(code, FALSE);
    }
    UpdateButtonStates();
}

// Does what must happen while the button goes down. Codes without a case here, such as the dialog
// buttons 9 to 16, act in ReleaseAction() instead. direction and endSearch are set by the search
// buttons alone; stillHere turns false when the panel was lost during a box or a call.
void CTransportPanel::PressAction(int code, int& direction, bool& endSearch, bool& stillHere) {
    CComponent* c = m_component;
    COrvalisDoc* doc = Document();
    CTunerUnit* tuner = doc != nullptr ? doc->GetTuner() : nullptr;
    const bool tunerOn = CurrentFunction() == kFunctionTuner && tuner != nullptr;
    const int g = RegistrationState();
    std::weak_ptr<int> alive = m_alive;
    switch (code) {
        case 0: {
            if (c == nullptr) {
                return;
            }
            // Stays IDOK when nothing is asked, as for an MD without undo data or the File Media
            // kind, so the action goes ahead.
            int answer = IDOK;
            if (m_kind == kKindCd || m_kind == kKindPcCd) {
                answer = Ask(61337);
            } else if (m_kind == kKindMd) {
                auto* md = dynamic_cast<CMdDeck*>(c);
                if (md != nullptr && md->HasUndo() != 0) {
                    answer = Ask(63267);
                }
            }
            // The question box pumps messages, so the panel may be deleted or replaced before the
            // answer is used.
            if (alive.expired() || Superseded()) {
                stillHere = false;
                return;
            }
            // A component bound while the box was open is not the one the user was asked about, so
            // the consent does not carry over to it.
            if (answer != IDOK || m_component != c) {
                return;
            }
            EndListEdits();
            // ReloadDisc() takes no disc number, so a unit with several slots is first addressed
            // with this panel's disc.
            if (c->GetSlotCount() > 1) {
                c->PlayTrack(m_disc, 0);
            }
            if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
                view->ReloadList();
            }
            if (alive.expired()) {
                stillHere = false;
                return;
            }
            c->ReloadDisc();
            return;
        }
        case 1:
            if (c == nullptr) {
                return;
            }
            EndListEdits();
            if (tunerOn) {
                tuner->ForgetRememberedPreset();
            }
            c->Eject(m_disc);
            return;
        case 2: {
            // The remembered preset is recalled before playing; if the tuner refuses it, playback
            // does not start.
            if (tunerOn && !TakeRememberedPreset()) {
                return;
            }
            if (alive.expired() || Superseded()) {
                stillHere = false;
                return;
            }
            if (c == nullptr) {
                return;
            }
            if (m_kind == kKindFiles) {
                CItemPane* list = SourceList();
                const int record = list != nullptr ? list->GetCurrentRecord() : -1;
                // A missing list gives record -1, so the first test also keeps list from being
                // dereferenced when null. Playing needs a record in state 2 and an album with
                // tracks.
                if (record < 0 || list->GetItemDbState(record) != 2 || !AlbumHasTracks()) {
                    return;
                }
            }
            if (g > 1) {
                return;
            }
            // Play() names no disc and so fits the current one; another disc is started explicitly
            // at track 1.
            if (OnCurrentDisc()) {
                c->Play();
            } else {
                c->PlayTrack(m_disc, 1);
            }
            return;
        }
        case 3: {
            if (c == nullptr) {
                return;
            }
            if (tunerOn) {
                if (OnCurrentDisc()) {
                    if (!TakeRememberedPreset()) {
                        return;
                    }
                    if (alive.expired() || Superseded()) {
                        stillHere = false;
                        return;
                    }
                    c->Pause();
                }
                return;
            }
            // In these two registration states a selection in the list is ignored: the current
            // disc is paused, and another disc is left alone.
            if (m_kind == kKindMd && (g == -1 || g == -2)) {
                if (OnCurrentDisc()) {
                    c->Pause();
                }
                return;
            }
            if (m_kind == kKindFiles && !AlbumHasTracks()) {
                return;
            }
            TrackSelection selection;
            // With tracks 4 and 7 selected, in that order, the unit pauses at track 4. With no
            // selection the current disc pauses where it is, and another disc is paused at its
            // track 1.
            if (c->GetSelectedTracks(selection, m_disc) == 0) {
                if (OnCurrentDisc()) {
                    c->Pause();
                } else {
                    c->PauseAt(m_disc, 1);
                }
            } else {
                c->PauseAt(m_disc, selection.tracks[0]);
            }
            return;
        }
        case 4:
            if (c == nullptr || !OnCurrentDisc()) {
                return;
            }
            if (tunerOn) {
                tuner->ForgetRememberedPreset();
                if (g == 6 || g == -1 || g == -2) {
                    c->Stop();
                }
            }
            if (!OnCurrentDisc()) {
                return;
            }
            // From state 1 up the stop goes to the registration, which ends it, instead of
            // directly to the unit. Without a registration object the unit is stopped.
            if (g >= 1 && doc != nullptr && doc->GetRecRegistration() != nullptr) {
                doc->GetRecRegistration()->EndRegistration();
            } else {
                c->Stop();
            }
            return;
        case 5:
        case 6:
            if (c == nullptr || (m_kind == kKindFiles && !AlbumHasTracks()) || !OnCurrentDisc()) {
                return;
            }
            if (code == 5) {
                c->PrevTrack();
            } else {
                c->NextTrack();
            }
            return;
        case 7:
        case 8:
            if (c == nullptr || (m_kind == kKindFiles && !AlbumHasTracks()) || !OnCurrentDisc()) {
                return;
            }
            if (code == 7) {
                c->FastReverse();
            } else {
                c->FastForward();
            }
            // Non-zero marks a search that must be ended later. The click code tests it against 0
            // and does not use the sign or size.
            direction = code == 7 ? -2 : 2;
            endSearch = m_kind != kKindPcCd && m_kind != kKindFiles;
            return;
        case 23:
            AddToRegistration();
            return;
        case 24:
            UndoRegistration();
            return;
        case 26:
        case 27: {
            CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
            if (reg != nullptr) {
                // Either button flips the flag, whichever of the two was clicked; ReleaseAction()
                // then reads the flag back to show the matching button.
                reg->SetModeFlag(reg->IsModeFlagOn() ? FALSE : TRUE);
            }
            return;
        }
        case 28:
            if (auto* md = dynamic_cast<CMdDeck*>(c)) {
                md->Fader();
            }
            return;
        case 33:
            if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
                view->PrintLabel();
            }
            return;
        default:
            return;
    }
}

// Runs once the mouse button is up and any EndSearch() is done. Where the pointer is by then is
// not tested, so the action belongs to the button that was pressed.
void CTransportPanel::ReleaseAction(int code, int direction) {
    COrvalisDoc* doc = Document();
    // The dialogs pump: the window may have gone with this panel meanwhile.
    std::weak_ptr<int> alive = m_alive;
    switch (code) {
        case 0:
            SendHint(21, 0);
            if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
                view->UpdateCursor();
            }
            return;
        case 7:
        case 8:
            SendHint(16, 0);
            if (direction != 0) {
                if (auto* pc = dynamic_cast<CPcCdDrive*>(m_component)) {
                    pc->SetSearchDirection(0);
                } else if (auto* files = dynamic_cast<CAudioFileDeck*>(m_component)) {
                    files->SetSearchDirection(0);
                }
            }
            return;
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 29:
        case 30:
        case 32:
        case 37:
            RunCommandDialog(code);
            // SendHint() reads m_kind, so it must be skipped if the dialog's message loop deleted
            // the panel.
            if (!alive.expired()) {
                SendHint(16, 0);
            }
            return;
        case 17:
        case 18:
            OpenEraseDialog(nullptr);
            return;
        case 19: {
            const int g = RegistrationState();
            // With the tuner as source, RecordTuner() gets the state unfiltered, -2 included; for
            // other sources state -2 starts nothing.
            if (GetDubbingSourceKind() == kKindTuner) {
                RecordTuner(g);
            } else if (g != -2) {
                StartRecording(g);
            }
            return;
        }
        case 20:
        case 21:
            m_recPage = code == 20 ? 1 : 0;
            return;
        case 23:
        case 24:
            SendHint(21, 0);
            return;
        case 25:
        case 38:
            RunCommandDialog(code);
            if (!alive.expired()) {
                SendHint(21, 0);
            }
            return;
        case 26:
        case 27: {
            CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
            // The registration's flag decides the display. Without a registration the clicked code
            // does: 27 shows high speed, 26 does not.
            ShowSpeedButton(reg != nullptr ? reg->IsModeFlagOn() : code == 27);
            return;
        }
        case 31:
            OpenDbSearch();
            return;
        case 34:
            OnFileRegistration();
            return;
        case 35:
        case 36: {
            auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
            CItemPane* list = SourceList();
            if (IsTargetSide() || files == nullptr || list == nullptr) {
                return;
            }
            const int level = list->GetCurrentItemLevel();
            // A folder can be added at level 1 only; at another level the click has no effect.
            if (code == 35) {
                if (level == 1) {
                    files->AddFolder();
                    ShowNewFileMediaEntry();
                }
                return;
            }
            const int record = list->GetCurrentRecord();
            // The root has no record: state 0, and the album goes to the top.
            const int state = list->GetItemDbState(record);
            // An album needs both a fitting level and a fitting state: level 2 with state 3 adds
            // one, level 2 with state 2 does not.
            if ((level == 1 || level == 2) && (state == 3 || state == 0)) {
                files->AddFileAlbum(record);
                ShowNewFileMediaEntry();
            }
            return;
        }
        default:
            return;
    }
}
