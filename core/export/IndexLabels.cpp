/*
 * Joins the English fallback summary from its three parts; the count's digits ignore the locale.
 */
#include "core/export/IndexLabels.h"

namespace qw {

QString IndexLabels::defaultSummary(
    const QString& setName, std::int64_t sheets, const QString& date)
{
    return setName + QStringLiteral(" \u00B7 ") + QString::number(sheets)
        + QStringLiteral(" sheets \u00B7 ") + date;
}

}  // namespace qw
