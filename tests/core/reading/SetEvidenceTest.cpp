/*
 * Checks that a remembered number position still applies on pages of another frame size: its
 * distance to the nearer edges is kept, within a limited reach, and the frame may differ only so
 * far.
 */
#include "core/reading/SetEvidence.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

TEST(SetEvidence, SpotKeepsItsDistanceFromTheNearerEdges)
{
    using Spot = SetEvidence::Spot;
    const Spot rightLower { 550, 150, QSizeF(600, 200), true, 8, 12 };
    const Spot leftUpper { 40, 30, QSizeF(600, 200), true, 8, 12 };
    struct Case {
        const char* name;
        Spot spot;
        double midX, midY;
        QSizeF page;
        bool holds, fits;
    };
    // rightLower sits 50 from the right edge, so on a 650 wide frame it is expected at 600: 634 is
    // 34 off and holds, 635 doesn't.
    const Case cases[] = {
        { "right edge moves with a wider frame", rightLower, 634, 150, { 650, 200 }, true, true },
        { "one point further", rightLower, 635, 150, { 650, 200 }, false, true },
        { "bottom edge moves with a taller frame", rightLower, 550, 195.5, { 600, 220 }, true,
            true },
        { "left and upper half stay put", leftUpper, 74, 55.5, { 700, 240 }, true, true },
        { "left spot beyond reach", leftUpper, 74.5, 30, { 700, 240 }, false, true },
        { "frame a quarter wider does not fit", leftUpper, 40, 30, { 750, 200 }, true, false },
        { "frame just under a quarter taller fits", leftUpper, 40, 30, { 600, 249.9 }, true, true },
    };
    for (const Case& c : cases) {
        const QRectF line(c.midX - 20, c.midY - 5, 40, 10);
        EXPECT_EQ(c.spot.holds(line, c.page), c.holds) << c.name;
        EXPECT_EQ(c.spot.fitsFrame(c.page), c.fits) << c.name;
        // A match needs both answers, so a line in the right place on an unfitting frame is
        // refused.
        EXPECT_EQ(c.spot.matches(line, c.page), c.holds && c.fits) << c.name;
    }
}

}  // namespace
