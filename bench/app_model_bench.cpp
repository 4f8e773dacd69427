// The application model's responsiveness: how long the main thread is busy with one event while
// a 250-page set is read and its thumbnails are drawn (goal: under 50 ms), how soon the first
// preview follows a box change, and one keystroke's edit on a 2,000-sheet set (goal: under
// 10 ms).
#include "MainThreadTiming.h"
#include "GeneratedPlanSets.h"

#include "app/model/AppModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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

}  // namespace

int main(int argc, char** argv)
{
    return qwbench::runTimedBenchmarks<QGuiApplication>(argc, argv);
}
