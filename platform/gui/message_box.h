#pragma once
// Message boxes with the MB_ flags the system uses, returning IDOK, IDCANCEL,
// IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE. Tests answer them from a script
// and read what was asked.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/gui_defs.h"

class QWidget;
class Wnd;

namespace gui {

struct MessageBoxCall {
    std::string text;  // code-page bytes
    std::string caption;
    UINT type = 0;
};

int MessageBox(Wnd* owner, const std::string& text, const std::string& caption, UINT type);

// While a script is set, boxes are not shown: the script answers and each
// call is recorded. nullptr shows real boxes again and clears the record.
void SetMessageBoxScript(std::function<int(const MessageBoxCall&)> script);
const std::vector<MessageBoxCall>& MessageBoxCalls();
// Tests: runs (from the box's own loop) when a box is shown without a
// script; nullptr removes it.
void SetMessageBoxHook(std::function<void(QWidget& box)> hook);

}  // namespace gui
