/*
 * Builds the menu commands and looks up their texts in a translation table kept apart from the
 * application's translators. The language is one process-wide value, and the table follows it
 * lazily at the next lookup. Titles are fixed when install runs, so setLanguage has to come first;
 * a later change does not retitle existing actions.
 */
#include "baseline/Trellisgate.h"

#include "platform/text/LanguageCode.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>

#include <memory>

namespace qw {

namespace {

QString& currentLanguage()
{
    static QString language = QStringLiteral("en");
    return language;
}

// The module's own table, separate from the application's translators; loaded again when the
// language changes.
const QTranslator* moduleTable()
{
    static std::unique_ptr<QTranslator> table;
    static QString loadedFor;
    const QString lang = Trellisgate::language();
    if (!table || loadedFor != lang) {
        table = std::make_unique<QTranslator>();
        if (!table->load(QStringLiteral(":/baseline/i18n/baseline_%1.qm").arg(lang)))
            qWarning("baseline: no text table for %s", qPrintable(lang));
        // Recorded even when loading failed, so a missing table warns once per language change,
        // not at every lookup.
        loadedFor = lang;
    }
    return table.get();
}

QString moduleText(const char* english)
{
    const QString text = moduleTable()->translate("Trellisgate", english);
    // QTranslator returns an empty text for an unknown entry or an unloaded table; the English
    // source then stands in.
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
    // Without help or a menu bar, helpItems are not added either.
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

QString Trellisgate::language()
{
    return currentLanguage();
}

void Trellisgate::setLanguage(const QString& language)
{
    const QString code = languageCode(language);
    // Anything but "es" falls back: a code of "fr" gives "en".
    currentLanguage() = code == QLatin1String("es") ? code : QStringLiteral("en");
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
