// Splitting a whole real plan set into one file per page: the exact copier (every copy written
// through its part file, read back, hashed, compared with the source through the second parser
// and re-read) beside qpdf's page split with and without its removal of unreferenced resources,
// measured in the same run. Reports pages per second, bytes written per second, peak resident
// memory (our process's, and qpdf's own as GNU time measures it), and the copy check's share of
// the copier's time. Sets: the two real ones and a 252-page set made by repeating them; the split
// also reports its time over qpdf's (ratio_to_qpdf, qpdf keeping unreferenced resources, both
// timed in every iteration) and the peak anonymous memory during the split (peak_anon_kib).
#include "bench/RepeatedPlanSet.h"
#include "pdf/copy/PageCopier.h"
#include "pdf/copy/PageCopyCheck.h"
#include "tests/support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace qw;

namespace {

namespace fs = std::filesystem;

const char* const kSets[] = { "qed-6.pdf", "kegonsa-15-rot.pdf", "repeated-252.pdf" };

fs::path setPath(std::int64_t index)
{
    if (index == 2)
        return repeated::largeSet();
    return qwtest::planset(kSets[index]);
}

long peakKib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::uintmax_t folderBytes(const fs::path& dir)
{
    std::uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(dir))
        total += e.file_size();
    return total;
}

void BM_PageCopierSplit(benchmark::State& state)
{
    const fs::path source = setPath(state.range(0));
    std::uintmax_t written = 0;
    int pages = 0;
    repeated::Seconds ours;
    repeated::Seconds qpdf;
    repeated::AnonPeak peak;
    for (auto _ : state) {
        state.PauseTiming();
        qpdf += repeated::qpdfSplitSeconds(source);
        state.ResumeTiming();
        qwtest::TempDir dir;
        ours += repeated::timed([&] {
            qw::PageCopier copier(source, [] { return false; });
            pages = copier.pageCount();
            for (int page = 0; page < pages; ++page)
                copier.write({ page }, dir / ("page-" + std::to_string(page) + ".pdf"),
                    [] { return false; });
        });
        written += folderBytes(dir.path());
    }
    peak.stop();
    state.counters["ratio_to_qpdf"] = ours.wall / qpdf.wall;
    state.counters["cpu_ratio_to_qpdf"] = ours.cpu / qpdf.cpu;
    state.counters["peak_anon_kib"] = static_cast<double>(peak.peakKib());
    state.SetLabel(kSets[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * pages);
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
    state.counters["peak_rss_kib"] = static_cast<double>(peakKib());
}
BENCHMARK(BM_PageCopierSplit)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The copy check alone over the same split: every page's copy is written once beforehand, then
// each iteration compares all of them with the source as the copier runs the check (the source's
// bytes and bookmarks read once, one check object per 40 copies, each copy's bytes read back), and
// also splits the set with the copier (check included). check_share is the check's time over the
// split's, both measured in every iteration.
void BM_PageCopyCheckShare(benchmark::State& state)
{
    const fs::path source = setPath(state.range(0));
    qwtest::TempDir dir;
    std::vector<qw::PageWriter::Log> logs;
    int pages = 0;
    {
        qw::PageCopier copier(source, [] { return false; });
        pages = copier.pageCount();
        for (int page = 0; page < pages; ++page) {
            qw::PageWriter writer(copier, { page }, true);
            writer.write(dir / ("page-" + std::to_string(page) + ".pdf"));
            logs.push_back(writer.log());
        }
    }
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    };
    double checkSeconds = 0;
    double splitSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const qw::PDFBytes sourceBytes = qw::PDFBytes::fromFile(source);
        const auto marks = qw::OutlineReader::read(source);
        std::unique_ptr<qw::PageCopyCheck> check;
        for (int page = 0; page < pages; ++page) {
            if (page % qw::PageCopier::kCheckReuse == 0)
                check = std::make_unique<qw::PageCopyCheck>(sourceBytes, marks);
            check->run({ page },
                qw::PDFBytes::fromFile(dir / ("page-" + std::to_string(page) + ".pdf")),
                logs[static_cast<std::size_t>(page)]);
        }
        checkSeconds += seconds(start);

        start = Clock::now();
        qwtest::TempDir out;
        qw::PageCopier copier(source, [] { return false; });
        for (int page = 0; page < pages; ++page)
            copier.write(
                { page }, out / ("page-" + std::to_string(page) + ".pdf"), [] { return false; });
        splitSeconds += seconds(start);
    }
    state.SetLabel(kSets[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * pages);
    state.counters["check_share"] = checkSeconds / splitSeconds;
}
BENCHMARK(BM_PageCopyCheckShare)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void qpdfSplit(benchmark::State& state, bool removeUnreferenced)
{
    const fs::path source = setPath(state.range(0));
    std::uintmax_t written = 0;
    std::size_t pages = 0;
    long peak = 0;
    for (auto _ : state) {
        qwtest::TempDir dir;
        std::vector<std::string> args { "-f", "%M", "qpdf", "--split-pages" };
        if (!removeUnreferenced)
            args.push_back("--remove-unreferenced-resources=no");
        args.push_back(source.string());
        args.push_back((dir / "page.pdf").string());
        const auto r = qwtest::run("/usr/bin/time", args);
        if (r.exitCode != 0) {
            state.SkipWithError(("qpdf failed: " + r.err).c_str());
            return;
        }
        pages = static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
        written += folderBytes(dir.path());
        // time prints qpdf's peak resident set in KiB as the last line of its error output.
        const auto last = r.err.find_last_of('\n', r.err.size() - 2);
        peak = std::max(peak, std::stol(r.err.substr(last == std::string::npos ? 0 : last + 1)));
    }
    state.SetLabel(kSets[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pages));
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
    state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

void BM_QpdfSplitKeepResources(benchmark::State& state)
{
    qpdfSplit(state, false);
}
BENCHMARK(BM_QpdfSplitKeepResources)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_QpdfSplitDefault(benchmark::State& state)
{
    qpdfSplit(state, true);
}
BENCHMARK(BM_QpdfSplitDefault)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
