/*
 * Tests what the second parser hands out for a page: decoded stream data in pieces under a cap,
 * operators with their operands through a table of callbacks, and the boxes and rotation in
 * effect. Each test walks a table of cases, builds a small PDF as text for each one, has fixupPdf
 * complete the {{...}} marks and opens the bytes. The two stream tests share withStreams; the scan
 * test also needs recordingTable, whose callbacks write into the Seen given to the scan.
 */
#include "platform/qpdf/SecondParser.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <vector>

namespace qw {
namespace {

std::string deflate(const std::string& in)
{
    // size goes in as the room available and comes back as the bytes used, so the buffer starts at
    // zlib's upper bound for this input.
    uLongf size = compressBound(in.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
        in.size());
    // Without the cut, the unused zero bytes would follow the compressed data into the stream.
    out.resize(size);
    return out;
}

// Writes two capital digits for each byte, then the > that ends ASCIIHex data: "AB" gives 4142>.
std::string hex(const std::string& in)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up index digits 8 to F; a signed char could shift to a
    // negative index.
    for (unsigned char c : in) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// A document whose objects 10, 11, ... are the given streams (dictionary text, data), and whose
// one page (object 3) draws the first of them.
std::unique_ptr<SecondDocument> withStreams(
    const std::vector<std::pair<std::string, std::string>>& streams, const std::string& page = "")
{
    // The page text follows /Contents 10 0 R, so a /Contents of its own is a second entry under
    // the same key. The scan case with an array of parts counts on the later one being read.
    std::string text
        = "%PDF-1.7\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
          "2 0 obj\n<</Type /Pages /Kids [3 0 R] /Count 1>>\nendobj\n"
          "3 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 10 0 R "
        + page + ">>\nendobj\n";
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const std::string n = std::to_string(10 + i);
        text += n + " 0 obj\n<<" + streams[i].first + " /Length {{len:" + n + "}}>>\nstream\n"
            + streams[i].second + "\nendstream\nendobj\n";
    }
    // /Size is one above the highest object number: two streams are objects 10 and 11, so it reads
    // 12. Numbers 4 to 9 stay unused.
    text += "{{xref}}trailer\n<</Size " + std::to_string(10 + streams.size())
        + " /Root 1 0 R>>\nstartxref\n{{startxref}}\n%%EOF\n";
    const std::string pdf = qwtest::fixupPdf(text);
    return SecondDocument::openBytes(
        { reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size() });
}

TEST(SecondContentTest, DecodedDataComesInPiecesUnderItsCap)
{
    using Outcome = SecondObject::StreamData::Outcome;
    using Format = SecondObject::DataFormat;
    // Filters are undone from left to right, so the helpers nest the other way round: hex is
    // applied last and comes off first.
    const std::string million(1'000'000, 'z');
    // Two Flate layers behind ASCIIHex: the stored bytes say nothing of the decoded size.
    const std::string hidden = hex(deflate(deflate(million)));
    const struct {
        const char* name;
        std::string dict;
        std::string data;
        // The most bytes that may be handed over. Data of exactly this length is still whole, as
        // with five bytes under a cap of 5.
        std::uint64_t cap;
        Outcome outcome;
        // Bytes the callback should receive; not compared when the outcome is unreadable.
        std::uint64_t size;
        // An image format means the data comes as stored, with the layers before it still on:
        // 4142> behind ASCIIHex arrives as five bytes, not as the two it decodes to.
        Format format;
    } cases[] = {
        { "plain", "", "hello", 100, Outcome::whole, 5, Format::raw },
        { "exactly the cap", "", "hello", 5, Outcome::whole, 5, Format::raw },
        { "hidden size past the cap", "/Filter [/AHx /FlateDecode /Fl]", hidden, 65536,
            Outcome::overCap, 65536, Format::raw },
        { "hidden size within the cap", "/Filter [/AHx /FlateDecode /Fl]", hidden, 2'000'000,
            Outcome::whole, 1'000'000, Format::raw },
        { "jpeg left as stored", "/Filter /DCTDecode", "\xFF\xD8jpeg", 100, Outcome::whole, 6,
            Format::jpeg },
        { "jpeg behind flate left as stored", "/Filter [/AHx /DCTDecode]", "4142>", 100,
            Outcome::whole, 5, Format::jpeg },
        { "jpeg 2000", "/Filter /JPXDecode", "jp2", 100, Outcome::whole, 3, Format::jpeg2000 },
        { "broken flate", "/Filter [/AHx /FlateDecode]", "0102030405>", 100, Outcome::unreadable, 0,
            Format::raw },
    };
    for (const auto& c : cases) {
        auto doc = withStreams({ { c.dict, c.data } });
        ASSERT_TRUE(doc) << c.name;
        // Pages are numbered from 1.
        const SecondObject stream = doc->page(1).get("Contents");
        std::string got;
        std::size_t pieces = 0;
        const auto r = stream.pipeData(c.cap, [&](std::span<const std::uint8_t> piece) {
            got.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            ++pieces;
        });
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.format, c.format) << c.name;
        // Has to hold for failed decoding too: the reported size is what really reached the
        // callback.
        EXPECT_EQ(r.size, got.size()) << c.name;
        EXPECT_LE(got.size(), c.cap) << c.name;
        if (c.outcome != Outcome::unreadable) {
            EXPECT_EQ(got.size(), c.size) << c.name;
            // Only the cases made from million are this large. The one past its cap still has to
            // deliver the first 65536 bytes, not nothing.
            if (c.size >= 65536) {
                EXPECT_EQ(got, million.substr(0, c.size)) << c.name;
                EXPECT_GT(pieces, 1u) << c.name;  // never held whole by the layer
            }
        }
    }
    auto doc = withStreams({ { "", "x" } });
    EXPECT_EQ(doc->catalog().pipeData(100, {}).outcome, Outcome::unreadable);  // not a stream
}

// What a table of callbacks saw: each operator with the names it popped.
struct Seen {
    // One line for each callback, in the order of the calls.
    std::vector<std::string> calls;
};

// Operators without a callback here, such as q, BT or EMC, leave no line in Seen.
SecondOperatorTable recordingTable()
{
    SecondOperatorTable table;
    // The callback keeps only the pointer op. It stays good after this function returns because
    // the names are string literals.
    auto names = [](const char* op) {
        return [op](SecondScanner& s, void* info) {
            std::string line = op;
            // Operands come off last first, so "/F1 12 Tf" is recorded as "Tf 12 /F1".
            while (s.operandCount() > 0) {
                auto o = s.popOperand();
                line += " ";
                // Numbers lose their fraction, so 0.5 shows as 0. Arrays and dictionaries show
                // only their kind, not their content.
                line += o->kind == SecondOperand::Kind::name     ? "/" + o->text
                    : o->kind == SecondOperand::Kind::number     ? std::to_string(int(o->number))
                    : o->kind == SecondOperand::Kind::dictionary ? "<<>>"
                    : o->kind == SecondOperand::Kind::array      ? "[]"
                    : o->kind == SecondOperand::Kind::string     ? "(" + o->text + ")"
                                                                 : "?";
            }
            // The entries are listed in the order they were written, with keys as they stand. Only
            // names show a value: /CS /RGB gives CS=RGB, /W 1 gives W=-.
            if (const auto* image = s.inlineImage()) {
                for (const auto& [key, value] : image->entries)
                    line += " " + key + "="
                        + (value.kind == SecondOperand::Kind::name ? value.text : "-");
            }
            // info is the last argument of the scan, so this table may only be used with a pointer
            // to a Seen.
            static_cast<Seen*>(info)->calls.push_back(line);
        };
    };
    for (const char* op : { "Tf", "Do", "BDC", "scn", "EI", "TJ" })
        table.setCallback(op, names(op));
    return table;
}

TEST(SecondContentTest, ScanCallsBackWithTheOperandsOfEachOperator)
{
    const SecondOperatorTable table = recordingTable();
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> streams;
        std::string contents;  // the page's /Contents when not the first stream
        std::uint64_t cap;
        // Calls made before an early end are kept. A stray ] stops the scan after /A Do; a cap of
        // 12 bytes holds "/A Do /B Do " and cuts off the third operator.
        SecondScanner::End end;
        // /F#31 is F1 with its digit escaped. In the array of parts, 3 0 R is the page dictionary
        // itself: it adds no call and the scan still finishes.
        std::vector<std::string> calls;
    } cases[] = {
        { "operators, composites and an inline image",
            { { "",
                "q /F#31 12 Tf BT [(a) 2 (b)] TJ ET /Im1 Do /OC <</MCID 1 /P [1 2]>> BDC EMC "
                "/OC /L1 BDC EMC 0.5 /P0 scn\nBI /CS /RGB /W 1 /H 1 /BPC 8 /D [1 0] ID "
                "\x01\x02\x03 EI Q" } },
            "", 1000, SecondScanner::End::finished,
            { "Tf 12 /F1", "TJ []", "Do /Im1", "BDC <<>> /OC", "BDC /L1 /OC", "scn /P0 0",
                "EI CS=RGB W=- H=- BPC=- D=-" } },
        { "an array of parts read as one", { { "", "/F1 9 Tf" }, { "", "/X Do" } },
            "/Contents [10 0 R 11 0 R 3 0 R]", 1000, SecondScanner::End::finished,
            { "Tf 9 /F1", "Do /X" } },
        { "syntax that can't be read further", { { "", "/A Do ] /B Do" } }, "", 1000,
            SecondScanner::End::stopped, { "Do /A" } },
        { "content past the cap", { { "", "/A Do /B Do /C Do" } }, "", 12, SecondScanner::End::cut,
            { "Do /A", "Do /B" } },
        { "undecodable content", { { "/Filter /FlateDecode", "not flate" } }, "", 1000,
            SecondScanner::End::unreadable, {} },
    };
    for (const auto& c : cases) {
        auto doc = withStreams(c.streams, c.contents);
        ASSERT_TRUE(doc) << c.name;
        Seen seen;
        const auto end = SecondScanner::scan(doc->page(1).get("Contents"), c.cap, table, &seen);
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(seen.calls, c.calls) << c.name;
    }
}

TEST(SecondContentTest, EffectiveBoxesAndRotation)
{
    using SecondPage::Box;
    const struct {
        const char* name;
        std::string node;  // entries of the page-tree node
        std::string page;  // entries of the page
        // The page takes a media or crop box from its node when it has none, but not a bleed box.
        // Without a usable media box even a crop box of its own gives no result.
        Box box;
        // Position and size, not the two corners a PDF writes. The crop box [-10 50 100 300] on a
        // 200 by 100 page keeps x from 0 to 100 and y from 50 to 100, hence 0, 50, 100, 50.
        std::vector<double> rect;  // empty: NaN
        // A quarter turn from 0 to 270: -90 becomes 270, 450 becomes 90 and 180.7 becomes 180,
        // while 45 and a name give 0.
        int rotation;
    } cases[] = {
        { "inherited media box", "/MediaBox [0 0 200 100] /Rotate -90", "", Box::media,
            { 0, 0, 200, 100 }, 270 },
        { "reversed corners", "", "/MediaBox [200 100 0 0] /Rotate 450", Box::media,
            { 0, 0, 200, 100 }, 90 },
        { "crop box defaults to the media box", "/MediaBox [0 0 200 100]", "/Rotate 45", Box::crop,
            { 0, 0, 200, 100 }, 0 },
        { "crop box clipped to the media box", "/CropBox [-10 50 100 300]",
            "/MediaBox [0 0 200 100] /Rotate 180.7", Box::crop, { 0, 50, 100, 50 }, 180 },
        { "trim box defaults to the crop box", "", "/MediaBox [0 0 200 100] /CropBox [10 10 20 20]",
            Box::trim, { 10, 10, 10, 10 }, 0 },
        { "art box of its own", "", "/MediaBox [0 0 200 100] /ArtBox [5 5 300 6]", Box::art,
            { 5, 5, 195, 1 }, 0 },
        { "bleed box is not inherited", "/BleedBox [1 1 2 2]", "/MediaBox [0 0 200 100]",
            Box::bleed, { 0, 0, 200, 100 }, 0 },
        { "no media box", "", "/CropBox [0 0 1 1] /Rotate /Ninety", Box::crop, {}, 0 },
        { "reals in every written form", "", "/MediaBox [-.5 +.5 5. 10]", Box::media,
            { -0.5, 0.5, 5.5, 9.5 }, 0 },
        { "a media box of three numbers", "", "/MediaBox [0 0 1]", Box::media, {}, 0 },
    };
    for (const auto& c : cases) {
        // Written out here because withStreams has no place for node entries and gives its page a
        // media box of its own.
        const std::string pdf = qwtest::fixupPdf(
            "%PDF-1.7\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n2 0 obj\n<</Type /Pages "
            "/Kids [3 0 R] /Count 1 "
            + c.node + ">>\nendobj\n3 0 obj\n<</Type /Page /Parent 2 0 R " + c.page
            + ">>\nendobj\n{{xref}}trailer\n<</Size 4 /Root 1 0 "
              "R>>\nstartxref\n{{startxref}}\n%%EOF\n");
        auto doc = SecondDocument::openBytes(
            { reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size() });
        ASSERT_TRUE(doc) << c.name;
        ASSERT_EQ(doc->pageCount(), 1u) << c.name;
        // The numbers on either side of the only page read as absent.
        EXPECT_FALSE(doc->page(0).exists()) << c.name;
        EXPECT_FALSE(doc->page(2).exists()) << c.name;
        const auto r = SecondPage::box(doc->page(1), c.box);
        if (c.rect.empty()) {
            // NaN is not equal even to itself, so it can't go through the comparison below.
            EXPECT_TRUE(std::isnan(r.x) && std::isnan(r.width)) << c.name;
        } else {
            // Exact comparison works because halves and whole numbers have exact doubles. The
            // outer parentheses keep the macro from splitting the list at its commas.
            EXPECT_EQ((std::vector<double> { r.x, r.y, r.width, r.height }), c.rect) << c.name;
        }
        EXPECT_EQ(SecondPage::rotation(doc->page(1)), c.rotation) << c.name;
    }
}

}  // namespace
}  // namespace qw
