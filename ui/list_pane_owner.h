#pragma once
// What a list pane asks of the component window that hosts it. The windows
// implement it; a list whose owner window does not is left to itself (no
// busy cursor, no animation, no transport panel).
#include "platform/core/types.h"

class CItemPane;
class Dc;

class CListPaneOwner {
public:
    // The two sides whose panels a list reaches.
    static constexpr int kSourceSide = 0;  // the single window or the dubbing source
    static constexpr int kTargetSide = 1;  // the dubbing target

    virtual ~CListPaneOwner() = default;

    // The view was hidden by its own close button.
    virtual BOOL IsViewHidden() const = 0;
    // The view's own preparation of a DC before one row is painted.
    virtual void PrepareDc(Dc* dc) { (void)dc; }
    // Where a side keeps the timer id of its row animation (0xFFFF none).
    virtual UINT_PTR* AnimationTimerSlot(int side) = 0;
    // Busy while a list writes titles; the window shows the wait cursor.
    virtual void SetListWriteFlag(BYTE on) = 0;
    virtual void SetTitleWriteFlag(BYTE on) = 0;
    // 0 move, 1 copy, 2 no drop, 3 splitter, -1 the arrow.
    virtual void SetDragCursorState(int state) = 0;
    virtual void UpdateCursor() = 0;
    // Resets the window's lists before an in-place editor opens (which 2).
    virtual void ResetLists(int flags, int which) = 0;
    // The name display mode of the side the flags name.
    virtual int GetNameMode(int flags) = 0;
    virtual void UpdateTransportButtons(int side) = 0;
    // The dubbing target side's announcement of synchro recording.
    virtual BOOL IsSynchroAnnounced() const = 0;
    virtual void SetSynchroAnnounced(BOOL on) = 0;
    // The unit selected on the dubbing target side.
    virtual int GetTargetUnit() = 0;
    virtual void OpenEraseDialog(int side) = 0;
    // The source panel's shown item pane; null without one.
    virtual CItemPane* GetSourceItemPane() = 0;
    virtual void ShowDropFeedback(int x, int y, BOOL on, int zone) = 0;

    // The entry lists' requests.
    // The Erase dialog of a side's transport panel for database records
    // (0-terminated); the dialog erases them.
    virtual void EraseRecords(int side, const int* records) {
        (void)side;
        (void)records;
    }
    // The window shows a record (an album or a folder of the music files)
    // as its current disc; flags name the side.
    virtual void MakeRecordCurrent(int record, int flags) {
        (void)record;
        (void)flags;
    }
    // The source panel's component list makes a disc (a changer slot)
    // current.
    virtual void SelectComponentDisc(int disc) { (void)disc; }
};
