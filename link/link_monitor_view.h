#pragma once
// The link monitor's window as the link sees it. The GUI layer builds it;
// the link decides what goes in (CSerialLogDlg).
#include <string>

class ILinkMonitorView {
public:
    virtual ~ILinkMonitorView() = default;
    // Places the window at (x, y) on the desktop, size and stacking order
    // unchanged, and shows it.
    virtual void ShowAt(int x, int y) = 0;
    // Appends code-page text at the end of the list and scrolls it into view.
    // Called from any of the link's threads.
    virtual void AppendText(const std::string& text) = 0;
    // Deletes the list's first lines (from any thread, like AppendText).
    virtual void DeleteFirstLines(int count) = 0;
    // Shows the text in the "Model" field.
    virtual void SetModel(const std::string& text) = 0;
};
