#pragma once
// The Disc Library's list of the stored discs and folders of one database.
// Its rows, drawing and deletion come with the Disc Library panel; until
// then it offers the operations that the window calls.
#include "platform/core/types.h"

class CDbItemPane {
public:
    virtual ~CDbItemPane() = default;
    // Deletes the selected database entries (the window's command).
    virtual void DeleteSelected() {}
    // Nothing is edited in place here: there is never an editor to end.
    virtual void EndEdit(int close, int back) {
        (void)close;
        (void)back;
    }
};
