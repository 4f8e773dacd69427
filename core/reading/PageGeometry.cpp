/*
 * Converts rectangles between page space and normalised fractions by way of display space.
 * normalizedRect applies displayTransform and then divides by displaySize, and pageRect undoes
 * those steps in reverse, so transform and size must agree for each rotation. Both need a page of
 * non-zero size.
 */
#include "core/reading/PageGeometry.h"

#include "platform/poppler/PopplerDocument.h"

#include <algorithm>

namespace qw {

QPointF AffineMap::map(const QPointF& p) const
{
    return { a * p.x() + c * p.y() + tx, b * p.x() + d * p.y() + ty };
}

QRectF AffineMap::mapRect(const QRectF& r) const
{
    const QPointF corners[4]
        = { map(r.topLeft()), map(r.topRight()), map(r.bottomLeft()), map(r.bottomRight()) };
    double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
    for (const QPointF& p : corners) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return { minX, minY, maxX - minX, maxY - minY };
}

AffineMap AffineMap::inverted() const
{
    // The linear part is inverted first because the shift below is built from its new entries. The
    // four display transforms each have a determinant of 1.
    const double det = a * d - b * c;
    AffineMap inv;
    inv.a = d / det;
    inv.b = -b / det;
    inv.c = -c / det;
    inv.d = a / det;
    inv.tx = -(inv.a * tx + inv.c * ty);
    inv.ty = -(inv.b * tx + inv.d * ty);
    return inv;
}

int PageGeometry::normalizedRotation(int rotation)
{
    // The remainder keeps the sign of the dividend, so -90 stays -90 here and becomes 270 below;
    // 100 ends as 90.
    int r = rotation % 360;
    if (r < 0)
        r += 360;
    return r - r % 90;
}

PageGeometry::PageGeometry(const QRectF& box, int rotation)
    : box(box)
    , rotation(normalizedRotation(rotation))
{
}

PageGeometry::PageGeometry(const qw::poppler::Page& page)
    : PageGeometry(QRectF(QPointF(0, 0), page.cropSize()), page.rotation())
{
}

QSizeF PageGeometry::displaySize() const
{
    if (rotation == 90 || rotation == 270) {
        const QRectF b = box.normalized();
        return { b.height(), b.width() };
    }
    return box.size();
}

AffineMap PageGeometry::displayTransform() const
{
    const QRectF b = box.normalized();
    const double minX = b.left(), minY = b.top(), maxX = b.right(), maxY = b.bottom();
    switch (rotation) {
    case 90:
        // With a 612 by 792 box at the origin, (0, 0) goes to (0, 612): the lower left corner
        // becomes the upper left of a 792 by 612 page.
        return { 0, -1, 1, 0, -minY, maxX };
    case 180:
        return { -1, 0, 0, -1, maxX, maxY };
    case 270:
        return { 0, 1, -1, 0, maxY, -minX };
    default:
        return { 1, 0, 0, 1, -minX, -minY };
    }
}

NormRect PageGeometry::normalizedRect(const QRectF& pageRect) const
{
    const QRectF r = displayTransform().mapRect(pageRect.normalized());
    const QSizeF s = displaySize();
    // y points up here, so bottom() is the upper edge: on a page 100 high, a rectangle from 80 to
    // 90 gets y 0.1. Nothing is clamped.
    return { r.left() / s.width(), 1 - r.bottom() / s.height(), r.width() / s.width(),
        r.height() / s.height() };
}

QRectF PageGeometry::pageRect(const NormRect& rect) const
{
    const QSizeF s = displaySize();
    const QRectF display(rect.x * s.width(), (1 - (rect.y + rect.height)) * s.height(),
        rect.width * s.width(), rect.height * s.height());
    return displayTransform().inverted().mapRect(display);
}

bool operator==(const PageGeometry& a, const PageGeometry& b)
{
    return sameRect(a.box, b.box) && a.rotation == b.rotation;
}

size_t qHash(const PageGeometry& geometry, size_t seed) noexcept
{
    return qHashMulti(qHashRect(geometry.box, seed), geometry.rotation);
}

}  // namespace qw
