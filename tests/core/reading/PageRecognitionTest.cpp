// Rendering page areas and recognition runs: bitmap sizes, look-alike folding, observations,
// the three post-processing modes and the limit on recognitions at once.
#include "core/reading/OCRCleanup.h"
#include "core/reading/PageRecognition.h"
#include "platform/poppler/PopplerDocument.h"
#include "recognition/RecognitionLimit.h"

#include "PageFixtures.h"
#include "ScriptedRecognizer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace qw;

using qwtest::lineAt;

namespace {

// The readings come from the perform callback each test passes in, so this picture carries nothing
// to read.
QImage blankImage()
{
    QImage image(200, 100, QImage::Format_Grayscale8);
    // QImage leaves new pixels uninitialised, so this fill is what makes the picture white and the
    // same on every run.
    image.fill(255);
    return image;
}

// Page sizes are in points, 72 to the inch. The file name is fixed, so a second call with the same
// dir writes to the same path.
std::unique_ptr<qw::poppler::Document> onePage(const qwtest::TempDir& dir, double width,
    double height, const std::vector<fixtures::Text>& texts = {})
{
    fixtures::Page page;
    page.width = width;
    page.height = height;
    page.texts = texts;
    return qw::poppler::Document::open(
        fixtures::writePdf(dir.path().string(), "page.pdf", { page }));
}

int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. The area has
    // to lie within the image, because pixel() gives no meaningful value outside it.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

}  // namespace

TEST(RenderRegion, SizesFormatsAndPlacement)
{
    qwtest::TempDir dir;
    // A 24 x 36 inch sheet with a bold mark in its lower-right corner.
    const auto doc = onePage(dir, 1728, 2592, { { "XXXX", 1500, 40, 60 } });
    const auto page = doc->page(0);

    // The longer side is capped at maxPixels; the other keeps the proportion.
    const QImage whole = PageReader::renderRegion(*page, 4000, false, NormRect::full(), 300.0 / 72);
    // Uncapped, 300 dpi would give 7200 x 10800 pixels. Scaling by 4000 / 10800 brings the width
    // to 2666.7, rounded to 2667.
    EXPECT_EQ(whole.size(), QSize(2667, 4000));
    EXPECT_EQ(whole.format(), QImage::Format_RGB32);

    // A region without width, or a limit of zero pixels, leaves nothing to draw and gives a null
    // image.
    EXPECT_TRUE(PageReader::renderRegion(*page, 4000, true, { 0.5, 0.5, 0, 0.2 }, 1).isNull());
    EXPECT_TRUE(PageReader::renderRegion(*page, 0, true, { 0, 0, 0.5, 0.5 }, 1).isNull());

    // A region half off the page: the mark lands where it stands, the part off the page is white.
    const NormRect corner { 0.8, 0.9, 0.4, 0.2 };
    // The region runs from 0.8 to 1.2 across and 0.9 to 1.1 down, past the right and bottom edges.
    // Its longer side is 1382 pixels, under the cap, so the scale stays exactly 2 and the
    // placement below can be worked out from it.
    const QImage gray = PageReader::renderRegion(*page, 4000, true, corner, 2);
    ASSERT_EQ(gray.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(gray.size(), QSize(int(std::round(0.4 * 1728 * 2)), int(std::round(0.2 * 2592 * 2))));
    // A scale of 2 on 72-point inches is 144 dpi, which the image stores as 5669 dots per metre.
    EXPECT_EQ(gray.dotsPerMeterX(), int(std::lround(144 / 0.0254)));
    const double x0 = 0.8 * 1728 * 2, y0 = 0.9 * 2592 * 2;  // region origin in page pixels
    // PDF heights count up from the bottom and image rows count down, hence 2592 - 80. The mark
    // starts at column 3000 - 2764.8 = 235 and row 5024 - 4665.6 = 358.
    const QRect mark(int(1500 * 2 - x0), int((2592 - 80) * 2 - y0), 200, 70);
    EXPECT_GT(darkPixels(gray, mark), 1000);
    // The page ends at column 3456 - 2764.8 = 691. The two extra columns keep a blended edge pixel
    // out of the count.
    EXPECT_EQ(darkPixels(gray, QRect(int(1728 * 2 - x0) + 2, 0, 100, gray.height())), 0);
}

TEST(FoldLookalikes, GreekAndCyrillicLettersBecomeLatin)
{
    // Folding goes letter by letter: in the fifth row А and Н change while П and Л, which have no
    // Latin twin, stay. A letter followed by a combining accent is left as it is.
    const struct {
        const char* name;
        QString text;
        QString folded;
    } rows[] = {
        { "greek capitals", QString::fromUtf8("ΑΒ-101"), "AB-101" },
        { "cyrillic mixed in", QString::fromUtf8("FLООR РLАN"), "FLOOR PLAN" },
        { "shape not sound", QString::fromUtf8("ВНРСУХ рсух"), "BHPCYX pcyx" },
        { "latin untouched", QString::fromUtf8("Café PLAN"), QString::fromUtf8("Café PLAN") },
        { "non-lookalike kept", QString::fromUtf8("ПЛАН A"), QString::fromUtf8("ПЛAH A") },
        { "combining mark kept", QString::fromUtf8("А\u0301B"), QString::fromUtf8("А\u0301B") },
    };
    for (const auto& row : rows)
        EXPECT_EQ(PageReader::foldLookalikes(row.text), row.folded) << row.name;
}

TEST(Observation, CandidatesNormalisedFoldedAndDeduplicated)
{
    qw::OCRLine line;
    line.text = QString::fromUtf8("ΑΒ-101");
    // The first entry folds to the second and is dropped as a duplicate, the blank one disappears,
    // and the no-break space and newline become plain spaces. The survivors keep their order.
    line.candidates
        = { QString::fromUtf8("ΑΒ-101"), "AB-101", "  ", QString::fromUtf8("A\u00a0B\n101") };
    line.box = QRectF(0.1, 0.2, 0.3, 0.1);  // bottom-left
    line.confidence = 0.5f;
    const auto o = PageReader::observation(line);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->candidates, QStringList({ "AB-101", "A B 101" }));
    // The box turns from a bottom-left to a top-left origin: its upper edge stands at 0.2 + 0.1 =
    // 0.3 from the bottom, so y becomes 0.7.
    EXPECT_DOUBLE_EQ(o->box.y, 1 - 0.3);
    EXPECT_DOUBLE_EQ(o->box.x, 0.1);
    EXPECT_DOUBLE_EQ(o->confidence, 0.5);

    // Both parts must hold something readable. First no candidate survives although the text is
    // good, then the text is blank although a candidate is good.
    line.candidates = { " ", "\n" };
    EXPECT_FALSE(PageReader::observation(line));
    line.candidates = { "A-101" };
    line.text = " ";
    EXPECT_FALSE(PageReader::observation(line));
}

TEST(Recognize, ModesAndTheVocabularyPass)
{
    const QString plan = "FLOOR PLAN";
    const struct {
        const char* name;
        OCRMode mode;
        qwtest::FakeLine first, second;
        QString text;
        int changes;
    } rows[] = {
        { "raw keeps the reading", OCRMode::raw, lineAt("FLOOR PIAN", .1, .1, .5, .1),
            lineAt(plan, .1, .1, .5, .1), "FLOOR PIAN", 0 },
        { "vocabulary takes the second reading", OCRMode::vocabulary,
            lineAt("FLOOR PIAN", .1, .1, .5, .1), lineAt(plan, .1, .1, .5, .1), plan, 1 },
        { "a sheet number keeps the line", OCRMode::vocabulary,
            lineAt("A-101 FLOOR PLAN", .1, .1, .5, .1), lineAt("A-1O1 FLOOR PLAN", .1, .1, .5, .1),
            "A-101 FLOOR PLAN", 0 },
        { "too little overlap", OCRMode::vocabulary, lineAt("FLOOR PIAN", .1, .1, .5, .1),
            lineAt(plan, .2712, .1, .5, .1), "FLOOR PIAN", 0 },
        { "cleanup chooses the vocabulary reading", OCRMode::cleanup,
            lineAt("FLOOR PIAN", .1, .1, .5, .1), lineAt(plan, .1, .1, .5, .1), plan, 1 },
    };
    // Each row scripts one line for the plain run and one for the vocabulary run. The sheet number
    // row has identical boxes, so it is the text and not the placement that keeps the first
    // reading.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        qwtest::ScriptedRecognizer fake;
        fake.plain = { { row.first } };
        fake.vocabulary = { { row.second } };
        const auto lines = PageReader::recognize(blankImage(), row.mode, fake.perform());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, row.text);
        // The plain reading stays in read even when text was replaced, so a correction can still
        // be compared with what was seen.
        EXPECT_EQ(lines[0].read, row.first.text);
        EXPECT_EQ(lines[0].changes.size(), std::size_t(row.changes));
        EXPECT_EQ(fake.vocabularyCalls, row.mode == OCRMode::raw ? 0 : 1);
    }
    // The boxes share 0.6 - 0.2712 = 0.3288 of a combined width of 0.6712, which is 0.49 and too
    // little for the row above to pair its lines.
    EXPECT_NEAR(PageReader::overlapRatio({ .1, .1, .5, .1 }, { .2712, .1, .5, .1 }), 0.49, 0.001);
    EXPECT_EQ(PageReader::overlapRatio({ .1, .1, .5, .1 }, { .7, .1, .5, .1 }), 0);
}

TEST(Recognize, VocabularyPassAsksForEnglishWithTheTitleWords)
{
    qwtest::ScriptedRecognizer fake;
    // No lines are scripted here, yet the vocabulary request must still go out once.
    PageReader::recognize(blankImage(), OCRMode::vocabulary, fake.perform());
    ASSERT_EQ(fake.vocabularyRequests.size(), 1u);
    const auto& request = fake.vocabularyRequests.front();
    EXPECT_EQ(request.customWords, OCRCleanup::vocabularyList());
    EXPECT_EQ(request.recognitionLanguages, QStringList { "en-US" });
    EXPECT_TRUE(request.usesLanguageCorrection);
}

TEST(RunOCR, FailuresGiveNothingAndFreeTheirSlot)
{
    const qw::OCRReader::Perform failing
        = [](const auto&, const auto&) { throw qw::recognizer::RecognizerError("no engine"); };
    // More failures than slots: a slot kept by a failure would block the last call for good.
    auto calls = std::async(std::launch::async, [&] {
        std::size_t lines = 0;
        for (int i = 0; i < qw::RecognitionLimit::kConcurrentRecognitions + 2; ++i)
            lines += PageReader::runOCR(blankImage(), false, 1, std::nullopt, failing).size();
        return lines;
    });
    ASSERT_EQ(calls.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(calls.get(), 0u);
}

TEST(RunOCR, AFifthRunWaitsForAFreeSlot)
{
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0, most = 0;
    bool open = false;
    // Each run counts itself in, records the highest count and then holds its slot until open is
    // set. Waiting releases the mutex, which lets the other runs enter.
    const qw::OCRReader::Perform blocking = [&](const auto&, const auto&) {
        std::unique_lock lock(mutex);
        most = std::max(most, ++inside);
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        --inside;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i)
        threads.emplace_back(
            [&] { PageReader::runOCR(blankImage(), true, 1, std::nullopt, blocking); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return inside == 4; }));
    }
    // A run that wrongly got in sends no signal to wait for in advance, so the fifth is simply
    // given time to enter before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(inside, 4);  // the fifth still waits for a slot
        open = true;
    }
    changed.notify_all();
    for (auto& t : threads)
        t.join();
    // The peak is still 4 after the release, because a run lowers the count before its callback
    // returns and its slot can pass to the fifth.
    EXPECT_EQ(most, 4);
}
