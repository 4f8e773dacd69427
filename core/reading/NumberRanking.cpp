/*
 * Finds the values in a title block that could be its sheet number and ranks them.
 * numberCandidates walks the lines and gives each value a base score from its shape, its glyph
 * size against the body text and its label: the words in front of it when they read as one, else
 * what labelForLine finds above or to the left. rankCandidates then adds the set's evidence, drops
 * poorly supported values of the non-standard forms and sorts the rest best first. Scores are
 * plain sums without a fixed range, so changing one weight shifts the balance against all the
 * others.
 */
#include "core/reading/NumberRanking.h"

#include "core/reading/ParserTables.h"
#include "platform/text/TextScan.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace qw {

namespace TitleBlockParser {

namespace {

// Longer texts are sentences, not labels.
constexpr qsizetype kMaxLabelLength = 48;
// Misreadings are tolerated only in labels this long.
constexpr qsizetype kMinFuzzyNumberLabel = 8;

// The number labels without the bare "NUMBER": a line reading only NUMBER is too vague here.
const QStringList& sheetNumberLabels()
{
    // Built on the first call and kept, since numberLabel runs for many texts and may loop over
    // the list twice each time.
    static const QStringList list = [] {
        QStringList l = numberLabels();
        l.removeAll(QStringLiteral("NUMBER"));
        return l;
    }();
    return list;
}

bool anyWordIn(const QStringList& ws, const QSet<QString>& set)
{
    for (const QString& w : ws)
        if (set.contains(w))
            return true;
    return false;
}

bool endsWithNumberLabel(const QString& nb)
{
    for (const QString& label : numberLabels())
        if (nb.endsWith(label))
            return true;
    return false;
}

// A reference word counts only as the last word before the number, while a superseded word counts
// anywhere in `nb`, the label form of the same text.
bool isReference(const QString& before, const QString& nb)
{
    const QStringList beforeWords = words(before);
    return (!beforeWords.isEmpty() && referenceWords().contains(beforeWords.last()))
        || anyWordIn(words(nb), supersededWords());
}

}  // namespace

// The order of the tests matters. A superseded word decides first, so it turns even an exact
// sheet-number label into `other`. Exact and whole-word matches follow, then near matches, then
// signs of some other number field. A word from nonNumberWords does not end the search: it lowers
// a match from strong to weak and makes a text without a match `other`.
NumberLabel numberLabel(const QString& text)
{
    const QString n = labelForm(text);
    if (n.isEmpty() || TextScan::characterCount(n) > kMaxLabelLength)
        return NumberLabel::none;
    const QStringList ws = words(n);
    if (anyWordIn(ws, supersededWords()))
        return NumberLabel::other;
    const bool mixed = anyWordIn(ws, nonNumberWords());
    const NumberLabel foundLabel = mixed ? NumberLabel::weak : NumberLabel::strong;

    for (const QString& label : sheetNumberLabels()) {
        if (n == label)
            return foundLabel;
        // "SHEET 3 OF 12" is no label: a one-word label must stand alone.
        if (label.contains(QLatin1Char(' '))
            && (endsWithWord(n, label) || startsWithWord(n, label)))
            return foundLabel;
    }
    // Near matches compare the whole text with the label, so extra words around a misread label
    // rule it out here. Short labels are left out because one edit easily turns a short word into
    // a different one.
    for (const QString& label : sheetNumberLabels())
        if (TextScan::characterCount(label) >= kMinFuzzyNumberLabel && withinOneEdit(n, label))
            return foundLabel;

    if (ws.size() < 2)
        return mixed ? NumberLabel::other : NumberLabel::none;
    if (numberWords().contains(ws.last()))
        return NumberLabel::other;
    if (n.endsWith(QLatin1Char('#')) || mixed)
        return NumberLabel::other;
    return NumberLabel::none;
}

bool isTitleLabel(int i, const QList<TextLine>& lines)
{
    const QString& text = lines[i].text;
    const std::optional<LabelMatch> title = matchLabel(text, titleLabels());
    if (title && title->rest.isEmpty())
        return true;
    // This uses the full label list, so a line reading only NUMBER passes here although
    // numberLabel does not take it for a sheet-number label.
    const std::optional<LabelMatch> number = matchLabel(text, numberLabels());
    if (number && number->rest.isEmpty())
        return true;
    return numberLabel(text) == NumberLabel::strong;
}

// A strong label wins wherever it is, with the line above asked first. Failing that, a close label
// of another field on the left overrides a weak or missing label above. A weak label on the left
// has no effect, and the result is then whatever the line above gave.
NumberLabel labelForLine(int a, const QList<TextLine>& lines)
{
    const QRectF& A = lines[a].rect;
    NumberLabel aboveLabel = NumberLabel::none;
    if (const std::optional<int> o = lineAbove({ a }, lines, A)) {
        const QString oForm = labelForm(lines[*o].text);
        // Returning here keeps a label on the left from making a superseded number look like the
        // sheet's own.
        if (anyWordIn(words(oForm), supersededWords()))
            return NumberLabel::other;
        if (bareNumberWords().contains(oForm)) {
            // "NO" on a line of its own under "SHEET": the two label lines read together.
            const std::optional<int> u = lineAbove({ a, *o }, lines, lines[*o].rect);
            aboveLabel = u ? numberLabel(lines[*u].text + QLatin1Char(' ') + lines[*o].text)
                           : numberLabel(lines[*o].text);
        } else {
            aboveLabel = numberLabel(lines[*o].text);
        }
        if (aboveLabel == NumberLabel::strong)
            return NumberLabel::strong;
    }

    std::optional<int> left;
    for (int j = 0; j < lines.size(); ++j) {
        if (j == a)
            continue;
        const QRectF& J = lines[j].rect;
        const double overlap = std::min(A.bottom(), J.bottom()) - std::max(A.top(), J.top());
        // Both lines must share a row: they overlap by more than half the height of the lower one.
        // For heights 10 and 6 that means more than 3 units.
        if (!(overlap > 0.5 * std::min(A.height(), J.height())))
            continue;
        if (!(J.right() <= A.left() + 0.3 * A.height()))
            continue;
        if (!(A.left() - J.right() < std::max(3 * A.height(), 40.0)))
            continue;
        // The greatest right edge is the nearest neighbour; on equal edges the earlier line stays.
        if (!left || J.right() > lines[*left].rect.right())
            left = j;
    }
    if (left) {
        const TextLine& j = lines[*left];
        const NumberLabel k = numberLabel(j.text);
        if (k == NumberLabel::strong)
            return NumberLabel::strong;
        // Another field's label counts only when it ends in a colon and sits close by. With a
        // label 6 high the gap must be under 1.5 * 8 = 12 units, so a label from a neighbouring
        // column does not spoil the line.
        if (k == NumberLabel::other
            && A.left() - j.rect.right() < 1.5 * std::max(8.0, j.rect.height())
            && j.text.endsWith(QLatin1Char(':')))
            return NumberLabel::other;
    }
    return aboveLabel;
}

namespace {

// The size lines are measured against: the largest line of body text, or the largest line when
// none is body text.
double referenceSize(const RegionText& text)
{
    // Lines taller than this share of the box (and than 12 points) are not body text.
    constexpr double kBodyShare = 0.4;
    constexpr double kBodyMinimum = 12;

    // A box of 200 by 50 gives a limit of 0.4 * 50 = 20. A box of 100 by 20 would give 8, so the
    // minimum of 12 applies.
    const double bodyLimit
        = std::max(kBodyShare * std::min(text.frame.width(), text.frame.height()), kBodyMinimum);
    std::optional<double> bodyMax;
    double allMax = text.lines.first().size;
    for (const TextLine& line : text.lines) {
        allMax = std::max(allMax, line.size);
        if (!line.sideways && line.size <= bodyLimit)
            bodyMax = bodyMax ? std::max(*bodyMax, line.size) : line.size;
    }
    // The floor keeps the caller's division by this size from meeting zero when the lines carry no
    // glyph size.
    return std::max(bodyMax.value_or(allMax), 0.1);
}

// A standard-form number's score from its own shape: its letters, its groups, whether it stands
// alone or is joined to other text.
double standardShapeScore(const SheetNumber::Candidate& candidate)
{
    const QString prefix = SheetNumber::leadingLetters(candidate.value);
    const qsizetype prefixLength = TextScan::characterCount(prefix);
    // A lone value with one number and a one-letter prefix from disciplineLetters gets 0.35 + 0.1
    // + 0.12 = 0.57. With a three-letter prefix, the bonus for the first letter and the penalty
    // for the length cancel out.
    double score = 0.35;
    if (SheetNumber::disciplineLetters().contains(TextScan::leftCharacters(prefix, 1)))
        score = score + 0.1;
    if (prefixLength == 2 && !SheetNumber::twoLetterPrefixes().contains(prefix))
        score = score - 0.1;
    if (prefixLength == 3)
        score = score - 0.1;
    if (TextScan::numberCount(candidate.value) >= 2)
        score = score + 0.08;
    if (candidate.alone)
        score = score + 0.12;
    if (candidate.joined)
        score = score - 0.1;
    return score;
}

}  // namespace

QList<Candidate> numberCandidates(const RegionText& text)
{
    // Lines of this many words are notes, where a number is seldom the sheet's own.
    constexpr qsizetype kWordyLine = 6;

    QList<Candidate> out;
    const QList<TextLine>& lines = text.lines;
    // referenceSize reads the first line, so an empty box has to leave before it.
    if (lines.isEmpty())
        return out;
    const double bodySize = referenceSize(text);

    for (int i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        const QString upperText = UnicodeText::upper(line.text);
        if (upperText.contains(QLatin1String("COPYRIGHT")) || upperText.contains(QChar(0x00A9))
            || upperText.contains(QLatin1String("(C)")))
            continue;
        const double relativeSize = std::min(line.size / bodySize, 1.0);
        // The power makes small text lose quickly: full body size earns 0.3, half size about
        // 0.106, a quarter 0.0375. Text larger than the body size gains nothing more, so a huge
        // title does not win by size.
        const double sizeBonus = std::pow(relativeSize, 1.5) * 0.3;

        std::optional<NumberLabel> cachedLineLabel;
        struct Label {
            NumberLabel label;
            bool fromBefore;  // the words in front of it on its line, not a nearby line
        };
        auto labelOf = [&](const QString& before) -> Label {
            const NumberLabel labelBefore = numberLabel(before);
            if (labelBefore != NumberLabel::none)
                return { labelBefore, true };
            // labelForLine scans the whole box, so it runs at most once per line and only when a
            // value has no label in front of it. Both candidate loops share the result.
            if (!cachedLineLabel)
                cachedLineLabel = labelForLine(i, lines);
            return { *cachedLineLabel, false };
        };
        const bool wordy = words(line.text).size() >= kWordyLine;

        for (const SheetNumber::Candidate& candidate : SheetNumber::candidates(line.text)) {
            double score = standardShapeScore(candidate);
            const Label label = labelOf(candidate.before);
            const QString labelText = labelForm(candidate.before);
            // The full label list is used here, so a bare NUMBER directly in front of the value
            // earns the bonus even though numberLabel finds it too vague. The recorded label stays
            // as labelOf gave it, and `other` still costs 0.35.
            if (endsWithNumberLabel(labelText)) {
                score = label.label == NumberLabel::other ? score - 0.35 : score + 0.3;
            } else {
                switch (label.label) {
                case NumberLabel::other:
                    score = score - 0.35;
                    break;
                case NumberLabel::weak:
                    score = score + 0.1;
                    break;
                case NumberLabel::strong:
                    score = label.fromBefore ? score + 0.3 : score + 0.25;
                    break;
                case NumberLabel::none:
                    break;
                }
            }
            // A value with shape score 0.57, a strong label above it and full body size reaches
            // 0.57 + 0.25 + 0.3 = 1.12.
            score = score + sizeBonus;
            const bool reference = isReference(candidate.before, labelText);
            if (reference)
                score = score - 0.45;
            if (wordy)
                score = score - 0.15;
            if (line.sideways)
                score = score - 0.1;
            out.append({ candidate.value, SheetNumber::Form::standard, i, score, label.label,
                reference, candidate.alone, line.confidence, relativeSize });
        }

        for (const SheetNumber::OtherFormCandidate& candidate :
            SheetNumber::otherFormCandidates(line.text)) {
            // These shapes say less by themselves than the standard form, so they start lower and
            // the label weighs more. A lone digits-only value of full size has 0.15 + 0.12 + 0.3 =
            // 0.57 without a label and 1.02 with a strong one.
            double score = candidate.form == SheetNumber::Form::twoGroups ? 0.32
                : candidate.form == SheetNumber::Form::digitsFirst        ? 0.22
                                                                          : 0.15;
            if (candidate.alone)
                score = score + 0.12;
            const Label label = labelOf(candidate.before);
            switch (label.label) {
            case NumberLabel::other:
                score = score - 0.4;
                break;
            case NumberLabel::weak:
                score = score + 0.2;
                break;
            case NumberLabel::strong:
                score = score + 0.45;
                break;
            case NumberLabel::none:
                break;
            }
            score = score + sizeBonus;
            const bool reference = isReference(candidate.before, labelForm(candidate.before));
            if (reference)
                score = score - 0.45;
            out.append({ candidate.value, candidate.form, i, score, label.label, reference,
                candidate.alone, line.confidence, relativeSize });
        }
    }
    return out;
}

QList<Scored> rankCandidates(const RegionText& text, const SetEvidence& evidence)
{
    const QList<Candidate> candidates = numberCandidates(text);
    std::vector<Scored> scored;
    scored.reserve(static_cast<std::size_t>(candidates.size()));

    for (const Candidate& c : candidates) {
        const QRectF& R = text.lines[c.line].rect;
        std::optional<SetEvidence::Spot> best;
        // Of the matching spots the one seen on the most pages counts; on equal page counts the
        // first stays.
        for (const SetEvidence::Spot& spot : evidence.spots)
            if (spot.matches(R, text.frame) && (!best || spot.pages > best->pages))
                best = spot;
        const bool spotMatched = best.has_value();
        const bool spotLetters = best && best->letters;
        const bool bm = evidence.bookmark && evidence.bookmark->matches(c.value);
        // A value repeated across the set is unlikely to name this one sheet, unless a strong
        // label says so.
        const bool repeatedWeak
            = evidence.repeated.contains(c.value) && c.label != NumberLabel::strong;

        double s = c.base;
        if (c.form != SheetNumber::Form::standard) {
            bool shapeBonus = evidence.shapes.contains(SheetNumber::shape(c.value))
                && c.label != NumberLabel::other && c.form != SheetNumber::Form::digitsOnly
                && c.alone;
            if (shapeBonus) {
                // The shape helps only when it points to one value. A second lone value of the
                // same form cancels the bonus for both, unless its label is `other`; the same
                // value found twice does not.
                for (const Candidate& o : candidates) {
                    if (o.form == c.form && o.value != c.value && o.alone
                        && o.label != NumberLabel::other) {
                        shapeBonus = false;
                        break;
                    }
                }
            }
            const bool digitsOnly = c.form == SheetNumber::Form::digitsOnly;
            // Without a matching spot or bookmark, a strong label is enough for any form and a
            // weak one for forms other than digits only. Digits alone at a spot need more, unless
            // the spot's `letters` flag is set: a strong label or the bookmark.
            const bool needsSupport
                = (!spotMatched && (c.label == NumberLabel::none || c.label == NumberLabel::other)
                      && !bm)
                || (!spotMatched && c.label == NumberLabel::weak && digitsOnly && !bm)
                || (spotMatched && digitsOnly && !spotLetters && !bm
                    && c.label != NumberLabel::strong);
            // Leaving the loop here means the later penalty for repeated values reaches only
            // standard forms, which are ranked lower but never dropped.
            if (repeatedWeak || (needsSupport && !shapeBonus))
                continue;
            s = shapeBonus ? c.base + 0.2 : c.base;
        }
        if (spotMatched && c.label != NumberLabel::other && !repeatedWeak)
            s = s + 0.3;
        if (bm)
            s = s + 0.35;
        if (repeatedWeak)
            s = s - 0.6;
        if (evidence.boilerplate.contains(collapsedUpper(text.lines[c.line].text)))
            s = s - 0.5;
        scored.push_back({ c.value, s, c.line, c.confidence, c.label });
    }

    // Equal scores keep the order of numberCandidates, so the upper entry in the line list wins
    // and results do not vary between runs.
    UnicodeText::stableSort(
        scored, [](const Scored& a, const Scored& b) { return a.score > b.score; });
    return QList<Scored>(scored.begin(), scored.end());
}

double bestNumberScore(const RegionText& text)
{
    // Without evidence, a non-standard value survives only with a strong label, or a weak one if
    // it is not digits only. The best score can be negative, and so fall below the 0 of a box
    // without candidates.
    const QList<Scored> ranked = rankCandidates(text, SetEvidence());
    return ranked.isEmpty() ? 0.0 : ranked.first().score;
}

}  // namespace TitleBlockParser

}  // namespace qw
