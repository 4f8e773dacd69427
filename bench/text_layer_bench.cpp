// Reading one title-block box per page from the text layer over a whole real plan set, beside
// pdftotext extracting the same pages in the same run. Reports pages per second.
#include "core/reading/PageReader.h"
#include "core/reading/ReadingFrame.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace qw;

namespace {

// Two ways of getting text from the same pages are timed here. One opens the PDF, takes the lines
// in and near each page's truth box and frames them into a RegionText; the other runs pdftotext as
// a child process over as many pages as there are boxes. Both rates use the box count from
// truthBoxes, so they compare set by set.
const char* const kSets[] = { "qed-6", "kegonsa-15-rot" };

// Gives the boxes in the order of the truth file's entries. The benchmark pairs box i with page i,
// so that order has to be the page order. A file that cannot be opened gives an empty list.
std::vector<NormRect> truthBoxes(const std::string& set)
{
    QFile file(QString::fromStdString(qwtest::planset(set + ".truth.json").string()));
    std::vector<NormRect> boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll())["pages"].toArray()) {
        const QJsonArray b = v.toObject()["box"].toArray();
        boxes.emplace_back(b[0].toDouble(), b[1].toDouble(), b[2].toDouble(), b[3].toDouble());
    }
    return boxes;
}

void BM_TitleBlockBoxes(benchmark::State& state)
{
    const std::string set = kSets[state.range(0)];
    state.SetLabel(set);
    const std::vector<NormRect> boxes = truthBoxes(set);
    const QString path = QString::fromStdString(qwtest::planset(set + ".pdf").string());
    std::size_t lines = 0;
    for (auto _ : state) {
        // Opening the document is part of the measured time, as it is in each pdftotext run.
        auto doc = qw::poppler::Document::open(path);
        for (int i = 0; i < doc->pageCount() && i < int(boxes.size()); ++i) {
            auto page = doc->page(i);
            const auto read = PageReader::regionLines(*page, boxes[i]);
            const RegionText text = ReadingFrame::make(i, read.inside, ReadSource::textLayer,
                read.near, boxes[i].scaled(page->displaySize()));
            lines += text.lines.size();
        }
    }
    benchmark::DoNotOptimize(lines);
    state.counters["pages/s"] = benchmark::Counter(
        double(state.iterations() * boxes.size()), benchmark::Counter::kIsRate);
}

void BM_Pdftotext(benchmark::State& state)
{
    const std::string set = kSets[state.range(0)];
    state.SetLabel(set);
    const std::size_t pages = truthBoxes(set).size();
    const std::string path = qwtest::planset(set + ".pdf").string();
    for (auto _ : state) {
        const auto r = qwtest::run(
            "pdftotext", { "-layout", "-f", "1", "-l", std::to_string(pages), path, "-" });
        if (r.exitCode != 0)
            state.SkipWithError("pdftotext failed");
        benchmark::DoNotOptimize(r.out.size());
    }
    state.counters["pages/s"]
        = benchmark::Counter(double(state.iterations() * pages), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_TitleBlockBoxes)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is needed because the child's processor time is not counted in the benchmark's own.
BENCHMARK(BM_Pdftotext)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
