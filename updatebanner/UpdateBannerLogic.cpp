/*
 * Holds the banner's rules as functions of their arguments alone, so the host and the user driver
 * gather the facts and act on the answers. For a found update, pick tells whether a window can
 * carry the bar, and route weighs that with the kind of update. Release notes are passed on to the
 * shared notes reader.
 */
#include "updatebanner/UpdateBannerLogic.h"

#include "platform/updater/ReleaseNotes.h"

namespace qw {

namespace UpdateBannerLogic {

// The order here is the order of the buttons. An installing update can no longer be skipped:
// without notes it gets later and install only.
std::vector<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes)
{
    std::vector<UpdateBannerAction> result;
    if (hasNotes)
        result.push_back(UpdateBannerAction::whatsNew);
    if (stage != UpdateBannerStage::installing)
        result.push_back(UpdateBannerAction::skip);
    result.push_back(UpdateBannerAction::later);
    result.push_back(UpdateBannerAction::install);
    return result;
}

std::optional<QString> badgeLabel(const std::optional<QString>& current, const QString& ours)
{
    // A missing or empty label, or our own, may be overwritten; a foreign one such as "3" gives
    // nothing.
    if (current && !current->isEmpty() && *current != ours)
        return std::nullopt;
    return ours;
}

bool shouldClearBadge(const std::optional<QString>& current, const QString& ours, bool setByBanner)
{
    // Both tests are needed: the label may have been replaced since, or an equal one set by
    // someone else.
    return setByBanner && current && *current == ours;
}

UpdateBannerRoute route(bool userInitiated, bool critical, bool informationOnly, bool bannerEnabled,
                        bool windowAvailable)
{
    // One reason is enough for the standard window; the bar needs all five conditions in its
    // favour.
    if (userInitiated || critical || informationOnly || !bannerEnabled || !windowAvailable)
        return UpdateBannerRoute::standard;
    return UpdateBannerRoute::banner;
}

UpdateBannerPlacement placement(bool hasTitleBar)
{
    return hasTitleBar ? UpdateBannerPlacement::titlebarAccessory : UpdateBannerPlacement::overlay;
}

bool isEligible(const UpdateWindowCandidate& c)
{
    // The size limits are inclusive: 360 by 160 passes, 359 by 160 does not.
    return c.isVisible && !c.isMiniaturized && (c.isMain || c.canBecomeMain) && c.isNormalLevel
        && !c.isSheet && !c.isPanel && !c.isUpdaterWindow && c.width >= minimumWidth
        && c.height >= minimumHeight;
}

std::optional<qintptr> pick(const std::vector<UpdateWindowCandidate>& candidates)
{
    std::vector<const UpdateWindowCandidate*> kept;
    for (const auto& c : candidates) {
        if (isEligible(c))
            kept.push_back(&c);
    }
    if (kept.empty())
        return std::nullopt;
    // The key window wins over the main one, and without either the frontmost eligible window is
    // taken.
    for (const auto* c : kept) {
        if (c->isKey)
            return c->id;
    }
    for (const auto* c : kept) {
        if (c->isMain)
            return c->id;
    }
    return kept.front()->id;
}

QString plainNotes(const std::optional<QString>& description, const std::optional<QString>& format)
{
    return ReleaseNotes::plainText(description, format);
}

QString decodeEntities(const QString& text)
{
    return ReleaseNotes::decodeEntities(text);
}

bool isOpenableLink(const QUrl& url)
{
    // QUrl lowercases the scheme, so "HTTPS" passes as well.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

}  // namespace UpdateBannerLogic

}  // namespace qw
