// Gets the other-apps feed: at once from the cache (the last good network body) or the shipped
// copy, and from the maker's web site at most once a day, with conditional requests. Every
// document passes KinfolioValidator::decode before it is returned. Nothing is ever reported as
// an error: a failure is an absent result, and the caller keeps what it shows.
//
// A loader is a value holding its configuration; copies share the cache folder. Its state lives in
// two files there, "kinfolio.json" (the raw body) and "kinfolio.meta.json" (validators and the
// time of the last check), each replaced whole, atomically. The time of the last check is written
// as "checkedAtUnix", seconds since the Unix epoch; a file of an earlier version holds "checkedAt",
// seconds since 2001-01-01 00:00:00 UTC, which is still read.
//
// Threads: the local loads and the due test read small files and may run on any thread. `refresh`
// and `fetch` return at once; their answer arrives later through the event loop of the thread that
// runs the transport (the default one sends through HttpClient::shared(), main thread only).
#pragma once

#include "otherapps/KinfolioFeed.h"
#include "platform/network/HttpClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

struct KinfolioFeedSource {
    QUrl url;
    int maxApps = 0;  // passed to KinfolioValidator::decode for bodies from this location
    bool operator==(const KinfolioFeedSource&) const = default;
};

// Where the shown list came from.
enum class KinfolioSource { network, cache, shipped, none };
QString toString(KinfolioSource source);
std::optional<KinfolioSource> kinfolioSourceFromString(const QString& raw);

class KinfolioLoader {
public:
    // What the loader remembers about the cache.
    struct Meta {
        std::optional<QString> etag;
        std::optional<QString> lastModified;  // as the server sent it
        std::optional<QDateTime> checkedAt;   // the last check (UTC)
        std::optional<QString> url;           // the feed URL the cached body came from
        bool operator==(const Meta&) const = default;

        // Only the present keys, in field order.
        QByteArray toJson() const;
        // Absent when the bytes are not a JSON object of this shape. A time of check beyond any
        // date leaves only that field empty.
        static std::optional<Meta> fromJson(const QByteArray& json);
    };

    struct FetchResult {
        enum class Kind { notModified, failed, fetched };
        Kind kind = Kind::failed;
        KinfolioFeed feed;  // when fetched
        QByteArray body;
        HttpResponse response;
    };

    using ShippedReader = std::function<std::optional<QByteArray>()>;
    using Clock = std::function<QDateTime()>;
    // Performs one request and calls back exactly once with its answer.
    using Transport = std::function<void(const HttpRequest&, std::function<void(HttpResponse)>)>;

    // A stalled request ends after this; the whole transfer after the second.
    static constexpr int requestTimeoutMs = 5000;
    static constexpr int resourceTimeoutMs = 10000;
    // At most one network check per day, kept across launches.
    static constexpr double checkIntervalSeconds = 86400;

    static QUrl version2FeedURL();
    static QUrl version1FeedURL();
    static const std::vector<KinfolioFeedSource>& defaultFeeds();
    // The user's cache folder for this application, then "Kinfolio".
    static QString defaultCacheDirectory();
    // The shipped copy in the module's resources.
    static std::optional<QByteArray> readShippedFeed();
    // Sends through the process-wide HttpClient; main thread only.
    static Transport httpClientTransport();
    // A header worth storing: not empty, at most 200 characters, printable ASCII only.
    static std::optional<QString> headerValue(const HttpResponse& response, QByteArrayView name);

    KinfolioLoader(std::vector<KinfolioFeedSource> feeds, QString cacheDirectory,
                   ShippedReader shipped = readShippedFeed, Clock now = QDateTime::currentDateTimeUtc,
                   Transport transport = httpClientTransport());

    const std::vector<KinfolioFeedSource>& feeds() const { return m_feeds; }
    const QString& cacheDirectory() const { return m_cacheDirectory; }
    QUrl primaryFeedURL() const;

    std::optional<KinfolioFeed> loadCache() const;
    std::optional<KinfolioFeed> loadShipped() const;
    // The cached feed, else the shipped one.
    std::optional<std::pair<KinfolioFeed, KinfolioSource>> loadLocal() const;
    bool isDue() const;

    // A new feed from the network, or nothing (not due, not modified, every source failed).
    // The day is used up before any request is sent.
    void refresh(std::function<void(std::optional<KinfolioFeed>)> done) const;
    void fetch(const KinfolioFeedSource& source, const Meta& meta, bool conditional,
               std::function<void(FetchResult)> done) const;
    void saveMeta(const Meta& meta) const;

private:
    std::optional<Meta> readMeta() const;
    void tryFrom(std::size_t index, Meta meta, bool cacheValid,
                 std::function<void(std::optional<KinfolioFeed>)> done) const;
    void store(const KinfolioFeedSource& source, Meta meta, const FetchResult& result) const;

    std::vector<KinfolioFeedSource> m_feeds;
    QString m_cacheDirectory;
    ShippedReader m_shipped;
    Clock m_now;
    Transport m_transport;
};

}  // namespace qw
