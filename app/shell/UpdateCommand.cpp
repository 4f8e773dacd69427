/*
 * Takes the menu request from checkForUpdates() through probeFeed() and classify() to
 * finishUpdateCheck(), which hands over to the updater or shows an alert. m_checking covers the
 * probe alone: it turns away a second request, holds the busy cursor, and is cleared before an
 * alert or the updater's check begins. shared() builds the process-wide instance and, when there
 * is a shared model, lets its updater keep its state in that model's settings.
 */
#include "app/shell/UpdateCommand.h"

#include "app/model/AppModel.h"
#include "app/shell/AppDelegate.h"
#include "platform/desktop/AppDisplayName.h"
#include "platform/network/HttpClient.h"
#include "platform/updater/UpdateLinks.h"
#include "platform/updater/UpdaterStore.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace qw {

namespace {

// Passes the updater's reads and writes through to the application's settings and keeps no copy,
// so a value changed elsewhere is seen at the next read. It shares ownership of the settings,
// which therefore live at least as long as the store.
class SettingsUpdaterStore final : public UpdaterStore {
public:
    explicit SettingsUpdaterStore(std::shared_ptr<AppSettings> settings)
        : m_settings(std::move(settings))
    {
    }

    std::optional<bool> automaticChecks() const override
    {
        return m_settings->updaterAutomaticChecks();
    }
    void setAutomaticChecks(bool on) override
    {
        m_settings->setUpdaterAutomaticChecks(on);
        m_settings->save();
    }
    bool hasLaunchedBefore() const override { return m_settings->updaterHasLaunchedBefore(); }
    void setHasLaunchedBefore() override
    {
        m_settings->setUpdaterHasLaunchedBefore(true);
        m_settings->save();
    }
    std::optional<QDateTime> lastCheck() const override { return m_settings->updaterLastCheck(); }
    void setLastCheck(const QDateTime& when) override
    {
        m_settings->setUpdaterLastCheck(when);
        m_settings->save();
    }
    QStringList skippedVersions() const override { return m_settings->updaterSkippedVersions(); }
    void setSkippedVersions(const QStringList& versions) override
    {
        m_settings->setUpdaterSkippedVersions(versions);
        m_settings->save();
    }

private:
    std::shared_ptr<AppSettings> m_settings;
};

}  // namespace

std::shared_ptr<UpdaterStore> UpdateCommand::settingsStore(std::shared_ptr<AppSettings> settings)
{
    return std::make_shared<SettingsUpdaterStore>(std::move(settings));
}

UpdateCommand::UpdateCommand(
    std::unique_ptr<StandardUpdaterController> controller, ProbeOptions options, QObject* parent)
    : QObject(parent)
    , m_controller(std::move(controller))
    , m_options(std::move(options))
{
}

UpdateCommand::~UpdateCommand()
{
    // Override cursors form a stack in the application, so a probe cut short here would otherwise
    // leave its busy cursor behind.
    setChecking(false);
}

UpdateCommand& UpdateCommand::shared()
{
    static QPointer<UpdateCommand> instance;
    if (!instance) {
        Updater::Config config = Updater::defaultConfig();
        // Without a shared model, the default configuration's store stays in place.
        if (AppModel* model = sharedModel())
            config.store = settingsStore(model->sharedSettings());
        instance = new UpdateCommand(
            std::make_unique<StandardUpdaterController>(true, std::move(config)), ProbeOptions(),
            qApp);
        // Gone first when the application is torn down, while its windows and its busy cursor
        // can still be taken down; as one of the application's children it would go after the
        // widgets are.
        qAddPostRoutine([] { delete instance.data(); });
    }
    return *instance;
}

void UpdateCommand::checkForUpdates()
{
    if (m_checking)
        return;
    const QUrl feed = m_controller->updater().feedURL();
    // Without an https feed there is nothing to probe: the updater's own check says what's wrong.
    if (!UpdateLinks::isHttps(feed)) {
        m_controller->checkForUpdates();
        return;
    }
    // Set before the request goes out, so that finishUpdateCheck() finds the flag up whenever the
    // answer comes.
    setChecking(true);
    probeFeed(feed, [this](ProbeResult result) { finishUpdateCheck(result); });
}

void UpdateCommand::setChecking(bool checking)
{
    // Keeps cursor pushes and pops in pairs: a second push for the same probe would leave the busy
    // cursor showing after the single restore.
    if (m_checking == checking)
        return;
    m_checking = checking;
    // The probe may take its whole time-out: show that something is going on.
    if (checking)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    emit checkingChanged(checking);
}

void UpdateCommand::finishUpdateCheck(ProbeResult result)
{
    // Comes first because an alert runs its own event loop: with the flag still up, the busy
    // cursor and the blocked command would last until the alert is closed.
    setChecking(false);
    emit probeFinished(result);
    const bool automatic = m_controller->updater().checksAutomatically();
    switch (result) {
    // An answer shows only that the feed is there; whether it offers a newer version is for the
    // updater to find out.
    case ProbeResult::reachable:
        m_controller->checkForUpdates();
        break;
    case ProbeResult::upToDate:
        showInfoAlert(upToDateTitle(), upToDateMessage(automatic));
        break;
    case ProbeResult::failed:
        showInfoAlert(failedTitle(), failedMessage(automatic));
        break;
    }
}

void UpdateCommand::probeFeed(const QUrl& feed, std::function<void(ProbeResult)> done)
{
    // HEAD asks for the headers without the feed's body. Both time limits get the same value,
    // 15000 ms by default, so a server that keeps sending a little at a time still can't stretch
    // the probe past the total.
    HttpRequest request;
    request.method = HttpRequest::Method::head;
    request.url = feed;
    request.inactivityTimeoutMs = m_options.timeoutMs;
    request.totalTimeoutMs = m_options.timeoutMs;
    // Redirects are followed, but only on the feed's own site.
    request.acceptsRedirect = [feed](const QUrl& target) {
        // The feed is captured by value, because a redirect can arrive after probeFeed() has
        // returned and its reference argument is gone.
        return UpdateLinks::isOnFeedSite(target, feed);
    };
    request.extraTrustedCertificatesPem = m_options.extraTrustedCertificatesPem;
    HttpClient* http = m_options.http ? m_options.http : HttpClient::shared();
    http->send(request, this,
        [done = std::move(done)](const HttpResponse& response) { done(classify(response)); });
}

UpdateCommand::ProbeResult UpdateCommand::classify(const HttpResponse& response)
{
    // Error::status passes because the server did answer, and its code decides below. A 404
    // reported that way ends as upToDate, while other errors end as failed without a look at the
    // status.
    if (response.error != HttpResponse::Error::none && response.error != HttpResponse::Error::status)
        return ProbeResult::failed;
    const int status = response.status;
    if (status >= 200 && status <= 299)
        return ProbeResult::reachable;
    // A server that doesn't do HEAD still answered: the updater's own request is a GET.
    if (status == 405 || status == 501)
        return ProbeResult::reachable;
    // A feed taken down means no update is published.
    if (status == 404 || status == 410)
        return ProbeResult::upToDate;
    // What is left, such as 403 or 500, says nothing about whether an update is published.
    return ProbeResult::failed;
}

QString UpdateCommand::displayName()
{
    return appDisplayName();
}

QString UpdateCommand::appVersion()
{
    return QCoreApplication::applicationVersion();
}

QString UpdateCommand::upToDateTitle()
{
    return tr("You’re up to date");
}

QString UpdateCommand::upToDateMessage(bool automaticChecks)
{
    if (!automaticChecks)
        return tr("%1 %2 is the newest version.").arg(displayName(), appVersion());
    // One arg() call fills all three places in a single pass, so a percent sign and digit inside
    // the name or version isn't taken for a placeholder.
    return tr("%1 %2 is the newest version. %3 checks for updates on its own and will let you "
              "know when there’s a new one.")
        .arg(displayName(), appVersion(), displayName());
}

QString UpdateCommand::failedTitle()
{
    return tr("Couldn’t check for updates");
}

QString UpdateCommand::failedMessage(bool automaticChecks)
{
    if (!automaticChecks)
        return tr("Check your internet connection and try again.");
    return tr("Check your internet connection and try again. %1 also checks on its own about "
              "once a day.")
        .arg(displayName());
}

void UpdateCommand::showInfoAlert(const QString& title, const QString& message)
{
    // The title is also the main text, so the alert still states its result where the window title
    // isn't shown. With no active window the parent is null and the alert stands alone.
    QMessageBox box(QMessageBox::Information, title, title, QMessageBox::NoButton,
        QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(message);
    box.addButton(tr("OK"), QMessageBox::AcceptRole);
    box.activateWindow();
    // Blocks until the alert is closed; the box lives on the stack and goes away on return.
    box.exec();
}

}  // namespace qw
