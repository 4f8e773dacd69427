// Reading generated plan sets the way the application does by default: the suggested box (the
// default lower-right box when there is none), recognition on, cleanup off; and the same with
// recognition off. Per set: exact numbers and titles, wrong numbers without a review flag (must
// stay 0), review flags on right records, and pages per second. The totals are printed after the
// run; catalogue pages count only when a number read on them goes unflagged. Goals: numbers >= 98 %, titles >= 95 %, no unflagged wrong number, and a text-layer set
// read with recognition on at most 3 times slower than with it off.
#include "bench/BenchMain.h"
#include "core/reading/BoxSuggestion.h"
#include "core/reading/NumberRanking.h"
#include "core/reading/RegionRecognition.h"
#include "core/reading/SetEvidence.h"
#include "core/reading/SetReader.h"
#include "core/reading/SetReaderRecognition.h"
#include "core/reading/SheetNumber.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/core/reading/VariedSets.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

using namespace qw;

namespace {

struct Tally {
    int pages = 0, numbers = 0, titles = 0, unflaggedWrong = 0, flaggedRight = 0;
    double seconds = 0;
    // Recognition on: pages the per-page decision read by recognition, and how many of them hold
    // fewer than kFewLines text-layer lines in the box.
    int recognized = 0, recognizedShort = 0;
};

std::map<std::pair<bool, std::string>, Tally>& tallies()
{
    static std::map<std::pair<bool, std::string>, Tally> t;
    return t;
}

const std::vector<varied::Set>& sets()
{
    static const std::vector<varied::Set> s = varied::allSets();
    return s;
}

std::size_t setSheets(const std::string& name)
{
    for (const varied::Set& set : sets())
        if (set.name == name)
            return set.sheets.size();
    return 0;
}

// The sets are written to a temporary folder, or kept in the folder QW_SETS_DIR names (to read
// them again with other tools and compare builds).
const QString& setPath(int i)
{
    static qwtest::TempDir temp;
    static const QString kept = qEnvironmentVariable("QW_SETS_DIR");
    static std::map<int, QString> paths;
    if (!paths.count(i)) {
        const std::string name = sets()[std::size_t(i)].name + ".pdf";
        const std::string file = kept.isEmpty() ? (temp / name).string()
                                                : (kept + QLatin1Char('/')).toStdString() + name;
        paths[i] = varied::write(file, sets()[std::size_t(i)]);
    }
    return paths[i];
}

TitleBlockRegion defaultRegion(const QString& path, bool ocr)
{
    const auto suggested = SetReader::suggestRegion(path, 8, ocr);
    if (suggested)
        return suggested->first;
    const QSizeF first = SetReader::pageSizes(path).sizes.front();
    return TitleBlockRegion(NormRect(0.75, 0.75, 0.23, 0.23), first.width(), first.height());
}

std::vector<SheetRecord> readDefault(const QString& path, bool ocr)
{
    return SetReader::readSet(
        path, defaultRegion(path, ocr), SetReader::Options(ocr, OCRMode::raw), {}, {});
}

// Where the per-page decision asked for recognition: outside the timed reads.
void countRecognized(const QString& path, Tally& t)
{
    const TitleBlockRegion region = defaultRegion(path, true);
    const auto read = SetReader::readTexts(
        path, region, std::nullopt, SetReader::Options(true, OCRMode::raw), {}, {});
    const auto layer = SetReader::readTexts(
        path, region, std::nullopt, SetReader::Options(false, OCRMode::raw), {}, {});
    for (std::size_t i = 0; i < read.size() && i < layer.size(); ++i) {
        if (read[i].source != ReadSource::ocr && read[i].recognized.isEmpty())
            continue;
        ++t.recognized;
        t.recognizedShort += layer[i].lines.size() < SetReader::kFewLines ? 1 : 0;
    }
}

void BM_ReadVariedSet(benchmark::State& state)
{
    const int index = int(state.range(0));
    const bool ocr = state.range(1) != 0;
    const varied::Set& set = sets()[std::size_t(index)];
    state.SetLabel(set.name + (ocr ? " ocr" : " text"));
    const QString& path = setPath(index);
    std::vector<SheetRecord> records;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        records = readDefault(path, ocr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Tally t;
    t.seconds = seconds / double(state.iterations());
    for (std::size_t i = 0; i < set.sheets.size(); ++i) {
        const varied::Sheet& s = set.sheets[i];
        const SheetRecord* r = i < records.size() ? &records[i] : nullptr;
        if (s.catalogue) {  // no sheet number to get right; any number read must be flagged
            t.unflaggedWrong += r && !r->number.isEmpty() && !r->needsReview();
            continue;
        }
        ++t.pages;
        const bool numberRight = r && r->number == s.number;
        t.numbers += numberRight;
        t.titles += r && r->title == s.title;
        t.unflaggedWrong += !numberRight && (!r || !r->needsReview());
        t.flaggedRight += numberRight && r->needsReview();
    }
    if (ocr) {
        countRecognized(path, t);
        state.counters["recognized pages"] = t.recognized;
    }
    tallies()[{ ocr, set.name }] = t;
    state.counters["pages/s"] = t.pages / std::max(t.seconds, 1e-9);
    state.counters["numbers"] = double(t.numbers) / t.pages;
    state.counters["titles"] = double(t.titles) / t.pages;
    state.counters["unflagged wrong"] = t.unflaggedWrong;
    state.counters["flags on right"] = t.flaggedRight;
}

void printTotals()
{
    for (const bool ocr : { false, true }) {
        Tally sum;
        for (const auto& [key, t] : tallies()) {
            if (key.first != ocr)
                continue;
            sum.pages += t.pages;
            sum.numbers += t.numbers;
            sum.titles += t.titles;
            sum.unflaggedWrong += t.unflaggedWrong;
            sum.flaggedRight += t.flaggedRight;
            sum.seconds += t.seconds;
        }
        if (sum.pages == 0)
            continue;
        std::printf("total, recognition %s: %d pages, numbers %.1f %%, titles %.1f %%, "
                    "unflagged wrong %d, flags on right %d, %.1f pages/s\n",
            ocr ? "on " : "off", sum.pages, 100.0 * sum.numbers / sum.pages,
            100.0 * sum.titles / sum.pages, sum.unflaggedWrong, sum.flaggedRight,
            sum.pages / std::max(sum.seconds, 1e-9));
    }
    for (const auto& [key, t] : tallies()) {
        if (!key.first)
            continue;
        const auto off = tallies().find({ false, key.second });
        if (off != tallies().end() && off->second.seconds > 0)
            std::printf("%s: recognition on takes %.1f times as long as off; the per-page "
                        "decision read %d of %zu pages by recognition, %d of them with fewer "
                        "than %d text-layer lines in the box\n",
                key.second.c_str(), t.seconds / off->second.seconds, t.recognized,
                setSheets(key.second), t.recognizedShort, SetReader::kFewLines);
    }
}

// How far a recognized number's confidence tells a right read from a wrong one: every page's
// suggested box read by recognition, its best number compared with the printed one (the text
// layer's truth), counted by the confidence of the number's line.
void BM_RecognizedNumberConfidence(benchmark::State& state)
{
    constexpr double kBins[] = { 0, 0.5, 0.7, 0.8, 0.9, 1.01 };
    int right[5] = {}, wrong[5] = {}, missing = 0;
    double wrongScoreMax = 0;
    for (auto _ : state) {
        for (int i = 0; i < int(sets().size()); ++i) {
            const varied::Set& set = sets()[std::size_t(i)];
            const QString& path = setPath(i);
            const auto suggested = SetReader::suggestRegion(path, 8, false);
            if (!suggested)
                continue;
            const auto doc = qw::poppler::Document::open(path);
            for (int p = 0; p < doc->pageCount(); ++p) {
                if (set.sheets[std::size_t(p)].catalogue)
                    continue;
                const auto page = doc->page(p);
                const RegionText read = PageReader::recognizeRegion(
                    *page, p, OCRMode::raw, suggested->first.rectFor(page->displaySize()));
                const auto ranked = TitleBlockParser::rankCandidates(read, SetEvidence());
                if (ranked.isEmpty()) {
                    ++missing;
                    continue;
                }
                const auto& best = ranked.first();
                const double c = read.lines[best.line].confidence;
                int bin = 0;
                while (bin < 4 && c >= kBins[bin + 1])
                    ++bin;
                if (SheetNumber::compact(best.value)
                    == SheetNumber::compact(set.sheets[std::size_t(p)].number)) {
                    ++right[bin];
                } else {
                    ++wrong[bin];
                    wrongScoreMax = std::max(wrongScoreMax, best.score);
                    std::printf("wrong read on %s page %d: %s (confidence %.2f, score %.2f)\n",
                        set.name.c_str(), p, qPrintable(best.value), c, best.score);
                }
            }
        }
    }
    for (int b = 0; b < 5; ++b)
        std::printf("number line confidence %.1f to %.1f: %d right, %d wrong\n", kBins[b],
            std::min(1.0, kBins[b + 1]), right[b], wrong[b]);
    std::printf("no number read: %d; best score of a wrong read: %.2f\n", missing, wrongScoreMax);
    state.counters["no number"] = missing;
}

}  // namespace

BENCHMARK(BM_RecognizedNumberConfidence)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReadVariedSet)
    ->ArgsProduct({ benchmark::CreateDenseRange(0, int(varied::allSets().size()) - 1, 1), { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    return qwbench::runBenchmarks<QGuiApplication>(argc, argv, printTotals);  // fonts for the PDF writer
}
