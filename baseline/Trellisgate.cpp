#include "baseline/Trellisgate.h"

#include <QAction>
#include <QCoreApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>

#include <mutex>

namespace qw {

namespace {

QString languageCode(const QString& identifier)
{
    // "es-MX", "es_ES.UTF-8" and "es" all name Spanish; an identifier Qt can't read stays whole.
    const QLocale locale(identifier);
    if (locale.language() == QLocale::C)
        return identifier.section(QLatin1Char('.'), 0, 0);
    return QLocale::languageToCode(locale.language());
}

bool isModuleLanguage(const QString& code)
{
    return code == QLatin1String("en") || code == QLatin1String("es");
}

// The module's own table, separate from the application's translators.
const QTranslator* moduleTable()
{
    static QTranslator* table = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString lang = Trellisgate::language();
        auto* translator = new QTranslator;  // kept for the whole process
        if (!translator->load(QStringLiteral(":/baseline/i18n/baseline_%1.qm").arg(lang)))
            qWarning("baseline: no text table for %s", qPrintable(lang));
        table = translator;
    });
    return table;
}

QString moduleText(const char* english)
{
    const QString text = moduleTable()->translate("Trellisgate", english);
    return text.isEmpty() ? QString::fromUtf8(english) : text;
}

}  // namespace

Trellisgate::Trellisgate(CloseWindowAction close, std::optional<MenuHelp> help,
    QList<QAction*> helpItems)
    : m_close(std::move(close))
    , m_help(std::move(help))
    , m_helpItems(std::move(helpItems))
{
}

void Trellisgate::install(QMenuBar* bar, QMenu* fileMenu, QAction* before)
{
    if (fileMenu) {
        m_closeAction = new QAction(closeWindowTitle(), fileMenu);
        m_closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        QObject::connect(m_closeAction, &QAction::triggered, m_closeAction,
            [run = m_close.run] {
                if (run)
                    run();
            });
        fileMenu->insertAction(before, m_closeAction);
    }
    if (!m_help || !bar)
        return;
    m_helpMenu = bar->addMenu(moduleText(QT_TRANSLATE_NOOP("Trellisgate", "&Help")));
    m_helpAction = m_helpMenu->addAction(helpTitle(m_help->appName));
    if (!m_help->shortcut.isEmpty())
        m_helpAction->setShortcut(m_help->shortcut);
    QObject::connect(m_helpAction, &QAction::triggered, m_helpAction,
        [action = m_help->action] {
            if (action)
                action();
        });
    for (QAction* item : std::as_const(m_helpItems))
        m_helpMenu->addAction(item);
}

QString Trellisgate::resolveLanguage(const QStringList& appLocalizations,
    const QStringList& preferredLanguages)
{
    QStringList declared;
    for (const QString& localization : appLocalizations) {
        if (localization != QLatin1String("Base"))
            declared << languageCode(localization);
    }
    if (!declared.isEmpty()) {
        for (const QString& preferred : preferredLanguages) {
            const QString code = languageCode(preferred);
            if (declared.contains(code))
                return isModuleLanguage(code) ? code : QStringLiteral("en");
        }
        return QStringLiteral("en");
    }
    for (const QString& preferred : preferredLanguages) {
        const QString code = languageCode(preferred);
        if (isModuleLanguage(code))
            return code;
    }
    return QStringLiteral("en");
}

QString Trellisgate::language()
{
    static const QString lang = [] {
        QStringList localizations;
        if (QCoreApplication* app = QCoreApplication::instance())
            localizations = app->property("localizations").toStringList();
        return resolveLanguage(localizations, QLocale::system().uiLanguages());
    }();
    return lang;
}

QString Trellisgate::closeWindowTitle()
{
    return moduleText(QT_TRANSLATE_NOOP("Trellisgate", "Close Window"));
}

QString Trellisgate::helpTitle(const QString& appName)
{
    return moduleText(QT_TRANSLATE_NOOP("Trellisgate", "%1 Help")).arg(appName);
}

}  // namespace qw
