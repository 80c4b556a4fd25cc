// The display panel's structure: its panes and their name modes, the areas
// and the layout, the choice of the shown list, the document's hints and
// the changes of disc and kind.
#include "windows/disc_panel.h"

#include "model/component.h"
#include "model/disc_record.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/tool_tip.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "ui/time_display.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/caption_pane.h"
#include "windows/component_list.h"
#include "windows/disc_list_pane.h"
#include "windows/disc_win.h"
#include "windows/program_list_pane.h"
#include "windows/window_rect.h"

namespace {

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// The PC CD is left out: it has the disc panes, but no name area and no time tip.
bool HasNameArea(int kind) {
    return kind == CComponentPane::kKindCd || kind == CComponentPane::kKindMd ||
           kind == CComponentPane::kKindFiles;
}

}  // namespace

CDiscPanel::CDiscPanel(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {
    // The Disc Library's panel loads its own.
    if (GetViewMode() != 2) {
        LoadBitmaps();
    }
}

CDiscPanel::~CDiscPanel() {
    // m_activeList only points at a pane that one of these pointers owns, so it is cleared before
    // its target is destroyed.
    m_activeList = nullptr;
    m_trackList.reset();
    m_caption.reset();
    m_timeDisplay.reset();
    m_programList.reset();
    m_discList.reset();
    FreeBitmaps();
}

// paint runs at once, so it may capture locals by reference; without a window handle it is
// skipped, together with anything else it would have done.
template <typename F>
void CDiscPanel::PaintWith(F paint) {
    if (m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    paint(dc);
    m_owner->ReleaseDC(dc);
}

int CDiscPanel::GetCurrentInput() {
    int current = kNoKind;
    if (COrvalisDoc* doc = Document(); doc != nullptr && doc->GetSystemUnit() != nullptr) {
        doc->GetSystemUnit()->GetCurrentFunction(current);
    }
    return current;
}

int CDiscPanel::GetRegistrationState() {
    COrvalisDoc* doc = Document();
    CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    return reg != nullptr ? reg->GetState() : 0;
}

// ---------------------------------------------------------------------------
// Panes and name modes.

void CDiscPanel::CreatePanes() {
    // A second call keeps the panes already made and adds the ones still missing, but calls Create
    // on the lists again. The track list must come first, because its name mode is the one handed
    // to the other panes.
    if (!IsDiscFileOrTunerKind(m_kind)) {
        return;
    }
    // Each list gets its kind at once: a music-file list takes its owner's
    // name mode there, and shows no titles without one.
    if (!m_trackList) {
        m_trackList = std::make_unique<CTrackListPane>(m_kind, m_owner, m_flags);
        m_trackList->SetKind(m_kind);
        InitNameMode(m_flags);
    }
    // Read after InitNameMode has had its turn, as that may change it. On the PC CD and file kinds
    // the disc list and the caption take the first title instead; a new program list follows the
    // track list on every kind.
    const int trackMode = m_trackList->GetNameMode();
    const bool pcSide = m_kind == kKindPcCd || m_kind == kKindFiles;
    if (!m_programList) {
        m_programList = std::make_unique<CProgramListPane>(m_kind, m_owner, m_flags);
        m_programList->SetKind(m_kind);
        ApplyNameMode(m_programList.get(), trackMode);
    }
    if (!m_discList) {
        m_discList = std::make_unique<CDiscListPane>(m_kind, m_owner, m_flags);
        m_discList->SetKind(m_kind);
        ApplyNameMode(m_discList.get(), pcSide ? CListPane::kNameFirst : trackMode);
    }
    // A panel created as a tuner gets no caption and no time display, so HasAllPanes is false:
    // OnUpdateHint drops its hints and HitTest answers kPartMissing.
    if (m_kind != kKindTuner) {
        if (!m_caption) {
            m_caption = std::make_unique<CCaptionPane>(m_kind, m_owner, m_flags);
        }
        if (!m_timeDisplay) {
            m_timeDisplay = std::make_unique<CTimeDisplay>(m_kind, m_owner, m_flags);
        }
        // The starting point for hint 1 with value 19, which compares the presence of this disc
        // with what is stored here.
        m_createdDisc = m_component != nullptr ? m_component->GetCurrentDisc() : 0;
        m_discPresent = m_component != nullptr ? m_component->IsDiscPresent(m_createdDisc) : 0;
    }
    m_trackList->Create();
    if (m_caption) {
        ApplyCaptionNameMode(pcSide ? CListPane::kNameFirst : trackMode);
    }
    m_programList->Create();
    m_discList->Create();
    if (auto* window = dynamic_cast<CDiscWin*>(m_owner);
        window != nullptr && window->GetNameMode(m_flags) == 0) {
        window->SetNameMode(m_trackList->GetNameMode());
    }
    SelectActiveList();
}

// A null list or an unknown mode changes nothing, so a pane that was not made can be passed as it
// is.
void CDiscPanel::ApplyNameMode(CListPane* list, int mode) {
    if (list == nullptr) {
        return;
    }
    switch (mode) {
        case CListPane::kNameFirst:
            list->SetNameModeFirst();
            break;
        case CListPane::kNameSecond:
            list->SetNameModeSecond();
            break;
        case CListPane::kNameBoth:
            list->SetNameModeBoth();
            break;
        default:
            break;
    }
}

void CDiscPanel::ApplyCaptionNameMode(int mode) {
    if (!m_caption) {
        return;
    }
    switch (mode) {
        case CCaptionPane::kNameFirst:
            m_caption->SetNameModeFirst();
            break;
        case CCaptionPane::kNameSecond:
            m_caption->SetNameModeSecond();
            break;
        case CCaptionPane::kNameBoth:
            m_caption->SetNameModeBoth();
            break;
        default:
            break;
    }
}

// The PC CD starts with the first title, files with the window's or the stored mode, and the other
// kinds with the second title. For files the settled mode is also given to the window, so that it
// agrees with the track list.
void CDiscPanel::InitNameMode(int flags) {
    if (!m_trackList) {
        return;
    }
    if (m_kind == kKindPcCd) {
        m_trackList->SetNameModeFirst();
    } else if (m_kind == kKindFiles) {
        // The side's own mode, else the one stored for the side, else both.
        auto* host = dynamic_cast<CListPaneOwner*>(m_owner);
        int mode = host != nullptr ? host->GetNameMode(flags) : 0;
        if (mode == 0) {
            mode = ReadViewMode(flags);
        }
        if (mode != CListPane::kNameFirst && mode != CListPane::kNameSecond &&
            mode != CListPane::kNameBoth) {
            mode = CListPane::kNameBoth;
        }
        ApplyNameMode(m_trackList.get(), mode);
        if (auto* window = dynamic_cast<CDiscWin*>(m_owner)) {
            window->SetNameMode(mode);
        }
    } else if (m_trackList->GetNameMode() != CListPane::kNameSecond) {
        m_trackList->SetNameModeSecond();
    }
}

void CDiscPanel::ResetNameModes() {
    // The track list is settled first, since for files the program list copies its mode; the disc
    // list and the caption then go to the first title. For the other kinds these three take the
    // second title.
    InitNameMode(m_flags);
    const bool files = m_kind == kKindFiles;
    if (m_trackList) {
        ApplyNameMode(m_programList.get(),
                      files ? m_trackList->GetNameMode() : CListPane::kNameSecond);
    }
    ApplyNameMode(m_discList.get(), files ? CListPane::kNameFirst : CListPane::kNameSecond);
    ApplyCaptionNameMode(files ? CListPane::kNameFirst : CListPane::kNameSecond);
}

// ---------------------------------------------------------------------------
// Areas and layout.

RECT CDiscPanel::ComputeArea(int area) {
    // The header, foot and upper areas take their right edge, and the foot its vertical position,
    // from m_display as last stored, so the display area has to be computed first. For m_rect {0,
    // 0, 400, 300} and no offset the display is {113, 24, 399, 269}, and after it the header is
    // {116, 83, 392, 100} and the foot {116, 223, 392, 231}.
    const int left = m_rect.left + 113 + m_offset;
    const int inner = m_rect.left + 116 + m_offset;
    // The outer frame's right edge (6 px) and one more.
    const int right = m_display.right - 7;
    switch (area) {
        case kAreaDisplay:
            m_display = {left, 24, m_rect.right - 1, m_rect.bottom - 31};
            return m_display;
        case kAreaShadow:
            // The display area and the 6-px shadow under it.
            m_shadow = {left, 24, m_rect.right - 1, m_rect.bottom - 25};
            return m_shadow;
        case kAreaHeader:
            m_header = {inner, 83, right, 100};
            return m_header;
        case kAreaFoot:
            // As high as the bar frame's cell.
            m_foot = {inner, m_display.bottom - 46, right, m_display.bottom - 38};
            return m_foot;
        case kAreaUpper:
            m_upper = {inner, 54, right, 62};
            return m_upper;
        default:
            return {};
    }
}

RECT CDiscPanel::GetLabelRect(int label) const {
    // The label is also the index into m_labelCells, so a number outside the table has to stop
    // here.
    if (label < 0 || label > kLabelFileName) {
        return {};
    }
    const RECT& d = m_display;
    const RECT& h = m_header;
    const int width = m_labelCells[label].rect.Width();
    const int height = m_labelCells[label].rect.Height();
    int x = 0;
    int y = d.top + 8;
    switch (label) {
        case kLabelDiscNo:
        case kLabelFileNo:
            x = d.left + 6;
            break;
        case kLabelDiscName:
        case kLabelFileName:
            x = d.left + 49;
            break;
        case kLabelDisplay:
            // For a display ending at 399 and a cell 40 wide this is 399 - 1 - 65 - 80 = 253,
            // which leaves room on its right for the name text and the button.
            x = d.right - 1 - 65 - 2 * width;
            break;
        default: {
            // The header bar's labels stand on one line 6 px above its bottom.
            y = h.bottom - 6 - m_labelCells[kLabelTrack].rect.Height();
            // The three labels share one top edge, taken from the height of the track label. In a
            // header from 116 to 392 they start at x 122, 164 and 333.
            x = label == kLabelTrack       ? h.left + 6
                : label == kLabelTrackName ? h.left + 48
                                           : h.right - 59;
            break;
        }
    }
    return {x, y, x + width, y + height};
}

void CDiscPanel::SetRect(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    // The order counts: the header reads the display's right edge, and the lists, the foot and the
    // time row below are placed from these areas.
    ComputeArea(kAreaDisplay);
    ComputeArea(kAreaShadow);
    ComputeArea(kAreaHeader);
    // A bar as high as the header, starting 24 px above the display's bottom: 245 to 262 for a
    // bottom of 269.
    const int lowerTop = m_display.bottom - 24;
    m_lower = {m_header.left, lowerTop, m_header.right, lowerTop + m_header.Height()};
    const RECT& d = m_display;
    if (IsDiscOrFileKind(m_kind)) {
        ComputeArea(kAreaFoot);
        const RECT& h = m_header;
        const RECT& f = m_foot;
        // The track and program lists share the space under the header. A header {116, 83, 392,
        // 100} and a foot {116, 223, 392, 231} give {121, 101, 389, 231}.
        const RECT list{h.left + 5, h.bottom + 1, f.right - 3, f.bottom};
        if (m_trackList) {
            m_trackList->SetListRect(list.left, list.top, list.right, list.bottom);
        }
        if (m_programList) {
            m_programList->SetListRect(list.left, list.top, list.right, list.bottom);
        }
        // The disc list covers the caption row.
        const RECT discs{h.left + 5, d.top + 20, f.right - 3, f.bottom};
        if (m_discList) {
            m_discList->SetListRect(discs.left, discs.top, discs.right, discs.bottom);
        }
        // The lists that exist got their own rectangles above, hidden or not, so changing the
        // shown list later needs no new layout.
        m_listRect = m_shownList == kDiscList ? discs : list;
        m_captionRect = {d.left + 5, d.top + 20, d.right - 5, h.top - 8};
        if (m_caption) {
            m_caption->SetRect(m_captionRect.left, m_captionRect.top, m_captionRect.right,
                               m_captionRect.bottom);
        }
        // 10: the outer frame's 6-px bottom edge and 4 more.
        m_timeRect = {d.left + 5, f.bottom, d.right - 5, d.bottom - 10};
        m_timeText = {};
        if (m_timeDisplay) {
            m_timeDisplay->SetRect(m_timeRect.left, m_timeRect.top, m_timeRect.right,
                                   m_timeRect.bottom);
            m_timeDisplay->GetTextRect(&m_timeText);
        }
        // The 11 x 10 button, 9 px from the right.
        m_nameButton = {d.right - 20, d.top + 8, d.right - 9, d.top + 18};
        m_nameText = {GetLabelRect(kLabelDisplay).right - 7, d.top + 7, m_nameButton.left - 2,
                      d.top + 18};
        m_firstPicture = {};
    } else {
        // The other kinds have none of these parts; empty rectangles contain no point, so a hit
        // test on them fails. Only the first picture gets a place.
        m_listRect = m_captionRect = m_timeRect = m_timeText = m_nameButton = m_nameText = {};
        m_firstPicture = {d.left + 15, d.top + 20, d.left + 15 + kPictureWidth,
                          d.top + 20 + kPictureHeight};
    }
}

int CDiscPanel::HitTest(int x, int y) {
    // A missing pane is told apart from a point outside the parts. The caption row is tested
    // before the list because it counts as list while the disc list covers it.
    if (!m_caption || !m_trackList || !m_timeDisplay) {
        return kPartMissing;
    }
    const POINT pt{x, y};
    const bool discs = m_shownList == kDiscList;
    if (PtInRect(m_captionRect, pt)) {
        return discs ? kPartList : kPartCaption;
    }
    if (PtInRect(m_listRect, pt)) {
        return kPartList;
    }
    // With the disc list shown, the band between the caption row and the
    // list's top belongs to the list too.
    const RECT& list = m_trackList->GetPaneRect();
    if (discs && x >= m_captionRect.left && x < m_captionRect.right && y >= m_captionRect.bottom &&
        y < list.top) {
        return kPartList;
    }
    if (PtInRect(m_timeRect, pt)) {
        return kPartTime;
    }
    return kPartElsewhere;
}

// ---------------------------------------------------------------------------
// The shown list.

CItemPane* CDiscPanel::GetSourceList() {
    auto* host = dynamic_cast<CListPaneOwner*>(m_owner);
    return host != nullptr ? host->GetSourceItemPane() : nullptr;
}

// The state of the source list's current item decides: 0 gives the disc list at level 1 and the
// track list at other levels, a disc or an album the track list, a folder the program list. Any
// other state, or a pane that was not made, leaves no active list; m_shownList and m_listRect then
// keep their last values, so HasSelection still answers for the list shown before.
CListPane* CDiscPanel::SelectActiveList() {
    CItemPane* source = GetSourceList();
    // Until the window has a source list, its disc's tracks are shown.
    const int kind = source != nullptr ? source->GetItemDbState(-1) : kRecDisc;
    const int level = source != nullptr ? source->GetCurrentItemLevel() : 0;
    CListPane* list = nullptr;
    int shown = m_shownList;
    switch (kind) {
        case 0:
            if (m_discList && level == 1) {
                list = m_discList.get();
                shown = kDiscList;
            } else {
                list = m_trackList.get();
                shown = kTrackList;
            }
            break;
        case kRecDisc:
        case kRecAlbum:
            list = m_trackList.get();
            shown = kTrackList;
            break;
        case kRecFolder:
            list = m_programList.get();
            shown = kProgramList;
            break;
        default:
            break;
    }
    if (list == nullptr) {
        m_activeList = nullptr;
        return nullptr;
    }
    // Has to come before m_shownList is overwritten, as the old value tells whether the track list
    // is being left.
    if (shown != kTrackList && m_shownList == kTrackList && m_trackList) {
        m_trackList->StopRowAnimation();
    }
    m_shownList = shown;
    m_activeList = list;
    m_listRect = list->GetPaneRect();
    ShowListScrollBars();
    return list;
}

void CDiscPanel::ShowListScrollBars() {
    CListPane* lists[] = {m_trackList.get(), m_discList.get(), m_programList.get()};
    for (CListPane* list : lists) {
        if (list != nullptr && list->GetScrollBar() != nullptr) {
            // SW_SHOWNA shows the bar without activating it, so the active window stays as it was.
            list->GetScrollBar()->ShowWindow(list == m_activeList ? SW_SHOWNA : SW_HIDE);
        }
    }
}

BOOL CDiscPanel::HasSelection() {
    // The track list counts as selected whatever its rows say; the other two need at least one
    // selected row.
    switch (m_shownList) {
        case kTrackList:
            return TRUE;
        case kDiscList:
            return m_discList && m_discList->GetSelectedCount() > 0 ? TRUE : FALSE;
        default:
            return m_programList && m_programList->GetSelectedCount() > 0 ? TRUE : FALSE;
    }
}

void CDiscPanel::ResetListSelection() {
    CListPane* shown = m_shownList == kDiscList      ? static_cast<CListPane*>(m_discList.get())
                       : m_shownList == kProgramList ? static_cast<CListPane*>(m_programList.get())
                                                     : m_trackList.get();
    if (shown != nullptr) {
        shown->ResetSelection();
    }
}

// ---------------------------------------------------------------------------
// Hints.

bool CDiscPanel::HasAllPanes() const {
    return m_trackList && m_caption && m_timeDisplay && m_programList && m_discList;
}

void CDiscPanel::HintActiveList(CDocView* sender, LPARAM lHint, const CUpdateHint* hint,
                                bool select) {
    // With select the source list is asked again, so the hint may go to another list than the last
    // one; without it the list active so far gets it. With no active list the hint is dropped.
    CListPane* list = select ? SelectActiveList() : m_activeList;
    if (list != nullptr) {
        list->OnUpdateHint(sender, lHint, hint);
    }
}

void CDiscPanel::HintCaption(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    m_caption->OnUpdateHint(sender, lHint, hint);
}

void CDiscPanel::HintTime(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    m_timeDisplay->OnUpdateHint(sender, lHint, hint);
}

void CDiscPanel::OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    // From here on the helpers use the caption, the time display and the lists without testing
    // them, so a panel with a pane missing has to stop here.
    if (hint == nullptr || !HasAllPanes()) {
        return;
    }
    // The caption row, the name area, the shown list and the time.
    auto captionToTime = [&] {
        HintCaption(sender, lHint, hint);
        RedrawNameArea();
        HintActiveList(sender, lHint, hint, true);
        HintTime(sender, lHint, hint);
    };
    switch (hint->code) {
        case 1:
            if (hint->value == 19) {
                const int present =
                    m_component != nullptr ? m_component->IsDiscPresent(m_createdDisc) : 0;
                // Passes when the presence changed and also while no disc is there: 1 to 1 does
                // nothing, but 1 to 0, 0 to 1 and 0 to 0 tell the panes.
                if (present != m_discPresent || present == 0) {
                    HintCaption(sender, lHint, hint);
                    HintActiveList(sender, lHint, hint, true);
                    HintTime(sender, lHint, hint);
                    m_discPresent = present;
                }
            } else if (hint->value == 22) {
                captionToTime();
            } else {
                HintActiveList(sender, lHint, hint, true);
                HintTime(sender, lHint, hint);
            }
            break;
        case 5:
            HintTime(sender, lHint, hint);
            // Recording after the last track, the new track's row is as long
            // as the deck has recorded: it follows the deck's time.
            if (m_kind == kKindMd && m_activeList == m_trackList.get() && m_component != nullptr &&
                GetRegistrationState() == CRecRegistration::kStateAfterLastRecording) {
                m_trackList->RedrawRow(m_component->GetCurrentTrack());
            }
            break;
        case 9:
            HintTime(sender, lHint, hint);
            break;
        case 6:
        case 7:
        case 13:
        case 14:
        case 16:
        case 25:
            captionToTime();
            break;
        case 8:
        case 11:
        case 12:
        case 18:
            HintActiveList(sender, lHint, hint, true);
            break;
        case 24:
            // A disc change bars the caption row's editing as it bars the
            // lists': a title typed meanwhile would go to the disc that
            // arrives.
            HintCaption(sender, lHint, hint);
            HintActiveList(sender, lHint, hint, true);
            break;
        case 15:
        case 20:
            HintActiveList(sender, lHint, hint, true);
            HintTime(sender, lHint, hint);
            break;
        case 21:
            HintCaption(sender, lHint, hint);
            HintActiveList(sender, lHint, hint, true);
            RedrawNameArea();
            break;
        case 22:
            if (IsDiscOrFileKind(m_kind)) {
                PaintWith([&](Dc* dc) {
                    m_drawState = 2;
                    DrawHeaderBar(dc);
                    m_drawState = 0;
                    DrawLabels(dc);
                });
            }
            // The modes are reset before the hint goes out, so that panes redrawing on it find the
            // new ones.
            ResetNameModes();
            captionToTime();
            break;
        case 30:
            HintActiveList(sender, lHint, hint, false);
            break;
        case 101:
        case 104:
            // The list is chosen before the modes are reset, so the hint below goes to it without
            // a second choice.
            SelectActiveList();
            ResetNameModes();
            HintActiveList(sender, lHint, hint, false);
            break;
        case 105:
            // Hidden lists are told as well: a disc list recounts its rows on this hint when
            // extra[0] is 255, and would otherwise come up later with the old count.
            m_trackList->OnUpdateHint(sender, lHint, hint);
            m_programList->OnUpdateHint(sender, lHint, hint);
            m_discList->OnUpdateHint(sender, lHint, hint);
            if (m_activeList != nullptr) {
                m_activeList->Redraw();
                m_activeList->OnUpdateHint(sender, lHint, hint);
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Disc, kind and tools.

int CDiscPanel::SetDisc(int disc) {
    CComponentPane::SetDisc(disc);
    // The list shown before is remembered so that the painting below runs only when another list
    // has taken over.
    const int before = m_shownList;
    SelectActiveList();
    if (m_shownList == before) {
        return disc;
    }
    // The disc list covers the caption row and the header bar, so going to or from it paints the
    // whole panel, with the header left out while the disc list hides it. The track and program
    // lists share one area, and a change between them needs only the header and its labels.
    if (before == kDiscList || m_shownList == kDiscList) {
        const bool discFile = IsDiscOrFileKind(m_kind) != FALSE;
        PaintWith([&](Dc* dc) {
            DrawBackground(dc);
            DrawShadow(dc);
            if (discFile) {
                if (m_shownList != kDiscList) {
                    DrawHeaderBar(dc);
                }
                DrawBar(dc, 2, m_foot);
                DrawLabels(dc);
            }
        });
        ResetNameModes();
        if (HasNameArea(m_kind)) {
            RedrawNameArea();
        }
    } else {
        PaintWith([&](Dc* dc) {
            DrawHeaderBar(dc);
            DrawLabels(dc);
        });
    }
    return disc;
}

int CDiscPanel::SetKind(int kind) {
    const int old = m_kind;
    // Switches the panes that already exist and makes no new ones; missing panes come from
    // CreatePanes.
    if (IsDiscOrFileKind(old)) {
        for (CListPane* list : {static_cast<CListPane*>(m_trackList.get()),
                                static_cast<CListPane*>(m_programList.get()),
                                static_cast<CListPane*>(m_discList.get())}) {
            if (list != nullptr) {
                list->SetKind(kind);
            }
        }
        if (m_caption) {
            m_caption->SetKind(kind);
        }
        if (m_timeDisplay) {
            m_timeDisplay->SetKind(kind);
        }
        RedrawNameArea();
    }
    // UpdateTools reads m_kind, so the new kind is stored first; old serves the test below, which
    // paints the input pictures only when neither kind is a disc, file or tuner kind.
    m_kind = kind;
    if (!IsDiscFileOrTunerKind(old) && !IsDiscFileOrTunerKind(kind)) {
        PaintWith([&](Dc* dc) { DrawInputPictures(dc); });
    }
    UpdateTools();
    m_component = GetComponent(kind);
    // View mode 2 stays whatever the kind; otherwise files get mode 1 and the rest mode 0.
    if (GetViewMode() != 2) {
        SetViewMode(kind == kKindFiles ? 1 : 0);
    }
    return 0;
}

void CDiscPanel::UpdateTools() {
    auto* window = dynamic_cast<CDiscWin*>(m_owner);
    ToolTip* tips = window != nullptr ? window->GetToolTip() : nullptr;
    if (tips == nullptr) {
        return;
    }
    // A dubbing target has tool numbers and a kind of its own, so its tips do not replace those of
    // a panel without that flag in the same window.
    const bool target = (m_flags & kDubbingTarget) != 0;
    const UINT nameTool = target ? kTipNameTarget : kTipName;
    const UINT timeTool = target ? kTipTimeTarget : kTipTime;
    const int kind = target ? GetDubbingTargetKind() : m_kind;
    const bool filesPanel = m_kind == kKindFiles && GetViewMode() != 2;
    if (HasNameArea(kind)) {
        // SetRect computes m_timeText and m_nameButton, so the tips fit the drawn parts only after
        // the panel has been laid out.
        tips->AddTool(timeTool, m_timeText);
        if (filesPanel) {
            tips->AddTool(nameTool, m_nameButton);
        }
    } else {
        tips->DelTool(timeTool);
        if (filesPanel) {
            tips->DelTool(nameTool);
        }
    }
}

void CDiscPanel::SetTimeMode(int mode) {
    if (m_timeDisplay) {
        m_timeDisplay->SetMode(mode);
    }
}

void CDiscPanel::RedrawNameArea() {
    PaintWith([&](Dc* dc) { DrawNameArea(dc); });
}
