// A small HTTPS server on 127.0.0.1 for network tests. The test starts it, tells it how to answer,
// points its client at url(), trusts certificatePem() for those requests, and stops it by
// destroying it. It speaks just enough HTTP/1.1 for GET and HEAD: one request per connection,
// then the connection is closed.
//
// Bounded: it answers at most `maxRequests` requests (later connections are closed unanswered)
// and every reply ends on a timer the test sets. The certificate (for 127.0.0.1 and localhost) is
// made once per process with the `openssl` command and lives in a private temporary folder.
// Everything runs on the thread that created the server, through its event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSslServer;
class QSslSocket;

struct TestHttpRequest {
    QByteArray method;
    QByteArray path;  // as sent, query included
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // The first header of that name (any letter case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

struct TestHttpReply {
    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Send the body in pieces of this size with this pause between them (0: all at once).
    int chunkSize = 0;
    int chunkIntervalMs = 0;
    // Claim this Content-Length instead of the body's real size (negative: the real size).
    qint64 claimedLength = -1;
    // Send no Content-Length at all; the end of the body is the end of the connection.
    bool noContentLength = false;

    static TestHttpReply redirect(int status, const QByteArray& location);
};

class TestHttpsServer : public QObject {
public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest&)>;

    explicit TestHttpsServer(Handler handler, int maxRequests = 16);
    ~TestHttpsServer() override;

    // Listens on 127.0.0.1 with a free port. False when the certificate or the socket fails.
    bool start();
    quint16 port() const;
    // https://<host>:<port><path>; host 127.0.0.1 unless another name for this machine is given.
    QUrl url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const;
    // The server's certificate; a client trusts it for its requests to this server.
    static QByteArray certificatePem();

    const std::vector<TestHttpRequest>& requests() const { return m_requests; }
    int answered() const { return static_cast<int>(m_requests.size()); }

private:
    void onConnection(QSslSocket* socket);
    void respond(QSslSocket* socket, const TestHttpRequest& request);

    Handler m_handler;
    int m_maxRequests;
    QSslServer* m_server = nullptr;
    std::vector<TestHttpRequest> m_requests;
};
