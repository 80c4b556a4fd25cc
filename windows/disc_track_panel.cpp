#include "windows/disc_track_panel.h"

CDiscTrackPanel::CDiscTrackPanel(int kind, Wnd* owner, int flags, int selection)
    : CDiscPanel(kind, owner, flags), m_selection(selection) {}

CDiscTrackPanel::~CDiscTrackPanel() = default;
