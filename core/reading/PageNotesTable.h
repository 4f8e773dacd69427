// What our own strict reader knows of a set's pages before Poppler lays them out: where
// annotations draw text of their own, and which pages the kit would never finish.
//
// The kit's library builds the whole form whenever it meets a page's widget annotation, walking
// every path of the field tree; a tree that lists one child under /Kids at each level has 2^N
// paths and never ends. When our reader finds such a tree, pages with widgets are refused: they
// read as empty instead of hanging the read.
//
// Plain value, immutable once read; share it between threads freely.
#pragma once

#include "platform/poppler/PopplerDocument.h"

#include <QString>

#include <functional>
#include <vector>

namespace qw {

class PageNotesTable {
public:
    // Field-tree paths the kit may walk, and how many of them may revisit a shared node.
    static constexpr long kMaxFieldVisits = 100'000;
    static constexpr long kMaxSharedVisits = 1'000;

    // Reads the file with our own reader; a file it refuses (damaged, locked) gives an empty
    // table. Throws qw::Cancelled when `cancelled` answers true.
    static PageNotesTable read(const QString& path, const std::function<bool()>& cancelled);

    // The notes for the kit's page `index` of `kitPageCount`. When the two readers count the
    // pages differently nothing maps page to page: no annotation areas, and every page refused
    // when the form can't be built.
    qw::poppler::PageNotes forPage(int index, int kitPageCount) const;

    // Pages our reader found; -1 when it could not read the file.
    int pageCount() const { return m_readable ? int(m_pages.size()) : -1; }
    // Whether the form's field tree is too large for the kit to build.
    bool formRefused() const { return m_formRefused; }

private:
    std::vector<qw::poppler::PageNotes> m_pages;
    bool m_readable = false;
    bool m_formRefused = false;
};

}  // namespace qw
