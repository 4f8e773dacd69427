// Exporting a real plan set end to end (verified exact copies of every sheet, both index files,
// the folder renamed), beside qpdf splitting the same set into one file per page in the same run.
// Sets: the two real ones and a 252-page set made by repeating them. Reports the export's time
// over qpdf's (ratio_to_qpdf, both timed in every iteration) and the peak anonymous memory of the
// process during the exports (peak_anon_kib; the mapped source is not anonymous).
#include "core/export/NamingPreset.h"
#include "core/export/SheetExporter.h"

#include "bench/BenchMain.h"
#include "bench/RepeatedPlanSet.h"

#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace qw;

namespace {

namespace fs = std::filesystem;

const char* const kSets[] = { "qed-6", "kegonsa-15-rot", "repeated-252" };

fs::path setPath(const std::string& name)
{
    if (name == "repeated-252")
        return repeated::largeSet();
    return fs::path(QW_PLANSETS_DIR) / (name + ".pdf");
}

// The set's records as its truth file gives them: every page included. The repeated set's are
// its parts' records, one after another, the page indices moved on by the pages before.
std::vector<SheetRecord> truthRecords(const std::string& name)
{
    std::vector<SheetRecord> records;
    auto add = [&](const std::string& part, int offset) {
        const qwtest::Json truth = qwtest::parseJson(
            qwtest::readFile(fs::path(QW_PLANSETS_DIR) / (part + ".truth.json")));
        for (const qwtest::Json& page : truth["pages"].array)
            records.emplace_back(offset + int(page["page"].number),
                QString::fromStdString(page["number"].string),
                QString::fromStdString(page["title"].string), 1, ReadSource::textLayer);
    };
    if (name != "repeated-252") {
        add(name, 0);
        return records;
    }
    int offset = 0;
    for (int r = 0; r < repeated::kRepeats; ++r)
        for (const auto& [part, pages] : repeated::parts()) {
            add(part, offset);
            offset += pages;
        }
    return records;
}

void BM_SheetExporter(benchmark::State& state)
{
    const std::string name = kSets[state.range(0)];
    const fs::path source = setPath(name);
    if (!fs::exists(source)) {
        state.SkipWithError("plan set missing");
        return;
    }
    const std::vector<SheetRecord> records = truthRecords(name);
    const FileNamer::Context context { QString::fromStdString(name), std::int64_t(records.size()),
        { { "A", "Architectural" }, { "C", "Civil" } } };
    NamingOptions naming;
    for (const NamingPreset& preset : NamingPreset::builtIn())
        if (preset.id == QLatin1String("number-title"))
            naming = preset.options;
    const ExportPlan plan = ExportPlan::make(records, naming, context, IndexLabels());

    repeated::Seconds ours;
    repeated::Seconds qpdf;
    repeated::AnonPeak peak;
    for (auto _ : state) {
        // Making and removing the parent folder is not part of an export, nor is qpdf's split.
        state.PauseTiming();
        qpdf += repeated::qpdfSplitSeconds(source);
        std::optional<qwtest::TempDir> parent(std::in_place);
        state.ResumeTiming();
        ours += repeated::timed([&] {
            const ExportResult result = SheetExporter::exportSheets(source, plan, parent->path(),
                context.setName + " - Sheets", context.setName, context, true, true,
                IndexLabels(), "Jan 5, 2025", {}, [] { return false; });
            benchmark::DoNotOptimize(result.files.data());
        });
        state.PauseTiming();
        parent.reset();
        state.ResumeTiming();
    }
    state.SetLabel(name);
    state.SetBytesProcessed(state.iterations() * std::int64_t(fs::file_size(source)));
    state.counters["files"] = double(plan.items.size());
    state.counters["ratio_to_qpdf"] = ours.wall / qpdf.wall;
    state.counters["cpu_ratio_to_qpdf"] = ours.cpu / qpdf.cpu;
    peak.stop();
    state.counters["peak_anon_kib"] = double(peak.peakKib());
}
BENCHMARK(BM_SheetExporter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QpdfSplitPages(benchmark::State& state)
{
    const std::string name = kSets[state.range(0)];
    const fs::path source = setPath(name);
    if (!fs::exists(source)) {
        state.SkipWithError("plan set missing");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<qwtest::TempDir> out(std::in_place);
        state.ResumeTiming();
        const qwtest::RunResult r = qwtest::run("qpdf",
            { "--split-pages", "--remove-unreferenced-resources=no", source.string(),
                (*out / "page.pdf").string() });
        if (r.exitCode != 0) {
            state.SkipWithError("qpdf failed");
            return;
        }
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
    }
    state.SetLabel(name);
    state.SetBytesProcessed(state.iterations() * std::int64_t(fs::file_size(source)));
}
// Real time: the work happens in a child process.
BENCHMARK(BM_QpdfSplitPages)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return qwbench::runBenchmarks<QGuiApplication>(argc, argv);  // fonts for the printable index
}
