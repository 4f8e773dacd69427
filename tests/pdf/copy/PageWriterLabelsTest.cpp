#include "pdf/copy/PageCopier.h"
#include "pdf/copy/PageWriter.h"
#include "tests/pdf/copy/CopyFeatureFixtures.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using qwtest::TempDir;
using qwtest::copy::labelSet;
using qwtest::copy::objectBody;
using qwtest::copy::qpdfChecks;
using qwtest::copy::qpdfJson;

const PageCopier::Stop kNeverStop = [] { return false; };

// Each page's label prefix as qpdf decodes it; every range must start at its own page and have no
// numbering style.
std::vector<std::string> labelsOf(const std::filesystem::path& pdf)
{
    std::vector<std::string> out;
    for (const auto& range : qpdfJson(pdf, "pagelabels").array) {
        EXPECT_EQ(static_cast<std::size_t>(range["index"].number), out.size());
        EXPECT_TRUE(range["label"]["/S"].isNull());
        out.push_back(range["label"]["/P"].string);
    }
    return out;
}

TEST(PageWriterLabelsTest, EveryPageKeepsItsLabel)
{
    struct Case {
        std::vector<int> pages;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        { { 5, 2 }, { "u:A-6", "u:A-3" } },
        { { 7, 0, 7 }, { "u:B\xE2\x80\x93", "u:i", "u:B\xE2\x80\x93" } },  // an en dash
        { { 6, 1 }, { "u:A\xF0\x9F\x98\x80", "u:ii" } },
    };
    TempDir dir;
    const auto source = labelSet().write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    int n = 0;
    for (const auto& c : cases) {
        const auto target = dir / ("copy" + std::to_string(n++) + ".pdf");
        copier.write(c.pages, target, kNeverStop);
        EXPECT_EQ(labelsOf(target), c.labels) << target;
        EXPECT_TRUE(qpdfChecks(target));
    }
    EXPECT_NE(objectBody(qwtest::readFile(dir / "copy0.pdf"), 1)
                  ->find("\n/PageLabels <</Nums [0 <</P <FEFF0041002D0036>\n>> "
                         "1 <</P <FEFF0041002D0033>\n>>]\n>>\n"),
        std::string::npos);
    EXPECT_NE(
        objectBody(qwtest::readFile(dir / "copy2.pdf"), 1)->find("<</P <FEFF0041D83DDE00>\n>>"),
        std::string::npos);
}

TEST(PageWriterLabelsTest, APageWithoutALabelLeavesTheCopyUnlabelled)
{
    TempDir dir;
    const auto source = labelSet("[2 <</S /D>>]").write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    copier.write({ 3, 0 }, dir / "copy.pdf", kNeverStop);
    EXPECT_EQ(qwtest::readFile(dir / "copy.pdf").find("PageLabels"), std::string::npos);
    copier.write({ 3, 2 }, dir / "labelled.pdf", kNeverStop);
    EXPECT_EQ(labelsOf(dir / "labelled.pdf"), (std::vector<std::string> { "u:2", "u:1" }));
}

// A real set whose labels start at its second page; the copies pass the copy check, which
// compares every page's label and the surviving bookmarks with the source.
TEST(PageWriterLabelsTest, RealSetLabelsAndBookmarks)
{
    TempDir dir;
    PageCopier copier(qwtest::planset("qed-6.pdf"), kNeverStop);
    copier.write({ 5, 2 }, dir / "copy.pdf", kNeverStop);
    EXPECT_EQ(labelsOf(dir / "copy.pdf"), (std::vector<std::string> { "u:5", "u:2" }));
    const auto outlines = qpdfJson(dir / "copy.pdf", "outlines");
    ASSERT_EQ(outlines.array.size(), 1u);
    std::vector<int> pages;
    for (const auto& item : outlines.array.front()["kids"].array)
        pages.push_back(static_cast<int>(item["destpageposfrom1"].number));
    EXPECT_EQ(pages, (std::vector<int> { 2, 1 }));  // source pages 2 and 5, in outline order

    copier.write({ 5, 0 }, dir / "first.pdf", kNeverStop);  // page 0 has no label
    EXPECT_EQ(qwtest::readFile(dir / "first.pdf").find("PageLabels"), std::string::npos);
}

}  // namespace
}  // namespace qw
