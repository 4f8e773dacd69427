// A user driver that records every call of the updater, keeps the last reply and
// acknowledgement, and answers nothing by itself.
#pragma once

#include "platform/updater/UpdateUserDriver.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

using namespace qw;

// Callbacks are stored and not run, so a session stays open until the test calls one. A newer
// callback replaces the older one, and dismissUpdateInstallation() clears none, so a test can also
// answer twice, or after the updater is gone.
class RecordingDriver : public UpdateUserDriver {
public:
    // One short name per call, in call order, so a test can compare the whole sequence. Nothing
    // here empties it; tests clear it between steps.
    QStringList calls;
    // Empty until showUpdateFound() runs, then a copy that outlives the call.
    std::optional<UpdateItem> item;
    UpdateState state;
    std::function<void(UpdateChoice)> reply;
    std::function<void(bool)> permissionReply;
    Action acknowledgement;
    // Filled by a user's check and by the start of a download; the later one wins.
    Action cancel;
    QString error;
    // What canShowUpdateInFocus() returns; a test may change it before the updater asks.
    bool answersFocus = true;

    int count(const QString& name) const { return static_cast<int>(calls.count(name)); }

    void showUpdatePermissionRequest(std::function<void(bool)> r) override
    {
        calls << "permission";
        permissionReply = std::move(r);
    }
    void showUserInitiatedUpdateCheck(Action c) override
    {
        calls << "checking";
        cancel = std::move(c);
    }
    void showUpdateFound(const UpdateItem& i, const UpdateState& s, std::function<void(UpdateChoice)> r) override
    {
        calls << "found";
        item = i;
        state = s;
        reply = std::move(r);
    }
    void showUpdateReleaseNotes(const QByteArray&) override { calls << "notes"; }
    void showUpdateReleaseNotesFailedToDownload(const QString&) override { calls << "notesFailed"; }
    void showUpdateNotFound(const QString& e, Action a) override
    {
        calls << "notFound";
        error = e;
        acknowledgement = std::move(a);
    }
    void showUpdaterError(const QString& e, Action a) override
    {
        calls << "error";
        error = e;
        acknowledgement = std::move(a);
    }
    void showDownloadInitiated(Action c) override
    {
        calls << "downloadStarted";
        cancel = std::move(c);
    }
    void showDownloadDidReceiveExpectedContentLength(std::uint64_t) override { calls << "expectedLength"; }
    void showDownloadDidReceiveData(std::uint64_t) override { calls << "data"; }
    void showDownloadDidStartExtractingUpdate() override { calls << "extracting"; }
    void showExtractionReceivedProgress(double) override { calls << "extractionProgress"; }
    void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> r) override
    {
        calls << "readyToInstall";
        reply = std::move(r);
    }
    // Both arguments are dropped, so `cancel` and `acknowledgement` keep what an earlier call left
    // in them.
    void showInstallingUpdate(bool, Action) override { calls << "installing"; }
    void showUpdateInstalledAndRelaunched(bool, Action a) override
    {
        calls << "installed";
        acknowledgement = std::move(a);
    }
    bool canShowUpdateInFocus() const override { return answersFocus; }
    void showUpdateInFocus() override { calls << "focus"; }
    void dismissUpdateInstallation() override { calls << "dismiss"; }
};
