#pragma once
// The base of the spin fields: the skinned frame and coloured inner edit of
// the text fields, with an up and a down arrow at the right end. A press on
// an arrow steps once, then again every repeat interval while the button is
// held and the cursor stays on the arrow. Subclasses do the stepping.
#include <string>

#include "platform/gui/font.h"
#include "platform/gui/wnd.h"
#include "ui/color_edit.h"
#include "ui/field_frame.h"
#include "ui/skin_part.h"

class CSpinEdit : public Wnd {
public:
    static constexpr int kUpArrowId = 599;
    static constexpr int kDownArrowId = 598;
    static constexpr UINT kDefaultRepeatMs = 300;
    static constexpr UINT_PTR kRepeatTimer = 0x5E1;

    CSpinEdit();
    ~CSpinEdit() override;

    // rect in the parent's client coordinates; colours are COLORREF values.
    BOOL Create(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back);
    // Before Create: the text's cell height (14 unless set), for a field too
    // narrow for its longest text in the usual size.
    void SetTextHeight(int height);
    using Wnd::Create;

    void GetText(std::string& text) const;
    std::string GetText() const;
    void SetText(const std::string& text);
    void SetReadOnly();
    // The caret position.
    int GetSelStart() const;
    void SetSel(int start, int end);
    void ClearFocusFlag() { m_edit.m_focused = FALSE; }
    // TRUE once the inner edit has had the focus since the flag was cleared.
    BOOL WasFocused() const { return m_edit.m_focused; }
    // Returns the previous interval.
    UINT SetRepeatInterval(UINT ms);
    UINT GetRepeatInterval() const { return m_repeatMs; }
    CColorEdit& GetEdit() { return m_edit; }
    // The arrows' hit areas (20 x 8), in client coordinates.
    RECT GetUpArrowRect() const { return m_upHit; }
    RECT GetDownArrowRect() const { return m_downHit; }
    // TRUE while an arrow is held.
    BOOL IsHolding() const { return m_held != nullptr; }

    virtual void OnEditChange() {}
    virtual void StepDown() {}
    virtual void StepUp() {}
    virtual void UpdateInnerEdit();

protected:
    // Every press of the field comes here; a subclass may hold its arrows
    // its own way through BeginHold.
    void OnLButtonDown(UINT flags, POINT pt) override;
    // Presses the arrow, steps once and repeats every intervalMs while held.
    void BeginHold(bool up, UINT intervalMs);
    // A repeat while the cursor is on the held arrow; steps again.
    virtual void OnRepeat(bool up);
    // 1 on the up arrow, -1 on the down arrow, 0 elsewhere.
    int ArrowAt(POINT pt) const;

    bool OnEraseBkgnd(Dc* dc) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnCaptureChanged(Wnd* wnd) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EndHold();

    UINT m_repeatMs = kDefaultRepeatMs;
    CFieldFrame m_frame;
    Font m_font;
    CColorEdit m_edit;
    CSkinPart m_down;
    CSkinPart m_up;
    RECT m_upHit{};
    RECT m_downHit{};
    CSkinPart* m_held = nullptr;
    bool m_heldUp = false;
    bool m_ending = false;
};
