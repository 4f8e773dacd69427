// The opening screen while the set's title block is looked for: a visible, named Stop with the
// focus, and Esc or a click on it ends the search and its page workers at once and opens the box
// step as when no title block was found.
#include "app/model/AppModel.h"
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return stop->isVisible(); }, 30000));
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
