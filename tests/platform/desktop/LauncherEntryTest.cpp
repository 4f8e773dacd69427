/*
 * Checks how a badge label becomes the launcher's Update signal, first as a message in memory and
 * then as one seen on a bus. The message tests compare application URIs and the count properties
 * for good and bad labels. The last test starts its own dbus-daemon, subscribes a listener, points
 * the session bus address at that daemon and then sets and clears the badge. Its order matters:
 * the listener must be subscribed before the first label is set, and the connection is dropped
 * before the daemon is stopped.
 */
#include "platform/desktop/LauncherBadge.h"
#include "platform/desktop/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace qw;

namespace {

// Collects the Update signals seen on a bus.
class Listener : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so the first entry belongs to the first label set.
    QList<std::pair<QString, QVariantMap>> updates;
public slots:
    // The parameter types must match both the SLOT() text used to connect and the signal's
    // arguments, a string and a map of variants. Otherwise Qt doesn't deliver the signal here.
    void update(const QString& uri, const QVariantMap& properties)
    {
        updates.append({ uri, properties });
    }
};

// A missing label and an empty one are different inputs, which is why the label is optional. Both
// are expected to hide the count.
struct Case {
    const char* name;
    std::optional<QString> label;
    qint64 count;
    bool visible;
};

TEST(LauncherEntryTest, TheMessageCarriesTheCountKeyedByTheDesktopFile)
{
    EXPECT_EQ(LauncherEntry::appUri(QStringLiteral("quirewell")),
        QStringLiteral("application://quirewell.desktop"));
    EXPECT_EQ(LauncherEntry::appUri(QStringLiteral("quirewell.desktop")),
        QStringLiteral("application://quirewell.desktop"));
    EXPECT_TRUE(LauncherEntry::appUri(QString()).isEmpty());

    // A label counts only if it reads as a positive number: "12" gives 12 and visible. Everything
    // else, "-3" included, gives 0 and hidden, so an old number can't remain on show.
    const Case cases[] = {
        { "one", QStringLiteral("1"), 1, true },
        { "twelve", QStringLiteral("12"), 12, true },
        { "cleared", std::nullopt, 0, false },
        { "empty", QString(), 0, false },
        { "not a number", QStringLiteral("!"), 0, false },
        { "negative", QStringLiteral("-3"), 0, false },
    };
    const QString uri = QStringLiteral("application://quirewell.desktop");
    for (const Case& c : cases) {
        const QDBusMessage message = LauncherEntry::updateMessage(uri, c.label);
        EXPECT_EQ(message.type(), QDBusMessage::SignalMessage) << c.name;
        EXPECT_EQ(message.interface(), QStringLiteral("com.canonical.Unity.LauncherEntry"));
        EXPECT_EQ(message.member(), QStringLiteral("Update"));
        EXPECT_TRUE(message.path().startsWith(QStringLiteral("/com/canonical/unity/launcherentry/")))
            << qPrintable(message.path());
        ASSERT_EQ(message.arguments().size(), 2) << c.name;
        EXPECT_EQ(message.arguments()[0].toString(), uri);
        const QVariantMap properties = message.arguments()[1].toMap();
        // The type is checked apart from the value because toLongLong() would also accept a plain
        // int, which goes over D-Bus with a different signature than a 64-bit count.
        EXPECT_EQ(properties.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qint64>())
            << c.name;
        EXPECT_EQ(properties.value(QStringLiteral("count")).toLongLong(), c.count) << c.name;
        EXPECT_EQ(properties.value(QStringLiteral("count-visible")).toBool(), c.visible) << c.name;
    }
}

TEST(LauncherEntryTest, NothingIsSentWithoutABus)
{
    // With a desktop file name set, the missing bus is the one thing left that can make send()
    // return false.
    QGuiApplication::setDesktopFileName(QStringLiteral("quirewell"));
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/quirewell-test-bus"), QStringLiteral("none"));
    EXPECT_FALSE(none.isConnected());
    EXPECT_FALSE(LauncherEntry::send(none, QStringLiteral("1")));
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

// The badge's setter sends the signal on the session bus: here a private bus this test starts.
TEST(LauncherEntryTest, SettingAndClearingTheBadgeIsSeenOnTheSessionBus)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is missing: scripts/setup.sh installs it";
    QProcess bus;
    // Without forking, the daemon stays this process's child and terminate() reaches it. The
    // address is printed on descriptor 1, its standard output, which is read below.
    bus.start(daemon, { "--session", "--nofork", "--nopidfile", "--print-address=1" });
    ASSERT_TRUE(bus.waitForStarted(10000));
    QString address;
    // Up to 100 waits of 100 ms give the daemon about ten seconds to print its address, and the
    // loop ends as soon as a line has come.
    for (int i = 0; i < 100 && address.isEmpty(); ++i) {
        bus.waitForReadyRead(100);
        address = QString::fromUtf8(bus.readLine()).trimmed();
    }
    ASSERT_FALSE(address.isEmpty()) << qPrintable(QString::fromUtf8(bus.readAllStandardError()));

    {
        // The inner scope destroys the listener and this connection handle before
        // disconnectFromBus() closes the named connection.
        QDBusConnection listening
            = QDBusConnection::connectToBus(address, QStringLiteral("listener"));
        ASSERT_TRUE(listening.isConnected());
        Listener listener;
        // The empty service and path match any sender and any object path, so the subscription
        // depends on the interface and signal name alone.
        ASSERT_TRUE(listening.connect(QString(), QString(), QLatin1String(LauncherEntry::kInterface),
            QLatin1String(LauncherEntry::kSignal), &listener,
            SLOT(update(QString, QVariantMap))));
        // A round trip: the bus has the listener's match rule before anything is sent.
        listening.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetId")));

        // Qt opens its shared session bus connection on first use and keeps it. The address must
        // therefore be in the environment before the badge is set, or the signal would go to
        // another bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QGuiApplication::setDesktopFileName(QStringLiteral("quirewell"));
        LauncherBadge::setLabel(QStringLiteral("1"));
        // Waiting runs the event loop, which delivers the signal to the slot. Seeing the first
        // update before clearing the label also keeps the two apart and their order certain.
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.updates.size() == 1; }, 10000));
        LauncherBadge::setLabel(std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.updates.size() == 2; }, 10000));

        const QString uri = QStringLiteral("application://quirewell.desktop");
        EXPECT_EQ(listener.updates[0].first, uri);
        EXPECT_EQ(listener.updates[0].second.value(QStringLiteral("count")).toLongLong(), 1);
        EXPECT_TRUE(listener.updates[0].second.value(QStringLiteral("count-visible")).toBool());
        EXPECT_EQ(listener.updates[1].first, uri);
        EXPECT_FALSE(listener.updates[1].second.value(QStringLiteral("count-visible")).toBool());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    bus.terminate();
    EXPECT_TRUE(bus.waitForFinished(10000));
}

}  // namespace

#include "LauncherEntryTest.moc"
