#include "platform/desktop/Announcements.h"

#include <QAccessible>
#include <QCoreApplication>

namespace Announcements {

namespace {
QStringList& log()
{
    static QStringList texts;
    return texts;
}
}  // namespace

void announce(const QString& text, QObject* source)
{
    log().append(text);
    QObject* object = source ? source : QCoreApplication::instance();
    if (object && QAccessible::isActive()) {
        QAccessibleEvent event(object, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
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
