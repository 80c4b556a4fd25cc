#pragma once
// The B point window of the MD A-B Erase dialog; active in display mode 2,
// with a picture of its own while active.
#include "ui/point_setting_wnd.h"

class CBPointWnd : public CPointSettingWnd {
public:
    static constexpr int kActiveBackground = 854;
    CBPointWnd();

protected:
    void Init() override;
    void PaintPicture(Dc* dc) override;

private:
    Bitmap m_activeBackground;
};
