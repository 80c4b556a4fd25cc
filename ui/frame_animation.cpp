/*
 * Plays the frames of a strip into the slots of an owner window. Init loads the strip, works out
 * its grid and empties the slots, so AddSlot has to come after it. Start sets the owner's timer,
 * and each OnTimer with the matching id moves on one frame and paints it into the slots in use.
 * The strip stays selected in m_memory between ticks.
 */
#include "ui/frame_animation.h"

#include "platform/gui/wnd.h"

CFrameAnimation::~CFrameAnimation() {
    Stop();
}

UINT_PTR CFrameAnimation::Init(int stripId, const RECT& cell, Wnd* owner, int intervalMs) {
    if (!m_strip.LoadBitmap(static_cast<UINT>(stripId))) {
        return 0;
    }
    // A strip smaller than its cell holds no frame; the animation then
    // shows nothing rather than stepping through none.
    m_columns = cell.Width() > 0 ? m_strip.Width() / cell.Width() : 0;
    m_rows = cell.Height() > 0 ? m_strip.Height() / cell.Height() : 0;
    m_frameCount = m_columns * m_rows;
    m_frame = -1;
    m_cell = cell;
    m_owner = owner;
    m_interval = intervalMs;
    m_timerId = reinterpret_cast<UINT_PTR>(this);
    for (int i = 0; i < kSlots; ++i) {
        RemoveSlot(i);
    }
    m_memory.DeleteDC();
    m_memory.CreateCompatibleDC(nullptr);
    m_memory.SelectObject(&m_strip);
    return m_timerId;
}

void CFrameAnimation::Start() {
    if (!m_owner) {
        return;
    }
    // OnTimer advances before it paints, so -1 makes frame 0 the first one shown.
    m_frame = -1;
    m_owner->SetTimer(m_timerId, static_cast<UINT>(m_interval));
    m_running = true;
}

void CFrameAnimation::Stop() {
    // The QPointer turns null when the owner window is destroyed; there is then no timer left to
    // kill.
    if (m_owner && m_running) {
        m_owner->KillTimer(m_timerId);
    }
    m_running = false;
}

void CFrameAnimation::OnTimer(UINT_PTR id) {
    // A frame count above 0 also means m_columns is above 0, so the modulo and division below
    // cannot divide by zero.
    if (id != m_timerId || m_timerId == 0 || m_frameCount <= 0 || !m_owner) {
        return;
    }
    m_frame = (m_frame + 1) % m_frameCount;
    RECT source = m_cell;
    // With 4 columns, frame 6 lies in column 2, row 1: a cell of 20 by 10 moves by 40 and 10.
    OffsetRect(&source, m_cell.Width() * (m_frame % m_columns),
               m_cell.Height() * (m_frame / m_columns));
    Dc* dc = m_owner->GetDC();
    for (int i = 0; i < kSlots; ++i) {
        if (m_inUse[i]) {
            const RECT& r = m_slots[i];
            dc->StretchBlt(r.left, r.top, r.Width(), r.Height(), &m_memory, source.left, source.top,
                           source.Width(), source.Height(), SRCCOPY);
        }
    }
    m_owner->ReleaseDC(dc);
}

int CFrameAnimation::AddSlot(const RECT& rect) {
    for (int i = 0; i < kSlots; ++i) {
        if (!m_inUse[i]) {
            m_inUse[i] = true;
            m_slots[i] = rect;
            return i;
        }
    }
    return -1;
}

void CFrameAnimation::SetSlotRect(int slot, const RECT& rect) {
    if (slot >= 0 && slot < kSlots && m_inUse[slot]) {
        m_slots[slot] = rect;
    }
}

void CFrameAnimation::RemoveSlot(int slot) {
    if (slot >= 0 && slot < kSlots) {
        m_inUse[slot] = false;
        m_slots[slot] = {};
    }
}
