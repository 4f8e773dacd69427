/*
 * These tests check the sheet index that SheetExporter writes from a list of sheet records, both
 * as CSV text and as a printable PDF. The CSV tests compare single cells with their expected
 * written form, then save a whole index and read it back with Python's csv module. The PDF tests
 * write the exported bytes to a temporary folder and work from the words and positions read back
 * out of that file. Expected positions are in points, on a page 612 wide and 792 high.
 */
#include "core/export/SheetIndex.h"

#include "tests/support/PythonCsv.h"
#include "tests/support/RefereeTools.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace qw;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Pages are passed 0-based here, while the index shows them 1-based, so page 0 is expected as
// source page 1.
SheetRecord sheet(int page, const QString& number, const QString& title)
{
    return SheetRecord(page, number, title, 1, ReadSource::textLayer);
}

// Numbers such as "101", "+1" or an empty one match neither key, and the tests expect those sheets
// under "Unnumbered".
const QHash<QString, QString> kNames { { "A", "Architectural" }, { "S", "Structural" } };

TEST(SheetIndexCsv, CellsAreGuardedAndQuoted)
{
    struct Case {
        const char* name;
        QString cell;
        QString written;
    };
    // Two rules combine here. A cell starting with +, -, =, @, tab or carriage return gets a
    // leading apostrophe; a cell holding a comma, quote mark, line feed or carriage return is put
    // in quotes, with inner quote marks doubled. The guard goes inside the quotes, so =A,B becomes
    // "'=A,B". A tab alone calls for the guard but no quotes.
    const Case cases[] = {
        { "plain", "A-101", "A-101" },
        { "empty", "", "" },
        { "plus", "+1", "'+1" },
        { "minus", "-5", "'-5" },
        { "equals", "=SUM(A1)", "'=SUM(A1)" },
        { "at", "@cmd", "'@cmd" },
        { "tab", "\tx", "'\tx" },
        { "hyphen inside only", "A-1", "A-1" },
        { "comma", "PLAN, LEVEL 2", "\"PLAN, LEVEL 2\"" },
        { "inch marks", "DETAIL 3\" = 1'", "\"DETAIL 3\"\" = 1'\"" },
        { "line feed", "ROOF\nPLAN", "\"ROOF\nPLAN\"" },
        { "leading return", "\rX", "\"'\rX\"" },
        { "guard then quote", "=A,B", "\"'=A,B\"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetExporter::csvField(c.cell), c.written) << c.name;
}

// The file as a spreadsheet-minded reader sees it: the bytes' framing, then every cell back.
TEST(SheetIndexCsv, ReadsBackWithPythonsCsvModule)
{
    // Page 3 is left out on purpose of the sequence: the fourth row must show source page 5, which
    // proves the column comes from the record's page and not from the row's position.
    const std::vector<SheetRecord> sheets {
        sheet(0, "A-101", "FLOOR PLAN, LEVEL 1"),
        sheet(1, "+1", "DETAIL 3\" = 1'-0\""),
        sheet(2, "=X", "ROOF\nPLAN"),
        sheet(4, "-5", "WALL\r\nSECTIONS"),
        sheet(5, "S-201", "OLD\rFORM"),
        sheet(6, "", ""),
    };
    // Keyed by the 0-based page. Page 6 has no entry, so its File cell must come out empty.
    QHash<int, QString> files { { 0, "A - Architectural/A-101 - FLOOR PLAN, LEVEL 1.pdf" },
        { 1, "+1.pdf" }, { 2, "=X.pdf" }, { 4, "-5.pdf" }, { 5, "S-201.pdf" } };
    IndexLabels labels;
    // The accented letter shows that the text survives as UTF-8; the other labels keep their
    // defaults.
    labels.number = "Número";

    const QByteArray bytes = SheetExporter::indexCSV(sheets, files, kNames, labels).toUtf8();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));

    qwtest::TempDir dir;
    qwtest::writeFile(dir / "index.csv", bytes.toStdString());
    const Rows rows = qwtest::readCsvWithPython(dir / "index.csv");
    // Quoting disappears when the file is parsed, but the guarding apostrophe is part of the cell
    // and stays, in file names too.
    const Rows expected {
        { "Número", "Sheet Title", "Discipline", "Source Page", "File" },
        { "A-101", "FLOOR PLAN, LEVEL 1", "Architectural", "1",
            "A - Architectural/A-101 - FLOOR PLAN, LEVEL 1.pdf" },
        { "'+1", "DETAIL 3\" = 1'-0\"", "Unnumbered", "2", "'+1.pdf" },
        { "'=X", "ROOF\nPLAN", "Unnumbered", "3", "'=X.pdf" },
        { "'-5", "WALL\r\nSECTIONS", "Unnumbered", "5", "'-5.pdf" },
        { "S-201", "OLD\rFORM", "Structural", "6", "S-201.pdf" },
        { "", "", "Unnumbered", "7", "" },
    };
    EXPECT_EQ(rows, expected);
}

TEST(SheetIndexCsv, NoSheetsGiveTheHeaderAlone)
{
    const QString text = SheetExporter::indexCSV({}, {}, {}, IndexLabels());
    EXPECT_EQ(
        text, QStringLiteral("\uFEFFSheet Number,Sheet Title,Discipline,Source Page,File\r\n"));
}

// Text of the printable index as the referee reads it, page by page.
struct IndexPdf {
    // Must stay declared before path, whose initializer uses it: members are initialized in
    // declaration order. Holding the folder here also lets tests read the file again through path.
    qwtest::TempDir dir;
    std::filesystem::path path;
    std::vector<std::vector<qwtest::RefereeWord>> words;

    explicit IndexPdf(const QByteArray& bytes)
        : path(dir / "index.pdf")
    {
        qwtest::writeFile(path, bytes.toStdString());
        words = qwtest::pdfWords(path);
    }
    // The words of page `page` that are exactly `text`.
    std::vector<qwtest::RefereeWord> find(std::size_t page, const std::string& text) const
    {
        std::vector<qwtest::RefereeWord> out;
        // A page number past the end throws from at() instead of reading out of bounds.
        for (const auto& w : words.at(page))
            if (w.text == text)
                out.push_back(w);
        return out;
    }
};

std::vector<SheetRecord> numbered(int count, const QString& prefix)
{
    std::vector<SheetRecord> sheets;
    for (int i = 0; i < count; ++i)
        sheets.push_back(sheet(i, prefix + QString::number(101 + i), "FLOOR PLAN"));
    return sheets;
}

TEST(SheetIndexPdf, SixtySheetsFillTwoLetterPages)
{
    std::vector<SheetRecord> sheets = numbered(60, "A-");
    const QString longTitle = QString("WORD ").repeated(24).trimmed();  // 119 characters
    // Index 5 is A-106, the sixth row of the first page, which is looked up again below.
    sheets[5].title = longTitle + "Z";
    const IndexPdf pdf(
        SheetExporter::indexPDF(sheets, "Tower", kNames, IndexLabels(), "Jan 5, 2025"));

    const auto pages = qwtest::pdfPages(pdf.path);
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) {
        EXPECT_DOUBLE_EQ(page.width, 612);
        EXPECT_DOUBLE_EQ(page.height, 792);
    }
    EXPECT_EQ(qwtest::pdfInfoFields(pdf.path)["Title"], "Sheet Index");

    // Rows are the words that start the number column.
    std::vector<std::vector<qwtest::RefereeWord>> rows(2);
    for (std::size_t p = 0; p < 2; ++p) {
        for (const auto& w : pdf.words[p])
            if (w.text.rfind("A-", 0) == 0)
                rows[p].push_back(w);
        // Header and group line again on every page.
        EXPECT_EQ(pdf.find(p, "Index").size(), 1u) << "page " << p;
        EXPECT_EQ(pdf.find(p, "Architectural").size(), 1u) << "page " << p;
        EXPECT_EQ(pdf.find(p, "Tower").size(), 1u) << "page " << p;
    }
    // 37 and 23 make up the 60 sheets. These checks stop the test before front(), back() and the
    // row lookups could touch an empty list.
    ASSERT_EQ(rows[0].size(), 37u);
    ASSERT_EQ(rows[1].size(), 23u);
    EXPECT_EQ(rows[0].front().text, "A-101");
    EXPECT_EQ(rows[0].back().text, "A-137");
    EXPECT_EQ(rows[1].front().text, "A-138");
    for (std::size_t i = 1; i < rows[0].size(); ++i)
        EXPECT_NEAR(rows[0][i].yMin - rows[0][i - 1].yMin, 15.5, 0.01) << "row " << i;
    // First baseline at 639.075 from the bottom, last at 81.075: 15.5 apart over 36 steps.
    EXPECT_NEAR(rows[0].back().yMin - rows[0].front().yMin, 558, 0.01);
    // Word positions run down from the top, so the subtraction turns them into heights from the
    // bottom. The word's lower edge is not exactly its baseline, hence the wide tolerance.
    EXPECT_NEAR(792 - rows[0].front().yMax, 639.075, 3.0);

    // The long title is cut to its column and ends in the ellipsis.
    const auto& row5 = rows[0][5];
    std::vector<qwtest::RefereeWord> titleWords;
    // Half a point is far below the 15.5 between rows, so only this row matches. The x range
    // leaves out the page column, which starts at 456.
    for (const auto& w : pdf.words[0])
        if (std::abs(w.yMin - row5.yMin) < 0.5 && w.xMin >= 149 && w.xMax <= 455)
            titleWords.push_back(w);
    ASSERT_FALSE(titleWords.empty());
    const auto last = std::max_element(titleWords.begin(), titleWords.end(),
        [](const auto& a, const auto& b) { return a.xMax < b.xMax; });
    EXPECT_TRUE(QString::fromStdString(last->text).endsWith(QChar(0x2026))) << last->text;
    EXPECT_LE(last->xMax, 450.0);
    // The uncut title has 24 words, so fewer must remain.
    EXPECT_LT(titleWords.size(), 24u);
}

TEST(SheetIndexPdf, GroupLineAtEachChangeOfDiscipline)
{
    // The designators run A, A, S, A, none, none, which makes four groups.
    const std::vector<SheetRecord> sheets { sheet(0, "A-101", "PLAN"), sheet(1, "A-102", "PLAN"),
        sheet(2, "S-201", "PLAN"), sheet(3, "A-103", "PLAN"), sheet(4, "101", "PLAN"),
        sheet(5, "", "") };
    const IndexPdf pdf(SheetExporter::indexPDF(sheets, "Tower", kNames, IndexLabels(), "today"));
    ASSERT_EQ(pdf.words.size(), 1u);
    // A runs twice, so it gets two group lines; the two sheets without designator share one.
    EXPECT_EQ(pdf.find(0, "Architectural").size(), 2u);
    EXPECT_EQ(pdf.find(0, "Structural").size(), 1u);
    EXPECT_EQ(pdf.find(0, "Unnumbered").size(), 1u);
    // Source pages are 1-based, in the page column.
    std::vector<std::string> pages;
    // Of the heading "Source Page" only the first word starts at the column's left edge, so "Page"
    // is not collected.
    for (const auto& w : pdf.words[0])
        if (std::abs(w.xMin - 456) < 1)
            pages.push_back(w.text);
    EXPECT_EQ(pages, (std::vector<std::string> { "Source", "1", "2", "3", "4", "5", "6" }));
}

TEST(SheetIndexPdf, NoSheetsGiveOnePageWithItsHeader)
{
    const IndexPdf pdf(SheetExporter::indexPDF({}, "Tower", {}, IndexLabels(), "today"));
    ASSERT_EQ(pdf.words.size(), 1u);
    std::string text;
    for (const auto& w : pdf.words[0])
        text += w.text + " ";
    EXPECT_EQ(text, "Sheet Index Tower · 0 sheets · today Sheet Number Sheet Title Source Page ");
}

}  // namespace
