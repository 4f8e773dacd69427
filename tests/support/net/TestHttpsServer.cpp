/*
 * Runs a small HTTPS server on the loopback interface whose replies come from a handler the test
 * supplies. A self-signed certificate is made with openssl on first use and kept for the process,
 * so a client can be told to accept it. Each accepted socket gathers bytes until the request head
 * is complete, then the request is recorded, handed to the handler and answered once before the
 * connection closes. Replies can be sent in timed pieces or with a false length to try out a
 * client. Everything runs on Qt signals, so an event loop has to be running.
 */
#include "tests/support/net/TestHttpsServer.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

struct Identity {
    QByteArray certPem;
    QByteArray keyPem;
};

// Made once per process: a self-signed P-256 certificate for 127.0.0.1 and localhost.
const Identity& identity()
{
    // The static runs this once, and a failure is kept too: the PEM fields stay empty, start()
    // returns false, and openssl is not tried again in this process.
    static const Identity id = [] {
        Identity made;
        QTemporaryDir dir;
        if (!dir.isValid())
            return made;
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
        // waitForFinished also returns false when openssl could not be started, so a missing tool
        // ends here as well.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return made;
        QFile c(cert), k(key);
        if (c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly)) {
            made.certPem = c.readAll();
            made.keyPem = k.readAll();
        }
        return made;
    }();
    return id;
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

QByteArray TestHttpRequest::header(const QByteArray& name) const
{
    // Names compare without regard to case and the first match wins. A missing header and an empty
    // one look alike here, so hasHeader() is there to tell them apart.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool TestHttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TestHttpReply TestHttpReply::redirect(int status, const QByteArray& location)
{
    TestHttpReply reply;
    reply.status = status;
    reply.headers.emplace_back("Location", location);
    return reply;
}

TestHttpsServer::TestHttpsServer(Handler handler, int maxRequests)
    : m_handler(std::move(handler))
    , m_maxRequests(maxRequests)
{
}

TestHttpsServer::~TestHttpsServer() = default;

QByteArray TestHttpsServer::certificatePem()
{
    return identity().certPem;
}

bool TestHttpsServer::start()
{
    const Identity& id = identity();
    if (id.certPem.isEmpty())
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(id.certPem, QSsl::Pem));
    tls.setPrivateKey(QSslKey(id.keyPem, QSsl::Ec, QSsl::Pem));
    // The server asks clients for no certificate; checking the server's certificate remains the
    // client's task.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server = new QSslServer(this);
    m_server->setSslConfiguration(tls);
    m_server->setHandshakeTimeout(5000);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Several connections may be waiting by the time the signal is handled, so the queue is
        // emptied each time.
        while (m_server->hasPendingConnections()) {
            if (auto* socket = qobject_cast<QSslSocket*>(m_server->nextPendingConnection()))
                onConnection(socket);
        }
    });
    // Port 0 lets the system pick a free one, so test runs side by side do not collide. port() and
    // url() give the real number only after this succeeds.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpsServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QUrl TestHttpsServer::url(const QString& path, const QString& host) const
{
    QUrl u;
    u.setScheme(QStringLiteral("https"));
    u.setHost(host);
    u.setPort(port());
    u.setPath(path);
    return u;
}

void TestHttpsServer::onConnection(QSslSocket* socket)
{
    socket->setParent(this);
    // The limit is checked when a connection arrives, and one over it is aborted without a reply,
    // so the client sees a broken connection and not an HTTP error.
    if (answered() >= m_maxRequests) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A request head may arrive in several reads, so the bytes collect in a buffer that is freed
    // together with its socket.
    auto* buffer = new QByteArray;
    connect(socket, &QObject::destroyed, socket, [buffer] { delete buffer; });
    connect(socket, &QIODevice::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // The blank line ends the head. Bytes after it are not parsed, so a request body does not
        // reach the handler.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer->size() > 64 * 1024)
                socket->abort();
            return;
        }
        // More data can arrive while a slow reply is still going out; the mark keeps it from
        // starting a second one.
        if (socket->property("qwAnswered").toBool())
            return;
        socket->setProperty("qwAnswered", true);
        TestHttpRequest request;
        // Trimming removes the carriage return left by the split. "GET /a HTTP/1.1" gives method
        // GET and path /a, and value() yields empty strings when parts are missing.
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            // Only the first colon separates, so "Host: localhost:8443" keeps its port in the
            // value. Lines with no name before the colon are dropped.
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.emplace_back(line.left(colon).trimmed(),
                                             line.mid(colon + 1).trimmed());
        }
        m_requests.push_back(request);
        respond(socket, request);
    });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
}

void TestHttpsServer::respond(QSslSocket* socket, const TestHttpRequest& request)
{
    const TestHttpReply reply = m_handler ? m_handler(request) : TestHttpReply{404, {}, {}};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status)
        + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // HTTP allows no body in these replies, yet the length header below is still computed from the
    // handler's body, as a HEAD reply would announce it.
    const bool bodyless = request.method == "HEAD" || reply.status == 304
        || (reply.status >= 100 && reply.status < 200) || reply.status == 204;
    if (!reply.noContentLength) {
        // A claimed length of 0 or more replaces the real one: claiming 100 for a body of 40 makes
        // the connection close 60 bytes early from the client's view.
        const qint64 length = reply.claimedLength >= 0 ? reply.claimedLength : reply.body.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    const QByteArray body = bodyless ? QByteArray() : reply.body;

    if (reply.chunkSize <= 0 || body.isEmpty()) {
        socket->write(body);
        // Unlike abort(), this closes only after the written bytes have been sent.
        socket->disconnectFromHost();
        return;
    }
    // Trickle the body: each piece restarts the client's inactivity clock.
    auto* timer = new QTimer(socket);
    // The offset must outlast this function and change between ticks, so it is shared with the
    // lambda. The timer belongs to the socket and goes with it if the client leaves early.
    auto offset = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, offset, size = reply.chunkSize] {
        // mid() shortens the last piece: 10 bytes in pieces of 4 go out as 4, 4 and 2, and the
        // offset of 12 then ends the reply.
        socket->write(body.mid(*offset, size));
        *offset += size;
        if (*offset >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(reply.chunkIntervalMs);
}
