#include "pdf/copy/PageWriter.h"

#include "pdf/copy/PageCopier.h"
#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFError.h"
#include "platform/crypto/Crypto.h"
#include "tests/pdf/copy/CopyTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

#include <zlib.h>

namespace qw {
namespace {

using qwtest::TempDir;
using qwtest::copy::objectBody;
using qwtest::copy::qpdfChecks;
using qwtest::copy::writePdf;

// Three pages sharing one resource dictionary on their page-tree node; page 0 carries
// annotations, page 1 draws through two content parts, page 2 through its own stream.
const char* const kShared = R"(%PDF-1.3
%\xE2\xE3
1 0 obj
<</Type /Catalog /Pages 2 0 R /Lang 20 0 R /PageMode /UseNone /ViewerPreferences <</HideToolbar true /PrintScaling /None /Direction /R2L>>>>
endobj
2 0 obj
<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources 6 0 R /MediaBox [0 0 200 200]>>
endobj
3 0 obj
<</Type /Page /Parent 2 0 R /Contents 10 0 R /Annots [30 0 R 99 0 R 31 0 R] /Thumb 12 0 R /Rotate 90 /PieceInfo <</A 1>>>>
endobj
4 0 obj
<</Type /Page /Parent 2 0 R /Contents [11 0 R 12 0 R] /Annots [30 0 R]>>
endobj
5 0 obj
<</Type /Page /Parent 2 0 R /Contents 15 0 R /Annots [32 0 R]>>
endobj
6 0 obj
<</Font <</F1 7 0 R /F2 8 0 R>> /XObject <</Im1 9 0 R>> /ProcSet [/PDF /Text] /Foo 5 /Bar 7 0 R>>
endobj
7 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Widths 16 0 R>>
endobj
8 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Courier /MyRef 13 0 R /MyFlag 3 /Metadata 13 0 R>>
endobj
9 0 obj
<</Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length {{len:9}}>>
stream
X
endstream
endobj
10 0 obj
<</Length 14 0 R>>
stream
BT /F1 12 Tf 10 10 Td (a) Tj ET
endstream
endobj
11 0 obj
<</Length {{len:11}}>>
stream
BT /F2
endstream
endobj
12 0 obj
<</Length {{len:12}}>>
stream
12 Tf 10 10 Td (b) Tj ET q 1 0 0 1 0 0 cm /Im1 Do Q
endstream
endobj
13 0 obj
<</Type /Metadata /Subtype /XML /Length {{len:13}}>>
stream
<x/>
endstream
endobj
14 0 obj
{{len:10}}
endobj
15 0 obj
<</Length {{len:15}}>>
stream
q 10 0 0 10 0 0 cm /Im1 Do Q
endstream
endobj
16 0 obj
[32 0 R]
endobj
20 0 obj
(en-US)
endobj
30 0 obj
<</Type /Annot /Subtype /Text /Rect [0 0 10 10] /P 3 0 R /Popup 31 0 R /Contents (note) /MyKey 7 0 R /MyNum 4 /ExData <</A 1>>>>
endobj
31 0 obj
<</Type /Annot /Subtype /Popup /Rect [0 0 10 10] /Parent 30 0 R /P 4 0 R>>
endobj
32 0 obj
<</Type /Annot /Subtype /Square /Rect [0 0 10 10] /P 5 0 R>>
endobj
40 0 obj
<</Creator (test) /Title (secret) /Producer /NotAString>>
endobj
{{xref}}trailer
<</Size 41 /Root 1 0 R /Info 40 0 R>>
startxref
{{startxref}}
%%EOF
)";

struct Copied {
    std::string pdf;
    PageWriter::Log log;
};

// Writes one copy through a copier, keeping the writer's log.
Copied writeCopy(const std::filesystem::path& source, const std::vector<int>& pages,
    const std::filesystem::path& target, bool trim = true)
{
    PageCopier copier(source, [] { return false; });
    PageWriter writer(copier, pages, trim);
    writer.write(target);
    EXPECT_EQ(writer.digest(), crypto::sha256(crypto::bytesOf(qwtest::readFile(target))));
    return { qwtest::readFile(target), writer.log() };
}

TEST(PageWriterTest, FileLayout)
{
    TempDir dir;
    const auto source = writePdf(dir, "set.pdf", kShared);
    const auto copy = writeCopy(source, { 1, 1 }, dir / "copy.pdf");
    const std::string& pdf = copy.pdf;

    EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.4\n");  // a 1.3 source
    EXPECT_EQ(pdf.substr(9, 10), "%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n");
    EXPECT_EQ(objectBody(pdf, 2), "<</Type /Pages /Count 2 /Kids [3 0 R 4 0 R]>>");
    EXPECT_EQ(objectBody(pdf, 1)->substr(0, 22), "<</Pages 2 0 R\n/Type /");

    // Cross-reference table: one 20-byte entry per object plus the free head, each at its object.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("\nxref\n0 (\\d+)\n")));
    const int size = std::stoi(m[1]);
    const std::size_t table = static_cast<std::size_t>(m.position(0) + m.length(0));
    EXPECT_EQ(pdf.substr(table, 20), "0000000000 65535 f \n");
    for (int n = 1; n < size; ++n) {
        const std::string entry = pdf.substr(table + 20 * static_cast<std::size_t>(n), 20);
        ASSERT_TRUE(std::regex_match(entry, std::regex("\\d{10} 00000 n \n"))) << entry;
        EXPECT_EQ(pdf.compare(std::stoul(entry.substr(0, 10)), std::to_string(n).size() + 6,
                      std::to_string(n) + " 0 obj"),
            0)
            << "object " << n;
    }
    EXPECT_NE(pdf.find("trailer\n<</Size " + std::to_string(size) + " /Root 1 0 R /Info "),
        std::string::npos);

    // The identifier hashes the source's byte count and the page list (the source has no /ID).
    const auto sourceSize = std::filesystem::file_size(source);
    std::string id;
    for (auto b : crypto::md5(crypto::bytesOf(std::to_string(sourceSize) + " [1, 1]"))) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        id += hex;
    }
    EXPECT_NE(pdf.find(" /ID [<" + id + "> <" + id + ">]>>\nstartxref\n"), std::string::npos);
    EXPECT_TRUE(pdf.ends_with("\n%%EOF\n"));
    EXPECT_TRUE(qpdfChecks(dir / "copy.pdf"));
}

TEST(PageWriterTest, PagesAnnotationsAndCopiedObjects)
{
    TempDir dir;
    const auto source = writePdf(dir, "set.pdf", kShared);
    const auto copy = writeCopy(source, { 0 }, dir / "copy.pdf");
    const std::string& pdf = copy.pdf;

    // Page 3, annotations 4 (source 30) and 5 (source 31); the unlisted element becomes null.
    const auto page = objectBody(pdf, 3).value();
    EXPECT_NE(page.find("<</Parent 2 0 R\n"), std::string::npos);
    EXPECT_NE(page.find("\n/Annots [4 0 R null 5 0 R]\n"), std::string::npos);
    EXPECT_NE(page.find("\n/Rotate 90\n"), std::string::npos);
    EXPECT_NE(page.find("\n/MediaBox [0 0 200 200]\n"), std::string::npos);  // inherited
    EXPECT_EQ(page.find("Thumb"), std::string::npos);
    EXPECT_EQ(page.find("PieceInfo"), std::string::npos);
    // Resources trimmed to what the page draws, written inline.
    EXPECT_NE(page.find("/Font <</F1 "), std::string::npos);
    EXPECT_EQ(page.find("/F2"), std::string::npos);
    EXPECT_EQ(page.find("/XObject"), std::string::npos);
    EXPECT_NE(page.find("/ProcSet [/PDF /Text]\n"), std::string::npos);
    EXPECT_NE(page.find("/Foo 5\n"), std::string::npos);
    EXPECT_EQ(page.find("/Bar"), std::string::npos);

    EXPECT_EQ(objectBody(pdf, 4),
        "<</Type /Annot\n/Subtype /Text\n/Rect [0 0 10 10]\n/P 3 0 R\n/Popup 5 0 R\n"
        "/Contents (note)\n/MyNum 4\n>>");
    EXPECT_EQ(objectBody(pdf, 5),
        "<</Type /Annot\n/Subtype /Popup\n/Rect [0 0 10 10]\n/Parent 4 0 R\n>>");
    EXPECT_EQ(copy.log.unknown.at(0).at(0), (std::set<std::string> { "MyKey" }));

    // The content stream (Length given indirectly) gets a direct length; the annotation of a page
    // left out, reached through the font's /Widths array, is written as null.
    const auto content = objectBody(pdf, copy.log.objects.at(10)).value();
    EXPECT_EQ(content, "<</Length 31>>\nstream\nBT /F1 12 Tf 10 10 Td (a) Tj ET\nendstream");
    EXPECT_FALSE(copy.log.objects.contains(14));
    EXPECT_EQ(objectBody(pdf, copy.log.objects.at(32)), "null");
    EXPECT_EQ(copy.log.nulled, (std::set<std::int64_t> { 32 }));
    EXPECT_FALSE(copy.log.objects.contains(8));  // the unused font
    EXPECT_FALSE(copy.log.objects.contains(13));  // reached only through left-out keys
    EXPECT_TRUE(copy.log.trimmed);

    // Catalog and document information keep only their few entries.
    const auto catalog = objectBody(pdf, 1).value();
    EXPECT_EQ(catalog,
        "<</Pages 2 0 R\n/Type /Catalog\n/Lang (en-US)\n"
        "/ViewerPreferences <</PrintScaling /None\n/Direction /R2L\n>>\n>>");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex(" /Info (\\d+) 0 R")));
    EXPECT_EQ(objectBody(pdf, std::stol(m[1])), "<</Creator (test)\n>>");
    EXPECT_TRUE(qpdfChecks(dir / "copy.pdf"));
}

TEST(PageWriterTest, SharedPartsAndGenericDictionaries)
{
    TempDir dir;
    const auto source = writePdf(dir, "set.pdf", kShared);
    const auto copy = writeCopy(source, { 1 }, dir / "copy.pdf");
    const std::string& pdf = copy.pdf;

    // A font selected at the end of one content part and used in the next is kept, as is the image
    // drawn in the second part.
    const auto page = objectBody(pdf, 3).value();
    EXPECT_NE(page.find("/F2 "), std::string::npos);
    EXPECT_NE(page.find("/Im1 "), std::string::npos);
    EXPECT_EQ(page.find("/F1 "), std::string::npos);
    EXPECT_NE(page.find("\n/Contents [" + std::to_string(copy.log.objects.at(11)) + " 0 R "
                  + std::to_string(copy.log.objects.at(12)) + " 0 R]\n"),
        std::string::npos);
    // A key outside the font's table that holds a reference is left out; a plain one stays; a
    // never-copied key goes whatever it holds.
    EXPECT_EQ(objectBody(pdf, copy.log.objects.at(8)),
        "<</Type /Font\n/Subtype /Type1\n/BaseFont /Courier\n/MyFlag 3\n>>");
    EXPECT_TRUE(qpdfChecks(dir / "copy.pdf"));
}

// Each row changes the shared source and copies one page; the write fails with the phrase.
TEST(PageWriterTest, InconsistentSourcesAreRefused)
{
    // A Type 1 font whose encoding object is written as a plain object before a Type 3 font,
    // reached later through a CMap, names it as its glyph procedures (a map).
    const std::string usedTwoWays = R"(50 0 obj
<</Type /Encoding /Differences [1 /a]>>
endobj
51 0 obj
<</UseCMap 52 0 R /Length {{len:51}}>>
stream
x
endstream
endobj
52 0 obj
<</Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs 50 0 R>>
endobj
40 0 obj)";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;
        int page;
        std::string phrase;
    } cases[] = {
        { "wrong generation", { { "/F1 7 0 R", "/F1 7 1 R" } }, 0,
            "a reference to an older object 7" },
        { "contents part that is no stream", { { "/Contents 15 0 R", "/Contents [15 0 R 16 0 R]" } },
            2, "a page's contents" },
        { "plain object later named as a map",
            { { "/Widths 16 0 R", "/Widths 16 0 R /Encoding 50 0 R /ToUnicode 51 0 R" },
                { "40 0 obj", usedTwoWays } },
            0, "an object used two ways" },
    };
    for (const auto& c : cases) {
        std::string text = kShared;
        for (const auto& [from, to] : c.changes)
            text.replace(text.find(from), from.size(), to);
        TempDir dir;
        const auto source = writePdf(dir, "set.pdf", text);
        PageCopier copier(source, [] { return false; });
        PageWriter writer(copier, { c.page }, true);
        try {
            writer.write(dir / "copy.pdf");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const PDFError& e) {
            EXPECT_EQ(e.phrase(), c.phrase) << c.name;
        }
        EXPECT_TRUE(writer.createdFile()) << c.name;
        EXPECT_TRUE(writer.digest().empty()) << c.name;
    }
}

// The identifier hashes the source's first /ID string, when its /ID is a direct array starting
// with a string, then the byte count and the page list.
TEST(PageWriterTest, DocumentIdentifier)
{
    const struct {
        const char* name;
        const char* trailer;
        std::string hashed;
    } cases[] = {
        { "no /ID", "<</Size 3>>", "512 [2, 5]" },
        { "hexadecimal string", "<</ID [<0102> <0304>]>>", "\x01\x02" "512 [2, 5]" },
        { "literal string with an escape", "<</ID [(a\\051b) (c)]>>", "a)b512 [2, 5]" },
        { "/ID as a reference", "<</ID 9 0 R>>", "512 [2, 5]" },
        { "first element not a string", "<</ID [/Name (x)]>>", "512 [2, 5]" },
    };
    for (const auto& c : cases) {
        PDFCursor cursor(PDFBytes::fromBytes(std::string(c.trailer)));
        const PDFDict trailer = *cursor.parseObject().asDict();
        std::string expected;
        for (auto b : crypto::md5(crypto::bytesOf(c.hashed))) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", b);
            expected += hex;
        }
        EXPECT_EQ(PageWriter::documentId(trailer, 512, { 2, 5 }), expected) << c.name;
    }
    EXPECT_NE(PageWriter::documentId({}, 512, { 2, 5 }), PageWriter::documentId({}, 512, { 5, 2 }));
}

// Page 0 draws an image and page 1 is drawn by a content stream, both the same Flate data that
// unpacks to 130,000,000 bytes.
TEST(PageWriterTest, StreamsThatUnpackFar)
{
    const std::string zeros(130'000'000, '\0');
    uLongf size = compressBound(zeros.size());
    std::string packed(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), 9),
        Z_OK);
    packed.resize(size);
    const std::string text = "%PDF-1.4\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
                             "2 0 obj\n<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 "
                             "10 10]>>\nendobj\n"
                             "3 0 obj\n<</Type /Page /Parent 2 0 R /Contents 5 0 R /Resources "
                             "<</XObject <</Im1 6 0 R>>>>>>\nendobj\n"
                             "4 0 obj\n<</Type /Page /Parent 2 0 R /Contents 7 0 R>>\nendobj\n"
                             "5 0 obj\n<</Length {{len:5}}>>\nstream\n/Im1 Do\nendstream\nendobj\n"
                             "6 0 obj\n<</Type /XObject /Subtype /Image /Width 13000 /Height 10000 "
                             "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
                             "/Length {{len:6}}>>\nstream\n"
        + packed + "\nendstream\nendobj\n7 0 obj\n<</Filter /FlateDecode /Length {{len:7}}>>\n"
        + "stream\n" + packed
        + "\nendstream\nendobj\n{{xref}}trailer\n<</Size 8 /Root 1 0 R>>\nstartxref\n"
          "{{startxref}}\n%%EOF\n";
    TempDir dir;
    const auto source = writePdf(dir, "far.pdf", text);

    const auto copy = writeCopy(source, { 0 }, dir / "image.pdf");
    EXPECT_EQ(copy.log.heavy, (std::set<std::int64_t> { static_cast<std::int64_t>(size) }));

    PageCopier copier(source, [] { return false; });
    PageWriter writer(copier, { 1 }, true);
    try {
        writer.write(dir / "drawing.pdf");
        ADD_FAILURE() << "no error";
    } catch (const PDFError& e) {
        EXPECT_EQ(e.phrase(), "a page with far too much drawing");
    }
}

TEST(PageWriterTest, Utf16HexUnits)
{
    EXPECT_EQ(
        PageWriter::utf16HexUnits("A-6"), (std::vector<std::string> { "0041", "002D", "0036" }));
    EXPECT_EQ(PageWriter::utf16HexUnits("\xC3\xA9\xF0\x9F\x98\x80"),
        (std::vector<std::string> { "00E9", "D83D", "DE00" }));
    EXPECT_TRUE(PageWriter::utf16HexUnits("").empty());
}

}  // namespace
}  // namespace qw
