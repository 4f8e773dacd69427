// One budget per page for everything the model does to it (preview, pictures, first read), pages
// that can't be drawn saying why, and every job on a page ended when the model goes.
#include "ModelTestSupport.h"

#include "app/model/AppModel.h"
#include "core/reading/BoxSuggestion.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace modeltest;
using namespace std::chrono_literals;

namespace {

// Far less than laying out or drawing the endless page takes, so it is always cut short.
constexpr auto kLimit = 1500ms;
// Well under the limit: an answer this quick did not work on the page.
constexpr int kQuickMs = 1000;

// The whole page as the box, on a page of endless tiny paths.
struct EndlessPage {
    qwtest::TempDir dir;
    QUrl url;
    TitleBlockRegion box { NormRect(0, 0, 1, 1), 200, 200 };
    EndlessPage()
    {
        qwtest::writeFile(dir / "paths.pdf", qwtest::hostile::pathBombPdf(100));
        url = urlOf(dir / "paths.pdf");
    }
};

bool undrawnOutOfTime(AppModel& model, int page)
{
    const std::optional<PageUndrawn> undrawn = model.images().undrawn(page);
    return undrawn && undrawn->why == PageUnread::outOfTime;
}

}  // namespace

// The preview spends the page's budget; the pictures, the next preview and the first read then
// say why without working on the page again. A read asked for again starts afresh, but what the
// pictures know stays.
TEST(AppModelPageBudgetTest, APageSpentOnceIsNotWorkedOnAgain)
{
    EndlessPage file;
    AppModel model(false);
    model.setPageTimeLimit(kLimit);
    QSignalSpy previewed(&model, &AppModel::previewFinished);
    model.open(file.url, file.box);
    ASSERT_TRUE(waitUntil([&] { return model.phase() == AppModel::Phase::region; }));
    ASSERT_TRUE(waitUntil([&] { return previewed.count() == 1; }));
    ASSERT_TRUE(model.regionPreview());
    EXPECT_EQ(model.regionPreview()->unread, PageUnread::outOfTime);
    EXPECT_TRUE(model.regionPreview()->number.isEmpty());

    // Quick answers only: working on the page would take the whole limit again.
    QElapsedTimer timer;
    timer.start();
    for (const double pixels : { PageImages::kEditorPixels, PageImages::kThumbnailPixels })
        EXPECT_TRUE(model.images().image(0, std::nullopt, pixels).isNull());
    ASSERT_TRUE(waitUntil([&] { return undrawnOutOfTime(model, 0); }));
    EXPECT_LT(timer.elapsed(), kQuickMs);
    // Known undrawn: no picture of the page is asked for again.
    const QString crop = PageImages::key(0, NormRect(0, 0, 0.5, 0.5), 900);
    EXPECT_TRUE(model.images().image(0, NormRect(0, 0, 0.5, 0.5), 900).isNull());
    EXPECT_FALSE(model.images().isPending(crop));

    model.refreshPreview();
    timer.restart();
    ASSERT_TRUE(waitUntil([&] { return previewed.count() == 2; }));
    EXPECT_EQ(model.regionPreview()->unread, PageUnread::outOfTime);
    EXPECT_LT(timer.elapsed(), AppModel::kPreviewDelayMs + kQuickMs);

    timer.restart();
    model.startReading();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == AppModel::Phase::review; }));
    ASSERT_EQ(model.records().size(), 1u);
    EXPECT_EQ(model.records()[0].unread, PageUnread::outOfTime);
    EXPECT_LT(timer.elapsed(), kQuickMs);

    timer.restart();
    model.startReading();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == AppModel::Phase::review; }));
    EXPECT_GE(timer.elapsed(), 1200) << "a read asked for again has the page's whole time";
    EXPECT_EQ(model.records()[0].unread, PageUnread::outOfTime);
    EXPECT_TRUE(undrawnOutOfTime(model, 0));
}

// A set whose every page takes far longer than its budget: the box search gives up after about one
// budget (its own time, not the pages' full 30 s) and the box step opens with the default box.
TEST(AppModelPageBudgetTest, TheBoxSearchTakesAboutOnePageBudget)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "slow.pdf", qwtest::hostile::pathBombSetPdf(3, 0, 10));
    AppModel model(false);
    model.setPageTimeLimit(kLimit);
    QSignalSpy previewed(&model, &AppModel::previewFinished);
    QElapsedTimer timer;
    timer.start();
    model.open(urlOf(dir / "slow.pdf"));
    ASSERT_TRUE(waitUntil([&] { return model.phase() == AppModel::Phase::region; }));
    // Only against a hang: one look at each page in turn would take three budgets.
    EXPECT_LT(timer.elapsed(), 4 * (kLimit + SetReader::kSearchGrace).count());
    EXPECT_EQ(model.regionOrigin(), AppModel::RegionOrigin::notFound);
    ASSERT_TRUE(model.region());
    EXPECT_EQ(model.region()->rect, AppModel::kDefaultBox.clamped());
    // The first page's budget is spent: the box step's reading of it says why.
    ASSERT_TRUE(waitUntil([&] { return previewed.count() == 1; }));
    ASSERT_TRUE(model.regionPreview());
    EXPECT_EQ(model.regionPreview()->unread, PageUnread::outOfTime);
}

// A box suggestion, a preview and a picture under way on an endless page all end when the model
// goes: quitting never waits for a page's budget.
TEST(AppModelPageBudgetTest, DestroyingTheModelEndsEveryJobOnAPage)
{
    EndlessPage file;
    for (const bool withBox : { false, true }) {
        SCOPED_TRACE(withBox ? "preview and picture" : "box suggestion");
        auto model = std::make_unique<AppModel>(false);  // the full page time: only a stop ends it
        if (withBox) {
            model->open(file.url, file.box);
            ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::region; }));
            model->images().image(0, std::nullopt, PageImages::kEditorPixels);
            settle(AppModel::kPreviewDelayMs + 500);  // the preview is reading the page now
            ASSERT_TRUE(model->previewPending());
        } else {
            model->open(file.url);
            settle(500);
            ASSERT_EQ(model->phase(), AppModel::Phase::opening);  // still looking for the box
        }
        QElapsedTimer timer;
        timer.start();
        model.reset();
        EXPECT_LT(timer.elapsed(), 2000);
    }
}
