// Set evidence: what the pages of a set share (boilerplate lines, repeated values, the usual
// places of the sheet number) and the pages whose number sits away from those places.
#include "core/reading/SheetAnalyzer.h"

#include "platform/text/UnicodeText.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

namespace qw {

namespace SheetAnalyzer {

namespace {

using TitleBlockParser::Candidate;
using TitleBlockParser::NumberLabel;

// The share is rounded up and minPages is the floor under it: with 3 and 0.5, seven pages need 4,
// and four pages need 3 rather than 2.
int atLeast(int minPages, double share, int n)
{
    return std::max(minPages, int(std::ceil(share * n)));
}

// One line spaced or cased differently on two pages must count as the same.
QString lineKey(const QString& text)
{
    return UnicodeText::splitWhitespace(UnicodeText::upper(text)).join(QLatin1Char(' '));
}

bool validLine(const RegionText& text, int line)
{
    return line >= 0 && line < text.lines.size();
}

// One page's member of a cluster.
struct Member {
    int page;
    // Points into the hits built by findSpots, which must outlive the members and stay unchanged
    // while they are in use.
    const Hit* hit;
};

}  // namespace

// Counts pages, not occurrences: a line standing twice on one page adds one. Fewer than four pages
// give nothing, whatever minPages says.
QSet<QString> repeatedLines(const Texts& texts, int minPages, double share)
{
    const int n = int(texts.size());
    QSet<QString> result;
    if (n < 4)
        return result;
    QHash<QString, int> pages;
    for (const RegionText& text : texts) {
        QSet<QString> seen;
        for (const TextLine& line : text.lines)
            seen.insert(lineKey(line.text));
        for (const QString& key : seen)
            ++pages[key];
    }
    const int need = atLeast(minPages, share, n);
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        if (it.value() >= need)
            result.insert(it.key());
    return result;
}

// Gathers the candidates of each page, counts their values by page, then finds the spots from
// both. The shapes, numbering and bookmark are left empty here.
SetEvidence buildEvidence(const Texts& texts)
{
    const int n = int(texts.size());
    SetEvidence evidence;
    // Of thirty pages a line needs 15 here, and 29 for the stricter set below, which stays empty
    // under five pages.
    evidence.boilerplate = repeatedLines(texts, 3, 0.5);
    if (n >= 5)
        evidence.everywhere = repeatedLines(texts, 5, 0.95);

    std::vector<QList<Candidate>> candidates;
    candidates.reserve(texts.size());
    QHash<QString, int> valuePages;
    for (const RegionText& text : texts) {
        candidates.push_back(TitleBlockParser::numberCandidates(text));
        QSet<QString> seen;
        for (const Candidate& c : candidates.back())
            seen.insert(c.value);
        for (const QString& value : seen)
            ++valuePages[value];
    }
    if (n >= 5) {
        // Twelve pages need 4, the floor; 33 pages need 7.
        const int need = atLeast(4, 0.2, n);
        for (auto it = valuePages.cbegin(); it != valuePages.cend(); ++it)
            if (it.value() >= need)
                evidence.repeated.insert(it.key());
    }
    // Must come after the repeated values are complete, since a lone number with a repeated value
    // may not seed a spot.
    evidence.spots = findSpots(texts, candidates, evidence.repeated);
    return evidence;
}

namespace {

// Numbers that may mark where the sheet number sits: strong labels, and lone numbers unless
// their value repeats across the set.
std::vector<Hit> numberHits(const Texts& texts, const std::vector<QList<Candidate>>& candidates,
    const QSet<QString>& repeated)
{
    std::vector<Hit> hits;
    const int pageCount = int(texts.size());
    for (int i = 0; i < pageCount && i < int(candidates.size()); ++i) {
        const RegionText& text = texts[std::size_t(i)];
        for (const Candidate& candidate : candidates[std::size_t(i)]) {
            // The line test matters beyond this loop: spotAround later indexes the page's lines by
            // the same position unchecked.
            if (candidate.reference || candidate.label == NumberLabel::other
                || !validLine(text, candidate.line))
                continue;
            const bool strong = candidate.label == NumberLabel::strong;
            const bool hit
                = repeated.contains(candidate.value) ? strong : (strong || candidate.alone);
            if (hit)
                hits.push_back({ i, text.lines[candidate.line].rect, text.frame, candidate });
        }
    }
    return hits;
}

// The hits a place holds on pages of a like frame, the best one per page, pages in the order
// first met.
std::vector<Member> membersAt(
    const SetEvidence::Spot& place, const std::vector<const Hit*>& remaining)
{
    const double frameWidth = place.frame.width();
    const double frameHeight = place.frame.height();
    std::vector<Member> members;
    for (const Hit* hit : remaining) {
        // Written as a negated < so that an empty frame is turned away, since 0 < 0 is false.
        if (!(std::abs(hit->frame.width() - frameWidth) < 0.25 * frameWidth)
            || !(std::abs(hit->frame.height() - frameHeight) < 0.25 * frameHeight))
            continue;
        if (!place.holds(hit->rect, hit->frame))
            continue;
        auto it = std::find_if(members.begin(), members.end(),
            [&](const Member& member) { return member.page == hit->page; });
        // The higher base wins the page; on a tie the hit met first stays.
        if (it == members.end())
            members.push_back({ hit->page, hit });
        else if (hit->c.base > it->hit->c.base)
            it->hit = hit;
    }
    return members;
}

// The pages travel with the spot so that findSpots can strike them off once it is chosen.
struct ScoredSpot {
    double score;
    SetEvidence::Spot spot;
    std::vector<int> pages;
};

// The place a seed hit proposes, with its score, when enough pages share it with distinct,
// number-like values and it beats `toBeat`; none otherwise.
std::optional<ScoredSpot> spotAround(const Hit& seed, const std::vector<const Hit*>& remaining,
    const Texts& texts, int minPages, std::optional<double> toBeat)
{
    // The seed's own centre and frame become the place. They are not averaged over the members, so
    // the choice of seed decides which pages are gathered.
    SetEvidence::Spot place;
    place.x = seed.rect.x() + seed.rect.width() * 0.5;
    place.y = seed.rect.y() + seed.rect.height() * 0.5;
    place.frame = seed.frame;

    const std::vector<Member> members = membersAt(place, remaining);
    const int pageCount = int(members.size());
    if (pageCount < minPages)
        return std::nullopt;
    QSet<QString> values;
    int strong = 0, letters = 0, standard = 0;
    double sizes = 0;
    for (const Member& member : members) {
        const Candidate& candidate = member.hit->c;
        values.insert(candidate.value);
        strong += candidate.label == NumberLabel::strong;
        letters += candidate.form != SheetNumber::Form::digitsOnly;
        standard += candidate.form == SheetNumber::Form::standard
            || candidate.form == SheetNumber::Form::twoGroups;
        sizes += candidate.relativeSize;
    }
    // Ten pages with six different values give 0.6 and are turned down: a sheet number should
    // change from page to page.
    const double distinct = double(values.size()) / pageCount;
    if (distinct < 0.7)
        return std::nullopt;
    const double strongShare = double(strong) / pageCount;
    const double letterShare = double(letters) / pageCount;
    const double standardShare = double(standard) / pageCount;
    const double meanSize = sizes / pageCount;
    if (letterShare < 0.5 && strongShare < 0.5)
        return std::nullopt;
    // Ten pages with distinct, strongly labelled, standard numbers and a mean size of 1 score 1.7
    // * 10 = 17. With only eight different values the square of 0.8 brings that down to 10.88, so
    // repeats cost more than their share.
    const double score = (0.2 * standardShare + 0.5 * meanSize + 0.6 * strongShare + 0.4)
        * pageCount * distinct * distinct;
    if (toBeat && !(score > *toBeat))
        return std::nullopt;
    std::vector<double> glyphs;
    std::vector<int> pages;
    for (const Member& member : members) {
        glyphs.push_back(texts[std::size_t(member.page)].lines[member.hit->c.line].size);
        pages.push_back(member.page);
    }
    std::sort(glyphs.begin(), glyphs.end());
    place.letters = letterShare >= 0.5;
    place.pages = pageCount;
    // Sizes 8, 10, 12 and 14 give 12.
    place.size = glyphs[glyphs.size() / 2];
    return ScoredSpot { score, place, std::move(pages) };
}

}  // namespace

// Greedy search: each round takes the best-scoring place among the pages not yet covered, then
// removes its pages so that the next round looks for another usual place. It ends at kMaxSpots,
// when too few pages are left, or when no place qualifies. Under four pages there are no spots.
QList<SetEvidence::Spot> findSpots(const Texts& texts,
    const std::vector<QList<Candidate>>& candidates, const QSet<QString>& repeated)
{
    const int pageCount = int(texts.size());
    QList<SetEvidence::Spot> spots;
    if (pageCount < 4)
        return spots;

    const std::vector<Hit> hits = numberHits(texts, candidates, repeated);
    std::set<int> left;
    for (const Hit& hit : hits)
        left.insert(hit.page);
    // Sixty pages need 5 on a spot; small sets need 3.
    const int minPages = atLeast(3, 0.08, pageCount);

    while (spots.size() < kMaxSpots && int(left.size()) >= minPages) {
        std::vector<const Hit*> remaining;
        for (const Hit& hit : hits)
            if (left.count(hit.page))
                remaining.push_back(&hit);

        std::optional<ScoredSpot> best;
        std::set<std::array<long long, 4>> tried;
        for (const Hit* seed : remaining) {
            const QRectF& rect = seed->rect;
            const double centerX = rect.x() + rect.width() * 0.5;
            const double centerY = rect.y() + rect.height() * 0.5;
            // Seeds in the same 16-point cell, with frames in the same 40-point step, would
            // propose nearly the same place, so only the first is tried. Centres at x 801 and 815
            // both fall in column 50.
            const std::array<long long, 4> cell = { (long long)(centerX * 0.0625),
                (long long)(centerY * 0.0625), (long long)(seed->frame.width() / 40),
                (long long)(seed->frame.height() / 40) };
            if (!tried.insert(cell).second)
                continue;
            if (int(tried.size()) >= kMaxSeedCells)
                continue;
            auto scored = spotAround(*seed, remaining, texts, minPages,
                best ? std::optional<double>(best->score) : std::nullopt);
            if (scored)
                best = std::move(scored);
        }
        if (!best)
            break;
        spots.append(best->spot);
        // A chosen spot holds at least minPages of these pages, so each round shrinks the set and
        // the loop ends.
        for (int page : best->pages)
            left.erase(page);
    }
    return spots;
}

// Needs results in the order of texts. Pages without a valid number line are left out of the count
// altogether.
std::set<int> offSpotPages(const Texts& texts, const Results& results, const SetEvidence& evidence)
{
    std::set<int> off;
    if (evidence.spots.isEmpty())
        return off;
    int total = 0, on = 0;
    for (std::size_t i = 0; i < texts.size() && i < results.size(); ++i) {
        const RegionText& text = texts[i];
        const TitleBlockParser::Result& r = results[i];
        if (!r.numberLine || !validLine(text, *r.numberLine))
            continue;
        ++total;
        const TextLine& line = text.lines[*r.numberLine];
        bool taken = false;
        for (const SetEvidence::Spot& spot : evidence.spots) {
            // The size test keeps small text that happens to stand at the spot from passing as the
            // number: for a spot of size 20, an unlabelled line needs at least 12. A labelled
            // number passes at any size.
            if (spot.matches(line.rect, text.frame)
                && (line.size >= 0.6 * spot.size || r.numberLabelled)) {
                taken = true;
                break;
            }
        }
        if (taken) {
            ++on;
            continue;
        }
        // A page whose frame fits no spot still counts in the total, but isn't reported, as no
        // spot tells where its number belongs.
        const bool framed = std::any_of(evidence.spots.begin(), evidence.spots.end(),
            [&](const SetEvidence::Spot& s) { return s.fitsFrame(text.frame); });
        if (framed)
            off.insert(int(i));
    }
    // The spots are believed only when they hold on four pages and on 60 percent of those counted:
    // 6 of 10 is enough, 5 of 9 is not. Otherwise no page is called off its spot.
    if (on >= 4 && 10 * on >= 6 * total)
        return off;
    return {};
}

// Parses each page against evidence built from the same texts, and keeps the stray pages that have
// no recognition read yet.
std::vector<int> offSpotTextLayerPages(const Texts& texts)
{
    const SetEvidence evidence = buildEvidence(texts);
    Results results;
    for (const RegionText& text : texts)
        results.push_back(TitleBlockParser::parse(text, evidence));
    std::vector<int> pages;
    for (int i : offSpotPages(texts, results, evidence)) {
        const RegionText& text = texts[std::size_t(i)];
        if (text.source == ReadSource::textLayer && text.recognized.isEmpty())
            pages.push_back(i);
    }
    return pages;
}

std::vector<int> unlabelledTextLayerPages(const Texts& texts)
{
    const SetEvidence evidence = buildEvidence(texts);
    std::vector<int> pages;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const RegionText& text = texts[i];
        // Pages that already have a further read are passed over here, before the cost of parsing
        // them.
        if (text.source != ReadSource::textLayer || !text.again.isEmpty()
            || !text.recognized.isEmpty())
            continue;
        const TitleBlockParser::Result r = TitleBlockParser::parse(text, evidence);
        if (!r.number.isEmpty() && !r.numberLabelled)
            pages.push_back(int(i));
    }
    // From five texts up, the pages count only when they make up at least half: of ten, 4 give an
    // empty list and 5 are all returned. Smaller sets return what was found.
    if (texts.size() >= 5 && 2 * pages.size() < texts.size())
        return {};
    return pages;
}

std::map<int, std::vector<int>> groupByValue(const std::vector<int>& values)
{
    std::map<int, std::vector<int>> groups;
    for (int v : values)
        groups[v].push_back(v);
    return groups;
}

}  // namespace SheetAnalyzer

}  // namespace qw
