#include "windows/caption_pane.h"

#include "platform/gui/wnd.h"
#include "ui/list_pane_owner.h"

CCaptionPane::CCaptionPane(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {}

CCaptionPane::~CCaptionPane() = default;

void CCaptionPane::Draw(Dc*) {}

int CCaptionPane::SetDisc(int disc) {
    EndEdit(1, 0);
    if ((m_kind == kKindPcCd || m_kind == kKindFiles) && m_nameMode != kNameSecond) {
        SetNameModeFirst();
    }
    return CComponentPane::SetDisc(disc);
}

void CCaptionPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint*) {}

void CCaptionPane::EndEdit(int, int) {}

void CCaptionPane::CancelEdit() {}

void CCaptionPane::SetRect(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    m_labelBox = {left + 10, top, left + 41, bottom};
}

int CCaptionPane::SetKind(int kind) {
    EndEdit(1, 0);
    if ((kind == kKindCd || kind == kKindFiles || m_kind == kKindPcCd) &&
        m_nameMode != kNameSecond) {
        SetNameModeFirst();
    } else if (kind == kKindMd) {
        auto* host = dynamic_cast<CListPaneOwner*>(m_owner);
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
    SetNameMode(kNameBoth);
}

void CCaptionPane::OnRowPress(UINT, int, int) {}

void CCaptionPane::StartDiscDrag(UINT, int, int) {}
