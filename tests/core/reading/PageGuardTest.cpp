// Reading through the page guard: annotation text found by our own reader stays out at every
// rotation, and pages Poppler can't finish read as empty instead of holding the read up.
#include "core/reading/PageGuard.h"

#include "core/reading/BoxSuggestion.h"
#include "core/reading/SetReader.h"
#include "pdf/reader/worker/NotesProtocol.h"
#include "platform/base/Cancelled.h"
#include "platform/qpdf/SecondWorker.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

using namespace qw;

namespace {

using namespace std::chrono_literals;
using qwtest::threadCount;
using Clock = std::chrono::steady_clock;

// What a read of one page meets in turn before the page's own budget: the notes worker's look,
// the page worker's opening, the second parser's look for forms, the opening of its form-less
// copy and the page's size.
constexpr std::chrono::milliseconds kBeforeTheBudget = PageNotesTable::kTimeLimit
    + SecondWorker::kTimeLimit + 3 * qw::poppler::Document::kOpenTimeLimit;

// How long a read bounded by `bound` may take before it counts as hung: every bound before it,
// then many times its own, so that a busy machine never fails it. What ended the work is checked
// apart.
constexpr std::chrono::milliseconds hangGuard(std::chrono::milliseconds bound)
{
    return kBeforeTheBudget + std::max<std::chrono::milliseconds>(10 * bound, 10s);
}

QString write(const qwtest::TempDir& dir, const std::string& name, const std::string& bytes)
{
    qwtest::writeFile(dir / name, bytes);
    return QString::fromStdString((dir / name).string());
}

// A 600 x 400 page (crop box offset from the origin) with page text, a comment drawing its own
// text, a hidden stamp and a link over page text.
std::string annotatedPage(int rotate)
{
    return qwtest::fixupPdf("%PDF-1.7\n"
                            "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "2 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 /Rotate "
        + std::to_string(rotate)
        + " >>\nendobj\n"
          "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
          "4 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [-50 -50 700 500] "
          "/CropBox [0 0 600 400] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R "
          "/Annots [6 0 R 8 0 R 9 0 R] >>\nendobj\n"
          "5 0 obj\n<< /Length {{len:5}} >>\nstream\n"
          "BT /F1 10 Tf 50 300 Td (HELLO WORLD) Tj ET\n"
          "BT /F1 10 Tf 110 110 Td (LINKED TEXT) Tj ET\nendstream\nendobj\n"
          "6 0 obj\n<< /Type /Annot /Subtype /FreeText /Rect [300 300 500 320] /Contents (N) "
          "/DA (/F1 10 Tf 0 g) /AP << /N 7 0 R >> >>\nendobj\n"
          "7 0 obj\n<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << "
          "/F1 3 0 R >> >> /Length {{len:7}} >>\nstream\nBT /F1 10 Tf 2 5 Td (NOTE A200) Tj ET\n"
          "endstream\nendobj\n"
          "8 0 obj\n<< /Type /Annot /Subtype /Link /Rect [100 100 300 130] /Border [0 0 0] "
          ">>\nendobj\n"
          "9 0 obj\n<< /Type /Annot /Subtype /Stamp /F 2 /Rect [0 0 10 10] >>\nendobj\n"
          "{{xref}}trailer\n<< /Size 10 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
}

TEST(PageGuard, AnnotationTextStaysOutAtEveryRotation)
{
    qwtest::TempDir dir;
    for (int rotate : { 0, 90, 180, 270, -90 }) {
        SCOPED_TRACE(rotate);
        const QString path = write(dir, "a.pdf", annotatedPage(rotate));
        const PageGuard guard(path, {});
        ASSERT_EQ(guard.notes().pageCount(), 1);
        // The comment only: the link lies over page text and the stamp is hidden.
        EXPECT_EQ(guard.notes().forPage(0, 1).annotationText.size(), 1u);
        EXPECT_TRUE(guard.notes().forPage(0, 2).annotationText.empty());

        const auto doc = guard.open();
        const auto page = guard.page(*doc, 0);
        const QString all = page->text(QRectF(QPointF(0, 0), page->displaySize()));
        EXPECT_TRUE(all.contains("HELLO WORLD")) << all.toStdString();
        EXPECT_TRUE(all.contains("LINKED TEXT")) << all.toStdString();
        EXPECT_FALSE(all.contains("NOTE")) << all.toStdString();
        // Unguarded, the comment's text is there: the notes are what keep it out.
        EXPECT_TRUE(
            doc->page(0)->text(QRectF(QPointF(0, 0), page->displaySize())).contains("NOTE"));
    }
}

TEST(PageGuard, AFormTooLargeToBuildRefusesItsWidgetPages)
{
    qwtest::TempDir dir;
    const QString small = write(dir, "small.pdf", qwtest::hostile::fieldTreePdf(3));
    const PageGuard fine(small, {});
    EXPECT_FALSE(fine.notes().formRefused());
    const auto doc = fine.open();
    EXPECT_EQ(fine.page(*doc, 0)->text({ 0, 0, 200, 200 }), "A-101");

    const QString huge = write(dir, "huge.pdf", qwtest::hostile::fieldTreePdf(40));
    const PageGuard guard(huge, {});
    EXPECT_TRUE(guard.notes().formRefused());
    EXPECT_TRUE(guard.notes().forPage(0, 1).refused);
    EXPECT_TRUE(guard.notes().forPage(0, 3).refused) << "counts disagree: every page";
    const auto hugeDoc = guard.open();
    EXPECT_TRUE(guard.page(*hugeDoc, 0)->unfinished());

    // A file our reader refuses gives no notes; the kit still reads it.
    const std::string whole = qwtest::readFile(dir / "small.pdf");
    const QString damaged = write(dir, "damaged.pdf", whole.substr(0, whole.size() - 40));
    EXPECT_EQ(PageNotesTable::read(damaged, {}).pageCount(), -1);
}

// A page listing far more annotations than a page may, packed in object streams: the notes worker
// tells that the page's notes are missing, and this process barely grows.
TEST(PageNotes, APageWithTooManyAnnotationsCostsThisProcessLittle)
{
    qwtest::TempDir dir;
    // Read in this process, this many cost it some 300 MB.
    const QString path = write(dir, "links.pdf", qwtest::hostile::packedLinksPdf(250'000));
    const auto workers = qwtest::childProcesses("quirewell-notes").size();
    const qwtest::MemoryGrowth growth;
    const PageGuard guard(path, {});
    EXPECT_LT(growth.bytes(), 64ull << 20);
    EXPECT_EQ(qwtest::childProcesses("quirewell-notes").size(), workers);  // ended when done
    ASSERT_EQ(guard.notes().pageCount(), 1);
    EXPECT_EQ(guard.notes().missing(0), PageNotesTable::Missing::tooManyAnnotations);
    EXPECT_TRUE(guard.notes().forPage(0, 1).annotationText.empty());
    EXPECT_FALSE(guard.notes().forPage(0, 1).refused);
}

// `count` comments on one 600 x 400 page with page text, each drawing its own text.
std::string commentedPage(int count)
{
    std::string annots, objects;
    for (int i = 0; i < count; ++i) {
        annots += std::to_string(6 + i) + " 0 R ";
        objects += std::to_string(6 + i)
            + " 0 obj\n<< /Type /Annot /Subtype /Text /Rect [10 10 20 20] >>\nendobj\n";
    }
    return qwtest::fixupPdf("%PDF-1.7\n"
                            "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "2 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\nendobj\n"
                            "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
                            "4 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] "
                            "/Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R /Annots ["
        + annots
        + "] >>\nendobj\n"
          "5 0 obj\n<< /Length {{len:5}} >>\nstream\n"
          "BT /F1 10 Tf 50 300 Td (HELLO WORLD) Tj ET\nendstream\nendobj\n"
        + objects + "{{xref}}trailer\n<< /Size " + std::to_string(6 + count)
        + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
}

// Why notes are missing stays in the table, and a page whose notes are missing is still read.
TEST(PageNotes, TheTableSaysWhyNotesAreMissing)
{
    qwtest::TempDir dir;
    const int most = int(notes::protocol::kMaxAreasPerPage);
    struct Case {
        const char* name;
        std::string pdf;
        int pages;
        PageNotesTable::Missing missing;
        std::size_t areas;
    };
    const Case cases[] {
        { "ordinary notes", annotatedPage(0), 1, PageNotesTable::Missing::none, 1 },
        { "as many areas as a page may tell", commentedPage(most), 1,
            PageNotesTable::Missing::none, std::size_t(most) },
        { "one area more", commentedPage(most + 1), 1, PageNotesTable::Missing::tooManyAreas, 0 },
        { "a file our reader refuses", "%PDF-1.7\nnothing more\n", -1,
            PageNotesTable::Missing::unreadable, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(dir, "n.pdf", c.pdf);
        const PageGuard guard(path, {});
        EXPECT_EQ(guard.notes().pageCount(), c.pages);
        EXPECT_EQ(guard.notes().missing(0), c.missing);
        EXPECT_EQ(guard.notes().missing(1), c.pages == 1 ? PageNotesTable::Missing::none : c.missing);
        EXPECT_EQ(guard.notes().forPage(0, 1).annotationText.size(), c.areas);
        if (c.pages == 1) {
            const auto doc = guard.open();
            const auto page = guard.page(*doc, 0);
            ASSERT_TRUE(page);
            EXPECT_TRUE(page->text(QRectF(QPointF(0, 0), page->displaySize())).contains("HELLO"));
        }
    }
}

// A page whose own notes are missing, or one Poppler won't make, is a page that could not be
// read, with why, not an empty one; a file whose notes are all missing (our reader refuses it)
// is still read.
TEST(PageNotes, PagesUnmadeOrWithoutTheirNotesAreUnreadWithWhy)
{
    qwtest::TempDir dir;
    // Poppler takes its count from /Count: a second page that isn't there. Our reader finds one.
    std::string counted = commentedPage(0);
    counted.replace(counted.find("/Count 1"), 8, "/Count 2");
    const std::optional<PageUnread> read;
    const struct {
        const char* name;
        std::string pdf;
        std::vector<std::optional<PageUnread>> unread;
    } cases[] = {
        { "10,001 comments", commentedPage(10'001), { PageUnread::tooManyNoteAreas } },
        { "more annotations than a page may list",
            qwtest::hostile::packedLinksPdf(std::uint32_t(notes::protocol::kMaxAnnotations) + 1),
            { PageUnread::tooManyAnnotations } },
        { "a page the file counts and doesn't hold is none", counted, { read } },
    };
    const SetReader::Options options(false, OCRMode::raw);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(dir, "p.pdf", c.pdf);
        const auto records = SetReader::readSet(path, TitleBlockRegion(NormRect(0, 0, 1, 1), 200, 200),
            options, {}, {});
        ASSERT_EQ(records.size(), c.unread.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].unread, c.unread[i]) << i;
            if (c.unread[i]) {
                EXPECT_TRUE(records[i].number.isEmpty() && records[i].title.isEmpty()) << i;
            }
        }
    }
    // The file our reader refuses is read all the same.
    const QString nested = write(dir, "n.pdf", qwtest::hostile::nestedArrayPdf());
    EXPECT_EQ(SetReader::readSet(nested, TitleBlockRegion(NormRect(0, 0, 1, 1), 200, 200),
                  options, {}, {})
                  .at(0)
                  .number,
        QStringLiteral("A-101"));
}

// Stop ends the notes worker at once: the read throws and the worker is gone.
TEST(PageNotes, StopEndsTheNotesWorker)
{
    qwtest::TempDir dir;
    const QString path = write(dir, "links.pdf", qwtest::hostile::packedLinksPdf(250'000));
    std::set<int> seen;
    const auto stop = [&] {
        for (const qwtest::ChildProcess& child : qwtest::childProcesses("quirewell-notes"))
            seen.insert(child.pid);
        return !seen.empty();
    };
    const auto start = Clock::now();
    EXPECT_THROW(PageNotesTable::read(path, stop), qw::Cancelled);
    EXPECT_LT(Clock::now() - start, hangGuard(PageNotesTable::kTimeLimit));
    ASSERT_FALSE(seen.empty());
    for (const int pid : seen)
        EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << pid;  // ended and reaped
}

TitleBlockRegion wholePage()
{
    return TitleBlockRegion(NormRect(0, 0, 1, 1), 200, 200);
}

// When the whole file's notes are missing (our reader refuses the file, or its worker is ended),
// the pages are read as the PDF reader gives them, and each page read says so and why; a file
// whose notes are there says nothing of them.
TEST(PageNotes, PagesReadWithoutTheFilesNotesSayWhy)
{
    qwtest::TempDir dir;
    const std::string plain = qwtest::hostile::nestedArrayPdf(3);
    const struct {
        const char* name;
        std::string pdf;
        std::optional<NotesUnread> why;
    } cases[] = {
        { "notes known", plain, std::nullopt },
        { "nested deeper than our reader goes", qwtest::hostile::nestedArrayPdf(),
            NotesUnread::tooLarge },
    };
    const SetReader::Options options(false, OCRMode::raw);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(dir, "w.pdf", c.pdf);
        const auto records = SetReader::readSet(path, wholePage(), options, {}, {});
        ASSERT_EQ(records.size(), 1u);
        // The read goes on: the page's text is read all the same.
        EXPECT_EQ(records[0].number, QStringLiteral("A-101"));
        EXPECT_FALSE(records[0].unread);
        EXPECT_EQ(records[0].notesUnread, c.why);
        EXPECT_EQ(records[0].flags.contains(SheetFlag::notesUnread), c.why.has_value());
    }
}

TEST(SetReaderBounds, PagesThatNeverFinishReadAsEmpty)
{
    qwtest::TempDir dir;
    const QString kids = write(dir, "kids.pdf", qwtest::hostile::fieldTreePdf(40));
    const QString bomb = write(dir, "bomb.pdf", qwtest::hostile::contentBombPdf(50, 20));
    SetReader::Options options(false, OCRMode::raw);
    options.pageTimeLimit = 1000ms;
    for (const QString& path : { kids, bomb }) {
        SCOPED_TRACE(path.toStdString());
        const auto start = Clock::now();
        const auto records = SetReader::readSet(path, wholePage(), options, {}, {});
        EXPECT_LT(Clock::now() - start, hangGuard(options.pageTimeLimit));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records[0].number.isEmpty());
        const auto texts = SetReader::readTexts(path, wholePage(), std::nullopt, options, {}, {});
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].source, ReadSource::none);
        EXPECT_TRUE(texts[0].lines.isEmpty());
    }
}

TEST(SetReaderBounds, StopEndsAReadStuckOnAPage)
{
    qwtest::TempDir dir;
    const QString bomb = write(dir, "bomb.pdf", qwtest::hostile::contentBombPdf(100, 100));
    SetReader::Options options(true, OCRMode::raw);
    options.pageTimeLimit = 0ms;  // no limit: only Stop can end it
    const auto start = Clock::now();
    const auto stop = [&] { return Clock::now() - start > 500ms; };
    EXPECT_THROW(SetReader::readSet(bomb, wholePage(), options, {}, stop), SetReader::Cancelled);
    EXPECT_LT(Clock::now() - start, 30s);
}

using qwtest::hostile::neverFinishingFiles;

TEST(SetReaderBounds, EveryHostilePageEndsWithinItsOneBudget)
{
    qwtest::TempDir dir;
    // Room for the readable files' real work on a loaded machine under the sanitizers.
    constexpr auto readable = 3000ms;
    // Far less than laying out the endless pages takes even on a fast machine, so that they are
    // always cut short.
    constexpr auto endless = 500ms;
    for (const auto& file : neverFinishingFiles()) {
        const QString path = write(dir, "h.pdf", file.pdf);
        if (file.formOnly) {
            EXPECT_EQ(PageNotesTable::read(path, {}).pageCount(), -1) << "our reader refuses it";
        }
        for (bool ocr : { false, true }) {
            SCOPED_TRACE(std::string(file.name) + (ocr ? ", recognition on" : ""));
            SetReader::Options options(ocr, OCRMode::raw);
            options.pageTimeLimit = file.formOnly ? readable : endless;
            const auto start = Clock::now();
            const auto records = SetReader::readSet(path, wholePage(), options, {}, {});
            // The first look that runs out of the budget marks the page, and no other is made. A
            // page read once the form is kept away is an ordinary page: recognizing it takes what
            // it takes.
            EXPECT_LT(Clock::now() - start, hangGuard(readable) + (file.formOnly && ocr ? 60s : 0s));
            ASSERT_EQ(records.size(), 1u);
            if (file.formOnly) {
                EXPECT_EQ(records[0].number, "A-101");
                EXPECT_FALSE(records[0].unread);
            } else {
                EXPECT_TRUE(records[0].number.isEmpty());
                EXPECT_TRUE(records[0].flags.contains(SheetFlag::missingNumber));
                EXPECT_EQ(records[0].unread, PageUnread::outOfTime);
            }
        }
    }
}

TEST(SetReaderBounds, StopEndsEveryHostileReadAndItsThreads)
{
    qwtest::TempDir dir;
    const int before = threadCount();
    for (const auto& file : neverFinishingFiles()) {
        SCOPED_TRACE(file.name);
        const QString path = write(dir, "h.pdf", file.pdf);
        SetReader::Options options(false, OCRMode::raw);
        options.pageTimeLimit = 0ms;  // no budget: only Stop can end a page that never finishes
        const auto start = Clock::now();
        const auto stop = [&] { return Clock::now() - start > 300ms; };
        try {
            const auto records = SetReader::readSet(path, wholePage(), options, {}, stop);
            EXPECT_TRUE(file.formOnly) << "a page that never finishes was read";
        } catch (const SetReader::Cancelled&) {
            // Every read ends at Stop; only a readable one may also have ended before it.
        }
        // Only a guard against a hang: bench/page_bounds_bench.cpp measures how soon Stop ends it.
        EXPECT_LT(Clock::now() - start, hangGuard(300ms));
        EXPECT_TRUE(qwtest::childProcesses().empty()) << "a worker was left working";
        // No more threads than before: one that was already ending then may be gone now.
        EXPECT_LE(threadCount(before), before);
    }
}

TEST(SetReaderBounds, WhatWouldBeDecodedWholeIsLeftOutAndThePageStillReads)
{
    // Each JBIG2 stream declares a 100,000 x 100,000 page (a 1.2 GB bitmap decoded inside one
    // operation): in the page's contents, as a form's content, as a 100 x 100 image.
    using qwtest::hostile::Jbig2Place;
    qwtest::TempDir dir;
    constexpr auto budget = 3000ms;
    for (Jbig2Place place : { Jbig2Place::contents, Jbig2Place::form, Jbig2Place::image }) {
        const QString path = write(dir, "j.pdf", qwtest::hostile::jbig2BombPdf(place));
        for (bool ocr : { false, true }) {
            SCOPED_TRACE(std::to_string(int(place)) + (ocr ? ", recognition on" : ""));
            SetReader::Options options(ocr, OCRMode::raw);
            options.pageTimeLimit = budget;
            const auto start = Clock::now();
            const auto records = SetReader::readSet(path, wholePage(), options, {}, {});
            // Once screened the page is an ordinary one: recognizing it takes what it takes.
            EXPECT_LT(Clock::now() - start, hangGuard(budget) + (ocr ? 60s : 0s));
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].number, "A-101");
            EXPECT_FALSE(records[0].unread);
        }
    }
}

TEST(SetReaderBounds, AFileTheSecondParserRefusesReadsOrSaysWhyNot)
{
    qwtest::TempDir dir;
    const SetReader::Options options(false, OCRMode::raw);
    // Nothing in it could hide a form or a whole decoding: its text is read.
    const QString text = write(dir, "t.pdf", qwtest::hostile::secondParserRefusesTextPdf());
    const auto texts = SetReader::readTexts(text, wholePage(), std::nullopt, options, {}, {});
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(texts[0].lines.size(), 1);
    EXPECT_EQ(texts[0].lines[0].text, "Hello PDF-world!");
    EXPECT_FALSE(texts[0].unread);

    // A form of shared kids, or image data, can't be kept away: the record says why.
    for (const std::string& pdf :
        { qwtest::hostile::secondParserRefuses(qwtest::hostile::sharedKidsPdf(30, true)),
            qwtest::hostile::secondParserRefuses(
                qwtest::hostile::jbig2BombPdf(qwtest::hostile::Jbig2Place::form)) }) {
        const QString path = write(dir, "r.pdf", pdf);
        const auto start = Clock::now();
        const auto records = SetReader::readSet(path, wholePage(), options, {}, {});
        // A guard against a hang; the record says the page was never handed over.
        EXPECT_LT(Clock::now() - start, hangGuard(0ms));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records[0].number.isEmpty());
        EXPECT_EQ(records[0].unread, PageUnread::unchecked);
    }
}

TEST(SetReaderBounds, ThePagesBudgetCarriesOverFromEarlierWork)
{
    qwtest::TempDir dir;
    const QString plain = write(dir, "p.pdf", qwtest::hostile::jbig2BombPdf(
        qwtest::hostile::Jbig2Place::contents));
    // Work the box suggestion finished costs the page nothing later.
    auto budgets = std::make_shared<qw::poppler::PageBudgets>();
    SetReader::suggestRegion(plain, 1, false, budgets);
    EXPECT_EQ(budgets->marked(0), qw::poppler::Unread::none);

    // A page marked before the read is not read again, and its record says so. Its time is
    // longer than the test waits: a read that worked on the page would not come back.
    const QString bomb = write(dir, "b.pdf", qwtest::hostile::pathBombPdf(100));
    SetReader::Options options(false, OCRMode::raw);
    options.pageTimeLimit = 600'000ms;
    options.budgets = std::make_shared<qw::poppler::PageBudgets>();
    options.budgets->record(0, qw::poppler::Unread::outOfTime);
    const auto start = Clock::now();
    const auto records = SetReader::readSet(bomb, wholePage(), options, {}, {});
    static_assert(hangGuard(0ms) < 600'000ms);
    EXPECT_LT(Clock::now() - start, hangGuard(0ms));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].unread, PageUnread::outOfTime);
}

}  // namespace
namespace {

// Work the PDF kit can't be stopped from inside, on pages that pass the screening: a drawing
// that never returns, a decoder that sizes its buffers from the data, a worker killed mid-page.
// Each costs its own page, which says why: where the text layer was read before the trouble, the
// page keeps that reading and says which looks it missed. The set's other page reads, and no
// worker is left behind.
TEST(SetReaderBounds, WorkTheKitCantStopCostsOnlyItsPage)
{
    struct Case {
        const char* name;
        std::string pdf;
        bool ocr;
        std::chrono::milliseconds budget;  // 0: none
        bool kill;  // each worker drawing the first page is killed two seconds into it
        PageUnread why;
        // The trouble is in the drawing only; otherwise laying out the text may meet it too (as
        // the memory case does in some builds).
        bool layerRead;
    };
    const std::vector<Case> cases {
        { "drawing that never returns", qwtest::hostile::tilingBombPdf(0.01, true), true, 1000ms,
            false, PageUnread::outOfTime, true },
        // With recognition, which draws the page: laying out its text alone may never touch the
        // buffers it was given. No time bound: only the memory bound ends it (a worker built with
        // the sanitizers takes a long while to reach it).
        { "memory past the bound", qwtest::hostile::ccittColumnsPdf(500'000'000, true), true, 0ms,
            false, PageUnread::outOfMemory, false },
        { "worker killed mid-page", qwtest::hostile::tilingBombPdf(0.01, true), true, 0ms, true,
            PageUnread::crashed, true },
    };
    qwtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(dir, "k.pdf", c.pdf);
        SetReader::Options options(c.ocr, OCRMode::raw);
        options.pageTimeLimit = c.budget;
        options.workers = 1;
        options.budgets = std::make_shared<qw::poppler::PageBudgets>();
        std::atomic<bool> done = false;
        // The worker drawing the first page (one thread reads the pages in order) is the one that
        // keeps working: opening the file, laying a page out or drawing the second page each use
        // well under two seconds of its time. Killing one of those instead would fail the read,
        // or leave the endless drawing with nothing to end it. Its time used, not the time it has
        // been running, tells them apart: on a busy machine an opening may wait long for a core.
        // The fresh worker that draws the page again is killed too, until the page is marked.
        std::set<pid_t> killed;
        std::thread killer([&] {
            while (c.kill && !done && options.budgets->marked(0) == qw::poppler::Unread::none) {
                std::this_thread::sleep_for(10ms);
                for (const auto& worker : qwtest::childProcesses())
                    if (worker.cpuSeconds > 2 && !killed.count(worker.pid)
                        && ::kill(worker.pid, SIGKILL) == 0)
                        killed.insert(worker.pid);
            }
        });
        struct Joined {
            std::atomic<bool>& done;
            std::thread& thread;
            ~Joined()
            {
                done = true;
                if (thread.joinable())
                    thread.join();
            }
        } joined { done, killer };
        const auto start = Clock::now();
        const auto records = SetReader::readSet(path, wholePage(), options, {}, {});
        const auto took = Clock::now() - start;
        done = true;
        killer.join();
        // A guard against a hang; what ended the page is its record's reason.
        const auto bound = c.kill ? 4s : c.budget.count() > 0 ? c.budget : 60s;
        EXPECT_LT(took, hangGuard(bound) + (c.ocr ? 30s : 0s));
        ASSERT_EQ(records.size(), 2u);
        const std::string json = records[0].toJson().toStdString();
        if (c.layerRead) {
            EXPECT_FALSE(records[0].unread) << json;
        }
        if (records[0].unread) {
            EXPECT_EQ(records[0].unread, c.why) << json;
            EXPECT_TRUE(records[0].number.isEmpty()) << json;
            EXPECT_TRUE(records[0].missedChecks.empty()) << json;
        } else {
            EXPECT_EQ(records[0].number, "A-101") << json;
            // The recognition read for the title, and the second reading of its number that the
            // page, marked by then, could not give either.
            const std::vector<MissedCheck> missed { { MissedCheck::Look::title, c.why },
                { MissedCheck::Look::crossCheck, c.why } };
            EXPECT_EQ(records[0].missedChecks, missed) << json;
            EXPECT_TRUE(records[0].needsReview()) << json;
        }
        EXPECT_EQ(records[1].number, "A-102");
        EXPECT_FALSE(records[1].unread);
        EXPECT_TRUE(qwtest::childProcesses().empty());
        if (c.kill) {
            // Killed once, the look was made again on a fresh worker; killed twice, the page is
            // marked and not tried a third time.
            EXPECT_EQ(killed.size(), 2u);
            EXPECT_EQ(options.budgets->marked(0), qw::poppler::Unread::crashed);
        }
    }
}

}  // namespace
