#include "recognition/OCRReader.h"

#include "tests/recognition/FakeRecognizer.h"

#include <gtest/gtest.h>

using namespace qw;
using qwtest::FakeLine;
using qwtest::FakeRecognizer;

namespace {

OCRWord word(const QString& text, QRectF box)
{
    return OCRWord { text, {}, box };
}

OCRLine lineOf(const QString& text, QRectF box, float confidence = 0.9f)
{
    // Words share the box by character position, like the fake recognizer's.
    OCRLine l = OCRReader::joinWords({}, confidence);
    const QStringList parts = text.split(' ');
    const double perChar = box.width() / text.size();
    qsizetype at = 0;
    std::vector<OCRWord> words;
    for (const QString& p : parts) {
        words.push_back(
            word(p, QRectF(box.x() + perChar * at, box.y(), perChar * p.size(), box.height())));
        at += p.size() + 1;
    }
    l = OCRReader::joinWords(words, confidence);
    l.box = box;
    return l;
}

QStringList textsOf(const std::vector<OCRLine>& lines)
{
    QStringList out;
    for (const OCRLine& l : lines)
        out.push_back(l.text);
    return out;
}

}  // namespace

TEST(OCRSettings, CandidatesAndRequest)
{
    for (int given : { 0, -3, 1 })
        EXPECT_EQ(qwtest::pageSettings(given).candidates, 1) << given;
    EXPECT_EQ(qwtest::pageSettings(5).candidates, 5);

    const OCRSettings page = qwtest::pageSettings();
    const auto request = page.makeRequest(QRectF(0.5, 0.5, 0.5, 0.5));
    EXPECT_FALSE(request.revision);
    EXPECT_EQ(request.recognitionLanguages, QStringList({ "en-US", "es-ES" }));
    EXPECT_EQ(request.automaticallyDetectsLanguage, false);
    EXPECT_FALSE(request.usesLanguageCorrection);
    EXPECT_EQ(request.minimumTextHeight, 0.0f);  // present 0 is set
    EXPECT_TRUE(request.customWords.isEmpty());
    EXPECT_EQ(request.regionOfInterest, QRectF(0.5, 0.5, 0.5, 0.5));

    const OCRSettings vocabulary(
        OCRSettings::Level::fast, std::nullopt, std::nullopt, true, std::nullopt, 3, { "PLAN" }, 1);
    const auto other = vocabulary.makeRequest(std::nullopt);
    EXPECT_EQ(other.revision, 3);
    EXPECT_EQ(other.recognitionLevel, recognizer::RecognitionLevel::fast);
    EXPECT_FALSE(other.recognitionLanguages);
    EXPECT_FALSE(other.minimumTextHeight);
    EXPECT_EQ(other.customWords, QStringList { "PLAN" });
    EXPECT_FALSE(other.regionOfInterest);
    EXPECT_NE(qHash(page), qHash(vocabulary));
    EXPECT_EQ(qHash(page), qHash(qwtest::pageSettings()));
}

TEST(OCRLines, ObservationToLine)
{
    // Text with spaces kept as read; words by character offsets; boxes through the region.
    const QString text = QStringLiteral("  A-101  REV ");
    std::vector<recognizer::RecognizedText::Span> spans { { 2, 7, QRectF(0.1, 0, 0.3, 1), true },
        { 9, 12, QRectF(0.6, 0, 0.2, 1), true } };
    recognizer::RecognizedTextObservation obs { QRectF(0, 0, 1, 1),
        { recognizer::RecognizedText(text, 0.8f, spans),
            recognizer::RecognizedText("A-1O1", 0.1f, {}) } };
    const auto line = OCRReader::line(obs, 1, QRectF(0.5, 0.5, 0.5, 0.5), 1000, 800);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, text);
    EXPECT_EQ(line->candidates, QStringList { text });  // asked for one
    EXPECT_FLOAT_EQ(line->confidence, 0.8f);
    EXPECT_EQ(line->box, QRectF(500, 400, 500, 400));
    ASSERT_EQ(line->words.size(), 2u);
    EXPECT_EQ(line->words[0].text, "A-101");
    EXPECT_EQ(line->words[0].offsets.lower, 2);
    EXPECT_EQ(line->words[0].offsets.upper, 7);
    EXPECT_EQ(line->words[0].box, QRectF(550, 400, 150, 400));
    EXPECT_EQ(line->words[1].offsets.lower, 9);
    EXPECT_EQ(line->words[1].offsets.upper, 12);
    EXPECT_EQ(line->boxFor(9, 10), QRectF(800, 400, 100, 400));
    EXPECT_EQ(line->boxFor(0, 1), line->box);  // no word there

    // Both readings when asked for more; a word with no box of its own gets the line's.
    const auto two = OCRReader::line(obs, 5, std::nullopt, 1, 1);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->candidates, QStringList({ text, "A-1O1" }));
    const auto bare
        = OCRReader::line({ QRectF(0, 0, 1, 1), { recognizer::RecognizedText("X 1", 0.5f, {}) } },
            1, std::nullopt, 10, 10);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->words[1].box, bare->box);

    // No reading, or a blank best reading: no line.
    EXPECT_FALSE(OCRReader::line({ QRectF(0, 0, 1, 1), {} }, 1, std::nullopt, 1, 1));
    EXPECT_FALSE(
        OCRReader::line({ QRectF(0, 0, 1, 1), { recognizer::RecognizedText(" \n ", 0.9f, {}) } }, 1,
            std::nullopt, 1, 1));
}

TEST(OCRLines, SmallOperations)
{
    QImage image(1000, 800, QImage::Format_Grayscale8);
    EXPECT_EQ(OCRReader::orientedSize(image, 6), QSizeF(800, 1000));
    EXPECT_EQ(OCRReader::orientedSize(image, 3), QSizeF(1000, 800));

    OCRLine l;
    l.box = QRectF(0.1, 0.7, 0.2, 0.1);
    const QRectF flipped = l.topLeftBox();
    EXPECT_DOUBLE_EQ(flipped.y(), 0.2);
    EXPECT_DOUBLE_EQ(flipped.x(), 0.1);

    // Joined left to right, offsets recounted in characters (é is one).
    const OCRLine joined = OCRReader::joinWords(
        { word("PLANTA", QRectF(50, 0, 30, 10)), word("Sótano", QRectF(0, 0, 40, 10)) }, 0.7f);
    EXPECT_EQ(joined.text, "Sótano PLANTA");
    EXPECT_EQ(joined.candidates, QStringList { "Sótano PLANTA" });
    EXPECT_EQ(joined.words[1].offsets.lower, 7);
    EXPECT_EQ(joined.words[1].offsets.upper, 13);
    EXPECT_EQ(joined.box, QRectF(0, 0, 80, 10));
    EXPECT_FALSE(joined.recovered);
    EXPECT_EQ(OCRReader::joinWords({}, 0.5f).box, QRectF());

    std::vector<OCRLine> lines { joined, joined };
    lines[1].recovered = true;
    EXPECT_EQ(OCRResult::recoveredCount(lines), 1);
    const OCRLine n = OCRReader::normalized(joined, 100, 10);
    EXPECT_EQ(n.box, QRectF(0, 0, 0.8, 1));
    EXPECT_EQ(n.words[0].box, QRectF(0, 0, 0.4, 1));
}

TEST(OCRLines, MergeLine)
{
    const OCRLine sheet = lineOf("SHEET", QRectF(0, 0, 100, 20));
    // Spans the line it overlaps, holds its letters, and is wider by more than its height.
    {
        std::vector<OCRLine> lines { sheet };
        EXPECT_TRUE(OCRReader::mergeLine(lineOf("SHEET A-101", QRectF(0, 0, 220, 20)), lines));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, "SHEET A-101");
        EXPECT_TRUE(lines[0].recovered);
    }
    // Not wide enough to replace: only the new word is added, as a line of its own.
    {
        std::vector<OCRLine> lines { sheet };
        EXPECT_TRUE(OCRReader::mergeLine(lineOf("SHEET A1", QRectF(0, 0, 118, 20)), lines));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "SHEET");
        EXPECT_EQ(lines[1].text, "A1");
        EXPECT_TRUE(lines[1].recovered);
    }
    // Covering only a word already read adds nothing.
    {
        std::vector<OCRLine> lines { sheet };
        EXPECT_FALSE(OCRReader::mergeLine(lineOf("SHEFT", QRectF(2, 1, 96, 18)), lines));
        EXPECT_EQ(lines.size(), 1u);
    }
    // Nothing on its row: appended.
    {
        std::vector<OCRLine> lines { sheet };
        EXPECT_TRUE(OCRReader::mergeLine(lineOf("NOTES", QRectF(0, 100, 100, 20)), lines));
        EXPECT_EQ(textsOf(lines), QStringList({ "SHEET", "NOTES" }));
    }
    // Letters that differ from the line it overlaps: no replacement, even when wide enough.
    {
        std::vector<OCRLine> lines { sheet };
        EXPECT_TRUE(OCRReader::mergeLine(lineOf("SHFET A-101", QRectF(0, 0, 220, 20)), lines));
        EXPECT_EQ(textsOf(lines), QStringList({ "SHEET", "A-101" }));
    }
}

TEST(OCRReaderRounds, OnePassWhenRereadsAreNotAllowed)
{
    FakeRecognizer fake;
    fake.detected = { { 100, 100, 300, 40 } };  // never asked for
    const OCRResult r = OCRReader::read(fake.image(), 1, qwtest::pageSettings(), false, 40,
        fake.perform(), 0.5f, 1.5, [](const OCRSettings&) { return true; });
    EXPECT_EQ(fake.recognitions, 1);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_TRUE(r.unread.empty());
    EXPECT_EQ(r.rereads, 0);
    EXPECT_TRUE(r.complete);
}

TEST(OCRReaderRounds, RereadsRecoverUncoveredText)
{
    FakeRecognizer fake;
    fake.firstPass = { { "FIRST FLOOR PLAN", { 100, 300, 400, 40 } } };
    fake.detected = { { 100, 300, 400, 40 }, { 100, 100, 200, 40 }, { 600, 100, 150, 40 } };
    fake.inRegions = { { "A-101", { 100, 100, 200, 40 }, 0.8f },
        { "DRAFT", { 600, 100, 150, 40 }, 0.49f } };  // below the minimum confidence
    const OCRResult r = OCRReader::read(fake.image(), 1, qwtest::pageSettings(), true, 40,
        fake.perform(), 0.5f, 1.5, [](const OCRSettings&) { return false; });
    EXPECT_EQ(textsOf(r.lines), QStringList({ "FIRST FLOOR PLAN", "A-101" }));
    EXPECT_FALSE(r.lines[0].recovered);
    EXPECT_TRUE(r.lines[1].recovered);
    // Boxes come back normalised, bottom-left.
    EXPECT_NEAR(r.lines[1].box.x(), 0.1, 1e-9);
    EXPECT_NEAR(r.lines[1].box.y(), 0.25, 1e-9);
    // The low-confidence area was tried once, in one round, and is reported unread.
    ASSERT_EQ(r.unread.size(), 1u);
    EXPECT_NEAR(r.unread[0].x(), 0.6, 1e-9);
    EXPECT_EQ(r.rereads, fake.recognitions - 1);
    EXPECT_EQ(fake.regions.size(), 2u);
    EXPECT_TRUE(r.complete);
}

TEST(OCRReaderRounds, RequestsStayWithinTheBudget)
{
    // Long thin areas that never read: each costs a whole read and two levels of halves.
    FakeRecognizer fake;
    fake.W = 2000;
    fake.H = 2000;
    for (int i = 0; i < 30; ++i)
        fake.detected.push_back(QRectF(20, 20 + 60 * i, 1400, 30));
    const QImage image = fake.image();
    for (int limit : { 0, 1, 6, 40 }) {
        for (bool own : { false, true }) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << " own copy " << own);
            fake.recognitions = 0;
            fake.regions.clear();
            const OCRResult r = OCRReader::read(image, 1, qwtest::pageSettings(), true, limit,
                fake.perform(), 0.5f, 1.5, [own](const OCRSettings&) { return own; });
            EXPECT_EQ(fake.recognitions, 1 + limit);  // every allowed request is used, no more
            EXPECT_EQ(r.rereads, limit);
            EXPECT_TRUE(r.complete);
            EXPECT_EQ(r.unread.size(), 30u);
        }
    }
}

TEST(OCRReaderRounds, FailedRereadKeepsTheFirstPass)
{
    FakeRecognizer fake;
    fake.firstPass = { { "SHEET", { 100, 300, 150, 40 } } };
    fake.detected = { { 100, 300, 150, 40 }, { 100, 100, 200, 40 } };
    fake.inRegions = { { "A-101", { 100, 100, 200, 40 } } };
    fake.failAt = 2;
    const OCRResult r = OCRReader::read(fake.image(), 1, qwtest::pageSettings(), true, 40,
        fake.perform(), 0.5f, 1.5, [](const OCRSettings&) { return false; });
    EXPECT_EQ(textsOf(r.lines), QStringList { "SHEET" });
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.rereads, 1);  // the failed request counts
    EXPECT_EQ(r.unread.size(), 1u);

    // A failing first pass leaves read with the error.
    fake.failAt = 1;
    fake.recognitions = 0;
    EXPECT_THROW(OCRReader::read(fake.image(), 1, qwtest::pageSettings(), true, 40, fake.perform(),
                     0.5f, 1.5, [](const OCRSettings&) { return false; }),
        recognizer::RecognizerError);
}

TEST(OCRReaderRounds, UpsideDownPass)
{
    FakeRecognizer fake;  // 1000 x 400
    fake.firstPass = { { "FLOOR PLAN", { 100, 300, 300, 40 }, 0.95f },
        { "HLYON", { 700, 100, 150, 40 }, 0.3f } };  // upside-down text, misread
    // Seen in the turned image: the label the right way up, and a misreading of the plan title.
    fake.upsideDown
        = { { "NORTH", { 150, 260, 150, 40 }, 0.96f }, { "NV1d", { 600, 60, 300, 40 }, 0.8f } };
    fake.detected = { { 100, 300, 300, 40 }, { 700, 100, 150, 40 } };
    struct Case {
        bool own;
        int limit;
        QStringList texts;
        int rereads;
    };
    const Case cases[] = {
        { true, 40, { "FLOOR PLAN", "NORTH" }, 1 }, { false, 40, { "FLOOR PLAN", "HLYON" }, 0 },
        { true, 0, { "FLOOR PLAN", "HLYON" }, 0 },  // no budget: no upside-down pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own copy " << c.own << " limit " << c.limit);
        fake.recognitions = 0;
        const OCRResult r = OCRReader::read(fake.image(), 1, qwtest::pageSettings(), true, c.limit,
            fake.perform(), 0.5f, 1.5, [&](const OCRSettings&) { return c.own; });
        EXPECT_EQ(textsOf(r.lines), c.texts);
        EXPECT_EQ(r.rereads, c.rereads);
        EXPECT_TRUE(r.complete);
        if (c.own && c.limit > 0) {
            // Mapped back: (W - maxX, H - maxY) of the turned box.
            EXPECT_NEAR(r.lines[1].box.x() * 1000, 700, 1e-6);
            EXPECT_NEAR(r.lines[1].box.y() * 400, 100, 1e-6);
            EXPECT_TRUE(r.lines[1].recovered);
        }
    }
}

TEST(OCRReaderRegions, SplitsLongEmptyRegions)
{
    FakeRecognizer fake;
    fake.W = 2000;
    fake.H = 400;
    const QImage image = fake.image();
    const OCRSettings settings = qwtest::pageSettings();

    // Nothing read anywhere: the region and its halves are read, the quarters too, no deeper.
    OCRReader::RereadBudget budget { 40, 0 };
    EXPECT_TRUE(OCRReader::rereadRegion(
        image, 1, settings, 0, false, budget, QRectF(100, 100, 700, 50), 2000, 400, fake.perform())
                    .empty());
    EXPECT_EQ(budget.rereads, 7);
    // Depth first: the whole, the left half and its halves, then the right half and its halves.
    ASSERT_EQ(fake.regions.size(), 7u);
    EXPECT_NEAR(fake.regions[1].x(), 100, 1e-6);
    EXPECT_NEAR(fake.regions[1].width(), 1400.0 / 3, 1e-6);
    EXPECT_NEAR(fake.regions[4].x(), 100 + 700.0 / 3, 1e-6);
    EXPECT_NEAR(fake.regions[4].width(), 1400.0 / 3, 1e-6);

    // Not more than six times as wide as high: not split.
    fake.regions.clear();
    budget = { 40, 0 };
    OCRReader::rereadRegion(
        image, 1, settings, 0, false, budget, QRectF(100, 100, 300, 50), 2000, 400, fake.perform());
    EXPECT_EQ(budget.rereads, 1);

    // The halves each read their part; the words join into one line across the middle.
    fake.inRegions
        = { { "GENERAL", { 150, 105, 200, 40 }, 0.9f }, { "NOTES", { 500, 105, 150, 40 }, 0.7f } };
    budget = { 40, 0 };
    const auto split = OCRReader::rereadRegion(
        image, 1, settings, 0, true, budget, QRectF(100, 100, 700, 50), 2000, 400, fake.perform());
    EXPECT_EQ(budget.rereads, 2);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].text, "GENERAL NOTES");
    EXPECT_FLOAT_EQ(split[0].confidence, 0.7f);

    // readRegion: a budget of its own and normalised lines.
    const auto region = OCRReader::readRegion(
        image, 1, settings, false, fake.perform(), QRectF(0.05, 0.25, 0.35, 0.125));
    ASSERT_EQ(region.size(), 2u);
    EXPECT_NEAR(region[0].box.x(), 150.0 / 2000, 1e-9);
}

TEST(OCRReaderRegions, TriedRegionsAreNotReadAgain)
{
    // An area that reads nothing is tried once; the round that changed nothing ends the rounds.
    FakeRecognizer fake;
    fake.detected = { { 100, 100, 200, 40 } };
    const OCRResult r = OCRReader::read(fake.image(), 1, qwtest::pageSettings(), true, 40,
        fake.perform(), 0.5f, 1.5, [](const OCRSettings&) { return false; });
    EXPECT_EQ(fake.regions.size(), 1u);
    EXPECT_EQ(r.rereads, 1);
    EXPECT_EQ(r.unread.size(), 1u);

    // A part of a tried region, narrower than 0.7 of it, is read on its own in the next round.
    FakeRecognizer part;
    part.detected = { { 100, 100, 600, 40 } };
    part.inRegions = { { "GENERAL", { 100, 100, 200, 40 } } };
    const OCRResult p = OCRReader::read(part.image(), 1, qwtest::pageSettings(), true, 40,
        part.perform(), 0.5f, 1.5, [](const OCRSettings&) { return false; });
    EXPECT_EQ(textsOf(p.lines), QStringList { "GENERAL" });
    // The whole area grown, then what the line leaves uncovered grown (split in halves when
    // it reads nothing), and never the whole area again.
    ASSERT_EQ(part.regions.size(), 4u);
    EXPECT_EQ(part.regions[0], QRectF(92, 90, 616, 60));
    EXPECT_EQ(part.regions[1], QRectF(296, 90, 412, 60));
    EXPECT_EQ(p.rereads, 4);
}

TEST(OCRReaderRemembering, WholeImageReadsOfTheSamePictureAreMadeOnce)
{
    // The inner recognizer numbers its readings, so a reading handed out again is recognisable.
    int recognitions = 0, detections = 0;
    std::optional<recognizer::RecognizeTextRequest> detectionEngine;
    bool fail = false;
    const OCRReader::Perform inner = [&](const recognizer::ImageRequestHandler&,
                                         const std::vector<recognizer::Request>& requests) {
        if (fail)
            throw recognizer::RecognizerError("failed");
        for (const recognizer::Request& request : requests) {
            if (auto* const* d = std::get_if<recognizer::DetectTextRectanglesRequest*>(&request)) {
                ++detections;
                detectionEngine = (*d)->engineSettings;
                (*d)->results = { QRectF(0.1, 0.1, 0.5, 0.2) };
                continue;
            }
            auto* r = std::get<recognizer::RecognizeTextRequest*>(request);
            const FakeLine line { QStringLiteral("READ %1").arg(++recognitions),
                { 10, 10, 80, 20 } };
            r->results = { qwtest::observe(line, QRectF(0, 0, 100, 100)) };
        }
    };
    const OCRReader::Perform run = OCRReader::remembering(inner, 2);
    const auto picture = [](int mark) {
        QImage image(100, 60, QImage::Format_Grayscale8);
        image.fill(255);
        image.setPixel(mark, 5, 0);
        return image;
    };
    const auto read = [&](const QImage& image, int orientation,
                          const std::function<void(recognizer::RecognizeTextRequest&)>& change
                          = {}) {
        recognizer::RecognizeTextRequest request = qwtest::pageSettings().makeRequest(std::nullopt);
        if (change)
            change(request);
        run(recognizer::ImageRequestHandler(image, orientation), { &request });
        return request.results.empty() ? QString()
                                       : request.results.front().candidates.front().string();
    };
    const QImage p = picture(3);

    EXPECT_EQ(read(p, 1), "READ 1");
    EXPECT_EQ(read(p, 1), "READ 1");
    // The same upright pixels from another picture and orientation: the same reading.
    EXPECT_EQ(read(p.mirrored(true, true), 3), "READ 1");
    EXPECT_EQ(recognitions, 1);

    // Anything else that changes the reading is read: a region, other settings, other pixels,
    // another resolution.
    EXPECT_EQ(read(p, 1, [](auto& r) { r.regionOfInterest = QRectF(0, 0, 0.5, 0.5); }), "READ 2");
    EXPECT_EQ(read(p, 1, [](auto& r) { r.customWords = { "PLAN" }; }), "READ 3");
    QImage denser = p;
    denser.setDotsPerMeterX(11811 * 2);
    denser.setDotsPerMeterY(11811 * 2);
    EXPECT_EQ(read(denser, 1), "READ 4");
    EXPECT_EQ(read(picture(4), 1), "READ 5");

    // A kept reading in a batch with a detection: only the detection runs, on the engine the
    // recognition would have used, and its results reach the caller's request.
    recognizer::RecognizeTextRequest again = qwtest::pageSettings().makeRequest(std::nullopt);
    recognizer::DetectTextRectanglesRequest detection;
    run(recognizer::ImageRequestHandler(picture(4), 1), { &again, &detection });
    ASSERT_EQ(again.results.size(), 1u);
    EXPECT_EQ(again.results.front().candidates.front().string(), "READ 5");
    EXPECT_EQ(detections, 1);
    EXPECT_EQ(detection.results, std::vector<QRectF> { QRectF(0.1, 0.1, 0.5, 0.2) });
    ASSERT_TRUE(detectionEngine);
    EXPECT_TRUE(detectionEngine->sameSettings(again));
    EXPECT_FALSE(detection.engineSettings);

    // Only the last two readings are kept (those of `denser` and picture 4); a failure keeps
    // nothing.
    EXPECT_EQ(read(p, 1), "READ 6");
    fail = true;
    EXPECT_THROW(read(picture(5), 1), recognizer::RecognizerError);
    fail = false;
    EXPECT_EQ(read(picture(5), 1), "READ 7");
    EXPECT_EQ(recognitions, 7);
}
