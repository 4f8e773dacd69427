/*
 * Checks the two flags of EditGuard, unexported edits and a confirmed quit, against the actions
 * that may lose edits. A caller first asks needsConfirmation(), then reports the user's consent
 * with confirm(), which moves the guard to its next state. The table covers single steps from each
 * pair of flags, and the last test follows a longer sequence.
 */
#include "core/export/EditGuard.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

using Action = EditGuard::Action;

// Every action against every state: whether to ask, and the state after the user agrees.
TEST(EditGuard, EveryActionAgainstEveryState)
{
    // Unexported edits make an action ask, except that closeWindow and quit stay silent once a
    // quit is confirmed. Confirming closeSet or openAnother clears the edits; closeWindow and quit
    // keep them and set the second flag.
    const struct {
        bool unexported, quitConfirmed;
        Action action;
        bool asks;
        EditGuard afterConfirm;
    } cases[] = {
        { false, false, Action::closeSet, false, { false, false } },
        { false, false, Action::openAnother, false, { false, false } },
        { false, false, Action::closeWindow, false, { false, true } },
        { false, false, Action::quit, false, { false, true } },
        { false, true, Action::closeSet, false, { false, true } },
        { false, true, Action::openAnother, false, { false, true } },
        { false, true, Action::closeWindow, false, { false, true } },
        { false, true, Action::quit, false, { false, true } },
        { true, false, Action::closeSet, true, { false, false } },
        { true, false, Action::openAnother, true, { false, false } },
        { true, false, Action::closeWindow, true, { true, true } },
        { true, false, Action::quit, true, { true, true } },
        { true, true, Action::closeSet, true, { false, true } },
        { true, true, Action::openAnother, true, { false, true } },
        { true, true, Action::closeWindow, false, { true, true } },
        { true, true, Action::quit, false, { true, true } },
        // A new read asks like leaving the set, but the edits are lost only when it replaces
        // the records.
        { false, false, Action::readAgain, false, { false, false } },
        { false, true, Action::readAgain, false, { false, true } },
        { true, false, Action::readAgain, true, { true, false } },
        { true, true, Action::readAgain, true, { true, true } },
    };
    for (const auto& c : cases) {
        EditGuard guard { c.unexported, c.quitConfirmed };
        const std::string row = std::to_string(c.unexported) + std::to_string(c.quitConfirmed)
            + " action " + std::to_string(static_cast<int>(c.action));
        EXPECT_EQ(guard.needsConfirmation(c.action), c.asks) << row;
        // The call is made even where no question was due, so { false, false } with closeWindow
        // must still end as { false, true }.
        guard.confirm(c.action);
        EXPECT_EQ(guard, c.afterConfirm) << row;

        // A fresh guard is needed, since confirm() has changed the first one.
        EditGuard edited { c.unexported, c.quitConfirmed };
        edited.noteEdit();
        EXPECT_EQ(edited, (EditGuard { true, c.quitConfirmed })) << row;
        edited.noteExported();
        EXPECT_EQ(edited, (EditGuard { false, c.quitConfirmed })) << row;
    }
}

TEST(EditGuard, ConfirmedQuitOutlivesNewEdits)
{
    EditGuard guard;
    guard.noteEdit();
    guard.confirm(Action::quit);
    // The state is { true, true } before and after this edit, so leaving stays silent while
    // openAnother still asks.
    guard.noteEdit();
    EXPECT_FALSE(guard.needsConfirmation(Action::closeWindow));
    EXPECT_FALSE(guard.needsConfirmation(Action::quit));
    EXPECT_TRUE(guard.needsConfirmation(Action::openAnother));
}

}  // namespace
