#include "platform/updater/Updater.h"

#include "platform/network/HttpClient.h"
#include "platform/updater/UpdateFeed.h"
#include "platform/updater/UpdateSchedule.h"
#include "platform/updater/UpdateVersion.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QLoggingCategory>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcUpdater, "quirewell.updater")

// How often the timer asks whether a scheduled check is due.
constexpr int kPollIntervalMs = 60 * 60 * 1000;

bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

}  // namespace

Updater::Updater(UpdateUserDriver& driver, Config config, QObject* parent)
    : QObject(parent)
    , m_driver(driver)
    , m_config(std::move(config))
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kPollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &Updater::poll);
}

Updater::~Updater() = default;

QUrl Updater::configuredFeedURL()
{
    return QUrl(QStringLiteral(QW_UPDATE_FEED_URL));
}

Updater::Config Updater::defaultConfig()
{
    Config config;
    config.feedURL = configuredFeedURL();
    config.currentVersion = QCoreApplication::applicationVersion();
    return config;
}

std::optional<QString> Updater::start()
{
    if (m_config.feedURL.isEmpty())
        return tr("No update feed address is configured.");
    if (!isHttps(m_config.feedURL))
        return tr("The update feed address is not an https address: %1")
            .arg(m_config.feedURL.toDisplayString());
    if (!m_started) {
        m_started = true;
        m_timer->start();
        // The first scheduled check, if due, runs once the application's event loop is going.
        QTimer::singleShot(0, this, &Updater::poll);
    }
    return std::nullopt;
}

QDateTime Updater::now() const
{
    return m_config.clock ? m_config.clock() : QDateTime::currentDateTimeUtc();
}

QStringList Updater::skippedVersions() const
{
    return QSettings().value(QLatin1String(kSkippedVersionsKey)).toStringList();
}

void Updater::poll()
{
    if (!m_started || m_phase != Phase::idle)
        return;
    const QVariant last = QSettings().value(QLatin1String(kLastCheckKey));
    std::optional<QDateTime> lastCheck;
    if (last.isValid())
        lastCheck = last.toDateTime();
    if (UpdateSchedule::isDue(lastCheck, now()))
        beginCheck(false);
}

void Updater::checkForUpdates()
{
    beginCheck(true);
}

void Updater::checkForUpdatesInBackground()
{
    beginCheck(false);
}

void Updater::beginCheck(bool userInitiated)
{
    if (m_phase == Phase::offering) {
        // One found update at a time: the user's check shows the one already waiting.
        if (userInitiated && m_driver.canShowUpdateInFocus())
            m_driver.showUpdateInFocus();
        return;
    }
    const quint64 session = m_session;
    const auto cancel = [this, session] {
        if (session == m_session && m_phase == Phase::checking)
            endSession(true);
    };
    if (m_phase == Phase::checking) {
        if (userInitiated && !m_userInitiated) {
            m_userInitiated = true;
            m_driver.showUserInitiatedUpdateCheck(cancel);
        }
        return;
    }
    if (!isHttps(m_config.feedURL)) {
        if (userInitiated)
            m_driver.showUpdaterError(tr("No update feed address is configured."), [] {});
        return;
    }

    m_phase = Phase::checking;
    m_userInitiated = userInitiated;
    QSettings().setValue(QLatin1String(kLastCheckKey), now());
    if (userInitiated)
        m_driver.showUserInitiatedUpdateCheck(cancel);

    HttpRequest request;
    request.method = HttpRequest::Method::get;
    request.url = m_config.feedURL;
    request.maxBytes = kMaxFeedBytes;
    request.totalTimeoutMs = kFeedTimeoutMs;
    request.inactivityTimeoutMs = kFeedTimeoutMs / 2;
    request.acceptsRedirect = [](const QUrl& target) { return isHttps(target); };
    request.extraTrustedCertificatesPem = m_config.extraTrustedCertificatesPem;
    HttpClient* http = m_config.http ? m_config.http : HttpClient::shared();
    http->send(request, this, [this, session](HttpResponse response) {
        feedArrived(session, response.ok(), response.status, response.body, response.errorText);
    });
}

std::optional<UpdateItem> Updater::choose(const std::vector<UpdateItem>& items,
                                          const QString& currentVersion, const QStringList& skipped,
                                          bool userInitiated)
{
    const UpdateItem* best = nullptr;
    for (const auto& item : items) {
        if (UpdateVersion::compare(item.version, currentVersion) <= 0)
            continue;
        if (!best || UpdateVersion::compare(item.version, best->version) > 0)
            best = &item;
    }
    if (!best)
        return std::nullopt;
    if (!userInitiated && skipped.contains(best->version))
        return std::nullopt;
    return *best;
}

void Updater::feedArrived(quint64 session, bool ok, int status, const QByteArray& body,
                          const QString& errorText)
{
    if (session != m_session || m_phase != Phase::checking)
        return;  // cancelled meanwhile
    if (!ok) {
        qCInfo(lcUpdater) << "the update feed could not be fetched:" << errorText;
        fail(tr("The update feed couldn’t be reached."));
        return;
    }
    if (status < 200 || status > 299) {
        qCInfo(lcUpdater) << "the update feed answered with status" << status;
        fail(tr("The update feed couldn’t be read (status %1).").arg(status));
        return;
    }
    const UpdateFeed::Result feed = UpdateFeed::parse(body);
    if (!feed.error.isEmpty()) {
        qCInfo(lcUpdater) << "the update feed is invalid:" << feed.error;
        fail(tr("The update feed couldn’t be read."));
        return;
    }
    const auto found = choose(feed.items, m_config.currentVersion, skippedVersions(), m_userInitiated);
    if (!found) {
        if (m_userInitiated) {
            endSession(false);
            m_driver.showUpdateNotFound(
                tr("Version %1 is the newest version available.").arg(m_config.currentVersion),
                dismissOnce());
        } else {
            endSession(false);
        }
        return;
    }
    m_phase = Phase::offering;
    UpdateState state;
    state.stage = UpdateStage::notDownloaded;
    state.userInitiated = m_userInitiated;
    const UpdateItem item = *found;
    m_driver.showUpdateFound(item, state, [this, session, item](UpdateChoice choice) {
        reply(session, item, choice);
    });
}

void Updater::reply(quint64 session, const UpdateItem& item, UpdateChoice choice)
{
    if (session != m_session || m_phase != Phase::offering)
        return;  // answered already, or the session ended
    switch (choice) {
    case UpdateChoice::install: {
        const QUrl page = item.downloadURL;
        if (isHttps(page)) {
            if (m_config.openURL)
                m_config.openURL(page);
            else
                QDesktopServices::openUrl(page);
        }
        break;
    }
    case UpdateChoice::skip: {
        QStringList skipped = skippedVersions();
        if (!skipped.contains(item.version))
            skipped.append(item.version);
        QSettings().setValue(QLatin1String(kSkippedVersionsKey), skipped);
        break;
    }
    case UpdateChoice::dismiss:
        break;
    }
    endSession(true);
}

void Updater::fail(const QString& text)
{
    if (!m_userInitiated) {
        endSession(false);  // a scheduled check fails quietly and tries again tomorrow
        return;
    }
    // The session ends now, so a check can start while the error shows.
    endSession(false);
    m_driver.showUpdaterError(text, dismissOnce());
}

UpdateUserDriver::Action Updater::dismissOnce()
{
    auto done = std::make_shared<bool>(false);
    return [this, done, guard = QPointer<Updater>(this)] {
        if (!guard || *done)
            return;
        *done = true;
        if (m_phase == Phase::idle)
            m_driver.dismissUpdateInstallation();
    };
}

void Updater::endSession(bool dismissDriver)
{
    ++m_session;
    m_phase = Phase::idle;
    m_userInitiated = false;
    if (dismissDriver)
        m_driver.dismissUpdateInstallation();
}
