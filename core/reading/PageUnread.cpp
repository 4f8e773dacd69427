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
        return QStringLiteral("outOfTime");
    case PageUnread::outOfMemory:
        return QStringLiteral("outOfMemory");
    case PageUnread::crashed:
        break;
    }
    return QStringLiteral("crashed");
}

std::optional<PageUnread> pageUnreadFromString(const QString& name)
{
    for (PageUnread u : { PageUnread::refused, PageUnread::unchecked, PageUnread::outOfTime,
             PageUnread::outOfMemory, PageUnread::crashed })
        if (name == toString(u))
            return u;
    return std::nullopt;
}

}  // namespace qw
