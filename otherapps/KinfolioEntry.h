// One application of the maker's other-apps feed, as decoded from JSON. A plain value compared
// field by field; a list of entries is keyed by `id`.
#pragma once

#include <QString>
#include <QUrl>

#include <map>
#include <optional>

namespace qw {

struct KinfolioEntry {
    // Per-language overrides; an absent field means the entry's own text.
    struct Localized {
        std::optional<QString> name;
        std::optional<QString> detail;
        bool operator==(const Localized&) const = default;
    };

    QString id;
    QString name;
    QString detail;
    QString symbol;
    QString tint;
    QString url;
    std::optional<QString> appId;
    // Keyed by two-letter language code.
    std::optional<std::map<QString, Localized>> localized;

    bool operator==(const KinfolioEntry&) const = default;

    // Whether `url` leads to the app store's pages, or to the maker's web site.
    bool isAppStoreLink() const;
    bool isMakerLink() const;
    // The link the entry's row opens: maker links carry the campaign parameters when utmSource
    // is a slug; other links come back as they are. Absent when no URL can be formed.
    std::optional<QUrl> link(const QString& utmSource) const;
    // The override for that language when it has the field, else the entry's own text.
    QString localizedName(const QString& language) const;
    QString localizedDetail(const QString& language) const;
};

}  // namespace qw
