/*
 * Checks how a page's boxes, rotation, numbers and contents are read, on small PDFs built in
 * memory. The page tests write pages as dictionary text and open them through Opened; where
 * expected values stand in a table, its rows must follow page order. Three outcomes are kept
 * apart: a value, an empty optional, and a PDFError whose phrase is compared.
 */
#include "pdf/reader/PDFError.h"
#include "pdf/stamp/PageRecord.h"
#include "platform/qpdf/SecondDocument.h"
#include "tests/pdf/stamp/StampTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qw;
using namespace qw::parchway;
using namespace qwtest::stamp;

namespace {

struct Opened {
    // Declared first so that it is destroyed last, after the source opened over its data.
    std::shared_ptr<const Bytes> bytes;
    std::unique_ptr<PDFSource> src;
    std::unique_ptr<SecondDocument> second;
    std::vector<PDFSource::Page> pages;

    explicit Opened(const std::string& pdf)
        : bytes(std::make_shared<const Bytes>(bytesOf(pdf)))
    {
        src = std::make_unique<PDFSource>(
            PDFBytes::fromData(bytes, bytes->data(), bytes->size()), [] { return false; }, true);
        second = SecondDocument::openBytes(*bytes);
        pages = src->pages();
    }
    std::optional<PageRecord> read(std::size_t i)
    {
        // The second document counts pages from 1, the other arguments from 0.
        return PageRecord::read(
            pages[i].own, pages[i].inherited, *src, second->page(i + 1), int(i));
    }
    std::optional<ContentNesting> nesting(std::size_t i)
    {
        return drawingNesting(pages[i].own, pages[i].inherited, *src, nullptr);
    }
};

std::string phraseOf(Opened& o, std::size_t i)
{
    try {
        o.read(i);
    } catch (const PDFError& e) {
        return e.phrase();
    }
    // No phrase expected below equals this, so a page that reads without an error, even to an
    // empty record, fails the comparison.
    return "<no error>";
}

}  // namespace

TEST(PageRecord, RecordsOverRotationsUnitsAndInheritedBoxes)
{
    Opened o(sourcePdf({
        { "/MediaBox [612 792 0 0] /Rotate 0" },
        { "/MediaBox [0 0 612 792] /Rotate -90" },
        { "/MediaBox [0 0 612 792] /Rotate 450" },
        { "/MediaBox [0 0 612 792] /Rotate 90 /UserUnit 2" },
        { "/MediaBox [0 0 612 792] /CropBox [700 900 800 1000] /Rotate 0" },
        { "" },  // media box and rotation from the page tree
        { "/MediaBox [0 0 612 792] /CropBox [10 20 110 220] /Rotate 180.0" },
        { "/MediaBox [0 0 612 792] /CropBox [0 0 0.5 792] /Rotate 0" },
    }, "/MediaBox [0 0 200 300] /Rotate 270"));

    struct Want {
        Rect crop;
        int rotation;
        Size visible;
        // Maps a point of the page as shown back to page space. In the fourth row, a quarter turn
        // at unit 2, the shown corner (1584, 1224) gives x = 612 - 0.5 * 1224 = 0 and y = 0.5 *
        // 1584 = 792.
        Affine toPage;
    };
    // A Rect holds x, y, width and height, so [10 20 110 220] becomes 10, 20, 100, 200; reversed
    // corners are put in order first. Rotations fold into 0 to 270: -90 gives 270 and 450 gives
    // 90. A crop box wholly off the media box, or only 0.5 wide, gives no record.
    const std::vector<std::optional<Want>> want {
        Want { { 0, 0, 612, 792 }, 0, { 612, 792 }, { 1, 0, 0, 1, 0, 0 } },
        Want { { 0, 0, 612, 792 }, 270, { 792, 612 }, { 0, -1, 1, 0, 0, 792 } },
        Want { { 0, 0, 612, 792 }, 90, { 792, 612 }, { 0, 1, -1, 0, 612, 0 } },
        Want { { 0, 0, 612, 792 }, 90, { 1584, 1224 }, { 0, 0.5, -0.5, 0, 612, 0 } },
        std::nullopt,
        Want { { 0, 0, 200, 300 }, 270, { 300, 200 }, { 0, -1, 1, 0, 0, 300 } },
        Want { { 10, 20, 100, 200 }, 180, { 100, 200 }, { -1, 0, 0, -1, 110, 220 } },
        std::nullopt,
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const auto g = o.read(i);
        ASSERT_EQ(g.has_value(), want[i].has_value());
        if (!g)
            continue;
        EXPECT_EQ(g->crop, want[i]->crop);
        EXPECT_EQ(g->rotation, want[i]->rotation);
        EXPECT_EQ(g->visibleSize, want[i]->visible);
        EXPECT_EQ(g->toPage, want[i]->toPage);
    }
}

TEST(PageRecord, RefusesOddAnglesAndMalformedBoxes)
{
    // These throw instead of giving an empty record. In the last box `4 0 R` is a single element,
    // so the count of four is right and only the element's type is wrong; the third box has five.
    Opened o(sourcePdf({
        { "/MediaBox [0 0 612 792] /Rotate 45" },
        { "/MediaBox [0 0 612 792] /Rotate 90.5" },
        { "/MediaBox [0 0 612 792 5]" },
        { "/MediaBox [0 0 612 /Wide]" },
        { "/MediaBox [0 0 612 4 0 R]" },  // an element reached through a reference
    }, "", "<<>>"));
    EXPECT_EQ(phraseOf(o, 0), "a page turned by an odd angle");
    EXPECT_EQ(phraseOf(o, 1), "a page turned by an odd angle");
    EXPECT_EQ(phraseOf(o, 2), "a page box");
    EXPECT_EQ(phraseOf(o, 3), "a page box");
    // Object 4 is a font, not a number.
    EXPECT_EQ(phraseOf(o, 4), "a page box");
}

TEST(PageRecord, BoxElementThroughAReferenceAndRectsClose)
{
    std::string pdf = sourcePdf({ { "/MediaBox [0 0 612 9 0 R]" } });
    // Object 9 is free in the fixture: give it a number through an update.
    pdf = appendUpdate(pdf, { { 9, "792" } });
    Opened o(pdf);
    const auto g = o.read(0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->crop, (Rect { 0, 0, 612, 792 }));
    // The limit is strict: values 0.009 apart are close, 0.01 apart no longer.
    EXPECT_TRUE(rectsClose({ 0, 0, 10, 10 }, { 0.009, 0, 10.009, 10 }));
    EXPECT_FALSE(rectsClose({ 0, 0, 10, 10 }, { 0.01, 0, 10, 10 }));
}

TEST(PageRecord, NumbersReadInTheCLocaleAsAWhole)
{
    EXPECT_EQ(readNumber(PDFObj::rawText("-12.5")), -12.5);
    EXPECT_EQ(readNumber(PDFObj::rawText(".5")), 0.5);
    EXPECT_FALSE(readNumber(PDFObj::rawText("1,5")));
    // Reading just the leading digits would give 12 here; the whole text has to be a number.
    EXPECT_FALSE(readNumber(PDFObj::rawText("12abc")));
    EXPECT_FALSE(readNumber(PDFObj::rawText("inf")));
    EXPECT_FALSE(readNumber(PDFObj::rawText(std::string(40, '1'))));
    EXPECT_TRUE(readNumber(PDFObj::rawText(std::string(39, '1'))));
}

TEST(PageRecord, WhatADrawingLeavesOpen)
{
    std::string pdf = sourcePdf({
        { "/MediaBox [0 0 612 792]", "q q 0 0 m 10 10 l S" },
        { "/MediaBox [0 0 612 792]", "BT /F1 12 Tf (x) Tj" },
        { "/MediaBox [0 0 612 792]", "/Artifact BMC 0 0 m 1 1 l S" },
        { "/MediaBox [0 0 612 792]", "Q q 0 0 m" },
        { "/MediaBox [0 0 612 792]", "0 0 m 1 1 l S" },
        { "/MediaBox [0 0 612 792]", "0 0 m 1 1 l S" },
        { "/MediaBox [0 0 612 792]", "0 0 m 1 1 l S" },
        { "/MediaBox [0 0 612 792]", "q" },
    });
    // Page 5 (object 15) lists a null and a missing object; page 6 (17) a number; page 7 (19)
    // a stream under a filter the reader can't decode.
    pdf = appendUpdate(pdf,
        { { 15, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [null 99 0 R]>>" },
            { 17, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [16 0 R 5]>>" },
            { 20, "<</Length 4 /Filter /DCTDecode>>\nstream\nq q \nendstream" } });
    Opened o(pdf);
    using N = ContentNesting;
    // The fields are, in order, restores without a save, saves left open, an open text object and
    // open marked content. "Q q" gives 1 and 0: the later q isn't reported as left open. A null or
    // missing object in /Contents adds nothing, but a number there, even beside a good stream, or
    // an undecodable stream gives no answer.
    const std::vector<std::optional<N>> want {
        N { 0, 2, false, 0 },
        N { 0, 0, true, 0 },
        N { 0, 0, false, 1 },
        N { 1, 0, false, 0 },
        N {},
        N {},
        std::nullopt,
        std::nullopt,
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o.nesting(i), want[i]);
    }
    // The text object is closed before any state is restored, and there is one Q more than the two
    // saves left open.
    EXPECT_EQ((N { 0, 2, true, 0 }).closingText(), "ET\nQ\nQ\nQ\n");
}

TEST(PageRecord, ContentsListsAsWritten)
{
    std::string pdf = sourcePdf({ { "/MediaBox [0 0 612 792]" } });
    pdf = appendUpdate(pdf, { { 5, "<</Type /Page /Parent 2 0 R /Contents 9 0 R>>" },
                                { 9, "[6 0 R null]" } });
    Opened o(pdf);
    // The reference to the array is followed, but its elements stay as written: `6 0 R` is still a
    // reference and the null keeps its place.
    const auto list = pageContents(o.pages[0].own, *o.src);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].isRef());
    EXPECT_TRUE(list[1].isNull());
    PDFDict nullContents;
    nullContents.append("Contents", PDFObj::rawText("null"));
    EXPECT_TRUE(pageContents(nullContents, *o.src).empty());
    EXPECT_TRUE(pageContents(PDFDict {}, *o.src).empty());
}
