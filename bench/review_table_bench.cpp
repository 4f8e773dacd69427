// The review table's responsiveness on a 2,000-sheet set: how long the main thread is busy with
// one event while the table scrolls page by page and the thumbnails of the rows coming into view
// are drawn and shown (goal: under 50 ms), and how long one scroll step takes to paint.
#include "MainThreadTiming.h"
#include "app/model/AppModel.h"
#include "app/screens/ReviewTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace qw;

namespace {

constexpr int kSheets = 2000;

using TimedApplication = qwbench::TimedApplication<QApplication>;

TimedApplication* timedApp()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

bool runUntil(const std::function<bool()>& done, int ms = 60000)
{
    return qwbench::runUntil(done, ms);
}

// A set of drawing-like pages, so that every thumbnail has something to draw.
const QString& largeSet()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("Large Set.pdf"));
        QPdfWriter writer(file);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(1224, 792), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        for (int i = 0; i < kSheets; ++i) {
            if (i > 0)
                writer.newPage();
            p.drawRect(QRectF(20, 20, 1184, 752));
            for (int line = 0; line < 12; ++line)
                p.drawLine(QPointF(40, 40 + 50 * line), QPointF(1000, 60 + 45 * line));
            p.drawText(QPointF(1060, 740), QStringLiteral("A-%1").arg(100 + i));
        }
        p.end();
        return file;
    }();
    return path;
}

std::vector<SheetRecord> records()
{
    std::vector<SheetRecord> all;
    for (int page = 0; page < kSheets; ++page)
        all.emplace_back(page, QStringLiteral("A-%1").arg(100 + page),
            QStringLiteral("FLOOR PLAN LEVEL %1").arg(page + 1), 0.95, ReadSource::textLayer);
    SheetAnalyzer::refreshFlags(all);
    return all;
}

void BM_ScrollTableWithThumbnails(benchmark::State& state)
{
    AppModel model(false);
    model.setRecords(records());
    model.refreshFileNames();
    model.images().open(QUrl::fromLocalFile(largeSet()));
    qw::ReviewTable table(&model);
    table.resize(1100, 760);
    table.show();
    QScrollBar* bar = table.verticalScrollBar();
    auto lastVisibleShown = [&] {
        int last = table.rowAt(table.viewport()->height() - 1);
        if (last < 0)
            last = kSheets - 1;
        return model.images().contains(
            PageImages::key(last, std::nullopt, PageImages::kThumbnailPixels));
    };
    runUntil(lastVisibleShown);
    timedApp()->longestMs = 0;
    double paintMs = 0;
    int steps = 0;
    for (auto _ : state) {
        const int next = bar->value() + table.viewport()->height();
        bar->setValue(next > bar->maximum() ? 0 : next);
        QElapsedTimer paint;
        paint.start();
        table.viewport()->repaint();
        paintMs = std::max(paintMs, paint.nsecsElapsed() / 1e6);
        ++steps;
        if (!runUntil(lastVisibleShown)) {
            state.SkipWithError("the thumbnails did not arrive");
            return;
        }
    }
    state.counters["longest_event_ms"] = timedApp()->longestMs;
    state.counters["longest_paint_ms"] = paintMs;
    state.SetItemsProcessed(steps);
    state.SetLabel("2000 sheets, one screen per step");
}
BENCHMARK(BM_ScrollTableWithThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

void BM_TableKeystrokeOn2000Sheets(benchmark::State& state)
{
    AppModel model(false);
    model.setRecords(records());
    model.refreshFileNames();
    qw::ReviewTable table(&model);
    table.resize(1100, 760);
    table.show();
    QString title = QStringLiteral("FLOOR PLAN");
    int n = 0;
    for (auto _ : state) {
        // One more letter in a title, as the table's field sends it, then the repaint it causes.
        title += QChar(u'A' + (n++ % 26));
        if (title.size() > 40)
            title.truncate(10);
        model.setTitle(3, title);
        QCoreApplication::processEvents();
    }
    state.SetLabel("2000 sheets");
}
BENCHMARK(BM_TableKeystrokeOn2000Sheets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return qwbench::runTimedBenchmarks<QApplication>(argc, argv);
}
