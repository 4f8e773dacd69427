// Growing a title-block box around a sheet-number line: the size test, merging, repeated and
// aligned lines, the gap limits and the widening towards the sheet edge.
#include "core/reading/RegionSuggester.h"

#include <gtest/gtest.h>

using namespace qw;

using namespace RegionSuggester;

namespace {

PageLine line(const QString& text, double x, double y, double w, double h, double size)
{
    return { text, NormRect(x, y, w, h), size, 1.0 };
}

// `count` other pages holding `held`, the rest of the eight holding `otherwise`.
OtherPages eightPages(int count, const PageLine& held, const PageLine& otherwise)
{
    OtherPages pages;
    for (int p = 0; p < 8; ++p)
        pages.push_back({ p < count ? held : otherwise });
    return pages;
}

const PageLine kNumber = line("A-101", 0.85, 0.9, 0.06, 0.03, 20);

}  // namespace

TEST(BoxGrowth, PlausibleBoxes)
{
    const struct {
        double w, h;
        bool plausible;
    } rows[]
        = { { 0.3, 0.4, true }, { 0.35, 0.35, false }, { 0.5, 0.2, true }, { 0.5, 0.21, false },
              { 0.15, 0.7, true }, { 0.26, 0.45, true }, { 0.2, 0.61, false }, { -0.5, 2, true } };
    for (const auto& row : rows)
        EXPECT_EQ(isPlausibleBox(row.w, row.h), row.plausible) << row.w << " x " << row.h;
}

TEST(BoxGrowth, MergeKeepsTheSmallestBoxesThatFit)
{
    EXPECT_FALSE(mergeBoxes({}));
    const NormRect off { -0.1, 0.95, 0.2, 0.2 };
    EXPECT_EQ(mergeBoxes({ off }), off);  // not clamped

    const NormRect a { 0.8, 0.8, 0.1, 0.1 }, b { 0.7, 0.7, 0.1, 0.1 }, huge { 0, 0, 0.5, 0.5 };
    const NormRect ab { 0.7, 0.7, 0.2, 0.2 };
    for (const auto& boxes :
        { std::vector { huge, a, b }, std::vector { a, huge, b }, std::vector { b, a, huge } }) {
        const auto merged = mergeBoxes(boxes);
        ASSERT_TRUE(merged);
        EXPECT_NEAR(merged->x, ab.x, 1e-12);
        EXPECT_NEAR(merged->width, ab.width, 1e-12);
        EXPECT_NEAR(merged->height, ab.height, 1e-12);
    }
}

TEST(BoxGrowth, RepeatedAndAlignedLines)
{
    const PageLine firm = line("ACME  architects", 0.8, 0.05, 0.15, 0.02, 9);
    const PageLine same = line("ACME ARCHITECTS", 0.805, 0.055, 0.15, 0.02, 9);
    const PageLine elsewhere = line("ACME ARCHITECTS", 0.5, 0.5, 0.15, 0.02, 9);
    EXPECT_EQ(repeatedLines({ firm }, eightPages(5, same, elsewhere)), std::set<int> { 0 });
    EXPECT_TRUE(repeatedLines({ firm }, eightPages(4, same, elsewhere)).empty());
    EXPECT_TRUE(repeatedLines({ firm }, {}).empty());

    // Text doesn't matter for lining up; place and letter size do.
    const PageLine date = line("03/15/2024", 0.8, 0.7, 0.1, 0.02, 8);
    const PageLine otherDate = line("04/01/2024", 0.805, 0.71, 0.12, 0.02, 10);
    const PageLine bigDate = line("04/01/2024", 0.8, 0.7, 0.1, 0.02, 10.4);
    EXPECT_EQ(alignedLines({ date }, eightPages(4, otherDate, elsewhere)), std::set<int> { 0 });
    EXPECT_TRUE(alignedLines({ date }, eightPages(3, otherDate, elsewhere)).empty());
    EXPECT_TRUE(alignedLines({ date }, eightPages(8, bigDate, elsewhere)).empty());
    EXPECT_EQ(alignedLines({ date, firm }, {}), std::set<int>({ 0, 1 }));
}

TEST(BoxGrowth, GapLimitsFollowThePageSize)
{
    // 0.13 of the page to the number's left: near on a 1224-point page (limit 0.147), too far
    // on a 2592-point page (limit 0.1)...
    const PageLine number = line("A-101", 0.85, 0.7, 0.06, 0.03, 20);
    const std::vector<PageLine> lines { number, line("PROJECT", 0.62, 0.7, 0.1, 0.03, 12) };
    EXPECT_NEAR(boxAroundHit(0, lines, {}, 1224, 792).x, 0.612, 1e-9);
    EXPECT_NEAR(boxAroundHit(0, lines, {}, 2592, 1728).x, 0.842, 1e-9);

    // ...except along the bottom edge, where cells stand side by side: the number's row joins
    // within the neighbourhood (620 points), no farther.
    const std::vector<PageLine> row { kNumber, line("PROJECT", 0.62, 0.9, 0.1, 0.03, 12),
        line("OWNER", 0.5, 0.9, 0.05, 0.03, 12) };
    EXPECT_NEAR(boxAroundHit(0, row, {}, 2592, 1728).x, 0.612, 1e-9);
}

TEST(BoxGrowth, CitedDetailsNeverJoin)
{
    // A notes line citing another sheet stands right above the number on every page.
    const PageLine note = line("REFER TO DETAIL 8/S-201", 0.85, 0.86, 0.1, 0.02, 12);
    const PageLine label = line("SHEET", 0.85, 0.86, 0.1, 0.02, 12);
    EXPECT_NEAR(boxAroundHit(0, { kNumber, note }, {}, 1224, 792).y, 0.892, 1e-9);
    EXPECT_NEAR(boxAroundHit(0, { kNumber, label }, {}, 1224, 792).y, 0.852, 1e-9);
}

TEST(BoxGrowth, SmallLettersJoinOnlyWhenTheyRepeat)
{
    const PageLine drawnBy = line("DRAWN BY JD", 0.7, 0.9, 0.1, 0.01, 5);
    const PageLine elsewhere = line("NOTES", 0.1, 0.1, 0.1, 0.01, 5);
    const std::vector<PageLine> lines { kNumber, drawnBy };
    const PageLine alignedOnly = line("DRAWN BY MK", 0.7, 0.9, 0.1, 0.01, 5);
    EXPECT_NEAR(
        boxAroundHit(0, lines, eightPages(8, alignedOnly, elsewhere), 1224, 792).x, 0.842, 1e-9);
    EXPECT_NEAR(
        boxAroundHit(0, lines, eightPages(8, drawnBy, elsewhere), 1224, 792).x, 0.692, 1e-9);
}

TEST(BoxGrowth, BoxReachesTheSheetEdgeWithAMargin)
{
    const NormRect box = boxAroundHit(0, { kNumber }, {}, 1224, 792);
    // Widened by 0.03 towards the edges, then 0.008 of margin on every side.
    EXPECT_NEAR(box.x, 0.842, 1e-9);
    EXPECT_NEAR(box.width, 0.106, 1e-9);
    EXPECT_NEAR(box.y, 0.892, 1e-9);
    EXPECT_NEAR(box.height, 0.076, 1e-9);

    const NormRect atEdge
        = boxAroundHit(0, { line("A-101", 0.9, 0.95, 0.09, 0.04, 20) }, {}, 1224, 792);
    EXPECT_NEAR(atEdge.x + atEdge.width, 1.0, 1e-9);
    EXPECT_NEAR(atEdge.y + atEdge.height, 1.0, 1e-9);
}
