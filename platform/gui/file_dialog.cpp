/*
 * Shows Qt's file dialogs for opening and saving, or lets a script answer in their place. Both
 * entry points ask the script first; without one they open a ModalRun, run a PlacedFileDialog and
 * convert the chosen paths to code-page bytes. If the run has ended, before or during the dialog,
 * the result is empty whatever was chosen. The script, the record of calls and the hook are
 * globals shared by all calls.
 */
#include "platform/gui/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include "platform/gui/modal_run.h"
#include "platform/gui/placement.h"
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
            // Rejecting makes exec() return, so Run gives an empty list as after Cancel.
            dialog->reject();
        }
    }
}
// Filled only while a script is set.
std::vector<FileDialogCall> g_calls;
std::function<void(QWidget&)> g_shownHook;

// Qt's own dialog opens where Qt puts it (at the screen's corner on a plain
// X server, over the bar); it is placed as the boxes are, centred on the
// window that raised it, and kept in the popup area, clear of the bar. The
// desktop's own dialog, where there is one, is placed by the desktop.
class PlacedFileDialog : public QFileDialog {
public:
    PlacedFileDialog(Wnd* owner, const FileDialogCall& call, const QString& start)
        : QFileDialog(owner, ToQString(call.title), start, ToQString(QtFilterOf(call.filter))),
          m_on(RaisingWindow(owner)) {}

    QStringList Run() {
        if (g_shownHook) {
            // Queued before exec(), the timer fires once the dialog's loop runs. The hook is
            // tested again then, as it may have been removed meanwhile.
            QTimer::singleShot(0, this, [this] {
                if (g_shownHook && isVisible()) {
                    // Called through a copy, so a hook that replaces or removes itself does not
                    // destroy the function being run.
                    auto hook = g_shownHook;
                    hook(*this);
                }
            });
        }
        return exec() == QDialog::Accepted ? selectedFiles() : QStringList();
    }

protected:
    void showEvent(QShowEvent* e) override {
        QFileDialog::showEvent(e);
        // Spontaneous show events come from the window system, for instance on restoring a
        // minimized window; placing again then would undo a move by the user.
        if (!e->spontaneous()) {
            Place();
        }
    }

private:
    void Place() {
        const QRect g = frameGeometry();
        const RECT placed = FitInPopupArea(CentredOn({0, 0, g.width(), g.height()}, m_on));
        // Both heights include the frame, so the excess is taken off the inner height: a frame of
        // 600 fitted into 560 shrinks an inner height of 570 to 530.
        if (placed.Height() < g.height()) {
            resize(width(), height() - (g.height() - placed.Height()));
        }
        move(placed.left + (x() - g.x()), placed.top + (y() - g.y()));
    }

    // A QPointer, as that window may be destroyed while the dialog is open.
    QPointer<QWidget> m_on;
};
}  // namespace

void SetFileDialogHook(std::function<void(QWidget&)> hook) {
    g_shownHook = std::move(hook);
}

void SetFileDialogScript(std::function<std::vector<std::string>(const FileDialogCall&)> script) {
    g_script = std::move(script);
    g_calls.clear();
}

// The reference is to the live record: later calls add to it and SetFileDialogScript empties it.
const std::vector<FileDialogCall>& FileDialogCalls() {
    return g_calls;
}

// Splits at the bars and joins description and pattern pairs: "Text (*.txt;*.log)|*.txt;*.log|All
// (*.*)|*.*||" becomes "Text (*.txt *.log);;All (*)".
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
    // Takes the last part of a filter that lacks the closing bars.
    if (!cur.empty()) {
        parts.push_back(cur);
    }
    std::string out;
    // A description without a pattern part after it is dropped, and an empty description ends the
    // list.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) {
            break;
        }
        std::string patterns;
        std::string pat;
        auto flush = [&] {
            if (!pat.empty()) {
                // Read as a wildcard, "*.*" would ask for a dot in the name, so it becomes "*". Qt
                // separates patterns by spaces, not semicolons.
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
        // A copy, so the script may call SetFileDialogScript while it runs. The call is recorded
        // first and is already visible to it.
        auto script = g_script;
        return script(call);
    }
    const ModalRun run(&CancelFileDialogs);
    if (run.Ended()) {
        return {};
    }
    PlacedFileDialog dialog(owner, call, ToQString(call.initialDir));
    dialog.setFileMode(call.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList chosen = dialog.Run();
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
    // Set on the copy, so the script and the record see a save whatever the caller filled in.
    c.save = true;
    if (g_script) {
        g_calls.push_back(c);
        auto script = g_script;
        const std::vector<std::string> r = script(c);
        // Only the first path counts, and it is returned as given, without the default extension.
        return r.empty() ? std::string() : r.front();
    }
    QString start = ToQString(call.initialDir);
    if (!call.fileName.empty()) {
        // Qt takes both the folder and the proposed name from one path: "/data" and "a.txt" give
        // "/data/a.txt".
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
    PlacedFileDialog dialog(owner, call, start);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(options);
    const QStringList picked = dialog.Run();
    QString chosen = picked.isEmpty() ? QString() : picked.front();
    if (run.Ended()) {
        return {};
    }
    // With "txt" as the default, "report" becomes "report.txt" and "report.dat" stays. Whatever
    // follows the last dot is a suffix, so "v1.2" stays too.
    if (!chosen.isEmpty() && !call.defaultExt.empty() && QFileInfo(chosen).suffix().isEmpty()) {
        chosen += QLatin1Char('.') + ToQString(call.defaultExt);
    }
    return FromQString(chosen);
}

}  // namespace gui
