/*
 * Checks what the user is told about a sheet's flags: label, symbol, colour and help for each
 * flag, the status cell's percentage and spoken text, and the button and popover for titles
 * cleaned after text recognition. The first two tests run tables of expected values against
 * functions that take a flag or a record. The last one starts from a single record and strips or
 * changes fields to reach the other states, then loads it into a model, because taking the raw
 * read from the popover has to change the model's record.
 */
#include "app/screens/FlagPresentation.h"

#include "app/model/AppModel.h"
#include "app/screens/OCRCleanupButton.h"
#include "app/screens/Symbols.h"
#include "ReviewTestSupport.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(FlagPresentationTest, EveryFlagHasItsLabelSymbolColourAndHelp)
{
    // Labels and help hold curly apostrophes, so they are compared through fromUtf8. Only the
    // start of the help is given, which leaves the rest of its wording free to change.
    const struct {
        SheetFlag flag;
        const char* label;
        const char* symbol;
        QColor color;
        const char* helpStart;
    } rows[] = {
        { SheetFlag::missingNumber, "No sheet number found", "circle-number", FlagColors::red(),
            "Type the number, or leave the page out" },
        { SheetFlag::duplicate, "Same number as another sheet", "two-squares",
            FlagColors::red(), "Two sheets can’t share a file name" },
        { SheetFlag::unusualPattern, "Number doesn’t follow the set’s pattern",
            "warning", FlagColors::orange(), "Most numbers in this set" },
        { SheetFlag::lowConfidence, "Low confidence", "circle-question", FlagColors::orange(),
            "Other text in the title block looked like a number too." },
        { SheetFlag::missingTitle, "No title found", "letters", FlagColors::orange(),
            "Type the title, or keep the number alone." },
        { SheetFlag::titleUnsure, "Title unsure", "letters-small", FlagColors::orange(),
            "The title isn’t under a title label" },
        { SheetFlag::bookmark, "Bookmark differs or was used", "bookmark", FlagColors::orange(),
            "The PDF’s bookmark for this page says something else" },
        { SheetFlag::ocrUnsure, "Title word unclear", "diamond-question", FlagColors::orange(),
            "A word in the title could be one of two words." },
        { SheetFlag::ocr, "Read with text recognition", "text-in-frame", FlagColors::blue(),
            "The title block was read as a picture" },
        { SheetFlag::ocrFixed, "Title cleaned up", "wand", FlagColors::blue(),
            "Look-alike characters in the title were fixed" },
        { SheetFlag::notesUnread, "Read without its annotations", "comment-slash",
            FlagColors::orange(), "Where the file’s comments, stamps and other annotations" },
    };
    // Ties the table to kAllSheetFlags: with eleven rows here, a twelfth flag added there stops
    // the test until it gets its own row.
    ASSERT_EQ(std::size(rows), kAllSheetFlags.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(flagLabel(row.flag), QString::fromUtf8(row.label));
        EXPECT_EQ(flagSymbol(row.flag), QString::fromUtf8(row.symbol));
        EXPECT_TRUE(Symbols::exists(flagSymbol(row.flag))) << "the symbol is shipped";
        // A known name is not enough; the symbol must also give an icon that can be drawn in a
        // colour.
        EXPECT_FALSE(Symbols::icon(flagSymbol(row.flag), Qt::black).isNull());
        EXPECT_EQ(flagColor(row.flag), row.color);
        EXPECT_TRUE(flagHelp(row.flag).startsWith(QString::fromUtf8(row.helpStart)));
    }
    // Names looked up directly, since most of them belong to no flag in the table. The next test
    // expects the first three from statusSymbol.
    for (const char* status : { "alert-badge", "check-badge",
             "circle-minus", "diamond-question", "circle-arrow-down", "export" })
        EXPECT_TRUE(Symbols::exists(QString::fromLatin1(status))) << status;
}

TEST(FlagPresentationTest, StatusCellSaysStatusConfidenceAndFlagsInOrder)
{
    // Sets the flags by hand instead of having them worked out, so a row can pair any flags with
    // any number and confidence.
    auto record = [](const QString& number, double confidence, SheetFlags flags, bool include) {
        SheetRecord r = test::sheet(0, number, QStringLiteral("PLAN"), confidence);
        r.flags = std::move(flags);
        r.include = include;
        return r;
    };
    // Both fractions are exact in binary, so the halves are true halves: 0.875 gives 87.5 and then
    // 88, and 0.125 gives 12.5 and then 13, where rounding to even would give 12.
    const struct {
        const char* name;
        SheetRecord record;
        // Being left out wins over a flag that would otherwise ask for a look, and ocr and
        // ocrFixed alone still count as looksRight.
        FlagsCell::Status status;
        // Empty when the sheet has no number, even with a confidence of 0.5: there is no number to
        // be confident about.
        const char* percent;
        // Status, percentage and flag labels joined by commas; an empty percentage drops its whole
        // part instead of leaving a gap.
        const char* spoken;
    } rows[] = {
        { "clean", record("A1", 0.875, {}, true), FlagsCell::Status::looksRight, "88%",
            "Looks right, 88 percent confidence" },
        { "halves away from zero", record("A1", 0.125, { SheetFlag::lowConfidence }, true),
            FlagsCell::Status::needsLook, "13%",
            "Needs a look, 13 percent confidence, Low confidence" },
        { "full confidence", record("A1", 1.0, {}, true), FlagsCell::Status::looksRight, "100%",
            "Looks right, 100 percent confidence" },
        { "no number, no percentage", record("", 0.5, { SheetFlag::missingNumber }, true),
            FlagsCell::Status::needsLook, "", "Needs a look, No sheet number found" },
        { "flag order, not insertion order",
            record("A1", 0.9, { SheetFlag::ocr, SheetFlag::missingTitle }, true),
            FlagsCell::Status::needsLook, "90%",
            "Needs a look, 90 percent confidence, No title found, Read with text recognition" },
        { "recognition flags alone need no look",
            record("A1", 0.9, { SheetFlag::ocrFixed, SheetFlag::ocr }, true),
            FlagsCell::Status::looksRight, "90%",
            "Looks right, 90 percent confidence, Read with text recognition, Title cleaned up" },
        { "left out keeps its flags", record("A1", 0.9, { SheetFlag::duplicate }, false),
            FlagsCell::Status::leftOut, "90%",
            "Left out, 90 percent confidence, Same number as another sheet" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FlagsCell::status(row.record), row.status);
        EXPECT_EQ(FlagsCell::confidenceText(row.record), QString::fromUtf8(row.percent));
        EXPECT_EQ(FlagsCell::accessibleLabel(row.record), QString::fromUtf8(row.spoken));
    }
    EXPECT_EQ(FlagsCell::statusSymbol(FlagsCell::Status::needsLook),
        QStringLiteral("alert-badge"));
    // The expected colour is a fixed flag colour, so a default palette will do here.
    EXPECT_EQ(FlagsCell::statusColor(FlagsCell::Status::needsLook, QPalette()),
        FlagColors::orange());
    EXPECT_EQ(FlagsCell::statusSymbol(FlagsCell::Status::looksRight),
        QStringLiteral("check-badge"));
    EXPECT_EQ(FlagsCell::statusColor(FlagsCell::Status::looksRight, QPalette()),
        FlagColors::green());
    EXPECT_EQ(FlagsCell::statusSymbol(FlagsCell::Status::leftOut), QStringLiteral("circle-minus"));
}

TEST(FlagPresentationTest, WandButtonSummaryAndPopover)
{
    // Carries both kinds of cleanup at once: a word that was changed, and two words left as read
    // because several real words fit them.
    SheetRecord tied = test::sheet(0, QStringLiteral("A1"), QStringLiteral("FLOOR PLAN"));
    tied.ocrRead = QStringLiteral("FL00R PLAN");
    tied.ocrChanges = { OCRChange { QStringLiteral("FL00R"), QStringLiteral("FLOOR") } };
    tied.ocrTies = { OCRTie { QStringLiteral("PIAN"),
                         { QStringLiteral("PLAN"), QStringLiteral("PAIN"), QStringLiteral("SPAN") } },
        OCRTie { QStringLiteral("R00M"), { QStringLiteral("ROOM"), QStringLiteral("ROAM") } } };
    EXPECT_TRUE(OCRCleanupButton::shows(tied));
    // The record has a change as well, so this shows that open ties take precedence over the wand
    // and its blue.
    EXPECT_EQ(OCRCleanupButton::symbol(tied), QStringLiteral("diamond-question"));
    EXPECT_EQ(OCRCleanupButton::color(tied), FlagColors::orange());
    // Only the ties are listed; the change from FL00R is left out while a tie is open.
    EXPECT_EQ(OCRCleanupButton::summary(tied),
        QStringLiteral("OCR: PIAN left as read (could be PLAN or PAIN or SPAN); "
                       "OCR: R00M left as read (could be ROOM or ROAM)"));

    SheetRecord fixed = tied;
    fixed.ocrTies.clear();
    // The same change is still there, so removing the ties alone turns the question into the wand.
    // The summary now quotes the whole title before and after, not single words.
    EXPECT_EQ(OCRCleanupButton::symbol(fixed), QStringLiteral("wand"));
    EXPECT_EQ(OCRCleanupButton::color(fixed), FlagColors::blue());
    EXPECT_EQ(OCRCleanupButton::summary(fixed),
        QStringLiteral("OCR: read FL00R PLAN, fixed to FLOOR PLAN"));
    fixed.edited = true;
    EXPECT_FALSE(OCRCleanupButton::shows(fixed)) << "an edited title hides the wand";
    // A sheet with no cleanup data gets no button either.
    EXPECT_FALSE(OCRCleanupButton::shows(test::sheet(0, QStringLiteral("A1"), QStringLiteral("X"))));

    // The popover: raw read, change lines, tie lines, and the button that takes the raw read.
    AppModel model(false);
    test::review(model, { tied });
    auto* popover = new OCRCleanupPopover(&model, model.records()[0]);
    QStringList lines;
    // findChildren follows the order of the children, so the comparison covers the order of the
    // lines too. Unlike the summary, the popover lists changes and ties together.
    for (QLabel* label : popover->findChildren<QLabel*>())
        lines << label->text();
    EXPECT_EQ(lines,
        QStringList({ "Read by text recognition", "FL00R PLAN",
            "OCR: read FL00R, fixed to FLOOR",
            "OCR: PIAN left as read (could be PLAN or PAIN or SPAN)",
            "OCR: R00M left as read (could be ROOM or ROAM)" }));
    ASSERT_NE(popover->useButton(), nullptr);
    // Shown first, because the check that it is hidden after the click would otherwise hold
    // without the popover ever having opened.
    popover->showBelow(QRect(100, 100, 16, 16));
    QTest::mouseClick(popover->useButton(), Qt::LeftButton);
    // The raw read replaces the cleaned title and counts as an edit, which by the rule checked
    // above also hides the button.
    EXPECT_EQ(model.records()[0].title, QStringLiteral("FL00R PLAN"));
    EXPECT_TRUE(model.records()[0].edited);
    EXPECT_FALSE(popover->isVisible()) << "the popover closes after taking the read";

    // Ties without a raw read: only the lines, no raw read and no button.
    SheetRecord noRead = tied;
    // The change and both ties stay in the record, so three labels remain: one change line and two
    // tie lines, without the heading and the raw read.
    noRead.ocrRead.reset();
    OCRCleanupPopover bare(&model, noRead);
    EXPECT_EQ(bare.useButton(), nullptr);
    EXPECT_EQ(bare.findChildren<QLabel*>().size(), 3);
}

}  // namespace
}  // namespace qw
