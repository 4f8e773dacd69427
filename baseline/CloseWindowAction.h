#pragma once

#include <functional>

class QWidget;

namespace qw {

// What "Close Window" runs. Main thread only.
struct CloseWindowAction {
    std::function<void()> run;

    // Closes the active window in the ordinary way; nothing without one.
    static CloseWindowAction standard();
    // Closes through the close guard (CloseGuard::closeActiveWindow).
    static CloseWindowAction guarded();
};

// Ctrl+W and Escape close `window` in the ordinary way while it is the active window. For the
// application's secondary windows, which the main window's "Close Window" item does not reach.
void closeWithKeys(QWidget* window);

}  // namespace qw
