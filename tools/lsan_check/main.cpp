// tessaly-lsan-check: a leak of our own code, made while Qt's event loop
// (glib's, on this platform) dispatches a timer, and one of glib's own
// allocations kept to the end, so that tools/lsan.supp can be shown to
// hide the second and not the first (lsan_check.sh runs it).
//
//   tessaly-lsan-check ours|glib
#include <glib.h>

#include <cstring>

#include <QCoreApplication>
#include <QTimer>

namespace {

int* volatile g_sink = nullptr;

// Made under the loop and then forgotten: a leak LeakSanitizer must report.
void LeakUnderTheLoop() {
    g_sink = new int[16]{7};
    g_sink = nullptr;
}

// glib's own memory, as its caches and tables keep it, dropped here.
void GlibKeepsItsOwn() {
    gchar* volatile kept = g_strdup("kept by glib");
    kept = nullptr;
    (void)kept;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool ours = argc > 1 && std::strcmp(argv[1], "ours") == 0;
    QTimer::singleShot(0, &app, [&app, ours] {
        if (ours) {
            LeakUnderTheLoop();
        } else {
            GlibKeepsItsOwn();
        }
        app.quit();
    });
    return QCoreApplication::exec();
}
