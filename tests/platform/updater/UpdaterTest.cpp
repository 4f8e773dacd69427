// Our updater against a local HTTPS feed.
#include "RecordingDriver.h"

#include "platform/updater/Updater.h"
#include "tests/support/net/TestHttpsServer.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace qw;

namespace {

// The version is also the end of the download path, so an opened address tells which release was
// taken. `extra` lands inside the release element, for marks and links.
QByteArray release(const char* version, const char* extra = "")
{
    return QByteArray("<release version=\"") + version + "\"><download>https://maker.example/get/" + version
        + "</download><notes format=\"html\">&lt;p&gt;New&lt;/p&gt;</notes>" + extra + "</release>";
}

QByteArray feed(const QByteArray& releases)
{
    return "<?xml version=\"1.0\"?><updates>" + releases + "</updates>";
}

// A test sets `reply` or `handler`, makes an updater, starts a check and then plays the user
// through the callbacks kept by `driver`. Updaters are locals of the tests, so they are gone
// before the driver, clock and list they refer to.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Looks at `handler` and `reply` anew for each request, so a test can change the answer
        // between checks without restarting the server.
        server = std::make_unique<TestHttpsServer>(
            [this](const TestHttpRequest& r) { return handler ? handler(r) : reply; }, 32);
        ASSERT_TRUE(server->start());
    }

    // The updater is returned unstarted; the test calls start() itself. The feed address contains
    // the server's port, so SetUp() must have run.
    std::unique_ptr<Updater> makeUpdater(const QString& current = QStringLiteral("1.0"))
    {
        Updater::Config config;
        config.feedURL = server->url(QStringLiteral("/feed.xml"));
        config.currentVersion = current;
        // Reads the member at each call, so moving `now` also moves the time for an updater that
        // is already running.
        config.clock = [this] { return now; };
        // Records the address instead of opening a browser.
        config.openURL = [this](const QUrl& u) { opened.push_back(u); };
        config.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
        config.linkHosts = {QStringLiteral("maker.example")};
        // Updaters of one test share this store, so a second one behaves like a later launch that
        // finds the earlier answers.
        config.store = store;
        return std::make_unique<Updater>(driver, config);
    }

    // Waits until the driver has seen `n` calls (bounded).
    void waitForCalls(int n)
    {
        // Counts all calls since the list was last cleared, not new ones. It accepts more than
        // `n`, so a surplus call shows up in the comparison that follows and not as a timeout.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.calls.size() >= n; }, 10000))
            << driver.calls.join(u',').toStdString();
    }

    TestHttpReply reply;
    TestHttpsServer::Handler handler;  // when set, answers instead of `reply`
    std::unique_ptr<TestHttpsServer> server;
    RecordingDriver driver;
    // Kept across the updaters of one test, as the settings are across launches.
    std::shared_ptr<MemoryUpdaterStore> store = std::make_shared<MemoryUpdaterStore>();
    QDateTime now{QDate(2026, 3, 1), QTime(9, 0), Qt::UTC};
    std::vector<QUrl> opened;
};

}  // namespace

TEST_F(UpdaterTest, UserCheckFindsTheNewestRelease)
{
    // The newer release comes second, so taking the first one found would fail.
    reply.body = feed(release("1.1") + release("1.2"));
    auto updater = makeUpdater();
    ASSERT_EQ(updater->start(), std::nullopt);
    updater->checkForUpdates();
    waitForCalls(2);
    EXPECT_EQ(driver.calls, (QStringList{"checking", "found"}));
    ASSERT_TRUE(driver.item);
    EXPECT_EQ(driver.item->version, QStringLiteral("1.2"));
    EXPECT_TRUE(driver.state.userInitiated);
    EXPECT_TRUE(updater->sessionInProgress());

    // Installing here means opening the release's download page; the updater then dismisses the
    // driver and the session is over, all within this call.
    driver.reply(UpdateChoice::install);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://maker.example/get/1.2"))});
    EXPECT_EQ(driver.calls.last(), QStringLiteral("dismiss"));
    EXPECT_FALSE(updater->sessionInProgress());
    driver.reply(UpdateChoice::install);  // a second answer is ignored
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(UpdaterTest, NothingNewerOrAFailingFeed)
{
    // The same version and an older one: neither counts as newer.
    reply.body = feed(release("1.0") + release("0.9"));
    auto updater = makeUpdater();
    ASSERT_EQ(updater->start(), std::nullopt);
    updater->checkForUpdates();
    waitForCalls(2);
    EXPECT_EQ(driver.calls, (QStringList{"checking", "notFound"}));
    // The session for "not found" closes with the user's acknowledgement, which brings the
    // dismiss.
    driver.acknowledgement();
    EXPECT_EQ(driver.calls.last(), QStringLiteral("dismiss"));

    struct Row {
        const char* name;
        int status;
        QByteArray body;
    } rows[] = {{"server error", 500, "oops"}, {"not a feed", 200, "<html/>"}, {"not found", 404, ""}};
    for (const auto& r : rows) {
        // Without this the calls of the former row would satisfy waitForCalls(2) at once.
        driver.calls.clear();
        reply.status = r.status;
        reply.body = r.body;
        updater->checkForUpdates();
        waitForCalls(2);
        EXPECT_EQ(driver.calls, (QStringList{"checking", "error"})) << r.name;
        // After an error the session is already over, before any acknowledgement. The next row
        // relies on this, since it starts its check without giving one.
        EXPECT_FALSE(updater->sessionInProgress()) << r.name;
    }
    // A scheduled check that fails says nothing.
    driver.calls.clear();
    // No driver call is expected, so the wait goes by the server's count. The count has to rise
    // first, because sessionInProgress() alone could be false before the request is answered.
    const int before = server->answered();
    updater->checkForUpdatesInBackground();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->answered() > before && !updater->sessionInProgress(); }, 10000));
    EXPECT_TRUE(driver.calls.isEmpty()) << driver.calls.join(u',').toStdString();
}

TEST_F(UpdaterTest, SkippedVersionsAreRememberedForScheduledChecks)
{
    reply.body = feed(release("1.2"));
    auto updater = makeUpdater();
    ASSERT_EQ(updater->start(), std::nullopt);
    updater->checkForUpdatesInBackground();
    waitForCalls(1);
    // A scheduled check doesn't announce itself: there is no "checking", only the result.
    EXPECT_EQ(driver.calls, QStringList{"found"});
    EXPECT_FALSE(driver.state.userInitiated);
    // Skipping has to reach the store as well as the updater, because the store is all that a
    // later run gets to see.
    driver.reply(UpdateChoice::skip);
    EXPECT_EQ(updater->skippedVersions(), QStringList{"1.2"});
    EXPECT_EQ(store->skippedVersions(), QStringList{"1.2"});

    // A new updater (a later run) still skips it on schedule...
    driver.calls.clear();
    auto later = makeUpdater();
    ASSERT_EQ(later->start(), std::nullopt);
    // Taken before the check, since the server has already answered the first updater.
    const int before = server->answered();
    later->checkForUpdatesInBackground();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->answered() > before && !later->sessionInProgress(); }, 10000));
    EXPECT_TRUE(driver.calls.isEmpty()) << driver.calls.join(u',').toStdString();
    // ...but offers a newer one, and the user's own check shows the skipped one.
    reply.body = feed(release("1.2") + release("1.3"));
    later->checkForUpdatesInBackground();
    waitForCalls(1);
    EXPECT_EQ(driver.item->version, QStringLiteral("1.3"));
    // Dismissing ends the session without remembering the version. With the update still waiting,
    // the next check would only bring it forward.
    driver.reply(UpdateChoice::dismiss);
    reply.body = feed(release("1.2"));
    driver.calls.clear();
    later->checkForUpdates();
    waitForCalls(2);
    EXPECT_EQ(driver.calls, (QStringList{"checking", "found"}));
}

TEST_F(UpdaterTest, ReleaseMarksReachTheDriver)
{
    reply.body = feed(release("2.0", "<critical/><informationOnly/>"));
    auto updater = makeUpdater();
    ASSERT_EQ(updater->start(), std::nullopt);
    updater->checkForUpdatesInBackground();
    waitForCalls(1);
    ASSERT_TRUE(driver.item);
    EXPECT_TRUE(driver.item->isCritical);
    EXPECT_TRUE(driver.item->isInformationOnly);
    // The feed carries the notes as escaped markup; one level of escaping is gone by the time they
    // reach the driver.
    EXPECT_EQ(driver.item->notes, QStringLiteral("<p>New</p>"));
    // A driver may answer after the updater is gone: nothing happens.
    updater.reset();
    // The driver still holds the callback of the destroyed updater, so that callback must notice
    // that its owner is gone before doing anything.
    driver.reply(UpdateChoice::install);
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdaterTest, OneFoundUpdateAtATime)
{
    reply.body = feed(release("1.2"));
    auto updater = makeUpdater();
    ASSERT_EQ(updater->start(), std::nullopt);
    updater->checkForUpdatesInBackground();
    waitForCalls(1);
    // The number of requests so far; none of the next three attempts may add to it.
    const int requests = server->answered();

    updater->checkForUpdatesInBackground();
    // Two days on, a scheduled check would be due, so it is the waiting update that keeps poll()
    // quiet.
    now = now.addDays(2);
    updater->poll();
    updater->checkForUpdates();  // the user's check brings the waiting one forward
    // A request that must not happen can't be waited for, so the test gives it a short time to
    // appear.
    QTest::qWait(50);
    EXPECT_EQ(server->answered(), requests);
    EXPECT_EQ(driver.calls, (QStringList{"found", "focus"}));

    // Dismissing ends the session: the next check may find it again.
    driver.reply(UpdateChoice::dismiss);
    EXPECT_EQ(driver.calls.last(), QStringLiteral("dismiss"));
    EXPECT_TRUE(updater->skippedVersions().isEmpty());
    updater->checkForUpdatesInBackground();
    // The list isn't cleared here, so the fourth call is meant: found, focus, dismiss, found.
    waitForCalls(4);
    EXPECT_EQ(driver.calls.last(), QStringLiteral("found"));
}

TEST_F(UpdaterTest, ChecksAboutOnceADay)
{
    // With an answer already stored, start() neither asks for permission nor waits for a second
    // launch.
    store->setAutomaticChecks(true);
    reply.body = feed(release("1.0"));
    auto updater = makeUpdater();
    ASSERT_EQ(updater->start(), std::nullopt);
    // Never checked before: the first poll after start checks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->answered() == 1 && !updater->sessionInProgress(); }, 10000));
    // Equality is exact because the time comes from the test's clock, which has not moved since.
    EXPECT_EQ(store->lastCheck(), now);

    // 23 hours after the check nothing may be sent; one more hour makes it 24 and the next poll
    // must ask again.
    now = now.addSecs(23 * 3600);
    updater->poll();
    QTest::qWait(50);
    EXPECT_EQ(server->answered(), 1);

    now = now.addSecs(3600);
    updater->poll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->answered() == 2 && !updater->sessionInProgress(); }, 10000));
    EXPECT_TRUE(driver.calls.isEmpty()) << "scheduled checks that find nothing stay silent";

    // A later run remembers the last check.
    auto again = makeUpdater();
    ASSERT_EQ(again->start(), std::nullopt);
    QTest::qWait(50);
    // Neither the start nor this extra poll may send a request, as the stored time equals the
    // present one.
    again->poll();
    QTest::qWait(50);
    EXPECT_EQ(server->answered(), 2);
}

TEST_F(UpdaterTest, CancelledCheckIgnoresItsAnswer)
{
    reply.body = feed(release("1.2"));
    // Slows the answer so that it is still under way when the check is cancelled. The feed is 174
    // bytes, so it goes out in 11 pieces 20 ms apart, about 220 ms in all.
    reply.chunkSize = 16;
    reply.chunkIntervalMs = 20;
    auto updater = makeUpdater();
    ASSERT_EQ(updater->start(), std::nullopt);
    updater->checkForUpdates();
    ASSERT_TRUE(driver.cancel);
    // Cancelling ends the session within the call; the server need not have answered yet.
    driver.cancel();
    EXPECT_FALSE(updater->sessionInProgress());
    // Longer than the whole slow answer takes, so a late "found" would be in the list by now.
    QTest::qWait(400);
    EXPECT_EQ(driver.calls, (QStringList{"checking", "dismiss"}));
}

// Uses no fixture: a refused address leads to no request, so no server is needed.
TEST(UpdaterStart, NeedsAnHttpsFeed)
{
    RecordingDriver driver;
    for (const char* url : {"", "http://maker.example/feed.xml", "file:///tmp/feed.xml"}) {
        Updater::Config config;
        config.feedURL = QUrl(QString::fromLatin1(url));
        Updater updater(driver, config);
        EXPECT_TRUE(updater.start().has_value()) << url;
        EXPECT_FALSE(updater.isStarted()) << url;
    }
    // The address built into the application has to pass the same https rule.
    EXPECT_EQ(Updater::configuredFeedURL(), QUrl(QStringLiteral(QW_UPDATE_FEED_URL)));
    EXPECT_EQ(Updater::configuredFeedURL().scheme(), QStringLiteral("https"));
}

// The user's check says why a feed address or a feed is refused.
TEST_F(UpdaterTest, EachFeedFailureSaysWhy)
{
    // Offers a valid newer release, so an updater that followed the redirect would report "found"
    // and not an error.
    TestHttpsServer otherPort([](const TestHttpRequest&) { return TestHttpReply{200, {}, feed(release("1.2"))}; });
    ASSERT_TRUE(otherPort.start());
    const QByteArray port = QByteArray::number(server->port());
    // An empty `location` means that /feed.xml answers with `body`. The localhost row leads back
    // to the same server and port under another name, which is enough to make it another site. The
    // last body is one byte above the limit.
    struct Case {
        const char* name;
        QByteArray location;  // where /feed.xml redirects; none: it answers with the body
        QByteArray body;
        const char* error;
    } cases[] = {
        {"to another host", "https://localhost:" + port + "/feed.xml", {},
         "The update feed redirects to another site, which is refused."},
        {"to another port", otherPort.url(QStringLiteral("/feed.xml")).toEncoded(), {},
         "The update feed redirects to another site, which is refused."},
        {"in a loop", "/a", {}, "The update feed redirects in a loop."},
        {"too large", {}, QByteArray(Updater::kMaxFeedBytes + 1, ' '), "The update feed is too large to be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // /a leads back to /feed.xml, so the row that redirects to /a goes round in a loop.
        handler = [&](const TestHttpRequest& r) {
            if (r.path == "/a")
                return TestHttpReply::redirect(302, "/feed.xml");
            if (!c.location.isEmpty())
                return TestHttpReply::redirect(302, c.location);
            return TestHttpReply{200, {}, c.body};
        };
        driver.calls.clear();
        auto updater = makeUpdater();
        ASSERT_EQ(updater->start(), std::nullopt);
        updater->checkForUpdates();
        waitForCalls(2);
        EXPECT_EQ(driver.calls, (QStringList{"checking", "error"}));
        EXPECT_EQ(driver.error, QString::fromUtf8(c.error));
    }
    // The redirect must be refused before anything is sent to the other port, not after reading
    // its answer.
    EXPECT_EQ(otherPort.answered(), 0);

    Updater::Config config;
    config.feedURL = QUrl(QStringLiteral("http://maker.example/feed.xml"));
    Updater plain(driver, config);
    EXPECT_EQ(plain.start(), QStringLiteral("The update feed address is refused because it isn’t an https address."));
    driver.calls.clear();
    // A check on an updater that failed to start still tells the user why. It does so at once and
    // without "checking", since no request is made.
    plain.checkForUpdates();
    EXPECT_EQ(driver.calls, QStringList{"error"});
    EXPECT_EQ(driver.error, QStringLiteral("The update feed address is refused because it isn’t an https address."));
}

// The server answered, but what it sent can't be read: that is what the user is told, not that
// the server couldn't be reached.
TEST_F(UpdaterTest, AnswersThatCantBeReadSaySo)
{
    const QByteArray whole = feed(release("1.2") + release("1.3"));
    // The cut falls inside the document, so the closing tags are missing.
    const QByteArray half = whole.left(whole.size() / 2);
    // A small deflate body that inflates to 24 MiB of zeros.
    const QByteArray bomb = qCompress(QByteArray(24 << 20, '\0'), 9).mid(4);
    TestHttpReply cutShort{200, {}, half};
    // Announces the full length but sends half, so the transfer itself ends early.
    cutShort.claimedLength = whole.size();
    TestHttpReply cutShortUnannounced{200, {}, half};
    // With no length announced the transfer looks complete, and only the XML reader can tell that
    // the end is missing.
    cutShortUnannounced.noContentLength = true;
    const struct Case {
        const char* name;
        TestHttpReply reply;
    } cases[] = {
        {"a decompression bomb", TestHttpReply{200, {{"Content-Encoding", "deflate"}}, bomb}},
        {"cut short mid-XML", cutShort},
        {"cut short mid-XML with no length announced", cutShortUnannounced},
        {"not a feed", TestHttpReply{200, {}, "<html><body>Moved</body></html>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `handler` is never set in this test, so the server uses this reply.
        reply = c.reply;
        driver.calls.clear();
        auto updater = makeUpdater();
        ASSERT_EQ(updater->start(), std::nullopt);
        updater->checkForUpdates();
        waitForCalls(2);
        EXPECT_EQ(driver.calls, (QStringList{"checking", "error"}));
        EXPECT_EQ(driver.error, QStringLiteral("The update information couldn’t be read."));
    }
}

TEST_F(UpdaterTest, ThreeHopsOnTheFeedsSiteAndOnlyTheMakersLinks)
{
    // Each path leads to the next with a different redirect status, and all stay on the feed's
    // host and port, so all three must be followed.
    handler = [](const TestHttpRequest& r) {
        if (r.path == "/feed.xml")
            return TestHttpReply::redirect(301, "/moved/feed.xml");
        if (r.path == "/moved/feed.xml")
            return TestHttpReply::redirect(302, "/again/feed.xml");
        if (r.path == "/again/feed.xml")
            return TestHttpReply::redirect(307, "/final/feed.xml");
        // The download of 1.4 leads to another host, with "maker" only as a user name, and that of
        // 1.3 to another port. Both are newer than 1.2, so 1.2 is chosen only if they are dropped
        // before the choice.
        return TestHttpReply{200, {},
            feed("<release version=\"1.4\"><download>https://maker@evil.example/payload</download></release>"
                 "<release version=\"1.3\"><download>https://maker.example:8443/get</download></release>"
                 + release("1.2", "<notesLink>https://evil.example/notes</notesLink>"
                                  "<fullNotesLink>https://maker.example/notes</fullNotesLink>"))};
    };
    auto updater = makeUpdater();
    ASSERT_EQ(updater->start(), std::nullopt);
    updater->checkForUpdates();
    waitForCalls(2);
    ASSERT_EQ(driver.calls, (QStringList{"checking", "found"}));
    // Three redirects and the feed itself.
    EXPECT_EQ(server->answered(), 4);
    // Releases whose download leads off the maker's hosts are gone; so is a notes link.
    EXPECT_EQ(driver.item->version, QStringLiteral("1.2"));
    // A refused notes link costs only the link; the release and its other links stay.
    EXPECT_FALSE(driver.item->notesURL.has_value());
    EXPECT_EQ(driver.item->fullNotesURL, QUrl(QStringLiteral("https://maker.example/notes")));
    driver.reply(UpdateChoice::install);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://maker.example/get/1.2"))});
}

// No check on its own at the first launch; the second asks once; the answer is kept.
TEST_F(UpdaterTest, AsksBeforeCheckingOnItsOwn)
{
    reply.body = feed(release("1.2"));
    {
        // The block ends this updater before the next is made, as a launch ends, while the store
        // lives on.
        auto first = makeUpdater();
        ASSERT_EQ(first->start(), std::nullopt);
        QTest::qWait(100);
        EXPECT_EQ(server->answered(), 0);
        EXPECT_TRUE(driver.calls.isEmpty());
        EXPECT_FALSE(first->checksAutomatically());
        // The launch is noted at start, yet the answer stays empty. The second launch tells by
        // these two that it is time to ask.
        EXPECT_TRUE(store->hasLaunchedBefore());
        EXPECT_FALSE(store->automaticChecks().has_value());
        // The user's own check still runs.
        first->checkForUpdates();
        waitForCalls(2);
        EXPECT_EQ(driver.calls, (QStringList{"checking", "found"}));
        driver.reply(UpdateChoice::dismiss);
    }
    now = now.addDays(2);  // a scheduled check would be due
    driver.calls.clear();
    {
        auto second = makeUpdater();
        ASSERT_EQ(second->start(), std::nullopt);
        waitForCalls(1);
        EXPECT_EQ(driver.calls, QStringList{"permission"});
        // Still the one request from the user's check: while the question is open nothing is
        // fetched.
        EXPECT_EQ(server->answered(), 1);
        ASSERT_TRUE(driver.permissionReply);
        // Saying yes stores the answer and sets off the due check at once, with no poll() from the
        // test.
        driver.permissionReply(true);
        EXPECT_EQ(store->automaticChecks(), true);
        EXPECT_TRUE(second->checksAutomatically());
        waitForCalls(2);
        EXPECT_EQ(driver.calls.last(), QStringLiteral("found"));
        EXPECT_EQ(server->answered(), 2);
        driver.reply(UpdateChoice::dismiss);
    }
    // A stored yes brings one request two days later, a stored no brings none. The question must
    // not come back in either case.
    struct Later {
        bool answer;
        int requests;  // by a launch two days on
    } later[] = {{true, 1}, {false, 0}};
    for (const Later& l : later) {
        SCOPED_TRACE(l.answer);
        store->setAutomaticChecks(l.answer);
        now = now.addDays(2);
        driver.calls.clear();
        const int before = server->answered();
        auto next = makeUpdater();
        ASSERT_EQ(next->start(), std::nullopt);
        if (l.requests > 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return server->answered() - before == l.requests; }, 10000));
        } else {
            // Gives a wrong request time to appear, first after the start and then after an
            // explicit poll.
            QTest::qWait(200);
            next->poll();
            QTest::qWait(100);
            EXPECT_EQ(server->answered(), before);
        }
        EXPECT_FALSE(driver.calls.contains(QStringLiteral("permission")));
        EXPECT_EQ(next->checksAutomatically(), l.answer);
        // In the row that answers false nothing is found, so this is still the callback of an
        // updater that is gone, and calling it has no effect.
        if (driver.reply)
            driver.reply(UpdateChoice::dismiss);
    }
}
