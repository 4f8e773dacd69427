// What the title-block parser knows of the whole set while it reads one page: lines that repeat
// over the set's title blocks, number values that repeat, the usual places of the sheet number,
// the shapes and numbering of the set's confident numbers, and the page's own bookmark.
//
// A plain value, copied to the parser on any thread. A default-constructed evidence is the empty
// evidence used to judge a single read without a set.
#pragma once

#include "core/reading/SheetBookmark.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace qw {

struct SetEvidence {
    // A usual place of the sheet number, in points of a box's reading frame (origin top left).
    struct Spot {
        double x = 0;  // horizontal centre of the number line that seeded the spot
        double y = 0;  // vertical centre of that line
        QSizeF frame;  // the region frame of the seeding page
        bool letters = false;  // at least half of the spot's pages have a number with letters
        int pages = 0;  // how many pages have their number here
        double size = 0;  // upper median glyph size of the number lines here

        // Frames may differ by less than a quarter of the spot's frame in each direction.
        static constexpr double kFrameTolerance = 0.25;
        // How far a line's centre may lie from the expected place (points).
        static constexpr double kReachX = 34;
        static constexpr double kReachY = 25.5;

        // The page's frame is close enough in size for the spot to apply.
        bool fitsFrame(const QSizeF& pageFrame) const;
        // The line (a rectangle in the page's frame) stands at the spot. A spot in the right or
        // lower half keeps its distance from the right or bottom edge of a differently sized frame.
        bool holds(const QRectF& line, const QSizeF& pageFrame) const;
        // Both tests together.
        bool matches(const QRectF& line, const QSizeF& pageFrame) const
        {
            return fitsFrame(pageFrame) && holds(line, pageFrame);
        }

        friend bool operator==(const Spot&, const Spot&) = default;
    };

    // Lines (upper case, white space collapsed) on at least half the pages.
    QSet<QString> boilerplate;
    // Lines in the same form on nearly every page.
    QSet<QString> everywhere;
    // Number-candidate values found on many pages.
    QSet<QString> repeated;
    // The usual places of the sheet number, best first, at most 5.
    QList<Spot> spots;
    // Shapes of the set's confident numbers.
    QSet<QString> shapes;
    // How the set's confident numbers are written: shape and digit-run length
    // (SheetAnalyzer::numbering). A number outside it fits none of the set's patterns.
    QSet<QString> numbering;
    // The outline entry of the page being parsed.
    std::optional<SheetBookmark> bookmark;

    friend bool operator==(const SetEvidence&, const SetEvidence&) = default;
};

}  // namespace qw
