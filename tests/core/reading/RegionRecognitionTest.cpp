// Title-block boxes read by recognition: the read area, lines mapped back into the box's frame
// from upright and turned images, the choice between upright and turned reads, and page edges.
#include "core/reading/NumberRanking.h"
#include "core/reading/RegionRecognition.h"
#include "platform/poppler/PopplerDocument.h"

#include "PageFixtures.h"
#include "ScriptedRecognizer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace qw;

using PageReader::Turn;
using qwtest::lineAt;

namespace {

// The box is in fractions of the recognised image. Without a separate reading the text stands for
// both, which the mapping reports as no reading of its own.
PageReader::RecognizedLine recognized(const QString& text, NormRect box, QString read = {})
{
    return { text, read.isEmpty() ? text : read, box, 0.9, {}, {} };
}

std::unique_ptr<qw::poppler::Document> blankPage(
    const qwtest::TempDir& dir, double width = 1000, double height = 500)
{
    fixtures::Page page;
    page.width = width;
    page.height = height;
    return qw::poppler::Document::open(
        fixtures::writePdf(dir.path().string(), "blank.pdf", { page }));
}

QStringList texts(const QList<TextLine>& lines)
{
    QStringList out;
    for (const TextLine& l : lines)
        out.append(l.text);
    return out;
}

// Lines that give a convincing sheet number when read horizontally.
std::vector<qwtest::FakeLine> titleBlockLines()
{
    // Each label stands right above its value. The number's pair comes first, which the
    // half-sideways case below needs when it keeps just two lines.
    return { lineAt("SHEET NUMBER", .1, .30, .4, .06), lineAt("A-101", .1, .40, .5, .15),
        lineAt("SHEET TITLE", .1, .65, .4, .06), lineAt("FLOOR PLAN", .1, .75, .6, .08) };
}

}  // namespace

TEST(ReadArea, GrowsByHalfTheBoxUpToAnInchAndStopsAtThePage)
{
    // The small box grows by half its size on each side, 50 and 20 points. For the large one half
    // would be 200 and 100, but growth stops at 72 across and 36 up and down. The corner box is
    // cut at 1000 and 500. A box off the page gets a negative width and height, which QRectF
    // counts as empty.
    const struct {
        const char* name;
        QRectF box, area;
    } rows[] = {
        { "small box", { 400, 300, 100, 40 }, { 350, 280, 200, 80 } },
        { "large box", { 300, 200, 400, 200 }, { 228, 164, 544, 272 } },
        { "lower-right corner", { 900, 460, 100, 40 }, { 850, 440, 150, 60 } },
        { "off the page", { 1200, 600, 50, 50 }, { 1175, 575, -175, -75 } },
    };
    for (const auto& row : rows) {
        const QRectF a = PageReader::readArea(row.box, 1000, 500);
        EXPECT_EQ(a, row.area) << row.name;
    }
}

TEST(RecognizedRegionText, LinesMappedIntoTheBoxFrame)
{
    // The box and its read area (grown by 72 and 36 on a 1000-point-wide page).
    const QRectF B(172, 236, 156, 328), A(100, 200, 300, 400);
    // Upright, the line starts at 100 + .3 × 300 = 190 and 200 + .2 × 400 = 280 on the page, so 18
    // and 44 from the box's corner. A turned image is 400 wide and 300 high: the line starts at
    // 120 and 90, and the margins of 36 and 72 leave 84 and 18. Both turns give the same rectangle
    // because the box lies centred in its read area, so only the direction tells them apart.
    const struct {
        const char* name;
        Turn turn;
        NormRect box;
        QRectF frameRect;
        QSizeF frame;
        TextDirection direction;
    } rows[] = {
        { "upright", Turn::none, { .3, .2, .4, .05 }, { 18, 44, 120, 20 }, { 156, 328 },
            TextDirection::horizontal },
        { "clockwise", Turn::clockwise, { .3, .3, .4, .05 }, { 84, 18, 160, 15 }, { 328, 156 },
            TextDirection::up },
        { "counter-clockwise", Turn::counterClockwise, { .3, .3, .4, .05 }, { 84, 18, 160, 15 },
            { 328, 156 }, TextDirection::down },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RegionText t = PageReader::recognizedRegionText(
            { recognized("FLOOR PLAN", row.box) }, row.turn, A, B, 7, 1000);
        ASSERT_EQ(t.lines.size(), 1);
        EXPECT_EQ(t.page, 7);
        EXPECT_EQ(t.source, ReadSource::ocr);
        EXPECT_EQ(t.frame, row.frame);
        EXPECT_TRUE(sameRect(t.lines[0].rect, row.frameRect));
        EXPECT_EQ(t.lines[0].direction, row.direction);
        EXPECT_FALSE(t.lines[0].read);
        EXPECT_FALSE(t.lines[0].cut);
    }
}

TEST(RecognizedRegionText, NearSidewaysCutAndReadMarks)
{
    const QRectF B(172, 236, 156, 328), A(100, 200, 300, 400);
    // Lines are sorted by their centre: inside the box they go to lines, outside it to near. LEFT
    // and RIGHT reach the image's edges, but their centres, at 190 and 310, lie within the box's
    // 172 to 328.
    const RegionText t = PageReader::recognizedRegionText(
        {
            recognized("MARGIN NOTE", { .0, .01, .3, .03 }),  // centre above the box
            recognized("FL00R", { .5, .5, .2, .04 }, "FLOOR"),  // read differs from text
            recognized("ABC", { .4, .3, .05, .3 }),  // tall: sideways
            recognized("LEFT", { .0, .6, .6, .04 }),  // touches the left edge
            recognized("RIGHT", { .4, .7, .6, .04 }),  // touches the right edge
        },
        Turn::none, A, B, 0, 1000);
    EXPECT_EQ(texts(t.near), QStringList { "MARGIN NOTE" });
    // The lines come back from top to bottom, not in the order given: ABC at .3 precedes FL00R at
    // .5.
    ASSERT_EQ(texts(t.lines), QStringList({ "ABC", "FL00R", "LEFT", "RIGHT" }));
    EXPECT_TRUE(t.lines[0].sideways);
    EXPECT_DOUBLE_EQ(t.lines[0].size, 15);  // its width: 0.05 of 300 points
    EXPECT_EQ(t.lines[1].read, QString("FLOOR"));
    // These lines end where the read area ends, well inside the page, so the words may go on
    // beyond the image.
    EXPECT_TRUE(t.lines[2].cut);
    EXPECT_TRUE(t.lines[3].cut);

    // A read area at the page's edges: nothing is cut there.
    const QRectF edgeA(0, 200, 300, 400), edgeB(0, 236, 228, 328);
    // The read area ends at 300 on a page 300.5 wide; half a point short still counts as the
    // page's edge.
    const RegionText atEdges = PageReader::recognizedRegionText(
        { recognized("LEFT", { .0, .6, .6, .04 }), recognized("RIGHT", { .4, .7, .6, .04 }) },
        Turn::none, edgeA, edgeB, 0, 300.5);
    ASSERT_EQ(atEdges.lines.size(), 2);
    for (const TextLine& l : atEdges.lines)
        EXPECT_FALSE(l.cut) << l.text.toStdString();

    // Turned reads test only the image's left edge.
    const RegionText turned = PageReader::recognizedRegionText(
        { recognized("RIGHT", { .8, .3, .2, .04 }) }, Turn::clockwise, A, B, 0, 1000);
    ASSERT_EQ(turned.lines.size(), 1);
    EXPECT_FALSE(turned.lines[0].cut);

    // With no lines the source is none, yet the frame still has the box's size.
    const RegionText none = PageReader::recognizedRegionText({}, Turn::none, A, B, 3, 1000);
    EXPECT_EQ(none.source, ReadSource::none);
    EXPECT_EQ(none.frame, QSizeF(156, 328));
}

TEST(RecognizeRegion, UprightOrTurnedReads)
{
    qwtest::TempDir dir;
    // The fake answers by call order, not by what it sees. A mark away from the strip's centre
    // makes the two quarter turns different pictures, as a real title block does: of a blank
    // strip they are one picture, read once.
    fixtures::Page marked;
    marked.width = 1000;
    marked.height = 500;
    marked.texts = { { "X", 860, 420, 10 } };
    const auto doc = qw::poppler::Document::open(
        fixtures::writePdf(dir.path().string(), "marked.pdf", { marked }));
    const auto page = doc->page(0);
    // The strip is 100 by 400 points and holds the mark, so the mark is part of the picture that
    // is read.
    const NormRect strip { 0.85, 0.1, 0.1, 0.8 };
    // One tall line without a number: an upright read too poor to settle the matter, so both
    // turned reads follow.
    const std::vector<qwtest::FakeLine> garbage { lineAt("IIl", .4, .1, .1, .8) };
    // By readArea's rule the turned image is 200 points high with the box from 50 to 150. FLOOR
    // PLAN's centre, .79 of 200, is at 158 and so outside, which leaves three level lines against
    // four sideways ones. A turned read like this loses, and the upright one stays.
    std::vector<qwtest::FakeLine> mostlySideways = titleBlockLines();
    for (double x : { .6, .7, .8, .9 })
        mostlySideways.push_back(lineAt("XYZ", x, .1, .03, .5));
    // Two level lines and two sideways ones: exactly half is still accepted.
    std::vector<qwtest::FakeLine> halfSideways = titleBlockLines();
    halfSideways.resize(2);
    for (double x : { .8, .9 })
        halfSideways.push_back(lineAt("XYZ", x, .1, .03, .5));

    const struct {
        const char* name;
        std::vector<std::vector<qwtest::FakeLine>> reads;  // upright, clockwise, counter-clockwise
        // A convincing upright read ends the work after one call; otherwise both turns are read
        // before one is chosen, even when the clockwise read already convinces.
        int calls;
        TextDirection direction;
    } rows[] = {
        { "convincing upright read", { titleBlockLines() }, 1, TextDirection::horizontal },
        { "clockwise read wins", { garbage, titleBlockLines(), {} }, 3, TextDirection::up },
        { "counter-clockwise read wins", { garbage, {}, titleBlockLines() }, 3,
            TextDirection::down },
        { "mostly sideways turned read", { garbage, {}, mostlySideways }, 3,
            TextDirection::horizontal },
        { "half sideways turned read", { garbage, {}, halfSideways }, 3, TextDirection::down },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        qwtest::ScriptedRecognizer fake;
        fake.plain = row.reads;
        fake.upsideDownFails = true;
        const RegionText t
            = PageReader::recognizeRegion(*page, 4, OCRMode::raw, strip, fake.perform());
        EXPECT_EQ(fake.plainCalls, row.calls);
        ASSERT_FALSE(t.lines.isEmpty());
        EXPECT_EQ(t.lines[0].direction, row.direction);
        EXPECT_EQ(t.page, 4);
        // A quarter turn swaps the image's width and height. The first row has no turned images to
        // compare.
        if (fake.plainSizes.size() == 3) {
            EXPECT_EQ(fake.plainSizes[1], fake.plainSizes[0].transposed());
        }
    }

    // A box wholly off the page must return before any recognition. The new recogniser starts its
    // count at zero, so a single call would show.
    qwtest::ScriptedRecognizer fake;
    const RegionText outside = PageReader::recognizeRegion(
        *page, 0, OCRMode::raw, { 1.2, 1.2, 0.1, 0.1 }, fake.perform());
    EXPECT_EQ(outside.source, ReadSource::none);
    EXPECT_TRUE(outside.lines.isEmpty());
    EXPECT_EQ(fake.plainCalls, 0);
}

TEST(RecognizeRegion, TitleBlockReadingUpwardIsReadTurnedClockwise)
{
    qwtest::TempDir dir;
    fixtures::Page page;  // 792 x 612
    using fixtures::Run;
    // The runs start between 702 and 775 points across, inside the strip, which begins at .86 ×
    // 792 = 681.
    page.texts = { { "ACME ARCHITECTS", 702, 330, 10, Run::up },
        { "SHEET NUMBER", 702, 40, 9, Run::up }, { "A-101", 738, 40, 24, Run::up },
        { "SHEET TITLE", 756, 40, 9, Run::up }, { "FLOOR PLAN", 775, 40, 14, Run::up } };
    const auto doc
        = qw::poppler::Document::open(fixtures::writePdf(dir.path().string(), "up.pdf", { page }));
    // No scripted recogniser is passed, so this reads the drawn page with the real one, and the
    // messages below list what it read.
    const RegionText t
        = PageReader::recognizeRegion(*doc->page(0), 0, OCRMode::raw, { 0.86, 0.02, 0.14, 0.96 });
    ASSERT_EQ(t.source, ReadSource::ocr) << texts(t.lines).join(" | ").toStdString();
    for (const TextLine& l : t.lines)
        EXPECT_EQ(l.direction, TextDirection::up) << l.text.toStdString();
    // The turned lines must also work for the parser: the number has to rank first without
    // evidence from other sheets.
    const auto ranked = TitleBlockParser::rankCandidates(t, SetEvidence());
    ASSERT_FALSE(ranked.isEmpty()) << texts(t.lines).join(" | ").toStdString();
    EXPECT_EQ(ranked.first().value, "A-101");
    EXPECT_TRUE(texts(t.lines).contains("FLOOR PLAN")) << texts(t.lines).join(" | ").toStdString();
}

TEST(EdgeLines, RightStripThenBottomStripInPageFractions)
{
    qwtest::TempDir dir;
    const auto doc = blankPage(dir);  // 1000 x 500
    const auto page = doc->page(0);
    qwtest::ScriptedRecognizer fake;
    // The fake answers in call order, so the results come out right only if the right strip is
    // read before the bottom one.
    fake.plain = { { lineAt("A-101", .5, .3, .1, .4) }, { lineAt("FLOOR PLAN", .2, .5, .3, .2) } };
    const std::vector<PageLine> lines = PageReader::edgeLines(*page, fake.perform());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "A-101");  // right strip (760, 0, 240, 500)
    // 760 + .5 × 240 = 880 of 1000 points.
    EXPECT_NEAR(lines[0].rect.x, 0.88, 1e-9);
    EXPECT_NEAR(lines[0].rect.height, 0.4, 1e-9);
    EXPECT_NEAR(lines[0].size, 24, 1e-9);  // vertical: its width
    EXPECT_EQ(lines[1].text, "FLOOR PLAN");  // bottom strip (0, 400, 780, 100)
    // .2 × 780 = 156 of 1000 points, and below, 400 + .5 × 100 = 450 of 500.
    EXPECT_NEAR(lines[1].rect.x, 0.156, 1e-9);
    EXPECT_NEAR(lines[1].rect.y, 0.9, 1e-9);
    // A level line takes its size from its height, .2 × 100.
    EXPECT_NEAR(lines[1].size, 20, 1e-9);

    EXPECT_TRUE(PageReader::edgeLines(*page).empty());  // the real recognizer on a blank page
    EXPECT_FALSE(PageReader::pageHasText(*page));
}
