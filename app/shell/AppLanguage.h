#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace qw {

// The application's languages and its text tables.
namespace AppLanguage {

// The languages the application is written in.
QStringList localizations();
// "en" or "es": the first of the user's languages the application has, else "en".
QString resolve(const QStringList& preferredLanguages);
// Installs the application's tables (and Qt's own, where present) for `language` and declares
// the application's localizations, which the window baseline follows. Returns the tables
// installed; the application owns them.
QList<QTranslator*> install(QCoreApplication& app, const QString& language);

}  // namespace AppLanguage

}  // namespace qw
