/*
 * Checks what a parsed PDF value says about itself: its integer reading, decoded names and
 * strings, comparison by content, and edits to a dictionary. Most values come from parse(), which
 * reads a single object from text; the number tests build raw tokens directly, so they can hold
 * text the parser would never hand over as one token. The dictionary test is one sequence in which
 * each step relies on the entries left by the one before.
 */
#include "pdf/reader/PDFObj.h"

#include "pdf/reader/PDFCursor.h"
#include "tests/pdf/reader/ReaderTestUtil.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

PDFObj parse(std::string_view text)
{
    PDFCursor c(PDFBytes::fromBytes(text));
    return c.parseObject();
}

TEST(PDFObj, ReadsNumbersAsStrtodDoesInThePosixLocale)
{
    // The whole token must be a number, so "12a" fails, and fractions are cut towards zero, so
    // -3.9 gives -3. Values must stay below 1e15 in size, and tokens of 40 characters or more are
    // refused even when their value is small. "\v1" fails although strtod itself would skip the
    // leading white space.
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        { "12", 12 },
        { "0012", 12 },
        { "+4", 4 },
        { "-3.9", -3 },
        { "-0.5", 0 },
        { ".5", 0 },
        { "12.0", 12 },
        { "1e3", 1000 },
        { "0x1A", 26 },
        { "999999999999999", 999999999999999 },
        { "1e15", std::nullopt },
        { "-1e15", std::nullopt },
        { "12a", std::nullopt },
        { "null", std::nullopt },
        { "nan", std::nullopt },
        { "inf", std::nullopt },
        { "\v1", std::nullopt },
        { "1" + std::string(38, '0'), std::nullopt },  // 39 characters, but 1e38
        { "0000000000000000000000000000000000000007", std::nullopt },  // 40 characters
        { "000000000000000000000000000000000000007", 7 },  // 39 characters
        { "/12", std::nullopt },
    };
    for (const auto& [token, value] : cases) {
        SCOPED_TRACE(token);
        EXPECT_EQ(PDFObj::rawText(token).integer(), value);
    }
    EXPECT_EQ(PDFObj::ref(1, 0).integer(), std::nullopt);
}

TEST(PDFObj, DecodesNamesAndStrings)
{
    EXPECT_EQ(parse("/A#20B").name(), "A B");
    // An escape needs two hex digits after the #; otherwise the # stays in the name as an ordinary
    // character.
    EXPECT_EQ(parse("/A#2").name(), "A#2");
    EXPECT_EQ(parse("/A#zz").name(), "A#zz");
    EXPECT_EQ(parse("/caf#E9").name(), "caf\xC3\xA9");  // Latin-1 é
    EXPECT_EQ(parse("/").name(), "");
    EXPECT_EQ(parse("12").name(), std::nullopt);
    EXPECT_TRUE(parse("/Ty#70e").isName("Type"));
    EXPECT_FALSE(parse("/Types").isName("Type"));
    // Bytes above 127 are ISO Latin-1, for the comparison as for name().
    EXPECT_TRUE(parse("/caf\xE9").isName("caf\xC3\xA9"));
    // The two bytes C3 A9 are read as two Latin-1 characters, not as one in UTF-8, so the decoded
    // name is longer than the one compared with.
    EXPECT_FALSE(parse("/caf\xC3\xA9").isName("caf\xC3\xA9"));

    // Undoes the escape and drops the outer parentheses. In the hex string below, the odd last
    // digit is completed with 0, so 4 becomes 0x40.
    EXPECT_EQ(parse("(a\\)b)").stringBytes(), qwtest::bytesOf("a)b"));
    EXPECT_EQ(parse("<41 4>").stringBytes(), qwtest::bytesOf("A@"));
    EXPECT_EQ(parse("/Name").stringBytes(), std::nullopt);
    EXPECT_TRUE(parse("null").isNull());
    EXPECT_FALSE(parse("nullx").isNull());
}

TEST(PDFObj, ComparesByContent)
{
    EXPECT_TRUE(parse("<</A 1/B[2 0 R]>>").isSame(parse("<< /A 1 /B [ 2 0 R ] >>")));
    // Keys compare decoded; their tokens as written may differ.
    EXPECT_TRUE(parse("<</A 1>>").isSame(parse("<</#41 1>>")));
    // The order of entries counts, so the same pairs in another order are not the same.
    EXPECT_FALSE(parse("<</A 1/B 2>>").isSame(parse("<</B 2/A 1>>")));
    // Numbers compare by their text, not their value.
    EXPECT_FALSE(parse("1.0").isSame(parse("1")));
    EXPECT_FALSE(parse("[1]").isSame(parse("[1 1]")));
    EXPECT_FALSE(parse("1 0 R").isSame(parse("1 1 R")));
    EXPECT_FALSE(parse("[1]").isSame(parse("<</A 1>>")));

    EXPECT_TRUE(parse("[[<</A 3 0 R>>]]").containsReference());
    // Text inside a string that looks like a reference doesn't count, while real ones are found at
    // any depth, as in the check before.
    EXPECT_FALSE(parse("<</A[1 (2 0 R)]>>").containsReference());
    EXPECT_FALSE(parse("7").containsReference());
}

TEST(PDFDict, SetAppendAndRemoveKeepOrder)
{
    PDFDict d = *parse("<</A 1/B 2/C 3>>").asDict();
    // Replaces the value where it stands, so B keeps its place between A and C.
    d.set("B", PDFObj::rawText("9"));
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d.entries[1].key, "B");
    EXPECT_EQ(d.entries[1].value.token(), "9");

    // append doesn't look for an existing key, so the dictionary now holds A twice.
    d.append("A", PDFObj::rawText("5"));
    EXPECT_EQ(d.lookup("A")->token(), "1");  // the first entry wins
    d.set("A", std::nullopt);  // removes only the first
    // Four entries less the first A leave B, C and the appended A, in that order.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d.lookup("A")->token(), "5");
    EXPECT_EQ(d.entries.back().raw.token(), "/A");

    d.set("New Key", PDFObj::rawText("true"));
    EXPECT_EQ(d.entries.back().raw.token(), "/New Key");  // written as given, no escaping
    // Removing a key that isn't there changes nothing; the four entries are B, C, A and New Key.
    d.set("Absent", std::nullopt);
    EXPECT_EQ(d.size(), 4u);

    // Removes by index, not by key, and hands the entry back; the ones behind it move up, so C is
    // now first.
    const PDFDict::Entry e = d.remove(0);
    EXPECT_EQ(e.key, "B");
    EXPECT_EQ(d.entries.front().key, "C");
    EXPECT_EQ(d.lookup("Zzz"), std::nullopt);
}

}  // namespace
