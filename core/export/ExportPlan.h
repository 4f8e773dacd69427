// Which files an export produces, decided before anything is written: each file's path inside the
// export folder and the source pages it holds, the exported sheets in export order, and the file
// of every exported page. A pure function of the records, the naming options, the set's context
// and the index labels; it touches no file, so the application rebuilds it after every edit.
//
// Paths use "/" and hold at most one folder level; no two paths are equal without regard to case,
// and no file directly in the export folder takes the stem of an index file.
#pragma once

#include "core/export/FileNamer.h"
#include "core/export/IndexLabels.h"
#include "core/export/NamingOptions.h"
#include "core/reading/SheetRecord.h"

#include <QHash>
#include <QHashFunctions>
#include <QSet>
#include <QString>

#include <vector>

namespace qw {

struct ExportPlan {
    struct Item {
        QString path;  // relative, ending in ".pdf"
        std::vector<int> pages;  // 0-based source pages, ascending

        friend bool operator==(const Item&, const Item&) = default;
    };

    std::vector<Item> items;  // the files to write, in writing order
    std::vector<SheetRecord> sheets;  // the exported sheets, ascending page
    QHash<int, QString> fileForPage;  // exported page -> path of the file that holds it

    friend bool operator==(const ExportPlan&, const ExportPlan&) = default;

    // Never fails; an empty set of included records gives an empty plan. Of the labels only the
    // two index file names are used.
    static ExportPlan make(const std::vector<SheetRecord>& records, const NamingOptions& naming,
        const FileNamer::Context& context, const IndexLabels& labels);
    // The included records in ascending page order (stable for equal pages).
    static std::vector<SheetRecord> exportOrder(const std::vector<SheetRecord>& records);
    // The lower-cased stems of the two index file names (last extension removed).
    static QSet<QString> reservedNames(const IndexLabels& labels);
};

size_t qHash(const ExportPlan::Item& item, size_t seed = 0) noexcept;
size_t qHash(const ExportPlan& plan, size_t seed = 0) noexcept;

}  // namespace qw
