/*
 * Puts the language code unchecked into a fixed resource path.
 */
#include "app/i18n/AppCatalogue.h"

namespace qw::AppCatalogue {

QString path(const QString& language)
{
    return QStringLiteral(":/i18n/quirewell_%1.qm").arg(language);
}

}  // namespace qw::AppCatalogue
