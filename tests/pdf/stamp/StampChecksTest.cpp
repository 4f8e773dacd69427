// The second-parser comparison and the visibility check, each given a stamped file changed in
// one way after it was written.
#include "platform/base/Cancelled.h"
#include "pdf/stamp/PageStamper.h"
#include "pdf/stamp/SecondParserCheck.h"
#include "pdf/stamp/StampInk.h"
#include "pdf/stamp/StampWriter.h"
#include "platform/poppler/PopplerDocument.h"

#include <QByteArray>
#include "tests/pdf/stamp/StampTestSupport.h"

#include <gtest/gtest.h>

using namespace qw;
using namespace qwtest;
using namespace qwtest::stamp;

namespace {

// Stands in as the cancellation callback for the stamper and the checks. Returning false lets them
// run to the end; CancelsBeforeAPage passes a callback that returns true instead.
bool never()
{
    return false;
}

// The body of the newest copy of object num ("N 0 obj\n" ... "\nendobj").
std::string bodyOf(const std::string& pdf, int num)
{
    // The leading newline keeps object 5 from matching inside "15 0 obj". Searching from the end
    // finds the copy added by the latest update, which is the one that counts in an updated PDF.
    // The object must be present as plain text.
    const std::string head = "\n" + std::to_string(num) + " 0 obj\n";
    const auto at = pdf.rfind(head) + head.size();
    // The slice stops before "\nendobj" because appendUpdate puts that back around each body it is
    // given.
    return pdf.substr(at, pdf.find("\nendobj", at) - at);
}

// Swaps the first occurrence only. A missing pattern fails the test but lets it go on with the
// text unchanged, so a case can't pass quietly on a file that was never altered.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A source with one stamped page (object 5, content 6, font 4), written without checks.
struct Written {
    // Members are destroyed in reverse order, so the writer goes before the stamper it was built
    // on, and the directory goes last.
    TempDir dir;
    std::string source;
    std::unique_ptr<PageStamper> stamper;
    std::unique_ptr<StampWriter> writer;
    std::string text;

    // The default overlay measures 612 by 792, the same as the page box most tests use, so the
    // form's matrix comes out as the identity that they search for.
    explicit Written(std::string src, std::string overlay = overlayPdf(612, 792))
        : source(std::move(src))
    {
        stamper = std::make_unique<PageStamper>(bytesOf(source), never);
        // Pages are counted from 0 here, so this list stamps the first page only; any further page
        // of the source stays unstamped.
        writer = std::make_unique<StampWriter>(*stamper, bytesOf(overlay), std::vector<int> { 0 }, 1 << 30);
        writer->write(dir / "w.pdf");
        // The text is read once after writing and is the base of each later change.
        text = readFile(dir / "w.pdf");
    }
    // The written file with an update; returns its path.
    std::filesystem::path changed(const std::vector<std::pair<int, std::string>>& objects)
    {
        // The counter gives each copy its own name (c0.pdf, c1.pdf and so on), so one Written can
        // serve a whole table of cases.
        const auto path = dir / ("c" + std::to_string(count++) + ".pdf");
        // The update goes onto the text as first written, not onto the previous copy, so changes
        // from different cases never add up.
        writeFile(path, appendUpdate(text, objects));
        return path;
    }
    // Turns the outcome of the second-parser comparison into a string: "ok", or the exact message
    // of the ExactStampError. Any other exception passes through and fails the test.
    std::string compare(const std::filesystem::path& path)
    {
        try {
            SecondParserCheck check(*stamper->second, path, writer->stamped, never);
            check.run();
        } catch (const ExactStampError& e) {
            return e.what();
        }
        return "ok";
    }
    // Does for the visibility check what compare() does for the comparison. Opening the renderings
    // sits inside the try as well, because a copy that can't be drawn is reported with the same
    // exception type.
    std::string shown(const std::filesystem::path& path)
    {
        try {
            auto renderings = stamper->openRenderings(path, *writer);
            stamper->checkStampsShown(writer->stamped, {}, renderings);
        } catch (const ExactStampError& e) {
            return e.what();
        }
        return "ok";
    }
    int count = 0;
};

}  // namespace

// Each case overrides objects of the written file through an appended update and expects one exact
// message. Page 0 is the stamped page, and page -1 marks a difference that belongs to the whole
// document.
TEST(SecondParserCheck, RefusesEveryChangeAfterWriting)
{
    Written w(sourcePdf({ { "/MediaBox [0 0 612 792]" } }));
    const std::string page = bodyOf(w.text, 5);
    // The form's number is picked during writing, so it is read from the writer's record instead
    // of being fixed like 5 and 6.
    const int form = int(w.writer->stamped[0].form);
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> objects;
        std::string want;
    };
    // Some cases pin down the order and reach of the comparison. The 3-byte contents differ in
    // data too, yet the message names /Length. The font moves from object 4 to 40, yet the message
    // names /BaseFont, so references are followed and not compared by number. The matrix is off by
    // 0.0001, which is just too much.
    const std::vector<Case> cases {
        { "unchanged", {}, "ok" },
        { "page box", { { 5, replaced(page, "/MediaBox [0 0 612 792]", "/MediaBox [0 0 612 793]") } },
            "mismatch (page 0): page boxes" },
        { "rotation", { { 5, replaced(page, "/MediaBox", "/Rotate 180 /MediaBox") } },
            "mismatch (page 0): rotation" },
        { "new entry", { { 5, replaced(page, "/MediaBox", "/Tabs /S /MediaBox") } },
            "mismatch (page 0): the page's entries" },
        { "resource",
            { { 40, "<</Type /Font /Subtype /Type1 /BaseFont /Times-Roman>>" },
                { 5, replaced(page, "/F1 4 0 R", "/F1 40 0 R") } },
            "mismatch (page 0): resources /Font /F1/BaseFont" },
        { "original contents", { { 6, "<</Length 29>>\nstream\n0 1 0 rg 100 100 200 200 re f\nendstream" } },
            "mismatch (page 0): contents" },
        { "original contents' length", { { 6, "<</Length 3>>\nstream\n0 g\nendstream" } },
            "mismatch (page 0): contents /Length" },
        { "the stamp's streams",
            { { int(w.writer->stamped[0].after), "<</Length 2>>\nstream\nQ\n\nendstream" } },
            "mismatch (page 0): the stamp's streams" },
        { "the stamp's place",
            { { form, replaced(bodyOf(w.text, form), "/Matrix [1 0 0 1 0 0]", "/Matrix [1 0 0 1 0.0001 0]") } },
            "mismatch (page 0): the stamp's place" },
        { "extra page",
            { { 50, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]>>" },
                { 2, replaced(bodyOf(w.text, 2), "/Kids [5 0 R ] /Count 1", "/Kids [5 0 R 50 0 R] /Count 2") } },
            "mismatch (page -1): page count" },
        { "catalog", { { 1, "<</Type /Catalog /Pages 2 0 R /Lang (en)>>" } }, "mismatch (page -1): the catalog" },
    };
    for (const auto& c : cases) {
        // The messages alone don't tell which row failed, so the trace adds its name.
        SCOPED_TRACE(c.name);
        // An empty object list stands for the file exactly as written, the control case that has
        // to pass.
        EXPECT_EQ(w.compare(c.objects.empty() ? w.dir / "w.pdf" : w.changed(c.objects)), c.want);
    }
}

// The counterpart of the refused matrix above: 0.00009 passes where 0.0001 doesn't. The second
// half raises /Count to 2 by repeating object 5, which must not be taken for the source's single
// page.
TEST(SecondParserCheck, AMatrixWithinItsToleranceAndASharedPageDictionary)
{
    Written w(sourcePdf({ { "/MediaBox [0 0 612 792]" } }));
    const int form = int(w.writer->stamped[0].form);
    EXPECT_EQ(w.compare(w.changed({ { form,
                  replaced(bodyOf(w.text, form), "/Matrix [1 0 0 1 0 0]", "/Matrix [1 0 0 1 0.00009 0]") } })),
        "ok");
    // A written file whose page list names one page dictionary twice.
    EXPECT_EQ(w.compare(w.changed({ { 2, replaced(bodyOf(w.text, 2), "/Kids [5 0 R ] /Count 1", "/Kids [5 0 R 5 0 R] /Count 2") } })),
        "mismatch (page -1): page count");
}

TEST(SecondParserCheck, ValuesAndThePathToADifference)
{
    // Page 1 (object 7) is not stamped; the catalog has an outline.
    std::string source = sourcePdf({ { "/MediaBox [0 0 612 792] /Annots [<</Type /Annot /Subtype /Square /Rect [0 0 9 100.0] /P 5 0 R>>]" },
        { "/MediaBox [0 0 612 792]" } });
    // The outline is added before stamping, so the source and the written file both hold it, and
    // only the cases below make them differ.
    source = appendUpdate(source, { { 1, "<</Type /Catalog /Pages 2 0 R /Outlines 30 0 R>>" },
                                      { 30, "<</Type /Outlines /Count 0 /Deep [[[1]]]>>" } });
    Written w(source);
    const std::string page = bodyOf(w.text, 5);
    // sourcePdf numbers pages 5, 7 and so on with their contents in between, so object 7 is the
    // second page.
    const std::string other = bodyOf(w.text, 7);
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> objects;
        std::string want;
    };
    // Wraps 1 in 66 pairs of brackets for the depth test at the end; the cases in the table don't
    // use it.
    std::string deep = "1";
    for (int k = 0; k < 66; ++k)
        deep = "[" + deep + "]";
    // Indexes in the paths count from 0, so Rect[2] is the 9. Changing 9 to 9.0 is refused
    // although the value is equal, because the number's type counts, while a real that is off by
    // 0.00000005 passes. /P leads back to a page, and pointing it at the other page is reported at
    // /P itself.
    const std::vector<Case> cases {
        { "an annotation's rectangle", { { 5, replaced(page, "[0 0 9 100.0]", "[0 0 8 100.0]") } },
            "mismatch (page 0): the page's /Annots [0]/Rect[2]" },
        { "an integer against a real", { { 5, replaced(page, "[0 0 9 100.0]", "[0 0 9.0 100.0]") } },
            "mismatch (page 0): the page's /Annots [0]/Rect[2]" },
        { "a real within tolerance", { { 5, replaced(page, "[0 0 9 100.0]", "[0 0 9 100.00000005]") } },
            "ok" },
        { "an annotation's page by number", { { 5, replaced(page, "/P 5 0 R", "/P 7 0 R") } },
            "mismatch (page 0): the page's /Annots [0]/P" },
        { "a page without a stamp", { { 7, replaced(other, "/MediaBox [0 0 612 792]", "/MediaBox [0 0 612 790]") } },
            "mismatch (page 1): page boxes" },
        { "the outline", { { 30, "<</Type /Outlines /Count 1 /Deep [[[1]]]>>" } },
            "mismatch (page -1): the catalog's /Outlines /Count" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w.compare(w.changed(c.objects)), c.want);
    }

    // Arrays nested 66 deep in both files stop the comparison instead of running on.
    Written tooDeep(appendUpdate(sourcePdf({ { "/MediaBox [0 0 612 792]" } }),
        { { 1, "<</Type /Catalog /Pages 2 0 R /Outlines 30 0 R>>" }, { 30, "<</Deep " + deep + ">>" } }));
    // The file is compared as written, with equal arrays on both sides, so the message comes from
    // the depth limit and not from a difference.
    EXPECT_EQ(tooDeep.compare(tooDeep.dir / "w.pdf"), "mismatch (page -1): too deep to compare");
}

TEST(SecondParserCheck, SiblingsAreNoDepth)
{
    // 100 bookmarks at one level compare; one changed far down the list is found, and named by
    // its path (its 12 outermost steps).
    Written w(withBookmarks(sourcePdf({ { "/MediaBox [0 0 612 792]" } }), 100));
    // Reaching the last bookmark takes 99 /Next steps, more than the 66 nested arrays refused
    // above, so steps along a list must not count as depth.
    EXPECT_EQ(w.compare(w.dir / "w.pdf"), "ok");
    // Bookmark k is object 10 + k, so object 90 holds "Sheet 80".
    const std::string item = bodyOf(w.text, 90);
    std::string path = "/First";
    // The real path is /First and then 79 times /Next. The message keeps 12 steps, which makes
    // /First and 11 times /Next.
    for (int k = 0; k < 11; ++k)
        path += "/Next";
    EXPECT_EQ(w.compare(w.changed({ { 90, replaced(item, "(Sheet 80)", "(Sheet 81)") } })),
        "mismatch (page -1): the catalog's /Outlines " + path);
    // A list that runs in a circle ends.
    Written circle(appendUpdate(withBookmarks(sourcePdf({ { "/MediaBox [0 0 612 792]" } }), 100),
        { { 110, "<</Title (Sheet 100) /Parent 10 0 R /Dest [5 0 R /Fit] /Prev 109 0 R /Next 11 0 R>>" } }));
    // Object 110, the last bookmark, now leads back to object 11, the first. Both files hold the
    // circle, so the walk has to notice items it has already met in order to finish.
    EXPECT_EQ(circle.compare(circle.dir / "w.pdf"), "ok");
}

// A number that the source mentions but never defines must not go to a stamp object, or the old
// reference would suddenly point at it.
TEST(StructuralRecheck, RefusesNewObjectsThatOldReferencesName)
{
    // Objects 1 to 6 and /Size 7: the catalog names the number the stamp's objects once began at.
    const std::string source = appendUpdate(sourcePdf({ { "/MediaBox [0 0 612 792]" } }),
        { { 1, "<</Type /Catalog /Pages 2 0 R /AlsoDangling [7 0 R]>>" } });
    TempDir dir;
    PageStamper stamper(bytesOf(source), never);
    StampWriter writer(stamper, bytesOf(overlayPdf(612, 792)), { 0 }, 1 << 30);
    // Takes from a copy, so the writer's own numbering doesn't move. The /Size of 7 would allow 7,
    // but the catalog's array names it, so 8 comes first.
    EXPECT_EQ(StampNumbers(writer.numbers).take(), 8);
    // The old numbering: above every number defined, whatever the references name.
    StampNumbers old;
    // Nothing is passed to refer(), so this numbering doesn't know of the dangling 7 and hands it
    // out first.
    old.sizeAtLeast(7);
    for (const auto& entry : stamper.source->places)
        old.define(entry.first);
    // The numbering has to be swapped before write(), which gives the new objects their numbers.
    writer.numbers = old;
    writer.write(dir / "w.pdf");
    try {
        stamper.checkStructure(dir / "w.pdf", writer);
        // Reached only if the recheck accepts the file; without it the test would pass with
        // nothing checked.
        FAIL() << "passed";
    } catch (const ExactStampError& e) {
        EXPECT_EQ(std::string(e.what()), "mismatch (page -1): the new objects");
    }
}

TEST(StructuralRecheck, MatrixToleranceAfterWriting)
{
    // A crop box that starts at x = 5 puts the form at tx = 5.
    Written w(sourcePdf({ { "/MediaBox [0 0 617 792] /CropBox [5 0 617 792]" } }));
    const int form = int(w.writer->stamped[0].form);
    // Makes sure the form starts from tx = 5. The crop box is 617 - 5 = 612 wide, as wide as the
    // overlay, so the matrix only shifts and doesn't scale.
    ASSERT_NE(w.text.find("/Matrix [1 0 0 1 5 0]"), std::string::npos);
    // Writes a copy whose form has the given tx and returns the recheck's message, or "ok".
    const auto recheck = [&](const std::string& tx) {
        const auto path = w.changed({ { form, replaced(bodyOf(w.text, form), "/Matrix [1 0 0 1 5 0]", "/Matrix [1 0 0 1 " + tx + " 0]") } });
        try {
            w.stamper->checkStructure(path, *w.writer);
        } catch (const ExactStampError& e) {
            return std::string(e.what());
        }
        return std::string("ok");
    };
    // Off by 0.00005, which is within the tolerance; the next value is off by 0.0002 and is
    // refused.
    EXPECT_EQ(recheck("5.00005"), "ok");
    EXPECT_EQ(recheck("5.0002"), "mismatch (page 0): the stamp's place");
}

// The callback asks to cancel from the start. The constructor must still succeed, as it runs
// outside EXPECT_THROW, and run() has to end with Cancelled and not with a mismatch.
TEST(SecondParserCheck, CancelsBeforeAPage)
{
    Written w(sourcePdf({ { "/MediaBox [0 0 612 792]" } }));
    SecondParserCheck check(*w.stamper->second, w.dir / "w.pdf", w.writer->stamped, [] { return true; });
    EXPECT_THROW(check.run(), Cancelled);
}

// The page sets white before its own q, so undoing that q alone leaves the fill white. Only a save
// made ahead of the page's drawing brings back the default black. The stamp covers x from 100 to
// 300, so a shift of 700 puts it at 800 to 1000, off a page 612 wide.
TEST(StampVisibility, FailsStampsThatDontShow)
{
    // The stamp sets no colour of its own, so a leaked white fill would hide it.
    Written white(sourcePdf({ { "/MediaBox [0 0 612 792]", "1 1 1 rg q" } }),
        overlayPdf(612, 792, "100 100 200 200 re f"));
    // The untouched copy has to pass first, so that each failure below is down to its change.
    EXPECT_EQ(white.shown(white.dir / "w.pdf"), "ok");
    // Used by the last case, which adds object 60 to the page's contents right after the stamp's
    // closing stream, so that it paints last.
    const std::string page = bodyOf(white.text, 5);
    const auto& r = white.writer->stamped[0];
    // The page's own save left unbalanced: the stamp is drawn in white on white.
    EXPECT_EQ(white.shown(white.changed({ { int(r.before), "<</Length 0>>\nstream\n\nendstream" } })),
        "stamp not shown (page 0)");
    // Moved outside the crop box.
    EXPECT_EQ(white.shown(white.changed({ { int(r.form),
                  replaced(bodyOf(white.text, int(r.form)), "/Matrix [1 0 0 1 0 0]", "/Matrix [1 0 0 1 700 0]") } })),
        "stamp not shown (page 0)");
    // Painted over by a later opaque drawing.
    EXPECT_EQ(white.shown(white.changed({ { 60, "<</Length 31>>\nstream\n1 1 0 rg 0 0 612 792 re f\n\nendstream" },
                  { 5, replaced(page, std::to_string(r.after) + " 0 R]", std::to_string(r.after) + " 0 R 60 0 R]") } })),
        "stamp not shown (page 0)");
}

// Both kinds of failure give the same message: it speaks of the copy, and page -1 shows that no
// single page is to blame.
TEST(StampVisibility, SaysWhichFileCantBeDrawn)
{
    Written w(sourcePdf({ { "/MediaBox [0 0 612 792]" } }));
    // The renderer opens a copy whose page list is empty, and can't open bytes that aren't a PDF.
    EXPECT_EQ(w.shown(w.changed({ { 2, "<</Type /Pages /Kids [] /Count 0>>" } })),
        "mismatch (page -1): the copy can't be drawn");
    writeFile(w.dir / "junk.pdf", "not a PDF at all");
    EXPECT_EQ(w.shown(w.dir / "junk.pdf"), "mismatch (page -1): the copy can't be drawn");
}

// The cases fit a limit of one eighth of the changed pixels, but at least 4: 800 changed allow
// 100, while 20 changed allow 4 and not 2. With only 7 changed, all 7 may be wrong; at 8 the limit
// applies.
TEST(StampVisibility, HowManyWrongPixelsAPageMayHave)
{
    struct Case {
        std::int64_t changed, mismatched;
        bool shows;
    };
    for (const auto& c : std::vector<Case> { { 7, 7, true }, { 8, 8, false }, { 20, 4, true },
             { 20, 5, false }, { 31, 4, true }, { 32, 4, true }, { 32, 5, false },
             { 800, 100, true }, { 800, 101, false } }) {
        SCOPED_TRACE(std::to_string(c.changed) + " " + std::to_string(c.mismatched));
        // The braces fill the argument by position, so the changed count must come before the
        // mismatched one.
        EXPECT_EQ(PageStamper::shows({ c.changed, c.mismatched }), c.shows);
    }
}

TEST(StampVisibility, InkBoundsGrowByThreePointsWithinThePage)
{
    // Draws one overlay page and returns its ink bounds, which are empty if nothing was painted.
    const auto bounds = [](const std::string& drawing) {
        const std::string pdf = overlayPdf(612, 792, drawing);
        const auto doc = poppler::Document::openData(QByteArray(pdf.data(), qsizetype(pdf.size())));
        return inkBounds(*doc->page(0), 612, 792);
    };
    const auto r = bounds("0 0 1 rg 200 300 100 50 re f");
    ASSERT_TRUE(r);
    // The rectangle starts at 200, 300 and measures 100 by 50. Three points on each side give 197,
    // 297 and 106 by 56. A y of 297 also shows that it is counted from the bottom of the page, as
    // in PDF.
    EXPECT_NEAR(r->x, 197, 1.5);
    EXPECT_NEAR(r->y, 297, 1.5);
    EXPECT_NEAR(r->width, 106, 2.5);
    EXPECT_NEAR(r->height, 56, 2.5);
    const auto corner = bounds("0 g 0 0 20 20 re f");
    ASSERT_TRUE(corner);
    // Growing the corner square would start it at -3; the bounds are cut at the page's edge, so
    // exactly 0 is expected.
    EXPECT_EQ(corner->x, 0);
    EXPECT_EQ(corner->y, 0);
    // The path is begun but never painted, so there is no ink to bound.
    EXPECT_FALSE(bounds("0 0 m"));
}

// With no ink in the overlay there is nothing to look for, so the check must pass and not report a
// missing stamp.
TEST(StampVisibility, AnOverlayThatDrawsNothingPasses)
{
    Written w(sourcePdf({ { "/MediaBox [0 0 612 792]" } }), overlayPdf(612, 792, "0 0 m"));
    EXPECT_EQ(w.shown(w.dir / "w.pdf"), "ok");
}

TEST(StampVisibility, AHugePageHitsTheBitmapCap)
{
    TempDir dir;
    const std::string source = sourcePdf({ { "/MediaBox [0 0 14400 14400] /UserUnit 50" } });
    PageStamper stamper(bytesOf(source), never);
    // The box of 14400 is multiplied by the /UserUnit of 50, which gives 720000. The overlay below
    // has the same size.
    ASSERT_EQ(stamper.pageRecords[0]->visibleSize.width, 720000);
    try {
        stamper.stamp(bytesOf(overlayPdf(720000, 720000, "1 0 0 rg 0 0 720000 720000 re f")), { 0 },
            dir / "out.pdf", 1 << 30, never, {});
        FAIL() << "stamped";
    } catch (const ExactStampError& e) {
        EXPECT_EQ(e, ExactStampError::stampNotShown(0));
    }
    // A refused stamp must leave no file at the output path.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}
