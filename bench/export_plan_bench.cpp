// Planning an export runs after every keystroke in review, together with the flag pass: both must
// stay well under a frame for a large set. Reports sheets per second for a 2,000-sheet set.
#include "core/export/ExportPlan.h"
#include "core/export/NamingPreset.h"
#include "core/reading/SheetNumber.h"

#include <benchmark/benchmark.h>

using namespace qw;

namespace {

constexpr int kSheets = 2000;

std::vector<SheetRecord> makeSet()
{
    static const char* const kDisciplines[] = { "G", "C", "S", "A", "M", "P", "E", "FP", "ID" };
    static const char* const kTitles[] = { "FLOOR PLAN - LEVEL %1", "REFLECTED CEILING PLAN %1",
        "Building Sections & Details %1", "PLANTA DE CIMENTACI\u00D3N %1", "ROOF PLAN" };
    std::vector<SheetRecord> records;
    records.reserve(kSheets);
    for (int p = 0; p < kSheets; ++p) {
        const QString code = QString::fromLatin1(kDisciplines[p * 9 / kSheets]);
        const QString number = code + QStringLiteral("-%1").arg(100 + p % 223);
        const QString title = QString::fromUtf8(kTitles[p % 5])
                                  .replace(QStringLiteral("%1"), QString::number(p % 40));
        SheetRecord r(p, number, title, 0.5 + (p % 50) / 100.0, ReadSource::textLayer);
        r.include = p % 97 != 0;  // a few pages left out
        records.push_back(r);
    }
    records[10].number = records[11].number;  // a duplicate
    SheetAnalyzer::refreshFlags(records);
    return records;
}

FileNamer::Context context()
{
    FileNamer::Context c { QStringLiteral("Riverside Medical Office Building"), kSheets, {} };
    for (auto it = SheetNumber::disciplineNames().cbegin();
         it != SheetNumber::disciplineNames().cend(); ++it)
        c.disciplineNames.insert(it.key(), it.value());
    return c;
}

void BM_ExportPlan(benchmark::State& state)
{
    const std::vector<SheetRecord> records = makeSet();
    const NamingPreset& preset
        = NamingPreset::builtIn().at(static_cast<std::size_t>(state.range(0)));
    const FileNamer::Context ctx = context();
    const IndexLabels labels;
    for (auto _ : state) {
        ExportPlan plan = ExportPlan::make(records, preset.options, ctx, labels);
        benchmark::DoNotOptimize(plan);
    }
    state.SetLabel(preset.id.toStdString());
    state.SetItemsProcessed(state.iterations() * kSheets);
}
BENCHMARK(BM_ExportPlan)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The flag pass that runs beside the plan after an edit.
void BM_RefreshFlags(benchmark::State& state)
{
    std::vector<SheetRecord> records = makeSet();
    for (auto _ : state) {
        SheetAnalyzer::refreshFlags(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kSheets);
}
BENCHMARK(BM_RefreshFlags)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
