#pragma once
// A small bordered child window that shows the full text of one of up to 20
// hot rectangles of its owner while the pointer rests on it, and passes
// clicks through to the owner.
#include <memory>
#include <string>

#include "platform/gui/brush.h"
#include "platform/gui/wnd.h"

class Font;

class CTipsWnd : public Wnd {
public:
    static constexpr int kTips = 20;

    // A double click on a tip is the list's under it.
    CTipsWnd() { SetClassStyle(CS_DBLCLKS); }
    ~CTipsWnd() override;

    bool Create(Wnd* owner);
    // index 0 to 19; text in code-page bytes. An empty rectangle is no tip.
    void SetTip(int index, const RECT& rect, const std::string& text);
    void SetTipRect(int index, int left, int top, int right, int bottom);
    // Not owned; null draws with the DC's own font.
    void SetFont(Font* font) { m_font = font; }
    void SetColors(COLORREF text, COLORREF back);
    // point: the owner's client coordinates.
    void TrackHover(POINT point);
    int GetHotTip() const { return m_hot; }
    const std::string& GetTipText(int index) const { return m_texts[index]; }

protected:
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnPaint() override;
    bool OnEraseBkgnd(Dc* dc) override;

private:
    POINT ToOwner(POINT pt) const;
    void PassToOwner(UINT message, UINT flags, POINT pt);

    Wnd* m_owner = nullptr;
    RECT m_rects[kTips];
    std::string m_texts[kTips];
    int m_hot = -1;
    Font* m_font = nullptr;
    std::unique_ptr<Brush> m_brush;
    COLORREF m_text = 0;
};
