/*
 * Fills the list at construction from the memo or a local copy and later from the loader, both
 * ways meeting in apply(), which filters the feed and signals only what changed. The static memo
 * outlives each list, so a later one can start without reading files.
 */
#include "otherapps/KinfolioList.h"

#include <QPointer>

namespace qw {

KinfolioList::KinfolioList(KinfolioConfig config, KinfolioLoader loader, bool memoize,
                           QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_loader(std::move(loader))
{
    if (memoize && memo()) {
        apply(memo()->first, memo()->second);
        return;
    }
    // With no local copy either, the list stays empty and its source stays none.
    if (auto local = m_loader.loadLocal()) {
        apply(local->first, local->second);
        if (memoize)
            memo() = std::move(local);
    }
}

KinfolioList::Memo& KinfolioList::memo()
{
    static Memo slot;
    return slot;
}

std::vector<KinfolioEntry> KinfolioList::visibleApps(const std::vector<KinfolioEntry>& apps,
                                                     const KinfolioConfig& config)
{
    std::vector<KinfolioEntry> shown;
    for (const KinfolioEntry& e : apps) {
        if (e.id == config.thisApp)
            continue;
        if (e.appId && config.appID && *e.appId == *config.appID)
            continue;
        if (!config.isDirect && !e.isAppStoreLink())
            continue;
        shown.push_back(e);
    }
    return shown;
}

void KinfolioList::apply(const KinfolioFeed& feed, KinfolioSource source)
{
    // Compares what is left after filtering, so a feed that differs only in hidden entries does
    // not emit appsChanged. That signal goes out before m_source is updated: its handlers still
    // read the old source.
    std::vector<KinfolioEntry> shown = visibleApps(feed.apps, m_config);
    if (shown != m_apps) {
        m_apps = std::move(shown);
        emit appsChanged();
    }
    if (source != m_source) {
        m_source = source;
        emit sourceChanged();
    }
}

void KinfolioList::refresh()
{
    if (!m_config.allowsNetwork) {
        emit refreshed();
        return;
    }
    QPointer<KinfolioList> self(this);
    m_loader.refresh([self](std::optional<KinfolioFeed> feed) {
        if (feed) {
            // A later list starts from this feed; by then it is the cached one.
            memo() = std::pair{*feed, KinfolioSource::cache};
            if (self)
                self->apply(*feed, KinfolioSource::network);
        }
        // Tested again because a handler run by apply() may have deleted the list.
        if (self)
            emit self->refreshed();
    });
}

}  // namespace qw
