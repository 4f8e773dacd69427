#include "platform/tesseract/Recognizer.h"

#include "platform/base/Cancelled.h"
#include "tests/platform/tesseract/TextImages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace qw;

using namespace qw::recognizer;

namespace {

// A normalised bottom-left box back in top-left pixels of a W x H image.
QRectF toPixels(const QRectF& b, double W, double H)
{
    return QRectF(b.x() * W, H - (b.y() + b.height()) * H, b.width() * W, b.height() * H);
}

RecognizeTextRequest pageRequest(std::optional<QRectF> roi = std::nullopt)
{
    RecognizeTextRequest request;
    request.recognitionLanguages = QStringList { "en-US", "es-ES" };
    request.usesLanguageCorrection = false;
    request.regionOfInterest = roi;
    return request;
}

std::vector<RecognizedTextObservation> recognise(
    const QImage& image, int orientation, std::optional<QRectF> roi = std::nullopt)
{
    RecognizeTextRequest request = pageRequest(roi);
    perform(ImageRequestHandler(image, orientation), { &request });
    return request.results;
}

// Everything an observation holds, for exact comparisons with readable failures.
QStringList described(const std::vector<RecognizedTextObservation>& lines)
{
    const auto box = [](const QRectF& b) {
        return QStringLiteral("%1,%2,%3,%4")
            .arg(b.x(), 0, 'g', 17)
            .arg(b.y(), 0, 'g', 17)
            .arg(b.width(), 0, 'g', 17)
            .arg(b.height(), 0, 'g', 17);
    };
    QStringList out;
    for (const auto& line : lines) {
        out.push_back(QStringLiteral("line ") + box(line.boundingBox));
        for (const RecognizedText& c : line.candidates) {
            out.push_back(QStringLiteral("  %1 %2").arg(c.string()).arg(c.confidence(), 0, 'g', 9));
            for (const RecognizedText::Span& s : c.spans())
                out.push_back(QStringLiteral("    %1..%2 %3 %4")
                                  .arg(s.from)
                                  .arg(s.to)
                                  .arg(s.word)
                                  .arg(box(s.box)));
        }
    }
    return out;
}

const RecognizedTextObservation* find(
    const std::vector<RecognizedTextObservation>& lines, const QString& text)
{
    for (const auto& line : lines)
        if (!line.candidates.empty() && line.candidates.front().string() == text)
            return &line;
    return nullptr;
}

}  // namespace

TEST(Recognizer, OrientationTurnsPixelsUpright)
{
    // A 3 x 2 image with one dark pixel at (0, 0); where it lands once upright.
    QImage image(3, 2, QImage::Format_Grayscale8);
    image.fill(255);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    struct Case {
        int orientation;
        QSize size;
        QPoint dark;
    };
    const Case cases[] = {
        { 1, { 3, 2 }, { 0, 0 } },
        { 2, { 3, 2 }, { 2, 0 } },
        { 3, { 3, 2 }, { 2, 1 } },
        { 4, { 3, 2 }, { 0, 1 } },
        { 5, { 2, 3 }, { 0, 0 } },
        { 6, { 2, 3 }, { 1, 0 } },
        { 7, { 2, 3 }, { 1, 2 } },
        { 8, { 2, 3 }, { 0, 2 } },
        { 0, { 3, 2 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QImage upright = ImageRequestHandler(image, c.orientation).upright();
        ASSERT_EQ(upright.size(), c.size);
        int darkCount = 0;
        for (int y = 0; y < upright.height(); ++y)
            for (int x = 0; x < upright.width(); ++x)
                darkCount += qGray(upright.pixel(x, y)) < 128;
        EXPECT_EQ(darkCount, 1);
        EXPECT_LT(qGray(upright.pixel(c.dark)), 128);
    }
}

TEST(Recognizer, LanguageTagsAndData)
{
    EXPECT_EQ(languageCode("en-US"), "eng");
    EXPECT_EQ(languageCode("es-ES"), "spa");
    EXPECT_EQ(languageCode("es"), "spa");
    EXPECT_EQ(languageCode("fr-FR"), "");

    qwtest::TempDir empty;
    const QString none = QString::fromStdString(empty.path().string());
    EXPECT_FALSE(languageDataPresent(none, QStringList { "en-US" }));
    EXPECT_FALSE(languageDataLoadable(none, QStringList { "en-US" }));

    // A file with the right name that is no language data is present but not loadable.
    qwtest::writeFile(empty / "eng.traineddata", "not language data");
    EXPECT_TRUE(languageDataPresent(none, std::nullopt));
    EXPECT_FALSE(languageDataLoadable(none, std::nullopt));

    const std::optional<QString> folder = dataFolder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(languageDataPresent(*folder, QStringList { "en-US", "es-ES" }));
    EXPECT_TRUE(languageDataLoadable(*folder, QStringList { "en-US", "es-ES" }));
    EXPECT_FALSE(languageDataPresent(*folder, QStringList { "fr-FR" }));
}

TEST(Recognizer, RefusesWhatItCannotRead)
{
    EXPECT_THROW(ImageRequestHandler(QImage(), 1), RecognizerError);
    RecognizeTextRequest request;
    request.recognitionLanguages = QStringList { "fr-FR" };
    const QImage image = qwtest::drawLabels(200, 80, {});
    EXPECT_THROW(perform(ImageRequestHandler(image, 1), { &request }), RecognizerError);
}

TEST(Recognizer, ReadsLinesWithCandidatesAndBoxes)
{
    const QImage image = qwtest::drawLabels(700, 200, { { "SHEET A-101", 40, 90, 14, true } });
    const auto lines = recognise(image, 1);
    const RecognizedTextObservation* line = find(lines, "SHEET A-101");
    ASSERT_NE(line, nullptr) << "read " << lines.size() << " lines";

    // Readings are distinct, best first, each with a confidence in 0..1 no higher than the best.
    const auto& best = line->candidates.front();
    EXPECT_GT(best.confidence(), 0.5f);
    EXPECT_LE(best.confidence(), 1.0f);
    for (std::size_t i = 1; i < line->candidates.size(); ++i) {
        EXPECT_NE(line->candidates[i].string(), best.string());
        EXPECT_EQ(line->candidates[i].string().size(), best.string().size());
        EXPECT_LE(line->candidates[i].confidence(), best.confidence());
    }
    EXPECT_EQ(line->topCandidates(0).size(), 1u);
    EXPECT_EQ(line->topCandidates(1000).size(), line->candidates.size());

    // The words' boxes lie side by side inside the line's box, which sits where it was drawn.
    const QRectF lineBox = toPixels(line->boundingBox, image.width(), image.height());
    EXPECT_NEAR(lineBox.left(), 40, 6);
    EXPECT_NEAR(lineBox.bottom(), 90, 6);
    const auto sheet = best.boundingBox(0, 5);
    const auto number = best.boundingBox(6, 11);
    const auto part = best.boundingBox(6, 7);
    ASSERT_TRUE(sheet && number && part);
    EXPECT_LT(sheet->right(), number->left());
    EXPECT_TRUE(line->boundingBox.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(*sheet));
    EXPECT_LT(part->width(), number->width());
    EXPECT_NEAR(part->left(), number->left(), 1e-9);
    EXPECT_FALSE(best.boundingBox(5, 6));  // the space between the words has no glyph
}

TEST(Recognizer, RegionAndOrientationBoxesMapBack)
{
    // The same word read in the whole image, in a region of interest, and from the image
    // turned a quarter: every box maps back to the same pixels.
    const QImage image = qwtest::drawLabels(600, 300, { { "PLUMBING", 300, 220, 12 } });
    const double W = image.width(), H = image.height();
    const auto wholeLines = recognise(image, 1);
    const auto whole = find(wholeLines, "PLUMBING");
    ASSERT_NE(whole, nullptr);
    const QRectF expected = toPixels(whole->boundingBox, W, H);

    const QRectF roi(0.4, 0.1, 0.6, 0.5);  // normalised, bottom-left: holds the word
    const auto regionLines = recognise(image, 1, roi);
    const auto inRegion = find(regionLines, "PLUMBING");
    ASSERT_NE(inRegion, nullptr);
    const QRectF b = inRegion->boundingBox;
    const QRectF mapped(roi.x() + roi.width() * b.x(), roi.y() + roi.height() * b.y(),
        roi.width() * b.width(), roi.height() * b.height());
    const QRectF got = toPixels(mapped, W, H);
    EXPECT_NEAR(got.left(), expected.left(), 1.0);
    EXPECT_NEAR(got.top(), expected.top(), 1.0);
    EXPECT_NEAR(got.width(), expected.width(), 1.0);
    EXPECT_NEAR(got.height(), expected.height(), 1.0);

    // Stored turned a quarter to the left, shown upright with orientation 6 (right).
    QTransform turn;
    const QImage stored = image.transformed(turn.rotate(270));
    const auto turnedLines = recognise(stored, 6);
    const auto turned = find(turnedLines, "PLUMBING");
    ASSERT_NE(turned, nullptr);
    const QRectF back = toPixels(turned->boundingBox, W, H);
    EXPECT_NEAR(back.left(), expected.left(), 1.0);
    EXPECT_NEAR(back.top(), expected.top(), 1.0);
}

TEST(Recognizer, DetectsTextLines)
{
    const QImage image = qwtest::drawLabels(
        800, 300, { { "GENERAL NOTES", 40, 80, 12 }, { "ISSUED FOR PERMIT", 300, 230, 12 } });
    DetectTextRectanglesRequest detection;
    perform(ImageRequestHandler(image, 1), { &detection });
    ASSERT_EQ(detection.results.size(), 2u);
    std::vector<QRectF> px;
    for (const QRectF& r : detection.results)
        px.push_back(toPixels(r, image.width(), image.height()));
    std::sort(
        px.begin(), px.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    EXPECT_NEAR(px[0].left(), 40, 6);
    EXPECT_NEAR(px[0].bottom(), 80, 6);
    EXPECT_NEAR(px[1].left(), 300, 6);
    EXPECT_NEAR(px[1].bottom(), 230, 6);
}

TEST(Recognizer, RecognitionBatchedWithADetectionReadsAsAlone)
{
    // The two share one engine and the layout it found: each must give exactly what it gives
    // alone, also when the recognition is listed first or reads a region.
    const QImage image = qwtest::titleBlockImage();
    const ImageRequestHandler handler(image, 1);
    const QRectF region(0.02, 0.5, 0.6, 0.45);
    RecognizeTextRequest alone = pageRequest(), regionAlone = pageRequest(region);
    DetectTextRectanglesRequest detectedAlone;
    perform(handler, { &alone });
    perform(handler, { &regionAlone });
    perform(handler, { &detectedAlone });
    ASSERT_GE(alone.results.size(), 5u);
    ASSERT_GE(detectedAlone.results.size(), 5u);
    ASSERT_FALSE(regionAlone.results.empty());
    ASSERT_LT(regionAlone.results.size(), alone.results.size());

    for (const bool recognitionFirst : { true, false }) {
        SCOPED_TRACE(recognitionFirst ? "recognition first" : "detection first");
        RecognizeTextRequest whole = pageRequest();
        DetectTextRectanglesRequest detection;
        if (recognitionFirst)
            perform(handler, { &whole, &detection });
        else
            perform(handler, { &detection, &whole });
        EXPECT_EQ(described(whole.results), described(alone.results));
        EXPECT_EQ(detection.results, detectedAlone.results);
    }
    RecognizeTextRequest inRegion = pageRequest(region);
    DetectTextRectanglesRequest detection;
    perform(handler, { &inRegion, &detection });
    EXPECT_EQ(described(inRegion.results), described(regionAlone.results));
    EXPECT_EQ(detection.results, detectedAlone.results);
}

namespace {

// A sheet of general notes: enough lines that recognising them takes a while.
QImage notesImage()
{
    std::vector<qwtest::Label> labels;
    for (int i = 0; i < 14; ++i)
        labels.push_back(
            { QStringLiteral("NOTE %1: PROVIDE SOLID BLOCKING AT WALL FIXTURES").arg(i + 1), 60,
                120.0 + 90 * i, 10 });
    return qwtest::drawLabels(2200, 1440, labels);
}

// Counts how often it is asked; answers true from its `cancelAt`th ask on (0: never).
struct CountingProbe {
    int cancelAt = 0;
    std::shared_ptr<int> asked = std::make_shared<int>(0);
    bool operator()() const { return ++*asked >= cancelAt && cancelAt > 0; }
};

}  // namespace

TEST(Recognizer, CancelProbeIsAskedWhileRecognising)
{
    const ImageRequestHandler handler(notesImage(), 1);
    RecognizeTextRequest alone = pageRequest();
    perform(handler, { &alone });
    ASSERT_GE(alone.results.size(), 10u);

    // A probe that never answers true changes nothing, and is asked while the worker works, not
    // only before.
    const CountingProbe quiet;
    RecognizeTextRequest watched = pageRequest();
    perform(handler, { &watched }, quiet);
    EXPECT_EQ(described(watched.results), described(alone.results));
    EXPECT_GT(*quiet.asked, 1);

    // Once it answers true the batch ends as cancelled, with nothing half read, whatever the
    // batch holds; the probe is not asked again.
    const QRectF region(0.0, 0.3, 1.0, 0.7);
    struct Case {
        const char* name;
        int cancelAt;
        bool detection;
        std::optional<QRectF> roi;
    };
    for (const Case& c : { Case { "at once", 1, false, {} }, Case { "mid-page", 4, false, {} },
             Case { "with a detection", 4, true, {} }, Case { "in a region", 4, false, region } }) {
        SCOPED_TRACE(c.name);
        const CountingProbe probe { c.cancelAt };
        RecognizeTextRequest request = pageRequest(c.roi);
        DetectTextRectanglesRequest detection;
        std::vector<Request> batch { &request };
        if (c.detection)
            batch.push_back(&detection);
        EXPECT_THROW(perform(handler, batch, probe), qw::Cancelled);
        EXPECT_TRUE(request.results.empty());
        EXPECT_EQ(*probe.asked, c.cancelAt);
    }

    // The next recognition, in a fresh worker, reads the image whole.
    RecognizeTextRequest after = pageRequest();
    perform(handler, { &after });
    EXPECT_EQ(described(after.results), described(alone.results));
}
