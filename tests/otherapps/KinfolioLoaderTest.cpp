/*
 * Checks how the loader picks between network, cache and shipped copy, against a local HTTPS
 * server, a clock the tests move and a temporary cache folder. A refresh asks the version 2 feed
 * first and version 1 only if that fails; an accepted body goes to kinfolio.json, and its
 * validators, source address and time of check go to kinfolio.meta.json. A check that is not due,
 * a 304 and a failure all hand back an empty result, so tests tell them apart by the server's
 * count of answers and by the files. A check, even a failed one, uses up the day, so a test that
 * wants another must move the clock or remove the metadata.
 */
#include "otherapps/KinfolioHosts.h"
#include "otherapps/KinfolioLoader.h"
#include "otherapps/KinfolioValidator.h"

#include "tests/support/net/TestHttpsServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace qw;

namespace {

// Equal arguments give equal feeds, so tests rebuild the expected value instead of keeping it:
// feedOf(2) has the ids "app-0" and "app-1". The prefix tells cached, shipped and fetched feeds
// apart.
KinfolioFeed feedOf(int n, const QString& prefix = QStringLiteral("app"))
{
    KinfolioFeed feed;
    for (int i = 0; i < n; ++i) {
        KinfolioEntry e;
        e.id = prefix + QStringLiteral("-%1").arg(i);
        e.name = QStringLiteral("App %1").arg(i);
        e.detail = QStringLiteral("Does one thing.");
        e.symbol = QStringLiteral("star.fill");
        e.tint = QStringLiteral("blue");
        e.url = QStringLiteral("https://") + KinfolioHosts::makerHost() + QStringLiteral("/mac/a");
        feed.apps.push_back(e);
    }
    return feed;
}

// A missing file reads as empty bytes, just like an empty one; a test that cares about the
// difference has to ask QFile::exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folder first, because the loader's cache folder doesn't exist until something is
// stored. A failed ASSERT leaves this function only, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A loader pointed at a local server, with a clock the test moves and a cache folder of its own.
class KinfolioLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The lambda looks up m_handler for each request, so a test can change the answers while
        // the server is running.
        m_server = std::make_unique<TestHttpsServer>(
            [this](const TestHttpRequest& r) { return m_handler(r); }, 40);
        ASSERT_TRUE(m_server->start());
        m_now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    }

    QString cacheDir() const { return m_dir.filePath(QStringLiteral("cache/Kinfolio")); }
    // The address contains the server's port, so it can be asked for only after SetUp has started
    // the server.
    QUrl v2() const { return m_server->url(QStringLiteral("/mac/kinfolio-2.json")); }
    QUrl v1() const { return m_server->url(QStringLiteral("/mac/kinfolio.json")); }

    // The order of the sources is the order in which they are asked. Clock and shipped copy are
    // read through this at each call, so changing m_now or m_shipped also affects a loader already
    // made.
    KinfolioLoader loader(const QString& cache = {})
    {
        return KinfolioLoader(
            {{v2(), KinfolioValidator::maxAppsV2}, {v1(), KinfolioValidator::maxAppsV1}},
            cache.isEmpty() ? cacheDir() : cache, [this] { return m_shipped; },
            [this] { return m_now; },
            [this](const HttpRequest& request, std::function<void(HttpResponse)> done) {
                // Recorded before the certificate is added, so m_sent shows the request as the
                // loader built it.
                m_sent.push_back(request);
                HttpRequest trusted = request;
                trusted.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
                m_client.send(trusted, nullptr, std::move(done));
            });
    }

    // Runs the event loop until the callback has come, which also covers a check that is not due.
    // The callback writes to locals of this function; the 20 s wait outlasts the 10 s limit of a
    // single request.
    std::optional<KinfolioFeed> refresh(const KinfolioLoader& l)
    {
        bool answered = false;
        std::optional<KinfolioFeed> result;
        l.refresh([&](std::optional<KinfolioFeed> feed) {
            answered = true;
            result = std::move(feed);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
        return result;
    }

    // A missing or unreadable file gives a default Meta, so an empty url here can mean no file as
    // well as a file without that key.
    KinfolioLoader::Meta meta() const
    {
        return KinfolioLoader::Meta::fromJson(readFile(cacheDir() + "/kinfolio.meta.json"))
            .value_or(KinfolioLoader::Meta{});
    }

    std::vector<QByteArray> pathsAsked() const
    {
        std::vector<QByteArray> paths;
        for (const TestHttpRequest& r : m_server->requests())
            paths.push_back(r.path);
        return paths;
    }

    // Exactly 86400 seconds, the first moment at which a check made at the old time is due again.
    void nextDay() { m_now = m_now.addSecs(86400); }

    QTemporaryDir m_dir;
    std::unique_ptr<TestHttpsServer> m_server;
    // Until a test sets its own handler both sources answer 404, so a refresh fails.
    std::function<TestHttpReply(const TestHttpRequest&)> m_handler = [](const TestHttpRequest&) {
        return TestHttpReply{404, {}, {}};
    };
    HttpClient m_client;
    QDateTime m_now;
    // Empty means that there is no shipped copy to fall back on.
    std::optional<QByteArray> m_shipped;
    std::vector<HttpRequest> m_sent;
};

TEST_F(KinfolioLoaderTest, FirstFetchIsStoredThenTheDayIsUsedThenA304KeepsTheCache)
{
    const QByteArray body = feedOf(2).toJson();
    m_handler = [&](const TestHttpRequest& r) {
        if (r.header("If-None-Match") == "\"abc\"")
            return TestHttpReply{304, {}, {}};
        return TestHttpReply{
            200, {{"ETag", "\"abc\""}, {"Last-Modified", "Sun, 01 Mar 2026 08:00:00 GMT"}}, body};
    };
    const KinfolioLoader l = loader();
    // Nothing is stored yet, and without a time of check the feed is due.
    EXPECT_TRUE(l.isDue());

    bool answered = false;
    // Called directly and not through the helper, which would wait and so hide whether the
    // callback ran inside the call.
    l.refresh([&](std::optional<KinfolioFeed>) { answered = true; });
    EXPECT_FALSE(answered);  // the answer comes later, through the event loop
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
    // The first request was unconditional and carried the limits.
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_server->requests()[0].header("Accept"), "application/json");
    EXPECT_FALSE(m_server->requests()[0].hasHeader("If-None-Match"));
    EXPECT_EQ(m_sent[0].maxBytes, KinfolioValidator::maxBytes);
    EXPECT_EQ(m_sent[0].inactivityTimeoutMs, 5000);
    EXPECT_EQ(m_sent[0].totalTimeoutMs, 10000);

    // The cache holds the bytes as received, not a feed written out again.
    EXPECT_EQ(readFile(cacheDir() + "/kinfolio.json"), body);
    const KinfolioLoader::Meta stored = meta();
    EXPECT_EQ(stored.etag, QStringLiteral("\"abc\""));
    EXPECT_EQ(stored.lastModified, QStringLiteral("Sun, 01 Mar 2026 08:00:00 GMT"));
    EXPECT_EQ(stored.url, v2().toString());
    EXPECT_EQ(stored.checkedAt, m_now);
    ASSERT_TRUE(l.loadLocal());
    EXPECT_EQ(l.loadLocal()->second, KinfolioSource::cache);
    EXPECT_EQ(l.loadLocal()->first, feedOf(2));

    // Within the day: nothing is sent.
    m_now = m_now.addSecs(86399);
    EXPECT_FALSE(l.isDue());
    EXPECT_FALSE(refresh(l));
    EXPECT_EQ(m_server->answered(), 1);

    // A day later: a conditional request; its 304 ends the check without asking version 1.
    m_now = m_now.addSecs(1);
    // A 304 brings no new feed, so the result is empty although the check succeeded.
    EXPECT_FALSE(refresh(l));
    ASSERT_EQ(m_server->answered(), 2);
    EXPECT_EQ(m_server->requests()[1].path, "/mac/kinfolio-2.json");
    EXPECT_EQ(m_server->requests()[1].header("If-None-Match"), "\"abc\"");
    EXPECT_EQ(m_server->requests()[1].header("If-Modified-Since"),
              "Sun, 01 Mar 2026 08:00:00 GMT");
    EXPECT_EQ(readFile(cacheDir() + "/kinfolio.json"), body);

    // A clock set back before the last check makes it due again.
    m_now = m_now.addSecs(-3 * 86400);
    EXPECT_TRUE(l.isDue());
}

TEST_F(KinfolioLoaderTest, FallsBackToVersionOneAndAsksVersionTwoAfreshNextTime)
{
    m_handler = [&](const TestHttpRequest& r) {
        // Sixty entries are the most version 1 may have; the next test refuses 61.
        if (r.path == "/mac/kinfolio.json")
            return TestHttpReply{200, {{"ETag", "\"v1\""}}, feedOf(60).toJson()};
        return TestHttpReply{404, {}, {}};
    };
    const KinfolioLoader l = loader();
    const auto feed = refresh(l);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->apps.size(), 60u);
    // The stored address says which source the validators belong to; only that source is asked
    // conditionally next time.
    EXPECT_EQ(meta().url, v1().toString());

    nextDay();
    // Now both sources answer 304. Version 2 was sent no validators, so its answer proves nothing
    // about the cache and the loader goes on to version 1.
    m_handler = [](const TestHttpRequest&) { return TestHttpReply{304, {}, {}}; };
    EXPECT_FALSE(refresh(l));
    // Version 2 unconditionally (its 304 then counts as a failure), version 1 conditionally.
    ASSERT_EQ(m_server->answered(), 4);
    EXPECT_FALSE(m_server->requests()[2].hasHeader("If-None-Match"));
    EXPECT_EQ(m_server->requests()[3].path, "/mac/kinfolio.json");
    EXPECT_EQ(m_server->requests()[3].header("If-None-Match"), "\"v1\"");
}

TEST_F(KinfolioLoaderTest, RefusedBodiesAndRedirectsFailTheSourceAndLeaveTheCache)
{
    const QByteArray cached = feedOf(1, QStringLiteral("old")).toJson();
    QByteArray huge = feedOf(1).toJson();
    // Spaces after the opening brace are legal JSON, so the body is wrong in its size alone.
    huge.insert(1, QByteArray(KinfolioValidator::maxBytes, ' '));
    TestHttpReply streamedHuge{200, {}, huge};
    // Without a declared length the loader can't refuse the body from its headers; the cap has to
    // act while the chunks arrive.
    streamedHuge.noContentLength = true;
    streamedHuge.chunkSize = 64 * 1024;
    streamedHuge.chunkIntervalMs = 20;
    // The same host on another port serves a good feed: still not the feed's own site.
    TestHttpsServer otherPort([&](const TestHttpRequest&) {
        return TestHttpReply{200, {}, feedOf(1).toJson()};
    });
    ASSERT_TRUE(otherPort.start());
    // Both answers of a case must fail, or the refresh would return a feed. "localhost" reaches
    // the same machine but is another host name, so that redirect is refused as well.
    const struct {
        const char* name;
        TestHttpReply v2;
        TestHttpReply v1;
    } cases[] = {
        {"61 entries from version 1", {404, {}, {}}, {200, {}, feedOf(61).toJson()}},
        {"redirect to another host",
         TestHttpReply::redirect(302, "https://localhost:" + QByteArray::number(m_server->port())
                                          + "/mac/kinfolio-2.json"),
         {500, {}, {}}},
        {"redirect to http",
         TestHttpReply::redirect(
             301, "http://127.0.0.1:" + QByteArray::number(m_server->port()) + "/feed"),
         {404, {}, {}}},
        {"redirect to another port of the same host",
         TestHttpReply::redirect(302, otherPort.url(QStringLiteral("/mac/kinfolio-2.json")).toEncoded()),
         {404, {}, {}}},
        {"redirect naming a user",
         TestHttpReply::redirect(302, "https://maker@127.0.0.1:" + QByteArray::number(m_server->port())
                                          + "/mac/kinfolio-2.json"),
         {404, {}, {}}},
        {"body past the cap", streamedHuge, {200, {}, "not json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same cache and no metadata. If the metadata stayed, the failed
        // check of the case before would have used up the day and nothing would be sent.
        writeFile(cacheDir() + "/kinfolio.json", cached);
        QFile::remove(cacheDir() + "/kinfolio.meta.json");
        // The server counts over all cases, so each one compares with the count at its start.
        const int before = m_server->answered();
        m_handler = [&](const TestHttpRequest& r) {
            if (r.path == "/mac/kinfolio-2.json")
                return c.v2;
            if (r.path == "/mac/kinfolio.json")
                return c.v1;
            return TestHttpReply{200, {}, feedOf(1).toJson()};  // where redirects would lead
        };
        EXPECT_FALSE(refresh(loader()));
        EXPECT_EQ(readFile(cacheDir() + "/kinfolio.json"), cached);
        // A failed check stores its time but no source address.
        EXPECT_FALSE(meta().url);
        // Both sources were asked and nothing else: refused redirects were not followed.
        ASSERT_EQ(m_server->answered(), before + 2);
        EXPECT_EQ(m_server->requests()[before + 1].path, "/mac/kinfolio.json");
    }
    EXPECT_EQ(otherPort.answered(), 0);
}

TEST_F(KinfolioLoaderTest, SlowServerHitsTheTotalTimeLimit)
{
    // One byte a second keeps the transfer alive past the inactivity limit, never to its end.
    TestHttpReply slow{200, {}, feedOf(1).toJson()};
    // With a byte each second the 5 s inactivity limit is never reached, while the 10 s total
    // limit ends the transfer after about ten bytes, far short of the whole feed.
    slow.chunkSize = 1;
    slow.chunkIntervalMs = 1000;
    m_handler = [&](const TestHttpRequest&) { return slow; };
    // A single source, so there is one timeout to wait for and no second request after it.
    KinfolioLoader l(
        {{v2(), 200}}, cacheDir(), [] { return std::nullopt; }, [this] { return m_now; },
        [this](const HttpRequest& request, std::function<void(HttpResponse)> done) {
            HttpRequest trusted = request;
            trusted.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
            m_client.send(trusted, nullptr, [this, done](HttpResponse r) {
                // Here m_sent only counts responses; the empty request has no meaning of its own.
                m_sent.push_back({});
                EXPECT_EQ(r.error, HttpResponse::Error::timedOut);
                done(std::move(r));
            });
        });
    EXPECT_FALSE(refresh(l));
    EXPECT_EQ(m_sent.size(), 1u);
    EXPECT_FALSE(QFile::exists(cacheDir() + "/kinfolio.json"));
}

TEST_F(KinfolioLoaderTest, DamagedCacheIsIgnoredForTheShippedCopyAndUnconditionalRequests)
{
    m_shipped = feedOf(3, QStringLiteral("shipped")).toJson();
    // Cut off in the middle of an entry, as after an interrupted write.
    writeFile(cacheDir() + "/kinfolio.json", "{\"schema\":1,\"apps\":[{\"id\":");
    // The metadata is intact and names version 2, so only the state of the cached body can stop
    // its tag from being sent. It has no time of check, so a check is due.
    KinfolioLoader::Meta old;
    old.etag = QStringLiteral("\"stale\"");
    old.url = v2().toString();
    writeFile(cacheDir() + "/kinfolio.meta.json", old.toJson());

    const KinfolioLoader l = loader();
    const auto local = l.loadLocal();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->second, KinfolioSource::shipped);
    EXPECT_EQ(local->first, feedOf(3, QStringLiteral("shipped")));

    m_handler = [](const TestHttpRequest&) { return TestHttpReply{304, {}, {}}; };
    // A tag may be sent only with a usable cached body: a 304 in reply to it would confirm a copy
    // that can't be read.
    EXPECT_FALSE(refresh(l));
    ASSERT_EQ(m_server->answered(), 2);  // the unconditional 304 failed version 2
    EXPECT_FALSE(m_server->requests()[0].hasHeader("If-None-Match"));

    // Valid JSON but not a valid feed. The cache is still damaged, so neither place has anything
    // to load.
    m_shipped = QByteArray("{}");
    EXPECT_FALSE(l.loadLocal());
}

// A validator that breaks the rule is dropped, but the feed that came with it is still accepted.
// The limit is inclusive: 200 characters are kept, 201 are not.
TEST_F(KinfolioLoaderTest, StoredValidatorsMustBeShortPrintableAscii)
{
    const struct {
        const char* name;
        QByteArray etag;
        std::optional<QString> stored;
    } cases[] = {
        {"plain", "\"x1\"", QStringLiteral("\"x1\"")},
        {"200 characters", QByteArray(200, 'e'), QString(200, u'e')},
        {"201 characters", QByteArray(201, 'e'), std::nullopt},
        {"non-ASCII", "\"caf\xc3\xa9\"", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before used up its day, so without this step the next refresh would send
        // nothing.
        nextDay();
        m_handler = [&](const TestHttpRequest&) {
            return TestHttpReply{200, {{"ETag", c.etag}}, feedOf(1).toJson()};
        };
        ASSERT_TRUE(refresh(loader()));
        // A refused tag also clears the one before: after the 200-character round has stored its
        // tag, the 201-character round must leave none.
        EXPECT_EQ(meta().etag, c.stored);
        EXPECT_FALSE(meta().lastModified);
    }
}

TEST_F(KinfolioLoaderTest, MetadataFileStates)
{
    // An empty object: due, and rewritten with only the stamp when the check fails.
    writeFile(cacheDir() + "/kinfolio.meta.json", "{}");
    const KinfolioLoader l = loader();
    EXPECT_TRUE(l.isDue());
    // Both sources answer 404 here, which accounts for the two answers counted next.
    EXPECT_FALSE(refresh(l));
    EXPECT_EQ(m_server->answered(), 2);
    const QJsonObject written =
        QJsonDocument::fromJson(readFile(cacheDir() + "/kinfolio.meta.json")).object();
    EXPECT_EQ(written.keys(), QStringList{QStringLiteral("checkedAtUnix")});
    // The stamp is in seconds with the milliseconds as a fraction, hence the division by 1000.
    EXPECT_DOUBLE_EQ(written.value(QStringLiteral("checkedAtUnix")).toDouble(),
                     static_cast<double>(m_now.toMSecsSinceEpoch()) / 1000.0);
    // The failed check used up the day.
    EXPECT_FALSE(refresh(l));
    EXPECT_EQ(m_server->answered(), 2);

    // A wrong top-level type, a wrong value type and text that isn't JSON all count as never
    // checked, so damage costs one extra request and can't stop the checks.
    for (const QByteArray& damaged : {QByteArray("[]"), QByteArray("{\"checkedAt\":\"x\"}"),
                                      QByteArray("{\"checkedAtUnix\":\"x\"}"),
                                      QByteArray("not json")}) {
        writeFile(cacheDir() + "/kinfolio.meta.json", damaged);
        EXPECT_TRUE(l.isDue()) << damaged.constData();
    }
}

// The time of the last check as an earlier version wrote it (seconds since 2001-01-01) and as it
// is written now (seconds since the Unix epoch): both name the same moment.
TEST_F(KinfolioLoaderTest, TimeOfCheckInEveryStoredForm)
{
    // One hour back keeps the check within the day, and the 250 ms show whether the fraction
    // survives.
    const QDateTime checked = m_now.addSecs(-3600).addMSecs(250);
    // With the clock at 09:00 UTC on 1 March 2026 this is 1772352000.25, and the line below gives
    // 794044800.25 for the same moment.
    const double unix = static_cast<double>(checked.toMSecsSinceEpoch()) / 1000.0;
    const double since2001 = unix - 978307200.0;
    // An empty expected time means the metadata is read but its time is not usable. In the case
    // with both keys, the old one set to 0 would mean the start of 2001 if it won.
    struct Case {
        const char* name;
        QByteArray json;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"seconds since 2001", "{\"etag\":\"e\",\"checkedAt\":" + QByteArray::number(since2001, 'f', 3) + "}",
         checked},
        {"seconds since 1970", "{\"etag\":\"e\",\"checkedAtUnix\":" + QByteArray::number(unix, 'f', 3) + "}",
         checked},
        {"both: the new one wins", "{\"checkedAt\":0,\"checkedAtUnix\":" + QByteArray::number(unix, 'f', 3) + "}",
         checked},
        {"beyond any date", "{\"etag\":\"e\",\"checkedAt\":1e300}", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = KinfolioLoader::Meta::fromJson(c.json);
        // Even a time beyond any date doesn't spoil the rest: the object is still read, only
        // without a time.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->checkedAt, c.expected);
        // Written back in the new form only, and read again to the same moment.
        const QJsonObject written = QJsonDocument::fromJson(read->toJson()).object();
        EXPECT_FALSE(written.contains(QStringLiteral("checkedAt")));
        EXPECT_EQ(written.contains(QStringLiteral("checkedAtUnix")), c.expected.has_value());
        // The whole object is compared, so the tag has to survive the round trip along with the
        // time.
        EXPECT_EQ(KinfolioLoader::Meta::fromJson(read->toJson()), read);

        // An hour ago in either form: not due yet.
        writeFile(cacheDir() + "/kinfolio.meta.json", c.json);
        // A time that can't be used is treated like none, so the check is due at once.
        EXPECT_EQ(loader().isDue(), !c.expected.has_value());
    }
}

TEST_F(KinfolioLoaderTest, UnwritableCacheStillReturnsTheFeedAndChecksEveryTime)
{
    // A file where the cache folder's parent should be: nothing can be created below it.
    writeFile(m_dir.filePath(QStringLiteral("blocked")), "x");
    const QString cache = m_dir.filePath(QStringLiteral("blocked/Kinfolio"));
    m_shipped = feedOf(1, QStringLiteral("shipped")).toJson();
    m_handler = [](const TestHttpRequest&) { return TestHttpReply{200, {}, feedOf(2).toJson()}; };
    const KinfolioLoader l = loader(cache);
    // The clock doesn't move between the rounds. The second one still reaches the server because
    // the first could not store its time of check.
    for (int round = 0; round < 2; ++round) {
        const auto feed = refresh(l);
        ASSERT_TRUE(feed);
        EXPECT_EQ(*feed, feedOf(2));
        // The fetched feed was returned but not stored, so a local load still finds only the
        // shipped copy.
        EXPECT_EQ(l.loadLocal()->second, KinfolioSource::shipped);
    }
    EXPECT_EQ(m_server->answered(), 2);
}

TEST(KinfolioLoader, DefaultsAndSourceNames)
{
    const auto& feeds = KinfolioLoader::defaultFeeds();
    // The entries are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(feeds.size(), 2u);
    EXPECT_EQ(feeds[0].url.toString(),
              "https://" + KinfolioHosts::makerHost() + "/mac/kinfolio-2.json");
    EXPECT_EQ(feeds[0].maxApps, 200);
    EXPECT_EQ(feeds[1].url.toString(),
              "https://" + KinfolioHosts::makerHost() + "/mac/kinfolio.json");
    EXPECT_EQ(feeds[1].maxApps, 60);
    // Even a loader given no feeds names version 2 as its primary address.
    EXPECT_EQ(KinfolioLoader({}, {}).primaryFeedURL(), KinfolioLoader::version2FeedURL());
    EXPECT_TRUE(KinfolioLoader::defaultCacheDirectory().endsWith("/Kinfolio"));

    // The shipped copy is a valid feed of this build.
    const auto shipped = KinfolioLoader::readShippedFeed();
    ASSERT_TRUE(shipped);
    // decode reports a bad feed by throwing. The larger version 2 limit applies to the shipped
    // copy.
    EXPECT_NO_THROW(KinfolioValidator::decode(*shipped, KinfolioValidator::maxAppsV2));

    // Each source must come back from its own text unchanged.
    for (KinfolioSource s : {KinfolioSource::network, KinfolioSource::cache,
                             KinfolioSource::shipped, KinfolioSource::none})
        EXPECT_EQ(kinfolioSourceFromString(toString(s)), s);
    // Names are matched with their case, so a capital letter makes the text unknown and the result
    // empty.
    EXPECT_FALSE(kinfolioSourceFromString(QStringLiteral("Cache")));
}

}  // namespace
