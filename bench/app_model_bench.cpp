// The application model's responsiveness: how long the main thread is busy with one event while
// a 250-page set is read and its thumbnails are drawn (goal: under 50 ms), how soon the first
// preview follows a box change, and one keystroke's edit on a 2,000-sheet set (goal: under
// 10 ms), and opening a real set to its box step. Also the memory a closed set gives back: resident size over 20 opens and closes of the
// same real set (goal: under 20 MB of growth after the first cycle).
#include "MainThreadTiming.h"
#include "GeneratedPlanSets.h"

#include "app/model/AppModel.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace qw;

namespace {

using TimedApplication = qwbench::TimedApplication<QGuiApplication>;

TimedApplication* timedApp()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

bool runUntil(const std::function<bool()>& done, int ms = 600000)
{
    return qwbench::runUntil(done, ms);
}

// A set of `pages` text sheets with the title-block strip of the generated sets.
QString writeLargeSet(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(7200);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QSizeF(generated::kWidth, generated::kHeight), QPageSize::Point,
        QString(), QPageSize::ExactMatch));
    QPainter p(&writer);
    const double x = generated::kWidth - generated::kStrip + 10;
    const auto titles = generated::sheets();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        p.save();
        p.scale(100, 100);
        p.drawRect(QRectF(generated::kWidth - generated::kStrip, 10, generated::kStrip - 10,
            generated::kHeight - 20));
        for (int line = 0; line < 12; ++line)
            p.drawLine(QPointF(40, 40 + 60 * line), QPointF(1000, 60 + 55 * line));
        generated::drawLine(p, QStringLiteral("NORTHBEAM DESIGN STUDIO"), x, 40, 9,
            generated::Drawing::text);
        generated::drawLine(p, QStringLiteral("SHEET TITLE"), x, 620, 6, generated::Drawing::text);
        generated::drawLine(p, titles[static_cast<std::size_t>(i) % titles.size()].second, x, 636,
            11, generated::Drawing::text);
        generated::drawLine(p, QStringLiteral("SHEET NUMBER"), x, 700, 6, generated::Drawing::text);
        generated::drawLine(p, QStringLiteral("A-%1").arg(100 + i), x, 740, 28,
            generated::Drawing::text);
        p.restore();
    }
    p.end();
    return path;
}

const QString& largeSet()
{
    static QTemporaryDir dir;
    static const QString path = writeLargeSet(dir.filePath(QStringLiteral("Large Set.pdf")), 250);
    return path;
}

void BM_ReadWithThumbnails(benchmark::State& state)
{
    const QUrl url = QUrl::fromLocalFile(largeSet());
    double longest = 0;
    for (auto _ : state) {
        AppModel model(false);
        model.setUseOCR(false);
        int stored = 0;
        QObject::connect(&model.images(), &PageImages::imageStored, [&] { ++stored; });
        // As the review table would: ask for the visible rows again on every change.
        QObject::connect(&model.images(), &PageImages::imagesChanged, [&] {
            for (int page = 0; page < 20; ++page)
                model.images().image(page, std::nullopt, PageImages::kThumbnailPixels);
        });
        timedApp()->longestMs = 0;
        model.open(url, generated::stripRegion(), true);
        for (int page = 0; page < 250; ++page)
            model.images().image(page, std::nullopt, PageImages::kThumbnailPixels);
        if (!runUntil([&] { return model.phase() == AppModel::Phase::review && stored == 250; })) {
            state.SkipWithError("the read or the thumbnails did not finish");
            return;
        }
        longest = std::max(longest, timedApp()->longestMs);
    }
    state.counters["longest_event_ms"] = longest;
}
BENCHMARK(BM_ReadWithThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_FirstPreviewAfterBoxChange(benchmark::State& state)
{
    AppModel model(false);
    model.setUseOCR(false);
    int previews = 0;
    QObject::connect(&model, &AppModel::previewFinished, [&] { ++previews; });
    model.open(QUrl::fromLocalFile(largeSet()), generated::stripRegion());
    if (!runUntil([&] { return model.phase() == AppModel::Phase::region && previews == 1; })) {
        state.SkipWithError("the box step was not reached");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        const int before = previews;
        ++step;
        model.setRegionRect(NormRect(0.85 - 0.001 * (step % 10), 0, 0.15, 1));
        if (!runUntil([&] { return previews == before + 1; }, 30000)) {
            state.SkipWithError("no preview came");
            return;
        }
    }
    state.counters["debounce_ms"] = AppModel::kPreviewDelayMs;
}
BENCHMARK(BM_FirstPreviewAfterBoxChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a real set until its box step shows the suggested box and the first reading of it:
// page sizes, the box suggestion and the preview, each through the page workers.
void BM_OpenToBoxStep(benchmark::State& state)
{
    const char* name = state.range(0) == 0 ? "qed-6.pdf" : "kegonsa-15-rot.pdf";
    const QString path = QString::fromStdString(qwtest::planset(name).string());
    for (auto _ : state) {
        AppModel model(false);
        model.setUseOCR(false);
        int previews = 0;
        QObject::connect(&model, &AppModel::previewFinished, [&] { ++previews; });
        model.open(QUrl::fromLocalFile(path));
        if (!runUntil([&] { return model.phase() == AppModel::Phase::region && previews >= 1; },
                60000)) {
            state.SkipWithError("the box step was not reached");
            return;
        }
    }
    state.SetLabel(name);
}
BENCHMARK(BM_OpenToBoxStep)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeystrokeOn2000Sheets(benchmark::State& state)
{
    AppModel model(false);
    std::vector<SheetRecord> records;
    const auto titles = generated::sheets();
    for (int page = 0; page < 2000; ++page) {
        const auto& sheet = titles[static_cast<std::size_t>(page) % titles.size()];
        records.emplace_back(page, QStringLiteral("%1-%2").arg(sheet.first.left(1)).arg(100 + page),
            sheet.second, 0.95, ReadSource::textLayer);
    }
    SheetAnalyzer::refreshFlags(records);
    model.setRecords(records);
    model.refreshFileNames();
    QString title = QStringLiteral("FIRST FLOOR PLAN");
    int n = 0;
    for (auto _ : state) {
        // Typing one more letter into a title, as a text field commits it.
        title += QChar(u'A' + (n++ % 26));
        if (title.size() > 40)
            title.truncate(16);
        model.setTitle(1000, title);
    }
    state.SetLabel("2000 sheets");
}
BENCHMARK(BM_KeystrokeOn2000Sheets)->Unit(benchmark::kMillisecond);

// Resident size of this process in MB, from the kernel's page count.
double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toDouble() * 4096 / (1024.0 * 1024.0);
}

// One session as a user has it: open a real set (the box is looked for, the copy check runs),
// read it, look at its pages (thumbnails, the editor page, crops), close it. The growth after the
// first cycle is what closing failed to give back.
void BM_OpenCloseMemory(benchmark::State& state)
{
    const QString path = QString::fromStdString(
        (qwtest::plansetsDir() / "kegonsa-15-rot.pdf").string());
    if (!QFile::exists(path)) {
        state.SkipWithError("the real plan sets are not there");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const int kCycles = static_cast<int>(state.range(0));
    double first = 0;
    double last = 0;
    double peak = 0;
    for (auto _ : state) {
        AppModel model(false);
        int stored = 0;
        QObject::connect(&model.images(), &PageImages::imageStored, [&] { ++stored; });
        int checks = 0;
        QObject::connect(&model, &AppModel::exactCopyCheckFinished, [&] { ++checks; });
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            stored = 0;
            model.open(url);
            // The first open looks for the box; later ones read at once with the remembered box.
            if (!runUntil([&] { return model.phase() != AppModel::Phase::opening; })) {
                state.SkipWithError("the set did not open");
                return;
            }
            if (model.phase() == AppModel::Phase::region)
                model.startReading();
            const int pages = static_cast<int>(model.pageSizes().size());
            int asked = 0;
            for (int page = 0; page < pages; ++page, ++asked)
                model.images().image(page, std::nullopt, PageImages::kThumbnailPixels);
            model.images().image(0, std::nullopt, PageImages::kEditorPixels);
            ++asked;
            if (!runUntil([&] {
                    return model.phase() == AppModel::Phase::review && stored == asked
                        && checks == cycle + 1;
                })) {
                state.SkipWithError("the read, the images or the copy check did not finish");
                return;
            }
            for (const SheetRecord& record : model.records())
                model.images().image(record.page, model.regionRect(), PageImages::kCropPixels);
            model.closeSet();
            runUntil([] { return false; }, 200);  // let retired renderers end
            const double now = residentMB();
            peak = std::max(peak, now);
            if (cycle == 0)
                first = now;
            last = now;
            std::fprintf(stderr, "cycle %2d: %.1f MB\n", cycle + 1, now);
        }
    }
    state.counters["rss_after_first_MB"] = first;
    state.counters["rss_after_last_MB"] = last;
    state.counters["growth_MB"] = last - first;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_OpenCloseMemory)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return qwbench::runTimedBenchmarks<QGuiApplication>(argc, argv);
}
