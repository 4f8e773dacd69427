/*
 * Runs the HTTP client against a local HTTPS server whose replies are scripted per test, and
 * checks what the caller gets for success, failure, redirects, limits and cancellation. Requests
 * mostly go through sendAndWait, which adds the server's certificate, spins the event loop and
 * returns the one answer. Tests then compare the error kind and status, and often the server's own
 * count of requests, which shows what was really sent. A common expectation is that a failed
 * transfer hands over no body. Each server must be started before its URLs are used.
 */
#include "platform/network/HttpClient.h"

#include "tests/support/net/TestHttpsServer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace qw;

namespace {

// Sends one request and runs the event loop until it is answered (at most 15 s).
HttpResponse sendAndWait(HttpRequest request, bool trustServer = true)
{
    // The request is a copy, so the caller's own stays without the certificate and can be sent
    // again untrusted.
    if (trustServer)
        request.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
    HttpClient client;
    // Being optional, it tells "no answer yet" from an answer that happens to hold default values.
    std::optional<HttpResponse> answer;
    client.send(request, nullptr, [&](HttpResponse r) { answer = std::move(r); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 15000));
    // If the wait ran out, the failure is already noted. The default response lets the calling
    // test go on to its own checks instead of reading an empty optional.
    return answer.value_or(HttpResponse{});
}

TEST(HttpClient, GetSendsHeadersAndReturnsStatusHeadersAndBody)
{
    TestHttpsServer server([](const TestHttpRequest& r) {
        TestHttpReply reply;
        // Mimics a feed server: a request that carries the current validator gets 304 with no
        // body, and any other gets the full answer.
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
    // Lookups ignore case: the server sent "ETag" and "X-Echo". The second header also proves that
    // the request's Accept header arrived.
    EXPECT_EQ(first.header("etag"), QByteArray("\"v1\""));
    EXPECT_EQ(first.header("x-echo"), QByteArray("application/json"));
    EXPECT_EQ(first.finalUrl, get.url);
    // Nothing is remembered between requests: no cookies, no cache validators of Qt's own.
    EXPECT_FALSE(server.requests()[0].hasHeader("Cookie"));

    get.headers.emplace_back("If-None-Match", "\"v1\"");
    const HttpResponse second = sendAndWait(get);
    // 304 isn't in the 2xx range, so it comes back as a status error. A caller that sent a
    // validator has to look at the status to see that nothing changed.
    EXPECT_EQ(second.error, HttpResponse::Error::status);
    EXPECT_EQ(second.status, 304);
    EXPECT_TRUE(second.body.isEmpty());

    HttpRequest head;
    head.method = HttpRequest::Method::head;
    head.url = server.url("/feed.json");
    // The body a GET would return has 11 bytes, over this cap of 4.
    head.maxBytes = 4;  // the announced length of the body not sent is no reason to fail
    const HttpResponse third = sendAndWait(head);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.status, 200);
    EXPECT_TRUE(third.body.isEmpty());
    // The count is asserted before the third request is indexed, so a missing one stops the test
    // instead of reading past the list.
    ASSERT_EQ(server.answered(), 3);
    EXPECT_EQ(server.requests()[2].method, "HEAD");
}

TEST(HttpClient, OnlyA2xxAnswerIsASuccess)
{
    TestHttpsServer server([](const TestHttpRequest& r) {
        if (r.path == "/moved")  // a redirect status without a target is an answer, not a hop
            return TestHttpReply{302, {}, "nowhere"};
        return TestHttpReply{404, {{"X-Why", "gone"}}, "gone"};
    });
    ASSERT_TRUE(server.start());
    HttpRequest get;
    get.url = server.url("/missing");
    const HttpResponse missing = sendAndWait(get);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error, HttpResponse::Error::status);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.header("x-why"), QByteArray("gone"));
    // The server did send "gone" as a body. On an error status the headers are kept, but the body
    // is withheld.
    EXPECT_TRUE(missing.body.isEmpty());

    get.url = server.url("/moved");
    const HttpResponse moved = sendAndWait(get);
    EXPECT_EQ(moved.error, HttpResponse::Error::status);
    EXPECT_EQ(moved.status, 302);

    const HttpResponse untrusted = sendAndWait(get, false);
    EXPECT_EQ(untrusted.error, HttpResponse::Error::network);
    // Zero means that no HTTP status was ever received, unlike the 404 and 302 above.
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_EQ(server.answered(), 2);  // the handshake failed before any request
}

TEST(HttpClient, ABodyQtCannotDecodeIsAFailureNotACutSuccess)
{
    // A small deflate body that inflates to 24 MiB of zeros: Qt gives up part way with a content
    // error while the status says 200.
    const QByteArray bomb = qCompress(QByteArray(24 << 20, '\0'), 9).mid(4);
    TestHttpsServer server([&](const TestHttpRequest&) {
        return TestHttpReply{200, {{"Content-Encoding", "deflate"}}, bomb};
    });
    ASSERT_TRUE(server.start());
    HttpRequest get;
    get.url = server.url("/feed.xml");
    // A negative cap means no size limit. With the generous timeouts below, neither tooLarge nor
    // timedOut can come before the decoding error.
    get.maxBytes = -1;
    get.totalTimeoutMs = 60000;
    get.inactivityTimeoutMs = 30000;
    const HttpResponse r = sendAndWait(get);
    EXPECT_EQ(r.error, HttpResponse::Error::unreadableBody) << r.errorText.toStdString();
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(HttpClient, RedirectsFollowOnlyWhatTheRuleAccepts)
{
    // The handler captures the server it belongs to, because the absolute redirect needs the port.
    // That is fine since it runs during a request, after the server has started.
    TestHttpsServer server([&](const TestHttpRequest& r) {
        // A chain of three hops, one of them relative and one with a query.
        if (r.path == "/hop1")
            return TestHttpReply::redirect(301, "/hop2?x=1");
        if (r.path == "/hop2?x=1")
            return TestHttpReply::redirect(302, "https://127.0.0.1:" + QByteArray::number(server.url("/").port()) + "/hop3");
        // A relative target is resolved against the current address, so "end" after /hop3 becomes
        // /end.
        if (r.path == "/hop3")
            return TestHttpReply::redirect(307, "end");
        if (r.path == "/away")
            return TestHttpReply::redirect(301, "https://localhost:1/elsewhere");
        if (r.path == "/loop")
            return TestHttpReply::redirect(302, "/loop2");
        // After its dot segments are resolved, this path is /loop again. A loop check that
        // compared the raw Location text would miss it.
        if (r.path == "/loop2")
            return TestHttpReply::redirect(302, "/LOOP/../loop");
        // The number starts after the six characters of "/chain", so /chain1 leads to /chain2. No
        // address repeats, which keeps the loop check out of the way of the length limit.
        if (r.path.startsWith("/chain"))  // /chain1 -> /chain2 -> ... without end
            return TestHttpReply::redirect(302, "/chain" + QByteArray::number(r.path.mid(6).toInt() + 1));
        return TestHttpReply{200, {}, "here"};
    }, 64);
    ASSERT_TRUE(server.start());

    HttpRequest req;
    std::vector<QUrl> asked;
    // The rule notes each address it is asked about, so the test can count the questions as well
    // as see their effect.
    req.acceptsRedirect = [&](const QUrl& u) {
        asked.push_back(u);
        return u.host() == QStringLiteral("127.0.0.1");
    };
    for (const auto method : {HttpRequest::Method::get, HttpRequest::Method::head}) {
        SCOPED_TRACE(method == HttpRequest::Method::get ? "GET" : "HEAD");
        asked.clear();
        req.method = method;
        req.url = server.url("/hop1");
        const HttpResponse followed = sendAndWait(req);
        ASSERT_TRUE(followed.ok()) << static_cast<int>(followed.error) << followed.errorText.toStdString();
        EXPECT_EQ(followed.status, 200);
        EXPECT_EQ(followed.body, method == HttpRequest::Method::get ? "here" : "");
        EXPECT_EQ(followed.finalUrl, server.url("/end"));
        // The rule is asked once per hop: for /hop2?x=1, /hop3 and /end. The starting address
        // isn't put to it.
        EXPECT_EQ(asked.size(), 3u);
    }
    req.method = HttpRequest::Method::get;

    struct Case {
        const char* name;
        const char* path;
        HttpResponse::Error expected;
    } cases[] = {
        {"the rule refuses another host", "/away", HttpResponse::Error::redirectRefused},
        {"back to an address already asked", "/loop", HttpResponse::Error::redirectLoop},
        {"a chain longer than the limit", "/chain1", HttpResponse::Error::tooManyRedirects},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        req.url = server.url(QString::fromLatin1(c.path));
        const int before = server.answered();
        const HttpResponse r = sendAndWait(req);
        EXPECT_EQ(r.error, c.expected);
        EXPECT_TRUE(r.body.isEmpty());
        // The first request plus one for each permitted redirect is the most the server may see. A
        // client that gave the right error but kept on asking would fail here.
        EXPECT_LE(server.answered() - before, HttpRequest::kMaxRedirects + 1);
    }

    req.url = server.url("/hop1");
    req.acceptsRedirect = nullptr;  // no rule: no redirect is followed
    EXPECT_EQ(sendAndWait(req).error, HttpResponse::Error::redirectRefused);
}

TEST(HttpClient, LimitsEndTheTransferWhileItRuns)
{
    const QByteArray big(400 * 1024, 'x');
    // Each row sets its limits so that one of them is reached well before the others, which makes
    // the expected error unambiguous.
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
    // With 10 KiB every 100 ms, the 50 KiB cap is passed at the sixth chunk, long before the 2000
    // ms limits. Each gap is also far shorter than the inactivity limit, so in the 700 ms row only
    // the total limit can end the transfer.
    trickle.chunkSize = 10 * 1024;
    trickle.chunkIntervalMs = 100;
    // Without an announced length, the client has to count the bytes as they arrive to notice the
    // cap.
    trickle.noContentLength = true;
    TestHttpReply claimed{200, {}, "small"};
    // The five bytes really sent would fit the 1024 cap. Only the announced length is too large,
    // so the refusal must come from the header.
    claimed.claimedLength = 10'000'000;
    TestHttpReply stalled{200, {}, "late"};
    stalled.chunkSize = 4;
    // A pause of 3000 ms outlasts the 500 ms inactivity limit, while the 10-second total is still
    // far off.
    stalled.chunkIntervalMs = 3000;
    TestHttpReply cutShort{200, {}, "<updates><rel"};
    // 13 bytes are sent out of 200 announced. The announcement fits the cap, so what remains to
    // report is a body that ended early.
    cutShort.claimedLength = 200;
    const Case cases[] = {
        {"a body cut short of its announced length", cutShort, 1024, 2000, 2000,
         HttpResponse::Error::unreadableBody},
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
    // The event loop hasn't run since send(), so the answer can't have been delivered yet when the
    // context goes away.
    delete context;
    // Waiting until nothing is pending gives the request time to end. Checking the flag at once
    // would prove nothing, as no callback could have come yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.pendingCount() == 0; }, 15000));
    EXPECT_FALSE(called);
}

}  // namespace
