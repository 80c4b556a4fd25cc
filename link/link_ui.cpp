/*
 * Keeps the installed interface in one atomic pointer, and turns message boxes into UTF-8 log
 * lines while none is installed.
 */
#include "link/link_ui.h"

#include <atomic>

#include "platform/core/log.h"
#include "platform/core/text.h"

namespace {
std::atomic<ILinkUi*> g_ui{nullptr};
}

void SetLinkUi(ILinkUi* ui) {
    g_ui = ui;
}

ILinkUi* GetLinkUi() {
    return g_ui.load();
}

int LinkMessageBox(const std::string& text, UINT style) {
    if (ILinkUi* ui = g_ui.load()) {
        return ui->MessageBox(text, style);
    }
    logs::Write("link: " + cp932::ToUtf8(text));
    return IDOK;
}
