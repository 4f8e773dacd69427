#include "platform/qpdf/SecondParser.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

// Root node 2 holds node 3 (which lists page 4 twice and points back at node 2) and page 5.
// Object 6 is a page whose /Kids is not an array; 7 holds assorted values.
const char* kTree = R"(%PDF-1.7
1 0 obj
<< /Type /Catalog /Pages 2 0 R /Values 7 0 R >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R 99 0 R] /Count 4 >>
endobj
3 0 obj
<< /Type /Pages /Kids [4 0 R 2 0 R 4 0 R 3 0 R] /Parent 2 0 R /Count 2 >>
endobj
4 0 obj
<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] >>
endobj
5 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>
endobj
6 0 obj
<< /Type /Page /Parent 2 0 R /Kids 5 /MediaBox [0 0 612 792] >>
endobj
7 0 obj
<< /S (a\(b) /H <FEFF0041> /N /A#20B /I -12 /R 2.5 /B true /Z null /D << /X 1 >> /Arr [1 /Two (3)] >>
endobj
{{xref}}trailer
<< /Size 8 /Root 1 0 R >>
startxref
{{startxref}}
%%EOF
)";

std::string bytesText(const std::optional<std::vector<std::uint8_t>>& b)
{
    return b ? std::string(b->begin(), b->end()) : "<none>";
}

TEST(SecondDocumentTest, PageWalkListsRepeatsEndsLoopsAndChangesNothing)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "tree.pdf", qwtest::fixupPdf(kTree));
    auto doc = SecondDocument::open(dir / "tree.pdf");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isEncrypted());
    EXPECT_TRUE(doc->isUnlocked());
    const auto& pages = doc->pages();
    ASSERT_EQ(pages.size(), 4u);  // 4, 4 again, 5, 6; node 2 and node 3 are not walked twice
    EXPECT_EQ(pages[0].identity(), pages[1].identity());
    EXPECT_NE(pages[0].identity(), pages[2].identity());
    EXPECT_EQ(pages[3].get("Kids").integer(), 5);
    // The tree was only read: node 3 still lists four kids and the root still counts 4.
    const SecondObject node3 = doc->catalog().get("Pages").get("Kids").at(0);
    EXPECT_EQ(node3.get("Kids").size(), 4u);
    EXPECT_EQ(doc->catalog().get("Pages").get("Count").integer(), 4);
    // Reached through another path, the same page dictionary has the same identity.
    EXPECT_EQ(node3.get("Kids").at(2).identity(), pages[0].identity());
}

TEST(SecondDocumentTest, ValuesReadThroughTheAccessors)
{
    const std::string pdf = qwtest::fixupPdf(kTree);
    auto doc = SecondDocument::openBytes(
        { reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size() });
    ASSERT_TRUE(doc);
    const SecondObject v = doc->catalog().get("Values");
    ASSERT_TRUE(v.isDictionary());
    EXPECT_EQ(bytesText(v.get("S").stringBytes()), "a(b");
    EXPECT_EQ(bytesText(v.get("H").stringBytes()), std::string("\xFE\xFF\x00\x41", 4));
    EXPECT_EQ(v.get("N").name(), "A B");
    EXPECT_EQ(v.get("I").integer(), -12);
    EXPECT_EQ(v.get("R").number(), 2.5);
    EXPECT_FALSE(v.get("R").integer());
    EXPECT_EQ(v.get("B").boolean(), true);
    EXPECT_EQ(v.get("D").get("X").integer(), 1);
    EXPECT_EQ(v.get("Arr").size(), 3u);
    EXPECT_EQ(v.get("Arr").at(1).name(), "Two");
    EXPECT_FALSE(v.get("Arr").at(3).exists());
    EXPECT_FALSE(v.get("Missing").exists());
    EXPECT_FALSE(v.get("S").get("X").exists());  // not a dictionary
    std::string keys;
    for (const auto& [key, value] : v.entries())
        keys += key + ",";
    EXPECT_EQ(keys, "Arr,B,D,H,I,N,R,S,");  // a null entry is no entry
}

TEST(SecondDocumentTest, RecoveryCanBeTurnedOff)
{
    // A table whose startxref points nowhere: the parser rebuilds it only when allowed to.
    std::string pdf = qwtest::fixupPdf(kTree);
    const auto at = pdf.rfind("startxref\n") + 10;
    pdf.replace(at, pdf.find('\n', at) - at, "7");
    const std::vector<std::uint8_t> bytes(pdf.begin(), pdf.end());
    EXPECT_TRUE(SecondDocument::openBytes(bytes));
    EXPECT_FALSE(SecondDocument::openBytes(bytes, SecondDocument::Recovery::off));
}

TEST(SecondDocumentTest, UnreadableAndLockedFiles)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "junk.pdf", "this is not a PDF at all");
    EXPECT_FALSE(SecondDocument::open(dir / "junk.pdf"));
    EXPECT_FALSE(SecondDocument::open(dir / "missing.pdf"));

    qwtest::writeFile(dir / "plain.pdf", qwtest::fixupPdf(kTree));
    const struct {
        const char* name;
        const char* user;
        bool unlocked;
    } cases[] = { { "empty user password", "", true }, { "real user password", "secret", false } };
    for (const auto& c : cases) {
        const auto out = dir / (std::string(c.name) + ".pdf");
        const auto r = qwtest::run("qpdf",
            { "--encrypt", c.user, "owner", "256", "--", (dir / "plain.pdf").string(),
                out.string() });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto doc = SecondDocument::open(out);
        ASSERT_TRUE(doc) << c.name;
        EXPECT_TRUE(doc->isEncrypted()) << c.name;
        EXPECT_EQ(doc->isUnlocked(), c.unlocked) << c.name;
        EXPECT_EQ(doc->pageCount(), c.unlocked ? 4u : 0u) << c.name;
        if (c.unlocked) {
            EXPECT_EQ(bytesText(doc->catalog().get("Values").get("S").stringBytes()), "a(b");
        }
    }
}

TEST(SecondDocumentTest, DamageAndClosedDocumentsNeverThrow)
{
    // Object 5's cross-reference entry points into the middle of object 4.
    std::string pdf = qwtest::fixupPdf(kTree);
    const auto at4 = pdf.find("\n4 0 obj") + 1;
    const auto xref = pdf.find("xref\n");
    std::string entry = pdf.substr(pdf.find("\n", xref + 5) + 1 + 5 * 20, 20);
    char broken[21];
    snprintf(broken, sizeof broken, "%010zu 00000 n\r\n", at4 + 20);
    pdf.replace(pdf.find(entry, xref), 20, broken);
    auto doc = SecondDocument::openBytes(
        { reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size() });
    ASSERT_TRUE(doc);
    // Whatever the parser recovers, no access throws (every accessor is noexcept).
    std::size_t boxes = 0;
    for (const auto& page : doc->pages())
        boxes += page.get("MediaBox").size();
    EXPECT_EQ(boxes, 4 * doc->pageCount());

    // Handles that outlive their document read as absent.
    const SecondObject values = doc->catalog().get("Values");
    ASSERT_TRUE(values.isDictionary());
    doc.reset();
    EXPECT_FALSE(values.exists());
    EXPECT_FALSE(values.get("I").integer());
    EXPECT_EQ(values.identity(), nullptr);
}

}  // namespace
}  // namespace qw
