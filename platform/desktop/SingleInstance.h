#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QLocalServer;

namespace qw {

// One running application per user: a later start hands its file paths to the running one over
// a local socket in the user's runtime folder (readable by that user only) and ends.
//
// The message is a JSON array of absolute paths, at most kMaxMessageBytes long, sent by a
// client that then closes its end. Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // A message larger than this is dropped whole: a start hands over a few paths at most.
    static constexpr qint64 kMaxMessageBytes = 256 * 1024;
    static constexpr int kMaxPaths = 512;
    static constexpr int kHandOverTimeoutMs = 3000;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path: a fixed name in the user's runtime folder.
    static QString socketPath();

    // Sends paths to a running instance; true when one took them. Relative paths are made
    // absolute against the current folder first.
    static bool handOver(const QStringList& paths);

    // Starts serving; false when another instance is serving already or the socket can't be
    // made.
    bool listen();

    // The paths of a message; none for a message that isn't a JSON array of strings or holds
    // too many.
    static std::optional<QStringList> parseMessage(const QByteArray& message);

signals:
    // A later start's paths; empty when it was started without files.
    void pathsReceived(const QStringList& paths);

private:
    void acceptConnection();

    QLocalServer* m_server;
};

}  // namespace qw
