/*
 * Draws the disc title row of a component, edits its titles in place and lets the disc be dragged
 * to a recording target. A press on the title runs OnTitleClick, then BeginEdit, which opens the
 * editor; EndEdit writes the text back, closes the editor and may go on to the other line. The
 * edited disc and line are kept apart from the shown disc, so a change of disc still writes to the
 * right one. Message boxes, writes and drags can outlast the pane, so methods hold a weak copy of
 * m_alive and test it before touching members again.
 */
#include "windows/caption_pane.h"

#include <algorithm>
#include <cstdio>

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "platform/gui/brush.h"
#include "platform/gui/dc.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wnd.h"
#include "ui/drag_tracker.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "ui/ui_app.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/dubbing_win.h"
#include "windows/transport_panel.h"

namespace {

// Messages of the string table.
constexpr UINT kTextSynchro = 63163;
constexpr UINT kTextUnidentified = 63181;
constexpr UINT kTextDataTrack = 63182;
constexpr UINT kTextNotLoaded = 61247;
constexpr UINT kTextTooShort = 63260;
constexpr UINT kTextUndo = 63262;

// The titles that stand for a missing disc; never edited.
constexpr const char* kMissingTitles[] = {"-Unloaded Disc-", "-No Disc-", "-Tray Open-"};

// Shorter tracks are not dubbed.
constexpr int kShortestDubbed = 5;  // seconds
// Height of the lower line's click band and of the editor's line offsets.
constexpr int kLowerBand = 17;
// Offsets from the row's left edge. The label fill ends at 41 and the title starts at 40, so no
// gap is left between them; view mode 2 starts the title at 60.
constexpr int kLabelRight = 41;
constexpr int kTitleLeft = 40;
constexpr int kTitleLeftLibrary = 60;
constexpr int kRightStrip = 16;

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// Without a document the hint is dropped silently, so callers need no check of their own.
void Broadcast(int target, int code, int value, int extra0 = 0, int extra1 = 0) {
    if (COrvalisDoc* doc = Document()) {
        doc->Broadcast(target, code, value, extra0, extra1);
    }
}

int ShowMessage(UINT id, UINT type) {
    return CErrorBox().ShowId(id, type);
}

// The component turns its own error code into text, so the code must come from a call on a
// component that knows it.
void ShowComponentError(CComponent* component, int code) {
    std::string text;
    if (component != nullptr) {
        component->GetErrorText(code, text);
    }
    CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
}

bool IsMissingTitle(const std::string& title) {
    for (const char* missing : kMissingTitles) {
        if (title == missing) {
            return true;
        }
    }
    return false;
}

// Fetches the registration afresh on each call; 0 also stands for no document or no registration.
int RegistrationState() {
    COrvalisDoc* doc = Document();
    CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    return reg != nullptr ? reg->GetState() : 0;
}

}  // namespace

// Each entry gives fill, text and title background. DrawTitle uses the result of IsEditActive as
// index: 0 for the plain row, 1 while a title can be edited.
const CCaptionPane::Colours CCaptionPane::kColours[3] = {
    {RGB(124, 132, 172), RGB(255, 255, 255), RGB(50, 67, 149)},
    {RGB(124, 132, 172), RGB(0, 0, 0), RGB(255, 240, 0)},
    // The Disc Library's media caption row.
    {RGB(138, 135, 143), RGB(255, 255, 255), RGB(100, 92, 123)},
};

CCaptionPane::CCaptionPane(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {
    m_font.CreateFont(14, FW_NORMAL, false, false, "Arial");
}

// The editor was given a pointer to m_font, so it is discarded here, before the members are
// destroyed.
CCaptionPane::~CCaptionPane() {
    DeleteEditor();
}

// Null when there is no owner or the owner does not implement the list pane interface; callers
// must test it.
CListPaneOwner* CCaptionPane::Host() const {
    return dynamic_cast<CListPaneOwner*>(m_owner);
}

// The side decides which window type is looked for: the target side belongs to the dubbing window,
// the source side to the disc window. An owner of another type gives null.
CTransportPanel* CCaptionPane::SideTransportPanel() const {
    if (!IsSourceSide()) {
        auto* dubbing = dynamic_cast<CDubbingWin*>(m_owner);
        return dubbing != nullptr ? dubbing->GetTargetTransportPanel() : nullptr;
    }
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    return view != nullptr ? view->GetTransportPanel() : nullptr;
}

// ---------------------------------------------------------------------------
// Geometry and drawing.

void CCaptionPane::ComputeRects() {
    // With the row from 0 to 300 the label box spans 10 to 41 and the title 40 to 284, or 60 to
    // 284 in view mode 2.
    m_labelBox = {m_rect.left + 10, m_rect.top, m_rect.left + kLabelRight, m_rect.bottom};
    const int left = m_rect.left + (GetViewMode() == 2 ? kTitleLeftLibrary : kTitleLeft);
    m_titleRect = {left, m_rect.top, m_rect.right - kRightStrip, m_rect.bottom};
}

// The rectangles are computed first because EditRect works from m_titleRect; an open editor then
// moves along with the row.
void CCaptionPane::SetRect(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    ComputeRects();
    if (m_editor) {
        RECT r = EditRect(m_editLine);
        r.left = m_rect.left + kTitleLeft;
        r.right = m_rect.right - kRightStrip;
        m_editor->MoveWindow(r, true);
    }
}

RECT CCaptionPane::EditRect(int line) const {
    RECT r = m_titleRect;
    switch (line) {
        case kUpperLine:
            r.bottom -= kLowerBand;
            break;
        case kLowerLine:
            r.top += kLowerBand;
            break;
        default:
            r.top += 9;
            r.bottom -= 7;
            break;
    }
    return r;
}

void CCaptionPane::Draw(Dc* dc) {
    if (dc == nullptr) {
        return;
    }
    Font* old = dc->SelectObject(&m_font);
    // View mode 2 draws the row even without a component; the drawing methods and GetTitles accept
    // null for that case.
    if (GetViewMode() == 2 || m_component != nullptr) {
        DrawLabelBox(dc, m_component);
        DrawTitle(dc, m_component);
    }
    dc->SelectObject(old);
}

void CCaptionPane::DrawLabelBox(Dc* dc, CComponent* component) {
    const Colours& c = kColours[0];
    dc->FillSolidRect({m_rect.left, m_rect.top, m_rect.left + kLabelRight, m_rect.bottom}, c.fill);
    ComputeRects();
    char label[16] = "";
    // CD and MD labels carry the disc number only when the component has several slots, as in
    // "CD3"; the label of kKindFiles carries it in any case.
    const bool numbered = component != nullptr && component->GetSlotCount() > 1;
    switch (m_kind) {
        case kKindCd:
            std::snprintf(label, sizeof label, "CD");
            if (numbered) {
                std::snprintf(label, sizeof label, "CD%01d", m_disc);
            }
            break;
        case kKindMd:
            std::snprintf(label, sizeof label, "MD");
            if (numbered) {
                std::snprintf(label, sizeof label, "MD%01d", m_disc);
            }
            break;
        case kKindPcCd:
            std::snprintf(label, sizeof label, "PCCD");
            break;
        case kKindFiles:
            std::snprintf(label, sizeof label, "AU%01d", m_disc);
            break;
        default:
            break;
    }
    dc->SetTextColor(c.text);
    dc->SetBkColor(c.fill);
    RECT box = m_labelBox;
    // A label wider than its box ("PCCD") grows into the fill on its left,
    // ending a pixel before the title, rather than losing its ends.
    const int width = dc->GetTextExtent(label).cx;
    // With the row at 0, the title at 40 and a text 36 wide, the box changes from 10 to 41 into 3
    // to 39. The left end never passes the row's own edge.
    if (width > box.right - box.left) {
        box.right = m_titleRect.left - 1;
        box.left = std::max(m_rect.left, box.right - width);
    }
    dc->DrawText(label, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Paints the title around an open editor: the line under the editor gets only narrow strips of
// background and no text, so the editor is not painted over. Without an editor line stays kNoLine
// and the whole title is drawn.
void CCaptionPane::DrawTitle(Dc* dc, CComponent* component) {
    int line = kNoLine;
    if (m_editor) {
        line = m_nameMode == kNameFirst ? kSingleLine : m_editLine;
    }
    const Colours& c = kColours[IsEditActive()];
    ComputeRects();
    const RECT& t = m_titleRect;
    const int middle = (t.top + t.bottom) / 2;
    dc->FillSolidRect({t.right, t.top, t.right + kRightStrip, t.bottom}, c.fill);
    // The fill goes down first and the text backgrounds over it. In two-line mode it stays visible
    // in the pixel row at middle, as the upper line ends before middle and the lower one starts at
    // middle + 1.
    dc->FillSolidRect({t.left, middle - 1, t.right, t.bottom}, c.fill);

    std::string first;
    std::string second;
    GetTitles(first, second, component);
    dc->SetTextColor(c.text);
    dc->SetBkColor(c.textBack);
    // The former background mode is put back at the end, since the caller goes on using the same
    // device context.
    const int bkMode = dc->SetBkMode(OPAQUE);
    constexpr UINT kFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (IsTwoLines()) {
        const RECT upper{t.left, t.top, t.right, middle};
        // The lower line is given the height of the upper one: with the title from 0 to 34, middle
        // is 17, the upper line is 0 to 17 and the lower 18 to 35.
        const RECT lower{t.left, middle + 1, t.right, middle + 1 + (middle - t.top)};
        if (line == kUpperLine) {
            dc->FillSolidRect({upper.left, upper.bottom - 2, upper.right, upper.bottom},
                              c.textBack);
        } else {
            dc->FillSolidRect(upper, c.textBack);
        }
        if (line == kLowerLine) {
            dc->FillSolidRect({lower.left, lower.top, lower.right, lower.top + 2}, c.textBack);
        } else {
            dc->FillSolidRect(lower, c.textBack);
        }
        dc->SetBkColor(c.textBack);
        // The editor shows the text of its own line.
        if (line != kUpperLine) {
            RECT r{upper.left + 4, upper.top, upper.right, upper.bottom};
            dc->DrawText(first, &r, kFormat);
        }
        if (line != kLowerLine) {
            RECT r{lower.left + 4, lower.top, lower.right, lower.bottom};
            dc->DrawText(second, &r, kFormat);
        }
    } else {
        // Only bands of ten pixels at the top and bottom are filled here, as the editor between
        // them shows the text itself.
        if (line == kSingleLine) {
            dc->FillSolidRect({t.left, t.top, t.right, t.top + 10}, c.textBack);
            dc->FillSolidRect({t.left, t.bottom - 10, t.right, t.bottom}, c.textBack);
        } else {
            dc->FillSolidRect(t, c.textBack);
            dc->SetBkColor(c.textBack);
            RECT r{t.left + 4, t.top + 1, t.right, t.bottom - 1};
            dc->DrawText(first, &r, kFormat);
        }
    }
    dc->SetBkMode(bkMode);
}

void CCaptionPane::ShowDropHighlight(int, int, BOOL on) {
    if (m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return;
    }
    // Draws straight to the window instead of through a repaint, so the context must be released
    // at the end.
    Dc* dc = m_owner->GetDC();
    if (on) {
        const Brush frame(kHighlight);
        dc->FrameRect(m_rect, &frame);
    } else {
        // Undoing the highlight repaints the frame in the row's colours. The title's frame comes
        // second, because its top and bottom edges lie on those of the row's frame and would
        // otherwise be left in the fill colour.
        const Brush row(kColours[0].fill);
        const Brush title(kColours[0].textBack);
        dc->FrameRect(m_rect, &row);
        dc->FrameRect(m_titleRect, &title);
    }
    m_owner->ReleaseDC(dc);
}

int CCaptionPane::GetDropDisc(int x, int y) {
    // A coordinate of 0xFFFF gives 0, as a missing component does. Otherwise the answer is the
    // component's current disc, which can differ from the disc shown in the row.
    if (x == 0xFFFF || y == 0xFFFF || m_component == nullptr) {
        return 0;
    }
    return m_component->GetCurrentDisc();
}

// ---------------------------------------------------------------------------
// Titles.

void CCaptionPane::GetDiscTitle(int which, std::string& text) {
    text.clear();
    if (m_component != nullptr) {
        m_component->GetDiscTitle(which, text, m_disc);
    }
}

// Fills second only for CD and MD in mode kNameBoth; otherwise it stays empty and the row's text
// is in first alone.
void CCaptionPane::GetTitles(std::string& first, std::string& second, CComponent* component) {
    first.clear();
    second.clear();
    if (component == nullptr) {
        // Without a component the disc and file kinds show a blank title, the other kinds the
        // placeholder.
        if (!IsDiscOrFileKind(m_kind)) {
            first = "####";
        }
        return;
    }
    // Joins with a slash only when there is a sub text: "Abc" and "Def" give "Abc/Def", while an
    // empty sub text leaves "Abc".
    auto withSubText = [&](std::string& text) {
        std::string sub;
        component->GetDiscSubText(0, sub, m_disc);
        if (!sub.empty()) {
            text += "/";
            text += sub;
        }
    };
    switch (m_kind) {
        case kKindCd:
        case kKindMd:
            // In mode kNameSecond the kTitleA text goes into first, because the single-line
            // drawing shows only first.
            if (m_nameMode == kNameSecond) {
                component->GetDiscTitle(CComponent::kTitleA, first, m_disc);
            } else {
                component->GetDiscTitle(CComponent::kTitleB, first, m_disc);
                if (m_nameMode == kNameBoth) {
                    component->GetDiscTitle(CComponent::kTitleA, second, m_disc);
                }
            }
            break;
        case kKindPcCd:
            component->GetDiscTitle(CComponent::kTitleB, first, m_disc);
            withSubText(first);
            break;
        case kKindFiles: {
            // The title follows the current record of the source list; m_disc serves only when
            // there is no host or no list.
            int record = m_disc;
            if (CListPaneOwner* host = Host()) {
                if (CItemPane* list = host->GetSourceItemPane()) {
                    record = list->GetCurrentRecord();
                }
            }
            if (auto* files = dynamic_cast<CAudioFileDeck*>(component)) {
                files->GetSlotTitle(first, record);
            }
            withSubText(first);
            break;
        }
        default:
            first = "####";
            break;
    }
}

// Loads the text an edit starts with. For CD and MD the choice of title must match the one in
// EndEdit, or the text of one title would be written over the other.
void CCaptionPane::GetTitleForEdit(std::string& text, int line) {
    text.clear();
    if (m_component == nullptr) {
        return;
    }
    switch (m_kind) {
        case kKindCd:
        case kKindMd: {
            int which = CComponent::kTitleB;
            // In mode kNameBoth the upper line edits kTitleB and the lower one kTitleA.
            if (m_nameMode == kNameSecond || (m_nameMode == kNameBoth && line != kUpperLine)) {
                which = CComponent::kTitleA;
            }
            m_component->GetDiscTitle(which, text, m_disc);
            break;
        }
        case kKindPcCd:
        case kKindFiles: {
            m_component->GetDiscTitle(CComponent::kTitleB, text, m_disc);
            std::string sub;
            m_component->GetDiscSubText(0, sub, m_disc);
            if (!sub.empty()) {
                text += "/";
                text += sub;
            }
            break;
        }
        default:
            break;
    }
}

// The drawing and the click both rely on this answer, so the line picked by a click is one that is
// drawn. The kind kKindFiles keeps a single line even in mode kNameBoth.
BOOL CCaptionPane::IsTwoLines() {
    return m_nameMode == kNameBoth && m_kind != kKindFiles ? TRUE : FALSE;
}

// Returns exactly 0 or 1, since DrawTitle indexes the colour table with it. An MD whose slot entry
// is not 1 opens a read-only editor, so its row keeps the plain colours.
int CCaptionPane::IsEditActive() {
    if (!m_editor || m_editor.IsBarred()) {
        return 0;
    }
    if (m_kind == kKindMd) {
        return m_component != nullptr && m_component->GetSlotEntry(m_disc) == 1 ? 1 : 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Disc, kind and name mode.

int CCaptionPane::SetDisc(int disc) {
    CComponentPane::SetDisc(disc);
    // The edit may end after the disc has changed, because EndEdit writes to m_editedDisc and not
    // to m_disc.
    EndEdit(1, 0);
    // These kinds have one title line, so kNameBoth falls back to kNameFirst; kNameSecond is left
    // as it is.
    if ((m_kind == kKindPcCd || m_kind == kKindFiles) && m_nameMode != kNameSecond) {
        SetNameModeFirst();
    }
    return disc;
}

int CCaptionPane::SetKind(int kind) {
    // EndEdit picks the title to write by m_kind, so the edit has to end before the base class is
    // given the new kind.
    EndEdit(1, 0);
    if ((kind == kKindCd || kind == kKindFiles || m_kind == kKindPcCd) &&
        m_nameMode != kNameSecond) {
        SetNameModeFirst();
    } else if (kind == kKindMd) {
        CListPaneOwner* host = Host();
        // The host keeps the name mode for each side, and m_flags tells it which side is asking.
        switch (host != nullptr ? host->GetNameMode(m_flags) : 0) {
            case kNameFirst:
                SetNameModeFirst();
                break;
            case kNameSecond:
                SetNameModeSecond();
                break;
            case kNameBoth:
                SetNameModeBoth();
                break;
            default:
                break;
        }
    }
    return CComponentPane::SetKind(kind);
}

void CCaptionPane::SetNameMode(int mode) {
    if (m_nameMode == mode) {
        return;
    }
    // The edit must end under the old mode. A lower line edited in kNameBoth is written as
    // kTitleA; were the mode already kNameFirst, EndEdit would write the same text as kTitleB.
    EndEdit(1, 0);
    m_nameMode = mode;
}

void CCaptionPane::SetNameModeFirst() {
    SetNameMode(kNameFirst);
}

void CCaptionPane::SetNameModeSecond() {
    SetNameMode(kNameSecond);
}

void CCaptionPane::SetNameModeBoth() {
    // Taken before the call, because afterwards m_nameMode already equals kNameBoth and the change
    // could no longer be seen.
    const bool changed = m_nameMode != kNameBoth;
    SetNameMode(kNameBoth);
    if (changed && m_owner != nullptr && m_owner->GetSafeHwnd()) {
        m_owner->InvalidateRect(&m_rect, true);
    }
}

// ---------------------------------------------------------------------------
// Hints.

void CCaptionPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    switch (hint->code) {
        case 6:
        case 7:
        case 13:
        case 14:
        case 16:
        case 22:
        case 25:
            // Unlike the disc change below, these hints let an editable title be written back
            // before the row is redrawn.
            EndEdit(1, 0);
            Redraw();
            return;
        case 24:
            // A disc change: an open edit goes unwritten, as the lists' do,
            // and editing stays barred until the change ends.
            if (m_editor.SetBarred(hint->value == 0)) {
                ClearEdit();
                Redraw();
            }
            return;
        case 100:
            SetViewMode(hint->value);
            return;
        default:
            Redraw();
            return;
    }
}

// ---------------------------------------------------------------------------
// Pressing the row and editing.

void CCaptionPane::OnRowPress(UINT, int x, int y) {
    // Remembers where the press fell and on which disc; a press on neither label nor title, such
    // as on the right strip, clears both.
    if (m_component != nullptr) {
        const POINT pt{x, y};
        const bool inTitle = PtInRect(m_titleRect, pt) != 0;
        if (inTitle || PtInRect(m_labelBox, pt)) {
            m_pressX = x;
            m_pressY = y;
            m_pressedDisc = m_disc;
            // Only a press on the label captures the mouse; a press on the title may open an
            // editor instead.
            if (!inTitle && m_owner != nullptr && m_owner->GetSafeHwnd()) {
                m_owner->SetCapture();
            }
        } else {
            m_pressX = m_pressY = 0;
            m_pressedDisc = 0;
        }
    }
    // Called for presses outside the title too, as OnTitleClick makes its own checks.
    OnTitleClick(x, y);
}

// Goes through the conditions for an edit in turn, with questions to the user last, and opens the
// editor only when none of them refuses. It takes the disc from m_pressedDisc, so OnRowPress must
// have recorded the press first.
void CCaptionPane::OnTitleClick(int x, int y) {
    if (m_component == nullptr || !PtInRect(m_titleRect, {x, y}) ||
        m_component->IsDiscPresent(m_disc) == 0) {
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    // Ending the former edit can write a title and show an error box. The pane or its component
    // may be gone afterwards, hence the test that follows.
    EndEdit(1, 0);
    if (alive.expired() || m_component == nullptr) {
        return;
    }
    std::string title;
    // An MD is judged by its kTitleA text, the other kinds by kTitleB; a title that only reports a
    // missing disc is not opened.
    GetDiscTitle(m_kind == kKindMd ? CComponent::kTitleA : CComponent::kTitleB, title);
    if (IsMissingTitle(title)) {
        return;
    }
    int line = kSingleLine;
    if (IsTwoLines()) {
        // For a title ending at 34 the border is 17: a click at y 16 picks the upper line, one at
        // 17 the lower.
        line = y < m_titleRect.bottom - kLowerBand ? kUpperLine : kLowerLine;
    }
    const int disc = m_pressedDisc;
    if (m_kind == kKindMd) {
        // An MD title can be edited only on the deck's current disc; for another slot the user is
        // told and no editor opens.
        if (m_disc != m_component->GetCurrentDisc()) {
            ShowMessage(kTextNotLoaded, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    } else if (m_kind == kKindFiles && m_disc == 0) {
        return;
    }
    if (auto* deck = dynamic_cast<CMdDeck*>(m_component); deck != nullptr && m_kind == kKindMd) {
        if (deck->HasUndo() != 0) {
            // A suppressed box is no consent: the undo record stays.
            if (ShowMessage(kTextUndo, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES ||
                alive.expired() || m_component != deck) {
                return;
            }
            std::string second;
            // After a Yes the kTitleA text is read and written back unchanged before the edit
            // begins, and the transport buttons of this side are brought up to date.
            deck->GetDiscTitle(CComponent::kTitleA, second, disc);
            deck->SetDiscTitle(CComponent::kTitleA, second, disc);
            if (alive.expired()) {
                return;
            }
            if (CListPaneOwner* host = Host()) {
                host->UpdateTransportButtons(IsSourceSide() ? CListPaneOwner::kSourceSide
                                                            : CListPaneOwner::kTargetSide);
            }
            if (alive.expired() || m_component != deck) {
                return;
            }
        }
        // The warning's own check box silences it for the rest of the run.
        if (deck->IsSingleDeckIdle() && deck->GetDiscNameWarnFlag() == 0) {
            CUiApp* app = GetUiApp();
            // Without an application object the answer is -1, which counts as a refusal just as
            // IDCANCEL does.
            const int answer = app != nullptr ? app->RunDiscNameWarning() : -1;
            if (answer != IDOK || alive.expired() || m_component != deck) {
                return;
            }
        }
    }
    // When writing is not allowed the editor still opens, but read-only, so the title can be
    // looked at.
    const BOOL mayWrite =
        !m_editor.IsBarred() && (m_kind != kKindMd || m_component->GetSlotEntry(disc) == 1);
    BeginEdit(disc, line, mayWrite);
}

// Opens the editor on one line of a disc's title. It needs a disc from 1, a line, a window to open
// in and, outside view mode 2, a component that is ready with that disc.
void CCaptionPane::BeginEdit(int disc, int line, BOOL mayWrite) {
    if (disc < 1 || line < 0) {
        return;
    }
    if (GetViewMode() != 2 && (m_component == nullptr || m_component->IsReady(disc) == 0)) {
        return;
    }
    if (m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    if (CListPaneOwner* host = Host()) {
        // The host resets its lists first; the pane may not survive that, so it is tested again
        // before any member is used.
        host->ResetLists(m_flags, 1);
        if (alive.expired()) {
            return;
        }
    }
    // An editor kept open while editing was barred gives way to this one.
    m_editor.Discard();
    // Set before Open, because the redraw it triggers reads m_editLine to know which line to leave
    // to the editor.
    m_editedDisc = disc;
    m_editLine = line;
    CTitleEditorHost::Setup setup;
    setup.owner = m_owner;
    setup.pane = this;
    setup.type = GetViewMode() == 2 ? 4 : 1;
    setup.rect = EditRect(line);
    setup.editable = mayWrite;
    setup.id = kEditorId;
    GetTitleForEdit(setup.text, line);
    setup.limit = kEditLimit;
    setup.font = &m_font;
    // The row draws its title around the editor it now has.
    setup.beforeCreate = [this] { Redraw(); };
    if (m_editor.Open(setup) == nullptr) {
        return;
    }
    // When the upper line is edited and kTitleA is still empty, the editor is told to expect a
    // reading, which EndEdit then stores as kTitleA. A kTitleA that already has text is not
    // replaced this way.
    if (m_nameMode == kNameBoth && line == kUpperLine && m_component != nullptr) {
        std::string second;
        m_component->GetDiscTitle(CComponent::kTitleA, second, disc);
        if (second.empty()) {
            m_editor.ExpectReading();
        }
    }
}

// Text added here reaches the component only when EndEdit finds a reading pending.
void CCaptionPane::AppendReading(const std::string& text) {
    m_editor.AppendReading(text);
}

// Drops the editor without writing its text. The edited disc and line stay set until ClearEdit.
void CCaptionPane::DeleteEditor() {
    m_editor.Discard();
}

// Forgets the disc, the line and a pending reading but leaves the editor itself alone, so closing
// an edit takes DeleteEditor as well.
void CCaptionPane::ClearEdit() {
    m_editedDisc = 0;
    m_editLine = kNoLine;
    m_editor.EndReading();
}

void CCaptionPane::CancelEdit() {
    DeleteEditor();
    ClearEdit();
    Redraw();
}

// Reads m_editedDisc, so it must run before ClearEdit. View mode 1 sends value 1 with record -1;
// other modes send 2 with the edited disc's database index.
void CCaptionPane::SendTitleHint() {
    const bool files = GetViewMode() == 1;
    const int record =
        files || m_component == nullptr ? -1 : m_component->GetDiscDbIndex(m_editedDisc);
    Broadcast(CUpdateHint::kSystem, 105, files ? 1 : 2, m_kind, record);
}

// Ends an open edit: writes the text if the editor allows it, discards the editor and reports a
// failure. With close 0 in mode kNameBoth it then moves on, from the upper line to the lower when
// back is 0, from the lower to the upper otherwise.
void CCaptionPane::EndEdit(int close, int back) {
    // A write waits for the unit; an end asked for meanwhile finds it busy.
    if (m_ending || !m_editor) {
        return;
    }
    CListPaneOwner* host = Host();
    if (host != nullptr) {
        host->SetTitleWriteFlag(1);
    }
    const std::weak_ptr<int> alive = m_alive;
    // Its destructor runs on every return below, so the busy mark and the host's write flag are
    // taken back on each path. The mark is touched only while the pane exists.
    struct Ending {
        CCaptionPane* pane;
        CListPaneOwner* host;
        std::weak_ptr<int> alive;
        ~Ending() {
            if (!alive.expired()) {
                pane->m_ending = false;
            }
            if (host != nullptr) {
                host->SetTitleWriteFlag(0);
            }
        }
    } ending{this, host, alive};
    m_ending = true;

    // Text and state are copied now, because a hint arriving during a write can close the editor.
    const std::string text = m_editor->GetWindowText();
    const bool writable = m_editor->IsEditable() != FALSE;
    if (m_editor.IsBarred()) {
        return;  // the editor stays until editing is allowed again
    }
    const int disc = m_editedDisc;
    const int line = m_editLine;
    // An MD whose slot entry is 0 can take no title, so the edit is dropped unwritten.
    if (m_kind == kKindMd && (m_component == nullptr || m_component->GetSlotEntry(disc) == 0)) {
        CancelEdit();
        return;
    }
    // The serial is compared after each write to tell whether this edit is still the open one.
    const unsigned serial = m_editor.Serial();
    // The gathered reading goes out as kTitleA before the edited title itself. Its pending state
    // ends first, so it is not written a second time.
    if (m_editor.IsReadingPending()) {
        m_editor.EndReading();
        if (m_component != nullptr) {
            m_component->SetDiscTitle(CComponent::kTitleA, m_editor.GetReadingText(), disc);
        }
        if (alive.expired()) {
            return;
        }
    }
    int result = 0;
    bool wrote = false;
    // A read-only editor only shows the title: nothing is written back.
    if (writable && m_component != nullptr && serial == m_editor.Serial()) {
        // A local copy keeps both writes of the kKindFiles case on the same component, even if
        // m_component changes during the first.
        CComponent* component = m_component;
        bool second = false;
        switch (m_kind) {
            case kKindCd:
            case kKindMd: {
                // True for the title kTitleA: in kNameBoth the lower line gives kTitleA and the
                // upper one kTitleB.
                const bool which =
                    m_nameMode == kNameSecond || (m_nameMode == kNameBoth && line == kLowerLine);
                result = component->SetDiscTitle(which ? CComponent::kTitleA : CComponent::kTitleB,
                                                 text, disc);
                second = which;
                wrote = true;
                break;
            }
            case kKindPcCd:
                result = component->SetDiscTitle(CComponent::kTitleB, text, disc);
                wrote = true;
                break;
            case kKindFiles:
                result = component->SetDiscTitle(CComponent::kTitleB, text, disc);
                // One text serves as both titles; the second write is made only if the first
                // succeeded and the pane still exists.
                if (result == 0 && !alive.expired()) {
                    result = component->SetDiscTitle(CComponent::kTitleA, text, disc);
                }
                second = true;
                wrote = true;
                break;
            default:
                break;
        }
        if (alive.expired()) {
            return;
        }
        // An upper-line edit of a CD or MD changes kTitleB alone and sends no title hint.
        if (wrote && result == 0 && (second || m_kind == kKindPcCd)) {
            SendTitleHint();
            if (alive.expired()) {
                return;
            }
        }
    }
    if (serial != m_editor.Serial()) {
        return;  // a hint closed the edit while the title was written
    }
    DeleteEditor();
    // A failed write shows the component's message and ends the edit here, without moving to the
    // other line.
    if (result != 0) {
        ShowComponentError(m_component, result);
        if (alive.expired()) {
            return;
        }
        ClearEdit();
        Redraw();
        return;
    }
    if (wrote) {
        Broadcast(21, 21, 0);
        if (alive.expired()) {
            return;
        }
    }
    const bool both = m_nameMode == kNameBoth;
    if (close == 0 && back == 0 && both && line == kUpperLine) {
        // Cleared before the next editor opens: while it is set, EndEdit returns at once and the
        // new edit could not be ended.
        m_ending = false;
        BeginEdit(disc, kLowerLine, TRUE);
    } else if (close == 0 && back != 0 && both && line == kLowerLine) {
        m_ending = false;
        BeginEdit(disc, kUpperLine, TRUE);
    } else {
        ClearEdit();
    }
    if (!alive.expired()) {
        Redraw();
    }
}

// ---------------------------------------------------------------------------
// Dragging the disc and dropping it.

void CCaptionPane::StartDiscDrag(UINT, int x, int y) {
    if (dynamic_cast<CDragHost*>(m_owner) == nullptr) {
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    // Holds what the tracker found, so that the tracker is destroyed at the end of the block,
    // before OnDiscDrop opens any box or dialog.
    DiscDrop drop;
    {
        CDragTracker tracker(m_kind, m_owner, m_rect, m_flags);
        auto* view = dynamic_cast<CDiscWin*>(m_owner);
        // While the disc panel shows its program list the drag is restricted.
        if (CDiscPanel* display = view != nullptr ? view->GetDisplayPanel() : nullptr;
            display != nullptr && display->GetListMode() == CDiscPanel::kProgramList) {
            tracker.SetRestricted(TRUE);
        }
        // The pane can disappear during the drag, so nothing of it is used before the test below.
        tracker.Track({x, y});
        if (alive.expired()) {
            return;
        }
        if (CListPaneOwner* host = Host()) {
            host->SetDragCursorState(-1);
            host->UpdateCursor();
        }
        drop.zone = tracker.EndDrag();
        drop.result = tracker.GetDropResult();
        drop.target = tracker.GetDropTarget();
        tracker.GetDropPoint(&drop.point);
    }
    if (!alive.expired()) {
        OnDiscDrop(drop);
    }
}

// Acts on where the disc was let go: on a caption or track list it is offered to that component
// for recording, on a transport panel it may open the erase dialog. Other zones do nothing.
void CCaptionPane::OnDiscDrop(const DiscDrop& drop) {
    const std::weak_ptr<int> alive = m_alive;
    CListPaneOwner* host = Host();
    switch (drop.zone) {
        case CDragTracker::kZoneCaption:
        case CDragTracker::kZoneTrackList: {
            // A disc dropped on its own component is ignored, as is a drop without result or
            // target.
            if (drop.result == 0 || drop.target == nullptr || drop.target == m_component) {
                return;
            }
            const int unit = host != nullptr ? host->GetTargetUnit() : 0;
            // Read before the drop, so that a host that had already announced the mode gets no
            // second message.
            const bool change = host != nullptr && !host->IsSynchroAnnounced();
            // Told only once the registration took the disc: a refused one
            // changes no mode.
            if (!DropDisc(m_component, drop.target, m_disc, unit) || alive.expired() || !change) {
                return;
            }
            // Asked again because DropDisc can show boxes and send hints, during which the mode
            // may have been announced already.
            if (CListPaneOwner* owner = Host(); owner != nullptr && !owner->IsSynchroAnnounced()) {
                ShowMessage(kTextSynchro, MB_OK | MB_ICONINFORMATION);
                if (alive.expired()) {
                    return;
                }
                owner->SetSynchroAnnounced(TRUE);
                owner->UpdateTransportButtons(CListPaneOwner::kTargetSide);
            }
            return;
        }
        case CDragTracker::kZoneTransport: {
            if (m_kind != kKindMd && m_kind != kKindFiles) {
                return;
            }
            // With a result of 1 or more the target must be this pane's own component, and the
            // dialog opens only if the point lies on one of the two buttons. A smaller result goes
            // straight to removing the feedback.
            if (drop.result >= 1) {
                if (drop.target != m_component) {
                    return;
                }
                CTransportPanel* panel = SideTransportPanel();
                if (panel != nullptr &&
                    (panel->IsPointOnButton(drop.point, CTransportPanel::kCodeErase) ||
                     panel->IsPointOnButton(drop.point, CTransportPanel::kCodeUnregister))) {
                    panel->OpenEraseDialog(nullptr);
                    if (alive.expired()) {
                        return;
                    }
                }
            }
            if (host != nullptr) {
                host->ShowDropFeedback(drop.point.x, drop.point.y, FALSE,
                                       CDragTracker::kZoneTransport);
            }
            return;
        }
        default:
            return;
    }
}

// The target decides the action: the first MD deck registers the disc, the second prepares a
// recording from it, and another target is refused with its own error 1. True means the disc was
// accepted; the refusals by a deck or the registration are reported here.
bool CCaptionPane::DropDisc(CComponent* source, CComponent* target, int disc, int targetUnit) {
    COrvalisDoc* doc = Document();
    if (doc == nullptr || target == nullptr) {
        return false;
    }
    CRecRegistration* reg = doc->GetRecRegistration();
    if (target == doc->GetMdDeckA()) {
        // The check shows its own message, so a refusal here needs no further box.
        if (CheckUnregistrable(disc) || reg == nullptr) {
            return false;
        }
        if (const int result = reg->Register(source, TRUE, disc, targetUnit); result != 0) {
            // A disc whose read-back was given up meanwhile has been told of.
            if (result != CRecRegistration::kErrDiscNotRead || !reg->IsRefusalTold()) {
                ShowComponentError(target, result);
            }
            return false;
        }
        // The hints go out only if the registration is in state 1 after taking the disc.
        if (RegistrationState() == 1) {
            Broadcast(CUpdateHint::kSystem, 10, 0);
            Broadcast(CUpdateHint::kSystem, 1, 22);
        }
        return true;
    }
    if (target == doc->GetMdDeckB()) {
        if (source == nullptr || reg == nullptr) {
            return false;
        }
        std::string title;
        // The title of the disc's first track is handed to the preparation.
        source->GetTrackTitle(CComponent::kTitleB, 1, title, disc);
        if (const int result = reg->PrepareRecording(targetUnit, title); result != 0) {
            ShowComponentError(target, result);
            return false;
        }
        // Playback is touched only after the preparation succeeded, so a refusal leaves the source
        // as it was. It then waits in pause at track 1 of the dropped disc.
        source->Stop();
        source->PauseAt(disc, 1);
        Broadcast(CUpdateHint::kMdDeckB, 10, 0);
        Broadcast(CUpdateHint::kMdDeckB, 1, 22);
        return true;
    }
    ShowComponentError(target, 1);
    return false;
}

// TRUE means the disc must not be registered and the user has been told why. One unsuitable track
// refuses the whole disc; kinds other than kKindPcCd and kKindFiles pass unchecked.
BOOL CCaptionPane::CheckUnregistrable(int disc) {
    if (m_component == nullptr || (m_kind != kKindPcCd && m_kind != kKindFiles)) {
        return FALSE;
    }
    const int count = m_component->GetTrackCount(disc);
    if (m_kind == kKindFiles) {
        auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
        for (int track = 1; track <= count; ++track) {
            // A track whose file is missing cannot be told apart from another.
            if (files != nullptr && files->IsTrackFileMissing(track - 1) >= 1) {
                ShowMessage(kTextUnidentified, MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            // The limit itself is refused: a track of 5 seconds is too short, one of 6 passes.
            if (m_component->GetTrackLength(disc, track) <= kShortestDubbed) {
                ShowMessage(kTextTooShort, MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
        }
        return FALSE;
    }
    auto* drive = dynamic_cast<CPcCdDrive*>(m_component);
    // The loop also tests drive, so a component of another type passes without a check, as does a
    // disc with no tracks.
    for (int track = 1; drive != nullptr && track <= count; ++track) {
        if (drive->GetTrackFlag(track) >= 1) {
            ShowMessage(kTextDataTrack, MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
        }
    }
    return FALSE;
}
