// The updater's own user interface: plain Qt dialogs, shown without blocking (one at a time,
// each marked as an updater window). Every reply and acknowledgement is called once, when its
// dialog is answered or closed. Main thread only.
#pragma once

#include "platform/updater/UpdateUserDriver.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QProgressDialog;

namespace qw {

class StandardUpdateDriver : public QObject, public UpdateUserDriver {
    Q_OBJECT
public:
    explicit StandardUpdateDriver(QObject* parent = nullptr);
    ~StandardUpdateDriver() override;

    // The dialog showing, if any.
    QWidget* window() const { return m_window; }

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
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;

private:
    void replace(QWidget* window);
    QProgressDialog* progress(const QString& label, Action cancel);
    void showMessage(const QString& title, const QString& text, bool warning, Action acknowledgement);

    QPointer<QWidget> m_window;
    QPointer<QProgressDialog> m_progress;
    std::uint64_t m_expected = 0;
    std::uint64_t m_received = 0;
};

}  // namespace qw
