#include "windows/tuner_panel.h"

CTunerPanel::CTunerPanel(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {}

CTunerPanel::~CTunerPanel() = default;

void CTunerPanel::Init() {}

void CTunerPanel::LayoutButtons() {}

void CTunerPanel::DrawButtons(Dc*) {}

int CTunerPanel::HitTest(POINT) const {
    return 0;
}

void CTunerPanel::OnLButtonDown(UINT, int, int) {}

void CTunerPanel::OnHint(CDocView*, LPARAM, const CUpdateHint*) {}

bool CTunerPanel::GetToolText(UINT, std::string&) const {
    return false;
}

void CTunerPanel::CleanUp() {}
