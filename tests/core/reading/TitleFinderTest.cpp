/*
 * Exercises the steps of title finding on hand-built text lines, without opening a PDF. The tests
 * cover which lines may be a title, how lines are gathered below a label or around a chosen line,
 * and when a finished title is doubtful or continues past the box. Lines are referred to by their
 * index in the list throughout, so the order in which a test lists them matters.
 */
#include "core/reading/TitleFinder.h"

#include "tests/core/reading/TextPrinters.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// The height is also passed as the text size, so a test changes both at once when it needs a line
// of another size.
TextLine L(const char* text, double x, double y, double w, double h)
{
    return TextLine(q(text), QRectF(x, y, w, h), h, TextDirection::horizontal, 1.0);
}

TEST(TitleFinder, CanBeTitle)
{
    TextLine sideways = L("FLOOR PLAN", 0, 80, 60, 10);
    sideways.sideways = true;
    const QList<TextLine> lines = {
        L("FLOOR PLAN", 0, 0, 60, 10),  // 0
        L("ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN", 0, 20, 200, 10),  // 1
        sideways,  // 2
        L("A-101", 0, 40, 30, 10),  // 3: essentially a number
        L("SMITH ARCHITECTS", 0, 60, 90, 10),  // 4: set boilerplate
        L("PL", 0, 100, 12, 10),  // 5
        L("SHEET TITLE", 0, 120, 60, 10),  // 6
        L("DRAWN BY", 0, 140, 60, 10),  // 7
        L("SHEET 3 OF 30", 0, 160, 60, 10),  // 8
        L("ROOF PLAN", 0, 180, 60, 10),  // 9: the number line here
        L("ON EVERY PAGE", 0, 200, 60, 10),  // 10
    };
    // The two lists differ in strength: a boilerplate line is still accepted in the lenient pass,
    // while a line found everywhere is refused in both.
    SetEvidence evidence;
    evidence.boilerplate = { q("SMITH ARCHITECTS") };
    evidence.everywhere = { q("ON EVERY PAGE") };
    struct Case {
        int line;
        bool strict, lenient;
    };
    const Case cases[] = {
        { 0, true, true },
        { 1, false, false },
        { 2, false, false },
        { 3, false, false },
        { 4, false, true },
        { 5, false, true },
        { 6, false, false },
        { 7, false, false },
        { 8, false, false },
        { 9, false, false },
        { 10, false, false },
    };
    for (const Case& c : cases) {
        // The 9 is the index of the number line, which is why ROOF PLAN is refused although its
        // wording would suit a title.
        EXPECT_EQ(TitleBlockParser::canBeTitle(c.line, false, lines, 9, evidence), c.strict)
            << lines[c.line].text.toStdString();
        EXPECT_EQ(TitleBlockParser::canBeTitle(c.line, true, lines, 9, evidence), c.lenient)
            << lines[c.line].text.toStdString();
    }
}

QList<int> walkBelow(
    const QList<TextLine>& lines, bool* noted = nullptr, std::optional<int> stop = std::nullopt)
{
    const SetEvidence none;
    // The stop index goes both to the candidate test and to the walk itself.
    return TitleBlockParser::titleNearNumber(
        0, lines, false, true,
        [noted](int) {
            if (noted)
                *noted = true;
        },
        [&](int k) { return TitleBlockParser::canBeTitle(k, true, lines, stop, none); }, stop);
}

TEST(TitleFinder, WalkBelowALabel)
{
    // The first line may start at most 2.8 line heights below the label.
    EXPECT_TRUE(
        walkBelow({ L("SHEET TITLE", 0, 0, 60, 8), L("FLOOR PLAN", 0, 32, 60, 8) }).isEmpty());
    // The gap is measured from the label's bottom at 8: a start at 30 is 22 away, within 2.8 * 8 =
    // 22.4, while 32 is 24 away and too far.
    EXPECT_EQ(walkBelow({ L("SHEET TITLE", 0, 0, 60, 8), L("FLOOR PLAN", 0, 30, 60, 8) }),
        QList<int>({ 1 }));

    // Further lines at most 1.1 heights apart; a line of another size ends the walk and is noted.
    bool noted = false;
    // The gaps below FIRST FLOOR and PLAN are both 2, so distance cannot end the walk; the drop in
    // height from 12 to 5 does.
    const QList<TextLine> stack = {
        L("SHEET TITLE", 0, 0, 60, 8),
        L("FIRST FLOOR", 0, 12, 60, 12),
        L("PLAN", 0, 26, 30, 12),
        L("GENERAL NOTES", 0, 40, 60, 5),
    };
    EXPECT_EQ(walkBelow(stack, &noted), QList<int>({ 1, 2 }));
    EXPECT_TRUE(noted);

    // Five lines at most; the walk also ends at the number line and at a bare number label.
    QList<TextLine> tall = { L("SHEET TITLE", 0, 0, 60, 8) };
    for (int i = 0; i < 7; ++i)
        tall.append(L("WING", 0, 10 + 10 * i, 30, 8));
    // Seven lines with gaps of 2 are on offer, so the limit of five is what ends this walk.
    EXPECT_EQ(walkBelow(tall).size(), 5);
    EXPECT_EQ(walkBelow(tall, nullptr, 3), QList<int>({ 1, 2 }));
    tall[3] = L("SHEET NO", 0, 30, 40, 8);
    EXPECT_EQ(walkBelow(tall), QList<int>({ 1, 2 }));

    // A line beside a title line, not taken, is noted.
    noted = false;
    // Both lines have their top at 12, and the second starts 10 to the right of the first one's
    // end.
    EXPECT_EQ(walkBelow({ L("SHEET TITLE", 0, 0, 60, 8), L("ROOF PLAN", 0, 12, 90, 8),
                            L("AND DETAILS", 100, 12, 60, 8) },
                  &noted),
        QList<int>({ 1 }));
    EXPECT_TRUE(noted);
}

TEST(TitleFinder, GroupLines)
{
    QList<TextLine> lines;
    QSet<int> all;
    for (int i = 0; i < 9; ++i) {
        // Tops run from 100 down to 20, so index order is the reverse of page order and a group
        // left in index order would fail the sorting check.
        lines.append(L("WING", 0, 100 - 10 * i, 30, 8));
        all.insert(i);
    }
    const QList<int> group = TitleBlockParser::groupLines(4, lines, all, false);
    EXPECT_EQ(group.size(), 7);
    EXPECT_TRUE(group.contains(4));
    EXPECT_TRUE(std::is_sorted(group.begin(), group.end(),
        [&](int a, int b) { return lines[a].rect.top() < lines[b].rect.top(); }));
    // The starting line is returned even when the set of allowed lines is empty.
    EXPECT_EQ(TitleBlockParser::groupLines(4, lines, {}, false), QList<int>({ 4 }));
}

TEST(TitleFinder, TitleLooksOdd)
{
    struct Case {
        const char* title;
        // Whether the title came from recognition. Some signs count only then: F1OOR PLAN is odd
        // when recognized but accepted otherwise, so such titles are listed with both values.
        bool recognized;
        bool odd;
    };
    const Case cases[] = {
        { "FLOOR PLAN", false, false },
        { "FLOOR PLAN AND", false, true },
        { "FLOOR PLAN & A", false, true },
        { "SMITH DESIGN LLC", false, true },
        { "123 MAIN STREET", false, true },
        { "MAIN STREET ELEVATION", false, false },
        { "AB", false, true },
        { "A1 B2 C3", false, true },
        { "PLAN B C", false, true },
        { "F1OOR PLAN", true, true },  // the vocabulary would snap F1OOR
        { "F1OOR PLAN", false, false },
        { "FLoOR PLAN", true, true },
        { "FLoOR PLAN", false, false },
        { "FLOOR | PLAN", true, true },
        { "\u041f\u041b\u0410\u041d FLOOR", true, true },
        { "Second & Third Floor Plan", true, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleBlockParser::titleLooksOdd(q(c.title), c.recognized), c.odd) << c.title;
}

TEST(TitleFinder, TitleRunsOutside)
{
    // The box is 195 high and the title ends at 190, so a line starting at 196 lies just outside
    // it and 6 below the title.
    RegionText text(
        0, { L("FIRST FLOOR", 0, 180, 60, 10) }, ReadSource::textLayer, QSizeF(100, 195));
    EXPECT_FALSE(TitleBlockParser::titleRunsOutside({ 0 }, text));
    text.near = { L("SHEET NO", 0, 196, 60, 10) };
    EXPECT_FALSE(TitleBlockParser::titleRunsOutside({ 0 }, text));
    // Unlike the label before it, this line could continue the title, so the result turns true.
    text.near.append(L("PLAN", 0, 196, 30, 10));
    EXPECT_TRUE(TitleBlockParser::titleRunsOutside({ 0 }, text));
}

}  // namespace
