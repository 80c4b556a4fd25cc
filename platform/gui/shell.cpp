/*
 * Wraps Qt's desktop services behind code-page strings. Opening and starting first go through
 * Scripted: while a script is set, the call is recorded, the script's answer is returned and the
 * desktop is not touched. The clipboard and the work area do not pass through the script. Script
 * and record are globals without a lock, so calls from several threads need ordering by the
 * caller.
 */
#include "platform/gui/shell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QUrl>

#include "platform/gui/qt_text.h"

namespace gui {
namespace {
std::function<bool(const ShellCall&)> g_script;
std::vector<ShellCall> g_calls;

bool Scripted(const ShellCall& call, bool* result) {
    if (!g_script) {
        return false;
    }
    g_calls.push_back(call);
    // A copy runs, so a script that calls SetShellScript does not destroy itself while running.
    auto script = g_script;
    *result = script(call);
    return true;
}
}  // namespace

void SetShellScript(std::function<bool(const ShellCall&)> script) {
    g_script = std::move(script);
    g_calls.clear();
}

const std::vector<ShellCall>& ShellCalls() {
    return g_calls;
}

RECT GetWorkArea() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) {
        return {0, 0, 1024, 768};
    }
    const QRect a = s->availableGeometry();
    return {a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
}

bool SetClipboardText(const std::string& text) {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) {
        return false;
    }
    c->setText(ToQString(text));
    return true;
}

std::string GetClipboardText() {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? FromQString(c->text()) : std::string();
}

bool OpenUrl(const std::string& target) {
    bool result = false;
    if (Scripted({ShellCall::kOpen, target, {}, {}}, &result)) {
        return result;
    }
    const QString t = ToQString(target);
    QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") ||
        scheme == QStringLiteral("mailto")) {
        return url.isValid() && QDesktopServices::openUrl(url);
    }
    // Anything else is a file of this machine, never a command or another
    // kind of address.
    if (!scheme.isEmpty() && scheme.size() > 1 && scheme != QStringLiteral("file")) {
        return false;
    }
    const QUrl file = scheme == QStringLiteral("file") ? url : QUrl::fromLocalFile(t);
    return file.isValid() && QDesktopServices::openUrl(file);
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workDir) {
    bool result = false;
    if (Scripted({ShellCall::kStart, program, args, workDir}, &result)) {
        return result;
    }
    QStringList list;
    for (const std::string& a : args) {
        list << ToQString(a);
    }
    // An empty workDir means the caller's own directory. True tells only that the program started,
    // not how it ended.
    return QProcess::startDetached(ToQString(program), list, ToQString(workDir));
}

}  // namespace gui
