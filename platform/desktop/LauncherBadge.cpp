/*
 * Keeps the label in a function-local static. setLabel() stores it before publishing, so label()
 * is right even when the signal can't be sent.
 */
#include "platform/desktop/LauncherBadge.h"

#include "platform/desktop/LauncherEntry.h"

namespace qw {

namespace LauncherBadge {

namespace {
std::optional<QString>& current()
{
    static std::optional<QString> label;
    return label;
}
}  // namespace

std::optional<QString> label()
{
    return current();
}

void setLabel(const std::optional<QString>& label)
{
    current() = label;
    LauncherEntry::publish(label);
}

}  // namespace LauncherBadge

}  // namespace qw
