/*
 * Checks how ExportPlan::make() turns sheet records and naming options into output files: which
 * pages share an item, in what order the items come, and which relative path each gets. The tests
 * build records with sheet() and options with pattern() or preset(), name them against the shared
 * kContext, and compare the resulting items exactly. Several then pass the plan to
 * expectConsistent(), which checks rules that don't depend on the chosen names.
 */
#include "core/export/ExportPlan.h"

#include "core/export/NamingPreset.h"
#include "platform/text/UnicodeText.h"

#include <gtest/gtest.h>

using namespace qw;

namespace qw {

// Readable failures.
void PrintTo(const ExportPlan::Item& item, std::ostream* os)
{
    *os << '"' << item.path.toStdString() << "\" {";
    // A space follows each page, so pages 0 and 2 print as {0 2 }.
    for (int page : item.pages)
        *os << page << ' ';
    *os << '}';
}

}  // namespace qw

namespace {

using Item = ExportPlan::Item;

// Pages count from zero. The include flag is set after construction because the constructor call
// doesn't carry it.
SheetRecord sheet(int page, const QString& number, const QString& title = QStringLiteral("PLAN"),
    bool include = true)
{
    SheetRecord r(page, number, title, 1, ReadSource::textLayer);
    r.include = include;
    return r;
}

// An unknown id is reported with ADD_FAILURE, since the fatal ASSERT macros can't be used in a
// function that returns a value. The test then goes on with default options but is already marked
// as failed.
NamingOptions preset(const char* id)
{
    for (const NamingPreset& p : NamingPreset::builtIn())
        if (p.id == QLatin1String(id))
            return p.options;
    ADD_FAILURE() << "no preset " << id;
    return {};
}

// Only the template and the grouping are set. Everything else keeps the defaults of NamingOptions,
// so the expected names in this file rest on those defaults too.
NamingOptions pattern(const QString& templ, NamingOptions::Grouping grouping)
{
    NamingOptions o;
    o.templateText = templ;
    o.grouping = grouping;
    return o;
}

// The map has "F" but no "FP", so a sheet such as FP-101 has to find its discipline name through
// the first letter of its code.
const FileNamer::Context kContext { QStringLiteral("Set"), 30,
    { { "A", "Architectural" }, { "S", "Structural" }, { "F", "Fire Protection" } } };

// Every plan keeps its invariants: each sheet in exactly one item, paths distinct without regard
// to case, and the map pointing at the item that holds the page.
void expectConsistent(const ExportPlan& plan)
{
    QSet<QString> paths;
    QHash<int, QString> holder;
    for (const Item& item : plan.items) {
        // Paths are compared in lower case because two names that differ only in case would be one
        // file on a file system that ignores case.
        EXPECT_FALSE(paths.contains(UnicodeText::lower(item.path))) << item.path.toStdString();
        paths.insert(UnicodeText::lower(item.path));
        // A path is either a file name or one folder and a file name. A leading slash would mean
        // that the folder name came out empty.
        EXPECT_LE(item.path.count(QLatin1Char('/')), 1);
        EXPECT_FALSE(item.path.startsWith(QLatin1Char('/')));
        for (int page : item.pages) {
            EXPECT_FALSE(holder.contains(page));
            holder.insert(page, item.path);
        }
    }
    // The map is rebuilt from the items and must match the plan's own. Since no page may occur
    // twice, equal counts also show that no sheet was dropped.
    EXPECT_EQ(holder, plan.fileForPage);
    EXPECT_EQ(static_cast<std::size_t>(holder.size()), plan.sheets.size());
}

TEST(ExportPlan, SheetsInPageOrderWithoutExcludedPages)
{
    // The records come as pages 2, 0, 1, with page 1 excluded. Sorting must give 0 and 2, and
    // {seq} counts only what is exported, so page 2 becomes 002.pdf and not 003.pdf.
    const std::vector<SheetRecord> records
        = { sheet(2, "A-3"), sheet(0, "A-1"), sheet(1, "A-2", "PLAN", false) };
    const ExportPlan plan = ExportPlan::make(
        records, pattern("{seq}", NamingOptions::Grouping::none), kContext, IndexLabels());
    ASSERT_EQ(plan.sheets.size(), 2u);
    EXPECT_EQ(plan.sheets[0].page, 0);
    EXPECT_EQ(plan.sheets[1].page, 2);
    EXPECT_EQ(plan.items, (std::vector<Item> { { "001.pdf", { 0 } }, { "002.pdf", { 2 } } }));
    expectConsistent(plan);
    EXPECT_EQ(plan,
        ExportPlan::make(
            records, pattern("{seq}", NamingOptions::Grouping::none), kContext, IndexLabels()));
    // A copy must hash like its source, as equal plans have to share a hash to work as keys.
    EXPECT_EQ(qHash(plan), qHash(ExportPlan(plan)));
}

TEST(ExportPlan, EmptySetGivesEmptyPlan)
{
    // The set does hold a record, but it is excluded: nothing to export counts as empty.
    const ExportPlan plan = ExportPlan::make(
        { sheet(0, "A-1", "X", false) }, NamingOptions(), kContext, IndexLabels());
    EXPECT_TRUE(plan.items.empty() && plan.sheets.empty() && plan.fileForPage.isEmpty());
}

TEST(ExportPlan, DuplicatesAreNumberedWithoutRegardToCase)
{
    const auto none = pattern("{number}", NamingOptions::Grouping::none);
    const ExportPlan plan = ExportPlan::make(
        { sheet(0, "A-101"), sheet(1, "A-101"), sheet(2, "a-101") }, none, kContext, IndexLabels());
    // The third sheet collides with the first despite its small letter, and (2) is already used,
    // so it gets (3). It keeps its own spelling, since case is ignored only for the comparison.
    EXPECT_EQ(plan.items,
        (std::vector<Item> {
            { "A-101.pdf", { 0 } }, { "A-101 (2).pdf", { 1 } }, { "a-101 (3).pdf", { 2 } } }));
    EXPECT_EQ(plan.fileForPage.value(1), QStringLiteral("A-101 (2).pdf"));
}

TEST(ExportPlan, IndexStemsStayFreeAtTheTopLevelOnly)
{
    // The second title is the Spanish index name in capitals. Its accented first letter makes sure
    // that ignoring case works beyond ASCII.
    const std::vector<SheetRecord> records = { sheet(0, "A-1", "Sheet Index"),
        sheet(1, "A-2", QStringLiteral("\u00CDNDICE DE PLANOS")) };
    const auto byTitle = [](NamingOptions::Grouping g) { return pattern("{title}", g); };

    ExportPlan plan = ExportPlan::make(
        records, byTitle(NamingOptions::Grouping::none), kContext, IndexLabels());
    // No other sheet has this title; the number comes from the stem kept free for the index file
    // itself.
    EXPECT_EQ(plan.items[0].path, QStringLiteral("Sheet Index (2).pdf"));
    EXPECT_EQ(ExportPlan::reservedNames(IndexLabels()), QSet<QString> { "sheet index" });

    IndexLabels spanish;
    spanish.csvName = QStringLiteral("\u00CDndice de planos.csv");
    spanish.pdfName = QStringLiteral("\u00CDndice de planos.pdf");
    // With Spanish labels the reservation moves: "Sheet Index" is now free, and the second title
    // must give way although its case differs from the label.
    plan = ExportPlan::make(records, byTitle(NamingOptions::Grouping::none), kContext, spanish);
    EXPECT_EQ(plan.items[0].path, QStringLiteral("Sheet Index.pdf"));
    EXPECT_EQ(plan.items[1].path, QStringLiteral("\u00CDNDICE DE PLANOS (2).pdf"));

    plan = ExportPlan::make(
        records, byTitle(NamingOptions::Grouping::disciplineFolders), kContext, IndexLabels());
    // Inside a folder the name can't meet the index at the top level, so it stays without a
    // number.
    EXPECT_EQ(plan.items[0].path, QStringLiteral("A - Architectural/Sheet Index.pdf"));
}

// 30 sheets of two disciplines with a duplicate number and an excluded page, in each grouping.
TEST(ExportPlan, ThreeGroupingsOfOneSet)
{
    std::vector<SheetRecord> records;
    for (int p = 0; p < 30; ++p) {
        // Pages 0 to 14 become A-101 to A-115, and pages 15 to 29 become S-201 to S-215. For page
        // 15 the second branch gives 15 - 14 = 1, padded to "01".
        const QString number = p < 15
            ? QStringLiteral("A-1%1").arg(p + 1, 2, 10, QLatin1Char('0'))
            : QStringLiteral("S-2%1").arg(p - 14, 2, 10, QLatin1Char('0'));
        records.push_back(sheet(p, number, QStringLiteral("FLOOR PLAN")));
    }
    // Page 7 would have been A-108 and now repeats the number of page 6. With the same title for
    // all sheets, the two names collide.
    records[7].number = records[6].number;  // A-107 twice
    records[20].include = false;

    std::vector<Item> perSheet, perFolder;
    for (const SheetRecord& r : records) {
        if (!r.include)
            continue;
        // Only page 7, the later of the two, carries a number. Both pages lie in the same
        // discipline folder, so the suffix is the same with and without folders.
        const QString stem = r.number
            + (r.page == 7 ? QStringLiteral(" - FLOOR PLAN (2)") : QStringLiteral(" - FLOOR PLAN"));
        const QString folder = r.page < 15 ? QStringLiteral("A - Architectural/")
                                           : QStringLiteral("S - Structural/");
        perSheet.push_back({ stem + ".pdf", { r.page } });
        perFolder.push_back({ folder + stem + ".pdf", { r.page } });
    }
    std::vector<int> aPages, sPages;
    // Leaving out page 20 gives 15 architectural and 14 structural pages, the 29 sheets expected
    // below.
    for (int p = 0; p < 30; ++p)
        if (p != 20)
            (p < 15 ? aPages : sPages).push_back(p);
    const std::vector<Item> perDiscipline
        = { { "A - Architectural.pdf", aPages }, { "S - Structural.pdf", sPages } };

    const struct {
        const char* preset;
        std::vector<Item> items;
    } cases[] = {
        { "number-title", perSheet },
        { "discipline-folders", perFolder },
        { "discipline-pdfs", perDiscipline },
    };
    for (const auto& c : cases) {
        const ExportPlan plan
            = ExportPlan::make(records, preset(c.preset), kContext, IndexLabels());
        EXPECT_EQ(plan.items, c.items) << c.preset;
        EXPECT_EQ(plan.sheets.size(), 29u) << c.preset;
        EXPECT_FALSE(plan.fileForPage.contains(20)) << c.preset;
        expectConsistent(plan);
    }
}

TEST(ExportPlan, DisciplineFoldersKeepPageOrder)
{
    const ExportPlan plan = ExportPlan::make(
        { sheet(0, "A-101"), sheet(1, "S-201"), sheet(2, "A-102"), sheet(3, "7") },
        pattern("{number}", NamingOptions::Grouping::disciplineFolders), kContext, IndexLabels());
    // Items follow the pages and aren't gathered by folder, so the architectural folder comes up
    // again after the structural one. The number "7" has no letters to give a code and goes to
    // Unnumbered.
    EXPECT_EQ(plan.items,
        (std::vector<Item> { { "A - Architectural/A-101.pdf", { 0 } },
            { "S - Structural/S-201.pdf", { 1 } }, { "A - Architectural/A-102.pdf", { 2 } },
            { "Unnumbered/7.pdf", { 3 } } }));
}

TEST(ExportPlan, DisciplineFiles)
{
    // The two A sheets have an S sheet between them, so the grouping must join pages that aren't
    // neighbours. "101" has no code, while FP and F share a display name but must stay two files.
    const std::vector<SheetRecord> records = { sheet(0, "A-101", "FIRST"), sheet(1, "S-201"),
        sheet(2, "A-102"), sheet(3, "101"), sheet(4, "FP-101"), sheet(5, "F-101") };
    const auto pdfs
        = [](const char* templ) { return pattern(templ, NamingOptions::Grouping::disciplinePDFs); };
    // Files are ordered by their first page, and a pattern is filled from that page: the A file
    // takes A-101 and FIRST, not A-102. The group without a code is Unnumbered under each pattern
    // here, yet it still counts as the third position, so FP gets 004.
    const struct {
        const char* name;
        NamingOptions options;
        std::vector<Item> items;
    } cases[] = {
        { "built-in pattern", preset("discipline-pdfs"),
            { { "A - Architectural.pdf", { 0, 2 } }, { "S - Structural.pdf", { 1 } },
                { "Unnumbered.pdf", { 3 } }, { "FP - Fire Protection.pdf", { 4 } },
                { "F - Fire Protection.pdf", { 5 } } } },
        { "a pattern without a discipline placeholder gives way", pdfs("{number} - {title}"),
            { { "A - Architectural.pdf", { 0, 2 } }, { "S - Structural.pdf", { 1 } },
                { "Unnumbered.pdf", { 3 } }, { "FP - Fire Protection.pdf", { 4 } },
                { "F - Fire Protection.pdf", { 5 } } } },
        { "named after the first sheet", pdfs("{code} {number} - {title}"),
            { { "A A-101 - FIRST.pdf", { 0, 2 } }, { "S S-201 - PLAN.pdf", { 1 } },
                { "Unnumbered.pdf", { 3 } }, { "FP FP-101 - PLAN.pdf", { 4 } },
                { "F F-101 - PLAN.pdf", { 5 } } } },
        { "group position as seq", pdfs("{seq} {code}"),
            { { "001 A.pdf", { 0, 2 } }, { "002 S.pdf", { 1 } }, { "Unnumbered.pdf", { 3 } },
                { "004 FP.pdf", { 4 } }, { "005 F.pdf", { 5 } } } },
    };
    for (const auto& c : cases) {
        const ExportPlan plan = ExportPlan::make(records, c.options, kContext, IndexLabels());
        EXPECT_EQ(plan.items, c.items) << c.name;
        expectConsistent(plan);
    }
}

// A display name with nothing usable in it never leaves an empty folder or file name.
TEST(ExportPlan, UnusableDisplayNameFallsBack)
{
    // The sheet "101" has an empty code, and the display name given for that code consists only of
    // characters that are removed from file names. Nothing is left of it, so the standard name has
    // to step in.
    const FileNamer::Context odd { QStringLiteral("Set"), 2, { { "", "*?" } } };
    const std::vector<SheetRecord> records = { sheet(0, "101") };
    EXPECT_EQ(
        ExportPlan::make(records, pattern("{number}", NamingOptions::Grouping::disciplineFolders),
            odd, IndexLabels())
            .items,
        (std::vector<Item> { { "Unnumbered/101.pdf", { 0 } } }));
    // The same fallback is needed where the discipline names the file and not a folder.
    EXPECT_EQ(ExportPlan::make(records, preset("discipline-pdfs"), odd, IndexLabels()).items,
        (std::vector<Item> { { "Unnumbered.pdf", { 0 } } }));
}

}  // namespace
