/*
 * Supplies the label lists, word sets and compiled patterns used to read a title block, and the
 * tests on text and line positions built on them. Tables and patterns are function-local statics
 * returned by reference, and byLength recognises the three label lists by those addresses, so they
 * must stay single objects. Text is put into label form and matched by matchLabel, on which
 * isOtherLabel builds. The boilerplate and sheet-count tests instead run the patterns on
 * upper-cased text whose punctuation is kept. The remaining functions compare line rectangles and
 * text sizes and keep no state.
 */
#include "core/reading/ParserTables.h"

#include "platform/text/TextScan.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace qw {

namespace TitleBlockParser {

namespace {

using TextScan::characters;

QStringList listOf(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

QSet<QString> setOf(std::initializer_list<const char*> items)
{
    const QStringList list = listOf(items);
    return QSet<QString>(list.begin(), list.end());
}

QRegularExpression compiled(const QString& pattern)
{
    QRegularExpression re = UnicodeText::regex(pattern);
    // Compiles the pattern at once, so the cost falls where the table is built and not on the
    // first match.
    re.optimize();
    return re;
}

bool found(const QRegularExpression& re, const QString& text)
{
    // A pattern that failed to compile counts as not found.
    return re.isValid() && re.match(text).hasMatch();
}

struct SizedLabel {
    QString label;
    qsizetype length = 0;  // characters
};
using SizedLabels = std::vector<SizedLabel>;

// The labels, longest first; labels of equal length keep their order.
SizedLabels byLengthUncached(const QStringList& labels)
{
    // Longest first matters because matchLabel takes the first hit: with "SHEET" ahead of "SHEET
    // NUMBER", the text "SHEET NUMBER A-101" would leave "NUMBER A-101" as its value.
    SizedLabels sorted;
    for (const QString& label : labels)
        sorted.push_back({ label, TextScan::characterCount(label) });
    UnicodeText::stableSort(
        sorted, [](const SizedLabel& a, const SizedLabel& b) { return a.length > b.length; });
    return sorted;
}

// Returns a sorted copy of the labels without sorting the three standing lists again on each call.
// They are told by address, not by content, so an equal copy of a list is sorted afresh into
// `scratch`. The result may refer to `scratch`, which must therefore outlive its use.
const SizedLabels& byLength(const QStringList& labels, SizedLabels& scratch)
{
    static const SizedLabels numberSorted = byLengthUncached(numberLabels());
    static const SizedLabels titleSorted = byLengthUncached(titleLabels());
    static const SizedLabels otherSorted = byLengthUncached(otherLabels());
    if (&labels == &numberLabels())
        return numberSorted;
    if (&labels == &titleLabels())
        return titleSorted;
    if (&labels == &otherLabels())
        return otherSorted;
    scratch = byLengthUncached(labels);
    return scratch;
}

double midY(const QRectF& r)
{
    return r.top() + 0.5 * r.height();
}

}  // namespace

// The order here decides only between labels of equal length, such as "SHT NO" and "DWG NO", since
// matching goes by length first.
const QStringList& numberLabels()
{
    static const QStringList list
        = listOf({ "SHEET NO", "SHEET NUMBER", "SHEET #", "SHEET NUM", "SHT NO", "DWG NO",
            "DWG NUMBER", "DRAWING NO", "DRAWING NUMBER", "DRAWING #", "SHEET", "DWG", "NUMBER" });
    return list;
}

const QStringList& bareNumberWords()
{
    static const QStringList list = listOf({ "NO", "NUMBER", "#" });
    return list;
}

const QStringList& numberWords()
{
    static const QStringList list = listOf({ "NO", "NUMBER", "NUM" });
    return list;
}

const QSet<QString>& supersededWords()
{
    static const QSet<QString> set = setOf({ "SUPERSEDES", "SUPERSEDED", "SUPERSEDE", "REPLACES",
        "REPLACED", "REPLACE", "KEYNOTES", "KEYNOTE", "KEYED", "MATCHLINE", "MATCH", "CONTINUED",
        "CONT", "CONT'D", "REFERENCE", "REFERENCES", "SEE", "REFER", "VOID", "FORMERLY", "PREVIOUS",
        "PREVIOUSLY", "ISSUED", "FROM" });
    return set;
}

const QSet<QString>& nonNumberWords()
{
    static const QSet<QString> set = setOf({ "PROJECT", "PROJ", "JOB", "FILE", "CONTRACT", "PERMIT",
        "LICENSE", "LIC", "REFERENCE", "DATE", "SCALE", "PHONE", "SEAL", "FACILITY", "ASSET",
        "SITE", "TOTAL", "COMMISSION", "PLOT", "TIP", "STATE", "COUNTY", "ROUTE", "REV", "REVISION",
        "BID", "ZIP", "TEL", "FAX" });
    return set;
}

// Abbreviations stand both with and without their period, because collapsedUpper keeps periods
// while labelForm turns them into spaces.
const QSet<QString>& referenceWords()
{
    static const QSet<QString> set = setOf({ "SEE", "REFER", "REF", "REF.", "SIM", "SIM.", "DETAIL",
        "DET", "DET.", "ON", "SECTION", "ELEVATION", "TO", "PER", "CALLOUT", "FOR", "AT" });
    return set;
}

const QStringList& titleLabels()
{
    static const QStringList list = listOf(
        { "SHEET TITLE", "DRAWING TITLE", "SHEET NAME", "DRAWING NAME", "SHEET DESCRIPTION",
            "DRAWING DESCRIPTION", "TITLE", "DRAWING", "SHEET CONTENTS", "CONTENTS" });
    return list;
}

const QStringList& otherLabels()
{
    static const QStringList list = listOf({ "PROJECT", "PROJECT NO", "PROJECT NUMBER",
        "PROJECT NAME", "JOB", "JOB NO", "JOB NUMBER", "DATE", "ISSUE DATE", "SCALE", "DRAWN",
        "DRAWN BY", "CHECKED", "CHECKED BY", "APPROVED", "APPROVED BY", "DESIGNED BY", "REVISIONS",
        "REVISION", "REV", "ISSUE", "ISSUED FOR", "ISSUES", "SEAL", "CLIENT", "OWNER", "CONSULTANT",
        "CONSULTANTS", "ARCHITECT", "ENGINEER", "KEY PLAN", "NORTH", "STAMP", "PHASE", "COPYRIGHT",
        "NO", "DESCRIPTION", "MARK", "BY", "PLOT DATE", "FILE", "CAD FILE", "SUBMITTAL", "PERMIT",
        "ADDRESS", "LOCATION", "OF", "CAD DWG FILE", "PROJECT REFERENCE NO", "TOTAL SHEETS",
        "REVIEWED BY", "PROJECT MANAGER" });
    return list;
}

const QStringList& joiningWords()
{
    static const QStringList list
        = listOf({ "&", "AND", "-", "/", "OF", "THE", "WITH", "FOR", "AT", "TO" });
    return list;
}

const QStringList& pairingWords()
{
    static const QStringList list = listOf({ "&", "AND", "-", "/" });
    return list;
}

const QSet<QString>& addressWords()
{
    static const QSet<QString> set = setOf({ "SUITE", "STREET", "AVENUE", "BLVD", "BOULEVARD",
        "BROADWAY", "HIGHWAY", "ZIP", "INC", "LLC", "P.C", "PC" });
    return set;
}

// Anchored at both ends, so the whole line must be the count. In "SHEET 3 OF 12" the gaps take "3
// " and " 12"; "SHEET A3 OF 12" fails because no gap admits a letter. The numbers may be absent,
// so an unfilled "SHEET OF" matches too.
const QRegularExpression& sheetCountPattern()
{
    static const QRegularExpression re = compiled(QStringLiteral(
        R"(^[^A-Z0-9]*(SH|SHT|SHEETS?|PAGE|PG|DWG)[^A-Z0-9]*(NO|NUMBER|NUM)?[^A-Z]*\bOF\b[^A-Z]*(SHEETS)?[^A-Z]*$)"));
    return re;
}

// Takes "3 OF 12" anywhere in the text, but a half count, "OF 12" or "3 OF", only at its start.
// The word boundary after the last OF keeps "3 OFFICE" out.
const QRegularExpression& ofPattern()
{
    static const QRegularExpression re
        = compiled(QStringLiteral(R"(\b\d+\s*(OF)\s*\d+|^\s*OF\s+\d+|^\s*\d+\s+OF\b)"));
    return re;
}

// Only the shape is tested: day and month are not range-checked, and the two separators may
// differ.
const QRegularExpression& datePattern()
{
    static const QRegularExpression re
        = compiled(QStringLiteral(R"(\b\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}\b)"));
    return re;
}

// Needs all ten digits in groups of three, three and four with one separator between groups, so a
// number without its area code does not match.
const QRegularExpression& phonePattern()
{
    static const QRegularExpression re
        = compiled(QStringLiteral(R"(\(?\d{3}\)?[ .\-]\d{3}[ .\-]\d{4})"));
    return re;
}

// Three forms: a fraction of an inch before an equals sign (1/8" =), an equals sign before one
// foot (= 1'), and a ratio with at least two digits after the colon, so 1:50 matches and 1:5 does
// not.
const QRegularExpression& scalePattern()
{
    static const QRegularExpression re
        = compiled(QStringLiteral(R"(\d+/\d+"\s*=|=\s*1'|1:\d{2,})"));
    return re;
}

// Periods inside values go as well: "Sheet No. A1.1" becomes "SHEET NO A1 1". Use the result to
// compare labels, and take a value from the original text where its punctuation matters.
QString labelForm(const QString& text)
{
    QString u = UnicodeText::upper(text);
    u.replace(QLatin1Char('.'), QLatin1Char(' '));
    u.replace(QLatin1Char(':'), QLatin1Char(' '));
    return TextScan::collapseWhitespace(u);
}

QString collapsedUpper(const QString& text)
{
    return TextScan::collapseWhitespace(UnicodeText::upper(text));
}

QStringList words(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

qsizetype letters(const QString& text)
{
    return TextScan::letterCount(text);
}

qsizetype digits(const QString& text)
{
    return TextScan::numberCount(text);
}

namespace {

// withinOneEdit over sequences whose elements compare with ==.
template <typename Seq> bool sequencesWithinOneEdit(const Seq& ca, const Seq& cb)
{
    const qsizetype la = ca.size(), lb = cb.size();
    // Lengths two or more apart need at least two edits, so the remaining cases are equal lengths
    // or a difference of one.
    if (std::abs(la - lb) > 1)
        return false;
    // Skips the common start; the one allowed edit must then lie at p.
    qsizetype p = 0;
    while (p < la && p < lb && ca[p] == cb[p])
        ++p;
    if (p == la && p == lb)
        return true;
    // Comparing the remaining lengths first keeps j within y while i runs to the end of x.
    auto sameFrom = [](const Seq& x, qsizetype i, const Seq& y, qsizetype j) {
        if (x.size() - i != y.size() - j)
            return false;
        for (; i < x.size(); ++i, ++j)
            if (!(x[i] == y[j]))
                return false;
        return true;
    };
    // Equal lengths mean a substitution, so both sides skip one element; otherwise only the longer
    // side does. For "SHET TITLE" and "SHEET TITLE" p stops at 3, and "T TITLE" is compared with
    // "T TITLE", which matches. Two swapped letters count as two edits and fail.
    if (la == lb)
        return sameFrom(ca, p + 1, cb, p + 1);
    if (lb == la + 1)
        return sameFrom(ca, p, cb, p + 1);
    return sameFrom(ca, p + 1, cb, p);
}

}  // namespace

bool startsWithWord(const QString& text, const QString& prefix)
{
    // The strict size test makes text equal to the prefix fail and keeps the index in range. The
    // space test keeps "SHEETS" from starting with the word "SHEET".
    return text.size() > prefix.size() && text.startsWith(prefix)
        && text.at(prefix.size()) == QLatin1Char(' ');
}

bool endsWithWord(const QString& text, const QString& suffix)
{
    return text.size() > suffix.size() && text.endsWith(suffix)
        && text.at(text.size() - suffix.size() - 1) == QLatin1Char(' ');
}

bool withinOneEdit(const QString& a, const QString& b)
{
    // Simple text is compared in place; other text is split into characters first, so that one
    // edit means one character and not one UTF-16 unit.
    if (TextScan::isSimple(a) && TextScan::isSimple(b))
        return sequencesWithinOneEdit(QStringView(a), QStringView(b));
    return sequencesWithinOneEdit(characters(a), characters(b));
}

std::optional<LabelMatch> matchLabel(const QString& text, const QStringList& labels)
{
    // Misreadings are tolerated only in labels long enough not to be mistaken for other words.
    constexpr qsizetype kMinFuzzyLabel = 9;

    const QString n = labelForm(text);
    SizedLabels scratch;
    // Each label is tried for an exact, a fuzzy and then a prefix match before the next shorter
    // one, and the first hit ends the search.
    for (const auto& [label, labelLength] : byLength(labels, scratch)) {
        if (n == label)
            return LabelMatch { label, QString() };
        // The fuzzy test covers the whole text, so a misread label with a value after it is not
        // caught here. "SHEET NO" has 8 characters and must be exact, while "DRAWING NO" has 10
        // and may be one edit off.
        if (labelLength >= kMinFuzzyLabel && withinOneEdit(n, label))
            return LabelMatch { label, QString() };
        if (!startsWithWord(n, label))
            continue;
        const QString t = TextScan::trimWhitespace(text);
        const qsizetype colon = t.indexOf(QLatin1Char(':'));
        // When the first colon directly ends the label, the value is cut from the original text
        // and keeps its case and periods: "Sheet No: A1.1" gives "A1.1".
        if (colon >= 0 && labelForm(t.left(colon)) == label)
            return LabelMatch { label, TextScan::trimWhitespace(t.mid(colon + 1)) };
        // Without such a colon the value comes from the label form, dropping the label and one
        // space: "Sheet No. A1.1" gives "A1 1".
        return LabelMatch { label, TextScan::dropFirstCharacters(n, labelLength + 1) };
    }
    return std::nullopt;
}

bool isOtherLabel(const QString& text)
{
    const QString trimmed = TextScan::trimWhitespace(text);
    if (trimmed.endsWith(QLatin1Char(':')))
        return true;
    const QString n = labelForm(text);
    // Catches number labels of fields the tables do not list. The leading space requires a word
    // before it; a bare "NO" is found through otherLabels() below.
    if (n.endsWith(QLatin1String(" NO")) || n.endsWith(QLatin1String(" NUMBER")))
        return true;
    if (trimmed.endsWith(QLatin1Char('#')))
        return true;
    const std::optional<LabelMatch> m = matchLabel(text, otherLabels());
    if (!m)
        return false;
    if (m->rest.isEmpty())
        return true;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // A known label with text after it counts only when a colon sets it off: "SCALE: NTS" is a
    // label, while "PROJECT OFFICE PLAN" may be a title and is not.
    return colon >= 0 && labelForm(text.left(colon)) == m->label;
}

bool isBoilerplate(const QString& text)
{
    const QString u = UnicodeText::upper(text);
    // Plain substring tests, which need the periods that labelForm would have removed.
    for (const char* mark : { "@", "WWW.", "HTTP", ".COM" })
        if (u.contains(QLatin1String(mark)))
            return true;
    if (found(datePattern(), u) || found(phonePattern(), u) || found(scalePattern(), u))
        return true;
    if (u.contains(QChar(0x00A9)) || u.contains(QLatin1String("(C)"))
        || u.contains(QLatin1String("ALL RIGHTS")))
        return true;
    // "A-101" has one letter against three digits and counts as boilerplate, "FLOOR 2" does not.
    // Empty text has fewer than two letters and counts too.
    const qsizetype l = letters(u);
    return l < digits(u) || l < 2;
}

bool isSheetCountLine(const QString& text)
{
    const QString u = UnicodeText::upper(text);
    // The first pattern needs a leading sheet word; the second catches a bare "3 OF 12".
    return found(sheetCountPattern(), u) || found(ofPattern(), u);
}

std::optional<int> lineAbove(
    const QSet<int>& excluded, const QList<TextLine>& lines, const QRectF& r)
{
    // A label sits at most this many line heights above its value.
    constexpr double kMaxGapFactor = 1.6;

    std::optional<int> best;
    double bestGap = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (excluded.contains(i))
            continue;
        const QRectF& l = lines[i].rect;
        // Midpoints decide what is above, so a line that slightly overlaps `r` can still qualify.
        if (!(midY(l) < midY(r)))
            continue;
        // The line must overlap `r` horizontally once `r` is widened by its own height on both
        // sides, which admits a label set slightly to one side.
        if (!(l.right() > r.left() - r.height() && l.left() < r.right() + r.height()))
            continue;
        const double gap = r.top() - l.bottom();
        // The gap is negative when the two overlap. With heights 10 for `r` and 8 for the line, it
        // must lie above -8 and below 16.
        if (!(gap > -l.height() && gap < kMaxGapFactor * std::max(r.height(), l.height())))
            continue;
        // The strict comparison keeps the earlier line when two gaps are equal.
        if (!best || gap < bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    return best;
}

bool canJoin(int a, int b, const QList<TextLine>& lines)
{
    const TextLine& la = lines[a];
    const TextLine& lb = lines[b];
    const double s = std::max(la.size, lb.size);
    // Whichever line is upper, the larger difference is the gap between them, negative on overlap,
    // so the order of a and b does not matter.
    const double gap = std::max(la.rect.top() - lb.rect.bottom(), lb.rect.top() - la.rect.bottom());
    // For sizes 12 and 10, s is 12: the gap must lie between -6 and 10.8, and the size difference
    // of 2 is under 7.2. The lines must also share some horizontal extent; merely touching edges
    // do not count.
    return 0.9 * s > gap && gap > -0.5 * s && la.rect.left() < lb.rect.right()
        && la.rect.right() > lb.rect.left() && std::abs(la.size - lb.size) < 0.6 * s;
}

bool edgeOrder(bool below, const TextLine& i, const TextLine& j)
{
    return below ? i.rect.top() < j.rect.top() : i.rect.bottom() > j.rect.bottom();
}

bool readingOrder(const TextLine& i, const TextLine& j)
{
    const double di = midY(i.rect), dj = midY(j.rect);
    // Lines whose midpoints differ by at most 0.4 of the smaller height share a row. With heights
    // 10 and 12 the limit is 4: 3 apart sorts by left edge, 5 apart by height.
    if (std::abs(di - dj) > 0.4 * std::min(i.rect.height(), j.rect.height()))
        return di < dj;
    return i.rect.left() < j.rect.left();
}

}  // namespace TitleBlockParser

}  // namespace qw
