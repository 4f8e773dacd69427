// The box step: where the box comes from, drawing and fitting it, "Find It Again", boxes of other
// sets and the debounced preview.
#include "ModelTestSupport.h"

#include "app/model/AppModel.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace qw;

using namespace modeltest;

namespace {

const TitleBlockRegion kQedBox(NormRect(0.022, 0.885, 0.957, 0.09), 2448, 1584);

std::unique_ptr<AppModel> quietModel()
{
    auto model = std::make_unique<AppModel>(false);
    model->setUseOCR(false);
    return model;
}

bool settled(const AppModel& m)
{
    return m.phase() != AppModel::Phase::opening && m.phase() != AppModel::Phase::reading;
}

// Opens qed-6 with its box given, into the box step, and waits for the first preview.
bool openQedInBoxStep(AppModel& model, QSignalSpy& previews)
{
    model.open(urlOf(qwtest::planset("qed-6.pdf")), kQedBox);
    return waitUntil([&] { return model.phase() == AppModel::Phase::region && previews.count() == 1; });
}

}  // namespace

TEST(AppModelBoxStepTest, WhereTheBoxComesFrom)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "blank.pdf", onePagePdf("0 0 m 10 10 l S"));
    RegionMemory remembered;
    remembered.remember(kQedBox, QStringLiteral("qed-6.pdf"), QDateTime::currentDateTimeUtc());

    const struct {
        const char* name;
        std::filesystem::path file;
        std::optional<TitleBlockRegion> given;
        RegionMemory memory;
        AppModel::Phase phase;
        AppModel::RegionOrigin origin;
        std::optional<TitleBlockRegion> box;  // when known in advance
        std::optional<QString> previewNumber;  // when a preview is expected
    } cases[] = {
        { "remembered", qwtest::planset("qed-6.pdf"), std::nullopt, remembered,
            AppModel::Phase::review, AppModel::RegionOrigin::remembered, kQedBox, std::nullopt },
        { "suggested", qwtest::planset("qed-6.pdf"), std::nullopt, {}, AppModel::Phase::region,
            AppModel::RegionOrigin::suggested, std::nullopt, QStringLiteral("*") },
        { "not found", dir / "blank.pdf", std::nullopt, {}, AppModel::Phase::region,
            AppModel::RegionOrigin::notFound,
            TitleBlockRegion(NormRect(0.75, 0.75, 0.23, 0.23), 612, 792), QString() },
        { "drawn", qwtest::planset("qed-6.pdf"), kQedBox, {}, AppModel::Phase::region,
            AppModel::RegionOrigin::drawn, kQedBox, QStringLiteral("C100") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = quietModel();
        model->setMemory(c.memory);
        QSignalSpy previews(model.get(), &AppModel::previewFinished);
        model->open(urlOf(c.file), c.given);
        ASSERT_TRUE(waitUntil([&] { return settled(*model); }));
        EXPECT_EQ(model->phase(), c.phase);
        EXPECT_EQ(model->regionOrigin(), c.origin);
        ASSERT_TRUE(model->region());
        if (c.box) {
            EXPECT_EQ(model->region(), c.box);
        }
        if (c.previewNumber) {
            ASSERT_TRUE(waitUntil([&] { return previews.count() == 1; }));
            ASSERT_TRUE(model->regionPreview());
            EXPECT_EQ(model->regionPreview()->page, model->regionPage());
            // The suggester picks its page; the preview reads that page's number.
            const QStringList qed = { "C100", "A101", "A102", "A103", "A200", "A300" };
            EXPECT_EQ(model->regionPreview()->number,
                *c.previewNumber == QStringLiteral("*") ? qed.value(model->regionPage())
                                                        : *c.previewNumber);
        } else {
            settle(400);
            EXPECT_EQ(previews.count(), 0);
        }
    }
}

TEST(AppModelBoxStepTest, BoxFromAnotherSetAndRememberedList)
{
    auto model = quietModel();
    RegionMemory memory;
    const TitleBlockRegion other(NormRect(0.8, 0.6, 0.15, 0.35), 3024, 2160);
    for (int i = 0; i < 8; ++i) {
        memory.remember(TitleBlockRegion(NormRect(0.1 * i, 0.5, 0.05, 0.05), 3024, 2160),
            QStringLiteral("Set %1.pdf").arg(i), QDateTime::currentDateTimeUtc());
    }
    memory.remember(other, QStringLiteral("Tower.pdf"), QDateTime::currentDateTimeUtc());
    model->setMemory(memory);
    QSignalSpy previews(model.get(), &AppModel::previewFinished);
    ASSERT_TRUE(openQedInBoxStep(*model, previews));

    const auto boxes = model->rememberedBoxes();
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes.front().setName, QStringLiteral("Tower"));
    model->useRegion(boxes.front());
    EXPECT_EQ(model->region(), other);  // as remembered, reference size included
    EXPECT_EQ(model->regionOrigin(), AppModel::RegionOrigin::drawn);
    ASSERT_TRUE(waitUntil([&] { return previews.count() == 2; }));

    // The open set's own box is never offered.
    model->startReading();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::review; }));
    for (const auto& entry : model->rememberedBoxes())
        EXPECT_NE(entry.setName, QStringLiteral("qed-6"));
}

TEST(AppModelBoxStepTest, DrawingClampsAndNeedsAPage)
{
    auto model = quietModel();
    model->setRegionRect(NormRect(0.1, 0.1, 0.2, 0.2));  // no pages: nothing
    EXPECT_EQ(model->region(), std::nullopt);

    QSignalSpy previews(model.get(), &AppModel::previewFinished);
    ASSERT_TRUE(openQedInBoxStep(*model, previews));
    model->setRegionPage(1);
    model->setRegionRect(NormRect(-0.2, 0.95, 1.5, 0.3));
    ASSERT_TRUE(model->region());
    EXPECT_EQ(model->region()->rect, NormRect(0, 0.95, 1, 1.0 - 0.95));
    EXPECT_EQ(model->region()->referenceSize(), model->pageSizes()[1]);
    EXPECT_EQ(model->regionRect(), model->region()->rectFor(model->pageSizes()[1]));

    const auto before = model->region();
    model->setRegionPage(6);  // past the last page
    model->setRegionRect(NormRect(0.1, 0.1, 0.2, 0.2));
    EXPECT_EQ(model->region(), before);
    EXPECT_EQ(model->regionRect(), std::nullopt);
}

TEST(AppModelBoxStepTest, PreviewWaitsForChangesToSettle)
{
    auto model = quietModel();
    QSignalSpy previews(model.get(), &AppModel::previewFinished);
    ASSERT_TRUE(openQedInBoxStep(*model, previews));
    previews.clear();

    // Three changes 60 ms apart: one reading, for the last page.
    for (int page = 1; page <= 3; ++page) {
        model->setRegionPage(page);
        settle(60);
    }
    EXPECT_TRUE(model->previewPending());
    ASSERT_TRUE(waitUntil([&] { return previews.count() == 1; }));
    settle(500);
    EXPECT_EQ(previews.count(), 1);
    EXPECT_EQ(model->regionPreview()->page, 3);
    EXPECT_EQ(model->regionPreview()->number, QStringLiteral("A103"));

    // Changing the reading settings does not refresh; the next change does.
    model->setUseOCR(true);
    settle(400);
    EXPECT_EQ(previews.count(), 1);
    model->setUseOCR(false);
    model->setRegionPage(4);
    ASSERT_TRUE(waitUntil([&] { return previews.count() == 2; }));
    EXPECT_EQ(model->regionPreview()->number, QStringLiteral("A200"));

    // Opening another set drops a pending preview.
    model->setRegionPage(5);
    model->closeSet();
    EXPECT_FALSE(model->previewPending());
    settle(500);
    EXPECT_EQ(previews.count(), 2);
}

TEST(AppModelBoxStepTest, AdjustAndLeaveTheBoxStep)
{
    auto model = quietModel();
    QSignalSpy previews(model.get(), &AppModel::previewFinished);
    ASSERT_TRUE(openQedInBoxStep(*model, previews));
    model->leaveRegion();  // opened straight into the box step: stays
    EXPECT_EQ(model->phase(), AppModel::Phase::region);

    model->startReading();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::review; }));
    model->setRegionPage(3);
    model->setSelection({ 5, 2, 4 });
    model->adjustRegion();
    EXPECT_EQ(model->phase(), AppModel::Phase::region);
    EXPECT_EQ(model->regionPage(), 2);
    EXPECT_TRUE(model->hadRecords());
    model->setSelection({});
    model->leaveRegion();
    EXPECT_EQ(model->phase(), AppModel::Phase::review);
    model->adjustRegion();
    EXPECT_EQ(model->regionPage(), 2);
}

TEST(AppModelBoxStepTest, FindItAgainAppliesOnlyInTheSameBoxStep)
{
    auto model = quietModel();
    QSignalSpy previews(model.get(), &AppModel::previewFinished);
    QSignalSpy finds(model.get(), &AppModel::findFinished);
    ASSERT_TRUE(openQedInBoxStep(*model, previews));

    // Found after the user drew another box: the found box replaces it.
    model->setRegionRect(NormRect(0.1, 0.1, 0.1, 0.1));
    model->findTitleBlockAgain();
    ASSERT_TRUE(waitUntil([&] { return finds.count() == 1; }));
    EXPECT_TRUE(finds.at(0).at(0).toBool());
    EXPECT_EQ(model->regionOrigin(), AppModel::RegionOrigin::suggested);
    EXPECT_GT(model->region()->rect.y, 0.7);

    // Reading began before the search ended: the box in use stays.
    model->setRegionRect(NormRect(0.02, 0.88, 0.96, 0.1));
    const auto drawn = model->region();
    model->findTitleBlockAgain();
    model->startReading();
    ASSERT_TRUE(waitUntil([&] { return finds.count() == 2; }));
    EXPECT_FALSE(finds.at(1).at(0).toBool());
    EXPECT_EQ(model->region(), drawn);
    EXPECT_EQ(model->regionOrigin(), AppModel::RegionOrigin::drawn);

    // Another set opened meanwhile: its box stays.
    ASSERT_TRUE(waitUntil([&] { return settled(*model); }));
    model->adjustRegion();
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "other.pdf", onePagePdf("0 0 m 10 10 l S"));
    const TitleBlockRegion otherBox(NormRect(0.5, 0.5, 0.3, 0.3), 612, 792);
    model->findTitleBlockAgain();
    model->open(urlOf(dir / "other.pdf"), otherBox);
    ASSERT_TRUE(waitUntil([&] { return finds.count() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return settled(*model); }));
    EXPECT_FALSE(finds.at(2).at(0).toBool());
    EXPECT_EQ(model->region(), otherBox);
    EXPECT_EQ(model->regionOrigin(), AppModel::RegionOrigin::drawn);
}

TEST(AppModelBoxStepTest, FindItAgainIsBusyOnceAndSaysWhenItFindsNothing)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "drawing.pdf", onePagePdf("0 0 m 10 10 l S"));
    auto model = quietModel();
    QSignalSpy finds(model.get(), &AppModel::findFinished);
    model->open(urlOf(dir / "drawing.pdf"), TitleBlockRegion(NormRect(0.5, 0.5, 0.3, 0.3), 612, 792));
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::region; }));
    const auto box = model->region();

    model->findTitleBlockAgain();
    EXPECT_TRUE(model->findingTitleBlock());
    model->findTitleBlockAgain();  // a second press while it runs starts nothing
    ASSERT_TRUE(waitUntil([&] { return !model->findingTitleBlock(); }));
    settle(300);
    EXPECT_EQ(finds.count(), 1);
    EXPECT_EQ(model->notice(),
        QStringLiteral("No title block was found. Draw a box around it on the page."));
    EXPECT_EQ(model->region(), box);

    // The user's own box answers it.
    model->setRegionRect(NormRect(0.6, 0.6, 0.2, 0.2));
    EXPECT_EQ(model->notice(), std::nullopt);

    // A search of a set that was closed meanwhile leaves the next set free to search.
    model->findTitleBlockAgain();
    model->closeSet();
    EXPECT_FALSE(model->findingTitleBlock());
    ASSERT_TRUE(waitUntil([&] { return finds.count() == 2; }));
    EXPECT_EQ(model->notice(), std::nullopt);
}

// Opening a set whose sample pages can't be read (every page lists more annotations than the PDF
// reader makes a page with): the box step starts from the default box and says why, never that
// no title block was found.
TEST(AppModelBoxStepTest, AnOpenWhoseSamplePagesCantBeReadSaysWhy)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "shared.pdf", qwtest::hostile::sharedAnnotationsSetPdf(8, 0, 10'001));
    auto model = quietModel();
    model->open(urlOf(dir / "shared.pdf"));
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::region; }));
    EXPECT_EQ(model->samplesUnread(), (SetReader::SamplesUnread { PageUnread::unmade, 0 }));
    EXPECT_EQ(model->notice(), std::nullopt);
    EXPECT_EQ(model->regionOrigin(), AppModel::RegionOrigin::notFound);
    EXPECT_EQ(model->regionPage(), 0);
    ASSERT_TRUE(model->region());
    EXPECT_EQ(model->region()->rect, AppModel::kDefaultBox.clamped());
}

// A search that could read none of its sample pages (every page lists more annotations than the
// PDF reader makes a page with) says that, and why, not that no title block was found; the box
// stays, and the user's own box answers it as it answers "nothing found".
TEST(AppModelBoxStepTest, FindItAgainSaysWhenItCouldReadNoSamplePage)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "shared.pdf", qwtest::hostile::sharedAnnotationsSetPdf(8, 0, 10'001));
    auto model = quietModel();
    QSignalSpy finds(model.get(), &AppModel::findFinished);
    model->open(urlOf(dir / "shared.pdf"), TitleBlockRegion(NormRect(0.5, 0.5, 0.3, 0.3), 792, 612));
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::region; }));
    const auto box = model->region();

    model->findTitleBlockAgain();
    ASSERT_TRUE(waitUntil([&] { return finds.count() == 1; }, 120000));
    EXPECT_FALSE(finds.at(0).at(0).toBool());
    EXPECT_EQ(model->samplesUnread(), (SetReader::SamplesUnread { PageUnread::unmade, 0 }));
    EXPECT_EQ(model->notice(), std::nullopt);
    EXPECT_EQ(model->region(), box);

    model->setRegionRect(NormRect(0.6, 0.6, 0.2, 0.2));
    EXPECT_EQ(model->samplesUnread(), std::nullopt);
    EXPECT_EQ(model->notice(), std::nullopt);
}
