// The box search's bounds: Stop ends it at once with its page workers, and the search as a whole
// takes about one page's budget, answering from the pages it read in that time. Pages whose own
// look ran past their budget are marked; pages the search's bound or Stop cut short are not.
#include "core/reading/BoxSuggestion.h"

#include "platform/poppler/PopplerDocument.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace qw;
using namespace std::chrono_literals;
using qw::poppler::Unread;

namespace {

using Clock = std::chrono::steady_clock;

// Slow pages draw their squares this many times over: far longer to lay out than any budget
// here.
constexpr int kSlowRepeats = 10;

QString write(const qwtest::TempDir& dir, const std::string& pdf)
{
    qwtest::writeFile(dir / "set.pdf", pdf);
    return QString::fromStdString((dir / "set.pdf").string());
}

std::vector<Unread> marks(const qw::poppler::PageBudgets& budgets, int pages)
{
    std::vector<Unread> out;
    for (int i = 0; i < pages; ++i)
        out.push_back(budgets.marked(i));
    return out;
}

}  // namespace

// Stop while every sampling thread works on a page that would take far longer than its budget:
// the search ends at once with nothing, its workers gone, and no page marked.
TEST(BoxSuggestionBounds, StopEndsTheSearchAndItsWorkersAtOnce)
{
    qwtest::TempDir dir;
    const QString path = write(dir, qwtest::hostile::pathBombSetPdf(8, 0, kSlowRepeats));
    for (const bool ocr : { false, true }) {
        SCOPED_TRACE(ocr ? "recognition on" : "recognition off");
        auto budgets = std::make_shared<qw::poppler::PageBudgets>();
        std::atomic<bool> stop = false;
        auto search = std::async(std::launch::async, [&] {
            return SetReader::suggestRegion(path, 8, ocr, budgets, [&] { return stop.load(); });
        });
        // A failed check below must not leave the search to run out its budgets.
        struct StopOnExit {
            std::atomic<bool>& stop;
            ~StopOnExit() { stop = true; }
        } stopOnExit { stop };
        // Stop once the sampling threads are at work on their pages.
        const auto startedBy = Clock::now() + 60s;
        while (qwtest::childProcesses().size() < std::size_t(SetReader::kSampleThreads)
            && Clock::now() < startedBy)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(qwtest::childProcesses().size(), std::size_t(SetReader::kSampleThreads));
        std::this_thread::sleep_for(500ms);
        const auto stoppedAt = Clock::now();
        stop = true;
        // A page's budget is 30 s: only the stop can end the search this soon.
        ASSERT_EQ(search.wait_for(10s), std::future_status::ready);
        EXPECT_LT(Clock::now() - stoppedAt, 10s);
        EXPECT_FALSE(search.get());
        EXPECT_TRUE(qwtest::childProcesses().empty());
        EXPECT_EQ(marks(*budgets, 8), std::vector<Unread>(8, Unread::none));
    }
}

// Sample pages that each take far longer than their budget: a page a thread starts in time ends by
// its own budget and is marked; the search's bound then ends the pages started after them (not
// marked) and no further page is started. Sample pages read in time give the box. Which slow pages
// start in time depends on how busy the machine is, so only what must hold is checked.
TEST(BoxSuggestionBounds, TheSearchTakesAboutOnePageBudget)
{
    struct Case {
        const char* name;
        int firstSlow;
        bool found;
        bool firstMarked;  // the first page is slow, and started at once
    };
    const Case cases[] = {
        { "every sample page slow", 0, false, true },
        { "the last four sample pages slow", 4, true, false },
    };
    // Longer than kSearchGrace: the pages started after the first ones could not run out their own
    // budget before the search's bound.
    constexpr auto kBudget = 3s;
    static_assert(kBudget > SetReader::kSearchGrace);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir dir;
        const QString path = write(dir, qwtest::hostile::pathBombSetPdf(8, c.firstSlow, kSlowRepeats));
        auto budgets = std::make_shared<qw::poppler::PageBudgets>();
        const auto start = Clock::now();
        const auto found = SetReader::suggestRegion(path, 8, false, budgets, {}, kBudget);
        // Only against a hang: one look at each page in turn would take 8 budgets.
        EXPECT_LT(Clock::now() - start, 4 * (kBudget + SetReader::kSearchGrace));
        EXPECT_TRUE(qwtest::childProcesses().empty());
        const std::vector<Unread> marked = marks(*budgets, 8);
        int count = 0;
        for (int i = 0; i < 8; ++i) {
            if (marked[std::size_t(i)] == Unread::none)
                continue;
            ++count;
            EXPECT_EQ(marked[std::size_t(i)], Unread::outOfTime) << i;
            EXPECT_GE(i, c.firstSlow) << i;  // only a slow page runs out its own budget
        }
        // A thread runs out one page's budget at most before the search's bound ends the rest.
        EXPECT_LE(count, SetReader::kSampleThreads);
        if (c.firstMarked) {
            EXPECT_EQ(marked[0], Unread::outOfTime);
        }
        ASSERT_EQ(found.has_value(), c.found);
        if (!found)
            continue;
        // The box is placed from the pages read: around their numbers, low on the right.
        EXPECT_LT(found->second, c.firstSlow);
        const NormRect& box = found->first.rect;
        EXPECT_TRUE(box.contains(QPointF(710.0 / 792, 1 - 30.0 / 612)))
            << box.x << " " << box.y << " " << box.width << " " << box.height;
    }
}
