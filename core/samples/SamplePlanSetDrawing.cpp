// The drawing of one sample page: ground, border, body, title blocks, and the scanned raster.
#include "core/samples/SamplePlanSet.h"

#include <cmath>
#include <climits>
#include <cstdint>
#include <numbers>

namespace qw {

namespace SamplePlanSet {

namespace {

constexpr CanvasFont kRegular = CanvasFont::helvetica;
constexpr CanvasFont kBold = CanvasFont::helveticaBold;

constexpr double kRuleWidth = 0.75;
constexpr double kQuarterTurn = std::numbers::pi / 2;

// The scanned layout draws its body and box at this fraction of the vector layouts' sizes.
constexpr double kScanScale = 0.7;
constexpr double kScanPixelsPerInch = 150.0;
// 150 / 72 is about 2.083 pixels per point, so a 17 x 11 in sheet of 1224 x 792 points becomes
// 2550 x 1650 pixels.
constexpr double kScanPixelsPerPoint = kScanPixelsPerInch / 72.0;
constexpr double kPaperGray = 0.97;
constexpr double kSpeckGray = 0.45;
// The count is per page whatever its size, so a smaller sheet is speckled more densely.
constexpr int kSpeckCount = 1500;
// scannedImage() adds the page index to this, which gives each page its own specks. A new value
// changes the specks on every scanned page.
constexpr std::uint64_t kSpeckSeed = 24301;

// Plans narrower than this are left out: there is no room for a drawing beside the title block.
constexpr double kMinPlanWidth = 40.0;

// The box and the rotated strip use the whole address, the other two strips the pieces below, so
// all three constants must be edited together.
constexpr QStringView kAddress = u"100 Example Avenue, Suite 4, Springfield";
constexpr QStringView kAddressStreet = u"100 Example Avenue, Suite 4";
constexpr QStringView kAddressTown = u"Springfield";
constexpr QStringView kProjectAddress = u"250 Sample Road, Springfield";
constexpr QStringView kProjectNo = u"PROJECT NO: 2026-014";
// Fixed text rather than the current date, so the drawn words don't depend on the day of the run.
constexpr QStringView kDate = u"DATE: 10/16/2026";
constexpr QStringView kScale = u"SCALE: AS NOTED";
// Used by the box layout only; the bottom strip spells out a shorter line of its own.
constexpr QStringView kDrawnChecked = u"DRAWN BY: JD   CHECKED BY: MR";
constexpr QStringView kRevision = u"REVISION";
constexpr QStringView kRevision1 = u"1   ADDENDUM 1   09/30/2026";
constexpr QStringView kRevision2 = u"2   ADDENDUM 2   10/09/2026";
constexpr QStringView kIssued = u"ISSUED FOR PERMIT";

// Rectangles here are (x, y, width, height) with y the bottom edge.
double maxX(const QRectF& r)
{
    return r.x() + r.width();
}
// The upper edge, since y grows upward here. QRectF::bottom() returns the same sum, because Qt
// names its edges for y growing downward.
double maxY(const QRectF& r)
{
    return r.y() + r.height();
}

// y is a page coordinate, not an offset into t, so callers add to t's bottom edge or subtract from
// its top.
void ruleAcross(Canvas& canvas, const QRectF& t, double y)
{
    canvas.strokeLine(QPointF(t.x(), y), QPointF(maxX(t), y));
}

void ruleUpward(Canvas& canvas, const QRectF& t, double x)
{
    canvas.strokeLine(QPointF(x, t.y()), QPointF(x, maxY(t)));
}

// Each title block calls this before its first rule, because drawSheet() leaves the 1.5 point
// width of the box outline in force.
void setRules(Canvas& canvas)
{
    canvas.setStrokeGray(0);
    canvas.setLineWidth(kRuleWidth);
}

// Knuth's MMIX generator; unsigned arithmetic wraps modulo 2^64 as the sequence needs.
class SpeckRandom {
public:
    explicit SpeckRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the upper 31 bits. The low bits of such a generator repeat after very short
        // cycles, which would show in the callers' remainders and in their tests of the lowest
        // bit.
        return m_state >> 33;
    }

private:
    std::uint64_t m_state;
};

}  // namespace

void drawText(Canvas& canvas, QStringView text, CanvasFont font, double size, const QPointF& origin,
              double angle)
{
    // A sheet may have an empty number; its title block is then drawn with that spot left bare.
    if (text.isEmpty())
        return;
    canvas.drawText(text.toString(), font, size, origin, angle, 0.0);
}

namespace {

// The drawing area beside the title block, inside the border.
QRectF drawingArea(TitleBlockLayout layout, double width, double height, const QRectF& titleBlock)
{
    switch (layout) {
    case TitleBlockLayout::bottomRightBox:
    case TitleBlockLayout::scanned:
        // 54 is the border's 36 plus a gap of 18. This area also runs behind the title block, so
        // drawBody() has to keep the plan clear of it.
        return QRectF(54, 54, width - 108, height - 108);
    case TitleBlockLayout::rightStrip:
    case TitleBlockLayout::rotatedStrip:
        // The area ends 18 points short of the strip. On a 3024 point wide sheet the right strip
        // starts at 2754, so the width is 2682 and the area ends at 2736.
        return QRectF(54, 54, titleBlock.x() - 54 - 18, height - 108);
    case TitleBlockLayout::bottomStrip:
        // Starts 18 points above the strip; the 72 is that gap plus the 54 kept free at the top.
        // With the strip's top at 198 on a 1728 point high sheet, the area runs from 216 to 1674.
        return QRectF(54, maxY(titleBlock) + 18, width - 108, height - maxY(titleBlock) - 72);
    }
    return QRectF();
}

void drawTitleBlock(
    const SampleSheet& sheet, TitleBlockLayout layout, Canvas& canvas, const QRectF& titleBlock)
{
    switch (layout) {
    case TitleBlockLayout::bottomRightBox:
        drawBoxTitleBlock(sheet, canvas, titleBlock, 1.0);
        break;
    case TitleBlockLayout::scanned:
        drawBoxTitleBlock(sheet, canvas, titleBlock, kScanScale);
        break;
    case TitleBlockLayout::rightStrip:
        drawRightStripTitleBlock(sheet, canvas, titleBlock);
        break;
    case TitleBlockLayout::bottomStrip:
        drawBottomStripTitleBlock(sheet, canvas, titleBlock);
        break;
    case TitleBlockLayout::rotatedStrip:
        drawRotatedStripTitleBlock(sheet, canvas, titleBlock);
        break;
    }
}

// A floor plan of a few rooms with its grid bubbles and references to other sheets, its sizes
// scaled by `scale`.
void drawPlan(int pageIndex, Canvas& canvas, const QRectF& plan, double scale)
{
    canvas.setStrokeGray(0);
    canvas.setLineWidth(3 * scale);
    canvas.strokeRect(plan);

    // Pages cycle through 3, 4 and 5 rooms. pageIndex must not be negative: % keeps the sign, and
    // the room name lookup below would then reach before its array.
    const int rooms = pageIndex % 3 + 3;
    const double midY = plan.y() + plan.height() / 2;
    canvas.setLineWidth(1.5 * scale);
    for (int i = 1; i < rooms; ++i) {
        const double x = plan.x() + i * plan.width() / rooms;
        canvas.strokeLine(QPointF(x, plan.y()), QPointF(x, maxY(plan)));
    }
    canvas.strokeLine(QPointF(plan.x(), midY), QPointF(maxX(plan), midY));

    static constexpr QStringView kRoomNames[] = {u"OFFICE", u"STOR",  u"CORR",
                                                 u"READING", u"STAFF", u"MEETING"};
    // Names start at the page index and wrap after six, while numbers start at 101. Page 4 has
    // four rooms: STAFF 101, MEETING 102, OFFICE 103 and STOR 104. Only the rooms above the middle
    // wall are labelled.
    for (int i = 0; i < rooms; ++i) {
        const QString label = QStringLiteral("%1 %2").arg(kRoomNames[(pageIndex + i) % 6],
                                                          QString::number(101 + i));
        drawText(canvas, label, kRegular, 9 * scale,
                 QPointF(plan.x() + (i + 0.3) * plan.width() / rooms, midY + 0.25 * plan.height()));
    }

    static constexpr QStringView kGridLetters[] = {u"A", u"B", u"C", u"D"};
    // The four bubbles divide the plan's width in thirds whatever the number of rooms, so they
    // line up with the inner walls only when there are three.
    for (int i = 0; i < 4; ++i) {
        const double x = plan.x() + i * plan.width() / 3;
        canvas.strokeEllipse(QRectF(x - 12 * scale, maxY(plan) + 20 * scale, 24 * scale, 24 * scale));
        drawText(canvas, kGridLetters[i], kRegular, 11 * scale,
                 QPointF(x - 4 * scale, maxY(plan) + 27 * scale));
    }

    // These references are fixed words, the same on every plan, and are not checked against the
    // sheets in the list.
    drawText(canvas, u"SEE 3/A-501", kRegular, 10 * scale,
             QPointF(plan.x() + 10 * scale, plan.y() - 30 * scale));
    drawText(canvas, u"REFER TO S-201 FOR FRAMING", kRegular, 10 * scale,
             QPointF(plan.x() + plan.width() / 2, plan.y() - 30 * scale));
    // A callout inside the plan's lower right corner, with the detail number above the sheet it
    // points to. The text offsets are set by hand for these strings, since nothing here measures
    // text.
    canvas.strokeEllipse(
        QRectF(maxX(plan) - 50 * scale, plan.y() + 20 * scale, 40 * scale, 40 * scale));
    drawText(canvas, u"4", kRegular, 10 * scale,
             QPointF(maxX(plan) - 34 * scale, plan.y() + 42 * scale));
    drawText(canvas, u"A-502", kRegular, 8 * scale,
             QPointF(maxX(plan) - 46 * scale, plan.y() + 26 * scale));
}

// The general notes along the top of the drawing area.
void drawNotes(Canvas& canvas, const QRectF& area, double scale)
{
    // Baselines hang from the area's top. At scale 1 the heading is 20 points down and the notes
    // 34, 48, 62 and 76 points down. The 10 point inset from the left is not scaled.
    const double headingY = area.y() + area.height() - 20 * scale;
    drawText(canvas, u"GENERAL NOTES", kBold, 11 * scale, QPointF(area.x() + 10, headingY));
    static constexpr QStringView kNotes[] = {
        u"1. ALL DIMENSIONS ARE TO FACE OF STUD UNLESS NOTED OTHERWISE.",
        u"2. VERIFY ALL CONDITIONS IN THE FIELD BEFORE STARTING WORK.",
        u"3. COORDINATE WITH CIVIL DRAWINGS FOR UTILITY CONNECTIONS.",
        u"4. PROVIDE BLOCKING FOR ALL WALL-MOUNTED ITEMS.",
    };
    for (int i = 0; i < 4; ++i)
        drawText(canvas, kNotes[i], kRegular, 8 * scale,
                 QPointF(area.x() + 10, headingY - 14 * scale * (i + 1)));
}

// The view's title under the drawing: its bubble, the sheet's title and the scale.
void drawViewTitle(const SampleSheet& sheet, Canvas& canvas, const QRectF& area, double scale)
{
    const double left = area.x(), bottom = area.y();
    // Stroked with the line width in force: the plan's walls, or the border's.
    canvas.strokeEllipse(QRectF(left + 10, bottom + 12 * scale, 30 * scale, 30 * scale));
    drawText(canvas, u"1", kRegular, 12 * scale, QPointF(left + 21 * scale, bottom + 22 * scale));
    // The whole title goes out in one call here, whereas the title blocks draw titleLines one
    // below the other.
    drawText(canvas, sheet.title(), kBold, 16 * scale,
             QPointF(left + 50 * scale, bottom + 20 * scale));
    drawText(canvas, u"SCALE: 1/4\" = 1'-0\"", kRegular, 8 * scale,
             QPointF(left + 50 * scale, bottom + 6 * scale));
}

}  // namespace

// Works in points with the origin at the lower left, so the same steps serve a PDF page and, under
// the transform set by scannedImage(), a bitmap. The body comes before the title block, so the
// block's lines and text lie on top where the two meet.
void drawSheet(const SampleSheet& sheet, TitleBlockLayout layout, int pageIndex, Canvas& canvas)
{
    const double width = sheet.size.width();
    const double height = sheet.size.height();
    const bool scanned = layout == TitleBlockLayout::scanned;

    // The scan keeps its paper tone under a transparent ground.
    canvas.setFillGray(1, scanned ? 0 : 1);
    canvas.fillRect(QRectF(0, 0, width, height));

    canvas.setStrokeGray(0);
    canvas.setLineWidth(2);
    canvas.strokeRect(QRectF(36, 36, width - 72, height - 72));

    if (sheet.blank) {
        // The 200 points are a fixed allowance for half the text's width, so new wording or
        // another size needs a new offset. The page keeps its ground and border but gets no body
        // or title block.
        drawText(canvas, u"THIS PAGE INTENTIONALLY LEFT BLANK", kRegular, 18,
                 QPointF(width / 2 - 200, height / 2));
        return;
    }

    // Taking the box from titleBlockRect() keeps the drawn block and the rectangle reported to
    // callers the same.
    const NormRect box = titleBlockRect(layout, width, height);
    const double blockHeight = box.height * height;
    // Undoes the fractions and the flip to a top origin. For the corner box on a 1728 point high
    // sheet the bottom edge is 1728 - (1368 + 324) = 36, which lies on the border line.
    const QRectF titleBlock(
        box.x * width, height - (box.y * height + blockHeight), box.width * width, blockHeight);

    drawBody(sheet, pageIndex, canvas, drawingArea(layout, width, height, titleBlock), titleBlock,
             scanned ? kScanScale : 1.0);

    // Set again because drawBody() may have left the plan's scaled wall width in force.
    canvas.setStrokeGray(0);
    canvas.setLineWidth(1.5);
    canvas.strokeRect(titleBlock);
    drawTitleBlock(sheet, layout, canvas, titleBlock);
}

void drawBody(const SampleSheet& sheet, int pageIndex, Canvas& canvas, const QRectF& area,
              const QRectF& titleBlock, double scale)
{
    const double left = area.x(), bottom = area.y(), width = area.width(), height = area.height();
    // The plan takes 42% of the area's width, or less so as to stop 6% of that width short of the
    // title block. On a 1224 point wide scan the area is 1116 wide and the block starts at 835.2,
    // so the limit is 781.2 - 379.44 = 401.76 rather than 468.72. The 22% below leaves room for
    // the view title, the 18% above for bubbles and notes.
    const QRectF plan(left + 0.28 * width, bottom + 0.22 * height,
                      std::min(0.42 * width, (titleBlock.x() - left) - 0.34 * width),
                      0.6 * height);
    // The bottom strip starts left of the area, so the width comes out negative there and the page
    // has only notes and a view title.
    if (plan.width() > kMinPlanWidth)
        drawPlan(pageIndex, canvas, plan, scale);
    drawNotes(canvas, area, scale);
    if (!sheet.titleLines.isEmpty())
        drawViewTitle(sheet, canvas, area, scale);
}

// k has to match the size of t: 504 x 324 points for 1, and 352.8 x 226.8 for 0.7. The upper lines
// are placed from the top edge and the lower ones from the bottom edge.
void drawBoxTitleBlock(const SampleSheet& sheet, Canvas& canvas, const QRectF& t, double k)
{
    const double tx = t.x(), ty = t.y(), top = maxY(t);
    const double x0 = tx + 10 * k;
    setRules(canvas);

    drawText(canvas, firm, kBold, 12 * k, QPointF(x0, top - 22 * k));
    drawText(canvas, kAddress, kRegular, 7 * k, QPointF(x0, top - 34 * k));
    ruleAcross(canvas, t, top - 44 * k);
    drawText(canvas, project, kBold, 11 * k, QPointF(x0, top - 64 * k));
    drawText(canvas, kProjectAddress, kRegular, 7 * k, QPointF(x0, top - 76 * k));
    const QStringView rows[] = {kProjectNo, kDate, kScale, kDrawnChecked};
    for (int row = 0; row < 4; ++row)
        drawText(canvas, rows[row], kRegular, 7 * k, QPointF(x0, top - 100 * k - 11 * k * row));
    drawText(canvas, kRevision, kBold, 6 * k, QPointF(tx + 260 * k, top - 100 * k));
    drawText(canvas, kRevision1, kRegular, 6 * k, QPointF(tx + 260 * k, top - 112 * k));

    ruleAcross(canvas, t, ty + 110 * k);
    canvas.strokeLine(QPointF(tx + 330 * k, ty), QPointF(tx + 330 * k, ty + 110 * k));

    drawText(canvas, u"SHEET TITLE", kRegular, 6 * k, QPointF(x0, ty + 96 * k));
    // Baselines step down by 20 from 74, so three lines end at 34. A fourth at 14 would run into
    // the issue line at 12.
    for (qsizetype j = 0; j < sheet.titleLines.size(); ++j)
        drawText(canvas, sheet.titleLines[j], kBold, 15 * k, QPointF(x0, ty + (74 - 20 * j) * k));
    drawText(canvas, kIssued, kRegular, 8 * k, QPointF(x0, ty + 12 * k));
    drawText(canvas, u"SHEET NO.", kRegular, 6 * k, QPointF(tx + 340 * k, ty + 96 * k));
    drawText(canvas, sheet.number, kBold, 36 * k, QPointF(tx + 345 * k, ty + 42 * k));
}

void drawRightStripTitleBlock(const SampleSheet& sheet, Canvas& canvas, const QRectF& t)
{
    const double tx = t.x(), ty = t.y(), top = maxY(t);
    const double x1 = tx + 12;
    setRules(canvas);

    struct Hanging {
        QStringView text;
        CanvasFont font;
        double size;
        double below;  // distance of the baseline below the top
    };
    // The firm and project names are broken by hand to suit the narrow strip, so a change to firm
    // or project must be repeated here.
    static constexpr Hanging kUpper[] = {
        {u"NORTHBEAM DESIGN", kBold, 13, 26},
        {u"STUDIO", kBold, 13, 41},
        {kAddressStreet, kRegular, 7, 55},
        {kAddressTown, kRegular, 7, 65},
        {u"CONSULTANTS", kBold, 6, 105},
        {u"STRUCTURAL: SAMPLE ENGINEERS", kRegular, 6, 116},
        {u"MEP: EXAMPLE ENGINEERING GROUP", kRegular, 6, 125},
        {u"RIVERBEND COMMUNITY", kBold, 12, 185},
        {u"LIBRARY", kBold, 12, 199},
        {kProjectAddress, kRegular, 7, 211},
        {kRevision, kBold, 6, 291},
        {kRevision1, kRegular, 6, 301},
        {kRevision2, kRegular, 6, 310},
    };
    for (const Hanging& item : kUpper)
        drawText(canvas, item.text, item.font, item.size, QPointF(x1, top - item.below));

    ruleAcross(canvas, t, ty + 260);
    drawText(canvas, kProjectNo, kRegular, 7, QPointF(x1, ty + 240));
    drawText(canvas, kDate, kRegular, 7, QPointF(x1, ty + 229));
    drawText(canvas, kScale, kRegular, 7, QPointF(x1, ty + 218));
    ruleAcross(canvas, t, ty + 200);
    drawText(canvas, u"DRAWING TITLE", kRegular, 6, QPointF(x1, ty + 186));
    // Lines fall at 166, 149, 132 and 115; a fifth at 98 would cross the rule at 110.
    for (qsizetype j = 0; j < sheet.titleLines.size(); ++j)
        drawText(canvas, sheet.titleLines[j], kBold, 14, QPointF(x1, ty + 166 - 17 * j));
    ruleAcross(canvas, t, ty + 110);
    drawText(canvas, u"SHEET NUMBER", kRegular, 6, QPointF(x1, ty + 96));
    drawText(canvas, sheet.number, kBold, 30, QPointF(tx + 32, ty + 46));
    drawText(canvas, kIssued, kRegular, 7, QPointF(x1, ty + 12));
}

// The first four columns start at fractions of the strip's width, while the title and number
// columns keep fixed distances from its right end. On a 2520 point strip the data column starts at
// 1461.6 and the title at 1960. Below about 1333 points, where 0.42 of the width is 560, the title
// would start left of the data.
void drawBottomStripTitleBlock(const SampleSheet& sheet, Canvas& canvas, const QRectF& t)
{
    const double tx = t.x(), ty = t.y(), tw = t.width();
    setRules(canvas);

    // Firm.
    const double firmX = tx + 12;
    drawText(canvas, firm, kBold, 12, QPointF(firmX, ty + 120));
    drawText(canvas, kAddressStreet, kRegular, 7, QPointF(firmX, ty + 106));
    drawText(canvas, kAddressTown, kRegular, 7, QPointF(firmX, ty + 96));

    // Project.
    const double projectX = tx + 0.22 * tw;
    ruleUpward(canvas, t, projectX - 10);
    drawText(canvas, project, kBold, 12, QPointF(projectX, ty + 120));
    drawText(canvas, kProjectAddress, kRegular, 7, QPointF(projectX, ty + 106));

    // Revisions.
    const double revisionX = tx + 0.42 * tw;
    ruleUpward(canvas, t, revisionX - 10);
    drawText(canvas, kRevision, kBold, 6, QPointF(revisionX, ty + 130));
    drawText(canvas, kRevision1, kRegular, 6, QPointF(revisionX, ty + 118));

    // Project data.
    const double dataX = tx + 0.58 * tw;
    ruleUpward(canvas, t, dataX - 10);
    drawText(canvas, kProjectNo, kRegular, 7, QPointF(dataX, ty + 130));
    drawText(canvas, kDate, kRegular, 7, QPointF(dataX, ty + 118));
    drawText(canvas, kScale, kRegular, 7, QPointF(dataX, ty + 106));
    drawText(canvas, u"DRAWN BY: JD", kRegular, 7, QPointF(dataX, ty + 94));

    // Title.
    const double titleX = tx + tw - 560;
    ruleUpward(canvas, t, titleX - 12);
    // Baselines step down by 24 from 96, so three lines end at 48, clear of the issue line at 18.
    for (qsizetype j = 0; j < sheet.titleLines.size(); ++j)
        drawText(canvas, sheet.titleLines[j], kBold, 20, QPointF(titleX, ty + 96 - 24 * j));
    drawText(canvas, kIssued, kRegular, 8, QPointF(titleX, ty + 18));

    // Sheet number.
    const double sheetX = tx + tw - 170;
    ruleUpward(canvas, t, sheetX - 12);
    drawText(canvas, u"SHEET", kRegular, 7, QPointF(sheetX, ty + 134));
    drawText(canvas, sheet.number, kBold, 34, QPointF(tx + tw - 162, ty + 64));
}

void drawRotatedStripTitleBlock(const SampleSheet& sheet, Canvas& canvas, const QRectF& t)
{
    const double tx = t.x(), ty = t.y(), top = maxY(t);
    setRules(canvas);
    // Text turned a quarter anticlockwise reads upward: y sets where a line starts and x its
    // baseline, so the next line of a paragraph has a larger x.
    auto up = [&](QStringView text, CanvasFont font, double size, double x, double y) {
        drawText(canvas, text, font, size, QPointF(x, y), kQuarterTurn);
    };

    up(u"SHEET", kRegular, 7, tx + 30, ty + 20);
    up(sheet.number, kBold, 30, tx + 80, ty + 20);
    ruleAcross(canvas, t, ty + 160);
    up(u"SHEET NAME", kRegular, 6, tx + 30, ty + 180);
    // Further lines move right by 20 rather than down. Each has 300 points to run, from 180 to the
    // rule at 480.
    for (qsizetype j = 0; j < sheet.titleLines.size(); ++j)
        up(sheet.titleLines[j], kBold, 14, tx + 62 + 20 * j, ty + 180);
    ruleAcross(canvas, t, ty + 480);
    up(kProjectNo, kRegular, 7, tx + 30, ty + 500);
    up(kDate, kRegular, 7, tx + 44, ty + 500);
    up(kScale, kRegular, 7, tx + 58, ty + 500);
    up(kIssued, kRegular, 8, tx + 110, ty + 500);
    ruleAcross(canvas, t, ty + 760);
    up(project, kBold, 12, tx + 40, ty + 780);
    up(kProjectAddress, kRegular, 7, tx + 56, ty + 780);
    // The firm is measured from the top edge, so it stays near the upper end on taller sheets
    // while everything else is measured from the bottom.
    up(firm, kBold, 13, tx + 40, top - 330);
    up(kAddress, kRegular, 7, tx + 58, top - 330);
}

QImage scannedImage(const SampleSheet& sheet, int pageIndex)
{
    // The test below is written as a negation so that a size that is not a number fails it too.
    // The upper limit comes before the casts because converting a double that doesn't fit an int
    // is undefined.
    const double wPixels = sheet.size.width() * kScanPixelsPerInch / 72;
    const double hPixels = sheet.size.height() * kScanPixelsPerInch / 72;
    // Sizes are the caller's duty; anything that is not a whole pixel per side gets no bitmap.
    if (!(wPixels >= 1) || !(hPixels >= 1) || wPixels > INT_MAX || hPixels > INT_MAX)
        return {};
    const int px = static_cast<int>(wPixels);
    const int py = static_cast<int>(hPixels);
    QImage image(px, py, QImage::Format_Grayscale8);
    if (image.isNull())
        return {};

    Canvas canvas(image);
    // The paper is laid down before the tilt, in pixel units, so the corners that the tilted sheet
    // leaves uncovered still have the paper tone.
    canvas.setAntialiasing(false);
    canvas.setFillGray(kPaperGray);
    canvas.fillRect(QRectF(0, 0, px, py));
    canvas.setAntialiasing(true);

    canvas.save();
    // Even pages lean by 0.3 degrees and odd ones by 0.25 the other way.
    const double tilt = (pageIndex % 2 == 0 ? 0.3 : -0.25) * std::numbers::pi / 180;
    // The calls act on a drawn point in reverse: points are scaled to pixels, the page centre is
    // moved to the origin, turned, and moved back. Without the two shifts the page would swing
    // about its corner.
    canvas.translate(px / 2.0, py / 2.0);
    canvas.rotate(tilt);
    canvas.translate(-px / 2.0, -py / 2.0);
    canvas.scale(kScanPixelsPerPoint, kScanPixelsPerPoint);
    drawSheet(sheet, TitleBlockLayout::scanned, pageIndex, canvas);
    canvas.restore();

    // The restore above has put the canvas back in pixel units, so each speck covers whole pixels,
    // and without smoothing it has one even tone.
    canvas.setAntialiasing(false);
    canvas.setFillGray(kSpeckGray);
    SpeckRandom random(static_cast<std::uint64_t>(pageIndex) + kSpeckSeed);
    for (int i = 0; i < kSpeckCount; ++i) {
        // The order of these four draws is part of the picture: swapping them, or adding one,
        // moves every later speck. A speck is one or two pixels on each side and may reach one
        // pixel past the image's edge.
        const std::uint64_t x = random.next() % static_cast<std::uint64_t>(px);
        const std::uint64_t y = random.next() % static_cast<std::uint64_t>(py);
        const std::uint64_t w = 1 + (random.next() & 1);
        const std::uint64_t h = 1 + (random.next() & 1);
        canvas.fillRect(QRectF(static_cast<double>(x), static_cast<double>(y),
                               static_cast<double>(w), static_cast<double>(h)));
    }
    // Painting must end before the return, since the canvas would otherwise still be open on the
    // image when it is handed over.
    canvas.end();
    return image;
}

}  // namespace SamplePlanSet

}  // namespace qw
