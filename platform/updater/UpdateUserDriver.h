// What the updater tells its user interface, and how that interface answers. The updater calls
// these on the main thread; a reply or acknowledgement may be called later, at most once (later
// calls are ignored).
#pragma once

#include "platform/updater/UpdateItem.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace qw {

enum class UpdateStage { notDownloaded, downloaded, installing };

struct UpdateState {
    UpdateStage stage = UpdateStage::notDownloaded;
    bool userInitiated = false;  // the check was asked for by the user
};

// The user's answer to a found update.
enum class UpdateChoice { install, dismiss, skip };

class UpdateUserDriver {
public:
    using Action = std::function<void()>;

    virtual ~UpdateUserDriver() = default;

    // Whether checks may run on their own; the reply says yes or no.
    virtual void showUpdatePermissionRequest(std::function<void(bool automaticChecks)> reply) = 0;
    virtual void showUserInitiatedUpdateCheck(Action cancel) = 0;
    virtual void showUpdateFound(const UpdateItem& item, const UpdateState& state,
                                 std::function<void(UpdateChoice)> reply) = 0;
    virtual void showUpdateReleaseNotes(const QByteArray& data) = 0;
    virtual void showUpdateReleaseNotesFailedToDownload(const QString& error) = 0;
    virtual void showUpdateNotFound(const QString& error, Action acknowledgement) = 0;
    virtual void showUpdaterError(const QString& error, Action acknowledgement) = 0;
    virtual void showDownloadInitiated(Action cancel) = 0;
    virtual void showDownloadDidReceiveExpectedContentLength(std::uint64_t length) = 0;
    virtual void showDownloadDidReceiveData(std::uint64_t length) = 0;
    virtual void showDownloadDidStartExtractingUpdate() = 0;
    virtual void showExtractionReceivedProgress(double fraction) = 0;
    virtual void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) = 0;
    virtual void showInstallingUpdate(bool applicationTerminated, Action retryTerminatingApplication) = 0;
    virtual void showUpdateInstalledAndRelaunched(bool relaunched, Action acknowledgement) = 0;
    // Whether this driver can bring an update it shows to the front.
    virtual bool canShowUpdateInFocus() const { return true; }
    virtual void showUpdateInFocus() = 0;
    // The update session is over: take down whatever shows it.
    virtual void dismissUpdateInstallation() = 0;
};

}  // namespace qw
