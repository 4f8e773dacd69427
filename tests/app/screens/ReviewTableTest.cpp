/*
 * Checks that the review table and the model behind it stay in step in both directions. Most tests
 * use a fixture that fills a model with five sheets and shows the whole review view: they click,
 * type or change the model, then compare records, cells, counts and selection. Row numbers equal
 * page indexes while the filter shows every sheet; under another filter, or behind a sorting
 * proxy, a row has to be traced back to its page. The last two tests build a table of their own,
 * one behind such a proxy and one with 2000 pages to see which thumbnails are asked for.
 */
#include "app/screens/ReviewTable.h"

#include "app/model/AppModel.h"
#include "app/screens/InspectorView.h"
#include "app/screens/OCRCleanupButton.h"
#include "app/screens/ReviewTableModel.h"
#include "app/screens/ReviewView.h"
#include "app/screens/SegmentedPicker.h"
#include "ReviewTestSupport.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qw {
namespace {

// The view is a plain pointer that the destructor deletes, which fixes the order of the teardown:
// tester, view, model.
class ReviewTableTest : public ::testing::Test {
protected:
    ReviewTableTest()
        : model(false)
    {
        // The records are in the model before the view is built, so the table starts out filled.
        test::review(model, test::fiveSheets());
        view = new ReviewView(&model);
        view->resize(1200, 700);
        view->show();
        // An EXPECT, since a fatal assertion contains a return that a constructor can't have.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        // Watches the table's model through the whole test and checks that its signals and indexes
        // agree. In this mode it logs what it finds and does not fail the test.
        tester = std::make_unique<QAbstractItemModelTester>(table()->tableModel(),
            QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ReviewTableTest() override
    {
        // The tester goes first, because it watches a model that is reached through the view. The
        // AppModel is a member, so it is still there while the view is deleted.
        tester.reset();
        delete view;
    }

    ReviewTable* table() const { return view->table(); }
    ReviewTableModel* rows() const { return table()->tableModel(); }
    // The row is the one currently shown, so after a filter change the same numbers can mean
    // another sheet.
    QModelIndex cell(int row, int column) const { return rows()->index(row, column); }
    // Reads the page column from top to bottom, so a comparison covers the order as well as the
    // choice of rows. The texts count from 1: record 0 shows as "1".
    QStringList shownPages() const
    {
        QStringList pages;
        for (int row = 0; row < rows()->rowCount(); ++row)
            pages << cell(row, ReviewTableModel::pageColumn).data().toString();
        return pages;
    }

    AppModel model;
    ReviewView* view;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ReviewTableTest, FiltersShowTheirRowsAndTheHeaderCounts)
{
    ReviewHeader* header = view->header();
    // Pages 2 and 3 share a number and page 4 has none, which makes the three to check.
    EXPECT_EQ(header->countsLabel()->text(), QStringLiteral("5 pages · 5 sheets to export · 3 to check"));
    SegmentedPicker* filter = header->filterPicker();
    EXPECT_EQ(filter->segment(1)->text(), QStringLiteral("To Check (3)"));
    EXPECT_EQ(shownPages(), QStringList({ "1", "2", "3", "4", "5" }));
    EXPECT_TRUE(header->nextButton()->isEnabled());

    QTest::mouseClick(filter->segment(1), Qt::LeftButton);
    EXPECT_EQ(model.filter(), AppModel::Filter::review);
    EXPECT_EQ(shownPages(), QStringList({ "2", "3", "4" }));
    EXPECT_FALSE(table()->emptyLabel()->isVisible());

    QTest::mouseClick(filter->segment(2), Qt::LeftButton);
    EXPECT_EQ(model.filter(), AppModel::Filter::excluded);
    EXPECT_TRUE(shownPages().isEmpty());
    EXPECT_TRUE(table()->emptyLabel()->isVisible());
    EXPECT_EQ(table()->emptyLabel()->text(), QStringLiteral("No sheets here."));

    // Unticking a row while "To Check" shows takes it out at once, and the counts follow.
    QTest::mouseClick(filter->segment(1), Qt::LeftButton);
    // Row 0 of the filtered table is page 2, so the click has to change record 1 and not record 0.
    const QRect box = table()->visualRect(cell(0, ReviewTableModel::exportColumn));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_FALSE(model.records()[1].include);
    EXPECT_EQ(shownPages(), QStringList({ "4" })) << "page 3 no longer duplicates page 2";
    EXPECT_EQ(header->countsLabel()->text(), QStringLiteral("5 pages · 4 sheets to export · 1 to check"));
    EXPECT_EQ(filter->segment(1)->text(), QStringLiteral("To Check (1)"));

    // Nothing flagged: the counts say so, "To Check" is empty with its own text.
    model.setInclude(3, false);
    // Pages 2 and 4 are now left out, so three of the five remain and none of those is flagged.
    EXPECT_EQ(header->countsLabel()->text(),
        QStringLiteral("5 pages · 3 sheets to export · nothing flagged"));
    EXPECT_FALSE(header->nextButton()->isEnabled());
    EXPECT_TRUE(table()->emptyLabel()->isVisible());
    EXPECT_EQ(table()->emptyLabel()->text(), QStringLiteral("Nothing to check."));

    // Every sheet left out: no export, secondary page numbers and no file names.
    QTest::mouseClick(filter->segment(2), Qt::LeftButton);
    // Pages 2 and 4 were left out above, so these three are the rest. None of them is shown under
    // the current filter, yet the selection still takes them.
    model.setSelection({ 0, 2, 4 });
    model.setIncludeSelected(false);
    EXPECT_FALSE(header->exportButton()->isEnabled());
    EXPECT_EQ(shownPages(), QStringList({ "1", "2", "3", "4", "5" }));
    // A sheet that is left out gets no file name, so the column shows a dash in place of an old
    // name.
    for (int row = 0; row < rows()->rowCount(); ++row)
        EXPECT_EQ(cell(row, ReviewTableModel::fileNameColumn).data().toString(), QStringLiteral("—"));
    EXPECT_NE(cell(0, ReviewTableModel::pageColumn).data(Qt::ForegroundRole).value<QColor>(),
        QApplication::palette().color(QPalette::Text));
}

TEST_F(ReviewTableTest, TypingANumberReflagsTheOtherRowWithoutClosingTheEditor)
{
    // The index stays usable to the end of the test: the filter shows every sheet, and edits don't
    // move rows in this table.
    const QModelIndex number = cell(0, ReviewTableModel::numberColumn);
    table()->setCurrentIndex(number);
    table()->edit(number);
    auto* editor = table()->findChild<QLineEdit*>(QStringLiteral("numberEditor"));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(model.records()[0].number, QString()) << "each keystroke reaches the model";
    // The new number is the one page 5 already has, so the edit in row 0 has to change the flags
    // of row 4 while the field is still open.
    QTest::keyClicks(editor, QStringLiteral("s-201"));
    EXPECT_EQ(model.records()[0].number, QStringLiteral("S-201"));
    EXPECT_EQ(editor->text(), QStringLiteral("S-201")) << "the field shows the kept, upper-cased text";
    EXPECT_TRUE(model.records()[4].flags.count(SheetFlag::duplicate))
        << "the other sheet with that number is flagged at once";
    // The text for screen readers has to carry the same warning. It may hold other words too, so
    // this looks for the phrase inside it.
    EXPECT_NE(cell(4, ReviewTableModel::checkColumn).data(Qt::AccessibleTextRole).toString()
                  .indexOf(QStringLiteral("Same number as another sheet")),
        -1);
    // The same widget as before, not a new one in its place: updating the other row must not
    // rebuild this field, or the cursor would be lost while typing.
    EXPECT_EQ(table()->indexWidget(number), editor) << "the editor stayed open";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->hasFocus());

    // A trailing space is trimmed away at once; the title field commits as typed.
    QTest::keyClick(editor, Qt::Key_Space);
    EXPECT_EQ(editor->text(), QStringLiteral("S-201"));
    // Ends the number edit before the title field is opened.
    QTest::keyClick(editor, Qt::Key_Enter);
    const QModelIndex title = cell(3, ReviewTableModel::titleColumn);
    table()->setCurrentIndex(title);
    table()->edit(title);
    auto* titleEditor = table()->findChild<QLineEdit*>(QStringLiteral("titleEditor"));
    ASSERT_NE(titleEditor, nullptr);
    // Puts the cursor behind the text, so the typing adds to the title even if the field opened
    // with its text selected.
    QTest::keyClick(titleEditor, Qt::Key_End);
    QTest::keyClicks(titleEditor, QStringLiteral(" x"));
    // The title keeps its lower-case letter, unlike the number, and the space inside it stays.
    EXPECT_EQ(model.records()[3].title, QStringLiteral("DETAILS x"));
    EXPECT_EQ(model.records()[3].source, ReadSource::manual);
    EXPECT_EQ(table()->indexWidget(title), titleEditor);
}

TEST_F(ReviewTableTest, AKeyOpensTheFieldWithItsTextAndEscapeTakesTheSheetBack)
{
    // Whole copies, so the comparison after Escape covers each field of each sheet, including the
    // flags that the edit changed on another one.
    const std::vector<SheetRecord> before = model.records();
    const QHash<int, QString> namesBefore = model.fileNames();
    // The key for X types a lower-case letter. The number field turns it into a capital, giving
    // A-101X.
    const struct {
        const char* name;
        int column;
        const char* editor;
        Qt::Key key;
        const char* shown;  // the field once the key that opened it is in
    } cases[] = {
        { "number", ReviewTableModel::numberColumn, "numberEditor", Qt::Key_X, "A-101X" },
        { "title", ReviewTableModel::titleColumn, "titleEditor", Qt::Key_2, "FIRST FLOOR PLAN2" },
    };
    for (const auto& c : cases) {
        const QModelIndex index = cell(1, c.column);
        table()->setCurrentIndex(index);
        QTest::keyClick(table(), c.key);  // no F2, no double click: the key itself opens the field
        // Looks the field up by its cell, which also proves that it opened in the right column.
        auto* editor = qobject_cast<QLineEdit*>(table()->indexWidget(index));
        ASSERT_NE(editor, nullptr) << c.name;
        EXPECT_EQ(editor->objectName(), QString::fromLatin1(c.editor));
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.shown)) << c.name << ": added, not replaced";
        EXPECT_TRUE(model.records()[1].edited) << c.name;
        if (c.column == ReviewTableModel::numberColumn) {
            // With A-101X on page 2, the A-101 on page 3 is no longer a duplicate. Escape has to
            // bring that flag back as well.
            EXPECT_FALSE(model.records()[2].flags.count(SheetFlag::duplicate));
        }

        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(table()->indexWidget(index), nullptr) << c.name << ": the field closed";
        EXPECT_EQ(model.records(), before) << c.name << ": number, title, marks and flags";
        EXPECT_EQ(model.fileNames(), namesBefore) << c.name;
        // An edit that was taken back must not leave the set marked as having unexported changes.
        EXPECT_FALSE(model.edits().unexported) << c.name;
        // A closed field is deleted through a posted event. Delivering it here keeps the old field
        // from lingering into the next steps.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A stray Space opens no field and leaves the sheet alone.
        QTest::keyClick(table(), Qt::Key_Space);
        EXPECT_EQ(table()->indexWidget(index), nullptr) << c.name;
        EXPECT_EQ(model.records(), before) << c.name;
    }
}

TEST_F(ReviewTableTest, SelectionFollowsTheModelBothWays)
{
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
        table()->visualRect(cell(2, ReviewTableModel::pageColumn)).center());
    // The selection holds page indexes counted from 0, so a click on page 3 gives 2.
    EXPECT_EQ(model.selection(), std::set<int>({ 2 }));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
        table()->visualRect(cell(4, ReviewTableModel::pageColumn)).center());
    EXPECT_EQ(model.selection(), std::set<int>({ 2, 4 }));

    model.nextToReview();  // from page 3 (index 2) to page 4 (index 3)
    EXPECT_EQ(model.selection(), std::set<int>({ 3 }));
    // The other direction: the model moved the selection, and the table has to follow with one
    // selected row, dropping the two picked before.
    const QModelIndexList selected = table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 3);

    // A filter that hides the selected row leaves the model's selection alone.
    model.setFilter(AppModel::Filter::excluded);
    EXPECT_EQ(model.selection(), std::set<int>({ 3 }));
    model.setFilter(AppModel::Filter::all);
    // The row was gone under the other filter, so the table has to select it anew from the model
    // when it returns.
    ASSERT_EQ(table()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table()->selectionModel()->selectedRows()[0].row(), 3);
}

TEST_F(ReviewTableTest, TabLeavesTheTableForTheInspectorInItsOrderAndComesBack)
{
    // The records are copied, changed and set again. Two alternatives on page 2 give the inspector
    // two more buttons for Tab to pass.
    std::vector<SheetRecord> records = model.records();
    records[1].alternatives = { QStringLiteral("A-102"), QStringLiteral("A-103") };
    model.setRecords(records);
    model.setSelection({ 1 });
    // The application reports no focus widget of this window until the window is active, and the
    // loops below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    table()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(table()->hasFocus());
    auto focused = [] { return QApplication::focusWidget(); };

    // The arrow keys move between cells.
    const QModelIndex start = table()->currentIndex();
    QTest::keyClick(table(), Qt::Key_Down);
    EXPECT_EQ(table()->currentIndex().row(), start.row() + 1);
    EXPECT_EQ(model.selection(), std::set<int>({ 2 }));
    QTest::keyClick(table(), Qt::Key_Up);
    EXPECT_EQ(model.selection(), std::set<int>({ 1 }));
    const QModelIndex current = table()->currentIndex();

    // Tab goes on through the window's controls, into the inspector, in the order shown there.
    SheetDetail* detail = view->inspector()->sheetDetail();
    const QList<QPushButton*> alternatives
        = detail->alternativesRow()->findChildren<QPushButton*>();
    ASSERT_EQ(alternatives.size(), 2);
    ASSERT_NE(detail->markCheckedButton(), nullptr);
    // The expected order is the order on screen. Other controls of the window may come in between,
    // since the loop notes just those listed here.
    const QList<QWidget*> shown = { detail->numberField(), detail->titleField(), alternatives[0],
        alternatives[1], detail->includeSwitch(), detail->markCheckedButton() };
    QList<QWidget*> reached;
    // The limit of 40 steps ends the loop if Tab goes in a circle that misses the last button.
    for (int i = 0; i < 40 && focused() != detail->markCheckedButton(); ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_NE(focused(), table()) << "went round without reaching the inspector";
        if (shown.contains(focused()))
            reached << focused();
    }
    EXPECT_EQ(reached, shown);
    // Tab moves the focus and must not move the current cell, or the inspector would change to
    // another sheet on the way.
    EXPECT_EQ(table()->currentIndex(), current) << "Tab moved no cell";

    // Shift+Tab comes back through the same controls to the table.
    reached.clear();
    // Notes the control before pressing the key, so the button where the way back starts is
    // counted too. Prepending turns the backward walk into forward order, and one list serves for
    // both directions.
    for (int i = 0; i < 40 && focused() != table(); ++i) {
        if (shown.contains(focused()))
            reached.prepend(focused());
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    }
    EXPECT_TRUE(table()->hasFocus());
    EXPECT_EQ(reached, shown);
    EXPECT_EQ(table()->currentIndex(), current);
    // Tab from the table again leaves it at once: it is not a cell that Tab moves to.
    QTest::keyClick(table(), Qt::Key_Tab);
    EXPECT_FALSE(table()->hasFocus());
}

// A page whose picture was drawn but whose text could not be read says why on its thumbnail,
// to the pointer and to a screen reader; a page read says nothing there.
TEST_F(ReviewTableTest, TheThumbnailOfAPageThatCouldNotBeReadSaysWhy)
{
    std::vector<SheetRecord> records = model.records();
    records[2].unread = PageUnread::tooManyAnnotations;
    model.setRecords(records);
    const QString why = QStringLiteral("This page could not be read: the page has more comments "
                                       "and other annotations than can be told from its text.");
    // The tooltip serves the pointer and the description serves a screen reader, and the two have
    // to say the same.
    for (const int role : { int(Qt::ToolTipRole), int(Qt::AccessibleDescriptionRole) }) {
        EXPECT_EQ(cell(2, ReviewTableModel::sheetColumn).data(role).toString(), why) << role;
        EXPECT_TRUE(cell(1, ReviewTableModel::sheetColumn).data(role).toString().isEmpty()) << role;
    }
}

TEST_F(ReviewTableTest, FileNamesWandAndAccessibleTexts)
{
    EXPECT_EQ(cell(0, ReviewTableModel::fileNameColumn).data().toString(),
        QStringLiteral("G-001 - COVER SHEET.pdf"));
    // A copy of the current options with one setting changed, so the rest of the naming stays as
    // it was.
    NamingOptions folders = model.naming();
    folders.grouping = NamingOptions::Grouping::disciplineFolders;
    model.setNaming(folders);
    const QString path = model.fileNames().value(0);
    ASSERT_TRUE(path.contains(QLatin1Char('/')));
    // With folders the name is a path. The cell shows the part after the last slash, and the
    // tooltip keeps the whole path.
    EXPECT_EQ(cell(0, ReviewTableModel::fileNameColumn).data().toString(),
        path.section(QLatin1Char('/'), -1));
    EXPECT_EQ(cell(0, ReviewTableModel::fileNameColumn).data(Qt::ToolTipRole).toString(), path);
    model.setInclude(0, false);
    EXPECT_EQ(cell(0, ReviewTableModel::fileNameColumn).data().toString(), QStringLiteral("—"));
    EXPECT_TRUE(cell(0, ReviewTableModel::fileNameColumn).data(Qt::ToolTipRole).toString().isEmpty());

    EXPECT_EQ(cell(1, ReviewTableModel::exportColumn).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Export page 2"));
    EXPECT_EQ(cell(1, ReviewTableModel::numberColumn).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("A-101"));
    EXPECT_EQ(cell(1, ReviewTableModel::numberColumn).data(Qt::AccessibleDescriptionRole).toString(),
        QStringLiteral("Sheet number for page 2"));
    // Page 1 was left out a few steps above, which is where "Left out" comes from.
    EXPECT_EQ(cell(0, ReviewTableModel::checkColumn).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Left out, 95 percent confidence"));

    // The wand shows beside a recognized title until the title is edited.
    std::vector<SheetRecord> records = model.records();
    // The recognized text differs from the title, which is what gives the wand something to offer.
    records[2].ocrRead = QStringLiteral("SEC0ND FL00R PLAN");
    model.setRecords(records);
    const ReviewTableModel* table = rows();
    EXPECT_TRUE(OCRCleanupButton::shows(table->record(2)));
    model.useRecognizedTitle(2);
    EXPECT_EQ(cell(2, ReviewTableModel::titleColumn).data().toString(),
        QStringLiteral("SEC0ND FL00R PLAN"));
    // Once the recognized text is the title, there is nothing left to offer and the wand goes.
    EXPECT_FALSE(OCRCleanupButton::shows(table->record(2)));
}

// A sorting proxy between the view and its rows: the fields, Escape, the selection and the wand
// all act on the sheet the row shows, and a field stays open while its own edit re-sorts the rows.
TEST(ReviewTableProxyTest, EditsThroughASortingProxyReachTheSheetTheRowShows)
{
    AppModel model(false);
    std::vector<SheetRecord> records = test::fiveSheets();
    records[2].ocrRead = QStringLiteral("SEC0ND FL00R PLAN");
    test::review(model, records);
    ReviewTable table(&model);
    QSortFilterProxyModel proxy;
    // The table's own model stays the source and the view shows the proxy. A row in the view is
    // therefore no page index, and code that takes it for one would change the wrong sheet.
    proxy.setSourceModel(table.tableModel());
    proxy.sort(ReviewTableModel::numberColumn, Qt::DescendingOrder);
    table.setModel(&proxy);
    table.resize(1000, 400);
    table.show();
    table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    table.setFocus();

    // Finds the row by the page its cells report, because a row number is good just until the next
    // sort. Returns -1 if the page isn't shown.
    auto rowOf = [&](int page) {
        for (int row = 0; row < proxy.rowCount(); ++row) {
            if (proxy.index(row, 0).data(ReviewTableModel::PageRole).toInt() == page)
                return row;
        }
        return -1;
    };
    // S-201, G-001, A-101, A-101, then the page without a number.
    ASSERT_EQ(rowOf(3), 4);
    // The whole record has to come through the proxy unchanged. Its own page index is used to find
    // the model's copy.
    for (int row = 0; row < proxy.rowCount(); ++row) {
        const SheetRecord shown = proxy.index(row, ReviewTableModel::checkColumn)
                                      .data(ReviewTableModel::RecordRole).value<SheetRecord>();
        EXPECT_EQ(shown, model.records()[static_cast<std::size_t>(shown.page)]) << "row " << row;
    }

    // F2 on the last row, then typing: the number sorts the row to the top at the first
    // keystroke, and the field goes with it, open and focused.
    const QPersistentModelIndex number = proxy.index(rowOf(3), ReviewTableModel::numberColumn);
    table.setCurrentIndex(number);
    EXPECT_EQ(model.selection(), std::set<int>({ 3 }));
    QTest::keyClick(&table, Qt::Key_F2);
    auto* numberField = qobject_cast<QLineEdit*>(table.indexWidget(number));
    ASSERT_NE(numberField, nullptr);
    QTest::keyClicks(numberField, QStringLiteral("z-9"));
    EXPECT_EQ(model.records()[3].number, QStringLiteral("Z-9"));
    // Z sorts after S and the order is descending, so the page goes from row 4 to row 0.
    EXPECT_EQ(number.row(), 0) << "the row moved to the top";
    EXPECT_EQ(table.indexWidget(number), numberField) << "the field stayed open";
    EXPECT_EQ(numberField->text(), QStringLiteral("Z-9"));
    EXPECT_TRUE(numberField->hasFocus());
    QTest::keyClick(numberField, Qt::Key_Return);
    // Waits, because the field may close in the event loop and not within the key press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table.indexWidget(number) == nullptr; }, 5000));
    EXPECT_EQ(model.records()[3].number, QStringLiteral("Z-9"));

    // A key opens the title of page 2 with its text; Escape takes back that edit alone.
    const std::vector<SheetRecord> before = model.records();
    // A plain index is enough here: the rows are sorted by number, and a title edit doesn't move
    // them.
    const QModelIndex title = proxy.index(rowOf(1), ReviewTableModel::titleColumn);
    table.setCurrentIndex(title);
    QTest::keyClick(&table, Qt::Key_X);
    auto* titleField = qobject_cast<QLineEdit*>(table.indexWidget(title));
    ASSERT_NE(titleField, nullptr);
    QTest::keyClicks(titleField, QStringLiteral("YZ"));
    EXPECT_EQ(model.records()[1].title, QStringLiteral("FIRST FLOOR PLANxYZ"));
    // Page 3 had the same number as page 2, which makes it the neighbour an edit would hit if rows
    // were mixed up.
    EXPECT_EQ(model.records()[2].title, QStringLiteral("SECOND FLOOR PLAN"));
    EXPECT_EQ(table.indexWidget(title), titleField);
    QTest::keyClick(titleField, Qt::Key_Escape);
    EXPECT_EQ(model.records(), before);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Alt+Down opens the wand of the recognized title the current row shows, and its button
    // sets that sheet's title.
    table.setFocus();
    // The current cell is in the page column, so the shortcut has to work from the row and not
    // just from the title cell.
    table.setCurrentIndex(proxy.index(rowOf(2), ReviewTableModel::pageColumn));
    QTest::keyClick(&table, Qt::Key_Down, Qt::AltModifier);
    auto* popover = qobject_cast<OCRCleanupPopover*>(QApplication::activePopupWidget());
    ASSERT_NE(popover, nullptr);
    ASSERT_NE(popover->useButton(), nullptr);
    // Space presses the button from the keyboard, so the whole path works without the pointer.
    QTest::keyClick(popover->useButton(), Qt::Key_Space);
    EXPECT_EQ(model.records()[2].title, QStringLiteral("SEC0ND FL00R PLAN"));
    EXPECT_EQ(model.records()[1].title, QStringLiteral("FIRST FLOOR PLAN"));
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
}

// Returns the path it was given, so the call can stand where the path is needed.
QString writeBlankSet(const QString& path, int pages)
{
    qwtest::writeFile(path.toStdString(), qwtest::blankPagesPdf(pages, 360, 240));
    return path;
}

TEST(ReviewTableLargeTest, ThumbnailsAreAskedOnlyForVisibleRows)
{
    QTemporaryDir dir;
    const QString pdf = writeBlankSet(dir.filePath(QStringLiteral("large.pdf")), 2000);
    AppModel model(false);
    std::vector<SheetRecord> records;
    for (int page = 0; page < 2000; ++page)
        records.push_back(test::sheet(page, QStringLiteral("A-%1").arg(page + 1),
            QStringLiteral("PLAN %1").arg(page + 1)));
    test::review(model, records);
    // The records were set by hand, so the image store has to be given the PDF separately.
    model.images().open(QUrl::fromLocalFile(pdf));

    ReviewTable table(&model);
    table.resize(900, 600);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    // A picture counts as asked for when it is there or still pending. Looking at finished
    // pictures alone would miss requests under way.
    auto asked = [&](int page) {
        const QString key = PageImages::key(page, std::nullopt, PageImages::kThumbnailPixels);
        return model.images().contains(key) || model.images().isPending(key);
    };
    // rowAt gives -1 for a point below the last row. The whole viewport is then filled to the end,
    // so the model's last row is taken.
    auto visibleRows = [&] {
        const int first = table.rowAt(0);
        int last = table.rowAt(table.viewport()->height() - 1);
        if (last < 0)
            last = table.model()->rowCount() - 1;
        return std::make_pair(first, last);
    };
    auto [first, last] = visibleRows();
    ASSERT_EQ(first, 0);
    // Waits for the lowest visible row, so the table has painted and asked for its pictures before
    // the pages are counted.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model.images().contains(PageImages::key(last, std::nullopt, PageImages::kThumbnailPixels));
    }, 30000));
    // Tests both ways at once: the pages up to the last visible one are asked for, and the other
    // pages are not.
    for (int page = 0; page < 2000; ++page)
        ASSERT_EQ(asked(page), page <= last) << "page " << page;

    // Scrolling far down asks for the rows that come into view, and for nothing between.
    table.verticalScrollBar()->setValue(1500 * ReviewTable::kRowHeight);
    std::tie(first, last) = visibleRows();
    // A loose bound, since the row that ends up on top need not be exactly 1500.
    ASSERT_GE(first, 1490);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model.images().contains(PageImages::key(last, std::nullopt, PageImages::kThumbnailPixels));
    }, 30000));
    int askedBetween = 0;
    // Starts at 100 to pass over the rows shown before the scrolling, and leaves out the row just
    // above the first visible one.
    for (int page = 100; page < first - 1; ++page)
        askedBetween += asked(page) ? 1 : 0;
    EXPECT_EQ(askedBetween, 0);
    for (int page = first; page <= last; ++page)
        EXPECT_TRUE(asked(page)) << "page " << page;
    // Room for two screens of rows and a few more: with 10 rows visible, the count must stay below
    // 30.
    EXPECT_LT(model.images().count(), 2 * (last - first + 1) + 10);
}

}  // namespace
}  // namespace qw
