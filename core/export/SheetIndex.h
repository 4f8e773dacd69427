// The two index files an export can add beside its sheets: the CSV text of the exported sheets and
// the printable index, a US Letter PDF list grouped by discipline.
//
// The CSV starts with a byte-order mark, ends every row (the last included) with CR LF, quotes
// cells that hold a comma, a double quote or a line break, and guards cells a spreadsheet would
// read as a formula with a leading apostrophe.
//
// Errors: indexCSV and csvField never fail. indexPDF throws qw::canvas::CanvasError when the
// document can't be made; it never returns empty bytes.
// Thread-safety: pure functions of their arguments. indexPDF measures and draws text, so it needs a
// QGuiApplication; separate calls may run on separate threads.
#pragma once

#include "core/export/IndexLabels.h"
#include "core/reading/SheetRecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

namespace qw {

namespace SheetExporter {

// Header row, then one row per sheet in the given order: number, title, discipline name,
// 1-based source page, and the sheet's file from fileForPage (empty when it has none).
QString indexCSV(const std::vector<SheetRecord>& sheets, const QHash<int, QString>& fileForPage,
    const QHash<QString, QString>& disciplineNames, const IndexLabels& labels);

// One cell as written in the file.
QString csvField(const QString& cell);

// The printable index: heading, summary line and column headings on every page, then the sheets in
// the given order with a group line at each change of discipline and at the top of each page.
QByteArray indexPDF(const std::vector<SheetRecord>& sheets, const QString& setName,
    const QHash<QString, QString>& disciplineNames, const IndexLabels& labels, const QString& date);

}  // namespace SheetExporter

}  // namespace qw
