#include "app/orvalis_view.h"

#include "app/main_frame.h"
#include "app/orvalis_app.h"
#include "model/orvalis_doc.h"

COrvalisView::~COrvalisView() {
    if (COrvalisApp* app = GetApp()) {
        if (app->m_pView == this) {
            app->m_pView = nullptr;
        }
        if (COrvalisDoc* doc = app->GetDocument()) {
            doc->RemoveView(this);
        }
    }
}

bool COrvalisView::CreateView(CMainFrame* frame) {
    const RECT client = frame->GetClientRect();
    SetBackgroundColor(COrvalisApp::kSkinGrey);
    return Create(frame, client, WS_CHILD | WS_VISIBLE);
}

void COrvalisView::OnInitialUpdate() {
    if (COrvalisApp* app = GetApp()) {
        app->m_pView = this;
        if (COrvalisDoc* doc = app->GetDocument()) {
            doc->AddView(this);
        }
    }
}

void COrvalisView::CreateButtons() {}

void COrvalisView::RelayoutParts() {}

void COrvalisView::OnQuit() {
    if (Wnd* frame = GetParent()) {
        frame->PostMessage(COrvalisApp::kMsgQuit);
    }
}

void COrvalisView::OnUpdate(CDocView*, LPARAM, const CUpdateHint*) {}

void COrvalisView::OnSize(UINT type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
}
