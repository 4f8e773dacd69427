/*
 * Passes file paths from a newly started process to the one already running, over a local socket.
 * The sender's handOver() writes one JSON array and disconnects; the receiver's acceptConnection()
 * gathers bytes until then and emits pathsReceived() if parseMessage() accepts them. Closing the
 * connection is what ends a message, so there is no length field.
 */
#include "platform/desktop/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace qw {

namespace {

// A client that connects and then says nothing is dropped after this long.
constexpr int kReadTimeoutMs = 5000;

}  // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // Takes effect only if set before listen(); it limits the socket to the current user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    // The runtime folder is the user's own (mode 0700), unlike the shared /tmp.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("quirewell-instance"));
}

bool SingleInstance::handOver(const QStringList& paths)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return false;
    QJsonArray array;
    // Made absolute on the sending side, because the receiver may have another working directory.
    for (const QString& path : paths)
        array.append(QFileInfo(path).absoluteFilePath());
    socket.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (!socket.waitForBytesWritten(kHandOverTimeoutMs))
        return false;
    socket.disconnectFromServer();
    // The socket may have closed at once, and waiting on an unconnected one fails with a warning.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOverTimeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    const QString path = socketPath();
    // Listening replaces the socket file of a server that still runs, so ask first. A socket
    // file that no one answers on is left from an instance that ended abruptly.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

std::optional<QStringList> SingleInstance::parseMessage(const QByteArray& message)
{
    if (message.size() > kMaxMessageBytes)
        return std::nullopt;
    QJsonParseError error;
    // Empty input is a parse error, so the probe in listen(), which connects and sends nothing,
    // causes no signal.
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() > kMaxPaths)
        return std::nullopt;
    QStringList paths;
    for (const QJsonValue& value : array) {
        // One wrong element rejects the whole message, not just itself. An empty array is valid
        // and gives an empty list.
        if (!value.isString())
            return std::nullopt;
        paths << value.toString();
    }
    return paths;
}

void SingleInstance::acceptConnection()
{
    // Several clients may be waiting behind one signal, so the queue is drained.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        auto finish = [this, socket, buffer] {
            // Handles each socket once. The size check below sets the mark before abort(), so the
            // disconnect that follows neither parses the oversized data nor schedules a second
            // deletion.
            if (socket->property("qwDone").toBool())
                return;
            socket->setProperty("qwDone", true);
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > kMaxMessageBytes)
                return;
            if (const auto paths = parseMessage(*buffer))
                emit pathsReceived(*paths);
        };
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessageBytes) {
                socket->setProperty("qwDone", true);
                socket->abort();
                socket->deleteLater();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, finish);
        // Counts from the connection, not from the last byte. Aborting leads to finish, so a
        // complete array received by then is still delivered. With the socket as context, the
        // timer lapses when it is deleted.
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

}  // namespace qw
