/*
 * Feeds the set-wide analysis with made-up title blocks and checks what it concludes from
 * comparing pages: which lines repeat, where the sheet number usually sits, which pages break that
 * habit and which need recognition. One helper builds a page's lines, another calls a builder once
 * per page index, and tests vary single pages through that index. Where pages are judged against a
 * spot, the evidence and parse results are filled in by hand, so neither the evidence builder nor
 * the parser sways the outcome.
 */
#include "core/reading/SheetAnalyzer.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

TextLine line(const QString& text, double x, double y, double w, double h)
{
    // The height doubles as the type size, so a number given size 20 is also 20 points tall.
    return TextLine(text, QRectF(x, y, w, h), h, TextDirection::horizontal, 1.0);
}

// A title block 200 x 400 points: a firm line, the title under its label, the number under its
// label at (10, 350) unless `numberAt` moves it.
RegionText block(int page, const QString& number, QPointF numberAt = { 10, 350 },
    double numberSize = 20, bool labelled = true)
{
    QList<TextLine> lines = { line("ACME ARCHITECTS", 10, 10, 120, 8),
        line("SHEET TITLE", 10, 200, 60, 6), line("FLOOR PLAN", 10, 210, 80, 10) };
    if (labelled)
        lines.append(line("SHEET NUMBER", numberAt.x(), numberAt.y() - 10, 60, 6));
    // The number goes in last when there is one; tests below rely on this when they take or remove
    // the last line as the number.
    if (!number.isEmpty())
        lines.append(line(number, numberAt.x(), numberAt.y(), 60, numberSize));
    return RegionText(page, lines, ReadSource::textLayer, QSizeF(200, 400));
}

SheetAnalyzer::Texts set(int n, const std::function<RegionText(int)>& make)
{
    SheetAnalyzer::Texts texts;
    for (int i = 0; i < n; ++i)
        texts.push_back(make(i));
    return texts;
}

QString num(int i)
{
    return QStringLiteral("A-%1").arg(101 + i);
}

TEST(SetEvidenceBuilder, RepeatedLineThresholds)
{
    // A line on k of n pages; the thresholds are max(minPages, ceil(share * n)).
    struct Row {
        int n, minPages;
        double share;
        int need;
    } rows[] = { { 10, 3, 0.5, 5 }, { 10, 5, 0.95, 10 }, { 40, 3, 0.5, 20 }, { 40, 5, 0.95, 38 },
        { 4, 3, 0.5, 3 } };
    for (const Row& row : rows) {
        // One page short of the threshold and exactly on it: for 10 pages at 0.95, ceil(9.5) is
        // 10, so 9 pages must fail and 10 pass.
        for (int k : { row.need - 1, row.need }) {
            const auto texts = set(row.n, [&](int i) {
                // The doubled space and the no-break space have to fold into single ones, or the
                // lookup of PROJECT NORTH WING below would miss.
                QList<TextLine> lines
                    = { line(i < k ? "PROJECT  NORTH\u00a0WING" : "OTHER", 0, 0, 10, 10) };
                // With k one short of the need, counting this second spelling on page 0 again
                // would reach the threshold and report the line wrongly.
                if (i == 0)
                    lines.append(
                        line("project north wing", 0, 20, 10, 10));  // counts once per page
                return RegionText(i, lines, ReadSource::textLayer, QSizeF(100, 100));
            });
            const bool found = SheetAnalyzer::repeatedLines(texts, row.minPages, row.share)
                                   .contains("PROJECT NORTH WING");
            EXPECT_EQ(found, k >= row.need) << row.n << " pages, " << k << " with the line";
        }
    }
    const auto three = set(3, [](int i) { return block(i, num(i)); });
    EXPECT_TRUE(SheetAnalyzer::repeatedLines(three).isEmpty());
    const auto blanks = set(4, [](int i) {
        return RegionText(i, { line("", 0, 0, 10, 10) }, ReadSource::textLayer, QSizeF(10, 10));
    });
    EXPECT_TRUE(SheetAnalyzer::repeatedLines(blanks).contains(QString()));
}

TEST(SetEvidenceBuilder, EvidenceOfSmallAndLargerSets)
{
    const auto four = set(4, [](int i) { return block(i, num(i)); });
    const SetEvidence e4 = SheetAnalyzer::buildEvidence(four);
    EXPECT_TRUE(e4.boilerplate.contains("SHEET NUMBER"));
    EXPECT_TRUE(e4.everywhere.isEmpty());
    EXPECT_TRUE(e4.repeated.isEmpty());
    EXPECT_TRUE(e4.shapes.isEmpty());
    EXPECT_FALSE(e4.bookmark);

    // Ten pages: the number sits at one place; a value on every page is repeated, not a spot.
    const auto ten = set(10, [](int i) {
        RegionText t = block(i, num(i));
        t.lines.append(line("B-900", 150, 50, 40, 10));
        return t;
    });
    const SetEvidence e10 = SheetAnalyzer::buildEvidence(ten);
    EXPECT_TRUE(e10.everywhere.contains("ACME ARCHITECTS"));
    EXPECT_TRUE(e10.repeated.contains("B-900"));
    ASSERT_EQ(e10.spots.size(), 1);
    const SetEvidence::Spot& spot = e10.spots.first();
    // The spot is the middle of the number's line: 10 + 60 / 2 across and 350 + 20 / 2 down.
    EXPECT_DOUBLE_EQ(spot.x, 40);
    EXPECT_DOUBLE_EQ(spot.y, 360);
    EXPECT_EQ(spot.pages, 10);
    EXPECT_TRUE(spot.letters);
    EXPECT_DOUBLE_EQ(spot.size, 20);
}

TEST(SetEvidenceBuilder, SpotsNeedDistinctValuesAndLettersOrLabels)
{
    const auto same = set(10, [](int i) { return block(i, "A-101"); });
    EXPECT_TRUE(SheetAnalyzer::buildEvidence(same).spots.isEmpty()) << "one value on every page";

    // Digits alone make a spot only under a label: these ten values give none here and one, marked
    // as having no letters, once the label is back.
    const auto digitsUnlabelled = set(10, [](int i) {
        return block(i, QString::number(101 + i), { 10, 350 }, 20, false);
    });
    EXPECT_TRUE(SheetAnalyzer::buildEvidence(digitsUnlabelled).spots.isEmpty());
    const auto digitsLabelled = set(10, [](int i) { return block(i, QString::number(101 + i)); });
    const auto spots = SheetAnalyzer::buildEvidence(digitsLabelled).spots;
    ASSERT_EQ(spots.size(), 1);
    EXPECT_FALSE(spots.first().letters);
}

TEST(SetEvidenceBuilder, OffSpotPages)
{
    // n pages with the number at the usual place, the rest elsewhere or in small type.
    auto run = [](int total, int moved, double movedSize = 20) {
        auto texts = set(total, [&](int i) {
            // The last pages are the moved ones: with 10 and 4, pages 6 to 9, whose number has its
            // middle at (150, 50) and no label.
            const bool away = i >= total - moved;
            return block(i, num(i), away ? QPointF(120, 40) : QPointF(10, 350),
                away ? movedSize : 20, !away);
        });
        SetEvidence evidence;
        SetEvidence::Spot spot;
        spot.x = 40;
        spot.y = 360;
        spot.frame = QSizeF(200, 400);
        spot.letters = true;
        spot.pages = total - moved;
        spot.size = 20;
        evidence.spots = { spot };
        SheetAnalyzer::Results results;
        for (const RegionText& t : texts) {
            TitleBlockParser::Result r;
            r.number = t.lines.last().text;
            r.numberLine = int(t.lines.size()) - 1;
            results.push_back(r);
        }
        return SheetAnalyzer::offSpotPages(texts, results, evidence);
    };
    EXPECT_EQ(run(10, 4), (std::set<int> { 6, 7, 8, 9 })) << "6 of 10 on the spot is enough";
    EXPECT_TRUE(run(9, 4).empty()) << "5 of 9 is not";
    // Three of four is a larger share than the six of ten accepted above, so it is the count of
    // pages that refuses it.
    EXPECT_TRUE(run(4, 1).empty()) << "fewer than 4 on a spot";
}

TEST(SetEvidenceBuilder, SmallTypeAtTheSpotIsOffIt)
{
    // Page 5 keeps the place but not the size: 8 points instead of 20 shifts the line's middle by
    // just 6, from 360 to 354, so the small type is what sets it apart.
    auto texts = set(6, [](int i) {
        return block(i, num(i), { 10, 350 }, i == 5 ? 8 : 20, i != 5);
    });
    SetEvidence evidence;
    SetEvidence::Spot spot;
    spot.x = 40;
    spot.y = 360;
    spot.frame = QSizeF(200, 400);
    spot.size = 20;
    evidence.spots = { spot };
    SheetAnalyzer::Results results;
    for (const RegionText& t : texts) {
        TitleBlockParser::Result r;
        r.numberLine = int(t.lines.size()) - 1;
        results.push_back(r);
    }
    EXPECT_EQ(SheetAnalyzer::offSpotPages(texts, results, evidence), std::set<int> { 5 });
    results[5].numberLabelled = true;  // under a label, small type still counts
    EXPECT_TRUE(SheetAnalyzer::offSpotPages(texts, results, evidence).empty());
}

TEST(SetEvidenceBuilder, PagesForRecognition)
{
    auto unlabelled = [](int n, int qualifying) {
        return set(n, [&](int i) {
            // Pages below `qualifying` have a number and no label; the others have the label, and
            // their number is dropped as the last line.
            RegionText t = block(i, num(i), { 10, 350 }, 20, i >= qualifying);
            if (i >= qualifying)
                t.lines.removeLast();  // no number at all
            return t;
        });
    };
    EXPECT_TRUE(SheetAnalyzer::unlabelledTextLayerPages(unlabelled(10, 4)).empty());
    EXPECT_EQ(SheetAnalyzer::unlabelledTextLayerPages(unlabelled(10, 5)),
        (std::vector<int> { 0, 1, 2, 3, 4 }));
    // One page in four is a smaller share than the four in ten refused above, so a small set isn't
    // held to the same share.
    EXPECT_EQ(SheetAnalyzer::unlabelledTextLayerPages(unlabelled(4, 1)), std::vector<int> { 0 });

    EXPECT_EQ(SheetAnalyzer::groupByValue({ 3, 1, 3, 2, 3 }),
        (std::map<int, std::vector<int>> { { 1, { 1 } }, { 2, { 2 } }, { 3, { 3, 3, 3 } } }));
}

}  // namespace
