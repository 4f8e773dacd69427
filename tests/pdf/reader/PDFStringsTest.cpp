/*
 * Checks the decoding of PDF literal and hex strings, given without their delimiters, and the
 * comparison of byte prefixes, on fixed inputs.
 */
#include "pdf/reader/PDFStrings.h"

#include "tests/pdf/reader/ReaderTestUtil.h"

#include <gtest/gtest.h>

using namespace qw;
using qwtest::bytesOf;

namespace {

TEST(PDFStrings, DecodesLiteralStringBodies)
{
    // An octal escape takes at most three digits, so "\0053" is byte 5 and then "3"; of "\777" the
    // low eight bits, FF, remain.
    const std::pair<std::string, std::string> cases[] = {
        { "a\\nb\\r\\t\\b\\f", std::string("a\nb\r\t\b\f") },
        { "\\0053",
            std::string("\x05"
                        "3") },
        { "\\101", "A" },
        { "\\7x", "\ax" },
        { "\\777", "\xFF" },
        { "a\\\r\nb", "ab" },
        { "a\\\rb", "ab" },
        { "a\\\nb", "ab" },
        { "\\(\\)\\\\\\q", "()\\q" },
        { "raw\r\nline", "raw\r\nline" },
        { "end\\", "end\\" },
    };
    for (const auto& [body, bytes] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(decodeLiteralString(body), bytesOf(bytes));
    }
}

TEST(PDFStrings, DecodesHexStringBodies)
{
    // A last single digit is completed with 0: "414" gives 41 and 40.
    EXPECT_EQ(decodeHexString("414"), bytesOf("A@"));
    EXPECT_EQ(decodeHexString("4 1\n6a x"), bytesOf("Aj"));
    EXPECT_EQ(decodeHexString(""), Bytes {});
}

TEST(PDFStrings, ComparesBytePrefixes)
{
    // The first argument must be a prefix of the second, so their order matters.
    const Bytes feff { 0xFE, 0xFF };
    EXPECT_TRUE(bytesEqual(feff, feff));
    EXPECT_FALSE(bytesEqual(feff, Bytes { 0xFE }));
    EXPECT_TRUE(bytesEqual(Bytes {}, feff));
    EXPECT_TRUE(bytesEqual(feff, Bytes { 0xFE, 0xFF, 0x00 }));
    EXPECT_FALSE(bytesEqual(feff, Bytes { 0xFF, 0xFE }));
}

}  // namespace
