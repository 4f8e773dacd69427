// The set reader on files the second parser builds without end: the screening and the
// bookmarks run in its worker, so this process stays small, every page or the file says why it
// wasn't read, and no worker is left.
#include "core/reading/BoxSuggestion.h"
#include "core/reading/PageGuard.h"
#include "core/reading/ReadError.h"
#include "core/reading/SetReader.h"
#include "pdf/reader/PDFSource.h"
#include "platform/base/Cancelled.h"
#include "platform/poppler/PopplerDocument.h"
#include "platform/qpdf/SecondWorker.h"
#include "platform/worker/ProcessMemory.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>

using namespace qw;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool noWorkerLeft()
{
    return qwtest::childProcesses("quirewell-second").empty()
        && qwtest::childProcesses("quirewell-pages").empty();
}

// The bound on this process's growth is our own strict reader's share, well under the 500 MB the
// application's own process may take: its tables cost 32 bytes per object they list, and a
// cross-reference stream is held decoded while it is read (about 215 MB on the packed integers'
// 4 million objects). The second parser's gigabytes are never here. The sanitizers keep freed
// memory in quarantine for a while (up to 256 MB), so their build gets that much more.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kOwnReaderShare = (400ull + 256) << 20;
#else
constexpr std::uint64_t kOwnReaderShare = 400ull << 20;
#endif

// A read of one page meets these bounds one after another: our reader's opening, the second
// parser's look, the page worker's opening and the page's budget, each processor time. Three
// times their sum tells a hang from a slow, busy machine (the workers' own clock guard allows ten).
constexpr auto kHangGuard = 3
    * (PDFSource::kTimeLimit + SecondWorker::kTimeLimit + poppler::Document::kOpenTimeLimit
        + PageGuard::kPageTimeLimit);

enum class Outcome { reads, unchecked, notRead, fileRefused };
struct BoundsCase {
    const char* name;
    std::string (*pdf)();
    Outcome outcome;
};

// Each file costs seconds of processor time: each is a test of its own, so that a busy computer
// runs them side by side.
const BoundsCase kBoundsCases[] = {
    // Their trouble is in nothing a page reaches.
    { "UnusedArrayOf30MillionIntegers", [] { return qwtest::hostile::unusedArrayPdf(); },
        Outcome::reads },
    { "UnusedPacked4MillionIntegers", [] { return qwtest::hostile::packedIntegersPdf(); },
        Outcome::reads },
    // The second parser's worker ends at its bound; the files hide what they hold in object
    // streams, so their pages can't be handed over unchecked, and say which bound it was.
    { "TwoMillionGraphicsStates", [] { return qwtest::hostile::manyGraphicsStatesPdf(); },
        Outcome::unchecked },
    // The page worker can't give the page either: the page says why.
    { "TwoMillionLinkAnnotations", [] { return qwtest::hostile::manyLinksPdf(); },
        Outcome::notRead },
    // Opening the file for its pages runs past the page worker's memory: the read fails saying
    // so, not as a file that can't be read.
    { "ThirtyTwoMillionFreeObjects", [] { return qwtest::hostile::freeObjectsPdf(); },
        Outcome::fileRefused },
    // Our own reader refuses its tables, which list more objects than a PDF may hold, before
    // storing them; the page is read without the notes that reader would have given it.
    { "NineMillionFreeObjects", [] { return qwtest::hostile::freeObjectsPdf(9'000'000); },
        Outcome::reads },
};

class SetReaderOnHostileFiles : public ::testing::TestWithParam<BoundsCase> { };

TEST_P(SetReaderOnHostileFiles, SaysWhyAndStaysSmall)
{
    const BoundsCase& c = GetParam();
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "s.pdf", c.pdf());
    const QString path = QString::fromStdString((dir / "s.pdf").string());
    const SetReader::Options options(false, OCRMode::raw);
    const qwtest::MemoryGrowth growth;
    const auto start = Clock::now();
    try {
        const std::vector<SheetRecord> records = SetReader::readSet(
            path, TitleBlockRegion(NormRect(0, 0, 1, 1), 200, 200), options, {}, {});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].number, c.outcome == Outcome::reads ? "A-101" : "");
        if (c.outcome == Outcome::unchecked) {
            // Its memory, or on a slow machine the file's time: never damage.
            EXPECT_TRUE(records[0].unread == PageUnread::uncheckedOutOfMemory
                || records[0].unread == PageUnread::uncheckedOutOfTime)
                << records[0].toJson().toStdString();
        } else if (c.outcome == Outcome::notRead) {
            EXPECT_TRUE(records[0].unread) << records[0].toJson().toStdString();
        } else if (c.outcome == Outcome::reads) {
            EXPECT_FALSE(records[0].unread);
        }
        EXPECT_NE(c.outcome, Outcome::fileRefused);
    } catch (const SetReader::ReadError& error) {
        EXPECT_EQ(c.outcome, Outcome::fileRefused);
        // Its memory, or on a slow machine the opening's time.
        EXPECT_TRUE(error.kind() == SetReader::ReadError::Kind::outOfMemory
            || error.kind() == SetReader::ReadError::Kind::outOfTime)
            << error.what();
    }
    EXPECT_LT(Clock::now() - start, kHangGuard);
    EXPECT_LT(growth.bytes(), kOwnReaderShare);
    EXPECT_TRUE(noWorkerLeft());
}

INSTANTIATE_TEST_SUITE_P(SecondParserBounds, SetReaderOnHostileFiles,
    ::testing::ValuesIn(kBoundsCases),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

// Stop while every read thread waits on the second parser's look at the file: the read ends at
// once, and neither its worker nor a page worker is left.
TEST(SecondParserBounds, StopEndsTheLookAtTheFile)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "s.pdf", qwtest::hostile::manyGraphicsStatesPdf());
    const QString path = QString::fromStdString((dir / "s.pdf").string());
    const auto start = Clock::now();
    std::atomic<bool> stopped = false;
    std::atomic<Clock::rep> stoppedAt = 0;
    const SetReader::CancelProbe stop = [&] {
        if (!stopped && Clock::now() - start > 1s
            && !qwtest::childProcesses("quirewell-second").empty()) {
            stoppedAt = Clock::now().time_since_epoch().count();
            stopped = true;
        }
        return stopped.load();
    };
    EXPECT_THROW(SetReader::readSet(path, TitleBlockRegion(NormRect(0, 0, 1, 1), 200, 200),
                     SetReader::Options(false, OCRMode::raw), {}, stop),
        Cancelled);
    ASSERT_TRUE(stopped);
    EXPECT_LT(Clock::now() - Clock::time_point(Clock::duration(stoppedAt.load())), 5s);
    EXPECT_TRUE(noWorkerLeft());
}

}  // namespace
