// Reading a whole real plan set with the set reader (text layer, worker threads), reporting pages
// per second and the share of sheet numbers and titles that match the truth files exactly, beside
// `pdftotext -bbox-layout` of the same set timed in the same run; and the processor time a read of
// a 252-page set costs, its page workers' included, beside `pdftotext`'s.
#include "bench/GeneratedPlanSets.h"
#include "bench/RepeatedPlanSet.h"
#include "core/reading/SetReader.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

using namespace qw;

namespace {

const char* const kSets[] = { "qed-6", "kegonsa-15-rot" };

struct Truth {
    TitleBlockRegion region;
    std::vector<std::pair<QString, QString>> sheets;  // number, title
};

Truth truth(const std::string& set, const QSizeF& firstPage)
{
    QFile file(QString::fromStdString(qwtest::planset(set + ".truth.json").string()));
    Truth t;
    if (!file.open(QIODevice::ReadOnly))
        return t;
    const QJsonArray pages = QJsonDocument::fromJson(file.readAll())["pages"].toArray();
    const QJsonArray b = pages.first()["box"].toArray();
    t.region = TitleBlockRegion(
        NormRect(b[0].toDouble(), b[1].toDouble(), b[2].toDouble(), b[3].toDouble()),
        firstPage.width(), firstPage.height());
    for (const QJsonValue& v : pages)
        t.sheets.emplace_back(v["number"].toString(), v["title"].toString());
    return t;
}

void BM_ReadSet(benchmark::State& state)
{
    const std::string set = kSets[state.range(0)];
    state.SetLabel(set);
    const QString path = QString::fromStdString(qwtest::planset(set + ".pdf").string());
    const SetReader::PageSizes sizes = SetReader::pageSizes(path);
    const Truth t = truth(set, sizes.sizes.front());
    SetReader::Options options(false, OCRMode::raw);
    std::vector<SheetRecord> records;
    for (auto _ : state)
        records = SetReader::readSet(path, t.region, options, {}, {});
    int numbers = 0, titles = 0;
    for (std::size_t i = 0; i < records.size() && i < t.sheets.size(); ++i) {
        numbers += records[i].number == t.sheets[i].first;
        titles += records[i].title == t.sheets[i].second;
    }
    const double pages = double(t.sheets.size());
    state.counters["pages/s"]
        = benchmark::Counter(double(state.iterations()) * pages, benchmark::Counter::kIsRate);
    state.counters["exact numbers"] = numbers / pages;
    state.counters["exact titles"] = titles / pages;
    state.counters["workers"] = options.workers;
}

void BM_PdftotextBboxLayout(benchmark::State& state)
{
    const std::string set = kSets[state.range(0)];
    state.SetLabel(set);
    const std::string path = qwtest::planset(set + ".pdf").string();
    const int pages = SetReader::pageSizes(QString::fromStdString(path)).count;
    for (auto _ : state) {
        const auto r = qwtest::run("pdftotext", { "-bbox-layout", path, "-" });
        if (r.exitCode != 0)
            state.SkipWithError("pdftotext failed");
        benchmark::DoNotOptimize(r.out.size());
    }
    state.counters["pages/s"]
        = benchmark::Counter(double(state.iterations()) * pages, benchmark::Counter::kIsRate);
}

// Generated sets without a usable text layer, read by recognition: 0 outlined, 1 scanned.
void BM_ReadGeneratedSetByRecognition(benchmark::State& state)
{
    static qwtest::TempDir dir;
    static const QString outlined =
        generated::writeSet((dir / "outlined.pdf").string(), generated::Drawing::outlines);
    static const QString scanned = generated::writeScanned(
        generated::writeSet((dir / "text.pdf").string(), generated::Drawing::text),
        (dir / "scanned.pdf").string());
    state.SetLabel(state.range(0) == 0 ? "outlined" : "scanned");
    const QString& path = state.range(0) == 0 ? outlined : scanned;
    const auto sheets = generated::sheets();
    SetReader::Options options(true, OCRMode::cleanup);
    std::vector<SheetRecord> records;
    for (auto _ : state)
        records = SetReader::readSet(path, generated::stripRegion(), options, {}, {});
    int numbers = 0, titles = 0;
    for (std::size_t i = 0; i < records.size() && i < sheets.size(); ++i) {
        numbers += records[i].number == sheets[i].first;
        titles += records[i].title == sheets[i].second;
    }
    const double pages = double(sheets.size());
    state.counters["pages/s"]
        = benchmark::Counter(double(state.iterations()) * pages, benchmark::Counter::kIsRate);
    state.counters["exact numbers"] = numbers / pages;
    state.counters["exact titles"] = titles / pages;
}

// The real sets repeated into about 250 pages, read by the text layer. The label is a digest of
// every record's stored form, to compare builds: equal digests, byte-identical records.
void BM_ReadLargeSet(benchmark::State& state)
{
    const QString path = QString::fromStdString(repeated::largeSet().string());
    const SetReader::PageSizes sizes = SetReader::pageSizes(path);
    const Truth t = truth("qed-6", sizes.sizes.front());
    SetReader::Options options(false, OCRMode::raw);
    std::vector<SheetRecord> records;
    repeated::AnonPeak peak;
    for (auto _ : state)
        records = SetReader::readSet(path, t.region, options, {}, {});
    peak.stop();
    std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
    for (const SheetRecord& record : records)
        for (char c : record.toJson())
            digest = (digest ^ std::uint8_t(c)) * 1099511628211ull;
    state.SetLabel("records " + QByteArray::number(qulonglong(digest), 16).toStdString());
    state.counters["pages/s"] = benchmark::Counter(
        double(state.iterations()) * double(records.size()), benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = double(peak.peakKib()) / 1024.0;
}

#ifdef QW_READ_SET_TOOL
// The processor time one read of the large set costs, the page workers' included, beside that of
// `pdftotext` on the same file, paired in each iteration. The read is the reading tool run as a
// process of its own: it ends and reaps its workers before it exits, so the kernel counts their
// time as its, and each read starts afresh as a user's first read of a set does.
void BM_ReadLargeSetProcessorTime(benchmark::State& state)
{
    const std::string path = repeated::largeSet().string();
    QFile file(QString::fromStdString(qwtest::planset("qed-6.truth.json").string()));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no truth file for the box");
        return;
    }
    const QJsonArray b = QJsonDocument::fromJson(file.readAll())["pages"][0]["box"].toArray();
    QStringList box;
    for (const QJsonValue& v : b)
        box << QString::number(v.toDouble());
    const std::vector<std::string> args { path, "--box", box.join(',').toStdString() };
    double read = 0, reference = 0;
    int pages = 0;
    for (auto _ : state) {
        const double before = repeated::cpuSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        const auto r = qwtest::run(QW_READ_SET_TOOL, args);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const double between = repeated::cpuSeconds(RUSAGE_CHILDREN);
        const auto p = qwtest::run("pdftotext", { "-q", path, "/dev/null" });
        reference += repeated::cpuSeconds(RUSAGE_CHILDREN) - between;
        read += between - before;
        pages = int(std::count(r.out.begin(), r.out.end(), '\n'));
        if (r.exitCode != 0 || p.exitCode != 0) {
            state.SkipWithError(r.exitCode != 0 ? "the reading tool failed" : "pdftotext failed");
            return;
        }
    }
    const double n = double(state.iterations());
    state.SetLabel(std::to_string(pages) + " pages");
    state.counters["cpu s"] = read / n;
    state.counters["pdftotext cpu s"] = reference / n;
    state.counters["x pdftotext"] = read / reference;
}
#endif

}  // namespace

#ifdef QW_READ_SET_TOOL
BENCHMARK(BM_ReadLargeSetProcessorTime)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
#endif
BENCHMARK(BM_ReadLargeSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadGeneratedSetByRecognition)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ReadSet)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftotextBboxLayout)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
