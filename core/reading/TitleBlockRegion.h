// The title-block box of a set: a normalised rectangle with the displayed size of the page it was
// drawn or suggested on, so it can be fitted to sheets of other sizes. Plain value; safe on any
// thread.
#pragma once

#include "core/reading/NormRect.h"

#include <QJsonValue>
#include <QSizeF>

#include <optional>

namespace qw {

class OrderedJsonWriter;

struct TitleBlockRegion {
    NormRect rect;  // normalised space of the displayed page
    double referenceWidth = 0;  // display width in points of the page the box was drawn on
    double referenceHeight = 0;  // its display height

    // Pages within this share of the reference size in both directions take the box unchanged;
    // so do pages of the reference's proportions within this share (the sheet printed at another
    // scale, its title block scaled with it).
    static constexpr double kSameSizeTolerance = 0.03;
    // A box wider or taller than this share of the page keeps its fractions on that axis.
    static constexpr double kSpanningShare = 0.6;

    TitleBlockRegion() = default;
    // The rectangle is clamped; the sizes are kept.
    TitleBlockRegion(const NormRect& rect, double referenceWidth, double referenceHeight);

    QSizeF referenceSize() const { return { referenceWidth, referenceHeight }; }

    // The box fitted to a page of the given display size: unchanged for a page of about the
    // reference size, otherwise each axis keeps its distance in points from the nearer edge (or
    // its fractions when it spans most of the page).
    NormRect rectFor(const QSizeF& displaySize) const;

    friend bool operator==(const TitleBlockRegion&, const TitleBlockRegion&) = default;

    // {"rect":{…},"referenceWidth":…,"referenceHeight":…}, keys in that order.
    QByteArray toJson() const;
    void writeJson(OrderedJsonWriter& writer) const;
    // All three keys required, extra keys ignored; the rectangle is taken as read (not clamped).
    static std::optional<TitleBlockRegion> fromJson(const QJsonValue& value);
};

size_t qHash(const TitleBlockRegion& region, size_t seed = 0) noexcept;

}  // namespace qw
