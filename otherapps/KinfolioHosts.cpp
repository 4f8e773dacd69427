/*
 * Turns the three build-time host settings into lower-case strings, each built once on its first
 * call and then shared by reference, ready to compare with lower-cased link hosts.
 */
#include "otherapps/KinfolioHosts.h"

namespace qw {

namespace KinfolioHosts {

const QString& makerHost()
{
    static const QString host = QStringLiteral(QW_MAKER_HOST).toLower();
    return host;
}

const QString& appStoreHost()
{
    static const QString host = QStringLiteral(QW_APP_STORE_HOST).toLower();
    return host;
}

const QString& shopHost()
{
    static const QString host = QStringLiteral(QW_SHOP_HOST).toLower();
    return host;
}

}  // namespace KinfolioHosts

}  // namespace qw
