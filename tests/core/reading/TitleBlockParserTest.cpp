/*
 * Feeds hand-made title blocks to the parser and checks the sheet number and title it picks, with
 * their scores and signs of doubt. Each block is a list of text lines with position and height,
 * because the parser weighs labels, nearness and relative text size as well as the words. The
 * local parse passes empty set evidence, so a result rests on that one box alone. Some expected
 * scores are rebuilt from their terms, and a change of weights in the parser has to be made here
 * too.
 */
#include "core/reading/TitleBlockParser.h"

#include "tests/core/reading/TextPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qw;

using TitleBlockParser::Result;
using TitleBlockParser::TitleSource;

namespace {

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// The height serves both as the height of the rectangle and as the text size, so h decides how
// large a line looks to the scoring. Positions count from the top left, with y growing downwards.
TextLine L(const char* text, double x, double y, double w, double h)
{
    return TextLine(q(text), QRectF(x, y, w, h), h, TextDirection::horizontal, 1.0);
}

// The frame is the size of the whole box, in the same units as the lines. Tests that depend on
// recognized text pass ReadSource::ocr, since the default is the text layer.
RegionText box(
    QList<TextLine> lines, QSizeF frame = { 300, 200 }, ReadSource source = ReadSource::textLayer)
{
    return RegionText(0, std::move(lines), source, frame);
}

Result parse(const RegionText& text)
{
    return TitleBlockParser::parse(text, SetEvidence());
}

TEST(TitleBlockParser, EmptyBox)
{
    const Result r = parse(box({}));
    // Nothing read leaves nothing to doubt, so readConfidence is 1.0 in an empty result, not 0.
    EXPECT_EQ(r, Result());
    EXPECT_EQ(r.readConfidence, 1.0);
    EXPECT_EQ(r.titleSource, TitleSource::none);
    EXPECT_FALSE(r.numberLine.has_value());
}

TEST(TitleBlockParser, NumberBelowThresholdStillOffersAlternatives)
{
    // Both values sit in a wordy line of tiny text: they score under 0.4 but above 0.1.
    const Result r = parse(box({ L("FLOOR PLAN", 0, 0, 80, 12),
        L("KEEP CLEAR OF AREA NEAR A-101 AND B-2", 0, 100, 150, 1.2) }));
    // The size term compares the line with the tallest one: 1.2 / 12 is 0.1, and 0.1 to the power
    // 1.5 times 0.3 is about 0.0095. The sum is then about 0.39, just under the threshold. The
    // assertion guards this premise, so a lower threshold stops the test here instead of giving a
    // puzzling failure below.
    const double size = std::pow(0.1, 1.5) * 0.3;
    ASSERT_LT(0.35 + 0.1 + 0.08 + size - 0.15, TitleBlockParser::kNumberThreshold);
    // Below the threshold the number and both scores are cleared, not reported as weak, but the
    // values stay on offer as alternatives.
    EXPECT_EQ(r.number, q(""));
    EXPECT_EQ(r.numberScore, 0.0);
    EXPECT_EQ(r.runnerUp, 0.0);
    EXPECT_FALSE(r.numberLine.has_value());
    EXPECT_EQ(r.alternatives, QStringList({ q("A-101"), q("B-2") }));
    // Without a number the guess ranks by size alone.
    EXPECT_EQ(r.title, q("FLOOR PLAN"));
    EXPECT_EQ(r.titleSource, TitleSource::guess);
    EXPECT_EQ(r.titleScore, TitleBlockParser::kGuessTitleScore);
}

TEST(TitleBlockParser, RunnerUpIgnoresTheSameNumber)
{
    const Result r = parse(box({ L("SHEET NO.", 200, 130, 50, 7), L("A-101", 200, 140, 80, 24),
        L("A101", 10, 10, 30, 7), L("B-201", 10, 40, 30, 7) }));
    EXPECT_EQ(r.number, q("A-101"));
    EXPECT_TRUE(r.numberLabelled);
    // An index into the lines of the box, so 1 is the line under the label.
    EXPECT_EQ(r.numberLine, 1);
    // A101 is the same number in another spelling. It is still offered, but it must not count as a
    // rival.
    EXPECT_EQ(r.alternatives, QStringList({ q("A101"), q("B-201") }));
    // The small lines are 7 high against 24, which gives a size term of about 0.047 and a sum of
    // about 0.697. The doubles are compared exactly, so even another order of adding the terms can
    // break the check.
    const double small = 0.35 + 0.1 + 0.08 + 0.12 + std::pow(7.0 / 24.0, 1.5) * 0.3;
    EXPECT_EQ(r.runnerUp, small);  // B-201, not A101
}

TEST(TitleBlockParser, TitleFromALabel)
{
    struct Case {
        const char* name;
        QList<TextLine> lines;
        const char* title;
        TitleSource source;
        bool odd;
    };
    // A label with a colon takes the rest of its line; a bare one looks below or to the right, and
    // SHEET NAME also above. Lines below are joined while their size matches: 12 and 12 give FIRST
    // FLOOR PLAN, and the line of height 5 ends the walk. The title is then marked odd, because it
    // may have been cut short.
    const Case cases[] = {
        { "rest after a colon", { L("SHEET TITLE: FIRST FLOOR PLAN", 0, 0, 200, 8) },
            "FIRST FLOOR PLAN", TitleSource::label, false },
        { "no colon: not labelled, the guess takes the line",
            { L("SHEET TITLE FLOOR PLAN", 0, 0, 200, 8) }, "SHEET TITLE FLOOR PLAN",
            TitleSource::guess, false },
        { "two lines below a bare label",
            { L("SHEET TITLE", 0, 0, 60, 7), L("FIRST FLOOR", 0, 10, 90, 12),
                L("PLAN", 0, 24, 40, 12) },
            "FIRST FLOOR PLAN", TitleSource::label, false },
        { "a third line of another size ends the walk and is noted",
            { L("SHEET TITLE", 0, 0, 60, 7), L("FIRST FLOOR", 0, 10, 90, 12),
                L("PLAN", 0, 24, 40, 12), L("KEYED NOTES", 0, 38, 40, 5) },
            "FIRST FLOOR PLAN", TitleSource::label, true },
        { "to the right of a bare label", { L("TITLE", 0, 0, 30, 8), L("ROOF PLAN", 40, 0, 60, 8) },
            "ROOF PLAN", TitleSource::label, false },
        { "SHEET NAME looks above", { L("ROOF PLAN", 0, 0, 60, 10), L("SHEET NAME", 0, 14, 50, 6) },
            "ROOF PLAN", TitleSource::label, false },
        { "DRAWING does not", { L("ROOF PLAN", 0, 0, 60, 10), L("DRAWING", 0, 14, 50, 6) },
            "ROOF PLAN", TitleSource::guess, false },
        { "trailing dash trimmed", { L("TITLE: FLOOR PLAN -", 0, 0, 100, 8) }, "FLOOR PLAN",
            TitleSource::label, false },
        { "a joining word at the end is odd", { L("TITLE: FLOOR PLAN AND", 0, 0, 100, 8) },
            "FLOOR PLAN AND", TitleSource::label, true },
    };
    for (const Case& c : cases) {
        const Result r = parse(box(c.lines));
        EXPECT_EQ(r.title, q(c.title)) << c.name;
        EXPECT_EQ(r.titleSource, c.source) << c.name;
        EXPECT_EQ(r.titleOdd, c.odd) << c.name;
        // The score follows from the source alone. An odd title keeps its 0.95, so a caller has to
        // look at titleOdd as well.
        EXPECT_EQ(r.titleScore, c.source == TitleSource::label ? 0.95 : 0.72) << c.name;
    }
}

TEST(TitleBlockParser, ReadConfidence)
{
    // A title found by its label does not pull the result down: its 0.3 is ignored and the
    // number's 0.8 is returned.
    TextLine labelled = L("SHEET TITLE: FLOOR PLAN", 0, 0, 200, 8);
    labelled.confidence = 0.3;
    TextLine number = L("A-101", 0, 50, 60, 20);
    number.confidence = 0.8;
    EXPECT_EQ(parse(box({ labelled, number }, { 300, 200 }, ReadSource::ocr)).readConfidence, 0.8);

    // A guessed title does count, and the lower value wins: 0.5 against 0.8 gives 0.5.
    TextLine guessed = L("FLOOR PLAN", 0, 0, 100, 20);
    guessed.confidence = 0.5;
    const Result r = parse(box({ guessed, number }, { 300, 200 }, ReadSource::ocr));
    EXPECT_EQ(r.readConfidence, 0.5);
    EXPECT_FALSE(r.titleOdd);
    guessed.confidence = 0.39;  // recognized title lines this unsure are doubtful
    EXPECT_TRUE(parse(box({ guessed, number }, { 300, 200 }, ReadSource::ocr)).titleOdd);
}

TEST(TitleBlockParser, NumberLabelUnfilled)
{
    struct Case {
        const char* name;
        QList<TextLine> lines;
        bool unfilled;
    };
    // A label is unfilled when no number stands close to it. A-101 just below fills it, while the
    // same number at the far corner does not, even though the box holds a number. A sheet count
    // such as 3 OF 12 counts as filling the label, and without a label the answer is false.
    const Case cases[] = {
        { "label with its number", { L("SHEET NO", 0, 0, 50, 7), L("A-101", 0, 10, 60, 20) },
            false },
        { "label without a number", { L("SHEET NO", 0, 0, 50, 7), L("FLOOR PLAN", 100, 60, 60, 9) },
            true },
        { "number not under the label",
            { L("SHEET NO", 0, 0, 50, 7), L("A-101", 200, 150, 60, 20) }, true },
        { "only a sheet count", { L("SHEET NO 3 OF 12", 0, 0, 80, 7) }, false },
        { "no label", { L("A-101", 0, 10, 60, 20) }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleBlockParser::numberLabelUnfilled(box(c.lines)), c.unfilled) << c.name;
}

TEST(TitleBlockParser, ParseWithBoilerplate)
{
    // The firm's name is 14 high and the title 10, so a guess by size picks the wrong line until
    // the name is known as boilerplate. The set holds lines as collapsedUpper gives them, so an
    // entry in small letters would not follow that form.
    const RegionText text
        = box({ L("SMITH ARCHITECTS", 0, 0, 150, 14), L("ROOF PLAN", 0, 60, 80, 10) });
    EXPECT_EQ(parse(text).title, q("SMITH ARCHITECTS"));
    EXPECT_EQ(TitleBlockParser::parseWithBoilerplate(text, { q("SMITH ARCHITECTS") }).title,
        q("ROOF PLAN"));
}

// Title blocks in the common layouts, as their text layer gives them (reading order).
struct Layout {
    const char* name;
    // Differs per layout, because a strip and a wide box put the same corner at very different
    // coordinates.
    QSizeF frame;
    QList<TextLine> lines;
    const char* number;
    // Empty when the layout gives no title that can be relied on; the title is then not checked.
    const char* title;
};

TEST(TitleBlockParser, CommonLayouts)
{
    // The blocks are full of decoys: project numbers, dates, a superseded sheet, a detail
    // reference and sheet counts. In the bottom-right box the number stands between the two title
    // lines in reading order, so they can be joined only by position, both starting at x 190. In
    // the row of cells 2417 and A-201 have the same height and baseline, so size cannot decide
    // between them. In the merged row only the number can still be told apart.
    const Layout layouts[] = {
        { "right-hand strip", { 180, 600 },
            {
                L("SMITH + JONES ARCHITECTS", 10, 10, 160, 10),
                L("123 MAIN STREET, SUITE 400", 10, 24, 150, 7),
                L("SPRINGFIELD, IL 62701", 10, 33, 120, 7),
                L("(217) 555-0142", 10, 42, 80, 7),
                L("CITY LIBRARY RENOVATION", 10, 70, 150, 10),
                L("PROJECT NO: 2417", 10, 100, 90, 7),
                L("DATE: 01/15/2024", 10, 110, 90, 7),
                L("SCALE: 1/4\" = 1'-0\"", 10, 120, 100, 7),
                L("DRAWN BY: JD", 10, 130, 70, 7),
                L("CHECKED BY: MK", 10, 140, 70, 7),
                L("REV", 10, 170, 20, 6),
                L("DATE", 35, 170, 30, 6),
                L("DESCRIPTION", 70, 170, 60, 6),
                L("1", 10, 180, 5, 6),
                L("03/02/24", 35, 180, 30, 6),
                L("PERMIT SET", 70, 180, 50, 6),
                L("SUPERSEDES A-100", 10, 200, 90, 7),
                L("SEE 5/A501 FOR KEY PLAN", 10, 210, 120, 7),
                L("SHEET TITLE", 10, 400, 60, 7),
                L("FIRST FLOOR", 10, 412, 120, 14),
                L("PLAN", 10, 429, 40, 14),
                L("SHEET NO.", 10, 480, 50, 7),
                L("A-101", 10, 492, 100, 28),
                L("SHEET 3 OF 30", 10, 530, 70, 7),
            },
            "A-101", "FIRST FLOOR PLAN" },
        { "one-line title in the strip, sheet count under the number", { 180, 400 },
            {
                L("\u00a9 2024 SMITH + JONES", 10, 10, 120, 6),
                L("PROJECT NUMBER", 10, 40, 80, 6),
                L("2417", 10, 48, 30, 9),
                L("SHEET TITLE", 10, 200, 60, 7),
                L("BUILDING SECTIONS", 10, 212, 150, 14),
                L("SHEET NO.", 10, 300, 50, 7),
                L("S-301", 10, 312, 100, 30),
                L("SHEET 12 OF 30", 10, 350, 80, 7),
            },
            "S-301", "BUILDING SECTIONS" },
        { "bottom-right box", { 400, 120 },
            {
                L("OWNER:", 10, 10, 40, 6),
                L("DRAWING TITLE", 190, 10, 70, 6),
                L("DRAWING NO.", 330, 10, 60, 6),
                L("RIVERSIDE SCHOOL DISTRICT", 10, 20, 150, 9),
                L("ENLARGED TOILET ROOM", 190, 22, 130, 12),
                L("A-501", 330, 30, 60, 30),
                L("PLANS AND ELEVATIONS", 190, 37, 130, 12),
                L("PROJECT:", 10, 40, 40, 6),
                L("RIVERSIDE ELEMENTARY ADDITION", 10, 50, 170, 9),
                L("JOB NO. 22-104", 10, 75, 70, 6),
                L("DATE 06/30/2023", 10, 85, 70, 6),
                L("SCALE AS NOTED", 10, 95, 70, 6),
                L("REV 2", 330, 90, 30, 6),
            },
            "A-501", "ENLARGED TOILET ROOM PLANS AND ELEVATIONS" },
        { "numbers in adjacent cells on one baseline", { 500, 60 },
            {
                L("PROJECT NO.", 10, 10, 60, 6),
                L("SHEET", 120, 10, 40, 6),
                L("DATE", 200, 10, 30, 6),
                L("SHEET TITLE", 280, 10, 60, 6),
                L("2417", 10, 22, 40, 16),
                L("A-201", 120, 22, 60, 16),
                L("09/12/2018", 200, 22, 60, 8),
                L("SECOND FLOOR PLAN", 280, 22, 150, 14),
            },
            "A-201", "SECOND FLOOR PLAN" },
        { "adjacent cells merged into one line by the text layer", { 500, 60 },
            {
                L("PROJECT NO. SHEET NO. SHEET TITLE", 10, 10, 330, 6),
                L("2417 A-201 SECOND FLOOR PLAN", 10, 22, 420, 16),
            },
            "A-201", "" },
    };
    for (const Layout& layout : layouts) {
        const Result r = parse(box(layout.lines, layout.frame));
        EXPECT_EQ(r.number, q(layout.number)) << layout.name;
        if (*layout.title) {
            EXPECT_EQ(r.title, q(layout.title)) << layout.name;
            EXPECT_FALSE(r.titleOdd) << layout.name;
        }
        // The chosen number must not come back as its own alternative, even where it is found more
        // than once.
        EXPECT_FALSE(r.alternatives.contains(q(layout.number))) << layout.name;
    }
}

TEST(TitleBlockParser, DecoysLose)
{
    // Only references and superseded numbers in the box: nothing reaches the threshold.
    const Result r = parse(box({ L("SEE 5/A501", 0, 0, 80, 12),
        L("SUPERSEDES A-100", 0, 20, 120, 12), L("REFER TO A-300", 0, 40, 100, 12) }));
    // These lines are the tallest in the box and get the full size term, so it is the words in
    // front of the numbers that keep them down.
    EXPECT_EQ(r.number, q(""));
    // Beside a labelled number, a larger decoy still loses.
    const Result s = parse(box({ L("SUPERSEDES A-100", 0, 0, 200, 30),
        L("SHEET NO.", 0, 100, 50, 7), L("A-102", 0, 110, 60, 14) }));
    // The decoy is 30 high and the real number 14, so by size alone the decoy leads with 0.3
    // against about 0.1. The label and the word SUPERSEDES have to outweigh that gap.
    EXPECT_EQ(s.number, q("A-102"));
}

}  // namespace
