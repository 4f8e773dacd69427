/*
 * Builds small PDFs in memory, walks a page's content and lets `DrawingWalk` follow the names used
 * there into forms, tiling patterns, soft masks and Type 3 glyphs. `Opened` keeps the source, its
 * pages and one walk together, so the walk's totals add up over successive `walkPage` calls. A
 * false result means the drawing can't be followed; a spent budget and errors of the reader come
 * out as exceptions instead.
 */
#include "pdf/reader/DrawingWalk.h"

#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFFilters.h"
#include "tests/pdf/reader/ReaderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qw {
namespace {

struct PageSpec {
    std::string content;
    std::string resources;  // the page's /Resources value
};

// Pages are objects 3, 5, 7 ... with their content in 4, 6, 8 ...; `extra` adds objects from 100.
std::string buildPdf(const std::vector<PageSpec>& pages, const std::map<int, std::string>& extra)
{
    // Keyed by object number, so objects are written in ascending order and `rbegin()` gives the
    // highest for /Size. Page and fixed objects are stored after `extra` and would replace entries
    // with the same number.
    std::map<int, std::string> o = extra;
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const int page = 3 + 2 * static_cast<int>(i), content = page + 1;
        kids += std::to_string(page) + " 0 R ";
        o[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents "
            + std::to_string(content) + " 0 R /Resources " + pages[i].resources + " >>";
        o[content] = "<< /Length {{len:" + std::to_string(content) + "}} >>\nstream\n"
            + pages[i].content + "\nendstream";
    }
    o[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    o[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    std::string text = "%PDF-1.7\n";
    for (const auto& [n, body] : o)
        text += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    text += "{{xref}}trailer\n<< /Size " + std::to_string(o.rbegin()->first + 1)
        + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return qwtest::fixupPdf(text);
}

// A stream object: its dictionary entries and data.
std::string stream(int num, const std::string& entries, const std::string& data)
{
    // `num` must be the number the object is stored under, because the length placeholder refers
    // to that object.
    return "<< /Length {{len:" + std::to_string(num) + "}} " + entries + " >>\nstream\n" + data
        + "\nendstream";
}

// Empty `resources` leave the key out, which is not the same as passing `<< >>`: without the key,
// the form's names are looked up in the resources of whatever draws it.
std::string form(int num, const std::string& data, const std::string& resources = "")
{
    return stream(num,
        "/Type /XObject /Subtype /Form /BBox [0 0 10 10]"
            + (resources.empty() ? "" : " /Resources " + resources),
        data);
}

struct Opened {
    // Must stay ahead of `pages` and `walk`: members are initialised in declaration order, and
    // both are made from it.
    std::unique_ptr<PDFSource> src;
    std::vector<PDFSource::Page> pages;
    DrawingWalk walk;

    explicit Opened(const std::string& pdf)
        : src(std::make_unique<PDFSource>(PDFBytes::fromBytes(pdf), nullptr, false))
        , pages(src->pages())
        , walk(*src)
    {
        // Ample for the small files here; the budget test sets its own value before walking.
        walk.budget = 100;
    }

    // Walks page i's content and follows its names.
    bool walkPage(std::size_t i)
    {
        // Expects /Contents to be a reference to one stream, as `buildPdf` writes it; an array of
        // parts would not fit the lookup by number and generation.
        const auto contents = pages.at(i).own.lookup("Contents");
        const auto found = src->lookupObject(contents->num(), contents->gen());
        const auto data = src->streamData(*found->value.asDict(), found->stream->from,
            found->stream->to, DrawingWalk::kStreamCap, decodableFilters(), contents->num(),
            contents->gen(), false);
        DrawingUse use;
        const Bytes parts[] = { *data };
        // Content that can't be followed ends here, so none of its names are looked up.
        if (!walkContent(parts, use))
            return false;
        return walk.walkResources(
            use, src->resolveDict(pages.at(i).inherited.lookup("Resources")), 0, {});
    }
};

TEST(DrawingWalkTest, WhatIsFollowedAndWhatCounts)
{
    // Serves the page and, in the row of the form drawing itself, form 100 too. That row expects
    // one read and no error, so a form already being followed is not entered again.
    const std::string formRes = "<< /XObject << /Fm0 100 0 R >> >>";
    const struct {
        const char* name;
        std::vector<PageSpec> pages;
        std::map<int, std::string> extra;
        // A form may end with text or `q` open but not with marked content open, whereas a glyph
        // procedure may not end inside BT. A direct value where a stream reference is needed also
        // gives false.
        bool ok;
        // Unknown operators plus each use of a name that has no entry. `/Im9 Do /Im9 Do /GS1 gs`
        // gives 2: Im9 is missing twice and GS1 is present.
        std::int64_t errors;
        // Streams read while following names, not counting the page's own content. Images and
        // shading patterns cost nothing, but a form with an undecodable filter still costs one.
        // The row with two Type 3 glyphs gives 3: both glyphs, then form 103, found through the
        // font's resources.
        std::int64_t reads;
    } cases[] = {
        { "no names: only unknown operators count", { { "xyz abc q Q", "<< /XObject 9 >>" } }, {},
            true, 2, 0 },
        { "two uses of a missing name",
            { { "/Im9 Do /Im9 Do /GS1 gs", "<< /ExtGState << /GS1 << >> >> >>" } }, {}, true, 2,
            0 },
        { "a null entry is missing", { { "/Im9 Do", "<< /XObject << /Im9 null >> >>" } }, {}, true,
            1, 0 },
        { "missing resources", { { "/Sh0 sh /P0 cs", "<< >>" } }, {}, true, 2, 0 },
        { "form drawing itself", { { "/Fm0 Do", formRes } },
            { { 100, form(100, "/Fm0 Do", formRes) } }, true, 0, 1 },
        { "direct XObject value", { { "/Fm0 Do", "<< /XObject << /Fm0 5 >> >>" } }, {}, false, 0,
            0 },
        { "image XObject is not read", { { "/Im0 Do", "<< /XObject << /Im0 100 0 R >> >>" } },
            { { 100, stream(100, "/Subtype /Image /Width 1 /Height 1", "x") } }, true, 0, 0 },
        { "form that can't be followed", { { "/Fm0 Do", formRes } },
            { { 100, form(100, "BT BT") } }, false, 0, 1 },
        { "form leaving marked content open", { { "/Fm0 Do", formRes } },
            { { 100, form(100, "/X BMC") } }, false, 0, 1 },
        { "form leaving text open", { { "/Fm0 Do", formRes } }, { { 100, form(100, "BT q") } },
            true, 0, 1 },
        { "form with an undecodable filter", { { "/Fm0 Do", formRes } },
            { { 100, stream(100, "/Subtype /Form /Filter /DCTDecode", "xx") } }, false, 0, 1 },
        { "tiling pattern read, shading pattern not",
            { { "/P0 scn /P1 SCN", "<< /Pattern << /P0 100 0 R /P1 101 0 R >> >>" } },
            { { 100, stream(100, "/PatternType 1 /PaintType 1", "zz") },
                { 101, "<< /PatternType 2 /Shading << >> >>" } },
            true, 1, 1 },
        { "soft mask /None", { { "/GS0 gs", "<< /ExtGState << /GS0 << /SMask /None >> >> >>" } },
            {}, true, 0, 0 },
        { "soft mask group", { { "/GS0 gs", "<< /ExtGState << /GS0 101 0 R >> >>" } },
            { { 101, "102 0 R" }, { 102, "<< /SMask << /G 100 0 R >> >>" },
                { 100, form(100, "q Q zz") } },
            true, 1, 1 },
        { "Type3 glyph ending inside BT", { { "/T3 1 Tf", "<< /Font << /T3 100 0 R >> >>" } },
            { { 100, "<< /Type /Font /Subtype /Type3 /CharProcs << /a 101 0 R >> >>" },
                { 101, stream(101, "", "0 0 d0 BT") } },
            false, 0, 1 },
        { "Type3 glyphs with the font's resources",
            { { "/T3 1 Tf", "<< /Font << /T3 100 0 R >> >>" } },
            { { 100,
                  "<< /Subtype /Type3 /CharProcs << /a 101 0 R /b 102 0 R >> /Resources << "
                  "/XObject << /Fm0 103 0 R >> >> >>" },
                { 101, stream(101, "", "0 0 d0 /Fm0 Do") },
                { 102, stream(102, "", "0 0 d0 /Fm1 Do") }, { 103, form(103, "q Q") } },
            true, 1, 3 },
        { "glyph procedure not a reference", { { "/T3 1 Tf", "<< /Font << /T3 100 0 R >> >>" } },
            { { 100, "<< /Subtype /Type3 /CharProcs << /a 5 >> >>" } }, false, 0, 0 },
    };
    // A new `Opened` for each row keeps one case's totals out of the next.
    for (const auto& c : cases) {
        Opened o(buildPdf(c.pages, c.extra));
        EXPECT_EQ(o.walkPage(0), c.ok) << c.name;
        EXPECT_EQ(o.walk.errors, c.errors) << c.name;
        EXPECT_EQ(o.walk.reads, c.reads) << c.name;
    }
}

TEST(DrawingWalkTest, CachedCountsAndInheritedResources)
{
    // Form 100 has its own resources: read once, its count (one unknown operator) reused.
    // Form 101 has none and uses names: read again for every page that draws it.
    const std::string res
        = "<< /XObject << /Own 100 0 R /Inh 101 0 R >> /ExtGState << /G0 << >> >> "
          "/Font << /F1 << /Subtype /Type1 >> >> >>";
    Opened o(buildPdf({ { "/Own Do /Inh Do", res }, { "/Own Do /Inh Do", res } },
        { { 100, form(100, "zz", "<< >>") }, { 101, form(101, "/G0 gs /F1 9 Tf /G9 gs") } }));
    ASSERT_TRUE(o.walkPage(0));
    ASSERT_TRUE(o.walkPage(1));
    // Form 100 is read once and form 101 once per page: 1 + 2 = 3.
    EXPECT_EQ(o.walk.reads, 3);
    EXPECT_EQ(o.walk.errors, 4);  // per page: the unknown operator, and G9 missing
    // Only form 100 is remembered. What form 101 adds depends on the resources of the page drawing
    // it, so a stored count could be wrong for another page.
    EXPECT_EQ(o.walk.known, (std::map<std::int64_t, std::int64_t> { { 100, 1 } }));
}

TEST(DrawingWalkTest, BudgetAndNestingDepth)
{
    // Form 100 draws 101, which draws 102, and so on; the last one draws nothing. Each form has
    // its own resources naming just the next, so the chain has no side branches.
    auto nested = [](int levels) {
        std::map<int, std::string> extra;
        for (int i = 0; i < levels; ++i) {
            const int n = 100 + i;
            extra[n] = i + 1 < levels
                ? form(n, "/Fm Do", "<< /XObject << /Fm " + std::to_string(n + 1) + " 0 R >> >>")
                : form(n, "q Q");
        }
        return buildPdf({ { "/Fm Do", "<< /XObject << /Fm 100 0 R >> >>" } }, extra);
    };
    // Fifteen forms inside one another are followed, each read once. A sixteenth makes the walk
    // return false, although the budget of 100 is far from spent.
    Opened deep15(nested(15));
    EXPECT_TRUE(deep15.walkPage(0));
    EXPECT_EQ(deep15.walk.reads, 15);
    Opened deep16(nested(16));
    EXPECT_FALSE(deep16.walkPage(0));

    // In these chains the budget has to exceed the number of forms: one form throws at 1 and
    // passes at 2, and two forms throw at 2.
    Opened one(nested(1));
    one.walk.budget = 1;
    EXPECT_THROW(one.walkPage(0), DrawingWalk::TooMuch);
    Opened two(nested(1));
    two.walk.budget = 2;
    EXPECT_TRUE(two.walkPage(0));
    Opened three(nested(2));
    three.walk.budget = 2;
    EXPECT_THROW(three.walkPage(0), DrawingWalk::TooMuch);
}

TEST(DrawingWalkTest, ErrorsOfTheReaderPassThrough)
{
    // A graphics state behind a chain of references that runs in a circle.
    Opened circle(buildPdf({ { "/GS0 gs", "<< /ExtGState << /GS0 100 0 R >> >>" } },
        { { 100, "101 0 R" }, { 101, "100 0 R" } }));
    // Objects 100 and 101 point at each other, so no graphics state is ever reached. The reader's
    // error must arrive as it is, not as a false result.
    EXPECT_EQ(qwtest::phraseOf([&] { circle.walkPage(0); }), "references in a circle");

    // A cancel inside the measuring of a large compressed inline image in a form.
    const std::string image = "BI /W 4096 /H 4096 /CS /G /BPC 8 /F /Fl ID "
        + qwtest::deflateText(std::string(32 << 20, '\0')) + " EI";
    Opened cancelled(buildPdf(
        { { "/Fm0 Do", "<< /XObject << /Fm0 100 0 R >> >>" } }, { { 100, form(100, image) } }));
    // The probe is installed after the file is open, so reading the page list can't be cancelled.
    // `++asked > 0` is true from the first call on.
    int asked = 0;
    cancelled.src->cancelled = [&] { return ++asked > 0; };  // the first probe, at the 256th access
    EXPECT_EQ(qwtest::errorOf([&] { cancelled.walkPage(0); }).kind(), PDFError::Kind::cancelled);
}

}  // namespace
}  // namespace qw
