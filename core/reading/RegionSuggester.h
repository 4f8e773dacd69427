// Suggesting a title-block box from a few sample pages of a set: find the sheet number (the same
// kind of value at the same place near the right or bottom edge of many samples, different on
// each), then draw a box around it and the title-block text that belongs with it, from a title
// label next to the number or by growing a box over the lines that repeat or line up across the
// samples. Also the size test a title block's box must pass and the merging of boxes.
//
// Rectangles are NormRects of the whole displayed page; lines are PageLines (from the text layer
// or read by recognition from the page edges).
//
// Pure functions of their inputs; safe on any thread, in several jobs at once. Nothing throws.
#pragma once

#include "core/reading/NormRect.h"
#include "core/reading/PageLine.h"
#include "core/reading/RegionText.h"
#include "core/reading/SheetBookmark.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qw {

namespace RegionSuggester {

// One sample page: all its lines, and its displayed size in points.
struct Sample {
    std::vector<PageLine> lines;
    double width = 0;
    double height = 0;
};

// Sample position to the sheet bookmark of that sample's page.
using Bookmarks = std::map<int, SheetBookmark>;
// The lines of the other sample pages, in sample order.
using OtherPages = std::vector<std::vector<PageLine>>;

// A suggested box.
struct Suggestion {
    NormRect rect;  // clamped
    int samplePage = 0;  // position of the sample the box was anchored on
    int support = 0;  // samples whose own number hit agreed with the box

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

size_t qHash(const Suggestion& suggestion, size_t seed = 0) noexcept;

// One candidate sheet number on one sample.
struct Hit {
    int page = 0;  // sample position
    double x = 0;  // centre of the candidate's line, normalised
    double y = 0;
    QString value;
    double score = 0;
    int line = 0;  // index in the sample's lines
    bool sure = false;  // strong number label, or the sample's bookmark matches

    friend bool operator==(const Hit&, const Hit&) = default;
};

// --- Suggesting ---

// Hits closer than this (normalised, each axis) belong to one cluster.
inline constexpr double kClusterReach = 0.04;
// Hits in one cell of a grid this fine start one cluster between them.
inline constexpr double kSeedGrid = 200;
// A hit must score above this.
inline constexpr double kHitThreshold = 0.3;
// A sure hit this close to the anchor completes the cluster for its sample.
inline constexpr double kCompleteReachX = 0.12;
inline constexpr double kCompleteReachY = 0.08;
// How far a title label may lie from the number (points).
inline constexpr double kLabelReachX = 560;
inline constexpr double kLabelReachY = 500;
// Padding around a box built from labels (points).
inline constexpr double kLabelPadX = 22;
inline constexpr double kLabelPadY = 18;

// The suggested box, or nothing when no sample shows a sheet number.
std::optional<Suggestion> suggest(const std::vector<Sample>& samples, const Bookmarks& bookmarks);

// The lines of one page as a title-block text of the whole page in points.
RegionText pageText(const std::vector<PageLine>& lines, double width, double height);

// The hits of the samples, in sample order, each sample's in the parser's order of candidates.
std::vector<Hit> hits(const std::vector<Sample>& samples, const Bookmarks& bookmarks);

// The hits that agree on one place, one per sample, by sample position.
std::vector<Hit> agreeingHits(const std::vector<Hit>& hits, int sampleCount);

// --- Box growth ---

// A box is a title block's only when its area is at most 0.12 of the page, it is not both wider
// than 0.45 and taller than 0.2, and not both taller than 0.6 and wider than 0.25.
bool isPlausibleBox(double width, double height);

// The boxes united smallest first, each one only while the union stays plausible; unclamped.
std::optional<NormRect> mergeBoxes(const std::vector<NormRect>& boxes);

// Positions of the lines that repeat with the same words at the same place on most other pages.
std::set<int> repeatedLines(const std::vector<PageLine>& lines, const OtherPages& others);
// Positions of the lines that line up, with a like letter size, with a line on half the others.
std::set<int> alignedLines(const std::vector<PageLine>& lines, const OtherPages& others);

// Adds the candidate lines to the box nearest first, each within the gaps (fractions) and only
// while the box stays plausible.
void growBox(const std::vector<int>& candidates, std::set<int>& used, NormRect& box,
    const std::vector<PageLine>& lines, double gapX, double gapY);

// The box grown around the number's line `hit` of a page of the given size in points, padded and
// clamped.
NormRect boxAroundHit(int hit, const std::vector<PageLine>& lines, const OtherPages& others,
    double pageWidth, double pageHeight);

// Lines this far from the number (points, each axis) are its neighbourhood.
inline constexpr double kNeighbourhood = 620;

}  // namespace RegionSuggester

}  // namespace qw
