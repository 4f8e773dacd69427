// Why a page's text could not be read at all; a record keeps it so the user is told, not left to
// guess from a missing number.
#pragma once

#include <QString>

#include <optional>

namespace qw {

enum class PageUnread {
    refused,  // the PDF kit would never finish it
    unchecked,  // the file could not be checked for what the kit would never finish
    outOfTime,  // its time ran out
    outOfMemory,  // it needed more memory than a page may use
    crashed,  // the PDF kit failed while working on it
};

// The stored names equal the case names; any other name gives nothing.
QString toString(PageUnread unread);
std::optional<PageUnread> pageUnreadFromString(const QString& name);

}  // namespace qw
