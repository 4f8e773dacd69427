// The application model's responsiveness: how long the main thread is busy with one event while
// a 250-page set is read and its thumbnails are drawn (goal: under 50 ms), how soon the first
// preview follows a box change, and one keystroke's edit on a 2,000-sheet set (goal: under
// 10 ms), and opening a real set to its box step. Also the memory a closed set gives back: resident size over 20 opens and closes of the
// same real set (goal: under 20 MB of growth after the first cycle). And the export of a set of
// heavy sheets after its read, as the review has it: the longest main-thread event while it runs
// (goal: under 50 ms, so the quit question shows at once), the most memory all our processes held
// together, and how many sheets were written.
#include "MainThreadTiming.h"
#include "GeneratedPlanSets.h"

#include "app/model/AppModel.h"
#include "tests/support/HeavySheets.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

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

// Resident memory of a process in MB (VmRSS), 0 when it is gone.
double residentOfMB(const std::string& pid)
{
    QFile status(QString::fromStdString("/proc/" + pid + "/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Samples, on a thread of its own, the resident memory of this process and of its children (our
// workers) together, and keeps the most, with what each program held at that moment.
class AllProcessesPeak {
public:
    AllProcessesPeak()
        : m_thread([this] {
            while (!m_done.load()) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        })
    {
    }
    ~AllProcessesPeak() { stop(); }
    void stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double peakMB() const { return m_peak; }
    std::string peakParts() const
    {
        std::string text;
        for (const auto& [name, mb] : m_parts)
            text += name + " " + std::to_string(int(mb)) + " MB; ";
        return text;
    }

private:
    void sample()
    {
        const std::string self = std::to_string(::getpid());
        std::map<std::string, double> parts { { "application", residentOfMB(self) } };
        double total = parts["application"];
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string pid = entry.path().filename().string();
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            QFile stat(QString::fromStdString("/proc/" + pid + "/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            const QList<QByteArray> fields = line.mid(close + 2).split(' ');
            if (close < 0 || fields.size() < 2 || fields[1] != QByteArray::fromStdString(self))
                continue;
            const std::string name = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1)
                                         .toStdString();
            const double mb = residentOfMB(pid);
            parts[name] += mb;
            total += mb;
        }
        if (total > m_peak) {
            m_peak = total;
            m_parts = std::move(parts);
        }
    }

    std::atomic<bool> m_done { false };
    double m_peak = 0;
    std::map<std::string, double> m_parts;
    std::thread m_thread;
};

// A set of heavy sheets (each with a second content stream of 40 MB of white space, stored as is),
// read to the review with its thumbnails asked for, then exported. How long the main thread is
// held by one event during the export (exportTo's own call included), the most all our processes
// held together, and the sheets written.
void BM_ExportHeavySheets(benchmark::State& state)
{
    const int sheets = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::filesystem::path source
        = std::filesystem::path(dir.path().toStdString()) / "Heavy Set.pdf";
    qwtest::writeHeavySheets(source, sheets, std::size_t(40) << 20);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(source.string()));
    double longest = 0;
    double peak = 0;
    int written = 0;
    for (auto _ : state) {
        AppModel model(false);
        model.setUseOCR(false);
        QObject::connect(&model.images(), &PageImages::imagesChanged, [&] {
            for (int page = 0; page < sheets; ++page)
                model.images().image(page, std::nullopt, PageImages::kThumbnailPixels);
        });
        int checks = 0;
        QObject::connect(&model, &AppModel::exactCopyCheckFinished, [&] { ++checks; });
        model.open(url, generated::stripRegion(), true);
        for (int page = 0; page < sheets; ++page)
            model.images().image(page, std::nullopt, PageImages::kThumbnailPixels);
        if (!runUntil([&] { return model.phase() == AppModel::Phase::review; })) {
            state.SkipWithError("the read did not finish");
            return;
        }
        const QString out = dir.filePath(QStringLiteral("out-%1").arg(written));
        QDir().mkpath(out);
        AllProcessesPeak memory;
        timedApp()->longestMs = 0;
        QElapsedTimer call;
        call.start();
        model.exportTo(QUrl::fromLocalFile(out));
        const double callMs = double(call.nsecsElapsed()) / 1e6;
        if (!runUntil([&] { return !model.exporting(); })) {
            state.SkipWithError("the export did not finish");
            return;
        }
        memory.stop();
        longest = std::max({ longest, callMs, timedApp()->longestMs });
        peak = std::max(peak, memory.peakMB());
        // Whole sheet files, in a finished folder or in one left unfinished.
        written = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out.toStdString()))
            written += entry.path().extension() == ".pdf"
                && entry.path().filename() != "Sheet Index.pdf";
        std::fprintf(stderr, "export: %d of %d sheets; %s; peak %.0f MB: %s\n", written, sheets,
            model.errorMessage().value_or(QString()).toUtf8().constData(), memory.peakMB(),
            memory.peakParts().c_str());
    }
    state.counters["longest_event_ms"] = longest;
    state.counters["peak_all_processes_MB"] = peak;
    state.counters["sheets_written"] = written;
}
BENCHMARK(BM_ExportHeavySheets)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return qwbench::runTimedBenchmarks<QGuiApplication>(argc, argv);
}
