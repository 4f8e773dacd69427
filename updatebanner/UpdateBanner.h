// The update banner's model: the offer on show and the handler awaiting the user's choice. It
// sets and clears the launcher badge, announces the bar to assistive technologies, and has its window
// host place and remove the bar. The user driver fills it; the bar view draws it and reports the
// choice back through `choose`.
//
// Main thread only. The banner owns its host; the shared banner lives for the whole process.
#pragma once

#include "updatebanner/UpdateBannerLogic.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTranslator;
namespace qw {

class UpdateBannerHost;

class UpdateBanner : public QObject {
    Q_OBJECT
public:
    struct Offer {
        QString appName;
        QString version;         // as shown to the user
        QString currentVersion;  // the running application's version
        QString notes;           // plain text; may be empty
        std::optional<QUrl> notesURL;
        UpdateBannerStage stage = UpdateBannerStage::notDownloaded;

        bool hasNotes() const { return !notes.isEmpty() || notesURL.has_value(); }
        std::vector<UpdateBannerAction> actions() const
        {
            return UpdateBannerLogic::actions(stage, hasNotes());
        }
        friend bool operator==(const Offer&, const Offer&) = default;
    };
    using Handler = std::function<void(UpdateBannerChoice)>;
    using LinkOpener = std::function<void(const QUrl&)>;

    explicit UpdateBanner(QObject* parent = nullptr);
    ~UpdateBanner() override;

    static UpdateBanner& shared();

    const std::optional<Offer>& offer() const { return m_offer; }
    // Notifies offerChanged only when the value differs from the one held.
    void setOffer(const std::optional<Offer>& offer);

    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool on) { m_isEnabled = on; }
    bool attachesToWindows() const { return m_attachesToWindows; }
    void setAttachesToWindows(bool on) { m_attachesToWindows = on; }
    bool usesLauncherBadge() const { return m_usesLauncherBadge; }
    void setUsesLauncherBadge(bool on) { m_usesLauncherBadge = on; }
    bool badgeIsOurs() const { return m_badgeIsOurs; }
    const Handler& handler() const { return m_handler; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Frame of the window that carried the bar when the last choice was made.
    std::optional<QRect> lastFrame() const { return m_lastFrame; }

    UpdateBannerHost& host();

    void show(const Offer& offer, Handler handler);
    void choose(UpdateBannerChoice choice);
    void preview(const QString& version, const QString& notes);

    void setLauncherBadge();
    void clearLauncherBadge();
    void announce(const QString& text);

    // Opens a link from the feed in the browser, only when it is https.
    void openLink(const QUrl& url) const;
    // Replaces how links are opened (tests record them instead).
    void setLinkOpener(LinkOpener opener) { m_linkOpener = std::move(opener); }

    static QString appDisplayName();

    // The module's language, "en" or "es": the one the application hands over at start ("en"
    // until then, and for a language the module has no texts for). Main thread only.
    static QString moduleLanguage();
    static void setModuleLanguage(const QString& language);
    // The module's own translations for its language (empty for English).
    static const QTranslator& moduleCatalogue();
    // A text of the module in its language; `key` is the English text.
    static QString text(const char* key);

signals:
    void offerChanged();

private:
    std::optional<Offer> m_offer;
    bool m_isEnabled = true;
    bool m_attachesToWindows = true;
    Handler m_handler;
    std::unique_ptr<UpdateBannerHost> m_host;
    std::optional<QRect> m_lastFrame;
    bool m_badgeIsOurs = false;
    bool m_usesLauncherBadge = true;
    LinkOpener m_linkOpener;
};

}  // namespace qw
