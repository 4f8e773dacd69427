#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace qw {

class AppModel;

// The process-wide model, set once by QuirewellApp; the delegate has no other way to reach it.
// Null only before the application is built. Main thread only.
AppModel* sharedModel();
void setSharedModel(AppModel* model);

// Reacts to the application's launch, to requests to open files and to quitting. Without a
// model each callback does nothing, drops the request or lets the application end.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Routes the guarded window's close through the model's unsaved-edits question.
    void started();
    // Files the user asked to open (command line, a second start): the first PDF opens.
    void openUrls(const QList<QUrl>& urls);
    // Whether the application may end now; asks about unexported edits.
    bool quitRequested();
    // Just before the process ends: the settings are saved.
    void quitting();
};

}  // namespace qw
