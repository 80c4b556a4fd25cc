// The display panel's mouse: the name-mode and time-mode buttons with their
// menus, the presses that go to the caption row and the shown list, and the
// clicks on the input pictures.
#include <string>

#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/gui/menu.h"
#include "platform/gui/wnd.h"
#include "ui/time_display.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/caption_pane.h"
#include "windows/component_list.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"

namespace {

COrvalisDoc* Document() {
    // Null while no app object exists; callers have to test the result before using it.
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// The sub-menu of a loaded menu by its name.
Menu* SubMenuNamed(Menu& menu, const char* name) {
    // Searches by position and takes the first match. The menu text serves as the key, so an entry
    // renamed in the menu resource is no longer found and its menu does not open.
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (menu.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION) == name) {
            return menu.GetSubMenu(i);
        }
    }
    return nullptr;
}

}  // namespace

const char* CDiscPanel::NameMenuName() const {
    return m_kind == kKindFiles ? "FileMedia" : m_kind == kKindCd ? "CD" : "Normal";
}

void CDiscPanel::ShowNameModeMenu() {
    Menu menu;
    if (!menu.LoadMenu(kNameMenu)) {
        return;
    }
    Menu* popup = SubMenuNamed(menu, NameMenuName());
    if (popup != nullptr && m_owner != nullptr) {
        // Without a track list the mode is 0. Unless 0 is one of the three name modes, no command
        // matches, checked stays 0 and the menu opens with no item marked.
        const int mode = m_trackList ? m_trackList->GetNameMode() : 0;
        const UINT checked = mode == CListPane::kNameFirst    ? kCmdNameFirst
                             : mode == CListPane::kNameSecond ? kCmdNameSecond
                             : mode == CListPane::kNameBoth   ? kCmdNameBoth
                                                              : 0;
        if (checked != 0) {
            popup->CheckMenuItem(checked, MF_BYCOMMAND | MF_CHECKED);
        }
        POINT at{m_nameButton.right, m_nameButton.bottom + 3};
        m_owner->ClientToScreen(&at);
        // Stored before the menu is tracked, so the flags of the panel that opened it are already
        // in place when a command is chosen.
        m_nameMenuFlags = m_flags;
        popup->TrackPopupMenu(TPM_RIGHTALIGN, at.x, at.y, m_owner);
    }
    // The sub-menu belongs to the loaded menu and goes with it, so popup must not be used after
    // this.
    menu.DestroyMenu();
}

void CDiscPanel::ShowTimeModeMenu() {
    Menu menu;
    if (!menu.LoadMenu(kTimeMenu)) {
        return;
    }
    Menu* popup = SubMenuNamed(menu, "Time_2");
    if (popup != nullptr && m_owner != nullptr) {
        // Greys one item by command id. The calls below remove the time modes that the current
        // kind or recording state cannot offer.
        auto grey = [&](UINT id) { popup->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED); };
        if (m_kind == kKindCd) {
            grey(kCmdTimeRemain);
        } else if (m_kind == kKindPcCd || m_kind == kKindFiles) {
            grey(kCmdTimeRemain);
            grey(kCmdTimeDiscRemain);
        } else if (m_kind == kKindMd) {
            // Recording after the last track.
            const int state = GetRegistrationState();
            // Only the two track-related or total remainders are greyed in these states; the
            // disc's remaining time stays open to choice.
            if (state == -1 || state == -2) {
                grey(kCmdTimeRemain);
                grey(kCmdTimeTrackRemain);
            }
        }
        // Indexed by the time display's mode, so the order of the entries must follow the mode
        // numbers: mode 3 marks kCmdTimeTrackRemain.
        static constexpr UINT kByMode[] = {kCmdTimeTotal, kCmdTimeRemain, kCmdTimeElapsed,
                                           kCmdTimeTrackRemain, kCmdTimeDiscRemain};
        const int mode = m_timeDisplay ? m_timeDisplay->GetMode() : 0;
        // Guards the five-entry table. A mode outside 0 to 4 marks nothing, while a panel without
        // a time display counts as mode 0 and marks the total time.
        if (mode >= 0 && mode <= 4) {
            popup->CheckMenuItem(kByMode[mode], MF_BYCOMMAND | MF_CHECKED);
        }
        POINT at{m_timeText.right, m_timeText.bottom - 6};
        m_owner->ClientToScreen(&at);
        m_timeMenuFlags = m_flags;
        popup->TrackPopupMenu(TPM_RIGHTALIGN, at.x, at.y, m_owner);
    }
    menu.DestroyMenu();
}

void CDiscPanel::OnLButtonDown(UINT flags, int x, int y) {
    const POINT pt{x, y};
    // Set when the time text or the caption row took the press. It does not end the method; it
    // only keeps the selection from being cleared at the end.
    bool handled = false;
    if (m_kind == kKindFiles && m_shownList == kTrackList) {
        // A press that finds the button still down only releases it, then goes on to the tests
        // below.
        if (m_nameButtonState == kButtonPressed) {
            SetNameButtonState(kButtonNormal);
        } else {
            // The sensitive area is larger than the picture, by 3 pixels at the sides and 4 above
            // and below. A button from x 300 to 320 takes presses from 297 to 322.
            const RECT hot{m_nameButton.left - 3, m_nameButton.top - 4, m_nameButton.right + 3,
                           m_nameButton.bottom + 4};
            if (PtInRect(hot, pt)) {
                SetNameButtonState(kButtonPressed);
                ShowNameModeMenu();
                // Runs once ShowNameModeMenu has returned, also when no menu could be opened, so
                // the button does not stay down.
                SetNameButtonState(kButtonNormal);
                return;
            }
        }
    }
    if (m_timeDisplay && PtInRect(m_timeText, pt)) {
        if (m_timeDisplay->GetButtonState() == CTimeDisplay::kButtonPressed) {
            m_timeDisplay->SetModeBitmap(CTimeDisplay::kButtonNormal);
        } else if (!(m_kind == kKindMd && GetRegistrationState() > 1)) {
            // No menu during a dubbing run.
            m_timeDisplay->SetModeBitmap(CTimeDisplay::kButtonPressed);
            ShowTimeModeMenu();
            m_timeDisplay->SetModeBitmap(CTimeDisplay::kButtonNormal);
        }
        // Also set when no menu was opened, so a press on the time text during a dubbing run
        // leaves the selection alone.
        handled = true;
    }
    if (m_caption && m_shownList != kDiscList && PtInRect(m_caption->GetRect(), pt)) {
        if (PtInRect(m_caption->GetLabelBox(), pt)) {
            // A file list counts as read at once. Other kinds need a component whose current disc
            // slot has been read; without a component no drag starts.
            const bool read =
                m_kind == kKindFiles ||
                (m_component != nullptr &&
                 m_component->GetSlotState(m_component->GetCurrentDisc()) == CComponent::kSlotRead);
            const int state = GetRegistrationState();
            if (read && (state == 0 || state == 1)) {
                m_caption->StartDiscDrag(flags, x, y);
            }
            // A press on the label ends here even when no drag was allowed, so it neither reaches
            // the row nor clears the selection.
            return;
        }
        m_caption->OnRowPress(flags, x, y);
        handled = true;
    }
    // SelectActiveList settles which list is shown before the hit test, so the press is not
    // measured against a list that has just been replaced.
    if (CListPane* list = SelectActiveList();
        list != nullptr && PtInRect(list->GetPaneRect(), pt)) {
        list->OnLButtonDown(flags, x, y);
        RedrawNameArea();
        return;
    }
    if (!handled) {
        // The window resets the caption row and this panel's selection.
        if (auto* window = dynamic_cast<CDiscWin*>(m_owner)) {
            window->ClearListSelection();
        }
    }
}

void CDiscPanel::OnMouseMove(UINT, int x, int y) {
    if (!IsDiscOrFileKind(m_kind)) {
        return;
    }
    const POINT pt{x, y};
    // Compared with the stored state first, so the button is set only when the pointer enters or
    // leaves it and not on each move.
    const int button = PtInRect(m_nameButton, pt) ? kButtonHover : kButtonNormal;
    if (button != m_nameButtonState) {
        SetNameButtonState(button);
    }
    if (m_timeDisplay) {
        const int time =
            PtInRect(m_timeText, pt) ? CTimeDisplay::kButtonHover : CTimeDisplay::kButtonNormal;
        if (time != m_timeDisplay->GetButtonState()) {
            m_timeDisplay->SetModeBitmap(time);
        }
    }
}

void CDiscPanel::OnLButtonUp(UINT flags, int x, int y) {
    if (CListPane* list = SelectActiveList()) {
        list->OnLButtonUp(flags, x, y);
    }
}

BOOL CDiscPanel::OnInputPictureClick(UINT, POINT pt) {
    CComponentList* list = GetComponentList();
    if (list == nullptr) {
        return FALSE;
    }
    int input = -1;
    int index = 0;
    for (const CComponentList::Row& row : list->GetRows()) {
        // Sub-rows and kinds without a picture are passed over before index is touched, so index
        // counts pictures and not rows.
        if (row.sub != 0 || GetPictureCell(row.kind) < 0) {
            continue;
        }
        // index advances for each picture tested, even one that is not hit or cannot be chosen.
        // With a second picture that cannot be chosen, the third is still tested against rectangle
        // 2.
        if (PtInRect(GetPictureRect(index++), pt) && list->CanChooseRow(row.kind)) {
            input = row.kind;
            break;
        }
    }
    if (input < 0) {
        return FALSE;
    }
    COrvalisDoc* doc = Document();
    if (doc == nullptr) {
        return TRUE;
    }
    CMdDeck* deck = doc->GetMdDeckA();
    // hint lives on the stack and is valid only during UpdateAllViews.
    if (deck != nullptr && !deck->CanSelectInput()) {
        // MD deck A keeps its recording input: the windows are only told.
        CUpdateHint hint;
        hint.target = CUpdateHint::kSystem;
        hint.code = CUpdateHint::kFunctionChanged;
        hint.value = input;
        doc->UpdateAllViews(nullptr, 1, &hint);
        return TRUE;
    }
    const int before = GetCurrentInput();
    if (CSystemUnit* unit = doc->GetSystemUnit()) {
        unit->SelectFunction(input);
    }
    if (m_kind != before) {
        SetKind(m_kind);
    }
    return TRUE;
}
