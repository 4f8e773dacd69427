/*
 * Asks QLocale for the language first and cuts the identifier at ".", "-" and "_" only when that
 * fails.
 */
#include "platform/text/LanguageCode.h"

#include <QLocale>

namespace qw {

QString languageCode(const QString& identifier)
{
    const QLocale::Language language = QLocale(identifier).language();
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return identifier.section(u'.', 0, 0).section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    return QLocale::languageToCode(language);
}

}  // namespace qw
