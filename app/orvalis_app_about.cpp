#include "app/about_dlg.h"
#include "app/orvalis_app.h"

void COrvalisApp::OnAppAbout() {
    // Without a parent of its own the box is owned by the main window, as
    // the framework does for a dialog opened without one.
    CAboutDlg about(m_pMainWnd);
    about.DoModal();
}
