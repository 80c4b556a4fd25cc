#pragma once
// The A point window of the MD A-B Erase dialog; active in display mode 0.
#include "ui/point_setting_wnd.h"

class CAPointWnd : public CPointSettingWnd {
public:
    CAPointWnd();

protected:
    void PaintPicture(Dc* dc) override;
};
