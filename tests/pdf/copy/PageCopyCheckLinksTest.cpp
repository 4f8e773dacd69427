#include "pdf/copy/PageCopyCheck.h"
#include "tests/pdf/copy/CopyFeatureFixtures.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using qwtest::copy::checkEditedCopy;
using qwtest::copy::edit;
using qwtest::copy::linkSet;
using qwtest::copy::MiniPdf;

// A copy of the link set's pages [3, 1]: its first page (3 0 R) holds the links of source page 3
// as objects 5 to 20 in their order, its second page is 4 0 R. Each case changes the written copy
// in one place; the check must name what no longer matches the source.
TEST(PageCopyCheckLinksTest, LinksLeadToTheCopiesOfTheirPages)
{
    struct Case {
        const char* name;
        std::function<void(MiniPdf&)> change;
        std::string what;
    };
    const Case cases[] = {
        { "untouched", [](MiniPdf&) {}, "" },
        { "an explicit destination to another page",
            [](MiniPdf& c) { edit(c, 5, "/Dest [4 0 R", "/Dest [3 0 R"); }, "a link" },
        { "a coordinate less", [](MiniPdf& c) { edit(c, 5, "/XYZ 0 200 0]", "/XYZ 0 200]"); },
            "a link" },
        { "a coordinate changed", [](MiniPdf& c) { edit(c, 5, "/XYZ 0 200 0]", "/XYZ 0 201 0]"); },
            "a value" },
        { "a destination where the target page stayed behind",
            [](MiniPdf& c) { edit(c, 6, ">>", "/Dest [3 0 R /Fit]\n>>"); }, "a link" },
        { "a name the copy doesn't define",
            [](MiniPdf& c) { edit(c, 1, "<547265655061676533>", "<5472656550616767FF>"); },
            "a link" },
        // The name tree wins over the old-style dictionary for a name both define.
        { "a name defined twice",
            [](MiniPdf& c) { edit(c, 1, "/Dests <<", "/Dests <</Both [3 0 R /Fit]\n"); }, "" },
        { "a web link that opens a new window",
            [](MiniPdf& c) { edit(c, 10, "/S /URI\n", "/S /URI\n/NewWindow true\n"); }, "a link" },
        { "a web link dropped",
            [](MiniPdf& c) {
                edit(c, 10, "/A <</S /URI\n/URI (http://example.com/a\\(b\\)?q=1%20x)\n>>\n", "");
            },
            "a link" },
        { "a remote go-to dropped",
            [](MiniPdf& c) {
                edit(c, 13, "/A <</S /GoToR\n/F (other.pdf)\n/D [0 /Fit]\n/NewWindow true\n>>\n",
                    "");
            },
            "" },
        { "a script replaced by a web link",
            [](MiniPdf& c) { edit(c, 11, ">>", "/A <</S /URI /URI (x)>>\n>>"); }, "a link" },
        { "a go-to with a follow-up action",
            [](MiniPdf& c) { edit(c, 15, "/S /GoTo\n", "/S /GoTo\n/Next <</S /URI /URI (x)>>\n"); },
            "a link" },
        { "a go-to without its destination",
            [](MiniPdf& c) { edit(c, 15, "/D [3 0 R /FitH 500]\n", ""); }, "a link" },
    };
    for (const auto& c : cases) {
        const auto got = checkEditedCopy(linkSet(), { 3, 1 }, c.change);
        EXPECT_EQ(got.what, c.what) << c.name;
        if (!c.what.empty()) {
            EXPECT_EQ(got.page, 3) << c.name;
        }
    }
}

// A named destination whose value is another name leads nowhere: the copy's link must go.
TEST(PageCopyCheckLinksTest, NamesDontChain)
{
    auto set = linkSet();
    set.add(7, "<</OldName /Both /Both [3 0 R /Fit]>>");
    const auto kept = checkEditedCopy(set, { 1 }, [](MiniPdf&) {});
    EXPECT_EQ(kept.what, "");
    const auto added = checkEditedCopy(
        set, { 1 }, [](MiniPdf& c) { qwtest::copy::edit(c, 4, ">>", "/Dest [3 0 R /Fit]\n>>"); });
    EXPECT_EQ(added.what, "a link");
    EXPECT_EQ(added.page, 1);
}

}  // namespace
}  // namespace qw
