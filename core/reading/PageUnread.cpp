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

QString toString(MissedCheck::Look look)
{
    switch (look) {
    case MissedCheck::Look::number:
        return QStringLiteral("number");
    case MissedCheck::Look::title:
        return QStringLiteral("title");
    case MissedCheck::Look::crossCheck:
        break;
    }
    return QStringLiteral("crossCheck");
}

std::optional<MissedCheck::Look> missedLookFromString(const QString& name)
{
    for (MissedCheck::Look look :
        { MissedCheck::Look::number, MissedCheck::Look::title, MissedCheck::Look::crossCheck })
        if (name == toString(look))
            return look;
    return std::nullopt;
}

}  // namespace qw
