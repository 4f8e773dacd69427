// The language of the other-apps list's texts and entries: "en" or "es", chosen once per process,
// and the module's own string table for it.
#pragma once

#include <QString>
#include <QStringList>

namespace qw {

namespace KinfolioLanguage {

const QStringList& supportedLanguages();  // "en", "es"

// The module's language, computed once (thread-safe) from the user's preferred languages.
const QString& moduleLanguage();

// The choice itself, from the application's localizations, its preferred localizations, the
// user's preferred languages, and whether it runs as an application bundle.
QString resolveModuleLanguage(const QStringList& localizations,
                              const QStringList& preferredLocalizations,
                              const QStringList& preferredLanguages, bool isAppBundle);

// The language code of a locale identifier ("es-MX" -> "es"); the identifier itself when it
// names no language.
QString languageCodeOf(const QString& identifier);

// The module's text for an English key in that language; the key when there is no translation.
QString text(const char* key, const QString& language);

}  // namespace KinfolioLanguage

}  // namespace qw
