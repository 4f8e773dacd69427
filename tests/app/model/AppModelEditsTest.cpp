// Review edits: what each edit changes in the records, the unexported state and the file names,
// and the order of "Next Sheet to Review".
#include "ModelTestSupport.h"

#include "app/model/AppModel.h"
#include "core/export/ExportPlan.h"
#include "core/export/NamingPreset.h"

#include <gtest/gtest.h>

using namespace qw;

using namespace modeltest;

namespace {

// Three sheets that differ in source, so the edit table can show which edits change it. Their
// numbers are distinct, so none starts as a duplicate.
std::vector<SheetRecord> threeSheets()
{
    std::vector<SheetRecord> records {
        SheetRecord(0, QStringLiteral("A101"), QStringLiteral("PLAN"), 0.9, ReadSource::textLayer),
        SheetRecord(1, QStringLiteral("A102"), QStringLiteral("SECTION"), 0.9, ReadSource::ocr),
        SheetRecord(2, QStringLiteral("A103"), QStringLiteral("DETAILS"), 0.0, ReadSource::none),
    };
    // Differs from the title by a zero in place of the O, so taking the recognized title visibly
    // changes the record. The other two sheets are left without one.
    records[1].ocrRead = QStringLiteral("SECTI0N");
    SheetAnalyzer::refreshFlags(records);
    return records;
}

// Refreshes the names explicitly, so fileNames() is filled before any edit and cases that change
// nothing can still check it.
std::unique_ptr<AppModel> modelWith(const std::vector<SheetRecord>& records)
{
    auto model = std::make_unique<AppModel>(false);
    model->setRecords(records);
    model->refreshFileNames();
    return model;
}

}  // namespace

TEST(AppModelEditsTest, EachEditAsATable)
{
    // Each case runs one edit on a fresh model of the three sheets. Spaces and tabs around a
    // number are trimmed and its letters upper-cased, so " a104\t" becomes A104, yet a trailing
    // line break stays. Titles are kept as typed; only the file name drops the outer spaces. Text
    // equal to the stored value is no edit, but " a101 " is one although the result is the same. A
    // title typed for a sheet with source `none` makes it `manual`, while a number typed for a
    // text-layer sheet leaves its source. Leaving a sheet out makes it unexported but not edited.
    const struct {
        const char* name;
        std::function<void(AppModel&)> edit;
        int page;  // the record to look at
        QString number;
        QString title;
        bool include;
        bool edited;
        ReadSource source;
        bool unexported;
        QString fileName;  // empty: no file for the page
    } cases[] = {
        { "number typed", [](AppModel& m) { m.setNumber(0, QStringLiteral(" a104\t")); }, 0,
            "A104", "PLAN", true, true, ReadSource::textLayer, true, "A104 - PLAN.pdf" },
        { "same number in lower case with spaces",
            [](AppModel& m) { m.setNumber(0, QStringLiteral(" a101 ")); }, 0, "A101", "PLAN", true,
            true, ReadSource::textLayer, true, "A101 - PLAN.pdf" },
        { "exactly the same number", [](AppModel& m) { m.setNumber(0, QStringLiteral("A101")); },
            0, "A101", "PLAN", true, false, ReadSource::textLayer, false, "A101 - PLAN.pdf" },
        { "number keeps a line break", [](AppModel& m) { m.setNumber(0, QStringLiteral("a9\n")); },
            0, "A9\n", "PLAN", true, true, ReadSource::textLayer, true, "" },
        { "title kept as typed", [](AppModel& m) { m.setTitle(2, QStringLiteral(" Roof ")); }, 2,
            "A103", " Roof ", true, true, ReadSource::manual, true, "A103 - Roof.pdf" },
        { "exactly the same title", [](AppModel& m) { m.setTitle(2, QStringLiteral("DETAILS")); },
            2, "A103", "DETAILS", true, false, ReadSource::none, false, "A103 - DETAILS.pdf" },
        { "left out", [](AppModel& m) { m.setInclude(1, false); }, 1, "A102", "SECTION", false,
            false, ReadSource::ocr, true, "" },
        { "included again", [](AppModel& m) { m.setInclude(1, true); }, 1, "A102", "SECTION", true,
            false, ReadSource::ocr, true, "A102 - SECTION.pdf" },
        { "what was read", [](AppModel& m) { m.useRecognizedTitle(1); }, 1, "A102", "SECTI0N",
            true, true, ReadSource::ocr, true, "A102 - SECTI0N.pdf" },
        { "nothing was read", [](AppModel& m) { m.useRecognizedTitle(0); }, 0, "A101", "PLAN",
            true, false, ReadSource::textLayer, false, "A101 - PLAN.pdf" },
        { "marked checked", [](AppModel& m) {
             // markChecked() acts on the selection, so that is set first. Checking counts as an
             // edit with full confidence but doesn't change the source, which stays `none`.
             m.setSelection({ 0, 2 });
             m.markChecked();
         },
            2, "A103", "DETAILS", true, true, ReadSource::none, true, "A103 - DETAILS.pdf" },
        { "a page no record has", [](AppModel& m) { m.setNumber(7, QStringLiteral("X1")); }, 0,
            "A101", "PLAN", true, false, ReadSource::textLayer, false, "A101 - PLAN.pdf" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = modelWith(threeSheets());
        c.edit(*model);
        const SheetRecord& r = model->records()[static_cast<std::size_t>(c.page)];
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.include, c.include);
        EXPECT_EQ(r.edited, c.edited);
        // An edited sheet has full confidence: the third one starts at 0.0 and is at 1.0 once its
        // title is typed.
        if (c.edited) {
            EXPECT_EQ(r.confidence, 1.0);
        }
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(model->edits().unexported, c.unexported);
        if (!c.fileName.isEmpty()) {
            EXPECT_EQ(model->fileNames().value(c.page), c.fileName);
        } else if (!c.include) {
            EXPECT_FALSE(model->fileNames().contains(c.page));
        }
        // Flags always follow the records.
        auto derived = model->records();
        // Deriving the flags again on a copy must change nothing; an edit that forgot to refresh
        // them would show here as a difference.
        SheetAnalyzer::refreshFlags(derived);
        EXPECT_EQ(model->records(), derived);
    }
}

// Only included sheets count as duplicates of each other, so leaving one out clears the flag on
// the other, and including it again brings it back.
TEST(AppModelEditsTest, DuplicatesFollowInclusion)
{
    auto model = modelWith(threeSheets());
    model->setNumber(1, QStringLiteral("A101"));
    EXPECT_TRUE(model->records()[0].flags.contains(SheetFlag::duplicate));
    EXPECT_TRUE(model->records()[1].flags.contains(SheetFlag::duplicate));
    model->setSelection({ 1 });
    model->setIncludeSelected(false);
    EXPECT_FALSE(model->records()[0].flags.contains(SheetFlag::duplicate));
    EXPECT_FALSE(model->records()[1].edited == false);  // the number edit made it edited
    EXPECT_EQ(model->fileNames().size(), 2);
    model->setIncludeSelected(true);
    EXPECT_TRUE(model->records()[0].flags.contains(SheetFlag::duplicate));
    // Two files can't share a name.
    EXPECT_NE(model->fileNames().value(0), model->fileNames().value(1));
}

// The search starts after the selection, goes on to the last sheet and wraps to the first. With
// pages 3 and 8 lacking a number and page 5 left out, 3 leads to 8, and both 8 and 9 lead back to
// 3.
TEST(AppModelEditsTest, NextSheetToReviewWrapsAround)
{
    std::vector<SheetRecord> records;
    for (int page = 0; page < 10; ++page)
        records.emplace_back(page, QStringLiteral("A%1").arg(100 + page), QStringLiteral("PLAN"),
            1.0, ReadSource::textLayer);
    records[3].number.clear();
    records[8].number.clear();
    records[5].number.clear();
    records[5].include = false;  // needs review but left out: never a candidate
    SheetAnalyzer::refreshFlags(records);
    auto model = modelWith(records);

    const struct {
        std::set<int> from;
        std::set<int> to;
    } steps[] = { { {}, { 3 } }, { { 3 }, { 8 } }, { { 8 }, { 3 } }, { { 4 }, { 8 } },
        { { 9 }, { 3 } } };
    for (const auto& s : steps) {
        model->setSelection(s.from);
        model->nextToReview();
        EXPECT_EQ(model->selection(), s.to);
    }
    // No candidate: the selection stays.
    for (auto& r : records)
        r.number = QStringLiteral("A%1").arg(100 + r.page);
    SheetAnalyzer::refreshFlags(records);
    auto clean = modelWith(records);
    clean->setSelection({ 1 });
    clean->nextToReview();
    EXPECT_EQ(clean->selection(), std::set<int> { 1 });
}

// No selection, two sheets and a page without a record all give nullopt; only a single page that
// has a record gives one.
TEST(AppModelEditsTest, SelectedRecordNeedsExactlyOne)
{
    auto model = modelWith(threeSheets());
    EXPECT_EQ(model->selectedRecord(), std::nullopt);
    model->setSelection({ 2 });
    ASSERT_TRUE(model->selectedRecord());
    EXPECT_EQ(model->selectedRecord()->number, QStringLiteral("A103"));
    model->setSelection({ 1, 2 });
    EXPECT_EQ(model->selectedRecord(), std::nullopt);
    model->setSelection({ 9 });
    EXPECT_EQ(model->selectedRecord(), std::nullopt);
}

// The names shown must be those of an ExportPlan made from the same records, options and context.
// setNaming() has to refresh them itself, as nothing here calls refreshFileNames() after it.
TEST(AppModelEditsTest, FileNamePreviewFollowsTheNaming)
{
    auto model = modelWith(threeSheets());
    for (const NamingPreset& preset : NamingPreset::builtIn()) {
        SCOPED_TRACE(preset.id.toStdString());
        model->setNaming(preset.options);
        const ExportPlan plan = ExportPlan::make(model->records(), preset.options,
            model->namingContext(), AppModel::indexLabels());
        EXPECT_EQ(model->fileNames(), plan.fileForPage);
    }
    // Picked by position in builtIn(), so reordering the presets breaks this check and the next.
    model->setNaming(NamingPreset::builtIn().at(2).options);  // underscores, upper case
    EXPECT_EQ(model->fileNames().value(0), QStringLiteral("A101_PLAN.pdf"));
    model->setNaming(NamingPreset::builtIn().at(5).options);  // discipline folders
    EXPECT_EQ(model->fileNames().value(0), QStringLiteral("A - Architectural/A101 - PLAN.pdf"));

    // Without records the preview plans with a page count of 1 and names nothing.
    auto empty = modelWith({});
    EXPECT_EQ(empty->namingContext().pageCount, 1);
    EXPECT_TRUE(empty->fileNames().isEmpty());
}

// revertEdit() takes the record and the edit state as they were before typing, so the caller must
// keep both from before the first change. It puts back text, source and marks, but not inclusion.
TEST(AppModelEditsTest, RevertEditPutsTheSheetBackAsItWas)
{
    const std::vector<SheetRecord> before = threeSheets();
    auto model = modelWith(before);
    const QHash<int, QString> namesBefore = model->fileNames();
    const EditGuard editsBefore = model->edits();

    // Typing page 3's number makes it a duplicate of page 1 and marks it typed in.
    model->setNumber(2, QStringLiteral("a101"));
    model->setTitle(2, QStringLiteral("ROOF"));
    ASSERT_EQ(model->records()[2].source, ReadSource::manual);
    ASSERT_TRUE(model->records()[0].flags.count(SheetFlag::duplicate));
    ASSERT_TRUE(model->edits().unexported);

    // Two edits go back in one call. The first sheet's duplicate flag must vanish too, though only
    // the third sheet is passed in, so the flags of the other records have to follow.
    model->revertEdit(before[2], editsBefore);
    EXPECT_EQ(model->records(), before) << "number, title, marks, source and every flag";
    EXPECT_EQ(model->fileNames(), namesBefore);
    EXPECT_FALSE(model->edits().unexported);

    // Only what a text edit changes goes back: leaving the sheet out stays.
    model->setNumber(1, QStringLiteral("A109"));
    model->setInclude(1, false);
    // The sheet is still included in `before`, so this shows that inclusion isn't copied back with
    // the number.
    model->revertEdit(before[1], editsBefore);
    EXPECT_EQ(model->records()[1].number, QStringLiteral("A102"));
    EXPECT_FALSE(model->records()[1].include);

    // A page no record has changes nothing.
    const std::vector<SheetRecord> now = model->records();
    SheetRecord stranger = before[0];
    stranger.page = 42;
    model->revertEdit(stranger, editsBefore);
    EXPECT_EQ(model->records(), now);
}
