/*
 * Stamps overlay PDFs onto small source PDFs and checks the results both as exact bytes and
 * through outside tools. Most tests go through writeOnly, which gives the source to a PageStamper,
 * builds a StampWriter from it with the overlay and the target pages, writes to a temporary path
 * and returns the file's text. The source has to survive as an untouched prefix, so the new
 * definitions are looked for in what follows it, often with objectText. Refusals and the room
 * limit are tested on the writer directly, because they end in exceptions.
 */
#include "pdf/reader/PDFError.h"
#include "pdf/stamp/PageStamper.h"
#include "pdf/stamp/StampWriter.h"
#include "tests/pdf/stamp/StampTestSupport.h"

#include <gtest/gtest.h>

using namespace qw;
using namespace qwtest;
using namespace qwtest::stamp;

namespace {

bool never()
{
    return false;
}

// The page of the worked example: object 7 with one content stream (9) and one font (5); the
// trailer's /Size makes the writer start at 40.
std::string examplePdf()
{
    // The page has no /MediaBox of its own, so its size must be found on tree node 3. The /ID
    // mixes a hex string with a literal string holding an escaped parenthesis, which shows whether
    // the trailer values are carried over in their original spelling.
    return fixupPdf("%PDF-1.7\n"
                    "1 0 obj\n<</Type /Catalog /Pages 3 0 R>>\nendobj\n"
                    "3 0 obj\n<</Type /Pages /Kids [7 0 R] /Count 1 /MediaBox [0 0 612 792]>>\nendobj\n"
                    "5 0 obj\n<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>\nendobj\n"
                    "7 0 obj\n<</Type /Page /Parent 3 0 R /Contents 9 0 R /Resources <</Font <</F1 5 0 R>>>>>>\nendobj\n"
                    "9 0 obj\n<</Length {{len:9}}>>\nstream\n0 0 1 rg 100 100 200 200 re f\nendstream\nendobj\n"
                    "{{xref}}trailer\n<</Size 40 /Root 1 0 R /ID [<AB> (x\\)y)]>>\nstartxref\n{{startxref}}\n%%EOF\n");
}

// Writes with the writer alone (no checks) and returns the file's text.
std::string writeOnly(const std::string& source, const std::string& overlay,
    const std::vector<int>& onto, const std::filesystem::path& path,
    std::optional<StampFault> fault = std::nullopt, std::int64_t room = 1 << 30)
{
    // `onto` holds zero-based source page indexes, one for each overlay page. The default room of
    // 1 << 30 bytes (1 GiB) is far above what these tests write, so the limit plays no part unless
    // a test lowers it.
    PageStamper stamper(bytesOf(source), never);
    StampWriter writer(stamper, bytesOf(overlay), onto, room);
    // Has to be set before write(), which is the call that does the work.
    writer.fault = fault;
    writer.write(path);
    // The writer's own byte count must equal the file size: a drift between the two would mean
    // that offsets taken from it point at the wrong bytes.
    EXPECT_EQ(writer.position, std::int64_t(std::filesystem::file_size(path)));
    return readFile(path);
}

// Returns the last definition of object `num`, from its number through the line end after endobj,
// or an empty string if there is none. Searching backwards matters because an incremental update
// redefines objects: object 7 of the worked example occurs twice, and the later one is the one in
// force.
std::string objectText(const std::string& pdf, int num)
{
    // The leading line end keeps a search for object 7 from matching inside "47 0 obj".
    const std::string head = "\n" + std::to_string(num) + " 0 obj\n";
    const auto at = pdf.rfind(head);
    if (at == std::string::npos)
        return {};
    // at + 1 skips the line end that was matched with the header; the 7 takes in "endobj" and its
    // own line end.
    return pdf.substr(at + 1, pdf.find("endobj\n", at) + 7 - at - 1);
}

}  // namespace

TEST(StampWriter, WritesTheWorkedExampleByteForByte)
{
    TempDir dir;
    const std::string source = examplePdf();
    const std::string out = writeOnly(source, overlayPdf(612, 792), { 0 }, dir / "out.pdf");
    // An incremental update only appends, so the source must be there byte for byte. This is an
    // ASSERT because the offsets below are worked out from source.size().
    ASSERT_EQ(out.substr(0, source.size()), source);

    // The data is "q" and a line end, hence /Length 2; the line end before endstream is not
    // counted. This q saves the graphics state ahead of the page's own drawing.
    EXPECT_EQ(objectText(out, 40), "40 0 obj\n<< /Length 2>>\nstream\nq\n\nendstream\nendobj\n");
    // The first Q undoes the q of object 40, then the stamp draws inside its own q and Q. The data
    // starts with a line end so that its first operator can't run into the last token of the
    // page's stream. With that line end it comes to 39 bytes.
    EXPECT_EQ(objectText(out, 41),
        "41 0 obj\n<< /Length 39>>\nstream\n\nQ\nq\n/Artifact BMC\n/Vellumtag Do\nEMC\nQ\n\n"
        "endstream\nendobj\n");
    // The page keeps its number and its old stream 9, now between the two new ones. The existing
    // font entry stays and /XObject is added beside it.
    EXPECT_EQ(objectText(out, 7),
        "7 0 obj\n<</Type /Page\n/Parent 3 0 R\n/Contents [40 0 R 9 0 R 41 0 R]\n"
        "/Resources <</Font <</F1 5 0 R\n>>\n/XObject <</Vellumtag 42 0 R>>\n>>\n>>\nendobj\n");
    const std::string form = objectText(out, 42);
    // The form takes its /BBox from the overlay's page size, and its font reference is renumbered
    // to 43, the copy made in this file. /Length 27 is the overlay's drawing, "1 0 0 rg 50 50 100
    // 100 re f", unchanged.
    EXPECT_EQ(form.substr(0, form.find("stream\n")),
        "42 0 obj\n<</Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 612 792] "
        "/Matrix [1 0 0 1 0 0]\n/Resources <</Font <</F9 43 0 R\n>>\n>>\n/Length 27>>\n");
    EXPECT_EQ(objectText(out, 43),
        "43 0 obj\n<</Type /Font\n/Subtype /Type1\n/BaseFont /Courier\n>>\nendobj\n");

    // A classic section: 20-byte entries, no entry for object 0, runs 7 1 and 40 4.
    const auto xref = out.rfind("\nxref\n") + 1;
    std::string tail = out.substr(xref);
    // Builds the table line expected for an object from where it really stands in the file. The
    // search starts at the source's last byte, because the line end there is the one before the
    // first appended object; starting any earlier could find the old object 7.
    const auto entry = [&](int num) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", out.find("\n" + std::to_string(num) + " 0 obj\n", source.size() - 1) + 1);
        return std::string(line);
    };
    // /Size is one more than the highest number used, 43 + 1 = 44. /Prev leads back to the
    // source's own table, which still locates the objects that were not rewritten.
    const std::string expectXref = "xref\n7 1\n" + entry(7) + "40 4\n" + entry(40) + entry(41)
        + entry(42) + entry(43) + "trailer\n<</Size 44 /Prev " + std::to_string(source.rfind("\nxref\n") + 1)
        + " /Root 1 0 R /ID [<AB> (x\\)y)]>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    EXPECT_EQ(tail, expectXref);
    EXPECT_EQ(entry(7).size(), 20u);
    EXPECT_TRUE(qpdfChecks(dir / "out.pdf"));
}

TEST(StampWriter, FormatsRealsAndHexStrings)
{
    // Reals come out with at most six decimals and no trailing zeros, so 2.9999999999 rounds up to
    // a plain 3. A tiny negative must give "0" rather than "-0", and a large value must not turn
    // into exponent form, which PDF syntax doesn't have.
    EXPECT_EQ(StampWriter::formatReal(612), "612");
    EXPECT_EQ(StampWriter::formatReal(2.9999999999), "3");
    EXPECT_EQ(StampWriter::formatReal(0.5), "0.5");
    EXPECT_EQ(StampWriter::formatReal(1.0 / 3), "0.333333");
    EXPECT_EQ(StampWriter::formatReal(-0.0000001), "0");
    EXPECT_EQ(StampWriter::formatReal(-1.25), "-1.25");
    EXPECT_EQ(StampWriter::formatReal(1e13 + 0.5), "10000000000000.5");
    const Bytes b { 0x00, 0xAB, 0x7F };
    EXPECT_EQ(StampWriter::hexString(b), "<00AB7F>");
}

// Sources of every cross-reference kind and encryption, each stamped on both pages.
TEST(StampWriter, StampsEverySourceKind)
{
    // The second page carries an annotation with a string, so the encrypted variants have an
    // encrypted string in a page dictionary that gets rewritten, and not just encrypted streams.
    const std::string classic = sourcePdf({ { "/MediaBox [0 0 612 792]" },
        { "/MediaBox [0 0 612 792] /Annots [<</Type /Annot /Subtype /Text /Rect [0 0 9 9] /Contents (note)>>]" } });
    struct Case {
        const char* name;
        std::vector<std::string> qpdf;  // none: the classic source itself
        // Whether the appended section should be a cross-reference stream. It follows the source's
        // newest section, so the hybrid case, which ends in a classic table, expects false.
        bool stream;
    };
    const std::vector<Case> cases {
        { "classic", {}, false },
        { "hybrid", { "hybrid" }, false },
        { "object streams", { "--object-streams=generate" }, true },
        { "rc4", { "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--" }, false },
        { "aes128", { "--encrypt", "", "owner", "128", "--use-aes=y", "--" }, false },
        { "aes256 packed", { "--object-streams=generate", "--encrypt", "", "owner", "256", "--" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // "hybrid" is a marker for this loop and not a qpdf argument: the file is first packed
        // into object streams by qpdf and then given a classic table by hybridOf.
        const bool hybrid = !c.qpdf.empty() && c.qpdf[0] == "hybrid";
        const std::string source = c.qpdf.empty() ? classic
            : hybrid ? hybridOf(qpdfVariant(classic, { "--object-streams=generate" }))
                     : qpdfVariant(classic, c.qpdf);
        if (hybrid) {
            PageStamper probe(bytesOf(source), never);
            // Makes sure the source really is a hybrid: a classic newest section with some objects
            // still packed in object streams. Without this the case could pass while testing an
            // ordinary file.
            ASSERT_FALSE(probe.source->newestIsStream);
            ASSERT_TRUE(std::any_of(probe.source->places.begin(), probe.source->places.end(),
                [](const auto& p) { return p.second.kind == PDFSource::Place::Kind::packed; }));
        }
        const std::string out = writeOnly(source, overlayPages(2, 612, 792) , { 0, 1 }, dir / "out.pdf");
        ASSERT_EQ(out.compare(0, source.size(), source), 0);
        // Only the appended part is searched, since a source with a cross-reference stream has a
        // /W entry of its own.
        EXPECT_EQ(out.find("/W [1 8 2]", source.size()) != std::string::npos, c.stream);
        EXPECT_TRUE(qpdfChecks(dir / "out.pdf"));
        const auto contents = qpdfPageContents(dir / "out.pdf");
        ASSERT_EQ(contents.size(), 2u);
        // Three streams each: the opening one, the page's own and the closing one with the stamp.
        EXPECT_EQ(contents[0].size(), 3u);
        EXPECT_EQ(contents[1].size(), 3u);
        // The source's blue square and the stamp's red one both show.
        for (int page : { 1, 2 }) {
            // At 36 dpi a point is half a pixel, so the blue 200-point square covers about 100 by
            // 100 pixels. The limit of 100 pixels asks only that each colour is present.
            const Raster r = render(dir / "out.pdf", page, 36);
            EXPECT_GT(r.count(0, 0, 255), 100) << page;
            EXPECT_GT(r.count(255, 0, 0), 100) << page;
        }
    }
}

TEST(StampWriter, ClosesWhatThePageLeavesOpenBeforeTheStamp)
{
    TempDir dir;
    // q twice, a text object and a marked section left open, with a green fill set inside.
    const std::string source = sourcePdf({ { "/MediaBox [0 0 612 792]",
        "0 0 1 rg 100 100 200 200 re f q 0 1 0 rg q 2 0 0 2 0 0 cm BT /F1 24 Tf 200 200 Td /Artifact BMC (Hi) Tj" } });
    // The stamp sets no colour: drawn in a leaked state it would be green and scaled.
    const std::string out = writeOnly(source, overlayPdf(612, 792, "400 600 100 100 re f"), { 0 }, dir / "out.pdf");
    const std::string after = objectText(out, 8);
    // The open items are closed innermost first: EMC for the marked section, ET for the text
    // object, two Q for the page's own saves and a third for the q written ahead of the page. Only
    // then does the stamp's own q follow.
    EXPECT_NE(after.find("stream\n\nEMC\nET\nQ\nQ\nQ\nq\n/Artifact BMC\n/Vellumtag Do\nEMC\nQ\n"), std::string::npos) << after;
    EXPECT_NE(objectText(out, 7).find("stream\nq\n\nendstream"), std::string::npos);
    EXPECT_TRUE(qpdfChecks(dir / "out.pdf"));
    // At 72 dpi one pixel is one point, and raster rows count from the top, hence 792 - 650. With
    // the page's doubling still in force the stamp would start at x = 800, off the 612-point page.
    const Raster r = render(dir / "out.pdf", 1, 72);
    // Black where the stamp is (400..500 x, 600..700 y from the bottom), blue square kept.
    EXPECT_EQ(r.at(450, 792 - 650), (std::array<int, 3> { 0, 0, 0 }));
    // The stamp's 100 by 100 points give about 10,000 black pixels; 9000 leaves room for softened
    // edges.
    EXPECT_GT(r.count(0, 0, 255), 1000);
    EXPECT_GT(r.count(0, 0, 0), 9000);
}

TEST(StampWriter, UnderflowOpensWithMoreSaves)
{
    TempDir dir;
    // The page restores twice before it has saved anything. Two extra q absorb that, giving three
    // with the usual one; the page then leaves one of these and its own q open, so two Q must
    // follow it.
    const std::string source = sourcePdf({ { "/MediaBox [0 0 612 792]", "Q Q q 0 0 m" } });
    const std::string out = writeOnly(source, overlayPdf(612, 792), { 0 }, dir / "out.pdf");
    EXPECT_NE(objectText(out, 7).find("stream\nq\nq\nq\n\nendstream"), std::string::npos);
    EXPECT_NE(objectText(out, 8).find("stream\n\nQ\nQ\nq\n/Artifact"), std::string::npos);
}

TEST(StampWriter, ResourcesInheritedSharedAndNamesTaken)
{
    TempDir dir;
    // Page 5 inherits the tree's resources; page 7 refers to a shared dictionary (object 20)
    // whose XObjects already use the stamp's first two names; page 9 has no /Contents.
    std::string source = sourcePdf({ { "/MediaBox [0 0 612 792]" }, { "/MediaBox [0 0 612 792]" },
        { "/MediaBox [0 0 612 792]", "", true } });
    source = appendUpdate(source,
        { { 7, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 20 0 R /Contents 8 0 R>>" },
            { 20, "<</XObject <</Vellumtag 21 0 R /Vellumtag1 21 0 R>> /Font <</F1 4 0 R>>>>" },
            { 21, "<</Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0>>\nstream\n\nendstream" } });
    const std::string out = writeOnly(source, overlayPages(3, 612, 792), { 0, 1, 2 }, dir / "out.pdf");
    const std::string base = "/Resources <</Font <</F1 4 0 R\n>>\n";
    // The page had no /Resources, so the inherited ones are copied into it before the stamp's name
    // is added; a new dictionary holding just the stamp would hide the inherited font.
    EXPECT_NE(objectText(out, 5).find("/Resources <</Font <</F1 4 0 R\n>>\n/XObject <</Vellumtag "), std::string::npos)
        << objectText(out, 5);
    // Vellumtag and Vellumtag1 are taken, so the stamp becomes Vellumtag2 and both old entries
    // stay.
    EXPECT_NE(objectText(out, 7).find("/XObject <</Vellumtag 21 0 R\n/Vellumtag1 21 0 R\n/Vellumtag2 "), std::string::npos)
        << objectText(out, 7);
    const std::string page9 = objectText(out, 9);
    EXPECT_NE(page9.find("/Contents [" ), std::string::npos);
    EXPECT_LT(page9.find("/Parent"), page9.find("/Contents ["));
    // Neither the tree node nor the shared dictionary is written again.
    EXPECT_EQ(out.find("\n2 0 obj", source.size()), std::string::npos);
    // Changing the shared dictionary in place would alter every page that refers to it, so the
    // merged copy belongs in the page.
    EXPECT_EQ(out.find("\n20 0 obj", source.size()), std::string::npos);
    // The overlay's shared font is imported once.
    EXPECT_EQ(out.find("/BaseFont /Courier", source.size()), out.rfind("/BaseFont /Courier"));
    EXPECT_TRUE(qpdfChecks(dir / "out.pdf"));
}

TEST(StampWriter, AddsALineEndAndKeepsBytesBeforeTheHeader)
{
    TempDir dir;
    std::string source = sourcePdf({ { "/MediaBox [0 0 612 792]" } });
    source.pop_back();  // no line end after %%EOF
    const std::string junk = "garbage before the header\n";
    // The junk shifts every source object by 26 bytes from the offset its table records, and qpdf
    // still has to follow both the old and the new section.
    const std::string out = writeOnly(junk + source, overlayPdf(612, 792), { 0 }, dir / "out.pdf");
    EXPECT_EQ(out.substr(0, junk.size() + source.size()), junk + source);
    // The added line end comes first. Object 9 leads although 7 and 8 are the new content streams,
    // so file order need not follow the numbering.
    EXPECT_EQ(out.substr(junk.size() + source.size(), 9), "\n9 0 obj\n");
    EXPECT_TRUE(qpdfChecks(dir / "out.pdf"));
}

TEST(StampWriter, RoomSmallerThanTheSourceWritesNothingBeyondIt)
{
    TempDir dir;
    std::string source = sourcePdf({ { "/MediaBox [0 0 612 792]" } });
    PageStamper stamper(bytesOf(source), never);
    // One byte too little even for the copy of the source. Construction stands outside the try
    // block, so the limit is expected to show in write().
    StampWriter writer(stamper, bytesOf(overlayPdf(612, 792)), { 0 }, std::int64_t(source.size()) - 1);
    try {
        writer.write(dir / "out.pdf");
        FAIL() << "wrote beyond the room";
    } catch (const ExactStampError& e) {
        EXPECT_EQ(e.kind(), ExactStampError::Kind::cannotWrite);
    }
    // The file exists although the write failed, and `created` tells the caller so.
    EXPECT_TRUE(writer.created);
    EXPECT_LE(std::filesystem::file_size(dir / "out.pdf"), source.size() - 1);
}

TEST(StampWriter, RefusesOverlaysThatDontFit)
{
    const std::string source = sourcePdf({ { "/MediaBox [0 0 612 792]" }, { "/MediaBox [0 0 612 792] /Rotate 90" },
        { "/MediaBox [0 0 612 792] /CropBox [0 0 0.5 792]" } });
    PageStamper stamper(bytesOf(source), never);
    const auto phrase = [&](const std::string& overlay, std::vector<int> onto) -> std::string {
        try {
            StampWriter w(stamper, bytesOf(overlay), onto, 1 << 30);
            TempDir dir;
            w.write(dir / "out.pdf");
        } catch (const PDFError& e) {
            return e.phrase();
        }
        return "<none>";
    };
    const std::string one = overlayPdf(612, 792);
    // One overlay page for two targets: the counts must match. The next line has matching counts
    // but names page 0 twice.
    EXPECT_EQ(phrase(one, { 0, 1 }), "the stamp's pages");
    EXPECT_EQ(phrase(overlayPages(2, 612, 792), { 0, 0 }), "the stamp's pages");
    EXPECT_EQ(phrase(one, { 3 }), "a page that can't be stamped");
    EXPECT_EQ(phrase(one, { -1 }), "a page that can't be stamped");
    // Page 2 exists, but its crop box is only half a point wide.
    EXPECT_EQ(phrase(one, { 2 }), "a page that can't be stamped");
    EXPECT_EQ(phrase(one, { 1 }), "the stamp's page size");  // the turned page shows 792 x 612
    EXPECT_EQ(phrase(overlayPdf(792, 612), { 1 }), "<none>");
    // A difference of 0.04 points is tolerated. The next overlay is only 0.02 points narrower than
    // the page yet refused, so there it is the shifted origin that counts.
    EXPECT_EQ(phrase(overlayPdf(612.04, 792), { 0 }), "<none>");
    EXPECT_EQ(phrase(appendUpdate(one, { { 3, "<</Type /Page /Parent 2 0 R /MediaBox [0.02 0 612 792] /Contents 4 0 R>>" } }), { 0 }),
        "the stamp's page size");
    // Two streams for the stamp's drawing, and an overlay that pulls in a page.
    std::string two = appendUpdate(one, { { 3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 4 0 R]>>" } });
    EXPECT_EQ(phrase(two, { 0 }), "the stamp's drawing");
    // The page lists itself as an XObject, so copying its resources would bring a whole page
    // object along.
    std::string pulls = appendUpdate(one, { { 3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</XObject <</P 3 0 R>>>> /Contents 4 0 R>>" } });
    EXPECT_EQ(phrase(pulls, { 0 }), "the stamp");
    // An encrypted overlay is refused as such.
    try {
        // No write() follows, so the constructor itself has to refuse an encrypted overlay.
        StampWriter w(stamper, bytesOf(qpdfVariant(one, { "--encrypt", "", "o", "256", "--" })), { 0 }, 1 << 30);
        FAIL();
    } catch (const PDFError& e) {
        EXPECT_EQ(e.kind(), PDFError::Kind::protected_);
    }
}
