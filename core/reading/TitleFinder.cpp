/*
 * Picks the lines of a title block that make up the sheet title and judges whether the outcome is
 * doubtful. With an anchor line, titleNearNumber sorts the lines on one side of it by distance,
 * takes them one by one until something breaks the run, then reports near misses through a
 * callback; without one, groupLines grows a stack from a starting line. titleLooksOdd then weighs
 * the joined text, while titleRunsOutside looks for a continuation past the box. The functions
 * share no changing state and pass indices into one list of lines, so that list must stay the same
 * between calls.
 */
#include "core/reading/TitleFinder.h"

#include "core/reading/NumberRanking.h"
#include "core/reading/OCRCleanup.h"
#include "core/reading/ParserTables.h"
#include "core/reading/SheetNumber.h"
#include "platform/text/TextScan.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qw {

namespace TitleBlockParser {

namespace {

double midY(const QRectF& r)
{
    return r.top() + 0.5 * r.height();
}

// Titles are one to five lines.
constexpr qsizetype kMaxWalkLines = 5;
// A stack grouped around a guessed title line stops growing here.
constexpr qsizetype kMaxGroupLines = 7;

}  // namespace

// Works by exclusion: a line that no test turns down can be a title. The index must be valid, as
// it is not checked.
bool canBeTitle(int i, bool lenient, const QList<TextLine>& lines, std::optional<int> numberLine,
    const SetEvidence& evidence)
{
    // Longer lines are notes or sentences.
    constexpr qsizetype kMaxTitleWords = 9;

    if (numberLine && *numberLine == i)
        return false;
    const TextLine& line = lines[i];
    const QString& x = line.text;
    if (isTitleLabel(i, lines) || isOtherLabel(x) || isBoilerplate(x))
        return false;
    const QStringList ws = words(x);
    if (ws.size() > kMaxTitleWords)
        return false;
    const QString c = collapsedUpper(x);
    // Text listed under everywhere is refused even in lenient mode; lenient lifts only the
    // boilerplate test that follows.
    if (evidence.everywhere.contains(c))
        return false;
    if (!lenient && evidence.boilerplate.contains(c))
        return false;
    if (isSheetCountLine(x) || line.sideways)
        return false;
    if (letters(x) < (lenient ? 2 : 3))
        return false;
    // Only lines of one or two words are tested for being a number, so a title of three or more
    // words passes even when it contains one.
    if (ws.size() <= 2) {
        for (const SheetNumber::Candidate& candidate : SheetNumber::candidates(x))
            if (candidate.alone)
                return false;  // essentially a number
    }
    return true;
}

namespace {

// Lines that start near the anchor's left edge and lie on the walk's side of it, nearest edge
// first.
std::vector<int> linesBesideAnchor(int anchor, const QList<TextLine>& lines, bool below)
{
    const QRectF& anchorRect = lines[anchor].rect;
    // The reach to the right grows with the anchor's height but has a floor: a height of 10 gives
    // 4 * 30 = 120, a height of 6 gives 4 * 24 = 96.
    const double reach = 4 * std::max(24.0, 3 * anchorRect.height());

    std::vector<int> nearby;
    for (int k = 0; k < lines.size(); ++k) {
        if (k == anchor)
            continue;
        const QRectF& rect = lines[k].rect;
        if (!(rect.left() < anchorRect.left() + reach))
            continue;
        // The line must extend past the anchor's left edge by 30% of the narrower width, which
        // drops lines that end left of the anchor or barely reach it.
        if (!(rect.right()
                > anchorRect.left() + 0.3 * std::min(anchorRect.width(), rect.width())))
            continue;
        // Wide lines may begin further left than the anchor, by its width or 60, whichever is
        // more.
        if (!(rect.left() > anchorRect.left() - std::max(60.0, anchorRect.width())))
            continue;
        // The middles are compared strictly, so a line level with the anchor belongs to neither
        // the walk below nor the walk above.
        if (below ? !(midY(rect) > midY(anchorRect)) : !(midY(rect) < midY(anchorRect)))
            continue;
        nearby.push_back(k);
    }
    UnicodeText::stableSort(
        nearby, [&](int i, int j) { return edgeOrder(below, lines[i], lines[j]); });
    return nearby;
}

// Whether a line's text size is close to that of a line already taken.
bool sizeMatchesTaken(const TextLine& line, const QList<int>& taken, const QList<TextLine>& lines,
    bool looseSizes)
{
    // The tolerance is a share of the larger size: 10 against 15 differs by 5, over the strict
    // limit of 4.5 but within the loose 6.75.
    const double tolerance = looseSizes ? 0.45 : 0.3;
    // One match among the taken lines is enough, so sizes may drift along a stack: 10, 14 and 19
    // pass in turn although 10 and 19 alone would not.
    for (const int j : taken) {
        const double takenSize = lines[j].size;
        if (std::abs(takenSize - line.size) <= tolerance * std::max(takenSize, line.size))
            return true;
    }
    return false;
}

// The walk away from the anchor: lines taken while they stay close, alike in size and evenly
// spaced, up to a label, the stop line or a line `accept` refuses after the first.
QList<int> walkFromAnchor(int anchor, const QList<TextLine>& lines, bool looseSizes, bool below,
    const std::function<void(int)>& note, const std::function<bool(int)>& accept,
    std::optional<int> stopLine, const TitleWalkVariant& variant)
{
    const QRectF& anchorRect = lines[anchor].rect;
    // The outer edge of what has been taken so far, from which the next gap is measured. Refused
    // lines do not move it.
    double edge = below ? anchorRect.bottom() : anchorRect.top();
    QList<int> taken;
    QList<double> gaps;
    for (const int k : linesBesideAnchor(anchor, lines, below)) {
        const TextLine& line = lines[k];
        const QRectF& rect = line.rect;
        if (stopLine && *stopLine == k)
            break;
        // A label with text after it does not end the walk here; it still does below if it counts
        // as strong.
        if (variant.bareNumberLabelEnds) {
            const std::optional<LabelMatch> label = matchLabel(line.text, numberLabels());
            if (label && label->rest.isEmpty())
                break;
        }
        if (numberLabel(line.text) == NumberLabel::strong)
            break;
        const double gap = below ? rect.top() - edge : edge - rect.bottom();
        // The first line may stand well off the anchor, further below it than above; later lines
        // must follow closely. With an anchor height of 12 and a line height of 10 the limits are
        // 33.6 below, 19.2 above and 13.2 after the first line.
        const double factor = !taken.isEmpty() ? 1.1 : (below ? 2.8 : 1.6);
        const double limit = std::max(rect.height(), anchorRect.height()) * factor;
        if (gap > limit)
            break;
        // Refused lines are skipped while nothing is taken, so a title can be found behind them if
        // it is still within the first limit from the anchor. Once a title has begun, a refused
        // line closes it.
        if (!accept(k)) {
            if (!taken.isEmpty())
                break;
            continue;
        }
        // The empty check must come first, since sizeMatchesTaken is false when nothing is taken
        // and no walk could start.
        if (!taken.isEmpty() && !sizeMatchesTaken(line, taken, lines, looseSizes)) {
            if (note && letters(line.text) >= 2)
                note(k);
            break;
        }
        if (taken.size() >= 2
            && gap > *std::max_element(gaps.begin(), gaps.end()) + 0.6 * rect.height())
            break;
        // The distance from the anchor to the first line is left out, because it may be much
        // larger than the spacing inside the title and would loosen the evenness test.
        if (!taken.isEmpty())
            gaps.append(gap);
        taken.append(k);
        // The edge only moves outward, so a short line beside a taller taken one cannot pull it
        // back.
        edge = below ? std::max(edge, rect.bottom()) : std::min(edge, rect.top());
        if (taken.size() == kMaxWalkLines)
            break;
    }
    return taken;
}

// Notes the lines beside a taken line, on its height: a title may continue sideways.
void noteSideLines(int anchor, const QList<TextLine>& lines, const QList<int>& taken,
    const std::function<void(int)>& note, const std::function<bool(int)>& sideTest)
{
    for (int j = 0; j < lines.size(); ++j) {
        if (j == anchor || taken.contains(j))
            continue;
        if (letters(lines[j].text) < 3 || !sideTest(j))
            continue;
        const QRectF& side = lines[j].rect;
        // There is no stop after a match: a line beside two taken lines is reported twice, so the
        // callback must cope with repeats.
        for (const int t : taken) {
            const QRectF& takenRect = lines[t].rect;
            const double overlap = std::min(side.bottom(), takenRect.bottom())
                - std::max(side.top(), takenRect.top());
            // One of the two differences is the free space between the lines, whichever side the
            // line is on; it is negative when they overlap horizontally.
            const double hgap
                = std::max(side.left() - takenRect.right(), takenRect.left() - side.right());
            if (overlap > 0.5 * std::min(side.height(), takenRect.height())
                && hgap < 2 * std::max(side.height(), takenRect.height()) && note)
                note(j);
        }
    }
}

}  // namespace

QList<int> titleNearNumber(int anchor, const QList<TextLine>& lines, bool looseSizes, bool below,
    const std::function<void(int)>& note, const std::function<bool(int)>& accept,
    std::optional<int> stopLine, const TitleWalkVariant& variant)
{
    // note may be empty and is tested before use, but accept is called without a test and must
    // hold a function.
    const QList<int> taken
        = walkFromAnchor(anchor, lines, looseSizes, below, note, accept, stopLine, variant);
    if (!taken.isEmpty()) {
        noteSideLines(anchor, lines, taken, note,
            variant.sideLineTest ? variant.sideLineTest : accept);
    }

    // The walk yields lines nearest first, which is bottom to top above an anchor, so they are
    // sorted again before the result is used as text.
    std::vector<int> ordered(taken.begin(), taken.end());
    UnicodeText::stableSort(
        ordered, [&](int i, int j) { return readingOrder(lines[i], lines[j]); });
    return QList<int>(ordered.begin(), ordered.end());
}

QList<int> groupLines(
    int start, const QList<TextLine>& lines, const QSet<int>& allowed, bool looseSizes)
{
    const double tol = looseSizes ? 0.35 : 0.2;
    // The starting line is kept even when allowed does not contain it.
    QList<int> group = { start };
    bool added = true;
    while (added && group.size() < kMaxGroupLines) {
        added = false;
        // Each pass adds at most one line and the search then restarts from the first index,
        // because the new line may bring earlier ones within reach. A pass that adds nothing ends
        // the growth.
        for (int i = 0; i < lines.size() && !added; ++i) {
            if (group.contains(i) || !allowed.contains(i))
                continue;
            const TextLine& li = lines[i];
            for (const int g : group) {
                const TextLine& lg = lines[g];
                // Near means that either line's top is less than 0.9 of the grouped line's size
                // from the other's bottom. For size 10, a line starting 8 below the group's line
                // joins; one starting 9 below does not.
                const bool farApart = std::abs(li.rect.top() - lg.rect.bottom()) >= 0.9 * lg.size
                    && std::abs(lg.rect.top() - li.rect.bottom()) >= 0.9 * lg.size;
                const bool overlap
                    = li.rect.left() < lg.rect.right() && li.rect.right() > lg.rect.left();
                if (!farApart && overlap
                    && std::abs(li.size - lg.size) < tol * std::max(li.size, lg.size)) {
                    // Appending can move the list's storage while the loop over it is running, so
                    // the loop must be left at once.
                    group.append(i);
                    added = true;
                    break;
                }
            }
        }
    }
    std::vector<int> sorted(group.begin(), group.end());
    UnicodeText::stableSort(
        sorted, [&](int i, int j) { return lines[i].rect.top() < lines[j].rect.top(); });
    return QList<int>(sorted.begin(), sorted.end());
}

bool hasNonLatinLetter(const QString& text)
{
    // The end of Latin Extended-B.
    constexpr char32_t kLastLatin = 0x024F;
    for (const char32_t c : UnicodeText::codePoints(text))
        if (c > kLastLatin && UnicodeText::isAlphabetic(c))
            return true;
    return false;
}

QStringList titleTokens(const QString& text)
{
    QStringList tokens;
    // "LOBBY, LEVEL 2" gives LOBBY, LEVEL and 2; empty parts are skipped, so a comma next to a
    // space adds no blank token.
    for (const QString& piece : TextScan::splitWhitespace(text))
        for (const QString& token : piece.split(QLatin1Char(','), Qt::SkipEmptyParts))
            tokens.append(token);
    return tokens;
}

namespace {

// Longer than titles run, an address, a company's name, or no letters to speak of.
bool looksLikeOtherText(const QString& title, const QStringList& tokens)
{
    // Titles run to a few words; longer texts are notes or addresses.
    constexpr qsizetype kMaxTitleCharacters = 110;
    constexpr qsizetype kMaxTitleTokens = 17;

    // The limits differ at the border: 110 characters still pass, 17 tokens do not.
    if (TextScan::characterCount(title) > kMaxTitleCharacters || tokens.size() >= kMaxTitleTokens)
        return true;
    if (letters(title) < 3)
        return true;
    bool addressWord = false;
    for (const QString& token : tokens)
        addressWord = addressWord || addressWords().contains(token);
    // An address word alone may belong to a real title, so it counts only together with a digit.
    if (addressWord && digits(title) > 0)
        return true;
    // These match whole tokens in capitals; titleLooksOdd has already raised the case and trimmed
    // the punctuation, so "Inc." is caught as well.
    return tokens.contains(QStringLiteral("INC")) || tokens.contains(QStringLiteral("LLC"));
}

// Ends on a joining word, or on a lone letter after a pairing word: the title goes on elsewhere.
bool endsMidPhrase(const QString& upperTitle)
{
    const QStringList upperWords = words(upperTitle);
    if (upperWords.isEmpty())
        return false;
    const QString& last = upperWords.last();
    if (joiningWords().contains(last))
        return true;
    // The word before the lone letter decides, so a title that ends on a single letter is not odd
    // for that alone.
    return TextScan::characterCount(last) == 1 && upperWords.size() >= 2
        && pairingWords().contains(upperWords[upperWords.size() - 2]);
}

// No word of three letters, or several lone letters that rarely stand alone.
bool lacksWords(const QStringList& tokens)
{
    bool wordy = false;
    qsizetype oddSingles = 0;
    static const QStringList kCommonSingles
        = { QStringLiteral("A"), QStringLiteral("\u00C0"), QStringLiteral("E"), QStringLiteral("O"),
              QStringLiteral("Y"), QStringLiteral("U"), QStringLiteral("X"), QStringLiteral("K"),
              QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("S") };
    for (const QString& token : tokens) {
        // A single token with three letters is enough to clear the first test.
        wordy = wordy || letters(token) >= 3;
        const QStringList chars = TextScan::characters(token);
        if (chars.size() == 1 && UnicodeText::isLetter(chars.first())
            && !kCommonSingles.contains(chars.first()))
            ++oddSingles;
    }
    // One unusual lone letter is tolerated: "PLAN B" passes, "PLAN B C" does not.
    return !wordy || oddSingles >= 2;
}

// Marks recognition leaves behind: stray symbols, letters of other scripts, a word the cleanup
// would change, or mixed case inside a word.
bool looksMisrecognized(const QString& title)
{
    for (const QChar ch : QStringLiteral("|_~^{}[]<>=\\"))
        if (title.contains(ch))
            return true;
    if (hasNonLatinLetter(title))
        return true;
    for (const QString& word : words(title)) {
        const OCRCleanup::Snap snapped = OCRCleanup::snap(word);
        // Only the kind of the outcome matters here; the title itself is never altered.
        if (snapped.kind != OCRCleanup::Snap::Kind::unchanged)
            return true;
        qsizetype upperCount = 0, lowerCount = 0;
        for (const char32_t codePoint : UnicodeText::codePoints(word)) {
            if (!UnicodeText::isAlphabetic(codePoint))
                continue;
            upperCount += UnicodeText::isUppercase(codePoint) ? 1 : 0;
            lowerCount += UnicodeText::isLowercase(codePoint) ? 1 : 0;
        }
        // Both counts are needed: "PLANs" has four capitals and a small letter and is flagged,
        // whereas ordinary capitalised words such as "Plan" do not meet this test.
        if (upperCount >= 4 && lowerCount >= 1)
            return true;
    }
    return false;
}

}  // namespace

bool titleLooksOdd(const QString& title, bool recognized)
{
    const QString upperTitle = UnicodeText::upper(title);
    QStringList tokens;
    for (const QString& token : titleTokens(upperTitle))
        tokens.append(TextScan::trimCharacters(token, QStringLiteral(".,;:()")));

    if (looksLikeOtherText(title, tokens) || endsMidPhrase(upperTitle) || lacksWords(tokens))
        return true;
    // The recognition checks get the title as written, since the mixed-case test would find
    // nothing in the upper-case copy. Text from other sources skips them.
    return recognized && looksMisrecognized(title);
}

bool titleRunsOutside(const QList<int>& titleLines, const RegionText& text)
{
    for (const TextLine& n : text.near) {
        const double mid = midY(n.rect);
        // The box spans 0 to the frame's height, so only lines whose middle lies above or below it
        // go on; lines to its left or right are passed over.
        if (!(mid < 0 || mid > text.frame.height()))
            continue;
        if (letters(n.text) < 2 || isOtherLabel(n.text))
            continue;
        const std::optional<LabelMatch> title = matchLabel(n.text, titleLabels());
        // Only a bare title label is passed over; one with text after it may still continue the
        // title.
        if (title && title->rest.isEmpty())
            continue;
        if (numberLabel(n.text) != NumberLabel::none)
            continue;
        for (const int ti : titleLines) {
            if (ti < 0 || ti >= text.lines.size())
                continue;
            const TextLine& t = text.lines[ti];
            const double gap
                = std::max(n.rect.top() - t.rect.bottom(), t.rect.top() - n.rect.bottom());
            const double s = std::max(n.size, t.size);
            // The lines must be close, overlap horizontally and be alike in size. For sizes 12 and
            // 10 the gap must stay under 13.2, and their difference of 2 is within the 4.8
            // allowed.
            if (gap < 1.1 * s && n.rect.right() > t.rect.left() && t.rect.right() > n.rect.left()
                && std::abs(n.size - t.size) < 0.4 * s)
                return true;
        }
    }
    return false;
}

}  // namespace TitleBlockParser

}  // namespace qw
