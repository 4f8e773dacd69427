#include "core/reading/SheetAnalyzer.h"

#include "core/reading/SheetNumber.h"

#include <QHash>

namespace qw {

namespace SheetAnalyzer {

namespace {

// A number read at least this well counts towards the set's confident shapes and numbering.
constexpr double kConfidentScore = 0.8;

// The keys of the first parse's confident numbers that come up often enough to describe the set.
template <typename Key> QSet<QString> confidentKeys(const Results& first, int n, Key key)
{
    QHash<QString, int> counts;
    for (const TitleBlockParser::Result& r : first)
        if (!r.number.isEmpty() && r.numberScore >= kConfidentScore)
            ++counts[key(r.number)];
    const int need = n < 30 ? 3 : n / 10;
    QSet<QString> keys;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= need)
            keys.insert(it.key());
    return keys;
}

// The bookmarks are trusted unless too few pages have one, or they mostly disagree with what the
// pages read and hardly any page offers the bookmark's number at all.
bool trustBookmarks(const Texts& texts, const Results& first, const Bookmarks& bookmarks)
{
    const int n = int(texts.size());
    const int b = int(bookmarks.size());
    if (n >= 2 && b < 2)
        return false;
    int bookmarked = 0, agreeing = 0, candidateHits = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto it = bookmarks.find(texts[i].page);
        if (it == bookmarks.end())
            continue;
        const SheetBookmark& bm = it->second;
        if (!first[i].number.isEmpty()) {
            ++bookmarked;
            agreeing += bm.matches(first[i].number);
        }
        const auto candidates = TitleBlockParser::numberCandidates(texts[i]);
        candidateHits += std::any_of(candidates.begin(), candidates.end(),
            [&](const TitleBlockParser::Candidate& c) { return bm.matches(c.value); });
    }
    return !(2 * agreeing < bookmarked && 2 * candidateHits < b);
}

}  // namespace

QString numbering(const QString& number)
{
    return SheetNumber::shape(number) + QLatin1Char('/') + QString::number(digitRunLength(number));
}

std::vector<SheetRecord> analyze(const Texts& texts, const Bookmarks& given)
{
    const int n = int(texts.size());
    if (n == 0)
        return {};
    SetEvidence evidence = buildEvidence(texts);
    const Results first = parsePages({}, texts, evidence);
    evidence.shapes = confidentKeys(first, n, SheetNumber::shape);
    evidence.numbering = confidentKeys(first, n, numbering);
    const Bookmarks bookmarks = trustBookmarks(texts, first, given) ? given : Bookmarks {};
    // A page whose read took the place of a text layer the page confirms goes back to its text
    // layer, and the set is read again from there (the kept texts replace nothing, so once).
    if (const std::optional<Texts> kept = keptTextLayers(texts, evidence, bookmarks))
        return analyze(*kept, given);
    const Results results = parsePages(bookmarks, texts, evidence);
    const std::set<int> offSpot = offSpotPages(texts, results, evidence);

    std::vector<int> labelled, guessed;
    for (int i = 0; i < n; ++i) {
        if (results[std::size_t(i)].titleSource == TitleBlockParser::TitleSource::label)
            labelled.push_back(i);
        else if (results[std::size_t(i)].titleSource == TitleBlockParser::TitleSource::guess)
            guessed.push_back(i);
    }
    std::optional<Place> place = usualTitlePlace(labelled, results, texts);
    if (!place)
        place = usualTitlePlace(guessed, results, texts);
    const bool agree = guessedTitlesAgree(place, guessed, results, texts, labelled);

    std::vector<SheetRecord> records;
    records.reserve(texts.size());
    for (int i = 0; i < n; ++i) {
        records.push_back(
            resolveSet(i, texts, results, evidence, bookmarks, offSpot, agree, place));
        const RegionText& text = texts[std::size_t(i)];
        records.back().unread = text.unread;
        records.back().missedChecks.assign(text.missedChecks.begin(), text.missedChecks.end());
    }
    refreshFlags(records);
    return records;
}

}  // namespace SheetAnalyzer

}  // namespace qw
