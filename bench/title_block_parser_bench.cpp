// Title-block parses per second: a dense drawn strip (firm, consultants, project fields, a full
// revision table, decoy references, labelled title and number) with empty and with set-like
// evidence, and the text-layer title blocks of the real plan sets (read once, parsed per
// iteration).
#include "core/reading/ReadingFrame.h"
#include "core/reading/TitleBlockParser.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <string>

using namespace qw;

namespace {

// Measures parsing alone: all text is prepared before the timed loops start. The synthetic case
// lays out a 180 x 600 strip by hand through this helper, which gives each horizontal line its box
// and passes the box height a second time as a separate argument. That strip is parsed with or
// without evidence, chosen by the benchmark argument. The real case reads every title block listed
// in a set's truth file into memory, then parses them all in each iteration with empty evidence.
TextLine line(const QString& text, double x, double y, double w, double h)
{
    return TextLine(text, QRectF(x, y, w, h), h, TextDirection::horizontal, 1.0);
}

// Builds 52 lines from top to bottom. The upper part is placed by a running y, while the title and
// number sit at fixed heights from 400 down, so lines added above must keep the running y clear of
// 400. As written, its last line, KEY PLAN, lands at 280.
RegionText denseStrip()
{
    QList<TextLine> lines = {
        line(QStringLiteral("SMITH + JONES ARCHITECTS"), 10, 10, 160, 10),
        line(QStringLiteral("123 MAIN STREET, SUITE 400"), 10, 24, 150, 7),
        line(QStringLiteral("SPRINGFIELD, IL 62701"), 10, 33, 120, 7),
        line(QStringLiteral("(217) 555-0142 WWW.SJARCH.EXAMPLE"), 10, 42, 150, 7),
    };
    double y = 56;
    for (const char* consultant : { "STRUCTURAL: ACME ENGINEERS", "MEP: BRIGHT SYSTEMS INC",
             "CIVIL: GROUNDWORK LLC", "LANDSCAPE: GREEN ROOM STUDIO" }) {
        lines.append(line(QString::fromUtf8(consultant), 10, y, 150, 6));
        y += 9;
    }
    for (const char* field : { "CITY LIBRARY RENOVATION", "PROJECT NO: 2417", "DATE: 01/15/2024",
             "SCALE: 1/4\" = 1'-0\"", "DRAWN BY: JD", "CHECKED BY: MK", "APPROVED BY: RS",
             "CAD FILE: A-101.DWG" }) {
        lines.append(line(QString::fromUtf8(field), 10, y + 6, 120, 7));
        y += 10;
    }
    // The fields leave y at 56 + 4 * 9 + 8 * 10 = 172, so the revision header goes at 184 and its
    // eight rows at 193 to 256.
    y += 12;
    lines.append(line(QStringLiteral("REV"), 10, y, 20, 6));
    lines.append(line(QStringLiteral("DATE"), 35, y, 30, 6));
    lines.append(line(QStringLiteral("DESCRIPTION"), 70, y, 60, 6));
    // Each row is three separate lines sharing one y, at the x of the header cells. The pattern
    // "0%1" gives a two-digit month only up to rev 9.
    for (int rev = 1; rev <= 8; ++rev) {
        y += 9;
        lines.append(line(QString::number(rev), 10, y, 5, 6));
        lines.append(line(QStringLiteral("0%1/12/24").arg(rev), 35, y, 30, 6));
        // Both %1 marks take the same value: rev 3 gives "ADDENDUM 3 SEE 5/A503", a reference that
        // looks like a sheet number.
        lines.append(line(QStringLiteral("ADDENDUM %1 SEE 5/A50%1").arg(rev), 70, y, 100, 6));
    }
    lines.append(line(QStringLiteral("SUPERSEDES A-100"), 10, y + 14, 90, 7));
    lines.append(line(QStringLiteral("KEY PLAN"), 10, y + 24, 50, 7));
    lines.append(line(QStringLiteral("SHEET TITLE"), 10, 400, 60, 7));
    // The title is split over two lines, while the bookmark in the evidence holds it as one
    // phrase.
    lines.append(line(QStringLiteral("FIRST FLOOR"), 10, 412, 120, 14));
    lines.append(line(QStringLiteral("PLAN"), 10, 429, 40, 14));
    lines.append(line(QStringLiteral("SHEET NO."), 10, 480, 50, 7));
    lines.append(line(QStringLiteral("A-101"), 10, 492, 100, 28));
    lines.append(line(QStringLiteral("SHEET 3 OF 30"), 10, 530, 70, 7));
    lines.append(line(QStringLiteral("\u00a9 2024 SMITH + JONES ARCHITECTS"), 10, 560, 150, 5));
    return RegionText(0, lines, ReadSource::textLayer, QSizeF(180, 600));
}

void BM_ParseDenseTitleBlock(benchmark::State& state)
{
    const RegionText text = denseStrip();
    SetEvidence evidence;
    if (state.range(0) == 1) {
        // The first 12 lines are the firm's four, the four consultants and the first four project
        // fields, down to SCALE. Changing the order or number of lines in denseStrip changes what
        // counts as boilerplate here.
        for (const TextLine& l : text.lines.mid(0, 12))
            evidence.boilerplate.insert(TitleBlockParser::collapsedUpper(l.text));
        // This is the number in the strip's "SUPERSEDES A-100" line, not the sheet's own.
        evidence.repeated = { QStringLiteral("A-100") };
        // The spot is the centre of the A-101 box: 10 + 100 / 2 = 60 and 492 + 28 / 2 = 506, with
        // its height of 28 last. Moving that line in denseStrip means changing these numbers too.
        evidence.spots = { SetEvidence::Spot { 60, 506, QSizeF(180, 600), true, 20, 28 } };
        evidence.bookmark = SheetBookmark::parse(QStringLiteral("A-101 - First Floor Plan"));
    }
    for (auto _ : state) {
        const TitleBlockParser::Result r = TitleBlockParser::parse(text, evidence);
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(state.range(0) == 1 ? "set evidence" : "empty evidence");
    state.counters["lines"] = static_cast<double>(text.lines.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseDenseTitleBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ParseRealTitleBlocks(benchmark::State& state)
{
    const std::string name = state.range(0) == 0 ? "qed-6" : "kegonsa-15-rot";
    QFile truthFile(QString::fromStdString(qwtest::planset(name + ".truth.json").string()));
    if (!truthFile.open(QIODevice::ReadOnly)) {
        state.SkipWithError("plan set truth file missing");
        return;
    }
    const QJsonArray pages = QJsonDocument::fromJson(truthFile.readAll())["pages"].toArray();
    const auto document = qw::poppler::Document::open(
        QString::fromStdString(qwtest::planset(name + ".pdf").string()));
    QList<RegionText> texts;
    for (const QJsonValue& value : pages) {
        const QJsonObject truth = value.toObject();
        const QJsonArray b = truth["box"].toArray();
        // The widened box is used both for picking the lines and for the frame's region below, so
        // the two must stay the same.
        const NormRect box
            = NormRect(b[0].toDouble(), b[1].toDouble(), b[2].toDouble(), b[3].toDouble())
                  .expanded(0.01);
        // The page comes from the entry's own index, so entries need not be in page order.
        const auto page = document->page(truth["page"].toInt());
        const PageReader::RegionLines read = PageReader::regionLines(*page, box);
        texts.append(ReadingFrame::make(truth["page"].toInt(), read.inside, ReadSource::textLayer,
            read.near, box.scaled(page->displaySize())));
    }
    for (auto _ : state)
        for (const RegionText& text : texts)
            benchmark::DoNotOptimize(TitleBlockParser::parse(text, SetEvidence()));
    state.SetLabel(name);
    // One item is one title block, so a set with 6 entries run for 100 iterations counts as 600
    // parses.
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_ParseRealTitleBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
