/*
 * Pins down how OCRReader finds the parts of detected rectangles that no read line covers, and how
 * it joins neighbouring rectangles into rows. The span tests pass line boxes and one rectangle
 * straight to uncoveredSpans; the last test goes through the two functions that take several
 * rectangles with the read lines. Rectangle lists are compared as text made by show, so their
 * order counts as well as their numbers.
 */
#include "recognition/OCRReader.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

// std::to_string prints six decimals, so 8 and 8.0000000001 give the same text and rounding noise
// from the margins doesn't fail a comparison.
std::string show(const std::vector<QRectF>& rects)
{
    std::string out;
    for (const QRectF& r : rects)
        out += "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + ","
            + std::to_string(r.width()) + "," + std::to_string(r.height()) + ")";
    return out;
}

}  // namespace

TEST(UncoveredSpans, Table)
{
    struct Case {
        const char* name;
        std::vector<QRectF> lineBoxes;
        QRectF R;
        std::vector<QRectF> expected;
    };
    // A line covers its own width plus a tenth of the rectangle's height on both sides, here 2 for
    // a height of 20. In the first case 10 to 70 becomes 8 to 72, which leaves 0 to 8 and 72 to
    // 200. In the last case coverage ends at 82; the 18 left are under 1.5 heights (30) but are 18
    // % of the width, which is enough.
    const Case cases[] = {
        { "gaps on both sides of a word", { { 10, 2, 60, 16 } }, { 0, 0, 200, 20 },
            { { 0, 0, 8, 20 }, { 72, 0, 128, 20 } } },
        { "a small gap at the end is not worth a reread", { { 0, 0, 190, 20 } }, { 0, 0, 200, 20 },
            {} },
        { "exactly half a height of overlap is another row", { { 10, 10, 60, 20 } },
            { 0, 0, 200, 20 }, { { 0, 0, 200, 20 } } },
        { "no line at all: the whole rectangle", {}, { 5, 5, 50, 10 }, { { 5, 5, 50, 10 } } },
        { "one gap wider than the gap factor counts alone",
            { { 0, 0, 498, 20 }, { 542, 0, 458, 20 } }, { 0, 0, 1000, 20 },
            { { 500, 0, 40, 20 } } },
        { "a gap of exactly the gap factor does not", { { 0, 0, 498, 20 }, { 532, 0, 468, 20 } },
            { 0, 0, 1000, 20 }, {} },
        { "overlapping lines sweep as one",
            { { 0, 0, 50, 20 }, { 40, 0, 40, 20 }, { 20, 0, 10, 20 } }, { 0, 0, 100, 20 },
            { { 82, 0, 18, 20 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(OCRReader::uncoveredSpans(c.lineBoxes, c.R, 1.5)), show(c.expected));
    }
}

TEST(UncoveredSpans, FifteenPercentIsNotEnough)
{
    // 15 % of the width exactly (30 of 200), no single gap above 1.5 heights (40): nothing.
    // The margin around a line is a tenth of the rectangle's height: 4.
    EXPECT_TRUE(OCRReader::uncoveredSpans({ { 34, 0, 162, 40 } }, { 0, 0, 200, 40 }, 1.5).empty());
    // A hair more is enough.
    EXPECT_EQ(
        OCRReader::uncoveredSpans({ { 34.5, 0, 161.5, 40 } }, { 0, 0, 200, 40 }, 1.5).size(), 1u);
}

TEST(Grouping, JoinsGroup)
{
    struct Case {
        const char* name;
        QRectF G, C;
        std::vector<QRectF> all;
        bool joins;
    };
    // Both are 10 high and 30 apart, three heights. Where a case leaves `all` empty there are no
    // other rows to judge the gap by, so distance and vertical overlap alone decide.
    const QRectF left(0, 0, 100, 10), right(130, 0, 100, 10);
    const Case cases[] = {
        { "words 30 apart, nothing above or below", left, right, { left, right }, true },
        { "a column gutter: cells above and below stop short of the gap", left, right,
            { left, right, { 0, 20, 100, 10 }, { 130, 20, 100, 10 }, { 0, -20, 100, 10 } }, false },
        { "text above runs across the gap", left, right, { left, right, { 0, 20, 230, 10 } },
            true },
        { "rows further than five heights do not count", left, right,
            { left, right, { 0, 60, 100, 10 } }, true },
        { "four heights apart is too far", left, { 140, 0, 100, 10 }, {}, false },
        { "overlapping always passes the distance test", left, { 90, 0, 100, 10 }, {}, true },
        { "half a height of vertical overlap is another line", left, { 130, 5, 100, 10 }, {},
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OCRReader::joinsGroup(c.G, c.all, c.C), c.joins);
    }
}

TEST(Grouping, GroupRects)
{
    EXPECT_TRUE(OCRReader::groupRects({}, {}).empty());
    EXPECT_EQ(show(OCRReader::groupRects({ { 5, 5, 20, 10 } }, {})), show({ { 5, 5, 20, 10 } }));
    // Given out of order: sorted by left edge, the two on one row join; the row below stays apart.
    const std::vector<QRectF> rects { { 60, 0, 40, 10 }, { 0, 100, 40, 10 }, { 0, 0, 40, 10 } };
    // Both results start at left edge 0; the lower row comes first, as it does in the input.
    EXPECT_EQ(
        show(OCRReader::groupRects(rects, rects)), show({ { 0, 100, 40, 10 }, { 0, 0, 100, 10 } }));
}

TEST(Grouping, UncoveredRectsAndParts)
{
    // Two detected words on a row, the first read: the rectangles version takes the unread
    // word whole; the parts version takes only what no line covers.
    const std::vector<QRectF> rects { { 0, 0, 100, 20 }, { 120, 0, 80, 20 } };
    OCRLine read;
    read.box = QRectF(0, 0, 100, 20);
    EXPECT_EQ(show(OCRReader::uncoveredRects(rects, { read }, 1.5)), show({ { 120, 0, 80, 20 } }));
    EXPECT_EQ(show(OCRReader::uncoveredParts(rects, { read }, 1.5)), show({ { 120, 0, 80, 20 } }));
    // The line covers 30 of the second word's 80, too little for the rectangles version to drop
    // it. With the margin of 2 the line reaches 152, so the parts version keeps the last 48.
    read.box = QRectF(0, 0, 150, 20);  // also covers the second word's left part
    EXPECT_EQ(show(OCRReader::uncoveredRects(rects, { read }, 1.5)), show({ { 120, 0, 80, 20 } }));
    EXPECT_EQ(show(OCRReader::uncoveredParts(rects, { read }, 1.5)), show({ { 152, 0, 48, 20 } }));
}
