#include "pdf/copy/PageCopier.h"
#include "pdf/copy/PageWriter.h"
#include "tests/pdf/copy/CopyFeatureFixtures.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace qw {
namespace {

using qwtest::TempDir;
using qwtest::copy::linkSet;
using qwtest::copy::MiniPdf;
using qwtest::copy::objectBody;
using qwtest::copy::qpdfChecks;
using qwtest::copy::qpdfJson;

// pdfinfo's named destinations of a file: "page:name" for each.
std::set<std::string> refereeDests(const std::filesystem::path& pdf)
{
    auto r = qwtest::run("pdfinfo", { "-dests", pdf.string() });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> out;
    static const std::regex line(R"re(^\s*(\d+) \[.*\] "(.*)"$)re");
    std::istringstream in(r.out);
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
        if (std::regex_match(text, m, line))
            out.insert(m[1].str() + ":" + m[2].str());
    }
    return out;
}

const PageCopier::Stop kNeverStop = [] { return false; };

TEST(PageWriterLinksTest, CopiesDefineExactlyTheNamesTheirLinksUse)
{
    struct Case {
        std::vector<int> pages;
        std::set<std::string> dests;
    };
    const Case cases[] = {
        { { 3, 1 },
            { "1:A B", "1:Ex!", "1:TreePage3", "1:\xC3\xA9t\xC3\xA9", "2:Both", "2:OldName" } },
        // A page copied twice: its names lead to its first copy.
        { { 1, 3, 1 },
            { "2:A B", "2:Ex!", "2:TreePage3", "2:\xC3\xA9t\xC3\xA9", "1:Both", "1:OldName" } },
        { { 1 }, { "1:OldName" } },
        { { 0, 2 }, {} },
    };
    TempDir dir;
    const auto source = linkSet().write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    int n = 0;
    for (const auto& c : cases) {
        const auto target = dir / ("copy" + std::to_string(n++) + ".pdf");
        copier.write(c.pages, target, kNeverStop);
        EXPECT_EQ(refereeDests(target), c.dests) << target;
        EXPECT_TRUE(qpdfChecks(target));
    }
}

TEST(PageWriterLinksTest, LinksKeepOnlyWhatStaysValid)
{
    TempDir dir;
    const auto source = linkSet().write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    copier.write({ 3, 1 }, dir / "copy.pdf", kNeverStop);
    const std::string pdf = qwtest::readFile(dir / "copy.pdf");

    // The copy's first page is 3 0 R, its second (source page 1) 4 0 R. Annotations of the first
    // page are numbered in their order, from 5.
    const std::string none;
    const std::string expected[] = {
        "/Dest [4 0 R /XYZ 0 200 0]\n",
        none,  // to a page left out
        "/Dest /OldName\n",
        "/Dest (TreePage3)\n",
        none,  // a go-to through a name whose page is left out
        "/A <</S /URI\n/URI (http://example.com/a\\(b\\)?q=1%20x)\n>>\n",
        none,  // JavaScript
        none,  // Launch
        "/A <</S /GoToR\n/F (other.pdf)\n/D [0 /Fit]\n/NewWindow true\n>>\n",
        none,  // a remote go-to whose file specification embeds the file
        "/A <</S /GoTo\n/D [3 0 R /FitH 500]\n>>\n",
        "/Dest /Both\n",
        "/FS (plan-\\351.dwg)\n",
        "/Dest /A#20B\n",
        "/Dest <E974E9>\n",
        "/Dest /Ex!\n",
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto body = objectBody(pdf, 5 + static_cast<long>(i)).value();
        if (expected[i].empty()) {
            EXPECT_EQ(body.find("/Dest"), std::string::npos) << i << ": " << body;
            EXPECT_EQ(body.find("/A "), std::string::npos) << i << ": " << body;
        } else {
            EXPECT_NE(body.find(expected[i]), std::string::npos) << i << ": " << body;
        }
    }
    for (const char* gone : { "/JS", "JavaScript", "Launch", "calc.exe", "EmbeddedFile", "Unused",
             "TreeGone", "NullName" })
        EXPECT_EQ(pdf.find(gone), std::string::npos) << gone;

    // Names sort by their bytes; the old-style dictionary keeps the names only it defined, with
    // their delimiters escaped.
    const auto catalog = objectBody(pdf, 1).value();
    EXPECT_NE(catalog.find("\n/Names <</Dests <</Names [<426F7468> [4 0 R /FitH 150] "
                           "<547265655061676533> [3 0 R /XYZ null null null] "
                           "<E974E9> [3 0 R /XYZ 10 20 0]]\n>>\n>>\n"
                           "/Dests <</A#20B [3 0 R /Fit]\n/Ex#21 [3 0 R /Fit]\n"
                           "/OldName [4 0 R /XYZ 0 200 0]\n>>\n/Outlines "),
        std::string::npos)
        << catalog;
}

// qpdf's bookmarks flattened to "depth title page open" lines.
void flatten(const qwtest::Json& items, int depth, std::vector<std::string>& out)
{
    for (const auto& item : items.array) {
        const auto& page = item["destpageposfrom1"];
        out.push_back(std::to_string(depth) + " " + item["title"].string + " "
            + (page.isNull() ? std::string("-") : std::to_string(static_cast<int>(page.number)))
            + (item["open"].boolean ? " open" : " closed"));
        flatten(item["kids"], depth + 1, out);
    }
}

TEST(PageWriterLinksTest, BookmarksOfTheCopiedPagesWithTheirAncestors)
{
    TempDir dir;
    const auto source = linkSet().write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    copier.write({ 3, 1 }, dir / "copy.pdf", kNeverStop);

    std::vector<std::string> lines;
    flatten(qpdfJson(dir / "copy.pdf", "outlines"), 0, lines);
    EXPECT_EQ(lines,
        (std::vector<std::string> { "0 Part A - open", "1 A1 2 closed", "2 A1a 1 open",
            "0 Part B 2 open", "0 Part C - closed", "1 C1 1 open" }));

    // Counts: Part A is open with one visible child; A1 and Part C are closed; the root counts
    // its three items and Part A's child. Children are written before their parents, the root
    // last.
    const std::string pdf = qwtest::readFile(dir / "copy.pdf");
    std::vector<std::string> items;
    static const std::regex item(R"(<</Title \(([^)]*)\) /Parent \d+ 0 R[^\n]*)");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), item); it != std::sregex_iterator();
         ++it)
        items.push_back((*it)[0].str());
    ASSERT_EQ(items.size(), 6u);
    const std::regex shape[] = {
        std::regex(R"(<</Title \(A1a\) /Parent 26 0 R /Dest \[3 0 R /XYZ null null null\] /F 2>>)"),
        std::regex(R"(<</Title \(A1\) /Parent 23 0 R /Dest \[4 0 R /Fit\] /First 27 0 R )"
                   R"(/Last 27 0 R /Count -1 /C \[1 0 0\]>>)"),
        std::regex(R"(<</Title \(Part A\) /Parent 22 0 R /Next 24 0 R /First 26 0 R )"
                   R"(/Last 26 0 R /Count 1>>)"),
        std::regex(R"(<</Title \(Part B\) /Parent 22 0 R /Prev 23 0 R /Next 25 0 R )"
                   R"(/Dest \[4 0 R /XYZ 0 200 0\]>>)"),
        std::regex(R"(<</Title \(C1\) /Parent 25 0 R /Dest \[3 0 R /Fit\]>>)"),
        std::regex(R"(<</Title \(Part C\) /Parent 22 0 R /Prev 24 0 R /First 28 0 R )"
                   R"(/Last 28 0 R /Count -1>>)"),
    };
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_TRUE(std::regex_match(items[i], shape[i])) << items[i];
    EXPECT_EQ(objectBody(pdf, 22), "<</Type /Outlines /First 23 0 R /Last 25 0 R /Count 4>>");
    EXPECT_TRUE(objectBody(pdf, 1)->ends_with("/Outlines 22 0 R>>"));
}

TEST(PageWriterLinksTest, NoBookmarkLeadsToTheCopy)
{
    auto pdf = linkSet();
    pdf.add(76, "<</Title (B1) /Parent 75 0 R /Dest [3 0 R /Fit]>>");
    TempDir dir;
    const auto source = pdf.write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    copier.write({ 2 }, dir / "copy.pdf", kNeverStop);
    const std::string copy = qwtest::readFile(dir / "copy.pdf");
    EXPECT_EQ(copy.find("/Outlines"), std::string::npos);
    EXPECT_EQ(copy.find("/Title"), std::string::npos);
    EXPECT_TRUE(objectBody(copy, 1)->ends_with("/Type /Catalog\n>>"));
}

// A remote go-to whose file specification is a plain dictionary keeps it whole: written as the
// generic value writer would, it would be taken for a structural object and become null.
TEST(PageWriterLinksTest, RemoteFileSpecificationsStay)
{
    auto set = linkSet();
    set.add(29,
        "<</Type /Annot /Subtype /Link /Rect [0 0 10 10] /A <</S /GoToR "
        "/F <</Type /Filespec /F (other.pdf) /UF (other.pdf)>> /D [0 /Fit]>>>>");
    TempDir dir;
    const auto source = set.write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    copier.write({ 3 }, dir / "copy.pdf", kNeverStop);
    EXPECT_NE(objectBody(qwtest::readFile(dir / "copy.pdf"), 13)
                  ->find("/A <</S /GoToR\n/F <</Type /Filespec\n/F (other.pdf)\n/UF (other.pdf)\n>>"
                         "\n/D [0 /Fit]\n>>\n"),
        std::string::npos);
}

}  // namespace
}  // namespace qw
