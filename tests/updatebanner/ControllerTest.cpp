// The banner's user driver driven call by call as an updater would, over a recording standard
// driver; then the controller with our real updater against a local HTTPS feed.
#include "BannerFixture.h"

#include "platform/updater/UpdaterWindows.h"
#include "tests/platform/updater/RecordingDriver.h"
#include "tests/support/net/TestHttpsServer.h"
#include "updatebanner/UpdateBannerController.h"
#include "updatebanner/UpdateBannerHost.h"
#include "updatebanner/UpdateBannerUserDriver.h"

#include <QApplication>
#include <QPushButton>

using namespace qw;

namespace {

// The notes are HTML with an entity, so tests can see the conversion to plain text. Both version
// fields are equal here; a test that needs to tell them apart sets displayVersion itself.
UpdateItem makeItem(const QString& version = QStringLiteral("2.1"))
{
    UpdateItem item;
    item.version = version;
    item.displayVersion = version;
    item.notes = QStringLiteral("<p>Faster &amp; better</p>");
    item.downloadURL = QUrl(QStringLiteral("https://maker.example/get"));
    return item;
}

UpdateState scheduled(UpdateStage stage = UpdateStage::notDownloaded)
{
    // The false says the user didn't ask for this check; the row for the user's own check below
    // passes true.
    return {stage, false};
}

// Puts the banner's driver between a pretend updater and a recording standard driver. Tests call
// the driver as the updater would, then look at three places: the banner for what the bar took,
// standard.calls for what was passed on, and replies for what the updater was told.
class DriverTest : public BannerTest {
protected:
    // Calls the driver as the updater does and records the replies it gets.
    void found(const UpdateItem& item, const UpdateState& state)
    {
        // The reply may come long after this call returns, from the bar or from the standard
        // window, and ends up in the same list either way.
        driver.showUpdateFound(item, state, [this](UpdateChoice c) { replies.push_back(c); });
    }

    RecordingDriver standard;
    // Declared after standard because it is built on a reference to it.
    UpdateBannerUserDriver driver{standard, *banner};
    // Grows over the whole test, so tests that report several updates look at back() for the
    // latest answer.
    std::vector<UpdateChoice> replies;
};

}  // namespace

TEST_F(DriverTest, ScheduledUpdateIsOfferedInTheBar)
{
    auto w = showWindow();
    found(makeItem(), scheduled());
    EXPECT_TRUE(driver.holdsUpdate());
    EXPECT_TRUE(standard.calls.isEmpty());
    ASSERT_TRUE(banner->offer().has_value());
    // The paragraph tags are gone and the entity is decoded: "<p>Faster &amp; better</p>" became
    // this.
    EXPECT_EQ(banner->offer()->notes, QStringLiteral("Faster & better"));
    EXPECT_EQ(banner->host().window(), w.get());
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("1"));

    // "Later" in the bar answers dismiss, once.
    QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(replies, std::vector<UpdateChoice>{UpdateChoice::dismiss});
    EXPECT_FALSE(driver.holdsUpdate());
    EXPECT_EQ(banner->host().window(), nullptr);
    EXPECT_EQ(LauncherBadge::label(), std::nullopt);
    banner->choose(UpdateBannerChoice::install);  // a late choice: nothing is held
    EXPECT_EQ(replies.size(), 1u);

    found(makeItem(), scheduled());
    banner->choose(UpdateBannerChoice::skip);
    // The second update got a reply of its own; the list now holds dismiss and then skip.
    EXPECT_EQ(replies.back(), UpdateChoice::skip);
}

TEST_F(DriverTest, RoutesToTheStandardWindow)
{
    // An eligible window is open, so in the rows below it is the row's own condition that keeps
    // the update out of the bar.
    auto w = showWindow();
    UpdateItem critical = makeItem();
    critical.isCritical = true;
    UpdateItem infoOnly = makeItem();
    infoOnly.isInformationOnly = true;
    struct Row {
        const char* name;
        UpdateItem item;
        UpdateState state;
        bool enabled;
        bool badge;
    } rows[] = {
        {"user's check", makeItem(), {UpdateStage::notDownloaded, true}, true, false},
        {"critical", critical, scheduled(), true, true},
        {"information only", infoOnly, scheduled(), true, true},
        {"banner disabled", makeItem(), scheduled(), false, true},
    };
    for (const auto& r : rows) {
        // Label and calls start empty in each row. This also drops the "dismiss" that the end of
        // the previous row recorded.
        LauncherBadge::setLabel(std::nullopt);
        standard.calls.clear();
        banner->setEnabled(r.enabled);
        found(r.item, r.state);
        EXPECT_EQ(standard.calls, QStringList{"found"}) << r.name;
        EXPECT_FALSE(driver.holdsUpdate()) << r.name;
        EXPECT_FALSE(banner->offer().has_value()) << r.name;
        EXPECT_EQ(LauncherBadge::label().has_value(), r.badge) << r.name;
        // The standard window's answer reaches the updater.
        standard.reply(UpdateChoice::dismiss);
        EXPECT_EQ(replies.back(), UpdateChoice::dismiss) << r.name;
        // Ends the session as the updater would, so that the next row starts with nothing pending.
        driver.dismissUpdateInstallation();
    }

    // No eligible window: the standard window, with the badge.
    banner->setEnabled(true);
    // A hidden window isn't eligible. With attaching still on, the update then goes to the
    // standard window, whereas the next test turns attaching off and the offer is held.
    w->hide();
    standard.calls.clear();
    found(makeItem(), scheduled());
    EXPECT_EQ(standard.calls, QStringList{"found"});
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("1"));
}

TEST_F(DriverTest, WithoutWindowsTheOfferIsHeldAndBadged)
{
    // Having no bar by choice is different from finding no window: the offer stays with the banner
    // and the standard driver hears nothing.
    banner->setAttachesToWindows(false);
    found(makeItem(), scheduled());
    EXPECT_TRUE(driver.holdsUpdate());
    EXPECT_TRUE(banner->offer().has_value());
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("1"));
    EXPECT_TRUE(standard.calls.isEmpty());
}

TEST_F(DriverTest, InstallCentresTheUpdaterWindowsOnTheBarsWindow)
{
    auto w = showWindow();
    w->setGeometry(100, 200, 800, 600);
    QApplication::processEvents();
    found(makeItem(), scheduled());
    ASSERT_EQ(banner->host().window(), w.get());
    banner->host().view()->button(UpdateBannerAction::install)->click();
    EXPECT_EQ(replies, std::vector<UpdateChoice>{UpdateChoice::install});
    // The frame is taken from the bar's window at the time of the choice, borders included, and
    // kept for the updater windows that open later.
    EXPECT_EQ(driver.installFrame(), w->frameGeometry());

    QWidget progress;
    // The mark is what tells the updater's windows from others; without it this one would be left
    // alone like the next.
    UpdaterWindows::mark(&progress);
    progress.resize(400, 150);
    progress.move(0, 0);
    progress.show();
    QWidget other;  // not the updater's: left alone
    other.resize(400, 150);
    other.move(0, 0);
    other.show();
    // Half the spare room on each axis: (800 - 400) / 2 = 200 and (600 - 150) / 2 = 225. Borders
    // of equal size on both windows cancel out.
    const QPoint centred(w->frameGeometry().x() + 200, w->frameGeometry().y() + 225);
    driver.showDownloadInitiated([] {});
    EXPECT_EQ(progress.frameGeometry().topLeft(), centred);
    EXPECT_EQ(other.pos(), QPoint(0, 0));
    // Moved away before each call, so that each stage has to centre the window again by itself.
    progress.move(0, 0);
    driver.showDownloadDidStartExtractingUpdate();
    EXPECT_EQ(progress.frameGeometry().topLeft(), centred);
    progress.move(0, 0);
    driver.showReadyToInstallAndRelaunch([](UpdateChoice) {});
    EXPECT_EQ(progress.frameGeometry().topLeft(), centred);
    progress.move(0, 0);
    driver.showExtractionReceivedProgress(0.5);  // no re-centring on other calls
    EXPECT_EQ(progress.pos(), QPoint(0, 0));

    // The stages reach the standard driver in order.
    EXPECT_EQ(standard.calls, (QStringList{"downloadStarted", "extracting", "readyToInstall", "extractionProgress"}));

    // After "Later", later updater windows stay where they open.
    driver.dismissUpdateInstallation();
    // The end of the session drops the frame, so the next update doesn't inherit it.
    EXPECT_EQ(driver.installFrame(), std::nullopt);
    found(makeItem(), scheduled());
    banner->choose(UpdateBannerChoice::later);
    // Progress is still at 0,0 from the step above. Later left no frame to centre on, so it must
    // stay there.
    driver.showDownloadInitiated([] {});
    EXPECT_EQ(progress.pos(), QPoint(0, 0));
}

TEST_F(DriverTest, RecentringRoundsHalvesAwayFromZero)
{
    QWidget progress;
    UpdaterWindows::mark(&progress);
    progress.resize(401, 151);
    progress.show();
    // Make the frame's sides odd, whatever the window frame adds, so the centre falls on a half.
    const QSize frame = progress.frameGeometry().size();
    // Adds 1 to an even side and 0 to an odd one: a frame 402 wide becomes 403, one of 401 stays.
    progress.resize(progress.width() + (frame.width() + 1) % 2, progress.height() + (frame.height() + 1) % 2);
    const QSize odd = progress.frameGeometry().size();
    ASSERT_EQ(odd.width() % 2, 1);
    ASSERT_EQ(odd.height() % 2, 1);
    // Called directly with a rectangle, so no offer or bar is needed. Its centre is 500,500: 100 +
    // 800 / 2 and 200 + 600 / 2.
    UpdateBannerUserDriver::recentreUpdaterWindows(QRect(100, 200, 800, 600));
    // For a frame of 401 by 151 the exact corner is 299.5, 424.5. The integer division drops the
    // half from what is subtracted, so 300, 425 is expected.
    EXPECT_EQ(progress.frameGeometry().topLeft(), QPoint(500 - odd.width() / 2, 500 - odd.height() / 2))
        << "x.5 rounds up";
}

TEST_F(DriverTest, FocusHandsTheOfferToTheStandardWindow)
{
    auto w = showWindow();
    found(makeItem(), scheduled());
    driver.showUpdateInFocus();
    EXPECT_EQ(banner->host().window(), nullptr);
    EXPECT_FALSE(banner->offer().has_value());
    EXPECT_EQ(LauncherBadge::label(), std::nullopt);
    // The order counts: the standard driver has to be given the update before it is asked to bring
    // it to the front.
    EXPECT_EQ(standard.calls, (QStringList{"found", "focus"}));
    ASSERT_TRUE(standard.item);
    EXPECT_EQ(standard.item->version, QStringLiteral("2.1"));
    // The reply was handed over together with the item, so the standard window now answers the
    // updater directly.
    standard.reply(UpdateChoice::install);  // the same reply the updater gave
    EXPECT_EQ(replies, std::vector<UpdateChoice>{UpdateChoice::install});

    // Nothing held: passed on only to a standard driver that can take it.
    standard.calls.clear();
    driver.showUpdateInFocus();
    EXPECT_EQ(standard.calls, QStringList{"focus"});
    standard.answersFocus = false;
    driver.showUpdateInFocus();
    // Still the single entry from the call before: a standard driver that doesn't take focus calls
    // isn't sent one.
    EXPECT_EQ(standard.calls, QStringList{"focus"});
}

TEST_F(DriverTest, DismissalClearsTheBarWithoutAnswering)
{
    auto w = showWindow();
    int handlerCalls = 0;
    found(makeItem(), scheduled());
    auto handler = banner->handler();
    // Wraps the driver's own handler in a counter. The copy is captured because setHandler()
    // replaces the original, and it is passed on so that a wrong call would show in replies as
    // well.
    banner->setHandler([&, handler](UpdateBannerChoice c) {
        ++handlerCalls;
        handler(c);
    });
    driver.dismissUpdateInstallation();
    EXPECT_EQ(banner->host().window(), nullptr);
    EXPECT_FALSE(banner->host().isObserving());
    EXPECT_FALSE(banner->offer().has_value());
    EXPECT_EQ(LauncherBadge::label(), std::nullopt);
    // The updater ended the session itself and expects no answer, so taking the bar down must not
    // count as a choice.
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(standard.calls, QStringList{"dismiss"});
}

TEST_F(DriverTest, OfferFromAFoundUpdate)
{
    // The two versions differ so that the offer shows which one it uses: the display version, 2.1.
    UpdateItem item = makeItem(QStringLiteral("210"));
    item.displayVersion = QStringLiteral("2.1");
    item.fullNotesURL = QUrl(QStringLiteral("https://maker.example/all"));
    item.notesFormat = QStringLiteral("plain-text");
    // As plain text the tags are kept and only the outer spaces are trimmed.
    item.notes = QStringLiteral("  <b>kept</b>  ");
    const QString version = QCoreApplication::applicationVersion();
    // The application version is shared by the process, so it is emptied just for this call and
    // put back at once. The offer then has an empty current version.
    QCoreApplication::setApplicationVersion(QString());
    auto offer = UpdateBannerUserDriver::makeOffer(item, scheduled(UpdateStage::installing));
    QCoreApplication::setApplicationVersion(version);
    EXPECT_EQ(offer.appName, QStringLiteral("Quirewell"));
    EXPECT_EQ(offer.version, QStringLiteral("2.1"));
    EXPECT_EQ(offer.currentVersion, QString());
    EXPECT_EQ(offer.notes, QStringLiteral("<b>kept</b>"));
    EXPECT_EQ(offer.notesURL, QUrl(QStringLiteral("https://maker.example/all")));
    EXPECT_EQ(offer.stage, UpdateBannerStage::installing);
    // With both links set, the one for this version wins; the full notes were the fallback above.
    item.notesURL = QUrl(QStringLiteral("https://maker.example/this"));
    offer = UpdateBannerUserDriver::makeOffer(item, scheduled(UpdateStage::downloaded));
    EXPECT_EQ(offer.notesURL, QUrl(QStringLiteral("https://maker.example/this")));
    EXPECT_EQ(offer.stage, UpdateBannerStage::downloaded);
}

TEST_F(DriverTest, OtherCallsPassThroughWithTheirAnswers)
{
    bool permission = false, cancelled = false, acknowledged = false;
    driver.showUpdatePermissionRequest([&](bool yes) { permission = yes; });
    driver.showUserInitiatedUpdateCheck([&] { cancelled = true; });
    // Plays the user's Cancel on the standard window; the callback has to be the one given to the
    // driver.
    standard.cancel();
    driver.showUpdateReleaseNotes("notes");
    driver.showUpdateReleaseNotesFailedToDownload(QStringLiteral("x"));
    driver.showUpdateNotFound(QStringLiteral("none"), [&] { acknowledged = true; });
    standard.acknowledgement();
    driver.showUpdaterError(QStringLiteral("bad"), [] {});
    EXPECT_EQ(standard.error, QStringLiteral("bad"));
    driver.showDownloadDidReceiveExpectedContentLength(10);
    driver.showDownloadDidReceiveData(5);
    driver.showInstallingUpdate(true, [] {});
    driver.showUpdateInstalledAndRelaunched(true, [] {});
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(acknowledged);
    // Nobody answers the permission request in this test, so a true here would mean the driver had
    // agreed on its own.
    EXPECT_FALSE(permission);
    EXPECT_EQ(standard.calls, (QStringList{"permission", "checking", "notes", "notesFailed", "notFound", "error",
                                           "expectedLength", "data", "installing", "installed"}));
}

TEST_F(BannerTest, FailedStartIsLoggedAndTheControllerStaysUsable)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda can't capture
    // a local list. Cleared in case the test runs more than once.
    static QStringList messages;
    messages.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        messages << m;
    });
    Updater::Config config;
    // Plain http is refused, which makes the start fail without touching the network.
    config.feedURL = QUrl(QStringLiteral("http://maker.example/feed.xml"));
    UpdateBannerController controller(true, *banner, config);
    // Put back before the assertions, since a failed ASSERT leaves the test at once and would
    // leave the handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("UpdateBannerController: the updater failed to start: ")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("isn’t an https address")));
    EXPECT_FALSE(controller.updater().isStarted());
    controller.checkForUpdates();  // reported through the standard dialogs, not a crash
    EXPECT_NE(controller.standardDriver().window(), nullptr);
    controller.standardDriver().dismissUpdateInstallation();
}

// Our real updater, a local HTTPS feed and two windows: the found update shows in the bar of the
// front window, and installing from it opens the download page and ends the session.
TEST_F(BannerTest, FoundUpdateFromALocalFeedShowsInTheBar)
{
    // A later launch of a user who said yes to checking on its own.
    auto store = std::make_shared<MemoryUpdaterStore>();
    store->setHasLaunchedBefore();
    store->setAutomaticChecks(true);
    // Filled in later: the feed contains the server's own address, whose port is known only after
    // start(). The handler captures it by reference and reads it for each request, and it is
    // declared first so that it outlives the server.
    QByteArray feed;
    TestHttpsServer server([&](const TestHttpRequest&) {
        TestHttpReply r;
        r.body = feed;
        return r;
    });
    ASSERT_TRUE(server.start());
    const QUrl download = server.url(QStringLiteral("/get/2.1"));
    // The HTML of the notes is escaped once for the XML around it, so the parsed feed yields a
    // real list.
    feed = "<updates><release version=\"2.1\"><notes format=\"html\">&lt;ul&gt;&lt;li&gt;"
           "Faster&lt;/li&gt;&lt;/ul&gt;</notes><download>"
        + download.toEncoded() + "</download></release></updates>";

    // A second eligible window, so the check on front below shows that the active one was picked.
    auto back = showWindow();
    auto front = showWindow();
    front->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(front.get()));

    std::vector<QUrl> opened;
    Updater::Config config;
    config.feedURL = server.url(QStringLiteral("/feed.xml"));
    config.currentVersion = QStringLiteral("2.0");
    // Without this the client would have no reason to accept the server's locally made
    // certificate.
    config.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
    // Records the address instead of opening a browser, so the download page is never requested
    // from the server.
    config.openURL = [&](const QUrl& u) { opened.push_back(u); };
    config.store = store;
    UpdateBannerController controller(true, *banner, config);
    ASSERT_TRUE(controller.updater().isStarted());

    // Never checked before: the scheduled check runs once the event loop turns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->host().view() != nullptr; }, 10000));
    EXPECT_EQ(banner->host().window(), front.get());
    ASSERT_TRUE(banner->offer().has_value());
    EXPECT_EQ(banner->offer()->version, QStringLiteral("2.1"));
    // The list item has turned into a line with a bullet.
    EXPECT_EQ(banner->offer()->notes, QStringLiteral("\u2022 Faster"));
    EXPECT_EQ(controller.standardDriver().window(), nullptr);
    // One request so far, the feed. This is the count that the background check below must not
    // raise.
    EXPECT_EQ(server.answered(), 1);

    // While it waits, no second update is found, and the user's check brings it to the standard
    // window instead.
    controller.updater().checkForUpdatesInBackground();
    // Gives a wrongly started request time to reach the server before the count is read again.
    QTest::qWait(50);
    EXPECT_EQ(server.answered(), 1);

    banner->host().view()->button(UpdateBannerAction::install)->click();
    // The address went from the feed through the item to openURL unchanged.
    EXPECT_EQ(opened, std::vector<QUrl>{download});
    EXPECT_FALSE(controller.updater().sessionInProgress());
    EXPECT_EQ(banner->host().window(), nullptr);
    EXPECT_EQ(LauncherBadge::label(), std::nullopt);
}
