#include "BannerFixture.h"

#include "platform/updater/UpdaterWindows.h"
#include "updatebanner/UpdateBannerHost.h"

#include <QApplication>
#include <QDialog>

using namespace qw;

using Choice = UpdateBannerChoice;

namespace {

void activate(QWidget* w)
{
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// Lets the host's deferred re-attach run.
void settle()
{
    QTest::qWait(20);
}

}  // namespace

TEST_F(BannerTest, BarFollowsTheWindowsItsOfferLivesIn)
{
    auto w1 = showWindow();
    auto w2 = showWindow();
    auto w3 = showWindow();
    activate(w1.get());
    activate(w3.get());
    activate(w2.get());
    banner->show(makeOffer(), [](Choice) {});
    UpdateBannerHost& host = banner->host();
    EXPECT_EQ(host.window(), w2.get()) << "the active window";

    // Activating another window leaves the bar where it is.
    activate(w1.get());
    EXPECT_EQ(host.window(), w2.get());

    // Its window closes: the bar moves to the most recently active one left.
    w2->close();
    EXPECT_EQ(host.window(), nullptr);
    settle();
    EXPECT_EQ(host.window(), w1.get());

    // Minimized: it moves on, and the minimized window no longer qualifies.
    w1->showMinimized();
    settle();
    EXPECT_EQ(host.window(), w3.get());

    // Shrunk below the minimum: nowhere left, so no bar.
    w3->resize(300, 400);
    settle();
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_TRUE(banner->offer().has_value()) << "the offer waits";

    // A window that becomes active brings the bar back while the offer is pending.
    auto w4 = showWindow();
    activate(w4.get());
    settle();
    EXPECT_EQ(host.window(), w4.get());

    // Destroyed without closing: the bar moves too.
    w3->resize(800, 600);
    w4.reset();
    settle();
    EXPECT_EQ(host.window(), w3.get());

    // Turned into a panel: it no longer qualifies and the bar goes to the other window.
    auto w5 = showWindow();
    w3->setWindowFlags(Qt::Tool);
    w3->show();
    activate(w3.get());
    settle();
    EXPECT_EQ(host.window(), w5.get());

    banner->choose(Choice::later);
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_FALSE(host.isObserving());
    activate(w3.get());
    settle();
    EXPECT_EQ(host.window(), nullptr) << "no offer, no bar";
}

TEST_F(BannerTest, PanelsSheetsAndUpdaterWindowsNeverCarryTheBar)
{
    auto main = showWindow();
    activate(main.get());

    auto panel = showWindow(800, 600, Qt::Tool);
    auto onTop = showWindow(800, 600, Qt::Window | Qt::WindowStaysOnTopHint);
    auto updaterWindow = std::make_unique<QWidget>();
    UpdaterWindows::mark(updaterWindow.get());
    updaterWindow->resize(800, 600);
    updaterWindow->show();
    activate(updaterWindow.get());
    QDialog sheet(main.get());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(800, 600);
    sheet.show();
    activate(&sheet);

    banner->show(makeOffer(), [](Choice) {});
    EXPECT_EQ(banner->host().window(), main.get());
    const auto candidates = banner->host().windowCandidates();
    for (const auto& [w, c] : candidates) {
        if (w == panel.get()) {
            EXPECT_TRUE(c.isPanel);
        }
        if (w == &sheet) {
            EXPECT_TRUE(c.isSheet);
        }
        if (w == onTop.get()) {
            EXPECT_FALSE(c.isNormalLevel);
        }
        if (w == updaterWindow.get()) {
            EXPECT_TRUE(c.isUpdaterWindow);
        }
    }
    banner->choose(Choice::later);
}

TEST_F(BannerTest, BarSitsAtTheTopOfTheContent)
{
    auto titled = showWindow();
    titled->setContentsMargins(3, 4, 5, 6);
    banner->show(makeOffer(), [](Choice) {});
    ASSERT_EQ(banner->host().window(), titled.get());
    UpdateBannerView* bar = banner->host().view();
    ASSERT_NE(bar, nullptr);
    const int h = bar->height();
    EXPECT_GE(h, 30);
    EXPECT_EQ(titled->contentsMargins(), QMargins(3, 4 + h, 5, 6)) << "the content moves down";
    EXPECT_EQ(bar->geometry(), QRect(0, 4, titled->width(), h));
    titled->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(bar->width(), 900) << "as wide as the window";
    banner->choose(Choice::later);
    EXPECT_EQ(titled->contentsMargins(), QMargins(3, 4, 5, 6));

    // A frameless window gets the bar over its content.
    titled->hide();
    auto frameless = showWindow(800, 600, Qt::Window | Qt::FramelessWindowHint);
    banner->show(makeOffer(), [](Choice) {});
    ASSERT_EQ(banner->host().window(), frameless.get());
    bar = banner->host().view();
    EXPECT_EQ(frameless->contentsMargins(), QMargins());
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 800, bar->height()));
    banner->choose(Choice::later);
}

TEST_F(BannerTest, ClosingAnotherWindowChangesNothing)
{
    auto a = showWindow();
    auto b = showWindow();
    activate(a.get());
    banner->show(makeOffer(), [](Choice) {});
    UpdateBannerView* bar = banner->host().view();
    b->close();
    settle();
    EXPECT_EQ(banner->host().window(), a.get());
    EXPECT_EQ(banner->host().view(), bar);
    banner->host().observe();  // a second call registers nothing new
    EXPECT_TRUE(banner->host().isObserving());
    banner->choose(Choice::later);
}
