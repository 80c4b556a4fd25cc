#pragma once
// Message boxes and string-table texts for the layers below the GUI. The GUI
// layer installs the handler that shows a box and the provider that serves
// the string table; tests install their own to script the answers.
#include <functional>
#include <string>

#include "platform/core/types.h"

namespace msgbox {

// Box styles, with the values the system passes; the GUI layer declares
// these same constants in its own scope.
enum : UINT {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_TYPEMASK = 0x000F,
    MB_ICONHAND = 0x0010,
    MB_ICONERROR = 0x0010,
    MB_ICONSTOP = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONWARNING = 0x0030,
    MB_ICONASTERISK = 0x0040,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONMASK = 0x00F0,
    MB_DEFBUTTON1 = 0x0000,
    MB_DEFBUTTON2 = 0x0100,
    MB_DEFBUTTON3 = 0x0200,
    MB_DEFMASK = 0x0F00,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
};

// text and caption are code-page bytes; the result is IDOK, IDCANCEL, IDYES
// ... or -1 when the box was suppressed.
using Handler = std::function<int(const std::string& text, const std::string& caption, UINT flags)>;
// Serves the text of a string-table id (code-page bytes).
using StringProvider = std::function<std::string(UINT id)>;

// Without a handler the box goes to the log and is answered with the
// default button of its style.
int Show(const std::string& text, const std::string& caption, UINT flags);
void SetHandler(Handler handler);  // empty restores the default

// Without a provider the text is the id in decimal, so a missing table
// still names the message.
std::string LoadString(UINT id);
void SetStringProvider(StringProvider provider);  // empty restores the default

}  // namespace msgbox
