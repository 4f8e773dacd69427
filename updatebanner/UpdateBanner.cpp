/*
 * Carries one pending update offer from its display to the user's choice. Showing an offer stores
 * it with its handler, sets the launcher badge and asks the host, created on first use, to place a
 * bar in a window; choosing undoes all of that and then calls the handler once. The texts come
 * from a catalogue chosen by a language setting shared by the whole process, with the English key
 * as the fallback.
 */
#include "updatebanner/UpdateBanner.h"

#include "platform/desktop/Announcements.h"
#include "platform/desktop/AppDisplayName.h"
#include "platform/desktop/LauncherBadge.h"
#include "platform/text/LanguageCode.h"
#include "updatebanner/UpdateBannerHost.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTranslator>

#include <memory>
namespace qw {

namespace {
const QString kBadge = QStringLiteral("1");
const char* const kContext = "UpdateBanner";
}  // namespace

UpdateBanner::UpdateBanner(QObject* parent)
    : QObject(parent)
{
}

// Defined here, where UpdateBannerHost is a complete type, as deleting it through m_host needs.
UpdateBanner::~UpdateBanner() = default;

UpdateBanner& UpdateBanner::shared()
{
    // The application object becomes the parent and deletes the banner, so the first call must
    // come after that object exists.
    static UpdateBanner* banner = new UpdateBanner(QCoreApplication::instance());
    return *banner;
}

void UpdateBanner::setOffer(const std::optional<Offer>& offer)
{
    // Compared before the assignment but signalled after it, so slots read the new offer and
    // showing an equal one again stays silent.
    const bool differs = offer != m_offer;
    m_offer = offer;
    if (differs)
        emit offerChanged();
}

UpdateBannerHost& UpdateBanner::host()
{
    if (!m_host)
        m_host = std::make_unique<UpdateBannerHost>(*this);
    return *m_host;
}

void UpdateBanner::show(const Offer& offer, Handler handler)
{
    setOffer(offer);
    m_handler = std::move(handler);
    setLauncherBadge();
    bool placed = false;
    if (m_attachesToWindows) {
        UpdateBannerHost& h = host();
        // Removes a bar left from an earlier offer, so the window is picked afresh. If none
        // qualifies, the offer stays pending and the host, now observing, can place the bar later.
        h.detachView();
        h.observe();
        if (QWidget* window = h.pickWindow()) {
            h.attach(window);
            placed = h.window() != nullptr;
        }
    }
    // The text says the bar is in the window: say it only when one was placed.
    if (m_usesLauncherBadge && placed) {
        announce(text(QT_TRANSLATE_NOOP("UpdateBanner",
                                        "%1 %2 is available. The update bar is at the top of the window."))
                     .arg(offer.appName, offer.version));
    }
}

void UpdateBanner::choose(UpdateBannerChoice choice)
{
    // Moving the handler out first means a second choice calls nothing, and a handler that shows a
    // new offer doesn't have its own handler wiped.
    Handler kept = std::move(m_handler);
    m_handler = nullptr;
    UpdateBannerHost& h = host();
    // Must be read before detach, after which the host no longer has a window.
    QWidget* window = h.window() ? h.window() : h.pickWindow();
    m_lastFrame = window ? std::optional<QRect>(window->frameGeometry()) : std::nullopt;
    setOffer(std::nullopt);
    h.detach();
    clearLauncherBadge();
    if (kept)
        kept(choice);
}

void UpdateBanner::preview(const QString& version, const QString& notes)
{
    const QString current = QCoreApplication::applicationVersion();
    Offer offer;
    offer.appName = appDisplayName();
    offer.version = version;
    offer.currentVersion = current.isEmpty() ? QStringLiteral("1.0") : current;
    offer.notes = notes;
    show(offer, [](UpdateBannerChoice) {});
}

void UpdateBanner::setLauncherBadge()
{
    if (!m_usesLauncherBadge)
        return;
    const auto current = LauncherBadge::label();
    // A "1" showing that this banner did not set belongs to someone else: never claim it, or it
    // would be removed with the offer. (A "1" set over ours meanwhile can't be told apart.)
    if (current == kBadge && !m_badgeIsOurs)
        return;
    const auto label = UpdateBannerLogic::badgeLabel(current, kBadge);
    if (!label)
        return;
    LauncherBadge::setLabel(*label);
    m_badgeIsOurs = true;
}

void UpdateBanner::clearLauncherBadge()
{
    if (!m_usesLauncherBadge)
        return;
    if (UpdateBannerLogic::shouldClearBadge(LauncherBadge::label(), kBadge, m_badgeIsOurs))
        LauncherBadge::setLabel(std::nullopt);
    // Ownership ends even if the label was left alone because it had changed, so a later "1" from
    // elsewhere isn't taken for ours.
    m_badgeIsOurs = false;
}

void UpdateBanner::announce(const QString& text)
{
    Announcements::announce(text);
}

void UpdateBanner::openLink(const QUrl& url) const
{
    if (!UpdateBannerLogic::isOpenableLink(url))
        return;
    if (m_linkOpener)
        m_linkOpener(url);
    else
        QDesktopServices::openUrl(url);
}

QString UpdateBanner::appDisplayName()
{
    return qw::appDisplayName();
}

namespace {

QString& currentLanguage()
{
    static QString language = QStringLiteral("en");
    return language;
}

}  // namespace

QString UpdateBanner::moduleLanguage()
{
    return currentLanguage();
}

void UpdateBanner::setModuleLanguage(const QString& language)
{
    const QString code = qw::languageCode(language);
    // Only Spanish has a catalogue here; every other code falls back to English.
    currentLanguage() = code == QLatin1String("es") ? code : QStringLiteral("en");
}

const QTranslator& UpdateBanner::moduleCatalogue()
{
    static std::unique_ptr<QTranslator> translator;
    static QString loadedFor;
    // Reloads only when the language has changed since the last call, which also replaces the
    // translator returned earlier. For English nothing is loaded, so lookups come back empty and
    // text returns the key itself.
    if (!translator || loadedFor != moduleLanguage()) {
        translator = std::make_unique<QTranslator>();
        loadedFor = moduleLanguage();
        if (loadedFor != QLatin1String("en"))
            (void)translator->load(QStringLiteral(":/updatebanner/i18n/updatebanner_%1.qm").arg(loadedFor));
    }
    return *translator;
}

QString UpdateBanner::text(const char* key)
{
    const QString translated = moduleCatalogue().translate(kContext, key);
    return translated.isEmpty() ? QString::fromUtf8(key) : translated;
}

}  // namespace qw
