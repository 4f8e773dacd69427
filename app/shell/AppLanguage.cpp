#include "app/shell/AppLanguage.h"

#include "baseline/Trellisgate.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qw::AppLanguage {

QStringList localizations()
{
    return { QStringLiteral("en"), QStringLiteral("es") };
}

QString resolve(const QStringList& preferredLanguages)
{
    return Trellisgate::resolveLanguage(localizations(), preferredLanguages);
}

QList<QTranslator*> install(QCoreApplication& app, const QString& language)
{
    app.setProperty("localizations", localizations());
    QList<QTranslator*> loaded;
    const QString tables[][2] = {
        { QStringLiteral("quirewell_%1").arg(language), QStringLiteral(":/i18n") },
        { QStringLiteral("model_%1").arg(language), QStringLiteral(":/app/i18n") },
        { QStringLiteral("review_%1").arg(language), QStringLiteral(":/i18n") },
        { QStringLiteral("periphery_%1").arg(language), QStringLiteral(":/i18n") },
        // Qt's own texts in its standard dialogs (the file panel's buttons and columns).
        { QStringLiteral("qtbase_%1").arg(language),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) },
    };
    for (const auto& [name, folder] : tables) {
        auto* translator = new QTranslator(&app);
        if (translator->load(name, folder)) {
            QCoreApplication::installTranslator(translator);
            loaded << translator;
        } else {
            delete translator;
        }
    }
    return loaded;
}

}  // namespace qw::AppLanguage
