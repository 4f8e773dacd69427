/*
 * Turns a badge label into a broadcast D-Bus signal: publish() picks the session bus, send() works
 * out the application's URI and stops without one, and updateMessage() builds the signal. Signals
 * get no reply, so true means the message was queued, not that a launcher showed it.
 */
#include "platform/desktop/LauncherEntry.h"

#include <QGuiApplication>
#include <QVariantMap>

namespace qw {

namespace LauncherEntry {

namespace {

// An object path element allows only letters, digits and underscores.
QString objectPath(const QString& uri)
{
    QString element;
    for (const QChar c : uri.mid(uri.indexOf(QLatin1String("://")) + 3)) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9');
        element += plain ? c : QChar(u'_');
    }
    return QStringLiteral("/com/canonical/unity/launcherentry/") + element;
}

}  // namespace

QString appUri(const QString& desktopFileName)
{
    if (desktopFileName.isEmpty())
        return {};
    const QString suffix = QStringLiteral(".desktop");
    return QStringLiteral("application://") + desktopFileName
        + (desktopFileName.endsWith(suffix) ? QString() : suffix);
}

QDBusMessage updateMessage(const QString& uri, const std::optional<QString>& label)
{
    bool number = false;
    // The flag stays false for empty or non-numeric text: "12" shows 12, while "3a" and "-1" hide
    // the count and send 0.
    const qint64 count = label ? label->toLongLong(&number) : 0;
    const bool visible = number && count >= 0;
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), visible ? count : qint64(0));
    properties.insert(QStringLiteral("count-visible"), visible);
    QDBusMessage message = QDBusMessage::createSignal(
        objectPath(uri), QLatin1String(kInterface), QLatin1String(kSignal));
    message << uri << properties;
    return message;
}

bool send(const QDBusConnection& bus, const std::optional<QString>& label)
{
    const QString uri = appUri(QGuiApplication::desktopFileName());
    if (uri.isEmpty() || !bus.isConnected())
        return false;
    return bus.send(updateMessage(uri, label));
}

bool publish(const std::optional<QString>& label)
{
    return send(QDBusConnection::sessionBus(), label);
}

}  // namespace LauncherEntry

}  // namespace qw
