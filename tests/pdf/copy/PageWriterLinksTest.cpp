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
using qwtest::copy::MiniPdf;
using qwtest::copy::objectBody;
using qwtest::copy::qpdfChecks;
using qwtest::copy::qpdfJson;

// Four pages (objects 3 to 6). The last page carries links of every kind; names live in the
// catalog's /Dests and in a name tree; three levels of bookmarks lead to all four pages.
MiniPdf linkSet()
{
    MiniPdf pdf;
    pdf.add(1, "<</Type /Catalog /Pages 2 0 R /Dests 7 0 R /Names <</Dests 8 0 R>> /Outlines 70 0 R>>")
        .add(2, "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 200 200]>>")
        .add(3, "<</Type /Page /Parent 2 0 R>>")
        .add(4, "<</Type /Page /Parent 2 0 R /Annots [30 0 R]>>")
        .add(5, "<</Type /Page /Parent 2 0 R>>")
        .add(6, "<</Type /Page /Parent 2 0 R /Annots [20 0 R 21 0 R 22 0 R 23 0 R 24 0 R 25 0 R "
                "26 0 R 27 0 R 28 0 R 29 0 R 31 0 R 32 0 R 33 0 R 34 0 R 35 0 R 36 0 R]>>")
        // Old-style names; Both is defined by the tree too, which wins.
        .add(7, "<</OldName [4 0 R /XYZ 0 200 0] /Both [3 0 R /Fit] /Unused [4 0 R /Fit] "
                "/A#20B [6 0 R /Fit] /Ex#21 [6 0 R /Fit] /NullName null>>")
        .add(8, "<</Kids [9 0 R]>>")
        .add(9, "<</Names [(Both) [4 0 R /FitH 150] (TreeGone) [5 0 R /Fit] (TreePage3) 10 0 R "
                "(\\351t\\351) [6 0 R /XYZ 10 20 0]]>>")
        // A destination dictionary whose last coordinate is a missing object.
        .add(10, "<</D [6 0 R /XYZ null null 11 0 R]>>");

    const std::string link = "/Type /Annot /Subtype /Link /Rect [0 0 10 10] /Border [0 0 0] ";
    pdf.add(20, "<<" + link + "/Dest [4 0 R /XYZ 0 200 0]>>")
        .add(21, "<<" + link + "/Dest [3 0 R /Fit]>>")
        .add(22, "<<" + link + "/Dest /OldName>>")
        .add(23, "<<" + link + "/Dest (TreePage3)>>")
        .add(24, "<<" + link + "/A <</S /GoTo /D (TreeGone)>>>>")
        .add(25, "<<" + link + "/A <</S /URI /URI 40 0 R>>>>")
        .add(26, "<<" + link + "/A <</S /JavaScript /JS (app.alert\\(1\\))>>>>")
        .add(27, "<<" + link + "/A <</S /Launch /F (calc.exe)>>>>")
        .add(28, "<<" + link + "/A <</S /GoToR /F (other.pdf) /D [0 /Fit] /NewWindow true "
                               "/Next 26 0 R>>>>")
        .add(29, "<<" + link + "/A <</S /GoToR /F <</Type /Filespec /F (other.pdf) "
                               "/EF <</F 41 0 R>>>> /D [0 /Fit]>>>>")
        .add(30, "<<" + link + "/Dest /OldName>>")
        .add(31, "<<" + link + "/A <</S /GoTo /D [6 0 R /FitH 500]>>>>")
        .add(32, "<<" + link + "/Dest /Both>>")
        .add(33, "<</Type /Annot /Subtype /FileAttachment /Rect [20 0 30 10] "
                 "/FS <</Type /Filespec /F (plan.dwg) /UF 42 0 R /EF <</F 41 0 R>>>>>>")
        .add(34, "<<" + link + "/Dest /A#20B>>")
        .add(35, "<<" + link + "/Dest <E974E9>>>")
        .add(36, "<<" + link + "/Dest /Ex!>>")
        .add(40, "(http://example.com/a\\(b\\)?q=1%20x)")
        .stream(41, "/Type /EmbeddedFile", "drawing")
        .add(42, "(plan-\\351.dwg)");

    // Bookmarks: Part A (page 0, open) > A1 (page 1, closed, red) > A1a (page 3 through a name,
    // bold); Part A > A2 (page 0); Part B (page 1 through a name) > B1 (page 2); Part C (no
    // destination, closed) > C1 (page 3).
    pdf.add(70, "<</Type /Outlines /First 71 0 R /Last 77 0 R /Count 6>>")
        .add(71, "<</Title (Part A) /Parent 70 0 R /Next 75 0 R /First 72 0 R /Last 74 0 R "
                 "/Count 2 /Dest [3 0 R /Fit]>>")
        .add(72, "<</Title (A1) /Parent 71 0 R /Next 74 0 R /First 73 0 R /Last 73 0 R "
                 "/Count -1 /C [1 0 0] /Dest [4 0 R /Fit]>>")
        .add(73, "<</Title (A1a) /Parent 72 0 R /F 2 /A <</S /GoTo /D (TreePage3)>>>>")
        .add(74, "<</Title (A2) /Parent 71 0 R /Prev 72 0 R /Dest [3 0 R /Fit]>>")
        .add(75, "<</Title (Part B) /Parent 70 0 R /Prev 71 0 R /Next 77 0 R /First 76 0 R "
                 "/Last 76 0 R /Count 1 /Dest /OldName>>")
        .add(76, "<</Title (B1) /Parent 75 0 R /Dest [5 0 R /Fit]>>")
        .add(77, "<</Title (Part C) /Parent 70 0 R /Prev 75 0 R /First 78 0 R /Last 78 0 R "
                 "/Count -1>>")
        .add(78, "<</Title (C1) /Parent 77 0 R /Dest [6 0 R /Fit]>>");
    return pdf;
}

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
    for (const char* gone : { "/JS", "JavaScript", "Launch", "calc.exe", "EmbeddedFile",
             "Unused", "TreeGone", "NullName" })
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

}  // namespace
}  // namespace qw
