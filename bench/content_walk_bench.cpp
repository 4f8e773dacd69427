// Walking and scanning the content of one large generated page: the strict content walk (nesting
// and names) and the lenient resource-usage scan, in bytes per second.
#include "pdf/reader/ContentWalk.h"
#include "pdf/reader/PDFUsage.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace qw;

namespace {

// A drawing-sheet-like page: many short paths, text runs, form and image uses, marked content
// and small inline images, about `target` bytes.
const qw::Bytes& largePage(std::size_t target = 8 << 20)
{
    // Built once, on the first call, and then shared by the three benchmarks, so they all measure
    // the same bytes; a different `target` on a later call would have no effect.
    static const qw::Bytes page = [target] {
        std::string s;
        // The size is tested only before a round, so the last one can run past `target`; the extra
        // 4096 bytes hold that overshoot without a reallocation.
        s.reserve(target + 4096);
        for (int i = 0; s.size() < target; ++i) {
            const std::string n = std::to_string(i % 997);
            // Each round closes what it opens (q with Q, BDC with EMC, BT with ET), so nesting
            // stays balanced wherever the loop stops.
            s += "q 0.24 w 1 0 0 1 " + n + ".5 " + n + " cm 0 0 m 12.25 0 l 12.25 8 l h S Q\n";
            s += "/OC /MC" + std::to_string(i % 7) + " BDC BT /F" + std::to_string(i % 5)
                + " 9 Tf 1 0 0 1 " + n + " 40 Tm [(A-) -20 (" + n + ")] TJ ET EMC\n";
            if (i % 16 == 0)
                s += "/GS0 gs /Fm" + std::to_string(i % 3) + " Do /P0 cs /P0 scn 0 0 5 5 re f\n";
            // Four by two gray pixels at 8 bits take 8 bytes, which is exactly the length of
            // 01234567 before EI.
            if (i % 64 == 0)
                s += "BI /W 4 /H 2 /CS /G /BPC 8 ID 01234567 EI\n";
        }
        return qw::Bytes(s.begin(), s.end());
    }();
    return page;
}

void BM_WalkContent(benchmark::State& state)
{
    const qw::Bytes& page = largePage();
    const qw::Bytes parts[] = { page };
    for (auto _ : state) {
        // A new object each round, so no round starts with names gathered by the one before.
        qw::DrawingUse use;
        auto nesting = qw::walkContent(parts, use);
        if (!nesting)
            state.SkipWithError("the generated page could not be followed");
        benchmark::DoNotOptimize(nesting);
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_WalkContent)->Unit(benchmark::kMillisecond);

void BM_UsageScan(benchmark::State& state)
{
    // Prepared before the loop, so the timing covers the scan alone.
    const qw::PDFBytes bytes = qw::PDFBytes::fromBytes(largePage());
    for (auto _ : state) {
        qw::PDFUsage usage;
        if (!usage.scan(bytes))
            state.SkipWithError("the generated page could not be scanned");
        benchmark::DoNotOptimize(usage);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.count());
}
BENCHMARK(BM_UsageScan)->Unit(benchmark::kMillisecond);

void BM_UsageScanNames(benchmark::State& state)
{
    const qw::PDFBytes bytes = qw::PDFBytes::fromBytes(largePage());
    for (auto _ : state) {
        qw::PDFUsage usage;
        usage.scanNames(bytes);
        benchmark::DoNotOptimize(usage);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.count());
}
BENCHMARK(BM_UsageScanNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
