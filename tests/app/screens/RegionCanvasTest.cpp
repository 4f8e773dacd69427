/*
 * Checks how the box on the page is moved, resized and drawn by keyboard and mouse, and how it is
 * described to assistive technology. The fixture opens a plan set, waits for the box step and
 * focuses the editor's canvas; tests then put a known box into the model, send input to the canvas
 * and read the result back from the model. Boxes are fractions of the page, from 0 to 1, while
 * mouse input is in widget pixels, so the fixture converts between the two. The last test needs no
 * window, as it calls the static handle geometry directly.
 */
#include "app/screens/RegionCanvas.h"

#include "app/model/AppModel.h"
#include "app/screens/RegionEditorView.h"
#include "platform/desktop/Announcements.h"
#include "ScreensTestSupport.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace qw {
namespace {

// The box step of a real set with the canvas focused, as a keyboard user reaches it.
class RegionCanvasKeysTest : public ::testing::Test {
protected:
    // Opening runs on after the call returns, so the editor is built only once the model has
    // reached the region phase. The window is activated before the focus is awaited, because a
    // widget has focus only in an active window. Announcements recorded on the way are dropped,
    // and a failed assertion here keeps the test body from running.
    void SetUp() override
    {
        model.open(QUrl::fromLocalFile(test::planSet(QStringLiteral("qed-6.pdf"))));
        ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::region));
        editor = std::make_unique<RegionEditorView>(&model);
        editor->resize(1400, 840);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        canvas = editor->canvas();
        editor->activateWindow();
        canvas->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->hasFocus(); }, 5000));
        Announcements::clearRecorded();
    }

    // Turns a page fraction into a canvas pixel. Fractions outside 0 to 1 are allowed and give
    // points off the page. Rounding to whole pixels is why the drag tests compare with a
    // tolerance.
    QPoint at(QPointF fraction) const
    {
        const QRectF page = canvas->pageRect();
        return QPointF(page.x() + fraction.x() * page.width(),
            page.y() + fraction.y() * page.height())
            .toPoint();
    }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        // Moves in four steps so the canvas sees a drag in progress and not one jump. Multiplying
        // before dividing makes the last step land exactly on the end point.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(canvas, from + (to - from) * step / 4);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    }

    // Members are destroyed in reverse order, so the editor goes before the model it points to.
    // The canvas is borrowed from the editor and not deleted here.
    AppModel model { false };
    std::unique_ptr<RegionEditorView> editor;
    RegionCanvas* canvas = nullptr;
};

void expectNear(const NormRect& actual, const NormRect& expected, double tolerance,
    const char* name)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << name;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << name;
    EXPECT_NEAR(actual.width, expected.width, tolerance) << name;
    EXPECT_NEAR(actual.height, expected.height, tolerance) << name;
}

TEST_F(RegionCanvasKeysTest, ArrowsMoveAndShiftArrowsResizeTheModelsBox)
{
    struct Case {
        const char* name;
        NormRect from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        NormRect expected;
    };
    const NormRect mid(0.50, 0.50, 0.20, 0.10);
    // One key press is worth 0.01 of the page: plain arrows change x or y, Shift with an arrow
    // changes width or height while the top left corner stays. In the edge cases 0.80 + 0.20
    // already reaches 1, and a box 0.01 wide can't lose another 0.01.
    const Case cases[] = {
        { "right", mid, Qt::Key_Right, Qt::NoModifier, { 0.51, 0.50, 0.20, 0.10 } },
        { "left", mid, Qt::Key_Left, Qt::NoModifier, { 0.49, 0.50, 0.20, 0.10 } },
        { "down", mid, Qt::Key_Down, Qt::NoModifier, { 0.50, 0.51, 0.20, 0.10 } },
        { "up", mid, Qt::Key_Up, Qt::NoModifier, { 0.50, 0.49, 0.20, 0.10 } },
        { "wider", mid, Qt::Key_Right, Qt::ShiftModifier, { 0.50, 0.50, 0.21, 0.10 } },
        { "narrower", mid, Qt::Key_Left, Qt::ShiftModifier, { 0.50, 0.50, 0.19, 0.10 } },
        { "taller", mid, Qt::Key_Down, Qt::ShiftModifier, { 0.50, 0.50, 0.20, 0.11 } },
        { "shorter", mid, Qt::Key_Up, Qt::ShiftModifier, { 0.50, 0.50, 0.20, 0.09 } },
        // At the page's edges the box stops whole: it neither leaves the page nor shrinks.
        { "right edge", { 0.80, 0.00, 0.20, 0.10 }, Qt::Key_Right, Qt::NoModifier,
            { 0.80, 0.00, 0.20, 0.10 } },
        { "top edge", { 0.80, 0.00, 0.20, 0.10 }, Qt::Key_Up, Qt::NoModifier,
            { 0.80, 0.00, 0.20, 0.10 } },
        { "no wider than the page", { 0.80, 0.00, 0.20, 0.10 }, Qt::Key_Right,
            Qt::ShiftModifier, { 0.80, 0.00, 0.20, 0.10 } },
        { "smallest", { 0.10, 0.10, 0.01, 0.01 }, Qt::Key_Left, Qt::ShiftModifier,
            { 0.10, 0.10, 0.01, 0.01 } },
    };
    for (const Case& c : cases) {
        model.setRegionRect(c.from);
        // Resets the origin for each case, so that "drawn" can only come from the key press that
        // follows.
        model.setRegionOrigin(AppModel::RegionOrigin::suggested);
        QTest::keyClick(canvas, c.key, c.modifiers);
        ASSERT_TRUE(model.regionRect().has_value()) << c.name;
        // The tolerance covers only floating-point rounding in sums such as 0.50 + 0.01.
        expectNear(*model.regionRect(), c.expected, 1e-9, c.name);
        if (c.from != c.expected) {
            EXPECT_EQ(model.regionOrigin(), AppModel::RegionOrigin::drawn) << c.name;
        }
    }
}

TEST_F(RegionCanvasKeysTest, TheBoxDescriptionIsTheValueAndIsSpokenAsItChanges)
{
    model.setRegionRect(NormRect(0.72, 0.70, 0.27, 0.29));
    Announcements::clearRecorded();
    // Left moves the box from 0.72 to 0.71, so it ends at 0.98; its lower edge is still 0.70 +
    // 0.29 = 0.99. Shift+Down then makes it 0.30 high and the lower edge 100%. Each press is
    // announced by itself, in that order.
    QTest::keyClick(canvas, Qt::Key_Left);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    const QString expected = QStringLiteral("Box from 71% to 98% across and 70% to 100% down");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Value), expected);
    // The description carries the box too (Qt's Linux bridge reads no value text), then the keys.
    EXPECT_TRUE(iface->text(QAccessible::Description).startsWith(expected + QStringLiteral(". ")))
        << iface->text(QAccessible::Description).toStdString();
    EXPECT_TRUE(iface->text(QAccessible::Description).endsWith(RegionCanvas::keysHelp()));
    EXPECT_EQ(Announcements::recorded(),
        (QStringList { QStringLiteral("Box from 71% to 98% across and 70% to 99% down"),
            expected }));
}

// Arrow keys only change a box that exists. With none set they must neither create one nor
// announce anything.
TEST_F(RegionCanvasKeysTest, ArrowsWithoutABoxDrawNone)
{
    model.setRegion(std::nullopt);
    Announcements::clearRecorded();
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model.region(), std::nullopt);
    EXPECT_TRUE(Announcements::recorded().isEmpty());
}

TEST_F(RegionCanvasKeysTest, DraggingAHandleResizesTheBox)
{
    struct Case {
        const char* name;
        RegionCanvas::Handle handle;
        QPointF to;
        NormRect expected;
    };
    const NormRect start(0.30, 0.30, 0.40, 0.40);
    using H = RegionCanvas::Handle;
    // The start box spans 0.30 to 0.70 both ways, and the sides not held stay put. Dragging the
    // left edge to 0.10 gives a width of 0.60 and ignores the pointer's 0.95 down. Dragging the
    // top to 0.80 passes the bottom at 0.70, so the box becomes 0.70 to 0.80, with a height of
    // 0.10 and not a negative one.
    const Case cases[] = {
        { "corner", H::bottomRight, { 0.80, 0.90 }, { 0.30, 0.30, 0.50, 0.60 } },
        { "left edge only moves sideways", H::left, { 0.10, 0.95 }, { 0.10, 0.30, 0.60, 0.40 } },
        { "top past the bottom turns over", H::top, { 0.40, 0.80 }, { 0.30, 0.70, 0.40, 0.10 } },
        { "off the page stops at its edge", H::topLeft, { -0.20, -0.20 },
            { 0.00, 0.00, 0.70, 0.70 } },
    };
    for (const Case& c : cases) {
        model.setRegionRect(start);
        const std::optional<QRectF> box = canvas->shownBox();
        ASSERT_TRUE(box.has_value());
        const QPoint grab = RegionCanvas::handlePoint(*box, c.handle).toPoint();
        // Hovers before pressing, since the cursor must already show that a handle is there and
        // not the cross.
        QTest::mouseMove(canvas, grab);
        EXPECT_NE(canvas->cursor().shape(), Qt::CrossCursor) << c.name;
        drag(grab, at(c.to));
        ASSERT_TRUE(model.regionRect().has_value());
        // One screen pixel is under a thousandth of the page here.
        expectNear(*model.regionRect(), c.expected, 0.003, c.name);
        // The rectangle kept during a drag has to be gone after the release, leaving the model's
        // box as the only one.
        EXPECT_EQ(canvas->dragRect(), std::nullopt) << c.name;
    }
    // Away from the handles a drag still draws a new box.
    model.setRegionRect(start);
    // The press at 0.05 lies well outside the box, which begins at 0.30, so no handle is hit.
    drag(at({ 0.05, 0.05 }), at({ 0.15, 0.20 }));
    expectNear(*model.regionRect(), NormRect(0.05, 0.05, 0.10, 0.15), 0.003, "new box");
}

TEST(RegionCanvasHandles, HandlesSitOnTheBoxAndCornersWinOnASmallBox)
{
    const QRectF box(100, 100, 200, 50);
    using H = RegionCanvas::Handle;
    EXPECT_EQ(RegionCanvas::handlePoint(box, H::right), QPointF(300, 125));
    // The handle is at (300, 125); a point 3 pixels off in both directions still takes it. The
    // box's centre, tested below, is 25 pixels from the nearest handles and takes none.
    EXPECT_EQ(RegionCanvas::handleAt(box, { 303, 128 }), H::right);
    EXPECT_EQ(RegionCanvas::handleAt(box, { 200, 145 }), H::bottom);
    EXPECT_EQ(RegionCanvas::handleAt(box, { 200, 125 }), std::nullopt);
    const QRectF tiny(100, 100, 10, 10);
    // On a 10 pixel box the handles' reaches overlap. The middle of the top edge, (105, 100), is
    // nearer to this point than the corner at (100, 100), yet the corner must win, as it can
    // resize both ways.
    EXPECT_EQ(RegionCanvas::handleAt(tiny, { 104, 104 }), H::topLeft);
}

}  // namespace
}  // namespace qw
