/*
 * Checks the shape and the pictures of the title block crop and the page preview. The geometry
 * tests need no plan set and compare rectangles worked out by hand. The cache test opens a real
 * set, waits for the box step, paints both widgets and then polls the model's image cache until
 * both pictures have arrived.
 */
#include "app/screens/TitleBlockCrop.h"

#include "app/model/AppModel.h"
#include "app/screens/PagePreview.h"
#include "ScreensTestSupport.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(TitleBlockCropTest, PlaceholderHasTheBoxsProportions)
{
    struct Case {
        const char* name;
        NormRect box;
        double aspect;
    };
    // The box's width over height is scaled by the 3 : 2 page: 0.4 / 0.1 * 1.5 = 6.0. The strip
    // would give 0.05 / 1.0 * 1.5 = 0.075 and is held at 0.3, and a box without height gives 30
    // instead of a division by zero.
    const Case cases[] = {
        { "wide box", NormRect(0.5, 0.8, 0.4, 0.1), 6.0 },
        { "tall strip", NormRect(0.9, 0.0, 0.05, 1.0), 0.3 },
        { "no height", NormRect(0.1, 0.5, 0.2, 0.0), 30.0 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TitleBlockCrop::placeholderAspect(c.box), c.aspect, 1e-9) << c.name;
    // At most 300 high, centred in a taller frame.
    EXPECT_EQ(TitleBlockCrop::contentRect(QRectF(0, 0, 400, 1000), 1.0),
        QRectF(50, 350, 300, 300));
}

TEST(TitleBlockCropTest, ViewsAskTheCacheForTheirPictures)
{
    AppModel model(false);
    model.open(QUrl::fromLocalFile(test::planSet(QStringLiteral("qed-6.pdf"))));
    ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::region));
    const NormRect box = model.regionRect().value();
    const int page = model.regionPage();

    TitleBlockCrop crop(&model);
    crop.setBox(page, box);
    crop.resize(340, 200);
    PagePreview preview(&model);
    preview.setPage(page);
    preview.resize(340, preview.heightForWidth(340));
    EXPECT_EQ(crop.accessibleName(), QStringLiteral("Title block of page %1").arg(page + 1));
    // Grabbing paints a widget without showing it, and it is the painting that asks for the
    // picture.
    crop.grab();
    preview.grab();
    const QString cropKey = PageImages::key(page, box, TitleBlockCrop::kPixels);
    const QString pageKey = PageImages::key(page, std::nullopt, PagePreview::kPixels);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return model.images().contains(cropKey) && model.images().contains(pageKey); },
        180000));  // the sanitizer build draws pages slowly
    const QImage image = model.images().image(page, box, TitleBlockCrop::kPixels);
    EXPECT_NEAR(std::max(image.width(), image.height()), 900, 1);
}

TEST(PagePreviewTest, OutlinesTheBoxInsideThePage)
{
    AppModel model(false);
    PagePreview preview(&model);
    preview.resize(300, 300);
    // No set: the proportions of 3 : 2, no outline.
    EXPECT_EQ(preview.pageSize(), QSizeF(3, 2));
    // 300 wide at 3 : 2 is 200 high, leaving (300 - 200) / 2 = 50 above.
    EXPECT_EQ(preview.pageRect(), QRectF(0, 50, 300, 200));
    EXPECT_EQ(preview.heightForWidth(300), 200);
    EXPECT_EQ(preview.boxRect(), std::nullopt);

    // A box on the page's lower right edge stays inside the page.
    model.setPageSizes({ QSizeF(2592, 1728) });
    // This page is 3 : 2 as well, so it keeps its place: the box starts at 0.75 * 300 = 225 across
    // and 50 + 0.75 * 200 = 200 down.
    model.setRegion(TitleBlockRegion(NormRect(0.75, 0.75, 0.25, 0.25), 2592, 1728));
    const std::optional<QRectF> box = preview.boxRect();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, QRectF(225, 200, 75, 50));
    EXPECT_TRUE(preview.pageRect().contains(*box));
}

}  // namespace
}  // namespace qw
