#include "core/reading/TitleBlockParser.h"

#include "core/reading/SheetNumber.h"
#include "platform/text/TextScan.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TitleBlockParser {

namespace {

// Alternatives kept beside the chosen number.
constexpr qsizetype kMaxAlternatives = 4;
// Values scoring no more than this are not worth offering.
constexpr double kAlternativeFloor = 0.1;
// Titles of more lines than this are doubtful.
constexpr qsizetype kMaxTitleLines = 5;
// Recognized title lines read with less confidence than this are doubtful.
constexpr double kLowLineConfidence = 0.4;

double midX(const QRectF& r)
{
    return r.left() + 0.5 * r.width();
}
double midY(const QRectF& r)
{
    return r.top() + 0.5 * r.height();
}

}  // namespace

QString toString(TitleSource source)
{
    switch (source) {
    case TitleSource::label:
        return QStringLiteral("label");
    case TitleSource::guess:
        return QStringLiteral("guess");
    case TitleSource::none:
        break;
    }
    return QStringLiteral("none");
}

std::optional<TitleSource> titleSourceFromString(const QString& name)
{
    for (const TitleSource s : { TitleSource::none, TitleSource::label, TitleSource::guess })
        if (name == toString(s))
            return s;
    return std::nullopt;
}

size_t qHash(const Result& r, size_t seed) noexcept
{
    auto mix = [&seed](size_t h) { seed ^= h + 0x9e3779b9 + (seed << 6) + (seed >> 2); };
    auto mixDouble = [&mix](double d) { mix(::qHash(d + 0.0)); };  // 0 and -0 alike
    mix(::qHash(r.number));
    mix(::qHash(r.title));
    mixDouble(r.numberScore);
    mixDouble(r.runnerUp);
    mixDouble(r.titleScore);
    mix(::qHash(r.alternatives.size()));
    for (const QString& a : r.alternatives)
        mix(::qHash(a));
    mixDouble(r.readConfidence);
    mix(::qHash(r.titleLines.size()));
    for (const int l : r.titleLines)
        mix(::qHash(l));
    mix(::qHash(toString(r.titleSource)));
    mix(::qHash(r.titleOdd));
    mix(::qHash(r.numberLine.has_value()));
    if (r.numberLine)
        mix(::qHash(*r.numberLine));
    mix(::qHash(r.numberLabelled));
    return seed;
}

Result parse(const RegionText& T, const SetEvidence& E)
{
    Result result;
    const QList<TextLine>& lines = T.lines;
    const bool looseSizes = T.source == ReadSource::ocr;

    // 1. Number.
    const QList<Scored> ranked = rankCandidates(T, E);
    double readConfidence = 1.0;
    if (!ranked.isEmpty() && ranked.first().score >= kNumberThreshold) {
        const Scored& b = ranked.first();
        result.number = b.value;
        result.numberScore = b.score;
        result.numberLine = b.line;
        readConfidence = b.confidence;
        const QString key = SheetNumber::compact(b.value);
        for (const Scored& s : ranked) {
            if (SheetNumber::compact(s.value) != key) {
                result.runnerUp = s.score;
                break;
            }
        }
        result.numberLabelled = b.label == NumberLabel::strong;
    }
    for (const Scored& s : ranked) {
        if (result.alternatives.size() >= kMaxAlternatives)
            break;
        if (s.score > kAlternativeFloor && s.value != result.number
            && !result.alternatives.contains(s.value))
            result.alternatives.append(s.value);
    }
    const std::optional<int> numberLine = result.numberLine;

    // 2. Title through a label.
    bool noted = false;
    const std::function<void(int)> note = [&noted](int) { noted = true; };
    // canBeTitle is asked about the same lines again and again: answer each once.
    std::vector<signed char> strictMemo(static_cast<std::size_t>(lines.size()), -1);
    std::vector<signed char> lenientMemo(strictMemo);
    auto titleLine = [&](int k, bool lenient) {
        signed char& memo = (lenient ? lenientMemo : strictMemo)[static_cast<std::size_t>(k)];
        if (memo < 0)
            memo = canBeTitle(k, lenient, lines, numberLine, E) ? 1 : 0;
        return memo == 1;
    };
    auto accepts = [&](bool lenient) {
        return std::function<bool(int)>([&, lenient](int k) { return titleLine(k, lenient); });
    };
    QList<int> titleLines;
    TitleSource source = TitleSource::none;
    std::optional<QString> labelRest;
    bool grows = false;

    for (int l = 0; l < lines.size(); ++l) {
        const std::optional<LabelMatch> m = matchLabel(lines[l].text, titleLabels());
        if (!m)
            continue;
        if (!m->rest.isEmpty()) {
            if (!lines[l].text.contains(QLatin1Char(':')))
                continue;
            labelRest = m->rest;
            titleLines = { l };
            source = TitleSource::label;
            break;
        }
        QList<int> found
            = titleNearNumber(l, lines, looseSizes, true, note, accepts(true), numberLine);
        if (found.isEmpty()) {
            const QRectF& L = lines[l].rect;
            std::optional<int> right;
            for (int k = 0; k < lines.size(); ++k) {
                if (k == l || (numberLine && *numberLine == k))
                    continue;
                const QRectF& K = lines[k].rect;
                const double overlap
                    = std::min(L.bottom(), K.bottom()) - std::max(L.top(), K.top());
                if (!(overlap > 0.5 * std::min(L.height(), K.height())))
                    continue;
                if (!(L.right() <= K.left() && K.left() - L.right() < 8 * L.height()))
                    continue;
                if (!titleLine(k, true))
                    continue;
                if (!right || K.left() < lines[*right].rect.left())
                    right = k;
            }
            if (right)
                found = { *right };
        }
        if (found.isEmpty() && m->label != QStringLiteral("DRAWING")
            && m->label != QStringLiteral("CONTENTS"))
            found = titleNearNumber(l, lines, looseSizes, false, {}, accepts(false), numberLine);
        if (!found.isEmpty()) {
            titleLines = found;
            source = TitleSource::label;
            break;
        }
    }

    // 3. Title by a guess.
    if (titleLines.isEmpty()) {
        QSet<int> candidates;
        QList<int> candidateOrder;
        for (int i = 0; i < lines.size(); ++i) {
            if (numberLine && *numberLine == i)
                continue;
            if (titleLine(i, false)) {
                candidates.insert(i);
                candidateOrder.append(i);
            }
        }
        if (!candidateOrder.isEmpty()) {
            double maxSize = lines[candidateOrder.first()].size;
            for (const int c : candidateOrder)
                maxSize = std::max(maxSize, lines[c].size);
            if (!(maxSize > 0))
                maxSize = 1.0;  // no usable size: rank by the other terms alone
            const double span = std::max({ 1.0, T.frame.width(), T.frame.height() });
            std::optional<int> best;
            double bestScore = 0;
            for (const int c : candidateOrder) {
                const TextLine& line = lines[c];
                double score = line.size / maxSize;
                if (numberLine) {
                    const QRectF& N = lines[*numberLine].rect;
                    score = score
                        - 0.6 * std::hypot(midX(line.rect) - midX(N), midY(line.rect) - midY(N))
                            / span;
                    if (midY(N) > midY(line.rect))
                        score = score + 0.05;
                }
                if (words(line.text).size() > 8)
                    score = score - 0.3;
                if (!best || score > bestScore) {
                    best = c;
                    bestScore = score;
                }
            }
            titleLines = groupLines(*best, lines, candidates, looseSizes);
            source = TitleSource::guess;

            QSet<int> lenient;
            for (int i = 0; i < lines.size(); ++i)
                if (titleLine(i, true))
                    lenient.insert(i);
            grows = groupLines(*best, lines, lenient, looseSizes).size() > titleLines.size();
            noted = false;
            for (const int m : candidateOrder) {
                if (titleLines.contains(m))
                    continue;
                for (const int t : titleLines) {
                    if (canJoin(m, t, lines)) {
                        noted = true;
                        break;
                    }
                }
                if (noted)
                    break;
            }
        }
    }

    // 4. Title text.
    QString title;
    if (labelRest) {
        title = *labelRest;
    } else {
        QStringList texts;
        for (const int l : titleLines) {
            texts.append(lines[l].text);
            readConfidence = std::min(readConfidence, lines[l].confidence);
        }
        title = texts.join(QLatin1Char(' '));
    }
    title = TextScan::trimCharacters(
        TextScan::collapseWhitespace(title), QStringLiteral(" -\u2013:;,."));

    // 5. Title marks.
    if (title.isEmpty()) {
        result.titleScore = 0;
        result.titleSource = TitleSource::none;
        result.titleLines.clear();
        result.titleOdd = false;
    } else {
        result.title = title;
        result.titleLines = titleLines;
        result.titleSource = source;
        result.titleScore = source == TitleSource::label ? kLabelTitleScore : kGuessTitleScore;
        bool odd = (source == TitleSource::guess && grows) || noted
            || titleLines.size() > kMaxTitleLines;
        for (const int l : titleLines) {
            odd = odd || lines[l].cut;
            odd = odd || (looseSizes && lines[l].confidence < kLowLineConfidence);
        }
        odd = odd || titleLooksOdd(title, looseSizes) || titleRunsOutside(titleLines, T);
        result.titleOdd = odd;
    }

    // 6.
    result.readConfidence = readConfidence;
    return result;
}

Result parseWithBoilerplate(const RegionText& text, const QSet<QString>& boilerplate)
{
    SetEvidence evidence;
    evidence.boilerplate = boilerplate;
    return parse(text, evidence);
}

bool numberLabelUnfilled(const RegionText& text)
{
    for (const TextLine& line : text.lines) {
        if (isSheetCountLine(line.text) || numberLabel(line.text) != NumberLabel::strong)
            continue;
        for (const Candidate& c : numberCandidates(text))
            if (c.label == NumberLabel::strong)
                return false;
        return true;
    }
    return false;
}

}  // namespace TitleBlockParser
