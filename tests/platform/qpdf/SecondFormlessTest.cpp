/*
 * Tests the pass that reads a PDF and either leaves it as it stands or makes a copy without its
 * form, without kids under annotations and without certain JBIG2 streams. All tests but the last
 * feed it made-up files and look at the verdict: the kind, the pages counted, the streams left out
 * and the copy. The copy comes back in the result, or goes to a file when a path is given. Several
 * tests put the copy through again and expect untouched, which shows that one pass is enough.
 */
#include "platform/qpdf/SecondFormless.h"

#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace qw {
namespace {

using Kind = SecondFormless::Result::Kind;

// Gives no path, so a copy comes back in the result's bytes. formKnown is the caller's word that
// there is a form.
SecondFormless::Result examine(const std::string& pdf, bool formKnown = false)
{
    return SecondFormless::fromData(pdf.data(), pdf.size(), formKnown);
}

// Searches the raw bytes, so text inside a compressed stream is not found.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Moves on by one character, so overlapping matches count: "aa" is in "aaa" twice.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The pages a tree holds are its leaves as walked, whatever its /Count claims: a page listed
// twice is two, and a tree past the walk's bounds is not counted.
TEST(SecondFormless, CountsThePagesTheTreeHolds)
{
    const struct {
        const char* name;
        std::string pdf;
        // -1 where there is no count, because the file can't be read or its tree is too deep. The
        // two deep trees are built from kDeepestTree plus one and minus one, on either side of the
        // bound.
        int pages;
    } cases[] = {
        { "one page", qwtest::hostile::pathBombPdf(1), 1 },
        { "claims two million", qwtest::hostile::overcountedPagesPdf(), 1 },
        { "claims twenty thousand, 10,001 annotations",
            qwtest::hostile::overcountedRefusedPagePdf(20'000), 1 },
        { "flat, 3,000 pages", qwtest::hostile::flatPageTreePdf(3'000), 3'000 },
        { "a page listed twice",
            qwtest::fixupPdf("%PDF-1.7\n"
                             "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                             "2 0 obj\n<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 1 >>\nendobj\n"
                             "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>\n"
                             "endobj\n"
                             "{{xref}}trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n"
                             "{{startxref}}\n%%EOF\n"),
            2 },
        { "deeper than the walk goes",
            qwtest::hostile::deepPageTreePdf(SecondFormless::kDeepestTree + 1), -1 },
        { "as deep as the walk goes",
            qwtest::hostile::deepPageTreePdf(SecondFormless::kDeepestTree - 1), 1 },
        { "not a PDF", "%PDF-1.7\nnothing here\n", -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(examine(c.pdf).pages, c.pages);
    }
}

TEST(SecondFormless, TakesFormsAndAnnotationKidsAway)
{
    struct Case {
        const char* name;
        std::string pdf;
        // When true a copy is made even if the file shows no form, as the two cases with the same
        // ordinary file show.
        bool formKnown;
        Kind kind;
    };
    const std::string ordinary = qwtest::hostile::pathBombPdf(1);
    std::string damaged = ordinary;
    // Changes the first digit after the last startxref, so the offset there points elsewhere. The
    // length stays the same, so nothing else in the file moves. A file that had to be repaired is
    // rewritten even with nothing to take away.
    damaged.replace(damaged.rfind("startxref\n") + 10, 1, "9");
    const Case cases[] = {
        { "form of shared kids, damaged", qwtest::hostile::sharedKidsPdf(30), false,
            Kind::rewritten },
        { "kids under the widget", qwtest::hostile::sharedKidsPdf(30, true), false,
            Kind::rewritten },
        { "a small form", qwtest::hostile::syncFlushedFormPdf(), false, Kind::rewritten },
        { "ordinary", ordinary, false, Kind::untouched },
        { "ordinary, form reported by the caller", ordinary, true, Kind::rewritten },
        { "ordinary, repaired", damaged, false, Kind::rewritten },
        { "not a PDF", "%PDF-1.7\nnothing here\n", false, Kind::unreadable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SecondFormless::Result result = examine(c.pdf, c.formKnown);
        EXPECT_EQ(result.kind, c.kind);
        // Only a rewrite carries bytes; for the other kinds there is no copy to look into.
        if (result.kind != Kind::rewritten) {
            EXPECT_TRUE(result.bytes.empty());
            continue;
        }
        // Nothing is left to take away (no form, no annotation with kids), and the copy needs no
        // repair.
        EXPECT_EQ(examine(result.bytes).kind, Kind::untouched);
        // Looks for the key without help from the pass, since the check above would also hold if
        // the pass merely overlooked a form.
        EXPECT_EQ(count(result.bytes, "/AcroForm"), 0u);
        // The widgets themselves stay: they draw from their appearance streams.
        EXPECT_EQ(count(result.bytes, "/Subtype /Widget") > 0, count(c.pdf, "/Subtype /Widget") > 0);
    }
}

TEST(SecondFormless, WritesTheCopyIntoANewFileOnly)
{
    const std::string pdf = qwtest::hostile::sharedKidsPdf(30);
    // Made without a path, as the measure for the size of the files written below.
    const std::string inMemory = examine(pdf).bytes;
    qwtest::TempDir dir;
    const std::string copy = (dir / "copy.pdf").string();
    const SecondFormless::Result written = SecondFormless::fromData(pdf.data(), pdf.size(), false, copy);
    EXPECT_EQ(written.kind, Kind::rewritten);
    // With a path the copy goes to the file alone and is not also held in memory.
    EXPECT_TRUE(written.bytes.empty());
    // The same copy as in memory, but for its new file identifier.
    EXPECT_EQ(qwtest::readFile(copy).size(), inMemory.size());
    EXPECT_EQ(examine(qwtest::readFile(copy)).kind, Kind::untouched);
    // A name that is there already, a symbolic link included, is never written through.
    const std::string target = (dir / "target").string();
    qwtest::writeFile(target, "keep");
    // The link's own name is taken although it leads to another file, so writing through it would
    // change target.
    std::filesystem::create_symlink(target, dir / "link.pdf");
    // The three names are an earlier copy, an unrelated file and a link to that file.
    for (const std::string& taken : { copy, target, (dir / "link.pdf").string() }) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(SecondFormless::fromData(pdf.data(), pdf.size(), false, taken).kind,
            Kind::notWritten);
    }
    // Covers two of the refusals at once: the direct one and the one through the link.
    EXPECT_EQ(qwtest::readFile(target), "keep");
    EXPECT_EQ(qwtest::readFile(copy).size(), inMemory.size());
}

// A copy that can't be written says why, from the system's error, and leaves nothing: the file
// it was made of is not to blame.
TEST(SecondFormless, ACopyThatCantBeWrittenSaysWhy)
{
    // Has to need a rewrite and give a copy larger than the 4096 bytes allowed below, or the limit
    // would never be met.
    const std::string pdf = qwtest::hostile::largeImageFormPdf(200);
    qwtest::TempDir dir;
    const auto written = [&](const std::filesystem::path& copy) {
        return SecondFormless::fromData(pdf.data(), pdf.size(), false, copy.string()).kind;
    };
    // The parent folder doesn't exist, which gives the general verdict rather than noRoom or
    // notAllowed.
    EXPECT_EQ(written(dir / "none" / "copy.pdf"), Kind::notWritten);
    {
        // No room: past the largest file this process may write.
        const qwtest::FileSizeLimit limit(4096);
        EXPECT_EQ(written(dir / "full.pdf"), Kind::noRoom);
    }
    // The part written before the limit was met has to be gone. The limit itself ended with the
    // block above, so it can't touch the later writes.
    EXPECT_FALSE(std::filesystem::exists(dir / "full.pdf"));
    if (::geteuid() != 0) {  // root writes in any folder
        std::filesystem::create_directory(dir / "closed");
        // The folder can be listed and entered, but no file can be made in it.
        std::filesystem::permissions(dir / "closed", std::filesystem::perms::owner_read
                | std::filesystem::perms::owner_exec);
        EXPECT_EQ(written(dir / "closed" / "copy.pdf"), Kind::notAllowed);
    }
    // The same input succeeds in an open folder without the limit, so the failures above came from
    // the place and not from the file.
    EXPECT_EQ(written(dir / "copy.pdf"), Kind::rewritten);
}

TEST(SecondFormless, LeavesOutWhatARendererWouldDecodeWhole)
{
    using qwtest::hostile::Jbig2Place;
    struct Case {
        const char* name;
        std::string pdf;
        // How many streams the copy lacks; 0 also means that no copy is made.
        int leftOut;
    };
    // For the images, the first two numbers are the declared width and height, the last two those
    // in the JBIG2 data. Data one row taller, 101 against 100, is enough to leave the image out,
    // but an unknown height is not. A sheet of 36 by 24 inches at 600 dpi is 21,600 by 14,400 and
    // stays.
    const Case cases[] = {
        { "JBIG2 in the page's contents", qwtest::hostile::jbig2BombPdf(Jbig2Place::contents), 1 },
        { "JBIG2 as a form's content", qwtest::hostile::jbig2BombPdf(Jbig2Place::form), 1 },
        { "JBIG2 image declaring a far larger page",
            qwtest::hostile::jbig2BombPdf(Jbig2Place::image), 1 },
        { "image declared beyond any sheet",
            qwtest::hostile::jbig2ImagePdf(100'000, 100'000, 100, 100), 1 },
        { "image taller than its data says",
            qwtest::hostile::jbig2ImagePdf(100, 100, 100, 101), 1 },
        { "36 x 24 in scan at 600 dpi", qwtest::hostile::jbig2ImagePdf(21'600, 14'400, 21'600, 14'400),
            0 },
        { "data smaller than the image", qwtest::hostile::jbig2ImagePdf(200, 200, 100, 100), 0 },
        { "striped page of unknown height",
            qwtest::hostile::jbig2ImagePdf(100, 100, 100, 0xffffffff), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SecondFormless::Result result = examine(c.pdf);
        EXPECT_EQ(result.leftOut, c.leftOut);
        if (c.leftOut == 0) {
            EXPECT_EQ(result.kind, Kind::untouched);
            continue;
        }
        // Stops the test here, since the checks below would search an empty copy.
        ASSERT_EQ(result.kind, Kind::rewritten);
        EXPECT_EQ(count(result.bytes, "/JBIG2Decode"), 0u);
        // The page's own text stays.
        EXPECT_EQ(count(result.bytes, "(A-101 FLOOR PLAN) Tj"), count(c.pdf, "(A-101 FLOOR PLAN) Tj"));
        // A second pass finds nothing more to leave out, so the gap left by the stream is no
        // reason for another copy.
        const SecondFormless::Result again = examine(result.bytes);
        EXPECT_EQ(again.kind, Kind::untouched);
    }
}

TEST(SecondFormless, RealPlanSetsAreHandedOverAsTheyStand)
{
    // Guards against the pass being too eager: real drawings with no form reported have to go
    // through without a copy.
    for (const char* name : { "qed-6.pdf", "kegonsa-15-rot.pdf" }) {
        SCOPED_TRACE(name);
        const SecondFormless::Result result
            = SecondFormless::fromFile(qwtest::planset(name).string(), false);
        EXPECT_EQ(result.kind, Kind::untouched);
    }
}

}  // namespace
}  // namespace qw
