// The copier in its worker: what it copies and every error come back as the copier in this
// process gives them, and a source on which the copier builds without end costs only the worker.
#include "pdf/copy/CopierWorker.h"

#include "pdf/copy/CopierProtocol.h"
#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/PageCopier.h"
#include "pdf/reader/PDFSource.h"
#include "platform/crypto/Crypto.h"
#include "platform/worker/Framing.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <QIODevice>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <functional>

namespace qw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const CopierWorker::Stop kNeverStop = [] { return false; };

bool noCopierLeft()
{
    return qwtest::childProcesses("quirewell-copier").empty();
}

// What a copy attempt ended in, told apart by kind and words.
std::string outcomeOf(const std::function<void()>& copy)
{
    try {
        copy();
        return "ok";
    } catch (const ExactCopyError& e) {
        return "copy " + std::to_string(int(e.kind())) + " " + std::to_string(e.page()) + " "
            + e.text();
    } catch (const fs::filesystem_error& e) {
        return "file " + e.code().message() + " " + e.path1().filename().string();
    }
}

TEST(CopierWorker, CopiesAndFailsAsTheCopierHere)
{
    qwtest::TempDir dir;
    const std::string pdf = qwtest::blankPagesPdf(3, 612, 792);
    qwtest::writeFile(dir / "set.pdf", pdf);
    qwtest::writeFile(dir / "damaged.pdf", pdf.substr(0, pdf.size() / 2));
    qwtest::writeFile(dir / "taken.pdf", "someone else's");

    {
        CopierWorker copier(dir / "set.pdf", kNeverStop);
        EXPECT_EQ(copier.pageCount(), 3);
        EXPECT_EQ(copier.digest(), crypto::sha256(crypto::bytesOf(pdf)));
        copier.write({ 2, 0 }, dir / "two.pdf", kNeverStop);
        PDFSource written(PDFBytes::fromFile(dir / "two.pdf"), [] { return false; }, false);
        EXPECT_EQ(written.pages().size(), 2u);
        EXPECT_FALSE(fs::exists(dir / "two.pdf.part"));
    }

    struct Case {
        const char* name;
        fs::path source;
        std::vector<int> pages;
        fs::path to;
    };
    const Case cases[] = {
        { "a damaged source", dir / "damaged.pdf", { 0 }, dir / "a.pdf" },
        { "a page that isn't there", dir / "set.pdf", { 3 }, dir / "b.pdf" },
        { "a name that is taken", dir / "set.pdf", { 0 }, dir / "taken.pdf" },
        { "a folder that isn't there", dir / "set.pdf", { 0 }, dir / "none" / "c.pdf" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string here = outcomeOf(
            [&] { PageCopier(c.source, kNeverStop).write(c.pages, c.to, kNeverStop); });
        const std::string there = outcomeOf(
            [&] { CopierWorker(c.source, kNeverStop).write(c.pages, c.to, kNeverStop); });
        EXPECT_NE(here, "ok");
        EXPECT_EQ(there, here);
        EXPECT_EQ(qwtest::readFile(dir / "taken.pdf"), "someone else's");
    }
    EXPECT_TRUE(noCopierLeft());
}

// Valid files past our reader's limits are refused as too large, not as damaged, in the worker
// as here.
TEST(CopierWorker, ASourcePastOurLimitsIsTooLargeNotDamaged)
{
    qwtest::TempDir dir;
    const struct {
        const char* name;
        std::string pdf;
        std::string outcome;
    } cases[] = {
        { "a flat page tree", qwtest::hostile::flatPageTreePdf(PDFSource::kMaxPages + 2),
            "copy 3 0 it has too many pages" },
        { "a deep page tree", qwtest::hostile::deepPageTreePdf(),
            "copy 3 0 its page list is too deep" },
        { "an array nested deeper than we read", qwtest::hostile::nestedArrayPdf(),
            "copy 3 0 objects nested too deep" },
        { "an object stream past our cap", qwtest::hostile::largeObjectStreamPdf(),
            "copy 3 0 a stream that unpacks to far too much" },
        { "more updates than we follow", qwtest::hostile::manyUpdatesPdf(),
            "copy 3 0 it has too many updates" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::writeFile(dir / "s.pdf", c.pdf);
        // Opening refuses the first ones; copying the page reaches the others.
        EXPECT_EQ(outcomeOf([&] {
            PageCopier(dir / "s.pdf", kNeverStop).write({ 0 }, dir / "here.pdf", kNeverStop);
        }),
            c.outcome);
        EXPECT_EQ(outcomeOf([&] {
            CopierWorker(dir / "s.pdf", kNeverStop).write({ 0 }, dir / "there.pdf", kNeverStop);
        }),
            c.outcome);
    }
    EXPECT_TRUE(noCopierLeft());
}

// A reply this side can't place is our fault, never the file's damage; the kinds it knows come
// through as sent.
TEST(CopierWorker, AReplyOfAnUnknownKindIsOurFault)
{
    const auto replied = [](quint8 outcome, quint8 kind) {
        QByteArray reply;
        QDataStream out(&reply, QIODevice::WriteOnly);
        worker::prepared(out);
        out << outcome << kind << QByteArray("its words") << qint32(4);
        QDataStream in(reply);
        worker::prepared(in);
        return outcomeOf([&] { CopierWorker::checkedReply(in); });
    };
    const quint8 exact = quint8(CopierProtocol::Outcome::exactCopy);
    EXPECT_EQ(replied(exact, quint8(ExactCopyError::Kind::damaged)), "copy 0 0 its words");
    EXPECT_EQ(replied(exact, quint8(ExactCopyError::Kind::mismatch)), "copy 1 4 its words");
    EXPECT_EQ(replied(exact, quint8(ExactCopyError::Kind::tooLarge)), "copy 3 0 its words");
    EXPECT_EQ(replied(exact, 9), "copy 4 0 the copier answered what we don't know");
    EXPECT_EQ(replied(7, 0), "copy 4 0 the copier stopped working on it");
}

// A copier whose worker died says so, not that the source is damaged; nothing is left behind.
TEST(CopierWorker, AWorkerThatDiedIsNoDamage)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "set.pdf", qwtest::blankPagesPdf(2, 612, 792));
    CopierWorker copier(dir / "set.pdf", kNeverStop);
    const auto workers = qwtest::childProcesses("quirewell-copier");
    ASSERT_EQ(workers.size(), 1u);
    ASSERT_EQ(::kill(workers[0].pid, SIGKILL), 0);
    EXPECT_EQ(outcomeOf([&] { copier.write({ 0 }, dir / "a.pdf", kNeverStop); }),
        "copy 4 0 the copier stopped working on it");
    EXPECT_FALSE(fs::exists(dir / "a.pdf.part"));
    EXPECT_FALSE(fs::exists(dir / "a.pdf"));
    EXPECT_TRUE(noCopierLeft());
}

// 2 million graphics states on the page: copying its resources builds gigabytes in our reader
// and the second parser. The worker is ended at its bound, or at once at Stop, and leaves no part
// file; this process holds none of it.
TEST(CopierWorker, AHostileSourceCostsOnlyTheWorker)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "s.pdf", qwtest::hostile::manyGraphicsStatesPdf());
    for (const bool stopping : { false, true }) {
        SCOPED_TRACE(stopping ? "stopped" : "at its bound");
        const qwtest::MemoryGrowth growth;
        // The source opens unstopped: on a slow machine the open alone may take longer than the
        // stop's wait, and a stop then would end what the test doesn't look at.
        CopierWorker copier(dir / "s.pdf", kNeverStop);
        std::atomic<bool> stopped = false;
        const auto start = Clock::now();
        const CopierWorker::Stop stop = [&] {
            if (stopping && !stopped && Clock::now() - start > 300ms)
                stopped = true;
            return stopped.load();
        };
        if (stopping)
            EXPECT_THROW(copier.prepare({ 0 }, dir / "out.pdf", stop), CopyCancelled);
        else
            EXPECT_EQ(outcomeOf([&] { copier.prepare({ 0 }, dir / "out.pdf", stop); }),
                "copy 3 0 copying it needs far too much memory");
        // The copy has no clock: only its memory bound or the stop ends it.
        EXPECT_EQ(stopped.load(), stopping);
        EXPECT_FALSE(fs::exists(dir / "out.pdf.part"));
        EXPECT_FALSE(fs::exists(dir / "out.pdf"));
        EXPECT_LT(growth.bytes(), 100ull << 20);
    }
    EXPECT_TRUE(noCopierLeft());
}

}  // namespace
}  // namespace qw
