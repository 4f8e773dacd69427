// The strict decoder and validator of other-apps feed documents. A document is accepted whole or
// refused whole with a KinfolioError: nothing is trimmed, repaired or reordered. Every source
// (network, cache, shipped copy) passes through decode before an entry is shown.
//
// All functions are pure and safe from any thread.
#pragma once

#include "otherapps/KinfolioError.h"
#include "otherapps/KinfolioFeed.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qw {

namespace KinfolioValidator {

inline constexpr std::int64_t schemaVersion = 1;
// Entry counts: the version-1 feed, and the version-2 feed, the cache and the shipped copy.
inline constexpr int maxAppsV1 = 60;
inline constexpr int maxAppsV2 = 200;
// A feed is a short list; anything longer is refused before it is parsed.
inline constexpr qsizetype maxBytes = 262'144;

// The 13 tint names, lower case.
const QStringList& tintNames();

// Throws KinfolioError: tooLarge, notJSON, or what validate throws.
KinfolioFeed decode(const QByteArray& data, int maxApps);
// Throws KinfolioError: schema, count or invalid (the first failing rule).
void validate(const KinfolioFeed& feed, int maxApps);

// Only https links without user, port, query or fragment to the maker, app-store or shop hosts.
bool isAllowedLink(const QString& text);
// At most `limit` characters, not blank, and no unsafe scalar.
bool isDisplayText(const QString& text, qsizetype limit);
// 1 to 60 of a-z, 0-9 and "-", not starting with "-".
bool isSlug(const QString& text);
// A line or paragraph separator, control, format, surrogate, private-use or unassigned scalar.
bool hasUnsafeScalar(const QString& text);
// A scalar below U+0020 or with the White_Space property.
bool hasSpaceOrControl(const QString& text);

}  // namespace KinfolioValidator

}  // namespace qw
