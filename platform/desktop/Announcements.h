// Spoken announcements for assistive technologies. Qt has no announcement request, so each text
// is recorded in the process (tests and diagnostics read it) and, while an assistive technology
// is listening, an alert event is posted for the given object. Main thread only.
#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace Announcements {

// Posts `text`; `source` is the object the alert is raised on (the application when null).
void announce(const QString& text, QObject* source = nullptr);

// Every text announced in this process, oldest first.
QStringList recorded();
void clearRecorded();

}  // namespace Announcements
