// Growing a title-block box around a sheet-number line, and the size test boxes must pass.
#include "core/reading/RegionSuggester.h"

#include "core/reading/NumberRanking.h"
#include "platform/text/UnicodeText.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qw {

namespace RegionSuggester {

namespace {

// Size test: a title block covers at most this share of the page...
constexpr double kMaxArea = 0.12;
// ...is not both this wide and this tall (a band across the page)...
constexpr double kWideWidth = 0.45;
constexpr double kWideHeight = 0.2;
// ...nor both this tall and this wide (a band down the page).
constexpr double kTallHeight = 0.6;
constexpr double kTallWidth = 0.25;

// Repeated: same words within this of the same centre on this share of the other pages.
constexpr double kRepeatReach = 0.015;
constexpr double kRepeatShare = 0.6;
// Aligned: left edges or centres within kAlignX, centres within kAlignY, letter sizes within
// the band, on this share of the other pages.
constexpr double kAlignX = 0.01;
constexpr double kAlignY = 0.02;
constexpr double kAlignShare = 0.5;
constexpr double kSizeLow = 0.7;
constexpr double kSizeHigh = 1.3;
// First growth: a neighbour may lie this far beside and above or below (points), but a tenth of
// the page always counts as near.
constexpr double kGapXPoints = 180;
constexpr double kGapYPoints = 144;
constexpr double kMinGapShare = 0.1;
// A box grown no higher than this (from the top) lies along the bottom edge, where title blocks
// put their cells side by side.
constexpr double kBottomBand = 0.8;
// Lines with letters smaller than this share of the number's join only when they repeat.
constexpr double kSmallLetters = 0.4;
// Second growth: any line this close joins.
constexpr double kCloseX = 0.012;
constexpr double kCloseY = 0.015;
// A box reaching past this is widened towards the sheet edge by kEdgeReach.
constexpr double kEdgeZone = 0.8;
constexpr double kEdgeReach = 0.03;
constexpr double kPadding = 0.008;

double gapX(const NormRect& a, const NormRect& b)
{
    return std::max({ 0.0, a.x - b.maxX(), b.x - a.maxX() });
}

double gapY(const NormRect& a, const NormRect& b)
{
    return std::max({ 0.0, a.y - b.maxY(), b.y - a.maxY() });
}

QPointF centre(const NormRect& r)
{
    return QPointF(r.midX(), r.midY());
}

int needed(double share, std::size_t pages)
{
    return std::max(1, int(std::ceil(share * double(pages))));
}

QString lineKey(const QString& text)
{
    return UnicodeText::splitWhitespace(UnicodeText::upper(text)).join(QLatin1Char(' '));
}

}  // namespace

bool isPlausibleBox(double width, double height)
{
    const double area = std::max(width, 0.0) * std::max(height, 0.0);
    if (area > kMaxArea)
        return false;
    if (width > kWideWidth && height > kWideHeight)
        return false;
    return !(height > kTallHeight && width > kTallWidth);
}

std::optional<NormRect> mergeBoxes(const std::vector<NormRect>& boxes)
{
    if (boxes.empty())
        return std::nullopt;
    std::vector<NormRect> sorted = boxes;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const NormRect& a, const NormRect& b) { return a.area() < b.area(); });
    NormRect result = sorted.front();
    for (std::size_t k = 1; k < sorted.size(); ++k) {
        const NormRect u = result.united(sorted[k]);
        if (isPlausibleBox(u.width, u.height))
            result = u;
    }
    return result;
}

std::set<int> repeatedLines(const std::vector<PageLine>& lines, const OtherPages& others)
{
    std::set<int> result;
    if (others.empty())
        return result;
    const int need = needed(kRepeatShare, others.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString key = lineKey(lines[i].text);
        const QPointF c = centre(lines[i].rect);
        int count = 0;
        for (const std::vector<PageLine>& page : others) {
            const bool holds = std::any_of(page.begin(), page.end(), [&](const PageLine& l) {
                const QPointF d = centre(l.rect) - c;
                return std::abs(d.x()) < kRepeatReach && std::abs(d.y()) < kRepeatReach
                    && lineKey(l.text) == key;
            });
            count += holds ? 1 : 0;
        }
        if (count >= need)
            result.insert(int(i));
    }
    return result;
}

std::set<int> alignedLines(const std::vector<PageLine>& lines, const OtherPages& others)
{
    std::set<int> result;
    if (others.empty()) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            result.insert(int(i));
        return result;
    }
    const int need = needed(kAlignShare, others.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const NormRect& r = lines[i].rect;
        const double s = lines[i].size;
        int count = 0;
        for (const std::vector<PageLine>& page : others) {
            const bool holds = std::any_of(page.begin(), page.end(), [&](const PageLine& l) {
                const bool x = std::abs(l.rect.x - r.x) < kAlignX
                    || std::abs(l.rect.midX() - r.midX()) < kAlignX;
                return x && std::abs(l.rect.midY() - r.midY()) < kAlignY && kSizeLow * s < l.size
                    && l.size < kSizeHigh * s;
            });
            count += holds ? 1 : 0;
        }
        if (count >= need)
            result.insert(int(i));
    }
    return result;
}

void growBox(const std::vector<int>& candidates, std::set<int>& used, NormRect& box,
    const std::vector<PageLine>& lines, double gapXLimit, double gapYLimit)
{
    std::set<int> rejected;
    for (;;) {
        std::optional<int> best;
        double bestSum = std::numeric_limits<double>::infinity();
        for (int j : candidates) {
            if (used.count(j) || rejected.count(j))
                continue;
            const double dx = gapX(lines[std::size_t(j)].rect, box);
            const double dy = gapY(lines[std::size_t(j)].rect, box);
            if (dx <= gapXLimit && dy <= gapYLimit && dx + dy < bestSum) {
                best = j;
                bestSum = dx + dy;
            }
        }
        if (!best)
            return;
        const NormRect u = box.united(lines[std::size_t(*best)].rect);
        if (isPlausibleBox(u.width, u.height)) {
            box = u;
            used.insert(*best);
        } else {
            rejected.insert(*best);
        }
    }
}

namespace {

// Lines within reach of the number's line, by index into the page's lines.
std::vector<int> neighbourhoodOf(const NormRect& hitRect, const std::vector<PageLine>& lines,
    double pageWidth, double pageHeight)
{
    std::vector<int> neighbourhood;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        if (gapX(lines[j].rect, hitRect) * pageWidth < kNeighbourhood
            && gapY(lines[j].rect, hitRect) * pageHeight < kNeighbourhood)
            neighbourhood.push_back(int(j));
    }
    return neighbourhood;
}

// A line citing another drawing ("REFER TO DETAIL 8/S-201") belongs to notes, never to the title
// block, however steadily it stands from sheet to sheet.
std::set<int> referenceLines(
    const std::vector<PageLine>& lines, double pageWidth, double pageHeight)
{
    std::set<int> references;
    for (const TitleBlockParser::Candidate& candidate :
        TitleBlockParser::numberCandidates(pageText(lines, pageWidth, pageHeight)))
        if (candidate.reference)
            references.insert(candidate.line);
    return references;
}

// The grown box, widened to the sheet edge when it reaches near it, padded and clamped.
NormRect finishedBox(const NormRect& box)
{
    double width = box.width, height = box.height;
    if (box.x + width > kEdgeZone)
        width = std::min(box.x + width + kEdgeReach, 1.0) - box.x;
    if (box.y + height > kEdgeZone)
        height = std::min(box.y + height + kEdgeReach, 1.0) - box.y;
    return NormRect(box.x - kPadding, box.y - kPadding, width + 2 * kPadding, height + 2 * kPadding)
        .clamped();
}

}  // namespace

NormRect boxAroundHit(int hit, const std::vector<PageLine>& lines, const OtherPages& others,
    double pageWidth, double pageHeight)
{
    const NormRect hitRect = lines[std::size_t(hit)].rect;
    const double hitSize = lines[std::size_t(hit)].size;

    const std::vector<int> neighbourhood = neighbourhoodOf(hitRect, lines, pageWidth, pageHeight);
    std::vector<PageLine> near;
    for (int j : neighbourhood)
        near.push_back(lines[std::size_t(j)]);
    std::set<int> repeated, aligned;
    for (int nearIndex : repeatedLines(near, others))
        repeated.insert(neighbourhood[std::size_t(nearIndex)]);
    for (int nearIndex : alignedLines(near, others))
        aligned.insert(neighbourhood[std::size_t(nearIndex)]);

    const double gapXLimit
        = pageWidth > 1 ? std::max(kGapXPoints / pageWidth, kMinGapShare) : kGapXPoints;
    const double gapYLimit
        = pageHeight > 1 ? std::max(kGapYPoints / pageHeight, kMinGapShare) : kGapYPoints;

    const std::set<int> references = referenceLines(lines, pageWidth, pageHeight);
    std::vector<int> joinable;
    for (int j : neighbourhood)
        if (!references.count(j))
            joinable.push_back(j);

    // First growth: lines that repeat, or line up with letters not much smaller than the
    // number's, nearest first.
    NormRect box = hitRect;
    std::set<int> used { hit };
    std::vector<int> firstCandidates;
    for (int j : joinable) {
        if (repeated.count(j)
            || (lines[std::size_t(j)].size >= kSmallLetters * hitSize && aligned.count(j))
            || others.empty())
            firstCandidates.push_back(j);
    }
    growBox(firstCandidates, used, box, lines, gapXLimit, gapYLimit);

    // Along the bottom edge the title and project cells stand beside the number's, often
    // farther off than the gap above: take those of the number's row from the whole
    // neighbourhood.
    if (box.y > kBottomBand)
        growBox(firstCandidates, used, box, lines, kNeighbourhood / std::max(1.0, pageWidth), 0);

    // Second growth: whatever lies right against the box.
    growBox(joinable, used, box, lines, kCloseX, kCloseY);

    return finishedBox(box);
}

}  // namespace RegionSuggester

}  // namespace qw
