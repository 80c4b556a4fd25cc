#pragma once
// A timer-driven animation: steps through the frames of a strip bitmap (a
// grid of equal frames read row by row) and paints the current frame into up
// to 10 places of one owner window. The owner forwards its timer events.
#include <QPointer>

#include "platform/gui/bitmap.h"
#include "platform/gui/dc.h"
#include "platform/gui/geometry.h"

class Wnd;

class CFrameAnimation {
public:
    static constexpr int kSlots = 10;

    CFrameAnimation() = default;
    virtual ~CFrameAnimation();
    CFrameAnimation(const CFrameAnimation&) = delete;
    CFrameAnimation& operator=(const CFrameAnimation&) = delete;

    // cell: frame 0 in the strip. Returns the timer id (the object's own
    // address, so that several animations share an owner), 0 when the strip
    // cannot be loaded.
    UINT_PTR Init(int stripId, const RECT& cell, Wnd* owner, int intervalMs);
    void Start();
    void Stop();
    void OnTimer(UINT_PTR id);

    // -1 when all slots are in use.
    int AddSlot(const RECT& rect);
    void SetSlotRect(int slot, const RECT& rect);
    void RemoveSlot(int slot);

    UINT_PTR GetTimerId() const { return m_timerId; }
    int GetFrame() const { return m_frame; }
    int GetFrameCount() const { return m_frameCount; }

private:
    QPointer<Wnd> m_owner;
    UINT_PTR m_timerId = 0;
    int m_interval = 0;
    bool m_inUse[kSlots] = {};
    RECT m_slots[kSlots];
    int m_frame = -1;
    int m_columns = 0;
    int m_rows = 0;
    int m_frameCount = 0;
    RECT m_cell;
    Dc m_memory;
    Bitmap m_strip;
    bool m_running = false;
};
