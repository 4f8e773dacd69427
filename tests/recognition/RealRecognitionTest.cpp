// Reading images drawn at 300 ppi with the real recognizer.
#include "recognition/OCRReader.h"
#include "recognition/RecognitionLimit.h"

#include "tests/platform/tesseract/TextImages.h"
#include "tests/recognition/FakeRecognizer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <thread>

using namespace qw;

namespace {

// A normalised bottom-left box in top-left pixels.
QRectF toPixels(const QRectF& b, double W, double H)
{
    // The top edge is the box's upper side measured down from H: with H = 400, y = 0.25 and height
    // 0.1 it is 400 - 0.35 * 400 = 260.
    return QRectF(b.x() * W, H - (b.y() + b.height()) * H, b.width() * W, b.height() * H);
}

struct CliLine {
    QString text;
    QRectF box;  // top-left pixels
};

// The command line's lines from its TSV output: line rows give boxes, word rows the text.
std::vector<CliLine> cliLines(const std::string& tsv)
{
    std::vector<CliLine> lines;
    // Holds positions in lines rather than pointers, which would dangle when the vector grows.
    std::map<std::string, std::size_t> index;
    std::istringstream in(tsv);
    std::string row;
    std::getline(in, row);  // header
    while (std::getline(in, row)) {
        QStringList f = QString::fromStdString(row).split('\t');
        if (f.size() < 12)
            continue;
        // Page, block, paragraph and line numbers together name a line; the line number alone
        // starts again in each paragraph.
        const std::string id = (f[1] + "/" + f[2] + "/" + f[3] + "/" + f[4]).toStdString();
        const QRectF box(f[6].toDouble(), f[7].toDouble(), f[8].toDouble(), f[9].toDouble());
        // Level 4 is a line and level 5 a word. A word counts only if its line's row came before
        // it, as the index is filled there.
        if (f[0] == "4") {
            index[id] = lines.size();
            lines.push_back({ QString(), box });
        } else if (f[0] == "5" && !f[11].trimmed().isEmpty() && index.count(id)) {
            QString& text = lines[index[id]].text;
            text += (text.isEmpty() ? "" : " ") + f[11].trimmed();
        }
    }
    // A line whose words are all blank gives no line in our reader either, so it must go before
    // the counts are compared.
    std::erase_if(lines, [](const CliLine& l) { return l.text.isEmpty(); });
    return lines;
}

// Rereads are allowed with a budget of 40, so the gate's fixed answer alone decides whether the
// upside-down pass runs.
OCRResult readWithGate(const QImage& image, bool ownCopy)
{
    return OCRReader::read(image, 1, qwtest::pageSettings(), true, 40, &OCRReader::perform, 0.5f,
        1.5, [ownCopy](const OCRSettings&) { return ownCopy; });
}

}  // namespace

TEST(RealRecognition, FirstPassMatchesTheCommandLine)
{
    // The languages and resolution given to the command line below must stay in step with
    // pageSettings and this image, or the two readings are no longer comparable.
    const QImage image = qwtest::titleBlockImage();
    qwtest::TempDir dir;
    const std::string png = (dir / "title-block.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    // One thread, as ours run: the command line's own OpenMP threads would crowd the other tests.
    const qwtest::RunResult cli = qwtest::run("env",
        { "OMP_THREAD_LIMIT=1", "tesseract", png, "stdout", "--psm", "11", "--oem", "1", "--dpi",
            "300", "-l", "eng+spa", "-c", "load_system_dawg=0", "-c", "load_freq_dawg=0", "tsv" });
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    const std::vector<CliLine> expected = cliLines(cli.out);
    // Keeps the comparison from passing on an empty or nearly empty output.
    ASSERT_GE(expected.size(), 5u);

    // Rereads are off, so the result is the single whole-image pass, with no recovered lines that
    // the command line could not have.
    const OCRResult first = OCRReader::read(
        image, 1, qwtest::pageSettings(), false, 40, &OCRReader::perform, 0.5f, 1.5);
    // Must stop the test on a mismatch, since the loop uses one index for both lists. The order of
    // the lines is therefore compared too.
    ASSERT_EQ(first.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(first.lines[i].text, expected[i].text);
        const QRectF got = toPixels(first.lines[i].box, image.width(), image.height());
        // Edges are compared one by one, with a pixel of slack for the trip to fractions of the
        // image and back.
        EXPECT_NEAR(got.left(), expected[i].box.left(), 1.0);
        EXPECT_NEAR(got.top(), expected[i].box.top(), 1.0);
        EXPECT_NEAR(got.right(), expected[i].box.right(), 1.0);
        EXPECT_NEAR(got.bottom(), expected[i].box.bottom(), 1.0);
    }
    QStringList texts;
    for (const OCRLine& l : first.lines)
        texts.push_back(l.text);
    EXPECT_TRUE(texts.contains("FIRST FLOOR PLAN")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("A-101")) << texts.join(" | ").toStdString();
}

TEST(RealRecognition, UpsideDownLabelIsRecoveredOnlyThroughTheGate)
{
    const QImage image = qwtest::titleBlockImage(true);
    for (bool own : { true, false }) {
        SCOPED_TRACE(own ? "own copy present" : "no own copy");
        const OCRResult r = readWithGate(image, own);
        const auto north = std::find_if(
            r.lines.begin(), r.lines.end(), [](const OCRLine& l) { return l.text == "NORTH"; });
        const auto sheet = std::find_if(
            r.lines.begin(), r.lines.end(), [](const OCRLine& l) { return l.text == "A-101"; });
        EXPECT_NE(sheet, r.lines.end());  // the upright reading stays either way
        // With the gate closed the label must be absent, and the box checks below have nothing to
        // look at.
        if (!own) {
            EXPECT_EQ(north, r.lines.end());
            continue;
        }
        // Has to be an ASSERT: north is dereferenced next.
        ASSERT_NE(north, r.lines.end());
        EXPECT_TRUE(north->recovered);
        // Drawn turned about (850, 380): it runs left from x = 850 and down from y = 380.
        const QRectF box = toPixels(north->box, image.width(), image.height());
        EXPECT_NEAR(box.right(), 848, 4);
        EXPECT_NEAR(box.top(), 380, 4);
        // The width bounds catch a box that holds only part of the label or has grown over its
        // neighbours.
        EXPECT_GT(box.width(), 120);
        EXPECT_LT(box.width(), 160);
    }
}

TEST(RealRecognition, SixThreadsStayWithinTheLimitAndAgreeWithASerialRun)
{
    constexpr int kImages = 20, kThreads = 6;
    std::vector<QImage> images;
    // The numbers run 101, 108, ... 234, so each image has its own text and a result stored under
    // the wrong image shows up.
    for (int i = 0; i < kImages; ++i)
        images.push_back(qwtest::drawLabels(420, 110,
            { { QStringLiteral("SHEET A-%1").arg(101 + i * 7), 20, 75, 14, i % 2 == 0 } }));

    std::atomic<int> running { 0 }, most { 0 };
    const OCRReader::Perform counted = [&](const recognizer::ImageRequestHandler& handler,
                                           const std::vector<recognizer::Request>& requests) {
        const int now = ++running;
        int seen = most.load();
        // Raises the peak without a lock. A failed exchange reloads seen: if now is 3 and another
        // thread has just stored 4, seen becomes 4 and the loop ends with the higher peak kept.
        while (now > seen && !most.compare_exchange_weak(seen, now)) { }
        // The destructor lowers the count even when perform throws; otherwise a failure would
        // inflate every later peak.
        struct Leave {
            std::atomic<int>& n;
            ~Leave() { --n; }
        } leave { running };
        OCRReader::perform(handler, requests);
    };
    auto readOne = [&](int i) {
        // Taken before the read and held until it returns, so the count inside counted can show
        // whether slots really hold threads back.
        RecognitionLimit::Slot slot;
        return OCRReader::read(images[i], 1, qwtest::pageSettings(), false, 40, counted, 0.5f, 1.5)
            .lines;
    };

    // Read before any thread starts, as the baseline for the parallel results.
    std::vector<std::vector<OCRLine>> serial;
    for (int i = 0; i < kImages; ++i)
        serial.push_back(readOne(i));
    ASSERT_FALSE(serial[0].empty());
    EXPECT_EQ(serial[0][0].text, "SHEET A-101");

    // The outer vector gets its full size before the first thread starts and each thread writes
    // only to its own row, so no lock is needed.
    std::vector<std::vector<std::vector<OCRLine>>> parallel(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        parallel[t].resize(kImages);
        threads.emplace_back([&, t] {
            for (int k = 0; k < kImages; ++k) {
                // Thread 2 starts at image 6 and wraps to image 0 at k = 14, so every thread still
                // reads all 20 images while different ones overlap.
                const int i = (k + t * 3) % kImages;  // each thread in its own order
                parallel[t][i] = readOne(i);
            }
        });
    }
    // Both the peak and the results are final only after every join.
    for (std::thread& th : threads)
        th.join();

    // An upper bound only: it also holds if the threads happened never to overlap.
    EXPECT_LE(most.load(), RecognitionLimit::kConcurrentRecognitions);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kImages; ++i)
            EXPECT_EQ(parallel[t][i], serial[i]) << "thread " << t << " image " << i;
}

TEST(RealRecognition, HalfTurnsReadThroughOneMemoryAsReadFresh)
{
    // A picture and its half turn (as a region read's two quarter turns are) are each other's
    // upside-down pass: with one memory, two of the four whole-image recognitions are handed out
    // again, and every line stays as in reads that recognize everything.
    const QImage image = qwtest::titleBlockImage(true);
    const QImage turns[] = { image, image.transformed(QTransform().rotate(180)) };
    int whole = 0;
    const OCRReader::Perform counted = [&](const recognizer::ImageRequestHandler& handler,
                                           const std::vector<recognizer::Request>& requests) {
        for (const recognizer::Request& r : requests) {
            auto* const* recognition = std::get_if<recognizer::RecognizeTextRequest*>(&r);
            // Detection requests give a null pointer and region rereads have a region set, so
            // neither is counted.
            whole += recognition && !(*recognition)->regionOfInterest;
        }
        OCRReader::perform(handler, requests);
    };
    const auto readBoth = [&](const OCRReader::Perform& perform) {
        std::vector<std::vector<OCRLine>> lines;
        for (const QImage& turned : turns) {
            RecognitionLimit::Slot slot;
            lines.push_back(OCRReader::read(turned, 1, qwtest::pageSettings(), true, 40, perform,
                0.5f, 1.5, [](const OCRSettings&) {
                    // An open gate gives each read its upside-down pass, the second whole-image
                    // recognition.
                    return true;
                }).lines);
        }
        return lines;
    };
    const auto fresh = readBoth(counted);
    // Two reads, each with an upright and an upside-down pass.
    EXPECT_EQ(whole, 4);
    whole = 0;
    // The memory wraps the counter, so only recognitions that get past it are counted. It is made
    // once for both reads: the first stores the picture's two readings, and the second finds them
    // in swapped roles, its upright pass being the first one's upside-down pass.
    const auto remembered = readBoth(OCRReader::remembering(counted));
    EXPECT_EQ(whole, 2);
    // Compares whole lines, not just texts, so a remembered reading placed wrongly after the turn
    // would fail here.
    EXPECT_EQ(remembered, fresh);
    // Each reads the other's upright text in its upside-down pass.
    const auto texts = [](const std::vector<OCRLine>& lines, bool recovered) {
        QStringList out;
        for (const OCRLine& l : lines)
            if (l.recovered == recovered)
                out.push_back(l.text);
        return out;
    };
    // Guards the indexing below.
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_TRUE(texts(fresh[0], false).contains("A-101"));
    EXPECT_TRUE(texts(fresh[0], true).contains("NORTH"));
    EXPECT_TRUE(texts(fresh[1], false).contains("NORTH"));
    EXPECT_TRUE(texts(fresh[1], true).contains("FIRST FLOOR PLAN"));
}
