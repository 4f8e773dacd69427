/*
 * Holds a rectangle as shares of the page's width and height, so one box can be laid over pages of
 * different sizes. The constructor divides page units by the page size and scaled() multiplies
 * them back. Values outside the page are allowed until clamped() or expanded() pulls them in.
 */
#include "core/reading/NormRect.h"

#include "platform/text/OrderedJson.h"

#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace qw {

// A rectangle with negative sides is turned the right way round first. Page sides below 1 count as
// 1, which avoids dividing by zero; x = 306 on a page 612 wide gives 0.5.
NormRect::NormRect(const QRectF& rect, const QSizeF& size)
{
    const QRectF r = rect.normalized();
    const double w = std::max(size.width(), 1.0);
    const double h = std::max(size.height(), 1.0);
    x = r.x() / w;
    y = r.y() / h;
    width = r.width() / w;
    height = r.height() / h;
}

double NormRect::area() const
{
    // Each side is floored by itself, or two negative sides would multiply to a positive area.
    return std::max(width, 0.0) * std::max(height, 0.0);
}

NormRect NormRect::clamped() const
{
    // The origin stops kMinSize short of the far edge, so the smallest box still fits inside the
    // page.
    const double maxOrigin = 1 - kMinSize;
    const double x0 = std::min(std::max(x, 0.0), maxOrigin);
    const double y0 = std::min(std::max(y, 0.0), maxOrigin);
    // Measured from the unclamped x, so a box loses the part hanging over the left edge instead of
    // sliding inwards.
    const double right = std::min(std::max(x + width, x0 + kMinSize), 1.0);
    const double bottom = std::min(std::max(y + height, y0 + kMinSize), 1.0);
    return { x0, y0, right - x0, bottom - y0 };
}

NormRect NormRect::expanded(double margin) const
{
    return NormRect(x - margin, y - margin, width + 2 * margin, height + 2 * margin).clamped();
}

NormRect NormRect::united(const NormRect& other) const
{
    const double left = std::min(x, other.x);
    const double top = std::min(y, other.y);
    const double right = std::max(maxX(), other.maxX());
    const double bottom = std::max(maxY(), other.maxY());
    return { left, top, right - left, bottom - top };
}

std::optional<NormRect> NormRect::intersection(const NormRect& other) const
{
    const double left = std::max(x, other.x);
    const double top = std::max(y, other.y);
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::min(maxY(), other.maxY());
    // Strict, so rectangles that merely share an edge don't intersect, unlike contains(), which
    // counts all four edges as inside.
    if (left < right && top < bottom)
        return NormRect(left, top, right - left, bottom - top);
    return std::nullopt;
}

bool NormRect::contains(const QPointF& p) const
{
    return x <= p.x() && p.x() <= x + width && y <= p.y() && p.y() <= y + height;
}

QRectF NormRect::scaled(const QSizeF& size) const
{
    return { x * size.width(), y * size.height(), width * size.width(), height * size.height() };
}

QByteArray NormRect::toJson() const
{
    OrderedJsonWriter writer;
    writeJson(writer);
    return writer.take();
}

void NormRect::writeJson(OrderedJsonWriter& writer) const
{
    writer.beginObject();
    writer.key(u"x");
    writer.value(x);
    writer.key(u"y");
    writer.value(y);
    writer.key(u"width");
    writer.value(width);
    writer.key(u"height");
    writer.value(height);
    writer.endObject();
}

std::optional<NormRect> NormRect::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    double v[4];
    const char* keys[4] = { "x", "y", "width", "height" };
    for (int i = 0; i < 4; ++i) {
        const QJsonValue field = o.value(QLatin1String(keys[i]));
        // A missing key fails here too, but the range isn't checked.
        if (!field.isDouble())
            return std::nullopt;
        v[i] = field.toDouble();
    }
    return NormRect(v[0], v[1], v[2], v[3]);
}

size_t qHash(const NormRect& r, size_t seed) noexcept
{
    return qHashMulti(seed, r.x, r.y, r.width, r.height);
}

bool sameRect(const QRectF& a, const QRectF& b)
{
    const QRectF p = a.normalized();
    const QRectF q = b.normalized();
    return p.x() == q.x() && p.y() == q.y() && p.width() == q.width() && p.height() == q.height();
}

size_t qHashRect(const QRectF& rect, size_t seed) noexcept
{
    // Normalized as in sameRect(), so rectangles equal there hash alike.
    const QRectF r = rect.normalized();
    return qHashMulti(seed, r.x(), r.y(), r.width(), r.height());
}

}  // namespace qw
