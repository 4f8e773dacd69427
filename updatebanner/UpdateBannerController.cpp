/*
 * Joins the standard dialogs, the banner's user driver and the updater, and forwards both the
 * manual check and the start to the updater.
 */
#include "updatebanner/UpdateBannerController.h"

#include <QCoreApplication>
#include <QtDebug>

namespace qw {

// The second member is built from the first and the third from the second, so their declaration
// order must stay.
UpdateBannerController::UpdateBannerController(bool startUpdater, UpdateBanner& banner,
                                               Updater::Config config, QObject* parent)
    : QObject(parent)
    , m_standard()
    , m_userDriver(m_standard, banner)
    , m_updater(m_userDriver, std::move(config))
{
    if (startUpdater)
        this->startUpdater();
}

UpdateBannerController::~UpdateBannerController() = default;

void UpdateBannerController::checkForUpdates()
{
    m_updater.checkForUpdates();
}

void UpdateBannerController::startUpdater()
{
    if (const auto error = m_updater.start())
        qWarning().noquote() << QStringLiteral("UpdateBannerController: the updater failed to start: %1").arg(*error);
}

}  // namespace qw
