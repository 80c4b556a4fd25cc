#pragma once
// The transport buttons of a component window, placed in the source
// panel's button area: play, stop, skip, the MD edits, reload, eject and
// the File Media buttons. The buttons, their states and commands come with
// the transport panel itself; until then it has no button to hit.
#include <string>

#include "platform/core/types.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"

class CDocView;
struct CUpdateHint;

class CTransportPanel : public CComponentPane {
public:
    CTransportPanel(int kind, Wnd* owner, int flags);
    ~CTransportPanel() override;

    // The window's side rectangle.
    void SetRect(const RECT& rect) { m_rect = rect; }
    const RECT& GetRect() const { return m_rect; }
    // Sets up the buttons; once, before the first layout.
    void Create();
    void LayoutButtons(BOOL redraw);
    void UpdateButtonStates();
    void DrawButtons(Dc* dc);
    // 1 + the code of the shown, enabled button under the point; 0 none.
    int HitTest(POINT pt) const;
    void OnLButtonDown(UINT flags, POINT pt);
    void OnHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    void TrackDropHover(int x, int y, BOOL show);
    int DropTargetAt(POINT pt) const;
    // A button's tooltip text; false for an id that is not the panel's.
    bool GetToolText(UINT id, std::string& text) const;
    // Before the window deletes the panel.
    void CleanUp();

private:
    RECT m_rect{};
};
