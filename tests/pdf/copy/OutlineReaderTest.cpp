/*
 * Checks that reading a PDF's bookmarks gives a flat list, a parent ahead of its children, with
 * raw title bytes, a zero-based page or none, a depth and a parent index. Hand-made fixtures start
 * as a map of object bodies that buildPdf turns into a file in memory; readMarks opens it with the
 * second parser and hands it to OutlineReader::read. Forms that qpdf reads alike are checked
 * against its JSON report, brought to the same shape by flatten. The others are checked against
 * results written out by hand.
 */
#include "pdf/copy/OutlineReader.h"

#include "pdf/copy/CopyLimits.h"
#include "platform/qpdf/SecondParser.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qw {
namespace {

// Four pages (objects 3 to 6, indices 0 to 3) under node 2; the caller adds the rest.
std::string buildPdf(std::map<int, std::string> objects, const std::string& catalogExtra)
{
    // Objects 1 to 6 are set here and replace whatever the caller stored under those numbers, so a
    // fixture's own objects start at 7.
    objects[1] = "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>";
    objects[2] = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>";
    for (int n = 3; n <= 6; ++n)
        objects[n] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    std::string text = "%PDF-1.7\n";
    for (const auto& [n, body] : objects)
        text += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    // The map is sorted, so its last key is the highest object number and /Size is one more: the
    // reference fixture ends at object 144 and gets 145. Gaps between numbers are allowed.
    text += "{{xref}}trailer\n<< /Size " + std::to_string(objects.rbegin()->first + 1)
        + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return qwtest::fixupPdf(text);
}

// A fixture that won't open is reported as a failure here, because the empty list returned with it
// would satisfy a test that expects no marks.
std::vector<OutlineReader::Mark> readMarks(const std::string& pdf)
{
    auto doc = SecondDocument::openBytes(
        { reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size() });
    if (!doc) {
        ADD_FAILURE() << "the second parser can't open the fixture";
        return {};
    }
    return OutlineReader::read(*doc);
}

std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// One bookmark of qpdf's report in the shape of a Mark: page counts from 0, and parent is an index
// into the same list, -1 at the top level.
struct Flat {
    std::string title;
    std::optional<int> page;
    int depth;
    int parent;
};

// Walks the tree depth first and adds an item before its kids, so right after the push the
// parent's index is the list's size less one.
void flatten(const qwtest::Json& items, int depth, int parent, std::vector<Flat>& out)
{
    for (const auto& item : items.array) {
        // The report is cut at the reader's own limit, or the deep chain would make the two lists
        // differ in length.
        if (depth >= CopyLimits::kOutlineDepth)
            return;
        const auto& pos = item["destpageposfrom1"];
        out.push_back({ item["title"].string,
            pos.isNull() ? std::nullopt : std::optional<int>(static_cast<int>(pos.number) - 1),
            depth, parent });
        flatten(item["kids"], depth + 1, static_cast<int>(out.size() - 1), out);
    }
}

// Every feature the referee reads the same way: explicit, named (/Dests only, and a string name
// that both /Dests and the tree define), a GoTo action with a named destination, a URI action, a
// UTF-16BE title, a 45-deep chain and two siblings whose /Next point at each other.
std::string referenceFixture()
{
    std::map<int, std::string> o;
    // /Same goes to page index 0 here and to index 3 in the name tree below, so the page found
    // tells which of the two won.
    o[8] = "<< /OnlyDests [5 0 R /Fit] /Same [3 0 R /Fit] >>";
    o[9] = "<< /Kids [7 0 R] >>";
    o[7] = "<< /Names [(Same) [6 0 R /Fit] (TreeName) [4 0 R /Fit]] /Limits [(Same) (TreeName)] >>";
    o[10] = "<< /Type /Outlines /First 11 0 R /Last 15 0 R >>";
    o[11] = "<< /Title (A) /Next 12 0 R /Dest [4 0 R /Fit] >>";
    o[12] = "<< /Title <FEFF00530068006500650074> /Next 13 0 R /Dest [3 0 R /XYZ 0 0 0] "
            "/First 20 0 R >>";
    o[20] = "<< /Title (B1) /Next 21 0 R /Dest /OnlyDests >>";
    o[21] = "<< /Title (B2) /Next 22 0 R /Dest (Same) >>";
    o[22] = "<< /Title (B3) /Next 23 0 R /A << /S /GoTo /D (TreeName) >> >>";
    o[23] = "<< /Title (B4) /A << /S /URI /URI (https://example.com) >> >>";
    o[13] = "<< /Title (Deep) /Next 14 0 R /First 100 0 R >>";
    // Objects 100 to 144 hold L0 to L44, each the first child of the one before. Deep is at depth
    // 0, so L0 is at depth 1 and L38 at 39.
    for (int d = 0; d < 45; ++d)
        o[100 + d] = "<< /Title (L" + std::to_string(d) + ") /Dest [5 0 R /Fit]"
            + (d < 44 ? " /First " + std::to_string(101 + d) + " 0 R" : "") + " >>";
    o[14] = "<< /Title (E) /Next 15 0 R >>";
    // F points back to E, so a reader that didn't notice visited items would never finish.
    o[15] = "<< /Title (F) /Next 14 0 R >>";
    return buildPdf(o, "/Outlines 10 0 R /Dests 8 0 R /Names << /Dests 9 0 R >>");
}

// The ASSERT macros here leave this helper but not the calling test, so a caller that goes on to
// index the marks has to check their number itself.
void expectSameAsQpdf(
    const std::filesystem::path& file, const std::vector<OutlineReader::Mark>& marks)
{
    const auto r = qwtest::run("qpdf", { "--json", "--json-key=outlines", file.string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<Flat> expected;
    flatten(qwtest::parseJson(r.out)["outlines"], 0, -1, expected);
    ASSERT_EQ(marks.size(), expected.size()) << file;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // qpdf reports titles as UTF-8 while a mark keeps the raw bytes, so they are decoded
        // before comparing.
        EXPECT_EQ(OutlineReader::decodeTitle(marks[i].title), expected[i].title) << i;
        EXPECT_EQ(marks[i].page, expected[i].page) << expected[i].title;
        EXPECT_EQ(marks[i].depth, expected[i].depth) << expected[i].title;
        EXPECT_EQ(marks[i].parent, expected[i].parent) << expected[i].title;
    }
}

TEST(OutlineReaderTest, MarksEqualWhatQpdfReports)
{
    qwtest::TempDir dir;
    const std::string pdf = referenceFixture();
    qwtest::writeFile(dir / "outlines.pdf", pdf);
    const auto marks = readMarks(pdf);
    expectSameAsQpdf(dir / "outlines.pdf", marks);
    ASSERT_EQ(marks.size(), 48u);  // A, Sheet, B1-B4, Deep and L0-L38, E, F

    // Beyond the comparison: raw title bytes, the tree winning over /Dests, the depth cut.
    const std::uint8_t sheet[] = { 0xFE, 0xFF, 0, 'S', 0, 'h', 0, 'e', 0, 'e', 0, 't' };
    EXPECT_EQ(marks[1].title, Bytes(std::begin(sheet), std::end(sheet)));
    EXPECT_EQ(marks[3].page, 3) << "B2: the name tree's (Same) wins";
    int deepest = 0, deepCount = 0;
    for (const auto& m : marks)
        if (text(m.title).rfind("L", 0) == 0 || text(m.title) == "Deep") {
            deepest = std::max(deepest, m.depth);
            ++deepCount;
        }
    // Deep and L0 to L38 make 40 items at depths 0 to 39; L39 would be at depth 40 and is cut.
    EXPECT_EQ(deepest, 39);
    EXPECT_EQ(deepCount, 40);
    EXPECT_EQ(text(marks.back().title), "F");
}

TEST(OutlineReaderTest, RealPlanSetsAgreeWithQpdf)
{
    for (const char* name : { "qed-6.pdf", "kegonsa-15-rot.pdf" }) {
        const auto file = qwtest::planset(name);
        auto doc = SecondDocument::open(file);
        ASSERT_TRUE(doc) << name;
        const auto marks = OutlineReader::read(*doc);
        // Two empty lists would compare as equal, so a minimum shows that there was something to
        // compare.
        EXPECT_GT(marks.size(), 5u) << name;
        expectSameAsQpdf(file, marks);
    }
}

TEST(OutlineReaderTest, DestinationFormsAndSkippedItems)
{
    std::map<int, std::string> o;
    // (Odd) has no value after it; the pair before it must still be read.
    o[9] = "<< /Names [(Wrapped) << /D [6 0 R /Fit] >> (Odd)] >>";
    o[10] = "<< /First 11 0 R >>";
    // /Dest gives its page by number, which yields no page here, so the action is used and object
    // 5 is page index 2.
    o[11] = "<< /Title (by number, then action) /Next 12 0 R /Dest [0 /Fit] "
            "/A << /S /GoTo /D [5 0 R /Fit] >> >>";
    o[12] = "<< /Next 13 0 R /First 14 0 R /Dest [3 0 R /Fit] >>";
    o[14] = "<< /Title (child of an untitled item) >>";
    o[13] = "<< /Title (wrapped name) /Next 15 0 R /Dest << /D (Wrapped) >> >>";
    o[15] = "<< /Title (dictionary dest) /Next 16 0 R /Dest << /D [4 0 R /Fit] >> >>";
    o[16] = "<< /Title (unknown name) /Next 17 0 R /Dest /Nowhere >>";
    // An empty title is still a title, unlike the missing one of object 12, so the item is kept.
    o[17] = "<< /Title () /Next 18 0 R /Dest (Wrapped) >>";
    o[18] = "<< /Title (not a page) /Dest [9 0 R /Fit] >>";
    const auto marks = readMarks(buildPdf(o, "/Outlines 10 0 R /Names << /Dests 9 0 R >>"));

    // The untitled item and its child are left out; its next sibling is read.
    const struct {
        const char* title;
        std::optional<int> page;
    } expected[] = {
        { "by number, then action", 2 },
        { "wrapped name", std::nullopt },  // a /Dest dictionary whose /D is a name is no form
        { "dictionary dest", 1 },
        { "unknown name", std::nullopt },
        { "", 3 },  // an empty title; the tree's value is a dictionary with a /D array
        { "not a page", std::nullopt },
    };
    ASSERT_EQ(marks.size(), std::size(expected));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(text(marks[i].title), expected[i].title) << i;
        EXPECT_EQ(marks[i].page, expected[i].page) << expected[i].title;
        EXPECT_EQ(marks[i].depth, 0) << expected[i].title;
        EXPECT_EQ(marks[i].parent, -1) << expected[i].title;
    }
}

// A name-tree chain 50 nodes below its root, whose second node also lists the root among its kids.
TEST(OutlineReaderTest, NameTreeDepthAndLoops)
{
    std::map<int, std::string> o;
    // Objects 200 to 250 carry the names D0 to D50. D0 is at page index 0 in the root and at 1 in
    // object 201, so reading the root again through the loop would put 0 back.
    for (int d = 0; d <= 50; ++d) {
        std::string kids = d < 50 ? std::to_string(201 + d) + " 0 R" : "";
        std::string names = "(D" + std::to_string(d) + ") [" + (d == 0 ? "3" : "5") + " 0 R /Fit]";
        if (d == 1) {
            names += " (D0) [4 0 R /Fit]";  // later entries win ...
            kids += " 200 0 R";  // ... unless a loop read the root again
        }
        o[200 + d] = "<< /Names [" + names + "] /Kids [" + kids + "] >>";
    }
    o[10] = "<< /First 11 0 R >>";
    o[11] = "<< /Title (D0) /Next 12 0 R /Dest (D0) >>";
    o[12] = "<< /Title (D49) /Next 13 0 R /Dest (D49) >>";
    o[13] = "<< /Title (D50) /Dest (D50) >>";
    const auto marks = readMarks(buildPdf(o, "/Outlines 10 0 R /Names << /Dests 200 0 R >>"));
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].page, 1);
    EXPECT_EQ(marks[1].page, 2) << "49 levels below the root are read";
    EXPECT_EQ(marks[2].page, std::nullopt) << "the 50th is not";
}

TEST(OutlineReaderTest, NoOutlinesGiveNoMarks)
{
    const struct {
        const char* name;
        std::string pdf;
    } cases[] = {
        { "no /Outlines", buildPdf({ { 10, "<< >>" } }, "") },
        { "no /First", buildPdf({ { 10, "<< /Type /Outlines >>" } }, "/Outlines 10 0 R") },
        { "/Outlines not a dictionary", buildPdf({ { 10, "[1 2]" } }, "/Outlines 10 0 R") },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(readMarks(c.pdf).empty()) << c.name;

    // Files the second parser can't open, or can't unlock, have no bookmarks either.
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "junk.pdf", "not a PDF");
    EXPECT_TRUE(OutlineReader::read(dir / "junk.pdf").empty());
    EXPECT_TRUE(OutlineReader::read(dir / "missing.pdf").empty());
    qwtest::writeFile(dir / "plain.pdf", referenceFixture());
    // The same file without encryption gives all its marks, so the empty result for the locked one
    // comes from the password, which qpdf sets to a non-empty one.
    EXPECT_EQ(OutlineReader::read(dir / "plain.pdf").size(), 48u);
    const auto r = qwtest::run("qpdf",
        { "--encrypt", "user", "owner", "256", "--", (dir / "plain.pdf").string(),
            (dir / "locked.pdf").string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(OutlineReader::read(dir / "locked.pdf").empty());
}

// A leading FE FF marks UTF-16BE. Without it a byte is one character, so E9 becomes the two UTF-8
// bytes C3 A9.
TEST(OutlineReaderTest, DecodeTitle)
{
    const std::uint8_t utf16[] = { 0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42 };
    const std::uint8_t latin1[] = { 0x41, 0xE9 };
    EXPECT_EQ(OutlineReader::decodeTitle(utf16), "AB");
    EXPECT_EQ(OutlineReader::decodeTitle(latin1), "A\xC3\xA9");
}

}  // namespace
}  // namespace qw
