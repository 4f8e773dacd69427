// Recognition inside the set reader: the per-page decision, the pass over suspect pages, and
// whole generated sets without a usable text layer read end to end.
#include "core/reading/SetReaderRecognition.h"

#include "core/reading/NumberRanking.h"
#include "core/reading/SetReader.h"
#include "core/reading/SheetAnalyzer.h"
#include "core/reading/SheetBookmark.h"
#include "core/reading/SheetNumber.h"
#include "core/reading/TitleBlockParser.h"
#include "platform/poppler/PopplerDocument.h"
#include "platform/qpdf/SecondDocument.h"
#include "tests/platform/tesseract/TextImages.h"
#include "tests/support/TestSupport.h"

#include "DrawnFixtures.h"
#include "SetFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>

using namespace qw;

namespace {

using fixtures::Sheet;

TextLine layerLine(const QString& text, double y, double size, double x = 10)
{
    return TextLine(
        text, QRectF(x, y, 0.6 * size * text.size(), size), size, TextDirection::horizontal, 1.0);
}

RegionText layer(QList<TextLine> lines)
{
    const ReadSource source = lines.isEmpty() ? ReadSource::none : ReadSource::textLayer;
    return RegionText(0, std::move(lines), source, QSizeF(150, 300));
}

RegionText recognition(QList<TextLine> lines)
{
    for (TextLine& l : lines)
        l.confidence = 0.9;
    const ReadSource source = lines.isEmpty() ? ReadSource::none : ReadSource::ocr;
    return RegionText(0, std::move(lines), source, QSizeF(150, 300));
}

// A text whose number stands under its label and whose title comes from its label.
QList<TextLine> labelledBlock(const QString& number, const QString& title)
{
    return { layerLine("PROJECT", 20, 6), layerLine("RIVERSIDE LIBRARY", 30, 9),
        layerLine("SHEET TITLE", 150, 6), layerLine(title, 160, 9),
        layerLine("SHEET NUMBER", 220, 6), layerLine(number, 232, 24) };
}

TitleBlockRegion stripRegion()
{
    const double w = fixtures::kStripWidth + 6;
    return TitleBlockRegion(NormRect((1224 - w) / 1224, 0, w / 1224, 1), 1224, 792);
}

std::vector<Sheet> firstSheets(std::size_t n)
{
    std::vector<Sheet> sheets = fixtures::standardSheets();
    sheets.resize(n);
    return sheets;
}

// The generated sheets without their number and title labels.
std::vector<fixtures::Page> unlabelledPages(const std::vector<Sheet>& sheets)
{
    std::vector<fixtures::Page> pages = fixtures::sheetPages(sheets);
    for (fixtures::Page& p : pages)
        std::erase_if(p.texts, [](const fixtures::Text& t) {
            return t.text == "SHEET NUMBER" || t.text == "SHEET TITLE";
        });
    return pages;
}

std::string describe(const std::vector<SheetRecord>& records)
{
    std::string out;
    for (const auto& r : records)
        out += r.toJson().toStdString() + "\n";
    return out;
}

}  // namespace

TEST(RecognitionDecision, WhenTheReadReplacesJoinsOrIsSkipped)
{
    const RegionText convincingRead = recognition(labelledBlock("A-101", "FLOOR PLAN"));
    const RegionText noNumberRead = recognition({ layerLine("GENERAL NOTES", 100, 12) });
    const RegionText nothingRead = recognition({});
    ASSERT_GE(TitleBlockParser::bestNumberScore(convincingRead), 0.75);

    const RegionText confident = layer(labelledBlock("A-101", "FLOOR PLAN"));
    QList<TextLine> threeLines = { layerLine("SHEET NUMBER", 220, 6), layerLine("A-101", 232, 24),
        layerLine("FLOOR PLAN", 150, 12) };
    const RegionText guessedTitle = layer(threeLines);
    ASSERT_GE(TitleBlockParser::bestNumberScore(guessedTitle), 0.75);
    const RegionText wordy = layer(
        { layerLine("GENERAL NOTES AND LEGENDS", 100, 9), layerLine("RIVERSIDE LIBRARY", 120, 9) });
    const RegionText fewCharacters = layer({ layerLine("N.T.S.", 100, 9) });

    // A weak text-layer number (about 0.57); reads must beat it by more than 0.05.
    const RegionText weakNumber = layer({ layerLine("RIVERSIDE LIBRARY", 30, 24),
        layerLine("GENERAL NOTES", 60, 24), layerLine("PLAN A-101", 232, 6) });
    const RegionText barelyBetter = recognition({ layerLine("RIVERSIDE LIBRARY", 30, 24),
        layerLine("GENERAL NOTES", 60, 24), layerLine("PLAN A-101", 232, 9) });
    const RegionText clearlyBetter = recognition({ layerLine("RIVERSIDE LIBRARY", 30, 12),
        layerLine("GENERAL NOTES", 60, 12), layerLine("PLAN A-101", 232, 9) });
    const double weakScore = TitleBlockParser::bestNumberScore(weakNumber);
    ASSERT_GT(weakScore, 0.05);
    ASSERT_LT(weakScore, 0.75);
    ASSERT_GT(TitleBlockParser::bestNumberScore(barelyBetter), weakScore);
    ASSERT_LE(TitleBlockParser::bestNumberScore(barelyBetter), weakScore + 0.05);
    ASSERT_GT(TitleBlockParser::bestNumberScore(clearlyBetter), weakScore + 0.05);
    ASSERT_LT(TitleBlockParser::bestNumberScore(clearlyBetter), 0.75);

    // Confident layers whose title was guessed: a number label standing over no number, a title
    // label with nothing after it, or neither on four lines.
    const RegionText unfilledLabel = layer({ layerLine("SHEET NUMBER", 20, 6),
        layerLine("PROJECT", 40, 6), layerLine("RIVERSIDE LIBRARY", 60, 9),
        layerLine("FLOOR PLAN", 150, 12), layerLine("A-101", 232, 24) });
    const RegionText bareTitleLabel
        = layer({ layerLine("PROJECT", 20, 6), layerLine("RIVERSIDE LIBRARY", 30, 9),
            layerLine("SHEET TITLE", 100, 6), layerLine("FLOOR PLAN", 160, 9),
            layerLine("SHEET NUMBER", 220, 6), layerLine("A-101", 232, 24) });
    const RegionText fourLines
        = layer({ layerLine("RIVERSIDE LIBRARY", 30, 9), layerLine("FLOOR PLAN", 160, 9),
            layerLine("SHEET NUMBER", 220, 6), layerLine("A-101", 232, 24) });
    for (const RegionText* t : { &unfilledLabel, &bareTitleLabel, &fourLines }) {
        ASSERT_GE(TitleBlockParser::bestNumberScore(*t), 0.75);
        ASSERT_NE(TitleBlockParser::parse(*t, SetEvidence()).titleSource,
            TitleBlockParser::TitleSource::label);
    }
    ASSERT_TRUE(TitleBlockParser::numberLabelUnfilled(unfilledLabel));
    ASSERT_FALSE(TitleBlockParser::numberLabelUnfilled(bareTitleLabel));
    ASSERT_FALSE(TitleBlockParser::numberLabelUnfilled(fourLines));

    enum class Outcome { replaced, joined, alone };
    const struct {
        const char* name;
        RegionText text, read;
        Outcome outcome;
    } rows[] = {
        { "no text layer", layer({}), convincingRead, Outcome::replaced },
        { "weak layer, convincing read", wordy, convincingRead, Outcome::replaced },
        { "weak layer, read without number", wordy, noNumberRead, Outcome::joined },
        { "next to no text, any read with lines", fewCharacters, noNumberRead, Outcome::replaced },
        { "a read that found nothing keeps the layer", fewCharacters, nothingRead,
            Outcome::joined },
        { "confident with a label title", confident, convincingRead, Outcome::alone },
        { "confident, three lines, guessed title", guessedTitle, convincingRead, Outcome::joined },
        { "weak layer, read not better by the lead", weakNumber, barelyBetter, Outcome::joined },
        { "weak layer, read better by more than the lead", weakNumber, clearlyBetter,
            Outcome::replaced },
        { "confident, number label over no number", unfilledLabel, convincingRead,
            Outcome::joined },
        { "confident, bare title label", bareTitleLabel, convincingRead, Outcome::joined },
        { "confident, four lines, guessed title", fourLines, convincingRead, Outcome::alone },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int reads = 0;
        const RegionText got = SetReader::decideRecognition(row.text, [&] {
            ++reads;
            return row.read;
        });
        switch (row.outcome) {
        case Outcome::replaced: {
            // The read keeps the text layer it took the place of, for the set to weigh.
            RegionText expected = row.read;
            expected.replaced = { row.text };
            EXPECT_EQ(got, expected);
            break;
        }
        case Outcome::joined: {
            RegionText expected = row.text;
            expected.recognized = { row.read };
            EXPECT_EQ(got, expected);
            break;
        }
        case Outcome::alone:
            EXPECT_EQ(got, row.text);
            EXPECT_EQ(reads, 0);
            break;
        }
        EXPECT_LE(reads, 1);
    }
}

TEST(RecognitionPass, SampleOfTheUnlabelledGroup)
{
    using SetReader::detail::passSample;
    EXPECT_EQ(passSample({ 3, 5, 6, 8, 9 }, 10), std::vector<int>({ 3, 6, 9 }));
    EXPECT_EQ(passSample({ 1, 2 }, 10), std::vector<int>({ 1, 2 }));
    EXPECT_EQ(passSample({ 4 }, 10), std::vector<int>({ 4 }));
    EXPECT_EQ(passSample({ 0, 1, 2 }, 3), std::vector<int>({ 0, 1, 2 }));
    EXPECT_EQ(passSample({ 0, 1, 2, 3 }, 4), std::vector<int>({ 0, 1, 2, 3 }));
}

TEST(RecognitionPass, UnlabelledNumbersAreSampledThenReadWhenASampleDisagrees)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = firstSheets(7);
    const QString path
        = fixtures::writePdf(dir.path().string(), "set.pdf", unlabelledPages(sheets));
    const TitleBlockRegion region = stripRegion();
    const SetReader::Options options(false, OCRMode::raw);
    const std::vector<RegionText> layerTexts
        = SetReader::readTexts(path, region, std::nullopt, options, {}, {});

    for (bool disagree : { false, true }) {
        for (int threads : { 1, 4 }) {
            SCOPED_TRACE(std::string(disagree ? "disagreeing" : "agreeing") + " samples, "
                + std::to_string(threads) + " threads");
            std::mutex mutex;
            std::vector<int> read;
            const auto fakeRead = [&](const qw::poppler::Page&, int index, OCRMode, const NormRect&,
                                      const OCRReader::Perform&) {
                {
                    std::lock_guard lock(mutex);
                    read.push_back(index);
                }
                const QString number = disagree
                    ? QString("Z-9%1").arg(index, 2, 10, QChar('0'))
                    : QString::fromStdString(sheets[std::size_t(index)].number);
                return recognition(labelledBlock(number, "FLOOR PLAN"));
            };
            // Progress: (done, pages), reported before the first read and below the total at
            // every read; the total is reached when the pass ends.
            std::vector<std::pair<int, int>> progress;
            std::vector<int> doneAtRead;
            const auto countingRead = [&](const qw::poppler::Page& page, int index, OCRMode mode,
                                          const NormRect& box, const OCRReader::Perform& perform) {
                {
                    std::lock_guard lock(mutex);
                    doneAtRead.push_back(progress.empty() ? -1 : progress.back().first);
                }
                return fakeRead(page, index, mode, box, perform);
            };
            std::vector<RegionText> texts = layerTexts;
            SetReader::detail::ocrPass(texts, path, region, OCRMode::raw, {}, countingRead, threads,
                nullptr, [&](int done, int total) {
                    std::lock_guard lock(mutex);
                    progress.emplace_back(done, total);
                });
            const int pages = int(texts.size());
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(progress.back(), std::make_pair(pages, pages));
            for (const auto& [done, total] : progress)
                EXPECT_EQ(total, pages);
            ASSERT_EQ(doneAtRead.size(), read.size());
            for (int done : doneAtRead) {
                EXPECT_GE(done, 0);
                EXPECT_LT(done, pages);
            }
            std::sort(read.begin(), read.end());
            const std::vector<int> expected = disagree ? std::vector<int> { 0, 1, 2, 3, 4, 5, 6 }
                                                       : std::vector<int> { 0, 3, 6 };
            EXPECT_EQ(read, expected);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const bool wasRead = std::count(read.begin(), read.end(), int(i)) > 0;
                EXPECT_EQ(texts[i].again.size(), wasRead ? 1 : 0) << i;
                EXPECT_EQ(texts[i].lines, layerTexts[i].lines) << i;  // the text itself stays
            }
        }
    }

    std::vector<RegionText> texts = layerTexts;
    int reads = 0;
    SetReader::detail::ocrPass(
        texts, path, region, OCRMode::raw, [] { return true; },
        [&](const qw::poppler::Page&, int, OCRMode, const NormRect&, const OCRReader::Perform&) {
            ++reads;
            return RegionText();
        },
        4);
    EXPECT_EQ(reads, 0);
    SetReader::ocrPass(
        texts, QString::fromStdString((dir / "missing.pdf").string()), region, OCRMode::raw, {});
    EXPECT_EQ(texts, layerTexts);
}

TEST(RecognitionPass, ReadSetCountsThePassInItsProgress)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = firstSheets(7);
    const QString path
        = fixtures::writePdf(dir.path().string(), "set.pdf", unlabelledPages(sheets));
    std::mutex mutex;
    std::vector<std::pair<int, int>> calls;
    const auto records = SetReader::readSet(path, stripRegion(),
        SetReader::Options(true, OCRMode::raw), [&](int done, int total) {
            std::lock_guard lock(mutex);
            calls.emplace_back(done, total);
        },
        {});
    ASSERT_EQ(records.size(), sheets.size());
    // Two steps a page: its read, then its turn in the pass, which reads a sample of these
    // unlabelled pages. The pass's reads show between the reads' end and the whole.
    const int pages = int(sheets.size());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(2 * pages, 2 * pages));
    for (const auto& [done, total] : calls) {
        EXPECT_EQ(total, 2 * pages);
        EXPECT_LE(done, total);
    }
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
        [&](const std::pair<int, int>& c) { return c.first > pages && c.first < 2 * pages; }));
}

TEST(RecognitionPass, PagesWithTheNumberOffItsUsualPlaceAreReadAgain)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = firstSheets(6);
    std::vector<fixtures::Page> pages = fixtures::sheetPages(sheets);
    // Page 3 has its number and label well above where the others have theirs.
    for (fixtures::Text& t : pages[3].texts) {
        if (t.text == "SHEET NUMBER" || t.text == sheets[3].number)
            t.y += 320;
    }
    const QString path = fixtures::writePdf(dir.path().string(), "set.pdf", pages);
    const TitleBlockRegion region = stripRegion();
    const std::vector<RegionText> layerTexts = SetReader::readTexts(
        path, region, std::nullopt, SetReader::Options(false, OCRMode::raw), {}, {});

    for (int threads : { 1, 4 }) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::mutex mutex;
        std::vector<int> read;
        std::vector<RegionText> texts = layerTexts;
        SetReader::detail::ocrPass(
            texts, path, region, OCRMode::raw, {},
            [&](const qw::poppler::Page&, int index, OCRMode, const NormRect&,
                const OCRReader::Perform&) {
                std::lock_guard lock(mutex);
                read.push_back(index);
                return recognition(labelledBlock("A-999", "FLOOR PLAN"));
            },
            threads);
        EXPECT_EQ(read, std::vector<int> { 3 });
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i].again.size(), i == 3 ? 1 : 0) << i;
    }

    // A page that already carries a read beside its text layer is left alone.
    std::vector<RegionText> texts = layerTexts;
    texts[3].recognized = { recognition(labelledBlock("A-999", "FLOOR PLAN")) };
    int reads = 0;
    SetReader::detail::ocrPass(
        texts, path, region, OCRMode::raw, {},
        [&](const qw::poppler::Page&, int, OCRMode, const NormRect&, const OCRReader::Perform&) {
            ++reads;
            return RegionText();
        },
        1);
    EXPECT_EQ(reads, 0);
}

namespace {

// Every record of a set without a usable text layer comes from recognition; a number read
// wrong asks for a look.
void expectReadByRecognition(const QString& path, const std::vector<Sheet>& sheets)
{
    SetReader::Options options(true, OCRMode::cleanup);
    const auto records = SetReader::readSet(path, stripRegion(), options, {}, {});
    ASSERT_EQ(records.size(), sheets.size());
    int exact = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SheetRecord& r = records[i];
        EXPECT_EQ(r.source, ReadSource::ocr) << describe(records);
        EXPECT_TRUE(r.flags.count(SheetFlag::ocr)) << describe(records);
        const bool right = SheetNumber::compact(r.number)
            == SheetNumber::compact(QString::fromStdString(sheets[i].number));
        exact += right ? 1 : 0;
        if (!right) {
            EXPECT_TRUE(r.needsReview()) << describe(records);
        }
    }
    EXPECT_GE(exact, 2) << describe(records);
}

}  // namespace

TEST(RecognitionInSetReader, OutlinedSetIsReadByRecognition)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = firstSheets(3);
    expectReadByRecognition(
        fixtures::writeDrawnPdf(dir.path().string(), "outlined.pdf", fixtures::sheetPages(sheets),
            [](const fixtures::Text&) { return true; }),
        sheets);
}

TEST(RecognitionInSetReader, ScannedSetIsReadByRecognition)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = firstSheets(3);
    const QString drawn = fixtures::writeDrawnPdf(
        dir.path().string(), "drawn.pdf", fixtures::sheetPages(sheets), {});
    expectReadByRecognition(
        fixtures::writeScannedPdf(dir.path().string(), "scanned.pdf", drawn, 200, 0.4), sheets);
}

TEST(RecognitionInSetReader, NumberFromTheTextLayerTitleFromRecognition)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = firstSheets(2);
    const QString path = fixtures::writeDrawnPdf(dir.path().string(), "number-only.pdf",
        fixtures::sheetPages(sheets), [&](const fixtures::Text& t) {
            return std::none_of(
                sheets.begin(), sheets.end(), [&](const Sheet& s) { return s.number == t.text; });
        });
    const auto records = SetReader::readSet(
        path, stripRegion(), SetReader::Options(true, OCRMode::cleanup), {}, {});
    ASSERT_EQ(records.size(), sheets.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].number.toStdString(), sheets[i].number) << describe(records);
        EXPECT_EQ(records[i].title.toStdString(), sheets[i].title) << describe(records);
    }
}

namespace {

// A set whose title strip runs along the bottom: the sheet title ends in the number in brackets,
// under the project and a street address, and every page has a bookmark naming its sheet. A title
// line of six words or more ranks as notes: its number scores below the confident score, and the
// per-page decision compares the two reads before the bookmarks or the set are known.
struct BracketedSheet {
    const char* number;
    const char* title;
};

const BracketedSheet kBracketedSheets[] = {
    { "A101", "Foundation Plan" },
    { "A102", "First Floor Plan" },
    { "A103", "Second Floor Plan" },
    { "A104", "Roof Plan" },
    { "A151", "Reflected Ceiling Plan at Foundation" },
    { "A152", "Enlarged Ceiling Plan" },
    { "A201", "Exterior Elevations" },
    { "A202", "Interior Elevations" },
    { "A300", "Building Sections Through the Main House" },
    { "A301", "Wall Sections" },
    { "A401", "Stair Details" },
    { "A501", "Door Schedule" },
    { "A601", "Window Schedule" },
};

QString writeBracketedSet(const std::string& dir)
{
    std::vector<fixtures::Page> pages;
    std::vector<fixtures::Bookmark> bookmarks;
    for (const BracketedSheet& s : kBracketedSheets) {
        fixtures::Page page;
        page.width = 2592;
        page.height = 1728;
        page.texts = {
            { "GENERAL NOTES", 120, 1600, 18 },
            { "OPENING DESIGN", 80, 70, 16 },
            { "Kegonsa Home - South", 1400, 100, 16 },
            { "3232 Aalseth Lane", 1400, 76, 14 },
            { std::string(s.title) + " - (" + s.number + ")", 1400, 40, 18 },
        };
        bookmarks.emplace_back(int(pages.size()), std::string(s.number) + " - " + s.title);
        pages.push_back(std::move(page));
    }
    return fixtures::writePdf(dir, "bracketed.pdf", pages, bookmarks);
}

}  // namespace

// A short box over the right half of the strip, clipping the address line above the title: the
// text layer holds few lines, so recognition is read beside it, and the recognizer joins the
// clipped marks into a tall line it reads as a number. The text layer's numbers, which the
// bookmarks and the set's numbering confirm, stay.
TEST(RecognitionInSetReader, ClippedLineAboveNeverOverrulesTheTextLayer)
{
    qwtest::TempDir dir;
    const QString path = writeBracketedSet(dir.path().string());
    const TitleBlockRegion region(NormRect(0.52, 1 - 80.0 / 1728, 0.46, 60.0 / 1728), 2592, 1728);
    const std::vector<RegionText> layerTexts = SetReader::readTexts(
        path, region, std::nullopt, SetReader::Options(false, OCRMode::raw), {}, {});
    ASSERT_EQ(layerTexts.size(), std::size(kBracketedSheets));

    // The recognizer's read of a box: the clipped marks as one tall line, the title line
    // without its number.
    const QStringList misreads { "O55", "SS3", "Q00", "C5", "A2" };
    const auto misread = [&](const RegionText& text) {
        const QString title = QString::fromLatin1(kBracketedSheets[text.page].title);
        return recognition({ TextLine(misreads[text.page % misreads.size()], QRectF(150, 0, 60, 30),
                                 30, TextDirection::horizontal, 0.9),
            TextLine(title + " -", QRectF(10, 34, 300, 16), 16, TextDirection::horizontal, 0.9) });
    };
    // A short title line leaves a confident text layer with the read beside it; a long one
    // sends the page to the comparison, where the tall read takes the text layer's place and
    // keeps it.
    std::vector<RegionText> texts;
    int compared = 0;
    for (const RegionText& text : layerTexts) {
        RegionText decided = SetReader::decideRecognition(text, [&] {
            RegionText read = misread(text);
            read.page = text.page;
            read.frame = text.frame;
            return read;
        });
        if (decided.source == ReadSource::textLayer) {
            EXPECT_EQ(decided.recognized.size(), 1);
        } else {
            ++compared;
            EXPECT_EQ(decided.replaced, QList<RegionText> { text });
        }
        texts.push_back(std::move(decided));
    }
    EXPECT_EQ(compared, 2) << "the two long title lines";
    const auto document = qw::SecondDocument::open(std::filesystem::path(path.toStdString()));
    const SheetAnalyzer::Bookmarks bookmarks = SheetBookmark::read(document.get());
    ASSERT_EQ(bookmarks.size(), std::size(kBracketedSheets));

    for (const bool withBookmarks : { true, false }) {
        SCOPED_TRACE(withBookmarks ? "with bookmarks" : "without bookmarks");
        const std::vector<SheetRecord> records = SheetAnalyzer::analyze(
            texts, withBookmarks ? bookmarks : SheetAnalyzer::Bookmarks {});
        ASSERT_EQ(records.size(), texts.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].number, kBracketedSheets[i].number) << describe(records);
            EXPECT_EQ(records[i].source, ReadSource::textLayer) << describe(records);
            if (withBookmarks) {
                EXPECT_EQ(records[i].title, kBracketedSheets[i].title) << describe(records);
            }
        }
    }
}

// Stop and the page's budget reach recognition: a stop ends it inside the page's read, and the
// time it takes comes out of the page's one budget.
TEST(RecognitionInSetReader, StopAndBudgetEndRecognitionInsideAPage)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = firstSheets(2);
    const QString path = fixtures::writeDrawnPdf(dir.path().string(), "outlined.pdf",
        fixtures::sheetPages(sheets), [](const fixtures::Text&) { return true; });
    // The page is opened without limits, so only recognition asks these.
    const auto document = qw::poppler::Document::open(path);
    const auto page = document->page(0);
    ASSERT_TRUE(page);

    // A stop that answers true while the page is being recognised ends the read there; it is not
    // asked again once it has answered.
    int asked = 0;
    const qw::poppler::PageLimits stopping(
        [&] { return ++asked >= 3; }, {}, std::make_shared<qw::poppler::PageBudgets>());
    EXPECT_THROW(
        SetReader::readPage(*page, 0, stripRegion(), true, OCRMode::raw, stopping), qw::Cancelled);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(stopping.budgets->marked(0), qw::poppler::Unread::none);  // a stop costs nothing

    // A budget too small for recognition: the page gave nothing, so it reads as out of time, and
    // it is marked for whatever comes next.
    const qw::poppler::PageLimits tight(
        {}, std::chrono::milliseconds(1), std::make_shared<qw::poppler::PageBudgets>());
    const RegionText cut = SetReader::readPage(*page, 0, stripRegion(), true, OCRMode::raw, tight);
    EXPECT_TRUE(cut.lines.isEmpty());
    EXPECT_TRUE(cut.recognized.isEmpty());
    EXPECT_EQ(cut.unread, PageUnread::outOfTime);
    EXPECT_EQ(tight.budgets->marked(0), qw::poppler::Unread::outOfTime);

    // In a whole read, a page whose look runs out reads as out of time and is marked, so nothing
    // after it (the recognition pass) works on it again. (How long one recognition takes depends
    // on how warm the recognition workers are, so the budget is one no look fits in.)
    SetReader::Options options(true, OCRMode::raw);
    options.workers = 1;
    options.pageTimeLimit = std::chrono::milliseconds(1);
    options.budgets = std::make_shared<qw::poppler::PageBudgets>();
    const std::vector<RegionText> texts
        = SetReader::readTexts(path, stripRegion(), std::nullopt, options, {}, {});
    ASSERT_EQ(texts.size(), sheets.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(texts[i].lines.isEmpty()) << i;
        EXPECT_EQ(texts[i].unread, PageUnread::outOfTime) << i;
        EXPECT_EQ(options.budgets->marked(int(i)), qw::poppler::Unread::outOfTime) << i;
    }

    // The recognition pass stops inside a page's read too, and attaches nothing for it.
    const std::vector<Sheet> layered = firstSheets(7);
    const QString set
        = fixtures::writePdf(dir.path().string(), "set.pdf", unlabelledPages(layered));
    const std::vector<RegionText> layerTexts = SetReader::readTexts(
        set, stripRegion(), std::nullopt, SetReader::Options(false, OCRMode::raw), {}, {});
    std::vector<RegionText> passTexts = layerTexts;
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    SetReader::detail::ocrPass(
        passTexts, set, stripRegion(), OCRMode::raw, [&] { return stop.load(); },
        [&](const qw::poppler::Page&, int, OCRMode, const NormRect&,
            const OCRReader::Perform& perform) {
            ++reads;
            stop = true;
            recognizer::RecognizeTextRequest request;
            perform(recognizer::ImageRequestHandler(qwtest::titleBlockImage(), 1), { &request });
            return recognition(labelledBlock("A-101", "FLOOR PLAN"));
        },
        1);
    EXPECT_EQ(reads.load(), 1);
    EXPECT_EQ(passTexts, layerTexts);
}

// A page worker that dies in the pass's second reading of a page with a text layer: killed once,
// the reading is made again on a fresh worker and the page reads as if nothing happened; killed
// twice, the page is marked and not tried a third time, keeps its text layer's reading, says the
// check was missed and why, and is flagged for a look.
TEST(RecognitionPass, AWorkerKilledInACheckIsTriedOnceMoreThenNamedAsTheReason)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = firstSheets(7);
    const QString set
        = fixtures::writePdf(dir.path().string(), "set.pdf", unlabelledPages(sheets));
    const std::vector<RegionText> layerTexts = SetReader::readTexts(
        set, stripRegion(), std::nullopt, SetReader::Options(false, OCRMode::raw), {}, {});
    ASSERT_EQ(layerTexts.size(), sheets.size());
    const int victim = 0;  // the first page of the unlabelled group's sample

    struct Run {
        std::vector<RegionText> texts;
        std::shared_ptr<qw::poppler::PageBudgets> budgets
            = std::make_shared<qw::poppler::PageBudgets>();
        int victimReads = 0;
    };
    // The recognizer reads every page's own number under a label; on the victim it first draws,
    // as a recognition read does, with the page's worker held still, and the worker is killed
    // while the drawing waits for it (`kills` times at most).
    const auto pass = [&](int kills) {
        Run run;
        run.texts = layerTexts;
        std::vector<pid_t> held;
        // Asked while a call waits for its worker.
        const auto killHeld = [&] {
            for (pid_t pid : std::exchange(held, {})) {
                ::kill(pid, SIGSEGV);
                ::kill(pid, SIGCONT);
            }
            return false;
        };
        const PageGuard guard(set, killHeld, PageGuard::kPageTimeLimit, run.budgets);
        SetReader::detail::ocrPass(
            run.texts, set, stripRegion(), OCRMode::raw, {},
            [&](const qw::poppler::Page& page, int index, OCRMode, const NormRect&,
                const OCRReader::Perform&) {
                if (index == victim && run.victimReads++ < kills) {
                    for (const auto& worker : qwtest::childProcesses()) {
                        ::kill(worker.pid, SIGSTOP);
                        held.push_back(worker.pid);
                    }
                    EXPECT_TRUE(page.render({}, 0.1, true).isNull());
                    EXPECT_EQ(page.unread(), qw::poppler::Unread::crashed);
                }
                RegionText read = recognition(labelledBlock(
                    QString::fromStdString(sheets[std::size_t(index)].number), "FLOOR PLAN"));
                read.page = index;
                return read;
            },
            1, &guard);
        return run;
    };

    const Run undisturbed = pass(0);
    ASSERT_EQ(undisturbed.victimReads, 1);
    ASSERT_EQ(undisturbed.texts[victim].again.size(), 1);

    const Run once = pass(1);
    EXPECT_EQ(once.victimReads, 2);
    EXPECT_EQ(once.texts, undisturbed.texts);
    EXPECT_EQ(once.budgets->marked(victim), qw::poppler::Unread::none);

    const Run twice = pass(2);
    EXPECT_EQ(twice.victimReads, 2);
    EXPECT_EQ(twice.budgets->marked(victim), qw::poppler::Unread::crashed);
    const RegionText& cut = twice.texts[victim];
    EXPECT_TRUE(cut.again.isEmpty());
    EXPECT_EQ(cut.lines, layerTexts[victim].lines);
    EXPECT_FALSE(cut.unread);
    const QList<MissedCheck> missed { { MissedCheck::Look::crossCheck, PageUnread::crashed } };
    EXPECT_EQ(cut.missedChecks, missed);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (int(i) != victim) {
            EXPECT_EQ(twice.texts[i], undisturbed.texts[i]) << i;
        }
    }

    // The record keeps the text layer's number, says which check was missed and why, and asks
    // for a look.
    const std::vector<SheetRecord> records = SheetAnalyzer::analyze(twice.texts, {});
    const std::vector<SheetRecord> plain = SheetAnalyzer::analyze(layerTexts, {});
    const SheetRecord& record = records[victim];
    EXPECT_EQ(record.number, plain[victim].number);
    EXPECT_EQ(record.number.toStdString(), sheets[victim].number);
    EXPECT_EQ(record.missedChecks, std::vector<MissedCheck>(missed.begin(), missed.end()));
    EXPECT_TRUE(record.flags.count(SheetFlag::lowConfidence)) << describe(records);
    EXPECT_TRUE(record.needsReview());
}
