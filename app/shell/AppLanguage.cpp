/*
 * Picks the interface language and installs its texts. The code that resolve returns is meant for
 * install, which passes it to the modules with their own texts and then loads the translation
 * tables. Texts already fetched with tr() don't change, so this belongs before the first widgets.
 */
#include "app/shell/AppLanguage.h"

#include "app/i18n/AppCatalogue.h"
#include "baseline/Trellisgate.h"
#include "otherapps/KinfolioLanguage.h"
#include "platform/text/LanguageCode.h"
#include "updatebanner/UpdateBanner.h"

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
    const QStringList available = localizations();
    // The user's order decides: French, Spanish, English gives "es".
    for (const QString& preferred : preferredLanguages) {
        const QString code = languageCode(preferred);
        if (available.contains(code))
            return code;
    }
    // The fallback is the first entry of localizations(), so "en" has to stay in front.
    return available.front();
}

QList<QTranslator*> install(QCoreApplication& app, const QString& language)
{
    Trellisgate::setLanguage(language);
    KinfolioLanguage::setModuleLanguage(language);
    UpdateBanner::setModuleLanguage(language);

    QList<QTranslator*> loaded;
    const QString tables[][2] = {
        { AppCatalogue::path(language), QString() },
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
            // A table that doesn't load is dropped, and its texts stay in the source language.
            delete translator;
        }
    }
    return loaded;
}

}  // namespace qw::AppLanguage
