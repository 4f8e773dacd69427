// One sheet of a sample plan set. Plain value; safe on any thread.
#pragma once

#include <QHashFunctions>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qw {

struct SampleSheet {
    QString number;          // printed in the title block; may be empty
    QStringList titleLines;  // the title as printed, one entry per line; may be empty
    QSizeF size;             // points, as viewed (landscape for every default sheet)
    bool turned = false;     // written portrait, shown landscape through a 90 degree page rotation
    bool blank = false;      // carries only the words "THIS PAGE INTENTIONALLY LEFT BLANK"

    // The title lines joined with one space.
    QString title() const { return titleLines.join(QLatin1Char(' ')); }

    // Field by field, sizes compared exactly (QSizeF's own == is fuzzy).
    friend bool operator==(const SampleSheet& a, const SampleSheet& b)
    {
        return a.number == b.number && a.titleLines == b.titleLines
            && a.size.width() == b.size.width() && a.size.height() == b.size.height()
            && a.turned == b.turned && a.blank == b.blank;
    }
};

// The number, the count of title lines and each line, width and height (a zero of either sign
// as zero), then the two flags.
size_t qHash(const SampleSheet& sheet, size_t seed = 0) noexcept;

}  // namespace qw
