/*
 * Reads a file's notes once on construction, then pairs them with the pages of the Poppler
 * documents it opens under one set of limits. Notes are matched to pages by index, which only
 * means something while both readers count the same number of pages. When the counts agree,
 * notesUnread gives the reason for a single page; when they differ, notesMissing gives one for the
 * whole file.
 */
#include "core/reading/PageGuard.h"

#include "platform/base/Cancelled.h"

namespace qw {

// Members are initialised in declaration order, so m_limits already holds the probe when the notes
// are read. The parameter `stop` has been moved from by then, which is why the read takes
// m_limits.stop.
PageGuard::PageGuard(const QString& path, std::function<bool()> stop,
    std::chrono::milliseconds timeLimit, std::shared_ptr<qw::poppler::PageBudgets> budgets)
    : m_path(path)
    , m_limits { std::move(stop), timeLimit,
        budgets ? std::move(budgets) : std::make_shared<qw::poppler::PageBudgets>() }
    , m_notes(PageNotesTable::read(path, m_limits.stop))
{
}

std::unique_ptr<qw::poppler::Document> PageGuard::open() const
{
    return qw::poppler::Document::open(m_path, m_limits);
}

std::unique_ptr<qw::poppler::Document> PageGuard::openQuietly() const
{
    // Only these two exceptions become nullptr; others pass through to the caller.
    try {
        return open();
    } catch (const qw::poppler::PopplerError&) {
        return nullptr;
    } catch (const qw::Cancelled&) {
        return nullptr;  // the caller looks at its own stop probe
    }
}

std::unique_ptr<qw::poppler::Page> PageGuard::page(const qw::poppler::Document& doc, int index) const
{
    // The kit's own page count goes along so that forPage can withhold notes whose indexes may not
    // match this document.
    return doc.page(index, m_notes.forPage(index, doc.pageCount()));
}

std::optional<PageUnread> PageGuard::notesUnread(int index, int kitPageCount) const
{
    if (m_notes.pageCount() != kitPageCount)
        return std::nullopt;
    switch (m_notes.missing(index)) {
    case PageNotesTable::Missing::tooManyAnnotations:
        return PageUnread::tooManyAnnotations;
    case PageNotesTable::Missing::tooManyAreas:
        return PageUnread::tooManyNoteAreas;
    case PageNotesTable::Missing::tooManyPages:
        return PageUnread::pastNotedPages;
    default:
        return std::nullopt;
    }
}

std::optional<NotesUnread> PageGuard::notesMissing(int kitPageCount) const
{
    if (m_notes.pageCount() == kitPageCount)
        return std::nullopt;
    // Relies on the table's count being negative while no reply has been accepted. A count of 10
    // against the kit's 12 means both readers got through the file but disagree.
    if (m_notes.pageCount() >= 0)
        return NotesUnread::pagesDiffer;
    // An unread table gives the same reason for every index, so 0 works even for a file without
    // pages.
    switch (m_notes.missing(0)) {  // the whole file's reason
    case PageNotesTable::Missing::unreadable:
        return NotesUnread::unreadable;
    case PageNotesTable::Missing::tooLarge:
        return NotesUnread::tooLarge;
    case PageNotesTable::Missing::outOfTime:
        return NotesUnread::outOfTime;
    case PageNotesTable::Missing::outOfMemory:
        return NotesUnread::outOfMemory;
    case PageNotesTable::Missing::none:
        return std::nullopt;
    default:
        return NotesUnread::crashed;
    }
}

std::optional<PageUnread> pageUnreadOf(qw::poppler::Unread unread)
{
    // There is no default label, so a compiler that checks switches can point out an enumerator
    // added later; until handled, it would count as finished.
    switch (unread) {
    case qw::poppler::Unread::refused:
        return PageUnread::refused;
    case qw::poppler::Unread::unchecked:
        return PageUnread::unchecked;
    case qw::poppler::Unread::outOfTime:
        return PageUnread::outOfTime;
    case qw::poppler::Unread::outOfMemory:
        return PageUnread::outOfMemory;
    case qw::poppler::Unread::crashed:
        return PageUnread::crashed;
    case qw::poppler::Unread::uncheckedOutOfTime:
        return PageUnread::uncheckedOutOfTime;
    case qw::poppler::Unread::uncheckedOutOfMemory:
        return PageUnread::uncheckedOutOfMemory;
    case qw::poppler::Unread::uncheckedCrashed:
        return PageUnread::uncheckedCrashed;
    case qw::poppler::Unread::recognitionCrashed:
        return PageUnread::recognitionCrashed;
    case qw::poppler::Unread::unmade:
        return PageUnread::unmade;
    case qw::poppler::Unread::uncheckedNoRoom:
        return PageUnread::uncheckedNoRoom;
    case qw::poppler::Unread::uncheckedNotAllowed:
        return PageUnread::uncheckedNotAllowed;
    case qw::poppler::Unread::uncheckedNotWritten:
        return PageUnread::uncheckedNotWritten;
    case qw::poppler::Unread::none:
    case qw::poppler::Unread::stopped:
        break;
    }
    return std::nullopt;
}

}  // namespace qw
