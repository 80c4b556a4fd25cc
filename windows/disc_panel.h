#pragma once
// The right part of a component window: the disc's captions, one of its
// lists (tracks, discs, program) and the play time. Its panes, bitmaps and
// drawing come with the display panel itself; until then it keeps the areas
// and rectangles that the window's layout and hit test use and fills its
// display area.
#include "platform/core/types.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"

class CDocView;
class CTrackListPane;
struct CUpdateHint;

class CDiscPanel : public CComponentPane {
public:
    static constexpr COLORREF kBackground = RGB(124, 132, 172);
    // Part numbers of HitTest.
    static constexpr int kPartCaption = 1;
    static constexpr int kPartList = 2;
    static constexpr int kPartTime = 3;
    static constexpr int kPartElsewhere = 0x800;
    // Shown lists.
    static constexpr int kTrackList = 0;
    static constexpr int kDiscList = 1;
    static constexpr int kProgramList = 2;

    CDiscPanel(int kind, Wnd* owner, int flags);
    ~CDiscPanel() override;

    void Draw(Dc* dc) override;
    int SetDisc(int disc) override;
    virtual void CreatePanes();
    virtual void OnLButtonDown(UINT flags, int x, int y);
    virtual void OnMouseMove(UINT flags, int x, int y);
    virtual void OnLButtonUp(UINT flags, int x, int y);
    // The owner's rectangle of the panel; the top is not used.
    virtual void SetRect(int left, int top, int right, int bottom);
    // kPartCaption, kPartList, kPartTime or kPartElsewhere (client point).
    virtual int HitTest(int x, int y);
    virtual void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    virtual int SetKind(int kind);

    void RedrawNameArea();
    // A click on the input pictures of a kind without component; TRUE when
    // a picture was hit.
    BOOL OnInputPictureClick(UINT flags, POINT pt);
    void ResetListSelection();

    // 0 track list, 1 disc list, 2 program list.
    int GetListMode() const { return m_listMode; }
    // The track list; null until the panes exist.
    CTrackListPane* GetTrackList() const { return m_trackList; }
    void SetSplitterOffset(int offset) { m_offset = offset; }
    int GetSplitterOffset() const { return m_offset; }

    const RECT& GetRect() const { return m_rect; }
    // Area 1: where the panel draws; the rest of the window is its frame.
    const RECT& GetDisplayArea() const { return m_display; }
    const RECT& GetListRect() const { return m_listRect; }
    const RECT& GetCaptionRect() const { return m_captionRect; }
    const RECT& GetTimeRect() const { return m_timeRect; }
    const RECT& GetNameButtonRect() const { return m_nameButton; }

protected:
    // Areas 1 (display), 3 (header bar) and 4 (list foot bar) from the
    // panel rectangle and the splitter offset.
    void ComputeAreas();

    CTrackListPane* m_trackList = nullptr;
    int m_listMode = kTrackList;
    int m_offset = 0;
    RECT m_rect{};
    RECT m_display{};
    RECT m_header{};
    RECT m_foot{};
    RECT m_listRect{};
    RECT m_captionRect{};
    RECT m_timeRect{};
    RECT m_nameButton{};
};
