// Re-deciding each page's number and title with what the rest of the set offers: recognition
// reads of the page, the set's usual number places, the page's bookmark, where titles usually
// sit, and whether cleanup of a recognized title changed anything.
#include "core/reading/SheetAnalyzer.h"

#include "core/reading/OCRCleanup.h"
#include "core/reading/SheetNumber.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace SheetAnalyzer {

namespace {

using TitleBlockParser::Result;
using TitleBlockParser::TitleSource;

// Most alternative numbers a record keeps.
constexpr int kMaxAlternatives = 5;

const TextLine* lineAt(const RegionText& text, const std::optional<int>& index)
{
    if (!index || *index < 0 || *index >= text.lines.size())
        return nullptr;
    return &text.lines[*index];
}

QString titleKey(const QString& title)
{
    return UnicodeText::splitWhitespace(UnicodeText::upper(title)).join(QLatin1Char(' '));
}

double upperMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool sitsAt(const Place& p, const Place& place)
{
    return std::min(std::abs(p.x - place.x), std::abs(p.mid - place.mid)) < 36
        && std::abs(p.y - place.y) < 60 && 0.6 * place.size < p.size && p.size < 1.6 * place.size;
}

// `first` followed by the entries of `rest` that equal none of `drop`.
QStringList withFirst(const QString& first, const QStringList& rest, const QStringList& drop)
{
    QStringList out;
    if (!first.isEmpty())
        out << first;
    for (const QString& a : rest)
        if (!drop.contains(a))
            out << a;
    return out;
}

SetEvidence pageEvidence(const SetEvidence& evidence, const Bookmarks& bookmarks, int page)
{
    SetEvidence e = evidence;
    const auto it = bookmarks.find(page);
    e.bookmark = it == bookmarks.end() ? std::nullopt : std::optional(it->second);
    return e;
}

bool hasVocabularyWord(const QString& title)
{
    static const QRegularExpression letters = UnicodeText::regex(QStringLiteral("\\p{L}+"));
    const QString upper = UnicodeText::upper(title);
    for (auto it = letters.globalMatch(upper); it.hasNext();) {
        const QString word = it.next().captured();
        if (UnicodeText::characterCount(word) >= 4 && OCRCleanup::vocabulary().contains(word))
            return true;
    }
    return false;
}

}  // namespace

Results parsePages(const Bookmarks& bookmarks, const Texts& texts, const SetEvidence& evidence)
{
    Results results;
    results.reserve(texts.size());
    for (const RegionText& text : texts)
        results.push_back(
            TitleBlockParser::parse(text, pageEvidence(evidence, bookmarks, text.page)));
    return results;
}

std::optional<Place> titlePlace(int i, const Results& results, const Texts& texts)
{
    const Result& r = results[std::size_t(i)];
    if (r.titleLines.isEmpty())
        return std::nullopt;
    const TextLine* line = lineAt(texts[std::size_t(i)], r.titleLines.first());
    if (!line)
        return std::nullopt;
    const QRectF rect = line->rect.normalized();
    return Place { rect.left(), rect.center().x(), rect.top(), line->size };
}

std::optional<Place> usualTitlePlace(
    const std::vector<int>& positions, const Results& results, const Texts& texts)
{
    std::vector<double> xs, mids, ys, sizes;
    for (int i : positions) {
        if (const auto p = titlePlace(i, results, texts)) {
            xs.push_back(p->x);
            mids.push_back(p->mid);
            ys.push_back(p->y);
            sizes.push_back(p->size);
        }
    }
    if (xs.size() < 3)
        return std::nullopt;
    return Place { upperMedian(xs), upperMedian(mids), upperMedian(ys), upperMedian(sizes) };
}

bool guessedTitlesAgree(const std::optional<Place>& place, const std::vector<int>& guessed,
    const Results& results, const Texts& texts, const std::vector<int>& labelled)
{
    if (!place || guessed.size() < 3)
        return false;
    QStringList titles;
    for (int g : guessed) {
        const auto p = titlePlace(g, results, texts);
        if (p && sitsAt(*p, *place))
            titles << titleKey(results[std::size_t(g)].title);
    }
    if (labelled.size() >= 3)
        return true;
    const double m = titles.size();
    titles.removeDuplicates();
    const double d = titles.size();
    return m >= 0.6 * double(guessed.size()) && d >= 0.6 * m;
}

SheetRecord resolveSet(int i, const Texts& texts, const Results& results,
    const SetEvidence& evidence, const Bookmarks& bookmarks, const std::set<int>& offSpot,
    bool agree, const std::optional<Place>& place)
{
    const RegionText& T = texts[std::size_t(i)];
    Result R = results[std::size_t(i)];
    const SetEvidence E = pageEvidence(evidence, bookmarks, T.page);
    const std::optional<SheetBookmark>& bm = E.bookmark;
    QList<RegionText> reads = T.again;
    reads.append(T.recognized);
    const int n = int(texts.size());

    // 1. Cleanup: parse the text as recognized; a changed number means cleanup went too far.
    std::optional<QString> ocrRead;
    std::vector<OCRChange> ocrChanges;
    std::vector<OCRTie> ocrTies;
    const bool cleaned = std::any_of(T.lines.begin(), T.lines.end(),
        [](const TextLine& l) { return l.read.has_value() || !l.ocrTies.isEmpty(); });
    if (cleaned) {
        RegionText raw = T;
        for (TextLine& line : raw.lines) {
            if (line.read)
                line.text = *line.read;
            line.read.reset();
            line.ocrChanges.clear();
            line.ocrTies.clear();
        }
        const Result rawResult = TitleBlockParser::parse(raw, E);
        if (rawResult.number == R.number) {
            for (int index : R.titleLines) {
                if (const TextLine* line = lineAt(T, index)) {
                    ocrChanges.insert(
                        ocrChanges.end(), line->ocrChanges.begin(), line->ocrChanges.end());
                    ocrTies.insert(ocrTies.end(), line->ocrTies.begin(), line->ocrTies.end());
                }
            }
            if (rawResult.title != R.title) {
                ocrRead = rawResult.title;
                if (ocrChanges.empty())
                    ocrChanges.push_back({ rawResult.title, R.title, OCRChange::Kind::candidate });
            } else {
                ocrChanges.clear();
            }
        } else {
            R = rawResult;
            ocrTies.clear();
        }
    }

    QString number = R.number;
    double numberScore = R.numberScore;
    double runnerUp = R.runnerUp;
    double titleScore = R.titleScore;
    QStringList alternatives = R.alternatives;
    double readConfidence = R.readConfidence;
    bool numberLabelled = R.numberLabelled;
    QString title = R.title;
    bool fromRead = false;
    bool unsure = false;
    bool replaceable = false;
    bool titleUnsure = R.titleOdd;
    QString bookmarkText;
    // A recognition read's number takes the page's place.
    auto takeNumberOf = [&](const Result& a) {
        number = a.number;
        numberScore = a.numberScore;
        runnerUp = a.runnerUp;
        numberLabelled = a.numberLabelled;
        readConfidence = std::min(readConfidence, a.readConfidence);
        fromRead = true;
    };

    if (offSpot.count(i)) {
        // 2. The number sits away from the usual places: a read with its number at a spot wins.
        unsure = true;
        bool taken = false;
        for (const RegionText& A : reads) {
            const Result a = TitleBlockParser::parse(A, E);
            const TextLine* line = lineAt(A, a.numberLine);
            if (!line)
                continue;
            const bool atSpot = std::any_of(
                evidence.spots.begin(), evidence.spots.end(), [&](const SetEvidence::Spot& s) {
                    return s.matches(line->rect, A.frame)
                        && (line->size >= 0.6 * s.size || a.numberLabelled);
                });
            if (!atSpot)
                continue;
            const QString previous = number;
            takeNumberOf(a);
            if (a.number != previous)
                alternatives = withFirst(previous, alternatives, { previous, a.number });
            taken = true;
            break;
        }
        const TextLine* own = lineAt(T, R.numberLine);
        if (!taken && !numberLabelled && !(bm && bm->matches(number)) && own) {
            double largest = 0;
            for (const SetEvidence::Spot& s : evidence.spots)
                largest = std::max(largest, s.size);
            if (own->size < 0.6 * largest) {
                alternatives = withFirst(number, alternatives, { number });
                number.clear();
            }
        }
    } else if (!number.isEmpty()) {
        // 3. The first read with another number decides whether it replaces the page's.
        for (const RegionText& A : reads) {
            const Result a = TitleBlockParser::parse(A, E);
            if (a.number.isEmpty() || a.numberScore < 0.6
                || SheetNumber::compact(a.number) == SheetNumber::compact(number))
                continue;
            const TextLine* theirs = lineAt(A, a.numberLine);
            const TextLine* ours = lineAt(T, R.numberLine);
            if (!theirs || !ours)
                continue;
            unsure = true;
            const bool labelWins = a.numberLabelled && !R.numberLabelled;
            const bool sizeWins
                = a.numberLabelled == R.numberLabelled && theirs->size > 1.4 * ours->size;
            if (labelWins || sizeWins) {
                const QString previous = number;
                takeNumberOf(a);
                alternatives = withFirst(previous, alternatives, { a.number });
            } else {
                alternatives.append(a.number);
                alternatives.removeAll(number);
            }
            break;
        }
    }

    // 4. In a small set an unlabelled number has little to back it.
    if (n <= 4 && !number.isEmpty() && !numberLabelled)
        unsure = true;

    // 5. Source.
    ReadSource source;
    if (T.source == ReadSource::textLayer) {
        source = fromRead ? ReadSource::ocr : ReadSource::textLayer;
        if (!number.isEmpty() && !fromRead && TitleBlockParser::numberLabelUnfilled(T))
            unsure = true;
    } else {
        source = fromRead ? ReadSource::ocr : T.source;
    }

    // 6. Title.
    bool titleDone = false;
    if (R.titleSource == TitleSource::label) {
        replaceable = false;
        titleDone = true;
    } else if (!reads.isEmpty()) {
        const RegionText& X = T.recognized.isEmpty() ? T.again.first() : T.recognized.first();
        const Result x = TitleBlockParser::parse(X, E);
        const bool agrees = number.isEmpty() || x.number.isEmpty()
            || SheetNumber::compact(x.number) == SheetNumber::compact(number);
        if (x.titleSource == TitleSource::label && agrees) {
            title = x.title;
            titleScore = x.titleScore;
            readConfidence = std::min(readConfidence, x.readConfidence);
            titleUnsure = x.titleOdd;
            source = ReadSource::ocr;
            replaceable = false;
            titleDone = true;
        }
    }
    if (!titleDone && R.titleSource == TitleSource::guess) {
        const auto own = titlePlace(i, results, texts);
        if (agree && place && own && sitsAt(*own, *place)) {
            replaceable = titleUnsure = R.titleOdd;
        } else {
            replaceable = titleUnsure = true;
            if (!(n <= 1 || hasVocabularyWord(title))) {
                title.clear();
                titleScore = 0;
            }
        }
    }

    // 7. Bookmark.
    if (bm) {
        if (number.isEmpty() && !bm->number.isEmpty()) {
            number = bm->number;
            numberScore = 0.75;
            runnerUp = 0;
            bookmarkText = bm->text;
        } else if (!number.isEmpty()) {
            bookmarkText = bm->matches(number) ? QString() : bm->text;
        }
        if (!bm->title.isEmpty()) {
            const bool same = sameSheetNumber(bm->title, title);
            if (title.isEmpty() || (replaceable && !same)) {
                title = bm->title;
                titleScore = 0.72;
                bookmarkText = bm->text;
            } else if (same) {
                titleUnsure = false;
            } else {
                bookmarkText = bm->text;
            }
        }
    }

    // 8. Confidence.
    double confidence = 0;
    if (!number.isEmpty()) {
        double c = std::clamp((numberScore - 0.3) / 0.6, 0.0, 1.0);
        if (runnerUp > 0) {
            const double d = (numberScore - runnerUp) / 0.3;
            if (d < 0.4)
                c = 0.4 * c;
            else if (d < 1)
                c = d * c;
        }
        const double titleFactor = titleScore > 0 ? 0.25 * titleScore + 0.75 : 0.75;
        confidence = titleFactor * c;
        if (T.source == ReadSource::ocr)
            confidence *= std::min(1.0, 0.65 * readConfidence + 0.35);
        if (confidence < 0.3 && n >= 4 && bookmarkText.isEmpty()) {
            alternatives.prepend(number);
            number.clear();
        }
        confidence = std::round(confidence * 100) / 100;
    }

    // 9. The record.
    if (number.isEmpty() && title.isEmpty())
        source = ReadSource::none;
    SheetRecord record(
        T.page, number, title, confidence, source, alternatives.mid(0, kMaxAlternatives));
    record.ocrRead = ocrRead;
    record.ocrChanges = std::move(ocrChanges);
    record.ocrTies = std::move(ocrTies);
    record.titleUnsure = titleUnsure && !title.isEmpty();
    record.numberUnsure
        = unsure && bookmarkText.isEmpty() && !(bm && bm->matches(number)) && !number.isEmpty();
    if (!bookmarkText.isEmpty())
        record.bookmark = bookmarkText;
    return record;
}

}  // namespace SheetAnalyzer
