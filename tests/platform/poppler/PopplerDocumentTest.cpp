#include "platform/poppler/PopplerDocument.h"

#include "platform/base/Cancelled.h"
#include "platform/qpdf/SecondWorker.h"

#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <latch>
#include <set>
#include <thread>

using namespace qw;

namespace {

using qw::poppler::Document;
using qw::poppler::PageLimits;
using qw::poppler::PageNotes;
using qw::poppler::PopplerError;

// A 600 x 400 page: page text, a comment (free text) drawing its own text, and a link lying over
// page text. With /Rotate 90 when asked.
std::string samplePdf(int rotate = 0)
{
    const std::string page = "BT /F1 10 Tf 50 300 Td (HELLO WORLD) Tj ET\n"
                             "BT /F1 10 Tf 110 110 Td (LINKED TEXT) Tj ET\n"
                             "BT /F1 10 Tf 50 200 Td (SECOND LINE) Tj ET\n";
    const std::string note = "BT /F1 10 Tf 2 5 Td (NOTE A200) Tj ET";
    return qwtest::fixupPdf(
        "%PDF-1.7\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
        "4 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] /Rotate "
        + std::to_string(rotate)
        + " /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R /Annots [6 0 R 8 0 R] "
          ">>\nendobj\n"
          "5 0 obj\n<< /Length {{len:5}} >>\nstream\n"
        + page
        + "\nendstream\nendobj\n"
          "6 0 obj\n<< /Type /Annot /Subtype /FreeText /Rect [300 300 500 320] /Contents (NOTE "
          "A200) "
          "/DA (/F1 10 Tf 0 g) /AP << /N 7 0 R >> >>\nendobj\n"
          "7 0 obj\n<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 "
          "3 0 R "
          ">> >> /Length {{len:7}} >>\nstream\n"
        + note
        + "\nendstream\nendobj\n"
          "8 0 obj\n<< /Type /Annot /Subtype /Link /Rect [100 100 300 130] /Border [0 0 0] "
          ">>\nendobj\n"
          "{{xref}}trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
}

QString write(const qwtest::TempDir& dir, const std::string& name, const std::string& bytes)
{
    qwtest::writeFile(dir / name, bytes);
    return QString::fromStdString((dir / name).string());
}

// A 36 x 24 in sheet holding one full-page scan: 600 dpi, 1 bit per pixel, or 300 dpi colour
// JPEG. White, with a dark band across the lower right where a title block would be.
std::string scannedSheetPdf(bool colour)
{
    const int dpi = colour ? 300 : 600;
    const int width = 36 * dpi, height = 24 * dpi;
    const QRect band(width * 70 / 100, height * 88 / 100, width * 28 / 100, height * 6 / 100);
    std::string data, filter;
    if (colour) {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(QColor(250, 248, 240));
        QPainter(&image).fillRect(band, QColor(20, 30, 90));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        data = jpeg.toStdString();
        filter = "/DCTDecode /ColorSpace /DeviceRGB /BitsPerComponent 8";
    } else {
        // 1 bit per pixel, 0 black: the band's rows have a dark run, the others are white.
        const int rowBytes = (width + 7) / 8;
        std::string white(std::size_t(rowBytes), '\xff'), banded = white;
        for (int x = band.left(); x <= band.right(); ++x)
            banded[std::size_t(x / 8)] = char(banded[std::size_t(x / 8)] & ~(0x80 >> (x % 8)));
        std::string raw;
        raw.reserve(std::size_t(rowBytes) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            raw += (y >= band.top() && y <= band.bottom()) ? banded : white;
        data = qwtest::deflate(raw);
        filter = "/FlateDecode /ColorSpace /DeviceGray /BitsPerComponent 1";
    }
    return qwtest::fixupPdf("%PDF-1.7\n"
                            "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                            "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2592 1728] "
                            "/Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> >> >>\n"
                            "endobj\n"
                            "4 0 obj\n<< /Length {{len:4}} >>\nstream\n"
                            "q 2592 0 0 1728 0 0 cm /Im Do Q\nendstream\nendobj\n"
                            "5 0 obj\n<< /Type /XObject /Subtype /Image /Width "
        + std::to_string(width) + " /Height " + std::to_string(height) + " /Filter " + filter
        + " /Length {{len:5}} >>\nstream\n" + data
        + "\nendstream\nendobj\n"
          "{{xref}}trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
}

std::vector<std::string> lineTexts(const std::vector<qw::poppler::SelectionLine>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(l.text.toStdString());
    return out;
}

TEST(PopplerDocument, OpenFailures)
{
    qwtest::TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        PopplerError::Kind kind;
    } rows[] = {
        { "garbage.pdf", "this is no PDF at all", PopplerError::Kind::unreadable },
        { "empty.pdf", "", PopplerError::Kind::unreadable },
    };
    for (const auto& row : rows) {
        try {
            Document::open(write(dir, row.name, row.bytes));
            ADD_FAILURE() << row.name << " opened";
        } catch (const PopplerError& e) {
            EXPECT_EQ(e.kind(), row.kind) << row.name;
        }
    }
    EXPECT_THROW(
        Document::open(QString::fromStdString((dir / "missing.pdf").string())), PopplerError);

    const QString plain = write(dir, "plain.pdf", samplePdf());
    const std::string locked = (dir / "locked.pdf").string();
    const std::string ownerOnly = (dir / "owner.pdf").string();
    ASSERT_EQ(qwtest::run("qpdf",
                  { "--encrypt", "user", "owner", "256", "--", plain.toStdString(), locked })
                  .exitCode,
        0);
    ASSERT_EQ(qwtest::run(
                  "qpdf", { "--encrypt", "", "owner", "256", "--", plain.toStdString(), ownerOnly })
                  .exitCode,
        0);
    try {
        Document::open(QString::fromStdString(locked));
        ADD_FAILURE() << "a password-protected file opened";
    } catch (const PopplerError& e) {
        EXPECT_EQ(e.kind(), PopplerError::Kind::locked);
    }
    // Encrypted without a user password: readable.
    auto doc = Document::open(QString::fromStdString(ownerOnly));
    EXPECT_EQ(doc->pageCount(), 1);
    EXPECT_EQ(lineTexts(doc->page(0)->lines({ 0, 0, 600, 400 })).front(), "HELLO WORLD");
}

// How many second-parser workers were seen while `work` ran.
std::size_t secondLooksWhile(const std::function<void()>& work)
{
    std::atomic<bool> working = true;
    std::set<int> looks;
    std::thread watch([&] {
        while (working) {
            for (const qwtest::ChildProcess& child : qwtest::childProcesses("quirewell-second"))
                looks.insert(child.pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    work();
    working = false;
    watch.join();
    return looks.size();
}

// A read opens the file on every thread: the second parser's verdict on it is kept, with the raw
// look at a file it can't read, so none of those opens starts a look of its own.
TEST(PopplerDocument, TheSecondParserLooksAtAFileOnce)
{
    const qwtest::TempDir dir;
    const std::pair<const char*, std::string> files[] = {
        { "plain.pdf", samplePdf() },
        { "refused.pdf", qwtest::hostile::secondParserRefusesTextPdf() },
    };
    for (const auto& [name, pdf] : files) {
        SCOPED_TRACE(name);
        const QString path = write(dir, name, pdf);
        const auto pageOf = [&] {
            const auto doc = Document::open(path);
            const auto page = doc ? doc->page(0) : nullptr;
            return page && !page->unfinished();
        };
        ASSERT_TRUE(pageOf());
        std::atomic<int> opened = 0;
        const std::size_t looks = secondLooksWhile([&] {
            std::vector<std::thread> threads;
            for (int i = 0; i < 4; ++i)
                threads.emplace_back([&] { opened += pageOf() ? 1 : 0; });
            for (std::thread& t : threads)
                t.join();
        });
        EXPECT_EQ(opened, 4);
        EXPECT_EQ(looks, 0u);
    }
}

// Only an answer is kept: a look whose worker was ended (here killed from outside, as a bound
// ends it) leaves that opening's pages unchecked, and the next opening of the file looks again.
TEST(PopplerDocument, ALookEndedWithoutAnAnswerIsMadeAgainNextTime)
{
    const qwtest::TempDir dir;
    const QString path = write(dir, "large.pdf", qwtest::hostile::largeImageFormPdf(7000));
    std::atomic<bool> killing = true;
    std::atomic<int> kills = 0;
    std::thread killer([&] {
        while (killing) {
            for (const qwtest::ChildProcess& child : qwtest::childProcesses("quirewell-second"))
                if (::kill(child.pid, SIGKILL) == 0)
                    ++kills;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    {
        const auto doc = Document::open(path);
        const auto page = doc->page(0);
        killing = false;
        killer.join();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->unread(), qw::poppler::Unread::uncheckedCrashed);
    }
    ASSERT_GT(kills, 0);
    const auto doc = Document::open(path);
    const auto page = doc->page(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->text({ 0, 500, 600, 100 }), "A-101 FLOOR PLAN");
    EXPECT_FALSE(page->unfinished());
}

// A look that ends at its processor budget ended at the file's own work, which ends there again:
// it is kept as an answer is, for later openings, and they tell it the same way. A stopped look
// is nothing of the file's: the next opening looks again.
TEST(PopplerDocument, ALookEndedAtItsBudgetIsKeptAndAStoppedOneIsNot)
{
    using namespace std::chrono_literals;
    const qwtest::TempDir dir;
    // Seconds of the second parser's work, in little memory: 4 million objects in its tables.
    const QString path = write(dir, "packed.pdf", qwtest::hostile::packedIntegersPdf());
    const struct Restore {
        ~Restore() { Document::setLookTime(Document::kOpenTimeLimit); }
    } restore;
    Document::setLookTime(1500ms);
    // Stops once the look is under way.
    std::atomic<bool> stopped = false;
    const auto looking = [&] {
        return stopped = stopped || !qwtest::childProcesses("quirewell-second").empty();
    };
    const auto unreadOnOpening = [&] {
        const auto doc = Document::open(path);
        const auto page = doc->page(0);
        return page ? page->unread() : qw::poppler::Unread::stopped;
    };

    EXPECT_THROW(Document::open(path, { looking }), qw::Cancelled);
    EXPECT_TRUE(stopped);
    qw::poppler::Unread first = qw::poppler::Unread::none, second = first;
    EXPECT_GT(secondLooksWhile([&] { first = unreadOnOpening(); }), 0u);
    EXPECT_EQ(first, qw::poppler::Unread::uncheckedOutOfTime);
    EXPECT_EQ(secondLooksWhile([&] { second = unreadOnOpening(); }), 0u);
    EXPECT_EQ(second, first);
}

TEST(PopplerDocument, PagesAndTurnedSizes)
{
    qwtest::TempDir dir;
    for (int rotate : { 0, 90, 180, 270, -90, 450 }) {
        auto doc = Document::open(write(dir, "r.pdf", samplePdf(rotate)));
        ASSERT_EQ(doc->pageCount(), 1);
        EXPECT_EQ(doc->page(1), nullptr);
        EXPECT_EQ(doc->page(-1), nullptr);
        auto page = doc->page(0);
        const int want = ((rotate % 360) + 360) % 360;
        EXPECT_EQ(page->rotation(), want) << rotate;
        EXPECT_EQ(page->cropSize(), QSizeF(600, 400));
        EXPECT_EQ(page->displaySize(), want % 180 ? QSizeF(400, 600) : QSizeF(600, 400));
    }
}

// A page tree whose count claims far more pages than it holds: only the leaves the tree really
// has are pages, from the file and from the data alike, whether the library makes the one real
// page (it reads) or refuses it (it stays a page, unread with why).
TEST(PopplerDocument, ACountOfPagesThatArentThereIsNotTaken)
{
    qwtest::TempDir dir;
    const struct {
        const char* name;
        std::uint32_t claimed;
        bool refused;
    } rows[] = {
        { "two", 2, false },
        { "two million", 2'000'000, false },
        { "twenty thousand, refused", 20'000, true },
        { "two million, refused", 2'000'000, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string pdf = row.refused ? qwtest::hostile::overcountedRefusedPagePdf(row.claimed)
                                            : qwtest::hostile::overcountedPagesPdf(row.claimed);
        const std::unique_ptr<Document> docs[] = {
            Document::open(write(dir, "over.pdf", pdf)),
            Document::openData(QByteArray(pdf.data(), qsizetype(pdf.size()))),
        };
        for (const auto& doc : docs) {
            ASSERT_EQ(doc->pageCount(), 1);
            EXPECT_EQ(doc->page(1), nullptr);
            const auto page = doc->page(0);
            ASSERT_TRUE(page);
            if (row.refused) {
                EXPECT_EQ(page->unread(), qw::poppler::Unread::unmade);
                continue;
            }
            EXPECT_EQ(page->text({ 0, 0, 200, 200 }), "A-101 FLOOR PLAN");
            EXPECT_FALSE(page->unfinished());
        }
    }
}

TEST(PopplerDocument, SelectionKeepsCharactersByCentreAndSkipsAnnotationText)
{
    qwtest::TempDir dir;
    auto doc = Document::open(write(dir, "s.pdf", samplePdf()));
    // Without notes the comment's own text is read with the page's.
    EXPECT_EQ(doc->page(0)->text({ 300, 80, 200, 20 }), "NOTE A200");
    // The comment's rectangle [300 300 500 320] as fractions of the displayed page.
    PageNotes notes;
    notes.annotationText.push_back({ 0.5, 0.2, 1.0 / 3, 0.05 });
    auto page = doc->page(0, notes);
    // Display space: y down, so the baseline at 300 sits at 100 from the top.
    const auto all = page->lines({ 0, 0, 600, 400 });
    EXPECT_EQ(
        lineTexts(all), (std::vector<std::string> { "HELLO WORLD", "SECOND LINE", "LINKED TEXT" }))
        << "the comment's own text is left out, the text under the link stays";
    EXPECT_FALSE(page->unfinished());

    // HELLO WORLD starts at x 50; "HELLO " is about 33.9 points wide. A rectangle from 84 keeps
    // WORLD only, and the bounds are those of the kept characters.
    const auto cut = page->lines({ 84, 80, 200, 40 });
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].text, "WORLD");
    EXPECT_GE(cut[0].bounds.left(), 83.9);
    EXPECT_LT(cut[0].bounds.right(), 125);
    EXPECT_EQ(page->text({ 0, 80, 600, 140 }), "HELLO WORLD\nSECOND LINE");
    EXPECT_TRUE(page->lines({ 400, 0, 100, 50 }).empty());
}

TEST(PopplerDocument, RendersAnArea)
{
    qwtest::TempDir dir;
    auto doc = Document::open(write(dir, "s.pdf", samplePdf(90)));
    auto page = doc->page(0);
    const QImage whole = page->render({}, 0.5, false);
    EXPECT_EQ(whole.size(), QSize(200, 300));
    const QImage area = page->render({ 100, 100, 40, 60 }, 2, true);
    EXPECT_EQ(area.size(), QSize(80, 120));
    EXPECT_EQ(area.format(), QImage::Format_Grayscale8);
}

TEST(PopplerDocument, LimitsCutAPageShort)
{
    using namespace std::chrono_literals;
    qwtest::TempDir dir;
    const QString bomb = write(dir, "bomb.pdf", qwtest::hostile::contentBombPdf(50, 20));

    // The time limit ends the layout and the rendering; the page then stays unfinished.
    auto doc = Document::open(bomb);
    doc->setLimits({ {}, 300ms });
    auto page = doc->page(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(page->lines({ 0, 0, 200, 200 }).empty());
    EXPECT_EQ(page->unread(), qw::poppler::Unread::outOfTime);
    EXPECT_TRUE(page->render({}, 1, true).isNull());
    auto drawn = doc->page(0);
    EXPECT_TRUE(drawn->render({}, 1, true).isNull());
    EXPECT_TRUE(drawn->unfinished());
    // A guard against a hang only: each look may take ten times its budget on a busy clock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);

    // The stop probe ends it too, while it runs.
    std::atomic<int> asked = 0;
    doc->setLimits({ [&] { return ++asked > 3; }, 0ms });
    auto stopped = doc->page(0);
    EXPECT_TRUE(stopped->text({ 0, 0, 200, 200 }).isEmpty());
    EXPECT_EQ(stopped->unread(), qw::poppler::Unread::stopped);
    EXPECT_GT(asked.load(), 3);

    // A whole ordinary page stays within the same limits.
    auto plain = Document::open(write(dir, "s.pdf", samplePdf()));
    plain->setLimits({ [] { return false; }, 2000ms });
    auto ordinary = plain->page(0);
    EXPECT_EQ(ordinary->text({ 0, 80, 300, 20 }), "HELLO WORLD");
    EXPECT_FALSE(ordinary->render({}, 0.5, true).isNull());
    EXPECT_FALSE(ordinary->unfinished());
}

TEST(PopplerDocument, ARefusedPageIsNeverLaidOutOrDrawn)
{
    // The library would build this form, all 2^30 paths of it, before drawing the page.
    qwtest::TempDir dir;
    auto doc = Document::open(write(dir, "kids.pdf", qwtest::hostile::fieldTreePdf(30)));
    PageNotes notes;
    notes.refused = true;
    auto page = doc->page(0, notes);
    EXPECT_EQ(page->unread(), qw::poppler::Unread::refused);
    EXPECT_TRUE(page->lines({ 0, 0, 200, 200 }).empty());
    EXPECT_TRUE(page->render({}, 1, false).isNull());
    EXPECT_EQ(page->displaySize(), QSizeF(200, 200));
    EXPECT_TRUE(page->renderPixels({ 0, 0, 10, 10 }, 1, {}).isNull());
}

TEST(PopplerDocument, RendersPixelsTransparentOrUnturned)
{
    // A turned page whose only ink is a black square at the lower-left of its unturned space.
    const std::string pdf = qwtest::fixupPdf(
        "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 /Contents 4 0 R >>\nendobj\n"
        "4 0 obj\n<< /Length {{len:4}} >>\nstream\n0 g 0 0 20 20 re f\nendstream\nendobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
    auto doc = Document::openData(QByteArray(pdf.data(), qsizetype(pdf.size())));
    auto page = doc->page(0);
    const QImage turned = page->renderPixels({ 0, 0, 100, 200 }, 1, {});
    ASSERT_EQ(turned.size(), QSize(100, 200));
    // Turned clockwise, the square sits at the top-left; the paper is opaque white.
    EXPECT_EQ(qGray(turned.pixel(5, 5)), 0);
    EXPECT_EQ(turned.pixel(90, 190), qRgb(255, 255, 255));
    const QImage flat = page->renderPixels({ 0, 0, 200, 100 }, 1, { true, true });
    ASSERT_EQ(flat.size(), QSize(200, 100));
    EXPECT_EQ(qAlpha(flat.pixel(5, 95)), 255);
    EXPECT_EQ(qAlpha(flat.pixel(100, 50)), 0);
    // The document's own hints are back afterwards: opaque paper again.
    EXPECT_EQ(qAlpha(page->renderPixels({ 0, 0, 10, 10 }, 1, {}).pixel(9, 9)), 255);
    EXPECT_THROW(Document::openData(QByteArray("not a pdf")), PopplerError);
}

// Dark pixels of `image` inside `area`.
int inked(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

TEST(PopplerDocumentForms, FormTreesNeverReachTheLibrary)
{
    // Each of these would have the library build 2^30 field paths before laying out the page.
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::string pdf;
    };
    const Case cases[] = {
        { "form of shared unnamed kids, damaged", qwtest::hostile::sharedKidsPdf(30) },
        { "kids under the widget itself, no form", qwtest::hostile::sharedKidsPdf(30, true) },
        { "named fields listing a kid twice", qwtest::hostile::fieldTreePdf(30) },
    };
    qwtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        std::atomic<int> asked = 0;
        // From a file and from memory, with a stop probe that never answers true: only keeping
        // the form away ends these.
        auto fromFile = Document::open(write(dir, "f.pdf", c.pdf));
        auto fromData = Document::openData(QByteArray(c.pdf.data(), qsizetype(c.pdf.size())));
        for (Document* doc : { fromFile.get(), fromData.get() }) {
            doc->setLimits({ [&] { return ++asked < 0; } });
            auto page = doc->page(0);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->text({ 0, 0, 200, 200 }), "A-101");
            EXPECT_FALSE(page->render({}, 1, true).isNull());
            EXPECT_FALSE(page->renderPixels({ 0, 0, 50, 50 }, 1, { true, true }).isNull());
            EXPECT_FALSE(page->unfinished());
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    }
}

TEST(PopplerDocumentForms, AFileReplacedUnderTheSameNameIsLookedAtAgain)
{
    qwtest::TempDir dir;
    const QString path = write(dir, "set.pdf", samplePdf());
    EXPECT_EQ(Document::open(path)->page(0)->text({ 0, 80, 300, 20 }), "HELLO WORLD");
    // The same name now holds a form the library would never finish building.
    write(dir, "set.pdf", qwtest::hostile::sharedKidsPdf(30));
    EXPECT_EQ(Document::open(path)->page(0)->text({ 0, 0, 200, 200 }), "A-101");
}

std::vector<std::filesystem::path> formlessCopies()
{
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(SecondWorker::copyFolder()))
        copies.push_back(entry.path());
    return copies;
}

TEST(PopplerDocumentForms, TheFormlessCopyNeverEntersThisProcess)
{
    // A form without fields over one large image: the copy without it is as large as the file.
    qwtest::TempDir dir;
    std::string pdf = qwtest::hostile::largeImageFormPdf(7000);
    const std::uint64_t size = pdf.size();
    const QString path = write(dir, "large.pdf", pdf);
    pdf = {};
    const std::vector<std::filesystem::path> before = formlessCopies();

    constexpr int kThreads = 4;
    const qwtest::MemoryGrowth growth;
    std::latch read(kThreads), done(1);
    std::atomic<int> drawn = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            {
                const auto doc = Document::open(path);
                const auto page = doc->page(0);
                if (page && page->text({ 0, 500, 600, 100 }) == "A-101 FLOOR PLAN"
                    && !page->render({}, 0.1, true).isNull() && !page->unfinished())
                    ++drawn;
                read.count_down();
                done.wait();  // every document stays open until the copies are counted
            }
        });
    read.wait();
    // One copy, shared by every document, read by the page workers from the disk.
    const std::vector<std::filesystem::path> copies = formlessCopies();
    done.count_down();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(drawn, kThreads);
    ASSERT_EQ(copies.size(), before.size() + 1);
    EXPECT_LT(growth.bytes(), size / 4) << "of a " << size << "-byte file";

    // The kept verdict still holds it; once two other files push it out, it is gone.
    const std::filesystem::path copy
        = *std::find_if(copies.begin(), copies.end(), [&](const std::filesystem::path& p) {
              return std::find(before.begin(), before.end(), p) == before.end();
          });
    EXPECT_TRUE(std::filesystem::exists(copy));
    for (const char* name : { "a.pdf", "b.pdf" })
        EXPECT_EQ(Document::open(write(dir, name, qwtest::hostile::sharedKidsPdf(30)))
                      ->page(0)
                      ->text({ 0, 0, 200, 200 }),
            "A-101");
    EXPECT_FALSE(std::filesystem::exists(copy));
}

// A set that is closed lets its file's copy go: at once when no document uses it, else when the
// last one does.
TEST(PopplerDocumentForms, ForgettingAFileLetsItsCopyGo)
{
    qwtest::TempDir dir;
    const QString path = write(dir, "form.pdf", qwtest::hostile::sharedKidsPdf(30));
    const std::vector<std::filesystem::path> before = formlessCopies();
    // The copies made since (others' kept verdicts may let theirs go meanwhile).
    const auto added = [&] {
        int count = 0;
        for (const std::filesystem::path& copy : formlessCopies())
            count += std::find(before.begin(), before.end(), copy) == before.end() ? 1 : 0;
        return count;
    };
    auto doc = Document::open(path);
    ASSERT_EQ(doc->page(0)->text({ 0, 0, 200, 200 }), "A-101");
    ASSERT_EQ(added(), 1);
    Document::forget(path);
    EXPECT_EQ(added(), 1) << "the open document still reads it";
    doc.reset();
    EXPECT_EQ(added(), 0);

    // Looked at afresh, and kept again until forgotten.
    EXPECT_EQ(Document::open(path)->page(0)->text({ 0, 0, 200, 200 }), "A-101");
    EXPECT_EQ(added(), 1);
    Document::forget(path);
    EXPECT_EQ(added(), 0);
}

TEST(PopplerDocumentForms, WidgetsStillDrawWithoutTheForm)
{
    // A filled field drawn by its appearance stream, in a file with a form: the form is taken
    // away, the widget is not.
    const std::string pdf = qwtest::hostile::syncFlushedFormPdf();
    auto doc = Document::openData(QByteArray(pdf.data(), qsizetype(pdf.size())));
    auto page = doc->page(0);
    const QImage image = page->render({}, 1, true);
    ASSERT_EQ(image.size(), QSize(300, 200));
    // The widget's rectangle [20 150 220 170], top-left origin.
    EXPECT_GT(inked(image, QRect(20, 30, 200, 20)), 50);
    EXPECT_EQ(inked(image, QRect(230, 0, 70, 120)), 0);
}

TEST(PopplerDocumentScreen, WholeDecodingsNeverReachTheLibrary)
{
    // Each JBIG2 stream declares a 100,000 x 100,000 page: decoded, a 1.2 GB bitmap in one
    // operation, read as content or drawn. Left out, the page reads and draws without it.
    using namespace std::chrono_literals;
    using qwtest::hostile::Jbig2Place;
    struct Case {
        const char* name;
        Jbig2Place place;
    };
    const Case cases[] = {
        { "in the page's contents", Jbig2Place::contents },
        { "as a form's content", Jbig2Place::form },
        { "as a 100 x 100 image", Jbig2Place::image },
    };
    qwtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = qwtest::hostile::jbig2BombPdf(c.place);
        const auto start = std::chrono::steady_clock::now();
        auto fromFile = Document::open(write(dir, "j.pdf", pdf));
        auto fromData = Document::openData(QByteArray(pdf.data(), qsizetype(pdf.size())));
        for (Document* doc : { fromFile.get(), fromData.get() }) {
            // A stop probe that never answers true: only leaving the stream out ends these.
            doc->setLimits({ [] { return false; } });
            auto page = doc->page(0);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->text({ 0, 0, 200, 200 }), "A-101 FLOOR PLAN");
            EXPECT_FALSE(page->unfinished());
            EXPECT_FALSE(page->render({}, 2, true).isNull());
            EXPECT_FALSE(page->unfinished());
            EXPECT_EQ(doc->leftOut(), 1);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    }
}

TEST(PopplerDocumentScreen, AFileTheSecondParserRefusesReadsWhereNothingCanHide)
{
    using qw::poppler::Unread;
    using namespace qwtest::hostile;
    struct Case {
        const char* name;
        std::string pdf;
        Unread unread;
        const char* text;
    };
    const Case cases[] = {
        { "one page of text", secondParserRefusesTextPdf(), Unread::none, "Hello PDF-world!" },
        { "a form of shared kids", secondParserRefuses(sharedKidsPdf(30)), Unread::unchecked, "" },
        { "kids under a widget, no form", secondParserRefuses(sharedKidsPdf(30, true)),
            Unread::unchecked, "" },
        { "JBIG2 content", secondParserRefuses(jbig2BombPdf(Jbig2Place::contents)),
            Unread::unchecked, "" },
        { "escaped filter name",
            secondParserRefuses(jbig2BombPdf(Jbig2Place::form)).replace(
                jbig2BombPdf(Jbig2Place::form).find("/JBIG2Decode"), 12, "/JBIG#32Decode"),
            Unread::unchecked, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Document::openData(QByteArray(c.pdf.data(), qsizetype(c.pdf.size())));
        doc->setLimits({ [] { return false; } });
        auto page = doc->page(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->unread(), c.unread);
        EXPECT_EQ(page->text({ 0, 0, 200, 200 }).toStdString(), c.text);
        EXPECT_EQ(page->render({}, 1, true).isNull(), c.unread != Unread::none);
    }
}

// The raw look at a large file the second parser refuses is made in its worker, a window at a
// time: none of the file enters this process.
TEST(PopplerDocumentScreen, TheRawLookReadsNothingHere)
{
    using qw::poppler::Unread;
    qwtest::TempDir dir;
    std::string pdf = qwtest::hostile::largeRefusedTextPdf(96 << 20);
    const std::uint64_t size = pdf.size();
    const QString path = write(dir, "large.pdf", pdf);
    pdf = {};
    const qwtest::MemoryGrowth growth;
    auto doc = Document::open(path);
    auto page = doc->page(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->unread(), Unread::none);
    EXPECT_EQ(page->text({ 0, 0, 200, 200 }).toStdString(), "Hello PDF-world!");
    EXPECT_LT(growth.bytes(), size / 4) << "of a " << size << "-byte file";
}

// The second parser's look at a file of 2 million graphics states (made as the file opens) takes
// seconds; its worker is killed meanwhile. The pages can't be handed over unchecked, and they
// say the check stopped working, not that the file is damaged.
TEST(PopplerDocumentScreen, AScreeningWhoseWorkerDiedIsNoDamage)
{
    using namespace std::chrono_literals;
    using qw::poppler::Unread;
    qwtest::TempDir dir;
    const QString path = write(dir, "s.pdf", qwtest::hostile::manyGraphicsStatesPdf());
    std::atomic<bool> done = false;
    std::atomic<int> kills = 0;
    std::thread killer([&] {
        while (!done && kills == 0) {
            for (const auto& worker : qwtest::childProcesses("quirewell-second"))
                if (::kill(worker.pid, SIGKILL) == 0)
                    ++kills;
            std::this_thread::sleep_for(10ms);
        }
    });
    auto doc = Document::open(path, { [] { return false; } });
    done = true;
    killer.join();
    ASSERT_EQ(kills.load(), 1);
    ASSERT_EQ(doc->pageCount(), 1);
    auto page = doc->page(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->unread(), Unread::uncheckedCrashed);
    EXPECT_TRUE(page->render({}, 1, true).isNull());
    EXPECT_TRUE(qwtest::childProcesses("quirewell-second").empty());
}

// A file that needs the form-less copy, which can't be written (no room), says so on every page
// instead of calling the file damaged; once there is room, the next look writes it.
TEST(PopplerDocumentScreen, ACopyThatCantBeWrittenSaysWhy)
{
    using qw::poppler::Unread;
    qwtest::TempDir dir;
    const QString path = write(dir, "form.pdf", qwtest::hostile::largeImageFormPdf(200));
    {
        const qwtest::FileSizeLimit full(4096);
        auto doc = Document::open(path);
        auto page = doc->page(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->unread(), Unread::uncheckedNoRoom);
        EXPECT_TRUE(page->render({}, 1, true).isNull());
    }
    auto doc = Document::open(path);
    auto page = doc->page(0);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->unfinished());
}

// A page in the file that Poppler refuses to make (more annotations than it takes) is a page,
// unfinished with why, not missing.
TEST(PopplerDocument, APageThatCantBeMadeSaysSo)
{
    qwtest::TempDir dir;
    auto doc = Document::open(write(dir, "s.pdf", qwtest::hostile::packedLinksPdf(10'001)));
    ASSERT_EQ(doc->pageCount(), 1);
    auto unmade = doc->page(0);
    ASSERT_TRUE(unmade);
    EXPECT_EQ(unmade->unread(), qw::poppler::Unread::unmade);
    EXPECT_TRUE(unmade->displaySize().isEmpty());
}

TEST(PopplerDocumentBudgets, APageThatRunsOutIsMarkedAndNotAskedAgain)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    qwtest::TempDir dir;
    const QString bomb = write(dir, "paths.pdf", qwtest::hostile::pathBombPdf(200, true));

    // A drawing that runs past the page's budget ends there and marks the page.
    PageLimits limits { {}, 2000ms, std::make_shared<qw::poppler::PageBudgets>() };
    auto first = Document::open(bomb);
    first->setLimits(limits);
    auto page = first->page(0);
    EXPECT_TRUE(page->render({}, 1, false).isNull());
    EXPECT_EQ(page->unread(), qw::poppler::Unread::outOfTime);
    EXPECT_EQ(limits.budgets->marked(0), qw::poppler::Unread::outOfTime);

    // Once marked, the page is not asked again, in this document or another sharing the limits;
    // other pages are not marked.
    auto second = Document::open(bomb);
    second->setLimits(limits);
    const auto start = Clock::now();
    for (Document* doc : { first.get(), second.get() }) {
        auto again = doc->page(0);
        EXPECT_EQ(again->unread(), qw::poppler::Unread::outOfTime);
        EXPECT_TRUE(again->lines({ 0, 0, 200, 200 }).empty());
        EXPECT_TRUE(again->renderPixels({ 0, 0, 10, 10 }, 1, {}).isNull());
    }
    EXPECT_LT(Clock::now() - start, 10s);  // a guard against a hang: nothing was drawn
    EXPECT_EQ(limits.budgets->marked(1), qw::poppler::Unread::none);

    // Each call has the whole budget: finished renderings of an ordinary page cost it nothing.
    auto plain = Document::open(write(dir, "s.pdf", samplePdf()));
    plain->setLimits({ {}, 30000ms });
    auto ordinary = plain->page(0);
    EXPECT_FALSE(ordinary->render({}, 1, false).isNull());
    EXPECT_FALSE(ordinary->render({}, 2, false).isNull());
    EXPECT_FALSE(ordinary->unfinished());
}

// How a call ended decides whether the page is marked: running out of time or memory marks it
// at once, a dead worker the second time, a stop or a finished call never; the first mark stays.
TEST(PopplerDocumentBudgets, HowACallEndedMarksItsPage)
{
    using qw::poppler::Unread;
    struct Case {
        std::vector<Unread> ends;
        Unread marked;
    };
    const std::vector<Case> cases {
        { { Unread::none, Unread::stopped, Unread::stopped }, Unread::none },
        { { Unread::refused, Unread::unchecked }, Unread::none },
        // The file's check, not the page, ran out or died.
        { { Unread::uncheckedOutOfTime, Unread::uncheckedOutOfMemory, Unread::uncheckedCrashed },
            Unread::none },
        // Nor could its copy be written: nothing of the page.
        { { Unread::uncheckedNoRoom, Unread::uncheckedNotAllowed, Unread::uncheckedNotWritten },
            Unread::none },
        // A dead recognition worker counts as a dead drawing one.
        { { Unread::recognitionCrashed }, Unread::none },
        { { Unread::crashed, Unread::recognitionCrashed }, Unread::recognitionCrashed },
        { { Unread::outOfTime }, Unread::outOfTime },
        { { Unread::outOfMemory }, Unread::outOfMemory },
        { { Unread::crashed }, Unread::none },
        { { Unread::crashed, Unread::stopped, Unread::none, Unread::crashed }, Unread::crashed },
        { { Unread::outOfTime, Unread::outOfMemory, Unread::crashed, Unread::crashed },
            Unread::outOfTime },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        qw::poppler::PageBudgets budgets;
        for (const Unread end : cases[i].ends)
            budgets.record(3, end);
        EXPECT_EQ(budgets.marked(3), cases[i].marked);
        EXPECT_EQ(budgets.marked(2), Unread::none);
    }
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using qw::poppler::Unread;

// Sets a flag after `delay`, on a thread of its own (joined when it goes).
class Later {
public:
    Later(std::chrono::milliseconds delay, std::function<void()> act)
        : m_thread([delay, act = std::move(act)] {
            std::this_thread::sleep_for(delay);
            act();
        })
    {
    }
    ~Later() { m_thread.join(); }

private:
    std::thread m_thread;
};

// Poppler runs in worker processes: work it never ends by itself (a tiling fill inside one
// operation) ends with its worker at the page's budget and at the stop, and the next call gets a
// fresh worker.
TEST(PopplerDocumentWorker, DrawingThatNeverReturnsEndsWithItsWorker)
{
    qwtest::TempDir dir;
    auto doc = Document::open(write(dir, "tiling.pdf", qwtest::hostile::tilingBombPdf()));
    auto budgets = std::make_shared<qw::poppler::PageBudgets>();
    doc->setLimits({ {}, 1500ms, budgets });
    auto page = doc->page(0);
    EXPECT_EQ(page->text({ 0, 0, 200, 200 }), "A-101 FLOOR PLAN");
    EXPECT_TRUE(page->render({}, 2, false).isNull());
    EXPECT_EQ(page->unread(), Unread::outOfTime);
    EXPECT_EQ(budgets->marked(0), Unread::outOfTime);
    EXPECT_TRUE(qwtest::childProcesses().empty());  // the worker is gone, not left drawing

    std::atomic<bool> stop = false;
    const auto unmarked = std::make_shared<qw::poppler::PageBudgets>();
    doc->setLimits({ [&] { return stop.load(); }, {}, unmarked });
    auto stopped = doc->page(0);
    {
        Later press(300ms, [&] { stop = true; });
        EXPECT_TRUE(stopped->render({}, 2, false).isNull());
    }
    EXPECT_EQ(stopped->unread(), Unread::stopped);
    EXPECT_EQ(unmarked->marked(0), Unread::none) << "a stopped drawing costs the page nothing";
    EXPECT_TRUE(qwtest::childProcesses().empty());

    doc->setLimits({});
    auto again = doc->page(0);
    EXPECT_EQ(again->text({ 0, 0, 200, 200 }), "A-101 FLOOR PLAN");
    EXPECT_EQ(qwtest::childProcesses().size(), 1u);
}

// A worker that dies mid-page costs that page only; a page whose drawing asks for more memory
// than a page may use says so.
TEST(PopplerDocumentWorker, AWorkerThatDiesCostsOnlyItsPage)
{
    qwtest::TempDir dir;
    auto doc = Document::open(write(dir, "tiling.pdf", qwtest::hostile::tilingBombPdf()));
    const auto budgets = std::make_shared<qw::poppler::PageBudgets>();
    doc->setLimits({ {}, {}, budgets });
    auto page = doc->page(0);
    {
        Later kill(300ms, [] {
            for (const auto& worker : qwtest::childProcesses())
                ::kill(worker.pid, SIGKILL);
        });
        EXPECT_TRUE(page->render({}, 2, false).isNull());
    }
    EXPECT_EQ(page->unread(), Unread::crashed);
    // Once may be a worker ended from outside: the page is not marked.
    EXPECT_EQ(budgets->marked(0), Unread::none);
    EXPECT_EQ(doc->page(0)->text({ 0, 0, 200, 200 }), "A-101 FLOOR PLAN");

    // One that dies while idle costs nothing: the next call starts another.
    auto next = doc->page(0);
    for (const auto& worker : qwtest::childProcesses())
        ::kill(worker.pid, SIGKILL);
    while (!qwtest::childProcesses().empty())
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(next->text({ 0, 0, 200, 200 }), "A-101 FLOOR PLAN");
    EXPECT_EQ(next->unread(), Unread::none);

    // The CCITT decoder sizes its line buffers from /Columns: 2 GB for a 100 x 100 image.
    auto columns = Document::open(write(dir, "ccitt.pdf", qwtest::hostile::ccittColumnsPdf()));
    auto greedy = columns->page(0);
    EXPECT_TRUE(greedy->render({}, 2, false).isNull());
    EXPECT_EQ(greedy->unread(), Unread::outOfMemory);
    // An ordinary image of the same kind draws.
    auto modest = Document::open(write(dir, "modest.pdf", qwtest::hostile::ccittColumnsPdf(100)));
    auto drawn = modest->page(0);
    EXPECT_FALSE(drawn->render({}, 2, false).isNull());
    EXPECT_EQ(drawn->text({ 0, 0, 200, 200 }), "A-101 FLOOR PLAN");
}

// A 36 x 24 in sheet scanned at 600 dpi in black and white, and one scanned in colour at 300 dpi
// (JPEG), the largest ordinary pages, draw within what a page may use: whole, and a title block
// at 300 dpi.
TEST(PopplerDocumentWorker, LargeScansStillDraw)
{
    qwtest::TempDir dir;
    for (const bool colour : { false, true }) {
        SCOPED_TRACE(colour ? "colour" : "black and white");
        auto doc = Document::open(write(dir, "scan.pdf", scannedSheetPdf(colour)));
        auto page = doc->page(0);
        EXPECT_EQ(page->displaySize(), QSizeF(2592, 1728));
        const QImage whole = page->render({}, 1000.0 / 2592, false);
        const QImage block = page->render({ 1900, 1500, 690, 226 }, 300.0 / 72, true);
        EXPECT_FALSE(whole.isNull());
        ASSERT_FALSE(block.isNull());
        EXPECT_EQ(page->unread(), Unread::none);
        // The scan's dark band runs through the block.
        EXPECT_LT(qGray(block.pixel(block.width() / 2, block.height() / 2)), 64);
    }
}

}  // namespace
