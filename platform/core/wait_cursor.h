#pragma once
// The hourglass for the layers below the GUI: a long device operation shows
// it for its duration. The GUI layer installs the hook that shows and hides
// the cursor; without one nothing is shown.
#include <functional>

namespace waitcursor {

// Called with true when the outermost wait begins and false when it ends.
using Hook = std::function<void(bool show)>;
void SetHook(Hook hook);  // empty removes it

// Shows the wait cursor while it lives; nests.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace waitcursor
