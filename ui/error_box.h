#pragma once
// Every message box of the windows and dialogs goes through CErrorBox: while
// one is up, the message loop keeps running (device notifications, timers,
// press-and-hold loops), and a second error must not stack a second box on
// the first. A suppressed box returns -1; a caller that asks a question must
// take -1 as the negative answer (No, Cancel), never as consent.
#include <string>

#include "platform/core/types.h"

class CErrorBox {
public:
    static constexpr int kSuppressed = -1;
    // The name that exists while a box of this guard is up.
    static constexpr char kShowingName[] = "Tessaly_Error_Showing";

    CErrorBox() = default;
    virtual ~CErrorBox() = default;

    // IDOK, IDYES ... or -1 when another box is up.
    int Show(const std::string& text, UINT type);
    // The same with a text of the string table.
    int ShowId(UINT stringId, UINT type);
};
