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

std::string ToolTip::TextAt(POINT pt) {
    if (!m_active || !m_owner) {
        return {};
    }
    for (const auto& [id, tool] : m_tools) {
        if (!PtInRect(tool.rect, pt)) {
            continue;
        }
        if (!tool.text.empty()) {
            return tool.text;
        }
        ToolTipRequest request;
        request.hdr = {m_owner->GetSafeHwnd(), id, TTN_NEEDTEXT};
        m_owner->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&request));
        return request.text;
    }
    return {};
}

bool ToolTip::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_owner || e->type() != QEvent::ToolTip) {
        return false;
    }
    auto* help = static_cast<QHelpEvent*>(e);
    const POINT pt{help->pos().x(), help->pos().y()};
    const std::string text = TextAt(pt);
    if (text.empty()) {
        QToolTip::hideText();
        return true;
    }
    for (const auto& [id, tool] : m_tools) {
        if (PtInRect(tool.rect, pt)) {
            QToolTip::showText(
                help->globalPos(), ToQString(text), m_owner,
                QRect(tool.rect.left, tool.rect.top, tool.rect.Width(), tool.rect.Height()));
            break;
        }
    }
    return true;
}
