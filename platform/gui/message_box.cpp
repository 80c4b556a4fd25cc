#include "platform/gui/message_box.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

#include "platform/gui/after_handlers.h"
#include "platform/gui/modal_run.h"
#include "platform/gui/placement.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/wnd.h"

namespace gui {
namespace {

std::function<int(const MessageBoxCall&)> g_script;
std::vector<MessageBoxCall> g_calls;
std::function<void(QWidget&)> g_shownHook;

// Qt centres a box on its parent, which is the bar for most of the
// system's boxes; it opens centred on the window that raised it instead,
// placed once its size is known and before it is mapped.
class PlacedBox : public QMessageBox {
public:
    PlacedBox(QWidget* parent, QWidget* on) : QMessageBox(parent), m_on(on) {}

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        if (!e->spontaneous()) {
            Place();
        }
    }
    // A box that lays itself out again once shown stays centred, unless it
    // was moved since.
    void resizeEvent(QResizeEvent* e) override {
        QMessageBox::resizeEvent(e);
        if (m_placed && pos() == m_at) {
            Place();
        }
    }

private:
    void Place() {
        const QRect g = frameGeometry();
        const RECT placed = gui::CentredOn({0, 0, g.width(), g.height()}, m_on);
        m_at = QPoint(placed.left + (x() - g.x()), placed.top + (y() - g.y()));
        m_placed = true;
        move(m_at);
    }

    QPointer<QWidget> m_on;
    QPoint m_at;
    bool m_placed = false;
};

struct Choice {
    const char* text;
    int id;
};

// The buttons of each MB_ type, left to right, as the system shows them.
std::vector<Choice> Choices(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
        case MB_YESNO:
            return {{"&Yes", IDYES}, {"&No", IDNO}};
        case MB_RETRYCANCEL:
            return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
        default:
            return {{"OK", IDOK}};
    }
}

}  // namespace

void SetMessageBoxScript(std::function<int(const MessageBoxCall&)> script) {
    g_script = std::move(script);
    g_calls.clear();
}

const std::vector<MessageBoxCall>& MessageBoxCalls() {
    return g_calls;
}

void SetMessageBoxHook(std::function<void(QWidget&)> hook) {
    g_shownHook = std::move(hook);
}

int MessageBox(Wnd* owner, const std::string& text, const std::string& caption, UINT type) {
    if (g_script) {
        MessageBoxCall call{text, caption, type};
        g_calls.push_back(call);
        auto script = g_script;
        return script(call);
    }
    PlacedBox box(owner ? owner->GetTopLevelParent() : nullptr, RaisingWindow(owner));
    box.setWindowTitle(ToQString(caption));
    box.setText(ToQString(text));
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    box.setWindowModality(Qt::ApplicationModal);
    const std::vector<Choice> choices = Choices(type);
    std::vector<QPushButton*> buttons;
    // One role for all: Qt orders buttons by role after the desktop's
    // custom, and the system's order is kept only among buttons of one role.
    for (const Choice& c : choices) {
        buttons.push_back(box.addButton(QString::fromLatin1(c.text), QMessageBox::ActionRole));
    }
    const std::size_t def =
        ((type & MB_DEFMASK) >> 8) < choices.size() ? ((type & MB_DEFMASK) >> 8) : 0;
    box.setDefaultButton(buttons[def]);
    // Esc: Cancel where there is one, else the only button of an OK box.
    int escape = -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].id == IDCANCEL || choices.size() == 1) {
            box.setEscapeButton(buttons[i]);
            escape = choices[i].id;
        }
    }
    const int cancelled = escape == -1 ? IDCANCEL : escape;
    const ModalRun run([&box] { box.reject(); });
    if (run.Ended()) {
        return cancelled;
    }
    if (g_shownHook) {
        QTimer::singleShot(0, &box, gui::Counted([&box] {
                               if (g_shownHook && box.isVisible()) {
                                   auto hook = g_shownHook;
                                   hook(box);
                               }
                           }));
    }
    box.exec();
    if (run.Ended()) {
        return cancelled;
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return choices[i].id;
        }
    }
    return cancelled;
}

}  // namespace gui
