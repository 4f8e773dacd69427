/*
 * Gives the cleanup enums their stored names and carries changes and ties to and from JSON. Each
 * name is written in one toString function, and the parsers compare against its results, so both
 * directions stay in step. Reading is strict: a missing key or a wrong type gives nothing instead
 * of a half-filled value.
 */
#include "core/reading/OCRChange.h"

#include <QJsonArray>

namespace qw {

QString toString(OCRMode mode)
{
    switch (mode) {
    case OCRMode::vocabulary:
        return QStringLiteral("vocabulary");
    case OCRMode::cleanup:
        return QStringLiteral("cleanup");
    // Raw leaves the switch and shares the final return, which also covers a value outside the
    // enum.
    case OCRMode::raw:
        break;
    }
    return QStringLiteral("raw");
}

std::optional<OCRMode> ocrModeFromString(const QString& name)
{
    // The comparison is exact, including case. A new mode must be added to this list, or its name
    // can be written but not read back.
    for (OCRMode m : { OCRMode::raw, OCRMode::vocabulary, OCRMode::cleanup })
        if (name == toString(m))
            return m;
    return std::nullopt;
}

QString toString(OCRChange::Kind kind)
{
    return kind == OCRChange::Kind::snap ? QStringLiteral("snap") : QStringLiteral("candidate");
}

std::optional<OCRChange::Kind> ocrChangeKindFromString(const QString& name)
{
    for (OCRChange::Kind k : { OCRChange::Kind::candidate, OCRChange::Kind::snap })
        if (name == toString(k))
            return k;
    return std::nullopt;
}

QJsonObject OCRChange::toJson() const
{
    return QJsonObject { { QStringLiteral("read"), read }, { QStringLiteral("fixed"), fixed },
        { QStringLiteral("kind"), toString(kind) } };
}

std::optional<OCRChange> OCRChange::fromJson(const QJsonObject& object)
{
    const QJsonValue r = object.value(QStringLiteral("read"));
    const QJsonValue f = object.value(QStringLiteral("fixed"));
    const QJsonValue k = object.value(QStringLiteral("kind"));
    if (!r.isString() || !f.isString() || !k.isString())
        return std::nullopt;
    const auto kind = ocrChangeKindFromString(k.toString());
    if (!kind)
        return std::nullopt;
    return OCRChange { r.toString(), f.toString(), *kind };
}

size_t qHash(const OCRChange& change, size_t seed) noexcept
{
    // The kind is hashed by name, so equal changes hash alike.
    return qHashMulti(seed, change.read, change.fixed, toString(change.kind));
}

QJsonObject OCRTie::toJson() const
{
    return QJsonObject { { QStringLiteral("read"), read },
        { QStringLiteral("options"), QJsonArray::fromStringList(options) } };
}

std::optional<OCRTie> OCRTie::fromJson(const QJsonObject& object)
{
    const QJsonValue r = object.value(QStringLiteral("read"));
    const QJsonValue o = object.value(QStringLiteral("options"));
    if (!r.isString() || !o.isArray())
        return std::nullopt;
    OCRTie tie { r.toString(), {} };
    // One option that is not a string rejects the whole tie, while an empty array is accepted.
    for (const QJsonValue& v : o.toArray()) {
        if (!v.isString())
            return std::nullopt;
        tie.options.append(v.toString());
    }
    return tie;
}

size_t qHash(const OCRTie& tie, size_t seed) noexcept
{
    // The order of the options counts here just as it does in the comparison.
    return qHashMulti(seed, tie.read, tie.options);
}

}  // namespace qw
