#include "core/reading/SetReader.h"

#include "core/reading/SheetAnalyzer.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include "SetFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

using namespace qw;

namespace {

using fixtures::Sheet;

// The strip down the right edge of a 1224 x 792 sheet.
TitleBlockRegion stripRegion()
{
    const double w = fixtures::kStripWidth + 6;
    return TitleBlockRegion(NormRect((1224 - w) / 1224, 0, w / 1224, 1), 1224, 792);
}

SetReader::Options options(int workers)
{
    SetReader::Options o(false, OCRMode::raw);
    o.workers = workers;
    return o;
}

QString writeSet(
    const qwtest::TempDir& dir, const std::string& name, const std::vector<Sheet>& sheets)
{
    return fixtures::writePdf(dir.path().string(), name, fixtures::sheetPages(sheets));
}

std::string describe(const std::vector<SheetRecord>& records)
{
    std::string out;
    for (const auto& r : records)
        out += std::to_string(r.page) + ": " + r.toJson().toStdString() + "\n";
    return out;
}

TEST(SetReader, GeneratedSetReadsExactly)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = fixtures::standardSheets();
    std::vector<Sheet> turned = sheets;
    const int rotations[] = { 0, 90, 180, 270 };
    const QSizeF sizes[] = { { 1224, 792 }, { 1728, 1152 }, { 2592, 1728 } };
    for (std::size_t i = 0; i < turned.size(); ++i) {
        turned[i].rotation = rotations[i % 4];
        turned[i].width = sizes[i % 3].width();
        turned[i].height = sizes[i % 3].height();
        if (i % 5 == 0) {
            turned[i].cropX = 36;
            turned[i].cropY = 18;
        }
    }
    struct Row {
        const char* name;
        std::vector<Sheet> sheets;
    } rows[] = { { "upright", sheets }, { "turned, cropped and mixed sizes", turned } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = writeSet(dir, std::string(row.name) + ".pdf", row.sheets);
        const auto records = SetReader::readSet(path, stripRegion(), options(4), {}, {});
        ASSERT_EQ(records.size(), sheets.size());
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const SheetRecord& r = records[i];
            EXPECT_EQ(r.page, int(i));
            EXPECT_EQ(r.number.toStdString(), sheets[i].number);
            EXPECT_EQ(r.title.toStdString(), sheets[i].title);
            EXPECT_EQ(r.source, ReadSource::textLayer);
            EXPECT_TRUE(r.flags.empty()) << describe({ r });
        }
    }
}

TEST(SetReader, SeededFlags)
{
    qwtest::TempDir dir;
    std::vector<Sheet> sheets;
    for (int i = 1; i <= 20; ++i)
        sheets.push_back(
            { "A" + std::to_string(100 + i), "FLOOR PLAN LEVEL " + std::to_string(i) });
    sheets[4].number = "A103";  // the same number as page 2
    sheets[9].number = "A1";  // an unusual pattern in this set
    sheets[14].number.clear();  // a blank title block
    const auto records
        = SetReader::readSet(writeSet(dir, "flags.pdf", sheets), stripRegion(), options(3), {}, {});
    ASSERT_EQ(records.size(), 20u);
    EXPECT_TRUE(records[2].flags.contains(SheetFlag::duplicate)) << describe(records);
    EXPECT_TRUE(records[4].flags.contains(SheetFlag::duplicate));
    EXPECT_TRUE(records[9].flags.contains(SheetFlag::unusualPattern)) << describe({ records[9] });
    EXPECT_TRUE(records[14].flags.contains(SheetFlag::missingNumber)) << describe({ records[14] });
    EXPECT_TRUE(records[14].flags.contains(SheetFlag::missingTitle));
    EXPECT_TRUE(records[0].flags.empty()) << describe({ records[0] });
}

TEST(SetReader, BookmarksFillBlankNumbersAndWrongOnesAreFlagged)
{
    qwtest::TempDir dir;
    std::vector<Sheet> sheets;
    std::vector<fixtures::Bookmark> bookmarks;
    for (int i = 1; i <= 12; ++i) {
        sheets.push_back(
            { "A" + std::to_string(100 + i), "FLOOR PLAN LEVEL " + std::to_string(i) });
        bookmarks.push_back(
            { i - 1, "A" + std::to_string(100 + i) + " - FLOOR PLAN LEVEL " + std::to_string(i) });
    }
    sheets[5].number.clear();  // blank block: the bookmark stands in
    bookmarks[8].second = "A199 - STAIR DETAILS";  // disagrees with the page
    const QString path = fixtures::writePdf(
        dir.path().string(), "marks.pdf", fixtures::sheetPages(sheets), bookmarks);
    const auto records = SetReader::readSet(path, stripRegion(), options(2), {}, {});
    ASSERT_EQ(records.size(), 12u);
    EXPECT_EQ(records[5].number, "A106") << describe({ records[5] });
    EXPECT_EQ(records[5].title, "FLOOR PLAN LEVEL 6");
    EXPECT_TRUE(records[5].flags.count(SheetFlag::bookmark));
    EXPECT_EQ(records[8].number, "A109") << describe({ records[8] });
    EXPECT_TRUE(records[8].flags.count(SheetFlag::bookmark));
    EXPECT_EQ(records[8].bookmark, QString("A199 - STAIR DETAILS"));
    EXPECT_TRUE(records[0].flags.empty()) << describe({ records[0] });
}

TEST(SetReader, WorkerCountsAgreeAndProgressEndsOnce)
{
    qwtest::TempDir dir;
    const QString path = writeSet(dir, "set.pdf", fixtures::standardSheets());
    std::mutex mutex;
    std::vector<std::pair<int, int>> calls;
    auto progress = [&](int done, int total) {
        std::lock_guard lock(mutex);
        calls.emplace_back(done, total);
    };
    const auto one = SetReader::readSet(path, stripRegion(), options(1), progress, {});
    ASSERT_EQ(calls.size(), 30u);
    calls.clear();
    const auto six = SetReader::readSet(path, stripRegion(), options(6), progress, {});
    EXPECT_EQ(one, six);
    EXPECT_EQ(calls.size(), 30u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::pair(30, 30)), 1);
    for (auto [done, total] : calls)
        EXPECT_EQ(total, 30);

    // No more threads than pages, at least one.
    const auto some = SetReader::readTexts(
        path, stripRegion(), std::vector<int> { 3, 1, 99 }, options(0), {}, {});
    ASSERT_EQ(some.size(), 3u);
    EXPECT_EQ(some[0].page, 3);
    EXPECT_EQ(some[1].page, 1);
    EXPECT_EQ(some[2].page, 99);
    EXPECT_EQ(some[2].source, ReadSource::none);
    EXPECT_TRUE(some[2].lines.isEmpty());
}

TEST(SetReader, CancelStopsEarlyWithNoRecords)
{
    qwtest::TempDir dir;
    std::vector<Sheet> many;
    for (int i = 0; i < 4; ++i)
        for (const Sheet& s : fixtures::standardSheets())
            many.push_back(s);
    const QString path = writeSet(dir, "many.pdf", many);
    std::atomic<int> done = 0;
    std::atomic<bool> cancel = false;
    auto progress = [&](int d, int total) {
        done = d;
        if (d * 5 >= total)
            cancel = true;  // about 20 %
    };
    EXPECT_THROW(SetReader::readSet(
                     path, stripRegion(), options(4), progress, [&] { return cancel.load(); }),
        SetReader::Cancelled);
    EXPECT_LT(done.load(), int(many.size()) / 2) << "workers stop before their next page";
}

// A stop while a set's pages are counted ends the count: no later page is asked for, and no
// worker is left.
TEST(SetReader, PageSizesEndsAtTheStop)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "many.pdf", qwtest::blankPagesPdf(200'000, 612, 792));
    const QString path = QString::fromStdString((dir / "many.pdf").string());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point stopAt = Clock::now() + std::chrono::seconds(2);
    std::optional<Clock::time_point> stoppedAt;
    int askedSince = 0;
    const auto stop = [&] {
        if (!stoppedAt && Clock::now() >= stopAt)
            stoppedAt = Clock::now();
        if (stoppedAt)
            ++askedSince;
        return stoppedAt.has_value();
    };
    EXPECT_THROW(SetReader::pageSizes(path, stop), SetReader::Cancelled);
    ASSERT_TRUE(stoppedAt) << "the fixture is counted before the stop";
    // One look at the stop ends the call under way, one more the count.
    EXPECT_LT(askedSince, 20);
    // A loose guard against a hang: the stop is meant to end the count at once.
    EXPECT_LT(Clock::now() - *stoppedAt, std::chrono::seconds(5));
    EXPECT_TRUE(qwtest::childProcesses().empty());
    EXPECT_TRUE(qwtest::childProcesses("quirewell-second").empty());
}

// A page tree that claims two million pages over one real page: nothing is sized by the claim,
// and no page past the real one is asked for (each would be one more look at the stop).
TEST(SetReader, PagesTheFileClaimsButHasNotAreNoPages)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "over.pdf", qwtest::hostile::overcountedPagesPdf(2'000'000));
    const QString path = QString::fromStdString((dir / "over.pdf").string());
    // Far fewer looks than the claimed pages, and far more than waiting on a busy computer asks
    // (one look every few tens of milliseconds).
    int asked = 0;
    const auto stop = [&] { return ++asked > 100'000; };

    const SetReader::PageSizes sizes = SetReader::pageSizes(path, stop);
    EXPECT_EQ(sizes.count, 1);
    EXPECT_EQ(sizes.sizes, std::vector<QSizeF> { QSizeF(200, 200) });

    asked = 0;
    const std::vector<SheetRecord> records
        = SetReader::readSet(path, stripRegion(), options(4), {}, stop);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].page, 0);
}

TEST(SetReader, FileChecks)
{
    qwtest::TempDir dir;
    const QString good = writeSet(dir, "good.pdf",
        { { "A-101", "PLAN", 1224, 792, -90 }, { "A-102", "PLAN", 1224, 792, 45 } });
    const auto sizes = SetReader::pageSizes(good);
    EXPECT_EQ(sizes.count, 2);
    // -90 counts as 270: the stored 1224 x 792 box shows turned; 45 counts as 0.
    EXPECT_EQ(sizes.sizes, (std::vector<QSizeF> { { 792, 1224 }, { 1224, 792 } }));

    qwtest::writeFile(dir / "junk.pdf", "not a pdf");
    const std::string plain = fixtures::makePdf({ fixtures::Page {} });
    qwtest::writeFile(dir / "plain.pdf", plain);
    ASSERT_EQ(qwtest::run("qpdf",
                  { "--encrypt", "secret", "owner", "256", "--", (dir / "plain.pdf").string(),
                      (dir / "locked.pdf").string() })
                  .exitCode,
        0);
    std::string empty = qwtest::fixupPdf(
        "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
    qwtest::writeFile(dir / "empty.pdf", empty);
    const std::pair<const char*, SetReader::ReadError::Kind> rows[] = {
        { "junk.pdf", SetReader::ReadError::Kind::unreadable },
        { "missing.pdf", SetReader::ReadError::Kind::unreadable },
        { "locked.pdf", SetReader::ReadError::Kind::locked },
        { "empty.pdf", SetReader::ReadError::Kind::empty },
    };
    for (auto [name, kind] : rows) {
        const QString path = QString::fromStdString((dir / name).string());
        try {
            SetReader::readSet(path, stripRegion(), options(2), {}, {});
            ADD_FAILURE() << name << " was read";
        } catch (const SetReader::ReadError& e) {
            EXPECT_EQ(e.kind(), kind) << name;
        }
    }
}

// A worker that can't open the file fails the read instead of leaving its pages blank; one whose
// page worker died opening it tries once more, and one refused by the file doesn't.
TEST(SetReader, WorkerThatCannotOpenFailsTheRead)
{
    qwtest::TempDir dir;
    const QString path = writeSet(dir, "set.pdf", fixtures::standardSheets());
    struct Case {
        const char* name;
        bool once;  // only the second opening fails, else every one after the first
        bool died;  // the failures are page workers that died, else files refused
        bool read;
        int opened;
    };
    const Case cases[] {
        { "died once", true, true, true, 4 },
        { "dies every time", false, true, false, 5 },  // two workers, each tried twice
        { "refused", false, false, false, 3 },  // two workers, each tried once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first opening works; the others fail, or only the second does.
        std::atomic<int> opened = 0;
        auto open = [&](const QString& p) {
            const int call = opened++;
            if (call >= 1 && (!c.once || call == 1))
                throw qw::poppler::PopplerError(
                    qw::poppler::PopplerError::Kind::unreadable, "gone", c.died);
            return qw::poppler::Document::open(p);
        };
        try {
            const auto texts = SetReader::detail::readTexts(
                path, stripRegion(), std::nullopt, options(3), {}, {}, open);
            EXPECT_TRUE(c.read) << "the read reported success";
            EXPECT_EQ(texts.size(), fixtures::standardSheets().size());
            for (const RegionText& text : texts)
                EXPECT_FALSE(text.lines.isEmpty()) << text.page;
        } catch (const SetReader::ReadError& e) {
            EXPECT_FALSE(c.read);
            EXPECT_EQ(e.kind(), SetReader::ReadError::Kind::unreadable);
        }
        EXPECT_EQ(opened.load(), c.opened);
    }
}

// The file opened for the read already: a worker whose own opening ran out of time or memory
// fails no read as a file that would not open. Its pages say what ran out; the others are read.
TEST(SetReader, AWorkerWhoseOpeningRanOutLeavesItsPagesSayingWhy)
{
    qwtest::TempDir dir;
    const QString path = writeSet(dir, "set.pdf", fixtures::standardSheets());
    using Kind = qw::poppler::PopplerError::Kind;
    for (const auto& [kind, why] : { std::pair { Kind::outOfTime, PageUnread::outOfTime },
             std::pair { Kind::outOfMemory, PageUnread::outOfMemory } }) {
        SCOPED_TRACE(int(why));
        // The second worker's opening runs out.
        std::atomic<int> opened = 0;
        auto open = [&](const QString& p) {
            if (opened++ == 1)
                throw qw::poppler::PopplerError(kind, "ran out");
            return qw::poppler::Document::open(p);
        };
        const auto texts = SetReader::detail::readTexts(
            path, stripRegion(), std::nullopt, options(2), {}, {}, open);
        ASSERT_EQ(texts.size(), fixtures::standardSheets().size());
        int read = 0, unread = 0;
        for (const RegionText& text : texts) {
            if (text.unread) {
                EXPECT_EQ(*text.unread, why) << text.page;
                EXPECT_TRUE(text.lines.isEmpty()) << text.page;
                ++unread;
            } else {
                EXPECT_FALSE(text.lines.isEmpty()) << text.page;
                ++read;
            }
        }
        // Two workers take every other page; either may open first.
        const int count = int(texts.size());
        EXPECT_TRUE(unread == count / 2 || unread == (count + 1) / 2) << unread;
        EXPECT_EQ(read + unread, count);
    }
}

// A damaged file is refused by a worker that lives: nothing asks for another one.
TEST(SetReader, ADamagedFileIsNoDeadWorker)
{
    qwtest::TempDir dir;
    const std::filesystem::path damaged = dir.path() / "damaged.pdf";
    qwtest::writeFile(damaged, "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n%%EOF\n");
    try {
        qw::poppler::Document::open(QString::fromStdString(damaged.string()));
        ADD_FAILURE() << "the damaged file opened";
    } catch (const qw::poppler::PopplerError& e) {
        EXPECT_EQ(e.kind(), qw::poppler::PopplerError::Kind::unreadable);
        EXPECT_FALSE(e.workerDied());
    }
}

TEST(SetReader, ReadPageWithoutTextInTheBox)
{
    qwtest::TempDir dir;
    fixtures::Page blank;
    blank.width = 1224;
    blank.height = 792;
    blank.texts = { { "FIELD TEXT", 100, 400, 10 } };
    auto doc
        = qw::poppler::Document::open(fixtures::writePdf(dir.path().string(), "b.pdf", { blank }));
    const RegionText text
        = SetReader::readPage(*doc->page(0), 7, stripRegion(), true, OCRMode::cleanup);
    EXPECT_EQ(text.page, 7);
    EXPECT_EQ(text.source, ReadSource::none);
    EXPECT_TRUE(text.lines.isEmpty());
    EXPECT_NEAR(text.frame.width(), fixtures::kStripWidth + 6, 1e-9);
}

TEST(SetReader, RunWorkers)
{
    std::vector<int> seen(5, 0);
    SetReader::runWorkers(5, [&](int i) { seen[std::size_t(i)] = i + 1; });
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 3, 4, 5 }));
    SetReader::runWorkers(0, [&](int) { ADD_FAILURE(); });
    EXPECT_THROW(SetReader::runWorkers(3,
                     [](int i) {
                         if (i == 1)
                             throw std::runtime_error("x");
                     }),
        std::runtime_error);
}

}  // namespace

namespace {

// The real sets, read by the test-support program with the truth file's box, give the truth's
// numbers and titles.
class RealSetReading : public ::testing::TestWithParam<const char*> { };

TEST_P(RealSetReading, ReadsToTheTruthFile)
{
    const std::string name = GetParam();
    QFile truthFile(QString::fromStdString(qwtest::planset(name + ".truth.json").string()));
    ASSERT_TRUE(truthFile.open(QIODevice::ReadOnly));
    const QJsonArray pages = QJsonDocument::fromJson(truthFile.readAll())["pages"].toArray();
    const QJsonArray b = pages.first()["box"].toArray();
    const std::string box = std::to_string(b[0].toDouble()) + "," + std::to_string(b[1].toDouble())
        + "," + std::to_string(b[2].toDouble()) + "," + std::to_string(b[3].toDouble());
    const auto run
        = qwtest::run(QW_READ_SET_TOOL, { qwtest::planset(name + ".pdf").string(), "--box", box });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QList<QByteArray> lines = QByteArray::fromStdString(run.out).trimmed().split('\n');
    ASSERT_EQ(lines.size(), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        const QJsonObject got = QJsonDocument::fromJson(lines[i]).object();
        const QJsonObject want = pages[i].toObject();
        EXPECT_EQ(got["page"].toInt(), want["page"].toInt());
        EXPECT_EQ(got["number"].toString(), want["number"].toString()) << lines[i].toStdString();
        EXPECT_EQ(got["title"].toString(), want["title"].toString()) << lines[i].toStdString();
        EXPECT_EQ(got["source"].toString(), "textLayer");
    }
}

INSTANTIATE_TEST_SUITE_P(Plansets, RealSetReading, ::testing::Values("qed-6", "kegonsa-15-rot"));

}  // namespace
