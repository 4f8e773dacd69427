/*
 * Carries a title-block box over to pages of other sizes, and to and from JSON. rectFor returns
 * the box as it stands when a size is unusable or when the page matches the reference in size or
 * proportions; otherwise fitAxis places each axis in points and the spans are turned back into
 * fractions.
 */
#include "core/reading/TitleBlockRegion.h"

#include "platform/text/OrderedJson.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace qw {

TitleBlockRegion::TitleBlockRegion(
    const NormRect& rect, double referenceWidth, double referenceHeight)
    : rect(rect.clamped())
    , referenceWidth(referenceWidth)
    , referenceHeight(referenceHeight)
{
}

namespace {

struct Span {
    double start, length;
};

// One axis: the box's start and length as fractions, the reference length and the new length.
Span fitAxis(double start, double length, double reference, double page)
{
    if (length > TitleBlockRegion::kSpanningShare)
        return { start * page, length * page };
    // The box keeps its length in points, cut to the page when the page is shorter.
    const double newLength = std::min(page, length * reference);
    // The box's centre decides which edge is nearer. With reference 1000, start 0.7 and length 0.2
    // the centre is 0.8 and the far margin 100, so on a page of 2000 the box runs from 1700 to
    // 1900.
    if (start + length * 0.5 > 0.5) {  // keeps its distance from the far edge
        const double farMargin = reference - (start * reference + length * reference);
        return { page - farMargin - newLength, newLength };
    }
    return { start * reference, newLength };
}

bool positive(double v)
{
    return std::isfinite(v) && v > 0;
}

}  // namespace

NormRect TitleBlockRegion::rectFor(const QSizeF& displaySize) const
{
    const double w = displaySize.width(), h = displaySize.height();
    // A default region has zero sizes and ends here; the divisions below need sizes above zero.
    if (!positive(referenceWidth) || !positive(referenceHeight) || !positive(w) || !positive(h))
        return rect;
    if (std::abs(w / referenceWidth - 1) < kSameSizeTolerance
        && std::abs(h / referenceHeight - 1) < kSameSizeTolerance)
        return rect;
    // A page of 1500 by 1000 against a reference of 3000 by 2000 has the ratio 1.5 on both sides,
    // so the fractions already fit. The same sheet turned upright does not match and is fitted by
    // axis.
    if (std::abs((w / h) / (referenceWidth / referenceHeight) - 1) < kSameSizeTolerance)
        return rect;
    const Span x = fitAxis(rect.x, rect.width, referenceWidth, w);
    const Span y = fitAxis(rect.y, rect.height, referenceHeight, h);
    // The floor of 1 matters only for pages under one point.
    const double dw = std::max(1.0, w), dh = std::max(1.0, h);
    return NormRect(x.start / dw, y.start / dh, x.length / dw, y.length / dh).clamped();
}

QByteArray TitleBlockRegion::toJson() const
{
    OrderedJsonWriter writer;
    writeJson(writer);
    return writer.take();
}

void TitleBlockRegion::writeJson(OrderedJsonWriter& writer) const
{
    writer.beginObject();
    writer.key(u"rect");
    rect.writeJson(writer);
    writer.key(u"referenceWidth");
    writer.value(referenceWidth);
    writer.key(u"referenceHeight");
    writer.value(referenceHeight);
    writer.endObject();
}

std::optional<TitleBlockRegion> TitleBlockRegion::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto r = NormRect::fromJson(o.value(QStringLiteral("rect")));
    const QJsonValue rw = o.value(QStringLiteral("referenceWidth"));
    const QJsonValue rh = o.value(QStringLiteral("referenceHeight"));
    if (!r || !rw.isDouble() || !rh.isDouble())
        return std::nullopt;
    // Filled field by field, since the three-argument constructor would clamp the rectangle. The
    // sizes may be zero or negative here; rectFor checks them on use.
    TitleBlockRegion region;
    region.rect = *r;
    region.referenceWidth = rw.toDouble();
    region.referenceHeight = rh.toDouble();
    return region;
}

size_t qHash(const TitleBlockRegion& region, size_t seed) noexcept
{
    return qHashMulti(seed, region.rect, region.referenceWidth, region.referenceHeight);
}

}  // namespace qw
