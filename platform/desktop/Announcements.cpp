#include "platform/desktop/Announcements.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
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
        const auto* announcement = static_cast<const Announcement*>(object());
        return t == QAccessible::Name && announcement ? announcement->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::AlertMessage; }
    QAccessible::State state() const override { return {}; }
};

QAccessibleInterface* announcementFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("qw::Announcements::Announcement") && object)
        return new AnnouncementAccessible(static_cast<Announcement*>(object));
    return nullptr;
}

}  // namespace

Announcement::Announcement(const QString& text, QObject* parent)
    : QObject(parent)
    , m_text(text)
{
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
    static QPointer<Announcement> previous;
    if (previous)
        previous->deleteLater();
    previous = new Announcement(text, owner);
    QAccessibleEvent event(previous.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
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
