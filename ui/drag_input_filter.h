#pragma once
// The drag trackers' own message loop over the thread's input: moves go to
// the tracker, the release of the left button ends the loop and goes on to
// the capture, Esc cancels, everything else passes.
#include <functional>

#include <QObject>

#include "platform/gui/geometry.h"

class CDragInputFilter : public QObject {
public:
    explicit CDragInputFilter(std::function<void(POINT)> onMove) : m_onMove(std::move(onMove)) {}
    bool done = false;
    bool cancelled = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Finish(bool cancel);

    std::function<void(POINT)> m_onMove;
};
