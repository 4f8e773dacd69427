/*
 * Drives the inspector with key presses and mouse clicks and compares what it shows with what the
 * model holds. The fixture loads five sheets into a model and opens an inspector on it; the tests
 * then change the selection, the records or the fields, and expect the other side to follow at
 * once. Pages count from 0 and index the records directly. Rows in the review block come and go
 * with the selected record, so they are looked up by object name after a change rather than kept.
 */
#include "app/screens/InspectorView.h"

#include "app/model/AppModel.h"
#include "app/screens/NamingPanel.h"
#include "app/screens/PagePreview.h"
#include "app/screens/TitleBlockCrop.h"
#include "app/screens/SegmentedPicker.h"
#include "ReviewTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qw {
namespace {

// Gives each test its own model and a visible inspector. Page 1 is the main subject, with a
// duplicate number and alternatives; page 3 has no number but has a bookmark; page 4 starts with
// nothing to review.
class InspectorViewTest : public ::testing::Test {
protected:
    InspectorViewTest()
        : model(false)
    {
        std::vector<SheetRecord> records = test::fiveSheets();
        // The ampersands here and in the bookmark matter because Qt can take one in a button's
        // text as a shortcut mark instead of showing it.
        records[1].alternatives = { QStringLiteral("A-102"), QStringLiteral("a&b") };
        // Half a percent on purpose: 87.5 must be shown as 88%.
        records[1].confidence = 0.875;
        records[3].bookmark = QStringLiteral("Details & Sections");
        test::review(model, records);
        inspector = new InspectorView(&model);
        inspector->resize(360, 900);
        inspector->show();
        // An ASSERT macro can't be used in a constructor, so a window that fails to appear is
        // recorded and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(inspector));
        detail = inspector->sheetDetail();
    }
    // The destructor's body runs before the members are destroyed, so the inspector goes while the
    // model it points to is still alive.
    ~InspectorViewTest() override { delete inspector; }

    // The flag rows shown, by flag name.
    QStringList flagRows() const
    {
        QStringList names;
        // Only direct children count, so widgets nested inside a row can't add names. The prefix
        // has five characters, so "flag_duplicate" gives "duplicate". The names keep child order,
        // which the tests compare as well.
        for (QWidget* row : detail->reviewBlock()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (row->objectName().startsWith(QStringLiteral("flag_")))
                names << row->objectName().mid(5);
        }
        return names;
    }
    // The row that says the sheet was read cleanly, or null when it isn't there. Any flag removes
    // it, even a recognition flag that needs no look.
    QWidget* clean() const
    {
        return detail->reviewBlock()->findChild<QWidget*>(QStringLiteral("readCleanly"));
    }

    AppModel model;
    InspectorView* inspector;
    // Borrowed from the inspector, so it is not deleted here and must not be used after the
    // inspector is gone.
    SheetDetail* detail;
};

TEST_F(InspectorViewTest, ShowsTheHintTheSheetOrTheSeveralSheets)
{
    // Nothing is selected yet, and that shows the same hint as a selected page that has no record.
    EXPECT_EQ(detail->mode(), SheetDetail::Mode::hint);
    EXPECT_TRUE(detail->hintLabel()->isVisible());
    model.setSelection({ 42 });  // a page without a record
    EXPECT_EQ(detail->mode(), SheetDetail::Mode::hint);

    model.setSelection({ 1 });
    EXPECT_EQ(detail->mode(), SheetDetail::Mode::single);
    EXPECT_FALSE(detail->hintLabel()->isVisible());
    // The model counts pages from 0 and the label from 1.
    EXPECT_EQ(detail->pageLabel()->text(), QStringLiteral("Page 2"));
    EXPECT_EQ(detail->numberField()->text(), QStringLiteral("A-101"));
    EXPECT_EQ(detail->titleField()->toPlainText(), QStringLiteral("FIRST FLOOR PLAN"));
    EXPECT_TRUE(detail->includeSwitch()->isChecked());
    EXPECT_EQ(flagRows(), QStringList({ "duplicate" }));
    EXPECT_EQ(clean(), nullptr);
    EXPECT_EQ(detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("sourceLine"))->text(),
        QStringLiteral("Read from the PDF’s text. Confidence 88%."));
    // The button exists only while the sheet needs a look, so a null pointer elsewhere in these
    // tests means there is nothing to check.
    ASSERT_NE(detail->markCheckedButton(), nullptr);
    EXPECT_TRUE(detail->savedAs()->isVisible());
    // The path shown is the model's planned file name for the page, not one worked out separately
    // by the pane.
    EXPECT_EQ(detail->savedAsPath()->text(), model.fileNames().value(1));
    EXPECT_FALSE(detail->cropSlot()->isVisible()) << "no title-block box yet";
    EXPECT_EQ(detail->preview()->page(), 1);

    // With a box, the crop shows it re-fitted to the page's own size.
    model.setPageSizes(std::vector<QSizeF>(5, QSizeF(1224, 792)));
    // The box was drawn on a page of 2448 by 1584, while the sheets measure 1224 by 792, half of
    // that each way. The expected crop therefore comes from rectFor with the sheet's own size.
    const TitleBlockRegion box(NormRect(0.8, 0.7, 0.15, 0.25), 2448, 1584);
    model.setRegion(box);
    EXPECT_TRUE(detail->cropSlot()->isVisible());
    EXPECT_EQ(detail->crop()->page(), 1);
    EXPECT_EQ(detail->crop()->rect(), box.rectFor(QSizeF(1224, 792)));

    model.setSelection({ 0, 2, 4 });
    EXPECT_EQ(detail->mode(), SheetDetail::Mode::several);
    EXPECT_EQ(detail->severalLabel()->text(), QStringLiteral("3 sheets selected"));

    // An unknown tab value shows the sheet tab with neither segment chosen.
    model.setInspectorTab(QStringLiteral("elsewhere"));
    EXPECT_TRUE(detail->isVisible());
    // No segment matches the value, so the picker reports -1 while the sheet tab stays in view.
    EXPECT_EQ(inspector->tabPicker()->current(), -1);
    // A click writes the tab to the model and swaps the panels, which also gets the pane out of
    // the unknown value.
    QTest::mouseClick(inspector->tabPicker()->segment(1), Qt::LeftButton);
    EXPECT_EQ(model.inspectorTab(), QStringLiteral("naming"));
    EXPECT_FALSE(detail->isVisible());
    EXPECT_TRUE(inspector->namingPanel()->isVisible());
}

TEST_F(InspectorViewTest, ActionsOnSeveralSheets)
{
    model.setSelection({ 1, 2, 3 });
    QTest::mouseClick(detail->leaveThemOutButton(), Qt::LeftButton);
    for (int page : { 1, 2, 3 })
        EXPECT_FALSE(model.records()[static_cast<std::size_t>(page)].include) << page;
    // Five sheets less the three just left out.
    EXPECT_EQ(model.exportableCount(), 2);
    EXPECT_EQ(detail->severalLabel()->text(), QStringLiteral("3 sheets selected"))
        << "counts selected pages, included or not";

    QTest::mouseClick(detail->exportThemButton(), Qt::LeftButton);
    EXPECT_EQ(model.exportableCount(), 5);
    // Back among the exported sheets, page 1 has its clash with another sheet's number again.
    EXPECT_TRUE(model.records()[1].flags.count(SheetFlag::duplicate));

    QTest::mouseClick(detail->markSeveralButton(), Qt::LeftButton);
    for (int page : { 1, 2, 3 }) {
        const SheetRecord& r = model.records()[static_cast<std::size_t>(page)];
        // Marking as checked counts as an edit and raises the confidence to 1.0, whatever it was
        // before.
        EXPECT_TRUE(r.edited) << page;
        EXPECT_EQ(r.confidence, 1.0) << page;
    }
    EXPECT_EQ(model.records()[3].source, ReadSource::none) << "checking is not typing";
    // Checking sheets also leaves work that has not been exported yet.
    EXPECT_TRUE(model.edits().unexported);
}

TEST_F(InspectorViewTest, EditingOneSheet)
{
    model.setSelection({ 1 });
    // Typed lower case with a trailing space: kept upper-cased and trimmed after each keystroke.
    detail->numberField()->setFocus();
    // Everything is selected so that the first key replaces the old number instead of adding to
    // it.
    detail->numberField()->selectAll();
    QTest::keyClicks(detail->numberField(), QStringLiteral("a-9 "));
    EXPECT_EQ(model.records()[1].number, QStringLiteral("A-9"));
    // The field itself is rewritten, not just the record: the "a" turns into "A" and the last
    // space is gone as soon as it is typed.
    EXPECT_EQ(detail->numberField()->text(), QStringLiteral("A-9"));
    EXPECT_EQ(flagRows(), QStringList()) << "no longer a duplicate";
    // With its only flag gone, the sheet shows the clean row and loses the button for marking it
    // checked, without a new selection.
    ASSERT_NE(clean(), nullptr);
    EXPECT_EQ(detail->markCheckedButton(), nullptr);

    // The title as typed; cleared, it shows its placeholder.
    detail->titleField()->setFocus();
    detail->titleField()->selectAll();
    QTest::keyClick(detail->titleField(), Qt::Key_Backspace);
    EXPECT_EQ(model.records()[1].title, QString());
    EXPECT_EQ(detail->titleField()->placeholderText(), QStringLiteral("None"));
    // Flags are worked out again on each edit, so an emptied title is flagged right away.
    EXPECT_EQ(flagRows(), QStringList({ "missingTitle" }));
    QTest::keyClicks(detail->titleField(), QStringLiteral(" Plan "));
    // Unlike the number, the title keeps its case and outer spaces. Trimming after each key would
    // make it impossible to type a space between two words.
    EXPECT_EQ(model.records()[1].title, QStringLiteral(" Plan "));

    // An alternative number is taken as typed would be; "&" shows as itself.
    QList<QPushButton*> alternatives = detail->alternativesRow()->findChildren<QPushButton*>();
    ASSERT_EQ(alternatives.size(), 2);
    EXPECT_EQ(alternatives[0]->text(), QStringLiteral("A-102"));
    EXPECT_EQ(alternatives[0]->accessibleName(), QStringLiteral("Use A-102 as the sheet number"));
    QTest::mouseClick(alternatives[0], Qt::LeftButton);
    // The click must reach both the record and the number field, which still showed the typed A-9.
    EXPECT_EQ(model.records()[1].number, QStringLiteral("A-102"));
    EXPECT_EQ(detail->numberField()->text(), QStringLiteral("A-102"));

    // The include switch: "Saved as" goes and comes back with the planned file.
    detail->includeSwitch()->click();
    EXPECT_FALSE(model.records()[1].include);
    // A sheet that is left out has no planned file, so there is no path to show.
    EXPECT_FALSE(detail->savedAs()->isVisible());
    detail->includeSwitch()->click();
    EXPECT_TRUE(detail->savedAs()->isVisible());

    // A sheet without alternatives has no row for them.
    model.setSelection({ 0 });
    EXPECT_FALSE(detail->alternativesRow()->isVisible());
}

TEST_F(InspectorViewTest, EscapeTakesTheSheetBackAndReturnEndsTheTitle)
{
    // Window shortcuts fire only in the active window; without this the count of window Escapes
    // could stay at 0 for the wrong reason.
    inspector->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(inspector));
    // A shortcut of the window on Escape: the field takes the key only while it has an edit to
    // take back.
    QAction windowEscape(inspector);
    windowEscape.setShortcut(QKeySequence(Qt::Key_Escape));
    inspector->addAction(&windowEscape);
    int windowEscapes = 0;
    QObject::connect(&windowEscape, &QAction::triggered, [&] { ++windowEscapes; });

    model.setSelection({ 1 });
    // A copy, not a reference, since the model's own records change with each key typed below.
    const std::vector<SheetRecord> before = model.records();
    const QString savedBefore = detail->savedAsPath()->text();
    // Each text is added to the end of what is there: "-x" makes the number A-101-X and " 2" makes
    // the title FIRST FLOOR PLAN 2. Both rows start from the same untouched sheet, because Escape
    // puts it back in between.
    const struct {
        const char* name;
        QWidget* field;
        const char* typed;
        const char* source;  // what the source line says of the typed value
    } cases[] = {
        { "number", detail->numberField(), "-x", "Sheet number entered by you." },
        { "title", detail->titleField(), " 2", "Title entered by you." },
    };
    // Finds the label anew on each call, as the review block may have replaced it since the last
    // edit.
    auto sourceLine = [&] {
        return detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("sourceLine"))->text();
    };
    for (const auto& c : cases) {
        c.field->setFocus();
        // Moves the cursor to the end and drops any selection, so the typed text is added and does
        // not replace the value.
        QTest::keyClick(c.field, Qt::Key_End);
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        // Stops here if typing changed nothing, because the comparisons after Escape would then
        // prove nothing.
        ASSERT_NE(model.records(), before) << c.name;
        EXPECT_EQ(sourceLine(), QString::fromUtf8(c.source)) << c.name;
        // The record still says where it was read from.
        EXPECT_EQ(model.records()[1].source, ReadSource::textLayer) << c.name;
        QTest::keyClick(c.field, Qt::Key_Escape);
        EXPECT_EQ(sourceLine(), QStringLiteral("Read from the PDF’s text. Confidence 88%."))
            << c.name;
        // Compares all the records, so a flag or mark left behind on another sheet would show up
        // too.
        EXPECT_EQ(model.records(), before) << c.name << ": number, title, marks and flags";
        // Taking the edit back also takes back the note that there is unexported work.
        EXPECT_FALSE(model.edits().unexported) << c.name;
        EXPECT_EQ(detail->numberField()->text(), QStringLiteral("A-101")) << c.name;
        EXPECT_EQ(detail->titleField()->toPlainText(), QStringLiteral("FIRST FLOOR PLAN")) << c.name;
        EXPECT_EQ(flagRows(), QStringList({ "duplicate" })) << c.name;
        EXPECT_EQ(detail->savedAsPath()->text(), savedBefore) << c.name;
        // The field used up the key, so the window's shortcut did not fire.
        EXPECT_EQ(windowEscapes, 0) << c.name;
    }
    // Nothing left to take back: Escape goes on to the window.
    QTest::keyClick(detail->titleField(), Qt::Key_Escape);
    // The title still has the focus but its text is as it was, so the same key now reaches the
    // window's action.
    EXPECT_EQ(windowEscapes, 1);

    // Return ends the title's edit without a line break; Escape then goes back only to there.
    QTest::keyClick(detail->titleField(), Qt::Key_End);
    QTest::keyClicks(detail->titleField(), QStringLiteral(" 2"));
    // Ends the edit and makes the present text the new point that Escape returns to.
    QTest::keyClick(detail->titleField(), Qt::Key_Return);
    // In a plain text edit, Shift with Enter normally puts in a line separator, which adds no
    // block. The title comparison is what catches that one, and the block count catches a plain
    // Return.
    QTest::keyClick(detail->titleField(), Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(model.records()[1].title, QStringLiteral("FIRST FLOOR PLAN 2"));
    EXPECT_EQ(detail->titleField()->document()->blockCount(), 1);
    QTest::keyClicks(detail->titleField(), QStringLiteral("x"));
    QTest::keyClick(detail->titleField(), Qt::Key_Escape);
    // Only the "x" is taken back: the " 2" was settled by Return, and so the sheet stays marked as
    // edited.
    EXPECT_EQ(model.records()[1].title, QStringLiteral("FIRST FLOOR PLAN 2"));
    EXPECT_TRUE(model.records()[1].edited);

    // A pasted line break becomes a space.
    detail->titleField()->insertPlainText(QStringLiteral(" AND\nROOF"));
    // Inserted text doesn't arrive as key presses, so handling the Return key would not be enough;
    // the break has to be replaced in the text itself.
    EXPECT_EQ(model.records()[1].title, QStringLiteral("FIRST FLOOR PLAN 2 AND ROOF"));
    EXPECT_EQ(detail->titleField()->toPlainText(), model.records()[1].title);
}

TEST_F(InspectorViewTest, ManyAlternativesWrapInsideThePane)
{
    std::vector<SheetRecord> records = model.records();
    // Adds A-1001 to A-1014 to the two alternatives from the fixture, sixteen in all and far too
    // many for one row.
    for (int i = 1; i <= 14; ++i)
        records[1].alternatives << QStringLiteral("A-10%1").arg(i, 2, 10, QLatin1Char('0'));
    model.setRecords(records);
    model.setSelection({ 1 });
    // Layout changes wait as posted events. Delivering them now gives the widgets their final
    // places before they are measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* viewport = inspector->scrollArea()->viewport();
    EXPECT_EQ(inspector->scrollArea()->widget()->width(), viewport->width()) << "no wider than the pane";
    const QList<QPushButton*> buttons = detail->alternativesRow()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 16);
    for (QPushButton* button : buttons) {
        // The buttons sit several widgets deep, so their corners are mapped to the viewport before
        // they can be compared with its edges.
        const QRect place(button->mapTo(viewport, QPoint()), button->size());
        EXPECT_TRUE(viewport->rect().contains(place.topRight())) << qPrintable(button->text());
    }
    EXPECT_LT(buttons.first()->y(), buttons.last()->y()) << "the buttons wrap onto more rows";
    const QRect number(detail->numberField()->mapTo(viewport, QPoint()), detail->numberField()->size());
    // A row that refused to wrap would widen the whole pane and push the number field's right end
    // out of view as well.
    EXPECT_LE(number.right(), viewport->width());
}

TEST_F(InspectorViewTest, StripCropsScrollAtAReadableSizeToTheirFarEnd)
{
    // The same size as the page the boxes are drawn on below, so re-fitting plays no part in the
    // shapes.
    model.setPageSizes(std::vector<QSizeF>(5, QSizeF(2448, 1584)));
    model.setSelection({ 1 });
    // The shape of the box decides the fit. On this page the first is about 661 by 459, close
    // enough to square to show whole; the bottom strip is about 2399 by 238, ten times as wide as
    // high; the right strip is about 318 by 1552, nearly five times as high as wide.
    const struct {
        const char* name;
        NormRect box;
        TitleBlockCrop::Fit fit;
    } cases[] = {
        { "lower right", NormRect(0.72, 0.70, 0.27, 0.29), TitleBlockCrop::Fit::whole },
        { "bottom strip", NormRect(0.01, 0.84, 0.98, 0.15), TitleBlockCrop::Fit::wide },
        { "right strip", NormRect(0.86, 0.01, 0.13, 0.98), TitleBlockCrop::Fit::tall },
    };
    for (const auto& c : cases) {
        model.setRegion(TitleBlockRegion(c.box, 2448, 1584));
        // The scroll bars' ranges depend on the finished layout, so it is brought up to date
        // before they are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollArea* scroll = detail->cropScroll();
        const QScrollBar* across = scroll->horizontalScrollBar();
        const QScrollBar* down = scroll->verticalScrollBar();
        EXPECT_EQ(detail->crop()->fit(), c.fit) << c.name;
        // However long the strip is, it scrolls inside its own area and does not widen the pane.
        EXPECT_LE(scroll->width(), inspector->scrollArea()->viewport()->width()) << c.name;
        switch (c.fit) {
        // The whole box fits, so neither direction has anywhere to scroll.
        case TitleBlockCrop::Fit::whole:
            EXPECT_EQ(across->maximum(), 0) << c.name;
            EXPECT_EQ(down->maximum(), 0) << c.name;
            EXPECT_EQ(detail->crop()->pixels(), TitleBlockCrop::kPixels);
            break;
        // The height is held at a readable size and the length runs over, so the view starts at
        // the right end, where the sheet number is expected.
        case TitleBlockCrop::Fit::wide:
            EXPECT_EQ(detail->crop()->height(), TitleBlockCrop::kReadableSize) << c.name;
            EXPECT_GT(across->maximum(), 0) << c.name;
            EXPECT_EQ(across->value(), across->maximum()) << c.name << ": the number's end";
            EXPECT_EQ(detail->crop()->pixels(), TitleBlockCrop::kStripPixels);
            break;
        // The same idea turned on its side: the area's height is capped, the strip runs past it,
        // and the view starts at the bottom.
        case TitleBlockCrop::Fit::tall:
            EXPECT_GT(down->maximum(), 0) << c.name;
            EXPECT_EQ(down->value(), down->maximum()) << c.name << ": the number's end";
            EXPECT_LE(scroll->height(), TitleBlockCrop::kMaxHeight) << c.name;
            break;
        }
    }
}

TEST_F(InspectorViewTest, APageThatCouldNotBeReadSaysWhy)
{
    // Looked up on each call, since the line comes and goes with the selection; null means that no
    // reason is shown.
    const auto unreadLine = [&] {
        return detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("unreadReason"));
    };
    // A limit or a worker that died is said as such; only a damaged file is called damaged.
    const std::pair<PageUnread, const char*> cases[] = {
        { PageUnread::outOfTime, "the page took longer than its time to read" },
        { PageUnread::uncheckedOutOfTime,
            "the file’s check for forms and images took longer than its time" },
        { PageUnread::uncheckedOutOfMemory,
            "the file’s check for forms and images needed more memory than allowed" },
        { PageUnread::uncheckedCrashed, "the file’s check for forms and images stopped working" },
        { PageUnread::recognitionCrashed, "the text recognition stopped working" },
        { PageUnread::unmade, "the PDF reader couldn’t make this page" },
        { PageUnread::uncheckedNoRoom,
            "there was no room on the disk for the copy its forms and images are checked in" },
        { PageUnread::uncheckedNotAllowed,
            "the copy its forms and images are checked in wasn’t allowed to be written" },
        { PageUnread::tooManyAnnotations,
            "the page has more comments and other annotations than can be told from its text" },
    };
    for (const auto& [why, reason] : cases) {
        SCOPED_TRACE(reason);
        std::vector<SheetRecord> records = model.records();
        records[1].unread = why;
        // A source of none alone would give the line about nothing readable in the box. Setting it
        // here shows that the unread reason takes that line's place.
        records[1].source = ReadSource::none;
        model.setRecords(records);
        model.setSelection({ 1 });
        ASSERT_NE(unreadLine(), nullptr);
        EXPECT_EQ(unreadLine()->text(),
            QStringLiteral("This page could not be read: %1.").arg(QString::fromUtf8(reason)));
        // Why it couldn't be read, never that its box holds nothing.
        EXPECT_EQ(detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("sourceLine")), nullptr);
        // Leaving the page must remove the line, and it also makes the next pass select page 1
        // afresh.
        model.setSelection({ 0 });
        EXPECT_EQ(unreadLine(), nullptr);
    }
}

// A page whose text was read but one of whose checks was cut short keeps what it read, says which
// check was missed and why, and asks for a look until it is marked as checked.
TEST_F(InspectorViewTest, APageWhoseCheckWasMissedSaysWhichAndWhy)
{
    std::vector<SheetRecord> records = model.records();
    // Two checks missed for two different reasons, so the lines below show that each look is
    // paired with its own reason.
    records[4].missedChecks = { { MissedCheck::Look::crossCheck, PageUnread::crashed },
        { MissedCheck::Look::title, PageUnread::outOfTime } };
    // Works on the local copy and turns the missed checks into flags: crossCheck leads to
    // lowConfidence and title to titleUnsure.
    SheetAnalyzer::refreshFlags(records);
    // The model still has the old records here. Page 4 needs no look yet, so the rise in the count
    // can only come from the missed checks.
    ASSERT_FALSE(model.records()[4].needsReview());
    const int toCheck = model.reviewCount();
    model.setRecords(records);
    // One more, not two: the count is of sheets, and both flags are on the same one.
    EXPECT_EQ(model.reviewCount(), toCheck + 1);
    model.setSelection({ 4 });
    const auto line = [&](const char* look) {
        return detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("missedCheck_") + look);
    };
    ASSERT_NE(line("crossCheck"), nullptr);
    // The sentence has two halves: the look gives the part before the colon and the PageUnread
    // value the part after it.
    EXPECT_EQ(line("crossCheck")->text(),
        QStringLiteral("The sheet number could not be checked by a second reading: the PDF "
                       "reader stopped working on this page."));
    ASSERT_NE(line("title"), nullptr);
    EXPECT_EQ(line("title")->text(),
        QStringLiteral("The title could not be checked with text recognition: the page took "
                       "longer than its time to read."));
    EXPECT_TRUE(flagRows().contains(QStringLiteral("lowConfidence")));
    EXPECT_TRUE(flagRows().contains(QStringLiteral("titleUnsure")));
    EXPECT_EQ(detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("unreadReason")), nullptr);

    // Looked at: no longer to check, and still told what was missed.
    model.markChecked();
    EXPECT_EQ(model.reviewCount(), toCheck);
    EXPECT_TRUE(flagRows().isEmpty());
    // Marking clears the flags but not the record of what was missed, so the line outlives them.
    EXPECT_NE(line("crossCheck"), nullptr);
    model.setSelection({ 0 });
    EXPECT_EQ(line("crossCheck"), nullptr);
}

// A page read without its notes says so and why, with its flag; marked checked, the flag goes
// and the reason stays.
TEST_F(InspectorViewTest, APageReadWithoutItsNotesSaysWhy)
{
    std::vector<SheetRecord> records = model.records();
    records[4].notesUnread = NotesUnread::outOfMemory;
    SheetAnalyzer::refreshFlags(records);
    const int toCheck = model.reviewCount();
    model.setRecords(records);
    // The count rises by one if notesUnread is the sheet's only flag. With another flag beside it,
    // the sheet is taken to have been counted already.
    EXPECT_EQ(model.reviewCount(), toCheck + (model.records()[4].flags.size() == 1 ? 1 : 0));
    model.setSelection({ 4 });
    const auto line = [&] {
        return detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("notesUnread"));
    };
    ASSERT_NE(line(), nullptr);
    // The last part, after the colon, is the reason that belongs to outOfMemory.
    EXPECT_EQ(line()->text(),
        QStringLiteral("This page was read without its comments, stamps and other annotations "
                       "told apart from its own text: looking for them needed more memory than "
                       "allowed."));
    EXPECT_TRUE(flagRows().contains(QStringLiteral("notesUnread")));

    model.markChecked();
    // Only this flag is looked for, so the check holds whatever other flags the sheet may have.
    EXPECT_FALSE(flagRows().contains(QStringLiteral("notesUnread")));
    EXPECT_NE(line(), nullptr);
    model.setSelection({ 0 });
    EXPECT_EQ(line(), nullptr);
}

TEST_F(InspectorViewTest, FlagsBookmarkAndSourceLines)
{
    std::vector<SheetRecord> records = model.records();
    // Given in the reverse of the order expected below, to show that rows follow the flags' own
    // order.
    records[0].flags = { SheetFlag::ocrFixed, SheetFlag::ocr };
    records[0].source = ReadSource::ocr;
    // Another exact half: 12.5 must be shown as 13%.
    records[0].confidence = 0.125;
    records[3].flags.insert(SheetFlag::bookmark);
    model.setRecords(records);  // flags as the reader left them

    model.setSelection({ 0 });
    EXPECT_EQ(flagRows(), QStringList({ "ocr", "ocrFixed" }));
    EXPECT_EQ(clean(), nullptr) << "recognition flags are flags";
    EXPECT_EQ(detail->markCheckedButton(), nullptr) << "but need no look";
    EXPECT_EQ(detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("sourceLine"))->text(),
        QStringLiteral("Read with text recognition on this computer. Confidence 13%."));

    model.setSelection({ 3 });
    EXPECT_EQ(flagRows(), QStringList({ "missingNumber", "bookmark" }));
    auto* bookmark = detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("bookmarkText"));
    ASSERT_NE(bookmark, nullptr);
    EXPECT_EQ(bookmark->text(), QStringLiteral("Bookmark: Details & Sections"));
    // The text comes from the PDF, so the label must show any markup in it as plain characters
    // instead of formatting it.
    EXPECT_EQ(bookmark->textFormat(), Qt::PlainText);
    // Page 3 was read with a source of none and has no unread reason, and that pair gives this
    // wording.
    EXPECT_EQ(detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("sourceLine"))->text(),
        QStringLiteral("Nothing readable in the title-block box on this page."));
    ASSERT_NE(detail->markCheckedButton(), nullptr);
    QTest::mouseClick(detail->markCheckedButton(), Qt::LeftButton);
    EXPECT_TRUE(model.records()[3].edited);

    // The bookmark flag without a bookmark text: label and help, no "Bookmark:" line.
    records = model.records();
    // The bookmark is optional and separate from its flag, so the row has to cope with the flag
    // alone.
    records[3].bookmark.reset();
    records[3].flags.insert(SheetFlag::bookmark);
    model.setRecords(records);
    EXPECT_TRUE(flagRows().contains(QStringLiteral("bookmark")));
    EXPECT_EQ(detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("bookmarkText")), nullptr);

    // Typed in.
    model.setTitle(3, QStringLiteral("DETAILS 2"));
    // Nothing was read on this page, so there is no read value that the typed title could have
    // replaced; that is why the wording differs from the cases below.
    EXPECT_EQ(detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("sourceLine"))->text(),
        QStringLiteral("Typed in."));

    // Values the user entered over what was read, and a sheet only checked, which keeps them.
    const struct {
        const char* name;
        int page;
        std::function<void()> edit;
        const char* line;
    } edits[] = {
        { "checked", 4, [&] { model.markChecked(); }, "Read from the PDF’s text. Confidence 100%." },
        { "number", 0, [&] { model.setNumber(0, QStringLiteral("G-002")); },
            "Sheet number entered by you." },
        { "and title", 0, [&] { model.setTitle(0, QStringLiteral("COVER")); },
            "Sheet number and title entered by you." },
        { "number back", 0, [&] { model.setNumber(0, QStringLiteral("G-001")); },
            "Title entered by you." },
    };
    for (const auto& e : edits) {
        const ReadSource source = model.records()[static_cast<std::size_t>(e.page)].source;
        // Must come before the edit, because markChecked takes no page and works on the selection.
        model.setSelection({ e.page });
        e.edit();
        EXPECT_EQ(detail->reviewBlock()->findChild<QLabel*>(QStringLiteral("sourceLine"))->text(),
            QString::fromUtf8(e.line))
            << e.name;
        // The source goes on saying how the page was read; what the user entered shows only in the
        // line's wording.
        EXPECT_EQ(model.records()[static_cast<std::size_t>(e.page)].source, source) << e.name;
    }
}

}  // namespace
}  // namespace qw
