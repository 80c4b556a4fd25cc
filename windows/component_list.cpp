#include "windows/component_list.h"

#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "ui/ui_app.h"

CComponentList::CComponentList(int kind, Wnd* owner, int flags) : CItemPane(kind, owner, flags) {}

CComponentList::~CComponentList() = default;

BOOL CComponentList::CanChooseRow(int kind) {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    if ((m_flags & kDubbingWindow) == 0 || doc == nullptr || doc->GetMdDeckA() == nullptr) {
        return TRUE;
    }
    const int state = doc->GetRecRegistration() ? doc->GetRecRegistration()->GetState() : 0;
    if (state == 2 || state == 3 || state == 6 || state < 0) {
        return FALSE;
    }
    return state == 1 && kind != m_kind ? FALSE : TRUE;
}
