// What our own strict reader knows of a set's pages before Poppler lays them out: where
// annotations draw text of their own, and which pages the kit would never finish.
//
// The kit's library builds the whole form whenever it meets a page's widget annotation, walking
// every path of the field tree; a tree that lists one child under /Kids at each level has 2^N
// paths and never ends. When our reader finds such a tree, pages with widgets are refused: they
// read as empty instead of hanging the read.
//
// The file is read in a notes worker (quirewell-notes, pdf/reader/worker), never in this process:
// it is bounded in memory and time and ended at once when the stop probe answers true, and what
// it answers is small and checked (the numbers the file gives; the areas of the displayed page
// are worked out here). A page whose notes are missing (too many annotations, the worker ended)
// has no annotation areas and is still read; missing() says why.
//
// Plain value, immutable once read; share it between threads freely.
#pragma once

#include "platform/poppler/PopplerDocument.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace qw {

class PageNotesTable {
public:
    // Field-tree paths the kit may walk, and how many of them may revisit a shared node.
    static constexpr long kMaxFieldVisits = 100'000;
    static constexpr long kMaxSharedVisits = 1'000;
    // Resident memory the notes worker may hold, and the processor time it may spend.
    static constexpr std::uint64_t kWorkerMemory = 512ull << 20;
    static constexpr std::chrono::milliseconds kTimeLimit { 30'000 };

    // Why a page's notes are missing.
    enum class Missing {
        none,  // they are known
        unreadable,  // our reader refuses the file (damaged, locked)
        tooLarge,  // the file is past one of our reader's limits
        tooManyAnnotations,  // the page lists more annotations than a page may
        tooManyAreas,  // it, or the pages before it, have more text areas than they may
        tooManyPages,  // the file has more pages than notes are read for
        outOfTime,  // the worker ran out of time
        outOfMemory,  // the worker needed more memory than it may have
        crashed,  // the worker died, answered what is no answer, or couldn't be started
    };

    // Reads the file in the notes worker; a file it refuses (damaged, locked, past its limits),
    // or a worker that was ended, gives an empty table. Throws qw::Cancelled when `cancelled` answers true.
    static PageNotesTable read(const QString& path, const std::function<bool()>& cancelled);

    // The notes for the kit's page `index` of `kitPageCount`. When the two readers count the
    // pages differently nothing maps page to page: no annotation areas, and every page refused
    // when the form can't be built. A page whose notes are missing has no areas, and is refused
    // when the form can't be built unless it is known to have no widgets.
    qw::poppler::PageNotes forPage(int index, int kitPageCount) const;

    // Why the notes of our reader's page `index` are missing; none when they are known.
    Missing missing(int index) const;

    // Pages our reader found; -1 when it could not read the file.
    int pageCount() const { return m_readable ? m_pageCount : -1; }
    // Whether the form's field tree is too large for the kit to build.
    bool formRefused() const { return m_formRefused; }

private:
    struct Page {
        qw::poppler::PageNotes notes;
        Missing missing = Missing::none;
    };
    std::vector<Page> m_pages;  // the pages the worker told of, the first ones
    int m_pageCount = 0;
    bool m_readable = false;
    bool m_formRefused = false;
    Missing m_missing = Missing::none;  // why the whole file's notes are missing
};

}  // namespace qw
