#pragma once
// The point window of the MD Divide dialog; always active.
#include "ui/point_setting_wnd.h"

class CDividePointWnd : public CPointSettingWnd {
public:
    CDividePointWnd();

protected:
    void PaintPicture(Dc* dc) override;
};
