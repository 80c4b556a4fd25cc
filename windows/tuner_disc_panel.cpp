/*
 * Places and draws the display area of a tuner window, where a preset list and a band list share
 * one rectangle and take turns in it. CreatePanes makes the lists and the station label, SetRect
 * hands them their rectangles, and Draw paints the frame, then the chosen list, then the label.
 * SelectActiveList chooses by the source list's current level and keeps the result in m_activeList
 * and m_shownList, which the mouse handlers read. A press therefore reaches a list once a draw or
 * a hint 23 has made the first choice.
 */
#include "windows/tuner_disc_panel.h"

#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "windows/station_name_label.h"
#include "windows/tuner_band_pane.h"
#include "windows/tuner_preset_pane.h"

CTunerDiscPanel::CTunerDiscPanel(int kind, Wnd* owner, int flags) : CDiscPanel(kind, owner, flags) {
    m_activeList = nullptr;
    for (int i = 0; i < 3; ++i) {
        LabelBitmap& label = m_labelBitmaps[i];
        // A bitmap that fails to load leaves its size an empty rectangle; the loop goes on with
        // the other labels.
        if (label.bitmap.LoadBitmap(kLabelBitmaps[i])) {
            const SIZE size = label.bitmap.GetSize();
            label.size = {0, 0, size.cx, size.cy};
        }
    }
}

CTunerDiscPanel::~CTunerDiscPanel() {
    // m_activeList borrows one of these lists without owning it, so it must not be used from here
    // on.
    m_presets.reset();
    m_bands.reset();
    m_label.reset();
}

bool CTunerDiscPanel::HasPanes() const {
    return m_presets && m_bands && m_label;
}

CListPane* CTunerDiscPanel::GetPresetList() const {
    return m_presets.get();
}

void CTunerDiscPanel::MarkCurrentPreset() {
    m_tuner = GetTunerUnit();
    if (m_tuner == nullptr) {
        return;
    }
    // Preset numbers start at 1, so the loop includes count. Clearing the band's rows first leaves
    // a single mark: with 5 presets and number 3 current, rows 1 to 5 become 0, then row 3 becomes
    // 0x300. With kNoPreset they all stay 0.
    const int count = m_tuner->GetPresetCount(m_tuner->GetBand());
    for (int n = 1; n <= count; ++n) {
        m_tuner->SetPresetRowWord(n, 0);
    }
    const int current = m_tuner->GetPresetNumber();
    if (current != CTunerUnit::kNoPreset) {
        m_tuner->SetPresetRowWord(current, kCurrentPresetWord);
    }
}

void CTunerDiscPanel::CreatePanes() {
    MarkCurrentPreset();
    if (!m_presets) {
        m_presets = std::make_unique<CTunerPresetPane>(m_kind, m_owner, m_flags);
    }
    if (!m_bands) {
        m_bands = std::make_unique<CTunerBandPane>(m_kind, m_owner, m_flags);
    }
    // Starting bounds; SetRect gives both lists the computed rectangle when it runs. A repeated
    // call creates the lists again but keeps the same objects.
    m_presets->SetListRect(101, 81, 351, 345);
    m_presets->Create();
    const RECT& list = m_presets->GetPaneRect();
    m_bands->SetListRect(list.left, list.top, list.right, list.bottom);
    m_bands->Create();
    if (!m_label) {
        m_label = std::make_unique<CStationNameLabel>(m_kind, m_owner, m_flags);
    }
}

void CTunerDiscPanel::SetRect(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    // The areas come before the rectangles derived from them: m_lower needs the display and the
    // header, m_listRect the upper and foot bars, m_labelRect the foot and m_lower.
    ComputeArea(kAreaDisplay);
    ComputeArea(kAreaShadow);
    ComputeArea(kAreaHeader);
    // The lower bar: the header bar moved to 24 px above the display's bottom.
    const int dy = m_display.bottom - m_header.top - 24;
    m_lower = {m_header.left, m_header.top + dy, m_header.right, m_header.bottom + dy};
    ComputeArea(kAreaFoot);
    ComputeArea(kAreaUpper);
    m_listRect = {m_upper.left + 5, m_upper.bottom, m_foot.right - 5, m_foot.top + 5};
    m_captionRect = m_timeRect = m_timeText = m_nameButton = m_nameText = m_firstPicture = {};
    if (m_presets) {
        m_presets->SetListRect(m_listRect.left, m_listRect.top, m_listRect.right,
                               m_listRect.bottom);
    }
    if (m_bands) {
        m_bands->SetListRect(m_listRect.left, m_listRect.top, m_listRect.right, m_listRect.bottom);
    }
    m_labelRect = {m_display.left + 5, m_foot.bottom, m_display.right - 5, m_lower.top};
    if (m_label) {
        m_label->SetRect(m_labelRect.left, m_labelRect.top, m_labelRect.right, m_labelRect.bottom);
    }
}

void CTunerDiscPanel::Draw(Dc* dc) {
    if (dc == nullptr || IsRectEmpty(m_display)) {
        return;
    }
    DrawBackground(dc);
    DrawShadow(dc);
    // The state is 2 for the bars and labels and must be back at 0 before the lists draw, so a
    // return added in between would have to reset it.
    m_drawState = 2;
    DrawBar(dc, 3, m_upper);
    DrawBar(dc, 2, m_foot);
    DrawLabels(dc);
    m_drawState = 0;
    // Drawing makes the choice again, so a changed level in the source list takes effect with the
    // next paint.
    if (CListPane* list = SelectActiveList()) {
        list->Draw(dc);
    }
    if (m_label) {
        m_label->Draw(dc);
    }
}

void CTunerDiscPanel::DrawLabels(Dc* dc) {
    const RECT& d = m_display;
    // With a display from left 100, top 50 to right 400, the labels stand at (106, 58), (149, 58)
    // and (342, 58). The third keeps its distance from the right edge when the panel widens.
    const POINT at[3] = {
        {d.left + 6, d.top + 8}, {d.left + 49, d.top + 8}, {d.right - 58, d.top + 8}};
    for (int i = 0; i < 3; ++i) {
        LabelBitmap& label = m_labelBitmaps[i];
        DrawCellInArea(dc, &label.bitmap, label.size, at[i].y, at[i].x, 3);
    }
}

void CTunerDiscPanel::DrawNameArea(Dc*) {}

void CTunerDiscPanel::OnLButtonDown(UINT flags, int x, int y) {
    // The shown list's own rectangle: the panel places the lists, so a
    // rectangle from the window's size alone could miss them.
    if (m_activeList != nullptr && PtInRect(m_activeList->GetPaneRect(), {x, y})) {
        m_activeList->OnLButtonDown(flags, x, y);
    } else if (m_presets) {
        m_presets->ResetSelection();
    }
}

void CTunerDiscPanel::OnLButtonUp(UINT flags, int x, int y) {
    if (m_presets) {
        // There is no hit test: the preset list gets the release wherever it happens, so a press
        // begun on it is also ended after the cursor has left.
        m_presets->OnLButtonUp(flags, x, y);
    }
}

void CTunerDiscPanel::RelayClick(UINT flags, int x, int y) {
    // The lists lie in the same place, so the point alone cannot tell them apart; m_shownList
    // decides.
    if (m_shownList == kShownBands && m_bands && m_activeList != nullptr &&
        PtInRect(m_activeList->GetPaneRect(), {x, y})) {
        m_bands->OnLButtonDblClk(flags, x, y);
    }
}

void CTunerDiscPanel::ResetPresetSelection() {
    if (m_presets) {
        m_presets->ResetSelection();
    }
}

int CTunerDiscPanel::HitTest(int x, int y) {
    if (!m_presets) {
        return kPartMissing;
    }
    return PtInRect(m_presets->GetPaneRect(), {x, y}) ? kPartList : kPartOutside;
}

void CTunerDiscPanel::OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    if (!HasPanes() || hint == nullptr) {
        return;
    }
    if (hint->code == 23) {
        // The tuner's status: the lists take its band again.
        m_presets->Create();
        m_bands->Create();
        // The mark has to be set before the draw below, or the list would be painted with the old
        // current preset.
        MarkCurrentPreset();
        CListPane* list = SelectActiveList();
        if (m_owner != nullptr && m_owner->GetSafeHwnd()) {
            Dc* dc = m_owner->GetDC();
            if (list != nullptr) {
                list->Draw(dc);
            }
            m_label->Draw(dc);
            m_owner->ReleaseDC(dc);
        }
    } else if (hint->code == 22) {
        // Before the first choice there is nothing to renew; the next Draw makes it.
        if (m_activeList != nullptr) {
            SelectActiveList();
        }
    }
    (void)sender;
    (void)lHint;
}

int CTunerDiscPanel::SetKind(int kind) {
    if (m_label) {
        m_label->SetKind(kind);
    }
    return CComponentPane::SetKind(kind);
}

CListPane* CTunerDiscPanel::SelectActiveList() {
    // Level 0 stands for the presets and is kept on the other side or without a source list.
    int level = 0;
    if (IsSourceSide()) {
        if (CItemPane* source = GetSourceList()) {
            level = source->GetCurrentItemLevel();
        }
    }
    CListPane* previous = m_activeList;
    CListPane* chosen = nullptr;
    auto show = [](CListPane* list, int command) {
        if (list != nullptr && list->GetScrollBar() != nullptr) {
            list->GetScrollBar()->ShowWindow(command);
        }
    };
    if (level == 1 && m_bands) {
        m_shownList = kShownBands;
        chosen = m_bands.get();
        show(m_bands.get(), SW_SHOWNA);
        // On the first choice there is no previous list for the test below to hide, so the other
        // list's scroll bar is hidden here.
        if (previous == nullptr) {
            show(m_presets.get(), SW_HIDE);
        }
    } else if (m_presets) {
        m_shownList = kShownPresets;
        chosen = m_presets.get();
        show(m_presets.get(), SW_SHOWNA);
        if (previous == nullptr) {
            show(m_bands.get(), SW_HIDE);
        }
    }
    // Going from presets to bands hides the presets' scroll bar; choosing the same list again
    // hides nothing.
    if (previous != nullptr && previous != chosen) {
        show(previous, SW_HIDE);
    }
    m_activeList = chosen;
    if (chosen != nullptr) {
        m_listRect = chosen->GetPaneRect();
    }
    return chosen;
}
