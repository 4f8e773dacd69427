// The texts of the sheet index: column headings, the printable index's heading and summary line,
// the two index file names, and the word that marks an unfinished export folder. Built by the
// application from these English defaults with each text replaced by its localized form.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace qw {

struct IndexLabels {
    // The line under the printable index's heading: set name, number of sheets, date.
    using Summary
        = std::function<QString(const QString& setName, std::int64_t sheets, const QString& date)>;

    QString heading = QStringLiteral("Sheet Index");
    QString number = QStringLiteral("Sheet Number");
    QString title = QStringLiteral("Sheet Title");
    QString discipline = QStringLiteral("Discipline");
    QString page = QStringLiteral("Source Page");
    QString file = QStringLiteral("File");
    Summary summary = defaultSummary;
    QString csvName = QStringLiteral("Sheet Index.csv");
    QString pdfName = QStringLiteral("Sheet Index.pdf");
    QString unfinished = QStringLiteral("unfinished");

    // "<set> · <n> sheets · <date>"
    static QString defaultSummary(const QString& setName, std::int64_t sheets, const QString& date);
};

}  // namespace qw
