/*
 * Checks the parser of the PDF reader and the byte layer beneath it: which value comes out of a
 * piece of text, where the cursor stands afterwards, and which phrase a refusal carries. parse()
 * reads one object from the start of the text and can report the end position, and show() flattens
 * the result so that a table row can state it as one literal. The later tests cover what a cursor
 * reads from: locating the header, loading files and bounded searches. Each test builds its own
 * cursor or bytes, so their order doesn't matter.
 */
#include "pdf/reader/PDFCursor.h"

#include "pdf/reader/PDFError.h"
#include "tests/pdf/reader/ReaderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace qw;
using qwtest::errorOf;
using qwtest::phraseOf;

namespace {

PDFObj parse(std::string_view text, std::int64_t* endPos = nullptr)
{
    // endPos is written after parseObject returns, so a refusal that throws leaves the caller's
    // variable as it was.
    PDFCursor c(PDFBytes::fromBytes(text));
    PDFObj o = c.parseObject();
    if (endPos)
        *endPos = c.position;
    return o;
}

// A compact rendering of a parsed value for table comparisons.
std::string show(const PDFObj& o)
{
    switch (o.kind()) {
    case PDFObj::Kind::raw:
        return "raw:" + std::string(o.token());
    case PDFObj::Kind::ref:
        return "ref:" + std::to_string(o.num()) + "," + std::to_string(o.gen());
    case PDFObj::Kind::array: {
        std::string s = "[";
        // Each element is followed by a space, the last one too, which is why the expected texts
        // end in " ]" or " }".
        for (const auto& e : *o.asArray())
            s += show(e) + " ";
        return s + "]";
    }
    case PDFObj::Kind::dict: {
        std::string s = "{";
        // Prints the decoded key rather than the token as written, so /A#42 shows up as AB.
        for (const auto& e : o.asDict()->entries)
            s += e.key + "=" + show(e.value) + " ";
        return s + "}";
    }
    }
    return "?";
}

struct ParseCase {
    const char* name;
    std::string input;
    std::string shown;
    std::int64_t end;  // position after the value
};

TEST(PDFCursor, ParsesValues)
{
    // A number becomes a reference only if a generation and a lone R follow; otherwise the cursor
    // goes back to just after the first number. "12 0 RG" therefore ends at 2, while "12 0 R" ends
    // at 6. Numbers of 16 digits don't qualify as object number or generation.
    const ParseCase cases[] = {
        { "reference", "12 0 R", "ref:12,0", 6 },
        { "RG is an operator, not a reference", "12 0 RG", "raw:12", 2 },
        { "comment between number and generation", "12%c\n0 R", "ref:12,0", 8 },
        { "generation glued to R", "1 0R", "ref:1,0", 4 },
        { "signed number is never a reference", "+1 0 R", "raw:+1", 2 },
        { "16-digit object number", "1234567890123456 0 R", "raw:1234567890123456", 16 },
        { "16-digit generation", "1 1234567890123456 R", "raw:1", 1 },
        { "R at the very end", "3 4 R", "ref:3,4", 5 },
        { "generation reaching the end", "3 4", "raw:3", 1 },
        { "R followed by a delimiter", "3 4 R/X", "ref:3,4", 5 },
        { "name", "/Type/Page", "raw:/Type", 5 },
        { "lone slash", "/ 1", "raw:/", 1 },
        { "balanced string", "(a(b)c) x", "raw:(a(b)c)", 7 },
        { "escaped parenthesis", "(a\\)b)", "raw:(a\\)b)", 6 },
        { "hex string", "<41 42>", "raw:<41 42>", 7 },
        { "empty array", "[ \n ]", "[]", 5 },
        { "array", "[1 2 0 R/N]", "[raw:1 ref:2,0 raw:/N ]", 11 },
        { "dictionary", "<</A 1/B[2]>>", "{A=raw:1 B=[raw:2 ] }", 13 },
        { "same key twice with the same value", "<</A 1 /A 1>>", "{A=raw:1 }", 13 },
        { "escaped key", "<</A#42 1>>", "{AB=raw:1 }", 11 },
        { "leading comment", "% hi\r 7", "raw:7", 7 },
        { "keyword", "endobj", "raw:endobj", 6 },
        { "VT is an ordinary byte", "a\vb c", "raw:a\vb", 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects -1, so a position that was never written can't pass.
        std::int64_t end = -1;
        EXPECT_EQ(show(parse(c.input, &end)), c.shown);
        EXPECT_EQ(end, c.end);
    }
}

TEST(PDFCursor, RefusesMalformedValues)
{
    // In "(a\)" the escaped parenthesis doesn't close the string, so the text runs out. Doubled
    // keys are compared decoded: #70 is p, which makes /Ty#70e the same key as /Type. They are
    // refused here because the values differ; equal values are accepted.
    const std::pair<std::string, std::string> cases[] = {
        { "  % only a comment", "the file ends inside an object" },
        { ")", "an unexpected character" },
        { "{", "an unexpected character" },
        { "(abc", "an unfinished string" },
        { "(a\\)", "an unfinished string" },
        { "<41", "an unfinished string" },
        { "<", "an unfinished string" },
        { "[1 2", "an unfinished array" },
        { "<</A 1", "an unfinished dictionary" },
        { "<<", "an unfinished dictionary" },
        { "<<1 2>>", "a dictionary key that isn't a name" },
        { "<</A>>", "a dictionary key without a value" },
        { "<</A %c\n>>", "a dictionary key without a value" },
        { "<</A 1/A 2>>", "a dictionary has A twice" },
        { "<</Ty#70e 1/Type 2>>", "a dictionary has Type twice" },
        { "[)]", "an unexpected character" },
    };
    for (const auto& [input, phrase] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(phraseOf([&] { parse(input); }), phrase);
    }
}

TEST(PDFCursor, DoubledKeysAreFoundInLargeDictionaries)
{
    // Left without its closing >> so that each check below can add its own ending.
    std::string big = "<<";
    for (int i = 0; i < 40; ++i)
        big += "/K" + std::to_string(i) + " " + std::to_string(i) + " ";
    EXPECT_EQ(parse(big + ">>").asDict()->size(), 40u);
    // K3 already holds 3, so a second K3 with 9 conflicts, while one with 3 is dropped and the
    // count stays at 40.
    EXPECT_EQ(phraseOf([&] { parse(big + "/K3 9>>"); }), "a dictionary has K3 twice");
    EXPECT_EQ(parse(big + "/K3 3>>").asDict()->size(), 40u);
}

TEST(PDFCursor, LimitsNestingAndRestoresDepth)
{
    // Builds n arrays inside each other around a single number; 118 levels are accepted and 119
    // refused.
    auto nested = [](int n) { return std::string(n, '[') + "1" + std::string(n, ']'); };
    PDFCursor ok(PDFBytes::fromBytes(nested(118)));
    EXPECT_TRUE(ok.parseObject().isArray());
    EXPECT_EQ(ok.depth, 0);

    PDFCursor deep(PDFBytes::fromBytes(nested(119)));
    // A valid file may nest deeper than we read: a limit on this object, not damage.
    const PDFError error = errorOf([&] { deep.parseObject(); });
    EXPECT_EQ(error, PDFError::tooLarge("objects nested too deep"));
    EXPECT_TRUE(error.refusesPart());
    // The depth has to unwind when parsing throws as well, or later reads with the same cursor
    // would start with part of the limit used up.
    EXPECT_EQ(deep.depth, 0);
}

TEST(PDFCursor, ReadsIntegersAndKeywords)
{
    struct Case {
        std::string input;
        std::optional<std::int64_t> value;
        std::int64_t position;
    };
    // At most 15 digits are read, and leading white space isn't skipped. On failure the position
    // stays at 0 instead of stopping partway through the digits.
    const Case cases[] = {
        { "0042 ", 42, 4 },
        { "7", 7, 1 },
        { "123456789012345x", 123456789012345, 15 },
        { "1234567890123456", std::nullopt, 0 },
        { " 1", std::nullopt, 0 },
        { "x", std::nullopt, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        PDFCursor cur(PDFBytes::fromBytes(c.input));
        EXPECT_EQ(cur.readInteger(), c.value);
        EXPECT_EQ(cur.position, c.position);
    }

    PDFCursor k(PDFBytes::fromBytes(" %c\n objx"));
    // A failed expect still moves past white space and comments: the space, "%c", the line end and
    // another space take the cursor to 5, where "obj" begins.
    EXPECT_FALSE(k.expect("stream"));
    EXPECT_EQ(k.position, 5);
    // Matches a prefix without asking for a delimiter, so the x that follows is no obstacle.
    EXPECT_TRUE(k.expect("obj"));
    EXPECT_EQ(k.position, 8);
}

TEST(PDFBytes, FindsTheHeaderWithinItsSearchSpan)
{
    auto withJunk = [](std::size_t junk) {
        return PDFBytes::fromData(qwtest::bytesOf(std::string(junk, 'x') + "%PDF-1.7\nrest"));
    };
    EXPECT_EQ(withJunk(0).headerOffset(), 0);
    // 1024 is the last offset at which the header is found; one byte further, the result falls
    // back to 0.
    EXPECT_EQ(withJunk(1024).headerOffset(), 1024);
    // Junk before the header is left out of the count: "%PDF-1.7", a line end and "rest" make 8 +
    // 1 + 4 = 13. Positions are likewise relative to the header, so the next check matches at 0.
    EXPECT_EQ(withJunk(1024).count(), 13);
    EXPECT_TRUE(withJunk(1024).matches("%PDF-", 0));
    EXPECT_EQ(withJunk(1025).headerOffset(), 0);
    // Fewer than 9 bytes: no search.
    EXPECT_EQ(PDFBytes::fromData(qwtest::bytesOf("x%PDF-1")).headerOffset(), 0);
    // Bytes built in memory are never searched.
    EXPECT_EQ(PDFBytes::fromBytes("xx%PDF-1.7\n").headerOffset(), 0);
}

TEST(PDFBytes, ReadsFilesAndPassesTheirErrorsThrough)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "a.pdf", "junk%PDF-1.4\n%%EOF\n");
    const PDFBytes b = PDFBytes::fromFile(dir / "a.pdf");
    EXPECT_EQ(b.headerOffset(), 4);
    EXPECT_TRUE(b.matches("%PDF-1.4", 0));
    // A missing file surfaces as the standard library's exception, not as a PDFError.
    EXPECT_THROW(PDFBytes::fromFile(dir / "missing.pdf"), std::filesystem::filesystem_error);
}

TEST(PDFBytes, SearchesStayInsideTheirBounds)
{
    const PDFBytes b = PDFBytes::fromBytes("abcabcab");
    EXPECT_EQ(b.find("abc", 0), 0);
    EXPECT_EQ(b.find("abc", 1), 3);
    EXPECT_EQ(b.find("abc", 4), std::nullopt);
    // The third argument is an exclusive end that the whole match must fit before: a match at 0
    // needs bytes 0 to 2 and so an end of 3, whereas the match at 3 just fits an end of 6.
    EXPECT_EQ(b.find("abc", 0, 2), std::nullopt);
    EXPECT_EQ(b.find("abc", 3, 6), 3);
    // A negative start finds nothing; it isn't moved up to 0.
    EXPECT_EQ(b.find("abc", -1), std::nullopt);
    EXPECT_EQ(b.find("abc", 8), std::nullopt);
    // The second argument is the lowest position allowed, not where a backward search begins: from
    // 0 the last match is at 3, and from 4 there is none.
    EXPECT_EQ(b.findLast("abc", 0), 3);
    EXPECT_EQ(b.findLast("abc", 4), std::nullopt);
    EXPECT_EQ(b.findLast("abc", 8), std::nullopt);
    EXPECT_EQ(b.findLast("abc", -1), std::nullopt);
    EXPECT_TRUE(b.matches("ab", 6));
    // Would need the byte at 8, one past the end, so it is false rather than an overread.
    EXPECT_FALSE(b.matches("abc", 6));
    EXPECT_FALSE(b.matches("a", -1));
}

}  // namespace
