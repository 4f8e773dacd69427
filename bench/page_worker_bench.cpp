// What moving Poppler into page workers costs: starting a worker and opening a real set in it
// up to its first page, one round trip for a page's lines, and bringing a drawn page back
// (MB/s of pixels). The set reader and box-step benchmarks show the whole effect.
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/TestSupport.h"

#include <benchmark/benchmark.h>

using qw::poppler::Document;

namespace {

QString qed()
{
    return QString::fromStdString(qwtest::planset("qed-6.pdf").string());
}

void BM_StartAndOpen(benchmark::State& state)
{
    const QString path = qed();
    for (auto _ : state) {
        const auto doc = Document::open(path);
        benchmark::DoNotOptimize(doc->page(0));
    }
}
BENCHMARK(BM_StartAndOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LinesRoundTrip(benchmark::State& state)
{
    const auto doc = Document::open(qed());
    const auto page = doc->page(0);
    page->lines({ 0, 0, 10, 10 });  // laid out once, before the loop
    for (auto _ : state)
        benchmark::DoNotOptimize(page->lines({ 2000, 1400, 400, 180 }));
}
BENCHMARK(BM_LinesRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DrawnPageBack(benchmark::State& state)
{
    const auto doc = Document::open(qed());
    const auto page = doc->page(0);
    const double scale = double(state.range(0)) / page->displaySize().width();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QImage image = page->render({}, scale, false);
        bytes += image.sizeInBytes();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DrawnPageBack)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
