// Starts the application as main() does, in the language given, opens the named updater window
// through the application's own updater (or the update bar), then presses Ctrl+Q in the main
// window, or in the modal question or popup that holds the keyboard. Prints "shown <window>"
// once the window is up; the exit status is the application's.
//
//   qw_updater_quit_program <window> <en|es>
#include "app/shell/AppCommands.h"
#include "app/shell/AppLanguage.h"
#include "app/shell/QuirewellApp.h"
#include "app/shell/UpdateCommand.h"
#include "platform/updater/UpdaterWindows.h"
#include "updatebanner/UpdateBanner.h"
#include "updatebanner/UpdateBannerController.h"
#include "updatebanner/UpdateBannerHost.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace qw;

namespace {

UpdateItem foundItem()
{
    UpdateItem item;
    item.version = item.displayVersion = QStringLiteral("9.0");
    item.notes = QStringLiteral("<p>Faster reading</p>");
    item.downloadURL = QUrl(QStringLiteral("https://maker.example/get"));
    return item;
}

// Opens `name`; false for a name it doesn't know.
bool open(const QString& name, QuirewellApp& quirewell)
{
    StandardUpdateDriver& driver = UpdateCommand::shared().controller().driver();
    if (name == QLatin1String("permission")) {
        driver.showUpdatePermissionRequest([](bool) {});
    } else if (name == QLatin1String("checking")) {
        driver.showUserInitiatedUpdateCheck([] {});
    } else if (name == QLatin1String("found")) {
        driver.showUpdateFound(foundItem(), {}, [](UpdateChoice) {});
        // With its details showing.
        auto* box = qobject_cast<QMessageBox*>(driver.window());
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                button->click();
        }
    } else if (name == QLatin1String("upToDate")) {
        driver.showUpdateNotFound(QStringLiteral("Version 1.0 is the newest version available."), [] {});
    } else if (name == QLatin1String("error")) {
        driver.showUpdaterError(QStringLiteral("The update feed couldn’t be reached."), [] {});
    } else if (name == QLatin1String("downloading")) {
        driver.showDownloadInitiated([] {});
    } else if (name == QLatin1String("readyToInstall")) {
        driver.showReadyToInstallAndRelaunch([](UpdateChoice) {});
    } else if (name == QLatin1String("installed")) {
        driver.showUpdateInstalledAndRelaunched(true, [] {});
    } else if (name == QLatin1String("probe")) {
        // The command's own probe, still running at quit (its busy cursor showing).
        UpdateCommand::shared().checkForUpdates();
        return UpdateCommand::shared().checking();
    } else if (name == QLatin1String("bar")) {
        // The update bar in the main window, its notes open.
        UpdateBanner::shared().preview(QStringLiteral("9.0"), QStringLiteral("Faster reading"));
        UpdateBannerView* view = UpdateBanner::shared().host().view();
        if (!view || view->window() != quirewell.window())
            return false;
        view->showWhatsNew();
        return view->notesPopover() != nullptr;
    } else if (name == QLatin1String("barController")) {
        // An update-bar controller the application object owns, its standard window open.
        auto* controller = new UpdateBannerController(false, UpdateBanner::shared(),
            Updater::defaultConfig(), QCoreApplication::instance());
        controller->standardDriver().showUpdaterError(QStringLiteral("bad"), [] {});
    } else {
        return false;
    }
    return true;
}

bool updaterWindowShows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && UpdaterWindows::isUpdaterWindow(window))
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString name = QString::fromLocal8Bit(argv[1]);
    QCoreApplication::setOrganizationName(QStringLiteral("QuirewellTests"));
    QCoreApplication::setApplicationName(QStringLiteral("QuirewellQuitTest"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    AppLanguage::install(app, QString::fromLocal8Bit(argv[2]));

    QuirewellApp quirewell(false);
    quirewell.launch();
    QTimer::singleShot(0, &quirewell, [&] {
        if (!open(name, quirewell)) {
            std::fprintf(stderr, "could not open %s\n", argv[1]);
            QCoreApplication::exit(3);
            return;
        }
        QApplication::processEvents();
        const bool windowless = name == QLatin1String("probe") || name == QLatin1String("bar");
        if (!windowless && !updaterWindowShows()) {
            std::fprintf(stderr, "no updater window shows for %s\n", argv[1]);
            QCoreApplication::exit(3);
            return;
        }
        std::printf("shown %s\n", argv[1]);
        std::fflush(stdout);
        // Ctrl+Q as the user presses it: in the main window, or in what keeps the keyboard from
        // it (the updater's application-modal questions, the bar's notes popup).
        QWidget* holder = QApplication::activePopupWidget();
        if (!holder)
            holder = QApplication::activeModalWidget();
        if (!holder) {
            holder = quirewell.window();
            holder->activateWindow();
        }
        if (!QTest::qWaitForWindowActive(holder)) {
            std::fprintf(stderr, "the window that takes the key didn't become active\n");
            QCoreApplication::exit(3);
            return;
        }
        QTest::keyClick(holder->focusWidget() ? holder->focusWidget() : holder, Qt::Key_Q,
            Qt::ControlModifier);
    });
    return app.exec();
}
