#pragma once
// The in-place title editor as a list or a caption row keeps it: opening one
// over a row (one open editor at a time), placing and hiding it, discarding
// it (from the event loop while it is inside its own handler), the count of
// editors opened and closed by which a write that waited tells whether its
// edit still stands, the reading that waits to become the second title, and
// the bar on writing while a deck changes its disc. The lists and the
// caption rows all hold one, so a change to how the editor is hosted is
// made here once.
#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "platform/gui/geometry.h"
#include "ui/title_edit.h"

class Font;
class Wnd;

class CTitleEditorHost {
public:
    struct Setup {
        Wnd* owner = nullptr;
        CTitleEditOwner* pane = nullptr;
        int type = 2;
        RECT rect{};
        BOOL editable = TRUE;
        UINT id = 0;
        std::string text;
        int limit = 100;
        const Font* font = nullptr;
        // A read-only editor puts its caret at the start.
        bool caretHomeWhenReadOnly = false;
        // Runs once the editor is known to the host, before its window is
        // made: a row that draws around the editor draws with it.
        std::function<void()> beforeCreate;
    };

    CTitleEditorHost() = default;
    ~CTitleEditorHost();
    CTitleEditorHost(const CTitleEditorHost&) = delete;
    CTitleEditorHost& operator=(const CTitleEditorHost&) = delete;

    // Opens the editor (one still open goes first) with the focus; while
    // writing is barred it opens read-only. The keyboard focus is asked for
    // once more from the event loop: a box answered just before (the undo
    // question) hands the activation back to its own parent afterwards,
    // which would leave the typing elsewhere.
    CTitleEdit* Open(const Setup& setup);
    // Moves the editor over rect and shows it; hides it for nullptr.
    void Place(const RECT* rect);
    void Discard();

    CTitleEdit* data() const { return m_editor.data(); }
    CTitleEdit* operator->() const { return m_editor.data(); }
    explicit operator bool() const { return !m_editor.isNull(); }
    // Changes with every editor opened and every one discarded.
    unsigned Serial() const { return m_serial; }

    // While set, the editor is inside its own handler (its paste): it is
    // then deleted only from the event loop. Returns the state before.
    bool SetInEditorCall(bool on);

    // The reading of the first title typed, to be stored as the second.
    void ExpectReading();
    void AppendReading(const std::string& text);
    void EndReading() { m_readingPending = false; }
    bool IsReadingPending() const { return m_readingPending; }
    const std::string& GetReadingText() const { return m_readingText; }

    // A deck changing its disc: an open editor goes without writing, and
    // editors open read-only until the change ends, since what is typed
    // meanwhile would be written to whatever disc arrives. Returns whether
    // an editor was ended.
    bool SetBarred(bool barred);
    bool IsBarred() const { return m_barred; }

private:
    QPointer<CTitleEdit> m_editor;
    unsigned m_serial = 0;
    bool m_inEditorCall = false;
    bool m_readingPending = false;
    std::string m_readingText;
    bool m_barred = false;
    // Lets the editor's deferred focus tell that its host is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
