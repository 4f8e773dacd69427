// The application icon's badge. Linux desktops have no common badge interface, so the label is
// kept in the process, where the parts of the application that set one can read it back. Main
// thread only.
#pragma once

#include <QString>

#include <optional>

namespace DockBadge {

// The label showing, or nothing when no badge is set.
std::optional<QString> label();
// Sets the label; nothing removes the badge.
void setLabel(const std::optional<QString>& label);

}  // namespace DockBadge
