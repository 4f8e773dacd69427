#pragma once

#include <functional>

namespace qw {

// What "Close Window" runs. Main thread only.
struct CloseWindowAction {
    std::function<void()> run;

    // Closes the active window in the ordinary way; nothing without one.
    static CloseWindowAction standard();
    // Closes through the close guard (CloseGuard::closeKeyWindow).
    static CloseWindowAction guarded();
};

}  // namespace qw
