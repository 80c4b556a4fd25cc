/*
 * Keeps one process-wide pointer to the application object, null until installed.
 */
#include "ui/ui_app.h"

namespace {
CUiApp* g_app = nullptr;
}

CUiApp* GetUiApp() {
    return g_app;
}

void SetUiApp(CUiApp* app) {
    g_app = app;
}
