// The page renderer on files Poppler would never finish: each page's images share one budget,
// and stop() ends the drawing under way and the renderer's thread.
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

bool outOfTime(const std::optional<PageUndrawn>& undrawn)
{
    return undrawn && undrawn->why == PageUnread::outOfTime;
}

using qwtest::hostile::neverFinishingFiles;

TEST(PageRendererBounds, EveryHostilePageEndsWithinItsLimit)
{
    qwtest::TempDir dir;
    constexpr auto budget = 1000ms;
    for (const auto& file : neverFinishingFiles()) {
        SCOPED_TRACE(file.name);
        qwtest::writeFile(dir / "h.pdf", file.pdf);
        PageRenderer renderer(QString::fromStdString((dir / "h.pdf").string()), budget);
        Delivery delivery;
        // A preview, then a thumbnail and a crop of the same page.
        const auto start = Clock::now();
        renderer.request(0, std::nullopt, 700, "preview", delivery.deliver());
        renderer.request(0, std::nullopt, 120, "thumbnail", delivery.deliver());
        renderer.request(0, NormRect(0, 0, 0.5, 0.5), 900, "crop", delivery.deliver());
        for (int i = 0; i < 3; ++i) {
            const std::optional<QImage> image = delivery.wait(budget + 5s);
            ASSERT_TRUE(image) << "request " << i;
            if (!file.formOnly) {
                EXPECT_TRUE(image->isNull()) << "request " << i;
                EXPECT_TRUE(outOfTime(delivery.lastUndrawn)) << "request " << i;
            } else if (image->isNull()) {  // a drawable page may come back empty only out of time
                EXPECT_GE(Clock::now() - start, budget) << "request " << i;
            }
        }
        // The first image spends the limit; the page is not drawn again for the others.
        EXPECT_LT(Clock::now() - start, budget + 1s);
    }
}

// A page's images share its one budget: a heavy but sound page is drawn until its budget is
// spent, then says so and is not drawn again; a budget spent by the set's other work counts too.
TEST(PageRendererBounds, APagesImagesShareItsOneBudget)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "h.pdf", qwtest::hostile::pathBombPdf(2));
    const QString path = QString::fromStdString((dir / "h.pdf").string());
    const auto start = Clock::now();
    {
        PageRenderer renderer(path, 0ms);
        Delivery delivery;
        renderer.request(0, std::nullopt, 700, "once", delivery.deliver());
        const std::optional<QImage> image = delivery.wait(60s);
        ASSERT_TRUE(image && !image->isNull());
        EXPECT_FALSE(delivery.lastUndrawn);
    }
    const auto once = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    const auto limit = std::max(3 * once, std::chrono::milliseconds(200));

    PageRenderer renderer(path, limit);
    Delivery delivery;
    int drawn = 0;
    bool spent = false;
    for (int i = 0; i < 15; ++i) {
        renderer.request(0, std::nullopt, 700, QStringLiteral("p%1").arg(i), delivery.deliver());
        const std::optional<QImage> image = delivery.wait(60s);
        ASSERT_TRUE(image);
        if (!image->isNull()) {
            EXPECT_FALSE(spent) << "drawn again after its budget was spent, image " << i;
            ++drawn;
        } else {
            EXPECT_TRUE(outOfTime(delivery.lastUndrawn)) << "image " << i;
            spent = true;
        }
    }
    EXPECT_GE(drawn, 1);
    EXPECT_TRUE(spent);

    // Marked elsewhere: not drawn at all.
    const auto budgets = std::make_shared<qw::poppler::PageBudgets>();
    budgets->record(0, qw::poppler::Unread::outOfTime);
    PageRenderer shared(path, limit, budgets);
    shared.request(0, std::nullopt, 700, "spent", delivery.deliver());
    const std::optional<QImage> image = delivery.wait(60s);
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
        std::this_thread::sleep_for(300ms);
        const auto stopped = Clock::now();
        renderer.stop();
        while (!renderer.finished() && Clock::now() - stopped < 5s)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(renderer.finished());
        EXPECT_LT(Clock::now() - stopped, 1s);
        EXPECT_FALSE(delivery.wait(0ms)) << "nothing is delivered after stop()";
    }
    // No more threads than before: one that was already ending then may be gone now.
    EXPECT_LE(threadCount(before), before);
}

}  // namespace
