#include "core/reading/RegionSuggester.h"

#include "core/reading/NumberRanking.h"
#include "core/reading/ParserTables.h"
#include "core/reading/TitleFinder.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qw {

namespace RegionSuggester {

namespace {

// A value that is a candidate on more than half of this many samples or more is no sheet number.
constexpr int kFrequentFromSamples = 4;
// Sheet numbers sit near the right or bottom edge.
constexpr double kRightEdge = 0.78;
constexpr double kBottomEdge = 0.8;
// Score terms by where the hit's line sits.
constexpr double kRightHalf = 0.6;
constexpr double kLowerPart = 0.7;
constexpr double kCorner = 0.8;
constexpr double kPlaceBonus = 0.1;
constexpr double kMiddlePenalty = 0.2;
constexpr double kBookmarkBonus = 0.5;
// Cluster factor: a cluster repeating one value everywhere counts 0.4 of one whose values differ.
constexpr double kFactorBase = 0.4;
constexpr double kFactorDistinct = 0.6;
// A number line is across the page when its width times this exceeds its height.
constexpr double kAcross = 1.3;
// A title label's text must leave these words out: they label other things too.
const QStringList& ambiguousTitleLabels()
{
    static const QStringList words { QStringLiteral("DRAWING"), QStringLiteral("CONTENTS") };
    return words;
}
// A strong number label near the number (points) stands for a field this size at least.
constexpr double kLabelReach = 200;
constexpr double kLabelFieldWidth = 250;
constexpr double kLabelFieldHeight = 90;
constexpr double kLabelFieldLines = 10;
// A strong label right above the number joins the box (points).
constexpr double kAboveReach = 60;
// Title lines of the suggester's walk have fewer words than this.
constexpr int kMaxTitleWords = 10;
// A label box reaching past this is widened towards the sheet edge.
constexpr double kLabelEdgeZone = 0.85;
constexpr double kLabelEdgeReach = 0.02;

double gapX(const QRectF& a, const QRectF& b)
{
    return std::max({ 0.0, a.left() - b.right(), b.left() - a.right() });
}

double gapY(const QRectF& a, const QRectF& b)
{
    return std::max({ 0.0, a.top() - b.bottom(), b.top() - a.bottom() });
}

// The smallest rectangle holding both (Qt's own union skips empty rectangles).
QRectF unite(const QRectF& a, const QRectF& b)
{
    const double l = std::min(a.left(), b.left()), t = std::min(a.top(), b.top());
    const double r = std::max(a.right(), b.right()), btm = std::max(a.bottom(), b.bottom());
    return QRectF(l, t, r - l, btm - t);
}

bool suggesterLine(const QString& text)
{
    return !TitleBlockParser::isOtherLabel(text) && !TitleBlockParser::isBoilerplate(text)
        && TitleBlockParser::words(text).size() < kMaxTitleWords;
}

bool isBareTitleLabel(const QString& text)
{
    const std::optional<TitleBlockParser::LabelMatch> m
        = TitleBlockParser::matchLabel(text, TitleBlockParser::titleLabels());
    return m && m->rest.isEmpty()
        && !ambiguousTitleLabels().contains(TitleBlockParser::labelForm(text));
}

bool isStrongNumberLabel(const QString& text)
{
    return TitleBlockParser::numberLabel(text) == TitleBlockParser::NumberLabel::strong;
}

// The box of one agreeing hit in points of its page, and whether a title label made it.
std::pair<NormRect, bool> hitBox(const Hit& h, const Sample& sample)
{
    const double W = sample.width, H = sample.height;
    const RegionText T = pageText(sample.lines, W, H);
    const QList<TextLine>& lines = T.lines;
    const QRectF R = lines[h.line].rect;

    std::optional<int> label;
    double labelSum = 0;
    for (int k = 0; k < lines.size(); ++k) {
        if (!isBareTitleLabel(lines[k].text))
            continue;
        const double dx = gapX(lines[k].rect, R), dy = gapY(lines[k].rect, R);
        if (dx < kLabelReachX && dy < kLabelReachY && (!label || dx + dy < labelSum)) {
            label = k;
            labelSum = dx + dy;
        }
    }

    QRectF B = R;
    const bool labelled = label && R.width() * kAcross > R.height();
    if (labelled) {
        B = unite(B, lines[*label].rect);
        const auto accept = [&](int k) { return suggesterLine(lines[k].text); };
        TitleBlockParser::TitleWalkVariant variant;
        variant.bareNumberLabelEnds = false;
        variant.sideLineTest = accept;
        for (int k : TitleBlockParser::titleNearNumber(
                 *label, lines, true, true, {}, accept, std::nullopt, variant))
            B = unite(B, lines[k].rect);
    }

    const QList<TitleBlockParser::Candidate> candidates = TitleBlockParser::numberCandidates(T);
    const bool strongCandidate = std::any_of(candidates.begin(), candidates.end(),
        [](const auto& c) { return c.label == TitleBlockParser::NumberLabel::strong; });
    if (!strongCandidate) {
        for (const TextLine& M : lines) {
            if (!isStrongNumberLabel(M.text) || TitleBlockParser::isSheetCountLine(M.text))
                continue;
            if (gapX(M.rect, R) < kLabelReach && gapY(M.rect, R) < kLabelReach) {
                const QRectF field = QRectF(M.rect.left(), M.rect.top(),
                    std::max(kLabelFieldWidth, M.rect.width()),
                    std::max(kLabelFieldHeight, kLabelFieldLines * M.rect.height()))
                                         .intersected(QRectF(0, 0, W, H));
                if (!field.isEmpty())
                    B = unite(B, field);
            }
        }
    }
    for (const TextLine& M : lines) {
        if (!isStrongNumberLabel(M.text))
            continue;
        if (M.rect.right() > R.left() - kAboveReach && R.right() + kAboveReach > M.rect.left()
            && R.center().y() > M.rect.center().y() && R.top() - M.rect.bottom() < kAboveReach)
            B = unite(B, M.rect);
    }

    const double w = std::max(1.0, W), ht = std::max(1.0, H);
    return { NormRect(B.x() / w, B.y() / ht, B.width() / w, B.height() / ht), labelled };
}

}  // namespace

size_t qHash(const Suggestion& s, size_t seed) noexcept
{
    return qHashMulti(
        seed, s.rect.x, s.rect.y, s.rect.width, s.rect.height, s.samplePage, s.support);
}

RegionText pageText(const std::vector<PageLine>& lines, double width, double height)
{
    QList<TextLine> out;
    out.reserve(qsizetype(lines.size()));
    for (const PageLine& l : lines) {
        out.append(TextLine(l.text,
            QRectF(
                l.rect.x * width, l.rect.y * height, l.rect.width * width, l.rect.height * height),
            l.size, TextDirection::horizontal, l.confidence));
    }
    return RegionText(0, std::move(out), ReadSource::textLayer, QSizeF(width, height));
}

std::vector<Hit> hits(const std::vector<Sample>& samples, const Bookmarks& bookmarks)
{
    const int N = int(samples.size());
    QHash<QString, int> pageCount;
    std::vector<QList<TitleBlockParser::Candidate>> candidates;
    for (const Sample& s : samples) {
        candidates.push_back(
            TitleBlockParser::numberCandidates(pageText(s.lines, s.width, s.height)));
        QSet<QString> values;
        for (const auto& c : candidates.back())
            values.insert(c.value);
        for (const QString& v : values)
            ++pageCount[v];
    }

    std::vector<Hit> result;
    for (int p = 0; p < N; ++p) {
        const auto bookmark = bookmarks.find(p);
        for (const TitleBlockParser::Candidate& c : candidates[std::size_t(p)]) {
            const NormRect& r = samples[std::size_t(p)].lines[std::size_t(c.line)].rect;
            const double cx = r.x + r.width * 0.5, cy = r.y + r.height * 0.5;
            if (N >= kFrequentFromSamples && 2 * pageCount.value(c.value) > N)
                continue;
            // A reference to another drawing ("REFER TO DETAIL 8/S-201") loses in the parse, so
            // it must not place the box either, however well it stands.
            if (c.reference)
                continue;
            const bool matched = bookmark != bookmarks.end() && bookmark->second.matches(c.value);
            const bool strong = c.label == TitleBlockParser::NumberLabel::strong;
            const bool atEdge = c.alone && c.form != SheetNumber::Form::digitsOnly
                && (cx > kRightEdge || cy > kBottomEdge);
            if (!(matched || c.form == SheetNumber::Form::standard || strong || atEdge))
                continue;
            double score = c.base;
            if (cx > kRightHalf || cy > kLowerPart)
                score += kPlaceBonus;
            if (cx > kCorner && cy > kCorner)
                score += kPlaceBonus;
            if (cx < kRightHalf && cy < kLowerPart)
                score -= kMiddlePenalty;
            if (matched)
                score += kBookmarkBonus;
            if (!(score > kHitThreshold))
                continue;
            result.push_back({ p, cx, cy, c.value, score, c.line, strong || matched });
        }
    }
    return result;
}

std::vector<Hit> agreeingHits(const std::vector<Hit>& all, int sampleCount)
{
    QSet<std::pair<long long, long long>> seen;
    std::vector<Hit> best;
    double bestScore = 0;
    bool haveBest = false;
    for (const Hit& h : all) {
        const std::pair<long long, long long> cell { static_cast<long long>(
                                                         std::trunc(h.x * kSeedGrid)),
            static_cast<long long>(std::trunc(h.y * kSeedGrid)) };
        if (seen.contains(cell))
            continue;
        seen.insert(cell);

        std::map<int, Hit> kept;  // one per sample, ordered by sample position
        for (const Hit& g : all) {
            if (!(std::abs(g.x - h.x) < kClusterReach && std::abs(g.y - h.y) < kClusterReach))
                continue;
            auto it = kept.find(g.page);
            if (it == kept.end())
                kept.emplace(g.page, g);
            else if (g.score > it->second.score)
                it->second = g;
        }
        const int n = int(kept.size());
        double S = 0;
        QSet<QString> values;
        for (const auto& [page, g] : kept) {
            S += g.score;
            values.insert(g.value);
        }
        const double factor
            = sampleCount > 1 ? kFactorBase + kFactorDistinct * double(values.size()) / n : 1.0;
        const double score = (S / std::max(n, 1)) * (n * factor);
        if (!haveBest || score > bestScore) {
            haveBest = true;
            bestScore = score;
            best.clear();
            for (const auto& [page, g] : kept)
                best.push_back(g);
        }
    }
    return best;
}

namespace {

// Each page without an agreeing hit takes its best sure hit close to the anchor, when it has one.
void completeFromOtherPages(
    std::vector<Hit>& agreeing, const std::vector<Hit>& all, const Hit& anchor, int pageCount)
{
    for (int page = 0; page < pageCount; ++page) {
        if (std::any_of(agreeing.begin(), agreeing.end(),
                [page](const Hit& hit) { return hit.page == page; }))
            continue;
        const Hit* pick = nullptr;
        for (const Hit& hit : all) {
            if (hit.page != page || !hit.sure || !(std::abs(hit.x - anchor.x) < kCompleteReachX)
                || !(std::abs(hit.y - anchor.y) < kCompleteReachY))
                continue;
            if (!pick || hit.score > pick->score)
                pick = &hit;
        }
        if (pick)
            agreeing.push_back(*pick);
    }
}

// When most hits came with a label, the hits' boxes merged and padded, reaching the page's edge
// when close to it; none otherwise.
std::optional<NormRect> labelledBox(
    const std::vector<Hit>& agreeing, const std::vector<Sample>& samples, const Hit& anchor)
{
    std::vector<NormRect> boxes;
    int labelled = 0;
    for (const Hit& hit : agreeing) {
        const auto [box, fromLabel] = hitBox(hit, samples[std::size_t(hit.page)]);
        boxes.push_back(box);
        labelled += fromLabel ? 1 : 0;
    }
    if (2 * labelled < int(agreeing.size()))
        return std::nullopt;
    const std::optional<NormRect> merged = mergeBoxes(boxes);
    if (!merged)
        return std::nullopt;
    const Sample& anchorSample = samples[std::size_t(anchor.page)];
    const double padX = kLabelPadX / std::max(1.0, anchorSample.width);
    const double padY = kLabelPadY / std::max(1.0, anchorSample.height);
    const NormRect around(merged->x - padX, merged->y - padY, merged->width + 2 * padX,
        merged->height + 2 * padY);
    NormRect padded = around.clamped();
    if (padded.x + padded.width > kLabelEdgeZone)
        padded.width = std::min(padded.x + padded.width + kLabelEdgeReach, 1.0) - padded.x;
    if (padded.y + padded.height > kLabelEdgeZone)
        padded.height = std::min(padded.y + padded.height + kLabelEdgeReach, 1.0) - padded.y;
    return padded.clamped();
}

// The boxes grown around each hit against the other pages, merged; none when nothing merges.
std::optional<NormRect> grownBox(
    const std::vector<Hit>& agreeing, const std::vector<Sample>& samples)
{
    std::vector<NormRect> grown;
    for (const Hit& hit : agreeing) {
        OtherPages others;
        for (std::size_t page = 0; page < samples.size(); ++page) {
            if (int(page) != hit.page)
                others.push_back(samples[page].lines);
        }
        const Sample& sample = samples[std::size_t(hit.page)];
        grown.push_back(boxAroundHit(hit.line, sample.lines, others, sample.width, sample.height));
    }
    const std::optional<NormRect> merged = mergeBoxes(grown);
    if (!merged)
        return std::nullopt;
    return merged->clamped();
}

}  // namespace

std::optional<Suggestion> suggest(const std::vector<Sample>& samples, const Bookmarks& bookmarks)
{
    const int pageCount = int(samples.size());
    const std::vector<Hit> all = hits(samples, bookmarks);
    if (all.empty())
        return std::nullopt;
    std::vector<Hit> agreeing = agreeingHits(all, pageCount);

    const Hit anchor
        = *std::min_element(agreeing.begin(), agreeing.end(), [](const Hit& a, const Hit& b) {
              if (a.score != b.score)
                  return a.score > b.score;
              return a.page < b.page;
          });
    const int support = int(agreeing.size());

    completeFromOtherPages(agreeing, all, anchor, pageCount);
    std::optional<NormRect> rect = labelledBox(agreeing, samples, anchor);
    if (!rect)
        rect = grownBox(agreeing, samples);
    if (!rect)
        return std::nullopt;
    return Suggestion { *rect, anchor.page, support };
}

}  // namespace RegionSuggester

}  // namespace qw
