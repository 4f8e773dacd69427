/*
 * Checks how a bookmark's text becomes a sheet number with a title, or a set of possible number
 * endings, and how these are compared with numbers found on pages. The first tests work on
 * strings; the later ones build PDFs whose outlines are read, from an open document and from a
 * file. The reading tests depend on the parsing rules, because which bookmark a page keeps turns
 * on whether its text gave a number or an ending.
 */
#include "core/reading/SheetBookmark.h"

#include "platform/qpdf/SecondDocument.h"
#include "tests/support/HostilePdfs.h"
#include "tests/core/reading/TextPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

using namespace qw;

namespace {

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(SheetBookmark, Parse)
{
    struct Case {
        const char* text;
        std::optional<SheetBookmark> expected;
    };
    auto numbered = [](const char* text, const char* number, const char* title) {
        return SheetBookmark { q(text), q(number), q(title), {} };
    };
    auto ending = [](const char* text, QSet<QString> endings) {
        return SheetBookmark { q(text), QString(), QString(), std::move(endings) };
    };
    const Case cases[] = {
        { "Sheet: A101 Floor Plan", numbered("Sheet: A101 Floor Plan", "A101", "Floor Plan") },
        { "[3]  A101 -\tFloor Plan", numbered("[3] A101 - Floor Plan", "A101", "Floor Plan") },
        { "(12) page a-1O1_Roof", numbered("(12) page a-1O1_Roof", "A-101", "Roof") },
        { "A-101.", numbered("A-101.", "A-101", "") },
        { "A-FP-101: Fire", numbered("A-FP-101: Fire", "A-FP-101", "Fire") },
        { "2S101 Structure", numbered("2S101 Structure", "2S101", "Structure") },
        { "10E-4", numbered("10E-4", "10E-4", "") },  // digits first, alone, with a hyphen
        { "10E4", ending("10E4", { q("10E4") }) },  // digits first without hyphen: an ending
        { "Sheet#A101", std::nullopt },
        { "12 Floor Plan A-3", ending("12 Floor Plan A-3", { q("A3") }) },
        { "Floor Plan - A-3", ending("Floor Plan - A-3", { q("A3") }) },
        { "Index_SHEETS_C.AB2", ending("Index_SHEETS_C.AB2", { q("CAB2"), q("AB2") }) },
        { "Cover", std::nullopt },
        { "   ", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetBookmark::parse(q(c.text)), c.expected) << c.text;
}

// Matching ignores case and punctuation on both sides. Text that has nothing left once punctuation
// is gone, such as "-.-" or the empty string, matches nothing.
TEST(SheetBookmark, Matches)
{
    const SheetBookmark numbered { q("A-101 Plan"), q("A-101"), q("Plan"), {} };
    EXPECT_TRUE(numbered.matches(q("a101")));
    EXPECT_FALSE(numbered.matches(q("A-102")));
    EXPECT_FALSE(numbered.matches(q("-.-")));
    const SheetBookmark endings { q("Plan A-3"), QString(), QString(), { q("A3") } };
    EXPECT_TRUE(endings.matches(q("A.3")));
    EXPECT_FALSE(endings.matches(q("")));
}

// Numbers that differ by an added character count as the same when the shared part is more than
// 0.9 of the longer one: 10 / 11 is about 0.909 and passes, 9 / 10 does not. Short numbers such as
// A101 and A101A therefore stay apart. Two numbers without letters or digits are not the same,
// even if both are empty.
TEST(SheetBookmark, SameSheetNumber)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        { "A-101", "a101", true },
        { "A101", "A101A", false },  // 4 of 5 characters
        { "ABCDEFGHIJ", "ABCDEFGHIJK", true },  // 10 of 11
        { "ABCDEFGHI", "ABCDEFGHIJ", false },  // exactly 0.9 is not more
        { "ABCDEFGHIJK", "ABCDEFGHIJ", true },  // either order
        { "", "", false },
        { "A-1", "--", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameSheetNumber(q(c.a), q(c.b)), c.same) << c.a << " / " << c.b;
}

// Two pages; the outline is one "Sheets" entry holding the sheets' bookmarks.
std::string outlinePdf(const std::map<int, std::string>& sheets)
{
    // Keys are PDF object numbers. 1 to 4, 10 and 11 are taken here, so the caller's bookmarks
    // should start at 12 or they would collide with these.
    std::map<int, std::string> objects = {
        { 1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>" },
        { 2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>" },
        { 3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>" },
        { 4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>" },
        { 10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R >>" },
    };
    // Needs at least one bookmark, since the first and last keys are read without a check.
    const int first = sheets.begin()->first, last = sheets.rbegin()->first;
    objects[11] = "<< /Title (Sheets) /Parent 10 0 R /First " + std::to_string(first)
        + " 0 R /Last " + std::to_string(last) + " 0 R >>";
    // Chains the siblings in key order through /Next, which the last one omits. Gaps between the
    // keys do no harm, because each link names the key that really follows.
    for (auto it = sheets.begin(); it != sheets.end(); ++it) {
        const auto next = std::next(it);
        objects[it->first] = "<< /Parent 11 0 R " + it->second
            + (next == sheets.end() ? "" : " /Next " + std::to_string(next->first) + " 0 R")
            + " >>";
    }
    std::string text = "%PDF-1.7\n";
    for (const auto& [n, body] : objects)
        text += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    // /Size is one more than the highest object number, 18 when the last bookmark is 17. The two
    // markers in braces are left for fixupPdf, as the offsets depend on the finished text.
    text += "{{xref}}trailer\n<< /Size " + std::to_string(objects.rbegin()->first + 1)
        + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return qwtest::fixupPdf(text);
}

TEST(SheetBookmark, ReadKeepsTheFirstNumberedBookmarkOfAPage)
{
    // Object 3 is page 0 and object 4 is page 1. On page 1 an ending arrives first, then two
    // numbers: the first number displaces the ending, and the second changes nothing.
    const std::string pdf = outlinePdf({
        { 12, "/Title (A-101 - First Floor) /Dest [3 0 R /Fit]" },
        { 13, "/Title (Index A-3) /Dest [4 0 R /Fit]" },  // endings hold page 1 ...
        { 14, "/Title <FEFF0041002D00310030003200200053> /Dest [4 0 R /Fit]" },  // ... until A-102
        { 15, "/Title (A-103 Third) /Dest [4 0 R /Fit]" },  // a second number does not replace
        { 16, "/Title (Cover) /Dest [3 0 R /Fit]" },  // no number, no ending
        { 17, "/Title (B-1 Lost) /Dest [7 /Fit]" },  // no page of this document
    });
    const auto document = qw::SecondDocument::openBytes(
        { reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size() });
    ASSERT_TRUE(document);
    const std::map<int, SheetBookmark> marks = SheetBookmark::read(document.get());
    // Two entries remain from six bookmarks. B-1 Lost is absent because its target is not a page
    // of the document, and Cover because it yields no bookmark.
    const std::map<int, SheetBookmark> expected = {
        { 0, { q("A-101 - First Floor"), q("A-101"), q("First Floor"), {} } },
        { 1, { q("A-102 S"), q("A-102"), q("S"), {} } },
    };
    EXPECT_EQ(marks, expected);
    // A null document is accepted and gives an empty map.
    EXPECT_TRUE(SheetBookmark::read(nullptr).empty());
}

// A title of tens of megabytes once cost this process gigabytes (one string per character): the
// set's bookmarks now come from the worker cut to a line, and read as the line's start.
TEST(SheetBookmark, ReadFileTakesAHugeTitleAsItsFirstLine)
{
    qwtest::TempDir dir;
    const std::filesystem::path path = dir / "long.pdf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before readFile opens it.
    std::ofstream(path, std::ios::binary) << qwtest::hostile::longBookmarkTitlePdf();
    // Created after the PDF has been built and written, so that work comes before the measured
    // span.
    const qwtest::MemoryGrowth growth;
    const std::map<int, SheetBookmark> marks
        = SheetBookmark::readFile(QString::fromStdString(path.string()), {});
    // The limit is 20 MiB, less than the title itself would take if it were carried over whole.
    EXPECT_LT(growth.bytes(), 20ull << 20);
    ASSERT_EQ(marks.count(0), 1u);
    EXPECT_EQ(marks.at(0).number, q("A101"));
    // The cut applies to the bookmark's full text. Seven characters, A101 among them, come before
    // the title, so the title gets what is left of kMaxTitle.
    EXPECT_EQ(marks.at(0).title,
        QString(qsizetype(SecondOutline::kMaxTitle - 7), QLatin1Char('X')));
}

}  // namespace
