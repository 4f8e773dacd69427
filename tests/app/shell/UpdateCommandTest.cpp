// "Check for Updates…" against a local HTTPS server: the feed probe's statuses, a refused
// connection and a time-out, each to its result, its alert or the updater's own check.
#include "ShellTestSupport.h"

#include "app/model/AppSettings.h"
#include "app/shell/UpdateCommand.h"
#include "platform/updater/UpdaterStore.h"
#include "tests/support/net/TestHttpsServer.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace qw;

namespace {

// An updater whose feed is `feed`, trusting the test server; not started, unless it is to check
// on its own (then its last check was just now, so none is due).
std::unique_ptr<qw::UpdateCommand> updaterFor(
    const QUrl& feed, int timeoutMs = 15000, bool automaticChecks = false)
{
    Updater::Config config;
    // With no automatic checks the store stays at the config's default. With them, a memory store
    // stamped with the current time keeps a scheduled check from falling due, so tests can count
    // requests exactly.
    if (automaticChecks) {
        auto store = std::make_shared<MemoryUpdaterStore>();
        store->setAutomaticChecks(true);
        store->setLastCheck(QDateTime::currentDateTimeUtc());
        config.store = store;
    }
    config.feedURL = feed;
    config.currentVersion = QStringLiteral("1.0");
    // The certificate is handed over twice, here for the updater's own check and below for the
    // probe, because the two make separate requests to the test server.
    config.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
    // A do-nothing handler, so a link the updater passes here opens nothing during a test run.
    config.openURL = [](const QUrl&) {};
    qw::UpdateCommand::ProbeOptions options;
    options.timeoutMs = timeoutMs;
    options.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
    return std::make_unique<qw::UpdateCommand>(
        std::make_unique<StandardUpdaterController>(automaticChecks, config), options);
}

// Presses OK on the command's information alert and keeps its two texts; the updater's own
// dialogs are left alone.
struct InfoAlert {
    QString title;
    QString message;
    // Goes up once per button press, while the two texts hold those of the latest box. Tests wait
    // for it to reach 1 before they read them.
    int seen = 0;
    // The connection ends with this timer, so polling stops when the alert goes out of scope. The
    // slot holds a reference to the updater, so declare the alert after it and it is destroyed
    // first.
    QTimer timer;
    explicit InfoAlert(qw::UpdateCommand& updater)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &updater] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                // The icon alone doesn't tell the command's alert from the updater's own message
                // boxes, so the driver's current window is excluded by address. That is what lets
                // a test expect `seen` to stay 0 while the updater's dialog is up.
                if (!box || !box->isVisible() || box->icon() != QMessageBox::Information
                    || box == updater.controller().driver().window())
                    continue;
                // Both texts are copied before the click, since pressing the button may close and
                // destroy the box.
                title = box->text();
                message = box->informativeText();
                ++seen;
                box->buttons().front()->click();
            }
        });
        timer.start(20);
    }
};

// Waits up to `ms` for a condition that depends on events. Returns whether it holds in the end, so
// callers can wrap the call in an assertion.
bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    // qWait runs the event loop between looks; a plain sleep would hold back the signals and the
    // alert's polling timer that the condition waits for.
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
    // Asked once more after the loop, so a condition that came true during the last wait still
    // counts.
    return done();
}

}  // namespace

TEST(UpdateCommandTest, EachStatusLeadsToItsResult)
{
    // Differs from the "1.0" given to the updater in updaterFor, so the "2.3" expected in the
    // alert shows that its text uses the application's version.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3"));
    struct Case {
        int status;
        qw::UpdateCommand::ProbeResult result;
    };
    using R = qw::UpdateCommand::ProbeResult;
    // 405 and 501 count as reachable because a server may turn down HEAD and still serve the feed
    // to GET. 404 and 410 mean there is no feed to offer anything newer, hence up to date; 403 and
    // 500 are failures.
    const Case cases[] = { { 200, R::reachable }, { 204, R::reachable }, { 405, R::reachable },
        { 501, R::reachable }, { 404, R::upToDate }, { 410, R::upToDate }, { 500, R::failed },
        { 403, R::failed } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TestHttpsServer server([&](const TestHttpRequest& request) {
            TestHttpReply reply;
            // The updater's own check reads an empty feed; only the probe sees the status.
            reply.status = request.method == "HEAD" ? c.status : 200;
            if (request.method == "GET")
                reply.body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel/></rss>";
            return reply;
        });
        ASSERT_TRUE(server.start());
        auto updater = updaterFor(server.url(QStringLiteral("/updates/quirewell.xml")));
        // The spy and the alert are in place before the check starts, so neither a signal nor a
        // box can be missed.
        QSignalSpy finished(updater.get(), &qw::UpdateCommand::probeFinished);
        InfoAlert alert(*updater);

        updater->checkForUpdates();
        EXPECT_TRUE(updater->checking());
        updater->checkForUpdates();  // during the probe: nothing
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
        EXPECT_FALSE(updater->checking());
        EXPECT_EQ(finished.at(0).at(0).value<R>(), c.result);
        // At least one rather than exactly one, because after a reachable probe the updater's GET
        // may already have been answered. It also guards the indexing below.
        ASSERT_GE(server.answered(), 1);
        EXPECT_EQ(server.requests()[0].method, QByteArray("HEAD"));
        EXPECT_EQ(server.requests()[0].path, QByteArray("/updates/quirewell.xml"));

        if (c.result == R::reachable) {
            // The updater's own check follows with its GET; no alert of ours.
            ASSERT_TRUE(waitFor([&] { return server.answered() == 2; }));
            EXPECT_EQ(server.requests()[1].method, QByteArray("GET"));
            // Leaves time for a couple of the alert's 20 ms polls, so an unwanted box would be
            // noticed before the count is checked.
            QTest::qWait(50);
            EXPECT_EQ(alert.seen, 0);
        } else {
            // The signal and the answered alert are separate moments, so seeing the first doesn't
            // mean the second has happened yet.
            ASSERT_TRUE(waitFor([&] { return alert.seen == 1; }));
            QTest::qWait(50);
            EXPECT_EQ(server.answered(), 1);
            // The updater doesn't check on its own: the messages promise nothing of the kind.
            const QString name = qw::UpdateCommand::displayName();
            if (c.result == R::upToDate) {
                EXPECT_EQ(alert.title, QStringLiteral("You’re up to date"));
                EXPECT_EQ(alert.message, name + QStringLiteral(" 2.3 is the newest version."));
            } else {
                EXPECT_EQ(alert.title, QStringLiteral("Couldn’t check for updates"));
                EXPECT_EQ(alert.message,
                    QStringLiteral("Check your internet connection and try again."));
            }
        }
        // The updater's own check may have put up a window. It is closed here so that it doesn't
        // stay visible into the next case; the driver gives null when there is none.
        if (QWidget* window = updater->controller().driver().window())
            window->close();
    }
}

// The alerts say the application checks on its own only while its scheduled checks run.
TEST(UpdateCommandTest, MessagesPromiseChecksOnItsOwnOnlyWhileTheyRun)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3"));
    const QString name = qw::UpdateCommand::displayName();
    struct Case {
        int status;
        bool automatic;
        QString message;
    };
    // Each of the two failing statuses runs with scheduled checks on and off. The first sentence
    // depends on the status, and the one about checking on its own is added only when they are on.
    const Case cases[] = {
        { 404, true,
            name + QStringLiteral(" 2.3 is the newest version. ") + name
                + QStringLiteral(" checks for updates on its own and will let you know when "
                                 "there’s a new one.") },
        { 404, false, name + QStringLiteral(" 2.3 is the newest version.") },
        { 500, true,
            QStringLiteral("Check your internet connection and try again. ") + name
                + QStringLiteral(" also checks on its own about once a day.") },
        { 500, false, QStringLiteral("Check your internet connection and try again.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << (c.automatic ? " automatic" : " by hand"));
        // HEAD and GET get the same status here, since neither 404 nor 500 lets the updater's own
        // GET follow.
        TestHttpsServer server([&](const TestHttpRequest&) {
            TestHttpReply reply;
            reply.status = c.status;
            return reply;
        });
        ASSERT_TRUE(server.start());
        // The time-out repeats the default, just to reach the argument after it.
        auto updater = updaterFor(server.url(QStringLiteral("/feed.xml")), 15000, c.automatic);
        EXPECT_EQ(updater->controller().updater().checksAutomatically(), c.automatic);
        InfoAlert alert(*updater);
        updater->checkForUpdates();
        ASSERT_TRUE(waitFor([&] { return alert.seen == 1; }));
        EXPECT_EQ(alert.message, c.message);
        EXPECT_EQ(server.answered(), 1) << "no scheduled check was due";
    }
}

// The probe follows redirects only on the feed's own site, a chain of several hops included;
// meanwhile the application shows a busy cursor.
TEST(UpdateCommandTest, ProbeStaysOnTheFeedsSiteAndShowsItIsBusy)
{
    struct Case {
        const char* name;
        QByteArray firstHop;
        qw::UpdateCommand::ProbeResult result;
    };
    using R = qw::UpdateCommand::ProbeResult;
    const Case cases[] = { { "three hops on the feed's site", "/hop2", R::reachable },
        { "to another host", "https://localhost:%1/feed.xml", R::failed } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler needs the port of the server it is passed to, which doesn't exist yet. The
        // pointer is set before start(), so it is valid by the time a request comes in.
        TestHttpsServer* self = nullptr;
        TestHttpsServer server([&](const TestHttpRequest& request) {
            if (request.path == "/feed.xml")
                return TestHttpReply::redirect(302,
                    QByteArray(c.firstHop).replace("%1", QByteArray::number(self->port())));
            if (request.path == "/hop2")
                return TestHttpReply::redirect(301, "/hop3");
            if (request.path == "/hop3")
                return TestHttpReply::redirect(307, "/updates/quirewell.xml");
            TestHttpReply reply;
            if (request.method == "GET")
                reply.body = "<?xml version=\"1.0\"?><updates/>";
            return reply;
        });
        self = &server;
        ASSERT_TRUE(server.start());
        auto updater = updaterFor(server.url(QStringLiteral("/feed.xml")));
        QSignalSpy finished(updater.get(), &qw::UpdateCommand::probeFinished);
        InfoAlert alert(*updater);
        updater->checkForUpdates();
        // The cursor must already be set when checkForUpdates() returns. This one is an assertion
        // because the next line dereferences the pointer.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(finished.at(0).at(0).value<R>(), c.result);
        if (c.result == R::failed) {
            ASSERT_TRUE(waitFor([&] { return alert.seen == 1; }));
            EXPECT_EQ(server.answered(), 1) << "the other host was not asked";
        } else {
            // The probe asks for /feed.xml, /hop2, /hop3 and then the final path, so the end of
            // the chain is the fourth request, index 3.
            EXPECT_EQ(server.requests()[3].path, QByteArray("/updates/quirewell.xml"));
        }
        if (QWidget* window = updater->controller().driver().window())
            window->close();
    }
}

TEST(UpdateCommandTest, RefusedAndSilentServersFail)
{
    // A port nothing listens on.
    QTcpServer closed;
    // Listening without naming a port makes the system pick a free one. Closing the server
    // afterwards leaves a port number that refuses connections.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 freePort = closed.serverPort();
    closed.close();
    // A server that takes the connection and never says a word.
    QTcpServer silent;
    // Records that connections arrived. The sockets belong to `silent`, which deletes them, so
    // plain pointers are enough.
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held.push_back(socket);
    });
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    for (const quint16 port : { freePort, silent.serverPort() }) {
        SCOPED_TRACE(port);
        QUrl feed(QStringLiteral("https://127.0.0.1/feed.xml"));
        feed.setPort(port);
        // A short time-out, since the silent server's case has to wait it out in full.
        auto updater = updaterFor(feed, 400);
        QSignalSpy finished(updater.get(), &qw::UpdateCommand::probeFinished);
        InfoAlert alert(*updater);
        QElapsedTimer clock;
        clock.start();
        updater->checkForUpdates();
        ASSERT_TRUE(waitFor([&] { return alert.seen == 1; }));
        // No further wait: once the alert has been answered, the probe's signal must already have
        // been sent.
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<qw::UpdateCommand::ProbeResult>(),
            qw::UpdateCommand::ProbeResult::failed);
        EXPECT_EQ(alert.title, QStringLiteral("Couldn’t check for updates"));
        if (port == silent.serverPort()) {
            // The limit is 50 ms under the 400 ms time-out to allow for timer slack. The refused
            // port isn't timed, as a refusal can come back at once.
            EXPECT_GE(clock.elapsed(), 350);  // it waited for the time-out
        }
    }
    // Shows that the silent server was really connected to, so its failure came from the silence
    // and not from a connection that was never made.
    EXPECT_FALSE(held.empty());
}

TEST(UpdateCommandTest, WithoutAFeedTheUpdatersOwnCheckStartsAtOnce)
{
    auto updater = updaterFor(QUrl());
    QSignalSpy finished(updater.get(), &qw::UpdateCommand::probeFinished);
    updater->checkForUpdates();
    // With an empty feed URL no probe is started, so the command isn't busy right after the call
    // and no result is signalled.
    EXPECT_FALSE(updater->checking());
    EXPECT_EQ(finished.count(), 0);
    // The updater's own dialog says there is no feed to check.
    QWidget* window = updater->controller().driver().window();
    // Looked up without waiting, so the dialog has to be up by the time checkForUpdates() returns.
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();
}

// The application's updater keeps what it remembers in the settings, under the keys stored
// files hold.
TEST(UpdateCommandTest, ItsStateIsKeptInTheSettings)
{
    // Starts from empty settings, so values left by an earlier run can't decide whether this
    // counts as a first launch.
    QSettings().clear();
    Updater::Config config;
    config.feedURL = QUrl(QStringLiteral("https://maker.example/feed.xml"));
    config.currentVersion = QStringLiteral("1.0");
    config.store
        = UpdateCommand::settingsStore(std::make_shared<AppSettings>(AppSettings::systemStore()));
    StandardUpdaterController first(false, config);
    ASSERT_EQ(first.startUpdater(), std::nullopt);
    EXPECT_FALSE(first.updater().checksAutomatically());
    // Read through a separate QSettings object, which shows that the store wrote to the
    // application's settings under this exact key.
    EXPECT_EQ(QSettings().value(QStringLiteral("updaterHasLaunchedBefore")).toBool(), true);

    // A later launch of a user who said yes, checked a moment ago.
    QSettings().setValue(QStringLiteral("updaterAutomaticChecks"), true);
    // A last check of just now means none is due, so starting the second updater gives it no
    // reason to contact the feed.
    QSettings().setValue(QStringLiteral("updaterLastCheck"), QDateTime::currentDateTimeUtc());
    // A new store over the same settings stands in for the later launch, so the values must come
    // from what is saved and not from the first store's memory.
    config.store
        = UpdateCommand::settingsStore(std::make_shared<AppSettings>(AppSettings::systemStore()));
    StandardUpdaterController later(false, config);
    ASSERT_EQ(later.startUpdater(), std::nullopt);
    EXPECT_TRUE(later.updater().checksAutomatically());
    // Leaves nothing behind that would switch automatic checks on for tests that run later.
    QSettings().clear();
}
