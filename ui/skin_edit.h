#pragma once
// A skinned text field: a bitmap frame around a borderless coloured edit,
// optionally with a small drop button at its right end. The drop-down
// fields add a popup of choices opened from that button.
#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"
#include "ui/color_edit.h"
#include "ui/field_frame.h"
#include "ui/skin_part.h"

class CSkinEdit : public Wnd {
public:
    static constexpr int kDropArrowId = 598;

    CSkinEdit();
    ~CSkinEdit() override;

    // rect in the parent's client coordinates; colours are COLORREF values.
    BOOL CreateDropDown(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back);
    BOOL Create(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back, int dropFlag);
    BOOL CreateWithStyle(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back, int dropFlag,
                         int editableFlag);
    using Wnd::Create;

    void GetText(std::string& text) const;
    std::string GetText() const;
    void SetText(const std::string& text);
    void SetReadOnly();
    void LimitText(int bytes);
    void SetFocus();
    BOOL HasFocus() const;
    void ResetItemCount() { m_itemCount = 0; }

    CColorEdit& GetEdit() { return m_edit; }
    // The drop button's hit area, in client coordinates (empty without one).
    RECT GetDropButtonRect() const { return m_hasDrop ? m_dropHit : RECT{}; }

    virtual void OnEditChange() {}
    // The drop button was clicked; the cursor position on the screen.
    virtual void OnDropButton(int x, int y) {
        (void)x;
        (void)y;
    }
    virtual void PaintFrame();

protected:
    void DrawFrame(Dc* dc);
    bool OnEraseBkgnd(Dc* dc) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

    int m_itemCount = 0;

private:
    void DrawDropButton(Dc* dc);

    CColorEdit m_edit;
    CSkinPart m_dropButton;  // the arrow picture, 12 x 8
    RECT m_dropHit{};        // its hit area, 20 x 8
    bool m_hasDrop = false;
    CFieldFrame m_frame;
    Font m_font;
};
