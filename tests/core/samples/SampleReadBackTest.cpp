// The sample files read back through the set reader with each layout's own title-block box: every
// sheet number and title comes back as drawn, and a repeated number is flagged on both pages.
#include "core/reading/SetReader.h"
#include "core/samples/SamplePlanSet.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QHash>

#include <string>

using namespace qw;

namespace {

namespace fs = std::filesystem;

// The list the application's sample command draws in the bottom-right box layout: 24 sheets, one
// number used twice, one turned sheet and one larger sheet.
QList<SampleSheet> applicationSheets()
{
    const QSizeF arch(2592, 1728);
    return {
        { "G-001", { "COVER SHEET" }, arch },
        { "G-002", { "CODE ANALYSIS" }, arch },
        { "C-101", { "SITE PLAN" }, arch },
        { "C-102", { "GRADING AND DRAINAGE PLAN" }, arch },
        { "L-101", { "PLANTING PLAN" }, arch },
        { "S-001", { "STRUCTURAL NOTES" }, arch },
        { "S-101", { "FOUNDATION PLAN" }, arch },
        { "S-201", { "ROOF FRAMING PLAN" }, arch },
        { "A-101", { "FIRST FLOOR PLAN" }, arch },
        { "A-102", { "SECOND FLOOR PLAN" }, arch },
        { "A-102", { "ROOF PLAN" }, arch },
        { "A-201", { "EXTERIOR ELEVATIONS" }, arch },
        { "A-301", { "BUILDING SECTIONS" }, arch },
        { "A-401", { "ENLARGED RESTROOM PLANS" }, arch },
        { "A-501", { "DETAILS" }, arch },
        { "A-601", { "DOOR AND WINDOW", "SCHEDULES" }, arch },
        { "M-101", { "FIRST FLOOR", "MECHANICAL PLAN" }, arch },
        { "M-501", { "MECHANICAL SCHEDULES" }, arch },
        { "P-101", { "PLUMBING PLAN" }, arch },
        { "E-101", { "LIGHTING PLAN" }, arch, true },
        { "E-201", { "POWER PLAN" }, arch },
        { "E-601", { "PANEL SCHEDULES" }, arch },
        { "FP-101", { "FIRE PROTECTION PLAN" }, QSizeF(3024, 2160) },
        { "T-101", { "TELECOMMUNICATIONS PLAN" }, arch },
    };
}

std::string describe(const SheetRecord& record)
{
    return record.toJson().toStdString();
}

// Writes the sheets in the layout, reads the file from the text layer alone with the layout's box
// on the first sheet, and checks every record against its sheet. A number that occurs on more
// than one sheet must carry the duplicate flag, and no other number may.
void expectReadsBack(TitleBlockLayout layout, const QList<SampleSheet>& sheets)
{
    qwtest::TempDir dir;
    const fs::path file = dir / "sample.pdf";
    SamplePlanSet::write(layout, sheets, file);

    const QSizeF first = sheets.front().size;
    const TitleBlockRegion region(
        SamplePlanSet::titleBlockRect(layout, first.width(), first.height()), first.width(),
        first.height());
    SetReader::Options options(false, OCRMode::raw);
    options.workers = 4;
    const auto records
        = SetReader::readSet(QString::fromStdString(file.string()), region, options, {}, {});

    QHash<QString, int> uses;
    for (const SampleSheet& sheet : sheets)
        if (!sheet.number.isEmpty())
            ++uses[sheet.number.toUpper()];

    ASSERT_EQ(records.size(), static_cast<size_t>(sheets.size()));
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const SampleSheet& sheet = sheets[i];
        const SheetRecord& r = records[static_cast<size_t>(i)];
        SCOPED_TRACE("page " + std::to_string(i) + ": " + describe(r));
        EXPECT_EQ(r.page, i);
        EXPECT_EQ(r.number, sheet.number);
        EXPECT_EQ(r.title, sheet.title());
        if (!sheet.blank) {
            EXPECT_EQ(r.source, ReadSource::textLayer);
        }
        EXPECT_EQ(r.flags.contains(SheetFlag::duplicate), uses.value(sheet.number.toUpper()) > 1);
    }
}

class SampleReadBackTest : public ::testing::TestWithParam<TitleBlockLayout> { };

TEST_P(SampleReadBackTest, DefaultListReadsBackWithTheLayoutsBox)
{
    expectReadsBack(GetParam(), SamplePlanSet::sheets(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(VectorLayouts, SampleReadBackTest,
    ::testing::Values(TitleBlockLayout::bottomRightBox, TitleBlockLayout::rightStrip,
        TitleBlockLayout::bottomStrip, TitleBlockLayout::rotatedStrip),
    [](const auto& info) { return toString(info.param).toStdString(); });

TEST(SampleReadBack, ApplicationListReadsBackWithItsRepeatedNumberFlagged)
{
    const QList<SampleSheet> sheets = applicationSheets();
    ASSERT_EQ(sheets.size(), 24);
    ASSERT_EQ(sheets[9].number, sheets[10].number);
    expectReadsBack(TitleBlockLayout::bottomRightBox, sheets);
}

}  // namespace
