// Suggesting a title-block box from sample pages: hits, clusters, the anchor and support, boxes
// from title labels or grown from the page text.
#include "core/reading/RegionSuggester.h"

#include <gtest/gtest.h>

using namespace qw;

using namespace RegionSuggester;

namespace {

// Position and extent are fractions of the page, but the type size is in points and isn't derived
// from the height.
PageLine line(const QString& text, double x, double y, double w, double h, double size)
{
    return { text, NormRect(x, y, w, h), size, 1.0 };
}

// A 1224 x 792 sheet with its title block in a strip down the right edge.
Sample sheet(const QString& number, const QString& title, bool labels = true)
{
    Sample s;
    s.width = 1224;
    s.height = 792;
    // The number must stay fifth: tests below reach it as lines[4], which is why the labels are
    // added after it.
    s.lines = { line("PARTIAL PLAN NORTH WING", 0.06, 0.08, 0.25, 0.018, 14),
        line("ACME ARCHITECTS", 0.885, 0.03, 0.1, 0.011, 9),
        line("RIVERSIDE LIBRARY", 0.885, 0.1, 0.1, 0.011, 9),
        line(title, 0.885, 0.8, 0.1, 0.011, 9), line(number, 0.885, 0.91, 0.06, 0.03, 24) };
    if (labels) {
        s.lines.push_back(line("SHEET TITLE", 0.885, 0.78, 0.05, 0.008, 6));
        s.lines.push_back(line("SHEET NUMBER", 0.885, 0.88, 0.06, 0.008, 6));
    }
    return s;
}

// Each sheet gets its own number from A-101 up, as a real set does; titles repeat after four.
std::vector<Sample> sheets(int count, bool labels = true)
{
    const char* titles[] = { "FLOOR PLAN", "ROOF PLAN", "SECTIONS", "ELEVATIONS" };
    std::vector<Sample> out;
    for (int i = 0; i < count; ++i)
        out.push_back(sheet(QString("A-%1").arg(101 + i), titles[i % 4], labels));
    return out;
}

// The whole line must lie inside the box; touching edges count as inside.
bool holds(const NormRect& box, const PageLine& l)
{
    return box.x <= l.rect.x && box.y <= l.rect.y && box.maxX() >= l.rect.maxX()
        && box.maxY() >= l.rect.maxY();
}

Hit hit(int page, double x, double y, const QString& value, double score)
{
    return { page, x, y, value, score, 0, false };
}

}  // namespace

TEST(RegionSuggester, ClustersWithDifferentNumbersWin)
{
    // Three values at one place score 2.3; one value three times scores its mean × 3 × 0.6.
    const std::vector<Hit> differing { hit(0, .9, .95, "A1", .8), hit(1, .9, .95, "A2", .8),
        hit(2, .9, .95, "A3", .7) };
    // At 0.9 the repeated value scores 0.9 × 3 × 0.6 = 1.62 and loses to 2.3; at 1.3 it scores
    // 2.34 and just wins. So repetition is a handicap, not a ban.
    for (double same : { 0.9, 1.3 }) {
        std::vector<Hit> all;
        for (int p = 0; p < 3; ++p)
            all.push_back(hit(p, .5, .95, "G-001", same));
        // The repeated value goes in first, so the differing numbers can't win merely by their
        // place in the list.
        all.insert(all.end(), differing.begin(), differing.end());
        const std::vector<Hit> agreeing = agreeingHits(all, 3);
        ASSERT_EQ(agreeing.size(), 3u);
        EXPECT_EQ(agreeing[0].value, same == 0.9 ? "A1" : "G-001") << same;
    }
}

TEST(RegionSuggester, OneHitPerSampleTheBestOrTheFirst)
{
    const struct {
        const char* name;
        double second;
        QString kept;
    } rows[]
        = { { "higher score replaces", .8, "A2" }, { "equal score keeps the first", .7, "A1" } };
    for (const auto& row : rows) {
        // A1 and A2 lie .01 apart on the same page and compete for its one place in the cluster;
        // B1 on the second page completes it.
        const std::vector<Hit> agreeing
            = agreeingHits({ hit(0, .9, .95, "A1", .7), hit(0, .91, .95, "A2", row.second),
                               hit(1, .9, .95, "B1", .7) },
                2);
        ASSERT_EQ(agreeing.size(), 2u) << row.name;
        EXPECT_EQ(agreeing[0].value, row.kept) << row.name;
        EXPECT_EQ(agreeing[1].page, 1) << row.name;
    }
}

TEST(RegionSuggester, ValuesOnMoreThanHalfTheSamplesAreNoNumbers)
{
    // Five of eight is more than half and drops the value, four of eight is exactly half and keeps
    // it. With three samples the rule doesn't apply, even to a value on all of them.
    const struct {
        int samples, withDecoy;
        bool dropped;
    } rows[] = { { 8, 5, true }, { 8, 4, false }, { 3, 3, false } };
    for (const auto& row : rows) {
        std::vector<Sample> samples = sheets(row.samples);
        // The decoy has the form of a sheet number and the same place on each page, so only its
        // repetition can rule it out.
        for (int p = 0; p < row.withDecoy; ++p)
            samples[std::size_t(p)].lines.push_back(line("M-501", 0.9, 0.6, 0.05, 0.02, 20));
        const std::vector<Hit> all = hits(samples, {});
        const bool decoy
            = std::any_of(all.begin(), all.end(), [](const Hit& h) { return h.value == "M-501"; });
        EXPECT_EQ(decoy, !row.dropped) << row.samples << " samples, " << row.withDecoy;
    }
}

TEST(RegionSuggester, BoxFromTitleLabels)
{
    const std::vector<Sample> samples = sheets(4);
    const auto s = suggest(samples, {});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->support, 4);
    EXPECT_EQ(s->samplePage, 0);
    // Everything below .7 of the page belongs to the title block here; the firm and project names
    // higher up need not be in the box.
    for (const PageLine& l : samples[0].lines) {
        if (l.rect.y > 0.7) {  // number, title and both labels
            EXPECT_TRUE(holds(s->rect, l)) << l.text.toStdString();
        }
    }
    EXPECT_GT(s->rect.x, 0.85);  // the drawing field stays out
    // The text ends at .985, but the box runs on to the page's edge.
    EXPECT_NEAR(s->rect.maxX(), 1.0, 1e-9);
}

TEST(RegionSuggester, BoxGrownWithoutLabels)
{
    // Without labels the box has to grow from the number through the text around it, so the left
    // limit below is looser, .8 instead of .85.
    const std::vector<Sample> samples = sheets(4, false);
    const auto s = suggest(samples, {});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->support, 4);
    const PageLine& number = samples[0].lines[4];
    EXPECT_TRUE(holds(s->rect, number));
    EXPECT_GT(s->rect.x, 0.8);
}

TEST(RegionSuggester, ABookmarkedNumberCompletesTheClusterWithoutSupport)
{
    std::vector<Sample> samples = sheets(3, false);
    // The third sample's number sits a little apart, outside the cluster's reach.
    samples[2].lines[4].rect = NormRect(0.82, 0.86, 0.06, 0.03);
    // The bookmarks name A-101 to A-103, so the number that was moved is known to be its page's
    // own although it lies outside the cluster.
    Bookmarks bookmarks;
    for (int p = 0; p < 3; ++p)
        bookmarks.emplace(p, *SheetBookmark::parse(QString("A-%1 SHEET").arg(101 + p)));
    const auto s = suggest(samples, bookmarks);
    ASSERT_TRUE(s);
    // Only the two pages of the cluster count as support; the third page's number widens the box
    // without adding to it.
    EXPECT_EQ(s->support, 2);
    EXPECT_TRUE(holds(s->rect, samples[2].lines[4]));
    EXPECT_TRUE(holds(s->rect, samples[0].lines[4]));
}

TEST(RegionSuggester, NothingWithoutNumbers)
{
    // No samples, and samples with text but no number, both give no suggestion.
    EXPECT_FALSE(suggest({}, {}));
    Sample blank;
    blank.width = 1224;
    blank.height = 792;
    blank.lines = { line("GENERAL NOTES", 0.1, 0.1, 0.2, 0.02, 12) };
    EXPECT_FALSE(suggest({ blank, blank }, {}));
}

TEST(RegionSuggester, PageTextInPoints)
{
    // Fractions are multiplied by the page's size: .5 × 1000 = 500, .25 × 800 = 200, .1 × 1000 =
    // 100 and .02 × 800 = 16. The frame is the whole page.
    const RegionText t = pageText({ line("A-101", 0.5, 0.25, 0.1, 0.02, 20) }, 1000, 800);
    ASSERT_EQ(t.lines.size(), 1);
    EXPECT_TRUE(sameRect(t.lines[0].rect, QRectF(500, 200, 100, 16)));
    EXPECT_EQ(t.source, ReadSource::textLayer);
    EXPECT_EQ(t.frame, QSizeF(1000, 800));
}
