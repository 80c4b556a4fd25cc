#pragma once
// A button drawn from two bitmaps, normal and pressed, sized to the bitmap.
#include "platform/gui/bitmap.h"
#include "platform/gui/control.h"

class BitmapButton : public Control {
public:
    bool LoadBitmaps(UINT normalId, UINT pressedId);
    void SizeToContent();
    bool IsPressed() const { return m_pressed; }

protected:
    QWidget* CreateInner() override { return nullptr; }
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnPaint() override;

private:
    void DrawFace();

    Bitmap m_normal;
    Bitmap m_pressedBitmap;
    bool m_pressed = false;
    bool m_tracking = false;
};
