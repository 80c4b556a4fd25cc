#pragma once
// What the Rate strip and the Start Point bar of the Fade in and Fade out
// dialogs have in common: a child that takes the screen and the mouse only
// where it draws, paints through a memory DC in the dialog's colours, heads
// its frame with a label, and passes every release on to the dialog.
#include "platform/gui/bitmap.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"

class CFadeStripCtrl : public Wnd {
public:
    static constexpr COLORREF kBody = 0xCCCCCC;
    static constexpr COLORREF kBlue = 0xAF6E65;
    static constexpr COLORREF kLabelText = 0x954332;
    static constexpr COLORREF kLabelBack = 0xC9C9C9;

protected:
    CFadeStripCtrl();

    // A visible child over rect whose region is drawn alone.
    BOOL CreateStrip(const RECT& rect, Wnd* parent, UINT id, const RECT& drawn);

    bool OnEraseBkgnd(Dc* dc) override;
    void OnPaint() override;
    // Everything, onto the memory DC.
    virtual void Paint(Dc* dc) = 0;

    // The label's rectangle reaches into the frame's top edge: its ground is
    // laid above the frame only, and the text is drawn over both.
    void DrawLabel(Dc* dc, const char* text, RECT label, int frameTop);
    static void Blit(Dc* dc, Bitmap& bitmap, int x, int y);

    // Lets the mouse go and posts the release to the parent.
    void ForwardRelease(UINT flags, POINT pt);

    Font m_font;
};
