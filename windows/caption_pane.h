#pragma once
// The row at the top of the display panel that names the current disc: a
// label box (CD1, MD, PCCD, AU3) and the disc's title in one or two lines.
// Its drawing, in-place editing, drags and drops come with the caption row
// itself; until then it keeps its rectangles and its name mode.
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"

class CDocView;
struct CUpdateHint;

class CCaptionPane : public CComponentPane {
public:
    static constexpr int kNameFirst = 0x40000;
    static constexpr int kNameSecond = 0x80000;
    static constexpr int kNameBoth = 0x100000;

    CCaptionPane(int kind, Wnd* owner, int flags);
    ~CCaptionPane() override;

    void Draw(Dc* dc) override;
    int SetDisc(int disc) override;
    virtual void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    // close 1: the edit ends here; 0: it moves on (back 1 to the previous
    // line).
    virtual void EndEdit(int close, int back);

    void SetRect(int left, int top, int right, int bottom);
    int SetKind(int kind);
    void SetNameModeFirst();
    void SetNameModeSecond();
    void SetNameModeBoth();
    void CancelEdit();
    // A press in the row outside the label box, and one inside it (the
    // drag of the whole disc).
    void OnRowPress(UINT flags, int x, int y);
    void StartDiscDrag(UINT flags, int x, int y);

    int GetNameMode() const { return m_nameMode; }
    const RECT& GetRect() const { return m_rect; }
    const RECT& GetLabelBox() const { return m_labelBox; }

private:
    void SetNameMode(int mode);

    int m_nameMode = 0;
    RECT m_rect{};
    RECT m_labelBox{};
};
