#pragma once

#include "baseline/CloseWindowAction.h"
#include "baseline/MenuHelp.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QMenuBar;

namespace qw {

// The window and menu baseline's commands: "Close Window" (Ctrl+W) in the File menu and, when a
// MenuHelp is given, a Help menu whose first item is "<app> Help" followed by helpItems. The
// module's two texts come from its own English and Spanish tables. Main thread only.
class Trellisgate {
public:
    Trellisgate(CloseWindowAction close, std::optional<MenuHelp> help,
        QList<QAction*> helpItems = {});

    // Adds the commands: "Close Window" into fileMenu before `before` (at the end when null), and
    // the Help menu at the end of bar. The menus own what is added.
    void install(QMenuBar* bar, QMenu* fileMenu, QAction* before);

    QAction* closeAction() const { return m_closeAction; }
    QMenu* helpMenu() const { return m_helpMenu; }
    QAction* helpAction() const { return m_helpAction; }

    // The module's language, "en" or "es", worked out once per process from the application's
    // localizations (the "localizations" property of the application object, if set) and the
    // user's languages.
    static QString language();
    // The rule behind language(): an application with localizations of its own picks the first
    // of the user's languages it has and the module follows it when that is "en" or "es";
    // otherwise the module takes the first of the user's languages that is "en" or "es". "en"
    // when nothing fits.
    static QString resolveLanguage(const QStringList& appLocalizations,
        const QStringList& preferredLanguages);

    static QString closeWindowTitle();
    static QString helpTitle(const QString& appName);

private:
    CloseWindowAction m_close;
    std::optional<MenuHelp> m_help;
    QList<QAction*> m_helpItems;
    QPointer<QAction> m_closeAction;
    QPointer<QMenu> m_helpMenu;
    QPointer<QAction> m_helpAction;
};

}  // namespace qw
