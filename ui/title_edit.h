#pragma once
// The in-place editor with which the list panes and caption rows let the
// user type a title in its row. Enter, Tab and Shift+Tab, Esc and (for the
// list types) Up and Down become commands to the parent; a read-only editor
// refuses every change. The input method's reading of each result and the
// further lines of a multi-line paste go to the owner pane.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/brush.h"
#include "platform/gui/edit.h"

// The pane an editor works for.
class CTitleEditOwner {
public:
    virtual ~CTitleEditOwner() = default;
    // The reading of an input-method result typed in the editor.
    virtual void AppendReading(const std::string& text) = 0;
    // The lines of a multi-line paste, the first included: the editor keeps
    // the first, the owner writes the later ones to the following titles.
    virtual void PasteFollowingTitles(const std::vector<std::string>& lines) { (void)lines; }
    // The component kind of a list pane; -1 for owners that are not lists.
    virtual int GetTitleListKind() const { return -1; }
};

class CTitleEdit : public Edit {
public:
    // Commands posted to the parent.
    static constexpr UINT kCancelId = 956;
    static constexpr UINT kUpId = 673;
    static constexpr UINT kDownId = 675;
    // The results of an input method with their reading.
    static constexpr LPARAM kReadingResult = 0x1E00;
    static constexpr LPARAM kReadingResultFull = 0x1FBF;

    explicit CTitleEdit(int editType);

    void SetOwnerWindow(Wnd* owner) { m_ownerWnd = owner; }
    void SetEditable(BOOL editable) { m_editable = editable; }
    BOOL IsEditable() const { return m_editable; }
    void SetOwnerPane(CTitleEditOwner* pane) { m_ownerPane = pane; }
    int GetEditType() const { return m_type; }
    UINT GetNextId() const { return m_nextId; }
    UINT GetPreviousId() const { return m_previousId; }

    // Where the reading of a result comes from. Input methods on this
    // desktop do not report one, so it stays empty in the program; tests
    // give one.
    using ReadingSource = std::function<std::string(const CTitleEdit&)>;
    static void SetReadingSource(ReadingSource source);

    // Splits a pasted text at runs of CR and LF; leading ones are skipped.
    static std::vector<std::string> SplitLines(const std::string& text);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    Brush* OnCtlColorReflect(Dc* dc) override;
    // Enter, Esc and Tab are the editor's own keys, not the dialog's.
    bool WantsAllKeys() const override { return true; }

private:
    bool RefusesTyping() const { return !m_editable && m_type != 7; }
    bool RefusesDeleting() const { return !m_editable || m_type == 7; }
    void PostCommand(UINT id);
    void OfferFollowingLines();

    int m_type;
    Wnd* m_ownerWnd = nullptr;
    BOOL m_editable = TRUE;
    CTitleEditOwner* m_ownerPane = nullptr;
    UINT m_nextId;
    UINT m_previousId;
    Brush m_typeBrush;
    Brush m_backBrush{0x954332};
};
