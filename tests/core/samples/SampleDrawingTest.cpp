#include "core/samples/SamplePlanSet.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

TEST(ScannedImageTest, GrayRasterAtScanResolutionWithRepeatableSpecks)
{
    const SampleSheet sheet = SamplePlanSet::sheets(TitleBlockLayout::scanned).front();
    const QImage first = SamplePlanSet::scannedImage(sheet, 0);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(first.size(), QSize(2550, 1650));

    // Paper tone outside the border.
    EXPECT_EQ(qGray(first.pixel(5, 5)), 247);
    // The first speck: state 24301 advanced once per draw gives x 1174, y 891 (from the bottom),
    // 1 by 2 pixels.
    EXPECT_NEAR(qGray(first.pixel(1174, 1650 - 1 - 891)), 115, 1);
    EXPECT_NEAR(qGray(first.pixel(1174, 1650 - 1 - 892)), 115, 1);

    EXPECT_EQ(SamplePlanSet::scannedImage(sheet, 0), first);
    EXPECT_NE(SamplePlanSet::scannedImage(sheet, 2), first);  // same tilt, other specks

    // Something is drawn: the border's dark pixels, near 36 pt from the left edge.
    int dark = 0;
    for (int x = 60; x < 90; ++x)
        dark += qGray(first.pixel(x, 825)) < 128;
    EXPECT_GT(dark, 0);
}

TEST(ScannedImageTest, TooSmallSheetGetsNoBitmap)
{
    for (QSizeF size : {QSizeF(0.4, 792), QSizeF(1224, 0.2), QSizeF(0, 0)})
        EXPECT_TRUE(SamplePlanSet::scannedImage({"A-1", {"X"}, size}, 0).isNull())
            << size.width() << "x" << size.height();
    EXPECT_EQ(SamplePlanSet::scannedImage({"A-1", {"X"}, QSizeF(0.48, 0.48)}, 0).size(),
              QSize(1, 1));
}

TEST(ScannedImageTest, OddPagesTiltTheOtherWay)
{
    // The border's left edge runs up the page; its tilt shows as a sideways drift between
    // the bottom and the top of the border.
    const SampleSheet sheet{"A-1", {"X"}, QSizeF(1224, 792)};
    auto borderX = [](const QImage& image, int row) {
        for (int x = 40; x < 110; ++x)
            if (qGray(image.pixel(x, row)) < 128)
                return x;
        return -1;
    };
    const QImage even = SamplePlanSet::scannedImage(sheet, 0);
    const QImage odd = SamplePlanSet::scannedImage(sheet, 1);
    const int low = 1400, high = 250;
    // Anticlockwise (+0.3 degrees): the top of a vertical line leans left.
    EXPECT_LT(borderX(even, high), borderX(even, low));
    EXPECT_GT(borderX(odd, high), borderX(odd, low));
}

}  // namespace
