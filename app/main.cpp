// The program: one application object on Qt's application, connected to the
// component system, until its main window closes.
#include <QApplication>

#include "app/main_frame.h"
#include "app/orvalis_app.h"
#include "platform/gui/gui_init.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    // The main window's close ends the program, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    gui::Init();
    COrvalisApp app;
    // A session that ends closes the program now, with every setting written.
    QObject::connect(&qt, &QGuiApplication::commitDataRequest, [&app](QSessionManager&) {
        if (CMainFrame* frame = app.GetMainFrame()) {
            frame->OnEndSession();
        }
    });
    return app.Run();
}
