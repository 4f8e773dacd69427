// Spoken announcements for assistive technologies. Qt 6.4 has no announcement request, so each
// text becomes an accessible object of its own whose name is the text, and an alert event is
// posted on it: a screen reader that follows alerts reads the alert's name. Qt's Linux bridge
// passes no alert on, so the text also goes out as AT-SPI's own announcement event, on the
// accessibility bus Qt's bridge is connected to, from the source's accessible object. Each text
// is also recorded in the process (tests and diagnostics read it). Main thread only.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

class QAccessibleInterface;

namespace qw {

namespace Announcements {

// The accessible object of one announcement: role AlertMessage, name the text. Its accessible
// parent is the nearest of its owners that has an accessible interface, else the application.
class Announcement : public QObject {
    Q_OBJECT
public:
    Announcement(const QString& text, QObject* parent);
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Posts `text` as an alert raised on a new announcement object, made a child of `source` (the
// application when null). The previous announcement's object is kept until the next one, so a
// reader that asks for the name after the event still finds it.
void announce(const QString& text, QObject* source = nullptr);

// The AT-SPI announcement of `text` as raised by `from` (the application when null), for the
// accessibility bus whose unique name for us is `busName`: the signal Announcement of the
// object-event interface, sent from the object path Qt's bridge gives `from`.
QDBusMessage atspiAnnouncement(
    const QString& text, QAccessibleInterface* from, const QString& busName);

// Every text announced in this process, oldest first.
QStringList recorded();
void clearRecorded();

}  // namespace Announcements

}  // namespace qw
