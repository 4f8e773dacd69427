// The opening screen: a visible, named Stop with the focus from its first moment. Esc or a click
// on it while the set is counted ends the opening and its workers and shows the first screen
// again; while the set's title block is looked for, it ends the search and its page workers at
// once and opens the box step as when no title block was found.
#include "app/model/AppModel.h"
#include "app/screens/EmptyStateView.h"
#include "app/screens/ProgressPane.h"
#include "app/screens/RegionEditorView.h"
#include "app/screens/RootView.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"
#include "ScreensTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace qw {
namespace {

std::vector<int> workerIds()
{
    std::vector<int> ids;
    for (const qwtest::ChildProcess& worker : qwtest::childProcesses())
        ids.push_back(worker.pid);
    return ids;
}

// Every worker process of ours the opening may have started: page workers, the second parser's
// look at the file, the copier of the open-time check.
std::size_t workersOfOurs()
{
    std::size_t count = 0;
    for (const char* name : { "quirewell-pages", "quirewell-second", "quirewell-copier" })
        count += qwtest::childProcesses(name).size();
    return count;
}

TEST(OpeningStopTest, StopAndEscapeWhileTheSetIsCountedShowTheFirstScreen)
{
    // A flat page tree of many pages: counting them keeps the opening busy for many seconds,
    // before any title block is looked for.
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "many.pdf", qwtest::blankPagesPdf(200'000, 612, 792));
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString((dir / "many.pdf").string()));

    for (const bool escape : { true, false }) {
        SCOPED_TRACE(escape ? "Esc" : "Stop clicked");
        AppModel model(false);
        QMainWindow window;
        auto* root = new RootView(&model, &window);
        window.setCentralWidget(root);
        window.resize(1100, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // Stop is there and has the focus before the opening has done anything.
        model.open(url);
        QPushButton* stop = root->progressPane()->stopButton();
        EXPECT_EQ(root->currentScreen(), root->progressPane());
        EXPECT_EQ(root->progressPane()->textLabel()->text(), QStringLiteral("Opening the set…"));
        EXPECT_TRUE(stop->isVisible());
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_TRUE(stop->hasFocus());

        // The pages are being counted.
        ASSERT_TRUE(QTest::qWaitFor([] { return !qwtest::childProcesses().empty(); }, 30000));
        QTest::qWait(500);
        ASSERT_EQ(model.phase(), AppModel::Phase::opening);
        ASSERT_FALSE(model.lookingForTitleBlock()) << "the fixture is counted too fast";
        if (escape) {
            // The key comes to a window no window manager made active, as on a bare X display:
            // the window's shortcuts never fire there, the focused Stop passes the key on.
            QWidget elsewhere;
            elsewhere.show();
            elsewhere.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
            ASSERT_TRUE(stop->hasFocus() || window.focusWidget() == stop);
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(stop, Qt::LeftButton);
        }

        // Nothing of the set is known yet: the first screen, ready for another file.
        ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::empty, 5000));
        EXPECT_EQ(root->currentScreen(), root->emptyState());
        EXPECT_EQ(window.focusWidget(), root->emptyState()->openButton());
        EXPECT_TRUE(model.sourceURL().isEmpty());
        EXPECT_TRUE(model.setName().isEmpty());
        EXPECT_TRUE(model.pageSizes().empty());
        EXPECT_FALSE(model.isBusy());
        EXPECT_EQ(model.errorMessage(), std::nullopt);  // stopped, not failed
        // The count's worker ends at its next look at the stop (meant within a second; the
        // bound only guards against a hang), and no other starts in its place.
        EXPECT_TRUE(QTest::qWaitFor([] { return workersOfOurs() == 0; }, 5000));
        QTest::qWait(300);
        EXPECT_EQ(workersOfOurs(), 0u);
        EXPECT_EQ(model.phase(), AppModel::Phase::empty);
    }
}

TEST(OpeningStopTest, StopAndEscapeOpenTheBoxStepWithTheDefaultBox)
{
    // Three pages that each take far longer than their budget to lay out: only a stop ends the
    // search this soon.
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "slow.pdf", qwtest::hostile::pathBombSetPdf(3, 0, 10));
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString((dir / "slow.pdf").string()));

    for (const bool escape : { true, false }) {
        SCOPED_TRACE(escape ? "Esc" : "Stop clicked");
        AppModel model(false);
        QMainWindow window;
        auto* root = new RootView(&model, &window);
        window.setCentralWidget(root);
        window.resize(1100, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        model.open(url);
        QPushButton* stop = root->progressPane()->stopButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.lookingForTitleBlock(); }, 30000));
        EXPECT_TRUE(stop->isVisible());
        EXPECT_EQ(model.phase(), AppModel::Phase::opening);
        EXPECT_EQ(root->progressPane()->textLabel()->text(), QStringLiteral("Looking for the title block…"));
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_TRUE(stop->hasFocus());
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(stop);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->role(), QAccessible::Button);
        EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Stop"));
        EXPECT_FALSE(spoken->state().invisible);

        // The search is at work on its pages.
        ASSERT_TRUE(QTest::qWaitFor([] { return !qwtest::childProcesses().empty(); }, 30000));
        QTest::qWait(300);
        const std::vector<int> searching = workerIds();
        if (escape)
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        else
            QTest::mouseClick(stop, Qt::LeftButton);

        // The button shows its press before it clicks; the search itself would take its budget
        // of 30 s on each page.
        ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::region, 5000));
        EXPECT_FALSE(model.lookingForTitleBlock());
        EXPECT_EQ(root->currentScreen(), root->regionEditor());
        EXPECT_EQ(model.regionOrigin(), AppModel::RegionOrigin::notFound);
        ASSERT_TRUE(model.region());
        EXPECT_EQ(model.region()->rect, AppModel::kDefaultBox.clamped());
        EXPECT_EQ(model.regionPage(), 0);
        EXPECT_EQ(root->regionEditor()->originLabel()->text(),
            RegionEditorView::originMessage(int(AppModel::RegionOrigin::notFound)));
        EXPECT_FALSE(stop->isVisible());

        // The search's page workers are ended (the box step may start its own for the page shown).
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<int> now = workerIds();
                return std::none_of(searching.begin(), searching.end(), [&](int id) {
                    return std::find(now.begin(), now.end(), id) != now.end();
                });
            },
            5000));
    }
}

}  // namespace
}  // namespace qw
