// Our updater: reads the update feed over https, compares its newest release with the running
// version, and drives a user driver through one update session at a time. It checks on its own
// about once a day (the time of the last check is kept in its UpdaterStore) and whenever asked.
//
// Checks on its own only with the user's consent: none on the first launch; on the second the
// driver asks once whether to check automatically, and the answer is kept. A check the user asks
// for always runs. The feed and its redirects stay on the feed's own site; releases whose links
// lead elsewhere are dropped (see UpdateLinks).
//
// Guarantees: while a found update awaits its reply, no second one is reported (a user's check
// brings the outstanding one to the front instead); any reply, or the driver's dismissal, ends
// the session; a skipped version is remembered in the store and not offered again by scheduled
// checks. "Install" downloads and runs nothing: it opens the release's https download page.
//
// Main thread only; the driver must outlive the updater.
#pragma once

#include "platform/updater/UpdateItem.h"
#include "platform/updater/UpdateUserDriver.h"
#include "platform/updater/UpdaterStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace qw {

class HttpClient;
struct HttpResponse;

class Updater : public QObject {
    Q_OBJECT
public:
    struct Config {
        QUrl feedURL;            // https; the build's update feed address
        QString currentVersion;  // the running build's version
        std::function<QDateTime()> clock;  // the time now (UTC); the system clock when empty
        std::function<void(const QUrl&)> openURL;  // the browser; QDesktopServices when empty
        HttpClient* http = nullptr;                // HttpClient::shared() when null
        QByteArray extraTrustedCertificatesPem;    // tests' own server certificate
        // Hosts that download and release-notes links may name; UpdateLinks::defaultHosts()
        // when empty.
        QStringList linkHosts;
        // What is kept between launches; a MemoryUpdaterStore of the updater's own when null.
        std::shared_ptr<UpdaterStore> store;
    };

    // The feed is small; more than this is not a feed.
    static constexpr int kMaxFeedBytes = 1 << 20;
    static constexpr int kFeedTimeoutMs = 30000;

    Updater(UpdateUserDriver& driver, Config config, QObject* parent = nullptr);
    ~Updater() override;

    // Starts the updater: scheduled checks when the user allowed them, else (on the second
    // launch) the permission request once the event loop runs. Returns an error text when the
    // updater can't run (no https feed).
    std::optional<QString> start();
    bool isStarted() const { return m_started; }
    // Scheduled checks are running.
    bool checksAutomatically() const { return m_automatic; }

    QUrl feedURL() const { return m_config.feedURL; }
    // The feed address this build was configured with.
    static QUrl configuredFeedURL();
    // This build's feed and the application's version (QCoreApplication::applicationVersion).
    static Config defaultConfig();

    // A check the user asked for: its progress, result and errors all reach the driver.
    void checkForUpdates();
    // A check of the schedule's kind, now.
    void checkForUpdatesInBackground();
    // Runs a scheduled check when one is due and allowed; the updater's timer calls it every hour.
    void poll();

    // A check or a found update is in progress.
    bool sessionInProgress() const { return m_phase != Phase::idle; }
    QStringList skippedVersions() const;

    // Of the feed's releases, the one to offer: the newest newer than `currentVersion`, unless a
    // scheduled check finds it skipped.
    static std::optional<UpdateItem> choose(const std::vector<UpdateItem>& items,
                                            const QString& currentVersion,
                                            const QStringList& skipped, bool userInitiated);

private:
    enum class Phase { idle, checking, offering };

    void askPermission();
    void scheduleChecks();
    void beginCheck(bool userInitiated);
    void feedArrived(quint64 session, const HttpResponse& response);
    bool isAllowedLink(const QUrl& url) const;
    void reply(quint64 session, const UpdateItem& item, UpdateChoice choice);
    void fail(const QString& text);
    void endSession(bool dismissDriver);
    // An acknowledgement that takes down the driver's window once, unless a new session began.
    UpdateUserDriver::Action dismissOnce();
    QDateTime now() const;

    UpdateUserDriver& m_driver;
    Config m_config;
    std::shared_ptr<UpdaterStore> m_store;
    QTimer* m_timer;
    bool m_started = false;
    bool m_automatic = false;
    Phase m_phase = Phase::idle;
    bool m_userInitiated = false;
    quint64 m_session = 0;  // a reply or response of an ended session is ignored
};

}  // namespace qw
