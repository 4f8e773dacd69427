// A rectangle in fractions of the displayed page: origin top-left, y down. One box fits pages of
// any size and rotation. Nothing is enforced on construction; clamped() gives the in-page form.
// Plain value; safe on any thread.
#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonValue>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace qw {

class OrderedJsonWriter;

struct NormRect {
    double x = 0;  // left edge, fraction of the display width
    double y = 0;  // top edge, fraction of the display height, downwards
    double width = 0;  // fraction of the display width
    double height = 0;  // fraction of the display height

    // The smallest origin step and size a clamped rectangle keeps: a box must stay grabbable.
    static constexpr double kMinSize = 0.01;

    NormRect() = default;
    constexpr NormRect(double x, double y, double width, double height)
        : x(x)
        , y(y)
        , width(width)
        , height(height)
    {
    }
    // A rectangle measured in the same top-left units as `size` (a view's points), as fractions.
    // The rectangle is standardised first; a size below 1 divides by 1.
    NormRect(const QRectF& rect, const QSizeF& size);

    static constexpr NormRect full() { return { 0, 0, 1, 1 }; }

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width * 0.5; }
    double midY() const { return y + height * 0.5; }
    double area() const;

    // Pulled inside the page, starting no further than 0.99 and at least 0.01 wide and high.
    NormRect clamped() const;
    // Grown by `margin` on every side, then clamped.
    NormRect expanded(double margin) const;
    // The bounding rectangle of both; not clamped.
    NormRect united(const NormRect& other) const;
    // The common part; nothing when the rectangles only touch or are apart.
    std::optional<NormRect> intersection(const NormRect& other) const;
    // Edges count as inside.
    bool contains(const QPointF& point) const;
    // Multiplied by a size: with the display size, display points, top-left.
    QRectF scaled(const QSizeF& size) const;

    friend bool operator==(const NormRect&, const NormRect&) = default;

    // {"x":…,"y":…,"width":…,"height":…}, keys in that order. Throws std::domain_error for a
    // number that is not finite (JSON has no form for it).
    QByteArray toJson() const;
    void writeJson(OrderedJsonWriter& writer) const;
    // All four keys required, extra keys ignored; anything else gives nothing.
    static std::optional<NormRect> fromJson(const QJsonValue& value);
};

size_t qHash(const NormRect& rect, size_t seed = 0) noexcept;

// Exact comparison and hashing of rectangles after standardising them (a negative width or
// height turned positive, the origin moved). QRectF's own == is fuzzy, which records must not be.
bool sameRect(const QRectF& a, const QRectF& b);
size_t qHashRect(const QRectF& rect, size_t seed = 0) noexcept;

}  // namespace qw
