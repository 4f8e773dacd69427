/*
 * Checks the plain data behind the sample sets without writing a file: layout names, how sheets
 * compare and hash, the built-in sheet lists and the title-block rectangles. The tests over lists
 * and rectangles walk a table of layouts and add the layout's name to each failure message, since
 * the line alone would not tell which row failed. Rectangles are expected in points from the
 * bottom of the page while the code under test gives fractions from the top, so they are converted
 * before the comparison. No state is shared between the tests.
 */
#include "core/samples/SamplePlanSet.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace qw;

namespace {

TEST(TitleBlockLayoutTest, RawValuesAreTheCaseNamesInOrder)
{
    const char* names[] = {"bottomRightBox", "rightStrip", "bottomStrip", "rotatedStrip",
                           "scanned"};
    // Asserted before the loop, which takes its index from kAllTitleBlockLayouts: a longer list
    // would read past the end of names.
    ASSERT_EQ(kAllTitleBlockLayouts.size(), 5u);
    for (size_t i = 0; i < kAllTitleBlockLayouts.size(); ++i) {
        EXPECT_EQ(toString(kAllTitleBlockLayouts[i]), names[i]);
        EXPECT_EQ(titleBlockLayoutFromString(names[i]), kAllTitleBlockLayouts[i]);
    }
    // The lookup is exact. It minds case, takes no shortened name and does not trim, so "scanned "
    // with its trailing space gives no value.
    for (const char* other : {"", "BottomRightBox", "bottom", "scanned "})
        EXPECT_FALSE(titleBlockLayoutFromString(other).has_value()) << other;
}

TEST(SampleSheetTest, EqualityHashAndTitle)
{
    const SampleSheet base{"M-101", {"FIRST FLOOR", "MECHANICAL PLAN"}, QSizeF(2592, 1728)};
    EXPECT_EQ(base.title(), "FIRST FLOOR MECHANICAL PLAN");
    EXPECT_EQ(SampleSheet{}.title(), "");

    SampleSheet blank = base;
    blank.blank = true;
    SampleSheet turned = base;
    turned.turned = true;
    // Joined, these lines give the same title() as base, yet the sheets must differ: equality
    // looks at the separate lines.
    SampleSheet oneLine = base;
    oneLine.titleLines = QStringList{"FIRST FLOOR MECHANICAL PLAN"};
    // A millionth of a point is enough to make two sheets unequal, so sizes must not be rounded
    // before they are compared.
    SampleSheet taller = base;
    taller.size = QSizeF(2592, 1728.000001);
    for (const SampleSheet& other : {blank, turned, oneLine, taller})
        EXPECT_FALSE(base == other) << other.title().toStdString();
    EXPECT_TRUE(base == SampleSheet(base));
    EXPECT_EQ(qHash(base), qHash(SampleSheet(base)));

    // 0.0 and -0.0 are equal but differ in their bits. Equal sheets must hash alike, or a hashed
    // container could miss one, so the hash cannot be taken from the raw bits.
    const SampleSheet plusZero{"", {}, QSizeF(0.0, 5)};
    const SampleSheet minusZero{"", {}, QSizeF(-0.0, 5)};
    EXPECT_TRUE(plusZero == minusZero);
    EXPECT_EQ(qHash(plusZero), qHash(minusZero));
}

TEST(SamplePlanSetTest, DefaultListsHoldTheirSheetsAndFlags)
{
    // The size is that of the first sheet only; the box layout ends with a larger one, checked
    // further down. An empty last number means that the list ends with the blank page.
    struct Case {
        TitleBlockLayout layout;
        int count;
        QSizeF size;
        const char* first;
        const char* last;
    } cases[] = {
        {TitleBlockLayout::bottomRightBox, 12, QSizeF(2592, 1728), "G-001", "FP-101"},
        {TitleBlockLayout::rightStrip, 10, QSizeF(3024, 2160), "G0.01", ""},
        {TitleBlockLayout::bottomStrip, 11, QSizeF(2592, 1728), "G001", "L101"},
        {TitleBlockLayout::rotatedStrip, 8, QSizeF(2592, 1728), "A-0.1", "E-1.1"},
        {TitleBlockLayout::scanned, 6, QSizeF(1224, 792), "A-101", "E-101"},
    };
    for (const auto& c : cases) {
        const auto list = SamplePlanSet::sheets(c.layout);
        const std::string name = toString(c.layout).toStdString();
        // Stops the test on a wrong count, because front() and back() below need a list that is
        // not empty.
        ASSERT_EQ(list.size(), c.count) << name;
        EXPECT_EQ(list.front().number, c.first) << name;
        EXPECT_EQ(list.back().number, c.last) << name;
        EXPECT_EQ(list.front().size, c.size) << name;
        QStringList turned, blank;
        for (const auto& s : list) {
            if (s.turned)
                turned << s.number;
            if (s.blank)
                blank << s.number;
        }
        if (c.layout == TitleBlockLayout::bottomRightBox || c.layout == TitleBlockLayout::scanned)
            EXPECT_EQ(turned, QStringList{"E-101"}) << name;
        else
            EXPECT_TRUE(turned.isEmpty()) << name;
        EXPECT_EQ(blank.size(), c.layout == TitleBlockLayout::rightStrip ? 1 : 0) << name;
    }
    const auto box = SamplePlanSet::sheets(TitleBlockLayout::bottomRightBox);
    EXPECT_EQ(box[11].size, QSizeF(3024, 2160));
    EXPECT_EQ(box[8].titleLines, (QStringList{"FIRST FLOOR", "MECHANICAL PLAN"}));
    const auto strip = SamplePlanSet::sheets(TitleBlockLayout::bottomStrip);
    // Two neighbouring pages share a number, which gives the default set a duplicate.
    EXPECT_EQ(strip[4].number, "A401");
    EXPECT_EQ(strip[5].number, "A401");
    const auto blankSheet = SamplePlanSet::sheets(TitleBlockLayout::rightStrip).back();
    EXPECT_TRUE(blankSheet.titleLines.isEmpty());
}

TEST(SamplePlanSetTest, TitleBlockRectsInPoints)
{
    struct Case {
        TitleBlockLayout layout;
        double w, h;
        QRectF points;  // x, y from the bottom, width, height
    } cases[] = {
        {TitleBlockLayout::bottomRightBox, 2592, 1728, QRectF(2052, 36, 504, 324)},
        {TitleBlockLayout::rightStrip, 3024, 2160, QRectF(2754, 36, 234, 2088)},
        {TitleBlockLayout::bottomStrip, 2592, 1728, QRectF(36, 36, 2520, 162)},
        {TitleBlockLayout::rotatedStrip, 2592, 1728, QRectF(2340, 36, 216, 1656)},
        {TitleBlockLayout::scanned, 1224, 792, QRectF(835.2, 36, 352.8, 226.8)},
    };
    for (const auto& c : cases) {
        const NormRect r = SamplePlanSet::titleBlockRect(c.layout, c.w, c.h);
        const std::string name = toString(c.layout).toStdString();
        const double height = r.height * c.h;
        // For the first row, y is 1368 / 1728 and the height 324 / 1728, so the bottom edge lies
        // 1728 - (1368 + 324) = 36 points above the page's bottom.
        EXPECT_NEAR(r.x * c.w, c.points.x(), 1e-9) << name;
        EXPECT_NEAR(c.h - (r.y * c.h + height), c.points.y(), 1e-9) << name;
        EXPECT_NEAR(r.width * c.w, c.points.width(), 1e-9) << name;
        EXPECT_NEAR(height, c.points.height(), 1e-9) << name;
    }
    const NormRect box =
        SamplePlanSet::titleBlockRect(TitleBlockLayout::bottomRightBox, 2592, 1728);
    // The first three values are rounded to five places, so half a unit of the last place is
    // allowed. 324 / 1728 is exactly 0.1875 and gets a far tighter limit.
    EXPECT_NEAR(box.x, 0.79167, 5e-6);
    EXPECT_NEAR(box.y, 0.79167, 5e-6);
    EXPECT_NEAR(box.width, 0.19444, 5e-6);
    EXPECT_NEAR(box.height, 0.1875, 1e-12);
}

}  // namespace
