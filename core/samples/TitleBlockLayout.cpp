/*
 * Converts layouts to and from their names. toString() is the single table: the reverse lookup
 * tries each listed layout against it, so a name is spelled in one place and matched exactly, case
 * included.
 */
#include "core/samples/TitleBlockLayout.h"

namespace qw {

QString toString(TitleBlockLayout layout)
{
    switch (layout) {
    case TitleBlockLayout::rightStrip:
        return QStringLiteral("rightStrip");
    case TitleBlockLayout::bottomStrip:
        return QStringLiteral("bottomStrip");
    case TitleBlockLayout::rotatedStrip:
        return QStringLiteral("rotatedStrip");
    case TitleBlockLayout::scanned:
        return QStringLiteral("scanned");
    // Shares the final return, which also answers a value outside the enum.
    case TitleBlockLayout::bottomRightBox:
        break;
    }
    return QStringLiteral("bottomRightBox");
}

std::optional<TitleBlockLayout> titleBlockLayoutFromString(const QString& name)
{
    for (TitleBlockLayout layout : kAllTitleBlockLayouts)
        if (name == toString(layout))
            return layout;
    return std::nullopt;
}

}  // namespace qw
