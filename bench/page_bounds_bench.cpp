// How soon the bounds on a hostile page end the work: Stop (a read stopped while on a page that
// never finishes: from the stop until the read has returned and its workers are gone), quit (the
// model destroyed while its box search, preview and picture work on such a page: until it is
// gone with no worker left), and a page's budget (how far past it a call on such a page ends).
//
// Goals, on a quiet machine: Stop and quit within a second. A call ends within half a second of
// its budget: the worker gives up by itself at the budget, or is ended a grace of 250 ms later.
// The tests of these bounds check only what ended the work; the times are measured here.
#include "BenchMain.h"

#include "app/model/AppModel.h"
#include "core/reading/SetReader.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qw::AppModel;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the event loop until `done` holds; false after `bound`.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 60s)
{
    const auto until = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Waits until no page worker is left; false when one still is after `bound`.
bool workersGone(std::chrono::milliseconds bound = 30s)
{
    const auto until = Clock::now() + bound;
    while (!qwtest::childProcesses().empty()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A page of endless tiny paths: its layout and drawing take far longer than any budget here.
struct EndlessPage {
    qwtest::TempDir dir;
    QString path;
    EndlessPage()
    {
        qwtest::writeFile(dir / "paths.pdf", qwtest::hostile::pathBombPdf(100));
        path = QString::fromStdString((dir / "paths.pdf").string());
    }
};

const qw::TitleBlockRegion kWholePage { qw::NormRect(0, 0, 1, 1), 200, 200 };

// Stop pressed half a second into a read (with recognition on) whose page has no budget.
void BM_StopARead(benchmark::State& state)
{
    const EndlessPage file;
    qw::SetReader::Options options(true, qw::OCRMode::raw);
    options.pageTimeLimit = 0ms;  // only Stop ends the page
    double returned = 0;
    for (auto _ : state) {
        std::atomic<bool> stop = false;
        std::thread read([&] {
            try {
                qw::SetReader::readSet(
                    file.path, kWholePage, options, {}, [&] { return stop.load(); });
            } catch (...) {
            }
        });
        while (qwtest::childProcesses().empty())
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(500ms);
        const auto pressed = Clock::now();
        stop = true;
        read.join();
        returned += secondsSince(pressed);
        if (!workersGone())
            state.SkipWithError("a worker outlived the read");
        state.SetIterationTime(secondsSince(pressed));
    }
    state.counters["returned_ms"] = benchmark::Counter(
        returned * 1000 / double(state.iterations()), benchmark::Counter::kDefaults);
}
BENCHMARK(BM_StopARead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The model destroyed while a box search (range 0) or a preview and a picture (range 1) work on
// the endless page with the full page time.
void BM_Quit(benchmark::State& state)
{
    const EndlessPage file;
    const QUrl url = QUrl::fromLocalFile(file.path);
    const bool withBox = state.range(0) == 1;
    for (auto _ : state) {
        auto model = std::make_unique<AppModel>(false);
        if (withBox) {
            model->open(url, kWholePage);
            if (!pumpUntil([&] { return model->phase() == AppModel::Phase::region; })) {
                state.SkipWithError("the box step never came");
                break;
            }
            model->images().image(0, std::nullopt, qw::PageImages::kEditorPixels);
        } else {
            model->open(url);
        }
        const std::size_t workers = withBox ? 2 : 1;
        if (!pumpUntil([&] { return qwtest::childProcesses().size() >= workers; })) {
            state.SkipWithError("no work started on the page");
            break;
        }
        pumpUntil([] { return false; }, 500ms);  // well into the page
        const auto quit = Clock::now();
        model.reset();
        if (!workersGone())
            state.SkipWithError("a worker outlived the model");
        state.SetIterationTime(secondsSince(quit));
    }
}
BENCHMARK(BM_Quit)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("preview_and_picture")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One call on a hostile page with a 1 s budget; the time is how far past the budget it ended.
// Range 0: the endless page's layout (the worker gives up by itself); 1: a tiling fill that never
// returns (the worker is ended).
void BM_BudgetOverrun(benchmark::State& state)
{
    constexpr auto budget = 1000ms;
    qwtest::TempDir dir;
    const bool tiling = state.range(0) == 1;
    qwtest::writeFile(dir / "h.pdf",
        tiling ? qwtest::hostile::tilingBombPdf() : qwtest::hostile::pathBombPdf(100));
    const auto document
        = qw::poppler::Document::open(QString::fromStdString((dir / "h.pdf").string()));
    for (auto _ : state) {
        // Fresh budgets each time: a marked page would not be asked at all.
        document->setLimits({ {}, budget, std::make_shared<qw::poppler::PageBudgets>() });
        const auto page = document->page(0);
        const auto start = Clock::now();
        if (tiling)
            page->render({}, 2, false);
        else
            page->lines({ 0, 0, 200, 200 });
        const double over = secondsSince(start) - std::chrono::duration<double>(budget).count();
        if (page->unread() != qw::poppler::Unread::outOfTime)
            state.SkipWithError("the call did not run out of its budget");
        state.SetIterationTime(std::max(0.0, over));
    }
}
BENCHMARK(BM_BudgetOverrun)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("never_returns")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return qw::qwbench::runBenchmarks<QGuiApplication>(argc, argv);
}
