/*
 * Runs the title-block box step as a user would, with mouse and key events sent to the real
 * widgets, and checks what reaches the model and what the labels say. A fixture test first opens a
 * PDF, which waits for the model's region phase and then builds the editor. The editor pointer is
 * null until then, so drags and sidebar lookups come after the opening. The view and the test
 * share one model, so a test can change the page there and look for the effect in the widgets. The
 * tests at the end call static layout and text functions directly and need no model.
 */
#include "app/screens/RegionEditorView.h"

#include "app/model/AppModel.h"
#include "app/screens/RegionCanvas.h"
#include "app/screens/RegionSidebar.h"
#include "ScreensTestSupport.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qw {
namespace {

// The box step of a real set, in a window of the application's default size.
class RegionEditorTest : public ::testing::Test {
protected:
    void openSet(const QString& name) { openFile(test::planSet(name)); }
    // The fatal assertions need a function that returns void, and they leave this function alone,
    // not the test that called it. The message prints the phase reached and the model's error
    // text, so a set that fails to open can be told from one that is slow.
    void openFile(const QString& path)
    {
        model.open(QUrl::fromLocalFile(path));
        ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::region))
            << "phase " << static_cast<int>(model.phase()) << ": "
            << qPrintable(model.errorMessage().value_or(QString()));
        // The view is built once the model is in the region phase, so the tests start from a box
        // step that already has its pages.
        editor = std::make_unique<RegionEditorView>(&model);
        editor->resize(1400, 840);
        editor->show();
        // Page geometry and visibility are read right after this, and both need a window that is
        // really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }

    // Drags on the canvas between two points given as fractions of the displayed page.
    void drag(QPointF from, QPointF to)
    {
        RegionCanvas* canvas = editor->canvas();
        const QRectF page = canvas->pageRect();
        // Turns page fractions into canvas pixels. With a page at x 200 that is 1000 pixels wide,
        // 0.10 becomes 300. toPoint rounds to a whole pixel, which is why drawn boxes are compared
        // with a tolerance.
        auto at = [&](QPointF f) {
            return QPointF(page.x() + f.x() * page.width(), page.y() + f.y() * page.height())
                .toPoint();
        };
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at(from));
        const QPoint start = at(from);
        const QPoint end = at(to);
        // Moves in quarters of the way, so the canvas sees a drag in progress and not just a press
        // and a release. The fourth step is the whole distance, so the last move is already at the
        // release point.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(canvas, start + (end - start) * step / 4);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, end);
    }

    // Declared before the editor, so it is destroyed after it: the view holds a pointer to this
    // model.
    AppModel model { false };
    std::unique_ptr<RegionEditorView> editor;
};

// Compares the sides one by one, so a failure names the side that is off. The tolerance is a
// fraction of the page, not a number of pixels.
void expectNear(const NormRect& actual, const NormRect& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

TEST_F(RegionEditorTest, DragSetsTheBoxOnAnUprightPage)
{
    openSet(QStringLiteral("qed-6.pdf"));
    // From 0.10 to 0.60 across and from 0.20 to 0.90 down gives a box 0.50 wide and 0.70 high.
    drag({ 0.10, 0.20 }, { 0.60, 0.90 });
    ASSERT_TRUE(model.region().has_value());
    // One screen pixel is under a thousandth of the page here.
    expectNear(model.region()->rect, NormRect(0.10, 0.20, 0.50, 0.70), 0.003);
    EXPECT_EQ(model.regionOrigin(), AppModel::RegionOrigin::drawn);
    // The box is kept as fractions together with the size of the page it was drawn on, and that
    // size must be the one the page is displayed with.
    const QSizeF shown = model.pageSizes().at(static_cast<std::size_t>(model.regionPage()));
    EXPECT_EQ(model.region()->referenceSize(), shown);
    // The rectangle of the running drag is gone after the release; what remains is the model's
    // box.
    EXPECT_EQ(editor->canvas()->dragRect(), std::nullopt);
}

TEST_F(RegionEditorTest, DragSetsTheBoxOnAPageTurnedAQuarter)
{
    openSet(QStringLiteral("kegonsa-15-rot.pdf"));
    const QSizeF shown = model.pageSizes().at(static_cast<std::size_t>(model.regionPage()));
    // The sizes are those after the page's rotation. If this sheet did not show landscape, the
    // test would no longer cover a turned page.
    ASSERT_GT(shown.width(), shown.height()) << "the turned sheet shows landscape";
    // A drag that runs off the page ends on its edge; the direction of the drag doesn't matter.
    drag({ 0.95, 0.97 }, { 0.75, 1.20 });
    // The lower end, 1.20, is held at 1.0, so the height is 1.0 - 0.97 = 0.03. The drag ran from
    // right to left, yet x is the left edge, 0.75, and the width is the positive 0.20.
    ASSERT_TRUE(model.region().has_value());
    expectNear(model.region()->rect, NormRect(0.75, 0.97, 0.20, 0.03), 0.003);
    EXPECT_EQ(model.region()->referenceSize(), shown);
}

TEST_F(RegionEditorTest, SmallDragChangesNothing)
{
    openSet(QStringLiteral("qed-6.pdf"));
    // Taken after opening, because the set may already have a box by then. A drag that is too
    // small must leave both that box and its origin as they were.
    const auto before = model.region();
    const auto origin = model.regionOrigin();
    // Needed to turn a distance on screen into a fraction: on a page 1000 pixels wide, 8 pixels
    // are 0.008. The drag covers 0.70 of the height, so its width alone makes it too small.
    const QRectF page = editor->canvas()->pageRect();
    // 8 points of the displayed page wide, however tall.
    const double eight = 8.0 / page.width();
    drag({ 0.30, 0.10 }, { 0.30 + eight, 0.80 });
    EXPECT_EQ(model.region(), before);
    EXPECT_EQ(model.regionOrigin(), origin);
}

TEST_F(RegionEditorTest, PageSteppingStaysWithinTheSet)
{
    openSet(QStringLiteral("qed-6.pdf"));
    // Starts from a known page, since the set may open on another one. Pages count from 0 in the
    // model and from 1 in the labels.
    model.setRegionPage(0);
    EXPECT_FALSE(editor->previousButton()->isEnabled());
    EXPECT_EQ(editor->pageLabel()->text(), QStringLiteral("Page 1 of 6"));
    // Five clicks go from page 0 to page 5, the last of six. The other three land on a disabled
    // button and must not move past the end.
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(editor->nextButton(), Qt::LeftButton);
    EXPECT_EQ(model.regionPage(), 5);
    EXPECT_FALSE(editor->nextButton()->isEnabled());
    EXPECT_TRUE(editor->previousButton()->isEnabled());
    EXPECT_EQ(editor->pageLabel()->text(), QStringLiteral("Page 6 of 6"));
    QTest::mouseClick(editor->previousButton(), Qt::LeftButton);
    EXPECT_EQ(model.regionPage(), 4);
    EXPECT_EQ(editor->canvas()->accessibleName(),
        QStringLiteral("Page 5. Drag to draw the title-block box."));
}

TEST_F(RegionEditorTest, BoxFromAnotherSetAndQuickBoxesApply)
{
    // The remembered box goes into the model before the set is opened, so it is there when the
    // sidebar is built.
    RegionMemory memory;
    const TitleBlockRegion other(NormRect(0.05, 0.80, 0.30, 0.15), 2592, 1728);
    memory.remember(other, QStringLiteral("Harbor & Pier.pdf"), QDateTime::currentDateTimeUtc());
    model.setMemory(memory);
    openSet(QStringLiteral("qed-6.pdf"));

    RegionSidebar* sidebar = editor->sidebar();
    EXPECT_FALSE(sidebar->backButton()->isVisible()) << "a first reading has no sheets to go back to";
    ASSERT_TRUE(sidebar->otherSetsButton()->isVisible());
    const QList<QAction*> items = sidebar->otherSetsButton()->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    // The file extension is dropped. The ampersand is doubled because Qt takes a single one in a
    // menu text as the mark of a shortcut letter.
    EXPECT_EQ(items[0]->text(), QStringLiteral("Harbor && Pier"));
    items[0]->trigger();
    ASSERT_TRUE(model.region().has_value());
    // The fractions are taken over unchanged, whatever the size of the page they came from, and
    // the box then counts as drawn, just like one dragged by hand.
    EXPECT_EQ(model.region()->rect, other.rect);
    EXPECT_EQ(model.regionOrigin(), AppModel::RegionOrigin::drawn);

    QTest::mouseClick(sidebar->quickBoxButtons().at(1), Qt::LeftButton);  // Right Strip
    // The right edge is 0.86 + 0.13 = 0.99 and the bottom edge 0.01 + 0.98 = 0.99, which gives the
    // 99% in both halves of the description below.
    EXPECT_EQ(model.regionRect(), std::optional<NormRect>(NormRect(0.86, 0.01, 0.13, 0.98)));
    EXPECT_EQ(editor->canvas()->boxDescription(),
        QStringLiteral("Box from 86% to 99% across and 1% to 99% down"));
}

TEST_F(RegionEditorTest, FindItAgainIsBusyWhileItRunsAndSaysWhenNothingWasFound)
{
    // A page of lines only: there is no title block to find.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drawing.pdf"));
    {
        // The painter and the writer live in this inner block, so both are destroyed, and the PDF
        // is finished, before the file is opened.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawLine(QPointF(100, 100), QPointF(2000, 3000));
    }
    openFile(path);
    RegionSidebar* sidebar = editor->sidebar();
    QPushButton* find = sidebar->findAgainButton();
    auto* origin = editor->findChild<QLabel*>(QStringLiteral("originMessage"));
    ASSERT_NE(origin, nullptr);

    QTest::mouseClick(find, Qt::LeftButton);
    // The click is handled before mouseClick returns, so the busy state is visible here without
    // running the event loop.
    EXPECT_FALSE(find->isEnabled());
    EXPECT_EQ(find->text(), QStringLiteral("Finding…"));
    QTest::mouseClick(find, Qt::LeftButton);  // pressed again while busy: nothing more starts
    // The wait runs the event loop, which lets the search finish. The button being enabled again
    // is the sign that it has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find->isEnabled(); }, 180000));
    EXPECT_EQ(find->text(), QStringLiteral("Find It Again"));
    EXPECT_EQ(origin->text(),
        QStringLiteral("No title block was found. Draw a box around it on the page."));

    // Drawing a box replaces the message with the box's own state.
    QTest::mouseClick(sidebar->quickBoxButtons().at(0), Qt::LeftButton);
    EXPECT_NE(origin->text(), QStringLiteral("No title block was found. Draw a box around it on the page."));
    // The expected text comes from the view's own function for the current origin, so this holds
    // whatever the wording is.
    EXPECT_EQ(origin->text(), RegionEditorView::originMessage(static_cast<int>(model.regionOrigin())));
}

// Sample pages that could not be read are no sign that there is no title block: the message says
// they couldn't be read and why, in place of "no title block was found".
TEST_F(RegionEditorTest, FindItAgainSaysWhenTheSamplePagesCouldNotBeRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.pdf"));
    qwtest::writeFile(path.toStdString(), qwtest::hostile::sharedAnnotationsSetPdf(8, 0, 10'001));
    openFile(path);
    QPushButton* find = editor->sidebar()->findAgainButton();
    auto* origin = editor->findChild<QLabel*>(QStringLiteral("originMessage"));
    ASSERT_NE(origin, nullptr);
    QTest::mouseClick(find, Qt::LeftButton);
    // The button is enabled again after a search that failed, too, so the same wait serves here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find->isEnabled(); }, 120000));
    EXPECT_EQ(origin->text(),
        QStringLiteral("None of the pages searched for the title block could be read (page 1: "
                       "the PDF reader couldn’t make this page). Drag a box around the sheet "
                       "number and title on this page."));
}

TEST_F(RegionEditorTest, PreviewOfTheShownPageAndReadStartsReading)
{
    openSet(QStringLiteral("qed-6.pdf"));
    RegionSidebar* sidebar = editor->sidebar();
    // The reading arrives later, and it may belong to another page. It counts when its page is the
    // one shown.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model.regionPreview() && model.regionPreview()->page == model.regionPage();
        },
        30000));
    EXPECT_TRUE(sidebar->previewNumber()->isVisible());
    EXPECT_FALSE(sidebar->previewWaiting()->isVisible());
    // A reading without a number shows a dash, so an empty result looks different from one still
    // being waited for.
    EXPECT_EQ(sidebar->previewNumber()->text(),
        model.regionPreview()->number.isEmpty() ? QStringLiteral("—")
                                                : model.regionPreview()->number);

    // Delivers the pending layout requests first, as the position would otherwise still be the one
    // from before the change. The position is taken relative to the sidebar's inner widget.
    auto quickBoxesTop = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return sidebar->quickBoxButtons().at(0)->mapTo(sidebar->widget(), QPoint()).y();
    };
    const int top = quickBoxesTop();

    // Another page: the old reading is not shown for it, and the tools below stay put.
    model.setRegionPage(model.regionPage() == 0 ? 1 : 0);
    // No event loop runs between the page change and these checks, so a new reading can't arrive
    // in between and hide the waiting state.
    EXPECT_FALSE(sidebar->previewNumber()->isVisible());
    EXPECT_TRUE(sidebar->previewWaiting()->isVisible());
    EXPECT_EQ(quickBoxesTop(), top);

    EXPECT_EQ(sidebar->readButton()->text(), QStringLiteral("Read 6 Pages"));
    QTest::mouseClick(sidebar->readButton(), Qt::LeftButton);
    EXPECT_EQ(model.phase(), AppModel::Phase::reading);
    // Stops the reading that the click started, so it doesn't go on while the fixture is taken
    // down.
    model.cancel();
}

// Return (or Enter) reads the set from whichever control of the step has the focus, and also
// when the keys reach a window the desktop never made active (no window manager hands it the
// focus, yet the keys come to the window under the pointer). A modified Return reads nothing.
TEST_F(RegionEditorTest, ReturnReadsFromEveryControlWhetherOrNotTheWindowIsActive)
{
    openSet(QStringLiteral("qed-6.pdf"));
    RegionSidebar* sidebar = editor->sidebar();
    // A second window that can take the activation away from the editor in the second round.
    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const struct {
        const char* name;
        QWidget* focus;
    } controls[] = {
        { "the page", editor->canvas() },
        { "a quick box", sidebar->quickBoxButtons().at(0) },
        { "the recognition switch", sidebar->recognitionSwitch() },
        { "the next page button", editor->nextButton() },
        { "the read button", sidebar->readButton() },
    };
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool reads;
    } keys[] = {
        { "Return", Qt::Key_Return, Qt::NoModifier, true },
        { "keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true },
        { "Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false },
    };
    // Five controls and three keys, less the skipped pair, make 14 key presses for an active
    // window and 14 for an inactive one.
    for (const bool active : { true, false }) {
        QWidget* activeWindow = active ? static_cast<QWidget*>(editor.get()) : &other;
        activeWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(activeWindow));
        for (const auto& control : controls) {
            for (const auto& key : keys) {
                if (!key.reads && control.focus == sidebar->readButton())
                    continue;  // the button takes any Return itself
                SCOPED_TRACE(std::string(key.name) + " on " + control.name
                    + (active ? ", window active" : ", window not active"));
                ASSERT_EQ(model.phase(), AppModel::Phase::region);
                control.focus->setFocus(Qt::OtherFocusReason);
                // Asks the editor for its own focus widget, which it keeps while another window is
                // active. The application's focus widget would not do in the second round.
                ASSERT_EQ(editor->focusWidget(), control.focus);
                QSignalSpy clicked(sidebar->readButton(), &QPushButton::clicked);
                // The key goes to the window and not to the control, so Qt's own delivery picks
                // the receiver, as with a real key press.
                QTest::keyClick(editor->windowHandle(), key.key, key.modifiers);
                // Exactly one click: on the read button itself, a key handled both by the button
                // and by the step would count twice.
                EXPECT_EQ(clicked.count(), key.reads ? 1 : 0);
                EXPECT_EQ(model.phase(),
                    key.reads ? AppModel::Phase::reading : AppModel::Phase::region);
                // Brings the model back to the region phase for the next key, which the assertion
                // at the start of the round relies on.
                model.cancel();
            }
        }
    }
}

// Esc goes back to the sheets from the box step of a set already read, also when the keys reach
// a window the desktop never made active.
TEST_F(RegionEditorTest, EscapeGoesBackToTheSheetsWhetherOrNotTheWindowIsActive)
{
    model.setUseOCR(false);
    model.open(QUrl::fromLocalFile(test::planSet(QStringLiteral("qed-6.pdf"))),
        TitleBlockRegion(NormRect(0.6, 0.8, 0.4, 0.2), 200, 200), true);
    ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::review, 180000));
    // Built by hand, because openFile waits for the region phase, while this set, opened with a
    // box given, goes on to review.
    editor = std::make_unique<RegionEditorView>(&model);
    editor->resize(1400, 840);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    QWidget other;
    other.show();
    for (const bool active : { true, false }) {
        SCOPED_TRACE(active ? "window active" : "window not active");
        // Goes from review back to the box step. The second round can start here because Escape in
        // the first one returned the model to review.
        model.adjustRegion();
        ASSERT_EQ(model.phase(), AppModel::Phase::region);
        ASSERT_TRUE(editor->sidebar()->backButton()->isVisible());
        QWidget* activeWindow = active ? static_cast<QWidget*>(editor.get()) : &other;
        activeWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(activeWindow));
        editor->canvas()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(editor->windowHandle(), Qt::Key_Escape);
        // A button's shortcut shows its press before it clicks.
        EXPECT_TRUE(test::waitForPhase(model, AppModel::Phase::review, 2000));
    }
}

TEST(RegionSidebarTest, LongTitlesAreCutToTheirLines)
{
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // Measured with the font in use, so the lines break at the same words whatever font the
    // platform has.
    const int width = metrics.horizontalAdvance(QStringLiteral("EXISTING MAIN FLOOR")) + 2;
    const QString shortTitle = QStringLiteral("ROOF PLAN");
    const QString threeLines = QStringLiteral("EXISTING MAIN FLOOR PLAN AND DETAILS AT LARGE");
    const QString long_ = QStringLiteral("EXISTING MAIN FLOOR PLAN, MEZZANINE FLOOR PLAN, ROOF PLAN "
                                         "AND ENLARGED DETAILS OF STAIRS");
    EXPECT_EQ(RegionSidebar::fitToLines(shortTitle, font, width, 3), shortTitle);
    // A title that fits comes back as it was, with no line breaks put in; the breaks appear in a
    // title that had to be cut.
    EXPECT_EQ(RegionSidebar::fitToLines(threeLines, font, width, 3), threeLines);
    const QString cut = RegionSidebar::fitToLines(long_, font, width, 3);
    const QStringList lines = cut.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << qPrintable(cut);
    EXPECT_TRUE(long_.startsWith(lines[0]));
    EXPECT_TRUE(lines[2].endsWith(QChar(0x2026))) << qPrintable(cut);
    // The last line is measured with its ellipsis, so the mark has to fit in the width as well.
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), width) << qPrintable(line);
}

TEST(RegionCanvasTest, BoxDescriptions)
{
    EXPECT_EQ(RegionCanvas::describeBox(std::nullopt), QStringLiteral("No box yet"));
    EXPECT_EQ(RegionCanvas::describeBox(NormRect(0.72, 0.70, 0.27, 0.29)),
        QStringLiteral("Box from 72% to 99% across and 70% to 99% down"));
    // Halves round up: 12.5 becomes 13, 62.5 becomes 63, 0.5 becomes 1 and 99.5 becomes 100.
    EXPECT_EQ(RegionCanvas::describeBox(NormRect(0.125, 0.005, 0.5, 0.99)),
        QStringLiteral("Box from 13% to 63% across and 1% to 100% down"));
}

TEST(RegionCanvasTest, PageIsFittedAndCentred)
{
    // The width limits here: 1000 / 3024 scales the height of 2160 to 714.29, and half of the
    // 285.71 left over is the top margin of 142.86.
    EXPECT_EQ(RegionCanvas::fitPage({ 3024, 2160 }, QRectF(0, 0, 1000, 1000)),
        QRectF(0, 142.857142857143, 1000, 714.285714285714));
    // The height limits here: a scale of 0.5 gives 50 by 200, and the left edge is 10 + (200 - 50)
    // / 2 = 85.
    EXPECT_EQ(RegionCanvas::fitPage({ 100, 400 }, QRectF(10, 10, 200, 200)),
        QRectF(85, 10, 50, 200));
    // A page a point or less across doesn't limit that side.
    EXPECT_EQ(RegionCanvas::fitPage({ 1, 100 }, QRectF(0, 0, 300, 200)), QRectF(149, 0, 2, 200));
}

}  // namespace
}  // namespace qw
