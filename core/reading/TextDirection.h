// The direction in which a line of text runs on the displayed page.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace qw {

enum class TextDirection {
    horizontal,  // left to right across the displayed page
    up,  // bottom to top (letters turned a quarter turn counter-clockwise)
    down,  // top to bottom (letters turned a quarter turn clockwise)
};

// The stored names equal the case names; any other name gives nothing.
QString toString(TextDirection direction);
std::optional<TextDirection> textDirectionFromString(const QString& name);

inline size_t qHash(TextDirection direction, size_t seed = 0) noexcept
{
    return qHash(toString(direction), seed);
}

}  // namespace qw
