#include "ui/lbutton_pump.h"

#include "platform/core/messages.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/key_state.h"

namespace {
bool LButtonUp() {
    return (gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0;
}
}  // namespace

BOOL PumpIfLButtonDown() {
    if (LButtonUp()) {
        return FALSE;
    }
    // With nothing pending, wait briefly for the next input instead of
    // spinning a core while the button is held.
    if (!gui::PumpMessage()) {
        msg::GetPump().WaitWhilePumping(LButtonUp, 10);
    }
    return TRUE;
}
