// Reading a 300-ppi title block: the full multi-round read and its first pass alone, beside one
// run of the tesseract command line on the same image with the same page segmentation.
#include "recognition/OCRReader.h"

#include "bench/BenchMain.h"
#include "tests/platform/tesseract/TextImages.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace qw;

namespace {

const qw::OCRSettings& pageSettings()
{
    static const qw::OCRSettings settings(qw::OCRSettings::Level::accurate,
        QStringList { "en-US", "es-ES" }, false, false, 0.0f, std::nullopt, {}, 1);
    return settings;
}

const QImage& titleBlock()
{
    static const QImage image = qwtest::titleBlockImage(true);
    return image;
}

// Engines initialise and the upside-down gate answers once per process: not part of a read.
void warmUp()
{
    static const bool once = [] {
        qw::OCRReader::read(
            titleBlock(), 1, pageSettings(), true, 40, &qw::OCRReader::perform, 0.5f, 1.5);
        return true;
    }();
    (void)once;
}

void BM_MultiRoundRead(benchmark::State& state)
{
    warmUp();
    int rereads = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        const qw::OCRResult r = qw::OCRReader::read(
            titleBlock(), 1, pageSettings(), true, 40, &qw::OCRReader::perform, 0.5f, 1.5);
        rereads = r.rereads;
        lines = r.lines.size();
    }
    state.counters["rereads"] = rereads;
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultiRoundRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstPassOnly(benchmark::State& state)
{
    warmUp();
    for (auto _ : state) {
        const qw::OCRResult r = qw::OCRReader::read(
            titleBlock(), 1, pageSettings(), false, 40, &qw::OCRReader::perform, 0.5f, 1.5);
        benchmark::DoNotOptimize(r.lines.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirstPassOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// One recognition of a blank 300-ppi inch, with an engine ready: what a request costs beside
// the engine's own work (handing the image over and the results back).
void BM_SmallImage(benchmark::State& state)
{
    warmUp();
    QImage blank(300, 300, QImage::Format_Grayscale8);
    blank.fill(255);
    blank.setDotsPerMeterX(11811);
    blank.setDotsPerMeterY(11811);
    const qw::recognizer::ImageRequestHandler handler(blank, 1);
    for (auto _ : state) {
        qw::recognizer::RecognizeTextRequest request = pageSettings().makeRequest(std::nullopt);
        qw::recognizer::perform(handler, { &request });
        benchmark::DoNotOptimize(request.results.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The command line loads its language data on every run, as a one-off tool does.
void BM_TesseractCommandLine(benchmark::State& state)
{
    qwtest::TempDir dir;
    const std::string png = (dir / "title-block.png").string();
    if (!titleBlock().save(QString::fromStdString(png))) {
        state.SkipWithError("cannot write the image");
        return;
    }
    for (auto _ : state) {
        const qwtest::RunResult r = qwtest::run("tesseract",
            { png, "stdout", "--psm", "11", "--oem", "1", "--dpi", "300", "-l", "eng+spa", "-c",
                "load_system_dawg=0", "-c", "load_freq_dawg=0" });
        if (r.exitCode != 0) {
            state.SkipWithError("tesseract failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// Real time: the work happens in a child process.
BENCHMARK(BM_TesseractCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The command line runs on one thread, as each of our recognitions does; its OpenMP threads
    // would otherwise spin against the other work on a busy machine.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    return qwbench::runBenchmarks<QGuiApplication>(argc, argv);  // fonts for drawing the image
}
