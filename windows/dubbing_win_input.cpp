// The dubbing window's mouse, drops and commands: the routing by side, the
// record-mode box and its menu, the recording deck's disc modes, the target
// side's name and time modes, editors, popup menu, copy and paste.
#include <QPointer>

#include "model/component.h"
#include "model/disc_database.h"
#include "model/label_printer.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "link/device_cmd.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "platform/gui/menu.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/tool_tip.h"
#include "ui/component_pane.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/caption_pane.h"
#include "windows/disc_panel.h"
#include "windows/dubbing_win.h"
#include "windows/jacket_view.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"

namespace {

// Routes mouse input, drops, menu commands and window messages for a window split into a source
// side and a target side. Handlers pick the side with InTarget, m_popupSide or flags left by an
// opened menu; source work goes to CDiscWin, target work to m_targetDisplay, m_targetSource and
// m_targetTransport. The record-mode box reads its mode from the recording deck, and changes go
// out as hints carrying the target's view code. Calls into panels, menus or the deck can end with
// the window deleted, so handlers hold a QPointer and test it before they touch members again.
constexpr UINT kTextMonoRefused = 61335;
// Indexed by button state, kButtonNormal to kButtonPressed. SetRecModeButtonState checks that
// range before indexing, so a further state needs both an entry here and a wider check.
constexpr int kRecButtonBitmaps[3] = {582, 621, 622};
constexpr int kRecButtonOff = 736;
constexpr COLORREF kBoxGrey = 0xCCCCCC;
constexpr COLORREF kBoxText = RGB(230, 10, 0);
// The position is the record mode, 0 to 3. TrackRecModeMenu's item table and the mapping in
// OnRecModeCommand repeat this order, so the three must change together.
constexpr const char* kRecModeNames[4] = {"STEREO", "MONO", "LP2", "LP4"};
constexpr int kSideBits = 0x100 | 0x200 | 0x10000 | 0x20000;

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// A missing document or registration reads as state 0, which the callers treat as nothing running,
// so they need no null checks of their own.
int RegistrationState() {
    COrvalisDoc* doc = Document();
    CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    return reg != nullptr ? reg->GetState() : 0;
}

// A zero first argument means no menu is waiting and never matches, even against flags without
// side bits. Otherwise only the masked bits count: 0x10204 and 0x10201 both reduce to 0x10200, so
// they match.
bool SameSide(int a, int b) {
    return a != 0 && (a & kSideBits) == (b & kSideBits);
}

// Searches by position because an entry that opens a submenu is found by its text here, not by a
// command id. The result belongs to the given menu, so use it before that menu is destroyed.
Menu* SubMenuNamed(Menu& menu, const char* name) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (menu.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION) == name) {
            return menu.GetSubMenu(i);
        }
    }
    return nullptr;
}

// Kinds without a disc database give null. OnCopyAllText relies on that to turn a copy from such a
// kind into an empty one.
CDiscDatabase* DatabaseOfKind(int kind) {
    COrvalisDoc* doc = Document();
    if (doc == nullptr) {
        return nullptr;
    }
    switch (kind) {
        case CComponentPane::kKindCd:
            return doc->GetDiscDatabase(COrvalisDoc::kDbCd);
        case CComponentPane::kKindMd:
            return doc->GetDiscDatabase(COrvalisDoc::kDbMdA);
        case CComponentPane::kKindPcCd:
            return doc->GetDiscDatabase(COrvalisDoc::kDbPcCd);
        case CComponentPane::kKindFiles:
            return doc->GetDiscDatabase(COrvalisDoc::kDbFiles);
        default:
            return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The record-mode box.

int CDubbingWin::GetRecMode() const {
    // Packs two settings into one number: the low four bits hold the mode, 0 to 3, and kOneDiscBit
    // is added when the deck's all-discs option is off. Callers that want the mode alone must mask
    // it. A mode outside the range reads as 0, which keeps the name lookup in bounds.
    CMdDeck* deck = RecordingDeck();
    if (deck == nullptr) {
        return 0;
    }
    int mode = deck->GetRecordMode();
    if (mode < 0 || mode > 3) {
        mode = 0;
    }
    // 0x08 is bit 3, the same option that ApplyRecordDiscMode writes with SetRecordOption(3, ...).
    if ((deck->GetRecordOptions() & 0x08) == 0) {
        mode |= kOneDiscBit;
    }
    return mode;
}

void CDubbingWin::DrawRecModeBox(Dc* dc) {
    if (dc == nullptr) {
        return;
    }
    // The bitmap is loaded on each draw because SetRecModeButtonState only stores the new id and
    // then asks for a redraw.
    LoadBitmapWithSize(m_recButtonCell[0].bitmap, &m_recButtonCell[0].rect, m_recButtonBitmap);
    m_recButtonCell[0].bitmapId = m_recButtonBitmap;
    m_recButtonSet.Draw(dc, m_recButtonRect, 0, 1);
    dc->FillSolidRect(m_recTextRect, kBoxGrey);
    Font font;
    font.CreateFont(12, FW_NORMAL, false, false, "Arial");
    Font* old = dc->SelectObject(&font);
    dc->SetTextColor(kBoxText);
    dc->SetBkColor(kBoxGrey);
    RECT text = m_recTextRect;
    text.left += 1;
    text.right -= 1;
    dc->DrawText(kRecModeNames[GetRecMode() & 0x0F], &text,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The old font must be back in the device context before the local font is destroyed at the
    // end of the function.
    dc->SelectObject(old);
}

// Chooses the button's bitmap from the wanted state, the deck's capability and the registration
// state. Registration 0 or 1 leaves the button usable; another value shows the off bitmap and
// locks it. A deck for which IsCapabilityBit3Clear is false gets the off bitmap at once, with the
// lock and the stored state left alone.
void CDubbingWin::SetRecModeButtonState(int state) {
    CMdDeck* deck = RecordingDeck();
    if (deck != nullptr && !deck->IsCapabilityBit3Clear()) {
        m_recButtonBitmap = kRecButtonOff;
        RedrawRecModeBox();
        return;
    }
    const int g = RegistrationState();
    if (m_recButtonLocked == 0) {
        if (g == 0 || g == 1) {
            if (state == m_recButtonState) {
                return;
            }
        } else {
            // A dubbing runs: the button shows it cannot be used.
            m_recButtonState = state;
            m_recButtonBitmap = kRecButtonOff;
            RedrawRecModeBox();
            m_recButtonLocked = 1;
            return;
        }
    } else {
        // A locked button is released only by state 0 or by -2 and below. State 1 does not release
        // it, although it would not have locked it either.
        if (g > -2 && g != 0) {
            return;
        }
        // Falling through from here skips the same-state shortcut. That matters because the stored
        // state may equal the wanted one while the off bitmap is still showing.
        m_recButtonLocked = 0;
    }
    if (state >= kButtonNormal && state <= kButtonPressed) {
        m_recButtonState = state;
        m_recButtonBitmap = kRecButtonBitmaps[state];
        RedrawRecModeBox();
    }
}

// Shows the popup at the button with the current mode checked. The choice comes back as a command
// through OnCommand, which hands it to OnRecModeCommand, so nothing is changed here.
void CDubbingWin::TrackRecModeMenu() {
    Menu menu;
    if (!menu.LoadMenu(kRecModeMenu)) {
        return;
    }
    if (Menu* popup = SubMenuNamed(menu, "RecMode")) {
        static constexpr UINT kItems[4] = {kCmdStereo, kCmdMono, kCmdLp2, kCmdLp4};
        popup->CheckMenuItem(kItems[GetRecMode() & 0x03], MF_BYCOMMAND | MF_CHECKED);
        // With right alignment, the menu's right edge lines up with the button's right edge and
        // the menu hangs below it.
        POINT at{m_recButtonRect.right, m_recButtonRect.bottom};
        ClientToScreen(&at);
        popup->TrackPopupMenu(TPM_RIGHTALIGN, at.x, at.y, this);
    }
    menu.DestroyMenu();
}

// Code 10 is used for both record settings. The value is the new mode, or 0 or 16 for the disc
// option, while -1 means the setting was already as wanted.
void CDubbingWin::SendTargetHint(int code, int value) {
    if (COrvalisDoc* doc = Document()) {
        CUpdateHint hint;
        hint.target = m_targetViewCode;
        hint.code = code;
        hint.value = value;
        doc->UpdateAllViews(nullptr, 1, &hint);
    }
}

// Code -1 is passed over without a box; other codes are shown in the deck's own words.
void CDubbingWin::ShowDeckError(int code) {
    CMdDeck* deck = RecordingDeck();
    if (deck == nullptr || code == -1) {
        return;
    }
    std::string text;
    deck->GetErrorText(code, text);
    CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
}

void CDubbingWin::OnRecModeCommand(UINT command) {
    CMdDeck* deck = RecordingDeck();
    if (deck == nullptr) {
        return;
    }
    // Anything but the first three commands counts as mode 3, which holds because OnCommand passes
    // on only the four mode commands.
    const int wanted = command == kCmdStereo ? 0 : command == kCmdMono ? 1 : command == kCmdLp2 ? 2 : 3;
    QPointer<CDubbingWin> self(this);
    // Choosing the mode already set sends no deck command, but the target view still gets a hint,
    // with -1. The mask drops kOneDiscBit, without which a match would fail whenever that bit is
    // set.
    if ((GetRecMode() & 0x0F) == wanted) {
        SendTargetHint(10, -1);
        return;
    }
    const int result = deck->SetRecordMode(wanted);
    if (!self) {
        return;
    }
    if (result == 0) {
        SendTargetHint(10, wanted);
        return;
    }
    if (result == -1) {
        return;
    }
    // Only the deck's refusal is the recording state that the message
    // names; another failure has the deck's own text.
    if (wanted == 1 && result == CDeviceCmd::kErrRefused) {
        CErrorBox().ShowId(kTextMonoRefused, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ShowDeckError(result);
}

// Sets or clears record option 3 only if it differs from the request. With options 0x00 and
// allDiscs true, the option is set to 1 and the hint carries 0; with 0x08 and allDiscs false, it
// is cleared and the hint carries 16. If nothing differs, result stays 0 and the hint carries -1.
void CDubbingWin::ApplyRecordDiscMode(bool allDiscs) {
    CMdDeck* deck = RecordingDeck();
    if (deck == nullptr) {
        return;
    }
    QPointer<CDubbingWin> self(this);
    const bool set = (deck->GetRecordOptions() & 0x08) != 0;
    int value = -1;
    int result = 0;
    if (allDiscs && !set) {
        result = deck->SetRecordOption(3, 1);
        value = 0;
    } else if (!allDiscs && set) {
        result = deck->SetRecordOption(3, 0);
        value = 16;
    }
    if (!self) {
        return;
    }
    if (result != 0) {
        ShowDeckError(result);
        return;
    }
    SendTargetHint(10, value);
}

// Both sides' menus send the same command. A nonzero m_targetPlayModeMenu marks it as the
// target's, and clearing it before the work makes the next command go to the source side again.
void CDubbingWin::OnPlayModeOneDisc() {
    if (m_targetPlayModeMenu != 0) {
        m_targetPlayModeMenu = 0;
        ApplyRecordDiscMode(false);
        return;
    }
    CDiscWin::OnPlayModeOneDisc();
}

void CDubbingWin::OnPlayModeAllDiscs() {
    if (m_targetPlayModeMenu != 0) {
        m_targetPlayModeMenu = 0;
        ApplyRecordDiscMode(true);
        return;
    }
    CDiscWin::OnPlayModeAllDiscs();
}

// ---------------------------------------------------------------------------
// Names and times of the target side.

void CDubbingWin::ApplyTargetNameMode(UINT command) {
    // The display's flags say for which side its name menu was opened. Without a match the command
    // belongs to the source side, and the target's names stay as they are.
    if (!m_targetDisplay || !SameSide(m_targetDisplay->GetNameMenuFlags(), m_targetFlags)) {
        return;
    }
    // Using up the flags here lets one menu choice act on the target only once.
    m_targetDisplay->SetNameMenuFlags(0);
    CTrackListPane* tracks = m_targetDisplay->GetTrackList();
    if (tracks == nullptr) {
        return;
    }
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    const int mode = command == kCmdNameFirst    ? CListPane::kNameFirst
                     : command == kCmdNameSecond ? CListPane::kNameSecond
                                                 : CListPane::kNameBoth;
    if (tracks->GetNameMode() != mode) {
        CCaptionPane* caption = m_targetDisplay->GetCaptionPane();
        if (mode == CListPane::kNameFirst) {
            tracks->SetNameModeFirst();
        } else if (mode == CListPane::kNameSecond) {
            tracks->SetNameModeSecond();
        } else {
            tracks->SetNameModeBoth();
        }
        if (caption != nullptr) {
            if (mode == CListPane::kNameFirst) {
                caption->SetNameModeFirst();
            } else if (mode == CListPane::kNameSecond) {
                caption->SetNameModeSecond();
            } else {
                caption->SetNameModeBoth();
            }
        }
        // Switching list and caption can close the window or replace the display, so both are
        // tested before the hint is passed on.
        if (!self || !m_targetDisplay) {
            return;
        }
        CUpdateHint hint;
        hint.target = CUpdateHint::kSystem;
        hint.code = 21;
        m_targetDisplay->OnUpdateHint(this, 1, &hint);
        if (!self) {
            return;
        }
        // Only the change to both names needs a new layout. It is computed from the parent frame's
        // client size, not from this window's own.
        if (mode == CListPane::kNameBoth) {
            if (Wnd* frame = GetParent()) {
                const RECT client = frame->GetClientRect();
                Layout(SIZE_RESTORED, client.right, client.bottom);
            }
        }
        if (!self) {
            return;
        }
    }
    // Stored even when the list already had the mode, so the member and the list agree afterwards.
    m_targetNameMode = mode;
}

// Unlike the time commands, the base handler runs after the target step in either case. The test
// of self is needed because that step can end with the window deleted.
void CDubbingWin::OnNameModeFirst() {
    QPointer<CDubbingWin> self(this);
    ApplyTargetNameMode(kCmdNameFirst);
    if (self) {
        CDiscWin::OnNameModeFirst();
    }
}

void CDubbingWin::OnNameModeSecond() {
    QPointer<CDubbingWin> self(this);
    ApplyTargetNameMode(kCmdNameSecond);
    if (self) {
        CDiscWin::OnNameModeSecond();
    }
}

void CDubbingWin::OnNameModeBoth() {
    QPointer<CDubbingWin> self(this);
    ApplyTargetNameMode(kCmdNameBoth);
    if (self) {
        CDiscWin::OnNameModeBoth();
    }
}

// Serves exactly one side. If the target's time menu is waiting, the mode goes to the target
// display and the flags are cleared; otherwise the number is turned back into the matching base
// command, with 4 handled by the default case.
void CDubbingWin::ApplyTargetTimeMode(int mode) {
    if (m_targetDisplay && SameSide(m_targetDisplay->GetTimeMenuFlags(), m_targetFlags)) {
        PanelCall call(this);
        m_targetDisplay->SetTimeMode(mode);
        m_targetDisplay->SetTimeMenuFlags(0);
        return;
    }
    switch (mode) {
        case 0:
            CDiscWin::OnTimeTotal();
            return;
        case 1:
            CDiscWin::OnTimeRemain();
            return;
        case 2:
            CDiscWin::OnTimeElapsed();
            return;
        case 3:
            CDiscWin::OnTimeTrackRemain();
            return;
        default:
            CDiscWin::OnTimeDiscRemain();
            return;
    }
}

void CDubbingWin::OnTimeTotal() {
    ApplyTargetTimeMode(0);
}

void CDubbingWin::OnTimeRemain() {
    ApplyTargetTimeMode(1);
}

void CDubbingWin::OnTimeElapsed() {
    ApplyTargetTimeMode(2);
}

void CDubbingWin::OnTimeTrackRemain() {
    ApplyTargetTimeMode(3);
}

void CDubbingWin::OnTimeDiscRemain() {
    ApplyTargetTimeMode(4);
}

// ---------------------------------------------------------------------------
// Copy, paste and the jacket.

void CDubbingWin::OnCopyAllText() {
    // PreparePopup sets m_popupSide to 0 for the source side and 1 for the target, so the shared
    // command knows where its menu was opened.
    if (m_popupSide == 0) {
        CDiscWin::OnCopyAllText();
        return;
    }
    CopiedDisc copied;
    copied.database = DatabaseOfKind(m_targetKind);
    CComponent* component = GetTargetComponent();
    // For music files the disc number already is the record number. Other kinds need the component
    // to translate the disc into its database index.
    if (m_targetKind == CComponentPane::kKindFiles) {
        copied.record = m_targetDisc;
    } else if (component != nullptr) {
        copied.record = component->GetDiscDbIndex(m_targetDisc);
    }
    DiscRecord rec;
    // A copy that fails empties the stored disc, so a later paste cannot bring in titles from an
    // earlier copy the user meant to replace. ReadRecord runs only after the database and the
    // index have been checked.
    if (copied.database == nullptr || copied.record < 0 ||
        copied.database->ReadRecord(copied.record, rec) != 0 || !rec.IsContainer()) {
        SetCopiedDisc(CopiedDisc());
        return;
    }
    // The type and key travel with the record number, because the number alone cannot tell whether
    // the record has since been reused for another disc.
    copied.type = rec.type;
    copied.key = rec.key;
    SetCopiedDisc(copied);
    // The single window pastes what the dubbing window copied.
    CUiApp* app = GetUiApp();
    // The cast gives null both without an app and for a view of another class, and the copy then
    // stays with this window.
    if (auto* single = dynamic_cast<CDiscWin*>(app != nullptr ? app->GetSingleWindowView() : nullptr)) {
        single->SetCopiedDisc(copied);
    }
}

void CDubbingWin::OnPasteAllText() {
    if (m_popupSide == 0) {
        CDiscWin::OnPasteAllText();
        return;
    }
    CTrackListPane* tracks = m_targetDisplay ? m_targetDisplay->GetTrackList() : nullptr;
    if (tracks == nullptr) {
        return;
    }
    // The record may have been deleted or reused for another disc since the
    // copy: then nothing is pasted.
    if (!IsCopiedDiscValid()) {
        SetCopiedDisc(CopiedDisc());
        return;
    }
    const CopiedDisc& copied = GetCopiedDisc();
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    // m_pasting is set only while the titles are being filled in. It is reset only if the window
    // outlived the call, since the member is gone otherwise.
    m_pasting = 1;
    tracks->FillTitlesFromDatabase(copied.database, copied.record);
    if (self) {
        m_pasting = 0;
    }
}

void CDubbingWin::OnInitImageData() {
    // OnContextMenu raises this flag before it opens the target's jacket menu. Once raised, the
    // command never reaches the base class, even if the target has no jacket to reset.
    if (m_targetJacketMenu != 0) {
        m_targetJacketMenu = 0;
        if (auto* jacket = dynamic_cast<CJacketView*>(
                m_targetSource ? m_targetSource->GetJacketPane() : nullptr)) {
            PanelCall call(this);
            jacket->ResetImage();
        }
        return;
    }
    CDiscWin::OnInitImageData();
}

// ---------------------------------------------------------------------------
// The popup menu.

bool CDubbingWin::PreparePopup(POINT pt) {
    // Fills the m_popup members that the menu's commands read later. The side is the half of the
    // client width: with a width of 801 the limit is 400, so x 399 is left and x 400 is right.
    // When it returns false, the members keep their earlier values.
    const RECT client = GetClientRect();
    const bool left = pt.x < client.right / 2;
    if (left) {
        if (!CComponentPane::IsDiscOrFileKind(m_kind) || !m_display) {
            return false;
        }
        m_popupSide = 0;
        m_popupKind = m_kind;
        CTrackListPane* tracks = m_display->GetTrackList();
        m_popupNameMode = tracks != nullptr ? tracks->GetNameMode() : 0;
        m_popupDisc = m_currentDisc;
        m_popupComponent = CDiscWin::GetComponent();
        return true;
    }
    if (!CComponentPane::IsDiscOrFileKind(m_targetKind) || !m_targetDisplay) {
        return false;
    }
    m_popupSide = 1;
    m_popupKind = m_targetKind;
    CTrackListPane* tracks = m_targetDisplay->GetTrackList();
    m_popupNameMode = tracks != nullptr ? tracks->GetNameMode() : 0;
    m_popupDisc = m_targetDisc;
    m_popupComponent = GetTargetComponent();
    return true;
}

// Opens no menu while recording, while input is off or locked, while a list is busy, or in a
// registration state other than 0. A jacket has its own menu and is tested first, before the
// general text menu.
void CDubbingWin::OnContextMenu(Wnd*, POINT screenPt) {
    if (m_recordingIdle == 0 || m_inputEnabled == 0) {
        return;
    }
    if (IsListBusy() || IsInputLocked() || RegistrationState() != 0) {
        return;
    }
    // Both forms of the point are needed: the jacket test and the menu position use screen
    // coordinates, while the side test uses client coordinates.
    POINT pt = screenPt;
    ScreenToClient(&pt);
    PanelCall call(this);
    if (InTarget(pt)) {
        if (m_targetSource && m_targetSource->HitJacket(screenPt)) {
            m_targetJacketMenu = 1;
            m_targetSource->OnJacketContextMenu(screenPt);
            return;
        }
    } else if (m_source && m_source->HitJacket(screenPt)) {
        m_source->OnJacketContextMenu(screenPt);
        return;
    }
    if (!PreparePopup(pt)) {
        return;
    }
    // Not null here, because PreparePopup has already refused a side without a display.
    CDiscPanel* display = m_popupSide == 0 ? m_display.get() : m_targetDisplay.get();
    Menu menu;
    if (!menu.LoadMenu(kTextMenu)) {
        return;
    }
    Menu* popup = menu.GetSubMenu(0);
    if (popup == nullptr) {
        menu.DestroyMenu();
        return;
    }
    const bool trackListShown = display->GetListMode() == CDiscPanel::kTrackList;
    const bool hasTracks = m_popupComponent != nullptr &&
                           m_popupComponent->GetTrackCount(m_popupDisc) != 0;
    auto enable = [&](UINT id, bool on) {
        popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(kCmdSaveCsv, trackListShown && hasTracks);
    enable(kCmdCopyAllText, trackListShown);
    enable(kCmdPasteAllText, trackListShown && IsCopiedDiscValid());
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPt.x, screenPt.y, this);
    menu.DestroyMenu();
}

// ---------------------------------------------------------------------------
// The mouse.

void CDubbingWin::OnLButtonDown(UINT flags, POINT pt) {
    if (IsClickLocked()) {
        return;
    }
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    // A menu closed without a choice leaves its flags set. Clearing them on a new press keeps a
    // later source command from being taken for the target's.
    if (m_targetDisplay) {
        m_targetDisplay->SetNameMenuFlags(0);
        m_targetDisplay->SetTimeMenuFlags(0);
    }
    m_targetPlayModeMenu = 0;
    if (IsListBusy()) {
        return;
    }
    auto resetTarget = [&] {
        ClearSelection(kDubbingTarget);
    };
    // The strip between the sides is tested before the side itself. The target's transport buttons
    // get the press first; elsewhere on the strip the target's selection is cleared and the base
    // class handles the press.
    if (PtInRect(m_dividerRect, pt)) {
        if (m_targetTransport && m_targetTransport->HitTest(pt) != 0) {
            m_targetTransport->OnLButtonDown(flags, pt);
            return;
        }
        resetTarget();
        if (self) {
            CDiscWin::OnLButtonDown(flags, pt);
        }
        return;
    }
    if (!InTarget(pt)) {
        CDiscWin::OnLButtonDown(flags, pt);
        return;
    }
    if (InTargetSplitter(pt)) {
        m_cursorState = kCursorSplitter;
        UpdateCursor();
        m_targetTracker.Init(this, m_targetKind, m_targetFlags);
        const int moved = m_targetTracker.Track(pt);
        if (!self) {
            return;
        }
        // Track returns the distance dragged, which is added to the offset: 40 and a drag of -12
        // give 28. The splitter has to be applied before Layout so that the panes are placed from
        // the new position.
        m_targetOffset += moved;
        ApplyTargetSplitter();
        const RECT client = GetClientRect();
        Layout(SIZE_RESTORED, client.right, client.bottom);
        if (self) {
            RedrawWindow();
        }
        return;
    }
    const int area = HitTest(pt);
    if (area == kAreaSource && m_targetSource) {
        m_targetSource->OnLButtonDown(flags, pt);
        return;
    }
    // The sign is tested before the bit because a negative result such as -1 has all its bits set
    // and would pass for the display.
    if (area >= 0 && (area & kAreaDisplay) != 0 && PtInRect(m_targetDisplay->GetDisplayArea(), pt)) {
        m_targetDisplay->OnLButtonDown(flags, pt.x, pt.y);
        return;
    }
    if (area == kAreaButton && m_targetTransport) {
        m_targetTransport->OnLButtonDown(flags, pt);
        return;
    }
    if (PtInRect(m_recButtonRect, pt)) {
        CMdDeck* deck = RecordingDeck();
        // The press is used up even when the deck or the lock forbids the menu, so it does not go
        // on to move the window. The pressed look lasts as long as the menu is open.
        if (deck != nullptr && deck->IsCapabilityBit3Clear() && m_recButtonLocked == 0) {
            SetRecModeButtonState(kButtonPressed);
            TrackRecModeMenu();
            if (self) {
                SetRecModeButtonState(kButtonNormal);
            }
        }
        return;
    }
    if (InGrip(pt)) {
        CDiscWin::OnLButtonDown(flags, pt);
        return;
    }
    resetTarget();
    if (!self) {
        return;
    }
    // The window's close button sits on this side.
    if (PtInRect(m_closeRect, pt)) {
        TrackCloseButton();
        return;
    }
    // Telling the frame that its caption was pressed lets the system move the window, so an empty
    // spot on this side works as a title bar.
    PostToFrame(WM_NCLBUTTONDOWN, HTCAPTION, pt);
}

void CDubbingWin::OnMouseMove(UINT flags, POINT pt) {
    // The frame's rectangle is refreshed before the input tests, so it stays current even while
    // input is locked.
    if (Wnd* frame = GetParent()) {
        frame->GetWindowRect(&m_windowRect);
    }
    if (m_recordingIdle == 0 || m_inputEnabled == 0 || IsInputLocked()) {
        return;
    }
    {
        PanelCall call(this);
        POINT screen = pt;
        ClientToScreen(&screen);
        if (m_targetSource) {
            if (m_targetSource->HitTest(screen)) {
                m_targetSource->OnMouseMove(flags, pt);
            } else if (m_targetSource->GetRepeatButtonState() != 0) {
                m_targetSource->SetRepeatButtonState(0);
            }
        }
        if (!IsListBusy()) {
            // A locked button is left alone here, so moving the mouse cannot replace its off
            // bitmap.
            if (m_recButtonLocked == 0) {
                SetRecModeButtonState(PtInRect(m_recButtonRect, pt) ? kButtonHover : kButtonNormal);
            }
            if (m_targetDisplay) {
                m_targetDisplay->OnMouseMove(flags, pt.x, pt.y);
            }
            if (InTarget(pt)) {
                m_cursorState = InTargetSplitter(pt) ? kCursorSplitter : kCursorArrow;
                UpdateCursor();
                if (m_cursorState == kCursorSplitter) {
                    Wnd::OnMouseMove(flags, pt);
                    return;
                }
            }
        }
    }
    // The target side has been served above; only moves over the source side go to the base class.
    // The block above ends first, so its PanelCall is already gone.
    if (!InTarget(pt)) {
        CDiscWin::OnMouseMove(flags, pt);
    }
}

void CDubbingWin::OnLButtonUp(UINT flags, POINT pt) {
    if (IsInputLocked()) {
        return;
    }
    if (!InTarget(pt)) {
        CDiscWin::OnLButtonUp(flags, pt);
        return;
    }
    if (m_targetDisplay) {
        PanelCall call(this);
        m_targetDisplay->OnLButtonUp(flags, pt.x, pt.y);
    }
    // Capture is released only if this window holds it; another window's capture must not be
    // broken.
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    Wnd::OnLButtonUp(flags, pt);
}

bool CDubbingWin::OnSetCursor(Wnd* wnd, UINT hitTest, UINT message) {
    if (m_recordingIdle == 0 || m_inputEnabled == 0 || m_erasePauseOver == 0) {
        gui::SetCursor(m_waitCursor);
        return true;
    }
    return CDiscWin::OnSetCursor(wnd, hitTest, message);
}

void CDubbingWin::OnLButtonDblClk(UINT flags, POINT pt) {
    if (m_recordingIdle == 0 || m_inputEnabled == 0 || IsListBusy() || IsInputLocked()) {
        return;
    }
    // The buttons of both sides know no double click: a quick second press
    // is a press.
    if (HitTest(pt) == kAreaButton) {
        OnLButtonDown(flags, pt);
        return;
    }
    if (!InTarget(pt)) {
        CDiscWin::OnLButtonDblClk(flags, pt);
        return;
    }
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    if (m_targetDisplay && PtInRect(m_targetDisplay->GetDisplayArea(), pt)) {
        if (CTrackListPane* list = m_targetDisplay->GetTrackList()) {
            list->PlayTrackAt(flags, pt.x, pt.y);
        }
    }
    POINT screen = pt;
    ClientToScreen(&screen);
    // self is tested first because the two tests after it read members, and starting a track above
    // may have ended with the window deleted.
    if (self && m_targetSource && m_targetSource->HitTest(screen)) {
        if (CItemPane* list = m_targetSource->GetShownList()) {
            list->OnLButtonDblClk(flags, pt.x, pt.y);
        }
    }
    if (self) {
        Wnd::OnLButtonDblClk(flags, pt);
    }
}

bool CDubbingWin::OnMouseWheel(UINT flags, short delta, POINT screenPt) {
    if (IsInputLocked()) {
        // True marks the wheel as handled, so a locked window does not pass it on.
        return true;
    }
    POINT pt = screenPt;
    ScreenToClient(&pt);
    if (!InTarget(pt)) {
        return CDiscWin::OnMouseWheel(flags, delta, screenPt);
    }
    PanelCall call(this);
    // Leaves out a strip at the right edge of the pane. With a right edge of 400 and a strip of
    // 15, x 384 still scrolls and x 385 does not. The rectangle is taken by value, so the caller's
    // copy keeps its width.
    auto inside = [&pt](RECT r, int strip) {
        r.right -= strip;
        return PtInRect(r, pt);
    };
    if (m_targetKind != CComponentPane::kKindTuner && m_targetDisplay) {
        if (CTrackListPane* tracks = m_targetDisplay->GetTrackList()) {
            RECT r{};
            if (inside(*tracks->GetListRect(&r), 15)) {
                tracks->OnMouseWheel(flags, delta, pt.x, pt.y);
            }
        }
    }
    if (CItemPane* list = m_targetSource ? m_targetSource->GetShownList() : nullptr) {
        if (inside(list->GetPaneRect(), 12)) {
            list->OnMouseWheel(flags, delta, pt.x, pt.y);
        }
    }
    return Wnd::OnMouseWheel(flags, delta, screenPt);
}

// ---------------------------------------------------------------------------
// Drops.

void CDubbingWin::OnDropFiles(HDROP drop) {
    if (drop == nullptr || DragQueryFileCount(drop) == 0) {
        return;
    }
    POINT pt{};
    DragQueryPoint(drop, &pt);
    if (!InTarget(pt)) {
        CDiscWin::OnDropFiles(drop);
        return;
    }
    // On this side only an MD component takes files, and only on the jacket. Of several dropped
    // files just the first is used.
    if (m_targetKind != CComponentPane::kKindMd || !m_targetSource) {
        return;
    }
    POINT screen = pt;
    ClientToScreen(&screen);
    if (m_targetSource->HitJacket(screen)) {
        if (auto* jacket = dynamic_cast<CJacketView*>(m_targetSource->GetJacketPane())) {
            PanelCall call(this);
            // The path as dropped: its case and length name the file.
            jacket->SetImageFromFile(DragQueryFile(drop, 0));
        }
    }
}

BOOL CDubbingWin::AcceptsDrops() {
    return CDiscWin::AcceptsDrops();
}

BOOL CDubbingWin::AcceptsDrop(int x, int y) {
    if (InTarget(POINT{x, y})) {
        return m_targetKind == CComponentPane::kKindMd ? TRUE : FALSE;
    }
    return CDiscWin::AcceptsDrops();
}

int CDubbingWin::GetDropValue(int x, int y, int type) {
    return DropHitTest(x, y, type);
}

int CDubbingWin::DropHitTest(int x, int y, int area) {
    // The target's transport can lie outside the target area, so a button drop is also tested
    // against its buttons before the base class is asked.
    if (!InTarget(POINT{x, y}) && !(area == kAreaButton && m_targetTransport &&
                                    m_targetTransport->HitTest(POINT{x, y}) != 0)) {
        return CDiscWin::DropHitTest(x, y, area);
    }
    PanelCall call(this);
    switch (area) {
        case 1: {
            CCaptionPane* caption = m_targetDisplay ? m_targetDisplay->GetCaptionPane() : nullptr;
            return caption != nullptr ? caption->GetDropDisc(x, y) : -1;
        }
        case 2: {
            CTrackListPane* tracks = m_targetDisplay ? m_targetDisplay->GetTrackList() : nullptr;
            return tracks != nullptr ? tracks->HitTestPoint(x, y) : -1;
        }
        case kAreaButton:
            return m_targetTransport ? m_targetTransport->DropTargetAt(POINT{x, y}) : -1;
        default:
            return -1;
    }
}

void CDubbingWin::TrackDragOver(int x, int y, BOOL show, int area) {
    const bool onTargetButton =
        m_targetTransport && m_targetTransport->HitTest(POINT{x, y}) != 0;
    if (!InTarget(POINT{x, y}) && !onTargetButton) {
        CDiscWin::TrackDragOver(x, y, show, area);
        return;
    }
    PanelCall call(this);
    CCaptionPane* caption = m_targetDisplay ? m_targetDisplay->GetCaptionPane() : nullptr;
    CTrackListPane* tracks = m_targetDisplay ? m_targetDisplay->GetTrackList() : nullptr;
    // Each part is told on every move whether it is the one under the drag. A part the drag has
    // left gets FALSE and removes its highlight.
    if (caption != nullptr) {
        caption->ShowDropHighlight(x, y, area == 1 ? show : FALSE);
    }
    // The list is also called when it still holds a drop row, since the old line has to be erased
    // after the drag has moved elsewhere.
    if (tracks != nullptr && (area == 2 || tracks->GetDropRow() != -1)) {
        tracks->DrawDropLineAt(x, y, area == 2 ? show : FALSE);
    }
    if (m_targetTransport) {
        m_targetTransport->TrackDropHover(x, y, area == kAreaButton ? show : FALSE);
    }
}

void CDubbingWin::ShowDropFeedback(int x, int y, BOOL on, int zone) {
    TrackDragOver(x, y, on, zone);
}

// ---------------------------------------------------------------------------
// Commands and messages.

bool CDubbingWin::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT command = LOWORD(wParam);
    switch (command) {
        case kCmdStereo:
        case kCmdMono:
        case kCmdLp2:
        case kCmdLp4:
            OnRecModeCommand(command);
            return true;
        case kCmdListNext:
        case kCmdListBack:
        case kCmdCaptionNext:
        case kCmdCaptionBack:
        case kCmdEditUp:
        case kCmdEditDown:
        case kCmdEditCancel: {
            QPointer<CDubbingWin> self(this);
            if (m_targetDisplay) {
                PanelCall call(this);
                CTrackListPane* tracks = m_targetDisplay->GetTrackList();
                CCaptionPane* caption = m_targetDisplay->GetCaptionPane();
                // The commands reach the list and the caption differently. List-next and edit-down
                // move both forward, and edit-up moves both back. List-back moves only the list,
                // and the two caption commands move only the caption.
                const bool listForward = command == kCmdListNext || command == kCmdEditDown;
                const bool listBack = command == kCmdListBack || command == kCmdEditUp;
                const bool captionForward =
                    command == kCmdListNext || command == kCmdEditDown || command == kCmdCaptionNext;
                const bool captionBack = command == kCmdCaptionBack || command == kCmdEditUp;
                if (command == kCmdEditCancel) {
                    if (tracks != nullptr) {
                        tracks->CancelTitleEdit();
                    }
                    if (self && caption != nullptr && m_targetDisplay) {
                        caption->CancelEdit();
                    }
                } else {
                    if (tracks != nullptr && (listForward || listBack)) {
                        tracks->EndTitleEdit(FALSE, listBack ? TRUE : FALSE);
                    }
                    if (self && m_targetDisplay && caption != nullptr &&
                        (captionForward || captionBack)) {
                        caption->EndEdit(0, captionBack ? 1 : 0);
                    }
                }
            }
            // The source side may have an editor open too, so a windowed kind gets the same
            // command after the target. The result is true either way.
            if (self && IsWindowedKind(m_kind)) {
                CDiscWin::OnCommand(wParam, lParam);
            }
            return true;
        }
        default:
            return CDiscWin::OnCommand(wParam, lParam);
    }
}

LRESULT CDubbingWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows keeps the low four bits of this parameter for itself, so they are masked off before
    // the comparison. A close never reaches the base class: it quits the program when idle and is
    // dropped during a recording.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        if (m_recordingIdle != 0) {
            if (CUiApp* app = GetUiApp()) {
                app->QuitProgram();
            }
        }
        return 0;
    }
    if (message == WM_NOTIFY && lParam != 0) {
        auto* request = reinterpret_cast<ToolTipRequest*>(lParam);
        if (request->hdr.code == TTN_NEEDTEXT) {
            const UINT id = static_cast<UINT>(request->hdr.idFrom);
            static constexpr struct {
                UINT tool;
                UINT text;
            } kToolTexts[] = {{203, 61273}, {204, 61274}, {205, 61275}, {207, 61276}, {209, 2242}};
            for (const auto& t : kToolTexts) {
                if (t.tool == id) {
                    request->text = res::LoadString(t.text);
                    return 0;
                }
            }
            // Ids outside the table are offered to the target's transport; if it has no text
            // either, the message goes on to the base class.
            if (m_targetTransport && m_targetTransport->GetToolText(id, request->text)) {
                return 0;
            }
        }
    }
    return CDiscWin::WindowProc(message, wParam, lParam);
}
