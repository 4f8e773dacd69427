// Remembered title-block boxes, one per set, keyed by the set's file name with dates, revision
// marks, status words and copy numbers taken out, so the next issue of a set finds its box.
// Plain value; the application keeps one and stores its JSON. Nothing here throws except the
// JSON writers (std::domain_error for a number that is not finite).
#pragma once

#include "core/reading/TitleBlockRegion.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace qw {

class OrderedJsonWriter;

struct RegionMemory {
    struct Entry {
        QString key;  // memory key of the set's file name
        QString setName;  // the file name without its extension, as written
        TitleBlockRegion region;
        QDateTime date;  // when the box was remembered (UTC)

        const QString& id() const { return key; }
        friend bool operator==(const Entry&, const Entry&) = default;

        // {"key","setName","region","date"}; the date as ISO 8601 text in UTC with milliseconds
        // ("2023-11-14T22:13:20.500Z"). A number there is the older form, seconds since
        // 2001-01-01 00:00:00 UTC, and is still read.
        void writeJson(OrderedJsonWriter& writer) const;
        static std::optional<Entry> fromJson(const QJsonValue& value);
    };

    // Newest first, at most one per key (a decoded memory is kept as read).
    std::vector<Entry> entries;

    // The most boxes kept: enough sets for anyone's current work, small enough to store.
    static constexpr std::size_t capacity = 40;
    // Boxes closer than this in every number count as the same box in recentRegions.
    static constexpr double kSameBox = 0.01;

    static QString key(const QString& fileName);
    // The box of the first entry whose key is the name's key.
    std::optional<TitleBlockRegion> region(const QString& fileName) const;
    // Puts the box at the front under the name's key, replacing that key's entry; keeps 40.
    void remember(const TitleBlockRegion& region, const QString& fileName, const QDateTime& date);
    // Newest first, skipping the excluded name's key and boxes nearly equal to one already
    // taken; at most `limit` entries (a limit of 0 or less takes every qualifying entry).
    std::vector<Entry> recentRegions(
        const std::optional<QString>& excludedFileName, int limit) const;

    friend bool operator==(const RegionMemory&, const RegionMemory&) = default;

    QByteArray toJson() const;  // {"entries":[…]}
    static std::optional<RegionMemory> fromJson(const QJsonValue& value);
    static std::optional<RegionMemory> fromJson(const QByteArray& json);
};

size_t qHash(const RegionMemory::Entry& entry, size_t seed = 0) noexcept;
size_t qHash(const RegionMemory& memory, size_t seed = 0) noexcept;

}  // namespace qw
