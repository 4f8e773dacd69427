/*
 * Reads a page's boxes and rotation, answering mistyped entries with defaults instead of errors.
 * inherited() climbs /Parent for the media box, crop box and rotation, while box() normalises the
 * arrays through rectOf() and cuts them with clipped(). The media box is read first because the
 * other boxes are clipped to it.
 */
#include "platform/qpdf/SecondPage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qw::SecondPage {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::optional<Rect> rectOf(const SecondObject& value)
{
    if (!value.isArray() || value.size() != 4)
        return std::nullopt;
    double n[4];
    for (std::size_t i = 0; i < 4; ++i) {
        auto v = value.at(i).number();
        if (!v || !std::isfinite(*v))
            return std::nullopt;
        n[i] = *v;
    }
    // The two corners may come in any order: [612 792 0 0] gives x 0, y 0, width 612 and height
    // 792.
    const double x0 = std::min(n[0], n[2]);
    const double y0 = std::min(n[1], n[3]);
    return Rect { x0, y0, std::max(n[0], n[2]) - x0, std::max(n[1], n[3]) - y0 };
}

Rect clipped(const Rect& r, const Rect& to)
{
    const double x0 = std::max(r.x, to.x);
    const double y0 = std::max(r.y, to.y);
    const double x1 = std::min(r.x + r.width, to.x + to.width);
    const double y1 = std::min(r.y + r.height, to.y + to.height);
    return Rect { x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0) };
}

}  // namespace

SecondObject inherited(const SecondObject& page, std::string_view key) noexcept
{
    SecondObject current = page;
    for (int looked = 0; looked < kMaxInheritance && current.isDictionary(); ++looked) {
        SecondObject v = current.get(key);
        if (v.exists() && v.kind() != SecondObject::Kind::null)
            return v;
        current = current.get("Parent");
    }
    return {};
}

Rect box(const SecondObject& page, Box kind) noexcept
{
    const auto media = rectOf(inherited(page, "MediaBox"));
    if (!media)
        return Rect { kNaN, kNaN, kNaN, kNaN };
    if (kind == Box::media)
        return *media;
    Rect crop = *media;
    if (auto c = rectOf(inherited(page, "CropBox")))
        crop = clipped(*c, *media);
    if (kind == Box::crop)
        return crop;
    const char* key = kind == Box::bleed ? "BleedBox" : kind == Box::trim ? "TrimBox" : "ArtBox";
    if (auto own = rectOf(page.get(key)))
        return clipped(*own, *media);
    return crop;
}

int rotation(const SecondObject& page) noexcept
{
    const auto value = inherited(page, "Rotate").number();
    // The bound keeps the cast to long long below within range, where a larger double could make
    // it undefined.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e9)
        return 0;
    // The remainder keeps the sign of the dividend, so -90 stays -90 and becomes 270 once 360 is
    // added; 100 ends as 90.
    long long degrees = static_cast<long long>(*value) % 360;
    if (degrees < 0)
        degrees += 360;
    return static_cast<int>(degrees - degrees % 90);
}

}  // namespace qw::SecondPage
