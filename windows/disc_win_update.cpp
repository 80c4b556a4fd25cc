// The component window view's share of the document's hints: which panels
// a hint reaches, the function switches, the tuner's changes and the
// database records shown on request.
#include <QPointer>

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/disc_database.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "ui/component_pane.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/ui_app.h"
#include "windows/component_list.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/file_media_tree.h"
#include "windows/jacket_view.h"
#include "windows/media_list_pane.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"
#include "windows/tuner_disc_panel.h"
#include "windows/tuner_panel.h"

namespace {

// The tuner's status: bits 0x60 at 0x20 while it only scans.
constexpr BYTE kTunerModeMask = 0x60;
constexpr BYTE kTunerModeScan = 0x20;

// Null when there is no application object as well as when it has no document, so callers need a
// single test before using the result.
COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

}  // namespace

// Sorts a hint by its target: a hint for this view's component or for the system goes on to
// OnOwnHint, while another component's hint reaches the source panel or the tuner panel at most.
// m_viewCode is worked out again from m_kind before the first test, because IsComplete and the
// target comparison both read it.
void CDiscWin::OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    m_viewCode = KindToViewCode(m_kind);
    if (lHint != 1 || hint == nullptr || !IsComplete()) {
        return;
    }
    PanelCall call(this);
    // Taken before the target is looked at, so a close hint addressed to any component closes this
    // window.
    if (hint->code == 19) {
        OnCloseButton();
        return;
    }
    if (hint->target != m_viewCode && hint->target != CUpdateHint::kSystem) {
        // Another component's hint.
        switch (hint->code) {
            case 15:
            case 20:
            case 25:
                // These three codes concern a tuner view even when they come from another
                // component; the other views drop them.
                if (IsTunerView()) {
                    RouteHint(kHintTunerPanel, sender, hint);
                }
                return;
            case 26:
                // Any other value leaves the input switch as it was.
                if (hint->value == 0 || hint->value == 1) {
                    m_inputEnabled = hint->value;
                }
                return;
            // A function switch is acted on only when it arrives through OnOwnHint, so one aimed
            // at another component ends here instead of falling into the default.
            case 22:
                return;
            default:
                // In the dubbing window the hints of both MD decks are kept from the source panel;
                // hints of other components still reach it.
                if ((m_flags & kDubbingWindow) != 0 &&
                    (hint->target == CUpdateHint::kMdDeckA ||
                     hint->target == CUpdateHint::kMdDeckB)) {
                    return;
                }
                RouteHint(kHintSource, sender, hint);
                return;
        }
    }
    OnOwnHint(sender, hint);
}

// Relies on a fresh m_viewCode, which OnUpdate sets just before asking. In view mode 2 the
// ordinary display counts even for the tuner's code; otherwise the tuner's code needs
// m_tunerDisplay and the others need m_display.
bool CDiscWin::IsComplete() const {
    if (!m_source) {
        return false;
    }
    if (GetViewMode() == 2) {
        return m_display != nullptr;
    }
    return m_viewCode == kViewCodeTuner ? m_tunerDisplay != nullptr : m_display != nullptr;
}

// Delivers a hint to one panel by number. A panel that does not exist is passed over and an
// unknown number does nothing, so callers name panels without testing for them. The literal 1
// handed on is the lHint value that OnUpdate has already insisted on.
void CDiscWin::RouteHint(int panel, CDocView* sender, const CUpdateHint* hint) {
    PanelCall call(this);
    switch (panel) {
        case kHintSource:
            if (m_source) {
                m_source->OnComponentEvent(sender, 1, hint);
            }
            return;
        case kHintTransport:
            if (m_transport) {
                m_transport->OnHint(sender, 1, hint);
            }
            return;
        case kHintDisplay:
            if (m_display) {
                m_display->OnUpdateHint(sender, 1, hint);
            }
            return;
        case kHintTunerPanel:
            if (m_tunerPanel) {
                m_tunerPanel->OnHint(sender, 1, hint);
            }
            return;
        case kHintTunerDisplay:
            if (m_tunerDisplay) {
                m_tunerDisplay->OnUpdateHint(sender, 1, hint);
            }
            return;
        case kHintShownList:
            if (CItemPane* list = m_source ? m_source->GetShownList() : nullptr) {
                list->OnUpdateHint(sender, 1, hint);
            }
            return;
        case kHintMediaList:
            if (CItemPane* list = m_source ? m_source->GetMediaList() : nullptr) {
                list->OnUpdateHint(sender, 1, hint);
            }
            return;
        case kHintFileTree:
            if (CItemPane* tree = m_source ? m_source->GetFileMediaTree() : nullptr) {
                tree->OnUpdateHint(sender, 1, hint);
            }
            return;
        default:
            return;
    }
}

// The tuner view has its own pair of panels, so the choice is made once here for the buttons and
// the display together.
void CDiscWin::RouteButtonsAndDisplay(CDocView* sender, const CUpdateHint* hint) {
    if (IsTunerView()) {
        RouteHint(kHintTunerPanel, sender, hint);
        RouteHint(kHintTunerDisplay, sender, hint);
    } else {
        RouteHint(kHintTransport, sender, hint);
        RouteHint(kHintDisplay, sender, hint);
    }
}

// Chooses panels by hint code, with several codes falling through to share a route. SetCurrentDisc
// and SwitchViewMode can end with this view deleted; the QPointer then reads null, and the
// function must return before it touches a member.
void CDiscWin::OnOwnHint(CDocView* sender, const CUpdateHint* hint) {
    QPointer<CDiscWin> self(this);
    // True only for a hint addressed to the tuner itself. A system hint in a tuner view gives
    // false and goes to the ordinary panels, as does a tuner hint in view mode 2.
    const bool tunerTarget = hint->target == CUpdateHint::kTuner && GetViewMode() != 2;
    switch (hint->code) {
        case 7:
            // The disc is changed before the panels get the hint, so they handle code 7 with the
            // new disc already set.
            SetCurrentDisc(hint->value, 0);
            if (!self) {
                return;
            }
            [[fallthrough]];
        case 1:
        case 6:
        case 14:
        case 21:
        case 25:
            RouteHint(kHintSource, sender, hint);
            RouteButtonsAndDisplay(sender, hint);
            return;
        case 8:
        case 13:
        case 15:
        case 20:
            RouteButtonsAndDisplay(sender, hint);
            return;
        case 16:
            // Code 16 differs from the five codes below only in this extra step; code 10 is built
            // on code 17 in the same way.
            RouteHint(kHintSource, sender, hint);
            [[fallthrough]];
        case 5:
        case 9:
        case 11:
        case 12:
        case 18:
            RouteHint(tunerTarget ? kHintTunerDisplay : kHintDisplay, sender, hint);
            return;
        case 10:
            RouteHint(kHintSource, sender, hint);
            [[fallthrough]];
        case 17:
            RouteHint(tunerTarget ? kHintTunerPanel : kHintTransport, sender, hint);
            return;
        case 22:
            OnFunctionHint(sender, hint);
            return;
        case 23:
            OnTunerHint(sender, hint);
            return;
        case 24:
            RouteHint(kHintDisplay, sender, hint);
            return;
        case 26:
            if (hint->value == 0 || hint->value == 1) {
                m_inputEnabled = hint->value;
            }
            return;
        case 29:
            RouteHint(kHintMediaList, sender, hint);
            RouteHint(kHintDisplay, sender, hint);
            return;
        case 30:
            // Reduced to 0 or 1: a value of 2 gives 1 and the wait cursor, 0 or -1 gives 0 and the
            // arrow. It is set before the hint is routed, so the display and the list can already
            // read the new state.
            m_busy = hint->value >= 1 ? 1 : 0;
            gui::SetCursor(gui::Cursor::System(m_busy != 0 ? IDC_WAIT : IDC_ARROW));
            RouteHint(kHintDisplay, sender, hint);
            RouteHint(kHintShownList, sender, hint);
            return;
        case 100: {
            // The dubbing window never enters view mode 2 through this hint.
            if ((m_flags & kDubbingWindow) != 0 && hint->value == 2) {
                return;
            }
            const bool rebuilt = SwitchViewMode(hint->value, hint, hint->extra[0]);
            if (!self) {
                return;
            }
            // After a rebuild the hint goes to the buttons alone, otherwise to the display alone.
            RouteHint(rebuilt ? kHintTransport : kHintDisplay, sender, hint);
            return;
        }
        case 101:
            OnShowRecordHint(sender, hint);
            return;
        case 102:
            RouteHint(kHintDisplay, sender, hint);
            RouteHint(kHintSource, sender, hint);
            // The media list has moved to the chosen disc only now: the
            // buttons that follow its current item (Disc property, Print)
            // are judged again, or a disc chosen from its medium's row
            // leaves them as they were for the medium.
            RouteHint(kHintTransport, sender, hint);
            return;
        case 103:
            RouteHint(kHintSource, sender, hint);
            RouteHint(kHintDisplay, sender, hint);
            RouteHint(kHintTransport, sender, hint);
            return;
        case 104:
            RouteHint(kHintSource, sender, hint);
            RouteHint(kHintDisplay, sender, hint);
            return;
        case 105:
            // Value 2 concerns the media list, value 1 the file tree and the display; other values
            // reach no panel.
            if (hint->value == 2) {
                RouteHint(kHintMediaList, sender, hint);
            } else if (hint->value == 1) {
                RouteHint(kHintFileTree, sender, hint);
                RouteHint(kHintDisplay, sender, hint);
            }
            return;
        default:
            RouteHint(kHintSource, sender, hint);
            return;
    }
}

// ---------------------------------------------------------------------------
// The system's function, the tuner and the records shown.

int CDiscWin::ComponentDisc() {
    // Answers -1 without a component, the same value the dubbing window uses for no disc.
    CComponent* component = GetComponent();
    return component != nullptr ? component->GetCurrentDisc() : -1;
}

// The hint's value is a component kind. If this view already shows that kind, only the disc can be
// out of step; otherwise the view changes to the new kind through FollowFunction.
void CDiscWin::OnFunctionHint(CDocView* sender, const CUpdateHint* hint) {
    const int function = hint->value;
    if (function == m_kind) {
        if (!CComponentPane::IsDiscOrFileKind(m_kind) || !m_source) {
            return;
        }
        const int disc = ComponentDisc();
        const int shown = m_source->GetDisc();
        // SelectSourceRow moves the list's row, so it stands last and runs only when a change is
        // wanted. With the component at disc 5 and 3 shown, row 5's disc is selected and then made
        // current; with 1 or less shown, nothing moves.
        if (disc != shown && shown > 1 && SelectSourceRow(disc)) {
            SetCurrentDisc(disc, 0);
        }
        return;
    }
    // MD is the kind the dubbing window's target side is created with, so its source side keeps
    // its own kind when the function turns to MD.
    if ((m_flags & kDubbingWindow) != 0 && function == CComponentPane::kKindMd) {
        return;
    }
    (void)sender;
    FollowFunction(function);
}

// Changes the view's kind and then tells its panels with a system hint made here, with no sender.
// The order matters: the panels that get the hint are those of the new kind.
void CDiscWin::FollowFunction(int function) {
    QPointer<CDiscWin> self(this);
    COrvalisDoc* doc = Document();
    // The deck is prepared before the kind changes, and only while the window is not hidden.
    if (function == CComponentPane::kKindMd && m_hidden == 0 && doc != nullptr) {
        if (CMdDeck* deck = doc->GetMdDeckA()) {
            deck->PrepareForEdit();
            if (!self) {
                return;
            }
        }
    }
    ChangeKind(function);
    if (!self) {
        return;
    }
    CUpdateHint hint;
    hint.target = CUpdateHint::kSystem;
    hint.code = CUpdateHint::kFunctionChanged;
    hint.value = function;
    RouteHint(kHintSource, nullptr, &hint);
    if (!self) {
        return;
    }
    // m_kind already holds the new kind here, so a switch to the tuner reaches the tuner's pair of
    // panels, except in view mode 2, which uses the ordinary ones.
    if (m_kind != CComponentPane::kKindTuner || GetViewMode() == 2) {
        RouteHint(kHintTransport, nullptr, &hint);
        RouteHint(kHintDisplay, nullptr, &hint);
    } else {
        RouteHint(kHintTunerPanel, nullptr, &hint);
        RouteHint(kHintTunerDisplay, nullptr, &hint);
    }
    // Tested again because the panel calls just made may have deleted the view.
    if (self && (m_flags & kDubbingWindow) != 0) {
        WarnMissingInputCode();
    }
}

// While the tuner only scans, a hint is let through for value 1 alone and skips the jacket and the
// tuner display. Otherwise the component list, the jacket and the display are all brought up to
// date. In both cases value 1 ends with the view being rebuilt.
void CDiscWin::OnTunerHint(CDocView* sender, const CUpdateHint* hint) {
    COrvalisDoc* doc = Document();
    CTunerUnit* tuner = doc != nullptr ? doc->GetTuner() : nullptr;
    TunerStatus status;
    if (tuner != nullptr) {
        tuner->GetStatus(&status);
    }
    CComponentList* list = m_source ? m_source->GetComponentList() : nullptr;
    auto toList = [&] {
        if (list != nullptr) {
            list->OnUpdateHint(sender, 1, hint);
        }
    };
    // Both mask bits count: flags of 0x21 give 0x20 and mean scanning, while 0x60 gives 0x60 and
    // does not.
    if ((status.modeFlags & kTunerModeMask) == kTunerModeScan) {
        if (hint->value != 1) {
            return;
        }
        toList();
    } else {
        QPointer<CDiscWin> self(this);
        toList();
        if (!self) {
            return;
        }
        // The jacket is drawn at once on a device context taken for this purpose, which has to be
        // released again.
        if (CJacketView* jacket = JacketView()) {
            Dc* dc = GetDC();
            jacket->Draw(dc);
            ReleaseDC(dc);
        }
        RouteHint(kHintTunerDisplay, sender, hint);
        if (!self) {
            return;
        }
    }
    // Kept as the last step, since it deletes the panels, including the list that toList points
    // into.
    if (hint->value == 1) {
        Rebuild(kNoKind);
    }
}

// The hint carries the medium in its value and the record number in extra[0]. Medium 3 is shown in
// view mode 1 as an album of the file deck; the other media are shown in view mode 2, and only in
// a single window.
void CDiscWin::OnShowRecordHint(CDocView* sender, const CUpdateHint* hint) {
    QPointer<CDiscWin> self(this);
    ResetLists();
    COrvalisDoc* doc = Document();
    const int medium = hint->value;
    int record = hint->extra[0];
    if (medium == 3) {
        CUpdateHint mode;
        mode.target = CUpdateHint::kSystem;
        mode.code = 100;
        mode.value = 1;
        mode.extra[0] = 1;
        // The source panel and the buttons hear of the mode only if the switch reports a rebuild,
        // the same result that code 100 tests.
        if (SwitchViewMode(1, &mode, 1)) {
            if (!self) {
                return;
            }
            RouteHint(kHintSource, sender, &mode);
            RouteHint(kHintTransport, sender, &mode);
        }
        if (!self || doc == nullptr) {
            return;
        }
        CDiscDatabase* db = doc->GetDiscDatabase(COrvalisDoc::kDbFiles);
        DiscRecord rec;
        // ReadRecord answers 0 on success. A record that can't be read ends the request, though
        // the view mode has already changed by then.
        if (db == nullptr || db->ReadRecord(record, rec) != 0) {
            return;
        }
        // A track stands for its album: record 12 with parent 4 makes the deck select 4, and the
        // hint below carries 4 too.
        if (rec.type == kRecFileTrack) {
            record = rec.parent;
        }
        if (CAudioFileDeck* files = doc->GetAudioFileDeck()) {
            files->SelectAlbum(record);
            if (!self) {
                return;
            }
        }
        CUpdateHint album;
        album.target = CUpdateHint::kAudioFileDeck;
        album.code = 7;
        album.value = record;
        album.extra[0] = record;
        // Sent through the document, so other views of the file deck follow as well. The deck has
        // selected the album beforehand, so a view that asks it on receiving code 7 finds the new
        // one.
        doc->UpdateAllViews(nullptr, 1, &album);
        return;
    }
    if ((m_flags & kSingleWindow) == 0) {
        return;
    }
    CUpdateHint mode;
    mode.target = CUpdateHint::kSystem;
    mode.code = 100;
    mode.value = 2;
    SwitchViewMode(2, &mode, 0);
    if (!self) {
        return;
    }
    CUpdateHint medium103;
    medium103.target = CUpdateHint::kSystem;
    medium103.code = 103;
    medium103.value = medium;
    medium103.extra[0] = 1;
    // The medium is announced with code 103 before the record with code 102, because the record
    // number is looked up within the medium's lists.
    RouteHint(kHintSource, sender, &medium103);
    RouteHint(kHintDisplay, sender, &medium103);
    if (!self) {
        return;
    }
    // A record that is no disc of the shown medium stands for its parent.
    static constexpr int kDbOfMedium[6] = {-1, COrvalisDoc::kDbCd, COrvalisDoc::kDbMdA, -1, -1,
                                           COrvalisDoc::kDbPcCd};
    // The range test comes before the index. Medium 2 gives the MD database, while 0, 3 and 4 hold
    // -1 and 7 is out of range; these leave db null, and the record number is then used as it
    // came.
    CDiscDatabase* db = doc != nullptr && medium >= 0 && medium < 6 && kDbOfMedium[medium] >= 0
                            ? doc->GetDiscDatabase(kDbOfMedium[medium])
                            : nullptr;
    DiscRecord rec;
    if (db != nullptr && db->ReadRecord(record, rec) == 0 && rec.type != kRecDisc) {
        record = rec.parent;
    }
    CUpdateHint selected;
    selected.target = CUpdateHint::kSystem;
    selected.code = 102;
    selected.value = record;
    RouteHint(kHintDisplay, sender, &selected);
    RouteHint(kHintSource, sender, &selected);
}

// Pointers to panels or their lists taken before this call must not be used after it.
void CDiscWin::Rebuild(int kind) {
    // The application's window of this type: the view itself.
    DeletePanels();
    SetComponent(0, kind);
}

// Moves the shown list to a disc and tells whether the list accepted it. OnFunctionHint changes
// the current disc only on true.
bool CDiscWin::SelectSourceRow(int disc) {
    CItemPane* list = m_source ? m_source->GetShownList() : nullptr;
    if (list == nullptr || list->GetItemCount() == 0) {
        // No rows yet to refuse the disc.
        return true;
    }
    list->SetCurrentDisc(disc, 0);
    // A current row of 0 or less after the move counts as a refusal.
    return list->GetCurrentRow() > 0;
}
