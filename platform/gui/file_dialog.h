#pragma once
// Open (multiple selection) and save (with the overwrite prompt) file
// dialogs. Filters are written the system's way: "Text (*.txt)|*.txt|All
// (*.*)|*.*||". Tests answer them from a script.
#include <functional>
#include <string>
#include <vector>

class QWidget;
class Wnd;

namespace gui {

struct FileDialogCall {
    bool save = false;
    std::string title;  // code-page bytes
    std::string filter;
    std::string initialDir;
    std::string fileName;    // the name proposed
    std::string defaultExt;  // added to a chosen name without one
    bool multiSelect = false;
    bool overwritePrompt = true;
};

// The chosen paths in code-page bytes; empty when cancelled.
std::vector<std::string> GetOpenFileNames(Wnd* owner, const FileDialogCall& call);
std::string GetSaveFileName(Wnd* owner, const FileDialogCall& call);

// While set, no dialog is shown: the script returns the paths and each call
// is recorded. nullptr restores the dialogs and clears the record.
void SetFileDialogScript(std::function<std::vector<std::string>(const FileDialogCall&)> script);
const std::vector<FileDialogCall>& FileDialogCalls();
// Tests: runs (from the dialog's own loop) when a dialog is shown without a
// script; nullptr removes it.
void SetFileDialogHook(std::function<void(QWidget& dialog)> hook);

// "Text (*.txt)|*.txt||" as Qt's "Text (*.txt)"; exposed for tests.
std::string QtFilterOf(const std::string& filter);

}  // namespace gui
