#include "windows/disc_list_pane.h"

CDiscListPane::CDiscListPane(int kind, Wnd* owner, int flags)
    : CEntryListPane(kind, owner, flags) {}

CDiscListPane::~CDiscListPane() = default;

BOOL CDiscListPane::TakesNameMode() const {
    return m_kind != kKindFiles || GetViewMode() == 2 ? TRUE : FALSE;
}

int CDiscListPane::SetKind(int kind) {
    EndTitleEdit(TRUE, FALSE);
    // Whatever list it was: the File Media list too, which keeps its mode
    // against the name-mode operations.
    m_nameMode = kNameFirst;
    CComponentPane::SetKind(kind);
    m_selectedCount = 0;
    return 0;
}
