// The page renderer on files Poppler would never finish: each image has the page's budget, a
// page that ran out of it is not drawn again, and stop() ends the drawing under way and the
// renderer's thread.
#include "app/model/PageRenderer.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

using namespace qw;

namespace {

using namespace std::chrono_literals;
using qwtest::threadCount;
using Clock = std::chrono::steady_clock;

// Delivered images in order, each waited for with a bound, with why the page was not drawn.
class Delivery {
public:
    PageRenderer::Deliver deliver()
    {
        return [this](const QString&, QImage image, std::optional<PageUndrawn> undrawn) {
            std::lock_guard lock(m_lock);
            m_images.push_back(std::move(image));
            m_undrawn.push_back(undrawn);
            m_wake.notify_all();
        };
    }
    std::optional<QImage> wait(std::chrono::milliseconds bound)
    {
        std::unique_lock lock(m_lock);
        if (!m_wake.wait_for(lock, bound, [this] { return !m_images.empty(); }))
            return std::nullopt;
        QImage image = std::move(m_images.front());
        m_images.pop_front();
        lastUndrawn = m_undrawn.front();
        m_undrawn.pop_front();
        return image;
    }
    // Why the image last waited for was not drawn.
    std::optional<PageUndrawn> lastUndrawn;

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<QImage> m_images;
    std::deque<std::optional<PageUndrawn>> m_undrawn;
};

// How long an image may take, bound after bound, with a drawing of `budget` at the end: the page
// worker's open of the file, the second parser's look for forms, the open of its form-less copy
// and the page's size each take up to the open's time first. A guard against a hang only: each
// wait ends with the delivery.
std::chrono::milliseconds imageGuard(std::chrono::milliseconds budget)
{
    return 4 * qw::poppler::Document::kOpenTimeLimit + 2 * budget + 10s;
}

bool outOfTime(const std::optional<PageUndrawn>& undrawn)
{
    return undrawn && undrawn->why == PageUnread::outOfTime;
}

using qwtest::hostile::neverFinishingFiles;

// Each page's drawing ends at its budget and marks the page; the page is then not drawn again,
// by this renderer or by another sharing its budgets, however long that one may draw.
TEST(PageRendererBounds, EveryHostilePageEndsWithinItsLimit)
{
    qwtest::TempDir dir;
    constexpr auto budget = 1000ms;
    for (const auto& file : neverFinishingFiles()) {
        SCOPED_TRACE(file.name);
        qwtest::writeFile(dir / "h.pdf", file.pdf);
        const QString path = QString::fromStdString((dir / "h.pdf").string());
        const auto budgets = std::make_shared<qw::poppler::PageBudgets>();
        Delivery delivery;
        {
            PageRenderer renderer(path, budget, budgets);
            // A preview, then a thumbnail and a crop of the same page.
            const auto start = Clock::now();
            renderer.request(0, std::nullopt, 700, "preview", delivery.deliver());
            renderer.request(0, std::nullopt, 120, "thumbnail", delivery.deliver());
            renderer.request(0, NormRect(0, 0, 0.5, 0.5), 900, "crop", delivery.deliver());
            for (int i = 0; i < 3; ++i) {
                // The first image ends at the budget, after the file is opened.
                const std::optional<QImage> image = delivery.wait(imageGuard(budget));
                ASSERT_TRUE(image) << "request " << i;
                if (!file.formOnly) {
                    EXPECT_TRUE(image->isNull()) << "request " << i;
                    EXPECT_TRUE(outOfTime(delivery.lastUndrawn)) << "request " << i;
                } else if (image->isNull()) {
                    // A drawable page may come back empty only out of time.
                    EXPECT_GE(Clock::now() - start, budget) << "request " << i;
                }
            }
        }
        if (file.formOnly)
            continue;
        EXPECT_EQ(budgets->marked(0), qw::poppler::Unread::outOfTime);
        EXPECT_TRUE(qwtest::childProcesses().empty());  // no worker is left drawing
        // Given all the time there is, a renderer sharing the budgets still answers at once.
        PageRenderer unbounded(path, 0ms, budgets);
        unbounded.request(0, std::nullopt, 700, "again", delivery.deliver());
        const std::optional<QImage> image = delivery.wait(imageGuard(0ms));
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->isNull());
        EXPECT_TRUE(outOfTime(delivery.lastUndrawn));
    }
}

// Each image has the page's whole budget: a heavy but sound page whose drawing takes a good
// share of it is drawn every time, however many times; a page marked elsewhere is not drawn.
TEST(PageRendererBounds, EveryImageHasThePagesWholeBudget)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "h.pdf", qwtest::hostile::pathBombPdf(2));
    const QString path = QString::fromStdString((dir / "h.pdf").string());
    const auto start = Clock::now();
    {
        PageRenderer renderer(path, 0ms);
        Delivery delivery;
        renderer.request(0, std::nullopt, 700, "once", delivery.deliver());
        const std::optional<QImage> image = delivery.wait(imageGuard(0ms));
        ASSERT_TRUE(image && !image->isNull());
        EXPECT_FALSE(delivery.lastUndrawn);
    }
    const auto once = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // Fifteen drawings take five such budgets together.
    const auto limit = std::max(3 * once, std::chrono::milliseconds(200));

    const auto budgets = std::make_shared<qw::poppler::PageBudgets>();
    PageRenderer renderer(path, limit, budgets);
    Delivery delivery;
    for (int i = 0; i < 15; ++i) {
        renderer.request(0, std::nullopt, 700, QStringLiteral("p%1").arg(i), delivery.deliver());
        const std::optional<QImage> image = delivery.wait(imageGuard(limit));
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->isNull()) << "image " << i;
        EXPECT_FALSE(delivery.lastUndrawn) << "image " << i;
    }
    EXPECT_EQ(budgets->marked(0), qw::poppler::Unread::none);

    // Marked elsewhere: not drawn at all.
    const auto marked = std::make_shared<qw::poppler::PageBudgets>();
    marked->record(0, qw::poppler::Unread::outOfTime);
    PageRenderer shared(path, limit, marked);
    shared.request(0, std::nullopt, 700, "spent", delivery.deliver());
    const std::optional<QImage> image = delivery.wait(imageGuard(limit));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isNull());
    EXPECT_TRUE(outOfTime(delivery.lastUndrawn));
}

TEST(PageRendererBounds, StopEndsTheDrawingUnderWayAndTheThread)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "paths.pdf", qwtest::hostile::pathBombPdf(200, true));
    const int before = threadCount();
    {
        // No budget: only stop() can end this page.
        PageRenderer renderer(QString::fromStdString((dir / "paths.pdf").string()), 0ms);
        Delivery delivery;
        renderer.request(0, std::nullopt, 700, "preview", delivery.deliver());
        for (const auto until = Clock::now() + 30s;
             qwtest::childProcesses().empty() && Clock::now() < until;)
            std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(qwtest::childProcesses().empty());  // drawing the page
        std::this_thread::sleep_for(300ms);
        const auto stopped = Clock::now();
        renderer.stop();
        // A guard against a hang only (bench/page_bounds_bench.cpp measures how soon).
        while (!renderer.finished() && Clock::now() - stopped < 10s)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(renderer.finished());
        EXPECT_TRUE(qwtest::childProcesses().empty()) << "the worker ends with the drawing";
        EXPECT_FALSE(delivery.wait(0ms)) << "nothing is delivered after stop()";
    }
    // No more threads than before: one that was already ending then may be gone now.
    EXPECT_LE(threadCount(before), before);
}

}  // namespace
