/*
 * Shows log text and a model name that other threads may hand in. AppendText, DeleteFirstLines and
 * SetModel put a Change in the queue under m_lock; a posted message then makes the window's thread
 * run ApplyQueued, which applies the batch in the order it was queued. m_posted marks a message
 * under way, so a burst of changes shares one message.
 */
#include "app/link_monitor_wnd.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/gui/control.h"
#include "platform/gui/qt_text.h"

namespace {
// Puts the queued changes into the window on its own thread.
constexpr UINT kMsgApply = WM_USER + 100;

QPlainTextEdit* ListOf(const Dialog& dialog) {
    auto* control = dynamic_cast<Control*>(dialog.GetDlgItem(CLinkMonitorWnd::kListId));
    return control != nullptr ? qobject_cast<QPlainTextEdit*>(control->Inner()) : nullptr;
}
}  // namespace

CLinkMonitorWnd::CLinkMonitorWnd() : Dialog(kTemplateId) {
    CreateModeless(nullptr);
}

CLinkMonitorWnd::~CLinkMonitorWnd() = default;

void CLinkMonitorWnd::ShowAt(int x, int y) {
    SetWindowPos(ZOrder::kNone, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(SW_SHOW);
}

void CLinkMonitorWnd::AppendText(const std::string& text) {
    Queue({Change::kAppend, text});
}

void CLinkMonitorWnd::DeleteFirstLines(int count) {
    Queue({Change::kDelete, {}, count});
}

void CLinkMonitorWnd::SetModel(const std::string& text) {
    Queue({Change::kModel, text});
}

void CLinkMonitorWnd::Queue(Change change) {
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queued.push_back(std::move(change));
        // If m_posted is already true, an ApplyQueued is still to come and will take this change
        // too.
        post = !m_posted;
        m_posted = true;
    }
    if (post) {
        PostMessage(kMsgApply);
    }
}

void CLinkMonitorWnd::ApplyQueued() {
    std::deque<Change> changes;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Queue and flag change under one lock: a change queued after this point finds m_posted
        // false and posts its own message. The text work below then runs without holding up the
        // writers.
        changes.swap(m_queued);
        m_posted = false;
    }
    QPlainTextEdit* list = ListOf(*this);
    for (const Change& change : changes) {
        if (change.kind == Change::kModel) {
            SetDlgItemText(kModelId, change.text);
            continue;
        }
        if (list == nullptr) {
            continue;
        }
        QTextCursor cursor(list->document());
        if (change.kind == Change::kDelete) {
            cursor.movePosition(QTextCursor::Start);
            // Selects from the start to the beginning of the line that is count lines down, line
            // breaks included: a count of 2 removes the first two lines.
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, change.count);
            cursor.removeSelectedText();
            continue;
        }
        // The caret goes to the end, comes into view, and the text follows it.
        QString text = ToQString(change.text);
        text.remove(QLatin1Char('\r'));
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        list->setTextCursor(cursor);
        list->ensureCursorVisible();
    }
}

std::string CLinkMonitorWnd::GetListText() const {
    const QPlainTextEdit* list = ListOf(*this);
    if (list == nullptr) {
        return {};
    }
    QString text = list->toPlainText();
    // The document holds "\n" alone, since ApplyQueued strips "\r"; "A\n" goes out as "A\r\n".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return FromQString(text);
}

LRESULT CLinkMonitorWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgApply) {
        ApplyQueued();
        return 0;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}
