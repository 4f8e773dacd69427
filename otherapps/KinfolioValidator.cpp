/*
 * Turns the raw bytes of a feed into a KinfolioFeed that has passed every rule here, or throws a
 * KinfolioError. decode() checks the size, then the JSON shape, then calls validate() for the
 * schema, the number of entries and the content of each one. The first failure rejects the whole
 * document, so a caller never gets a partly accepted list. The text and link predicates keep no
 * state and can be used alone, as the row code does with isSlug().
 */
#include "otherapps/KinfolioValidator.h"

#include "otherapps/KinfolioHosts.h"
#include "platform/text/UnicodeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace qw {

namespace KinfolioValidator {

namespace {

// Inclusive limits, compared with UnicodeText::characterCount() and not with QString::size().
constexpr qsizetype kSlugMax = 60;
constexpr qsizetype kAppIdMax = 100;
constexpr qsizetype kSymbolMax = 60;
constexpr qsizetype kNameMax = 40;
constexpr qsizetype kDetailMax = 120;
constexpr qsizetype kLinkMax = 200;

bool isAsciiLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool isAsciiUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Stops at the first refused code point. Empty text passes, so callers check the length
// themselves. Lone surrogates are kept in the sequence so that the predicate sees them, and the
// ASCII ones refuse them.
template <typename Allowed>
bool allScalars(const QString& text, Allowed allowed)
{
    for (char32_t c : UnicodeText::codePointsKeepingLoneSurrogates(text)) {
        if (!allowed(c))
            return false;
    }
    return true;
}

bool isAppIdentifier(const QString& text)
{
    const qsizetype n = UnicodeText::characterCount(text);
    return n >= 1 && n <= kAppIdMax && allScalars(text, [](char32_t c) {
               return isAsciiUpper(c) || isAsciiLower(c) || isAsciiDigit(c) || c == U'.'
                   || c == U'-';
           });
}

// KinfolioRow builds a resource path from this name. Slashes, capitals and hyphens do not pass, so
// the name cannot point into another folder.
bool isSymbolName(const QString& text)
{
    const qsizetype n = UnicodeText::characterCount(text);
    return n >= 1 && n <= kSymbolMax && allScalars(text, [](char32_t c) {
               return isAsciiLower(c) || isAsciiDigit(c) || c == U'.';
           });
}

// "en" passes; "EN", "eng" and "pt-BR" do not.
bool isLanguageCode(const QString& text)
{
    return UnicodeText::characterCount(text) == 2 && allScalars(text, isAsciiLower);
}

// --- JSON decoding: a failure of any kind is notJSON ---

[[noreturn]] void notJSON() { throw KinfolioError::notJSON(); }

// A missing key reads as undefined, which is not a string, so it fails like a wrong type. An empty
// string gets through here and is left to validate().
QString requiredString(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (!v.isString())
        notJSON();
    return v.toString();
}

// A missing key and an explicit null both mean absent, but a value of another type still rejects
// the document.
std::optional<QString> optionalString(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        notJSON();
    return v.toString();
}

// Checks shape only; the contents are judged later by firstFailure(). Keys not read here are
// ignored, so a feed may carry extra ones.
KinfolioEntry decodeEntry(const QJsonValue& value)
{
    if (!value.isObject())
        notJSON();
    const QJsonObject o = value.toObject();
    KinfolioEntry e;
    e.id = requiredString(o, "id");
    e.name = requiredString(o, "name");
    e.detail = requiredString(o, "detail");
    e.symbol = requiredString(o, "symbol");
    e.tint = requiredString(o, "tint");
    e.url = requiredString(o, "url");
    e.appId = optionalString(o, "bundleId");
    const QJsonValue localized = o.value(QLatin1String("localized"));
    // Null counts as no overrides. An empty object is accepted too and gives a map that is present
    // but empty.
    if (!localized.isUndefined() && !localized.isNull()) {
        if (!localized.isObject())
            notJSON();
        std::map<QString, KinfolioEntry::Localized> overrides;
        const QJsonObject map = localized.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it.value().isObject())
                notJSON();
            const QJsonObject lo = it.value().toObject();
            overrides[it.key()] = {optionalString(lo, "name"), optionalString(lo, "detail")};
        }
        e.localized = std::move(overrides);
    }
    return e;
}

KinfolioFeed decodeFeed(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        notJSON();
    const QJsonObject top = doc.object();
    // "schema" must be a JSON integer: a number without a fraction that fits the type.
    const QJsonValue schema = top.value(QLatin1String("schema"));
    if (!schema.isDouble())
        notJSON();
    const double s = schema.toDouble();
    // 2 and 2.0 both pass, 2.5 does not. The bound of 9.2e18 lies just under the largest 64-bit
    // integer, about 9.22e18, which keeps the cast below defined.
    if (!std::isfinite(s) || std::trunc(s) != s || s < -9.2e18 || s > 9.2e18)
        notJSON();
    const QJsonValue apps = top.value(QLatin1String("apps"));
    if (!apps.isArray())
        notJSON();
    KinfolioFeed feed;
    feed.schema = static_cast<std::int64_t>(s);
    const QJsonArray list = apps.toArray();
    feed.apps.reserve(static_cast<std::size_t>(list.size()));
    for (const QJsonValue& entry : list)
        feed.apps.push_back(decodeEntry(entry));
    return feed;
}

// The rules of one entry, in order; an empty result means it passes.
QString firstFailure(const KinfolioEntry& e, QSet<QString>& seen)
{
    // The id comes first because the later messages quote it. At this point it may have any
    // length, so the message takes only its first 60 characters.
    if (!isSlug(e.id))
        return QStringLiteral("id ") + UnicodeText::leftCharacters(e.id, kSlugMax);
    if (seen.contains(e.id))
        return QStringLiteral("duplicate id ") + e.id;
    // The set is shared by all entries of one validate() call, so a second "notes" anywhere in the
    // list is reported as "duplicate id notes".
    seen.insert(e.id);
    if (e.appId && !isAppIdentifier(*e.appId))
        return QStringLiteral("bundleId of ") + e.id;
    if (!isDisplayText(e.name, kNameMax))
        return QStringLiteral("name of ") + e.id;
    if (!isDisplayText(e.detail, kDetailMax))
        return QStringLiteral("detail of ") + e.id;
    if (!isSymbolName(e.symbol))
        return QStringLiteral("symbol of ") + e.id;
    if (!tintNames().contains(e.tint))
        return QStringLiteral("tint of ") + e.id;
    if (!isAllowedLink(e.url))
        return QStringLiteral("url of ") + e.id;
    if (e.localized) {
        // The map is sorted by language, so the failure reported does not depend on the order in
        // the document: with bad names under "fr" and "de", "de" is the one named.
        for (const auto& [language, override] : *e.localized) {
            if (!isLanguageCode(language))
                return QStringLiteral("language of ") + e.id;
            // An absent override is fine, since either text may be given without the other. One
            // that is present must meet the same limit as the main text.
            if (override.name && !isDisplayText(*override.name, kNameMax))
                return language + QStringLiteral(" name of ") + e.id;
            if (override.detail && !isDisplayText(*override.detail, kDetailMax))
                return language + QStringLiteral(" detail of ") + e.id;
        }
    }
    return {};
}

}  // namespace

const QStringList& tintNames()
{
    // "blue" belongs here although KinfolioRow::tintColor() has no table entry for it and draws it
    // through its default.
    static const QStringList names{
        QStringLiteral("red"),    QStringLiteral("orange"), QStringLiteral("yellow"),
        QStringLiteral("green"),  QStringLiteral("mint"),   QStringLiteral("teal"),
        QStringLiteral("cyan"),   QStringLiteral("blue"),   QStringLiteral("indigo"),
        QStringLiteral("purple"), QStringLiteral("pink"),   QStringLiteral("brown"),
        QStringLiteral("gray"),
    };
    return names;
}

KinfolioFeed decode(const QByteArray& data, int maxApps)
{
    // Measured before parsing, so an oversized body never reaches the JSON parser. Exactly
    // maxBytes is still accepted.
    if (data.size() > maxBytes)
        throw KinfolioError::tooLarge();
    KinfolioFeed feed = decodeFeed(data);
    validate(feed, maxApps);
    return feed;
}

void validate(const KinfolioFeed& feed, int maxApps)
{
    // Only an exact match passes; lower and higher schema numbers are both refused before any
    // entry is looked at.
    if (feed.schema != schemaVersion)
        throw KinfolioError::schema(feed.schema);
    // A limit below 1 counts as 1, so the default of 0 in KinfolioFeedSource admits a single
    // entry. An empty list is refused whatever the limit.
    const auto limit = static_cast<std::int64_t>(maxApps < 1 ? 1 : maxApps);
    const auto n = static_cast<std::int64_t>(feed.apps.size());
    if (n < 1 || n > limit)
        throw KinfolioError::count(n);
    QSet<QString> seen;
    for (const KinfolioEntry& entry : feed.apps) {
        const QString failure = firstFailure(entry, seen);
        if (!failure.isEmpty())
            throw KinfolioError::invalid(failure);
    }
}

// A leading hyphen is refused, but one at the end or two in a row are allowed: "my-app-2" and
// "app-" pass, "-app" does not.
bool isSlug(const QString& text)
{
    const qsizetype n = UnicodeText::characterCount(text);
    if (n < 1 || n > kSlugMax || text.startsWith(QLatin1Char('-')))
        return false;
    return allScalars(text, [](char32_t c) {
        return isAsciiLower(c) || isAsciiDigit(c) || c == U'-';
    });
}

bool hasUnsafeScalar(const QString& text)
{
    using namespace UnicodeText;
    // A proper surrogate pair arrives as one code point, so the surrogate test below catches only
    // unpaired halves.
    for (char32_t c : codePointsKeepingLoneSurrogates(text)) {
        if (isLineSeparator(c) || isParagraphSeparator(c) || isControl(c) || isFormat(c)
            || isSurrogate(c) || isPrivateUse(c) || isUnassigned(c))
            return true;
    }
    return false;
}

bool hasSpaceOrControl(const QString& text)
{
    for (char32_t c : UnicodeText::codePointsKeepingLoneSurrogates(text)) {
        if (c < 0x20 || UnicodeText::isWhiteSpace(c))
            return true;
    }
    return false;
}

bool isDisplayText(const QString& text, qsizetype limit)
{
    if (UnicodeText::characterCount(text) > limit)
        return false;
    // Blank means nothing left once space separators and tabs go from both ends.
    const std::vector<char32_t> scalars = UnicodeText::codePointsKeepingLoneSurrogates(text);
    // Stays true when the loop finds nothing else, so empty text is refused as blank too. Spaces
    // around real text are neither trimmed nor refused, and they count towards the limit.
    bool blank = true;
    for (char32_t c : scalars) {
        if (!(c == U'\t' || UnicodeText::isSpaceSeparator(c))) {
            blank = false;
            break;
        }
    }
    return !blank && !hasUnsafeScalar(text);
}

bool isAllowedLink(const QString& text)
{
    if (UnicodeText::characterCount(text) > kLinkMax)
        return false;
    // Tested on the raw text, so even an empty query or fragment, a bare "?" or "#" at the end, is
    // refused.
    if (text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('#')))
        return false;
    if (hasSpaceOrControl(text))
        return false;
    // Strict mode reports malformed input as invalid, where the tolerant default would repair it
    // and judge a different address from the one written.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    // The scheme as written, compared case-sensitively (QUrl lower-cases it).
    if (!text.startsWith(QLatin1String("https:")) || url.scheme() != QLatin1String("https"))
        return false;
    // The host is lower-cased before the comparisons below, so the names in KinfolioHosts have to
    // be lower case to match.
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty())
        return false;
    // User, password and port, judged on the authority as written: an "@" or a ":" in it means
    // one of them is there, even when empty.
    if (!text.startsWith(QLatin1String("https://")))
        return false;
    const qsizetype authorityStart = 8;
    qsizetype authorityEnd = text.indexOf(QLatin1Char('/'), authorityStart);
    if (authorityEnd < 0)
        authorityEnd = text.size();
    const QString authority = text.mid(authorityStart, authorityEnd - authorityStart);
    if (authority.contains(QLatin1Char('@')) || authority.contains(QLatin1Char(':')))
        return false;
    // The same parts are checked again as QUrl parsed them, so a link passes only when both
    // readings find none. A port of -1 means that none was given.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.port() != -1
        || url.hasQuery() || url.hasFragment())
        return false;

    const QString& maker = KinfolioHosts::makerHost();
    const QString& shop = KinfolioHosts::shopHost();
    if (host == maker || host == QStringLiteral("www.") + maker
        || host == KinfolioHosts::appStoreHost() || host == shop)
        return true;
    const QString shopSuffix = QLatin1Char('.') + shop;
    return host.endsWith(shopSuffix) && host.size() > shopSuffix.size();
}

}  // namespace KinfolioValidator

}  // namespace qw
