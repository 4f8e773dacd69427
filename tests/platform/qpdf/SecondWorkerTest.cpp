#include "platform/qpdf/SecondWorker.h"

#include "platform/qpdf/SecondDocument.h"
#include "platform/worker/ProcessMemory.h"
#include "platform/worker/WorkerProcess.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace qw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = SecondFormless::Result::Kind;
using End = SecondWorker::End;

std::string write(const qwtest::TempDir& dir, const std::string& name, const std::string& pdf)
{
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << pdf;
    return path.string();
}

bool noWorkerLeft()
{
    return qwtest::childProcesses("quirewell-second").empty();
}

// The files in the folder the form-less copies are written into.
int copiesLeft()
{
    const std::filesystem::path folder = SecondWorker::copyFolder();
    return int(std::distance(
        std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// Each file costs the second parser gigabytes when it reads every object it names. In the worker
// the ones whose pages reach it end at its bounds and read as unreadable; the ones whose
// trouble no page reaches are screened as ordinary files. This process holds none of it. Each
// costs seconds of processor time: each is a test of its own, so that a busy computer runs them
// side by side.
struct BuildsWithoutEnd {
    const char* name;
    std::string (*pdf)();
    Kind kind;
};

const BuildsWithoutEnd kBuildsWithoutEnd[] = {
    { "UnusedArrayOf30MillionIntegers", [] { return qwtest::hostile::unusedArrayPdf(); },
        Kind::untouched },
    { "UnusedPacked4MillionIntegers", [] { return qwtest::hostile::packedIntegersPdf(); },
        Kind::untouched },
    { "TwoMillionLinkAnnotations", [] { return qwtest::hostile::manyLinksPdf(); },
        Kind::unreadable },
    { "TwoMillionGraphicsStates", [] { return qwtest::hostile::manyGraphicsStatesPdf(); },
        Kind::unreadable },
    { "ThirtyTwoMillionFreeObjects", [] { return qwtest::hostile::freeObjectsPdf(); },
        Kind::unreadable },
};

class FilesTheParserBuildsWithoutEnd : public ::testing::TestWithParam<BuildsWithoutEnd> { };

TEST_P(FilesTheParserBuildsWithoutEnd, CostOnlyTheWorker)
{
    const BuildsWithoutEnd& c = GetParam();
    qwtest::TempDir dir;
    const std::string path = write(dir, "f.pdf", c.pdf());
    const qwtest::MemoryGrowth growth;
    const auto start = Clock::now();
    const SecondWorker::Formless result
        = SecondWorker::formlessFile(path, false, {}, SecondWorker::kTimeLimit);
    // A guard against a hang only: a busy computer may stretch the look to the worker's own
    // clock guard.
    EXPECT_LT(Clock::now() - start,
        worker::WorkerProcess::kGuardFactor * SecondWorker::kTimeLimit + 30s);
    EXPECT_EQ(result.kind, c.kind);
    if (c.kind == Kind::untouched)
        EXPECT_EQ(result.end, End::replied);
    else  // ended at a bound, or the parser gave up inside it
        EXPECT_TRUE(result.end == End::outOfMemory || result.end == End::outOfTime
            || result.end == End::replied)
            << int(result.end);
    EXPECT_FALSE(result.copy);
    EXPECT_EQ(copiesLeft(), 0);
    EXPECT_LT(growth.bytes(), 100ull << 20);
    EXPECT_TRUE(noWorkerLeft());
}

INSTANTIATE_TEST_SUITE_P(SecondWorker, FilesTheParserBuildsWithoutEnd,
    ::testing::ValuesIn(kBuildsWithoutEnd),
    [](const ::testing::TestParamInfo<BuildsWithoutEnd>& info) {
        return std::string(info.param.name);
    });

TEST(SecondWorker, GivesTheVerdictsOfTheParserInThisProcess)
{
    const std::string form = qwtest::hostile::sharedKidsPdf(30);
    const std::string bomb = qwtest::hostile::jbig2BombPdf(qwtest::hostile::Jbig2Place::form);
    for (const std::string* pdf : { &form, &bomb }) {
        const SecondFormless::Result here = SecondFormless::fromData(pdf->data(), pdf->size(), false);
        std::optional<SecondWorker::Formless> there = SecondWorker::formlessData(
            QByteArray::fromStdString(*pdf), false, {}, SecondWorker::kTimeLimit);
        EXPECT_EQ(there->end, End::replied);
        EXPECT_EQ(there->kind, here.kind);
        // The same copy, in a file of this process's own, but for its new file identifier.
        ASSERT_TRUE(there->copy);
        const std::filesystem::path copy = there->copy->path();
        EXPECT_EQ(copy.parent_path(), std::filesystem::path(SecondWorker::copyFolder()));
        EXPECT_EQ(qwtest::readFile(copy).size(), here.bytes.size());
        EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(there->leftOut, here.leftOut);
        // Its last owner gone, so is the copy.
        there.reset();
        EXPECT_FALSE(std::filesystem::exists(copy));
    }
    EXPECT_EQ(std::filesystem::status(SecondWorker::copyFolder()).permissions()
            & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);
    qwtest::TempDir dir;
    const SecondWorker::Formless missing = SecondWorker::formlessFile(
        (dir / "missing.pdf").string(), false, {}, SecondWorker::kTimeLimit);
    EXPECT_EQ(missing.end, End::replied);
    EXPECT_EQ(missing.kind, Kind::unreadable);
    EXPECT_TRUE(noWorkerLeft());
}

TEST(SecondWorker, StopAndTheBudgetEndTheWorkerAtOnce)
{
    qwtest::TempDir dir;
    const std::string path = write(dir, "g.pdf", qwtest::hostile::manyGraphicsStatesPdf());
    const SecondOutline::Limits limits { 40, 50'000, 50 };
    for (const bool stop : { true, false }) {
        SCOPED_TRACE(stop ? "stop" : "budget");
        const auto start = Clock::now();
        const auto probe = [&] { return stop && Clock::now() - start > 300ms; };
        const SecondWorker::ProcessorTime budget = stop ? SecondWorker::kTimeLimit : 300ms;
        const SecondWorker::Formless formless
            = SecondWorker::formlessFile(path, false, probe, budget);
        EXPECT_EQ(formless.end, stop ? End::stopped : End::outOfTime);
        EXPECT_EQ(formless.kind, Kind::unreadable);
        EXPECT_TRUE(noWorkerLeft());
        // A probe that already says stop starts no worker.
        if (stop) {
            EXPECT_EQ(SecondWorker::outline(path, limits, [] { return true; }, budget).end,
                End::stopped);
        }
        EXPECT_LT(Clock::now() - start, 10s);
    }
}

// A worker stopped while it writes a large copy leaves no part of it behind.
TEST(SecondWorker, AStopMidWriteLeavesNoCopy)
{
    qwtest::TempDir dir;
    const std::string path = write(dir, "large.pdf", qwtest::hostile::largeImageFormPdf(7000));
    ASSERT_EQ(copiesLeft(), 0);
    bool seen = false;
    // Stops as soon as the copy's file is there: the worker is writing it.
    const auto probe = [&] { return seen = seen || copiesLeft() > 0; };
    const SecondWorker::Formless formless
        = SecondWorker::formlessFile(path, true, probe, SecondWorker::kTimeLimit);
    EXPECT_EQ(formless.end, End::stopped);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(formless.copy);
    EXPECT_EQ(copiesLeft(), 0);
    EXPECT_TRUE(noWorkerLeft());
}

TEST(SecondWorker, ReadsTheBookmarksAsTheParserHere)
{
    const SecondOutline::Limits limits { 40, 50'000, 50 };
    const std::filesystem::path set = qwtest::planset("qed-6.pdf");
    const auto document = SecondDocument::open(set);
    ASSERT_TRUE(document);
    const std::vector<SecondOutline::Mark> here = SecondOutline::read(*document, limits);
    ASSERT_FALSE(here.empty());
    const SecondWorker::Outline there = SecondWorker::outline(
        set.string(), limits, {}, SecondWorker::kTimeLimit);
    EXPECT_EQ(there.end, End::replied);
    const std::vector<SecondOutline::Entry> entries = SecondOutline::entries(here);
    EXPECT_EQ(there.marks, entries);
    // Fewer asked for, fewer given: the first in the same order.
    const SecondWorker::Outline first = SecondWorker::outline(
        set.string(), { 40, 2, 50 }, {}, SecondWorker::kTimeLimit);
    EXPECT_EQ(first.marks, std::vector(entries.begin(), entries.begin() + 2));

    // A file the parser builds without end has none, and this process holds none of it.
    qwtest::TempDir dir;
    const std::string hostile = write(dir, "free.pdf", qwtest::hostile::freeObjectsPdf());
    const qwtest::MemoryGrowth growth;
    const SecondWorker::Outline none = SecondWorker::outline(
        hostile, limits, {}, SecondWorker::kTimeLimit);
    EXPECT_NE(none.end, End::replied);
    EXPECT_TRUE(none.marks.empty());
    EXPECT_LT(growth.bytes(), 100ull << 20);
    EXPECT_TRUE(noWorkerLeft());
}

// The worker decodes each title and cuts it at a line's length, so a title of tens of megabytes
// reaches this process as a few hundred characters.
TEST(SecondWorker, AnswersBookmarkTitlesDecodedAndCut)
{
    qwtest::TempDir dir;
    const std::string path = write(dir, "long.pdf", qwtest::hostile::longBookmarkTitlePdf());
    const qwtest::MemoryGrowth growth;
    const SecondWorker::Outline outline = SecondWorker::outline(
        path, { 40, 50'000, 50 }, {}, SecondWorker::kTimeLimit);
    EXPECT_LT(growth.bytes(), 20ull << 20);
    ASSERT_EQ(outline.end, End::replied);
    const std::string cut = "A101 - " + std::string(SecondOutline::kMaxTitle - 7, 'X');
    const std::vector<SecondOutline::Entry> expected {
        { cut, 0, 0, -1 },
        { "A-102 \xC3\x9C", 0, 0, -1 },
        { "A-103 \xC3\xA9", 0, 0, -1 },
    };
    EXPECT_EQ(outline.marks, expected);
    EXPECT_TRUE(noWorkerLeft());
}

// The most bookmarks the worker hands back, every title as long as a cut title may be: the reply
// is the largest the walk can give, and it fits the worker's bound. Marks past the most are not
// sent.
TEST(SecondWorker, TheLargestBookmarkReplyFitsItsBound)
{
    // One title shared by every mark: 256 code points of four bytes each in UTF-8.
    std::string title = "\xFE\xFF";
    for (std::size_t i = 0; i < SecondOutline::kMaxTitle; ++i)
        title += "\xD8\x3D\xDE\x01";
    const int marks = int(SecondWorker::kMostMarks) + 10;
    constexpr int kFirst = 10;  // the marks' object numbers start here
    std::string pdf = "%PDF-1.7\n"
                      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>\nendobj\n"
                      "2 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\nendobj\n";
    pdf += "3 0 obj\n<< /Type /Outlines /First " + std::to_string(kFirst) + " 0 R /Last "
        + std::to_string(kFirst + marks - 1) + " 0 R /Count " + std::to_string(marks)
        + " >>\nendobj\n";
    pdf += "4 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n";
    pdf += "5 0 obj\n(" + title + ")\nendobj\n";
    for (int i = 0; i < marks; ++i) {
        const int n = kFirst + i;
        pdf += std::to_string(n) + " 0 obj\n<< /Title 5 0 R /Parent 3 0 R /Dest [4 0 R /Fit]";
        if (i > 0)
            pdf += " /Prev " + std::to_string(n - 1) + " 0 R";
        if (i + 1 < marks)
            pdf += " /Next " + std::to_string(n + 1) + " 0 R";
        pdf += " >>\nendobj\n";
    }
    pdf += "{{xref}}trailer\n<< /Size " + std::to_string(kFirst + marks)
        + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    qwtest::TempDir dir;
    const std::string path = write(dir, "marks.pdf", qwtest::fixupPdf(pdf));
    const SecondWorker::Outline outline = SecondWorker::outline(
        path, { 40, std::size_t(marks), 50 }, {}, SecondWorker::kTimeLimit);
    ASSERT_EQ(outline.end, End::replied);
    ASSERT_EQ(outline.marks.size(), SecondWorker::kMostMarks);
    EXPECT_EQ(outline.marks.back().title.size(), SecondOutline::kMaxTitleBytes);
    EXPECT_EQ(outline.marks.back().page, 0);
    EXPECT_TRUE(noWorkerLeft());
}

}  // namespace
}  // namespace qw
