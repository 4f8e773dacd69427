#pragma once

#include "baseline/Trellisgate.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace qw {

class AppModel;

// The menu bar: File, Sheets and Help, with each item's shortcut, the model operation it runs
// and the rule that enables it, re-checked whenever the model changes.
class AppCommands : public QObject {
    Q_OBJECT
public:
    // `quit` runs for File > Quit (it asks before ending).
    AppCommands(AppModel* model, QMainWindow* window, std::function<void()> quit);

    QAction* openSet() const { return m_open; }
    QAction* closeSet() const { return m_closeSet; }
    QAction* closeWindow() const { return m_gate->closeAction(); }
    QAction* exportSheets() const { return m_export; }
    QAction* quit() const { return m_quit; }
    QAction* titleBlockRegion() const { return m_region; }
    QAction* readAgain() const { return m_readAgain; }
    QAction* nextToReview() const { return m_next; }
    QAction* markChecked() const { return m_markChecked; }
    QAction* includeSelected() const { return m_include; }
    QAction* leaveOutSelected() const { return m_leaveOut; }
    QAction* help() const { return m_gate->helpAction(); }
    QAction* about() const { return m_about; }
    QAction* settings() const { return m_settings; }
    QAction* moreApps() const { return m_moreApps; }
    QAction* checkForUpdates() const { return m_checkForUpdates; }

    // Re-applies every enabling rule to the model's current state.
    void refresh();

    // The product's page on the maker's site.
    static QUrl helpUrl();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the help page in the browser, or says that nothing opened it and gives its address.
    static void openHelp(QWidget* window);

    AppModel* m_model;
    std::unique_ptr<Trellisgate> m_gate;
    QAction* m_open;
    QAction* m_closeSet;
    QAction* m_export;
    QAction* m_quit;
    QAction* m_region;
    QAction* m_readAgain;
    QAction* m_next;
    QAction* m_markChecked;
    QAction* m_include;
    QAction* m_leaveOut;
    QAction* m_about;
    QAction* m_settings;
    QAction* m_moreApps;
    QAction* m_checkForUpdates;
};

}  // namespace qw
