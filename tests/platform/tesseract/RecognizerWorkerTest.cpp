// Recognition runs in worker processes: what ends one, and what the caller is told.
#include "platform/tesseract/Recognizer.h"

#include "platform/base/Cancelled.h"
#include "tests/platform/tesseract/TextImages.h"
#include "tests/support/TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>

using namespace qw;
using namespace qw::recognizer;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWorker = "quirewell-recognizer";

// 1-bit random dots, as a scanned page of noise (36 x 24 in at 150 dpi): layout analysis works on
// it for minutes without asking whether to stop.
QImage noiseImage(int width = 5400, int height = 3600)
{
    QImage image(width, height, QImage::Format_Mono);
    std::mt19937 random(63);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            row[i] = uchar(random() & 0xff);
    }
    const int dpm = int(qwtest::kTestPpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

RecognizeTextRequest request()
{
    RecognizeTextRequest request;
    request.recognitionLanguages = QStringList { "en-US", "es-ES" };
    request.usesLanguageCorrection = false;
    return request;
}

bool anyWorkerRunning()
{
    const auto workers = qwtest::childProcesses(kWorker);
    return std::any_of(workers.begin(), workers.end(), [](const auto& w) { return w.running; });
}

// The title block reads as it does in every other test: a worker that answers after an end.
void expectReadsAgain()
{
    RecognizeTextRequest again = request();
    perform(ImageRequestHandler(qwtest::titleBlockImage(), 1), { &again });
    const bool found = std::any_of(again.results.begin(), again.results.end(),
        [](const auto& line) { return line.candidates.front().string().contains("A-101"); });
    EXPECT_TRUE(found);
}

}  // namespace

// The noise keeps the engine inside layout analysis, which asks no monitor: the probe still ends
// the recognition at once, the worker with it, with or without a detection in the batch.
TEST(RecognizerWorker, NoiseEndsAtOnceAtTheCancelProbe)
{
    const ImageRequestHandler handler(noiseImage(), 1);
    for (const bool withDetection : { false, true }) {
        SCOPED_TRACE(withDetection ? "with a detection" : "recognition alone");
        const std::size_t before = qwtest::childProcesses(kWorker).size();
        RecognizeTextRequest recognition = request();
        DetectTextRectanglesRequest detection;
        std::vector<Request> batch { &recognition };
        if (withDetection)
            batch.push_back(&detection);
        // Stop is due half a second in, once the image is handed over (the probe has been
        // asked while waiting for the worker a few times).
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(500);
        Clock::time_point said = Clock::time_point::max();
        int asked = 0;
        const auto probe = [&] {
            if (++asked < 5 || Clock::now() < due)
                return false;
            said = std::min(said, Clock::now());
            return true;
        };
        EXPECT_THROW(perform(handler, batch, probe), qw::Cancelled);
        const Clock::time_point ended = Clock::now();
        // Guards: the engine alone would go on for minutes, and only then could a probe asked
        // around its work, not during it, say stop.
        // Loose enough for a busy computer, where handing the image over alone may take seconds.
        ASSERT_NE(said, Clock::time_point::max());
        EXPECT_LT(said - due, std::chrono::seconds(30));
        EXPECT_LT(ended - said, std::chrono::seconds(30));
        EXPECT_TRUE(recognition.results.empty());
        EXPECT_FALSE(anyWorkerRunning());
        EXPECT_LE(qwtest::childProcesses(kWorker).size(), before);  // the worker is gone
    }
    expectReadsAgain();
}

// A worker that dies mid-recognition, or while idle, costs only that recognition: its end is a
// crash, not "no text", and the next request gets a fresh worker.
TEST(RecognizerWorker, AWorkerThatDiesIsLostNotEmpty)
{
    const ImageRequestHandler handler(noiseImage(), 1);
    RecognizeTextRequest recognition = request();
    int killed = 0;
    const auto killer = [&] {
        if (killed == 0) {
            for (const auto& worker : qwtest::childProcesses(kWorker))
                if (worker.running && ::kill(worker.pid, SIGKILL) == 0)
                    ++killed;
        }
        return false;
    };
    try {
        perform(handler, { &recognition }, killer);
        ADD_FAILURE() << "the recognition ended well";
    } catch (const RecognitionLost& lost) {
        EXPECT_EQ(lost.why(), RecognitionLost::Why::crashed);
    }
    EXPECT_EQ(killed, 1);
    EXPECT_TRUE(recognition.results.empty());
    expectReadsAgain();

    // Idle workers that died between requests: the next request doesn't notice.
    for (const auto& worker : qwtest::childProcesses(kWorker))
        ::kill(worker.pid, SIGKILL);
    const Clock::time_point killedAt = Clock::now();
    while (!qwtest::childProcesses(kWorker).empty()
        && Clock::now() - killedAt < std::chrono::seconds(10))
        QThread::msleep(10);
    expectReadsAgain();
}

// A recognition that holds more memory than a worker may ends as out of memory, in every build:
// an image that the worker must hold twice (its own copy and the engine's) past the bound.
TEST(RecognizerWorker, MemoryPastTheBoundIsOutOfMemory)
{
    QImage huge(24000, 24000, QImage::Format_Grayscale8);
    ASSERT_FALSE(huge.isNull());
    huge.fill(255);
    RecognizeTextRequest recognition = request();
    try {
        perform(ImageRequestHandler(huge, 1), { &recognition });
        ADD_FAILURE() << "the recognition ended well";
    } catch (const RecognitionLost& lost) {
        EXPECT_EQ(lost.why(), RecognitionLost::Why::outOfMemory);
    }
    huge = QImage();
    EXPECT_FALSE(anyWorkerRunning());
    expectReadsAgain();
}
