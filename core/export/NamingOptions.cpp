/*
 * Converts a naming choice to JSON and back, and hashes it for use as a key. The toString
 * overloads are the one source of the stored names: writing emits their result, and reading
 * compares the text with their result for each listed case. The byte-array forms of writing and
 * reading wrap the writer and object forms, so keys and checks are kept in one place.
 */
#include "core/export/NamingOptions.h"

#include "platform/text/OrderedJson.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace qw {

QString toString(NamingOptions::Spaces spaces)
{
    // There is no default label, so a compiler can warn about an unhandled case; the return after
    // the switch serves keep and any value outside the enum.
    switch (spaces) {
    case NamingOptions::Spaces::underscore:
        return QStringLiteral("underscore");
    case NamingOptions::Spaces::hyphen:
        return QStringLiteral("hyphen");
    case NamingOptions::Spaces::keep:
        break;
    }
    return QStringLiteral("keep");
}

QString toString(NamingOptions::TitleCase titleCase)
{
    switch (titleCase) {
    case NamingOptions::TitleCase::upper:
        return QStringLiteral("upper");
    case NamingOptions::TitleCase::title:
        return QStringLiteral("title");
    case NamingOptions::TitleCase::asRead:
        break;
    }
    return QStringLiteral("asRead");
}

QString toString(NamingOptions::Grouping grouping)
{
    switch (grouping) {
    case NamingOptions::Grouping::disciplineFolders:
        return QStringLiteral("disciplineFolders");
    case NamingOptions::Grouping::disciplinePDFs:
        return QStringLiteral("disciplinePDFs");
    case NamingOptions::Grouping::none:
        break;
    }
    return QStringLiteral("none");
}

namespace {
// The comparison is exact and case-sensitive: "hyphen" is found, "Hyphen" is not. A case missing
// from the array could be written but not read back.
template <typename E, std::size_t N>
std::optional<E> fromName(const std::array<E, N>& all, const QString& name)
{
    for (E e : all)
        if (toString(e) == name)
            return e;
    return std::nullopt;
}
}  // namespace

std::optional<NamingOptions::Spaces> spacesFromString(const QString& name)
{
    return fromName(NamingOptions::allSpaces, name);
}

std::optional<NamingOptions::TitleCase> titleCaseFromString(const QString& name)
{
    return fromName(NamingOptions::allTitleCases, name);
}

std::optional<NamingOptions::Grouping> groupingFromString(const QString& name)
{
    return fromName(NamingOptions::allGroupings, name);
}

void NamingOptions::writeJson(OrderedJsonWriter& w) const
{
    // The order of these calls is the order of keys in the output, so equal options give the same
    // bytes.
    w.beginObject();
    w.key(u"template");
    w.value(templateText);
    w.key(u"spaces");
    w.value(toString(spaces));
    w.key(u"titleCase");
    w.value(toString(titleCase));
    w.key(u"numberPunctuation");
    w.value(numberPunctuation);
    w.key(u"maxLength");
    w.value(maxLength);
    w.key(u"grouping");
    w.value(toString(grouping));
    w.endObject();
}

QByteArray NamingOptions::toJson() const
{
    OrderedJsonWriter writer;
    writeJson(writer);
    return writer.take();
}

std::optional<NamingOptions> NamingOptions::fromJson(const QJsonObject& o)
{
    // A missing key yields an undefined value, which fails every type test below, so absence and a
    // wrong type take the same exit.
    const QJsonValue templ = o.value(QLatin1StringView("template"));
    const QJsonValue spaces = o.value(QLatin1StringView("spaces"));
    const QJsonValue titleCase = o.value(QLatin1StringView("titleCase"));
    const QJsonValue punctuation = o.value(QLatin1StringView("numberPunctuation"));
    const QJsonValue maxLength = o.value(QLatin1StringView("maxLength"));
    const QJsonValue grouping = o.value(QLatin1StringView("grouping"));
    if (!templ.isString() || !spaces.isString() || !titleCase.isString() || !punctuation.isBool()
        || !maxLength.isDouble() || !grouping.isString())
        return std::nullopt;

    NamingOptions options;
    options.templateText = templ.toString();
    const auto s = spacesFromString(spaces.toString());
    const auto t = titleCaseFromString(titleCase.toString());
    const auto g = groupingFromString(grouping.toString());
    if (!s || !t || !g)
        return std::nullopt;
    options.spaces = *s;
    options.titleCase = *t;
    options.grouping = *g;
    options.numberPunctuation = punctuation.toBool();

    // Any whole number is accepted and clamped before it becomes an integer; a fraction is no
    // integer and fails.
    const double length = maxLength.toDouble();
    // Infinity equals its own truncation, so it needs the finite test; 64.5 is refused because it
    // truncates to 64.
    if (!std::isfinite(length) || length != std::trunc(length))
        return std::nullopt;
    // The clamp comes before the cast because casting a double beyond the integer's range is
    // undefined: 5 becomes 20 and 1e300 becomes 200.
    options.maxLength = static_cast<std::int64_t>(std::clamp(length,
        static_cast<double>(kMinStoredMaxLength), static_cast<double>(kMaxStoredMaxLength)));
    return options;
}

std::optional<NamingOptions> NamingOptions::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Empty or malformed text stops at the parse error; a valid document whose root is an array
    // stops at the object test.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object());
}

size_t qHash(const NamingOptions& o, size_t seed) noexcept
{
    // Covers the same six fields as the defaulted equality, so equal options hash alike.
    return qHashMulti(seed, o.templateText, toString(o.spaces), toString(o.titleCase),
        o.numberPunctuation, o.maxLength, toString(o.grouping));
}

}  // namespace qw
