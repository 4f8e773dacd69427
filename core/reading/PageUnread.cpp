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
    case PageUnread::uncheckedOutOfTime:
        return QStringLiteral("uncheckedOutOfTime");
    case PageUnread::uncheckedOutOfMemory:
        return QStringLiteral("uncheckedOutOfMemory");
    case PageUnread::uncheckedCrashed:
        return QStringLiteral("uncheckedCrashed");
    case PageUnread::recognitionCrashed:
        return QStringLiteral("recognitionCrashed");
    case PageUnread::unmade:
        return QStringLiteral("unmade");
    case PageUnread::uncheckedNoRoom:
        return QStringLiteral("uncheckedNoRoom");
    case PageUnread::uncheckedNotAllowed:
        return QStringLiteral("uncheckedNotAllowed");
    case PageUnread::uncheckedNotWritten:
        return QStringLiteral("uncheckedNotWritten");
    case PageUnread::tooManyAnnotations:
        return QStringLiteral("tooManyAnnotations");
    case PageUnread::tooManyNoteAreas:
        return QStringLiteral("tooManyNoteAreas");
    case PageUnread::pastNotedPages:
        return QStringLiteral("pastNotedPages");
    case PageUnread::sourceChanged:
        return QStringLiteral("sourceChanged");
    case PageUnread::crashed:
        break;
    }
    return QStringLiteral("crashed");
}

std::optional<PageUnread> pageUnreadFromString(const QString& name)
{
    for (PageUnread u : { PageUnread::refused, PageUnread::unchecked, PageUnread::outOfTime,
             PageUnread::outOfMemory, PageUnread::crashed, PageUnread::uncheckedOutOfTime,
             PageUnread::uncheckedOutOfMemory, PageUnread::uncheckedCrashed,
             PageUnread::recognitionCrashed, PageUnread::unmade, PageUnread::uncheckedNoRoom,
             PageUnread::uncheckedNotAllowed, PageUnread::uncheckedNotWritten,
             PageUnread::tooManyAnnotations, PageUnread::tooManyNoteAreas,
             PageUnread::pastNotedPages, PageUnread::sourceChanged })
        if (name == toString(u))
            return u;
    return std::nullopt;
}

QString toString(NotesUnread unread)
{
    switch (unread) {
    case NotesUnread::unreadable:
        return QStringLiteral("unreadable");
    case NotesUnread::tooLarge:
        return QStringLiteral("tooLarge");
    case NotesUnread::outOfTime:
        return QStringLiteral("outOfTime");
    case NotesUnread::outOfMemory:
        return QStringLiteral("outOfMemory");
    case NotesUnread::pagesDiffer:
        return QStringLiteral("pagesDiffer");
    case NotesUnread::crashed:
        break;
    }
    return QStringLiteral("crashed");
}

std::optional<NotesUnread> notesUnreadFromString(const QString& name)
{
    for (NotesUnread u : { NotesUnread::unreadable, NotesUnread::tooLarge, NotesUnread::outOfTime,
             NotesUnread::outOfMemory, NotesUnread::crashed, NotesUnread::pagesDiffer })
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
