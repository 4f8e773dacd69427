/*
 * Decides whether an address may be used by comparing its scheme, host and port with the feed's
 * address or a list of hosts. isHttps is the base that the other two checks build on, and hosts
 * are compared as hostOf gives them.
 */
#include "platform/updater/UpdateLinks.h"

namespace qw {

namespace UpdateLinks {

namespace {

QString hostOf(const QUrl& url)
{
    return url.host(QUrl::FullyDecoded).toLower();
}

}  // namespace

const QStringList& defaultHosts()
{
    static const QStringList hosts = [] {
        const QString maker = QStringLiteral(QW_MAKER_HOST).toLower();
        const QString shop = QStringLiteral(QW_SHOP_HOST).toLower();
        return QStringList{maker, QStringLiteral("www.") + maker,
                           QStringLiteral(QW_APP_STORE_HOST).toLower(), shop,
                           QLatin1Char('.') + shop};
    }();
    return hosts;
}

bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !hostOf(url).isEmpty()
        && url.userInfo().isEmpty();
}

bool isOnFeedSite(const QUrl& url, const QUrl& feed)
{
    // A port left out counts as 443, so an address that spells out :443 matches one that doesn't.
    return isHttps(url) && isHttps(feed) && hostOf(url) == hostOf(feed)
        && url.port(443) == feed.port(443);
}

bool isAllowedLink(const QUrl& url, const QStringList& hosts, const QUrl& feed)
{
    if (!isHttps(url))
        return false;
    if (isOnFeedSite(url, feed))
        return true;
    if (url.port() != -1)
        return false;
    const QString host = hostOf(url);
    for (const QString& allowed : hosts) {
        if (allowed.startsWith(QLatin1Char('.'))) {
            // The entry keeps its dot: ".shop.example" admits "a.shop.example" but not
            // "myshop.example".
            if (host.size() > allowed.size() && host.endsWith(allowed))
                return true;
        } else if (!allowed.isEmpty() && host == allowed) {
            return true;
        }
    }
    return false;
}

}  // namespace UpdateLinks

}  // namespace qw
