/*
 * Turns sheet records into JSON and back, hashes them, and works out their review flags. Reading
 * takes the required keys first, then the lists, then the optional keys, and a failure in one step
 * gives no record at all. Enums travel as the names their toString functions give, in the JSON and
 * in the hash alike. The flag pass counts numbers, shapes and digit runs over the whole set,
 * derives the common pattern from the counts, and then judges each record against both.
 */
#include "core/reading/SheetRecord.h"

#include "core/reading/SheetNumber.h"
#include "platform/text/OrderedJson.h"
#include "platform/text/UnicodeText.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

// --- SheetFlag ---

namespace qw {

QString toString(SheetFlag flag)
{
    switch (flag) {
    case SheetFlag::missingNumber:
        return QStringLiteral("missingNumber");
    case SheetFlag::duplicate:
        return QStringLiteral("duplicate");
    case SheetFlag::unusualPattern:
        return QStringLiteral("unusualPattern");
    case SheetFlag::lowConfidence:
        return QStringLiteral("lowConfidence");
    case SheetFlag::missingTitle:
        return QStringLiteral("missingTitle");
    case SheetFlag::titleUnsure:
        return QStringLiteral("titleUnsure");
    case SheetFlag::bookmark:
        return QStringLiteral("bookmark");
    case SheetFlag::ocrUnsure:
        return QStringLiteral("ocrUnsure");
    case SheetFlag::ocr:
        return QStringLiteral("ocr");
    case SheetFlag::ocrFixed:
        return QStringLiteral("ocrFixed");
    case SheetFlag::notesUnread:
        break;
    }
    return QStringLiteral("notesUnread");
}

std::optional<SheetFlag> sheetFlagFromString(const QString& name)
{
    // Searching through toString keeps both directions in step. A new flag needs its name there
    // and a place in kAllSheetFlags, or stored records that carry it are refused.
    for (SheetFlag flag : kAllSheetFlags)
        if (name == toString(flag))
            return flag;
    return std::nullopt;
}

// --- SheetRecord ---

SheetRecord::SheetRecord(int page, QString number, QString title, double confidence,
    ReadSource source, QStringList alternatives)
    : page(page)
    , number(std::move(number))
    , title(std::move(title))
    , confidence(confidence)
    , source(source)
    , alternatives(std::move(alternatives))
{
}

bool SheetRecord::needsReview() const
{
    for (SheetFlag flag : flags)
        if (flag != SheetFlag::ocr && flag != SheetFlag::ocrFixed)
            return true;
    return false;
}

std::optional<QString> SheetRecord::discipline() const
{
    QString code = SheetNumber::discipline(number);
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

void SheetRecord::writeJson(OrderedJsonWriter& writer) const
{
    // A key added here needs its counterpart in the reading functions below, or its value is lost
    // on the way back.
    writer.beginObject();
    writer.key(u"page");
    writer.value(page);
    writer.key(u"number");
    writer.value(number);
    writer.key(u"title");
    writer.value(title);
    writer.key(u"confidence");
    writer.value(confidence);
    writer.key(u"source");
    writer.value(toString(source));
    writer.key(u"flags");
    writer.beginArray();
    for (SheetFlag flag : flags)
        writer.value(toString(flag));
    writer.endArray();
    writer.key(u"include");
    writer.value(include);
    writer.key(u"alternatives");
    writer.value(alternatives);
    writer.key(u"edited");
    writer.value(edited);
    if (ocrRead) {
        writer.key(u"ocrRead");
        writer.value(*ocrRead);
    }
    writer.key(u"ocrChanges");
    writer.beginArray();
    for (const OCRChange& change : ocrChanges) {
        writer.beginObject();
        writer.key(u"read");
        writer.value(change.read);
        writer.key(u"fixed");
        writer.value(change.fixed);
        writer.key(u"kind");
        writer.value(toString(change.kind));
        writer.endObject();
    }
    writer.endArray();
    writer.key(u"ocrTies");
    writer.beginArray();
    for (const OCRTie& tie : ocrTies) {
        writer.beginObject();
        writer.key(u"read");
        writer.value(tie.read);
        writer.key(u"options");
        writer.value(tie.options);
        writer.endObject();
    }
    writer.endArray();
    writer.key(u"titleUnsure");
    writer.value(titleUnsure);
    writer.key(u"numberUnsure");
    writer.value(numberUnsure);
    if (bookmark) {
        writer.key(u"bookmark");
        writer.value(*bookmark);
    }
    if (unread) {
        writer.key(u"unread");
        writer.value(toString(*unread));
    }
    if (!missedChecks.empty()) {
        writer.key(u"missedChecks");
        writer.beginArray();
        for (const MissedCheck& missed : missedChecks) {
            writer.beginObject();
            writer.key(u"look");
            writer.value(toString(missed.look));
            writer.key(u"why");
            writer.value(toString(missed.why));
            writer.endObject();
        }
        writer.endArray();
    }
    if (notesUnread) {
        writer.key(u"notesUnread");
        writer.value(toString(*notesUnread));
    }
    writer.endObject();
}

QByteArray SheetRecord::toJson() const
{
    OrderedJsonWriter writer;
    writeJson(writer);
    return writer.take();
}

namespace {

// A key that is absent or null takes its default; a value of another type fails.
bool isAbsent(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

// An empty optional means a wrong type, not a missing key. With fallback true, a missing key gives
// true and the text "true" gives nothing.
std::optional<bool> readBool(const QJsonObject& o, QLatin1StringView key, bool fallback)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return fallback;
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

// An optional string: absent gives an empty optional inside; wrong type fails.
std::optional<std::optional<QString>> readOptionalString(
    const QJsonObject& o, QLatin1StringView key)
{
    // The outer optional tells whether the type was right, the inner one whether there was a
    // string. A missing key gives a full outer with an empty inner, "" fills both, and the number
    // 5 gives an empty outer.
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::optional<QString>();
    if (!v.isString())
        return std::nullopt;
    return std::optional<QString>(v.toString());
}

// Hands each item to decode, which adds it to out and returns false for an item it can't take. An
// absent list leaves out untouched and counts as success. Items decoded before a bad one stay in
// out, so the caller must drop the record on false.
template <typename T, typename Decode>
bool readArray(const QJsonObject& o, QLatin1StringView key, Decode decode, T& out)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return true;
    if (!v.isArray())
        return false;
    const QJsonArray array = v.toArray();
    for (const QJsonValue& item : array) {
        if (!decode(item, out))
            return false;
    }
    return true;
}

}  // namespace

namespace {

// The record made from the keys every record has; none when one is missing or malformed.
std::optional<SheetRecord> fromRequiredKeys(const QJsonObject& object)
{
    // These keys have no default, so an explicit null fails here just as a missing key does:
    // neither passes the type tests.
    const QJsonValue page = object.value(QLatin1StringView("page"));
    const QJsonValue number = object.value(QLatin1StringView("number"));
    const QJsonValue title = object.value(QLatin1StringView("title"));
    const QJsonValue confidence = object.value(QLatin1StringView("confidence"));
    const QJsonValue source = object.value(QLatin1StringView("source"));
    if (!page.isDouble() || !number.isString() || !title.isString() || !confidence.isDouble()
        || !source.isString())
        return std::nullopt;
    // A page index is a whole number within int.
    const double pageValue = page.toDouble();
    // The range is tested before the cast because converting a double outside int's range is
    // undefined behaviour. 3.0 passes and becomes 3, 3.5 differs from its truncated value, and
    // 3000000000 fails the upper bound.
    if (pageValue != std::trunc(pageValue) || pageValue < std::numeric_limits<int>::min()
        || pageValue > std::numeric_limits<int>::max())
        return std::nullopt;
    const auto readSource = readSourceFromString(source.toString());
    if (!readSource)
        return std::nullopt;
    return SheetRecord(static_cast<int>(pageValue), number.toString(), title.toString(),
        confidence.toDouble(), *readSource);
}

// The record's lists; false when one holds an item of the wrong kind.
bool readLists(const QJsonObject& object, SheetRecord& record)
{
    // The && ends the reading at the first bad list. Each lambda adds an item only once it has
    // decoded, and its result tells readArray whether to go on.
    return readArray(
               object, QLatin1StringView("flags"),
               [](const QJsonValue& v, SheetFlags& out) {
                   const auto flag
                       = v.isString() ? sheetFlagFromString(v.toString()) : std::nullopt;
                   if (flag)
                       out.insert(*flag);
                   return flag.has_value();
               },
               record.flags)
        && readArray(
            object, QLatin1StringView("alternatives"),
            [](const QJsonValue& v, QStringList& out) {
                if (v.isString())
                    out.append(v.toString());
                return v.isString();
            },
            record.alternatives)
        && readArray(
            object, QLatin1StringView("ocrChanges"),
            [](const QJsonValue& v, std::vector<OCRChange>& out) {
                const auto change = v.isObject() ? OCRChange::fromJson(v.toObject()) : std::nullopt;
                if (change)
                    out.push_back(*change);
                return change.has_value();
            },
            record.ocrChanges)
        && readArray(
            object, QLatin1StringView("ocrTies"),
            [](const QJsonValue& v, std::vector<OCRTie>& out) {
                const auto tie = v.isObject() ? OCRTie::fromJson(v.toObject()) : std::nullopt;
                if (tie)
                    out.push_back(*tie);
                return tie.has_value();
            },
            record.ocrTies)
        && readArray(
            object, QLatin1StringView("missedChecks"),
            [](const QJsonValue& v, std::vector<MissedCheck>& out) {
                // toObject gives an empty object for an item that is not one, so look and why are
                // then undefined and fail the string tests below. Both names must be known for the
                // pair to be kept.
                const QJsonValue look = v.toObject().value(QLatin1StringView("look"));
                const QJsonValue why = v.toObject().value(QLatin1StringView("why"));
                const auto l
                    = look.isString() ? missedLookFromString(look.toString()) : std::nullopt;
                const auto w = why.isString() ? pageUnreadFromString(why.toString()) : std::nullopt;
                if (l && w)
                    out.push_back({ *l, *w });
                return l && w;
            },
            record.missedChecks);
}

// The record's switches and optional texts, defaults where absent; false when one has the wrong
// type (and then the record is left as it was).
bool readOptionalKeys(const QJsonObject& object, SheetRecord& record)
{
    // All values go into locals first and reach the record only after the last test, which is what
    // keeps it unchanged on failure. Of the four switches only include defaults to true, like the
    // field itself.
    const auto include = readBool(object, QLatin1StringView("include"), true);
    const auto edited = readBool(object, QLatin1StringView("edited"), false);
    const auto titleUnsure = readBool(object, QLatin1StringView("titleUnsure"), false);
    const auto numberUnsure = readBool(object, QLatin1StringView("numberUnsure"), false);
    const auto ocrRead = readOptionalString(object, QLatin1StringView("ocrRead"));
    const auto bookmark = readOptionalString(object, QLatin1StringView("bookmark"));
    const auto unreadName = readOptionalString(object, QLatin1StringView("unread"));
    std::optional<PageUnread> unread;
    // An unknown name fails at once. A value of the wrong type leaves the outer optional empty,
    // skips this block and is caught by the joint test further down.
    if (unreadName && *unreadName) {
        unread = pageUnreadFromString(**unreadName);
        if (!unread)
            return false;
    }
    const auto notesName = readOptionalString(object, QLatin1StringView("notesUnread"));
    std::optional<NotesUnread> notesUnread;
    if (notesName && *notesName) {
        notesUnread = notesUnreadFromString(**notesName);
        if (!notesUnread)
            return false;
    }
    if (!include || !edited || !titleUnsure || !numberUnsure || !ocrRead || !bookmark
        || !unreadName || !notesName)
        return false;
    record.include = *include;
    record.edited = *edited;
    record.titleUnsure = *titleUnsure;
    record.numberUnsure = *numberUnsure;
    record.ocrRead = *ocrRead;
    record.bookmark = *bookmark;
    record.unread = unread;
    record.notesUnread = notesUnread;
    return true;
}

}  // namespace

std::optional<SheetRecord> SheetRecord::fromJson(const QJsonObject& object)
{
    // The later steps fill in the record the first one makes, and the short-circuit keeps *record
    // from being touched when there is none. A half-filled record never leaves this function.
    std::optional<SheetRecord> record = fromRequiredKeys(object);
    if (!record || !readLists(object, *record) || !readOptionalKeys(object, *record))
        return std::nullopt;
    return record;
}

std::optional<SheetRecord> SheetRecord::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object());
}

namespace {

size_t missedHash(const std::vector<MissedCheck>& missedChecks)
{
    size_t hash = 0;
    for (const MissedCheck& missed : missedChecks)
        hash = qHashMulti(hash, toString(missed.look), toString(missed.why));
    return hash;
}

}  // namespace

size_t qHash(const SheetRecord& r, size_t seed) noexcept
{
    // Flags iterate in flag order, so equal sets hash alike.
    size_t flagsHash = 0;
    for (SheetFlag flag : r.flags)
        flagsHash = qHashMulti(flagsHash, toString(flag));
    size_t cleanupHash = 0;
    for (const OCRChange& change : r.ocrChanges)
        cleanupHash = qHashMulti(cleanupHash, change);
    for (const OCRTie& tie : r.ocrTies)
        cleanupHash = qHashMulti(cleanupHash, tie);
    // An optional text goes in as has_value plus its text, so an absent ocrRead and an empty one
    // give different input. The fields that operator== compares all take part, so a new field
    // belongs in this mix too.
    return qHashMulti(seed, r.page, r.number, r.title, r.confidence, toString(r.source), flagsHash,
        r.include, r.alternatives, r.edited, r.ocrRead.has_value(), r.ocrRead.value_or(QString()),
        r.ocrChanges.size(), r.ocrTies.size(), cleanupHash, r.titleUnsure, r.numberUnsure,
        r.bookmark.has_value(), r.bookmark.value_or(QString()), r.unread.has_value(),
        r.unread ? toString(*r.unread) : QString(), missedHash(r.missedChecks),
        r.notesUnread ? toString(*r.notesUnread) : QString());
}

// --- The flag pass ---

namespace SheetAnalyzer {

// Counting starts at the first numeric character and stops at the first other one after it:
// A-101.2 gives 3, A1.01 gives 1, and ABC gives 0.
int digitRunLength(const QString& number)
{
    int run = 0;
    for (const QString& ch : UnicodeText::characters(number)) {
        if (UnicodeText::isNumber(ch))
            ++run;
        else if (run > 0)
            break;
    }
    return run;
}

namespace {

// Counts over the included records that have a number.
struct NumberCounts {
    QHash<QString, int> numbers;  // by upper-case number
    QHash<QString, int> shapes;
    QHash<int, int> runs;  // by digit-run length
    std::vector<int> runFirstSeen;  // lengths in order of first sight, for a stable choice
    int total = 0;
};

// Each record's number shape and digit-run length (empty and 0 without a number) go to `shapes`
// and `runs`.
NumberCounts countNumbers(
    const std::vector<SheetRecord>& records, std::vector<QString>& shapes, std::vector<int>& runs)
{
    NumberCounts counts;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SheetRecord& record = records[i];
        if (record.number.isEmpty())
            continue;
        // Shape and run are stored before the include test because flagsFor judges excluded
        // records too; only the counts leave them out.
        shapes[i] = SheetNumber::shape(record.number);
        runs[i] = digitRunLength(record.number);
        if (!record.include)
            continue;
        ++counts.numbers[UnicodeText::upper(record.number)];
        ++counts.shapes[shapes[i]];
        // The post-increment yields the count before this record, so 0 marks the first sight of a
        // run length.
        int& runCount = counts.runs[runs[i]];
        if (runCount++ == 0)
            counts.runFirstSeen.push_back(runs[i]);
        ++counts.total;
    }
    return counts;
}

// What most of the set's numbers look like, and whether the set is regular enough for an odd one
// to stand out.
struct SetPattern {
    QString commonShape;
    bool shapeRule = false;
    int commonRun = 0;
    bool runRule = false;
};

SetPattern setPattern(const NumberCounts& counts)
{
    SetPattern pattern;
    // The most common shape; on a tie any choice gives the same flags.
    int commonShapeCount = 0;
    for (auto it = counts.shapes.cbegin(); it != counts.shapes.cend(); ++it) {
        // The iteration order of a QHash is not fixed, so the smaller shape wins a tie and the
        // same records give the same result.
        if (it.value() > commonShapeCount
            || (it.value() == commonShapeCount && it.key() < pattern.commonShape)) {
            pattern.commonShape = it.key();
            commonShapeCount = it.value();
        }
    }
    // The rule needs at least 4 numbers, half of them of one shape: with 10 numbers, 5 alike are
    // enough and 4 are not. Testing the total first also keeps the division away from zero.
    pattern.shapeRule = commonShapeCount > 0 && counts.total >= 4
        && static_cast<double>(commonShapeCount) / counts.total >= 0.5;

    // The digit-run rule: most numbers have one run length of at least 3 digits.
    int commonRunCount = 0;
    // The strict comparison keeps the length seen first when two are equally frequent. Walking the
    // list instead of the hash makes that choice repeatable.
    for (int length : counts.runFirstSeen) {
        if (counts.runs.value(length) > commonRunCount) {
            pattern.commonRun = length;
            commonRunCount = counts.runs.value(length);
        }
    }
    // The 70 percent share is tested in whole numbers, with the LL factors widening the products
    // beyond int. Of 5 numbers 4 pass, as 40 >= 35, while 3 give 30 and fail; 7 of 10 just pass,
    // as 70 >= 70.
    pattern.runRule = counts.total >= 5 && pattern.commonRun >= 3
        && 10LL * commonRunCount >= 7LL * counts.total;
    return pattern;
}

// shape and run must be the ones countNumbers stored for this same record. Doubts about the
// reading are dropped once the user has edited the record, while missing values, duplicates and
// rare shapes are still flagged.
SheetFlags flagsFor(const SheetRecord& record, const QString& shape, int run,
    const NumberCounts& counts, const SetPattern& pattern)
{
    SheetFlags flags;
    const bool hasNumber = !record.number.isEmpty();
    // What a look that ended early would have checked stands unchecked.
    const auto missed = [&record](std::initializer_list<MissedCheck::Look> looks) {
        return std::any_of(record.missedChecks.begin(), record.missedChecks.end(),
            [&looks](const MissedCheck& m) {
                return std::find(looks.begin(), looks.end(), m.look) != looks.end();
            });
    };
    const bool numberUnchecked
        = missed({ MissedCheck::Look::number, MissedCheck::Look::crossCheck });
    if (!hasNumber)
        flags.insert(SheetFlag::missingNumber);
    if (record.title.isEmpty())
        flags.insert(SheetFlag::missingTitle);
    // The count includes this record, so 2 means another one shares the number. Upper-casing makes
    // a-101 and A-101 clash. An excluded record is neither counted nor flagged.
    if (hasNumber && record.include && counts.numbers.value(UnicodeText::upper(record.number)) >= 2)
        flags.insert(SheetFlag::duplicate);
    if (hasNumber && pattern.shapeRule) {
        // A shape that starts with 9, as the common one does, is let off even when the two differ
        // further on.
        const bool bothDigitsFirst = pattern.commonShape.startsWith(QLatin1Char('9'))
            && shape.startsWith(QLatin1Char('9'));
        // Being different is not enough; the shape must also be rare. Among 10 numbers a shape
        // seen once has 0.1 and is flagged, one seen twice has 0.2 and is not. shapeRule
        // guarantees a total of at least 4 to divide by.
        if (shape != pattern.commonShape && !bothDigitsFirst
            && static_cast<double>(counts.shapes.value(shape)) / counts.total < 0.2)
            flags.insert(SheetFlag::unusualPattern);
    }
    if (!record.edited) {
        // Only a shorter run is odd: with a common run of 3, A-12 is flagged and A-1012 is not.
        if (pattern.runRule && hasNumber && run < pattern.commonRun)
            flags.insert(SheetFlag::unusualPattern);
        // The confidence is the number's, so it says nothing when there is none. Exactly 0.6
        // escapes the flag, unless one of the other two doubts holds.
        if (hasNumber
            && (record.confidence < lowConfidenceThreshold || record.numberUnsure
                || numberUnchecked))
            flags.insert(SheetFlag::lowConfidence);
    }
    if (record.source == ReadSource::ocr)
        flags.insert(SheetFlag::ocr);
    if (!record.edited) {
        // An empty title already has missingTitle, so doubt about it is not raised as well.
        if ((record.titleUnsure || missed({ MissedCheck::Look::title })) && !record.title.isEmpty())
            flags.insert(SheetFlag::titleUnsure);
        if (record.bookmark)
            flags.insert(SheetFlag::bookmark);
        if (!record.ocrTies.empty())
            flags.insert(SheetFlag::ocrUnsure);
        if (record.ocrRead)
            flags.insert(SheetFlag::ocrFixed);
        // Its text may be its comments' and stamps': a look at the page settles it.
        if (record.notesUnread)
            flags.insert(SheetFlag::notesUnread);
    }
    return flags;
}

}  // namespace

void refreshFlags(std::vector<SheetRecord>& records)
{
    std::vector<QString> shapes(records.size());
    std::vector<int> runs(records.size(), 0);
    // The counts must be complete before the first record is judged, since each included number
    // shifts what the others are measured against. Existing flags are not read, so a second pass
    // gives the same result.
    const NumberCounts counts = countNumbers(records, shapes, runs);
    const SetPattern pattern = setPattern(counts);
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].flags = flagsFor(records[i], shapes[i], runs[i], counts, pattern);
}

}  // namespace SheetAnalyzer

}  // namespace qw
