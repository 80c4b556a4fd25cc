/*
 * Shows Qt tooltips for rectangles of an owner window by filtering the owner's events. When Qt
 * asks for a tip, the rectangle under the pointer is looked up, its text comes from the tool or
 * from a synchronous WM_NOTIFY to the owner, and QToolTip shows it for that rectangle. The owner
 * is held weakly, so it may go first.
 */
#include "platform/gui/tool_tip.h"

#include <QHelpEvent>
#include <QToolTip>

#include "platform/gui/qt_text.h"
#include "platform/gui/wnd.h"

ToolTip::ToolTip(Wnd* owner) : m_owner(owner) {
    if (owner) {
        owner->installEventFilter(this);
    }
}

ToolTip::~ToolTip() {
    if (m_owner) {
        m_owner->removeEventFilter(this);
    }
}

void ToolTip::AddTool(UINT id, const RECT& rect, const std::string& text) {
    m_tools[id] = {rect, text};
}

void ToolTip::SetToolRect(UINT id, const RECT& rect) {
    if (auto it = m_tools.find(id); it != m_tools.end()) {
        it->second.rect = rect;
    }
}

void ToolTip::DelTool(UINT id) {
    m_tools.erase(id);
}

const std::pair<const UINT, ToolTip::Tool>* ToolTip::ToolAt(POINT pt) const {
    if (!m_active || !m_owner) {
        return nullptr;
    }
    // The map is ordered by id, so where rectangles overlap the lowest id wins.
    for (const auto& entry : m_tools) {
        if (PtInRect(entry.second.rect, pt)) {
            return &entry;
        }
    }
    return nullptr;
}

std::string ToolTip::TextOf(UINT id, const Tool& tool) {
    if (!tool.text.empty()) {
        return tool.text;
    }
    // The request lives on this stack: the owner must fill in the text before its handler returns.
    ToolTipRequest request;
    request.hdr = {m_owner->GetSafeHwnd(), id, TTN_NEEDTEXT};
    m_owner->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&request));
    return request.text;
}

std::string ToolTip::TextAt(POINT pt) {
    const auto* tool = ToolAt(pt);
    return tool != nullptr ? TextOf(tool->first, tool->second) : std::string();
}

bool ToolTip::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_owner || e->type() != QEvent::ToolTip) {
        return false;
    }
    auto* help = static_cast<QHelpEvent*>(e);
    const auto* found = ToolAt(POINT{help->pos().x(), help->pos().y()});
    if (found == nullptr) {
        // Another control of the same window may have a tool here.
        return false;
    }
    // Copied first, because the owner's TTN_NEEDTEXT handler may delete or move the tool.
    const RECT rect = found->second.rect;
    const std::string text = TextOf(found->first, found->second);
    if (text.empty()) {
        // An empty answer also takes down a tip left from another tool.
        QToolTip::hideText();
    } else {
        QToolTip::showText(help->globalPos(), ToQString(text), m_owner,
                           QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    }
    return true;
}
