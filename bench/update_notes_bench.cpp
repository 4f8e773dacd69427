// Release notes come from the network and reach the screen in the updater's dialog, on the main
// thread: any notes up to the feed's limit must be shown well under 100 ms, however they are
// shaped. Reports, for hostile notes of about the feed's notes limit (HTML or plain text), the
// time to build and show the found-update dialog, and the time of the click on its
// "Show Details…" button until the details are laid out.
#include "BenchMain.h"

#include "platform/updater/StandardUpdateDriver.h"
#include "platform/updater/UpdateFeed.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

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
    std::optional<QString> format;  // none: HTML
};

const std::optional<QString> kHtml;
const std::optional<QString> kPlain = QStringLiteral("plain-text");

const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> all = {
        {"nested_div", atLimit(QStringLiteral("<div>"), {}, QStringLiteral("deep")), kHtml},
        {"nested_div_closed", QStringLiteral("<div>").repeated(26000) + QStringLiteral("deep")
                                  + QStringLiteral("</div>").repeated(26000), kHtml},
        {"unclosed_script", atLimit(QStringLiteral("<script>a<style>b")), kHtml},
        {"openers_without_end", atLimit(QStringLiteral("<li")), kHtml},
        {"lone_angles", atLimit(QStringLiteral("<")), kHtml},
        {"numeric_entities", atLimit(QStringLiteral("&#x1F600;&#66;")), kHtml},
        {"paragraphs", atLimit(QStringLiteral("<p>Faster reading &amp; fewer <b>misreads</b>.</p>")), kHtml},
        {"css_imports", atLimit(QStringLiteral("<style>@import url(/dev/zero);</style>")), kHtml},
        {"plain_one_paragraph", atLimit(QStringLiteral("Faster reading and fewer misreads. ")), kPlain},
        {"plain_one_word", atLimit(QStringLiteral("a")), kPlain},
        {"plain_short_lines", atLimit(QStringLiteral("a\n")), kPlain},
        {"plain_mixed_scripts", atLimit(QStringLiteral("Lectura \u05DE\u05D4\u05D9\u05E8\u05D4 "
                                                       "\u0623\u0633\u0631\u0639 \U0001F600 ")),
         kPlain},
        {"plain_combining_marks", atLimit(QStringLiteral("\u0301"), QStringLiteral("a")), kPlain},
        {"plain_joined_emoji", atLimit(QStringLiteral("\U0001F468\u200D")), kPlain},
        {"html_one_word", atLimit(QStringLiteral("a"), QStringLiteral("<p>")), kHtml},
    };
    return all;
}

UpdateItem itemOf(const Shape& shape)
{
    UpdateItem item;
    item.version = item.displayVersion = QStringLiteral("2.0");
    item.notes = shape.notes;
    item.notesFormat = shape.format;
    item.downloadURL = QUrl(QStringLiteral("https://maker.example/get"));
    return item;
}

QAbstractButton* showDetailsButton(QMessageBox* box)
{
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::ActionRole)
            return button;
    }
    return nullptr;
}

// Second argument 0: building and showing the dialog. 1: the click on "Show Details…" of the
// dialog showing, until the details are laid out and drawn.
void BM_FoundUpdateDialog(benchmark::State& state)
{
    const Shape& shape = shapes()[static_cast<size_t>(state.range(0))];
    const bool details = state.range(1) == 1;
    state.SetLabel(std::string(shape.name) + (details ? " show_details" : " dialog"));
    const UpdateItem item = itemOf(shape);
    StandardUpdateDriver driver;
    for (auto _ : state) {
        if (details)
            state.PauseTiming();
        driver.showUpdateFound(item, {}, [](UpdateChoice) {});
        QApplication::processEvents();
        auto* box = qobject_cast<QMessageBox*>(driver.window());
        if (details) {
            QAbstractButton* button = showDetailsButton(box);
            if (!button) {
                state.SkipWithError("no details to show");
                break;
            }
            state.ResumeTiming();
            button->click();
            QApplication::processEvents();
            benchmark::DoNotOptimize(box->grab().size());
        } else {
            benchmark::DoNotOptimize(box->detailedText().size());
        }
        state.PauseTiming();
        driver.dismissUpdateInstallation();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * shape.notes.size());
}

}  // namespace

BENCHMARK(BM_FoundUpdateDialog)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(shapes().size()) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return qwbench::runBenchmarks<QApplication>(argc, argv);
}
