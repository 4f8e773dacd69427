/*
 * Checks text helpers that count, cut, classify, fold and sort by Unicode rules instead of by
 * QChar. Literals go through u(), then through one helper, and the result is compared with a
 * written-out value. Some helpers take a QString, others a single code point as char32_t. The
 * tests share no state, so they can run in any order.
 */
#include "platform/text/UnicodeText.h"

#include <gtest/gtest.h>

#include <utility>

using namespace qw;

using namespace UnicodeText;

namespace {
// Decodes as UTF-8, so an escape above U+FFFF such as \U0001F1EA becomes a surrogate pair: one
// code point, two QChars.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
}

TEST(UnicodeText, CharactersAreGraphemeClusters)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype count;
    };
    // The flag row has four regional indicators, eight QChars, which pair up into two clusters.
    // The zwj row joins three emoji with two U+200D into one. CR LF counts as one, so "a\r\nb"
    // gives 3.
    const Case cases[] = {
        {"empty", u(""), 0},
        {"ascii", u("A-101"), 5},
        {"combining accent", u("Cafe\u0301"), 4},
        {"flag emoji", u("\U0001F1EA\U0001F1F8\U0001F1FA\U0001F1F8"), 2},
        {"zwj family", u("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1},
        {"crlf", u("a\r\nb"), 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.text), c.count) << c.name;
        EXPECT_EQ(characters(c.text).size(), c.count) << c.name;
        // Joining with no separator must give the input back, which shows that no code unit is
        // lost or repeated between clusters.
        EXPECT_EQ(characters(c.text).join(QString()), c.text) << c.name;
    }
}

TEST(UnicodeText, CharacterSlicesKeepClustersWhole)
{
    const QString flags = u("\U0001F1EA\U0001F1F8\U0001F1FA\U0001F1F8\U0001F1EB\U0001F1F7");
    EXPECT_EQ(leftCharacters(flags, 2), u("\U0001F1EA\U0001F1F8\U0001F1FA\U0001F1F8"));
    // A count beyond the end is clamped: taking 10 of 3 flags gives all of them, dropping 9 leaves
    // an empty string.
    EXPECT_EQ(leftCharacters(flags, 10), flags);
    EXPECT_EQ(dropFirstCharacters(flags, 2), u("\U0001F1EB\U0001F1F7"));
    EXPECT_EQ(dropFirstCharacters(flags, 9), QString());
    // The combining accent goes with its base letter, so one dropped character removes two code
    // points.
    EXPECT_EQ(dropLastCharacter(u("Cafe\u0301")), u("Caf"));
    EXPECT_EQ(dropLastCharacter(QString()), QString());
}

TEST(UnicodeText, PropertiesFollowUnicodeNotAscii)
{
    EXPECT_TRUE(isLetter(u("\u00E9")));
    EXPECT_TRUE(isLetter(u("\u0416")));   // Cyrillic
    EXPECT_FALSE(isLetter(u("1")));
    EXPECT_TRUE(isNumber(u("\u0663")));   // Arabic-Indic three
    EXPECT_TRUE(isNumber(u("\u00BD")));   // one half
    EXPECT_TRUE(isNumber(u("\u2163")));   // Roman numeral four
    // One half has the category "other number", so it is a number above but no decimal digit.
    EXPECT_FALSE(isDecimalDigit(U'\u00BD'));
    EXPECT_TRUE(isWhitespace(u("\u00A0")));
    EXPECT_TRUE(isWhitespace(u("\u2028")));
    EXPECT_FALSE(isWhitespace(u("\u200B")));  // zero-width space is a format character
    EXPECT_TRUE(isFormat(U'\u200D'));
    EXPECT_TRUE(isControl(U'\u0007'));
    EXPECT_TRUE(isUpper(u("\u00C9")));
    EXPECT_EQ(letterCount(u("A-101 \u00C9T")), 3);
    // Three ASCII digits and the one-half sign; the letter, hyphen and space don't count.
    EXPECT_EQ(numberCount(u("A-101 \u00BD")), 4);
}

TEST(UnicodeText, CaseAndNormalForm)
{
    // The result can be longer than the input: one sharp s becomes two letters, so 6 characters
    // turn into 7.
    EXPECT_EQ(upper(u("stra\u00DFe")), u("STRASSE"));
    EXPECT_EQ(nfc(u("Cafe\u0301")), u("Caf\u00E9"));
    EXPECT_TRUE(caselessEqual(u("A-101"), u("a-101")));
    EXPECT_TRUE(caselessEqual(u("STRASSE"), u("stra\u00DFe")));
    EXPECT_FALSE(caselessEqual(u("A-101"), u("A-102")));
}

TEST(UnicodeText, WhiteSpaceHandling)
{
    EXPECT_EQ(trimWhitespace(u("\u00A0 FLOOR  PLAN\t\n")), u("FLOOR  PLAN"));
    // A run of mixed blanks, here a space, U+2003 and a space, or CR LF and a space, becomes one
    // plain space.
    EXPECT_EQ(collapseWhitespace(u("  FLOOR \u2003 PLAN\r\n LEVEL 2 ")), u("FLOOR PLAN LEVEL 2"));
    EXPECT_EQ(splitWhitespace(u("   ")), QStringList());
    // The second argument is a set of characters, not a prefix: "-- " and ": -" both go, in
    // whatever order they stand.
    EXPECT_EQ(trimCharacters(u("-- A101: -"), u(" -:")), u("A101"));
    EXPECT_EQ(utf8Size(u("\u00E9")), 2);
}

TEST(UnicodeText, RegexIsUnicodeAware)
{
    // By default \d, \w and \b in QRegularExpression know only ASCII; these matches need the
    // Unicode properties option.
    EXPECT_TRUE(regex(u("^\\d+$")).match(u("\u0661\u0662")).hasMatch());
    EXPECT_TRUE(regex(u("^\\w+$")).match(u("\u00C9T\u00C9")).hasMatch());
    EXPECT_TRUE(regex(u("\\bPLAN\\b")).match(u("\u00C9-PLAN")).hasMatch());
}

TEST(UnicodeText, StableSortToleratesNonStrictOrderings)
{
    // Rows compared with a tolerance: "same row" is not transitive. The sort must keep equal
    // items in their input order and terminate.
    std::vector<std::pair<double, int>> items = {{10.0, 0}, {10.2, 1}, {10.4, 2}, {3.0, 3}, {10.1, 4}};
    // An item precedes another only when it is more than 0.5 smaller: 10.0 < 10.4 - 0.5 is false,
    // so the four near 10 tie and only 3.0 moves.
    auto less = [](const auto& a, const auto& b) { return a.first < b.first - 0.5; };
    stableSort(items, less);
    EXPECT_EQ(items[0].second, 3);
    std::vector<int> rest;
    for (size_t i = 1; i < items.size(); ++i)
        rest.push_back(items[i].second);
    EXPECT_EQ(rest, (std::vector<int>{0, 1, 2, 4}));

    std::vector<int> many;
    // 7919 and 1000 share no factor, so this gives each value from 0 to 999 once, out of order.
    for (int i = 0; i < 1000; ++i)
        many.push_back((i * 7919) % 1000);
    stableSort(many, std::less<int>());
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
}

TEST(UnicodeText, GeneralCategoriesComeFromCurrentTables)
{
    using namespace UnicodeText;
    EXPECT_TRUE(isSpaceSeparator(U'\u00A0'));
    EXPECT_FALSE(isSpaceSeparator(U'\t'));
    EXPECT_TRUE(isLineSeparator(U'\u2028'));
    EXPECT_TRUE(isParagraphSeparator(U'\u2029'));
    EXPECT_TRUE(isPrivateUse(U'\uE000'));
    EXPECT_TRUE(isUnassigned(0x0378));
    // U+1FAE8 (shaking face) was added in Unicode 15: assigned in ICU's tables.
    EXPECT_FALSE(isUnassigned(0x1FAE8));
    // Passed as a number because a character literal can't name a surrogate.
    EXPECT_TRUE(isSurrogate(0xD800));

    // A high surrogate with no partner must come out as its own value, not as U+FFFD, while the
    // proper pair below is combined.
    QString lone;
    lone.append(QChar(0xD800));
    lone.append(QChar(u'a'));
    const std::vector<char32_t> expected{0xD800, U'a'};
    EXPECT_EQ(codePointsKeepingLoneSurrogates(lone), expected);
    const std::vector<char32_t> pair{0x1F600};
    EXPECT_EQ(codePointsKeepingLoneSurrogates(QString::fromUcs4(U"\U0001F600", 1)), pair);
}
