#include "pdf/reader/PDFStrings.h"

#include "tests/pdf/reader/ReaderTestUtil.h"

#include <gtest/gtest.h>

using namespace qw;
using qwtest::bytesOf;

namespace {

TEST(PDFStrings, DecodesLiteralStringBodies)
{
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
    EXPECT_EQ(decodeHexString("414"), bytesOf("A@"));
    EXPECT_EQ(decodeHexString("4 1\n6a x"), bytesOf("Aj"));
    EXPECT_EQ(decodeHexString(""), Bytes {});
}

TEST(PDFStrings, DecodesTextStrings)
{
    struct Case {
        const char* name;
        Bytes in;
        std::string text;
    };
    const Case cases[] = {
        { "UTF-16BE", { 0xFE, 0xFF, 0x00, 0x41 }, "A" },
        { "UTF-16LE", { 0xFF, 0xFE, 0x41, 0x00 }, "A" },
        { "UTF-8", { 0xEF, 0xBB, 0xBF, 0x41 }, "A" },
        { "UTF-16BE mark alone", { 0xFE, 0xFF }, "" },
        { "UTF-8 mark alone", { 0xEF, 0xBB, 0xBF }, "" },
        { "UTF-16 surrogate pair", { 0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00 }, "\xF0\x9F\x98\x80" },
        { "UTF-16 odd length", { 0xFE, 0xFF, 0x00, 0x41, 0x00 }, "" },
        { "UTF-16 unpaired surrogate", { 0xFE, 0xFF, 0xD8, 0x3D, 0x00, 0x41 }, "" },
        { "UTF-8 invalid byte", { 0xEF, 0xBB, 0xBF, 0xFF }, "\xEF\xBF\xBD" },
        { "UTF-8 cut sequence", { 0xEF, 0xBB, 0xBF, 0xE2, 0x82, 0x41 },
            "\xEF\xBF\xBD"
            "A" },
        { "Latin-1 letter", { 0xE9 }, "\xC3\xA9" },
        { "PDFDocEncoding bullet", { 0x80 }, "\xE2\x80\xA2" },
        { "PDFDocEncoding em dash", { 0x84 }, "\xE2\x80\x94" },
        { "PDFDocEncoding en dash", { 0x85 }, "\xE2\x80\x93" },
        { "PDFDocEncoding fi ligature", { 0x93 }, "\xEF\xAC\x81" },
        { "PDFDocEncoding euro", { 0xA0 }, "\xE2\x82\xAC" },
        { "PDFDocEncoding breve", { 0x18 }, "\xCB\x98" },
        { "PDFDocEncoding tilde", { 0x1F }, "\xCB\x9C" },
        { "ASCII", { 'S', '-', '1' }, "S-1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeTextString(c.in), c.text);
    }
}

TEST(PDFStrings, ComparesBytePrefixes)
{
    const Bytes feff { 0xFE, 0xFF };
    EXPECT_TRUE(bytesEqual(feff, feff));
    EXPECT_FALSE(bytesEqual(feff, Bytes { 0xFE }));
    EXPECT_TRUE(bytesEqual(Bytes {}, feff));
    EXPECT_TRUE(bytesEqual(feff, Bytes { 0xFE, 0xFF, 0x00 }));
    EXPECT_FALSE(bytesEqual(feff, Bytes { 0xFF, 0xFE }));
}

}  // namespace
