#pragma once

#include "core/reading/SheetFlag.h"
#include "core/reading/SheetRecord.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QPalette;
class QRect;
class QFont;

namespace qw {

struct PageUndrawn;

// How review flags look wherever a sheet is shown: label, symbol, help and colour of each flag,
// and the review table's status cell. Main thread only (the texts follow the installed language).
QString flagLabel(SheetFlag flag);
QString flagSymbol(SheetFlag flag);
QString flagHelp(SheetFlag flag);
QColor flagColor(SheetFlag flag);
// Why a page could not be read or drawn, as the end of a sentence: "the page took longer…".
QString unreadReason(PageUnread unread);
// "This page could not be read: …", with the reason.
QString unreadText(PageUnread unread);
// Why a page was read without its notes, as the end of a sentence.
QString notesUnreadReason(NotesUnread unread);
// "This page was read without its comments … told apart …: …", with the reason.
QString notesUnreadText(NotesUnread unread);
// "The sheet number could not be checked …: …", which look was missed and why.
QString missedCheckText(const MissedCheck& missed);
// "This page could not be drawn: …", with the reason when there is one.
QString undrawnText(const std::optional<PageUnread>& why);
QString undrawnText(const PageUndrawn& undrawn);

// The desktop's standard colours the flags and status icons use.
namespace FlagColors {
QColor red();
QColor orange();
QColor blue();
QColor green();
}  // namespace FlagColors

// confidence × 100, halves away from zero: 0.125 gives 13, 0.875 gives 88.
int confidencePercent(double confidence);

// The "Check" cell of the review table: a status icon, the confidence and one icon per flag.
namespace FlagsCell {

enum class Status { needsLook, looksRight, leftOut };
Status status(const SheetRecord& record);
QString statusSymbol(Status status);
// The status icon's colour; the left-out one takes the secondary text colour of `palette`.
QColor statusColor(Status status, const QPalette& palette);
// "87%" in the current language, or empty when the record has no number.
QString confidenceText(const SheetRecord& record);
// What the cell says to accessibility: status word, confidence phrase, flag labels, by ", ".
QString accessibleLabel(const SheetRecord& record);

constexpr int kIconSize = 16;
constexpr int kSpacing = 5;

// Draws the cell into `rect`, vertically centred. `font` is the callout font; `text` is the
// colour the row's text has (its secondary shade shows the confidence).
void paint(QPainter* painter, const QRect& rect, const SheetRecord& record,
    const QPalette& palette, const QFont& font, const QColor& text);
// The flag under a point of a cell drawn into `rect`, for its tooltip.
std::optional<SheetFlag> flagAt(const QRect& rect, const SheetRecord& record, const QFont& font,
    const QPoint& point);

}  // namespace FlagsCell

}  // namespace qw
