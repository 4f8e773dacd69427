// The language of the other-apps list's texts and entries, "en" or "es", as the application hands
// it over at start, and the module's own string table for it.
#pragma once

#include <QString>
#include <QStringList>

namespace qw {

namespace KinfolioLanguage {

const QStringList& supportedLanguages();  // "en", "es"

// The module's language: the one last handed over, "en" until then.
QString moduleLanguage();
// Hands the module the application's language; one it has no texts for gives "en".
void setModuleLanguage(const QString& language);

// The module's text for an English key in that language; the key when there is no translation.
QString text(const char* key, const QString& language);

}  // namespace KinfolioLanguage

}  // namespace qw
