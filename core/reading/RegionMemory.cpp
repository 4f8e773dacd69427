/*
 * Remembers the title-block region used for each drawing set, so that a later issue of the set can
 * find it again. Entries are found by a key, the file name stripped of dates, revision marks and
 * status words, and are kept newest first with one entry per key as remember adds them. Lookup and
 * the list of recent regions read that order, and the JSON form preserves it. Keys are stored, so
 * changing how they are made cuts saved entries off from their files.
 */
#include "core/reading/RegionMemory.h"

#include "core/reading/OCRCleanup.h"
#include "platform/text/OrderedJson.h"
#include "platform/text/UnicodeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace qw {

namespace {

// Dates were once stored as seconds from 2001-01-01 00:00:00 UTC; such entries still load.
constexpr double kReferenceDateSinceEpoch = 978307200.0;
// Further than this from the Unix epoch is beyond any date QDateTime holds.
constexpr double kMaxDateMs = 8.64e15;

// The date as ISO 8601 text in UTC with milliseconds, or nothing when its year has no such form.
std::optional<QString> isoText(const QDateTime& date)
{
    const QDateTime utc = date.toUTC();
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc.toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> dateFromJson(const QJsonValue& value)
{
    if (value.isString()) {
        // We write UTC with its "Z"; a time without its zone names no point in time.
        const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!date.isValid() || date.timeSpec() == Qt::LocalTime)
            return std::nullopt;
        return date.toUTC();
    }
    if (!value.isDouble())
        return std::nullopt;
    // An old value of 0 becomes 978307200000 ms, rounded to whole milliseconds.
    const double ms = std::round((value.toDouble() + kReferenceDateSinceEpoch) * 1000.0);
    // Must come before the cast, since converting an out-of-range double to qint64 is undefined.
    if (!std::isfinite(ms) || std::abs(ms) > kMaxDateMs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

QString withoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name whose only dot comes first, such as ".pdf", is kept whole instead of becoming empty;
    // "A.B.pdf" gives "A.B".
    if (dot <= 0)
        return fileName;
    return fileName.left(dot);
}

const std::vector<QRegularExpression>& removablePatterns()
{
    // Applied in order. The year-first date must go before the other one, which would match from
    // the year's last two digits and leave the first two behind.
    static const std::vector<QRegularExpression> patterns = {
        UnicodeText::regex(QStringLiteral(R"(\d{4}[-_. ]\d{1,2}[-_. ]\d{1,2})")),
        UnicodeText::regex(QStringLiteral(R"(\d{1,2}[-_. ]\d{1,2}[-_. ]\d{2,4})")),
        UnicodeText::regex(QStringLiteral(R"(\b\d{6,8}\b)")),
        UnicodeText::regex(QStringLiteral(
            R"(\b(rev|revision|r|v|ver|version|addendum|add|asi|bulletin)[-_. ]*\d+[a-z]?\b)")),
        UnicodeText::regex(
            QStringLiteral(R"(\b(final|signed|stamped|copy|draft|current|latest)\b)")),
        UnicodeText::regex(QStringLiteral(R"(\(\d+\))")),
    };
    return patterns;
}

// Each of the four values must differ by less than the tolerance; a difference equal to it already
// makes another box.
bool sameBox(const NormRect& a, const NormRect& b)
{
    return std::abs(a.x - b.x) < RegionMemory::kSameBox
        && std::abs(a.y - b.y) < RegionMemory::kSameBox
        && std::abs(a.width - b.width) < RegionMemory::kSameBox
        && std::abs(a.height - b.height) < RegionMemory::kSameBox;
}

}  // namespace

QString RegionMemory::key(const QString& fileName)
{
    // Lower-cased first because the patterns are written in lower case.
    QString name = UnicodeText::lower(withoutExtension(fileName));
    // An underscore is a word character to \b, so "set_rev2" would hide the start of "rev2" from
    // the patterns.
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Each match leaves a space, so the words around it do not fuse. "Tower_A_Rev 2 (1).pdf" loses
    // "rev 2" and "(1)" and ends as "tower a".
    for (const QRegularExpression& pattern : removablePatterns())
        name.replace(pattern, QStringLiteral(" "));
    return alphanumericWords(name).join(QLatin1Char(' '));
}

std::optional<TitleBlockRegion> RegionMemory::region(const QString& fileName) const
{
    const QString k = key(fileName);
    for (const Entry& entry : entries)
        if (entry.key == k)
            return entry.region;
    return std::nullopt;
}

void RegionMemory::remember(
    const TitleBlockRegion& region, const QString& fileName, const QDateTime& date)
{
    const QString k = key(fileName);
    // Removing the old entry before inserting keeps the key unique and moves the set to the front.
    // The setName keeps the file's own spelling, unlike the key.
    std::erase_if(entries, [&](const Entry& e) { return e.key == k; });
    entries.insert(entries.begin(), Entry { k, withoutExtension(fileName), region, date });
    // The cut falls on the end of the list, where the oldest entries are.
    if (entries.size() > capacity)
        entries.resize(capacity);
}

std::vector<RegionMemory::Entry> RegionMemory::recentRegions(
    const std::optional<QString>& excludedFileName, int limit) const
{
    // Excluding by key leaves out the set under any file name that reduces to the same key, not
    // just this exact name.
    const std::optional<QString> excluded
        = excludedFileName ? std::optional(key(*excludedFileName)) : std::nullopt;
    std::vector<Entry> result;
    for (const Entry& entry : entries) {
        if (excluded && entry.key == *excluded)
            continue;
        // Among near-equal boxes the first one met, the most recent, is kept.
        const bool seen = std::any_of(result.begin(), result.end(),
            [&](const Entry& taken) { return sameBox(taken.region.rect, entry.region.rect); });
        if (seen)
            continue;
        result.push_back(entry);
        // A limit of zero or less returns all distinct boxes.
        if (limit > 0 && result.size() == std::size_t(limit))
            break;
    }
    return result;
}

void RegionMemory::Entry::writeJson(OrderedJsonWriter& writer) const
{
    writer.beginObject();
    writer.key(u"key");
    writer.value(key);
    writer.key(u"setName");
    writer.value(setName);
    writer.key(u"region");
    region.writeJson(writer);
    writer.key(u"date");
    if (const std::optional<QString> text = isoText(date))
        writer.value(*text);
    else  // a year ISO 8601 can't write: the old form still holds it
        writer.value(double(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateSinceEpoch);
    writer.endObject();
}

std::optional<RegionMemory::Entry> RegionMemory::Entry::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue k = o.value(QStringLiteral("key"));
    const QJsonValue name = o.value(QStringLiteral("setName"));
    const auto region = TitleBlockRegion::fromJson(o.value(QStringLiteral("region")));
    const std::optional<QDateTime> date = dateFromJson(o.value(QStringLiteral("date")));
    // All four parts are required; there are no defaults for a missing one.
    if (!k.isString() || !name.isString() || !region || !date)
        return std::nullopt;
    return Entry { k.toString(), name.toString(), *region, *date };
}

QByteArray RegionMemory::toJson() const
{
    OrderedJsonWriter writer;
    writer.beginObject();
    writer.key(u"entries");
    writer.beginArray();
    for (const Entry& entry : entries)
        entry.writeJson(writer);
    writer.endArray();
    writer.endObject();
    return writer.take();
}

std::optional<RegionMemory> RegionMemory::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue list = value.toObject().value(QStringLiteral("entries"));
    if (!list.isArray())
        return std::nullopt;
    // Entries keep the array's order and are not cut to capacity here; the next remember() does
    // that.
    RegionMemory memory;
    for (const QJsonValue& item : list.toArray()) {
        auto entry = Entry::fromJson(item);
        // One unreadable entry rejects the whole memory, so a partial list is never returned.
        if (!entry)
            return std::nullopt;
        memory.entries.push_back(std::move(*entry));
    }
    return memory;
}

std::optional<RegionMemory> RegionMemory::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // A document whose top level is an array yields an empty object here, which then fails for
    // want of "entries".
    return fromJson(QJsonValue(doc.object()));
}

size_t qHash(const RegionMemory::Entry& entry, size_t seed) noexcept
{
    // The date is hashed as a point in time, so equal instants held in different time zones hash
    // alike.
    return qHashMulti(seed, entry.key, entry.setName, entry.region, entry.date.toMSecsSinceEpoch());
}

size_t qHash(const RegionMemory& memory, size_t seed) noexcept
{
    seed = qHashMulti(seed, memory.entries.size());
    // The range hash depends on order, so the same entries in another order normally hash
    // differently.
    return qHashRange(memory.entries.begin(), memory.entries.end(), seed);
}

}  // namespace qw
