// Everything read from one page's title-block box.
#pragma once

#include "core/reading/PageUnread.h"
#include "core/reading/ReadSource.h"
#include "core/reading/TextLine.h"

#include <QList>
#include <QSizeF>

namespace qw {

struct RegionText {
    int page = 0;  // page index, from 0
    QList<TextLine> lines;  // centre inside the box, in reading order
    ReadSource source = ReadSource::none;  // textLayer, ocr or none
    QSizeF frame;  // the box in its reading frame, points
    QList<TextLine> near;  // close to the box, centre outside it, same frame
    QList<RegionText> again;  // further reads of the same box (set reader)
    QList<RegionText> recognized;  // recognition reads of the same box (set reader)
    QList<RegionText> replaced;  // the text layer a recognition read took the place of (set reader)
    std::optional<PageUnread> unread;  // why the page could not be read (set reader)
    QList<MissedCheck> missedChecks;  // looks at the page that ended early (set reader)

    RegionText() = default;
    RegionText(int page, QList<TextLine> lines, ReadSource source, QSizeF frame)
        : page(page)
        , lines(std::move(lines))
        , source(source)
        , frame(frame)
    {
    }

    friend bool operator==(const RegionText& a, const RegionText& b);
};

size_t qHash(const RegionText& text, size_t seed = 0) noexcept;

}  // namespace qw
