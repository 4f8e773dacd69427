#include "platform/base/Cancelled.h"
#include "pdf/reader/PDFSource.h"
#include "pdf/stamp/PageStamper.h"
#include "tests/pdf/stamp/StampTestSupport.h"
#include "tests/support/HostilePdfs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qw;
using namespace qwtest;
using namespace qwtest::stamp;

namespace {

bool never()
{
    return false;
}

// What a stamp call ended with: "ok", or the error in short.
std::string outcome(const std::function<void()>& f)
{
    try {
        f();
        return "ok";
    } catch (const ExactStampError& e) {
        return e.what();
    } catch (const Cancelled&) {
        return "cancelled";
    } catch (const std::filesystem::filesystem_error& e) {
        return e.code() == std::errc::file_exists ? "exists" : e.what();
    }
}

std::vector<std::pair<double, double>> visibleSizes(const PageStamper& s)
{
    std::vector<std::pair<double, double>> out;
    for (const auto& g : s.pageRecords)
        out.emplace_back(g->visibleSize.width, g->visibleSize.height);
    return out;
}

}  // namespace

TEST(PageStamper, StampRequests)
{
    // Page strings: a direct annotation's text, re-encrypted when the page sits in an object
    // stream of an encrypted file.
    const std::string plain = sourcePdf({ { "/MediaBox [0 0 612 792] /Annots [<</Type /Annot /Subtype /Text /Rect [0 0 9 9] /Contents (note)>>]" },
        { "/MediaBox [0 0 612 792] /Rotate 270" },
        { "/MediaBox [0 0 612 792] /CropBox [0 0 0.5 792]" } });
    const std::string aes = qpdfVariant(plain, { "--encrypt", "", "owner", "256", "--" });
    const std::string packed = qpdfVariant(
        plain, { "--object-streams=generate", "--encrypt", "", "owner", "128", "--use-aes=y", "--" });
    const std::string streams = qpdfVariant(plain, { "--object-streams=generate" });
    const std::string hybrid = hybridOf(streams);
    const std::string rc4 = qpdfVariant(
        plain, { "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--" });
    const std::string upright = overlayPdf(612, 792);
    const std::string turned = overlayPdf(792, 612);
    struct Case {
        const char* name;
        const std::string& source;
        std::string overlay;
        std::vector<int> onto;
        std::string want;
    };
    const std::vector<Case> cases {
        { "first page", plain, upright, { 0 }, "ok" },
        { "turned page", plain, turned, { 1 }, "ok" },
        { "both", plain, overlaySized({ { 792, 612 }, { 612, 792 } }), { 1, 0 }, "ok" },
        { "out of range", plain, upright, { 3 }, "damaged: a page that can't be stamped" },
        { "page too thin", plain, upright, { 2 }, "damaged: a page that can't be stamped" },
        { "repeated", plain, overlaySized({ { 612, 792 }, { 612, 792 } }), { 0, 0 },
            "damaged: the stamp's pages" },
        { "onto too long", plain, upright, { 0, 1 }, "damaged: the stamp's pages" },
        { "wrong size", plain, upright, { 1 }, "damaged: the stamp's page size" },
        { "encrypted source", aes, overlaySized({ { 612, 792 }, { 792, 612 } }), { 0, 1 }, "ok" },
        { "encrypted packed source", packed, upright, { 0 }, "ok" },
        { "object streams", streams, turned, { 1 }, "ok" },
        { "hybrid", hybrid, upright, { 0 }, "ok" },
        { "rc4", rc4, turned, { 1 }, "ok" },
        { "encrypted overlay", plain, qpdfVariant(upright, { "--encrypt", "", "o", "256", "--" }),
            { 0 }, "damaged: its encryption" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PageStamper stamper(bytesOf(c.source), never);
        std::vector<int> progress;
        EXPECT_EQ(outcome([&] {
            stamper.stamp(bytesOf(c.overlay), c.onto, dir / "out.pdf", 1 << 30, never,
                [&](int k) { progress.push_back(k); });
        }),
            c.want);
        if (c.want == "ok") {
            EXPECT_TRUE(qpdfChecks(dir / "out.pdf"));
            EXPECT_EQ(progress.size(), c.onto.size());
            EXPECT_EQ(readFile(dir / "out.pdf").substr(0, c.source.size()), c.source);
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
        }
    }
}

TEST(PageStamper, CreationRefusals)
{
    const std::string plain = sourcePdf({ { "/MediaBox [0 0 612 792]" } });
    const auto created = [](const std::string& pdf) {
        return outcome([&] { PageStamper s(bytesOf(pdf), never); });
    };
    EXPECT_EQ(created(qpdfVariant(plain, { "--encrypt", "", "o", "256", "--modify=none", "--" })),
        "not allowed");
    EXPECT_EQ(created(qpdfVariant(plain, { "--encrypt", "u", "o", "256", "--" })), "locked");
    EXPECT_EQ(created(sourcePdf({ { "/MediaBox [0 0 612 792]", "q BT" } }).replace(0, 0, "")),
        "ok");
    EXPECT_EQ(created(sourcePdf({ { "/MediaBox [0 0 612 792]", "0 0 m (unclosed" } })),
        "unclear drawing (page 0)");
    EXPECT_EQ(created(sourcePdf({ { "/MediaBox [0 0 612 792] /Rotate 45" } })),
        "damaged: a page turned by an odd angle");
    // A valid file past our reader's limits is too large for us, not damaged.
    EXPECT_EQ(created(hostile::deepPageTreePdf(200)), "too large: its page list is too deep");
    EXPECT_EQ(created(hostile::nestedArrayPdf()), "too large: objects nested too deep");
    // Cancelled while it opens: the reader asks every 256th object access, so a larger file.
    const std::string many = sourcePdf(std::vector<SourcePage>(300, SourcePage {}));
    EXPECT_EQ(outcome([&] { PageStamper s(bytesOf(many), [] { return true; }); }), "cancelled");
}

TEST(PageStamper, EveryFaultIsCaughtAndTheFileRemoved)
{
    // A turned page that scales its drawing and leaves a save open, with an XObject of its own.
    std::string source = sourcePdf({ { "/MediaBox [0 0 612 792] /Rotate 90",
                                         "0 0 1 rg 4 0 0 4 0 0 cm 10 10 20 20 re f q" } },
        "", "<</Font <</F1 4 0 R>> /XObject <</X1 30 0 R>>>>");
    source = appendUpdate(source,
        { { 30, "<</Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0>>\nstream\n\nendstream" } });
    const std::string overlay = overlaySized({ { 792, 612 } });
    using K = StampFault::Kind;
    struct Case {
        StampFault fault;
        std::string want;
    };
    const std::vector<Case> cases {
        { { K::sourceByte, 100, "", "", "" }, "mismatch (page -1): the original's bytes" },
        { { K::dropPageKey, 0, "Rotate", "", "" }, "mismatch (page 0): the page's entries" },
        { { K::rewrite, 4, "", "Helvetica", "Courier" }, "mismatch (page -1): object 4 moved" },
        { { K::extraContent, 0, "", "", "" }, "mismatch (page 0): contents" },
        { { K::dropContent, 0, "", "", "" }, "mismatch (page 0): contents" },
        { { K::dropResource, 0, "", "", "" }, "mismatch (page 0): resource" },
        { { K::dropXObject, 0, "", "", "" }, "mismatch (page 0): resource" },
        { { K::wrongMatrix, 0, "", "", "" }, "mismatch (page 0): the stamp's place" },
        { { K::unbalanced, 0, "", "", "" }, "stamp not shown (page 0)" },
    };
    PageStamper stamper(bytesOf(source), never);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        TempDir dir;
        stamper.fault = c.fault;
        EXPECT_EQ(outcome([&] {
            stamper.stamp(bytesOf(overlay), { 0 }, dir / "out.pdf", 1 << 30, never, {});
        }),
            c.want);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
    }
    // The same stamper still stamps cleanly.
    TempDir dir;
    stamper.fault.reset();
    EXPECT_EQ(outcome([&] { stamper.stamp(bytesOf(overlay), { 0 }, dir / "ok.pdf", 1 << 30, never, {}); }), "ok");
}

TEST(PageStamper, NeverTouchesAnExistingTarget)
{
    TempDir dir;
    writeFile(dir / "out.pdf", "keep me");
    PageStamper stamper(bytesOf(sourcePdf({ { "/MediaBox [0 0 612 792]" } })), never);
    EXPECT_EQ(outcome([&] {
        stamper.stamp(bytesOf(overlayPdf(612, 792)), { 0 }, dir / "out.pdf", 1 << 30, never, {});
    }),
        "exists");
    EXPECT_EQ(readFile(dir / "out.pdf"), "keep me");
    // A failure after the check must not remove it either.
    EXPECT_EQ(outcome([&] {
        stamper.stamp(bytesOf(overlayPdf(612, 792)), { 5 }, dir / "out.pdf", 1 << 30, never, {});
    }),
        "damaged: a page that can't be stamped");
    EXPECT_EQ(readFile(dir / "out.pdf"), "keep me");
}

TEST(PageStamper, CancellingAnywhereLeavesNothing)
{
    const std::string source = sourcePdf({ { "/MediaBox [0 0 612 792]" }, { "/MediaBox [0 0 612 792]" } });
    PageStamper stamper(bytesOf(source), never);
    bool finished = false;
    for (int k = 1; k < 200 && !finished; ++k) {
        SCOPED_TRACE(k);
        TempDir dir;
        int asked = 0;
        bool early = false;  // the target's name taken before the stamp was proven
        const std::string got = outcome([&] {
            stamper.stamp(bytesOf(overlayPages(2, 612, 792)), { 0, 1 }, dir / "out.pdf", 1 << 30,
                [&] {
                    // Were the process killed here, this is what would be left.
                    early = early || std::filesystem::exists(dir / "out.pdf");
                    return ++asked >= k;
                },
                {});
        });
        EXPECT_FALSE(early);
        const auto left = std::distance(
            std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
        if (got == "ok") {
            finished = true;
            EXPECT_TRUE(std::filesystem::exists(dir / "out.pdf"));
            EXPECT_EQ(left, 1);
        } else {
            EXPECT_EQ(got, "cancelled");
            EXPECT_EQ(left, 0);
        }
    }
    EXPECT_TRUE(finished);
    // The source's probe is the never-stop one again.
    EXPECT_FALSE(stamper.source->cancelled());
    EXPECT_FALSE(stamper.stop());
}

TEST(PageStamper, StampsTheRealSetsOnEveryPage)
{
    for (const char* name : { "qed-6.pdf", "kegonsa-15-rot.pdf" }) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto path = planset(name);
        const Bytes bytes = readBytes(path);
        PageStamper stamper(bytes, never);
        std::vector<int> onto(stamper.pages.size());
        for (std::size_t i = 0; i < onto.size(); ++i)
            onto[i] = int(i);
        int shown = 0;
        stamper.stamp(bytesOf(overlaySized(visibleSizes(stamper))), onto, dir / "out.pdf",
            std::int64_t(bytes.size()) * 2, never, [&](int k) { shown = k; });
        EXPECT_EQ(shown, int(onto.size()));
        EXPECT_TRUE(qpdfChecks(dir / "out.pdf"));
        // At a low resolution, the stamped first page shows the red square at its centre on top
        // of what the source shows there.
        const Raster before = render(path, 1, 6);
        const Raster after = render(dir / "out.pdf", 1, 6);
        ASSERT_EQ(before.width, after.width);
        ASSERT_EQ(before.height, after.height);
        EXPECT_EQ(after.count(255, 0, 0) - before.count(255, 0, 0) > 20, true);
        const auto c = after.at(after.width / 2, after.height / 2);
        EXPECT_GT(c[0], 200);
        EXPECT_LT(c[1], 60);
    }
}


namespace {

std::string replacedOnce(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

struct OnceWrong {
    const char* name;
    std::string source;
    // Numbers the source refers to but never defines: they must still name nothing.
    std::vector<std::int64_t> dangling;
    bool mupdfOpens = true;
};

// Files the stamper once stamped wrong or refused.
std::vector<OnceWrong> onceWrongOrRefused()
{
    // One page: objects 1, 2, 4, 5 and 6, /Size 7, so the stamp's objects once began at 7.
    const std::string plain = sourcePdf({ { "/MediaBox [0 0 612 792]" } });
    return {
        { "a dangling reference to the first free number",
            appendUpdate(plain, { { 1, "<</Type /Catalog /Pages 2 0 R /AlsoDangling [7 0 R]>>" } }),
            { 7 } },
        // Numbering above it would pass the largest number readers accept.
        { "a dangling reference to the largest number readers accept",
            appendUpdate(plain,
                { { 1, "<</Type /Catalog /Pages 2 0 R /Unread <</Far 8388607 0 R>>>>" } }),
            { 8388607 } },
        // Object 8, which the catalog names, nests deeper than our reader follows (other
        // readers take it); it names 9, where the stamp's objects would begin.
        { "an unreadable object off the page naming the next number",
            appendUpdate(plain,
                { { 1, "<</Type /Catalog /Pages 2 0 R /Deep 8 0 R>>" },
                    { 8, std::string(120, '[') + "9 0 R" + std::string(120, ']') } }),
            { 9 } },
        { "100 bookmarks at one level", withBookmarks(plain, 100), {} },
        { "a null /ID in the trailer",
            replacedOnce(plain,
                "/ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]",
                "/ID null"),
            {} },
        { "AES-256 with an empty owner password",
            qpdfVariant(plain, { "--encrypt", "user", "", "256", "--allow-insecure", "--" }),
            {}, false },  // MuPDF asks for the user password
    };
}

// Stamps the first page with a red square; "ok" or the failure.
std::string stampFirstPage(const std::string& source, const std::filesystem::path& out)
{
    return outcome([&] {
        PageStamper stamper(bytesOf(source), never);
        stamper.stamp(bytesOf(overlayPdf(612, 792)), { 0 }, out, 1 << 30, never, {});
    });
}

}  // namespace

TEST(PageStamper, StampsFilesItOnceGotWrongOrRefused)
{
    for (const auto& c : onceWrongOrRefused()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(stampFirstPage(c.source, dir / "out.pdf"), "ok");
        EXPECT_TRUE(qpdfChecks(dir / "out.pdf"));
        // Poppler shows the 100-point red square (2,500 pixels at 36 dpi).
        EXPECT_GT(render(dir / "out.pdf", 1, 36).count(255, 0, 0), 2000);
        const auto shown = [&](std::int64_t object) {
            return run("qpdf", { "--show-object=" + std::to_string(object), (dir / "out.pdf").string() }).out;
        };
        for (const std::int64_t num : c.dangling)
            EXPECT_EQ(shown(num), "null\n") << num;
        // Every object the update writes has a number readers accept.
        const PDFSource written(PDFBytes::fromFile(dir / "out.pdf"), never, true);
        EXPECT_LE(written.places.rbegin()->first, 8388607);
    }
}

TEST(PageStamper, MuPDFShowsTheStampOfFilesItOnceGotWrong)
{
    if (!haveMutool())
        GTEST_SKIP() << "mutool is not installed";
    for (const auto& c : onceWrongOrRefused()) {
        if (!c.mupdfOpens)
            continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(stampFirstPage(c.source, dir / "out.pdf"), "ok");
        EXPECT_GT(renderWithMutool(dir / "out.pdf", 1, 36).count(255, 0, 0), 2000);
    }
}

TEST(PageStamper, RefusesWhenNoObjectNumberIsLeft)
{
    // Numbers 0 to 6 are listed and /Size is 7; the stamp adds four objects (its two streams,
    // the form and the overlay's font). With the largest number lowered, 10 leaves room for
    // them and 9 doesn't.
    TempDir dir;
    const std::string source = sourcePdf({ { "/MediaBox [0 0 612 792]" } });
    writeFile(dir / "source.pdf", source);
    PageStamper stamper(readBytes(dir / "source.pdf"), never);
    for (const std::int64_t largest : { 9, 10 }) {
        SCOPED_TRACE(largest);
        stamper.numbers = StampNumbers::of(*stamper.source, largest);
        const auto got = outcome([&] {
            stamper.stamp(bytesOf(overlayPdf(612, 792)), { 0 }, dir / "out.pdf", 1 << 30, never, {});
        });
        if (largest == 9) {
            EXPECT_EQ(got, "damaged: no object number left for the stamp");
            // Nothing was left behind, and the source is as it was.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
                1);
            EXPECT_EQ(readFile(dir / "source.pdf"), source);
        } else {
            EXPECT_EQ(got, "ok");
            EXPECT_TRUE(qpdfChecks(dir / "out.pdf"));
        }
    }
}

namespace {

// One page whose drawing is a bomb for the renderer: forms nested four deep, each drawing the next
// 100 times, the last drawing 1,000 tiny squares (10^9 in all). Our own walk judges each form
// once, so only the renderer meets the count.
std::string drawingBomb()
{
    std::vector<std::pair<int, std::string>> forms;
    for (int level = 0; level < 4; ++level) {
        const int num = 20 + level;
        std::string drawing;
        std::string resources;
        if (level < 3) {
            for (int k = 0; k < 100; ++k)
                drawing += "/N Do ";
            resources = " /Resources <</XObject <</N " + std::to_string(num + 1) + " 0 R>>>>";
        } else {
            for (int k = 0; k < 1000; ++k)
                drawing += "0 0 0.01 0.01 re f ";
        }
        forms.emplace_back(num, "<</Type /XObject /Subtype /Form /BBox [0 0 612 792]" + resources
                + " /Length " + std::to_string(drawing.size()) + ">>\nstream\n" + drawing
                + "\nendstream");
    }
    return appendUpdate(
        sourcePdf({ { "/MediaBox [0 0 612 792]", "/B Do" } }, "",
            "<</Font <</F1 4 0 R>> /XObject <</B 20 0 R>>>>"),
        forms);
}

}  // namespace

TEST(PageStamper, TheRendererKeepsToThePageBudgetAndStops)
{
    const std::string bomb = drawingBomb();
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* name;
        std::chrono::seconds budget;
        bool stopAfterASecond;
        std::string want;
    };
    const Case cases[] = {
        { "out of time", std::chrono::seconds(1), false, "too much drawing (page 0)" },
        { "stopped", std::chrono::seconds(600), true, "cancelled" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PageStamper stamper(bytesOf(bomb), never);
        stamper.pageBudget = c.budget;
        const auto start = Clock::now();
        const auto stop = [&] { return c.stopAfterASecond && Clock::now() - start > std::chrono::seconds(1); };
        EXPECT_EQ(outcome([&] {
            stamper.stamp(bytesOf(overlayPdf(612, 792)), { 0 }, dir / "out.pdf", 1 << 30, stop, {});
        }),
            c.want);
        // A generous bound: without the limits reaching the renderer it would run for hours.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

// The page budget counts work, not the clock: a stamp whose thread is held up in its cancel probe
// past the budget while the second page is checked still shows it.
TEST(PageStamper, AStampHeldUpPastThePageBudgetStillPasses)
{
    using namespace std::chrono_literals;
    TempDir dir;
    PageStamper stamper(
        bytesOf(sourcePdf({ { "/MediaBox [0 0 612 792]" }, { "/MediaBox [0 0 612 792]" } })), never);
    stamper.pageBudget = 1s;
    bool shownOne = false;
    int held = 0;
    const auto stop = [&] {
        if (shownOne && held < 3) {
            ++held;
            std::this_thread::sleep_for(1500ms);
        }
        return false;
    };
    EXPECT_EQ(outcome([&] {
        stamper.stamp(bytesOf(overlayPages(2, 612, 792)), { 0, 1 }, dir / "out.pdf", 1 << 30,
            stop, [&](int shown) { shownOne = shown >= 1; });
    }),
        "ok");
    // Once between the pages, then inside the second page's check.
    EXPECT_GE(held, 2);
}

TEST(PageStamper, ATargetNameAtTheFileSystemsLimit)
{
    // The file is written under a longer hidden name first; that name must still be allowed.
    TempDir dir;
    const auto target = dir / (std::string(251, 'n') + ".pdf");
    PageStamper stamper(bytesOf(sourcePdf({ { "/MediaBox [0 0 612 792]" } })), never);
    EXPECT_EQ(outcome([&] {
        stamper.stamp(bytesOf(overlayPdf(612, 792)), { 0 }, target, 1 << 30, never, {});
    }),
        "ok");
    EXPECT_TRUE(qpdfChecks(target));
}

// A file whose form tree fans out to 2^40 paths: the renderer must never build that tree, so the
// stamp is drawn, checked and named within the page's budget (before, Poppler built the whole
// tree here and ran for many minutes; now that would end as too much drawing).
TEST(PageStamper, AFormTreeThatFansOutDoesNotHoldUpTheCheck)
{
    using Clock = std::chrono::steady_clock;
    const auto budget = std::chrono::seconds(20);
    TempDir dir;
    PageStamper stamper(bytesOf(qwtest::hostile::fieldTreePdf(40)), never);
    stamper.pageBudget = budget;
    const auto start = Clock::now();
    EXPECT_EQ(outcome([&] {
        stamper.stamp(bytesOf(overlayPdf(200, 200)), { 0 }, dir / "out.pdf", 1 << 30, never, {});
    }),
        "ok");
    EXPECT_TRUE(std::filesystem::exists(dir / "out.pdf"));
    // Only a guard against a hang: the budget counts processor time, which a busy computer
    // spreads over more of the clock.
    EXPECT_LT(Clock::now() - start, 5 * budget);
}
