#pragma once
// The desktop's services: the clipboard's text, opening a URL or a file with
// the default program, starting a program with an argument list (never
// through a shell). Tests answer the opener and the starter from a script.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/geometry.h"

namespace gui {

// The screen's area less the desktop's panels, in screen coordinates.
RECT GetWorkArea();

// Code-page bytes.
bool SetClipboardText(const std::string& text);
std::string GetClipboardText();

// A web address (http, https, mailto) or a local file path; false when the
// desktop could not open it or the address is of another kind.
bool OpenUrl(const std::string& target);
// program is run directly with args as separate arguments.
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workDir = {});

struct ShellCall {
    enum Kind { kOpen, kStart } kind = kOpen;
    std::string target;  // the address, file or program
    std::vector<std::string> args;
    std::string workDir;
};
// While set, nothing is opened or started: the script answers and each call
// is recorded. nullptr restores the desktop and clears the record.
void SetShellScript(std::function<bool(const ShellCall&)> script);
const std::vector<ShellCall>& ShellCalls();

}  // namespace gui
