/*
 * Two flags decide whether to ask: one agreement to lose edits covers both ways of ending the
 * application, and later edits don't bring the question back.
 */
#include "core/export/EditGuard.h"

namespace qw {

namespace {
bool endsApplication(EditGuard::Action action)
{
    return action == EditGuard::Action::closeWindow || action == EditGuard::Action::quit;
}
}  // namespace

bool EditGuard::needsConfirmation(Action action) const
{
    if (!unexported)
        return false;
    return !(endsApplication(action) && quitConfirmed);
}

void EditGuard::confirm(Action action)
{
    if (endsApplication(action))
        quitConfirmed = true;
    else if (action != Action::readAgain)
        unexported = false;
}

}  // namespace qw
