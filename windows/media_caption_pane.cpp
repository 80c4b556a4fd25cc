/*
 * Supplies the caption row of the stored-disc view with its label, its titles and its reaction to
 * hints. The record number comes from the host's source pane at construction and later moves with
 * hint 102, while hint 103 exchanges the database underneath it. GetTitles and GetTitleForEdit
 * pick between the two stored titles by name mode and media kind, and both fetch through
 * GetDiscTitle, which answers empty text until a database and a record are there. While the panel
 * shows its item pane, the titles stay empty and hints 102 and 103 change the state without
 * painting.
 */
#include "windows/media_caption_pane.h"

#include "model/disc_database.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "windows/disc_track_panel.h"

CMediaCaptionPane::CMediaCaptionPane(int kind, Wnd* owner, int flags, int mediaKind)
    : CCaptionPane(kind, owner, flags), CMediaBinding(mediaKind) {
    // The host or its source pane can be absent; -1 then marks that no record is chosen.
    CListPaneOwner* host = Host();
    CItemPane* source = host != nullptr ? host->GetSourceItemPane() : nullptr;
    m_record = source != nullptr ? source->GetCurrentRecord() : -1;
}

CMediaCaptionPane::~CMediaCaptionPane() = default;

BOOL CMediaCaptionPane::IsItemPaneShown() const {
    const CDiscTrackPanel* panel = CDiscTrackPanel::Of(m_owner);
    return panel != nullptr && panel->GetListMode() != CDiscPanel::kTrackList ? TRUE : FALSE;
}

const char* CMediaCaptionPane::MediaLabel() const {
    switch (GetMediaKind()) {
        case kMediaCd:
            return "CD";
        case kMediaMd:
            return "MD";
        case kMediaPcCd:
            return "PCCD";
        default:
            return "";
    }
}

RECT CMediaCaptionPane::GetMediaLabelBox() const {
    return {m_rect.left + kLabelLeft, m_rect.top, m_rect.left + kLabelRight, m_rect.bottom};
}

void CMediaCaptionPane::DrawLabelBox(Dc* dc, CComponent*) {
    // The fill starts at the row's edge, the text box further in: with m_rect.left 0 it covers 0
    // to 66, and the text is centred between 10 and 66.
    dc->FillSolidRect({m_rect.left, m_rect.top, m_rect.left + kLabelRight, m_rect.bottom}, kFill);
    ComputeRects();
    dc->SetTextColor(kLabelText);
    dc->SetBkColor(kFill);
    RECT box = GetMediaLabelBox();
    dc->DrawText(MediaLabel(), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CMediaCaptionPane::GetDiscTitle(int which, std::string& text) {
    text.clear();
    CDiscDatabase* db = GetDatabase();
    if (db == nullptr || m_record < 0) {
        return;
    }
    std::string a;
    std::string b;
    db->GetDiscTitles(m_record, a, b);
    // which 0 the first title (text B), 1 the second (text A).
    text = which == 1 ? a : b;
}

void CMediaCaptionPane::GetTitles(std::string& first, std::string& second, CComponent*) {
    first.clear();
    second.clear();
    if (IsItemPaneShown()) {
        return;
    }
    if (GetMediaKind() == kMediaPcCd) {
        GetDiscTitle(0, first);
        return;
    }
    if (GetMediaKind() != kMediaCd && GetMediaKind() != kMediaMd) {
        return;
    }
    switch (GetNameMode()) {
        case kNameFirst:
            GetDiscTitle(0, first);
            break;
        case kNameBoth:
            GetDiscTitle(0, first);
            GetDiscTitle(1, second);
            break;
        default:
            // The second title shown alone still goes into first, so second stays empty unless
            // both are shown.
            GetDiscTitle(1, first);
            break;
    }
}

void CMediaCaptionPane::GetTitleForEdit(std::string& text, int line) {
    text.clear();
    // Only an open editor asks, and none ever opens here.
    if (!GetEditor()) {
        return;
    }
    // With both titles shown, the upper line stands for the first title and another line for the
    // second. A PC CD has the first title in either case.
    const bool second =
        GetMediaKind() != kMediaPcCd &&
        (GetNameMode() == kNameSecond || (GetNameMode() == kNameBoth && line != kUpperLine));
    GetDiscTitle(second ? 1 : 0, text);
}

BOOL CMediaCaptionPane::IsTwoLines() {
    return GetNameMode() == kNameBoth && GetMediaKind() != kMediaPcCd ? TRUE : FALSE;
}

void CMediaCaptionPane::EndEdit(int close, int back) {
    if (GetEditor()) {
        CCaptionPane::EndEdit(close, back);
    }
}

void CMediaCaptionPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    switch (hint->code) {
        case 21:
        case 107:
            Redraw();
            return;
        case 102:
            // Ends the edit before m_record changes, while the old record is still the one it
            // belongs to.
            EndEdit(1, 0);
            m_record = hint->value;
            if (!IsItemPaneShown()) {
                Redraw();
            }
            return;
        case 103:
            EndEdit(1, 0);
            // The record number stays until a 102 arrives; CMediaListPane sends that one second
            // when a record row is clicked.
            SetMediaKind(hint->value);
            if (hint->extra[0] == 0 && !IsItemPaneShown()) {
                Redraw();
            }
            return;
        default:
            return;
    }
}
