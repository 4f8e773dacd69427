/*
 * Converts text directions to their stored names and back.
 */
#include "core/reading/TextDirection.h"

namespace qw {

QString toString(TextDirection direction)
{
    switch (direction) {
    case TextDirection::up:
        return QStringLiteral("up");
    case TextDirection::down:
        return QStringLiteral("down");
    case TextDirection::horizontal:
        break;
    }
    return QStringLiteral("horizontal");
}

std::optional<TextDirection> textDirectionFromString(const QString& name)
{
    // Comparing with toString's own output keeps both conversions in step; a new direction must
    // join this list to be readable.
    for (TextDirection d : { TextDirection::horizontal, TextDirection::up, TextDirection::down })
        if (name == toString(d))
            return d;
    return std::nullopt;
}

}  // namespace qw
