/*
 * Runs each TextScan function beside its UnicodeText namesake on the same strings and expects
 * equal results, so UnicodeText serves as the reference. A change to what either one counts as a
 * character, letter or space must be made in both.
 */
#include "platform/text/TextScan.h"

#include "platform/text/UnicodeText.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

// The fast forms must give exactly what the grapheme-aware forms give, on simple text and on
// text that needs the boundary finder (combining marks, CR LF, surrogate pairs).
TEST(TextScan, AgreesWithUnicodeText)
{
    const char* const texts[] = {
        "",
        "  A-101  ",
        "FIRST\tFLOOR\u00a0PLAN",
        "se\u0301ance  plan",
        "a\r\nb",
        "\U0001F600 x \U0001F600",
        "\u0085 ;(A)# ",
        "Stra\u00dfe 12",
        "\u0661\u0662 S",
    };
    // The accent combines with the # before it, so this set differs when read by code units and by
    // graphemes.
    const QString set = QStringLiteral(" ;()#\u0301");
    for (const char* raw : texts) {
        const QString t = QString::fromUtf8(raw);
        EXPECT_EQ(TextScan::characterCount(t), UnicodeText::characterCount(t)) << raw;
        EXPECT_EQ(TextScan::characters(t), UnicodeText::characters(t)) << raw;
        EXPECT_EQ(TextScan::letterCount(t), UnicodeText::letterCount(t)) << raw;
        EXPECT_EQ(TextScan::numberCount(t), UnicodeText::numberCount(t)) << raw;
        EXPECT_EQ(TextScan::trimWhitespace(t), UnicodeText::trimWhitespace(t)) << raw;
        EXPECT_EQ(TextScan::trimCharacters(t, set), UnicodeText::trimCharacters(t, set)) << raw;
        EXPECT_EQ(TextScan::splitWhitespace(t), UnicodeText::splitWhitespace(t)) << raw;
        EXPECT_EQ(TextScan::collapseWhitespace(t), UnicodeText::collapseWhitespace(t)) << raw;
        // 0 takes nothing and 50 is past the end of every text; 3 characters of the accented word
        // span four code units.
        for (qsizetype n : { 0, 1, 3, 50 }) {
            EXPECT_EQ(TextScan::leftCharacters(t, n), UnicodeText::leftCharacters(t, n)) << raw;
            EXPECT_EQ(TextScan::dropFirstCharacters(t, n), UnicodeText::dropFirstCharacters(t, n))
                << raw;
        }
    }
    // Agreement alone would hold whichever path ran, so these pin which text counts as simple: a
    // precomposed é does, a combining accent or CR LF does not.
    EXPECT_TRUE(TextScan::isSimple(u"A-101 \u00e9"));
    EXPECT_FALSE(TextScan::isSimple(u"e\u0301"));
    EXPECT_FALSE(TextScan::isSimple(u"a\r\nb"));
}

}  // namespace
