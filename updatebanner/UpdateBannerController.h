// What an application creates to have found updates offered in the update bar instead of the
// updater's own window: it owns our updater, the updater's standard dialogs and the banner's
// user driver between them. Main thread only; the banner must outlive the controller.
#pragma once

#include "platform/updater/StandardUpdateDriver.h"
#include "platform/updater/Updater.h"
#include "updatebanner/UpdateBannerUserDriver.h"

#include <QObject>

namespace qw {

class UpdateBannerController : public QObject {
    Q_OBJECT
public:
    // `startUpdater` starts scheduled checks at once; `config` is handed to the updater as it is.
    UpdateBannerController(bool startUpdater, UpdateBanner& banner,
                           Updater::Config config = Updater::defaultConfig(), QObject* parent = nullptr);
    ~UpdateBannerController() override;

    Updater& updater() { return m_updater; }
    UpdateBannerUserDriver& userDriver() { return m_userDriver; }
    StandardUpdateDriver& standardDriver() { return m_standard; }

    // The action of "Check for Updates…": a check the user asked for.
    void checkForUpdates();
    // Starts the updater; a failure is logged and leaves the controller usable.
    void startUpdater();

private:
    StandardUpdateDriver m_standard;
    UpdateBannerUserDriver m_userDriver;
    Updater m_updater;
};

}  // namespace qw
