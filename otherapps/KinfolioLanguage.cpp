#include "otherapps/KinfolioLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <mutex>

namespace qw {

namespace KinfolioLanguage {

const QStringList& supportedLanguages()
{
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("es")};
    return languages;
}

QString languageCodeOf(const QString& identifier)
{
    const QLocale locale(identifier);
    const QLocale::Language language = locale.language();
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return identifier;
    return QLocale::languageToCode(language);
}

QString resolveModuleLanguage(const QStringList& localizations,
                              const QStringList& preferredLocalizations,
                              const QStringList& preferredLanguages, bool isAppBundle)
{
    const QString english = QStringLiteral("en");
    const bool hasRealLocalization = std::any_of(
        localizations.begin(), localizations.end(),
        [](const QString& l) { return l != QLatin1String("Base"); });
    if (hasRealLocalization || isAppBundle) {
        if (preferredLocalizations.isEmpty())
            return english;
        const QString code = languageCodeOf(preferredLocalizations.front());
        return supportedLanguages().contains(code) ? code : english;
    }
    for (const QString& language : preferredLanguages) {
        const QString code = languageCodeOf(language);
        if (supportedLanguages().contains(code))
            return code;
    }
    return english;
}

const QString& moduleLanguage()
{
    // The application carries no list of localizations of its own here: the user's preferred
    // languages decide, as for a host without a bundle.
    static const QString language =
        resolveModuleLanguage({}, {}, QLocale::system().uiLanguages(), false);
    return language;
}

QString text(const char* key, const QString& language)
{
    if (language != QLatin1String("es"))
        return QString::fromUtf8(key);
    static std::once_flag once;
    static std::unique_ptr<QTranslator> spanish;
    std::call_once(once, [] {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral(":/otherapps/i18n/otherapps_es.qm")))
            spanish = std::move(translator);
    });
    if (!spanish)
        return QString::fromUtf8(key);
    const QString translated = spanish->translate("Kinfolio", key);
    return translated.isEmpty() ? QString::fromUtf8(key) : translated;
}

}  // namespace KinfolioLanguage

}  // namespace qw
