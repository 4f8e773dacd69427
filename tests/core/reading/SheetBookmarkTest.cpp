#include "core/reading/SheetBookmark.h"

#include "tests/core/reading/TextPrinters.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

TEST(SheetBookmark, Parse)
{
    struct Case {
        const char* text;
        std::optional<SheetBookmark> expected;
    };
    auto numbered = [](const char* text, const char* number, const char* title) {
        return SheetBookmark{q(text), q(number), q(title), {}};
    };
    auto ending = [](const char* text, QSet<QString> endings) {
        return SheetBookmark{q(text), QString(), QString(), std::move(endings)};
    };
    const Case cases[] = {
        {"Sheet: A101 Floor Plan", numbered("Sheet: A101 Floor Plan", "A101", "Floor Plan")},
        {"[3]  A101 -\tFloor Plan", numbered("[3] A101 - Floor Plan", "A101", "Floor Plan")},
        {"(12) page a-1O1_Roof", numbered("(12) page a-1O1_Roof", "A-101", "Roof")},
        {"A-101.", numbered("A-101.", "A-101", "")},
        {"A-FP-101: Fire", numbered("A-FP-101: Fire", "A-FP-101", "Fire")},
        {"2S101 Structure", numbered("2S101 Structure", "2S101", "Structure")},
        {"10E-4", numbered("10E-4", "10E-4", "")},  // digits first, alone, with a hyphen
        {"10E4", ending("10E4", {q("10E4")})},        // digits first without hyphen: an ending
        {"Sheet#A101", std::nullopt},
        {"12 Floor Plan A-3", ending("12 Floor Plan A-3", {q("A3")})},
        {"Floor Plan - A-3", ending("Floor Plan - A-3", {q("A3")})},
        {"Index_SHEETS_C.AB2", ending("Index_SHEETS_C.AB2", {q("CAB2"), q("AB2")})},
        {"Cover", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetBookmark::parse(q(c.text)), c.expected) << c.text;
}

TEST(SheetBookmark, Matches)
{
    const SheetBookmark numbered{q("A-101 Plan"), q("A-101"), q("Plan"), {}};
    EXPECT_TRUE(numbered.matches(q("a101")));
    EXPECT_FALSE(numbered.matches(q("A-102")));
    EXPECT_FALSE(numbered.matches(q("-.-")));
    const SheetBookmark endings{q("Plan A-3"), QString(), QString(), {q("A3")}};
    EXPECT_TRUE(endings.matches(q("A.3")));
    EXPECT_FALSE(endings.matches(q("")));
}

TEST(SheetBookmark, SameSheetNumber)
{
    struct Case { const char* a; const char* b; bool same; };
    const Case cases[] = {
        {"A-101", "a101", true},
        {"A101", "A101A", false},             // 4 of 5 characters
        {"ABCDEFGHIJ", "ABCDEFGHIJK", true},  // 10 of 11
        {"ABCDEFGHI", "ABCDEFGHIJ", false},   // exactly 0.9 is not more
        {"ABCDEFGHIJK", "ABCDEFGHIJ", true},  // either order
        {"", "", false},
        {"A-1", "--", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameSheetNumber(q(c.a), q(c.b)), c.same) << c.a << " / " << c.b;
}

}  // namespace
