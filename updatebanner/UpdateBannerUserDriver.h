// The user driver an UpdateBannerController gives its updater. It passes every call on to the
// updater's standard driver except three: a found update of a scheduled check goes to the bar
// when the rules allow; bringing the update into focus hands a bar offer over to the standard
// window; and the updater's dismissal also clears the bar and the badge. After the user chose to
// install from the bar, the updater's windows that follow are centred on the bar's window.
//
// Main thread only. The standard driver and the banner must outlive the driver.
#pragma once

#include "platform/updater/UpdateUserDriver.h"
#include "updatebanner/UpdateBanner.h"

#include <QObject>
#include <QRect>

#include <optional>

namespace qw {

class UpdateBannerUserDriver : public QObject, public UpdateUserDriver {
    Q_OBJECT
public:
    UpdateBannerUserDriver(UpdateUserDriver& standard, UpdateBanner& banner, QObject* parent = nullptr);

    UpdateBanner& banner() const { return m_banner; }
    std::optional<QRect> installFrame() const { return m_installFrame; }
    bool holdsUpdate() const { return m_held.has_value(); }

    // The bar's offer for a found update.
    static UpdateBanner::Offer makeOffer(const UpdateItem& item, const UpdateState& state);
    // Moves every visible updater window, unchanged in size, so that its centre is the frame's.
    static void recentreUpdaterWindows(const QRect& frame);

    void showUpdatePermissionRequest(std::function<void(bool)> reply) override;
    void showUserInitiatedUpdateCheck(Action cancel) override;
    void showUpdateFound(const UpdateItem& item, const UpdateState& state,
                         std::function<void(UpdateChoice)> reply) override;
    void showUpdateReleaseNotes(const QByteArray& data) override;
    void showUpdateReleaseNotesFailedToDownload(const QString& error) override;
    void showUpdateNotFound(const QString& error, Action acknowledgement) override;
    void showUpdaterError(const QString& error, Action acknowledgement) override;
    void showDownloadInitiated(Action cancel) override;
    void showDownloadDidReceiveExpectedContentLength(std::uint64_t length) override;
    void showDownloadDidReceiveData(std::uint64_t length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showExtractionReceivedProgress(double fraction) override;
    void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) override;
    void showInstallingUpdate(bool applicationTerminated, Action retryTerminatingApplication) override;
    void showUpdateInstalledAndRelaunched(bool relaunched, Action acknowledgement) override;
    bool canShowUpdateInFocus() const override { return true; }
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;

private:
    struct Held {
        UpdateItem item;
        UpdateState state;
        std::function<void(UpdateChoice)> reply;
    };

    void handleChoice(UpdateBannerChoice choice);
    void recentre();

    UpdateUserDriver& m_standard;
    UpdateBanner& m_banner;
    std::optional<QRect> m_installFrame;
    std::optional<Held> m_held;
};

}  // namespace qw
