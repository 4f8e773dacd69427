// When the application must ask before an action would throw away corrections that were not
// exported, and whether the user already agreed to lose them on closing the window or quitting.
// Plain value kept in the application's state; holds no texts and shows nothing.
#pragma once

namespace qw {

struct EditGuard {
    enum class Action {
        closeSet,  // the application goes on without a set
        openAnother,  // the application goes on with another set
        closeWindow,  // ends the application
        quit,  // ends the application
        readAgain,  // the set's records are replaced by a new read
    };

    bool unexported = false;  // edits made since the set was read or last exported
    bool quitConfirmed = false;  // the user agreed to lose them for a window close or a quit

    friend bool operator==(const EditGuard&, const EditGuard&) = default;

    // Every correction of a record.
    void noteEdit() { unexported = true; }
    // An export finished, or a set was opened, read again or closed.
    void noteExported() { unexported = false; }
    // Asking is needed while edits are unexported, except for ending the application once the
    // user has agreed to that.
    bool needsConfirmation(Action action) const;
    // The user agreed: ending the application is agreed for the rest of the run; leaving the
    // set gives its edits up. Agreeing to a new read changes nothing yet: the edits stay in the
    // records until the read replaces them, and a read that is stopped or fails keeps them.
    void confirm(Action action);
};

}  // namespace qw
