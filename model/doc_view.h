#pragma once
// A view or window of the document: it is told of every change of the
// model's state and picks the hints whose target is its own.
#include "model/update_hint.h"
#include "platform/core/types.h"

class CDocView {
public:
    virtual ~CDocView() = default;
    // sender: the view that caused the change, or nullptr; lHint 1 with a
    // hint from the device objects.
    virtual void OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) = 0;
};
