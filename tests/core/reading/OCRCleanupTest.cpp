/*
 * Checks the repair of OCR misreadings in title text. Single words are snapped to a vocabulary by
 * swapping lookalike characters, whole lines are chosen among several candidate readings, and
 * tokens shaped like sheet numbers are left as read. Where two repairs are equally good the text
 * stays as it was and the options are reported as a tie. The last cases, on clean(), combine these
 * steps.
 */
#include "core/reading/OCRCleanup.h"

#include "tests/core/reading/TextPrinters.h"

#include <gtest/gtest.h>

using namespace qw;

using OCRCleanup::Snap;

namespace qw::OCRCleanup {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of
// Snap; in the unnamed namespace below, failures would print raw bytes.
inline void PrintTo(const Snap& s, std::ostream* os)
{
    *os << (s.kind == Snap::Kind::fixed ? "fixed "
            : s.kind == Snap::Kind::tie ? "tie "
                                        : "unchanged ")
        << s.word.toStdString() << ' ' << s.options.join(QLatin1Char(',')).toStdString();
}
}  // namespace qw::OCRCleanup

namespace {

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(OCRCleanup, Vocabulary)
{
    // Adding or removing a vocabulary word means changing both counts.
    EXPECT_EQ(OCRCleanup::vocabularyList().size(), 194);
    EXPECT_EQ(OCRCleanup::vocabulary().size(), 194);  // no word repeats
    EXPECT_TRUE(OCRCleanup::vocabulary().contains(q("TELECOMMUNICATIONS")));
}

TEST(OCRCleanup, SnapWords)
{
    struct Case {
        const char* word;
        Snap expected;
    };
    // The result keeps the case and the outer punctuation of the word as read. PLAN5 needs one
    // swap and 5CHEDU1E5 three (5 to S, 1 to L, 5 to S). RN read for M also counts, so
    // TELECORNRNUNICATIONS shrinks from 20 letters to 18. A word already in the vocabulary, such
    // as FLOOR, comes back as unchanged.
    const Case cases[] = {
        { "PLAN5", Snap::fixedTo(q("PLANS")) },
        { "5CHEDU1E5", Snap::fixedTo(q("SCHEDULES")) },  // third substitution made with two made
        { "F100R", Snap::none() },  // shaped like a sheet number (as A101R)
        { "E1EVAT10N5", Snap::none() },  // would need four
        { "|NDEX", Snap::fixedTo(q("INDEX")) },  // the bar costs one
        { "RNAIN", Snap::fixedTo(q("MAIN")) },
        { "ROORN", Snap::fixedTo(q("ROOM")) },
        { "TELECORNRNUNICATIONS", Snap::fixedTo(q("TELECOMMUNICATIONS")) },  // longer than any word
        { "f1oor", Snap::fixedTo(q("floor")) },
        { "F1oor", Snap::fixedTo(q("Floor")) },
        { "(F1OOR)", Snap::fixedTo(q("(FLOOR)")) },
        { "AB", Snap::none() },
        { "1234", Snap::none() },
        { "A101", Snap::none() },  // a sheet number
        { "12", Snap::none() },
        { "FL00R-PLAN", Snap::none() },
        { "OF", Snap::none() },
        { "FLOOR", Snap::none() },
        { "...", Snap::none() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OCRCleanup::snap(q(c.word)), c.expected) << c.word;
}

TEST(OCRCleanup, SnapTiesInReadCase)
{
    // Both words are reachable because 1 can stand for L or I, which the built-in vocabulary would
    // not guarantee.
    const QSet<QString> vocabulary = { q("LOOP"), q("IOOP") };
    EXPECT_EQ(OCRCleanup::snap(q("1oop"), vocabulary), Snap::tieOf({ q("ioop"), q("loop") }));
    const auto [text, ties] = OCRCleanup::snapWords(q("THE  1OOP\tX"), vocabulary);
    EXPECT_EQ(text, q("THE  1OOP\tX"));  // spacing kept exactly, the tie left as read
    ASSERT_EQ(ties.size(), 1);
    EXPECT_EQ(ties[0], (OCRTie { q("1OOP"), { q("IOOP"), q("LOOP") } }));
}

TEST(OCRCleanup, LongRunsOfLookalikesAreNotExpanded)
{
    // 300 characters of I, l, 1 and | can reach no title word; they must come back untouched
    // at once rather than after an expansion cubic in the length.
    QString run;
    for (int i = 0; i < 75; ++i)
        run += q("Il1|");
    EXPECT_EQ(OCRCleanup::snap(run), Snap::none());
    // The long run must not stop the next word of the same line from being repaired.
    const auto [text, ties] = OCRCleanup::snapWords(run + q(" PLAN5"));
    EXPECT_EQ(text, run + q(" PLANS"));
    EXPECT_TRUE(ties.isEmpty());
}

TEST(OCRCleanup, LooksLikeSheetNumber)
{
    struct Case {
        const char* token;
        bool number;
    };
    // Outer brackets are ignored, and one letter may follow the digits. PLAN5 must be false, or
    // snap() would leave it alone as a number.
    const Case cases[] = {
        { "12", true },
        { "A101R", true },
        { "A101A", true },
        { "(A-101)", true },
        { "PLAN5", false },
        { "FLOOR", false },
        { "AB12CD", false },
        { "A1BC2", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OCRCleanup::looksLikeSheetNumber(q(c.token)), c.number) << c.token;
    // Tokens come back in upper case without the comma, and the callout 5/A2 is not taken as a
    // sheet number.
    EXPECT_EQ(OCRCleanup::numberTokens(q("see a-101, 5/A2 (floor)")), QStringList({ q("A-101") }));
}

TEST(OCRCleanup, ScoreAndVocabularyText)
{
    // The score is the share of known words: FLOOR is known and PIAN is not, so 1 of 2. Text
    // without a countable word gives 0 instead of dividing by zero.
    EXPECT_EQ(OCRCleanup::score(q("FLOOR PIAN")), 0.5);
    EXPECT_EQ(OCRCleanup::score(q("floor plan")), 1.0);
    EXPECT_EQ(OCRCleanup::score(q("A 1 - 2")), 0.0);
    // One differing character is close enough to take the vocabulary reading; two, as in FL00R,
    // are not.
    EXPECT_EQ(OCRCleanup::vocabularyText(q("F1OOR PLAN"), q("FLOOR PLAN")), q("FLOOR PLAN"));
    EXPECT_EQ(OCRCleanup::vocabularyText(q("FL00R PLAN"), q("FLOOR PLAN")), std::nullopt);
    EXPECT_EQ(OCRCleanup::vocabularyText(q("A-101"), q("FLOOR PLAN")), std::nullopt);
    EXPECT_EQ(OCRCleanup::vocabularyText(q("FLOOR"), std::nullopt), std::nullopt);
}

TEST(OCRCleanup, Clean)
{
    using Kind = OCRChange::Kind;
    struct Case {
        const char* name;
        QStringList candidates;
        std::optional<QString> vocabularyReading;
        OCRCleanup::Line expected;
    };
    // The expected line holds the text, the changes made and the ties left open. The first
    // candidate stands unless another scores higher: ROOF PLAN5 and R00F PLAN each know one word
    // of two, so the first stays and is then snapped. A candidate that would turn A-101 into
    // A-1O1, with a letter O, is refused even though its other words are better.
    const Case cases[] = {
        { "better candidate", { q("FLOOR PIAN"), q("FLOOR PLAN") }, std::nullopt,
            { q("FLOOR PLAN"), { { q("FLOOR PIAN"), q("FLOOR PLAN"), Kind::candidate } }, {} } },
        { "number token never changed", { q("A-101 FLOOR PXAN"), q("A-1O1 FLOOR PLAN") },
            std::nullopt, { q("A-101 FLOOR PXAN"), {}, {} } },
        { "two different best readings tie", { q("FLOOR PXAN"), q("ROOF PLAN"), q("FLOOR PLAN") },
            std::nullopt,
            { q("FLOOR PXAN"), {}, { { q("FLOOR PXAN"), { q("ROOF PLAN"), q("FLOOR PLAN") } } } } },
        { "vocabulary reading breaks the tie", { q("FLOOR PXAN"), q("ROOF PLAN") }, q("FLOOR PLAN"),
            { q("FLOOR PLAN"), { { q("FLOOR PXAN"), q("FLOOR PLAN"), Kind::candidate } }, {} } },
        { "same reading in other spacing", { q("FLOOR PXAN"), q("floor  plan"), q("FLOOR PLAN") },
            std::nullopt,
            { q("floor  plan"), { { q("FLOOR PXAN"), q("floor  plan"), Kind::candidate } }, {} } },
        { "first stays, then snapped", { q("ROOF PLAN5"), q("R00F PLAN") }, std::nullopt,
            { q("ROOF PLANS"), { { q("ROOF PLAN5"), q("ROOF PLANS"), Kind::snap } }, {} } },
        { "no candidates", {}, q("ROOF"), { q("ROOF"), {}, {} } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OCRCleanup::clean(c.candidates, c.vocabularyReading), c.expected) << c.name;
}

TEST(OCRCleanup, AlphanumericWordsAndTokens)
{
    // The hyphen splits here, and the accented letter counts as part of its word.
    EXPECT_EQ(alphanumericWords(q("A-101: Floor  plan/2\u00e9")),
        QStringList({ q("A"), q("101"), q("Floor"), q("plan"), q("2\u00e9") }));
    EXPECT_EQ(OCRCleanup::splitTokens(q("SHEET:A1 (B2);C#D")),
        QStringList({ q("SHEET"), q("A1"), q("B2"), q("C"), q("D") }));
}

}  // namespace
