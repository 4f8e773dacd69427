/*
 * Sends each announcement by two routes: an alert event on a fresh Announcement object, and an
 * AT-SPI signal on the connection Qt's bridge holds. The object's text is served by the accessible
 * interface from announcementFactory(), which the first Announcement installs. announce() records
 * the text before anything else, so the log has it even when no application object exists to own
 * the announcement. The log and the pointer to the previous object are statics without locking.
 */
#include "platform/desktop/Announcements.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>

namespace qw {

namespace Announcements {

namespace {

QStringList& log()
{
    static QStringList texts;
    return texts;
}

class AnnouncementAccessible : public QAccessibleObject {
public:
    explicit AnnouncementAccessible(Announcement* announcement)
        : QAccessibleObject(announcement)
    {
    }
    // The nearest owner that assistive technologies know, else the application.
    QAccessibleInterface* parent() const override
    {
        // object() is null once the announcement has been deleted; the walk is then skipped and
        // the application answers.
        for (QObject* owner = object() ? object()->parent() : nullptr; owner;
            owner = owner->parent()) {
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(owner))
                return iface;
        }
        return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // The cast holds because announcementFactory() makes this interface for Announcement
        // objects only.
        const auto* announcement = static_cast<const Announcement*>(object());
        return t == QAccessible::Name && announcement ? announcement->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::AlertMessage; }
    QAccessible::State state() const override { return {}; }
};

// The name Qt's bridge gives its connection to the accessibility bus, and the paths it gives
// accessible objects there.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kObjectPaths = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// AT-SPI's politeness of a live announcement: read when the reader is done speaking.
constexpr int kPolite = 1;

// An accessible object's reference on the bus: (bus name, object path).
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

// Marshals as a structure of string and object path. The reading operator must keep the same
// order, and registering the type needs both.
QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

// The application sits at the fixed root path, not under an id; an object with id 12 gets the
// prefix followed by 12.
QString objectPath(QAccessibleInterface* iface)
{
    if (!iface || iface->role() == QAccessible::Application)
        return kRootPath;
    return kObjectPaths + QString::number(QAccessible::uniqueId(iface));
}

// The bridge's connection while a screen reader has it open; Qt makes it only then.
void sendToBridge(const QString& text, QObject* source)
{
    // This constructor looks up an existing connection by name and opens none, so without the
    // bridge it yields a disconnected one.
    const QDBusConnection bus(kBridgeConnection);
    if (!bus.isConnected())
        return;
    QAccessibleInterface* from = QAccessible::queryAccessibleInterface(source);
    bus.send(atspiAnnouncement(text, from && from->isValid() ? from : nullptr, bus.baseService()));
}

QAccessibleInterface* announcementFactory(const QString& className, QObject* object)
{
    // Qt offers other classes to the factory too, and null lets it try elsewhere. The string must
    // match the class's full name with namespaces, so renaming or moving the class means changing
    // it here.
    if (className == QLatin1String("qw::Announcements::Announcement") && object)
        return new AnnouncementAccessible(static_cast<Announcement*>(object));
    return nullptr;
}

}  // namespace

Announcement::Announcement(const QString& text, QObject* parent)
    : QObject(parent)
    , m_text(text)
{
    // The static runs the installation once, before anything can ask for the interface of the
    // first announcement.
    static const bool installed = [] {
        QAccessible::installFactory(announcementFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void announce(const QString& text, QObject* source)
{
    log().append(text);
    QObject* owner = source ? source : QCoreApplication::instance();
    if (!owner)
        return;
    // The owner may be destroyed, and its child with it, before the next announcement; the guarded
    // pointer then reads null and nothing is deleted twice.
    static QPointer<Announcement> previous;
    if (previous)
        previous->deleteLater();
    previous = new Announcement(text, owner);
    QAccessibleEvent event(previous.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    // Passing the owner makes an announcement without a source resolve to the application, and so
    // to the root path.
    sendToBridge(text, owner);
}

QDBusMessage atspiAnnouncement(
    const QString& text, QAccessibleInterface* from, const QString& busName)
{
    // The type must be registered before a message carrying it is marshalled.
    static const QMetaType registered = qDBusRegisterMetaType<ObjectReference>();
    Q_UNUSED(registered);
    QDBusMessage message = QDBusMessage::createSignal(objectPath(from),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("Announcement"));
    // The body is a string, two integers, a variant and a reference. The politeness goes in the
    // first integer, the text in the variant, and the reference names this application's root
    // object.
    message << QString() << kPolite << 0 << QVariant::fromValue(QDBusVariant(text))
            << QVariant::fromValue(ObjectReference { busName, QDBusObjectPath(kRootPath) });
    return message;
}

QStringList recorded()
{
    return log();
}

void clearRecorded()
{
    log().clear();
}

}  // namespace Announcements

}  // namespace qw
