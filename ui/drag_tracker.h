#pragma once
// One drag of a track row, a disc or a list entry: an exclusive-or focus
// rectangle of the object's size follows the mouse over the desktop, the
// host window says which drop zone lies under the pointer and shows its
// feedback, the drag cursor follows, and the release reports the zone, the
// host's value there and the component that takes the drop. The drag runs
// its own loop and re-evaluates a resting pointer every 300 ms, so that a
// list under it scrolls.
#include <QPointer>

#include "platform/gui/geometry.h"
#include "ui/component_pane.h"

class CComponent;
class CItemPane;
class Dc;
class Wnd;

// What the tracker asks of the window that owns the dragged object.
class CDragHost {
public:
    virtual ~CDragHost() = default;
    // The drop zone under a client point: 513 caption row, 514 track list,
    // 256 source panel, 1024 transport panel, 2048 elsewhere, -1 without
    // panels.
    virtual int HitTest(int x, int y) = 0;
    virtual BOOL AcceptsDrop(int x, int y) = 0;
    // The value under the point of one pane (1 caption, 2 track list row,
    // 256 item, 1024 button).
    virtual int GetDropValue(int x, int y, int type) = 0;
    // Zone 1 the caption highlight, 2 the drop line, 256 the source item,
    // 1024 the transport button; the others' feedback goes.
    virtual void ShowDropFeedback(int x, int y, BOOL on, int zone) = 0;
    virtual CComponent* GetComponentAt(int x, int y) = 0;
    // 0 component view, 1 File Media view, 2 Disc Library view.
    virtual int GetHostViewMode() = 0;
    // The area of the host's panes, client coordinates.
    virtual RECT GetPanelRect() = 0;
    virtual int GetDragCursorState() const = 0;
    virtual void SetDragCursorState(int state) = 0;
    virtual void UpdateCursor() = 0;
    // The source panel's shown item pane and its drop highlight row (rows
    // from 1, -1 none); null without one.
    virtual CItemPane* GetSourceItemPane() = 0;
    virtual int* GetDropHighlightRow() = 0;
};

class CDragTracker : public CComponentPane {
public:
    static constexpr int kZoneNone = 0;
    static constexpr int kZoneCaption = 513;
    static constexpr int kZoneTrackList = 514;
    static constexpr int kZoneSourcePanel = 256;
    static constexpr int kZoneTransport = 1024;
    static constexpr int kZoneElsewhere = 2048;
    // Feedback shown by the host.
    static constexpr int kFeedbackNone = 0;
    static constexpr int kFeedbackCaption = 1;
    static constexpr int kFeedbackDropLine = 2;
    static constexpr int kFeedbackPanel = 1024;
    // Drag-cursor states and their cursors.
    static constexpr int kCursorMove = 0;
    static constexpr int kCursorCopy = 1;
    static constexpr int kCursorNoDrop = 2;
    static constexpr int kCursorSplitter = 3;
    static constexpr int kCursorArrow = -1;
    static constexpr UINT_PTR kTimerId = 10;
    static constexpr int kReevaluateMs = 300;

    // rect: the dragged object in the owner's client coordinates.
    CDragTracker(int kind, Wnd* owner, RECT rect, int flags);
    ~CDragTracker() override;

    // Zones outside the host's panel rectangle count as none.
    void SetRestricted(BOOL restricted) { m_restricted = restricted; }
    // start: the press, client coordinates. Returns at the release; also at
    // Esc (no drop) and when the owner loses the capture or goes away.
    void Track(POINT start);
    // The zone of the drop; 0 when nothing took it.
    int EndDrag();
    int GetDropResult() const { return m_dropResult; }
    CComponent* GetDropTarget() const { return m_dropTarget; }
    void GetDropPoint(POINT* out) const;
    // The cursor resource of a drag-cursor state; 0 the arrow.
    static UINT CursorIdFor(int state);

    // Evaluates a pointer at a screen point.
    void OnMove(POINT screenPt);
    void UpdateCursor(POINT screenPt);

    int GetStartZone() const { return m_startZone; }
    int IsOverTarget() const { return m_overTarget; }
    int GetFeedback() const { return m_feedback; }
    BOOL IsShown() const { return m_shown; }
    const RECT& GetRect() const { return m_rect; }

private:
    CDragHost* Host() const;
    bool HasWindowAt(POINT screenPt) const;
    bool InPanel(POINT client) const;
    POINT ToClient(POINT screenPt) const;
    void SetShown(BOOL shown);
    void MoveTo(POINT screenPt);
    void Evaluate();
    // Shows the feedback of a zone (1 caption row, 2 drop line, 256 or 1024
    // a panel), removing the other zone's first: one shows at a time.
    void ShowFeedback(CDragHost* host, POINT client, int zone);

    Dc* m_desktopDc = nullptr;
    BOOL m_shown = FALSE;
    RECT m_rect;
    QPointer<Wnd> m_host;
    BOOL m_restricted = FALSE;
    int m_startZone = 0;
    int m_overTarget = -1;
    POINT m_targetPoint{};  // screen
    int m_dropResult = 0;
    CComponent* m_dropTarget = nullptr;
    int m_feedback = kFeedbackNone;
    int m_feedbackZone = kFeedbackNone;  // what the shown feedback was shown for
    POINT m_grab{};
    POINT m_last{};  // screen
    bool m_cancelled = false;
};
