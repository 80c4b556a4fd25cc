/*
 * Decides for each button of the transport panel whether it shows, where it stands and whether it
 * is normal, lit or off. Create sets up the skin parts from the button table. UpdateButtonStates
 * then runs on hints and on a change of kind: IsButtonShown settles visibility, ComputeState the
 * state, IsActionAvailable can still grey a normal button, and the rows are laid out again. A
 * button's code is the index into the button table, the state tables and the parts, and gives its
 * tool id, so their order must stay the same.
 */
#include "windows/transport_panel.h"

#include "model/cd_player.h"
#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/tool_tip.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "ui/ui_app.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/dubbing_win.h"
#include "windows/source_panel.h"

namespace {

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// Layout columns of the button table.
constexpr int kColumnMd = 0;
constexpr int kColumnCd = 1;
constexpr int kColumnOther = 2;
constexpr int kColumnFiles = 3;
constexpr int kColumnLibrary = 4;
constexpr int kColumnTarget = 5;

// The target side's pages over codes 19 to 30.
constexpr BYTE kSynchroPage[12] = {1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0};
// Entry i stands for code 19 + i. Codes 19, 20, 21 and 29 are on both pages and 22 on neither; 23,
// 24, 26 and 27 belong to the synchro page, and 25, 28 and 30 to the manual page.
constexpr BYTE kManualPage[12] = {1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1};

constexpr int O = CTransportPanel::kOff;

// Base states by play column (P) and by registration state (R: kinds 0, 9
// and 10; Q: the MD deck).
constexpr int kTableP[39][6] = {
    {0, O, O, O, O, 0}, {0, 0, 0, O, O, 0}, {0, 1, 1, 1, 1, 0}, {0, 0, 1, 0, 1, 0},
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, O, O, 0}, {0, 0, 0, O, O, 0}, {0, 0, 0, O, O, 0},
    {0, 0, 0, O, O, 0}, {0, 0, 0, O, O, O}, {0, 0, 0, O, O, O}, {O, 0, 0, O, O, O},
    {0, 0, 0, O, O, O}, {O, 0, 0, O, O, O}, {0, 0, 0, O, O, O}, {0, 0, 0, O, O, O},
    {0, 0, 0, O, O, O}, {0, 0, 0, O, O, O}, {0, 0, 0, O, O, O}, {0, O, O, 1, 0, O},
    {0, O, O, O, O, 0}, {0, O, O, O, O, 0}, {0, O, O, 1, 0, O}, {0, O, O, O, 0, O},
    {0, O, O, O, 0, O}, {0, O, O, O, O, 0}, {0, O, O, O, 0, 0}, {0, O, O, O, 0, 0},
    {O, O, O, 0, 0, O}, {O, O, O, 0, 0, O}, {0, O, 0, O, O, O}, {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, O, O, O}, {0, O, O, O, O, 0}, {0, O, O, O, O, 0},
    {0, O, O, O, O, 0}, {0, 0, 0, 0, 0, 0}, {0, O, O, O, O, 0},
};
// The row is the button code and the column the registration state. ComputeState looks here for
// states 1 to 5; state 0 and states above 5 stay with kTableP.
constexpr int kTableR[39][6] = {
    {0, 0, O, O, O, O}, {0, O, O, O, O, O}, {0, 0, 1, 1, 1, 0}, {0, 0, O, O, O, O},
    {0, 0, 0, 0, 0, 0}, {0, 0, O, O, O, O}, {0, 0, O, O, O, O}, {0, 0, O, O, O, O},
    {0, 0, O, O, O, O}, {0, O, O, O, O, O}, {0, O, O, O, O, O}, {0, O, O, O, O, O},
    {0, O, O, O, O, O}, {0, O, O, O, O, O}, {O, O, O, O, O, O}, {O, O, O, O, O, O},
    {O, O, O, O, O, O}, {0, 0, O, O, O, O}, {0, 0, O, O, O, O}, {0, 0, 0, O, O, O},
    {0, O, O, O, O, O}, {0, O, O, O, O, O}, {0, 0, 0, O, O, O}, {0, 0, O, O, 0, 0},
    {0, 0, O, O, 0, 0}, {0, O, O, O, O, O}, {0, 0, O, O, O, O}, {0, 0, O, O, O, O},
    {0, 0, 0, 0, 0, 0}, {O, 0, 0, 0, 0, 0}, {0, O, O, O, O, O}, {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, O, O, O, O, O}, {0, O, O, O, O, O},
    {0, O, O, O, O, O}, {0, 0, 0, 0, 0, 0}, {0, O, O, O, O, O},
};
constexpr int kTableQ[39][6] = {
    {0, O, O, O, O, O}, {0, O, O, O, O, O}, {0, O, 1, 1, 1, 0}, {0, O, O, O, O, O},
    {0, 0, 0, 0, 0, 0}, {0, O, O, O, O, O}, {0, O, O, O, O, O}, {0, O, O, O, O, O},
    {0, O, O, O, O, O}, {0, O, O, O, O, O}, {0, O, O, O, O, O}, {0, O, O, O, O, O},
    {0, O, O, O, O, O}, {0, O, O, O, O, O}, {O, O, O, O, O, O}, {O, O, O, O, O, O},
    {O, O, O, O, O, O}, {0, 0, O, O, O, O}, {0, 0, O, O, O, O}, {0, 0, 0, O, O, O},
    {0, O, O, O, O, O}, {0, O, O, O, O, O}, {0, 0, 0, O, O, O}, {0, 0, O, O, 0, 0},
    {0, 0, O, O, 0, 0}, {0, O, O, O, O, O}, {0, 0, O, O, O, O}, {0, 0, O, O, O, O},
    {0, 0, 0, 0, 0, 0}, {O, 0, 0, 0, 0, 0}, {0, O, O, O, O, O}, {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, O, O, O, O, O}, {0, O, O, O, O, O},
    {0, O, O, O, O, O}, {0, 0, 0, 0, 0, 0}, {0, O, O, O, O, O},
};

// Maps a play state to a column of kTableP; a state not listed falls into column 0. The states of
// column 1 are the same ones that IsPlaying accepts, so a new playing state has to be added to
// both.
int PlayColumn(int s) {
    switch (s) {
        case 17:
        case 25:
        case 26:
        case 32:
        case 33:
        case 48:
        case 49:
        case 50:
        case 51:
            return 1;
        case 18:
        case 34:
        case 35:
            return 2;
        case 21:
        case 27:
        case 28:
            return 3;
        case 22:
            return 4;
        case 19:
            return 5;
        default:
            return 0;
    }
}

bool IsPlaying(int s) {
    return s == 17 || s == 25 || s == 26 || s == 32 || s == 33 || (s >= 48 && s <= 51);
}

// A missing component counts as having one slot, so the tests for more than one slot fail for it
// and the changer buttons stay hidden.
int SlotCountOf(CComponent* c) {
    return c != nullptr ? c->GetSlotCount() : 1;
}

}  // namespace

// A row's place in the table must equal its code, because the code is used directly as the index.
// The six flags at the end belong to kColumnMd up to kColumnTarget: code 2 with {1, 1, 0, 1, 0, 1}
// is in the layout for MD, CD, files and the target side, but not for other kinds or the library.
const CTransportPanel::Button CTransportPanel::kButtons[kButtonCount] = {
    {0, 15, 0, 1311, 21, 16, 61248, 2239, {1, 1, 0, 0, 0, 1}},
    {1, 43, 0, 1334, 21, 16, 61249, 2239, {1, 1, 0, 0, 0, 1}},
    {2, 71, 0, 0, 23, 16, 61250, 2239, {1, 1, 0, 1, 0, 1}},
    {3, 99, 0, 184, 16, 16, 61251, 2239, {1, 1, 0, 1, 0, 1}},
    {4, 127, 0, 207, 16, 16, 61252, 2239, {1, 1, 0, 1, 0, 1}},
    {5, 155, 0, 92, 23, 16, 61253, 2239, {1, 1, 0, 1, 0, 1}},
    {6, 181, 0, 115, 23, 16, 61254, 2239, {1, 1, 0, 1, 0, 1}},
    {7, 211, 0, 138, 23, 16, 61255, 2239, {1, 1, 0, 1, 0, 1}},
    {8, 237, 0, 161, 23, 16, 61256, 2239, {1, 1, 0, 1, 0, 1}},
    {9, 25, 370, 230, 23, 20, 63148, 2239, {1, 0, 0, 0, 0, 0}},
    {10, 50, 370, 253, 23, 20, 61258, 2239, {1, 0, 0, 0, 0, 0}},
    {11, 75, 370, 299, 23, 20, 61259, 2239, {1, 0, 0, 0, 0, 0}},
    {12, 100, 370, 276, 23, 20, 61260, 2239, {1, 0, 0, 0, 0, 0}},
    {13, 125, 370, 322, 23, 20, 61261, 2239, {1, 0, 0, 0, 0, 0}},
    {14, 150, 370, 345, 23, 20, 61262, 2239, {1, 0, 0, 0, 0, 0}},
    {15, 175, 370, 368, 23, 20, 61263, 2239, {1, 0, 0, 0, 0, 0}},
    {16, 200, 370, 391, 23, 20, 61264, 2239, {1, 0, 0, 0, 0, 0}},
    {17, 225, 370, 414, 23, 20, 61265, 2239, {1, 0, 0, 0, 1, 1}},
    {18, 225, 370, 458, 21, 19, 2222, 2239, {0, 0, 0, 1, 0, 0}},
    {19, 5, 15, 700, 37, 29, 61267, 2241, {0, 0, 0, 0, 0, 1}},
    {20, 0, 215, 1173, 51, 18, 2226, 2241, {0, 0, 0, 0, 0, 1}},
    {21, 0, 240, 1225, 51, 18, 2227, 2241, {0, 0, 0, 0, 0, 1}},
    {22, 5, 15, 768, 23, 20, 2223, 2241, {0, 0, 0, 0, 0, 1}},
    {23, 5, 60, 586, 37, 29, 61269, 2241, {0, 0, 0, 0, 0, 1}},
    {24, 5, 90, 624, 37, 29, 61270, 2241, {0, 0, 0, 0, 0, 1}},
    {25, -2, 280, 1412, 53, 17, 63150, 2243, {0, 0, 0, 0, 0, 1}},
    {26, 5, 280, 851, 37, 19, 63155, 2241, {0, 0, 0, 0, 0, 1}},
    {27, 5, 280, 889, 37, 19, 63156, 2241, {0, 0, 0, 0, 0, 1}},
    {28, 5, 50, 662, 37, 29, 2228, 2241, {0, 0, 0, 0, 0, 1}},
    {29, 5, 310, 927, 37, 19, 2236, 2238, {0, 0, 0, 0, 0, 1}},
    {30, 5, 340, 737, 37, 19, 2237, 2238, {0, 0, 0, 0, 0, 1}},
    {31, 50, 350, 437, 21, 19, 2232, 2239, {0, 0, 0, 1, 1, 0}},
    {32, 50, 350, 58, 27, 19, 2234, 2239, {1, 1, 1, 1, 1, 0}},
    {33, 23, 371, 1276, 23, 18, 61257, 2239, {1, 0, 0, 0, 1, 0}},
    {34, 53, 350, 1520, 23, 21, 2229, 2240, {0, 0, 0, 1, 0, 0}},
    {35, 3, 350, 1472, 23, 21, 2230, 2240, {0, 0, 0, 1, 0, 0}},
    {36, 28, 350, 1496, 23, 21, 2231, 2240, {0, 0, 0, 1, 0, 0}},
    {37, 78, 350, 1544, 23, 21, 2235, 2239, {1, 1, 1, 1, 1, 1}},
    {38, 3, 350, 1357, 55, 18, 63149, 2240, {1, 1, 0, 0, 0, 0}},
};

CTransportPanel::CTransportPanel(int kind, Wnd* owner, int flags)
    : CComponentPane(kind, owner, flags) {
    CSkinPart::LoadSharedSheet();
}

CTransportPanel::~CTransportPanel() = default;

bool CTransportPanel::IsTargetSide() const {
    // The target side is known by the absence of both flags, so a panel created with neither of
    // them counts as the target.
    return (m_flags & (kSingleWindow | kDubbingSource)) == 0;
}

// The recording column's buttons exist only on the dubbing target side.
static bool SkippedOn(bool target, int code) {
    // Create gives these parts no Setup on the other panels, so a loop that draws, hides or
    // hit-tests parts has to pass them over.
    return !target && code >= 19 && code <= 30;
}

void CTransportPanel::Create() {
    const bool target = IsTargetSide();
    for (int c = 0; c < kButtonCount; ++c) {
        if (SkippedOn(target, c)) {
            continue;
        }
        const Button& b = m_table[c];
        // The picture is cut from the top of the sheet at iconX, in the button's own size. Code 0
        // stands at {15, 0, 36, 16} and takes {1311, 0, 1332, 16}; the layout methods move it
        // later.
        m_parts[c].Setup({b.x, b.y, b.x + b.width, b.y + b.height},
                         {b.iconX, 0, b.iconX + b.width, b.height}, CSkinPart::kSheetImage, -1);
        m_parts[c].SetTag(static_cast<DWORD>(c));
    }
    LoadBackgrounds();
    // Without an owner there is no tip window, and AddTool, DelTool and MoveButton check for that.
    if (m_owner != nullptr) {
        m_toolTip = std::make_unique<ToolTip>(m_owner);
    }
}

void CTransportPanel::LoadBackgrounds() {
    const bool target = IsTargetSide();
    for (int c = 0; c < kButtonCount; ++c) {
        if (SkippedOn(target, c)) {
            continue;
        }
        const Button& b = m_table[c];
        m_parts[c].SetBackground(nullptr, b.background, {0, 0, b.width, b.height}, FALSE);
    }
}

// ---------------------------------------------------------------------------
// The context the rules read.

int CTransportPanel::RegistrationState() const {
    COrvalisDoc* doc = Document();
    CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    // State 0 stands in for a missing document or registration, which makes ComputeState use the
    // play table.
    return reg != nullptr ? reg->GetState() : 0;
}

int CTransportPanel::CurrentFunction() const {
    COrvalisDoc* doc = Document();
    int current = CSystemUnit::kNone;
    if (doc != nullptr && doc->GetSystemUnit() != nullptr) {
        doc->GetSystemUnit()->GetCurrentFunction(current);
    }
    return current;
}

CDubbingWin* CTransportPanel::TargetView() const {
    // Null for the other sides, and also when the owner is no CDubbingWin. The side helpers below
    // then try the owner as a CDiscWin.
    return IsTargetSide() ? dynamic_cast<CDubbingWin*>(m_owner) : nullptr;
}

CDiscPanel* CTransportPanel::SideDisplayPanel() const {
    if (CDubbingWin* dubbing = TargetView()) {
        return dubbing->GetTargetDisplayPanel();
    }
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    return view != nullptr ? view->GetDisplayPanel() : nullptr;
}

CSourcePanel* CTransportPanel::SideSourcePanel() const {
    if (CDubbingWin* dubbing = TargetView()) {
        return dubbing->GetTargetSourcePanel();
    }
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    return view != nullptr ? view->GetSourcePanel() : nullptr;
}

CItemPane* CTransportPanel::SourceList() const {
    if (CDubbingWin* dubbing = TargetView()) {
        CSourcePanel* source = dubbing->GetTargetSourcePanel();
        return source != nullptr ? source->GetShownList() : nullptr;
    }
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    return view != nullptr ? view->GetSourceItemPane() : nullptr;
}

RECT CTransportPanel::SourceRect() const {
    CSourcePanel* source = SideSourcePanel();
    // The top row and the lower source buttons line up with the source panel; without one they
    // fall back to this panel's own rectangle.
    return source != nullptr ? source->GetRect() : m_rect;
}

int CTransportPanel::PlayStateForButtons() {
    // The play state counts only for the disc this panel shows. While disc 2 plays, a panel on
    // disc 5 gets the stopped state, and so does the library view, so their buttons do not follow
    // a disc they do not show.
    if (GetViewMode() == 2 || m_component == nullptr || m_component->GetCurrentDisc() != m_disc) {
        return CComponent::kStateStopped;
    }
    return m_component->GetPlayState();
}

// ---------------------------------------------------------------------------
// Visibility.

int CTransportPanel::GetLayoutColumn() const {
    // The order of the tests matters: the target side comes before the library view, and the
    // library view before the kind of component.
    if (IsTargetSide()) {
        return kColumnTarget;
    }
    if (GetViewMode() == 2) {
        return kColumnLibrary;
    }
    switch (m_kind) {
        case kKindMd:
            return kColumnMd;
        case kKindCd:
        case kKindPcCd:
            return kColumnCd;
        case kKindFiles:
            return kColumnFiles;
        default:
            return kColumnOther;
    }
}

int CTransportPanel::IsInLayout(int code) const {
    if (code < 0 || code >= kButtonCount) {
        return 0;
    }
    return m_table[code].shown[GetLayoutColumn()];
}

int CTransportPanel::IsButtonShown(int code) const {
    if (code < 0 || code >= kButtonCount) {
        return 0;
    }
    const bool target = IsTargetSide();
    int v = IsInLayout(code);
    if (target && code >= 19 && code <= 30) {
        // The recording page replaces the table's flag here. Code 25 has its target flag set, yet
        // it shows on the manual page only.
        v = (m_recPage != 0 ? kSynchroPage : kManualPage)[code - 19];
    }
    // A tuner panel has no transport buttons, except in the library view, where the kind does not
    // count.
    if (m_kind == kKindTuner && GetViewMode() != 2) {
        return 0;
    }
    if (m_component == nullptr) {
        return v;
    }
    COrvalisDoc* doc = Document();
    CSystemUnit* system = doc != nullptr ? doc->GetSystemUnit() : nullptr;
    if (target && (code == 26 || code == 27)) {
        CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
        // Codes 26 and 27 share one place and exclude each other: with the mode flag on 26 may
        // show, with it off 27.
        if (reg != nullptr && (reg->IsModeFlagOn() != FALSE) != (code == 26)) {
            return 0;
        }
    }
    if (code == 25 || code == 38) {
        // The changer buttons need more than one slot, a CD or MD panel and a configuration other
        // than kConfigMdHub. The system unit came from the document, so once it is known to exist,
        // doc can be used below without a test.
        if (system == nullptr || system->GetConfiguration() == CSystemUnit::kConfigMdHub) {
            return 0;
        }
        if (m_kind == kKindCd) {
            v = v && SlotCountOf(doc->GetCdPlayer()) > 1;
        } else if (m_kind == kKindMd) {
            v = v && SlotCountOf(doc->GetMdDeckA()) > 1;
        } else {
            return 0;
        }
    }
    // The two buttons also need bit 0 of the system unit's flags, whichever of them the mode flag
    // has picked.
    if ((code == 26 || code == 27) && (system == nullptr || (system->GetFlags() & 1) == 0)) {
        return 0;
    }
    return v;
}

// ---------------------------------------------------------------------------
// States.

int CTransportPanel::AdjustRecordingState(int code, int b, int s, int g) {
    // Takes the table state b and overrides it for the recording buttons, with s as the play state
    // and g as the registration state. Codes without a rule here return b unchanged.
    if (m_component == nullptr) {
        return b;
    }
    const int f = CurrentFunction();
    // When no dubbing source is chosen, the current function stands in for it in the rules that
    // read e.
    int e = GetDubbingSourceKind();
    if (e == kNoKind) {
        e = f;
    }
    const bool synchro = m_recPage != 0;
    COrvalisDoc* doc = Document();
    switch (code) {
        case 19: {
            if (m_component->GetSlotCount() == 1 && s == CComponent::kStateChangingDiscs) {
                return kOff;
            }
            // Off while the current function is this panel's own kind, as the component would be
            // source and target at once.
            if (f == m_kind) {
                return kOff;
            }
            CSystemUnit* system = doc != nullptr ? doc->GetSystemUnit() : nullptr;
            // A PC CD or file source needs an input code assigned in the system unit.
            if ((e == kKindPcCd || e == kKindFiles) &&
                (system == nullptr || system->GetInputCode(e) == CSystemUnit::kNone)) {
                return kOff;
            }
            // On the synchro page, disc, file and tuner sources also need a registration state of
            // at least 1.
            if (synchro && IsDiscFileOrTunerKind(e) && g < 1) {
                return kOff;
            }
            return b;
        }
        case 20:
            if (IsDiscOrFileKind(e)) {
                return synchro ? kLit : b;
            }
            // A source that is neither disc nor file forces the manual page. This happens inside
            // the loop of UpdateButtonStates, so the codes from 21 on are already judged with
            // m_recPage at 0. The flags of part 20 are cleared here because returning kOff makes
            // the caller disable the part but not uncheck it.
            if (m_owner != nullptr && m_owner->GetSafeHwnd()) {
                Dc* dc = m_owner->GetDC();
                m_parts[20].SetState(
                    dc, m_parts[20].GetFlags() &
                            ~(CSkinPart::kPressed | CSkinPart::kChecked | CSkinPart::kDisabled));
                m_owner->ReleaseDC(dc);
            }
            m_recPage = 0;
            return kOff;
        case 21:
            // Lit as the counterpart of code 20: on the manual page, and for a tuner source on
            // either page.
            return (!synchro || e == kKindTuner) ? kLit : b;
        case 23:
        case 24:
            if (!IsDiscOrFileKind(e) && e != kKindTuner) {
                return kOff;
            }
            // Registration state 6 lies outside the state tables, so code 23 has to be switched
            // off for it here.
            if (code == 23 && g == 6) {
                return kOff;
            }
            return m_component->IsDiscPresent(m_disc) != 0 ? b : kOff;
        case 25:
            return g != 0 ? kOff : b;
        case 26:
        case 27:
            // Asks for the chosen dubbing source itself and not for e, so a CD that is merely the
            // current function does not enable these two.
            return GetDubbingSourceKind() == kKindCd ? b : kOff;
        case 29: {
            CMdDeck* md = doc != nullptr ? doc->GetMdDeckA() : nullptr;
            return md != nullptr && md->CanRecordFromInput(m_recPage) ? b : kOff;
        }
        default:
            return b;
    }
}

int CTransportPanel::AdjustSingleCode(int code, int b, int s) {
    const bool library = GetViewMode() == 2;
    CItemPane* list = SourceList();
    switch (code) {
        case 0:
            if (m_kind == kKindCd || m_kind == kKindMd || m_kind == kKindPcCd) {
                if (m_component == nullptr || m_component->GetCurrentDisc() != m_disc) {
                    return kOff;
                }
                std::string title;
                // The two fixed titles are how an empty slot or an open tray is recognised here.
                // An MD is asked for title 0, the CD kinds for title 1.
                m_component->GetDiscTitle(m_kind == kKindMd ? 0 : 1, title, m_disc);
                if (title == "-No Disc-" || title == "-Tray Open-") {
                    return kOff;
                }
            }
            return b;
        case 18:
            if (m_kind == kKindFiles) {
                CDiscPanel* display = SideDisplayPanel();
                // In the track list the button keeps its table state; in any other list of the
                // display panel something has to be selected.
                if (display != nullptr && display->GetListMode() != CDiscPanel::kTrackList &&
                    !display->HasSelection()) {
                    return kOff;
                }
            }
            return b;
        case 33:
            if (library) {
                CSourcePanel* source = SideSourcePanel();
                // The library view asks the list the source panel shows and falls back on the
                // side's source list if there is no panel. The current item must have a record and
                // must not be on level 1.
                CItemPane* media = source != nullptr ? source->GetShownList() : list;
                if (media == nullptr || media->GetCurrentRecord() < 0 ||
                    media->GetCurrentItemLevel() == 1) {
                    return kOff;
                }
                return b;
            }
            if (m_component == nullptr || m_component->GetTrackCount(m_disc) <= 0) {
                return kOff;
            }
            // A level 1 item switches the button off only on a component with several slots; with
            // a single slot it stays usable.
            if (list != nullptr && list->GetCurrentItemLevel() == 1 &&
                m_component->GetSlotCount() > 1) {
                return kOff;
            }
            return b;
        case 34:
        case 35:
        case 36: {
            const int record = list != nullptr ? list->GetCurrentRecord() : -1;
            // Without a record the state is -1 and matches neither 2 nor 3, so 35 and 36 stay as
            // they are and 34 has to test the record itself. State 3 switches off 34 and 35, state
            // 2 switches off 35 and 36.
            const int state = record >= 0 ? list->GetItemDbState(record) : -1;
            if (code == 34 && (record < 0 || state == 3)) {
                return kOff;
            }
            if (code == 35 && (state == 2 || state == 3)) {
                return kOff;
            }
            if (code == 36 && state == 2) {
                return kOff;
            }
            return b;
        }
        case 37: {
            if (list != nullptr && list->GetCurrentItemLevel() == 1 &&
                (library || (m_component != nullptr && m_component->GetSlotCount() > 1))) {
                return kOff;
            }
            if (m_kind == kKindFiles && !library) {
                const int record = list != nullptr ? list->GetCurrentRecord() : -1;
                // The record is tested first: it is -1 without a list, so the list is not touched
                // when there is none.
                if (record < 0 || list->GetItemDbState(record) == 3) {
                    return kOff;
                }
            }
            return b;
        }
        case 38:
            if (m_component != nullptr) {
                // Reads the component's own play state and not s, because s is already the stopped
                // state when another disc is current, which is the very case to catch here.
                const int state = m_component->GetPlayState();
                if (IsPlaying(state) && m_component->GetCurrentDisc() != m_disc) {
                    return kOff;
                }
            }
            (void)s;
            return b;
        default:
            return b;
    }
}

bool CTransportPanel::IsActionAvailable(int code) {
    // A second filter that UpdateButtonStates applies to buttons in the normal state; false greys
    // the button. In the library view erasing needs a selection in the disc list, and the track
    // rules further down apply to MD alone.
    if (GetViewMode() == 2 && code == kCodeErase) {
        CDiscPanel* display = SideDisplayPanel();
        return display != nullptr && display->GetListMode() == CDiscPanel::kDiscList &&
               display->HasSelection();
    }
    if (m_component == nullptr || m_kind != kKindMd) {
        return true;
    }
    const int t = m_component->GetTrackCount(m_disc);
    TrackSelection selection;
    const int n = m_component->GetSelectedTracks(selection, m_disc);
    // Code 0 and the edit codes 9 to 17 need this panel's disc to be the current one.
    if ((code == 0 || (code >= 9 && code <= 17)) && m_component->GetCurrentDisc() != m_disc) {
        return false;
    }
    // Here t is the number of tracks and n the number selected. With three tracks and two
    // selected, code 10 is refused because it allows one at most, while code 12 passes because it
    // allows two.
    switch (code) {
        case 10:
            if (t < 2 || n > 1) {
                return false;
            }
            break;
        case 11:
        case 13:
            if (n > 1) {
                return false;
            }
            break;
        case 12:
            if (t < 2 || n > 2) {
                return false;
            }
            break;
        case 14:
        case 15:
        case 16: {
            const int s = m_component->GetPlayState();
            const bool playing = s == 17 || s == 25 || s == 26 || (s >= 48 && s <= 51);
            // Exactly one track must be selected, or none while the disc plays. The playing states
            // here are fewer than in IsPlaying: 32 and 33 do not count.
            if (!(n == 1 || (n == 0 && playing))) {
                return false;
            }
            break;
        }
        default:
            break;
    }
    if ((code >= 9 && code <= 17) || code == 19) {
        // The edit codes and code 19 also need a non-zero entry for the disc's slot, whatever the
        // selection.
        if (m_component->GetSlotEntry(m_disc) == 0) {
            return false;
        }
    }
    if (code == 9) {
        auto* md = dynamic_cast<CMdDeck*>(m_component);
        return md != nullptr && md->HasUndo() != 0;
    }
    return true;
}

int CTransportPanel::ComputeState(int code) {
    const int g = RegistrationState();
    const int s = PlayStateForButtons();
    const int k = PlayColumn(s);
    // The play state gives the base value, and registration states 1 to 5 then replace it from the
    // table for the kind of component.
    int b = kTableP[code][k];
    if (g >= 1 && g <= 5) {
        if (m_kind == kKindMd) {
            b = kTableQ[code][g];
            // Code 3 goes back to the play table while the MD deck is in record pause, so a
            // running registration does not decide its state there. The other kinds do the same
            // below for the paused state.
            if (g >= 2 && s == CComponent::kStateRecordPause && code == 3) {
                b = kTableP[3][k];
            }
        } else {
            b = kTableR[code][g];
            // In registration state 1 the other table counts only while stopped. For a CD in play
            // state 17, code 2 first reads 0 from kTableR[2][1] and then takes 1 from
            // kTableP[2][1].
            if (g == 1 && s != CComponent::kStateStopped) {
                b = kTableP[code][k];
            } else if (g >= 2 && s == CComponent::kStatePaused && code == 3) {
                b = kTableP[3][k];
            }
        }
    }
    // The two steps have rules for different codes, so neither undoes what the other decided.
    b = AdjustRecordingState(code, b, s, g);
    b = AdjustSingleCode(code, b, s);
    return b;
}

void CTransportPanel::UpdateButtonStates() {
    if (GetViewMode() != 2 && m_component == nullptr) {
        return;
    }
    // A tuner as the current function forces the manual page. This must come before the loop,
    // since IsButtonShown reads m_recPage.
    if (CurrentFunction() == kKindTuner) {
        m_recPage = 0;
    }
    const bool target = IsTargetSide();
    Dc* dc = m_owner != nullptr && m_owner->GetSafeHwnd() ? m_owner->GetDC() : nullptr;
    for (int c = 0; c < kButtonCount; ++c) {
        if (SkippedOn(target, c)) {
            continue;
        }
        CSkinPart& part = m_parts[c];
        if (!IsButtonShown(c)) {
            part.Hide(dc);
            // Codes 28 and 23 overlap: from the top of the column 28 covers 50 to 79 and 23 covers
            // 60 to 89. Code 23 was handled earlier in the loop, so hiding 28 would leave it
            // damaged unless it is drawn again.
            if (target && c == 28 && IsButtonShown(23)) {
                m_parts[23].Draw(dc);
            }
            // The same holds for 26 and 27, which lie over code 25 at the same height.
            if (target && (c == 26 || c == 27) && IsButtonShown(25)) {
                m_parts[25].Draw(dc);
            }
            DelTool(c);
            continue;
        }
        AddTool(c);
        const int b = ComputeState(c);
        if (b == kNormal) {
            if (IsActionAvailable(c)) {
                part.SetState(dc, part.GetFlags() & ~(CSkinPart::kDisabled | CSkinPart::kChecked));
            } else {
                part.Disable(dc);
            }
        } else if (b == kLit) {
            part.SetState(dc, (part.GetFlags() & ~CSkinPart::kDisabled) | CSkinPart::kChecked);
        } else if (b == kOff) {
            // Only code 3 loses its check mark when it goes off; the other parts are just
            // disabled.
            if (c == 3 && part.IsChecked()) {
                part.Uncheck(dc);
            }
            part.Disable(dc);
        }
        // A part hidden in an earlier pass has to be drawn now that its button shows again.
        if (part.IsHidden() && dc != nullptr) {
            part.Draw(dc);
        }
    }
    if (dc != nullptr) {
        m_owner->ReleaseDC(dc);
    }
    // Layout comes last because both rows close up over hidden buttons, so a change of visibility
    // moves the neighbours.
    LayoutEditRow(TRUE);
    LayoutTopRow(TRUE);
}

int CTransportPanel::SetKind(int kind) {
    CComponentPane::SetKind(kind);
    UpdateButtonStates();
    return 0;
}

void CTransportPanel::OnHint(CDocView*, LPARAM lHint, const CUpdateHint* hint) {
    if (lHint != 1 || hint == nullptr) {
        return;
    }
    switch (hint->code) {
        case 1:
            // Hint 1 matters to the disc and file kinds; the other kinds ignore it.
            if (IsDiscOrFileKind(m_kind)) {
                UpdateButtonStates();
            }
            break;
        case 6:
        case 10:
        case 15:
        case 20:
        case 25:
        case 102:
        case 103:
            UpdateButtonStates();
            break;
        case 7:
        case 17:
        case 22:
            UpdateButtonStates();
            if (m_owner != nullptr && m_owner->GetSafeHwnd()) {
                Dc* dc = m_owner->GetDC();
                DrawButtons(dc);
                m_owner->ReleaseDC(dc);
            }
            break;
        case 100:
            // The view mode must be set first, as the layout column and most button rules depend
            // on it.
            SetViewMode(hint->value);
            UpdateButtonStates();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Drawing and layout.

void CTransportPanel::DrawButtons(Dc* dc) {
    if (dc == nullptr || (GetViewMode() != 2 && m_component == nullptr)) {
        return;
    }
    const bool target = IsTargetSide();
    for (int c = 0; c < kButtonCount; ++c) {
        if (!SkippedOn(target, c) && IsButtonShown(c)) {
            m_parts[c].Draw(dc);
        }
    }
}

void CTransportPanel::DrawButton(int code) {
    if (m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    m_parts[code].Draw(dc);
    m_owner->ReleaseDC(dc);
}

int CTransportPanel::MoveButton(int code, int x, int y) {
    CSkinPart& part = m_parts[code];
    const RECT r = part.GetRect();
    // The result is 0 only when the part really moved and its button shows, which is when callers
    // need to draw it. A hidden button is still moved, but gives -1.
    if (r.left == x && r.top == y) {
        return -1;
    }
    Dc* dc = m_owner != nullptr && m_owner->GetSafeHwnd() ? m_owner->GetDC() : nullptr;
    // Hidden while it still has its old rectangle, so that no picture stays behind at the old
    // place.
    part.Hide(dc);
    if (dc != nullptr) {
        m_owner->ReleaseDC(dc);
    }
    part.MoveTo(x, y);
    if (!IsButtonShown(code)) {
        return -1;
    }
    if (m_toolTip) {
        m_toolTip->SetToolRect(ToolId(code), part.GetRect());
    }
    return 0;
}

void CTransportPanel::LayoutTopRow(BOOL redraw) {
    const RECT source = SourceRect();
    int x = 0;
    for (int c = 0; c <= 8; ++c) {
        if (!IsButtonShown(c)) {
            continue;
        }
        // Each shown button takes 28 pixels and a hidden one leaves no gap. The first stands 15
        // pixels from the source panel's left edge and the next 43, so with code 1 hidden, code 2
        // moves to 43.
        x += 28;
        if (MoveButton(c, source.left + x - 13, m_rect.top + 5) == 0 && redraw) {
            DrawButton(c);
        }
    }
}

void CTransportPanel::LayoutEditRow(BOOL redraw) {
    const RECT source = SourceRect();
    int sum = 0;
    auto place = [&](int c, int x, int y) {
        if (MoveButton(c, x, y) == 0 && redraw) {
            DrawButton(c);
        }
    };
    // Fills the row from the right edge leftwards, by the width of each shown button. With the
    // panel's right edge at 500 and 18 hidden, 17 stands at 452 and 16 at 429.
    for (int c = 18; c >= 9; --c) {
        if (IsButtonShown(c)) {
            sum += m_table[c].width;
            place(c, m_rect.right - sum - 25, m_rect.bottom - 26);
        }
    }
    if (IsButtonShown(31)) {
        // Code 31 continues the same sum and so lands left of the last edit button, while 32 and
        // 33 hang on the source panel's right edge.
        sum += m_table[31].width;
        place(31, m_rect.right - sum - 25, m_rect.bottom - 25);
    }
    if (IsButtonShown(32)) {
        place(32, source.right - 25, m_rect.bottom - 25);
    }
    if (IsButtonShown(33)) {
        place(33, source.right - 50, m_rect.bottom - 24);
    }
}

void CTransportPanel::LayoutButtons(BOOL redraw) {
    LayoutTopRow(redraw);
    LayoutEditRow(redraw);
    auto place = [&](int c, int x, int y) {
        if (MoveButton(c, x, y) == 0 && redraw) {
            DrawButton(c);
        }
    };
    if (IsTargetSide()) {
        // The registration column stands left of the target area.
        // Each button has its own place there, so the hidden ones are placed
        // too: a page switch shows them without laying the panel out again.
        const RECT column{m_rect.left - 58, m_rect.top, m_rect.left, m_rect.bottom};
        for (int c = 19; c <= 30; ++c) {
            const Button& b = m_table[c];
            const bool fromTop = c == 19 || c == 22 || c == 23 || c == 24 || c == 28;
            // The table's y values assume a panel 370 pixels high. The upper buttons keep their
            // distance from the top, the others from the bottom: code 25 with y 280 stands 90
            // pixels above the lower edge.
            place(c, column.left + b.x + 5, fromTop ? column.top + b.y : column.bottom + b.y - 370);
        }
    }
    const RECT source = SourceRect();
    for (int c = 34; c <= 38; ++c) {
        // The table's y is not used here. Codes 35 and 38 share x 3, which works because no layout
        // column has both.
        place(c, source.left + m_table[c].x, source.bottom - 37);
    }
}

// ---------------------------------------------------------------------------
// Hit tests, drops and tools.

int CTransportPanel::HitTest(POINT pt) const {
    const bool target = IsTargetSide();
    for (int c = 0; c < kButtonCount; ++c) {
        if (!SkippedOn(target, c) && IsButtonShown(c) && m_parts[c].HitTest(pt)) {
            // The code is returned plus 1, so that 0 can mean no hit although 0 is also a button's
            // code.
            return c + 1;
        }
    }
    return 0;
}

int CTransportPanel::IsPointOnButton(POINT pt, int code) const {
    if (code < 0 || code >= kButtonCount || SkippedOn(IsTargetSide(), code)) {
        return 0;
    }
    return IsButtonShown(code) && m_parts[code].HitTest(pt) ? 1 : 0;
}

int CTransportPanel::DropTargetAt(POINT pt) const {
    if (pt.x == 0xFFFF || pt.y == 0xFFFF) {
        return 0;
    }
    const int hit = HitTest(pt);
    // Turns the hit back into a code, with 0 for no target; code 0 itself therefore reads as no
    // target too.
    return hit > 0 ? hit - 1 : 0;
}

void CTransportPanel::TrackDropHover(int x, int y, BOOL over) {
    const POINT pt{x, y};
    const int hit = HitTest(pt);
    const int code = hit - 1;
    // Only the edit codes 9 to 18 and the database search react to a drag. m_dropHover keeps the
    // code drawn pressed, with 0 for none.
    if (hit == 0 || !((code >= 9 && code <= 18) || code == kCodeDbSearch)) {
        return;
    }
    if (over) {
        // A drag may pass straight from one button to the next, so the old one is released before
        // the new one is pressed.
        if (m_dropHover != 0 && m_dropHover != code) {
            SetButtonPressed(m_dropHover, FALSE);
        }
        SetButtonPressed(code, TRUE);
        m_dropHover = code;
    } else {
        SetButtonPressed(code, FALSE);
        m_dropHover = 0;
    }
}

void CTransportPanel::SetButtonPressed(int code, BOOL pressed) {
    if (code < 0 || code >= kButtonCount) {
        return;
    }
    Dc* dc = m_owner != nullptr && m_owner->GetSafeHwnd() ? m_owner->GetDC() : nullptr;
    m_parts[code].SetPressed(dc, pressed ? 1 : 0);
    if (dc != nullptr) {
        m_owner->ReleaseDC(dc);
    }
}

void CTransportPanel::ShowSpeedButton(BOOL high) {
    if (!IsTargetSide()) {
        return;
    }
    const int shown = high ? 26 : 27;
    const int hidden = high ? 27 : 26;
    Dc* dc = m_owner != nullptr && m_owner->GetSafeHwnd() ? m_owner->GetDC() : nullptr;
    // Both buttons lie on the same place, so the one to hide goes first; the other way round,
    // hiding would spoil the one just drawn.
    m_parts[hidden].Hide(dc);
    DelTool(hidden);
    m_parts[shown].SetState(dc, m_parts[shown].GetFlags() & ~CSkinPart::kPressed);
    if (dc != nullptr) {
        m_parts[shown].Draw(dc);
        m_owner->ReleaseDC(dc);
    }
    AddTool(shown);
}

UINT CTransportPanel::ToolId(int code) const {
    // The target side has a base of its own, which keeps its ids apart from those of a panel
    // counting from 1. Code 5 has id 6 on such a panel.
    return static_cast<UINT>(code) + (IsTargetSide() ? kTargetToolBase : 1);
}

void CTransportPanel::AddTool(int code) {
    if (m_toolTip) {
        m_toolTip->AddTool(ToolId(code), m_parts[code].GetRect());
    }
}

void CTransportPanel::DelTool(int code) {
    if (m_toolTip) {
        m_toolTip->DelTool(ToolId(code));
    }
}

bool CTransportPanel::GetToolText(UINT id, std::string& text) const {
    const UINT base = IsTargetSide() ? kTargetToolBase : 1;
    // An id outside this panel's range gives false and leaves the text as it was.
    if (id < base || id >= base + kButtonCount) {
        return false;
    }
    text = res::LoadString(m_table[id - base].tooltip);
    return true;
}

void CTransportPanel::RemoveAllTools() {
    if (m_owner == nullptr || !m_owner->GetSafeHwnd() || !m_owner->IsWindowVisible()) {
        return;
    }
    // Runs over all codes, including hidden ones and those this side does not have. Without a
    // visible window nothing is removed.
    for (int c = 0; c < kButtonCount; ++c) {
        DelTool(c);
    }
}

void CTransportPanel::CleanUp() {
    // The tools are removed while the tip window still exists. After the reset, AddTool and
    // DelTool find no tip window and do nothing.
    RemoveAllTools();
    m_toolTip.reset();
}
