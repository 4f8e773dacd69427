// Release notes from the update feed as plain text. Nothing here fetches, loads or renders
// anything: HTML is read by a few linear passes (tags dropped, lists and paragraphs as lines,
// entities decoded), so notes of any shape up to the feed's limit cost about linear time. Feed text
// must reach the screen this way, never through a rich-text reader. Pure; safe on any thread.
#pragma once

#include <QString>

#include <optional>

namespace qw {

namespace ReleaseNotes {

// An absent or "html" format (any letter case) is read as HTML; any other format is plain text
// and only trimmed. An absent or empty description gives an empty text.
QString plainText(const std::optional<QString>& description, const std::optional<QString>& format);
// The 13 named entities, decimal and hex numeric entities of Unicode scalars, then "&amp;" last.
QString decodeEntities(const QString& text);

}  // namespace ReleaseNotes

}  // namespace qw
