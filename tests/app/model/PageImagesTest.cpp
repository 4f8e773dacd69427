// The page-image cache: keys, rendering off the main thread, eviction, and images of a set that
// was replaced.
#include "ModelTestSupport.h"

#include "app/model/PageImages.h"
#include "core/export/SourceFingerprint.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>

#include <filesystem>

#include <gtest/gtest.h>

using namespace qw;

using namespace modeltest;

TEST(PageImagesTest, KeysUseTheShortestRoundTripForm)
{
    EXPECT_EQ(PageImages::key(3, std::nullopt, 120), QStringLiteral("3|full|120"));
    EXPECT_EQ(PageImages::key(0, NormRect(0.72, 0.7, 0.27, 0.29), 900.9),
        QStringLiteral("0|0.72,0.7,0.27,0.29|900"));
    EXPECT_EQ(PageImages::key(1, NormRect(0, 1, 0.1 + 0.2, 1e-7), 700),
        QStringLiteral("1|0.0,1.0,0.30000000000000004,1e-07|700"));
    // Equal boxes, equal keys; a different size or area, another image.
    EXPECT_EQ(PageImages::key(2, NormRect::full(), 2000), PageImages::key(2, NormRect::full(), 2000));
    EXPECT_NE(PageImages::key(2, NormRect::full(), 2000), PageImages::key(2, std::nullopt, 2000));
}

TEST(PageImagesTest, RendersOnceThenServesFromTheCache)
{
    PageImages images;
    EXPECT_TRUE(images.image(0, std::nullopt, 120).isNull());  // no set: nothing starts
    EXPECT_FALSE(images.isPending(PageImages::key(0, std::nullopt, 120)));

    // A portrait page turned by /Rotate 90.
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "turned.pdf", onePagePdf("0 0 m 600 700 l S", "/Rotate 90"));
    images.open(urlOf(dir / "turned.pdf"));
    QSignalSpy stored(&images, &PageImages::imageStored);
    const QString key = PageImages::key(0, std::nullopt, 120);
    EXPECT_TRUE(images.image(0, std::nullopt, 120).isNull());
    EXPECT_TRUE(images.isPending(key));
    EXPECT_TRUE(images.image(0, std::nullopt, 120).isNull());  // on its way: nothing new starts
    ASSERT_TRUE(waitUntil([&] { return stored.count() == 1; }));
    const QImage thumb = images.image(0, std::nullopt, 120);
    ASSERT_FALSE(thumb.isNull());
    // The page is turned by /Rotate: its displayed width is the longer side.
    EXPECT_EQ(thumb.size(), QSize(120, 93));
    EXPECT_FALSE(images.isPending(key));

    // A rectangle of the same page is an image of its own.
    EXPECT_TRUE(images.image(0, NormRect(0.8, 0, 0.2, 1), 120).isNull());
    ASSERT_TRUE(waitUntil([&] { return stored.count() == 2; }));
    const QImage strip = images.image(0, NormRect(0.8, 0, 0.2, 1), 120);
    EXPECT_EQ(strip.size(), QSize(31, 120));  // 158.4 x 612 points

    // A page the set doesn't have gives nothing and is not remembered as failed.
    EXPECT_TRUE(images.image(99, std::nullopt, 120).isNull());
    ASSERT_TRUE(waitUntil([&] { return !images.isPending(PageImages::key(99, std::nullopt, 120)); }));
    EXPECT_EQ(images.count(), 2);
}

TEST(PageImagesTest, OldestImagesGoFirstByCountAndByBytes)
{
    // One simple page at several sizes: each size is an image of its own.
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "one.pdf", onePagePdf("0 0 m 600 700 l S"));
    const QUrl url = urlOf(dir / "one.pdf");
    auto key = [](int n) { return PageImages::key(0, std::nullopt, 60 + n); };
    PageImages images;
    images.open(url);
    QSignalSpy stored(&images, &PageImages::imageStored);
    auto fetch = [&](int n) {
        const int before = stored.count();
        images.image(0, std::nullopt, 60 + n);
        return waitUntil([&] { return stored.count() == before + 1; });
    };

    images.setLimits(3, PageImages::kMaxBytes);
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(fetch(n));
    EXPECT_EQ(images.count(), 3);
    EXPECT_FALSE(images.contains(key(0)));
    EXPECT_TRUE(images.contains(key(3)));
    // Reading an image does not move it: image 1 is still the oldest.
    EXPECT_FALSE(images.image(0, std::nullopt, 61).isNull());
    ASSERT_TRUE(fetch(4));
    EXPECT_FALSE(images.contains(key(1)));
    // The evicted image renders again on request.
    ASSERT_TRUE(fetch(0));
    EXPECT_TRUE(images.contains(key(0)));

    // A byte budget of about two images keeps the newest that fit.
    images.open(url);
    EXPECT_EQ(images.count(), 0);
    EXPECT_EQ(images.bytes(), 0);
    ASSERT_TRUE(fetch(10));
    const qint64 one = images.bytes();
    images.open(url);
    images.setLimits(600, 2 * one + one / 2);
    for (int n = 10; n < 14; ++n)
        ASSERT_TRUE(fetch(n));
    EXPECT_EQ(images.count(), 2);
    EXPECT_LE(images.bytes(), 2 * one + one / 2);
    EXPECT_TRUE(images.contains(key(12)));
    EXPECT_TRUE(images.contains(key(13)));
}

TEST(PageImagesTest, ImagesOfAReplacedSetAreDropped)
{
    PageImages images;
    QSignalSpy stored(&images, &PageImages::imageStored);
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "one.pdf", onePagePdf("0 0 m 600 700 l S"));
    images.open(urlOf(qwtest::planset("kegonsa-15-rot.pdf")));
    images.image(0, std::nullopt, PageImages::kEditorPixels);
    images.image(1, std::nullopt, PageImages::kEditorPixels);
    images.open(urlOf(dir / "one.pdf"));
    EXPECT_FALSE(images.isPending(PageImages::key(0, std::nullopt, PageImages::kEditorPixels)));
    images.image(0, std::nullopt, 120);
    ASSERT_TRUE(waitUntil([&] { return images.contains(PageImages::key(0, std::nullopt, 120)); }));
    settle(1500);  // the old renderer finishes its page and must not deliver it
    EXPECT_EQ(images.count(), 1);
    EXPECT_EQ(stored.count(), 1);
    // The new set's page is portrait 612 x 792.
    EXPECT_EQ(images.image(0, std::nullopt, 120).size(), QSize(93, 120));

    images.open(QUrl());
    EXPECT_EQ(images.count(), 0);
    EXPECT_FALSE(images.hasRenderer());
    EXPECT_TRUE(images.image(0, std::nullopt, 120).isNull());
}

// The set's file replaced after it was read: a page drawn before keeps its picture, a page asked
// for after is drawn from nothing and says that the file changed, and the change is told once.
TEST(PageImagesTest, PagesOfAReplacedFileSayTheFileChanged)
{
    qwtest::TempDir dir;
    const std::filesystem::path file = dir / "set.pdf";
    qwtest::writeFile(file, qwtest::blankPagesPdf(3, 612, 792));
    PageImages images;
    QSignalSpy changed(&images, &PageImages::sourceChanged);
    images.open(urlOf(file));
    images.checkSource(std::make_shared<const SourceFingerprint>(SourceFingerprint::take(file)));
    const QString first = PageImages::key(0, std::nullopt, 120);
    images.image(0, std::nullopt, 120);
    ASSERT_TRUE(waitUntil([&] { return images.contains(first); }));

    qwtest::writeFile(dir / "other.pdf", qwtest::blankPagesPdf(3, 792, 612));
    std::filesystem::rename(dir / "other.pdf", file);
    for (const int page : { 1, 2 }) {
        EXPECT_TRUE(images.image(page, std::nullopt, 120).isNull());
        ASSERT_TRUE(waitUntil([&] { return images.undrawn(page).has_value(); })) << page;
        EXPECT_TRUE(images.undrawn(page)->sourceChanged) << page;
        EXPECT_EQ(images.undrawn(page)->why, std::nullopt) << page;
        EXPECT_FALSE(images.contains(PageImages::key(page, std::nullopt, 120))) << page;
        EXPECT_FALSE(images.isPending(PageImages::key(page, std::nullopt, 120))) << page;
    }
    EXPECT_FALSE(images.image(0, std::nullopt, 120).isNull());
    EXPECT_FALSE(images.undrawn(0).has_value());
    // Told before the first page that met the other file came back, and not again.
    EXPECT_EQ(changed.count(), 1);
}
