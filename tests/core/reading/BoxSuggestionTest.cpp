// Suggesting a set's title-block box from sample pages, with the page edges read by recognition
// when the text layer gives too little.
#include "core/reading/BoxSuggestion.h"

#include "core/reading/PageReader.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/TestSupport.h"

#include "DrawnFixtures.h"
#include "SetFixtures.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

using fixtures::Sheet;

std::vector<Sheet> firstSheets(std::size_t n)
{
    std::vector<Sheet> sheets = fixtures::standardSheets();
    sheets.resize(n);
    return sheets;
}

// How many sample pages hold their sheet number and title inside the suggested box.
int pagesHoldingTheTitleBlock(const QString& path, const TitleBlockRegion& region,
    const std::vector<Sheet>& sheets, const std::vector<int>& pages)
{
    const auto doc = qw::poppler::Document::open(path);
    int holding = 0;
    for (int index : pages) {
        const auto page = doc->page(index);
        const NormRect box = region.rectFor(page->displaySize());
        const auto lines = PageReader::regionLinesInside(*page, box);
        QStringList texts;
        for (const auto& l : lines)
            texts.append(l.text);
        const Sheet& s = sheets[std::size_t(index)];
        holding += texts.contains(QString::fromStdString(s.number))
                && texts.contains(QString::fromStdString(s.title))
            ? 1
            : 0;
    }
    return holding;
}

}  // namespace

TEST(BoxSuggestion, SamplePagesSpreadOverTheSet)
{
    using SetReader::samplePages;
    EXPECT_EQ(samplePages(5, 8), std::vector<int>({ 0, 1, 2, 3, 4 }));
    EXPECT_EQ(samplePages(100, 8), std::vector<int>({ 0, 12, 25, 37, 50, 62, 75, 87 }));
    EXPECT_EQ(samplePages(3, 1), std::vector<int>({ 0 }));
    EXPECT_TRUE(samplePages(0, 8).empty());
    EXPECT_TRUE(samplePages(10, 0).empty());
}

TEST(BoxSuggestion, StripDownTheRightEdgeFromTheTextLayer)
{
    qwtest::TempDir dir;
    std::vector<Sheet> sheets = firstSheets(12);
    sheets[5].width = 1728;  // a larger sheet among them
    sheets[5].height = 1152;
    const QString path
        = fixtures::writePdf(dir.path().string(), "set.pdf", fixtures::sheetPages(sheets));
    const auto suggested = SetReader::suggestRegion(path, 8, false);
    ASSERT_TRUE(suggested);
    const auto& [region, page] = *suggested;
    const std::vector<int> samples = SetReader::samplePages(12, 8);
    EXPECT_NE(std::find(samples.begin(), samples.end(), page), samples.end());
    EXPECT_EQ(region.referenceWidth, sheets[std::size_t(page)].width);
    // The box lies in the strip (with its padding of 22 points) and reaches the right edge.
    const double stripX = 1 - fixtures::kStripWidth / sheets[std::size_t(page)].width;
    EXPECT_GT(region.rect.x, stripX - 0.02);
    EXPECT_NEAR(region.rect.maxX(), 1.0, 1e-9);
    EXPECT_GE(pagesHoldingTheTitleBlock(path, region, sheets, samples), 8 * 7 / 10);

    EXPECT_FALSE(SetReader::suggestRegion(path, 0, false));
    EXPECT_FALSE(
        SetReader::suggestRegion(QString::fromStdString((dir / "none.pdf").string()), 8, true));
}

TEST(BoxSuggestion, PageEdgesReadByRecognitionWhenThereIsNoTextLayer)
{
    qwtest::TempDir dir;
    const std::vector<Sheet> sheets = firstSheets(3);
    const QString path = fixtures::writeDrawnPdf(dir.path().string(), "outlined.pdf",
        fixtures::sheetPages(sheets), [](const fixtures::Text&) { return true; });
    EXPECT_FALSE(SetReader::suggestRegion(path, 8, false));

    const auto suggested = SetReader::suggestRegion(path, 8, true);
    ASSERT_TRUE(suggested);
    const TitleBlockRegion& region = suggested->first;
    EXPECT_GT(region.rect.x, 1 - fixtures::kStripWidth / 1224 - 0.02);
    // The numbers sit low in the strip; the box holds them on every page.
    const auto doc = qw::poppler::Document::open(path);
    for (int i = 0; i < 3; ++i) {
        const NormRect box = region.rectFor(doc->page(i)->displaySize());
        const double numberY = 1 - 50.0 / 792;  // the number's baseline
        EXPECT_LE(box.y, numberY - 0.02) << i;
        EXPECT_GE(box.maxY(), numberY) << i;
    }
}
