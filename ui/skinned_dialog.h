#pragma once
// A caption-less dialog whose whole look is drawn in one step of its own,
// PaintBackground, which its erase-background handling calls.
#include "platform/gui/dialog.h"

class CSkinnedDialog : public Dialog {
public:
    using Dialog::Dialog;

protected:
    virtual BOOL PaintBackground(Dc* dc) = 0;
    bool OnEraseBkgnd(Dc* dc) override { return PaintBackground(dc) != FALSE; }
};
