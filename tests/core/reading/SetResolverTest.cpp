/*
 * Checks how a page's parsed number and title, its text-layer lines, recognition reads of the
 * page, evidence from the set and the bookmarks combine into one SheetRecord. Many tests build a
 * Result by hand and pass it to resolveSet beside a matching page, so the parser has no part in
 * which rule decides; others run TitleBlockParser or analyze for the path from lines to record.
 * Texts and results are parallel lists, and bookmarks are keyed by the same zero-based position.
 * Where a Result refers to lines, numberLine and titleLines index the page's own line list.
 */
#include "core/reading/SheetAnalyzer.h"
#include "core/reading/SheetNumber.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace qw;

namespace {

using TitleBlockParser::Result;
using TitleBlockParser::TitleSource;

// The height is passed twice, as the box height and as the size of the type, so a test that makes
// a line taller also makes its type larger.
TextLine line(const QString& text, double x, double y, double w, double h)
{
    return TextLine(text, QRectF(x, y, w, h), h, TextDirection::horizontal, 1.0);
}

// Builds a Result whose number counts as labelled. Tests about unlabelled numbers clear that flag
// afterwards, and tests whose page has real lines also set numberLine, because nothing here ties
// the number to a line.
Result numbered(const QString& number, double score, double runnerUp, double titleScore,
    TitleSource source = TitleSource::label, const QString& title = "FLOOR PLAN")
{
    Result r;
    r.number = number;
    r.numberScore = score;
    r.runnerUp = runnerUp;
    r.title = title;
    r.titleScore = titleScore;
    r.titleSource = source;
    r.numberLabelled = true;
    return r;
}

// Resolves position 0 of a set of n empty text-layer pages whose results are `r` then copies.
SheetRecord resolve(const Result& r, int n = 1, const SheetAnalyzer::Bookmarks& bookmarks = {})
{
    // Both lists grow together: results[i] must belong to texts[i]. The pages hold no lines, so
    // the outcome depends on the Result, the bookmarks and the size of the set.
    SheetAnalyzer::Texts texts;
    SheetAnalyzer::Results results;
    for (int i = 0; i < n; ++i) {
        texts.push_back(RegionText(i, {}, ReadSource::textLayer, QSizeF(200, 400)));
        results.push_back(r);
    }
    // No spots, no numbering and no off-spot positions are given, which leaves the rules that need
    // such evidence out of play. OffSpotPage passes { 0 } as the sixth argument to bring them in.
    return SheetAnalyzer::resolveSet(
        0, texts, results, SetEvidence(), bookmarks, {}, false, std::nullopt);
}

// The expected values fit (score - 0.3) / 0.6 times a title factor of 0.75 + 0.25 * titleScore,
// with 0 for a score of 0.3 or less. A score of 0.6 without a title score gives 0.5 * 0.75 =
// 0.375, which rounds to 0.38. A runner-up only 0.1 behind brings a full 1.0 down to 0.4, so a
// change to the penalty for close rivals shows up in that row alone.
TEST(SetResolver, Confidence)
{
    struct Row {
        const char* name;
        double score, runnerUp, titleScore, want;
    } rows[] = {
        { "score 0.3 or less", 0.3, 0, 1.0, 0 },
        { "clear winner with a labelled title", 0.9, 0, 1.0, 1.0 },
        { "close runner-up", 0.9, 0.8, 1.0, 0.4 },
        { "no title score, rounded to hundredths", 0.6, 0, 0, 0.38 },
    };
    for (const Row& row : rows) {
        const SheetRecord r = resolve(numbered("A-101", row.score, row.runnerUp, row.titleScore));
        EXPECT_DOUBLE_EQ(r.confidence, row.want) << row.name;
        EXPECT_EQ(r.source, ReadSource::textLayer);
    }
}

TEST(SetResolver, LowConfidenceNumberGivesWayInLargerSets)
{
    // (0.45 - 0.3) / 0.6 = 0.25, times 0.75 for the missing title score, is 0.1875 and rounds to
    // 0.19.
    const Result weak = numbered("A-101", 0.45, 0, 0.0);  // confidence 0.19
    // With four pages the weak number moves from number to the first alternative and the
    // confidence stays as computed; with three pages the same Result keeps its number. The two
    // calls pin both sides of the size limit.
    const SheetRecord four = resolve(weak, 4);
    EXPECT_TRUE(four.number.isEmpty());
    // QList::value returns an empty string when the list is empty, so a lost alternative fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(four.alternatives.value(0), "A-101");
    EXPECT_DOUBLE_EQ(four.confidence, 0.19);
    EXPECT_EQ(resolve(weak, 3).number, "A-101");
}

TEST(SetResolver, SmallSetsDoubtUnlabelledNumbers)
{
    // Strong score, no runner-up and a full title score: the missing label is the one thing left
    // to doubt. Three pages raise the doubt and five do not; the test leaves four open.
    Result r = numbered("A-101", 0.9, 0, 1.0);
    r.numberLabelled = false;
    EXPECT_TRUE(resolve(r, 3).numberUnsure);
    EXPECT_FALSE(resolve(r, 5).numberUnsure);
}

TEST(SetResolver, BookmarkFillsAMissingNumber)
{
    // An empty number with score 0 leaves the gap to fill. The title score of 0.95 is there for
    // the title factor: 0.75 + 0.25 * 0.95 = 0.9875.
    Result r = numbered("", 0, 0, 0.95);
    const auto bm = SheetBookmark::parse("E-201 - POWER PLAN");
    ASSERT_TRUE(bm);
    // The key 0 is the page's position. The bookmark supplies the number, and the record keeps the
    // bookmark's text to show where it came from. The number then counts with a score of 0.75 in
    // place of the parsed 0.
    const SheetRecord rec = resolve(r, 1, { { 0, *bm } });
    EXPECT_EQ(rec.number, "E-201");
    EXPECT_EQ(rec.bookmark, QString("E-201 - POWER PLAN"));
    // 0.75 gives (0.75 - 0.3) / 0.6 = 0.75, times the title factor 0.9875.
    EXPECT_DOUBLE_EQ(rec.confidence, 0.74);
}

TEST(SetResolver, GuessedTitleOutsideTheUsualPlace)
{
    // This Result and the one named word below share scores and source and differ in the title
    // text alone, so the text decides which guess is dropped and which is kept as unsure.
    const Result guessed = numbered("A-101", 0.9, 0, 0.72, TitleSource::guess, "A1 WING 2");
    const SheetRecord dropped = resolve(guessed, 2);
    EXPECT_TRUE(dropped.title.isEmpty());
    // The unsure flag belongs to a title that is present; a dropped title leaves it unset.
    EXPECT_FALSE(dropped.titleUnsure);

    const Result word = numbered("A-101", 0.9, 0, 0.72, TitleSource::guess, "NORTH WING");
    const SheetRecord kept = resolve(word, 2);
    EXPECT_EQ(kept.title, "NORTH WING");
    EXPECT_TRUE(kept.titleUnsure);

    const auto bm = SheetBookmark::parse("A-101 - First Floor Plan");
    ASSERT_TRUE(bm);
    // Both pages carry the bookmark. It confirms the number A-101 and fills in for the dropped
    // guess, but the title it supplies is still marked unsure.
    const SheetRecord fromBookmark = resolve(guessed, 2, { { 0, *bm }, { 1, *bm } });
    EXPECT_EQ(fromBookmark.title, "First Floor Plan");
    EXPECT_EQ(fromBookmark.bookmark, QString("A-101 - First Floor Plan"));
    EXPECT_TRUE(fromBookmark.titleUnsure);
}

TEST(SetResolver, NothingReadAndAlternativesCapped)
{
    // The page itself says textLayer, yet a record with neither number nor title reports the
    // source none.
    const SheetRecord none = resolve(Result(), 1);
    EXPECT_EQ(none.source, ReadSource::none);
    EXPECT_DOUBLE_EQ(none.confidence, 0);

    // Seven alternatives go in and five come out.
    Result many = numbered("A-101", 0.9, 0, 1.0);
    many.alternatives = { "A-102", "A-103", "A-104", "A-105", "A-106", "A-107", "A-108" };
    EXPECT_EQ(resolve(many).alternatives.size(), 5);
}

// A recognition read of the page with its number under a label replaces an unlabelled number
// read from the text layer; the page's number becomes the first alternative.
TEST(SetResolver, LabelledReadReplacesUnlabelledNumber)
{
    // The page's A-101 and the read's A-107 have identical boxes, 20 high. By height and place the
    // read would lose, as ReadNumberNeedsATallerLine shows for equal labelling, so its label must
    // be what wins here.
    RegionText page(0, { line("ACME", 10, 10, 50, 8), line("A-101", 10, 350, 60, 20) },
        ReadSource::textLayer, QSizeF(200, 400));
    RegionText read(0, { line("SHEET NUMBER", 10, 330, 60, 6), line("A-107", 10, 350, 60, 20) },
        ReadSource::ocr, QSizeF(200, 400));
    read.lines.first().confidence = 0.9;
    page.recognized = { read };
    Result r = numbered("A-101", 0.7, 0, 0.0, TitleSource::none, "");
    r.numberLabelled = false;
    // Index 1 is the A-101 line; index 0 is ACME.
    r.numberLine = 1;
    const SheetRecord rec
        = SheetAnalyzer::resolveSet(0, { page }, { r }, SetEvidence(), {}, {}, false, std::nullopt);
    EXPECT_EQ(rec.number, "A-107");
    EXPECT_EQ(rec.alternatives.value(0), "A-101");
    EXPECT_EQ(rec.source, ReadSource::ocr);
    // A label in the read settles which number is used but does not remove the doubt, since the
    // page's own text disagrees.
    EXPECT_TRUE(rec.numberUnsure);
}

// An off-spot page: a recognition read with its number at the set's usual place wins, unless the
// page's bookmark names the page's own number; without one, an unlabelled number in small type
// is dropped unless the bookmark agrees.
TEST(SetResolver, OffSpotPage)
{
    // The spot is the centre of the box that the read's A-107 gets below: 10 + 60 / 2 = 40 and 350
    // + 20 / 2 = 360. The page's own A-101 starts at (120, 40), far from it. The spot's size of 10
    // is what the page's type is measured against.
    SetEvidence evidence;
    SetEvidence::Spot spot;
    spot.x = 40;
    spot.y = 360;
    spot.frame = QSizeF(200, 400);
    spot.letters = true;
    spot.pages = 8;
    spot.size = 10;
    evidence.spots = { spot };
    // The size varies by row because small type is judged against the spot: 5 is half of 10 and is
    // dropped, 6 is exactly 0.6 of it and stays. The rows with a read use 10, so that small type
    // cannot be the cause of their result.
    auto page = [](double size) {
        return RegionText(0, { line("ACME", 10, 10, 50, 8), line("A-101", 120, 40, 60, size) },
            ReadSource::textLayer, QSizeF(200, 400));
    };
    Result r = numbered("A-101", 0.7, 0, 0.0, TitleSource::none, "");
    r.numberLabelled = false;
    r.numberLine = 1;
    // Written without the hyphen on purpose: agreement with A-101 must not depend on punctuation.
    const auto agreeing = SheetBookmark::parse("A101 - PLAN");
    ASSERT_TRUE(agreeing);

    // Each row expects four things together. A number that loses must turn up in alternatives, the
    // source must follow the number that won, and the unsure flag is cleared where the bookmark
    // agrees with the page's number.
    struct Row {
        const char* name;
        double size;
        bool withRead;
        SheetAnalyzer::Bookmarks bookmarks;
        const char* number;
        QStringList alternatives;
        ReadSource source;
        bool unsure;
    } rows[] = {
        { "small type is dropped", 5, false, {}, "", { "A-101" }, ReadSource::none, false },
        { "at 0.6 of the spot size it stays", 6, false, {}, "A-101", {}, ReadSource::textLayer,
            true },
        { "an agreeing bookmark keeps it", 5, false, { { 0, *agreeing } }, "A-101", {},
            ReadSource::textLayer, false },
        { "a read at the spot wins", 10, true, {}, "A-107", { "A-101" }, ReadSource::ocr, true },
        { "but not over a number the bookmark names", 10, true, { { 0, *agreeing } }, "A-101",
            { "A-107" }, ReadSource::textLayer, false },
    };
    for (const Row& row : rows) {
        RegionText t = page(row.size);
        if (row.withRead)
            t.recognized
                = { RegionText(0, { line("A-107", 10, 350, 60, 20) }, ReadSource::ocr, t.frame) };
        // The { 0 } marks position 0 as an off-spot page; the spot in evidence says where the set
        // usually puts its numbers.
        const SheetRecord rec = SheetAnalyzer::resolveSet(
            0, { t }, { r }, evidence, row.bookmarks, { 0 }, false, std::nullopt);
        EXPECT_EQ(rec.number, row.number) << row.name;
        EXPECT_EQ(rec.alternatives, row.alternatives) << row.name;
        EXPECT_EQ(rec.source, row.source) << row.name;
        EXPECT_EQ(rec.numberUnsure, row.unsure) << row.name;
    }
}

// With equal labelling a read's number wins only when its line is more than 1.4 times as tall,
// and never when that line lies over the text layer's own number: the recognizer's line box then
// holds the same glyphs and whatever marks it joined to them (a real set read "C100" as "MS100").
TEST(SetResolver, ReadNumberNeedsATallerLine)
{
    // The page's number is 20 high, so the limit is 1.4 * 20 = 28. A read line of 28.0 does not
    // pass, while 28.5 does. In the last row the line is twice as tall, but its box runs from 0 to
    // 70 across and 340 to 380 down and so covers the page's number at 10 to 70 and 350 to 370.
    struct Row {
        const char* name;
        QRectF readLine;
        const char* number;
        const char* alternative;
    } rows[] = {
        { "1.4 times as tall elsewhere", QRectF(120, 300, 60, 28.0), "A-101", "A-107" },
        { "taller elsewhere", QRectF(120, 300, 60, 28.5), "A-107", "A-101" },
        { "taller over the page's number", QRectF(0, 340, 70, 40), "A-101", "A-107" },
    };
    for (const Row& row : rows) {
        RegionText page(0, { line("ACME", 10, 10, 50, 8), line("A-101", 10, 350, 60, 20) },
            ReadSource::textLayer, QSizeF(200, 400));
        page.recognized = { RegionText(0,
            { TextLine(
                "A-107", row.readLine, row.readLine.height(), TextDirection::horizontal, 0.7) },
            ReadSource::ocr, QSizeF(200, 400)) };
        Result r = numbered("A-101", 0.7, 0, 0.0, TitleSource::none, "");
        // The read has no label line either, so labelling is equal and the height rule gets to
        // decide.
        r.numberLabelled = false;
        r.numberLine = 1;
        const SheetRecord rec = SheetAnalyzer::resolveSet(
            0, { page }, { r }, SetEvidence(), {}, {}, false, std::nullopt);
        EXPECT_EQ(rec.number, row.number) << row.name;
        EXPECT_EQ(rec.alternatives, QStringList { row.alternative }) << row.name;
        // Whichever number wins, it has no label and the page is a set of its own, so it stays
        // unsure.
        EXPECT_TRUE(rec.numberUnsure) << row.name;
    }
}

// A recognition read never takes the place of a number the page itself confirms: one its
// bookmark names, or one written the way the set writes its numbers when the read's is not. The
// shape of a real set: the title strip's last line ends in "(A151)", a tight box clipped the line
// above, and the recognizer joined those marks into a tall line it read as "O55".
TEST(SetResolver, ReadNeverOverrulesAConfirmedNumber)
{
    const QSizeF frame(400, 60);
    const TextLine own = line("Reflected Ceiling Plan at Foundation - (A151)", 10, 36, 380, 12);
    // The parsed bookmark is dereferenced at once, so the text given here has to be one that parse
    // accepts.
    const auto bookmark = [](const char* text) {
        return SheetAnalyzer::Bookmarks { { 0, *SheetBookmark::parse(text) } };
    };
    // The misreads share the set's shape; the length of the digit run tells them apart.
    EXPECT_EQ(SheetNumber::shape("O55"), SheetNumber::shape("A151"));
    // A301 and A151 are both one letter and three digits. The misreads differ in the length of the
    // digits: O55 and Q00 have two, C5, A2 and SS3 have one.
    EXPECT_EQ(SheetAnalyzer::numbering("A301"), SheetAnalyzer::numbering("A151"));
    for (const char* misread : { "O55", "SS3", "Q00", "C5", "A2" })
        EXPECT_NE(SheetAnalyzer::numbering(misread), SheetAnalyzer::numbering("A151")) << misread;
    // A101 stands in for the rest of the set. A151 and A153 are written the same way and fit; SS3
    // does not.
    const QSet<QString> setNumbering { SheetAnalyzer::numbering("A101") };
    // The rows go in pairs: each kind of confirmation that keeps A151 has a counterpart in which
    // it is absent or also favours the read, and then the read wins. If the read's number fits the
    // numbering as well, the numbering no longer speaks for the page's number.
    struct Row {
        const char* name;
        const char* readNumber;
        bool readLabelled;
        SheetAnalyzer::Bookmarks bookmarks;
        QSet<QString> numbering;
        const char* number;
        QStringList alternatives;
        ReadSource source;
    } rows[] = {
        { "the bookmark names the page's number", "O55", false,
            bookmark("A151 - Reflected Ceiling Plan at Foundation"), {}, "A151", { "O55" },
            ReadSource::textLayer },
        { "the page's number fits the set's numbering, the read's doesn't", "SS3", false, {},
            setNumbering, "A151", { "SS3" }, ReadSource::textLayer },
        { "a labelled read against a bookmarked number", "O55", true,
            bookmark("A151 - Reflected Ceiling Plan at Foundation"), {}, "A151", { "O55" },
            ReadSource::textLayer },
        { "nothing confirms the page's number", "O55", false, {}, {}, "O55", { "A151" },
            ReadSource::ocr },
        { "both fit the set's numbering", "A153", false, {}, setNumbering, "A153", { "A151" },
            ReadSource::ocr },
        { "the bookmark names the read's number", "A153", false,
            bookmark("A153 - Reflected Ceiling Plan at Foundation"), setNumbering, "A153",
            { "A151" }, ReadSource::ocr },
    };
    for (const Row& row : rows) {
        RegionText page(
            0, { line("3232 Aalseth", 200, 0, 100, 4), own }, ReadSource::textLayer, frame);
        // The label is put in front of the number and to its left, which makes the read a labelled
        // one. Such a read beats an unlabelled number in LabelledReadReplacesUnlabelledNumber, but
        // here the bookmark outranks it.
        QList<TextLine> readLines { line(row.readNumber, 200, 0, 40, 20) };
        if (row.readLabelled)
            readLines.prepend(line("SHEET NO", 150, 5, 40, 6));
        for (TextLine& l : readLines)
            l.confidence = 0.9;
        page.recognized = { RegionText(0, readLines, ReadSource::ocr, frame) };
        Result r = numbered(
            "A151", 0.8, 0, 0.5, TitleSource::guess, "Reflected Ceiling Plan at Foundation");
        r.numberLabelled = false;
        r.numberLine = 1;
        SetEvidence evidence;
        // An empty set of numberings confirms nothing, which is how the rows without it fall back
        // to labels, height and bookmark.
        evidence.numbering = row.numbering;
        const SheetRecord rec = SheetAnalyzer::resolveSet(
            0, { page }, { r }, evidence, row.bookmarks, {}, false, std::nullopt);
        EXPECT_EQ(rec.number, row.number) << row.name;
        EXPECT_EQ(rec.alternatives, row.alternatives) << row.name;
        EXPECT_EQ(rec.source, row.source) << row.name;
    }
}

// A title read under a label replaces a guessed one, unless the page's bookmark confirms the
// guessed title and not the read's.
TEST(SetResolver, ReadTitleAgainstTheBookmark)
{
    // Page and read hold the same number in the same box, so the title is the one point on which
    // they differ.
    RegionText page(0, { line("FLOOR PLAN", 10, 100, 100, 14), line("A-101", 10, 350, 60, 20) },
        ReadSource::textLayer, QSizeF(200, 400));
    RegionText read(0,
        { line("SHEET TITLE", 10, 90, 60, 6), line("ROOF PLAN", 10, 100, 100, 14),
            line("A-101", 10, 350, 60, 20) },
        ReadSource::ocr, QSizeF(200, 400));
    for (TextLine& l : read.lines)
        l.confidence = 0.9;
    page.recognized = { read };
    // Guards the setup: if the parser did not take ROOF PLAN as a labelled title, the rows below
    // would test some other rule.
    ASSERT_EQ(TitleBlockParser::parse(read, SetEvidence()).titleSource, TitleSource::label);
    Result r = numbered("A-101", 0.8, 0, 0.5, TitleSource::guess, "FLOOR PLAN");
    r.numberLine = 1;
    r.titleLines = { 0 };
    const struct {
        const char* name;
        const char* bookmark;
        const char* title;
        ReadSource source;
    } rows[] = {
        { "no bookmark", nullptr, "ROOF PLAN", ReadSource::ocr },
        { "the bookmark names the page's title", "A-101 - FLOOR PLAN", "FLOOR PLAN",
            ReadSource::textLayer },
        { "the bookmark names the read's title", "A-101 - ROOF PLAN", "ROOF PLAN",
            ReadSource::ocr },
    };
    // The source follows the title that was used, although the number is the same in both texts.
    for (const auto& row : rows) {
        SheetAnalyzer::Bookmarks bookmarks;
        if (row.bookmark)
            bookmarks[0] = *SheetBookmark::parse(row.bookmark);
        const SheetRecord rec = SheetAnalyzer::resolveSet(
            0, { page }, { r }, SetEvidence(), bookmarks, {}, false, std::nullopt);
        EXPECT_EQ(rec.title, row.title) << row.name;
        EXPECT_EQ(rec.source, row.source) << row.name;
        // The bookmark decides between two titles here but supplies neither the number nor the
        // title, so it is not recorded.
        EXPECT_FALSE(rec.bookmark) << row.name;
    }
}

// Cleanup that changed only the title is recorded; cleanup that changed the number is undone.
TEST(SetResolver, CleanupCheck)
{
    // In a cleaned line, text holds the result and read holds what the recognizer gave before
    // cleanup. Here the two differ in the title alone.
    TextLine title = line("FLOOR PLAN", 10, 100, 100, 14);
    title.read = QString("FL00R PLAN");
    RegionText page(0, { line("SHEET NO", 10, 330, 60, 6), line("A-101", 10, 340, 60, 20), title },
        ReadSource::ocr, QSizeF(200, 400));
    const SheetRecord titleOnly
        = SheetAnalyzer::resolveSet(0, { page }, { TitleBlockParser::parse(page, SetEvidence()) },
            SetEvidence(), {}, {}, false, std::nullopt);
    EXPECT_EQ(titleOnly.number, "A-101");
    EXPECT_EQ(titleOnly.title, "FLOOR PLAN");
    EXPECT_EQ(titleOnly.ocrRead, QString("FL00R PLAN"));
    // An assertion that stops the test, because the next check indexes the first change.
    ASSERT_EQ(titleOnly.ocrChanges.size(), 1u);
    EXPECT_EQ(titleOnly.ocrChanges[0],
        (OCRChange { "FL00R PLAN", "FLOOR PLAN", OCRChange::Kind::candidate }));

    // Now the number line differs too: its text stays A-101 while the raw read says A-107. The
    // page is parsed again below so that its Result comes from the changed lines.
    page.lines[1].read = QString("A-107");
    const SheetRecord numberChanged
        = SheetAnalyzer::resolveSet(0, { page }, { TitleBlockParser::parse(page, SetEvidence()) },
            SetEvidence(), {}, {}, false, std::nullopt);
    EXPECT_EQ(numberChanged.number, "A-107");
    // Undoing is for the page as a whole: the title returns to its raw form along with the number,
    // and no change, tie or raw read is left on the record.
    EXPECT_EQ(numberChanged.title, "FL00R PLAN");
    EXPECT_FALSE(numberChanged.ocrRead);
    EXPECT_TRUE(numberChanged.ocrChanges.empty());
    EXPECT_TRUE(numberChanged.ocrTies.empty());
}

// Goes through analyze, which gets just the pages and the bookmarks and has to judge for itself
// whether those bookmarks can be relied on. The SetResolver tests skip that judgement by handing
// bookmarks straight to resolveSet.
TEST(Analyze, BookmarkDecisionAndEmptySets)
{
    // A bookmark for position 0 must not create a record when there are no pages.
    EXPECT_TRUE(
        SheetAnalyzer::analyze({}, { { 0, *SheetBookmark::parse("A-101 - PLAN") } }).empty());

    auto page = [](int i, const QString& number) {
        return RegionText(i,
            { line("SHEET NUMBER", 10, 330, 60, 6), line(number, 10, 350, 60, 20) },
            ReadSource::textLayer, QSizeF(200, 400));
    };
    // One page, one bookmark that disagrees and matches no candidate: ignored.
    const auto wrong = SheetAnalyzer::analyze(
        { page(0, "A-101") }, { { 0, *SheetBookmark::parse("M-500 - HVAC") } });
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_EQ(wrong[0].number, "A-101");
    EXPECT_FALSE(wrong[0].bookmark);

    // Two pages with only one bookmark: ignored, even where it would fill a gap.
    RegionText blank(1, {}, ReadSource::none, QSizeF(200, 400));
    // The bookmark is keyed to position 1, the blank page, so nothing confirms it against a number
    // that was read.
    const auto two = SheetAnalyzer::analyze(
        { page(0, "A-101"), blank }, { { 1, *SheetBookmark::parse("A-102 - PLAN") } });
    EXPECT_TRUE(two[1].number.isEmpty());
    // With two bookmarks that agree where there is a number, the bookmark fills the gap.
    const auto trusted = SheetAnalyzer::analyze({ page(0, "A-101"), blank },
        { { 0, *SheetBookmark::parse("A-101 - PLAN") },
            { 1, *SheetBookmark::parse("A-102 - PLAN") } });
    EXPECT_EQ(trusted[1].number, "A-102");
    // A number taken from a bookmark is flagged, so it can be told from one read off the page.
    EXPECT_TRUE(trusted[1].flags.count(SheetFlag::bookmark));
}

}  // namespace

// A read that took its text layer's place gives it back where the page confirms the text layer
// against it: by number, or by title when both read the same number.
TEST(SetResolver, KeptTextLayers)
{
    const QSizeF frame(200, 400);
    const RegionText layer(0,
        { line("FLOOR PLAN", 10, 100, 100, 14), line("A-101", 10, 350, 60, 20) },
        ReadSource::textLayer, frame);
    // Marks each line with a recognition confidence of 0.9 in place of the 1.0 that line() gives.
    const auto read = [&](const QList<TextLine>& lines) {
        RegionText r(0, lines, ReadSource::ocr, frame);
        for (TextLine& l : r.lines)
            l.confidence = 0.9;
        return r;
    };
    // Differs from the layer in the number alone; otherTitle below has the layer's number and a
    // different, labelled title. Each read thus tests one way of confirming the layer.
    const RegionText otherNumber
        = read({ line("FLOOR PLAN", 10, 100, 100, 14), line("A-107", 10, 350, 60, 20) });
    const RegionText otherTitle = read({ line("SHEET TITLE", 10, 90, 60, 6),
        line("ROOF PLAN", 10, 100, 100, 14), line("A-101", 10, 350, 60, 20) });
    // The read member is a reference to one of the two locals above, which must outlive the table.
    const struct {
        const char* name;
        const RegionText& read;
        const char* bookmark;
        bool back;
    } rows[] = {
        { "the bookmark names the text layer's number", otherNumber, "A-101 - FLOOR PLAN", true },
        { "nothing confirms the text layer's number", otherNumber, nullptr, false },
        { "the bookmark names the read's number", otherNumber, "A-107 - FLOOR PLAN", false },
        { "one number, the bookmark names the text layer's title", otherTitle, "A-101 - FLOOR PLAN",
            true },
        { "one number, the bookmark names the read's title", otherTitle, "A-101 - ROOF PLAN",
            false },
    };
    for (const auto& row : rows) {
        // A copy, so that row.read stays without a replaced layer and can serve in the expected
        // value below.
        RegionText replacing = row.read;
        replacing.replaced = { layer };
        SheetAnalyzer::Bookmarks bookmarks;
        if (row.bookmark)
            bookmarks.emplace(0, *SheetBookmark::parse(row.bookmark));
        // The optional is empty when no page gets its text layer back. Otherwise it holds the
        // texts for the set with the layers restored.
        const std::optional<SheetAnalyzer::Texts> kept
            = SheetAnalyzer::keptTextLayers({ replacing }, SetEvidence(), bookmarks);
        ASSERT_EQ(kept.has_value(), row.back) << row.name;
        if (!kept)
            continue;
        // The two texts swap roles: the layer is the page again and the read moves into its
        // recognized list, so what was recognized is not lost.
        RegionText expected = layer;
        expected.recognized = { row.read };
        EXPECT_EQ(*kept, SheetAnalyzer::Texts { expected }) << row.name;
    }
}
