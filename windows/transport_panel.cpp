#include "windows/transport_panel.h"

CTransportPanel::CTransportPanel(int kind, Wnd* owner, int flags)
    : CComponentPane(kind, owner, flags) {}

CTransportPanel::~CTransportPanel() = default;

void CTransportPanel::Create() {}

void CTransportPanel::LayoutButtons(BOOL) {}

void CTransportPanel::UpdateButtonStates() {}

void CTransportPanel::DrawButtons(Dc*) {}

int CTransportPanel::HitTest(POINT) const {
    return 0;
}

void CTransportPanel::OnLButtonDown(UINT, POINT) {}

void CTransportPanel::OnHint(CDocView*, LPARAM, const CUpdateHint*) {}

void CTransportPanel::TrackDropHover(int, int, BOOL) {}

int CTransportPanel::DropTargetAt(POINT) const {
    return 0;
}

bool CTransportPanel::GetToolText(UINT, std::string&) const {
    return false;
}

void CTransportPanel::CleanUp() {}
