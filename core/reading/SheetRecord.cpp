#include "core/reading/SheetRecord.h"

#include "core/reading/SheetNumber.h"
#include "platform/text/OrderedJson.h"
#include "platform/text/UnicodeText.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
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
        break;
    }
    return QStringLiteral("ocrFixed");
}

std::optional<SheetFlag> sheetFlagFromString(const QString& name)
{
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

void SheetRecord::writeJson(OrderedJsonWriter& w) const
{
    w.beginObject();
    w.key(u"page");
    w.value(page);
    w.key(u"number");
    w.value(number);
    w.key(u"title");
    w.value(title);
    w.key(u"confidence");
    w.value(confidence);
    w.key(u"source");
    w.value(toString(source));
    w.key(u"flags");
    w.beginArray();
    for (SheetFlag flag : flags)
        w.value(toString(flag));
    w.endArray();
    w.key(u"include");
    w.value(include);
    w.key(u"alternatives");
    w.value(alternatives);
    w.key(u"edited");
    w.value(edited);
    if (ocrRead) {
        w.key(u"ocrRead");
        w.value(*ocrRead);
    }
    w.key(u"ocrChanges");
    w.beginArray();
    for (const OCRChange& change : ocrChanges) {
        w.beginObject();
        w.key(u"read");
        w.value(change.read);
        w.key(u"fixed");
        w.value(change.fixed);
        w.key(u"kind");
        w.value(toString(change.kind));
        w.endObject();
    }
    w.endArray();
    w.key(u"ocrTies");
    w.beginArray();
    for (const OCRTie& tie : ocrTies) {
        w.beginObject();
        w.key(u"read");
        w.value(tie.read);
        w.key(u"options");
        w.value(tie.options);
        w.endObject();
    }
    w.endArray();
    w.key(u"titleUnsure");
    w.value(titleUnsure);
    w.key(u"numberUnsure");
    w.value(numberUnsure);
    if (bookmark) {
        w.key(u"bookmark");
        w.value(*bookmark);
    }
    w.endObject();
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
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::optional<QString>();
    if (!v.isString())
        return std::nullopt;
    return std::optional<QString>(v.toString());
}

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

std::optional<SheetRecord> SheetRecord::fromJson(const QJsonObject& o)
{
    const QJsonValue page = o.value(QLatin1StringView("page"));
    const QJsonValue number = o.value(QLatin1StringView("number"));
    const QJsonValue title = o.value(QLatin1StringView("title"));
    const QJsonValue confidence = o.value(QLatin1StringView("confidence"));
    const QJsonValue source = o.value(QLatin1StringView("source"));
    if (!page.isDouble() || !number.isString() || !title.isString() || !confidence.isDouble()
        || !source.isString())
        return std::nullopt;
    // A page index is a whole number within int.
    const double pageValue = page.toDouble();
    if (pageValue != std::trunc(pageValue) || pageValue < std::numeric_limits<int>::min()
        || pageValue > std::numeric_limits<int>::max())
        return std::nullopt;
    const auto readSource = readSourceFromString(source.toString());
    if (!readSource)
        return std::nullopt;

    SheetRecord r(static_cast<int>(pageValue), number.toString(), title.toString(),
        confidence.toDouble(), *readSource);

    const bool arraysOk
        = readArray(
              o, QLatin1StringView("flags"),
              [](const QJsonValue& v, SheetFlags& out) {
                  const auto flag = v.isString() ? sheetFlagFromString(v.toString()) : std::nullopt;
                  if (flag)
                      out.insert(*flag);
                  return flag.has_value();
              },
              r.flags)
        && readArray(
            o, QLatin1StringView("alternatives"),
            [](const QJsonValue& v, QStringList& out) {
                if (v.isString())
                    out.append(v.toString());
                return v.isString();
            },
            r.alternatives)
        && readArray(
            o, QLatin1StringView("ocrChanges"),
            [](const QJsonValue& v, std::vector<OCRChange>& out) {
                const auto change = v.isObject() ? OCRChange::fromJson(v.toObject()) : std::nullopt;
                if (change)
                    out.push_back(*change);
                return change.has_value();
            },
            r.ocrChanges)
        && readArray(
            o, QLatin1StringView("ocrTies"),
            [](const QJsonValue& v, std::vector<OCRTie>& out) {
                const auto tie = v.isObject() ? OCRTie::fromJson(v.toObject()) : std::nullopt;
                if (tie)
                    out.push_back(*tie);
                return tie.has_value();
            },
            r.ocrTies);
    if (!arraysOk)
        return std::nullopt;

    const auto include = readBool(o, QLatin1StringView("include"), true);
    const auto edited = readBool(o, QLatin1StringView("edited"), false);
    const auto titleUnsure = readBool(o, QLatin1StringView("titleUnsure"), false);
    const auto numberUnsure = readBool(o, QLatin1StringView("numberUnsure"), false);
    const auto ocrRead = readOptionalString(o, QLatin1StringView("ocrRead"));
    const auto bookmark = readOptionalString(o, QLatin1StringView("bookmark"));
    if (!include || !edited || !titleUnsure || !numberUnsure || !ocrRead || !bookmark)
        return std::nullopt;
    r.include = *include;
    r.edited = *edited;
    r.titleUnsure = *titleUnsure;
    r.numberUnsure = *numberUnsure;
    r.ocrRead = *ocrRead;
    r.bookmark = *bookmark;
    return r;
}

std::optional<SheetRecord> SheetRecord::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object());
}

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
    return qHashMulti(seed, r.page, r.number, r.title, r.confidence, toString(r.source), flagsHash,
        r.include, r.alternatives, r.edited, r.ocrRead.has_value(), r.ocrRead.value_or(QString()),
        r.ocrChanges.size(), r.ocrTies.size(), cleanupHash, r.titleUnsure, r.numberUnsure,
        r.bookmark.has_value(), r.bookmark.value_or(QString()));
}

// --- The flag pass ---

namespace SheetAnalyzer {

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

void refreshFlags(std::vector<SheetRecord>& records)
{
    // Counts over the included records that have a number.
    QHash<QString, int> numberCounts;
    QHash<QString, int> shapeCounts;
    std::vector<QString> shapes(records.size());
    QHash<int, int> runCounts;
    std::vector<int> runFirstSeen;  // lengths in order of first sight, for a stable choice
    std::vector<int> runs(records.size(), 0);
    int total = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SheetRecord& r = records[i];
        if (r.number.isEmpty())
            continue;
        shapes[i] = SheetNumber::shape(r.number);
        runs[i] = digitRunLength(r.number);
        if (!r.include)
            continue;
        ++numberCounts[UnicodeText::upper(r.number)];
        ++shapeCounts[shapes[i]];
        int& runCount = runCounts[runs[i]];
        if (runCount++ == 0)
            runFirstSeen.push_back(runs[i]);
        ++total;
    }

    // The most common shape; on a tie any choice gives the same flags.
    QString commonShape;
    int commonShapeCount = 0;
    for (auto it = shapeCounts.cbegin(); it != shapeCounts.cend(); ++it) {
        if (it.value() > commonShapeCount
            || (it.value() == commonShapeCount && it.key() < commonShape)) {
            commonShape = it.key();
            commonShapeCount = it.value();
        }
    }
    const bool shapeRule = commonShapeCount > 0 && total >= 4
        && static_cast<double>(commonShapeCount) / total >= 0.5;

    // The digit-run rule: most numbers have one run length of at least 3 digits.
    int commonRun = 0;
    int commonRunCount = 0;
    for (int length : runFirstSeen) {
        if (runCounts.value(length) > commonRunCount) {
            commonRun = length;
            commonRunCount = runCounts.value(length);
        }
    }
    const bool runRule = total >= 5 && commonRun >= 3 && 10LL * commonRunCount >= 7LL * total;

    for (std::size_t i = 0; i < records.size(); ++i) {
        SheetRecord& r = records[i];
        SheetFlags flags;
        const bool hasNumber = !r.number.isEmpty();
        if (!hasNumber)
            flags.insert(SheetFlag::missingNumber);
        if (r.title.isEmpty())
            flags.insert(SheetFlag::missingTitle);
        if (hasNumber && r.include && numberCounts.value(UnicodeText::upper(r.number)) >= 2)
            flags.insert(SheetFlag::duplicate);
        if (hasNumber && shapeRule) {
            const QString& s = shapes[i];
            const bool bothDigitsFirst
                = commonShape.startsWith(QLatin1Char('9')) && s.startsWith(QLatin1Char('9'));
            if (s != commonShape && !bothDigitsFirst
                && static_cast<double>(shapeCounts.value(s)) / total < 0.2)
                flags.insert(SheetFlag::unusualPattern);
        }
        if (!r.edited) {
            if (runRule && hasNumber && runs[i] < commonRun)
                flags.insert(SheetFlag::unusualPattern);
            if (hasNumber && (r.confidence < lowConfidenceThreshold || r.numberUnsure))
                flags.insert(SheetFlag::lowConfidence);
        }
        if (r.source == ReadSource::ocr)
            flags.insert(SheetFlag::ocr);
        if (!r.edited) {
            if (r.titleUnsure && !r.title.isEmpty())
                flags.insert(SheetFlag::titleUnsure);
            if (r.bookmark)
                flags.insert(SheetFlag::bookmark);
            if (!r.ocrTies.empty())
                flags.insert(SheetFlag::ocrUnsure);
            if (r.ocrRead)
                flags.insert(SheetFlag::ocrFixed);
        }
        r.flags = std::move(flags);
    }
}

}  // namespace SheetAnalyzer

}  // namespace qw
