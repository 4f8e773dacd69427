// Spoken announcements for assistive technologies. Qt 6.4 has no announcement request, so each
// text becomes an accessible object of its own whose name is the text, and an alert event is
// posted on it: a screen reader that follows alerts reads the alert's name. Each text is also
// recorded in the process (tests and diagnostics read it). Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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

// Every text announced in this process, oldest first.
QStringList recorded();
void clearRecorded();

}  // namespace Announcements

}  // namespace qw
