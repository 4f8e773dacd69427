/*
 * Feeds short content streams to `walkContent` and checks the nesting it reports, the resource
 * names it gathers in a `DrawingUse`, and the closing text made from that nesting. An empty result
 * stands for content that can't be followed, while exceptions from the progress check pass out to
 * the caller. The last test joins these pieces in a PDF: the nesting decides how many `q` go
 * before the content and what goes after it, and qpdf and pdftoppm then judge the file, so the
 * test needs both tools.
 */
#include "pdf/reader/ContentWalk.h"

#include "pdf/reader/PDFError.h"
#include "tests/pdf/reader/ReaderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace qw {
namespace {

using namespace std::string_literals;

// Each string becomes one part, so a test can split content at a chosen byte and see what may
// cross the boundary.
std::optional<ContentNesting> walk(
    const std::vector<std::string>& parts, DrawingUse& use, const std::function<void()>& check = {})
{
    std::vector<Bytes> bytes;
    for (const auto& p : parts)
        bytes.push_back(qwtest::bytesOf(p));
    return walkContent(bytes, use, check);
}

std::optional<ContentNesting> walk(const std::vector<std::string>& parts)
{
    DrawingUse use;
    return walk(parts, use);
}

// `depth` is the net of `q` over `Q` and may be negative; `underflow` is how far that net fell
// below zero on the way. `Q Q q q q` sinks to -2 and ends at +1, giving nest(2, 1), and a lone `Q`
// gives nest(1, -1).
constexpr ContentNesting nest(int underflow, int depth, bool inText = false, int marked = 0)
{
    return ContentNesting { underflow, depth, inText, marked };
}

const std::optional<ContentNesting> kUnclear = std::nullopt;

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

}  // namespace

// Stands in `qw` itself because GoogleTest finds `PrintTo` by argument-dependent lookup, which
// does not look into an unnamed namespace.
void PrintTo(const ContentNesting& n, std::ostream* os)
{
    *os << "{underflow " << n.underflow << ", depth " << n.depth << ", inText " << n.inText
        << ", marked " << n.marked << "}";
}

namespace {

// Many image rows end in `EI Q` and expect nest(1, -1): the lone `Q` is counted only if the walker
// found the true end of the image data and went on reading operators after it.
TEST(ContentWalkTest, NestingAndWhatCannotBeFollowed)
{
    // 2 x 2 pixels of three 8-bit components need 12 bytes, exactly the letters A to L in the rows
    // below. The blank after ID belongs to the syntax, not to the data.
    const std::string rgbImage = "BI /W 2 /H 2 /CS /RGB /BPC 8 ID ";
    // In the run-length row, 01 announces two literal bytes, FD means 257 - 253 = 4 copies of the
    // next byte, and 80 ends the data. In the row that runs off, 05 asks for six bytes and fewer
    // follow. For DCT data, an `EI` followed by text-like bytes marks the end, and two such places
    // make the result unclear.
    const struct {
        const char* name;
        // A part boundary separates tokens, so `q` and `Q` in two parts are two operators. A
        // string or inline image may not cross it, and neither may a comment unless the next part
        // begins with a line end.
        std::vector<std::string> parts;
        // Nesting is reported up to 9999 levels; 10000 of `q`, `Q` or marks give no result. Too
        // few operands, as in `1 l`, are unclear, but extra ones are accepted.
        std::optional<ContentNesting> expected;
    } cases[] = {
        { "empty", {}, nest(0, 0) },
        { "empty part", { "" }, nest(0, 0) },
        { "q q Q", { "q q Q" }, nest(0, 1) },
        { "Q q", { "Q q" }, nest(1, 0) },
        { "Q Q q q q", { "Q Q q q q" }, nest(2, 1) },
        { "open text and marks", { "/OC /L1 BDC /Span BMC BT" }, nest(0, 0, true, 2) },
        { "EMC never below zero", { "EMC EMC /X BMC" }, nest(0, 0, false, 1) },
        { "BT twice", { "BT BT" }, kUnclear },
        { "ET without BT", { "ET" }, nest(0, 0) },
        { "l short of operands", { "0 0 m 1 l" }, kUnclear },
        { "extra operands", { "1 2 3 4 5 m" }, nest(0, 0) },
        { "any count for scn", { "scn" }, nest(0, 0) },
        { "BMC without a name", { "1 BMC" }, kUnclear },
        { "BDC tag not a name", { "1 << >> BDC" }, kUnclear },
        { "token with a digit", { "x1z" }, kUnclear },
        { "bad number", { "1.2a m" }, kUnclear },
        { "stray delimiter", { "q ) Q" }, kUnclear },
        { "unfinished string", { "(abc Tj" }, kUnclear },
        { "operands left over", { "q 1 2" }, nest(0, 1) },
        { "keywords as operands", { "true false null 1 2 3 d1 0 0 0 0 0 d1" }, kUnclear },
        { "comment then q", { "q % note", "q" }, kUnclear },
        { "comment then line end", { "q % note", "\nq" }, nest(0, 2) },
        { "comment ends in its own part", { "q % note\n", "q" }, nest(0, 2) },
        { "string across parts", { "(abc", "def) Tj" }, kUnclear },
        { "token across parts is two", { "q", "Q" }, nest(0, 0) },
        { "nesting limit", { repeat("q ", 10000) }, kUnclear },
        { "just below the limit", { repeat("q ", 9999) }, nest(0, 9999) },
        { "underflow limit", { repeat("Q ", 10000) }, kUnclear },
        { "marked limit", { repeat("/X BMC ", 10000) }, kUnclear },
        { "unfiltered image", { rgbImage + "ABCDEFGHIJKL EI Q" }, nest(1, -1) },
        { "unfiltered image without EI", { rgbImage + "ABCDEFGHIJKL Q" }, kUnclear },
        { "unfiltered image too short", { rgbImage + "ABC EI" }, kUnclear },
        { "image across parts", { rgbImage + "ABCDEF", "GHIJK EI" }, kUnclear },
        { "image 1048576 wide", { "BI /W 1048576 /H 1 /CS /G ID x EI" }, kUnclear },
        { "image without ID space", { "BI /W 1 /H 1 /CS /G IDx EI" }, kUnclear },
        { "image key not a name", { "BI 1 2 ID x EI" }, kUnclear },
        { "image bit depth not an integer reads as 1", { "BI /W 8 /H 1 /CS /G /BPC /X ID x EI Q" },
            nest(1, -1) },
        { "DCT image, one text-like EI",
            { "BI /W 4 /H 4 /CS /RGB /F /DCT ID \xFF\xD8 EI\x01\x02\xFE EI\x80 more EI Q"s },
            nest(1, -1) },
        { "DCT image, two text-like EI", { "BI /W 4 /H 4 /CS /RGB /F /DCT ID xx EI q EI Q" },
            kUnclear },
        { "no colour space, searched", { "BI /W 4 /H 4 ID zz\nEI Q" }, nest(1, -1) },
        { "hex image", { "BI /W 4 /H 1 /F /AHx ID 0a0b0c0d> EI Q" }, nest(1, -1) },
        { "hex image without end", { "BI /W 4 /H 1 /F /AHx ID 0a0b0c0d EI Q" }, kUnclear },
        { "ascii85 image", { "BI /W 4 /H 1 /F [/A85] ID 87cURD]i,\"Ebo80~> EI Q" }, nest(1, -1) },
        { "run-length image", { "BI /W 4 /H 1 /F /RL ID \x01\x41\x42\xFD\x43\x80 EI Q"s },
            nest(1, -1) },
        { "run-length runs off", { "BI /W 4 /H 1 /F /RL ID \x05\x41 EI"s }, kUnclear },
        { "flate image",
            { "BI /W 64 /H 64 /CS /G /BPC 8 /F /Fl ID\r\n"
                + qwtest::deflateText(std::string(4096, 'a')) + "EI Q" },
            nest(1, -1) },
        { "broken flate image", { "BI /W 64 /H 64 /CS /G /F /Fl ID xyzxyzxyz EI Q" }, kUnclear },
        { "lzw image",
            { "BI /W 64 /H 64 /CS /G /F /LZW ID " + qwtest::lzwEncode(std::string(4096, 'b'))
                + " EI Q" },
            nest(1, -1) },
        { "lzw image, early change 0",
            { "BI /W 64 /H 64 /CS /G /F /LZW /DP << /EarlyChange 0 >> ID "
                + qwtest::lzwEncode(std::string(3000, 'c') + std::string(3000, 'd'), false)
                + " EI Q" },
            nest(1, -1) },
        { "lzw image, early change 2",
            { "BI /W 4 /H 4 /F /LZW /DP << /EarlyChange 2 >> ID " + qwtest::lzwEncode("x")
                + " EI" },
            kUnclear },
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk(c.parts), c.expected) << c.name;
}

// The number of `Q` is underflow + depth + 1, the last for an extra `q` placed before the content.
// nest(0, 2, true, 1) ends the mark, then the text, then 0 + 2 + 1 = 3 levels; `ET` precedes `Q`
// because PDF does not allow `Q` inside a text object.
TEST(ContentWalkTest, ClosingText)
{
    EXPECT_EQ(nest(0, 0).closingText(), "Q\n");
    EXPECT_EQ(nest(1, 0).closingText(), "Q\nQ\n");
    EXPECT_EQ(nest(0, 2, true, 1).closingText(), "EMC\nET\nQ\nQ\nQ\n");
}

TEST(ContentWalkTest, NamesUsedByCategory)
{
    DrawingUse use;
    // A name counts only where its operator expects it: `Tf` wants it before the size, so F2 is
    // passed over, and `scn` wants it last, so P3 is too. DeviceRGB and Pattern need no resource
    // entry and are left out.
    ASSERT_TRUE(
        walk({ "/F1 12 Tf 12 /F2 Tf /Im0 Do /Im0 Do /GS0 gs /P0 cs /DeviceRGB cs /Pattern CS "
               "/P1 scn 0.5 /P2 scn /P3 0.5 SCN /Sh0 sh 5 Do xyz BX abc EX" },
            use));
    EXPECT_EQ(use.fonts, (std::set<std::string> { "F1" }));
    EXPECT_EQ(use.xobjects, (std::set<std::string> { "Im0" }));
    EXPECT_EQ(use.extGStates, (std::set<std::string> { "GS0" }));
    EXPECT_EQ(use.patterns, (std::set<std::string> { "P1", "P2" }));
    // Only `xyz` counts. `abc` stands between BX and EX, where unknown operators are tolerated,
    // and `5 Do` is a known operator with a wrong operand.
    EXPECT_EQ(use.unknown, 1);
    // These count each use, so Im0 has 2 here but appears once in its set. Fonts have a set but no
    // counts.
    const std::map<std::string, std::map<std::string, int>> counts = {
        { "XObject", { { "Im0", 2 } } },
        { "ExtGState", { { "GS0", 1 } } },
        { "ColorSpace", { { "P0", 1 } } },
        { "Pattern", { { "P1", 1 }, { "P2", 1 } } },
        { "Shading", { { "Sh0", 1 } } },
    };
    EXPECT_EQ(use.counts, counts);
    EXPECT_TRUE(use.hasNames());

    DrawingUse none;
    ASSERT_TRUE(walk({ "q 1 0 0 1 0 0 cm Q" }, none));
    EXPECT_FALSE(none.hasNames());
}

TEST(ContentWalkTest, FlateImageMeasurementAsksTheCheckAndStopsWhenItThrows)
{
    // 16 MiB of zeros inflate in 256 output chunks.
    const std::string content = "BI /W 4096 /H 4096 /CS /G /BPC 8 /F /Fl ID "
        + qwtest::deflateText(std::string(16 << 20, '\0')) + " EI";
    int asked = 0;
    DrawingUse use;
    EXPECT_EQ(walk({ content }, use, [&] { ++asked; }), nest(0, 0));
    EXPECT_GE(asked, 200);

    // `asked` carries on from the first walk, so with at least 200 calls per walk it passes 300
    // before the second measurement ends.
    const auto error = qwtest::errorOf([&] {
        walk({ content }, use, [&] {
            if (++asked > 300)
                throw PDFError::cancelled();
        });
    });
    EXPECT_EQ(error.kind(), PDFError::Kind::cancelled);
    const auto slow = qwtest::errorOf([&] {
        walk({ content }, use, [] { throw PDFError::damaged("it takes too long to read"); });
    });
    EXPECT_EQ(slow.phrase(), "it takes too long to read");
}

// A page whose content leaves q and BT open, closed by its closing text after appended drawing,
// draws exactly as the content alone and passes qpdf's check.
TEST(ContentWalkTest, ClosingTextKeepsThePageDrawingAndTheFileSound)
{
    const std::string content = "q 0 0 1 rg 20 20 100 60 re f 0.5 0 0 0.5 0 0 cm BT /F1 36 Tf "
                                "30 100 Td (Open) Tj";
    DrawingUse use;
    const auto nesting = walk({ content }, use);
    ASSERT_TRUE(nesting);
    EXPECT_EQ(*nesting, nest(0, 1, true, 0));

    // Streams are numbered from 5, after the four fixed objects, and listed in /Contents in the
    // given order. After the loop `n` is one past the last object, the value /Size needs.
    auto pagePdf = [](const std::vector<std::string>& streams) {
        std::string objects, kids;
        int n = 5;
        for (const auto& s : streams) {
            objects += std::to_string(n) + " 0 obj\n<< /Length {{len:" + std::to_string(n)
                + "}} >>\nstream\n" + s + "\nendstream\nendobj\n";
            kids += std::to_string(n++) + " 0 R ";
        }
        return qwtest::fixupPdf(
            "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
            "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
            "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents ["
            + kids
            + "] /Resources << /Font << /F1 4 0 R >> >> >>\nendobj\n"
              "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
            + objects + "{{xref}}trailer\n<< /Size " + std::to_string(n)
            + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
    };
    // Content that pops below its start needs `underflow` spare levels, and one more saves the
    // page's initial graphics state for the final `Q` to restore. Here underflow is 0, so one `q`
    // is written.
    std::string before;
    for (int i = 0; i < nesting->underflow + 1; ++i)
        before += "q\n";
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "plain.pdf", pagePdf({ content }));
    qwtest::writeFile(dir / "closed.pdf", pagePdf({ before, content, nesting->closingText() }));

    const auto check = qwtest::run("qpdf", { "--check", (dir / "closed.pdf").string() });
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // pdftoppm adds `.pgm` to the given root name. At 36 dpi the 200-point page is 100 pixels on a
    // side.
    for (const char* name : { "plain", "closed" }) {
        const auto r = qwtest::run("pdftoppm",
            { "-r", "36", "-gray", "-singlefile", (dir / (std::string(name) + ".pdf")).string(),
                (dir / name).string() });
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const std::string plain = qwtest::readFile(dir / "plain.pgm");
    EXPECT_EQ(qwtest::readFile(dir / "closed.pgm"), plain);
    EXPECT_LT(*std::min_element(plain.begin() + 20, plain.end()), 100) << "the page draws";
}

}  // namespace
}  // namespace qw
