// The three hosts the other-apps list knows: the maker's web site, the app store's web pages and
// the online shop. They are build settings (QW_MAKER_HOST, QW_APP_STORE_HOST, QW_SHOP_HOST),
// always lower case, and fixed for the life of the process.
#pragma once

#include <QString>

namespace qw {

namespace KinfolioHosts {

const QString& makerHost();
const QString& appStoreHost();
const QString& shopHost();

}  // namespace KinfolioHosts

}  // namespace qw
