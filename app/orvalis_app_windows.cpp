// What the component windows ask of the shell.
#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"

void COrvalisApp::QuitProgram() {
    if (m_pView != nullptr) {
        m_pView->OnQuit();
    }
}

// Returns -1 when the sub window or its view does not exist, and 0 once the request was passed on,
// whatever it deleted.
int COrvalisApp::DeleteSelectedDbEntries() {
    if (m_pSubWindow == nullptr || m_pSubWindow->m_pView == nullptr) {
        return -1;
    }
    m_pSubWindow->m_pView->DeleteSelectedDbEntries();
    return 0;
}
