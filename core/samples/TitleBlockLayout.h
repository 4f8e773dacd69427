// The five title-block layouts of the sample plan set. Never saved.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace qw {

enum class TitleBlockLayout {
    bottomRightBox,  // a 504 x 324 pt box in the lower right corner
    rightStrip,      // a 234 pt wide strip over the full height at the right
    bottomStrip,     // a 162 pt high strip over the full width at the bottom
    rotatedStrip,    // a 216 pt wide strip at the right, its text reading upward
    scanned,         // the bottom-right box at 0.7 of its size, on a rasterised page without text
};

inline constexpr std::array<TitleBlockLayout, 5> kAllTitleBlockLayouts = {
    TitleBlockLayout::bottomRightBox, TitleBlockLayout::rightStrip, TitleBlockLayout::bottomStrip,
    TitleBlockLayout::rotatedStrip, TitleBlockLayout::scanned};

// The raw values equal the case names; any other name gives nothing.
QString toString(TitleBlockLayout layout);
std::optional<TitleBlockLayout> titleBlockLayoutFromString(const QString& name);

inline size_t qHash(TitleBlockLayout layout, size_t seed = 0) noexcept
{
    return qHash(toString(layout), seed);
}

}  // namespace qw
