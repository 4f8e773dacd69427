/*
 * Ties the driver of the standard dialogs to an updater and passes starting and the user's checks
 * on to it; a failed start is logged and also returned.
 */
#include "platform/updater/StandardUpdaterController.h"

#include <QtDebug>

namespace qw {

// The updater keeps a reference to m_driver, so the driver must stay declared before m_updater: it
// is built first and destroyed last.
StandardUpdaterController::StandardUpdaterController(bool startUpdater, Updater::Config config,
                                                     QObject* parent)
    : QObject(parent)
    , m_updater(m_driver, std::move(config))
{
    if (startUpdater)
        this->startUpdater();
}

StandardUpdaterController::~StandardUpdaterController() = default;

std::optional<QString> StandardUpdaterController::startUpdater()
{
    auto error = m_updater.start();
    if (error)
        qWarning().noquote() << QStringLiteral("The updater failed to start: %1").arg(*error);
    return error;
}

void StandardUpdaterController::checkForUpdates()
{
    m_updater.checkForUpdates();
}

}  // namespace qw
