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

    // The module's language, "en" or "es": the one the application hands over at start ("en"
    // until then, and for a language the module has no table for).
    static QString language();
    static void setLanguage(const QString& language);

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
