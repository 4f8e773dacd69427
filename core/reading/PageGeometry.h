// A page's crop box and rotation, and the conversions between its three coordinate spaces:
// page space (the crop box's user space in points, y up), display space (the page turned
// clockwise by its rotation, origin bottom-left, y up) and normalised space (NormRect: fractions
// of the displayed page, origin top-left, y down). Plain value; safe on any thread.
#pragma once

#include "core/reading/NormRect.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace qw::poppler {
class Page;
}

namespace qw {

// A 2-D affine map [a b c d tx ty]: (x, y) goes to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineMap {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    QPointF map(const QPointF& p) const;
    // The bounding rectangle of the four mapped corners.
    QRectF mapRect(const QRectF& r) const;
    // The inverse map; the maps used here (quarter turns and shifts) always have one.
    AffineMap inverted() const;
    friend bool operator==(const AffineMap&, const AffineMap&) = default;
};

struct PageGeometry {
    QRectF box;  // the crop box in page space, points
    int rotation = 0;  // 0, 90, 180 or 270, clockwise

    PageGeometry() = default;
    // Keeps the box; the rotation is taken modulo 360 into 0..359 and rounded down to a quarter.
    PageGeometry(const QRectF& box, int rotation);
    // A Poppler page, which works in displayed points: the crop box sits at the origin
    // with its stored (unturned) size.
    explicit PageGeometry(const qw::poppler::Page& page);

    static int normalizedRotation(int rotation);

    // The displayed size: width and height swapped at 90 and 270 degrees.
    QSizeF displaySize() const;
    // Page space to display space; the crop box lands on (0, 0, displaySize).
    AffineMap displayTransform() const;
    NormRect normalizedRect(const QRectF& pageRect) const;
    QRectF pageRect(const NormRect& rect) const;

    // Boxes compared exactly after standardising, and rotations equal.
    friend bool operator==(const PageGeometry& a, const PageGeometry& b);
};

size_t qHash(const PageGeometry& geometry, size_t seed = 0) noexcept;

}  // namespace qw
