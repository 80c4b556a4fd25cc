#pragma once
// Tooltips for rectangles of a window. A tool without a text of its own
// asks its owner each time: WM_NOTIFY with TTN_NEEDTEXT and a
// ToolTipRequest that the owner fills in.
#include <map>
#include <string>

#include <QObject>
#include <QPointer>

#include "platform/gui/geometry.h"
#include "platform/gui/list_view.h"

class Wnd;

enum : int { TTN_NEEDTEXT = -520 };

struct ToolTipRequest {
    NMHDR hdr;         // idFrom is the tool's id
    std::string text;  // the owner puts the text here (code-page bytes)
};

class ToolTip : public QObject {
public:
    explicit ToolTip(Wnd* owner);
    ~ToolTip() override;
    // text empty: asked of the owner.
    void AddTool(UINT id, const RECT& rect, const std::string& text = {});
    void SetToolRect(UINT id, const RECT& rect);
    void DelTool(UINT id);
    void Activate(bool active) { m_active = active; }
    // The text shown for a point of the owner's client area; empty for none.
    std::string TextAt(POINT pt);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Tool {
        RECT rect;
        std::string text;
    };
    // The tool of the active control under pt, nullptr for none.
    const std::pair<const UINT, Tool>* ToolAt(POINT pt) const;
    std::string TextOf(UINT id, const Tool& tool);
    QPointer<Wnd> m_owner;
    std::map<UINT, Tool> m_tools;
    bool m_active = true;
};
