/*
 * Checks the title block parser's small decisions one by one, mostly as tables of input and
 * expected answer. The text tests cover finding a label and the value after it, telling other
 * labels, boilerplate and sheet counts apart, and the one-edit comparison that tolerates misread
 * letters. The geometry tests work on short lists of lines, which the parser addresses by index,
 * so the order of a list is part of each case. In these coordinates y grows downward and a smaller
 * y is higher on the sheet.
 */
#include "core/reading/ParserTables.h"

#include "tests/core/reading/TextPrinters.h"

#include <gtest/gtest.h>

using namespace qw;

using TitleBlockParser::LabelMatch;

namespace {

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// The height doubles as the text size, so a taller box also means bigger lettering. The size case
// in JoinAndOrders depends on this.
TextLine line(const char* text, double x, double y, double w, double h)
{
    return TextLine(q(text), QRectF(x, y, w, h), h, TextDirection::horizontal, 1.0);
}

TEST(ParserTables, MatchLabel)
{
    struct Case {
        const char* text;
        const QStringList* labels;
        std::optional<LabelMatch> expected;
    };
    const QStringList* titles = &TitleBlockParser::titleLabels();
    // One wrong letter is forgiven in the nine-letter label but not in the two-letter one, where
    // it would change half the word. TITLES is likewise one edit from TITLE and still fails.
    const QStringList custom = { q("AB"), q("ABCDEFGHI") };
    const Case cases[] = {
        { "Sheet Title: Floor Plan", titles, LabelMatch { q("SHEET TITLE"), q("Floor Plan") } },
        { "SHEET TITLE FLOOR PLAN", titles, LabelMatch { q("SHEET TITLE"), q("FLOOR PLAN") } },
        { "sheet title. floor plan", titles, LabelMatch { q("SHEET TITLE"), q("FLOOR PLAN") } },
        { "DRAWlNG TITLE", titles, LabelMatch { q("DRAWING TITLE"), q("") } },
        { "TITEL", titles, std::nullopt },
        { "SHEET TITLE", titles, LabelMatch { q("SHEET TITLE"), q("") } },
        { " Title :", titles, LabelMatch { q("TITLE"), q("") } },
        { "TITLES", titles, std::nullopt },
        { "ABCDEFGHX", &custom, LabelMatch { q("ABCDEFGHI"), q("") } },
        { "AX", &custom, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleBlockParser::matchLabel(q(c.text), *c.labels), c.expected) << c.text;
}

TEST(ParserTables, TextTests)
{
    struct Case {
        const char* text;
        bool otherLabel, boilerplate, sheetCount;
    };
    // The three tests answer independently, so a line can pass more than one. The colon makes the
    // date line a label as well as boilerplate, and "3 OF 12" is both boilerplate and a count. OF
    // alone is not enough: ROOF OF BUILDING has no number after it.
    const Case cases[] = {
        { "Drawn by:", true, false, false },
        { "PROJECT NO.", true, false, false },
        { "FLOOR PLAN", false, false, false },
        { "DATE 01/02/24", false, true, false },
        { "DATE: 01/02/24", true, true, false },
        { "JOB #", true, false, false },
        { "SHEET NO", true, false, false },
        { "A-101", false, true, false },
        { "1/4\" = 1'-0\"", false, true, false },
        { "SCALE 1:100", false, true, false },
        { "(555) 123-4567", false, true, false },
        { "\u00a9 2024 SMITH ARCHITECTS", false, true, false },
        { "info@firm.example", false, true, false },
        { "SHEET 3 OF 12", false, false, true },
        { "3 OF 12", false, true, true },
        { "OF 12", false, false, true },
        { "SHT. NO. 3 OF 30", false, false, true },
        { "ROOF OF BUILDING", false, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitleBlockParser::isOtherLabel(q(c.text)), c.otherLabel) << c.text;
        EXPECT_EQ(TitleBlockParser::isBoilerplate(q(c.text)), c.boilerplate) << c.text;
        EXPECT_EQ(TitleBlockParser::isSheetCountLine(q(c.text)), c.sheetCount) << c.text;
    }
}

TEST(ParserTables, WithinOneEdit)
{
    struct Case {
        const char* a;
        const char* b;
        bool near;
    };
    // An edit is one letter changed, added or left out, and equal texts pass too. Swapped
    // neighbours count as two changes, so AB and BA are not near. The added letter is tried on
    // both sides because either argument may be the longer one.
    const Case cases[] = {
        { "", "A", true },
        { "AB", "BA", false },
        { "ABC", "ABC", true },
        { "ABC", "AXC", true },
        { "ABC", "ABXC", true },
        { "ABXC", "ABC", true },
        { "ABC", "A", false },
        { "ABC", "XBY", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleBlockParser::withinOneEdit(q(c.a), q(c.b)), c.near) << c.a << "/" << c.b;
}

TEST(ParserTables, LineAbove)
{
    const QList<TextLine> lines = {
        line("LEFT", 0, 0, 40, 10),  // 0: above the value, gap 5
        line("RIGHT", 60, 0, 40, 10),  // 1: same gap, later in the list
        line("VALUE", 30, 15, 40, 10),  // 2
        line("FAR", 30, -40, 40, 10),  // 3: too far above
        line("ASIDE", 200, 0, 40, 10),  // 4: no horizontal overlap
    };
    const QRectF value = lines[2].rect;
    // The first argument holds the indexes to pass over, here the value itself. LEFT and RIGHT
    // both end at y 10, 5 above the value, and each overlaps it by 10 across, so the earlier index
    // wins the tie.
    EXPECT_EQ(TitleBlockParser::lineAbove({ 2 }, lines, value), 0);
    EXPECT_EQ(TitleBlockParser::lineAbove({ 0, 2 }, lines, value), 1);
    // With both neighbours passed over, the answer is nothing rather than FAR, which ends 45 above
    // the value.
    EXPECT_EQ(TitleBlockParser::lineAbove({ 0, 1, 2 }, lines, value), std::nullopt);
}

TEST(ParserTables, JoinAndOrders)
{
    const QList<TextLine> lines = {
        line("FIRST FLOOR", 0, 0, 80, 10), line("PLAN", 0, 14, 40, 10),  // gap 4 < 9: one block
        line("NOTES", 0, 40, 40, 10),  // gap 16: apart
        line("BIG", 0, 12, 40, 30),  // size 30 vs 10: apart
        line("BESIDE", 100, 14, 40, 10),  // no horizontal overlap
    };
    // Each refusal below has a single cause. BIG is only 2 below the first line and overlaps it,
    // so its size alone decides; BESIDE has the right gap and size but starts at x 100, beyond the
    // first line's end at 80.
    EXPECT_TRUE(TitleBlockParser::canJoin(0, 1, lines));
    EXPECT_FALSE(TitleBlockParser::canJoin(1, 2, lines));
    EXPECT_FALSE(TitleBlockParser::canJoin(0, 3, lines));
    EXPECT_FALSE(TitleBlockParser::canJoin(0, 4, lines));

    // Centres 3 points apart on 10-point lines count as one row: left to right.
    const TextLine left = line("L", 0, 3, 20, 10), right = line("R", 50, 0, 20, 10);
    EXPECT_TRUE(TitleBlockParser::readingOrder(left, right));
    EXPECT_FALSE(TitleBlockParser::readingOrder(right, left));
    // The centres are at 5 and 19, so these are separate rows and the upper one leads.
    EXPECT_TRUE(TitleBlockParser::readingOrder(lines[0], lines[1]));
    // The flag turns the order round: with true FIRST FLOOR leads, with false PLAN does.
    EXPECT_TRUE(TitleBlockParser::edgeOrder(true, lines[0], lines[1]));
    EXPECT_TRUE(TitleBlockParser::edgeOrder(false, lines[1], lines[0]));
}

}  // namespace
