// One other-apps feed document: a format number and its entries in list order.
#pragma once

#include "otherapps/KinfolioEntry.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace qw {

struct KinfolioFeed {
    std::int64_t schema = 1;
    std::vector<KinfolioEntry> apps;

    bool operator==(const KinfolioFeed&) const = default;

    // The JSON form: "schema" then "apps"; in an entry the six required keys, then "bundleId" and
    // "localized" only when present; in an override "name" and "detail" only when present.
    QByteArray toJson() const;
};

}  // namespace qw
