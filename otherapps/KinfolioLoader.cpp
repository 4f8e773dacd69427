/*
 * Supplies a feed from the cache or the shipped copy without the network and, when a check is due,
 * asks the feed sources in order. refresh() stamps the check and hands over to tryFrom(), which
 * calls fetch() for one source at a time and moves on after a failure. An accepted feed goes
 * through store() before the caller gets it. Cached, shipped and fetched bytes all pass the
 * validator, and a refused feed counts as absent. The two cache files are the state that refreshes
 * share.
 */
#include "otherapps/KinfolioLoader.h"

#include "otherapps/KinfolioHosts.h"
#include "otherapps/KinfolioValidator.h"
#include "platform/text/OrderedJson.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <memory>

namespace qw {

namespace {

// The feed file holds the body byte for byte as received, so what is known about its download goes
// into a second file.
const QString kFeedFile = QStringLiteral("kinfolio.json");
const QString kMetaFile = QStringLiteral("kinfolio.meta.json");
// Earlier versions counted the time of the last check from 2001-01-01 00:00:00 UTC, in seconds.
constexpr double kReferenceEpochSeconds = 978'307'200;
// Further than this from the Unix epoch is beyond any date QDateTime holds.
constexpr double kMaxDateMs = 8.64e15;

// Rounds to whole milliseconds and tests the range while the value is still a double, because
// casting NaN or a number too large for qint64 is undefined. 1.2346 s becomes 1235 ms.
std::optional<QDateTime> fromUnixSeconds(double seconds)
{
    const double ms = std::round(seconds * 1000.0);
    if (!std::isfinite(ms) || std::abs(ms) > kMaxDateMs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}
// The longest header value kept, in bytes; a longer one counts as absent.
constexpr qsizetype kHeaderValueMax = 200;

// The one byte beyond the cap keeps an oversized file recognisable: cut exactly at the cap, it
// would look like a feed of permitted length.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Nothing longer than a feed is worth reading: the validator refuses it anyway.
    QByteArray bytes = file.read(KinfolioValidator::maxBytes + 1);
    // read() returns an empty array for a failure and for an empty file alike, so the error state
    // tells them apart.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// QSaveFile writes to a temporary file and commit() puts it in place of the target. A failed write
// leaves the old file as it was, and a reader does not meet half a document.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The path has to start with a slash, since a URL with a host is invalid otherwise.
QUrl makerFeedURL(const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(KinfolioHosts::makerHost());
    url.setPath(path);
    return url;
}

bool sameHost(const QUrl& a, const QUrl& b)
{
    return a.host(QUrl::FullyDecoded).toLower() == b.host(QUrl::FullyDecoded).toLower();
}

// Only https on the feed's own host and port: anything else fails the source.
bool isOnFeedHost(const QUrl& url, const QUrl& feed)
{
    // port(443) fills in the default, so a missing port equals an explicit 443 while 8443 differs.
    // A URL with a user name or password is refused even on the right host.
    return url.scheme() == QLatin1String("https") && sameHost(url, feed)
        && url.port(443) == feed.port(443) && url.userInfo().isEmpty();
}

}  // namespace

QString toString(KinfolioSource source)
{
    switch (source) {
    case KinfolioSource::network: return QStringLiteral("network");
    case KinfolioSource::cache: return QStringLiteral("cache");
    // Spelled unlike the case name, and the reverse lookup accepts only this spelling.
    case KinfolioSource::shipped: return QStringLiteral("bundled");
    case KinfolioSource::none: return QStringLiteral("none");
    }
    return QStringLiteral("none");
}

std::optional<KinfolioSource> kinfolioSourceFromString(const QString& raw)
{
    for (KinfolioSource s : {KinfolioSource::network, KinfolioSource::cache,
                             KinfolioSource::shipped, KinfolioSource::none}) {
        if (raw == toString(s))
            return s;
    }
    return std::nullopt;
}

// --- Meta ---

QByteArray KinfolioLoader::Meta::toJson() const
{
    OrderedJsonWriter w;
    w.beginObject();
    if (etag) {
        w.key(u"etag");
        w.value(*etag);
    }
    if (lastModified) {
        w.key(u"lastModified");
        w.value(*lastModified);
    }
    if (checkedAt) {
        w.key(u"checkedAtUnix");
        // Stored as seconds with a fraction, so 1500 ms is written as 1.5; fromJson() turns it
        // back into milliseconds.
        w.value(static_cast<double>(checkedAt->toMSecsSinceEpoch()) / 1000.0);
    }
    if (url) {
        w.key(u"url");
        w.value(*url);
    }
    w.endObject();
    return w.take();
}

// Missing and null fields stay empty, but one of the wrong type rejects the whole document. The
// loader then has no time and no validators, so a check is due and its request is unconditional.
std::optional<KinfolioLoader::Meta> KinfolioLoader::Meta::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Meta meta;
    bool ok = true;
    auto text = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        // The wrong type is only noted here; the test at the end discards everything read.
        if (!v.isString())
            ok = false;
        return v.toString();
    };
    meta.etag = text("etag");
    meta.lastModified = text("lastModified");
    meta.url = text("url");
    // The new key wins over the one an earlier version wrote.
    const struct {
        const char* key;
        double epochSeconds;
    } stamps[] = {{"checkedAtUnix", 0}, {"checkedAt", kReferenceEpochSeconds}};
    // A checkedAt of 100 becomes 978307300 Unix seconds, and is used only if checkedAtUnix gave no
    // date. Both keys are checked for type even when the first has already supplied the time.
    for (const auto& stamp : stamps) {
        const QJsonValue checked = o.value(QLatin1String(stamp.key));
        if (checked.isDouble()) {
            if (!meta.checkedAt)
                meta.checkedAt = fromUnixSeconds(checked.toDouble() + stamp.epochSeconds);
        } else if (!checked.isUndefined() && !checked.isNull()) {
            ok = false;
        }
    }
    if (!ok)
        return std::nullopt;
    return meta;
}

// --- Configuration ---

QUrl KinfolioLoader::version2FeedURL()
{
    return makerFeedURL(QStringLiteral("/mac/kinfolio-2.json"));
}

QUrl KinfolioLoader::version1FeedURL()
{
    return makerFeedURL(QStringLiteral("/mac/kinfolio.json"));
}

// The order is the order of trying. Each source carries its own entry limit, which fetch() hands
// to the validator.
const std::vector<KinfolioFeedSource>& KinfolioLoader::defaultFeeds()
{
    static const std::vector<KinfolioFeedSource> feeds{
        {version2FeedURL(), KinfolioValidator::maxAppsV2},
        {version1FeedURL(), KinfolioValidator::maxAppsV1},
    };
    return feeds;
}

QString KinfolioLoader::defaultCacheDirectory()
{
    // The user's cache folder already names the application here; without a name, "Kinfolio".
    QString base = QCoreApplication::applicationName().isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
              + QStringLiteral("/Kinfolio")
        : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty() || base == QStringLiteral("/Kinfolio"))
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
            + QStringLiteral("/Kinfolio");
    return base + QStringLiteral("/Kinfolio");
}

std::optional<QByteArray> KinfolioLoader::readShippedFeed()
{
    return readWhole(QStringLiteral(":/otherapps/kinfolio.json"));
}

KinfolioLoader::Transport KinfolioLoader::httpClientTransport()
{
    return [](const HttpRequest& request, std::function<void(HttpResponse)> done) {
        HttpClient::shared()->send(request, nullptr, std::move(done));
    };
}

// Accepts printable ASCII only, 0x20 to 0x7E, because the value is saved and later sent back as a
// request header, where a control character would break the header's form. An empty value counts
// as absent.
std::optional<QString> KinfolioLoader::headerValue(const HttpResponse& response,
                                                   QByteArrayView name)
{
    const std::optional<QByteArray> raw = response.header(name);
    if (!raw || raw->isEmpty() || raw->size() > kHeaderValueMax)
        return std::nullopt;
    for (char c : *raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E)
            return std::nullopt;
    }
    return QString::fromLatin1(*raw);
}

KinfolioLoader::KinfolioLoader(std::vector<KinfolioFeedSource> feeds, QString cacheDirectory,
                               ShippedReader shipped, Clock now, Transport transport)
    : m_feeds(std::move(feeds))
    , m_cacheDirectory(std::move(cacheDirectory))
    , m_shipped(std::move(shipped))
    , m_now(std::move(now))
    , m_transport(std::move(transport))
{
}

QUrl KinfolioLoader::primaryFeedURL() const
{
    return m_feeds.empty() ? version2FeedURL() : m_feeds.front().url;
}

// --- Local copies ---

std::optional<KinfolioFeed> KinfolioLoader::loadCache() const
{
    const std::optional<QByteArray> bytes = readWhole(m_cacheDirectory + u'/' + kFeedFile);
    if (!bytes)
        return std::nullopt;
    try {
        // Validated again on every read, so a damaged file gives nullopt and loadLocal() moves on
        // to the shipped copy. The version 2 entry limit applies whichever source the file came
        // from.
        return KinfolioValidator::decode(*bytes, KinfolioValidator::maxAppsV2);
    } catch (const KinfolioError&) {
        return std::nullopt;
    }
}

std::optional<KinfolioFeed> KinfolioLoader::loadShipped() const
{
    // An empty reader counts as having no shipped copy; calling it would throw.
    const std::optional<QByteArray> bytes = m_shipped ? m_shipped() : std::nullopt;
    if (!bytes)
        return std::nullopt;
    try {
        return KinfolioValidator::decode(*bytes, KinfolioValidator::maxAppsV2);
    } catch (const KinfolioError&) {
        return std::nullopt;
    }
}

std::optional<std::pair<KinfolioFeed, KinfolioSource>> KinfolioLoader::loadLocal() const
{
    if (std::optional<KinfolioFeed> cached = loadCache())
        return std::pair{std::move(*cached), KinfolioSource::cache};
    if (std::optional<KinfolioFeed> shipped = loadShipped())
        return std::pair{std::move(*shipped), KinfolioSource::shipped};
    return std::nullopt;
}

std::optional<KinfolioLoader::Meta> KinfolioLoader::readMeta() const
{
    const std::optional<QByteArray> bytes = readWhole(m_cacheDirectory + u'/' + kMetaFile);
    if (!bytes)
        return std::nullopt;
    return Meta::fromJson(*bytes);
}

bool KinfolioLoader::isDue() const
{
    const std::optional<Meta> meta = readMeta();
    // Without readable metadata or a recorded time there is nothing to wait for.
    if (!meta || !meta->checkedAt)
        return true;
    // A check stamped 60 s ago gives 60; one stamped 60 s ahead of the clock gives -60 and is due.
    const double elapsed = static_cast<double>(meta->checkedAt->msecsTo(m_now())) / 1000.0;
    // A clock set back makes the check due rather than blocking it for ever.
    return elapsed >= checkIntervalSeconds || elapsed < 0;
}

// A failed write is not reported. The previous metadata then stays in place, and with it the
// previous time of the last check.
void KinfolioLoader::saveMeta(const Meta& meta) const
{
    QDir().mkpath(m_cacheDirectory);
    writeAtomically(m_cacheDirectory + u'/' + kMetaFile, meta.toJson());
}

// --- Network ---

void KinfolioLoader::refresh(std::function<void(std::optional<KinfolioFeed>)> done) const
{
    // Here done runs inside this call, before refresh() returns. It gets nullopt when no check is
    // due, when the feed is unchanged and when every source failed, so a caller cannot tell these
    // apart.
    if (!isDue()) {
        done(std::nullopt);
        return;
    }
    // Keeps the stored validators and URL and replaces only the time.
    Meta meta = readMeta().value_or(Meta{});
    meta.checkedAt = m_now().toUTC();
    // Saved before any request goes out, so a failed attempt counts as a check too and the next
    // one waits for the full interval.
    saveMeta(meta);
    // A "not modified" answer is useful only with a readable cached feed to keep; without one the
    // requests must ask for the whole document.
    const bool cacheValid = loadCache().has_value();
    tryFrom(0, std::move(meta), cacheValid, std::move(done));
}

void KinfolioLoader::tryFrom(std::size_t index, Meta meta, bool cacheValid,
                             std::function<void(std::optional<KinfolioFeed>)> done) const
{
    // Ends the walk once every source has failed, and at once when there are no sources. With two
    // feeds, index 2 lands here.
    if (index >= m_feeds.size()) {
        done(std::nullopt);
        return;
    }
    const KinfolioFeedSource& source = m_feeds[index];
    // An ETag or date describes the document at one URL, so it goes only to the source that
    // supplied the cached feed. If that was the version 1 feed, the version 2 request before it is
    // sent without conditions.
    const bool conditional = cacheValid && meta.url && *meta.url == source.url.toString();
    // The loader is a small value: the continuation keeps its own copy.
    fetch(source, meta, conditional,
          [self = *this, index, meta, cacheValid, done = std::move(done)](FetchResult result) {
              switch (result.kind) {
              case FetchResult::Kind::notModified:
                  // Ends the walk without trying further sources: the cached feed is current, and
                  // refresh() has already saved the time of the check.
                  done(std::nullopt);
                  return;
              case FetchResult::Kind::failed:
                  self.tryFrom(index + 1, meta, cacheValid, done);
                  return;
              case FetchResult::Kind::fetched:
                  // Stored before done runs, so whatever it triggers can read the new cache. A
                  // failed save does not hold the feed back. It also has to precede the move of
                  // result.feed below.
                  self.store(self.m_feeds[index], meta, result);
                  done(std::move(result.feed));
                  return;
              }
          });
}

void KinfolioLoader::store(const KinfolioFeedSource& source, Meta meta,
                           const FetchResult& result) const
{
    if (!QDir().mkpath(m_cacheDirectory))
        return;
    // The body goes first. If the metadata write then fails, old validators sit beside a new feed
    // and the next request can still bring a full answer. In the reverse order a new ETag could
    // describe an old body, and a 304 would keep that body in use.
    if (!writeAtomically(m_cacheDirectory + u'/' + kFeedFile, result.body))
        return;
    // Both are overwritten even when the answer lacks them, so a validator of the previous body
    // does not stay with the new one.
    meta.etag = headerValue(result.response, "ETag");
    meta.lastModified = headerValue(result.response, "Last-Modified");
    meta.url = source.url.toString();
    saveMeta(meta);
}

void KinfolioLoader::fetch(const KinfolioFeedSource& source, const Meta& meta, bool conditional,
                           std::function<void(FetchResult)> done) const
{
    HttpRequest request;
    request.url = source.url;
    request.headers.emplace_back("Accept", "application/json");
    if (conditional && meta.etag)
        request.headers.emplace_back("If-None-Match", meta.etag->toLatin1());
    if (conditional && meta.lastModified)
        request.headers.emplace_back("If-Modified-Since", meta.lastModified->toLatin1());
    request.maxBytes = KinfolioValidator::maxBytes;
    request.inactivityTimeoutMs = requestTimeoutMs;
    request.totalTimeoutMs = resourceTimeoutMs;
    // The redirect check may run after this call has returned, so it holds its own copy of the
    // URL.
    const QUrl feedURL = source.url;
    request.acceptsRedirect = [feedURL](const QUrl& target) { return isOnFeedHost(target, feedURL); };

    if (!m_transport) {
        done(FetchResult{});
        return;
    }
    m_transport(request, [source, conditional, done = std::move(done)](HttpResponse response) {
        FetchResult result;
        result.kind = FetchResult::Kind::failed;
        // A 304 arrives as an answer outside 200-299; every other such answer fails the source.
        const bool notModified = response.error == HttpResponse::Error::status
            && response.status == 304;
        if (!response.ok() && !notModified) {
            done(std::move(result));
            return;
        }
        // Tests the address the answer came from, on top of the redirect check. An answer that
        // names no final URL skips this test; one from another host fails the source even with
        // status 200.
        if (response.finalUrl.isValid() && !response.finalUrl.isEmpty()
            && !isOnFeedHost(response.finalUrl, source.url)) {
            done(std::move(result));
            return;
        }
        if (notModified) {
            // A 304 to an unconditional request refers to no cached feed, so it stays a failure
            // and the next source is tried.
            if (conditional)
                result.kind = FetchResult::Kind::notModified;
            done(std::move(result));
            return;
        }
        // Other success codes, such as 204 or 206, pass the test above but do not count as a
        // complete feed and leave the result failed.
        if (response.status == 200) {
            try {
                // decode() throws before kind is set, so a fetched result has a feed that passed
                // the validator within this source's entry limit.
                result.feed = KinfolioValidator::decode(response.body, source.maxApps);
                result.kind = FetchResult::Kind::fetched;
                // Copied before the response is moved away on the next line; store() writes
                // exactly these bytes to the cache.
                result.body = response.body;
                result.response = std::move(response);
            } catch (const KinfolioError&) {
                result.kind = FetchResult::Kind::failed;
            }
        }
        done(std::move(result));
    });
}

}  // namespace qw
