// The component window view's modes: the view mode (component view, File
// Media view, Disc Library view), the kind it shows, the disc it shows, and
// the end of the lists' in-place edits around those changes.
#include <QPointer>

#include "model/component.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "ui/item_pane.h"
#include "ui/list_pane.h"
#include "ui/time_display.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/caption_pane.h"
#include "windows/component_list.h"
#include "windows/db_item_pane.h"
#include "windows/disc_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/disc_track_panel.h"
#include "windows/disc_win.h"
#include "windows/file_media_tree.h"
#include "windows/jacket_view.h"
#include "windows/media_list_pane.h"
#include "windows/program_list_pane.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"
#include "windows/tuner_disc_panel.h"
#include "windows/tuner_panel.h"

namespace {

// Gives null when the application, its document or the unit is absent, so callers have one pointer
// to test.
CSystemUnit* Unit() {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    return doc != nullptr ? doc->GetSystemUnit() : nullptr;
}

}  // namespace

CListPane* CDiscWin::PresetList() const {
    return m_tunerDisplay ? m_tunerDisplay->GetPresetList() : nullptr;
}

// The cast gives null both for a missing pane and for one of another class. FileTree and MediaList
// work the same way, so their callers must test the result too.
CJacketView* CDiscWin::JacketView() const {
    return m_source ? dynamic_cast<CJacketView*>(m_source->GetJacketPane()) : nullptr;
}

CFileMediaTree* CDiscWin::FileTree() const {
    return m_source ? dynamic_cast<CFileMediaTree*>(m_source->GetFileMediaTree()) : nullptr;
}

CMediaListPane* CDiscWin::MediaList() const {
    return m_source ? dynamic_cast<CMediaListPane*>(m_source->GetMediaList()) : nullptr;
}

void CDiscWin::EndListEdits(int close, int back) {
    if (!m_display) {
        return;
    }
    PanelCall call(this);
    QPointer<CDiscWin> self(this);
    CListPane* lists[] = {m_display->GetTrackList(), m_display->GetProgramList(),
                          m_display->GetDiscList()};
    for (CListPane* list : lists) {
        if (list != nullptr) {
            list->EndTitleEdit(close != 0 ? TRUE : FALSE, back != 0 ? TRUE : FALSE);
            // Ending an edit can take the window or the display panel with it, and the remaining
            // list pointers would then be stale, so the walk stops.
            if (!self || !m_display) {
                return;
            }
        }
    }
}

void CDiscWin::EndCaptionEdit(int close, int back) {
    if (m_display) {
        PanelCall call(this);
        if (CCaptionPane* caption = m_display->GetCaptionPane()) {
            caption->EndEdit(close, back);
        }
    }
}

// Unlike EndListEdits and EndCaptionEdit, this goes through the cancel calls of the lists and the
// caption.
void CDiscWin::CancelEdits() {
    PanelCall call(this);
    if (m_display) {
        // The casts give the three panes one common type, which a braced list in a range loop
        // needs.
        for (CListPane* list : {static_cast<CListPane*>(m_display->GetTrackList()),
                                static_cast<CListPane*>(m_display->GetProgramList()),
                                static_cast<CListPane*>(m_display->GetDiscList())}) {
            if (list != nullptr) {
                list->CancelTitleEdit();
            }
        }
        if (CCaptionPane* caption = m_display->GetCaptionPane()) {
            caption->CancelEdit();
        }
    }
}

// Records the mode and passes it to the panels, without ending edits, rebuilding or selecting a
// function; SwitchViewMode and ChangeKind do that around it. The transport panel is not told here,
// so ChangeKind tells it separately.
void CDiscWin::SetViewMode(int mode) {
    static constexpr int kNibble[3] = {4, 2, 1};
    if (mode < 0 || mode > 2) {
        return;
    }
    // Each mode has one bit: 0 gives 4, 1 gives 2 and 2 gives 1. The old bits are cleared first so
    // that two modes are never set together. The range check above also keeps the index inside the
    // table.
    m_flags = (m_flags & ~kViewModeBits) | kNibble[mode];
    PanelCall call(this);
    if (m_source) {
        m_source->SetViewMode(mode);
        if (CJacketView* jacket = JacketView()) {
            jacket->SetViewMode(mode);
        }
    }
    if (m_display) {
        m_display->SetViewMode(mode);
        for (CComponentPane* pane : {static_cast<CComponentPane*>(m_display->GetTrackList()),
                                     static_cast<CComponentPane*>(m_display->GetCaptionPane()),
                                     static_cast<CComponentPane*>(m_display->GetProgramList()),
                                     static_cast<CComponentPane*>(m_display->GetDiscList())}) {
            if (pane != nullptr) {
                pane->SetViewMode(mode);
            }
        }
    }
    if (m_tunerDisplay) {
        m_tunerDisplay->SetViewMode(mode);
        if (CListPane* presets = PresetList()) {
            presets->SetViewMode(mode);
        }
    }
}

// Returns true when the switch went through Rebuild, which happens on entering or leaving mode 2.
// False covers an unchanged or invalid mode, a window that went away before the rebuild, and a
// switch between modes 0 and 1, which keeps the panels.
bool CDiscWin::SwitchViewMode(int mode, const CUpdateHint* hint, int extra) {
    const int old = GetViewMode();
    if (mode == old || mode < 0 || mode > 2) {
        return false;
    }
    QPointer<CDiscWin> self(this);
    // Open edits are finished while the old mode still stands: the preset list's is cancelled, the
    // track list's and the caption's are ended. Each ending can destroy the window, hence the
    // guard after each.
    if (CListPane* presets = PresetList()) {
        presets->CancelTitleEdit();
    }
    if (m_display) {
        if (CTrackListPane* list = m_display->GetTrackList()) {
            list->EndTitleEdit(TRUE, FALSE);
        }
        if (!self) {
            return false;
        }
        EndCaptionEdit(1, 0);
        if (!self) {
            return false;
        }
    }
    SetViewMode(mode);
    const int listKind = m_source ? m_source->GetListKind() : kNoKind;
    // m_returnKind is what mode 0 goes back to after kKindFiles. A value that is not a windowed
    // kind, or kKindMd in a dubbing window, is replaced by the source panel's list kind before it
    // is used below.
    if ((m_flags & kDubbingWindow) != 0 && m_returnKind == CComponentPane::kKindMd) {
        m_returnKind = listKind;
    } else if (!IsWindowedKind(m_returnKind)) {
        m_returnKind = listKind;
    }
    CSystemUnit* unit = Unit();
    auto sourceHint = [&] {
        if (m_source && hint != nullptr) {
            PanelCall call(this);
            m_source->OnComponentEvent(nullptr, 1, hint);
        }
    };
    if (old != 2 && mode != 2) {
        // The function switch comes back as a hint of its own and rebinds.
        if (extra > 0 && unit != nullptr) {
            // Leaving mode 0 selects the files; the way back selects m_returnKind, unless there is
            // a component list and it has no rows.
            if (old == 0) {
                unit->SelectFunction(CComponentPane::kKindFiles);
            } else {
                CComponentList* list = m_source ? m_source->GetComponentList() : nullptr;
                if (list == nullptr || !list->GetRows().empty()) {
                    unit->SelectFunction(m_returnKind);
                }
            }
            if (!self) {
                return false;
            }
        }
        sourceHint();
        return false;
    }
    // The hint goes out before Rebuild, so it reaches the source panel that is still in place.
    sourceHint();
    if (!self) {
        return false;
    }
    // kind is what to rebuild for, select the function to choose afterwards. Leaving mode 2 for
    // mode 0 with kKindFiles shown and kKindMd in m_returnKind gives kKindMd for both. Going to
    // mode 1 with kKindFiles already shown leaves select at kNoKind, so no function is selected.
    // Entering mode 2 leaves both at kNoKind.
    int kind = kNoKind;
    int select = kNoKind;
    if (mode == 0) {
        kind = m_kind == CComponentPane::kKindFiles ? m_returnKind : m_kind;
        select = kind;
    } else if (mode == 1) {
        kind = CComponentPane::kKindFiles;
        if (m_kind != CComponentPane::kKindFiles) {
            m_returnKind = m_kind;
            select = kind;
        }
    }
    Rebuild(kind);
    // Selecting comes last, so the hint it brings back meets the rebuilt panels.
    if (self && extra > 0 && select != kNoKind && unit != nullptr) {
        unit->SelectFunction(select);
    }
    return true;
}

// Moves the view to another kind in a fixed order: remember the old kind, finish its edits,
// rebuild if the panels do not fit, change the mode, then hand the kind and the disc to the
// panels. Several steps can destroy the window, so callers must guard their own use of it
// afterwards.
void CDiscWin::ChangeKind(int kind) {
    QPointer<CDiscWin> self(this);
    // m_kind is overwritten at once, so the old value is kept here for the comparisons that decide
    // edits, rebuild and mode.
    const int previous = m_kind;
    m_kind = kind;
    if (!IsWindowedKind(kind)) {
        m_otherInput = kind;
    }
    if (kind == CComponentPane::kKindFiles && previous != CComponentPane::kKindFiles) {
        m_returnKind = previous;
    }
    const bool tunerBefore = previous == CComponentPane::kKindTuner;
    bool rebuild = false;
    // Moving between two disc or file kinds keeps the panels; arriving there from the tuner or any
    // other kind rebuilds them.
    if (CComponentPane::IsDiscOrFileKind(kind)) {
        if (tunerBefore) {
            if (CListPane* presets = PresetList()) {
                presets->CancelTitleEdit();
            }
            rebuild = true;
        } else if (!CComponentPane::IsDiscOrFileKind(previous)) {
            rebuild = true;
        }
    } else {
        if (CComponentPane::IsDiscOrFileKind(previous) && m_display) {
            if (CTrackListPane* list = m_display->GetTrackList()) {
                list->EndTitleEdit(TRUE, FALSE);
            }
            if (!self) {
                return;
            }
            EndCaptionEdit(1, 0);
        } else if (tunerBefore) {
            if (CListPane* presets = PresetList()) {
                presets->CancelTitleEdit();
            }
        }
        // Two kinds that are both not windowed can share what is there; a windowed kind on either
        // side needs a rebuild.
        rebuild = IsWindowedKind(previous) || IsWindowedKind(kind);
    }
    if (!self) {
        return;
    }
    if (rebuild) {
        Rebuild(kind);
        if (!self) {
            return;
        }
    }
    PanelCall call(this);
    const bool library = GetViewMode() == 2;
    // Crossing into or out of kKindFiles carries the view between modes 0 and 1. In mode 2 the
    // mode stays, whatever the kind.
    if (!library && previous != CComponentPane::kKindFiles && kind == CComponentPane::kKindFiles) {
        SetViewMode(1);
        if (m_transport) {
            m_transport->SetViewMode(1);
        }
        if (m_source) {
            m_source->ShowActivePane();
        }
    } else if (!library && previous == CComponentPane::kKindFiles &&
               kind != CComponentPane::kKindFiles) {
        SetViewMode(0);
        if (m_transport) {
            m_transport->SetViewMode(0);
        }
        if (m_source) {
            m_source->ShowActivePane();
        }
    }
    if (m_source) {
        m_source->SelectSource(kind);
    }
    if (!self) {
        return;
    }
    if (kind != CComponentPane::kKindTuner) {
        if (m_transport) {
            m_transport->SetKind(kind);
        }
        if (m_display) {
            m_display->SetKind(kind);
        }
        if (CComponentPane::IsDiscOrFileKind(kind)) {
            const int disc = ComponentDisc();
            // A disc whose row cannot be selected is shown as no disc, -1. Redraw is 0 because the
            // painting is left to a later paint.
            SetCurrentDisc(SelectSourceRow(disc) ? disc : -1, 0);
            if (!self) {
                return;
            }
        }
    } else {
        if (m_tunerPanel) {
            m_tunerPanel->SetKind(kind);
        }
        if (m_tunerDisplay) {
            m_tunerDisplay->SetKind(kind);
        }
    }
    // HitTest and the click handlers route by this code, so it has to follow m_kind.
    m_viewCode = KindToViewCode(m_kind);
    if (!rebuild && kind != previous && GetSafeHwnd()) {
        // Panels kept for another kind show it from their next paint.
        InvalidateRect(&m_sideRect, true);
    }
}

// Hands one disc to every panel that shows it, with -1 for none. For a disc or file kind, a disc
// without a selectable row becomes -1 first, so the panels do not show something the source list
// cannot mark.
void CDiscWin::SetCurrentDisc(int disc, int redraw) {
    if (CComponentPane::IsDiscOrFileKind(m_kind) && !SelectSourceRow(disc)) {
        disc = -1;
    }
    QPointer<CDiscWin> self(this);
    // Stored before ResetLists, so anything that call reaches already reads the new disc. The call
    // can end the window, hence the guard after it.
    m_currentDisc = disc;
    ResetLists();
    if (!self) {
        return;
    }
    PanelCall call(this);
    if (m_source) {
        m_source->SetDisc(disc);
        if (CItemPane* list = m_source->GetShownList()) {
            list->SetCurrentDisc(disc, 0);
            if (GetViewMode() == 1) {
                if (CFileMediaTree* tree = FileTree()) {
                    tree->SelectItemById(disc);
                }
            }
            list->Redraw();
        }
        if (CJacketView* jacket = JacketView()) {
            jacket->SetDisc(disc);
        }
    }
    if (m_display) {
        m_display->SetDisc(disc);
        for (CListPane* list : {static_cast<CListPane*>(m_display->GetTrackList()),
                                static_cast<CListPane*>(m_display->GetProgramList()),
                                static_cast<CListPane*>(m_display->GetDiscList())}) {
            if (list != nullptr) {
                list->Rebind(disc, FALSE);
            }
        }
        if (CCaptionPane* caption = m_display->GetCaptionPane()) {
            caption->SetDisc(disc);
        }
        if (CTimeDisplay* time = m_display->GetTimeDisplay()) {
            time->SetDisc(disc);
        }
    }
    if (m_transport) {
        // The transport panel gets 0 instead of a negative number for no disc: -1 becomes 0, while
        // 7 stays 7.
        m_transport->SetDisc(disc < 0 ? 0 : disc);
        m_transport->UpdateButtonStates();
    }
    // A nonzero redraw paints the view at once through OnDraw instead of waiting for a paint
    // message; without a window handle there is nothing to draw on.
    if (redraw != 0 && GetSafeHwnd()) {
        Dc* dc = GetDC();
        OnDraw(dc);
        ReleaseDC(dc);
    }
}

void CDiscWin::DeleteSelectedDbEntries() {
    if (GetViewMode() != 2 || !m_display) {
        return;
    }
    // The cast succeeds just for the panel class that holds the database items; with any other
    // display panel nothing is deleted.
    auto* library = dynamic_cast<CDiscTrackPanel*>(m_display.get());
    if (CDbItemPane* items = library != nullptr ? library->GetDbItemPane() : nullptr) {
        PanelCall call(this);
        items->DeleteSelected();
    }
}

void CDiscWin::OpenDbSearch() {
    if (CUiApp* app = GetUiApp()) {
        app->RunDbSearch(this, m_dbSearch);
    }
}

void CDiscWin::ReloadList() {
    // The shown list rebuilds its rows from the component.
    if (CItemPane* list = m_source ? m_source->GetShownList() : nullptr) {
        PanelCall call(this);
        // The rows are refreshed before the redraw, which would otherwise paint the old ones.
        list->RefreshRows();
        list->Redraw();
    }
}
