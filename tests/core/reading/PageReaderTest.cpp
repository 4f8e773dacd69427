/*
 * Draws PDFs with text at known places, opens them through Poppler and checks the lines read back:
 * their text, boxes, size, direction and order. Lines come either from the whole page, as
 * fractions of the displayed page, or from a box on it, in points split into those inside and
 * those near; the latter are then handed to ReadingFrame to be put in reading order. The fixtures
 * place text by its baseline, counted up from the page's bottom, while results count down from the
 * top, so expected values subtract y from the page height. The last suite does the same on whole
 * plan sets, against the answers stored beside them.
 */
#include "core/reading/PageReader.h"

#include "core/reading/ReadingFrame.h"
#include "core/reading/SetReader.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/TestSupport.h"

#include "PageFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <map>

using namespace qw;

using fixtures::Run;

namespace {

std::unique_ptr<qw::poppler::Document> open(const QString& path)
{
    return qw::poppler::Document::open(path);
}

std::vector<std::string> texts(const std::vector<PageReader::LayerLine>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(l.text.toStdString());
    return out;
}

// The printed lines every geometry row draws, in display space.
std::vector<fixtures::Text> printedLines()
{
    // Two horizontal lines and one in each vertical direction, so that a rotation handled wrongly
    // for one direction can't pass unnoticed.
    return { { "SHEET TITLE", 600, 80, 10 }, { "A-101", 700, 40, 18 },
        { "PROJECT NAME", 770, 200, 9, Run::up }, { "DRAWN BY", 20, 580, 8, Run::down } };
}

struct GeometryRow {
    const char* name;
    int rotation;
    double cropX, cropY, mediaExtra;
};

TEST(PageReader, SameLinesAtEveryRotationAndCrop)
{
    qwtest::TempDir dir;
    const GeometryRow rows[] = {
        { "upright", 0, 0, 0, 0 },
        { "turned 90", 90, 0, 0, 0 },
        { "turned 180", 180, 0, 0, 0 },
        { "turned 270", 270, 0, 0, 0 },
        { "crop offset", 0, 100, 50, 300 },
        { "turned 90 with crop offset", 90, 40, 70, 100 },
    };
    // Holds the lines of the first row, the upright page without a crop offset; the later rows are
    // compared with it, so that row must stay first.
    std::vector<PageLine> reference;
    for (const GeometryRow& row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::Page page;
        page.rotation = row.rotation;
        page.cropX = row.cropX;
        page.cropY = row.cropY;
        page.mediaExtra = row.mediaExtra;
        page.texts = printedLines();
        auto doc = open(
            fixtures::writePdf(dir.path().string(), std::string(row.name) + ".pdf", { page }));
        auto p = doc->page(0);
        // The fixture lays out its text for the page as shown, so even the rows turned by 90 or
        // 270 display as 792 x 612 and can share one reference.
        EXPECT_EQ(p->displaySize(), QSizeF(792, 612));
        const std::vector<PageLine> lines = PageReader::pageLines(*p);
        ASSERT_EQ(lines.size(), 4u);
        if (reference.empty()) {
            reference = lines;
            continue;
        }
        // Lines are compared by index, so their order has to survive rotation and cropping as well
        // as their text and place.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, reference[i].text);
            EXPECT_NEAR(lines[i].rect.x, reference[i].rect.x, 1e-6) << i;
            EXPECT_NEAR(lines[i].rect.y, reference[i].rect.y, 1e-6) << i;
            EXPECT_NEAR(lines[i].rect.width, reference[i].rect.width, 1e-6) << i;
            EXPECT_NEAR(lines[i].rect.height, reference[i].rect.height, 1e-6) << i;
            EXPECT_NEAR(lines[i].size, reference[i].size, 1e-6) << i;
        }
    }
}

// A landscape sheet drawn on a portrait page (text turned) and shown with /Rotate 90 reads like
// the same sheet drawn upright.
TEST(PageReader, PortraitDrawingTurnedReadsLikeUpright)
{
    qwtest::TempDir dir;
    auto draw = [&](const std::string& name, bool portrait) {
        const QString path = QString::fromStdString((dir / name).string());
        QPdfWriter writer(path);
        // 7200 dots per inch is 100 device units to a point, so the scale of 100 below lets the
        // drawing code work in points.
        writer.setResolution(7200);
        const QSizeF size = portrait ? QSizeF(612, 792) : QSizeF(792, 612);
        writer.setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.scale(100, 100);
        if (portrait) {  // shown turned clockwise, display (x, y) sits at page (y, 792 - x)
            // The painter applies the rotation to a point first and the shift second: A-101 at
            // (680, 580) turns to (580, -680) and then moves to (580, 112). With the two calls
            // swapped, the text would land off the page.
            painter.translate(0, 792);
            painter.rotate(-90);
        }
        QFont font(QStringLiteral("Nimbus Sans"));
        // 0.12 points at 7200 dots per inch is 12 units, which the scale of 100 makes 1200 units,
        // or 12 points on the page.
        font.setPointSizeF(12.0 * 72 / 7200);  // 12 points once the painter's scale applies
        painter.setFont(font);
        painter.drawText(QPointF(560, 540), QStringLiteral("SHEET TITLE"));
        painter.drawText(QPointF(680, 580), QStringLiteral("A-101"));
        painter.end();
        return path;
    };
    const QString upright = draw("upright.pdf", false);
    const QString portrait = draw("portrait.pdf", true);
    const std::string turned = (dir / "turned.pdf").string();
    // This changes the page's /Rotate entry and leaves the drawn text as it is, so the reader
    // itself has to undo the turn. The test needs the qpdf program to be installed.
    const auto r = qwtest::run("qpdf", { "--rotate=+90", portrait.toStdString(), turned });
    ASSERT_EQ(r.exitCode, 0) << r.err;

    auto a = open(upright);
    auto b = open(QString::fromStdString(turned));
    const auto la = PageReader::pageLines(*a->page(0));
    const auto lb = PageReader::pageLines(*b->page(0));
    ASSERT_EQ(la.size(), 2u);
    ASSERT_EQ(lb.size(), la.size());
    for (std::size_t i = 0; i < la.size(); ++i) {
        EXPECT_EQ(lb[i].text, la[i].text);
        EXPECT_NEAR(lb[i].rect.x, la[i].rect.x, 1e-6);
        EXPECT_NEAR(lb[i].rect.y, la[i].rect.y, 1e-6);
        EXPECT_NEAR(lb[i].rect.width, la[i].rect.width, 1e-6);
        EXPECT_NEAR(lb[i].rect.height, la[i].rect.height, 1e-6);
    }
}

TEST(PageReader, UpwardTitleBlockAlongTheRightEdge)
{
    qwtest::TempDir dir;
    fixtures::Page page;
    // For text running up, x is the baseline and y the place where the line starts. The two lines
    // at x 768 share a baseline and so form one row, the one starting at y 100 coming first.
    page.texts = { { "A-101", 785, 40, 14, Run::up }, { "PROJECT HOUSE", 750, 300, 10, Run::up },
        { "FIRST FLOOR PLAN", 768, 300, 10, Run::up }, { "DATE 2024", 768, 100, 10, Run::up } };
    auto doc = open(fixtures::writePdf(dir.path().string(), "up.pdf", { page }));
    auto p = doc->page(0);
    // The strip covers the right 62 points of the page over its full height, from x 730 to 792.
    const NormRect box(730.0 / 792, 0, 62.0 / 792, 1);
    const auto read = PageReader::regionLines(*p, box);
    ASSERT_EQ(read.inside.size(), 4u);
    for (const auto& line : read.inside)
        EXPECT_EQ(line.direction, TextDirection::up) << line.text.toStdString();

    const QRectF boxPoints = box.scaled(p->displaySize());
    // The frame is built from the box in points, not fractions, since its size is checked in
    // points below. The 3 is just a page index to be carried into the result; the document itself
    // has one page.
    const RegionText text
        = ReadingFrame::make(3, read.inside, ReadSource::textLayer, read.near, boxPoints);
    EXPECT_EQ(text.page, 3);
    // As the lines run up the page, the frame is the box turned on its side: the strip's height of
    // 612 becomes the width and its width of 62 the height.
    EXPECT_NEAR(text.frame.width(), 612, 1e-9);
    EXPECT_NEAR(text.frame.height(), 62, 1e-9);
    std::vector<std::string> order;
    for (const auto& l : text.lines)
        order.push_back(l.text.toStdString());
    // Left to right on the page is top to bottom in the frame; bottom to top is left to right.
    // Rows: PROJECT HOUSE alone, then DATE 2024 and FIRST FLOOR PLAN, then A-101.
    EXPECT_EQ(order,
        (std::vector<std::string> { "PROJECT HOUSE", "DATE 2024", "FIRST FLOOR PLAN", "A-101" }));
}

TEST(PageReader, DirectionOfTallLines)
{
    qwtest::TempDir dir;
    fixtures::Page page;
    // The lone A is drawn upward at a large size but is still expected to count as horizontal,
    // because a direction is given only to lines of several characters here.
    page.texts = { { "A-101", 100, 100, 12, Run::up }, { "A-101", 300, 400, 12, Run::down },
        { "A", 500, 100, 40, Run::up }, { "A-101", 100, 500, 12, Run::horizontal } };
    auto doc = open(fixtures::writePdf(dir.path().string(), "dir.pdf", { page }));
    const auto lines = PageReader::regionLinesInside(*doc->page(0), NormRect::full());
    ASSERT_EQ(lines.size(), 4u);
    std::map<std::pair<int, int>, TextDirection> byPlace;
    for (const auto& l : lines)
        byPlace[{ int(l.box.x()) / 100, int(l.box.y()) / 100 }] = l.direction;
    std::vector<TextDirection> got;
    for (const auto& l : lines)
        got.push_back(l.direction);
    // Sorting makes the check independent of the order in which lines are read. It sorts by enum
    // value, so the expected list has to follow the order horizontal, up, down.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got,
        (std::vector<TextDirection> { TextDirection::horizontal, TextDirection::horizontal,
            TextDirection::up, TextDirection::down }));
    // The sorted list shows that the directions are right in number; this loop ties each to its
    // line. The upward line sits near x 100 and the downward one near x 300, so 200 tells them
    // apart.
    for (const auto& l : lines) {
        if (l.text == "A")
            EXPECT_EQ(l.direction, TextDirection::horizontal) << "a single character";
        else if (l.box.height() < l.box.width())
            EXPECT_EQ(l.direction, TextDirection::horizontal);
        else
            EXPECT_EQ(l.direction, l.box.x() < 200 ? TextDirection::up : TextDirection::down);
    }
}

TEST(PageReader, InsideNearAndCutLines)
{
    qwtest::TempDir dir;
    fixtures::Page page;
    // Box in display points, top-left: (613, 400) to (763, 500); grown left edge at 469.
    // "AAAAAAAAAA " ends just before 469.5 where the Bs start (Helvetica: A 6.67, space 2.78).
    page.texts = { { "AAAAAAAAAA BBBBBBBBBB", 400, 150, 10 }, { "INSIDE", 650, 150, 10 },
        { "FAR AWAY", 20, 150, 10 }, { "ABOVE", 650, 300, 10 } };
    auto doc = open(fixtures::writePdf(dir.path().string(), "near.pdf", { page }));
    const NormRect box(613.0 / 792, 400.0 / 612, 150.0 / 792, 100.0 / 612);
    const auto read = PageReader::regionLines(*doc->page(0), box);
    EXPECT_EQ(texts(read.inside), std::vector<std::string> { "INSIDE" });
    auto near = texts(read.near);
    // The order of the near lines is not part of what is checked, so they are sorted before the
    // comparison.
    std::sort(near.begin(), near.end());
    EXPECT_EQ(near, (std::vector<std::string> { "ABOVE", "BBBBBBBBBB" }));
}

TEST(PageReader, NoTextLayerGivesNoLines)
{
    qwtest::TempDir dir;
    fixtures::Page page;
    auto doc = open(fixtures::writePdf(dir.path().string(), "blank.pdf", { page }));
    auto p = doc->page(0);
    const auto read = PageReader::regionLines(*p, NormRect(0.5, 0.5, 0.4, 0.4));
    EXPECT_TRUE(read.inside.empty());
    EXPECT_TRUE(read.near.empty());
    EXPECT_TRUE(PageReader::pageLines(*p).empty());
    // A frame made from no lines must still be usable: it stays empty and keeps the box's own
    // size, 316.8 x 244.8 points, since there is no text to turn it by.
    const QRectF boxPoints = NormRect(0.5, 0.5, 0.4, 0.4).scaled(p->displaySize());
    const RegionText text
        = ReadingFrame::make(0, read.inside, ReadSource::none, read.near, boxPoints);
    EXPECT_TRUE(text.lines.isEmpty());
    EXPECT_EQ(text.frame, boxPoints.size());
}

TEST(PageReader, BoxPartlyOffThePageReadsWhatIsOnIt)
{
    qwtest::TempDir dir;
    fixtures::Page page;
    page.texts = { { "EDGE", 740, 20, 10 } };
    auto doc = open(fixtures::writePdf(dir.path().string(), "edge.pdf", { page }));
    // The box runs from 0.9 to 1.4 of the page both ways. EDGE starts at 740 / 792 = 0.93 across
    // and has its baseline at 592 / 612 = 0.97 down, so it lies in the part that is on the page.
    // The second box starts at 1.5, wholly outside, and must give nothing rather than fail.
    const auto read = PageReader::regionLines(*doc->page(0), NormRect(0.9, 0.9, 0.5, 0.5));
    EXPECT_EQ(texts(read.inside), std::vector<std::string> { "EDGE" });
    EXPECT_TRUE(
        PageReader::regionLines(*doc->page(0), NormRect(1.5, 1.5, 0.2, 0.2)).inside.empty());
}

// A bottom strip whose sheet-title cell holds a title line over a number line, in a font whose
// text boxes are sized unlike its glyphs; other text shares both baselines further left. A box
// drawn within 2 points of the cell's visible text reads the number and title from the text layer.
TEST(PageReader, StripTitleInFontSizedUnlikeItsGlyphsReadsFromATightBox)
{
    const struct Row {
        const char* name;
        fixtures::BoxGlyphFont font;
        double wordGap;  // between the title's words; 0: single spaces
    } rows[] = {
        // 'm' advancing 2 em makes the layout guess a font 3.3 times too large.
        { "size guessed from a wide m", { 2.0, 0, 0 }, 0 },
        { "declared box far taller than the glyphs", { 0.6, 2900, -100 }, 0 },
        { "title words far apart", { 2.0, 0, 0 }, 14 },
    };
    // Capitals and digits are taken to be 0.7 of the font size tall, so the visible ink is 8.4
    // points high, whatever height the font claims for itself.
    constexpr double kSize = 12, kInk = 0.7 * kSize;
    constexpr double kLeft = 2100, kTitleBase = 40, kNumberBase = 10;
    // Gives a text's width from the widths used in the fixture's font, 0.6 of the size for a glyph
    // and 0.25 for a space. The expected boxes rest on it, so it has to change along with that
    // font: A300 is 4 * 7.2 = 28.8 points wide.
    const auto advance = [](const std::string& text) {  // no 'm' is drawn
        double w = 0;
        for (char c : text)
            w += (c == ' ' ? 0.25 : 0.6) * kSize;
        return w;
    };
    const std::vector<std::string> words
        = { "Section", "-", "North/South", "-", "Looking", "East" };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::Page page;
        page.width = 2592;
        page.height = 1728;
        page.boxFont = row.font;
        const auto text = [&](const std::string& t, double x, double base) {
            page.texts.push_back({ t, x, base, kSize, Run::horizontal, true });
        };
        double x = kLeft;
        if (row.wordGap > 0) {
            // Each word is drawn on its own, 14 points after the last. They must still join into
            // one line with single spaces, while the text 20 points to the left stays a separate
            // line; the reader's limit has to fall between the two.
            for (const std::string& w : words) {
                text(w, x, kTitleBase);
                x += advance(w) + row.wordGap;
            }
            // Takes off the gap added after the last word, so that x is the end of the title's
            // advance in both branches.
            x -= row.wordGap;
        } else {
            text("Section - North/South - Looking East", x, kTitleBase);
            x += advance("Section - North/South - Looking East");
        }
        const double titleRight = x - 0.1 * kSize;  // the last glyph's ink ends before its advance
        text("A300", kLeft, kNumberBase);
        // Text further left on both baselines, 20 points (under two glyph heights) away.
        const std::string project = "OPENING PROJECT 123 MAIN STREET";
        const std::string revision = "1 2026-01-05 PERMIT SET";
        text(project, kLeft - 20 - advance(project), kTitleBase);
        text(revision, kLeft - 20 - advance(revision), kNumberBase);
        // Each line a reader sees and its ink, display points top-left.
        const auto ink = [&](double left, double right, double base) {
            // Turns a baseline counted from the bottom into a box counted from the top. For A300,
            // on baseline 10 of a page 1728 high, that is 1709.6 to 1718.
            return QRectF(
                QPointF(left, page.height - base - kInk), QPointF(right, page.height - base));
        };
        const std::map<std::string, QRectF> seen = {
            { "Section - North/South - Looking East", ink(kLeft, titleRight, kTitleBase) },
            { "A300", ink(kLeft, kLeft + advance("A300") - 0.1 * kSize, kNumberBase) },
            { project, ink(kLeft - 20 - advance(project), kLeft - 20 - 0.1 * kSize, kTitleBase) },
            { revision,
                ink(kLeft - 20 - advance(revision), kLeft - 20 - 0.1 * kSize, kNumberBase) },
        };

        qwtest::TempDir dir;
        const QString path = fixtures::writePdf(dir.path().string(), "strip.pdf", { page });
        // The visible text, display points top-left, grown by 2 points.
        const QRectF visible = QRectF(QPointF(kLeft, page.height - kTitleBase - kInk),
            QPointF(titleRight, page.height - kNumberBase))
                                   .adjusted(-2, -2, 2, 2);
        const NormRect box(visible, QSizeF(page.width, page.height));
        // Recognition is switched off, so the number and title can come from nowhere but the text
        // layer.
        const auto records
            = SetReader::readSet(path, TitleBlockRegion(box, page.width, page.height),
                SetReader::Options(false, OCRMode::raw), {}, {});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].source, ReadSource::textLayer);
        EXPECT_EQ(records[0].number, "A300");
        EXPECT_EQ(records[0].title, "Section - North/South - Looking East");

        // The page's lines are those a reader sees, each boxed within 2 points of its ink.
        const auto doc = open(path);
        // Keyed by text, so a line that was merged with its neighbour or split in two shows up as
        // a missing key or a wrong count.
        std::map<std::string, QRectF> read;
        for (const PageLine& l : PageReader::pageLines(*doc->page(0)))
            read[l.text.toStdString()] = QRectF(l.rect.x * page.width, l.rect.y * page.height,
                l.rect.width * page.width, l.rect.height * page.height);
        ASSERT_EQ(read.size(), seen.size());
        for (const auto& [line, want] : seen) {
            // This has to stop the test, because looking up a missing line below would insert an
            // empty box and compare against that.
            ASSERT_TRUE(read.count(line)) << line;
            const QRectF got = read[line];
            EXPECT_NEAR(got.left(), want.left(), 2) << line;
            EXPECT_NEAR(got.right(), want.right(), 2) << line;
            EXPECT_NEAR(got.top(), want.top(), 2) << line;
            EXPECT_NEAR(got.bottom(), want.bottom(), 2) << line;
        }
    }
}

// Lines in a font whose boxes are far thicker than its glyphs, with a title block's rules inside
// those boxes: the rules are no glyphs, and a line running up the page is boxed the same way.
TEST(PageReader, ThickBoxedLinesCrossedByRulesAndRunningUp)
{
    constexpr double kSize = 12, kInk = 0.7 * kSize, kAdvance = 0.6 * kSize, kSpace = 0.25 * kSize;
    constexpr double kLastInk = 0.1 * kSize;  // the last glyph's ink ends before its advance
    fixtures::Page page;
    page.width = 1224;
    page.height = 792;
    page.boxFont = { 2.0, 0, 0 };  // boxes about 52 points thick
    page.texts = { { "SHEET A501", 800, 100, kSize, Run::horizontal, true },
        { "A-501 DETAILS", 1200, 300, kSize, Run::up, true } };
    // Rules crossing each line inside its box: 6 points above the first, beside the second.
    page.drawing = "0.5 w 700 114 m 1000 114 l S 1206 250 m 1206 450 l S\n";
    qwtest::TempDir dir;
    const auto doc = open(fixtures::writePdf(dir.path().string(), "rules.pdf", { page }));
    const auto lines = PageReader::pageLines(*doc->page(0));
    ASSERT_EQ(lines.size(), 2u);
    // In the order the lines are read. The first has nine glyphs and a space: 9 * 7.2 + 3 - 1.2 =
    // 66.6 points, so it ends at 866.6. The second has twelve and a space, 88.2 points, and runs
    // up from 492 to 403.8. The size expected of both is the height of the ink, not the thickness
    // of the font's box.
    const struct {
        QRectF ink;  // display points, top-left
        double size;
    } want[] = {
        { QRectF(QPointF(800, 792 - 100 - kInk),
              QPointF(800 + 9 * kAdvance + kSpace - kLastInk, 792 - 100)),
            kInk },
        { QRectF(QPointF(1200 - kInk, 792 - 300 - (12 * kAdvance + kSpace - kLastInk)),
              QPointF(1200, 792 - 300)),
            kInk },
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const PageLine& l = lines[i];
        SCOPED_TRACE(l.text.toStdString());
        const QRectF got(l.rect.x * page.width, l.rect.y * page.height, l.rect.width * page.width,
            l.rect.height * page.height);
        EXPECT_NEAR(got.left(), want[i].ink.left(), 2);
        EXPECT_NEAR(got.right(), want[i].ink.right(), 2);
        EXPECT_NEAR(got.top(), want[i].ink.top(), 2);
        EXPECT_NEAR(got.bottom(), want[i].ink.bottom(), 2);
        EXPECT_NEAR(l.size, want[i].size, 2);
    }
    EXPECT_EQ(lines[0].text, "SHEET A501");
    EXPECT_EQ(lines[1].text, "A-501 DETAILS");
    // This box spans 1101.6 to 1224 across and 237.6 to 554.4 down, which takes in the whole
    // upward line and leaves out the horizontal one near 692.
    const auto read = PageReader::regionLines(*doc->page(0), NormRect(0.9, 0.3, 0.1, 0.4));
    ASSERT_EQ(read.inside.size(), 1u);
    EXPECT_EQ(read.inside[0].direction, TextDirection::up);
}

TEST(PageReader, NormalizeText)
{
    // No-break spaces, line breaks and tabs count as spaces, runs of them shrink to one, and those
    // at either end go.
    EXPECT_EQ(PageReader::normalizeText(QString::fromUtf8("  A\u00a0-\n101\t ")), "A - 101");
    // A letter followed by a combining accent becomes the single accented character, so the same
    // word compares equal however the PDF spelled it.
    EXPECT_EQ(
        PageReader::normalizeText(QString::fromUtf8("Cafe\u0301")), QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(PageReader::normalizeText(" \n "), "");
}

// Every page of the real sets gives its title-block lines, and the printed sheet number is one
// of them.
class RealSets : public ::testing::TestWithParam<const char*> { };

TEST_P(RealSets, TitleBlockLinesHoldTheSheetNumbers)
{
    // Each set is a pair of files sharing this name: the PDF and a .truth.json with one entry for
    // each page.
    const std::string name = GetParam();
    QFile truthFile(QString::fromStdString(qwtest::planset(name + ".truth.json").string()));
    ASSERT_TRUE(truthFile.open(QIODevice::ReadOnly));
    const QJsonArray pages = QJsonDocument::fromJson(truthFile.readAll())["pages"].toArray();
    auto doc = open(QString::fromStdString(qwtest::planset(name + ".pdf").string()));
    // Also catches a truth file that fails to parse: it gives an empty array, and without this
    // check the loop would pass without testing a page.
    ASSERT_EQ(doc->pageCount(), pages.size());
    for (const QJsonValue& v : pages) {
        const QJsonObject truth = v.toObject();
        const int index = truth["page"].toInt();
        const QJsonArray b = truth["box"].toArray();
        // The stored box is x, y, width and height as fractions of the page. It is grown by 0.01
        // so that text touching its edge is not cut off.
        const NormRect box
            = NormRect(b[0].toDouble(), b[1].toDouble(), b[2].toDouble(), b[3].toDouble())
                  .expanded(0.01);
        auto page = doc->page(index);
        const auto read = PageReader::regionLines(*page, box);
        const RegionText text = ReadingFrame::make(
            index, read.inside, ReadSource::textLayer, read.near, box.scaled(page->displaySize()));
        const QString number = truth["number"].toString();
        bool found = false;
        QStringList seen;
        for (const TextLine& line : text.lines) {
            seen << line.text;
            // The number has to be a whole word of some line, so a longer number that merely
            // contains it, such as A-1010 for A-101, does not count.
            found = found || line.text.split(QLatin1Char(' ')).contains(number);
        }
        EXPECT_TRUE(found) << "page " << index << " number " << number.toStdString()
                           << " in: " << seen.join(" | ").toStdString();
    }
}

// Another set is added by its name here, once both of its files are in place.
INSTANTIATE_TEST_SUITE_P(Plansets, RealSets, ::testing::Values("qed-6", "kegonsa-15-rot"));

}  // namespace
