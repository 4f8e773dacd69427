// How reading opens Poppler: every page comes with our own reader's notes (annotation-text
// areas, pages refused because the kit would never finish them) and every layout or rendering is
// bounded by the read's stop probe and the page's budget. A page cut short reads as unfinished;
// once a look at it ran out of time or memory, or its worker died twice, it is marked in the
// budgets shared by every document the guard opens, and is not asked again.
//
// Immutable once made; workers on several threads may share one guard, each with its own
// Document.
#pragma once

#include "core/reading/PageNotesTable.h"
#include "core/reading/PageUnread.h"
#include "platform/poppler/PopplerDocument.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class PageGuard {
public:
    // How long one look at a page may take: long enough for the heaviest plan sheet's layout or
    // its recognition rendering; a page that takes longer is one the kit would not finish.
    static constexpr std::chrono::milliseconds kPageTimeLimit { 30'000 };

    // Reads the notes (throws qw::Cancelled when `stop` answers true meanwhile). `budgets`: the
    // pages marked by earlier work on the same file (fresh when empty).
    PageGuard(const QString& path, std::function<bool()> stop,
        std::chrono::milliseconds timeLimit = kPageTimeLimit,
        std::shared_ptr<qw::poppler::PageBudgets> budgets = {});

    // Opens the file in the kit with the limits set. Throws PopplerError, and qw::Cancelled when
    // the stop probe answers true meanwhile.
    std::unique_ptr<qw::poppler::Document> open() const;
    // As open(), nullptr when the kit can't open the file or the stop probe answered true.
    std::unique_ptr<qw::poppler::Document> openQuietly() const;
    // A page of `doc` with its notes; nullptr as Document::page gives.
    std::unique_ptr<qw::poppler::Page> page(const qw::poppler::Document& doc, int index) const;

    // Why page `index` of the kit's `kitPageCount` pages can't be read for its notes: its own
    // are missing (too many annotations or areas, or past the pages told), so its text can't be
    // told from theirs. Nothing when they are known, and when the whole file's are missing (our
    // reader refused it, its worker was ended): the pages are read as Poppler gives them.
    std::optional<PageUnread> notesUnread(int index, int kitPageCount) const;

    // Why every page of the kit's `kitPageCount` is read without its notes: the whole file's are
    // missing (our reader refused it, its worker was ended), or the two readers count the pages
    // differently, so none maps to its page. Nothing when the notes are there.
    std::optional<NotesUnread> notesMissing(int kitPageCount) const;

    const PageNotesTable& notes() const { return m_notes; }
    const qw::poppler::PageLimits& limits() const { return m_limits; }

private:
    QString m_path;
    qw::poppler::PageLimits m_limits;
    PageNotesTable m_notes;
};

// What a page the kit left unfinished tells a record; nothing for a finished or stopped page.
std::optional<PageUnread> pageUnreadOf(qw::poppler::Unread unread);

}  // namespace qw
