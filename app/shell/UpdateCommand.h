// "Check for Updates…" and the updater the application starts at launch. A user's check first
// sends one HEAD request to the update feed: a feed that answers hands over to the updater's own
// check and windows; a feed that is gone (404, 410) means nothing is published and says "You’re
// up to date"; anything else says "Couldn’t check for updates". Main thread only.
#pragma once

#include "platform/updater/StandardUpdaterController.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace qw {

class AppSettings;
class HttpClient;
struct HttpResponse;
class UpdaterStore;

class UpdateCommand : public QObject {
    Q_OBJECT
public:
    enum class ProbeResult { reachable, upToDate, failed };
    Q_ENUM(ProbeResult)

    struct ProbeOptions {
        int timeoutMs = 15000;
        HttpClient* http = nullptr;  // HttpClient::shared() when null
        QByteArray extraTrustedCertificatesPem;  // tests' own server certificate
    };

    UpdateCommand(std::unique_ptr<StandardUpdaterController> controller, ProbeOptions options,
        QObject* parent = nullptr);
    ~UpdateCommand() override;

    // The application's one updater, made on first use with its scheduled checks started. It keeps
    // what it remembers in the shared model's settings.
    static UpdateCommand& shared();
    // An updater store over `settings`: each change is written at once.
    static std::shared_ptr<UpdaterStore> settingsStore(std::shared_ptr<AppSettings> settings);

    StandardUpdaterController& controller() { return *m_controller; }
    // A probe started by the menu command is running; the application shows a busy cursor and
    // the command is unavailable meanwhile.
    bool checking() const { return m_checking; }

    // The action of "Check for Updates…"; a request during a probe does nothing.
    void checkForUpdates();
    // One HEAD request to `feed`; `done` gets its result on this thread.
    void probeFeed(const QUrl& feed, std::function<void(ProbeResult)> done);
    static ProbeResult classify(const HttpResponse& response);

    // The alerts' texts. The messages say that the application checks on its own only while
    // `automaticChecks` (its updater's scheduled checks run).
    static QString upToDateTitle();
    static QString upToDateMessage(bool automaticChecks);
    static QString failedTitle();
    static QString failedMessage(bool automaticChecks);
    // The application's name for the alerts (appDisplayName); its version, else empty.
    static QString displayName();
    static QString appVersion();

signals:
    // A probe ended (before its alert or hand-over).
    void probeFinished(ProbeResult result);
    void checkingChanged(bool checking);

private:
    void setChecking(bool checking);
    void finishUpdateCheck(ProbeResult result);
    static void showInfoAlert(const QString& title, const QString& message);

    std::unique_ptr<StandardUpdaterController> m_controller;
    ProbeOptions m_options;
    bool m_checking = false;
};

}  // namespace qw
