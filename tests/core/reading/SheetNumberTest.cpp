/*
 * Pins down how a printed sheet number is cleaned, classified, split into parts, sorted and found
 * in a line of text. Raw text goes through normalize, which gives the upper-case form with plain
 * dashes that isStandard expects. The two candidate functions start from a whole line and return
 * the cleaned number with the text before it. The tests run tables of cases through these
 * functions with non-fatal checks, and a failing row prints its own input, so one bad row does not
 * hide the rest.
 */
#include "core/reading/SheetNumber.h"

#include "tests/core/reading/TextPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace qw;

using SheetNumber::Candidate;
using SheetNumber::Form;
using SheetNumber::OtherFormCandidate;

namespace {

// The escapes in the case tables are narrow literals, so they have to be decoded as UTF-8 before a
// dash or a foreign digit counts as one character.
QString q(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(SheetNumber, Normalize)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // In the first row the blanks go, the letter is upper-cased, the long dash becomes a hyphen,
    // the O between digits becomes 0 and the last point drops: A-101. Look-alikes change only if
    // the tail already has a real digit, which is why S-IOI stays. The sharp s becomes SS, so the
    // result can be longer than the input.
    const Case cases[] = {
        { " a\u20131O1. ", "A-101" },  // dash unified, look-alikes in the tail, trailing point
        { "(#:S2.0I", "S2.01" }, { "A10B", "A10B" },  // suffix letter kept
        { "A1OL", "A101" }, { "S-IOI", "S-IOI" },  // tail without digit left alone
        { "1O1", "1O1" },  // no letter prefix
        { "EL.100", "EL.100" }, { "e\u2212 2 0 1;", "E-201" }, { "ABC", "ABC" },  // letters only
        { "fp\u20143)", "FP-3" }, { "", "" }, { "stra\u00dfe1", "STRASSE1" },  // full upper-casing
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetNumber::normalize(q(c.in)), q(c.out)) << c.in;
}

TEST(SheetNumber, IsStandard)
{
    struct Case {
        const char* in;
        bool standard;
    };
    // The input must already be upper-case, as a101 fails. Four digits pass in neither row that
    // goes too far: A12345 has five before the point and A1.2345 has four after it. A blank or
    // hyphen may part letters from digits, but a point may not, as in EL.100.
    const Case cases[] = {
        { "A101", true }, { "A-101", true }, { "S2.01", true }, { "FP-3", true }, { "E101A", true },
        { "M 4.1", true }, { "EL-100", true }, { "EL100", true }, { "EL.100", false },
        { "NO.5", false }, { "REV2", false }, { "DWG-1", false }, { "ABCD1", false },
        { "A12345", false }, { "A1.2345", false }, { "a101", false },
        { "A\u0661\u0660\u0661", true },  // Arabic-Indic digits are digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetNumber::isStandard(q(c.in)), c.standard) << c.in;
}

TEST(SheetNumber, Form)
{
    struct Case {
        const char* in;
        std::optional<Form> form;
    };
    // A count or an ordinal such as 12FT or 3RD is no number at all, yet 2ND1 is one because a
    // digit follows the letters. NO-A-1 has the build of A-FP-101 but is turned down for its first
    // group. Digits alone pass with four and fail with five.
    const Case cases[] = {
        { "A-101", Form::standard },
        { "12FT", std::nullopt },
        { "3RD", std::nullopt },
        { "12F", Form::digitsFirst },
        { "10E-4", Form::digitsFirst },
        { "2ND1", Form::digitsFirst },
        { "3A", Form::digitsFirst },
        { "10E-4B", Form::digitsFirst },
        { "A-FP-101", Form::twoGroups },
        { "C.AB2", Form::twoGroups },
        { "NO-A-1", std::nullopt },
        { "1204", Form::digitsOnly },
        { "12045", std::nullopt },
        { "HELLO", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetNumber::form(q(c.in)), c.form) << c.in;
}

TEST(SheetNumber, DisciplineShapeCompact)
{
    struct Case {
        const char* in;
        const char* discipline;
        const char* shape;
        const char* compact;
    };
    // Letters that are no discipline as a whole fall back to the first one, so FPA2 gives F while
    // FP101AB gives FP. In a shape the leading letters shrink to one L and a digit run to one 9,
    // but later letters give one l each: FP101AB becomes L9ll. Separators stay in the shape, even
    // doubled, and vanish from the compact form.
    const Case cases[] = {
        { "ls-2", "LS", "L-9", "LS2" },
        { "FPA2", "F", "L9", "FPA2" },
        { "MH-1", "M", "L-9", "MH1" },
        { "3A1", "", "9l9", "3A1" },
        { "", "", "", "" },
        { "A101", "A", "L9", "A101" },
        { "A-101.1", "A", "L-9.9", "A1011" },
        { "FP101AB", "FP", "L9ll", "FP101AB" },
        { "101", "", "9", "101" },
        { "a 101", "A", "L 9", "A101" },
        { "A--1", "A", "L--9", "A1" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SheetNumber::discipline(q(c.in)), q(c.discipline)) << c.in;
        EXPECT_EQ(SheetNumber::shape(q(c.in)), q(c.shape)) << c.in;
        EXPECT_EQ(SheetNumber::compact(q(c.in)), q(c.compact)) << c.in;
    }
    EXPECT_EQ(SheetNumber::leadingLetters(q("fp-3")), q("FP"));
    EXPECT_EQ(SheetNumber::disciplineNames().size(), 25);
    EXPECT_EQ(SheetNumber::disciplineNames().value(q("LS")), q("Life Safety"));
}

TEST(SheetNumber, SortKey)
{
    struct Case {
        const char* in;
        const char* key;
    };
    // The key is a two-digit rank, the discipline, a bar and the parts of the number. Digit runs
    // are padded to six places so that text order equals number order; a longer run is kept whole.
    // Numbers without a ranked discipline get 30 and so sort last.
    const Case cases[] = {
        { "A-101", "07A|000101" },
        { "A-101.1", "07A|000101.000001" },
        { "A101B", "07A|000101.B" },
        { "FP-2", "10FP|000002" },
        { "101", "30|000101" },
        { "K7", "30K|000007" },
        { "A1234567", "07A|1234567" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetNumber::sortKey(q(c.in)), q(c.key)) << c.in;

    const QString order = SheetNumber::disciplineOrder();
    std::vector<QString> numbers;
    // Filled from the back, so the sort has to do real work before the expected order can come
    // out.
    for (qsizetype i = order.size() - 1; i >= 0; --i)
        numbers.push_back(order.mid(i, 1) + q("-1"));
    numbers.push_back(q("7"));
    numbers.push_back(q("A-10"));
    numbers.push_back(q("A-2"));
    std::sort(numbers.begin(), numbers.end(), [](const QString& a, const QString& b) {
        return SheetNumber::sortKey(a) < SheetNumber::sortKey(b);
    });
    QString disciplines;
    for (const QString& n : numbers)
        disciplines += SheetNumber::discipline(n).isEmpty() ? q("-") : SheetNumber::discipline(n);
    // The three A's stand for A-1, A-2 and A-10, and the dash is the bare 7, which has no
    // discipline.
    EXPECT_EQ(disciplines, q("GHVBCLSAAAIQFPDMEWTRXZO-"));
    // The string above cannot tell the A sheets apart, so their places are compared. Plain text
    // order would put A-10 first.
    const auto a2 = std::find(numbers.begin(), numbers.end(), q("A-2"));
    const auto a10 = std::find(numbers.begin(), numbers.end(), q("A-10"));
    EXPECT_LT(a2, a10);
}

TEST(SheetNumber, NumberLabels)
{
    EXPECT_TRUE(SheetNumber::isNumberLabel(q("NO.")));
    EXPECT_TRUE(SheetNumber::isNumberLabel(q("#SHEET:")));
    EXPECT_TRUE(SheetNumber::isNumberLabel(q("#")));
    EXPECT_FALSE(SheetNumber::isNumberLabel(q(".:")));
    EXPECT_FALSE(SheetNumber::isNumberLabel(q("TITLE")));
}

TEST(SheetNumber, Candidates)
{
    struct Case {
        const char* line;
        std::vector<Candidate> expected;
    };
    // The first flag is true when the number fills its line apart from a label; the second when it
    // was joined across a blank, as in A 101. The text in front is kept as printed, so B102
    // reports "A 101", but a detail reference such as 5/A501 reports CALLOUT instead.
    const Case cases[] = {
        { "SHEET NO. A-101", { { q("A-101"), q("SHEET NO."), true, false } } },
        { "A 101", { { q("A101"), q(""), true, true } } },
        { "A- 101", { { q("A-101"), q(""), true, true } } },
        { "A 101 B102",
            { { q("A101"), q(""), false, true }, { q("B102"), q("A 101"), false, false } } },
        { "SEE 5/A501", { { q("A501"), q("CALLOUT"), false, false } } },
        { "SHEET:a\u2013101", { { q("A-101"), q(""), true, false } } },
        { "DRAWN BY: JD", {} },
        { "A-101 (REV 2)", { { q("A-101"), q(""), false, false } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetNumber::candidates(q(c.line)), c.expected) << c.line;
}

TEST(SheetNumber, OtherFormCandidates)
{
    struct Case {
        const char* line;
        std::vector<OtherFormCandidate> expected;
    };
    // Bare digits count only behind a number label, so 12 is taken after SHEET NO. but not from a
    // sheet count or from PHASE 2024. A form with letters, such as 3A1, needs no label.
    const Case cases[] = {
        { "SHEET 3 OF 12", {} },
        { "SHEET NO. 12", { { q("12"), Form::digitsOnly, q("SHEET NO."), true } } },
        { "PHASE 2024 AREA 3", {} },
        { "3A1", { { q("3A1"), Form::digitsFirst, q(""), true } } },
        { "DWG: A-FP-101.", { { q("A-FP-101"), Form::twoGroups, q("DWG:"), true } } },
        { "1 2 3 4 5 6 7", {} },
        { "OF 12", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetNumber::otherFormCandidates(q(c.line)), c.expected) << c.line;
}

}  // namespace
