#include "platform/gui/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/gui/modal_run.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/wnd.h"

namespace gui {
namespace {
std::function<std::vector<std::string>(const FileDialogCall&)> g_script;

// The open file dialog (Qt's own or the desktop's, which follows it) ends
// as its Cancel does.
void CancelFileDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
            dialog->reject();
        }
    }
}
std::vector<FileDialogCall> g_calls;
}  // namespace

void SetFileDialogScript(std::function<std::vector<std::string>(const FileDialogCall&)> script) {
    g_script = std::move(script);
    g_calls.clear();
}

const std::vector<FileDialogCall>& FileDialogCalls() {
    return g_calls;
}

std::string QtFilterOf(const std::string& filter) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) {
        parts.push_back(cur);
    }
    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) {
            break;
        }
        std::string patterns;
        std::string pat;
        auto flush = [&] {
            if (!pat.empty()) {
                patterns += (patterns.empty() ? "" : " ") + (pat == "*.*" ? std::string("*") : pat);
            }
            pat.clear();
        };
        for (char c : parts[i + 1]) {
            if (c == ';') {
                flush();
            } else if (c != ' ') {
                pat += c;
            }
        }
        flush();
        // The description already shows the patterns in the system's
        // filters; Qt takes them from the parentheses.
        std::string desc = parts[i];
        const auto paren = desc.find('(');
        if (paren != std::string::npos) {
            desc = desc.substr(0, paren);
            while (!desc.empty() && desc.back() == ' ') {
                desc.pop_back();
            }
        }
        out += (out.empty() ? "" : ";;") + desc + " (" + patterns + ")";
    }
    return out;
}

std::vector<std::string> GetOpenFileNames(Wnd* owner, const FileDialogCall& call) {
    if (g_script) {
        g_calls.push_back(call);
        auto script = g_script;
        return script(call);
    }
    const QString filter = ToQString(QtFilterOf(call.filter));
    const ModalRun run(&CancelFileDialogs);
    if (run.Ended()) {
        return {};
    }
    QStringList chosen;
    if (call.multiSelect) {
        chosen = QFileDialog::getOpenFileNames(owner, ToQString(call.title),
                                               ToQString(call.initialDir), filter);
    } else {
        const QString one = QFileDialog::getOpenFileName(owner, ToQString(call.title),
                                                         ToQString(call.initialDir), filter);
        if (!one.isEmpty()) {
            chosen << one;
        }
    }
    std::vector<std::string> out;
    if (run.Ended()) {
        return out;
    }
    for (const QString& s : chosen) {
        out.push_back(FromQString(s));
    }
    return out;
}

std::string GetSaveFileName(Wnd* owner, const FileDialogCall& call) {
    FileDialogCall c = call;
    c.save = true;
    if (g_script) {
        g_calls.push_back(c);
        auto script = g_script;
        const std::vector<std::string> r = script(c);
        return r.empty() ? std::string() : r.front();
    }
    QString start = ToQString(call.initialDir);
    if (!call.fileName.empty()) {
        start = start.isEmpty() ? ToQString(call.fileName)
                                : start + QLatin1Char('/') + ToQString(call.fileName);
    }
    QFileDialog::Options options;
    if (!call.overwritePrompt) {
        options |= QFileDialog::DontConfirmOverwrite;
    }
    const ModalRun run(&CancelFileDialogs);
    if (run.Ended()) {
        return {};
    }
    QString chosen = QFileDialog::getSaveFileName(
        owner, ToQString(call.title), start, ToQString(QtFilterOf(call.filter)), nullptr, options);
    if (run.Ended()) {
        return {};
    }
    if (!chosen.isEmpty() && !call.defaultExt.empty() && QFileInfo(chosen).suffix().isEmpty()) {
        chosen += QLatin1Char('.') + ToQString(call.defaultExt);
    }
    return FromQString(chosen);
}

}  // namespace gui
