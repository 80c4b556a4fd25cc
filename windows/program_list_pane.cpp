#include "windows/program_list_pane.h"

#include "platform/gui/wnd.h"
#include "ui/list_pane_owner.h"

CProgramListPane::CProgramListPane(int kind, Wnd* owner, int flags)
    : CEntryListPane(kind, owner, flags) {}

CProgramListPane::~CProgramListPane() = default;

int CProgramListPane::SetKind(int kind) {
    EndTitleEdit(TRUE, FALSE);
    if ((kind == kKindPcCd || kind == kKindFiles) && m_nameMode != kNameSecond) {
        SetNameModeFirst();
    } else if (kind == kKindCd || kind == kKindMd) {
        if (CListPaneOwner* host = Host()) {
            SetNameMode(host->GetNameMode(m_flags));
        }
    }
    const int result = CComponentPane::SetKind(kind);
    m_selectedCount = 0;
    return result;
}
