/*
 * Checks how a title block box, held as page fractions with the page size it was drawn on, is
 * carried to pages of other sizes and stored. The first test runs a table of boxes through the
 * constructor and rectFor; the second sets the constructor against the JSON route, as the two
 * treat an overhanging box differently.
 */
#include "core/reading/TitleBlockRegion.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qw;

namespace {

TEST(TitleBlockRegion, FittedToOtherPageSizes)
{
    struct Row {
        const char* name;
        NormRect rect;
        // Width by height. In the first row the box is 0.2 * 2592 = 518.4 wide and ends 129.6
        // short of the right edge, so on a 1224-wide page x is (1224 - 129.6 - 518.4) / 1224 =
        // 0.4706.
        QSizeF reference, page;
        NormRect want;
    } rows[] = {
        { "keeps size and right/bottom margins", { 0.75, 0.8, 0.2, 0.15 }, { 2592, 1728 },
            { 1224, 792 }, { 0.4706, 0.5636, 0.4235, 0.3273 } },
        { "within 3 percent", { 0.75, 0.8, 0.2, 0.15 }, { 2592, 1728 }, { 2600, 1740 },
            { 0.75, 0.8, 0.2, 0.15 } },
        { "spanning strip keeps its fractions", { 0.02, 0.9, 0.96, 0.08 }, { 2592, 1728 },
            { 1224, 792 }, { 0.02, 0.7818, 0.96, 0.1745 } },
        { "keeps left and top distances", { 0.1, 0.05, 0.3, 0.2 }, { 2592, 1728 }, { 1224, 792 },
            { 0.2118, 0.1091, 0.6353, 0.4364 } },
        // 1296 points cut to 1000, then placed 129.6 from the right edge and clamped.
        { "wider than the new page is cut to it", { 0.45, 0.1, 0.5, 0.1 }, { 2592, 1728 },
            { 1000, 1728 }, { 0, 0.1, 0.8704, 0.1 } },
        // Scaled prints: the title block scales with the sheet.
        { "half-size print keeps the fractions", { 0.75, 0.8, 0.2, 0.15 }, { 2592, 1728 },
            { 1296, 864 }, { 0.75, 0.8, 0.2, 0.15 } },
        { "full size from a half-size reference", { 0.75, 0.8, 0.2, 0.15 }, { 1296, 864 },
            { 2592, 1728 }, { 0.75, 0.8, 0.2, 0.15 } },
        { "turned page is no scaled print", { 0.75, 0.8, 0.2, 0.15 }, { 2592, 1728 },
            { 1728, 2592 }, { 0.625, 0.8667, 0.3, 0.1 } },
        { "no reference size", { 0.1, 0.2, 0.3, 0.4 }, { 0, 0 }, { 1224, 792 },
            { 0.1, 0.2, 0.3, 0.4 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TitleBlockRegion region(row.rect, row.reference.width(), row.reference.height());
        const NormRect got = region.rectFor(row.page);
        // The wanted values are rounded to four decimals, which alone can put them off by up to
        // this tolerance.
        EXPECT_NEAR(got.x, row.want.x, 5e-5);
        EXPECT_NEAR(got.y, row.want.y, 5e-5);
        EXPECT_NEAR(got.width, row.want.width, 5e-5);
        EXPECT_NEAR(got.height, row.want.height, 5e-5);
    }
}

TEST(TitleBlockRegion, ClampsOnConstructionButNotWhenDecoded)
{
    // A left edge at 0.9 leaves 0.1 of the page, so the width of 0.3 is cut to that.
    const TitleBlockRegion made(NormRect(0.9, 0.5, 0.3, 0.2), 100, 50);
    EXPECT_NEAR(made.rect.width, 0.1, 1e-12);
    EXPECT_EQ(made.referenceSize(), QSizeF(100, 50));

    const QByteArray json
        = R"({"rect":{"x":0.9,"y":0.5,"width":0.3,"height":0.2},"referenceWidth":100,"referenceHeight":50})";
    const auto read = TitleBlockRegion::fromJson(QJsonDocument::fromJson(json).object());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rect, NormRect(0.9, 0.5, 0.3, 0.2));
    // Compares the exact text, so key order and compact form count too.
    EXPECT_EQ(read->toJson(), json);
    QJsonObject missing = QJsonDocument::fromJson(json).object();
    missing.remove("referenceHeight");
    EXPECT_FALSE(TitleBlockRegion::fromJson(missing));
}

}  // namespace
