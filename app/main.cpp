// The program: one application object on Qt's application, connected to the
// component system, until its main window closes.
#include <QApplication>

#include "app/orvalis_app.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/soak_probe.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    // The main window's close ends the program, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    gui::Init();
    gui::soak::Start();
    COrvalisApp app;
    // Ctrl+C, kill and the session's end take the bar's Quit path.
    app.RouteQuitRequests();
    const int result = app.Run();
    gui::soak::Stop();
    return result;
}
