/*
 * Checks that an announcement reaches assistive technology by two routes: as a Qt accessibility
 * alert and as an AT-SPI signal on D-Bus. For the first, the fixture switches accessibility on and
 * installs a handler that copies each event into the running test's list. For the second, the
 * message is built and inspected without being sent. The handler, the active flag and the recorded
 * texts are process-wide, so the fixture sets them up before each test and undoes the first two
 * afterwards.
 */
#include "platform/desktop/Announcements.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <gtest/gtest.h>

using namespace qw;

namespace {

// Holds copies of what the event's interface said at the time, since the announcing object may be
// deleted before the test looks. The parent pointer is compared and never followed.
struct Heard {
    QAccessible::Event type;
    QString name;
    QAccessible::Role role;
    QObject* parent;
};
// Qt's update handler is a plain function pointer without a context argument, so the running
// test's list has to be reached through a global. It is null between tests.
std::vector<Heard>* heard = nullptr;

void listen(QAccessibleEvent* event)
{
    if (!heard)
        return;
    // An event need not resolve to an interface, and an interface need not have a parent. Both
    // cases are recorded with empty values instead of being dropped, so the event count stays
    // right.
    QAccessibleInterface* iface = event->accessibleInterface();
    QAccessibleInterface* parent = iface ? iface->parent() : nullptr;
    heard->push_back({ event->type(), iface ? iface->text(QAccessible::Name) : QString(),
        iface ? iface->role() : QAccessible::NoRole, parent ? parent->object() : nullptr });
}

class AnnouncementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is in place before the handler is installed, and the recorded texts are cleared
        // last, so each test starts with nothing heard or recorded.
        heard = &m_heard;
        QAccessible::installUpdateHandler(listen);
        // As when a screen reader is listening: Qt posts nothing otherwise.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        ASSERT_TRUE(QAccessible::isActive());
        Announcements::clearRecorded();
    }
    void TearDown() override
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        // The handler is taken out before the global is cleared, and both happen before m_heard is
        // destroyed with the fixture. A late event can't write into a dead list.
        QAccessible::installUpdateHandler(nullptr);
        heard = nullptr;
    }
    std::vector<Heard> m_heard;
};

TEST_F(AnnouncementsTest, TheAlertCarriesTheTextAsItsObjectsName)
{
    const QString text = QStringLiteral("Quirewell 2.0 is available. The update bar is at the top "
                                        "of the window.");
    Announcements::announce(text);
    ASSERT_EQ(m_heard.size(), 1u);
    EXPECT_EQ(m_heard[0].type, QAccessible::Alert);
    EXPECT_EQ(m_heard[0].name, text);
    EXPECT_EQ(m_heard[0].role, QAccessible::AlertMessage);
    EXPECT_EQ(m_heard[0].parent, QCoreApplication::instance());
    EXPECT_EQ(Announcements::recorded(), QStringList { text });
}

TEST_F(AnnouncementsTest, EachTextHasItsOwnObjectUnderTheSource)
{
    QObject source;
    Announcements::announce(QStringLiteral("first"), &source);
    Announcements::announce(QStringLiteral("second"), &source);
    ASSERT_EQ(m_heard.size(), 2u);
    EXPECT_EQ(m_heard[0].name, QStringLiteral("first"));
    EXPECT_EQ(m_heard[1].name, QStringLiteral("second"));
    // A source that assistive technologies don't know: the application stands in.
    EXPECT_EQ(m_heard[1].parent, QCoreApplication::instance());
    // The earlier object goes once the next announcement is out; the latest stays for readers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto left = source.findChildren<Announcements::Announcement*>();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->text(), QStringLiteral("second"));
    EXPECT_EQ(Announcements::recorded(), (QStringList { "first", "second" }));
}

// Qt's Linux bridge drops alert events: the same text goes to AT-SPI as its own announcement
// event, from the object path the bridge gives the source, carrying the text itself.
TEST_F(AnnouncementsTest, TheAtspiAnnouncementCarriesTheTextFromTheSourcesPath)
{
    const QString text = QStringLiteral("Box from 72% to 99% across and 70% to 99% down");
    QObject source;
    // An object that does have an accessible interface, needed because a plain QObject has none to
    // give a path for.
    Announcements::Announcement named(QStringLiteral("a source"), &source);
    QAccessibleInterface* from = QAccessible::queryAccessibleInterface(&named);
    ASSERT_NE(from, nullptr);
    const struct {
        const char* name;
        QAccessibleInterface* from;
        QString path;
    } cases[] = {
        { "the application", nullptr, QStringLiteral("/org/a11y/atspi/accessible/root") },
        { "an object", from,
            QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(from)) },
    };
    for (const auto& c : cases) {
        const QDBusMessage message
            = Announcements::atspiAnnouncement(text, c.from, QStringLiteral(":1.42"));
        EXPECT_EQ(message.type(), QDBusMessage::SignalMessage) << c.name;
        EXPECT_EQ(message.path(), c.path) << c.name;
        EXPECT_EQ(message.interface(), QStringLiteral("org.a11y.atspi.Event.Object")) << c.name;
        EXPECT_EQ(message.member(), QStringLiteral("Announcement")) << c.name;
        const QList<QVariant> args = message.arguments();
        ASSERT_EQ(args.size(), 5) << c.name;
        EXPECT_EQ(args[0].toString(), QString()) << c.name;
        EXPECT_EQ(args[1].toInt(), 1) << c.name << ": polite";
        // The text travels as a D-Bus variant, so it has to be unwrapped once before it can be
        // read as a string.
        EXPECT_EQ(args[3].value<QDBusVariant>().variant().toString(), text) << c.name;
        // The application's reference: its name on the bus and its root object.
        EXPECT_STREQ(QDBusMetaType::typeToSignature(args[4].metaType()), "(so)") << c.name;
    }
}

}  // namespace
