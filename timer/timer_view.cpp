#include "timer/timer_view.h"

#include "model/orvalis_doc.h"
#include "model/update_hint.h"
#include "timer/timer_win.h"
#include "ui/ui_app.h"

namespace {

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

}  // namespace

CTimerView::~CTimerView() {
    if (m_joined) {
        if (COrvalisDoc* doc = Document()) {
            doc->RemoveView(this);
        }
    }
}

bool CTimerView::CreateView(UINT id) {
    SetBackgroundColor(kBackground);
    return Create(m_window, {0, 0, 0, 0}, WS_CHILD, id);
}

void CTimerView::OnInitialUpdate() {
    m_rows = RowsOfWindow();
    Place();
    if (!m_joined) {
        if (COrvalisDoc* doc = Document()) {
            doc->AddView(this);
            m_joined = true;
        }
    }
}

void CTimerView::Place() {
    if (m_window != nullptr) {
        MoveWindow(PlacementIn(m_window->GetClientRect()));
    }
}

void CTimerView::OnUpdate(CDocView*, LPARAM lHint, const CUpdateHint* hint) {
    if (hint == nullptr) {
        Invalidate();
        return;
    }
    if (lHint == CTimerWin::kHintTimer && hint->target == CUpdateHint::kTimer) {
        RedrawWindow();
    }
}
