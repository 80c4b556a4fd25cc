/*
 * Offers settings as pairs of radio-like choices, of which one in each pair is chosen.
 * OnInitDialog asks the derived dialog for each pair's setting, clicks change only the choices
 * held here, and the OK button hands them to the derived OnApply. The skin frame, heading and
 * choices are drawn while the background is erased, and OnPaint adds nothing. Choices 2n and 2n+1
 * form pair n, an order that reading, clicking and applying rely on.
 */
#include "mdedit/play_choice_dlg.h"

#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/dc.h"
#include "ui/caption_drag.h"
#include "ui/ui_app.h"

namespace {

constexpr int kRadioCell = 48;
constexpr int kRadioSize = 14;
constexpr int kCellDx = 25;
constexpr int kTextDx = 44;
// Cell tops of the choices; the texts stand two pixels lower.
constexpr int kCellTop[] = {52, 67, 123, 139};

}  // namespace

CPlayChoiceDlg::CPlayChoiceDlg(UINT idd, UINT okId, int kind, Wnd* parent, int fontHeight,
                               std::vector<std::string> texts)
    : CMdEditDlg(idd, kind == kMdDeckA ? kDeckA : 0, parent, okId),
      m_okId(okId),
      m_kind(kind),
      m_fontHeight(fontHeight),
      m_choices(texts.size()) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        m_choices[i].text = std::move(texts[i]);
    }
}

// Looked up afresh on each call, unlike the deck pointer that the base class keeps from
// construction.
CComponent* CPlayChoiceDlg::ComponentOfKind(int kind) {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    if (doc == nullptr) {
        return nullptr;
    }
    switch (kind) {
        case kCdChanger:
            return doc->GetCdPlayer();
        case kMdDeckA:
            return doc->GetMdDeckA();
        default:
            return nullptr;
    }
}

CComponent* CPlayChoiceDlg::GetComponent(int kind) const {
    return ComponentOfKind(kind == kOwnKind ? m_kind : kind);
}

RECT CPlayChoiceDlg::GetCellRect(const RECT& client, int index) {
    const int top = client.top + kCellTop[index];
    // With the client at 0,0, choice 2 has its cell from 25,123 to 39,137 and its text at 44,125.
    return {client.left + kCellDx, top, client.left + kCellDx + kRadioSize, top + kRadioSize};
}

POINT CPlayChoiceDlg::GetTextPoint(const RECT& client, int index) {
    return {client.left + kTextDx, client.top + kCellTop[index] + 2};
}

bool CPlayChoiceDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        const int pair = static_cast<int>(i / 2);
        const int setting = GetComponent() != nullptr ? ReadSetting(pair) : 0;
        // A setting of 1 chooses the even member of the pair and any other value the odd one, so
        // exactly one is chosen. For setting 0, choice 0 gets 0 and choice 1 gets 1.
        m_choices[i].chosen = (i % 2 == 0) == (setting == 1) ? 1 : 0;
    }
    CSkinPart::LoadSharedSheet();
    const RECT client = GetClientRect();
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        m_choices[i].cell.SetSheetCell(kRadioCell, GetCellRect(client, static_cast<int>(i)));
    }
    // A font of this class's own, in the height the derived dialog asked for; the base class's
    // text font is not made here.
    m_font.CreateFont(m_fontHeight, 400, false, false, "Arial");
    return true;
}

bool CPlayChoiceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == m_okId && HIWORD(wParam) == BN_CLICKED) {
        OkGuard guard(*this);
        if (guard.Taken()) {
            OnApply();
        }
        // Also returned when the guard refuses, so a repeated click is swallowed rather than
        // passed to the base class.
        return true;
    }
    return CMdEditDlg::OnCommand(wParam, lParam);
}

bool CPlayChoiceDlg::OnEraseBkgnd(Dc* dc) {
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, GetClientRect());
    }
    // Comes after the frame, which would otherwise cover the choices.
    DrawChoices();
    return true;
}

void CPlayChoiceDlg::OnPaint() {
    PaintNothing(this);
}

void CPlayChoiceDlg::DrawChoices() {
    ClientDc dc(this);
    const COLORREF oldText = dc.SetTextColor(kTextColour);
    Font* oldFont = dc.SelectObject(&m_font);
    const COLORREF oldBack = dc.SetBkColor(kBackColour);
    DrawHeading(&dc);
    const RECT client = GetClientRect();
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        Choice& c = m_choices[i];
        const int index = static_cast<int>(i);
        dc.SetTextColor(ChoiceColour());
        const RECT cell = GetCellRect(client, index);
        // The cell is placed again from the current client rectangle before it is drawn.
        c.cell.MoveTo(cell.left, cell.top);
        const POINT at = GetTextPoint(client, index);
        dc.TextOut(at.x, at.y, c.text);
        c.cell.SetPressed(&dc, c.chosen);
        c.cell.Draw(&dc);
    }
    dc.SetBkColor(oldBack);
    dc.SelectObject(oldFont);
    dc.SetTextColor(oldText);
}

void CPlayChoiceDlg::OnLButtonDown(UINT flags, POINT pt) {
    bool hit = false;
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        Choice& c = m_choices[i];
        if (!c.cell.HitTest(pt)) {
            continue;
        }
        // Set even for a choice already chosen, so that clicking it does not start a drag.
        hit = true;
        if (c.chosen != 0) {
            continue;
        }
        // Flipping the lowest bit finds the partner: 0 and 1, 2 and 3. The number of choices must
        // therefore be even. The cells do not overlap (52 + 14 ends at 66, before 67), so one
        // click changes one pair at most.
        Choice& partner = m_choices[i ^ 1];
        ClientDc dc(this);
        c.chosen = 1;
        c.cell.SetPressed(&dc, 1);
        partner.chosen = 0;
        partner.cell.SetPressed(&dc, 0);
    }
    if (!hit) {
        PostCaptionDrag(this, flags, pt);
    }
}
