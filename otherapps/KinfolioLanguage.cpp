/*
 * Keeps the process-wide language behind a mutex and looks texts up in a Spanish table loaded on
 * first need. The setter stores supported codes only, and text() takes its language as an
 * argument, so it does not touch the shared setting. English keys double as the English texts.
 */
#include "otherapps/KinfolioLanguage.h"

#include "platform/text/LanguageCode.h"

#include <QTranslator>

#include <memory>
#include <mutex>

namespace qw {

namespace KinfolioLanguage {

const QStringList& supportedLanguages()
{
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("es")};
    return languages;
}

namespace {

std::mutex languageMutex;
QString& currentLanguage()
{
    static QString language = QStringLiteral("en");
    return language;
}

}  // namespace

QString moduleLanguage()
{
    const std::lock_guard lock(languageMutex);
    // Copied into the return value while the lock is still held.
    return currentLanguage();
}

void setModuleLanguage(const QString& language)
{
    const QString code = qw::languageCode(language);
    const std::lock_guard lock(languageMutex);
    currentLanguage() = supportedLanguages().contains(code) ? code : QStringLiteral("en");
}

QString text(const char* key, const QString& language)
{
    if (language != QLatin1String("es"))
        return QString::fromUtf8(key);
    static std::once_flag once;
    static std::unique_ptr<QTranslator> spanish;
    // Threads may race to the first Spanish lookup; one loads and the others wait. A failed load
    // leaves spanish null, and later calls return the key without another try.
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
