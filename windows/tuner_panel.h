#pragma once
// The tuner window's buttons (reload, bands, presets, searches), placed in
// the source panel's button area. The buttons and their commands come with
// the tuner panel itself; until then it has no button to hit.
#include <string>

#include "platform/core/types.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"

class CDocView;
struct CUpdateHint;

class CTunerPanel : public CComponentPane {
public:
    CTunerPanel(int kind, Wnd* owner, int flags);
    ~CTunerPanel() override;

    void SetRect(const RECT& rect) { m_rect = rect; }
    const RECT& GetRect() const { return m_rect; }
    void Init();
    void LayoutButtons();
    void DrawButtons(Dc* dc);
    // 1 + the code of the shown button under the point; 0 none.
    int HitTest(POINT pt) const;
    void OnLButtonDown(UINT flags, int x, int y);
    void OnHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    bool GetToolText(UINT id, std::string& text) const;
    void CleanUp();

private:
    RECT m_rect{};
};
