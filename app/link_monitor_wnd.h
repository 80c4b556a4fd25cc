#pragma once
// The link monitor's window (template 102, "debug"): the list of log lines,
// the "Model" field and four buttons that do nothing. The link decides what
// goes in (CSerialLogDlg); lines may come from the link's threads, so they
// are queued and put into the list on the window's own thread.
#include <deque>
#include <mutex>
#include <string>

#include "link/link_monitor_view.h"
#include "platform/gui/dialog.h"

class CLinkMonitorWnd : public Dialog, public ILinkMonitorView {
public:
    static constexpr UINT kTemplateId = 102;
    static constexpr UINT kListId = 1005;
    static constexpr UINT kModelId = 1010;

    CLinkMonitorWnd();
    ~CLinkMonitorWnd() override;

    void ShowAt(int x, int y) override;
    void AppendText(const std::string& text) override;
    void DeleteFirstLines(int count) override;
    void SetModel(const std::string& text) override;

    // The list's text as it stands (code-page bytes, lines ending in "\r\n").
    std::string GetListText() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Change {
        enum Kind { kAppend, kDelete, kModel } kind;
        std::string text;
        int count = 0;
    };
    void Queue(Change change);
    void ApplyQueued();

    std::mutex m_lock;
    std::deque<Change> m_queued;
    bool m_posted = false;
};
