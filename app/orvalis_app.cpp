#include "app/orvalis_app.h"

#include "link/comm_driver.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/wnd.h"

namespace {

COrvalisApp* g_app = nullptr;

}  // namespace

COrvalisApp* GetApp() {
    return g_app;
}

int AppMessageBox(UINT textId, UINT type) {
    return gui::MessageBox(nullptr, res::LoadString(textId), "Tessaly", type | MB_SYSTEMMODAL);
}

COrvalisApp::COrvalisApp() {
    g_app = this;
}

COrvalisApp::~COrvalisApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

HWND COrvalisApp::MainHandle() const {
    return m_pMainWnd != nullptr ? m_pMainWnd->GetSafeHwnd() : nullptr;
}
