/*
 * Runs byte strings through PDFTextString::decode and compares the result with the expected UTF-8
 * bytes. A leading byte order mark selects UTF-16 or UTF-8, and input without one is read as
 * PDFDocEncoding. The first test decodes whole strings, while the second passes a limit as well.
 * Both walk a table of independent rows, so a new case needs only a new row.
 */
#include "platform/qpdf/PDFTextString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PDFTextString, DecodesEachEncoding)
{
    struct Case {
        const char* name;
        Bytes in;
        std::string text;
    };
    // Damage is handled by encoding: an odd length or unpaired surrogate empties the whole UTF-16
    // result, while bad UTF-8 becomes U+FFFD and decoding goes on. The pair D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Expected literals are split before "A" because a
    // hex escape would take it as another digit.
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
        // Names the row in a failure message, since EXPECT_EQ lets the loop carry on.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDFTextString::decode(c.in), c.text);
    }
}

// A cut counts code points, never splits one, and never looks past the cut, whatever the
// encoding: a surrogate pair or a repaired sequence is one, a PDFDocEncoding byte is one.
TEST(PDFTextString, CutsAtCodePoints)
{
    struct Case {
        const char* name;
        Bytes in;
        // Counted in code points, not in bytes of text: the first row's limit of 2 yields four
        // UTF-8 bytes.
        std::size_t max;
        std::string text;
    };
    // The lone DC00 is harmless after a limit of 1 is met by "A", but empties the result when it
    // comes first.
    const Case cases[] = {
        { "PDFDocEncoding", { 'A', 0x84, 'B', 'C' }, 2, "A\xE2\x80\x94" },
        { "UTF-16BE pair counts once", { 0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41, 0x00, 0x42 },
            2, "\xF0\x9F\x98\x80"
               "A" },
        { "UTF-16 damage past the cut", { 0xFE, 0xFF, 0x00, 0x41, 0xDC, 0x00 }, 1, "A" },
        { "UTF-16 damage before the cut", { 0xFE, 0xFF, 0xDC, 0x00, 0x00, 0x41 }, 2, "" },
        { "UTF-8 repair counts once", { 0xEF, 0xBB, 0xBF, 0xFF, 0xC3, 0xA9, 'x' }, 2,
            "\xEF\xBF\xBD\xC3\xA9" },
        { "nothing", { 'A' }, 0, "" },
        { "shorter than the cut", { 'A', 'B' }, 5, "AB" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDFTextString::decode(c.in, c.max), c.text);
    }
}

}  // namespace
}  // namespace qw
