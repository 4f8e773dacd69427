// Release notes come from the network and reach the screen in the updater's dialog, on the main
// thread: any notes up to the feed's limit must be shown well under 100 ms, however they are
// shaped. Reports the time to build and show the found-update dialog for hostile notes of about
// the feed's notes limit, and characters per second.
#include "BenchMain.h"

#include "platform/updater/StandardUpdateDriver.h"
#include "platform/updater/UpdateFeed.h"

#include <QApplication>
#include <QMessageBox>

#include <benchmark/benchmark.h>

using namespace qw;

namespace {

// Fills the limit with one piece repeated, after a head and before a tail.
QString atLimit(const QString& piece, const QString& head = {}, const QString& tail = {})
{
    const qsizetype room = UpdateFeed::kMaxNotesLength - head.size() - tail.size();
    return head + piece.repeated(room / piece.size()) + tail;
}

struct Shape {
    const char* name;
    QString notes;
};

const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> all = {
        {"nested_div", atLimit(QStringLiteral("<div>"), {}, QStringLiteral("deep"))},
        {"nested_div_closed", QStringLiteral("<div>").repeated(26000) + QStringLiteral("deep")
                                  + QStringLiteral("</div>").repeated(26000)},
        {"unclosed_script", atLimit(QStringLiteral("<script>a<style>b"))},
        {"openers_without_end", atLimit(QStringLiteral("<li"))},
        {"lone_angles", atLimit(QStringLiteral("<"))},
        {"numeric_entities", atLimit(QStringLiteral("&#x1F600;&#66;"))},
        {"paragraphs", atLimit(QStringLiteral("<p>Faster reading &amp; fewer <b>misreads</b>.</p>"))},
        {"css_imports", atLimit(QStringLiteral("<style>@import url(/dev/zero);</style>"))},
    };
    return all;
}

void BM_FoundUpdateDialog(benchmark::State& state)
{
    const Shape& shape = shapes()[static_cast<size_t>(state.range(0))];
    state.SetLabel(shape.name);
    UpdateItem item;
    item.version = item.displayVersion = QStringLiteral("2.0");
    item.notes = shape.notes;
    item.downloadURL = QUrl(QStringLiteral("https://maker.example/get"));
    StandardUpdateDriver driver;
    for (auto _ : state) {
        driver.showUpdateFound(item, {}, [](UpdateChoice) {});
        QApplication::processEvents();
        benchmark::DoNotOptimize(qobject_cast<QMessageBox*>(driver.window())->detailedText().size());
        state.PauseTiming();
        driver.dismissUpdateInstallation();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * shape.notes.size());
}

}  // namespace

BENCHMARK(BM_FoundUpdateDialog)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return qwbench::runBenchmarks<QApplication>(argc, argv);
}
