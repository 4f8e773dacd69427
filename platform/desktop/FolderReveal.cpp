/*
 * Asks the file manager over D-Bus to select a path, and opens the parent folder through
 * QDesktopServices when that fails. The call blocks, so the calling thread can wait up to
 * kShowItemsTimeoutMs before the fallback starts.
 */
#include "platform/desktop/FolderReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace qw {

namespace FolderReveal {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

bool showItems(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Only a file manager that runs or can be started on request: a call to nobody would wait
    // for the whole timeout.
    const QDBusConnectionInterface* names = bus.interface();
    if (!names)
        return false;
    const bool running = names->isServiceRegistered(kService).value();
    const bool startable = names->activatableServiceNames().value().contains(kService);
    if (!running && !startable)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService,
        QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here. Full encoding turns a
    // space into %20.
    call << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kShowItemsTimeoutMs);
    // A timeout or a refusal comes back as an error message, which sends reveal() to its fallback.
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool reveal(const QString& path)
{
    if (showItems(path))
        return true;
    return open(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

}  // namespace FolderReveal

}  // namespace qw
