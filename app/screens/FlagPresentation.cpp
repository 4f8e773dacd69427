/*
 * Turns flags, failure reasons and sheet records into what the user sees: labels, advice, icon
 * names, colours and full sentences. The lookups are plain switches, and the sentence functions
 * put a reason from one of them into a translated frame. FlagsCell combines them into one table
 * cell: status() picks the state, and layout() places the parts for both paint() and flagAt(). A
 * hit test therefore matches the drawing only when both get the same rect, record and font.
 * Nothing is remembered between calls.
 */
#include "app/screens/FlagPresentation.h"

#include "app/model/PageRenderer.h"
#include "app/screens/ReviewStyle.h"
#include "app/screens/ScreenStyle.h"
#include "app/screens/Symbols.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace qw {

// The switch has no default, so a compiler that checks enum switches can point out a flag added
// without a label. A value outside the enum falls through to an empty string. The context
// "FlagPresentation" is part of each translation's key: changing it or the text loses the existing
// translations.
QString flagLabel(SheetFlag flag)
{
    switch (flag) {
    case SheetFlag::missingNumber:
        return QCoreApplication::translate("FlagPresentation", "No sheet number found");
    case SheetFlag::duplicate:
        return QCoreApplication::translate("FlagPresentation", "Same number as another sheet");
    case SheetFlag::unusualPattern:
        return QCoreApplication::translate(
            "FlagPresentation", "Number doesn’t follow the set’s pattern");
    case SheetFlag::lowConfidence:
        return QCoreApplication::translate("FlagPresentation", "Low confidence");
    case SheetFlag::missingTitle:
        return QCoreApplication::translate("FlagPresentation", "No title found");
    case SheetFlag::titleUnsure:
        return QCoreApplication::translate("FlagPresentation", "Title unsure");
    case SheetFlag::bookmark:
        return QCoreApplication::translate("FlagPresentation", "Bookmark differs or was used");
    case SheetFlag::ocrUnsure:
        return QCoreApplication::translate("FlagPresentation", "Title word unclear");
    case SheetFlag::ocr:
        return QCoreApplication::translate("FlagPresentation", "Read with text recognition");
    case SheetFlag::ocrFixed:
        return QCoreApplication::translate("FlagPresentation", "Title cleaned up");
    case SheetFlag::notesUnread:
        return QCoreApplication::translate("FlagPresentation", "Read without its annotations");
    }
    return {};
}

// Each flag has its own symbol, so flags that share a colour in flagColor() can still be told
// apart. The names are keys for ReviewStyle::symbol(), not text for the user, and so are not
// translated.
QString flagSymbol(SheetFlag flag)
{
    switch (flag) {
    case SheetFlag::missingNumber:
        return QStringLiteral("circle-number");
    case SheetFlag::duplicate:
        return QStringLiteral("two-squares");
    case SheetFlag::unusualPattern:
        return QStringLiteral("warning");
    case SheetFlag::lowConfidence:
        return QStringLiteral("circle-question");
    case SheetFlag::missingTitle:
        return QStringLiteral("letters");
    case SheetFlag::titleUnsure:
        return QStringLiteral("letters-small");
    case SheetFlag::bookmark:
        return QStringLiteral("bookmark");
    case SheetFlag::ocrUnsure:
        return QStringLiteral("diamond-question");
    case SheetFlag::ocr:
        return QStringLiteral("text-in-frame");
    case SheetFlag::ocrFixed:
        return QStringLiteral("wand");
    case SheetFlag::notesUnread:
        return QStringLiteral("comment-slash");
    }
    return {};
}

// The longer companion to flagLabel(): what was found and, for most flags, what to do about it.
// These are complete sentences that stand alone, unlike the reasons below.
QString flagHelp(SheetFlag flag)
{
    switch (flag) {
    case SheetFlag::missingNumber:
        return QCoreApplication::translate("FlagPresentation",
            "Type the number, or leave the page out (a cover or blank page).");
    case SheetFlag::duplicate:
        return QCoreApplication::translate("FlagPresentation",
            "Two sheets can’t share a file name: fix one, or leave one out.");
    case SheetFlag::unusualPattern:
        return QCoreApplication::translate("FlagPresentation",
            "Most numbers in this set are written another way. Check this one against the page.");
    case SheetFlag::lowConfidence:
        return QCoreApplication::translate("FlagPresentation",
            "Other text in the title block looked like a number too. Check it against the page.");
    case SheetFlag::missingTitle:
        return QCoreApplication::translate(
            "FlagPresentation", "Type the title, or keep the number alone.");
    case SheetFlag::titleUnsure:
        return QCoreApplication::translate("FlagPresentation",
            "The title isn’t under a title label, or it reads oddly. Check it against the page.");
    case SheetFlag::bookmark:
        return QCoreApplication::translate("FlagPresentation",
            "The PDF’s bookmark for this page says something else, or the title block couldn’t "
            "be read and the bookmark was used.");
    case SheetFlag::ocrUnsure:
        return QCoreApplication::translate("FlagPresentation",
            "A word in the title could be one of two words. It was left as read: check it "
            "against the page.");
    case SheetFlag::ocr:
        return QCoreApplication::translate("FlagPresentation",
            "The title block was read as a picture: a scan, or text the PDF doesn’t store as "
            "text. Text recognition can misread characters.");
    case SheetFlag::ocrFixed:
        return QCoreApplication::translate("FlagPresentation",
            "Look-alike characters in the title were fixed to sheet-title words. The title’s "
            "wand button shows what was read.");
    case SheetFlag::notesUnread:
        return QCoreApplication::translate("FlagPresentation",
            "Where the file’s comments, stamps and other annotations put text couldn’t be found, "
            "so their text may have been read as the sheet’s. Check the number and title against "
            "the page.");
    }
    return {};
}

// Returns a clause, not a sentence: small first letter and no full stop, because unreadText(),
// missedCheckText() and undrawnText() put it after a colon and add the stop themselves. A new
// reason must keep that form and make sense in all three. For example, crashed in unreadText()
// gives “This page could not be read: the PDF reader stopped working on this page.”
QString unreadReason(PageUnread unread)
{
    switch (unread) {
    case PageUnread::refused:
        return QCoreApplication::translate(
            "FlagPresentation", "the PDF reader would never finish this page");
    case PageUnread::unchecked:
        return QCoreApplication::translate("FlagPresentation",
            "the file is damaged, and it holds forms or images that couldn’t be checked first");
    case PageUnread::outOfTime:
        return QCoreApplication::translate(
            "FlagPresentation", "the page took longer than its time to read");
    case PageUnread::outOfMemory:
        return QCoreApplication::translate(
            "FlagPresentation", "the page needed more memory than a page may use");
    case PageUnread::crashed:
        return QCoreApplication::translate(
            "FlagPresentation", "the PDF reader stopped working on this page");
    // The check's own limits or failure, which say nothing of the file's soundness.
    case PageUnread::uncheckedOutOfTime:
        return QCoreApplication::translate(
            "FlagPresentation", "the file’s check for forms and images took longer than its time");
    case PageUnread::uncheckedOutOfMemory:
        return QCoreApplication::translate("FlagPresentation",
            "the file’s check for forms and images needed more memory than allowed");
    case PageUnread::uncheckedCrashed:
        return QCoreApplication::translate(
            "FlagPresentation", "the file’s check for forms and images stopped working");
    case PageUnread::recognitionCrashed:
        return QCoreApplication::translate(
            "FlagPresentation", "the text recognition stopped working");
    case PageUnread::unmade:
        return QCoreApplication::translate(
            "FlagPresentation", "the PDF reader couldn’t make this page");
    // The system's answer when the check's copy was written, not the file's soundness.
    case PageUnread::uncheckedNoRoom:
        return QCoreApplication::translate("FlagPresentation",
            "there was no room on the disk for the copy its forms and images are checked in");
    case PageUnread::uncheckedNotAllowed:
        return QCoreApplication::translate("FlagPresentation",
            "the copy its forms and images are checked in wasn’t allowed to be written");
    case PageUnread::uncheckedNotWritten:
        return QCoreApplication::translate("FlagPresentation",
            "the copy its forms and images are checked in couldn’t be written");
    case PageUnread::tooManyAnnotations:
        return QCoreApplication::translate("FlagPresentation",
            "the page has more comments and other annotations than can be told from its text");
    case PageUnread::tooManyNoteAreas:
        return QCoreApplication::translate("FlagPresentation",
            "the file’s comments and stamps up to this page are more than can be told from "
            "its text");
    case PageUnread::pastNotedPages:
        return QCoreApplication::translate("FlagPresentation",
            "the file has more pages than its comments and stamps are looked at for");
    case PageUnread::sourceChanged:
        return QCoreApplication::translate(
            "FlagPresentation", "the plan set changed on disk since it was read");
    }
    return {};
}

QString unreadText(PageUnread unread)
{
    //: Said on a page whose text could not be read at all, with the reason.
    return QCoreApplication::translate("FlagPresentation", "This page could not be read: %1.")
        .arg(unreadReason(unread));
}

// Clauses in the same form as unreadReason(), but “them” stands for the comments, stamps and
// annotations named in notesUnreadText(), so they read properly only inside that sentence.
QString notesUnreadReason(NotesUnread unread)
{
    switch (unread) {
    case NotesUnread::unreadable:
        return QCoreApplication::translate(
            "FlagPresentation", "the file couldn’t be read to find them");
    case NotesUnread::tooLarge:
        return QCoreApplication::translate(
            "FlagPresentation", "the file is too large to look for them in");
    case NotesUnread::outOfTime:
        return QCoreApplication::translate(
            "FlagPresentation", "looking for them took longer than its time");
    case NotesUnread::outOfMemory:
        return QCoreApplication::translate(
            "FlagPresentation", "looking for them needed more memory than allowed");
    case NotesUnread::crashed:
        return QCoreApplication::translate(
            "FlagPresentation", "the program looking for them stopped working");
    case NotesUnread::pagesDiffer:
        return QCoreApplication::translate("FlagPresentation",
            "the file’s pages were counted differently when looking for them");
    }
    return {};
}

// Unlike unreadText(), this is for a page that does have text: only the separation of annotations
// from it failed. With tooLarge it ends “… its own text: the file is too large to look for them
// in.”
QString notesUnreadText(NotesUnread unread)
{
    //: Said on a page read without knowing where its annotations put text, with the reason.
    return QCoreApplication::translate("FlagPresentation",
        "This page was read without its comments, stamps and other annotations told apart from "
        "its own text: %1.")
        .arg(notesUnreadReason(unread));
}

// Here unreadReason() explains a check that didn't happen, not an unreadable page; the number or
// title itself was read. Each kind of check has its own whole sentence instead of an inserted
// noun, so that translations can follow their own grammar.
QString missedCheckText(const MissedCheck& missed)
{
    const QString why = unreadReason(missed.why);
    switch (missed.look) {
    case MissedCheck::Look::number:
        //: Said on a page whose number was read from its text but not checked, with the reason.
        return QCoreApplication::translate(
            "FlagPresentation", "The sheet number could not be checked with text recognition: %1.")
            .arg(why);
    case MissedCheck::Look::title:
        //: Said on a page whose title was read from its text but not checked, with the reason.
        return QCoreApplication::translate(
            "FlagPresentation", "The title could not be checked with text recognition: %1.")
            .arg(why);
    // Leaves the switch for the sentence below it, which also serves any value not listed, so the
    // function returns a sentence in every case.
    case MissedCheck::Look::crossCheck:
        break;
    }
    //: Said on a page whose number was read but not checked by reading it again, with the reason.
    return QCoreApplication::translate(
        "FlagPresentation", "The sheet number could not be checked by a second reading: %1.")
        .arg(why);
}

// An empty optional means there is no reason to give, so the sentence ends without a colon.
// Otherwise the clause from unreadReason() is inserted.
QString undrawnText(const std::optional<PageUnread>& why)
{
    if (!why) {
        //: Shown where a page's picture would be when the file could not be opened to draw it.
        return QCoreApplication::translate("FlagPresentation", "This page could not be drawn.");
    }
    //: Shown where a page's picture would be, with the reason it could not be drawn.
    return QCoreApplication::translate("FlagPresentation", "This page could not be drawn: %1.")
        .arg(unreadReason(*why));
}

// A changed file is reported ahead of any other reason, so `why` is ignored when both are set. The
// sentence reads the same as the one the other overload builds from PageUnread::sourceChanged.
QString undrawnText(const PageUndrawn& undrawn)
{
    if (undrawn.sourceChanged) {
        //: Shown where a page's picture would be when the set's file was replaced after it was
        //: read.
        return QCoreApplication::translate("FlagPresentation",
            "This page could not be drawn: the plan set changed on disk since it was read.");
    }
    return undrawnText(undrawn.why);
}

namespace FlagColors {
// These four are fixed values that don't follow the palette, so they look the same in light and
// dark themes. Green also colours the heading of the completion sheet after an export.
QColor red()
{
    return QColor(255, 59, 48);
}
QColor orange()
{
    return QColor(255, 149, 0);
}
QColor blue()
{
    return QColor(0, 122, 255);
}
QColor green()
{
    return QColor(40, 180, 75);
}
}  // namespace FlagColors

// Red is for a missing or duplicate number, blue for notes about text recognition, and orange for
// everything else. Because of the default, a new flag turns orange without any compiler warning,
// unlike in the label, symbol and help switches.
QColor flagColor(SheetFlag flag)
{
    switch (flag) {
    case SheetFlag::missingNumber:
    case SheetFlag::duplicate:
        return FlagColors::red();
    case SheetFlag::ocr:
    case SheetFlag::ocrFixed:
        return FlagColors::blue();
    default:
        return FlagColors::orange();
    }
}

int confidencePercent(double confidence)
{
    // std::round takes halves away from zero.
    return static_cast<int>(std::round(confidence * 100));
}

namespace FlagsCell {

// Being left out is tested first and wins: an excluded sheet shows as left out even when its flags
// would call for a review.
Status status(const SheetRecord& record)
{
    if (!record.include)
        return Status::leftOut;
    return record.needsReview() ? Status::needsLook : Status::looksRight;
}

QString statusSymbol(Status status)
{
    switch (status) {
    case Status::needsLook:
        return QStringLiteral("alert-badge");
    case Status::looksRight:
        return QStringLiteral("check-badge");
    case Status::leftOut:
        return QStringLiteral("circle-minus");
    }
    return {};
}

// Only the left-out colour comes from the palette, so it fades along with the theme's text. A
// value outside the enum gives an invalid QColor.
QColor statusColor(Status status, const QPalette& palette)
{
    switch (status) {
    case Status::needsLook:
        return FlagColors::orange();
    case Status::looksRight:
        return FlagColors::green();
    case Status::leftOut:
        return ScreenStyle::secondaryColor(palette);
    }
    return {};
}

// Without a sheet number there is nothing for the percentage to stand beside, so the text is
// empty. layout() takes the empty text as the sign to leave out both the text and its gap.
QString confidenceText(const SheetRecord& record)
{
    if (record.number.isEmpty())
        return {};
    return QCoreApplication::translate("FlagPresentation", "%1%")
        .arg(confidencePercent(record.confidence));
}

// Says in words what the cell shows in icons, in the same order: status, confidence, flags. An
// included sheet that needs review, with a number, confidence 0.62 and the duplicate flag, gives
// “Needs a look, 62 percent confidence, Same number as another sheet”.
QString accessibleLabel(const SheetRecord& record)
{
    QStringList parts;
    switch (status(record)) {
    case Status::needsLook:
        parts << QCoreApplication::translate("FlagPresentation", "Needs a look");
        break;
    case Status::looksRight:
        parts << QCoreApplication::translate("FlagPresentation", "Looks right");
        break;
    case Status::leftOut:
        parts << QCoreApplication::translate("FlagPresentation", "Left out");
        break;
    }
    if (!record.number.isEmpty())
        parts << QCoreApplication::translate("FlagPresentation", "%1 percent confidence")
                     .arg(confidencePercent(record.confidence));
    for (SheetFlag flag : record.flags)  // a std::set iterates in flag order
        parts << flagLabel(flag);
    return parts.join(QStringLiteral(", "));
}

namespace {

// Left edges of the parts of a cell: status icon, confidence text, then each flag icon.
struct Layout {
    QRect status;
    // Stays a null rectangle when there is no confidence text; paint() tests for that.
    QRect confidence;
    std::vector<std::pair<SheetFlag, QRect>> flags;
};

// The one place where the cell's geometry is worked out; a change here moves the icons and their
// hit areas together. `x` runs from left to right, and each part moves it on by its width plus
// kSpacing. In a cell that starts at x = 100 the status icon is at 104, and without confidence
// text the first flag follows at 104 + kIconSize + kSpacing. The right edge of `rect` isn't looked
// at, so in a narrow cell the boxes run on past it.
Layout layout(const QRect& rect, const SheetRecord& record, const QFont& font)
{
    Layout result;
    // Centres the icons in the row. If the row is lower than an icon, the offset is negative and
    // the icon sticks out above.
    const int top = rect.top() + (rect.height() - kIconSize) / 2;
    int x = rect.left() + 4;
    result.status = QRect(x, top, kIconSize, kIconSize);
    x += kIconSize + kSpacing;
    const QString confidence = confidenceText(record);
    if (!confidence.isEmpty()) {
        QFont caption = font;
        // pointSizeF() is -1 for a font sized in pixels, hence the fixed 9 points; a 10 point font
        // also gives 9. paint() repeats this formula and must stay equal to it, or the text won't
        // fit the width measured here.
        caption.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.9 : 9);
        const int width = QFontMetrics(caption).horizontalAdvance(confidence);
        // Takes the row's full height, unlike the icons, since paint() centres the text vertically
        // itself.
        result.confidence = QRect(x, rect.top(), width, rect.height());
        x += width + kSpacing;
    }
    for (SheetFlag flag : record.flags) {
        result.flags.emplace_back(flag, QRect(x, top, kIconSize, kIconSize));
        x += kIconSize + kSpacing;
    }
    return result;
}

}  // namespace

// Draws the parts where layout() puts them. `text` is the colour the caller uses for the row, so
// the confidence text fits the row's state, while the icons keep their status and flag colours.
void paint(QPainter* painter, const QRect& rect, const SheetRecord& record,
    const QPalette& palette, const QFont& font, const QColor& text)
{
    const Layout parts = layout(rect, record, font);
    // The symbols are made at the device's pixel ratio so that they stay sharp on high-density
    // screens. A painter without a device counts as 1.0.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const Status state = status(record);
    painter->drawPixmap(parts.status,
        ReviewStyle::symbol(statusSymbol(state), kIconSize, statusColor(state, palette), ratio));
    if (!parts.confidence.isNull()) {
        // Font and pen are put back afterwards, so the caller can go on painting with its own
        // settings.
        painter->save();
        QFont caption = font;
        caption.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.9 : 9);
        painter->setFont(caption);
        QColor secondary = text;
        // The caller's colour at 60 percent opacity: weaker than the row's text, but still matched
        // to it.
        secondary.setAlphaF(0.6f);
        painter->setPen(secondary);
        painter->drawText(parts.confidence, Qt::AlignLeft | Qt::AlignVCenter,
            confidenceText(record));
        painter->restore();
    }
    for (const auto& [flag, box] : parts.flags)
        painter->drawPixmap(box, ReviewStyle::symbol(flagSymbol(flag), kIconSize, flagColor(flag), ratio));
}

// Finds the flag under a point, which must be in the same coordinates as `rect`. The status icon,
// the confidence text and empty space have no flag of their own and normally give nullopt.
std::optional<SheetFlag> flagAt(const QRect& rect, const SheetRecord& record, const QFont& font,
    const QPoint& point)
{
    for (const auto& [flag, box] : layout(rect, record, font).flags) {
        // The hit area is larger than the icon, by 2 pixels at each side and 4 above and below, so
        // near misses count. Should two grown boxes overlap, the flag further left wins, because
        // the loop returns the first match.
        if (box.adjusted(-2, -4, 2, 4).contains(point))
            return flag;
    }
    return std::nullopt;
}

}  // namespace FlagsCell

}  // namespace qw
