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
// How much of the notes a window shows. Qt lays a paragraph out whole, and each line costs it
// time, so notes near the feed's limit (one paragraph, one long word, thousands of short lines)
// would hold the window for seconds; these are more than any release's notes a person reads.
inline constexpr qsizetype kShownLength = 10000;
inline constexpr qsizetype kShownLines = 300;
// A run of more characters than this without a space is wider than any line the notes are
// shown in; it gets a break opportunity (an invisible zero-width space) after each this many.
inline constexpr qsizetype kLongestRun = 100;
// Combining marks stacked on one character beyond this many are dropped: no script needs more
// (Unicode's stream-safe text has at most 30 in a row), and Qt places each against all the others.
inline constexpr qsizetype kMostMarks = 30;

// What a window shows of plain-text notes: at most kShownLength characters and kShownLines lines,
// cut at the last line end or space not far before the limit when there is one, with long runs
// broken and mark stacks bounded. When the notes go on past that, `rest` (a line saying where the
// rest is) follows after an empty line.
QString shownText(const QString& plainText, const QString& rest);
// The 13 named entities, decimal and hex numeric entities of Unicode scalars, then "&amp;" last.
QString decodeEntities(const QString& text);

}  // namespace ReleaseNotes

}  // namespace qw
