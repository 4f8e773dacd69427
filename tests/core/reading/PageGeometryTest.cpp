/*
 * Checks how a crop box and a rotation turn page coordinates into fractions of the page as
 * displayed, and back again.
 */
#include "core/reading/PageGeometry.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

TEST(PageGeometry, RotationIsNormalised)
{
    // An angle drops to the multiple of 90 at or below it and then wraps into 0 to 270, so 359
    // gives 270 rather than 0, and -450 gives 270.
    const std::pair<int, int> rows[] = { { 0, 0 }, { 45, 0 }, { 90, 90 }, { 100, 90 }, { -90, 270 },
        { 359, 270 }, { 360, 0 }, { 450, 90 }, { -450, 270 } };
    for (auto [in, out] : rows)
        EXPECT_EQ(PageGeometry(QRectF(0, 0, 10, 10), in).rotation, out) << in;
}

TEST(PageGeometry, CropBoxIsTheWholeDisplayAtEveryRotation)
{
    // The box starts away from the origin, so a conversion that forgot to subtract its corner
    // would fail even unrotated.
    const QRectF box(30, 40, 600, 400);
    for (int rotation : { 0, 90, 180, 270 }) {
        SCOPED_TRACE(rotation);
        const PageGeometry g(box, rotation);
        const NormRect n = g.normalizedRect(box);
        EXPECT_NEAR(n.x, 0, 1e-12);
        EXPECT_NEAR(n.y, 0, 1e-12);
        EXPECT_NEAR(n.width, 1, 1e-12);
        EXPECT_NEAR(n.height, 1, 1e-12);
        const QRectF back = g.pageRect(NormRect::full());
        EXPECT_TRUE(sameRect(back, box)) << back.x() << " " << back.y();
        // The two conversions undo each other.
        const NormRect some(0.1, 0.7, 0.25, 0.2);
        const NormRect again = g.normalizedRect(g.pageRect(some));
        EXPECT_NEAR(again.x, some.x, 1e-12);
        EXPECT_NEAR(again.y, some.y, 1e-12);
        EXPECT_NEAR(again.width, some.width, 1e-12);
        EXPECT_NEAR(again.height, some.height, 1e-12);
    }
}

TEST(PageGeometry, TurnedPage)
{
    const PageGeometry g(QRectF(0, 0, 2592, 1728), 90);
    EXPECT_EQ(g.displaySize(), QSizeF(1728, 2592));
    // This transform keeps y pointing up, so the top right is (1728, 2592); normalizedRect
    // measures y downward, which puts the same corner at y 0.
    EXPECT_EQ(g.displayTransform().map({ 0, 1728 }), QPointF(1728, 2592));
    // The page's top-left corner shows at the displayed page's top right.
    const NormRect corner = g.normalizedRect(QRectF(0, 1718, 10, 10));
    EXPECT_NEAR(corner.maxX(), 1, 1e-12);
    EXPECT_NEAR(corner.y, 0, 1e-12);
}

TEST(PageGeometry, EqualityStandardisesTheBox)
{
    // A width of -10 from x 10 covers 0 to 10, the same area as the other box, and equal
    // geometries must hash alike.
    EXPECT_EQ(PageGeometry(QRectF(10, 0, -10, 5), 0), PageGeometry(QRectF(0, 0, 10, 5), 0));
    EXPECT_EQ(
        qHash(PageGeometry(QRectF(10, 0, -10, 5), 0)), qHash(PageGeometry(QRectF(0, 0, 10, 5), 0)));
    EXPECT_NE(PageGeometry(QRectF(0, 0, 10, 5), 90), PageGeometry(QRectF(0, 0, 10, 5), 0));
}

}  // namespace
