// Reading a page's text layer: the lines in and around a title-block box with the direction each
// runs in, every line of a whole page, and the reading order of lines in a box's frame.
//
// All functions are pure over a Poppler page that the caller owns; they may run on any
// thread that owns its page. Nothing here throws.
#pragma once

#include "core/reading/NormRect.h"
#include "core/reading/PageGeometry.h"
#include "core/reading/PageLine.h"
#include "core/reading/TextDirection.h"
#include "core/reading/TextLine.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace qw::poppler {
class Page;
}

namespace qw {

namespace PageReader {

// How far around a box lines are gathered: 2 inches, enough for a title block's neighbours.
inline constexpr double kNearMargin = 144;
// A line this much taller than wide may run vertically.
inline constexpr double kTallRatio = 1.3;
// The share of a tall line's box, from the bottom, whose text tells its direction.
inline constexpr double kLowerShare = 0.35;

// A line of the text layer for the length of one read.
struct LayerLine {
    QString text;
    QRectF box;  // display points, top-left
    TextDirection direction = TextDirection::horizontal;
    double confidence = 1.0;
    friend bool operator==(const LayerLine& a, const LayerLine& b)
    {
        return a.text == b.text && sameRect(a.box, b.box) && a.direction == b.direction
            && a.confidence == b.confidence;
    }
};

struct RegionLines {
    std::vector<LayerLine> inside;  // centre within the box (edges included)
    std::vector<LayerLine> near;  // centre outside, within the box grown by kNearMargin
};

// No-break spaces and line feeds become spaces, white space runs collapse to one space, no space
// at either end; composed to NFC.
QString normalizeText(const QString& text);

RegionLines regionLines(const qw::poppler::Page& page, const NormRect& box);
std::vector<LayerLine> regionLinesInside(const qw::poppler::Page& page, const NormRect& box);

// Every text-layer line whose centre lies on the page.
std::vector<PageLine> pageLines(const qw::poppler::Page& page);

// The direction of one layer line from its text and its box in display points, top-left: a tall
// line reads upward when its text starts with what its lowest part holds.
TextDirection lineDirection(const QString& text, const QRectF& displayBox,
    const qw::poppler::Page& page, const PageGeometry& geometry);

// True when a comes before b: rows top to bottom, then left to right. Not a strict weak ordering
// for lines that straddle rows: sort only with UnicodeText::stableSort.
bool readingOrder(const TextLine& a, const TextLine& b);

}  // namespace PageReader

}  // namespace qw
