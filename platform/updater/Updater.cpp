/*
 * Runs one update session at a time through the phases idle, checking and offering. beginCheck
 * sends the feed request, feedArrived parses the answer, filters its links and has choose pick a
 * release, and reply acts on the user's answer. endSession returns to idle and raises the session
 * number; the response handler, the cancel action and the reply carry the number they were made
 * under, so they do nothing once their session is over. Scheduled and requested checks share this
 * path and differ in what reaches the driver.
 */
#include "platform/updater/Updater.h"

#include "platform/network/HttpClient.h"
#include "platform/updater/UpdateFeed.h"
#include "platform/updater/UpdateLinks.h"
#include "platform/updater/UpdateSchedule.h"
#include "platform/updater/UpdateVersion.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QLoggingCategory>
#include <QTimer>

#include <memory>

namespace qw {

namespace {

Q_LOGGING_CATEGORY(lcUpdater, "quirewell.updater")

// How often the timer asks whether a scheduled check is due.
constexpr int kPollIntervalMs = 60 * 60 * 1000;

QString notHttpsText()
{
    return Updater::tr("The update feed address is refused because it isn’t an https address.");
}

// An answer that arrived but can't be read: a body cut short or not decodable, or no feed.
QString unreadableText()
{
    return Updater::tr("The update information couldn’t be read.");
}

}  // namespace

// m_store is taken from m_config, so m_config must stay declared before it. The timer is only set
// up here; scheduleChecks starts it.
Updater::Updater(UpdateUserDriver& driver, Config config, QObject* parent)
    : QObject(parent)
    , m_driver(driver)
    , m_config(std::move(config))
    , m_store(m_config.store ? m_config.store : std::make_shared<MemoryUpdaterStore>())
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
    // A refused start leaves m_started false, so poll keeps doing nothing.
    if (m_config.feedURL.isEmpty())
        return tr("No update feed address is configured.");
    if (!UpdateLinks::isHttps(m_config.feedURL))
        return notHttpsText();
    // A repeated call succeeds without queuing a second permission request or counting as another
    // launch.
    if (m_started)
        return std::nullopt;
    m_started = true;
    // No value means the user hasn't answered yet, which differs from a stored no: a no ends here,
    // without checks and without asking again.
    if (const std::optional<bool> answer = m_store->automaticChecks()) {
        if (*answer)
            scheduleChecks();
    } else if (!m_store->hasLaunchedBefore()) {
        // The first launch checks nothing on its own and asks nothing.
        m_store->setHasLaunchedBefore();
    } else {
        // Asked once the application's event loop is going, over its window.
        QTimer::singleShot(0, this, &Updater::askPermission);
    }
    return std::nullopt;
}

void Updater::askPermission()
{
    // A check the user started meanwhile owns the driver; ask on a later launch.
    if (m_phase != Phase::idle || m_store->automaticChecks())
        return;
    // The answer is kept even when it comes after the updater is gone.
    m_driver.showUpdatePermissionRequest(
        [store = m_store, guard = QPointer<Updater>(this)](bool automatic) {
            store->setAutomaticChecks(automatic);
            if (guard && automatic)
                guard->scheduleChecks();
        });
}

void Updater::scheduleChecks()
{
    // A second call would restart the timer's hour and queue one more poll.
    if (m_automatic)
        return;
    m_automatic = true;
    m_timer->start();
    // The first scheduled check, if due, runs once the application's event loop is going.
    QTimer::singleShot(0, this, &Updater::poll);
}

QDateTime Updater::now() const
{
    return m_config.clock ? m_config.clock() : QDateTime::currentDateTimeUtc();
}

QStringList Updater::skippedVersions() const
{
    return m_store->skippedVersions();
}

void Updater::poll()
{
    if (!m_started || !m_automatic || m_phase != Phase::idle)
        return;
    if (UpdateSchedule::isDue(m_store->lastCheck(), now()))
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
    // Only endSession changes the number, so a cancel action made while a check is already running
    // belongs to that same check.
    const quint64 session = m_session;
    // The driver may answer after this updater is gone.
    const auto cancel = [this, session, guard = QPointer<Updater>(this)] {
        // The guard comes first because the number and the phase are members of the updater. Once
        // an update is offered, cancel has no effect; the reply ends that session.
        if (guard && session == m_session && m_phase == Phase::checking)
            endSession(true);
    };
    if (m_phase == Phase::checking) {
        // The user's check joins the running scheduled one instead of sending a second request.
        // With m_userInitiated raised, its result and errors are shown, and choose may offer a
        // skipped version.
        if (userInitiated && !m_userInitiated) {
            m_userInitiated = true;
            m_driver.showUserInitiatedUpdateCheck(cancel);
        }
        return;
    }
    // A check can be asked for without a successful start, so the address is tested here too. This
    // returns before the phase changes, which leaves the acknowledgement nothing to do.
    if (!UpdateLinks::isHttps(m_config.feedURL)) {
        if (userInitiated)
            m_driver.showUpdaterError(m_config.feedURL.isEmpty()
                                          ? tr("No update feed address is configured.")
                                          : notHttpsText(),
                                      [] {});
        return;
    }

    m_phase = Phase::checking;
    m_userInitiated = userInitiated;
    // Stored when the check starts, whatever its outcome, so a failed check also puts the next
    // scheduled one off by a full interval. A user's check does the same.
    m_store->setLastCheck(now());
    if (userInitiated)
        m_driver.showUserInitiatedUpdateCheck(cancel);

    HttpRequest request;
    request.method = HttpRequest::Method::get;
    request.url = m_config.feedURL;
    request.maxBytes = kMaxFeedBytes;
    request.totalTimeoutMs = kFeedTimeoutMs;
    request.inactivityTimeoutMs = kFeedTimeoutMs / 2;
    const QUrl feed = m_config.feedURL;
    // Holds its own copy of the feed address, so it doesn't depend on the updater being alive.
    request.acceptsRedirect = [feed](const QUrl& target) {
        return UpdateLinks::isOnFeedSite(target, feed);
    };
    request.extraTrustedCertificatesPem = m_config.extraTrustedCertificatesPem;
    HttpClient* http = m_config.http ? m_config.http : HttpClient::shared();
    http->send(request, this,
               [this, session](HttpResponse response) { feedArrived(session, response); });
}

std::optional<UpdateItem> Updater::choose(const std::vector<UpdateItem>& items,
                                          const QString& currentVersion, const QStringList& skipped,
                                          bool userInitiated)
{
    const UpdateItem* best = nullptr;
    for (const auto& item : items) {
        // An equal version is no update: with "1.2" running, a release "1.2.0" compares as 0 and
        // is passed over.
        if (UpdateVersion::compare(item.version, currentVersion) <= 0)
            continue;
        // Strictly newer, so of two releases with equal versions the first in the feed stays.
        if (!best || UpdateVersion::compare(item.version, best->version) > 0)
            best = &item;
    }
    if (!best)
        return std::nullopt;
    // Only the newest release is held against the skipped ones: with 1.2 running and 1.4 skipped,
    // a scheduled check offers nothing rather than falling back to 1.3. The match is by exact
    // text, not by UpdateVersion.
    if (!userInitiated && skipped.contains(best->version))
        return std::nullopt;
    return *best;
}

bool Updater::isAllowedLink(const QUrl& url) const
{
    return UpdateLinks::isAllowedLink(
        url, m_config.linkHosts.isEmpty() ? UpdateLinks::defaultHosts() : m_config.linkHosts,
        m_config.feedURL);
}

void Updater::feedArrived(quint64 session, const HttpResponse& response)
{
    if (session != m_session || m_phase != Phase::checking)
        return;  // cancelled meanwhile
    using Error = HttpResponse::Error;
    // Every failing case ends the session through fail and returns, so the body is parsed only
    // when the request had no error.
    switch (response.error) {
    case Error::none:
        break;
    case Error::status:
        qCInfo(lcUpdater) << "the update feed answered with status" << response.status;
        fail(tr("The update feed couldn’t be read (status %1).").arg(response.status));
        return;
    case Error::tooLarge:
        fail(tr("The update feed is too large to be read."));
        return;
    case Error::redirectRefused:
        fail(tr("The update feed redirects to another site, which is refused."));
        return;
    case Error::redirectLoop:
        fail(tr("The update feed redirects in a loop."));
        return;
    case Error::tooManyRedirects:
        fail(tr("The update feed redirects too many times."));
        return;
    case Error::network:
    case Error::timedOut:
        qCInfo(lcUpdater) << "the update feed could not be fetched:" << response.errorText;
        fail(tr("The update feed couldn’t be reached."));
        return;
    case Error::unreadableBody:
        // The server answered: what it sent is at fault, not the connection.
        qCInfo(lcUpdater) << "the update feed's body could not be read:" << response.errorText;
        fail(unreadableText());
        return;
    }
    UpdateFeed::Result feed = UpdateFeed::parse(response.body);
    if (!feed.error.isEmpty()) {
        qCInfo(lcUpdater) << "the update feed is invalid:" << feed.error;
        fail(unreadableText());
        return;
    }
    // Links that lead off the maker's sites go: a release without its download page, a notes
    // page by itself.
    std::erase_if(feed.items, [this](const UpdateItem& item) { return !isAllowedLink(item.downloadURL); });
    for (UpdateItem& item : feed.items) {
        if (item.notesURL && !isAllowedLink(*item.notesURL))
            item.notesURL.reset();
        if (item.fullNotesURL && !isAllowedLink(*item.fullNotesURL))
            item.fullNotesURL.reset();
    }
    // Runs after the link filter, so a release that lost its place there can't hide an older one
    // that is still allowed. m_userInitiated is read now, as the user may have joined the check
    // since it was sent.
    const auto found = choose(feed.items, m_config.currentVersion, skippedVersions(), m_userInitiated);
    if (!found) {
        if (m_userInitiated) {
            // Ended before the message is shown: the acknowledgement from dismissOnce acts only
            // while the updater is idle, and a new check can start meanwhile. The driver isn't
            // dismissed yet, as its message is still to come.
            endSession(false);
            m_driver.showUpdateNotFound(
                tr("Version %1 is the newest version available.").arg(m_config.currentVersion),
                dismissOnce());
        } else {
            endSession(false);
        }
        return;
    }
    // Set before the driver is called, so that a reply given from inside showUpdateFound is
    // accepted.
    m_phase = Phase::offering;
    UpdateState state;
    state.stage = UpdateStage::notDownloaded;
    state.userInitiated = m_userInitiated;
    // The reply may come long after this method returns, so it holds its own copy of the release.
    const UpdateItem item = *found;
    m_driver.showUpdateFound(item, state, [this, session, item, guard = QPointer<Updater>(this)](UpdateChoice choice) {
        if (guard)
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
        // Tested again right where the page is opened, so this holds for whatever item is passed
        // in. A refused link opens nothing, and the session still ends.
        if (isAllowedLink(page)) {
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
        m_store->setSkippedVersions(skipped);
        break;
    }
    case UpdateChoice::dismiss:
        break;
    }
    // Every choice ends the session once its effect is done; a second reply then fails the test at
    // the top.
    endSession(true);
}

void Updater::fail(const QString& text)
{
    // Read before endSession, which clears the flag.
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
    // Copies of the action share this flag, so acknowledging through several of them still counts
    // once.
    auto done = std::make_shared<bool>(false);
    return [this, done, guard = QPointer<Updater>(this)] {
        if (!guard || *done)
            return;
        *done = true;
        // A check started while the message was showing now owns the driver, and dismissing here
        // would take down its display.
        if (m_phase == Phase::idle)
            m_driver.dismissUpdateInstallation();
    };
}

void Updater::endSession(bool dismissDriver)
{
    // This makes outstanding callbacks stale: a response to a request sent in session 0 finds 1
    // here and is dropped by feedArrived.
    ++m_session;
    m_phase = Phase::idle;
    m_userInitiated = false;
    // Comes last, with the state already reset, so a driver that asks for a new check from inside
    // this call finds the updater idle.
    if (dismissDriver)
        m_driver.dismissUpdateInstallation();
}

}  // namespace qw
