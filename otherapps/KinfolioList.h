// The observable list of the maker's other applications, filtered for this application and
// build. It starts from the process-wide memo, the cache or the shipped copy, so it has entries
// as soon as it exists, and changes afterwards only through refresh().
//
// Main thread only: the list, its memo and its signals live there. A refresh keeps running when
// the list goes away; its feed then still reaches the memo.
#pragma once

#include "otherapps/KinfolioConfig.h"
#include "otherapps/KinfolioFeed.h"
#include "otherapps/KinfolioLoader.h"

#include <QObject>

#include <optional>
#include <utility>
#include <vector>

namespace qw {

class KinfolioList : public QObject {
    Q_OBJECT
public:
    // Loads synchronously: from the memo when memoize is true and it holds a feed, else locally.
    KinfolioList(KinfolioConfig config, KinfolioLoader loader, bool memoize,
                 QObject* parent = nullptr);

    const std::vector<KinfolioEntry>& apps() const { return m_apps; }
    KinfolioSource source() const { return m_source; }
    const KinfolioConfig& config() const { return m_config; }
    const KinfolioLoader& loader() const { return m_loader; }

    // Asks the loader for a new feed when the network is allowed; returns at once. `refreshed`
    // follows when the answer has been applied (also when nothing changed).
    void refresh();

    // The entries of a feed that this application shows, in feed order.
    static std::vector<KinfolioEntry> visibleApps(const std::vector<KinfolioEntry>& apps,
                                                  const KinfolioConfig& config);

    // The last known feed of this process and where it came from.
    using Memo = std::optional<std::pair<KinfolioFeed, KinfolioSource>>;
    static Memo& memo();

signals:
    void appsChanged();
    void sourceChanged();
    void refreshed();

private:
    void apply(const KinfolioFeed& feed, KinfolioSource source);

    std::vector<KinfolioEntry> m_apps;
    KinfolioSource m_source = KinfolioSource::none;
    KinfolioConfig m_config;
    KinfolioLoader m_loader;
};

}  // namespace qw
