#pragma once
// The splitter tracker of the component windows: a thin exclusive-or bar on
// the desktop follows the mouse, corrected by the owner to its limits, until
// the button is released; Track reports how far it moved.
#include <QPointer>

#include "platform/gui/geometry.h"

class Dc;
class Wnd;

// What the tracker asks of its owner window.
class CSplitterOwner {
public:
    virtual ~CSplitterOwner() = default;
    // Pixels to add to a proposed splitter x (client coordinates) to bring
    // it within the owner's limits; 0 when x is allowed.
    virtual int GetSplitterCorrection(int x, int flags) = 0;
};

class CDragRect {
public:
    // The bar's width on the screen.
    static constexpr int kBarWidth = 2;

    CDragRect() = default;
    // owner receives the capture; when it is a CSplitterOwner it corrects
    // the bar's place.
    void Init(Wnd* owner, int kind, int flags);
    // start: the press point in the owner's client coordinates. Returns the
    // bar's final left edge minus the start's x, on the screen. The drag
    // ends at the release, and also when the owner loses the capture (a box
    // raised meanwhile may have swallowed the release) or goes away; Esc
    // cancels it and returns 0.
    int Track(POINT start);
    int GetKind() const { return m_kind; }

private:
    void MoveBar(POINT screenPt);
    void SetShown(bool shown);

    int m_kind = 0;
    QPointer<Wnd> m_owner;
    Dc* m_desktopDc = nullptr;
    int m_flags = 0;
    bool m_shown = false;
    RECT m_rect;
    POINT m_start;
};
