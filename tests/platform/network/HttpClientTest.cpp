#include "platform/network/HttpClient.h"

#include "tests/support/net/TestHttpsServer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sends one request and runs the event loop until it is answered (at most 15 s).
HttpResponse sendAndWait(HttpRequest request, bool trustServer = true)
{
    if (trustServer)
        request.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
    HttpClient client;
    std::optional<HttpResponse> answer;
    client.send(request, nullptr, [&](HttpResponse r) { answer = std::move(r); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 15000));
    return answer.value_or(HttpResponse{});
}

TEST(HttpClient, GetSendsHeadersAndReturnsStatusHeadersAndBody)
{
    TestHttpsServer server([](const TestHttpRequest& r) {
        TestHttpReply reply;
        if (r.header("If-None-Match") == "\"v1\"") {
            reply.status = 304;
            return reply;
        }
        reply.headers = {{"ETag", "\"v1\""}, {"X-Echo", r.header("Accept")}};
        reply.body = "{\"ok\":true}";
        return reply;
    });
    ASSERT_TRUE(server.start());

    HttpRequest get;
    get.url = server.url("/feed.json");
    get.headers = {{"Accept", "application/json"}};
    const HttpResponse first = sendAndWait(get);
    ASSERT_TRUE(first.ok()) << first.errorText.toStdString();
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "{\"ok\":true}");
    EXPECT_EQ(first.header("etag"), QByteArray("\"v1\""));
    EXPECT_EQ(first.header("x-echo"), QByteArray("application/json"));
    EXPECT_EQ(first.finalUrl, get.url);
    // Nothing is remembered between requests: no cookies, no cache validators of Qt's own.
    EXPECT_FALSE(server.requests()[0].hasHeader("Cookie"));

    get.headers.emplace_back("If-None-Match", "\"v1\"");
    const HttpResponse second = sendAndWait(get);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.status, 304);
    EXPECT_TRUE(second.body.isEmpty());

    HttpRequest head;
    head.method = HttpRequest::Method::head;
    head.url = server.url("/feed.json");
    head.maxBytes = 4;  // the announced length of the body not sent is no reason to fail
    const HttpResponse third = sendAndWait(head);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.status, 200);
    EXPECT_TRUE(third.body.isEmpty());
    ASSERT_EQ(server.answered(), 3);
    EXPECT_EQ(server.requests()[2].method, "HEAD");
}

TEST(HttpClient, ErrorStatusIsAnAnswerButAnUntrustedServerIsNot)
{
    TestHttpsServer server([](const TestHttpRequest&) { return TestHttpReply{404, {}, "gone"}; });
    ASSERT_TRUE(server.start());
    HttpRequest get;
    get.url = server.url("/missing");
    const HttpResponse missing = sendAndWait(get);
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.status, 404);

    const HttpResponse untrusted = sendAndWait(get, false);
    EXPECT_EQ(untrusted.error, HttpResponse::Error::network);
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_EQ(server.answered(), 1);  // the handshake failed before any request
}

TEST(HttpClient, RedirectsFollowOnlyWhatTheRuleAccepts)
{
    TestHttpsServer server([&](const TestHttpRequest& r) {
        if (r.path == "/old")
            return TestHttpReply::redirect(302, "/new");
        if (r.path == "/away")
            return TestHttpReply::redirect(301, "https://localhost:1/elsewhere");
        return TestHttpReply{200, {}, "here"};
    });
    ASSERT_TRUE(server.start());

    HttpRequest req;
    req.url = server.url("/old");
    std::vector<QUrl> asked;
    req.acceptsRedirect = [&](const QUrl& u) {
        asked.push_back(u);
        return u.host() == QStringLiteral("127.0.0.1");
    };
    const HttpResponse followed = sendAndWait(req);
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed.body, "here");
    EXPECT_EQ(followed.finalUrl, server.url("/new"));
    ASSERT_EQ(asked.size(), 1u);

    req.url = server.url("/away");
    const HttpResponse refused = sendAndWait(req);
    EXPECT_EQ(refused.error, HttpResponse::Error::redirectRefused);
    EXPECT_TRUE(refused.body.isEmpty());

    req.url = server.url("/old");
    req.acceptsRedirect = nullptr;  // no rule: no redirect is followed
    EXPECT_EQ(sendAndWait(req).error, HttpResponse::Error::redirectRefused);
    EXPECT_EQ(server.answered(), 4);
}

TEST(HttpClient, LimitsEndTheTransferWhileItRuns)
{
    const QByteArray big(400 * 1024, 'x');
    struct Case {
        const char* name;
        TestHttpReply reply;
        std::int64_t maxBytes;
        int inactivityMs;
        int totalMs;
        HttpResponse::Error expected;
    };
    // A slow 400 KiB body would take 4 s: a limit checked only at the end would give another
    // error (the total limit) or none at all.
    TestHttpReply trickle{200, {}, big};
    trickle.chunkSize = 10 * 1024;
    trickle.chunkIntervalMs = 100;
    trickle.noContentLength = true;
    TestHttpReply claimed{200, {}, "small"};
    claimed.claimedLength = 10'000'000;
    TestHttpReply stalled{200, {}, "late"};
    stalled.chunkSize = 4;
    stalled.chunkIntervalMs = 3000;
    const Case cases[] = {
        {"cap passed while streaming", trickle, 50 * 1024, 2000, 2000,
         HttpResponse::Error::tooLarge},
        {"cap passed by the announced length", claimed, 1024, 2000, 2000,
         HttpResponse::Error::tooLarge},
        {"total time limit despite steady progress", trickle, -1, 2000, 700,
         HttpResponse::Error::timedOut},
        {"inactivity limit", stalled, -1, 500, 10000, HttpResponse::Error::timedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpsServer server([&](const TestHttpRequest&) { return c.reply; });
        ASSERT_TRUE(server.start());
        HttpRequest req;
        req.url = server.url("/slow");
        req.maxBytes = c.maxBytes;
        req.inactivityTimeoutMs = c.inactivityMs;
        req.totalTimeoutMs = c.totalMs;
        const HttpResponse r = sendAndWait(req);
        EXPECT_EQ(r.error, c.expected) << r.errorText.toStdString();
        EXPECT_TRUE(r.body.isEmpty());
    }
}

TEST(HttpClient, DestroyedContextIsNotCalledBack)
{
    TestHttpsServer server([](const TestHttpRequest&) { return TestHttpReply{200, {}, "x"}; });
    ASSERT_TRUE(server.start());
    HttpClient client;
    bool called = false;
    auto* context = new QObject;
    HttpRequest req;
    req.url = server.url("/");
    req.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
    client.send(req, context, [&](HttpResponse) { called = true; });
    delete context;
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.pendingCount() == 0; }, 15000));
    EXPECT_FALSE(called);
}

}  // namespace
