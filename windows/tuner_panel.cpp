/*
 * Runs the buttons of a tuner window: places and draws them, keeps their tool tips in step and
 * turns presses into tuner commands. Init fills the parts from kButtons; after that OnLButtonDown
 * finds the pressed button, TrackPress follows the mouse until the release, and RunButton carries
 * out the command or opens a dialog. TrackPress and RunButton can process messages that delete the
 * panel, so they hold a weak reference to m_alive and test it before using members again. Hints
 * from the document grey the buttons or enable them.
 */
#include "windows/tuner_panel.h"

#include <QPointer>
#include <QTimer>

#include "model/component.h"
#include "model/orvalis_doc.h"
#include "model/station_database.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/gui_defs.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/tool_tip.h"
#include "platform/gui/wnd.h"
#include "ui/ui_app.h"
#include "windows/disc_win.h"
#include "windows/source_panel.h"
#include "windows/tuner_disc_panel.h"

// A row's position must equal its code, since Init and GetToolText index the table by code. The x
// and y are starting places that the layout methods change for some buttons. Row 2, for example,
// covers x 108 to 154 and y 5 to 21 and takes its picture from x 1771 to 1817 of the sheet.
const std::array<CTunerPanel::Button, CTunerPanel::kButtonCount> CTunerPanel::kButtons = {{
    {0, 61248, 20, 5, 39, 16, 16},
    {1, 61278, 220, 6, 1817, 23, 19},
    {2, 61295, 108, 5, 1771, 46, 16},
    {3, 61293, 160, 5, 1863, 16, 19},
    {4, 61294, 190, 5, 1840, 16, 19},
    {5, 2232, 20, 350, 58, 30, 20},
    {6, 2234, 50, 350, 58, 27, 19},
    {7, 61268, -40, 50, 690, 48, 32},
    {8, 61269, -30, 250, 828, 32, 32},
    {9, 61270, -30, 300, 621, 32, 32},
}};

namespace {

// Shown (1) per button code, for the layout columns 0 (the kinds 2, 3, 4
// and 7) and 2 (the others).
constexpr BYTE kShown[CTunerPanel::kButtonCount] = {1, 1, 1, 1, 1, 0, 1, 0, 0, 0};

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

void Broadcast(int target, int code, int value) {
    if (COrvalisDoc* doc = Document()) {
        doc->Broadcast(target, code, value);
    }
}

// Runs paint with a DC of the window, or with none while it has no window.
template <typename F>
void WithDc(Wnd* wnd, F paint) {
    // paint must accept null: UpdateButtons and SetButtonsEnabled use that case to change flags
    // without drawing. The DC is released as soon as paint returns, so paint must not keep it.
    if (wnd == nullptr || !wnd->GetSafeHwnd()) {
        paint(nullptr);
        return;
    }
    Dc* dc = wnd->GetDC();
    paint(dc);
    wnd->ReleaseDC(dc);
}

}  // namespace

CTunerPanel::CTunerPanel(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {}

CTunerPanel::~CTunerPanel() {
    m_toolTip.reset();
}

void CTunerPanel::Draw(Dc* dc) {
    // The component list asks for this after its tuner row or a band row
    // became current: the window's tuner lists then show the band list or
    // the band's presets, so the display panel is drawn with the buttons.
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    // With an owner that is not a CDiscWin, or a window without this display panel, just the
    // buttons are drawn.
    if (CTunerDiscPanel* display = view != nullptr ? view->GetTunerDisplayPanel() : nullptr) {
        display->Draw(dc);
    }
    DrawButtons(dc);
}

int CTunerPanel::CurrentFunction() {
    COrvalisDoc* doc = Document();
    CSystemUnit* unit = doc != nullptr ? doc->GetSystemUnit() : nullptr;
    // This stays the result when there is no document or no system unit.
    int function = CSystemUnit::kNone;
    if (unit != nullptr) {
        unit->GetCurrentFunction(function);
    }
    return function;
}

int CTunerPanel::GetLayoutColumn() const {
    return m_kind == 2 || m_kind == 3 || m_kind == 4 || m_kind == 7 ? 0 : 2;
}

// The range is tested before the array is read, so a code such as kNoButton (255) gives FALSE
// instead of reading past the end.
BOOL CTunerPanel::IsButtonShown(int code) const {
    // Both columns show the same buttons.
    return code >= 0 && code < kButtonCount && kShown[code] != 0 ? TRUE : FALSE;
}

// The two sides use separate id ranges, 1 to 10 and 101 to 110: kPresetUp is 5 on the source side
// and 105 on the other. GetToolText does the reverse and must use the same bases.
UINT CTunerPanel::ToolId(int code) const {
    return static_cast<UINT>(code) + (IsSourceSide() ? 1 : 101);
}

// ---- Buttons ---------------------------------------------------------------

void CTunerPanel::Init() {
    // Only the first kButtonCount entries of m_parts are set up here; the array itself is larger.
    // The sheet position gives the left edge of the picture, and the size serves both rectangles.
    for (int c = 0; c < kButtonCount; ++c) {
        const Button& b = (*m_table)[static_cast<size_t>(c)];
        m_parts[static_cast<size_t>(c)].Setup({b.x, b.y, b.x + b.width, b.y + b.height},
                                              {b.sheetX, 0, b.sheetX + b.width, b.height},
                                              CSkinPart::kSheetImage, -1);
        m_parts[static_cast<size_t>(c)].SetTag(static_cast<DWORD>(c));
    }
    // The backgrounds are sized from the parts' rectangles, so they follow Setup. The tool tip has
    // to exist before UpdateButtons, which adds the tools to it. UpdateButtons also lays out the
    // bottom buttons from m_rect, so while that is still empty they land at y -25.
    LoadBackgrounds();
    if (m_owner != nullptr) {
        m_toolTip = std::make_unique<ToolTip>(m_owner);
    }
    UpdateButtons();
}

void CTunerPanel::LoadBackgrounds() {
    for (CSkinPart& part : m_parts) {
        const RECT r = part.GetRect();
        part.SetBackground(nullptr, kBackgroundBitmap, {0, 0, r.Width(), r.Height()}, FALSE);
    }
}

void CTunerPanel::AddButtonTool(int code) {
    if (m_toolTip) {
        // Deleting first lets this be called again for the same button: the tool is replaced with
        // the present rectangle and not added twice.
        m_toolTip->DelTool(ToolId(code));
        m_toolTip->AddTool(ToolId(code), GetButtonRect(code));
    }
}

void CTunerPanel::RemoveButtonTool(int code) {
    if (m_toolTip) {
        m_toolTip->DelTool(ToolId(code));
    }
}

void CTunerPanel::UpdateButtons() {
    WithDc(m_owner, [this](Dc* dc) {
        for (int c = 0; c < kButtonCount; ++c) {
            CSkinPart& part = m_parts[static_cast<size_t>(c)];
            if (!IsButtonShown(c)) {
                // A hidden button must lose its tool, or its tip would still appear over an empty
                // place.
                RemoveButtonTool(c);
                continue;
            }
            AddButtonTool(c);
            if (dc != nullptr) {
                part.Enable(dc);
                part.Uncheck(dc);
            } else {
                // Without a DC the two flags are cleared directly, so the button is already
                // enabled when the window first draws it.
                part.SetState(nullptr,
                              part.GetFlags() & ~(CSkinPart::kDisabled | CSkinPart::kChecked));
            }
        }
    });
    LayoutBottomButtons();
}

// The horizontal layout follows the source panel; without one the panel's own rectangle stands in.
RECT CTunerPanel::SourceRect() const {
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    CSourcePanel* source = view != nullptr ? view->GetSourcePanel() : nullptr;
    return source != nullptr ? source->GetRect() : m_rect;
}

int CTunerPanel::MoveButton(int code, int x, int y) {
    CSkinPart& part = m_parts[static_cast<size_t>(code)];
    const RECT r = part.GetRect();
    if (r.left == x && r.top == y) {
        return -1;
    }
    // The button is hidden while its rectangle is still the old one; after MoveTo the old place
    // could no longer be cleared through the part.
    WithDc(m_owner, [&part](Dc* dc) {
        if (dc != nullptr) {
            part.Hide(dc);
        }
    });
    part.MoveTo(x, y);
    if (m_toolTip && IsButtonShown(code)) {
        m_toolTip->SetToolRect(ToolId(code), part.GetRect());
    }
    // A result of 0 tells the caller to draw the button at its new place. A hidden button is moved
    // too but gives -1, so it is not drawn.
    return IsButtonShown(code) ? 0 : -1;
}

void CTunerPanel::LayoutButtons() {
    const RECT source = SourceRect();
    // The x comes from the source panel and the y from this panel: with a source left of 100 and a
    // top of 400, Reload goes to (120, 405).
    if (IsButtonShown(kReload) && MoveButton(kReload, source.left + 20, m_rect.top + 5) == 0) {
        DrawButton(kReload);
    }
    LayoutBottomButtons();
}

void CTunerPanel::LayoutBottomButtons() {
    const int y = m_rect.bottom - 25;
    if (IsButtonShown(kDbSearch)) {
        // The right edge ends 25 pixels inside the panel: with a right of 500 and a width of 30, x
        // is 445 and the button ends at 475.
        const int w = GetButtonRect(kDbSearch).Width();
        if (MoveButton(kDbSearch, m_rect.right - w - 25, y) == 0) {
            DrawButton(kDbSearch);
        }
    }
    // No test for a shown button is needed here, as MoveButton answers -1 for a hidden one.
    if (MoveButton(kWebSearch, SourceRect().right - 25, y) == 0) {
        DrawButton(kWebSearch);
    }
}

void CTunerPanel::DrawButtons(Dc* dc) {
    if (dc == nullptr) {
        return;
    }
    for (int c = 0; c < kButtonCount; ++c) {
        CSkinPart& part = m_parts[static_cast<size_t>(c)];
        if (IsButtonShown(c)) {
            part.Draw(dc);
        } else {
            part.Hide(dc);
        }
    }
}

void CTunerPanel::DrawButton(int code) {
    CSkinPart& part = m_parts[static_cast<size_t>(code)];
    WithDc(m_owner, [&part](Dc* dc) {
        if (dc != nullptr) {
            part.Draw(dc);
        }
    });
}

void CTunerPanel::DisableButton(int code, Dc* dc) {
    m_parts[static_cast<size_t>(code)].Disable(dc);
}

void CTunerPanel::EnableButton(int code, Dc* dc) {
    m_parts[static_cast<size_t>(code)].Enable(dc);
}

// Both ends of the range are included. Without a window the disabled flag alone changes, which is
// enough for HitTest and OnLButtonDown to respect it.
void CTunerPanel::SetButtonsEnabled(int first, int last, bool enabled) {
    WithDc(m_owner, [&](Dc* dc) {
        for (int c = first; c <= last; ++c) {
            CSkinPart& part = m_parts[static_cast<size_t>(c)];
            if (dc == nullptr) {
                const DWORD flags = part.GetFlags();
                part.SetState(nullptr, enabled ? flags & ~CSkinPart::kDisabled
                                               : flags | CSkinPart::kDisabled);
            } else if (enabled) {
                EnableButton(c, dc);
            } else {
                DisableButton(c, dc);
            }
        }
    });
}

// The result is shifted by one so that 0 can mean no button: a point on kEdit, code 1, gives 2.
// Greyed buttons count as no hit.
int CTunerPanel::HitTest(POINT pt) const {
    for (int c = 0; c < kButtonCount; ++c) {
        const CSkinPart& part = m_parts[static_cast<size_t>(c)];
        if (IsButtonShown(c) && !part.IsDisabled() && PtInRect(part.GetRect(), pt)) {
            return c + 1;
        }
    }
    return 0;
}

// ---- Tools -----------------------------------------------------------------

bool CTunerPanel::GetToolText(UINT id, std::string& text) const {
    const UINT base = IsSourceSide() ? 1 : 101;
    // Ids of the other side fall outside this range. The test also keeps the table index below
    // kButtonCount.
    if (id < base || id >= base + kButtonCount) {
        return false;
    }
    text = res::LoadString((*m_table)[id - base].tooltip);
    // The tooltip buffer holds 80 characters.
    if (text.size() > 79) {
        // Cutting at 79 leaves room for the closing zero.
        text.resize(79);
    }
    return true;
}

void CTunerPanel::CleanUp() {
    if (m_owner != nullptr && m_owner->GetSafeHwnd()) {
        auto* view = dynamic_cast<CDiscWin*>(m_owner);
        // The tools are taken out one by one only while the window exists and its view is not
        // hidden; an owner that is not a CDiscWin counts as visible. The tool tip itself is
        // dropped in each case.
        if (view == nullptr || !view->IsViewHidden()) {
            for (int c = 0; c < kButtonCount; ++c) {
                RemoveButtonTool(c);
            }
        }
    }
    m_toolTip.reset();
}

// ---- Presses ---------------------------------------------------------------

int CTunerPanel::TrackPress(int code) {
    CSkinPart& part = m_parts[static_cast<size_t>(code)];
    // Both part and the draw lambda refer into the panel, so neither may be used once this has
    // expired.
    std::weak_ptr<int> alive = m_alive;
    auto draw = [this, &part](int pressed) {
        WithDc(m_owner, [&part, pressed](Dc* dc) {
            if (dc != nullptr) {
                part.SetPressed(dc, pressed);
            }
        });
    };
    draw(1);
    int result = code;
    CUiApp* app = GetUiApp();
    // Each round handles messages while the button is held, and one of them may delete the panel.
    // Without an application the loop is skipped and the press counts as released on the button.
    while (app != nullptr && app->PumpMessageWhileLButtonDown()) {
        // The expiry test must come first, because m_owner is itself a member of the panel.
        if (alive.expired() || m_owner == nullptr) {
            return kNoButton;
        }
        POINT pt;
        gui::GetCursorPos(&pt);
        m_owner->ScreenToClient(&pt);
        // Leaving the button ends the press for good; moving back onto it with the mouse still
        // down does not resume it.
        if (!PtInRect(part.GetRect(), pt)) {
            result = kNoButton;
            break;
        }
        draw(1);
        result = code;
    }
    // The last pump may have ended the loop and deleted the panel as well, so the test is repeated
    // before the button is drawn released.
    if (alive.expired()) {
        return kNoButton;
    }
    draw(0);
    return result;
}

void CTunerPanel::OnLButtonDown(UINT, int x, int y) {
    const POINT pt{x, y};
    int code = -1;
    for (int c = 0; c < kButtonCount && code < 0; ++c) {
        const CSkinPart& part = m_parts[static_cast<size_t>(c)];
        if (IsButtonShown(c) && !part.IsDisabled() && PtInRect(part.GetRect(), pt)) {
            code = c;
        }
    }
    if (code < 0) {
        // Outside the buttons the panel drags its window.
        Wnd* frame = m_owner != nullptr ? m_owner->GetParent() : nullptr;
        if (frame != nullptr) {
            POINT screen = pt;
            m_owner->ClientToScreen(&screen);
            // WM_NCLBUTTONDOWN carries screen coordinates, hence the conversion. With HTCAPTION
            // the frame takes the press as one on its title bar and starts the move. Posting lets
            // this handler return before that begins.
            frame->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
        }
        return;
    }
    const int result = TrackPress(code);
    // kNoButton (255) lies outside this range, so a press that was dragged off runs nothing.
    if (result >= kReload && result <= kWebSearch) {
        RunButton(result);
    }
}

void CTunerPanel::RunButton(int code) {
    // Requests, boxes and waits pump: the panel may be deleted meanwhile.
    // Only what is kept here is used once it is gone.
    std::weak_ptr<int> alive = m_alive;
    COrvalisDoc* doc = Document();
    CSystemUnit* unit = doc != nullptr ? doc->GetSystemUnit() : nullptr;
    CTunerUnit* tuner = GetTunerUnit();
    CStationDatabase* stations = GetStationDatabase();
    // Read before anything pumps; the Reload case below relies on this value and does not ask
    // again.
    const bool busy = stations != nullptr && stations->IsBusy();
    // The commands need the tuner as the current function. BAND selects it and reads its status at
    // once, the others select it and wait kSettleMs. Reload leaves the function alone while the
    // station database is busy, since it will do nothing then.
    if (code == kBand) {
        if (CurrentFunction() != kFunctionTuner && unit != nullptr) {
            unit->SelectFunction(kFunctionTuner);
            if (tuner != nullptr) {
                tuner->RefreshStatus();
            }
        }
    } else if (code != kReload || !busy) {
        if (CurrentFunction() != kFunctionTuner && unit != nullptr) {
            unit->SelectFunction(kFunctionTuner);
            CComponent::PumpMessagesFor(kSettleMs);
        }
    }
    // The wait above pumps messages, so the panel may be gone before the switch calls its methods.
    if (alive.expired()) {
        return;
    }
    switch (code) {
        case kReload:
            if (busy || stations == nullptr) {
                return;
            }
            // Codes 1 to 4 are greyed during the synchronization, which can outlive the panel;
            // they are enabled again only if it still exists.
            SetButtonsEnabled(kEdit, kPresetUp, false);
            stations->SyncWithComponent();
            if (alive.expired()) {
                return;
            }
            SetButtonsEnabled(kEdit, kPresetUp, true);
            // Code 23 makes CTunerDiscPanel create its lists again and mark the current preset.
            Broadcast(CUpdateHint::kTuner, 23, 0);
            return;
        case kEdit:
            OpenPresetMemory();
            return;
        case kBand: {
            if (tuner == nullptr) {
                return;
            }
            // A QPointer turns null when the window is destroyed, so the window can be checked
            // apart from the panel.
            QPointer<CDiscWin> view = dynamic_cast<CDiscWin*>(m_owner);
            tuner->SelectBand(CTunerUnit::kNextBand);
            tuner->RefreshStatus();
            if (alive.expired() || !view) {
                return;
            }
            Broadcast(CUpdateHint::kTuner, 23, 1);
            // The window is built again on the new band, which deletes this
            // panel: the rebuild runs from the event loop, once this click
            // has returned, unless the hint rebuilt it already. Nothing of
            // the panel is used after this.
            if (!alive.expired() && view && view->GetTunerPanel() == this) {
                QTimer::singleShot(0, view.data(), gui::Counted([view] {
                                       if (view) {
                                           view->DeletePanels();
                                           view->SetComponent(0, CDiscWin::kNoKind);
                                       }
                                   }));
            }
            return;
        }
        case kPresetDown:
            if (tuner != nullptr) {
                tuner->PresetDown();
            }
            return;
        case kPresetUp:
            if (tuner != nullptr) {
                tuner->PresetUp();
            }
            return;
        case kDbSearch:
            OpenDbSearch();
            return;
        case kWebSearch:
            OpenWebSearch();
            return;
        default:
            return;
    }
}

void CTunerPanel::OnHint(CDocView*, LPARAM lHint, const CUpdateHint* hint) {
    // Hints with another lHint value are ignored, whatever their code.
    if (lHint != 1 || hint == nullptr) {
        return;
    }
    switch (hint->code) {
        case 10:
        case 15:
        case 20:
            // This greys codes 0 to 4; the web search, code 6, stays usable. Code 25 lifts it for
            // the same range.
            SetButtonsEnabled(kReload, kPresetUp, false);
            return;
        case 25:
            SetButtonsEnabled(kReload, kPresetUp, true);
            return;
        case 22:
            // UpdateButtons also clears the disabled state, so a 22 that arrives between a 20 and
            // its 25 enables the buttons early.
            UpdateButtons();
            return;
        default:
            return;
    }
}

// ---- Dialogs ---------------------------------------------------------------

int CTunerPanel::OpenPresetMemory() {
    CUiApp* app = GetUiApp();
    // The dialog's own result is passed on; -1 also stands for a missing application.
    return app != nullptr ? app->RunPresetMemory() : -1;
}

int CTunerPanel::OpenWebSearch() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->RunPanelDialog(kWebSearchDialog, PanelDialogArgs{}) : -1;
}

void CTunerPanel::OpenDbSearch() {
    if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
        view->OpenDbSearch();
    }
}
