#include "ui/title_editor_host.h"

#include <QPointer>
#include <QTimer>

#include "platform/gui/after_handlers.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"

CTitleEditorHost::~CTitleEditorHost() {
    Discard();
}

CTitleEdit* CTitleEditorHost::Open(const Setup& setup) {
    Discard();
    const BOOL editable = setup.editable && !m_barred ? TRUE : FALSE;
    auto* editor = new CTitleEdit(setup.type);
    editor->SetOwnerWindow(setup.owner);
    editor->SetEditable(editable);
    editor->SetOwnerPane(setup.pane);
    m_editor = editor;
    ++m_serial;
    m_readingPending = false;
    if (setup.beforeCreate) {
        setup.beforeCreate();
        if (m_editor != editor) {
            return m_editor.data();  // the drawing closed it again
        }
    }
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (!editable) {
        style |= ES_READONLY;
    }
    editor->Create(setup.owner, setup.rect, style, setup.id);
    editor->SetWindowText(setup.text);
    editor->LimitText(setup.limit);
    if (editable) {
        editor->SetSel(0, -1);
    } else if (setup.caretHomeWhenReadOnly) {
        editor->SetSel(-1, 0);
    }
    if (setup.font != nullptr) {
        editor->SetFont(setup.font);
    }
    editor->SetFocus();
    const QPointer<CTitleEdit> opened(editor);
    const std::weak_ptr<int> alive = m_alive;
    QTimer::singleShot(0, editor, gui::Counted([this, opened, alive] {
                           // Only the editor still open here is given the focus again.
                           if (alive.expired() || !opened || m_editor != opened) {
                               return;
                           }
                           if (opened->IsWindowVisible() &&
                               (Wnd::GetFocus() != opened.data() || !opened->hasFocus())) {
                               opened->SetForegroundWindow();
                               opened->SetFocus();
                           }
                       }));
    return editor;
}

void CTitleEditorHost::Place(const RECT* rect) {
    CTitleEdit* editor = m_editor.data();
    if (editor == nullptr) {
        return;
    }
    if (rect != nullptr) {
        editor->MoveWindow(*rect, true);
        editor->ShowWindow(SW_SHOW);
    } else {
        editor->ShowWindow(SW_HIDE);
    }
}

void CTitleEditorHost::Discard() {
    CTitleEdit* editor = m_editor.data();
    if (editor == nullptr) {
        return;
    }
    m_editor = nullptr;
    ++m_serial;
    editor->DestroyWindow();
    if (m_inEditorCall || gui::HandlerDepth() > 0) {
        // The editor may be inside its own handler, which may be pumping (a
        // title written to the deck, its menu): it goes once nothing of ours
        // is on the stack.
        gui::FreeAfterHandlers([editor = QPointer<CTitleEdit>(editor)] { delete editor.data(); });
    } else {
        delete editor;
    }
}

bool CTitleEditorHost::SetInEditorCall(bool on) {
    const bool was = m_inEditorCall;
    m_inEditorCall = on;
    return was;
}

void CTitleEditorHost::ExpectReading() {
    m_readingPending = true;
    m_readingText.clear();
}

void CTitleEditorHost::AppendReading(const std::string& text) {
    if (m_editor && m_readingPending) {
        m_readingText += text;
    }
}

bool CTitleEditorHost::SetBarred(bool barred) {
    m_barred = barred;
    // Only the start of a bar ends an editor: one opened read-only during
    // it may stay when the bar is lifted.
    if (!barred || m_editor.isNull()) {
        return false;
    }
    Discard();
    return true;
}
