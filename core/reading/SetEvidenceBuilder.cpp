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

int atLeast(int minPages, double share, int n)
{
    return std::max(minPages, int(std::ceil(share * n)));
}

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
    const Hit* hit;
};

}  // namespace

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

SetEvidence buildEvidence(const Texts& texts)
{
    const int n = int(texts.size());
    SetEvidence evidence;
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
        const int need = atLeast(4, 0.2, n);
        for (auto it = valuePages.cbegin(); it != valuePages.cend(); ++it)
            if (it.value() >= need)
                evidence.repeated.insert(it.key());
    }
    evidence.spots = findSpots(texts, candidates, evidence.repeated);
    return evidence;
}

QList<SetEvidence::Spot> findSpots(const Texts& texts,
    const std::vector<QList<Candidate>>& candidates, const QSet<QString>& repeated)
{
    const int n = int(texts.size());
    QList<SetEvidence::Spot> spots;
    if (n < 4)
        return spots;

    std::vector<Hit> hits;
    for (int i = 0; i < n && i < int(candidates.size()); ++i) {
        const RegionText& text = texts[std::size_t(i)];
        for (const Candidate& c : candidates[std::size_t(i)]) {
            if (c.reference || c.label == NumberLabel::other || !validLine(text, c.line))
                continue;
            const bool strong = c.label == NumberLabel::strong;
            const bool hit = repeated.contains(c.value) ? strong : (strong || c.alone);
            if (hit)
                hits.push_back({ i, text.lines[c.line].rect, text.frame, c });
        }
    }

    std::set<int> left;
    for (const Hit& h : hits)
        left.insert(h.page);
    const int minPages = atLeast(3, 0.08, n);

    while (spots.size() < kMaxSpots && int(left.size()) >= minPages) {
        std::vector<const Hit*> remaining;
        for (const Hit& h : hits)
            if (left.count(h.page))
                remaining.push_back(&h);

        struct Best {
            double score;
            SetEvidence::Spot spot;
            std::vector<int> pages;
        };
        std::optional<Best> best;
        std::set<std::array<long long, 4>> tried;

        for (const Hit* seed : remaining) {
            const QRectF& r = seed->rect;
            const double cx = r.x() + r.width() * 0.5;
            const double cy = r.y() + r.height() * 0.5;
            const std::array<long long, 4> cell = { (long long)(cx * 0.0625),
                (long long)(cy * 0.0625), (long long)(seed->frame.width() / 40),
                (long long)(seed->frame.height() / 40) };
            if (!tried.insert(cell).second)
                continue;
            if (int(tried.size()) >= kMaxSeedCells)
                continue;

            SetEvidence::Spot place;
            place.x = cx;
            place.y = cy;
            place.frame = seed->frame;
            const double W = seed->frame.width(), H = seed->frame.height();

            std::vector<Member> members;  // one per page, in the order pages were first met
            for (const Hit* k : remaining) {
                if (!(std::abs(k->frame.width() - W) < 0.25 * W)
                    || !(std::abs(k->frame.height() - H) < 0.25 * H))
                    continue;
                if (!place.holds(k->rect, k->frame))
                    continue;
                auto it = std::find_if(members.begin(), members.end(),
                    [&](const Member& m) { return m.page == k->page; });
                if (it == members.end())
                    members.push_back({ k->page, k });
                else if (k->c.base > it->hit->c.base)
                    it->hit = k;
            }
            const int p = int(members.size());
            if (p < minPages)
                continue;
            QSet<QString> values;
            int strong = 0, letters = 0, standard = 0;
            double sizes = 0;
            for (const Member& m : members) {
                const Candidate& c = m.hit->c;
                values.insert(c.value);
                strong += c.label == NumberLabel::strong;
                letters += c.form != SheetNumber::Form::digitsOnly;
                standard += c.form == SheetNumber::Form::standard
                    || c.form == SheetNumber::Form::twoGroups;
                sizes += c.relativeSize;
            }
            const double distinct = double(values.size()) / p;
            if (distinct < 0.7)
                continue;
            const double strongShare = double(strong) / p;
            const double letterShare = double(letters) / p;
            const double standardShare = double(standard) / p;
            const double meanSize = sizes / p;
            if (letterShare < 0.5 && strongShare < 0.5)
                continue;
            const double score = (0.2 * standardShare + 0.5 * meanSize + 0.6 * strongShare + 0.4)
                * p * distinct * distinct;
            if (best && !(score > best->score))
                continue;
            std::vector<double> glyphs;
            std::vector<int> pages;
            for (const Member& m : members) {
                glyphs.push_back(texts[std::size_t(m.page)].lines[m.hit->c.line].size);
                pages.push_back(m.page);
            }
            std::sort(glyphs.begin(), glyphs.end());
            place.letters = letterShare >= 0.5;
            place.pages = p;
            place.size = glyphs[glyphs.size() / 2];
            best = Best { score, place, std::move(pages) };
        }
        if (!best)
            break;
        spots.append(best->spot);
        for (int page : best->pages)
            left.erase(page);
    }
    return spots;
}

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
        const bool framed = std::any_of(evidence.spots.begin(), evidence.spots.end(),
            [&](const SetEvidence::Spot& s) { return s.fitsFrame(text.frame); });
        if (framed)
            off.insert(int(i));
    }
    if (on >= 4 && 10 * on >= 6 * total)
        return off;
    return {};
}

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
        if (text.source != ReadSource::textLayer || !text.again.isEmpty()
            || !text.recognized.isEmpty())
            continue;
        const TitleBlockParser::Result r = TitleBlockParser::parse(text, evidence);
        if (!r.number.isEmpty() && !r.numberLabelled)
            pages.push_back(int(i));
    }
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
