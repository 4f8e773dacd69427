#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace qw {

// The application's language, decided once at start, and its text tables.
namespace AppLanguage {

// The languages the application is written in.
QStringList localizations();
// "en" or "es": the first of the user's languages the application has, else "en".
QString resolve(const QStringList& preferredLanguages);
// Installs the application's catalogue (and Qt's own, where present) for `language` and hands
// the language to the modules that carry their own texts (other apps, update bar, window
// baseline). Returns the tables installed; the application owns them.
QList<QTranslator*> install(QCoreApplication& app, const QString& language);

}  // namespace AppLanguage

}  // namespace qw
