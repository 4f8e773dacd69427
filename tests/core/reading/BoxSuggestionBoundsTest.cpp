// The box search's bounds: Stop ends it at once with its page workers; otherwise only each page's
// own budget cuts a look short, so the box is the same however busy the machine is. Pages whose
// own look ran past their budget are marked; pages Stop cut short are not.
#include "core/reading/BoxSuggestion.h"

#include "platform/poppler/PopplerDocument.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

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

// Two spinning threads per core while it lives, each for at most kBusyAtMost, so a failed test
// never leaves the machine busy.
class BusyCores {
public:
    static constexpr auto kBusyAtMost = 10min;
    BusyCores()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const auto until = Clock::now() + kBusyAtMost;
        for (unsigned i = 0; i < 2 * cores; ++i)
            m_threads.emplace_back([this, until] {
                volatile std::uint64_t spin = 0;
                while (!m_done.load(std::memory_order_relaxed) && Clock::now() < until) {
                    for (int j = 0; j < 100'000; ++j)
                        spin = spin + 1;
                }
            });
    }
    ~BusyCores()
    {
        m_done = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> m_done = false;
    std::vector<std::thread> m_threads;
};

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

// Sample pages that each take far longer than their budget, read three at a time: every one
// runs out its own budget and is marked, however long the pages before it took, and the pages
// read give the box. The answer never depends on how long the search as a whole has taken.
TEST(BoxSuggestionBounds, EverySampleEndsOnlyByItsOwnBudget)
{
    struct Case {
        const char* name;
        int firstSlow;
        bool found;
    };
    const Case cases[] = {
        { "every sample page slow", 0, false },
        { "the last four sample pages slow", 4, true },
    };
    // Long enough for a text-only page's layout on a busy machine; the slow pages never finish.
    constexpr auto kBudget = 3s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir dir;
        const QString path = write(dir, qwtest::hostile::pathBombSetPdf(8, c.firstSlow, kSlowRepeats));
        auto budgets = std::make_shared<qw::poppler::PageBudgets>();
        const SetReader::BoxSearch search
            = SetReader::searchRegion(path, 8, false, budgets, {}, kBudget);
        const auto& found = search.found;
        EXPECT_TRUE(qwtest::childProcesses().empty());
        // Nothing read is no answer about the title block: the search says why instead.
        EXPECT_EQ(search.unread,
            c.found ? std::nullopt
                    : std::optional(SetReader::SamplesUnread { PageUnread::outOfTime, 0 }));
        std::vector<Unread> expected(8, Unread::none);
        std::fill(expected.begin() + c.firstSlow, expected.end(), Unread::outOfTime);
        EXPECT_EQ(marks(*budgets, 8), expected);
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

// Sample pages that can't be read for what they are (the PDF reader won't make them, or their
// annotations' text can't be told from theirs) are no samples: with none left the search says
// they couldn't be read and why, never that no title block was found; with some left, the box
// comes from those.
TEST(BoxSuggestionBounds, SamplePagesThatCantBeReadAreToldApartFromNoTitleBlock)
{
    constexpr int kUnmade = 10'001;  // more annotations than the PDF reader makes a page with
    constexpr int kTooManyAreas = 2'001;  // more comments than a page's notes may tell
    struct Case {
        const char* name;
        std::string pdf;
        std::optional<SetReader::SamplesUnread> unread;
    };
    const Case cases[] = {
        { "every page unmade", qwtest::hostile::sharedAnnotationsSetPdf(8, 0, kUnmade),
            SetReader::SamplesUnread { PageUnread::unmade, 0 } },
        { "every page's comments past its notes",
            qwtest::hostile::sharedAnnotationsSetPdf(8, 0, kTooManyAreas, "Text"),
            SetReader::SamplesUnread { PageUnread::tooManyNoteAreas, 0 } },
        { "the last four pages unmade", qwtest::hostile::sharedAnnotationsSetPdf(8, 4, kUnmade),
            std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir dir;
        const QString path = write(dir, c.pdf);
        const SetReader::BoxSearch search = SetReader::searchRegion(path, 8, false);
        EXPECT_EQ(search.unread, c.unread);
        ASSERT_EQ(search.found.has_value(), !c.unread);
        if (!search.found)
            continue;
        EXPECT_LT(search.found->second, 4);
        const NormRect& box = search.found->first.rect;
        EXPECT_TRUE(box.contains(QPointF(710.0 / 792, 1 - 30.0 / 612)))
            << box.x << " " << box.y << " " << box.width << " " << box.height;
    }
}

// The real sets' boxes as the search finds them on a quiet machine, with recognition allowed as
// the application does: found again alike with every core kept busy, where the pages take far
// longer but none runs out of its budget.
TEST(BoxSuggestionBounds, RealSetsGiveTheSameBoxOnABusyMachine)
{
    struct Case {
        const char* file;
        NormRect box;
        int page;
    };
    const Case cases[] = {
        { "qed-6.pdf", NormRect(0.400023109, 0.798580901, 0.599976891, 0.201419099), 1 },
        { "kegonsa-15-rot.pdf", NormRect(0.841404805, 0.717342004, 0.158595195, 0.267880266), 0 },
    };
    for (const Case& c : cases) {
        const QString path = QString::fromStdString(qwtest::planset(c.file).string());
        for (const bool busy : { false, true }) {
            SCOPED_TRACE(std::string(c.file) + (busy ? ", busy" : ", quiet"));
            std::optional<BusyCores> load;
            if (busy)
                load.emplace();
            const auto found = SetReader::suggestRegion(path, 8, true);  // as the application asks
            load.reset();
            ASSERT_TRUE(found);
            const NormRect& box = found->first.rect;
            EXPECT_EQ(found->second, c.page);
            EXPECT_NEAR(box.x, c.box.x, 1e-6);
            EXPECT_NEAR(box.y, c.box.y, 1e-6);
            EXPECT_NEAR(box.width, c.box.width, 1e-6);
            EXPECT_NEAR(box.height, c.box.height, 1e-6);
        }
    }
}
