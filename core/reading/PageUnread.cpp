#include "core/reading/PageUnread.h"

namespace qw {

QString toString(PageUnread unread)
{
    switch (unread) {
    case PageUnread::refused:
        return QStringLiteral("refused");
    case PageUnread::unchecked:
        return QStringLiteral("unchecked");
    case PageUnread::outOfTime:
        break;
    }
    return QStringLiteral("outOfTime");
}

std::optional<PageUnread> pageUnreadFromString(const QString& name)
{
    for (PageUnread u : { PageUnread::refused, PageUnread::unchecked, PageUnread::outOfTime })
        if (name == toString(u))
            return u;
    return std::nullopt;
}

}  // namespace qw
