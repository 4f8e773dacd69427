// Which addresses the updater may use. The feed and every redirect of it stay on the feed's own
// site (https, same host, same port, no user); links from the feed (download and release-notes
// pages) must be https on the maker's hosts, with no user, password or port, or on the feed's own
// site. Pure; safe on any thread.
#pragma once

#include <QStringList>
#include <QUrl>

namespace qw {

namespace UpdateLinks {

// The maker's hosts from the build settings, lower case: the maker's site (also with "www."),
// the app store's pages and the shop; an entry starting with "." allows that domain's
// subdomains.
const QStringList& defaultHosts();

// https, a host, and no user or password.
bool isHttps(const QUrl& url);
bool isOnFeedSite(const QUrl& url, const QUrl& feed);
// `hosts` as defaultHosts() spells them.
bool isAllowedLink(const QUrl& url, const QStringList& hosts, const QUrl& feed);

}  // namespace UpdateLinks

}  // namespace qw
