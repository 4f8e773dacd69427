/*
 * Sorts an entry's link by host, builds the URL its row opens and picks its texts for a language.
 * Both the host tests and link() start from the raw url string and parse it on each call, so
 * nothing goes stale when url changes. link() asks the validator first and then decorates links to
 * the maker's hosts.
 */
#include "otherapps/KinfolioEntry.h"

#include "otherapps/KinfolioHosts.h"
#include "otherapps/KinfolioValidator.h"

namespace qw {

namespace {

// The lower-cased host of a link, or empty when it has none or does not parse.
QString linkHost(const QString& url)
{
    // Strict parsing refuses a malformed link instead of repairing it, so a broken one matches no
    // host.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return {};
    return parsed.host(QUrl::FullyDecoded).toLower();
}

}  // namespace

bool KinfolioEntry::isAppStoreLink() const
{
    const QString host = linkHost(url);
    // Without the empty test, a link with no host would match an empty host setting.
    return !host.isEmpty() && host == KinfolioHosts::appStoreHost();
}

bool KinfolioEntry::isMakerLink() const
{
    const QString host = linkHost(url);
    const QString& maker = KinfolioHosts::makerHost();
    return !host.isEmpty() && (host == maker || host == QStringLiteral("www.") + maker);
}

std::optional<QUrl> KinfolioEntry::link(const QString& utmSource) const
{
    // Only https links to the known hosts are ever opened, whatever made this entry.
    if (!KinfolioValidator::isAllowedLink(url))
        return std::nullopt;
    QUrl result(url, QUrl::StrictMode);
    if (!result.isValid())
        return std::nullopt;
    // setQuery() replaces any query the link already had. A source that is no slug leaves the link
    // untouched.
    if (isMakerLink() && KinfolioValidator::isSlug(utmSource)) {
        result.setQuery(QStringLiteral("utm_source=") + utmSource
                            + QStringLiteral("&utm_medium=mac-app&utm_campaign=kinfolio"),
                        QUrl::StrictMode);
    }
    if (!result.isValid() || result.scheme() != QLatin1String("https"))
        return std::nullopt;
    return result;
}

QString KinfolioEntry::localizedName(const QString& language) const
{
    if (localized) {
        const auto it = localized->find(language);
        // An override without a name falls through to the entry's own, so name and detail fall
        // back separately.
        if (it != localized->end() && it->second.name)
            return *it->second.name;
    }
    return name;
}

QString KinfolioEntry::localizedDetail(const QString& language) const
{
    if (localized) {
        const auto it = localized->find(language);
        if (it != localized->end() && it->second.detail)
            return *it->second.detail;
    }
    return detail;
}

}  // namespace qw
