#include "timer/preset_edit.h"

#include "platform/gui/paint_dc.h"

CPresetEdit::CPresetEdit() = default;

CPresetEdit::~CPresetEdit() = default;

void CPresetEdit::PaintFrame() {
    // Validates the paint without drawing the drop button.
    PaintDc dc(this);
}

void CPresetEdit::OnLButtonDown(UINT flags, POINT pt) {
    if (PtInRect(GetDropButtonRect(), pt)) {
        return;
    }
    CSkinEdit::OnLButtonDown(flags, pt);
}
