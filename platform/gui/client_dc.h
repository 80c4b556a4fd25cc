#pragma once
// A DC onto a window's back buffer; whatever it draws is shown at once.
#include "platform/gui/dc.h"

class ClientDc : public Dc {
public:
    explicit ClientDc(Wnd* wnd) { AttachWindow(wnd, std::nullopt); }
};
