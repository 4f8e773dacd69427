#include "app/shell/AppCommands.h"

#include "platform/desktop/AppDisplayName.h"
#include "app/model/AppModel.h"
#include "app/shell/KinfolioView.h"
#include "app/shell/SettingsView.h"
#include "app/shell/UpdateCommand.h"
#include "app/shell/WidgetDialogs.h"
#include "baseline/CloseWindowAction.h"
#include "baseline/MenuHelp.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>


namespace qw {

namespace {

QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& shortcut,
    std::function<void()> run)
{
    QAction* action = menu->addAction(title);
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] { run(); });
    return action;
}

}  // namespace

QUrl AppCommands::helpUrl()
{
    // The path on the maker's site is kept as the site has it.
    return QUrl(QStringLiteral("https://" QW_MAKER_HOST "/mac/quirewell"));
}

void AppCommands::openHelp(QWidget* window)
{
    const QUrl url = helpUrl();
    if (QDesktopServices::openUrl(url))
        return;
    // Without a browser nothing at all would happen: give the address to open by hand.
    WidgetDialogs::showNotOpened(window, QStringLiteral("openLinkFailed"),
        tr("Couldn’t Open the Link"),
        tr("No web browser opened it. The address is:\n%1").arg(url.toString()));
}

AppCommands::AppCommands(AppModel* model, QMainWindow* window, std::function<void()> quit)
    : QObject(window)
    , m_model(model)
{
    QMenuBar* bar = window->menuBar();

    QMenu* file = bar->addMenu(tr("&File"));
    m_open = addItem(file, tr("Open Plan Set…"), QKeySequence(Qt::CTRL | Qt::Key_O),
        [model] { model->chooseAndOpen(); });
    m_closeSet = addItem(file, tr("Close Set"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W),
        [model] { model->closeSet(); });
    QAction* saveItems = file->addSeparator();
    m_export = addItem(file, tr("Export Sheets…"), QKeySequence(Qt::CTRL | Qt::Key_E),
        [model] { model->exportAll(); });
    file->addSeparator();
    m_quit = addItem(file, tr("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), std::move(quit));
    m_quit->setMenuRole(QAction::QuitRole);
    // The item's key only fires while the main window holds the keyboard; see eventFilter.
    qApp->installEventFilter(this);

    // Linux has no application menu: Settings goes to Edit, the rest of it to Help.
    QMenu* edit = bar->addMenu(tr("&Edit"));
    m_settings = addItem(edit, tr("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
        [model] { SettingsView::showWindow(model); });
    m_settings->setMenuRole(QAction::PreferencesRole);

    QMenu* sheets = bar->addMenu(tr("&Sheets"));
    // Ctrl+Alt+T opens a terminal on many desktops.
    m_region = addItem(sheets, tr("Title Block Region…"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), [model] { model->adjustRegion(); });
    m_readAgain = addItem(sheets, tr("Read Sheets Again"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [model] { model->startReading(); });
    sheets->addSeparator();
    m_next = addItem(sheets, tr("Next Sheet to Review"), QKeySequence(Qt::CTRL | Qt::Key_J),
        [model] { model->nextToReview(); });
    m_markChecked = addItem(sheets, tr("Mark as Checked"), QKeySequence(Qt::CTRL | Qt::Key_K),
        [model] { model->markChecked(); });
    m_include = addItem(sheets, tr("Include Selected Sheets"), QKeySequence(),
        [model] { model->setIncludeSelected(true); });
    m_leaveOut = addItem(sheets, tr("Leave Out Selected Sheets"), QKeySequence(),
        [model] { model->setIncludeSelected(false); });

    // Linux has no application menu: About joins the Help menu.
    m_about = new QAction(tr("About %1").arg(appDisplayName()), this);
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, [model] { model->showAbout(); });

    m_moreApps = new QAction(tr("More Apps…"), this);
    connect(m_moreApps, &QAction::triggered, this, [] { KinfolioView::showWindow(); });
    m_checkForUpdates = new QAction(tr("Check for Updates…"), this);
    connect(m_checkForUpdates, &QAction::triggered, this,
        [] { UpdateCommand::shared().checkForUpdates(); });

    m_gate = std::make_unique<Trellisgate>(CloseWindowAction::guarded(),
        MenuHelp { appDisplayName(), QKeySequence(), [window] { openHelp(window); } },
        QList<QAction*> { m_about, m_moreApps, m_checkForUpdates });
    m_gate->install(bar, file, saveItems);

    for (auto signal : { &AppModel::sourceURLChanged, &AppModel::phaseChanged,
             &AppModel::regionChanged, &AppModel::recordsChanged, &AppModel::selectionChanged })
        connect(model, signal, this, &AppCommands::refresh);
    refresh();
}

bool AppCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The quit item's shortcut belongs to the main window's menu bar, so it can't fire while
    // another window holds the keyboard: a sheet or an alert over the main window (which also
    // blocks the main window), the settings window, an open menu. Ctrl+Q then reaches that
    // window's widgets as a plain key press, which still means quit.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (QKeySequence(key->keyCombination()) == m_quit->shortcut() && m_quit->isEnabled()) {
            key->accept();
            if (!key->isAutoRepeat())
                m_quit->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppCommands::refresh()
{
    const AppModel::Phase phase = m_model->phase();
    const bool hasSet = !m_model->sourceURL().isEmpty();
    const bool hasSelection = !m_model->selection().empty();
    m_closeSet->setEnabled(hasSet);
    m_export->setEnabled(phase == AppModel::Phase::review && m_model->exportableCount() > 0);
    m_region->setEnabled(hasSet && phase != AppModel::Phase::reading);
    m_readAgain->setEnabled(m_model->canUseRegion());
    m_next->setEnabled(m_model->reviewCount() > 0);
    m_markChecked->setEnabled(hasSelection);
    m_include->setEnabled(hasSelection);
    m_leaveOut->setEnabled(hasSelection);
}

}  // namespace qw
