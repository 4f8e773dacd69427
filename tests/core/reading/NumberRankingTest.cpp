/*
 * Checks how sheet-number candidates are found in a region's text, labelled by nearby words,
 * scored and ranked. The tests follow that path: the label of a single text, the label that
 * applies to a line among its neighbours, the base score of a candidate, and the final order once
 * evidence from the rest of the set is added. Scores are compared bit for bit, so the expected
 * sums must add their terms in the same order as the code under test.
 */
#include "core/reading/NumberRanking.h"

#include "tests/core/reading/TextPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qw;

using TitleBlockParser::NumberLabel;

namespace {

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// A text-layer line whose glyph size is its height.
TextLine L(const char* text, double x, double y, double w, double h)
{
    return TextLine(q(text), QRectF(x, y, w, h), h, TextDirection::horizontal, 1.0);
}

// Wraps lines as one text-layer region; the default 300 by 200 frame is the one the spot evidence
// below refers to.
RegionText box(QList<TextLine> lines, QSizeF frame = { 300, 200 })
{
    return RegionText(0, std::move(lines), ReadSource::textLayer, frame);
}

// Lets the label tests compare words, so a failure prints "weak" rather than a number. There is no
// default case, which lets compilers warn when a new label is not handled.
const char* name(NumberLabel l)
{
    switch (l) {
    case NumberLabel::none:
        return "none";
    case NumberLabel::other:
        return "other";
    case NumberLabel::weak:
        return "weak";
    case NumberLabel::strong:
        return "strong";
    }
    return "?";
}

TEST(NumberRanking, NumberLabel)
{
    struct Case {
        const char* text;
        NumberLabel label;
    };
    // A word in front can change the label: PROJECT weakens SHEET NO, and SUPERSEDES turns SHEET
    // into other. A count such as SHEET 3 OF 12 is no label, but SHEET NO: 3 OF 12 still is.
    const Case cases[] = {
        { "Sheet No.", NumberLabel::strong }, { "DRAWING NUMBER", NumberLabel::strong },
        { "SHEET", NumberLabel::strong }, { "SHEET NO: 3 OF 12", NumberLabel::strong },
        { "PROJECT SHEET NO", NumberLabel::weak }, { "PROJECT NO", NumberLabel::other },
        { "JOB #", NumberLabel::other }, { "SUPERSEDES SHEET", NumberLabel::other },
        { "PROJECT", NumberLabel::other }, { "SHEET 3 OF 12", NumberLabel::none },
        { "SHEEET NUMBER", NumberLabel::strong },  // one extra letter in a 12-character label
        { "DWG N0", NumberLabel::none },  // a 6-character label gets no tolerance
        { "NUMBER", NumberLabel::none }, { "FLOOR PLAN", NumberLabel::none },
        { "", NumberLabel::none },
        { "SHEET NO 0123456789 0123456789 0123456789 0123456",
            NumberLabel::none },  // 49 characters
    };
    for (const Case& c : cases)
        EXPECT_STREQ(name(TitleBlockParser::numberLabel(q(c.text))), name(c.label)) << c.text;
}

TEST(NumberRanking, LabelForLine)
{
    // The line being judged is the last of each list, because the loop passes size() - 1; a new
    // case must keep that order.
    struct Case {
        const char* name;
        QList<TextLine> lines;
        NumberLabel label;
    };
    const Case cases[] = {
        { "NO under SHEET, read together",
            { L("SHEET", 10, 0, 30, 6), L("NO", 10, 8, 12, 6), L("A-101", 10, 16, 40, 12) },
            NumberLabel::strong },
        { "project number label to the left",
            { L("PROJECT NO:", 0, 50, 60, 8), L("2417", 64, 50, 30, 8) }, NumberLabel::other },
        { "sheet label to the left", { L("SHEET NO", 0, 50, 50, 8), L("A-101", 60, 50, 30, 8) },
            NumberLabel::strong },
        { "weak label to the left, the label above decides",
            { L("REVISION", 60, 36, 30, 8), L("PROJECT SHEET NO", 0, 50, 50, 8),
                L("A-101", 60, 50, 30, 8) },
            NumberLabel::other },
        { "superseded above", { L("SUPERSEDES", 0, 0, 60, 8), L("A-100", 0, 10, 40, 8) },
            NumberLabel::other },
        { "nothing near", { L("A-101", 0, 0, 40, 8) }, NumberLabel::none },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(
            name(TitleBlockParser::labelForLine(c.lines.size() - 1, c.lines)), name(c.label))
            << c.name;
}

TEST(NumberRanking, CandidateBaseScores)
{
    // Every term added in the documented order, so the sums are bit-exact.
    const double labelled = 0.35 + 0.1 + 0.08 + 0.12 + 0.25 + 0.3;
    const double reference = 0.35 + 0.1 + 0.08 - 0.35 + 0.3 - 0.45;  // SEE also labels it other
    // The last term shrinks with the glyph size relative to the region's larger text: 6 against 12
    // gives 0.5, and 0.5 to the power 1.5 times 0.3 is about 0.106 instead of the full 0.3.
    const double sized = 0.35 + 0.1 + 0.08 + 0.12 + std::pow(0.5, 1.5) * 0.3;
    // A label on the same line earns 0.3 where one above earns 0.25.
    const double inlineLabel = 0.35 + 0.1 + 0.08 + 0.12 + 0.3 + 0.3;
    struct Case {
        const char* name;
        RegionText text;
        QString value;
        double base;
        bool reference;
    };
    const Case cases[] = {
        { "alone under SHEET NO", box({ L("SHEET NO", 10, 10, 40, 6), L("A-101", 10, 20, 40, 12) }),
            q("A-101"), labelled, false },
        { "after SEE", box({ L("SEE A-101", 10, 20, 60, 12) }), q("A-101"), reference, true },
        { "half the body size", box({ L("FLOOR PLAN", 0, 0, 80, 12), L("A-101", 0, 100, 30, 6) }),
            q("A-101"), sized, false },
        { "label on the same line", box({ L("SHEET NO. A-101", 0, 0, 80, 12) }), q("A-101"),
            inlineLabel, false },
    };
    for (const Case& c : cases) {
        const QList<TitleBlockParser::Candidate> found = TitleBlockParser::numberCandidates(c.text);
        // Exactly one candidate also shows that lines such as SHEET NO and FLOOR PLAN yield none.
        // The assertion stops the test before found[0] could be read from an empty list.
        ASSERT_EQ(found.size(), 1) << c.name;
        EXPECT_EQ(found[0].value, c.value) << c.name;
        EXPECT_EQ(found[0].base, c.base) << c.name;
        EXPECT_EQ(found[0].reference, c.reference) << c.name;
    }

    // In a callout the part after the slash is the candidate, and it is marked as a reference to
    // another sheet.
    const RegionText callout = box({ L("5/A501", 0, 0, 40, 12) });
    const QList<TitleBlockParser::Candidate> calloutFound
        = TitleBlockParser::numberCandidates(callout);
    ASSERT_EQ(calloutFound.size(), 1);
    EXPECT_EQ(calloutFound[0].value, q("A501"));
    EXPECT_TRUE(calloutFound[0].reference);

    EXPECT_TRUE(TitleBlockParser::numberCandidates(box({})).isEmpty());
    EXPECT_TRUE(
        TitleBlockParser::numberCandidates(box({ L("(C) 2024 A-101", 0, 0, 90, 12) })).isEmpty());
}

TEST(NumberRanking, RankingWithEvidence)
{
    const RegionText text = box({
        L("A-101", 250, 170, 40, 12),  // at the spot
        L("A-102", 10, 10, 40, 12),
        L("A-103", 10, 40, 40, 12),
    });
    const double base = 0.35 + 0.1 + 0.08 + 0.12 + 0.3;

    SetEvidence none;
    const QList<TitleBlockParser::Scored> plain = TitleBlockParser::rankCandidates(text, none);
    ASSERT_EQ(plain.size(), 3);
    EXPECT_EQ(plain[0].value, q("A-101"));  // equal scores keep their order
    EXPECT_EQ(plain[1].value, q("A-102"));
    EXPECT_EQ(plain[0].score, base);
    EXPECT_EQ(TitleBlockParser::bestNumberScore(text), base);

    SetEvidence evidence;
    // The spot is the centre of the A-101 line: 250 + 40 / 2 = 270 and 170 + 12 / 2 = 176.
    evidence.spots = { SetEvidence::Spot { 270, 176, QSizeF(300, 200), true, 10, 12 } };
    evidence.repeated = { q("A-101"), q("A-103") };
    evidence.bookmark = SheetBookmark::parse(q("A-103 Plan"));
    evidence.boilerplate = { q("A-102") };
    const QList<TitleBlockParser::Scored> ranked = TitleBlockParser::rankCandidates(text, evidence);
    ASSERT_EQ(ranked.size(), 3);
    // A repeated value under no strong label loses 0.6 and gets no spot bonus.
    EXPECT_EQ(ranked[0].value, q("A-103"));
    // The bookmark adds 0.35 before the repeat penalty comes off: 0.95 + 0.35 - 0.6 = 0.7. That
    // puts A-103 ahead of A-102 at 0.45 and A-101 at 0.35.
    EXPECT_EQ(ranked[0].score, base + 0.35 - 0.6);
    EXPECT_EQ(ranked[1].value, q("A-102"));
    EXPECT_EQ(ranked[1].score, base - 0.5);  // a boilerplate line
    EXPECT_EQ(ranked[2].value, q("A-101"));
    EXPECT_EQ(ranked[2].score, base - 0.6);

    // Without the repeats and the bookmark, A-101 gets its spot bonus and leads with 1.25, ahead
    // of A-103 at 0.95.
    evidence.repeated.clear();
    evidence.bookmark.reset();
    EXPECT_EQ(TitleBlockParser::rankCandidates(text, evidence)[0].score, base + 0.3);
}

TEST(NumberRanking, OtherFormsNeedSupport)
{
    // A bare number is still found as a candidate, but ranking drops it when nothing supports it.
    const RegionText loose = box({ L("12", 100, 100, 20, 12) });
    ASSERT_EQ(TitleBlockParser::numberCandidates(loose).size(), 1);
    EXPECT_TRUE(TitleBlockParser::rankCandidates(loose, SetEvidence()).isEmpty());

    // The strong label above is support enough, and the number scores 1.02.
    const RegionText labelled = box({ L("SHEET NO.", 100, 84, 40, 8), L("12", 100, 100, 20, 12) });
    const QList<TitleBlockParser::Scored> ranked
        = TitleBlockParser::rankCandidates(labelled, SetEvidence());
    ASSERT_EQ(ranked.size(), 1);
    EXPECT_EQ(ranked[0].score, 0.15 + 0.12 + 0.45 + 0.3);

    // A confident shape of the set supports a lone digits-first number, unless another lone
    // number of the same form competes.
    SetEvidence shapes;
    // In a shape 9 stands for a digit and l for a letter, so 3A1 and 4B2 both have the shape 9l9.
    shapes.shapes = { q("9l9") };
    const RegionText shaped = box({ L("3A1", 100, 100, 30, 12) });
    ASSERT_EQ(TitleBlockParser::rankCandidates(shaped, shapes).size(), 1);
    EXPECT_EQ(TitleBlockParser::rankCandidates(shaped, shapes)[0].score, 0.22 + 0.12 + 0.3 + 0.2);
    // With two lone numbers of that shape neither can be preferred, so both are dropped.
    const RegionText rivals = box({ L("3A1", 100, 100, 30, 12), L("4B2", 100, 150, 30, 12) });
    EXPECT_TRUE(TitleBlockParser::rankCandidates(rivals, shapes).isEmpty());
}

}  // namespace
