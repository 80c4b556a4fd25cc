/*
 * Presents a Qt text widget as a Windows-style edit control. CreateInner makes either a QLineEdit
 * or a QPlainTextEdit from the style, and the other methods branch on which of the two pointers is
 * set. Clipboard keys and menu choices are turned into messages sent to the control itself, and
 * WindowProc carries them out on the widget. Changes of the text come back through Changed, which
 * checks the byte limit, puts back m_last when it is exceeded, and notifies. Text set by the code
 * itself runs under m_inChange, so that it does not count as input.
 */
#include "platform/gui/edit.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/core/text.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/modal_run.h"
#include "platform/gui/qt_text.h"

// The style is read here once, so later changes to it do not switch the widget. Password,
// alignment and frame are looked at only for the one-line form.
QWidget* Edit::CreateInner() {
    const DWORD style = GetStyle();
    QWidget* w = nullptr;
    if (style & ES_MULTILINE) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setReadOnly(style & ES_READONLY);
        // Tab moves the focus on instead of putting a tab character into the text.
        m_multi->setTabChangesFocus(true);
        QObject::connect(m_multi, &QPlainTextEdit::textChanged, this,
                         gui::Counted([this] { Changed(); }));
        w = m_multi;
    } else {
        m_line = new QLineEdit(this);
        m_line->setReadOnly(style & ES_READONLY);
        const bool framed = (style & WS_BORDER) || (GetExStyle() & WS_EX_CLIENTEDGE);
        m_line->setFrame(framed);
        if (!framed) {
            // Qt keeps two pixels inside each side of a frameless line edit,
            // which the system's edit gives to the text.
            m_line->setTextMargins(-2, 0, -2, 0);
        }
        if (style & ES_PASSWORD) {
            m_line->setEchoMode(QLineEdit::Password);
        }
        // ES_RIGHT wins when both alignment bits are set.
        m_line->setAlignment((style & ES_RIGHT)    ? Qt::AlignRight
                             : (style & ES_CENTER) ? Qt::AlignHCenter
                                                   : Qt::AlignLeft);
        QObject::connect(m_line, &QLineEdit::textChanged, this,
                         gui::Counted([this] { Changed(); }));
        w = m_line;
    }
    return w;
}

namespace {

// Kana, the prolonged sound mark and plain ASCII: what a reading is made of.
bool IsReading(const QString& s) {
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // The first range takes in hiragana, katakana and the prolonged sound mark U+30FC, the
        // second the half-width katakana. A kanji such as U+6F22 lies in neither and is not below
        // 0x80, so one of them is enough to reject the string.
        const bool kana = (u >= 0x3041 && u <= 0x30FF) || (u >= 0xFF66 && u <= 0xFF9F);
        if (!kana && u >= 0x80) {
            return false;
        }
    }
    // An empty string is no reading, so a preedit that becomes empty does not wipe the reading
    // remembered before it.
    return !s.isEmpty();
}

}  // namespace

bool Edit::eventFilter(QObject* watched, QEvent* e) {
    // The control's own handler: its menu and its messages run from here.
    const gui::HandlerScope handler;
    if (watched == Inner() && e->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(e);
        // Conversion replaces the kana in the preedit with kanji, which fails this test, so
        // m_preeditReading keeps the last kana shown before it.
        if (IsReading(im->preeditString())) {
            m_preeditReading = im->preeditString();
        }
        if (!im->commitString().isEmpty()) {
            const QString commit = im->commitString();
            m_result = FromQString(commit);
            // Kana committed without conversion are their own reading; otherwise the remembered
            // preedit serves. Both strings are stored before the event is delivered, so handlers
            // run by the text change already see the new values.
            m_reading = FromQString(IsReading(commit) ? commit : m_preeditReading);
            // Cleared so that the next composition cannot inherit this reading.
            m_preeditReading.clear();
            // The result goes in first, as the system's edit has it by then.
            QPointer<Edit> self = this;
            // A direct call to event() does not pass through the event filters, so this function
            // is not entered again. The cast is needed because QWidget declares event() protected.
            // The change may run handlers that destroy the control, hence the check of self after
            // it.
            static_cast<QObject*>(Inner())->event(e);
            if (self) {
                SendMessage(WM_IME_COMPOSITION, 0, GCS_RESULTSTR | GCS_RESULTREADSTR);
            }
            // The widget has already had the event; returning false would deliver it again and
            // insert the result twice.
            return true;
        }
    }
    if (watched == Inner() && e->type() == QEvent::ContextMenu) {
        ShowContextMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    }
    QPointer<Edit> self = this;
    // The base class and the handlers it reaches come first and may consume the key or destroy the
    // control, so self is tested before anything more is done with it.
    const bool consumed = Control::eventFilter(watched, e);
    if (consumed || !self || e->type() != QEvent::KeyPress) {
        return consumed;
    }
    // A clipboard key that the handlers left to the default handling
    // becomes the clipboard message, as the system's edit turns it into one.
    auto* key = static_cast<QKeyEvent*>(e);
    UINT message = 0;
    if (key->matches(QKeySequence::Paste)) {
        message = WM_PASTE;
    } else if (key->matches(QKeySequence::Cut)) {
        message = WM_CUT;
    } else if (key->matches(QKeySequence::Copy)) {
        message = WM_COPY;
    }
    // Any other key goes on to the widget as usual.
    if (message == 0) {
        return false;
    }
    SendMessage(message, 0, 0);
    // Consumed even if the message was refused; otherwise the widget would carry out the shortcut
    // itself.
    return true;
}

// Shows Qt's standard menu with its cut, copy, paste and delete actions rewired to send messages.
// The other actions keep Qt's own behaviour.
void Edit::ShowContextMenu(const QPoint& globalPos) {
    QMenu* menu = m_line ? m_line->createStandardContextMenu()
                         : (m_multi ? m_multi->createStandardContextMenu() : nullptr);
    if (!menu) {
        return;
    }
    // Some Qt releases name the standard actions, others do not: an action
    // is known by its name, else by the standard shortcut its text shows (or,
    // for Delete, which has none, by its text), so that every route goes
    // through the control's own messages.
    struct Route {
        const char* name;
        // UnknownKey marks the route that has no shortcut and is compared by its text.
        QKeySequence::StandardKey key;
        UINT message;
    };
    static constexpr Route kRoutes[] = {{"edit-cut", QKeySequence::Cut, WM_CUT},
                                        {"edit-copy", QKeySequence::Copy, WM_COPY},
                                        {"edit-paste", QKeySequence::Paste, WM_PASTE},
                                        {"edit-delete", QKeySequence::UnknownKey, WM_CLEAR}};
    const auto matches = [](const QAction* action, const Route& r) {
        if (action->objectName() == QLatin1String(r.name)) {
            return true;
        }
        // An action that has a name, but not this one, is another action; only nameless ones are
        // compared by text.
        if (!action->objectName().isEmpty() || action->isSeparator()) {
            return false;
        }
        const QString text = action->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (r.key == QKeySequence::UnknownKey) {
            // The mnemonic mark is dropped first, so "&Delete" matches.
            return tab < 0 && QString(text).remove(QLatin1Char('&')) == QLatin1String("Delete");
        }
        if (tab < 0) {
            return false;
        }
        // The shortcut follows a tab in the text: "Cu&t\tCtrl+X" gives "Ctrl+X", which is compared
        // with each binding the platform has for the key.
        const QString shown = text.mid(tab + 1);
        for (const QKeySequence& k : QKeySequence::keyBindings(r.key)) {
            if (shown == k.toString(QKeySequence::NativeText)) {
                return true;
            }
        }
        return false;
    };
    QPointer<Edit> self = this;
    for (QAction* action : menu->actions()) {
        for (const Route& r : kRoutes) {
            if (matches(action, r)) {
                // Qt's own connection has to go, or the widget would act directly as well as
                // through the message.
                QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
                const UINT message = r.message;
                QObject::connect(action, &QAction::triggered, this, gui::Counted([self, message] {
                                     if (self) {
                                         self->SendMessage(message, 0, 0);
                                     }
                                 }));
            }
        }
    }
    {
        // The inner scope ends run before the menu is deleted, as its callback holds the menu's
        // pointer. If run has already ended, the menu is not shown at all.
        const gui::ModalRun run([menu] { menu->close(); });
        if (!run.Ended()) {
            menu->exec(globalPos);
        }
    }
    delete menu;
}

// Counts as read-only while there is no widget, so changing messages are dropped.
bool Edit::IsReadOnly() const {
    return m_line ? m_line->isReadOnly() : (m_multi ? m_multi->isReadOnly() : true);
}

// Copying works in a read-only control too; the three messages that change the text do not.
LRESULT Edit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPY:
            if (m_line) {
                m_line->copy();
            } else if (m_multi) {
                m_multi->copy();
            }
            return 0;
        case WM_CUT:
        case WM_PASTE:
        case WM_CLEAR:
            if (IsReadOnly()) {
                return 0;
            }
            if (m_line) {
                if (message == WM_CUT) {
                    m_line->cut();
                } else if (message == WM_PASTE) {
                    // A one-line edit takes the clipboard's text up to its
                    // first line break.
                    QString text = QGuiApplication::clipboard()->text();
                    // With "ab\r\ncd" on the clipboard the match is at 2 and "ab" is inserted.
                    const auto end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
                    if (end >= 0) {
                        text.truncate(end);
                    }
                    m_line->insert(text);
                } else if (m_line->hasSelectedText()) {
                    m_line->del();
                }
            } else if (m_multi) {
                if (message == WM_CUT) {
                    m_multi->cut();
                } else if (message == WM_PASTE) {
                    m_multi->paste();
                } else {
                    // textCursor() returns a copy, but removing through it edits the document
                    // itself.
                    m_multi->textCursor().removeSelectedText();
                }
            }
            return 0;
        default:
            return Control::WindowProc(message, wParam, lParam);
    }
}

void Edit::OnSetFocus(Wnd* old) {
    Control::OnSetFocus(old);
    Notify(EN_SETFOCUS);
}

void Edit::OnKillFocus(Wnd* next) {
    Control::OnKillFocus(next);
    Notify(EN_KILLFOCUS);
}

bool Edit::WantsAllKeys() const {
    return m_multi && (GetStyle() & ES_WANTRETURN);
}

QString Edit::Text() const {
    if (m_line) {
        return m_line->text();
    }
    return m_multi ? m_multi->toPlainText() : QString();
}

// Runs on each textChanged signal of the widget.
void Edit::Changed() {
    // The code that sets m_inChange sends its own notification.
    if (m_inChange) {
        return;
    }
    const QString now = Text();
    if (m_limit > 0 && FromQString(now).size() > static_cast<std::size_t>(m_limit)) {
        // Over the limit in bytes: the input is refused, as the system's edit
        // refuses the keystroke.
        m_inChange = true;
        if (m_line) {
            // The caret stands after the refused input and may lie past the restored text: typing
            // at the end of "abc" leaves it at 4, which becomes 3.
            const int cursor = std::min<int>(m_line->cursorPosition(), m_last.size());
            m_line->setText(m_last);
            m_line->setCursorPosition(cursor);
        } else if (m_multi) {
            m_multi->setPlainText(m_last);
        }
        m_inChange = false;
        Notify(EN_MAXTEXT);
        return;
    }
    // Stored before the notification, since a handler may set the text again and m_last must then
    // keep that newer value.
    m_last = now;
    Notify(EN_CHANGE);
}

void Edit::SetWindowText(const std::string& text) {
    Wnd::SetWindowText(text);
    // Text set by the program is cut to the limit, never refused whole.
    const std::string cut =
        m_limit > 0 ? cp932::Cut(text, static_cast<std::size_t>(m_limit)) : text;
    const QString q = ToQString(cut);
    // Setting the same text again sends no EN_CHANGE and leaves the caret alone.
    if (Text() == q) {
        return;
    }
    m_last = q;
    // Keeps Changed out while the widget is filled, so that a single EN_CHANGE goes out at the
    // end.
    m_inChange = true;
    if (m_line) {
        m_line->setText(q);
        // As the system's edit leaves it: the caret at the start, so a text a
        // little wider than the field shows its beginning.
        m_line->setCursorPosition(0);
    } else if (m_multi) {
        m_multi->setPlainText(QString(q).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    m_inChange = false;
    Notify(EN_CHANGE);
}

// Turns the widget's line breaks back into the system's: "a\nb" is returned as "a\r\nb".
std::string Edit::GetWindowText() const {
    QString t = Text();
    if (m_multi) {
        t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    return FromQString(t);
}

// A negative value also means no limit. Text already there is not cut; the limit is first checked
// at the next change.
void Edit::LimitText(int bytes) {
    m_limit = std::max(0, bytes);
}

// The state lives in the widget, where IsReadOnly reads it, so a call before creation has no
// effect.
void Edit::SetReadOnly(bool readOnly) {
    if (m_line) {
        m_line->setReadOnly(readOnly);
    } else if (m_multi) {
        m_multi->setReadOnly(readOnly);
    }
}

void Edit::SetSel(int start, int end) {
    if (m_multi) {
        QTextCursor c(m_multi->document());
        // characterCount includes the closing paragraph separator, so an empty document gives 0
        // here.
        const int last = m_multi->document()->characterCount() - 1;
        if (start == -1) {
            c = m_multi->textCursor();
            c.clearSelection();
        } else {
            c.setPosition(std::clamp(start, 0, last));
            // The first setPosition places the anchor and this one the caret, which ends up at the
            // end of the selection.
            c.setPosition(end < 0 ? last : std::clamp(end, 0, last), QTextCursor::KeepAnchor);
        }
        m_multi->setTextCursor(c);
        return;
    }
    if (!m_line) {
        return;
    }
    if (start == -1) {
        m_line->deselect();
    } else if (end == -1) {
        // QLineEdit takes a length, not an end: (2, -1) on five characters selects 3 from position
        // 2.
        m_line->setSelection(start, m_line->text().size() - start);
    } else {
        m_line->setSelection(start, end - start);
    }
}

int Edit::GetSelStart() const {
    if (m_line) {
        // selectionStart() is -1 in a QLineEdit without a selection, so the caret stands in; a
        // QTextCursor already answers with its position.
        return m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
    }
    if (m_multi) {
        return m_multi->textCursor().selectionStart();
    }
    return 0;
}

// Inserts at the caret when nothing is selected. This counts as input: Changed refuses it whole if
// it passes the limit, where SetWindowText would cut it.
void Edit::ReplaceSel(const std::string& text) {
    QString q = ToQString(text);
    if (m_line) {
        m_line->insert(q);
    } else if (m_multi) {
        q.remove(QLatin1Char('\r'));
        m_multi->insertPlainText(q);
    }
}

int Edit::GetLineCount() const {
    // Counts paragraphs, not the rows that wrapping makes; an empty text has one.
    return m_multi ? m_multi->document()->blockCount() : 1;
}

int Edit::LineIndex(int line) const {
    if (!m_multi) {
        return line <= 0 ? 0 : -1;
    }
    const QTextBlock b = m_multi->document()->findBlockByNumber(line);
    return b.isValid() ? b.position() : -1;
}

int Edit::GetTextLength() const {
    // A line break counts as one here but as two characters in GetWindowText.
    return m_multi ? m_multi->document()->characterCount() - 1
                   : (m_line ? m_line->text().size() : 0);
}

void Edit::ScrollCaret() {
    if (m_multi) {
        m_multi->ensureCursorVisible();
    }
}

void Edit::SetColors(COLORREF text, COLORREF back) {
    QWidget* w = Inner();
    if (!w) {
        return;
    }
    // Starting from the current palette keeps its other colours. Nothing is remembered if the
    // widget does not exist yet.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
    pal.setColor(QPalette::Base, QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
    w->setPalette(pal);
}
