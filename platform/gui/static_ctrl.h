#pragma once
// Static text and pictures ("STATIC").
#include "platform/gui/control.h"

class Bitmap;
class QLabel;

class StaticCtrl : public Control {
public:
    void SetWindowText(const std::string& text) override;
    // Shows the bitmap (SS_BITMAP); not owned, copied.
    void SetBitmap(const Bitmap* bitmap);

protected:
    QWidget* CreateInner() override;
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    QLabel* m_label = nullptr;
};
