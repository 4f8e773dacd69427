/*
 * Picks the sheet number and the title out of the text lines of one title-block box and marks how
 * doubtful the title is. The number comes first, because the title steps leave its line out and
 * measure distances from it. The title is then sought through a label and, failing that, guessed
 * from size and position. The steps hand their findings on through the members of one Parse
 * object, which serves a single call.
 */
#include "core/reading/TitleBlockParser.h"

#include "core/reading/SheetNumber.h"
#include "platform/text/TextScan.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qw {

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
    // The running seed feeds into each step, so the same values in another order give another
    // hash. List sizes go in ahead of the items to mark where each list ends.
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

namespace {

// One parse of one box's text: the steps share the lines, the number found first and the
// answers about which lines can be titles.
class Parse {
public:
    // Text and evidence are held by reference and must outlive the parse. Members are initialised
    // in declaration order, and the memos are sized from m_lines, so the declarations below must
    // keep their order.
    Parse(const RegionText& text, const SetEvidence& evidence)
        : m_text(text)
        , m_evidence(evidence)
        , m_lines(text.lines)
        , m_looseSizes(text.source == ReadSource::ocr)
        , m_strictMemo(static_cast<std::size_t>(m_lines.size()), -1)
        , m_lenientMemo(m_strictMemo)
    {
    }

    Result run()
    {
        // The order is binding: the memos store answers that depend on m_numberLine, so the number
        // must be settled before the first titleLine call. titleText may still lower
        // m_readConfidence, so it is copied to the result only afterwards.
        findNumber();
        findTitleThroughLabel();
        if (m_titleLines.isEmpty())
            guessTitle();
        markTitle(titleText());
        m_result.readConfidence = m_readConfidence;
        return m_result;
    }

private:
    // 1. Number.
    void findNumber()
    {
        const QList<Scored> ranked = rankCandidates(m_text, m_evidence);
        if (!ranked.isEmpty() && ranked.first().score >= kNumberThreshold) {
            const Scored& best = ranked.first();
            m_result.number = best.value;
            m_result.numberScore = best.score;
            m_result.numberLine = best.line;
            m_readConfidence = best.confidence;
            const QString key = SheetNumber::compact(best.value);
            // The runner-up is the first candidate whose compact form differs from the best one's,
            // so another spelling of the same number does not count as a rival.
            for (const Scored& s : ranked) {
                if (SheetNumber::compact(s.value) != key) {
                    m_result.runnerUp = s.score;
                    break;
                }
            }
            m_result.numberLabelled = best.label == NumberLabel::strong;
        }
        // This runs even when no candidate reached the threshold, so an empty number can still
        // come with values to choose from. A score of exactly 0.1 is left out, and so are repeats.
        for (const Scored& s : ranked) {
            if (m_result.alternatives.size() >= kMaxAlternatives)
                break;
            if (s.score > kAlternativeFloor && s.value != m_result.number
                && !m_result.alternatives.contains(s.value))
                m_result.alternatives.append(s.value);
        }
        m_numberLine = m_result.numberLine;
    }

    // canBeTitle is asked about the same lines again and again: answer each once.
    bool titleLine(int k, bool lenient)
    {
        // Strict and lenient answers differ for the same line, so each mode has its own memo. k
        // must be a valid line index.
        signed char& memo = (lenient ? m_lenientMemo : m_strictMemo)[static_cast<std::size_t>(k)];
        if (memo < 0)
            memo = canBeTitle(k, lenient, m_lines, m_numberLine, m_evidence) ? 1 : 0;
        return memo == 1;
    }

    std::function<bool(int)> accepts(bool lenient)
    {
        return [this, lenient](int k) { return titleLine(k, lenient); };
    }

    // The nearest title line to the right of a bare label on the same row, within eight line
    // heights.
    std::optional<int> titleRightOfLabel(int l)
    {
        const QRectF& labelRect = m_lines[l].rect;
        std::optional<int> right;
        for (int k = 0; k < m_lines.size(); ++k) {
            if (k == l || (m_numberLine && *m_numberLine == k))
                continue;
            const QRectF& rect = m_lines[k].rect;
            // The overlap is negative when the rows are apart, and it must exceed half the smaller
            // height. For a label from y 10 to 20, a line from 14 to 26 overlaps by 6 and passes,
            // while one from 16 to 28 overlaps by 4 and fails.
            const double overlap = std::min(labelRect.bottom(), rect.bottom())
                - std::max(labelRect.top(), rect.top());
            if (!(overlap > 0.5 * std::min(labelRect.height(), rect.height())))
                continue;
            if (!(labelRect.right() <= rect.left()
                    && rect.left() - labelRect.right() < 8 * labelRect.height()))
                continue;
            if (!titleLine(k, true))
                continue;
            if (!right || rect.left() < m_lines[*right].rect.left())
                right = k;
        }
        return right;
    }

    // 2. Title through a label.
    void findTitleThroughLabel()
    {
        const std::function<void(int)> note = [this](int) { m_noted = true; };
        for (int l = 0; l < m_lines.size(); ++l) {
            const std::optional<LabelMatch> match = matchLabel(m_lines[l].text, titleLabels());
            if (!match)
                continue;
            // Text after the label counts as the title only when the line holds a colon; otherwise
            // the search moves on to the next label.
            if (!match->rest.isEmpty()) {
                if (!m_lines[l].text.contains(QLatin1Char(':')))
                    continue;
                m_labelRest = match->rest;
                m_titleLines = { l };
                m_source = TitleSource::label;
                return;
            }
            QList<int> found = titleNearNumber(
                l, m_lines, m_looseSizes, true, note, accepts(true), m_numberLine);
            if (found.isEmpty()) {
                if (const std::optional<int> right = titleRightOfLabel(l))
                    found = { *right };
            }
            // The last try uses the strict test and passes no note callback, so it leaves m_noted
            // alone. The two labels named here get no such try.
            if (found.isEmpty() && match->label != QStringLiteral("DRAWING")
                && match->label != QStringLiteral("CONTENTS"))
                found = titleNearNumber(
                    l, m_lines, m_looseSizes, false, {}, accepts(false), m_numberLine);
            if (!found.isEmpty()) {
                m_titleLines = found;
                m_source = TitleSource::label;
                return;
            }
        }
    }

    // The guessed title's first line: the largest title line, nearest the number and above it,
    // not a long sentence.
    int bestGuess(const QList<int>& candidateOrder) const
    {
        // The list must not be empty: first() here and *best at the end both rely on it.
        double maxSize = m_lines[candidateOrder.first()].size;
        for (const int c : candidateOrder)
            maxSize = std::max(maxSize, m_lines[c].size);
        if (!(maxSize > 0))
            maxSize = 1.0;  // no usable size: rank by the other terms alone
        const double span = std::max({ 1.0, m_text.frame.width(), m_text.frame.height() });
        std::optional<int> best;
        double bestScore = 0;
        for (const int c : candidateOrder) {
            const TextLine& line = m_lines[c];
            // A line of size 12 where the largest is 16 starts at 0.75. Lying 200 from the number
            // in a span of 800 costs 0.6 * 0.25 = 0.15, and lying above it adds 0.05, which makes
            // 0.65. More than eight words would bring that down to 0.35.
            double score = line.size / maxSize;
            if (m_numberLine) {
                const QRectF& numberRect = m_lines[*m_numberLine].rect;
                score = score
                    - 0.6
                        * std::hypot(
                            midX(line.rect) - midX(numberRect), midY(line.rect) - midY(numberRect))
                        / span;
                if (midY(numberRect) > midY(line.rect))
                    score = score + 0.05;
            }
            if (words(line.text).size() > 8)
                score = score - 0.3;
            // The strict comparison keeps the earlier line on a tie.
            if (!best || score > bestScore) {
                best = c;
                bestScore = score;
            }
        }
        return *best;
    }

    // 3. Title by a guess.
    void guessTitle()
    {
        QSet<int> candidates;
        QList<int> candidateOrder;
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_numberLine && *m_numberLine == i)
                continue;
            if (titleLine(i, false)) {
                candidates.insert(i);
                candidateOrder.append(i);
            }
        }
        if (candidateOrder.isEmpty())
            return;
        const int best = bestGuess(candidateOrder);
        m_titleLines = groupLines(best, m_lines, candidates, m_looseSizes);
        m_source = TitleSource::guess;

        // The same start line is grouped again with the lenient test. If that takes in more lines,
        // the strict title may be incomplete, and markTitle calls it odd.
        QSet<int> lenient;
        for (int i = 0; i < m_lines.size(); ++i)
            if (titleLine(i, true))
                lenient.insert(i);
        m_grows = groupLines(best, m_lines, lenient, m_looseSizes).size() > m_titleLines.size();
        // Label attempts that found no title may have set the mark, so it is cleared to count only
        // lines the guess left out.
        m_noted = false;
        for (const int m : candidateOrder) {
            if (m_titleLines.contains(m))
                continue;
            for (const int t : m_titleLines) {
                if (canJoin(m, t, m_lines)) {
                    m_noted = true;
                    break;
                }
            }
            if (m_noted)
                break;
        }
    }

    // 4. Title text.
    QString titleText()
    {
        QString title;
        if (m_labelRest) {
            title = *m_labelRest;
        } else {
            QStringList texts;
            for (const int l : m_titleLines) {
                texts.append(m_lines[l].text);
                // The weakest line decides: a number read at 0.9 with title lines at 0.8 and 0.6
                // ends at 0.6.
                m_readConfidence = std::min(m_readConfidence, m_lines[l].confidence);
            }
            title = texts.join(QLatin1Char(' '));
        }
        // White space is collapsed before the ends are trimmed, so " - FLOOR  PLAN:" becomes
        // "FLOOR PLAN". A title made only of these marks becomes empty.
        return TextScan::trimCharacters(
            TextScan::collapseWhitespace(title), QStringLiteral(" -\u2013:;,."));
    }

    // 5. Title marks.
    void markTitle(const QString& title)
    {
        // Lines may have been chosen although trimming left no text, so source, score and lines
        // are reset together.
        if (title.isEmpty()) {
            m_result.titleScore = 0;
            m_result.titleSource = TitleSource::none;
            m_result.titleLines.clear();
            m_result.titleOdd = false;
            return;
        }
        m_result.title = title;
        m_result.titleLines = m_titleLines;
        m_result.titleSource = m_source;
        m_result.titleScore = m_source == TitleSource::label ? kLabelTitleScore : kGuessTitleScore;
        // m_grows matters only for a guess, while a left-out line makes a labelled title odd too.
        // Five lines still pass, six do not.
        bool odd = (m_source == TitleSource::guess && m_grows) || m_noted
            || m_titleLines.size() > kMaxTitleLines;
        for (const int l : m_titleLines) {
            odd = odd || m_lines[l].cut;
            odd = odd || (m_looseSizes && m_lines[l].confidence < kLowLineConfidence);
        }
        odd = odd || titleLooksOdd(title, m_looseSizes) || titleRunsOutside(m_titleLines, m_text);
        m_result.titleOdd = odd;
    }

    const RegionText& m_text;
    const SetEvidence& m_evidence;
    const QList<TextLine>& m_lines;
    const bool m_looseSizes;  // recognized text: line sizes are rough
    std::vector<signed char> m_strictMemo;  // canBeTitle's answers: -1 not asked yet
    std::vector<signed char> m_lenientMemo;

    Result m_result;
    double m_readConfidence = 1.0;
    std::optional<int> m_numberLine;
    QList<int> m_titleLines;
    TitleSource m_source = TitleSource::none;
    std::optional<QString> m_labelRest;  // a title on the label's own line, after its colon
    bool m_grows = false;  // a lenient guess would take more lines
    bool m_noted = false;  // a line that might belong to the title was left out
};

}  // namespace

Result parse(const RegionText& text, const SetEvidence& evidence)
{
    return Parse(text, evidence).run();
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
        // The candidates come from the whole text, not from this line, so the first strong label
        // settles the answer for the box. A box without such a label gives false.
        for (const Candidate& c : numberCandidates(text))
            if (c.label == NumberLabel::strong)
                return false;
        return true;
    }
    return false;
}

}  // namespace TitleBlockParser

}  // namespace qw
