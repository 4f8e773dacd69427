// Why a page's text could not be read at all, and which further look at a page whose text was
// read could not be made; a record keeps both so the user is told, not left to guess.
#pragma once

#include <QString>

#include <optional>

namespace qw {

enum class PageUnread {
    refused,  // the PDF kit would never finish it
    unchecked,  // the file is damaged, so it could not be checked for what the kit would never
                // finish
    outOfTime,  // its time ran out
    outOfMemory,  // it needed more memory than a page may use
    crashed,  // the PDF kit failed while working on it
    // The file could not be checked for what the kit would never finish: the check took longer
    // than the file's time, needed more memory than allowed, or stopped working.
    uncheckedOutOfTime,
    uncheckedOutOfMemory,
    uncheckedCrashed,
    recognitionCrashed,  // the text recognition failed while working on it
    unmade,  // the PDF kit refused to make the page
    // The file needed a copy without its forms and images to be checked, and the copy couldn't
    // be written: no room, no permission, or another error of the system's.
    uncheckedNoRoom,
    uncheckedNotAllowed,
    uncheckedNotWritten,
    // Where the page's annotations draw text of their own couldn't be told, so its own text
    // can't be told from theirs: it lists more annotations than a page may, it or the pages
    // before it have more annotation text than they may, or it lies past the pages told.
    tooManyAnnotations,
    tooManyNoteAreas,
    pastNotedPages,
    sourceChanged,  // the file is another one than the set's open read
};

// The stored names equal the case names; any other name gives nothing.
QString toString(PageUnread unread);
std::optional<PageUnread> pageUnreadFromString(const QString& name);

// Why a page was read without its notes (where its annotations draw text of their own): the
// whole file's could not be had, so the text of its comments and stamps may have been read as
// the page's own.
enum class NotesUnread {
    unreadable,  // our reader refuses the file (damaged, locked)
    tooLarge,  // the file is past one of our reader's limits
    outOfTime,  // reading them took longer than their time
    outOfMemory,  // reading them needed more memory than allowed
    crashed,  // the program reading them stopped working
    pagesDiffer,  // our reader and the PDF kit count the file's pages differently
};

// The stored names equal the case names; any other name gives nothing.
QString toString(NotesUnread unread);
std::optional<NotesUnread> notesUnreadFromString(const QString& name);

// A look at a page that was meant to run and ended early. The page keeps what it read before,
// unchecked by this look.
struct MissedCheck {
    enum class Look {
        number,  // the recognition read that checks the text layer's number
        title,  // the recognition read for title lines the text layer may lack
        crossCheck,  // the second reading of a number that sits or stands unlike the set's
    };
    Look look = Look::number;
    PageUnread why = PageUnread::crashed;

    friend bool operator==(const MissedCheck&, const MissedCheck&) = default;
};

// The stored names equal the case names; any other name gives nothing.
QString toString(MissedCheck::Look look);
std::optional<MissedCheck::Look> missedLookFromString(const QString& name);

}  // namespace qw
