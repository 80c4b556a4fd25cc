#pragma once
// The Quit question of the main bar while a link to the system exists:
// switch the system off and quit ("Shut off power"), quit without switching
// off (OK, also Enter), or stay (Cancel, also Escape).
#include "platform/gui/dialog.h"

class CComponent;
class CSystemUnit;

class CPowerOffDlg : public Dialog {
public:
    static constexpr UINT kTemplateId = 115;
    static constexpr UINT kShutOffId = 1018;
    static constexpr UINT kQuitId = 1020;
    static constexpr UINT kStayId = 1021;
    static constexpr UINT kTextId = 1091;
    // Said when the system does not confirm the power-off.
    static constexpr UINT kNoAckText = 63900;

    explicit CPowerOffDlg(Wnd* parent = nullptr) : Dialog(kTemplateId, parent) {}
    void OnShutOff();
    // The units it works on; by default the document's.
    void SetDevices(CSystemUnit* unit, CComponent* cd, CComponent* mdA);

protected:
    bool OnInitDialog() override;
    void TakeDevices();
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    bool m_given = false;
    CSystemUnit* m_unit = nullptr;
    CComponent* m_cd = nullptr;
    CComponent* m_md = nullptr;
};
