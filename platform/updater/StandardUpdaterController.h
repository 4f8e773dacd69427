// Our updater with its standard dialogs: what the application creates at launch so that update
// checks run on their own schedule and "Check for Updates…" has a check to start. Main thread only.
#pragma once

#include "platform/updater/StandardUpdateDriver.h"
#include "platform/updater/Updater.h"

#include <QObject>

#include <optional>

namespace qw {

class StandardUpdaterController : public QObject {
    Q_OBJECT
public:
    // `startUpdater` starts scheduled checks at once (a failure is logged).
    explicit StandardUpdaterController(bool startUpdater, Updater::Config config = Updater::defaultConfig(),
                                       QObject* parent = nullptr);
    ~StandardUpdaterController() override;

    Updater& updater() { return m_updater; }
    StandardUpdateDriver& driver() { return m_driver; }

    // Starts the updater; the error text when it can't run.
    std::optional<QString> startUpdater();
    // A check the user asked for, shown in the standard dialogs.
    void checkForUpdates();

private:
    StandardUpdateDriver m_driver;
    Updater m_updater;
};

}  // namespace qw
