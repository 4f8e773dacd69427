// A page's budget per look at it (preview, picture, read): looks that finish or are overtaken
// cost the page nothing, a look that runs out marks the page and nothing works on it again, and
// every job on a page ends when the model goes.
#include "ModelTestSupport.h"

#include "app/model/AppModel.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace modeltest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Far less than laying out or drawing the endless page takes, so it is always cut short.
constexpr auto kLimit = 1500ms;
// Longer than any test waits: a look given this much that works on the endless page holds the
// test up, where one that leaves the page alone answers at once.
constexpr auto kNoEnd = 600'000ms;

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

// A sound 200 x 200 page whose number "A-101" lies over `megabytes` MB of tiny filled squares:
// every layout and drawing of it takes a while, and finishes.
struct SlowPage {
    qwtest::TempDir dir;
    QString path;
    QUrl url;
    TitleBlockRegion box { NormRect(0, 0, 1, 1), 200, 200 };
    explicit SlowPage(int megabytes)
    {
        std::string squares;
        for (int i = 0; i < 1000; ++i)
            squares += "1 0 0 1 0.005 0 cm 0 0 0.2 0.2 re f ";
        const int repeat = int((std::int64_t(megabytes) << 20) / std::int64_t(squares.size()));
        const std::string content = qwtest::deflateRepeated(
            "BT /F1 14 Tf 20 170 Td (A-101) Tj ET q 0.5 g 10 10 m ", squares, repeat, "Q\n");
        qwtest::writeFile(dir / "slow.pdf",
            qwtest::fixupPdf(
                "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                "/Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n"
                "4 0 obj\n<< /Length {{len:4}} /Filter /FlateDecode >>\nstream\n"
                + content
                + "\nendstream\nendobj\n"
                  "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
                  "{{xref}}trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n"));
        path = QString::fromStdString((dir / "slow.pdf").string());
        url = urlOf(dir / "slow.pdf");
    }
};

// How long the longest single look at the page takes here and now: its layout, a preview-sized
// drawing and a thumbnail, each timed alone.
std::chrono::milliseconds longestLook(const QString& path)
{
    const auto document = qw::poppler::Document::open(path);
    std::chrono::nanoseconds longest { 0 };
    for (int look = 0; look < 3; ++look) {
        const auto page = document->page(0);
        const auto start = Clock::now();
        if (look == 0)
            page->text(QRectF(0, 0, 200, 200));
        else
            page->render({},
                (look == 1 ? PageImages::kPreviewPixels : PageImages::kThumbnailPixels) / 200,
                false);
        longest = std::max(longest, Clock::now() - start);
        EXPECT_FALSE(page->unfinished());
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

// A guard against a hang for work that opens the file for Poppler, then looks at a page for up to
// `budget` (0: the opening alone): the page worker's open of the file, the second parser's look
// for forms, the open of its form-less copy and the page's size each take up to the open's time
// first.
int lookGuardMs(std::chrono::milliseconds budget = 0ms)
{
    return int((4 * qw::poppler::Document::kOpenTimeLimit + 2 * budget + 10s).count());
}

bool undrawnOutOfTime(AppModel& model, int page)
{
    const std::optional<PageUndrawn> undrawn = model.images().undrawn(page);
    return undrawn && undrawn->why == PageUnread::outOfTime;
}

// A box a little narrower or wider, as the arrow keys move its edge; the number stays inside.
void nudge(AppModel& model, int i)
{
    model.setRegionRect(NormRect(0, 0, i % 2 ? 0.98 : 0.99, 1));
}

}  // namespace

// A page each look at which takes a good share of its budget: many previews, finished and
// overtaken by the next nudge, then its pictures and the read. No look is charged to the next:
// the read gives the page's number and the pictures draw.
TEST(AppModelPageBudgetTest, LooksThatFinishOrAreOvertakenCostThePageNothing)
{
    SlowPage file(6);
    const std::chrono::milliseconds once = longestLook(file.path);
    const auto limit = std::max<std::chrono::milliseconds>(4 * once, 400ms);
    AppModel model(false);
    model.setUseOCR(false);
    model.setPageTimeLimit(limit);
    QSignalSpy previewed(&model, &AppModel::previewFinished);
    model.open(file.url, file.box);
    ASSERT_TRUE(
        waitUntil([&] { return model.phase() == AppModel::Phase::region; }, lookGuardMs()));
    // Together these previews take several budgets.
    constexpr int kFinished = 8;
    for (int i = 0; i <= kFinished; ++i) {
        SCOPED_TRACE("preview " + std::to_string(i));
        if (i > 0)
            nudge(model, i);
        ASSERT_TRUE(waitUntil([&] { return previewed.count() == i + 1; }, lookGuardMs(limit)));
        ASSERT_TRUE(model.regionPreview());
        EXPECT_EQ(model.regionPreview()->number, "A-101");
        EXPECT_FALSE(model.regionPreview()->unread);
    }
    // Previews overtaken by the next nudge, some while they read the page: each is stopped.
    for (int i = 0; i < 5; ++i) {
        nudge(model, kFinished + 1 + i);
        settle(AppModel::kPreviewDelayMs + int(once.count()) * i / 4);
    }
    nudge(model, kFinished + 6);
    ASSERT_TRUE(waitUntil([&] { return !model.previewPending(); }, lookGuardMs(limit)));
    ASSERT_TRUE(model.regionPreview());
    EXPECT_EQ(model.regionPreview()->number, "A-101");
    EXPECT_FALSE(model.regionPreview()->unread);

    for (const double pixels : { PageImages::kPreviewPixels, PageImages::kThumbnailPixels }) {
        model.images().image(0, std::nullopt, pixels);
        const QString key = PageImages::key(0, std::nullopt, pixels);
        // The first picture opens the renderer's document before it draws.
        ASSERT_TRUE(waitUntil([&] { return !model.images().isPending(key); }, lookGuardMs(limit)));
        EXPECT_TRUE(model.images().contains(key)) << key.toStdString();
    }
    EXPECT_FALSE(model.images().undrawn(0));

    model.startReading();
    ASSERT_TRUE(
        waitUntil([&] { return model.phase() == AppModel::Phase::review; }, lookGuardMs(limit)));
    ASSERT_EQ(model.records().size(), 1u);
    EXPECT_EQ(model.records()[0].number, "A-101");
    EXPECT_FALSE(model.records()[0].unread);
}

// The preview runs out of the page's budget and marks the page; the pictures, the next preview
// and the first read then say why without working on it again: each is given time enough never
// to answer if it did. A read asked for again starts afresh, but what the pictures know stays.
TEST(AppModelPageBudgetTest, APageSpentOnceIsNotWorkedOnAgain)
{
    EndlessPage file;
    AppModel model(false);
    QSignalSpy previewed(&model, &AppModel::previewFinished);
    model.setPageTimeLimit(kNoEnd);  // the pictures' budget, fixed when the set opens
    model.open(file.url, file.box);
    model.setPageTimeLimit(kLimit);  // the first preview's
    ASSERT_TRUE(
        waitUntil([&] { return model.phase() == AppModel::Phase::region; }, lookGuardMs()));
    ASSERT_TRUE(waitUntil([&] { return previewed.count() == 1; }, lookGuardMs(kLimit)));
    ASSERT_TRUE(model.regionPreview());
    EXPECT_EQ(model.regionPreview()->unread, PageUnread::outOfTime);
    EXPECT_TRUE(model.regionPreview()->number.isEmpty());

    model.setPageTimeLimit(kNoEnd);
    for (const double pixels : { PageImages::kEditorPixels, PageImages::kThumbnailPixels })
        EXPECT_TRUE(model.images().image(0, std::nullopt, pixels).isNull());
    ASSERT_TRUE(waitUntil([&] { return undrawnOutOfTime(model, 0); }, lookGuardMs(kLimit)));
    // Known undrawn: no picture of the page is asked for again.
    const QString crop = PageImages::key(0, NormRect(0, 0, 0.5, 0.5), 900);
    EXPECT_TRUE(model.images().image(0, NormRect(0, 0, 0.5, 0.5), 900).isNull());
    EXPECT_FALSE(model.images().isPending(crop));

    model.refreshPreview();
    ASSERT_TRUE(waitUntil([&] { return previewed.count() == 2; }, lookGuardMs(kLimit)));
    EXPECT_EQ(model.regionPreview()->unread, PageUnread::outOfTime);

    model.startReading();
    ASSERT_TRUE(waitUntil(
        [&] { return model.phase() == AppModel::Phase::review; }, lookGuardMs(kLimit)));
    ASSERT_EQ(model.records().size(), 1u);
    EXPECT_EQ(model.records()[0].unread, PageUnread::outOfTime);

    model.setPageTimeLimit(kLimit);
    QElapsedTimer timer;
    timer.start();
    model.startReading();
    ASSERT_TRUE(waitUntil(
        [&] { return model.phase() == AppModel::Phase::review; }, lookGuardMs(kLimit)));
    EXPECT_GE(timer.elapsed(), kLimit.count())
        << "a read asked for again has the page's whole time";
    EXPECT_EQ(model.records()[0].unread, PageUnread::outOfTime);
    EXPECT_TRUE(undrawnOutOfTime(model, 0));
}

// A set whose every page takes far longer than its budget: each sample ends by its own budget
// and is marked, and the box step opens with the default box.
TEST(AppModelPageBudgetTest, TheBoxSearchEndsByThePagesBudgets)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "slow.pdf", qwtest::hostile::pathBombSetPdf(3, 0, 10));
    AppModel model(false);
    model.setPageTimeLimit(kLimit);
    QSignalSpy previewed(&model, &AppModel::previewFinished);
    model.open(urlOf(dir / "slow.pdf"));
    // The set's opening, its three samples read at once, and the documents the edge reading opens
    // meet their bounds in turn.
    ASSERT_TRUE(waitUntil(
        [&] { return model.phase() == AppModel::Phase::region; }, 3 * lookGuardMs(kLimit)));
    EXPECT_EQ(model.regionOrigin(), AppModel::RegionOrigin::notFound);
    ASSERT_TRUE(model.region());
    EXPECT_EQ(model.region()->rect, AppModel::kDefaultBox.clamped());
    // The first page's budget is spent: the box step's reading of it says why.
    ASSERT_TRUE(waitUntil([&] { return previewed.count() == 1; }, lookGuardMs(kLimit)));
    ASSERT_TRUE(model.regionPreview());
    EXPECT_EQ(model.regionPreview()->unread, PageUnread::outOfTime);
}

// A box suggestion, a preview and a picture under way on an endless page all end when the model
// goes, with their workers and threads: quitting never waits for a page's budget.
TEST(AppModelPageBudgetTest, DestroyingTheModelEndsEveryJobOnAPage)
{
    EndlessPage file;
    const int before = qwtest::threadCount();
    for (const bool withBox : { false, true }) {
        SCOPED_TRACE(withBox ? "preview and picture" : "box suggestion");
        auto model = std::make_unique<AppModel>(false);  // the full page time: only a stop ends it
        if (withBox) {
            model->open(file.url, file.box);
            ASSERT_TRUE(waitUntil(
                [&] { return model->phase() == AppModel::Phase::region; }, lookGuardMs()));
            model->images().image(0, std::nullopt, PageImages::kEditorPixels);
            // The preview is reading the page now, and the picture drawing it.
            ASSERT_TRUE(waitUntil([&] { return qwtest::childProcesses().size() >= 2; }));
            ASSERT_TRUE(model->previewPending());
        } else {
            model->open(file.url);
            ASSERT_TRUE(waitUntil([&] { return !qwtest::childProcesses().empty(); }));
            ASSERT_EQ(model->phase(), AppModel::Phase::opening);  // still looking for the box
        }
        QElapsedTimer timer;
        timer.start();
        model.reset();
        // Quitting is meant to take well under a second (bench/page_bounds_bench.cpp); this
        // only guards against a hang.
        EXPECT_LT(timer.elapsed(), 10'000);
        EXPECT_TRUE(qwtest::childProcesses().empty());
        EXPECT_LE(qwtest::threadCount(before), before);
    }
}

// A file whose screening by the second parser runs until its worker's bound: quitting while the
// set opens ends that look at once, with its worker.
TEST(AppModelPageBudgetTest, DestroyingTheModelEndsTheLookAtTheFile)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "states.pdf", qwtest::hostile::manyGraphicsStatesPdf());
    auto model = std::make_unique<AppModel>(false);
    model->open(urlOf(dir / "states.pdf"));
    ASSERT_TRUE(waitUntil([&] { return !qwtest::childProcesses("quirewell-second").empty(); }));
    ASSERT_EQ(model->phase(), AppModel::Phase::opening);
    QElapsedTimer timer;
    timer.start();
    model.reset();
    // Quitting is meant to take well under a second, where the screening left to itself runs
    // for seconds more before its worker's memory bound ends it: a loose guard against waiting
    // for that.
    EXPECT_LT(timer.elapsed(), 10'000);
    EXPECT_TRUE(qwtest::childProcesses("quirewell-second").empty());
    EXPECT_TRUE(qwtest::childProcesses().empty());
}
