// What the hosting application tells the other-apps list about itself.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace qw {

struct KinfolioConfig {
    QString thisApp;       // the application's id in the feed; its entry is hidden
    QString utmSource;     // campaign source written into links to the maker's web site
    bool isDirect = true;  // sold directly: all links and the catalogue row; else store links only
    std::optional<QString> appID;  // an entry with the same appId is hidden too
    bool allowsNetwork = true;

    // utmSource defaults to thisApp.
    static KinfolioConfig make(const QString& thisApp, std::optional<QString> utmSource,
                               bool isDirect, std::optional<QString> appID, bool allowsNetwork)
    {
        return {thisApp, utmSource.value_or(thisApp), isDirect, std::move(appID),
                allowsNetwork};
    }
    bool operator==(const KinfolioConfig&) const = default;
};

}  // namespace qw
