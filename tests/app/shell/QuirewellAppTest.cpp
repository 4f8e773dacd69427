#include "app/shell/QuirewellApp.h"

#include "app/model/AppModel.h"
#include "app/screens/ExportSheets.h"
#include "app/screens/RegionSidebar.h"
#include "app/screens/RootView.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/KinfolioView.h"
#include "app/shell/SettingsView.h"
#include "app/shell/WidgetDialogs.h"
#include "platform/tesseract/Recognizer.h"
#include "ShellTestSupport.h"
#include "tests/support/gui/NoDesktopPrograms.h"

#include <QAction>
#include <QDirIterator>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QMessageBox>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QTest>
#include <QWindow>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace qw {
namespace {

using qwtest::NoDesktopPrograms;
namespace fs = std::filesystem;

const TitleBlockRegion kKegonsaBox(NormRect(0.845, 0.033, 0.125, 0.918), 3024, 2160);

class QuirewellAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        app = std::make_unique<QuirewellApp>(true);
        app->launch();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
        window = app->window();
    }
    void TearDown() override { app.reset(); }

    AppModel& model() { return *app->model(); }

    // A read set of two pages, left in the review phase with nothing edited.
    void giveRecords(bool include = true)
    {
        SheetRecord first(0, QStringLiteral("A-101"), QStringLiteral("FLOOR PLAN"), 0.9,
            ReadSource::textLayer);
        SheetRecord second(1, QStringLiteral("A-102"), QStringLiteral("ROOF PLAN"), 0.9,
            ReadSource::textLayer);
        first.include = second.include = include;
        model().setRecords({ first, second });
        model().setPhase(AppModel::Phase::review);
    }

    void pressCloseButton()
    {
        window->windowHandle()->close();
        QApplication::processEvents();
    }

    std::unique_ptr<QuirewellApp> app;
    QPointer<QMainWindow> window;
};

TEST_F(QuirewellAppTest, MainWindowHasItsSizesAndTheDisplayNameAsTitle)
{
    EXPECT_EQ(window->minimumSize(), QSize(1080, 680));
    EXPECT_EQ(window->size(), QSize(1400, 880));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quirewell"));
    EXPECT_EQ(window->centralWidget(), app->rootView());
}

TEST_F(QuirewellAppTest, CloseGuardLetsTheWindowGoWithoutEdits)
{
    test::AlertAnswerer answerer(QStringLiteral("Cancel"));
    giveRecords();
    pressCloseButton();
    QTest::qWait(100);
    EXPECT_EQ(answerer.answered(), 0);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

TEST_F(QuirewellAppTest, CloseGuardAsksWithEditsAndKeepsTheWindowOnCancel)
{
    giveRecords();
    model().setNumber(0, QStringLiteral("A-100"));
    ASSERT_TRUE(model().edits().unexported);
    {
        test::AlertAnswerer answerer(QStringLiteral("Cancel"));
        pressCloseButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.answered() == 1; }, 5000));
        EXPECT_EQ(answerer.lastText(),
            QStringLiteral("Close the window with sheet edits not exported?"));
        QApplication::processEvents();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(model().records().at(0).number, QStringLiteral("A-100"));
    }
    {
        // Agreeing closes; the quit that follows does not ask again.
        test::AlertAnswerer answerer(QStringLiteral("Close and Quit"));
        app->commands()->closeWindow()->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.answered() == 1; }, 5000));
        QTest::qWait(50);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_TRUE(app->delegate()->quitRequested());
        QTest::qWait(100);
        EXPECT_EQ(answerer.answered(), 1);
    }
}

TEST_F(QuirewellAppTest, ClosingOrQuittingDuringAnExportAsks)
{
    giveRecords();
    model().setExporting(true);
    {
        test::AlertAnswerer answerer(QStringLiteral("Cancel"));
        EXPECT_FALSE(app->delegate()->quitRequested());
        EXPECT_EQ(answerer.answered(), 1);
        EXPECT_EQ(answerer.lastText(), QStringLiteral("Quit while the sheets are being exported?"));
    }
    {
        test::AlertAnswerer answerer(QStringLiteral("Stop and Close"));
        pressCloseButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.answered() == 1; }, 5000));
        EXPECT_EQ(answerer.lastText(),
            QStringLiteral("Close the window while the sheets are being exported?"));
        QTest::qWait(50);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    }
}

// The window manager's close (the title bar's button, Alt+F4) arrives as a window system event,
// not as QWindow::close. Qt drops it for a window that a modal sheet blocks, and Alt+F4 lands on
// the progress sheet itself, which holds the focus: either way the close asks.
TEST_F(QuirewellAppTest, TheWindowManagersCloseDuringAnExportAsks)
{
    model().setUseOCR(false);
    model().open(QUrl::fromLocalFile(test::planSet(QStringLiteral("kegonsa-15-rot.pdf"))),
        kKegonsaBox, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model().phase() == AppModel::Phase::review; }, 120000));
    const int sheets = static_cast<int>(model().records().size());
    ExportProgressSheet* sheet = nullptr;
    const auto exportUnderSheet = [&](const QTemporaryDir& out) {
        model().exportTo(QUrl::fromLocalFile(out.path()));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            sheet = window->findChild<ExportProgressSheet*>();
            return sheet && sheet->isVisible() && QApplication::activeModalWidget() == sheet;
        }, 5000));
    };
    const QString question = QStringLiteral("Close the window while the sheets are being exported?");
    const struct {
        const char* name;
        bool onSheet;  // closed the sheet rather than the window itself
    } kept[] = { { "the window's close, declined", false }, { "the sheet's close, declined", true } };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        test::AlertAnswerer answerer(QStringLiteral("Cancel"));
        exportUnderSheet(out);
        QWindowSystemInterface::handleCloseEvent(
            c.onSheet ? sheet->windowHandle() : window->windowHandle());
        QWindowSystemInterface::flushWindowSystemEvents();  // delivered while the sheet is up
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.answered() == 1; }, 5000));
        EXPECT_EQ(answerer.lastText(), question);
        // Declined: the export runs to its end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model().exporting(); }, 120000));
        ASSERT_TRUE(model().exportSummary());
        EXPECT_EQ(model().exportSummary()->files, sheets);
        EXPECT_TRUE(model().exportSummary()->index);
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        model().setExportSummary(std::nullopt);
    }

    QTemporaryDir out;
    test::AlertAnswerer answerer(QStringLiteral("Stop and Close"));
    exportUnderSheet(out);
    QWindowSystemInterface::handleCloseEvent(window->windowHandle());
    QWindowSystemInterface::flushWindowSystemEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.answered() == 1; }, 5000));
    EXPECT_EQ(answerer.lastText(), question);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().exporting(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return qwtest::childProcesses("quirewell-copier").empty(); }, 10000));
    // Unless the export ended before the answer, it stopped: what it kept is whole and checked,
    // in the folder marked unfinished.
    const bool finished = model().exportSummary().has_value();
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out.path().toStdString())) {
        if (e.is_directory()) {
            EXPECT_EQ(finished, e.path().filename().string().find("unfinished") == std::string::npos)
                << e.path();
            continue;
        }
        EXPECT_NE(e.path().extension(), ".part") << e.path();
        if (e.path().extension() != ".pdf")
            continue;
        ++files;
        const qwtest::RunResult check = qwtest::run("qpdf", { "--check", e.path().string() });
        EXPECT_EQ(check.exitCode, 0) << e.path() << check.out << check.err;
    }
    EXPECT_EQ(finished, files == sheets + 1) << files;  // the sheets and the printable index
}

// "Show in Folder" and Help on a desktop where nothing opens a folder or a link: an alert says
// so and gives the place as plain text.
TEST_F(QuirewellAppTest, WhatNothingOpensIsSaidWithWhereItIs)
{
    const NoDesktopPrograms none;
    const QString folder = QStringLiteral("/tmp/out/Tower <b>A</b> - Sheets");
    const struct {
        const char* name;
        std::function<void()> press;
        const char* alert;
        QString title;
        QString text;
    } cases[] = {
        { "Show in Folder",
            [&] {
                model().setExportSummary(
                    ExportSummary { QUuid::createUuid(), QUrl::fromLocalFile(folder), 3, true });
                QPushButton* show = nullptr;
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return (show = window->findChild<QPushButton*>("showInFolder")) != nullptr;
                    },
                    5000));
                show->click();
            },
            "showFolderFailed", QStringLiteral("Couldn’t Show the Folder"),
            QStringLiteral("No file manager opened the folder. The sheets are in:\n") + folder },
        { "Help", [&] { app->commands()->help()->trigger(); }, "openLinkFailed",
            QStringLiteral("Couldn’t Open the Link"),
            QStringLiteral("No web browser opened it. The address is:\n")
                + AppCommands::helpUrl().toString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        QMessageBox* alert = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (alert = window->findChild<QMessageBox*>(c.alert)) != nullptr; }, 5000));
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->textFormat(), Qt::PlainText);
        EXPECT_EQ(alert->text(), c.text);
        EXPECT_EQ(alert->windowTitle(), c.title);
        alert->close();
        QTest::qWait(50);
        model().setExportSummary(std::nullopt);
    }
}

// Ctrl+R and the box step's read button: with corrections not exported, each asks first;
// "Cancel" keeps the records and their corrections, "Read Again" reads the set anew.
TEST_F(QuirewellAppTest, ANewReadAsksBeforeTheCorrectionsAreLost)
{
    model().setUseOCR(false);
    model().open(QUrl::fromLocalFile(test::planSet(QStringLiteral("qed-6.pdf"))),
        TitleBlockRegion(NormRect(0.022, 0.885, 0.957, 0.09), 2448, 1584), true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model().phase() == AppModel::Phase::review; }, 120000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const std::vector<SheetRecord> read = model().records();
    const std::function<void()> readAgainKey = [&] {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // From whatever holds the focus inside the window.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        QTest::keySequence(focus, QKeySequence(Qt::CTRL | Qt::Key_R));
    };
    const std::function<void()> readButton = [&] {
        app->commands()->titleBlockRegion()->trigger();
        ASSERT_EQ(model().phase(), AppModel::Phase::region);
        auto* sidebar = app->rootView()->findChild<RegionSidebar*>();
        ASSERT_NE(sidebar, nullptr);
        QTest::keyClick(sidebar->readButton(), Qt::Key_Space);
    };
    const struct {
        const char* name;
        const std::function<void()>& press;
        AppModel::Phase declined;
    } entries[] = {
        { "Ctrl+R", readAgainKey, AppModel::Phase::review },
        { "Read N Pages", readButton, AppModel::Phase::region },
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        model().setNumber(0, QStringLiteral("X-900"));
        const std::vector<SheetRecord> corrected = model().records();
        {
            test::AlertAnswerer answerer(QStringLiteral("Cancel"));
            entry.press();
            ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.answered() == 1; }, 5000));
            EXPECT_EQ(answerer.lastText(),
                QStringLiteral("Read the sheets again with sheet edits not exported?"));
            QTest::qWait(200);
            EXPECT_EQ(model().phase(), entry.declined);
            EXPECT_EQ(model().records(), corrected);
            EXPECT_TRUE(model().edits().unexported);
        }
        if (model().phase() == AppModel::Phase::region)
            model().leaveRegion();
        {
            test::AlertAnswerer answerer(QStringLiteral("Read Again"));
            entry.press();
            ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.answered() == 1; }, 5000));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return model().phase() == AppModel::Phase::review; }, 120000));
            EXPECT_EQ(model().records(), read);
            EXPECT_FALSE(model().edits().unexported);
            EXPECT_FALSE(model().edits().needsConfirmation(EditGuard::Action::quit));
        }
    }
}

TEST_F(QuirewellAppTest, QuitAsksWithEditsAndCancelKeepsEverything)
{
    giveRecords();
    model().setTitle(1, QStringLiteral("ROOF FRAMING PLAN"));
    test::AlertAnswerer answerer(QStringLiteral("Cancel"));
    EXPECT_FALSE(app->delegate()->quitRequested());
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_EQ(answerer.lastText(), QStringLiteral("Quit with sheet edits not exported?"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(model().records().at(1).title, QStringLiteral("ROOF FRAMING PLAN"));
    EXPECT_TRUE(model().edits().unexported);
}

TEST_F(QuirewellAppTest, MenuItemsFollowTheModel)
{
    AppCommands* commands = app->commands();
    // No set open.
    EXPECT_TRUE(commands->openSet()->isEnabled());
    EXPECT_FALSE(commands->closeSet()->isEnabled());
    EXPECT_FALSE(commands->titleBlockRegion()->isEnabled());
    EXPECT_FALSE(commands->readAgain()->isEnabled());
    EXPECT_FALSE(commands->exportSheets()->isEnabled());
    EXPECT_FALSE(commands->markChecked()->isEnabled());
    EXPECT_FALSE(commands->includeSelected()->isEnabled());
    EXPECT_FALSE(commands->leaveOutSelected()->isEnabled());
    EXPECT_FALSE(commands->nextToReview()->isEnabled());
    EXPECT_TRUE(commands->closeWindow()->isEnabled());
    EXPECT_TRUE(commands->help()->isEnabled());
    EXPECT_TRUE(commands->about()->isEnabled());

    const QString set = test::planSet(QStringLiteral("qed-6.pdf"));
    model().open(QUrl::fromLocalFile(set));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().phase() == AppModel::Phase::region; },
        60000));
    EXPECT_TRUE(commands->closeSet()->isEnabled());
    EXPECT_TRUE(commands->titleBlockRegion()->isEnabled());
    EXPECT_TRUE(commands->readAgain()->isEnabled());
    EXPECT_FALSE(commands->exportSheets()->isEnabled()) << "only in the review";

    model().setPhase(AppModel::Phase::reading);
    EXPECT_FALSE(commands->titleBlockRegion()->isEnabled());
    EXPECT_FALSE(commands->readAgain()->isEnabled());

    giveRecords(false);  // every sheet left out
    EXPECT_FALSE(commands->exportSheets()->isEnabled());
    giveRecords(true);
    EXPECT_TRUE(commands->exportSheets()->isEnabled());
    model().setSelection({ 1 });
    EXPECT_TRUE(commands->markChecked()->isEnabled());
    EXPECT_TRUE(commands->includeSelected()->isEnabled());
    EXPECT_TRUE(commands->leaveOutSelected()->isEnabled());

    // An item runs its model operation.
    commands->leaveOutSelected()->trigger();
    EXPECT_FALSE(model().records().at(1).include);
    test::AlertAnswerer answerer(QStringLiteral("Close Set"));  // leaving out is an edit
    commands->closeSet()->trigger();
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_EQ(model().phase(), AppModel::Phase::empty);
    EXPECT_FALSE(commands->closeSet()->isEnabled());
}

TEST_F(QuirewellAppTest, ShortcutsAndHelpPage)
{
    AppCommands* commands = app->commands();
    EXPECT_EQ(commands->openSet()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(commands->closeSet()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    EXPECT_EQ(commands->closeWindow()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(commands->exportSheets()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(commands->quit()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(commands->readAgain()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(commands->nextToReview()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
    EXPECT_EQ(commands->markChecked()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_NE(commands->titleBlockRegion()->shortcut(),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    EXPECT_TRUE(commands->help()->shortcut().isEmpty());
    EXPECT_EQ(commands->help()->text(), QStringLiteral("Quirewell Help"));
    EXPECT_EQ(AppCommands::helpUrl().scheme(), QStringLiteral("https"));
    EXPECT_EQ(AppCommands::helpUrl().path(), QStringLiteral("/mac/quirewell"));
}

TEST_F(QuirewellAppTest, OpenRequestsGoToTheModel)
{
    app->delegate()->openUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/plan.docx")) });
    EXPECT_EQ(model().errorMessage(),
        std::optional<QString>(QStringLiteral("That isn’t a PDF. Drop a plan set saved as a PDF.")));
    model().setErrorMessage(std::nullopt);
    app->delegate()->openUrls(
        { QUrl::fromLocalFile(test::planSet(QStringLiteral("qed-6.pdf"))) });
    EXPECT_EQ(model().setName(), QStringLiteral("qed-6"));
    EXPECT_EQ(model().phase(), AppModel::Phase::opening);
}

// The children of this process running `program`, those that ended unreaped too.
std::vector<int> children(const std::string& program)
{
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        std::string line, name;
        int parent = -1;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0)
                name = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.rfind("PPid:", 0) == 0)
                parent = std::atoi(line.c_str() + 5);
        }
        if (parent == int(::getpid()) && name == program.substr(0, 15))
            found.push_back(std::stoi(entry.path().filename().string()));
    }
    return found;
}

// Quitting ends and reaps the workers kept idle for the next request: none is left to the system.
TEST(QuirewellAppQuitting, EndsAndReapsTheKeptWorkers)
{
    auto app = std::make_unique<QuirewellApp>(false);
    // A recognition worker that answered is kept for the next request.
    recognizer::languageDataLoadable(recognizer::dataFolder().value_or(QString()), std::nullopt);
    const std::vector<int> kept = children("quirewell-recognizer");
    ASSERT_FALSE(kept.empty());
    app.reset();
    for (const int pid : kept)
        EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << pid;  // neither running nor a zombie
    EXPECT_TRUE(children("quirewell-recognizer").empty());
}

// Ctrl+Q as the user presses it: to whatever holds the keyboard now.
void pressCtrlQ()
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target) {
        ADD_FAILURE() << "nothing holds the keyboard";
        return;
    }
    QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
}

// Runs the application's event loop as main() does, `start` first. Returns the loop's exit code,
// or -1 when the loop was still running after `patience` ms (a hang, not a timing bound).
int runLoop(std::function<void()> start, int patience = 60000)
{
    QTimer::singleShot(0, qApp, std::move(start));
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(patience);
    return QApplication::exec();
}

// While the export's progress sheet holds the keyboard, Ctrl+Q asks the quit question. Declining
// lets the export run to its end; agreeing stops it and ends the event loop, and once the
// application is gone a whole unfinished folder is left and no worker.
TEST_F(QuirewellAppTest, CtrlQDuringAnExportAsksAndAgreeingStopsItAndQuits)
{
    model().setUseOCR(false);
    model().open(QUrl::fromLocalFile(test::planSet(QStringLiteral("kegonsa-15-rot.pdf"))),
        TitleBlockRegion(NormRect(0.845, 0.033, 0.125, 0.918), 3024, 2160), true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model().phase() == AppModel::Phase::review; }, 120000));
    QTemporaryDir out;
    const QDir folder(out.path());
    const auto startExport = [&] {
        model().exportTo(QUrl::fromLocalFile(out.path()));
        QWidget* sheet = QApplication::activeModalWidget();
        return model().exporting() && sheet
            && sheet->objectName() == QLatin1String("exportProgressSheet")
            && QTest::qWaitForWindowActive(sheet);
    };

    {
        ASSERT_TRUE(startExport());
        test::AlertAnswerer answerer(QStringLiteral("Cancel"));
        pressCtrlQ();
        ASSERT_EQ(answerer.answered(), 1);
        EXPECT_EQ(answerer.lastText(), QStringLiteral("Quit while the sheets are being exported?"));
        // Declined: the export goes on to its end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model().exporting(); }, 120000));
        ASSERT_TRUE(model().exportSummary());
        EXPECT_EQ(model().exportSummary()->files, 15);
        model().setExportSummary(std::nullopt);
    }
    {
        ASSERT_TRUE(startExport());
        // Once a sheet is saved, so that the stop keeps a folder to show.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return model().progress() > 0 || !model().exporting(); }, 120000));
        ASSERT_TRUE(model().exporting()) << "the export ended before Ctrl+Q";
        test::AlertAnswerer answerer(QStringLiteral("Stop and Quit"));
        EXPECT_EQ(runLoop(pressCtrlQ), 0);
        EXPECT_EQ(answerer.answered(), 1);
        EXPECT_EQ(answerer.lastText(), QStringLiteral("Quit while the sheets are being exported?"));
    }
    app.reset();
    for (const char* worker :
        { "quirewell-copier", "quirewell-pages", "quirewell-second", "quirewell-notes" })
        EXPECT_TRUE(children(worker).empty()) << worker;
    const QStringList made = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(made,
        QStringList({ QStringLiteral("kegonsa-15-rot - Sheets"),
            QStringLiteral("kegonsa-15-rot - Sheets 2 (unfinished)") }));
    const qsizetype kept = QDir(folder.filePath(made.value(1)))
                               .entryList({ QStringLiteral("*.pdf") }, QDir::Files)
                               .size();
    EXPECT_TRUE(kept >= 1 && kept < 15) << kept;
    QDirIterator files(out.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        EXPECT_FALSE(file.endsWith(QLatin1String(".part"))) << file.toStdString();
    }
}

// Counts the alerts shown with a given text.
class AlertShows : public QObject {
public:
    explicit AlertShows(QString text)
        : m_text(std::move(text))
    {
        qApp->installEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched); box && box->text() == m_text)
                ++m_count;
        }
        return false;
    }

private:
    QString m_text;
    int m_count = 0;
};

// Ctrl+Q is honoured whatever holds the keyboard: a window of its own, a sheet or an alert over
// the main window, a panel or a question waiting for an answer, an open menu. With an edit not
// exported the quit question comes once (the quit question itself takes a second Ctrl+Q as the
// same request), and agreeing ends the event loop.
TEST_F(QuirewellAppTest, CtrlQIsHonouredWhateverHoldsTheKeyboard)
{
    struct Moment {
        const char* name;
        std::function<void(QuirewellApp&)> open;
    };
    const std::vector<Moment> moments {
        { "the main window", [](QuirewellApp&) {} },
        { "the settings window", [](QuirewellApp& a) { SettingsView::showWindow(a.model()); } },
        { "More Apps", [](QuirewellApp&) { KinfolioView::showWindow(); } },
        { "an alert that nothing opened",
            [](QuirewellApp& a) {
                WidgetDialogs::showNotOpened(a.window(), QStringLiteral("notOpened"),
                    QStringLiteral("Couldn’t Show the Folder"), QStringLiteral("/tmp"));
            } },
        { "the completion sheet",
            [](QuirewellApp& a) {
                a.model()->setExportSummary(ExportSummary { QUuid::createUuid(),
                    QUrl::fromLocalFile(QDir::tempPath()), 3, true });
            } },
        { "the About panel", [](QuirewellApp& a) { a.model()->showAbout(); } },
        { "the Open panel", [](QuirewellApp& a) { a.model()->chooseAndOpen(); } },
        { "the close question", [](QuirewellApp& a) { a.commands()->closeWindow()->trigger(); } },
        { "the quit question", [](QuirewellApp& a) { a.commands()->quit()->trigger(); } },
        { "the Sheets menu",
            [](QuirewellApp& a) {
                QMenu* sheets = a.window()->menuBar()->actions().at(2)->menu();
                sheets->popup(a.window()->mapToGlobal(QPoint(40, 40)));
            } },
    };
    const QString question = QStringLiteral("Quit with sheet edits not exported?");
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        app.reset();  // one application at a time: the last one gone leaves no model
        app = std::make_unique<QuirewellApp>(true);
        app->launch();
        window = app->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        giveRecords();
        model().setNumber(0, QStringLiteral("A-100"));

        AlertShows shows(question);
        std::optional<test::AlertAnswerer> answerer;
        const bool inMain = std::string(moment.name) == "the main window";
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            QWidget* active = QApplication::activePopupWidget();
            if (!active)
                active = QApplication::activeWindow();
            if (answerer || !active || (active == window) != inMain)
                return;
            // Answers the question this press brings, or the one already up.
            answerer.emplace(QStringLiteral("Quit"));
            pressCtrlQ();
        });
        EXPECT_EQ(runLoop([&] {
            press.start(20);
            moment.open(*app);
        }), 0);
        press.stop();
        ASSERT_TRUE(answerer) << "never pressed";
        EXPECT_EQ(answerer->answered(), 1);
        EXPECT_EQ(answerer->lastText(), question);
        EXPECT_EQ(shows.count(), 1);
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != window && other->isVisible())
                other->close();
        }
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The quit question stays answerable whatever opens while it waits: the completion sheet of an
// export that ended meanwhile waits for the answer (opened at once it would block the question),
// and Ctrl+Q from a window that covers the question brings it back to the front.
TEST_F(QuirewellAppTest, TheQuitQuestionStaysAnswerableWhateverOpensMeanwhile)
{
    giveRecords();
    model().setNumber(0, QStringLiteral("A-100"));
    const QString question = QStringLiteral("Quit with sheet edits not exported?");
    AlertShows shows(question);
    const auto doneSheet = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("exportDoneSheet") && widget->isVisible())
                return widget;
        }
        return static_cast<QWidget*>(nullptr);
    };
    QPointer<QMessageBox> box;
    int stage = 0;
    bool sheetWhileAsked = false;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeWindow();
        if (stage == 0 && (box = qobject_cast<QMessageBox*>(active)) && box->text() == question) {
            stage = 1;
            model().setExportSummary(ExportSummary { QUuid::createUuid(),
                QUrl::fromLocalFile(QDir::tempPath()), 3, true });
            SettingsView::showWindow(&model());
        } else if (stage == 1 && active && active->objectName() == QLatin1String("settings")) {
            stage = 2;
            pressCtrlQ();
        } else if (stage == 2 && box && active == box) {
            stage = 3;
            sheetWhileAsked = doneSheet() != nullptr;
            // As the user clicks: a click on a window another modal one blocks goes nowhere.
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QLatin1String("Cancel"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    });
    step.start(20);
    // Against a hang only: the question is closed, unanswered, if the clicks never reach it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (box)
            box->reject();
    });
    guard.start(60000);
    app->commands()->quit()->trigger();
    step.stop();
    EXPECT_EQ(stage, 3);
    EXPECT_FALSE(sheetWhileAsked);
    EXPECT_EQ(shows.count(), 1);
    EXPECT_TRUE(window->isVisible());
    // Answered: the completion sheet shows now.
    EXPECT_TRUE(QTest::qWaitFor([&] { return doneSheet() != nullptr; }, 5000));
    // The settings window goes with the model, once deferred deletes run: before the next test.
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace qw
