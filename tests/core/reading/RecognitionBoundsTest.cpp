// Recognition the engine can't be stopped from inside: Stop, the page's budget and a worker that
// dies end it, the page says why, and no recognition is left working.
#include "core/reading/RecognitionWatch.h"
#include "core/reading/SetReader.h"
#include "platform/base/Cancelled.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

using namespace qw;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qw::poppler::Unread;

bool recognitionRunning()
{
    const auto workers = qwtest::childProcesses("quirewell-recognizer");
    return std::any_of(workers.begin(), workers.end(), [](const auto& w) { return w.running; });
}

// A recognition whose worker ran out of memory or died is no "no text": the watch ends the page's
// recognition, tells why, and marks the page as a drawing's end would (a crash the second time).
TEST(RecognitionBounds, ALostRecognitionEndsWithItsReason)
{
    using recognizer::RecognitionLost;
    const QImage image(10, 10, QImage::Format_Grayscale8);
    const std::pair<RecognitionLost::Why, Unread> ends[] {
        { RecognitionLost::Why::outOfMemory, Unread::outOfMemory },
        { RecognitionLost::Why::crashed, Unread::recognitionCrashed },
    };
    for (const auto& [why, ended] : ends) {
        SCOPED_TRACE(int(ended));
        const qw::poppler::PageLimits limits({}, {}, std::make_shared<qw::poppler::PageBudgets>());
        for (int look = 1; look <= 2; ++look) {
            int runs = 0;
            RecognitionWatch watch(limits, 4, [&](const auto&, const auto&) {
                ++runs;
                throw RecognitionLost(why);
            });
            recognizer::RecognizeTextRequest request;
            const auto perform = watch.perform();
            EXPECT_THROW(perform(recognizer::ImageRequestHandler(image, 1), { &request }),
                qw::Cancelled);
            EXPECT_EQ(watch.ended(), ended);
            EXPECT_FALSE(watch.outOfTime());
            // Asked again, the watch ends at once: the page's recognition is over.
            EXPECT_THROW(perform(recognizer::ImageRequestHandler(image, 1), { &request }),
                qw::Cancelled);
            EXPECT_EQ(runs, 1);
            const bool marked = ended == Unread::outOfMemory || look == 2;
            EXPECT_EQ(limits.budgets->marked(4), marked ? ended : Unread::none) << look;
        }
    }
}

// A page of random dots: recognition's layout analysis works on it for minutes without asking
// whether to stop. Stop, the page's budget and a killed worker each end it; the page says why
// and the set's other page reads.
TEST(RecognitionBounds, APageOfDotsEndsAtStopAndAtItsBudget)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "dots.pdf", qwtest::hostile::noisePagePdf(true));
    const QString path = QString::fromStdString((dir / "dots.pdf").string());
    const TitleBlockRegion wholePage(NormRect(0, 0, 1, 1), 200, 200);
    enum class End { stop, budget, killed };
    struct Case {
        const char* name;
        End end;
        std::chrono::milliseconds budget;  // 0: none
        PageUnread why;
    };
    for (const Case& c : { Case { "stop", End::stop, 0ms, PageUnread::outOfTime },
             Case { "budget", End::budget, 2000ms, PageUnread::outOfTime },
             Case { "worker killed", End::killed, 0ms, PageUnread::recognitionCrashed } }) {
        SCOPED_TRACE(c.name);
        SetReader::Options options(true, OCRMode::raw);
        options.workers = 1;
        options.pageTimeLimit = c.budget;
        options.budgets = std::make_shared<qw::poppler::PageBudgets>();
        const Clock::time_point start = Clock::now();
        std::atomic<bool> done = false;
        std::atomic<Clock::time_point> endedAt = Clock::time_point::max();
        int kills = 0;
        // The first page is read first (one thread), and its recognition never ends by itself.
        // A worker that died once may have been ended from outside, so the page's recognition is
        // made once more: that one is killed too, and then the page is marked.
        std::thread killer([&] {
            while (c.end == End::killed && !done && options.budgets->marked(0) == Unread::none) {
                if (!recognitionRunning()) {
                    std::this_thread::sleep_for(10ms);
                    continue;
                }
                std::this_thread::sleep_for(300ms);
                endedAt = Clock::now();
                for (const auto& worker : qwtest::childProcesses("quirewell-recognizer"))
                    if (worker.running && ::kill(worker.pid, SIGKILL) == 0)
                        ++kills;
                while (!done && recognitionRunning())
                    std::this_thread::sleep_for(10ms);
            }
        });
        // Three seconds in, the first page is being recognised.
        const auto stop = [&] { return c.end == End::stop && Clock::now() - start >= 3s; };
        std::vector<SheetRecord> records;
        try {
            records = SetReader::readSet(path, wholePage, options, {}, stop);
            EXPECT_NE(c.end, End::stop) << "the read ended before Stop";
        } catch (const SetReader::Cancelled&) {
            EXPECT_EQ(c.end, End::stop);
        }
        const Clock::time_point finished = Clock::now();
        done = true;
        killer.join();
        if (c.end == End::stop)
            endedAt = start + 3s;
        else if (c.end == End::budget)
            endedAt = start + c.budget;
        // Guards only, loose enough for a busy computer: what ended the page is checked below.
        // The budget's end may come late on the clock by the worker's own guard (ten times it).
        EXPECT_LT(finished - endedAt.load(), c.end == End::budget ? 10 * c.budget + 60s : 60s);
        EXPECT_FALSE(recognitionRunning());
        EXPECT_TRUE(qwtest::childProcesses().empty());  // no page worker either
        if (c.end == End::stop)
            continue;
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].unread, c.why);
        EXPECT_TRUE(records[0].number.isEmpty());
        EXPECT_EQ(records[1].number, "A-102");
        EXPECT_FALSE(records[1].unread);
        if (c.end == End::killed) {
            EXPECT_EQ(kills, 2);
            EXPECT_EQ(options.budgets->marked(0), Unread::recognitionCrashed);
        }
    }
}

}  // namespace
