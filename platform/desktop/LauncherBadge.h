// The application icon's badge. The label is kept in the process, where the parts of the
// application that set one can read it back, and every change is sent to the desktop's launcher
// (LauncherEntry), which shows a numeric label as a count. Main thread only.
#pragma once

#include <QString>

#include <optional>

namespace qw {

namespace LauncherBadge {

// The label showing, or nothing when no badge is set.
std::optional<QString> label();
// Sets the label; nothing removes the badge.
void setLabel(const std::optional<QString>& label);

}  // namespace LauncherBadge

}  // namespace qw
