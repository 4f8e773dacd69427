/*
 * Decides for each found update whether the bar or the standard driver shows it. On the bar route
 * the item, its state and the updater's reply wait in `m_held` until a choice arrives through the
 * banner's handler, or until the updater dismisses the session. Taking the reply out of `m_held`
 * before calling it keeps it from being answered twice. Choosing install also stores the bar
 * window's frame, on which later updater windows are centred.
 */
#include "updatebanner/UpdateBannerUserDriver.h"

#include "updatebanner/UpdateBannerHost.h"

#include <QApplication>
#include <QPointer>

#include <cmath>

namespace qw {

UpdateBannerUserDriver::UpdateBannerUserDriver(UpdateUserDriver& standard, UpdateBanner& banner,
                                               QObject* parent)
    : QObject(parent)
    , m_standard(standard)
    , m_banner(banner)
{
}

UpdateBanner::Offer UpdateBannerUserDriver::makeOffer(const UpdateItem& item, const UpdateState& state)
{
    UpdateBanner::Offer offer;
    offer.appName = UpdateBanner::appDisplayName();
    offer.version = item.displayVersion;
    offer.currentVersion = QCoreApplication::applicationVersion();
    offer.notes = UpdateBannerLogic::plainNotes(item.notes, item.notesFormat);
    // The item's own notes link comes first, the full notes link is the fallback, and with neither
    // the offer has no link.
    offer.notesURL = item.notesURL ? item.notesURL : item.fullNotesURL;
    // Stages other than these two, including ones added later, are offered as not downloaded.
    switch (state.stage) {
    case UpdateStage::downloaded:
        offer.stage = UpdateBannerStage::downloaded;
        break;
    case UpdateStage::installing:
        offer.stage = UpdateBannerStage::installing;
        break;
    default:
        offer.stage = UpdateBannerStage::notDownloaded;
        break;
    }
    return offer;
}

void UpdateBannerUserDriver::showUpdateFound(const UpdateItem& item, const UpdateState& state,
                                             std::function<void(UpdateChoice)> reply)
{
    // When the banner doesn't attach to windows, no window is needed, so the lack of an eligible
    // one must not force the standard route.
    const bool windowAvailable = !m_banner.attachesToWindows() || m_banner.host().pickWindow();
    const auto route = UpdateBannerLogic::route(state.userInitiated, item.isCritical,
                                                item.isInformationOnly, m_banner.isEnabled(),
                                                windowAvailable);
    if (route == UpdateBannerRoute::standard) {
        // A scheduled check found this while the user may be busy elsewhere, so the badge points
        // to it. After a check the user asked for, it isn't needed.
        if (!state.userInitiated)
            m_banner.setLauncherBadge();
        m_standard.showUpdateFound(item, state, std::move(reply));
        return;
    }
    // Stored before the bar is shown, because handleChoice ignores a choice when nothing is held.
    m_held = Held{item, state, std::move(reply)};
    // The banner keeps the handler and may outlive this driver; the guarded pointer turns a late
    // choice into a no-op.
    QPointer<UpdateBannerUserDriver> self(this);
    m_banner.show(makeOffer(item, state), [self](UpdateBannerChoice choice) {
        if (self)
            self->handleChoice(choice);
    });
}

void UpdateBannerUserDriver::handleChoice(UpdateBannerChoice choice)
{
    // A second choice, or one made after the updater's dismissal, finds nothing held and is
    // ignored.
    if (!m_held)
        return;
    // Moved out and cleared before replying: the reply can lead the updater straight back into
    // this driver, which must then see no pending offer and may hold a new one.
    Held held = std::move(*m_held);
    m_held.reset();
    switch (choice) {
    case UpdateBannerChoice::install:
        // Only install keeps a frame. The other choices clear it, so that a frame from an earlier
        // session can't move later windows.
        m_installFrame = m_banner.lastFrame();
        held.reply(UpdateChoice::install);
        break;
    case UpdateBannerChoice::later:
        m_installFrame.reset();
        // "Later" is a dismissal to the updater, unlike skip, which is passed on as skip.
        held.reply(UpdateChoice::dismiss);
        break;
    case UpdateBannerChoice::skip:
        m_installFrame.reset();
        held.reply(UpdateChoice::skip);
        break;
    case UpdateBannerChoice::showFullWindow:
        m_installFrame.reset();
        // The updater gets no answer yet: its reply goes along to the standard window, which
        // answers it from there.
        m_standard.showUpdateFound(held.item, held.state, std::move(held.reply));
        if (m_standard.canShowUpdateInFocus())
            m_standard.showUpdateInFocus();
        break;
    }
}

void UpdateBannerUserDriver::showUpdateInFocus()
{
    // Goes through the banner rather than straight to handleChoice, so the banner takes part in
    // ending its own offer.
    if (m_held) {
        m_banner.choose(UpdateBannerChoice::showFullWindow);
        return;
    }
    if (m_standard.canShowUpdateInFocus())
        m_standard.showUpdateInFocus();
}

void UpdateBannerUserDriver::dismissUpdateInstallation()
{
    if (m_held) {
        // The reply is dropped unanswered: the updater ended the session itself.
        m_held.reset();
        // The offer goes before the host detaches, so a reattachment still queued finds no offer
        // and does nothing.
        m_banner.setOffer(std::nullopt);
        m_banner.setHandler(nullptr);
        m_banner.host().detach();
        m_banner.clearLauncherBadge();
    }
    m_installFrame.reset();
    // Needed outside the branch too: a scheduled update sent to the standard window sets the badge
    // without anything being held.
    m_banner.clearLauncherBadge();
    m_standard.dismissUpdateInstallation();
}

void UpdateBannerUserDriver::recentreUpdaterWindows(const QRect& frame)
{
    // For a frame at x 100 and 801 wide the middle is 500.5; a window 400 wide then goes to 300.5,
    // rounded to 301. Working in halves as doubles avoids losing the half pixel early.
    const double midX = frame.x() + frame.width() / 2.0;
    const double midY = frame.y() + frame.height() / 2.0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !UpdateBannerHost::isUpdaterWindow(w))
            continue;
        // The size with decorations is used because move() also positions a top-level window by
        // its outer frame.
        const QRect own = w->frameGeometry();
        w->move(static_cast<int>(std::round(midX - own.width() / 2.0)),
                static_cast<int>(std::round(midY - own.height() / 2.0)));
    }
}

void UpdateBannerUserDriver::recentre()
{
    // Without an install from the bar there is no frame, and the standard driver's own placement
    // stands.
    if (m_installFrame)
        recentreUpdaterWindows(*m_installFrame);
}

// Everything else goes to the standard driver unchanged; replies reach the updater through it.

void UpdateBannerUserDriver::showUpdatePermissionRequest(std::function<void(bool)> reply)
{
    m_standard.showUpdatePermissionRequest(std::move(reply));
}

void UpdateBannerUserDriver::showUserInitiatedUpdateCheck(Action cancel)
{
    m_standard.showUserInitiatedUpdateCheck(std::move(cancel));
}

void UpdateBannerUserDriver::showUpdateReleaseNotes(const QByteArray& data)
{
    m_standard.showUpdateReleaseNotes(data);
}

void UpdateBannerUserDriver::showUpdateReleaseNotesFailedToDownload(const QString& error)
{
    m_standard.showUpdateReleaseNotesFailedToDownload(error);
}

void UpdateBannerUserDriver::showUpdateNotFound(const QString& error, Action acknowledgement)
{
    m_standard.showUpdateNotFound(error, std::move(acknowledgement));
}

void UpdateBannerUserDriver::showUpdaterError(const QString& error, Action acknowledgement)
{
    m_standard.showUpdaterError(error, std::move(acknowledgement));
}

void UpdateBannerUserDriver::showDownloadInitiated(Action cancel)
{
    // The standard driver goes first, so a window it opens in this call exists when the windows
    // are centred.
    m_standard.showDownloadInitiated(std::move(cancel));
    recentre();
}

void UpdateBannerUserDriver::showDownloadDidReceiveExpectedContentLength(std::uint64_t length)
{
    m_standard.showDownloadDidReceiveExpectedContentLength(length);
}

void UpdateBannerUserDriver::showDownloadDidReceiveData(std::uint64_t length)
{
    m_standard.showDownloadDidReceiveData(length);
}

void UpdateBannerUserDriver::showDownloadDidStartExtractingUpdate()
{
    // Centring is repeated at this step because the standard driver may change or replace its
    // window here.
    m_standard.showDownloadDidStartExtractingUpdate();
    recentre();
}

void UpdateBannerUserDriver::showExtractionReceivedProgress(double fraction)
{
    m_standard.showExtractionReceivedProgress(fraction);
}

void UpdateBannerUserDriver::showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply)
{
    // The prompt to relaunch is centred as well; the frame stays set until a new choice or a
    // dismissal.
    m_standard.showReadyToInstallAndRelaunch(std::move(reply));
    recentre();
}

void UpdateBannerUserDriver::showInstallingUpdate(bool applicationTerminated, Action retry)
{
    m_standard.showInstallingUpdate(applicationTerminated, std::move(retry));
}

void UpdateBannerUserDriver::showUpdateInstalledAndRelaunched(bool relaunched, Action acknowledgement)
{
    m_standard.showUpdateInstalledAndRelaunched(relaunched, std::move(acknowledgement));
}

}  // namespace qw
