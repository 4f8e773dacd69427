#include "pdf/copy/PageCopier.h"

#include "tests/pdf/copy/CopyTestSupport.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using qwtest::TempDir;
using qwtest::copy::writePdf;

const PageCopier::Stop kNeverStop = [] { return false; };

TEST(PageCopierMapsTest, RomanNumeralsAndLetters)
{
    const struct {
        std::int64_t n;
        const char* roman;
        const char* letters;
    } cases[] = {
        { 1, "I", "A" },
        { 4, "IV", "D" },
        { 26, "XXVI", "Z" },
        { 27, "XXVII", "AA" },
        { 52, "LII", "ZZ" },
        { 53, "LIII", "AAA" },
        { 1994, "MCMXCIV", "1994" },
        { 3999, "MMMCMXCIX", "3999" },
        { 4000, "4000", "4000" },
        { 500, "D", "500" },
        { 0, "0", "0" },
        { -3, "-3", "-3" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageCopier::romanNumeral(c.n), c.roman) << c.n;
        EXPECT_EQ(PageCopier::letterLabel(c.n), c.letters) << c.n;
    }
    EXPECT_EQ(PageCopier::letterLabel(499), std::string(20, 'E'));
}

// Six pages: pages 0 and 1 share a font object, pages 2 and 3 each own their resources (3 without
// any), pages 4 and 5 inherit from the node. Labels: "iv".. from page 2, "Appendix-" from page 4,
// and a later range at 4 that wins. Destinations both old-style and in a name tree.
const char* const kSet = R"(%PDF-1.4
1 0 obj
<</Type /Catalog /Pages 2 0 R /PageLabels 20 0 R /Dests 30 0 R /Names <</Dests 31 0 R>>>>
endobj
2 0 obj
<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 /MediaBox [0 0 10 10] /Resources <</Font <</F 10 0 R>>>>>>
endobj
3 0 obj
<</Type /Page /Parent 2 0 R /Resources <</Font 11 0 R>>>>
endobj
4 0 obj
<</Type /Page /Parent 2 0 R /Resources <</Font 11 0 R>>>>
endobj
5 0 obj
<</Type /Page /Parent 2 0 R /Resources <</Font <</F 10 0 R>> /XObject <</X 12 0 R>>>>>>
endobj
6 0 obj
<</Type /Page /Parent 2 0 R /Resources <</XObject <</Y 14 0 R>>>>>>
endobj
7 0 obj
<</Type /Page /Parent 2 0 R>>
endobj
8 0 obj
<</Type /Page /Parent 2 0 R>>
endobj
10 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>
endobj
11 0 obj
<</F 10 0 R>>
endobj
12 0 obj
<</Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources <</ProcSet [/PDF]>> /Length 0>>
stream

endstream
endobj
13 0 obj
<<>>
endobj
14 0 obj
<</Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources 13 0 R /Length 0>>
stream

endstream
endobj
20 0 obj
<</Nums [2 << /S /r /St 4 >> 4 << /P (Appendix-) >>] /Kids [21 0 R]>>
endobj
21 0 obj
<</Nums [4 << /S /D /P (B-) >> /x << /P (bad) >>]>>
endobj
30 0 obj
<</Old [3 0 R /Fit] /Both [4 0 R /Fit] /Nothing null /Missing 99 0 R>>
endobj
31 0 obj
<</Names [(Both) [5 0 R /Fit] /Chapter1 [5 0 R /Fit] (Hop) << /D (Old) >> (Far) << /D (Hop) >>]>>
endobj
{{xref}}trailer
<</Size 32 /Root 1 0 R>>
startxref
{{startxref}}
%%EOF
)";

TEST(PageCopierMapsTest, ResourceOwners)
{
    TempDir dir;
    PageCopier copier(writePdf(dir, "set.pdf", kSet), kNeverStop);
    // 0 and 1 share object 11; 2 draws a form whose resources are direct; 3 a form whose
    // resources are an object of their own; 4 and 5 inherit from the node.
    const bool expected[] = { false, false, true, false, false, false };
    for (int page = 0; page < 6; ++page)
        EXPECT_EQ(copier.ownsResources(page), expected[page]) << page;
}

TEST(PageCopierMapsTest, OwnersOfASinglePage)
{
    const char* one = R"(%PDF-1.4
1 0 obj
<</Type /Catalog /Pages 2 0 R>>
endobj
2 0 obj
<</Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 10 10] /Resources <</Font <</F 4 0 R>>>>>>
endobj
3 0 obj
<</Type /Page /Parent 2 0 R>>
endobj
4 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>
endobj
{{xref}}trailer
<</Size 5 /Root 1 0 R>>
startxref
{{startxref}}
%%EOF
)";
    TempDir dir;
    PageCopier copier(writePdf(dir, "one.pdf", one), kNeverStop);
    EXPECT_TRUE(copier.ownsResources(0));
}

TEST(PageCopierMapsTest, PageLabels)
{
    TempDir dir;
    PageCopier copier(writePdf(dir, "set.pdf", kSet), kNeverStop);
    const std::optional<std::string> expected[]
        = { std::nullopt, std::nullopt, "iv", "v", "B-1", "B-2" };
    for (int page = 0; page < 6; ++page)
        EXPECT_EQ(copier.pageLabel(page), expected[page]) << page;
}

TEST(PageCopierMapsTest, NamedDestinationsAndLookups)
{
    TempDir dir;
    PageCopier copier(writePdf(dir, "set.pdf", kSet), kNeverStop);
    const auto& names = copier.namedDestinations();
    EXPECT_EQ(names.size(), 4u);  // Old, Both, Hop, Far; Chapter1 is keyed by a name: skipped
    EXPECT_EQ(copier.oldDests(), (std::set<std::string> { "Old" }));

    auto page = [&](const std::string& name) -> std::optional<int> {
        auto found = copier.destinationPage(PDFObj::rawText(name), 0);
        return found ? std::optional<int>(found->first) : std::nullopt;
    };
    EXPECT_EQ(page("(Both)"), 2);  // the tree's value wins over the old dictionary's
    EXPECT_EQ(page("/Old"), 0);  // a name looks up the same bytes
    EXPECT_EQ(page("(Hop)"), 0);  // dictionary, then name: two redirections
    EXPECT_EQ(page("(Far)"), std::nullopt);  // four redirections are too many
    EXPECT_EQ(page("(Chapter1)"), std::nullopt);
    EXPECT_EQ(page("(Nothing)"), std::nullopt);
    EXPECT_EQ(
        copier.destinationPage(PDFObj::array({ PDFObj::rawText("0"), PDFObj::rawText("/Fit") }), 0),
        std::nullopt);  // a page given by number leads nowhere
}

}  // namespace
}  // namespace qw
