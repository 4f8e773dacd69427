/*
 * Recognises sheet numbers, brings them to one canonical form and picks them out of lines of text.
 * normalize cleans a word, isStandard and form test it against anchored patterns and the word
 * tables, and the two finders apply these tests word by word: candidates looks for the standard
 * form in normalised words, otherFormCandidates for the remaining forms in words that are only
 * upper-cased and trimmed. compact, shape and sortKey derive keys from a number. Tables and
 * patterns are function-local statics, built on first use and then only read.
 */
#include "core/reading/SheetNumber.h"

#include "platform/text/TextScan.h"
#include "platform/text/UnicodeText.h"

#include <QRegularExpression>
#include <QStringList>

namespace qw {

namespace SheetNumber {

namespace {

using TextScan::characters;
using UnicodeText::isLetter;
using UnicodeText::isNumber;
using UnicodeText::isWhitespace;

QSet<QString> setOf(const char* words)
{
    QSet<QString> out;
    for (const QString& w : QString::fromUtf8(words).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.insert(w);
    return out;
}

// A compiled, whole-text pattern shared by every thread: compiled here, only matched afterwards.
QRegularExpression wholePattern(const char* pattern)
{
    QRegularExpression re
        = UnicodeText::regex(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)));
    re.optimize();
    return re;
}

QRegularExpression searchPattern(const char* pattern)
{
    QRegularExpression re = UnicodeText::regex(QString::fromUtf8(pattern));
    re.optimize();
    return re;
}

// A pattern that fails to evaluate counts as no match.
bool matches(const QRegularExpression& re, const QString& text)
{
    return re.isValid() && re.match(text).hasMatch();
}

const QRegularExpression& standardPattern()
{
    // isStandard reads group 1 (letters) and group 2 (separator) by position, so a new group must
    // not be put in front of them. "S2.01A" splits into "S", "", "2.01" and "A".
    static const QRegularExpression re
        = wholePattern(R"(([A-Z]{1,3})([-. _]?)(\d{1,4}(?:[.\-]\d{1,3})?)([A-Z]?))");
    return re;
}

const QRegularExpression& twoGroupsPattern()
{
    // The separator between the letter groups is required, the one before the digits is not, so
    // both "A-FP-101" and "C.AB2" fit.
    static const QRegularExpression re
        = wholePattern(R"([A-Z]{1,3}[-.][A-Z]{1,3}[-.]?\d{1,4}(?:[.\-]\d{1,3})?[A-Z]?)");
    return re;
}

const QRegularExpression& digitsFirstPattern()
{
    static const QRegularExpression re
        = wholePattern(R"(\d{1,3}[A-Z]{1,2}(?:[.\-]?\d{1,4}[A-Z]?)?)");
    return re;
}

const QRegularExpression& digitsOnlyPattern()
{
    static const QRegularExpression re = wholePattern(R"(\d{1,4})");
    return re;
}

const QRegularExpression& sheetCountPattern()
{
    // Needs a number on both sides, as in "3 OF 12" or "3/12".
    static const QRegularExpression re = searchPattern(R"(\d+\s*(OF|/)\s*\d+)");
    return re;
}

const QRegularExpression& splitCountPattern()
{
    // Catches half of a count, such as "3 OF" at the start of a line or "OF 12" anywhere.
    static const QRegularExpression re = searchPattern(R"(^\s*\d+\s+OF\b|\bOF\s+\d+)");
    return re;
}

bool isOneOf(const QString& ch, QStringView set)
{
    return ch.size() == 1 && set.contains(ch.at(0));
}

QString unifyDashes(QString text)
{
    text.replace(QChar(0x2013), QLatin1Char('-'));
    text.replace(QChar(0x2014), QLatin1Char('-'));
    return text;
}

// Splits at white space and at any character of `separators`, dropping empty pieces.
QStringList splitWords(const QString& text, QStringView separators)
{
    QStringList words;
    QString current;
    for (const QString& ch : characters(text)) {
        if (isWhitespace(ch) || isOneOf(ch, separators)) {
            if (!current.isEmpty())
                words.append(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

// The part after the last ":" when a ":" stands anywhere but at the end (SHEET:A101 -> A101).
QString afterColon(const QString& word)
{
    const qsizetype last = word.lastIndexOf(QLatin1Char(':'));
    // A colon at the end stays, so the result is never empty for a word that has text, and
    // isNumberLabel can still trim "NO:" to "NO".
    if (last < 0 || last == word.size() - 1)
        return word;
    return word.mid(last + 1);
}

bool hasNumber(const QString& text)
{
    for (const QString& ch : characters(text))
        if (isNumber(ch))
            return true;
    return false;
}

QString joinedBefore(const QStringList& words, qsizetype i)
{
    return words.mid(0, i).join(QLatin1Char(' '));
}

qsizetype nonLabelCount(const QStringList& words)
{
    // Callers compare this with the number of words a sheet number takes up: "SHEET NO. A101"
    // gives 1, "SHEET A 101" gives 2.
    qsizetype m = 0;
    for (const QString& w : words)
        m += isNumberLabel(w) ? 0 : 1;
    return m;
}

}  // namespace

size_t qHash(const Candidate& candidate, size_t seed) noexcept
{
    return qHashMulti(seed, candidate.value, candidate.before, candidate.alone, candidate.joined);
}

const QSet<QString>& disciplineLetters()
{
    static const QSet<QString> set = setOf("G H V B C L S A I Q F P D M E W T R X Z O");
    return set;
}

const QSet<QString>& twoLetterPrefixes()
{
    static const QSet<QString> set
        = setOf("ID FP FA LS AD AS AE CS EP EL MP MH PL SD SK TN TC AV DM CD GI");
    return set;
}

const QSet<QString>& wholeDesignators()
{
    static const QSet<QString> set = setOf("ID FP FA LS");
    return set;
}

const QSet<QString>& labelWords()
{
    static const QSet<QString> set = setOf("SHEET NO NUMBER DWG DRAWING NUM SHT");
    return set;
}

const QSet<QString>& unitWords()
{
    static const QSet<QString> set
        = setOf("ST ND RD TH FT IN SF LF SY CY EA AM PM KV VA KW MM CM HR PH AF AT PT LB OZ GA HP");
    return set;
}

const QSet<QString>& stopWords()
{
    // Each literal but the last ends with a space; without it the words at the join would fuse
    // into one entry. isStandard refuses a number by this table: "RM101" fits the pattern, but RM
    // is listed.
    static const QSet<QString> set = setOf(
        "NO OF BY AT TO IN ON OR AN IS IT US REV DWG JOB FT SF LF EA QTY MIN MAX TYP NTS LVL RM "
        "STE APT TEL FAX PH HR AM PM ST RD AVE NE NW SW DIA LBS PSF PSI KSI MPH CFM GPM VOL PG PP "
        "SET BOX LOT ZIP FIG ADD NUM REF STD STA SHT HWY SR");
    return set;
}

const QString& disciplineOrder()
{
    // The index of a letter here is its rank in sortKey: G is 0, A is 7, O is 20. Reordering the
    // letters changes the keys.
    static const QString order = QStringLiteral("GHVBCLSAIQFPDMEWTRXZO");
    return order;
}

const QHash<QString, QString>& disciplineNames()
{
    static const QHash<QString, QString> names = {
        { QStringLiteral("G"), QStringLiteral("General") },
        { QStringLiteral("H"), QStringLiteral("Hazardous Materials") },
        { QStringLiteral("V"), QStringLiteral("Survey") },
        { QStringLiteral("B"), QStringLiteral("Geotechnical") },
        { QStringLiteral("C"), QStringLiteral("Civil") },
        { QStringLiteral("L"), QStringLiteral("Landscape") },
        { QStringLiteral("S"), QStringLiteral("Structural") },
        { QStringLiteral("A"), QStringLiteral("Architectural") },
        { QStringLiteral("I"), QStringLiteral("Interiors") },
        { QStringLiteral("Q"), QStringLiteral("Equipment") },
        { QStringLiteral("F"), QStringLiteral("Fire Protection") },
        { QStringLiteral("P"), QStringLiteral("Plumbing") },
        { QStringLiteral("D"), QStringLiteral("Process") },
        { QStringLiteral("M"), QStringLiteral("Mechanical") },
        { QStringLiteral("E"), QStringLiteral("Electrical") },
        { QStringLiteral("W"), QStringLiteral("Distributed Energy") },
        { QStringLiteral("T"), QStringLiteral("Telecommunications") },
        { QStringLiteral("R"), QStringLiteral("Resource") },
        { QStringLiteral("X"), QStringLiteral("Other Disciplines") },
        { QStringLiteral("Z"), QStringLiteral("Contractor") },
        { QStringLiteral("O"), QStringLiteral("Operations") },
        { QStringLiteral("ID"), QStringLiteral("Interior Design") },
        { QStringLiteral("FP"), QStringLiteral("Fire Protection") },
        { QStringLiteral("FA"), QStringLiteral("Fire Alarm") },
        { QStringLiteral("LS"), QStringLiteral("Life Safety") },
    };
    return names;
}

// For example, "a–1O1." becomes "A–1O1.", then "A-1O1" and, with the O in the tail read as zero,
// "A-101".
QString normalize(const QString& text)
{
    QString t = UnicodeText::upper(text);
    for (const char16_t dash : { u'\u2013', u'\u2014', u'\u2010', u'\u2212' })
        t.replace(QChar(dash), QLatin1Char('-'));

    QStringList chars;
    for (const QString& ch : characters(t))
        if (!isWhitespace(ch))
            chars.append(ch);
    while (!chars.isEmpty() && isOneOf(chars.last(), u".,:;)"))
        chars.removeLast();
    while (!chars.isEmpty() && isOneOf(chars.first(), u"(#:"))
        chars.removeFirst();

    // At most three leading letters form the prefix, and they are never read as digits: "AO1"
    // stays "AO1".
    qsizetype p = 0;
    while (p < chars.size() && p < 3 && isLetter(chars[p]))
        ++p;
    bool lettersOnly = true;
    for (const QString& ch : chars)
        lettersOnly = lettersOnly && isLetter(ch);
    // Text without a leading letter, such as "10E-4B", keeps its letters, and empty text ends here
    // as an empty string.
    if (p == 0 || lettersOnly)
        return chars.join(QString());

    if (p < chars.size() && isOneOf(chars[p], u"-. _"))
        ++p;
    const QString prefix = chars.mid(0, p).join(QString());
    QStringList tail = chars.mid(p);
    bool tailHasDigit = false;
    for (const QString& ch : tail)
        tailHasDigit = tailHasDigit || isNumber(ch);
    // Without a digit the tail is a word rather than a number, so "A-OIL" is left as it is. With
    // one, "S2.O1" becomes "S2.01".
    if (tailHasDigit) {
        // A trailing letter that is no look-alike is the suffix and stays untouched anyway.
        for (QString& ch : tail) {
            if (ch == u"O")
                ch = QStringLiteral("0");
            else if (ch == u"I" || ch == u"L" || ch == u"|")
                ch = QStringLiteral("1");
        }
    }
    return prefix + tail.join(QString());
}

bool isStandard(const QString& text)
{
    const QRegularExpression& re = standardPattern();
    if (!re.isValid())
        return false;
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QString letters = m.captured(1);
    if (letters == u"EL" && m.captured(2) == u".")
        return false;  // an elevation mark such as EL.100
    return !stopWords().contains(letters);
}

// Text refused by isStandard, such as "RM101", gets no other form either: twoGroups needs a second
// group of letters, and the last two patterns start with a digit.
std::optional<Form> form(const QString& text)
{
    if (isStandard(text))
        return Form::standard;
    if (matches(twoGroupsPattern(), text)) {
        if (stopWords().contains(leadingLetters(text)))
            return std::nullopt;
        return Form::twoGroups;
    }
    if (matches(digitsFirstPattern(), text)) {
        const QStringList chars = characters(text);
        // The unit check applies only when the text ends in a letter. "12FT" yields the run "FT"
        // and is refused, "10E-4B" yields "E" and passes, and "12FT3" skips the check.
        if (!chars.isEmpty() && isLetter(chars.last())) {
            qsizetype i = 0;
            while (i < chars.size() && isNumber(chars[i]))
                ++i;
            QString run;
            while (i < chars.size() && isLetter(chars[i]))
                run += chars[i++];
            if (unitWords().contains(run))
                return std::nullopt;  // 12FT, 3RD, 5AM
        }
        return Form::digitsFirst;
    }
    if (matches(digitsOnlyPattern(), text))
        return Form::digitsOnly;
    return std::nullopt;
}

QString leadingLetters(const QString& text)
{
    QString run;
    for (const QString& ch : characters(text)) {
        if (!isLetter(ch))
            break;
        run += ch;
    }
    return UnicodeText::upper(run);
}

// Letters in wholeDesignators() are kept whole, so "FP-3" gives "FP"; otherwise the first letter
// stands for the run, and "MP-1" gives "M".
QString discipline(const QString& number)
{
    const QString letters = leadingLetters(number);
    if (letters.isEmpty())
        return QString();
    if (wholeDesignators().contains(letters))
        return letters;
    return TextScan::leftCharacters(letters, 1);
}

// Separators vanish, so "S2.01" and "S201" share a key. Text without a letter or digit gives an
// empty key, which callers must not take as a match: two such texts would compare equal.
QString compact(const QString& text)
{
    QString out;
    for (const QString& ch : characters(UnicodeText::upper(text)))
        if (isLetter(ch) || isNumber(ch))
            out += ch;
    return out;
}

QString shape(const QString& number)
{
    QString out;
    bool digitSeen = false;
    for (const QString& ch : characters(number)) {
        QString symbol;
        if (isNumber(ch)) {
            symbol = QStringLiteral("9");
            digitSeen = true;
        } else if (isLetter(ch)) {
            symbol = digitSeen ? QStringLiteral("l") : QStringLiteral("L");
        } else {
            symbol = ch;
        }
        // Lower-case "l" doesn't collapse, so each letter after the first digit stays visible:
        // "E-101" gives "L-9", "E101A" gives "L9l" and "3AB" gives "9ll".
        const bool collapses = symbol == u"9" || symbol == u"L";
        if (collapses && !out.isEmpty() && out.endsWith(symbol))
            continue;
        out += symbol;
    }
    return out;
}

// The key is a two-digit rank, the designator, a bar and the padded rest: "A-2.1" gives
// "07A|000002.000001". "A2" ends in "000002" and "A10" in "000010", so A2 comes first.
QString sortKey(const QString& number)
{
    // Numeric runs are padded to this width so that plain string order is numeric order.
    constexpr qsizetype kDigitWidth = 6;
    // Position of numbers without a known discipline: after every known one.
    constexpr int kUnknownDiscipline = 30;

    const QString d = discipline(number);
    int position = kUnknownDiscipline;
    if (!d.isEmpty()) {
        const qsizetype index = disciplineOrder().indexOf(TextScan::leftCharacters(d, 1));
        if (index >= 0)
            position = static_cast<int>(index);
    }
    const QString rest
        = TextScan::dropFirstCharacters(number, TextScan::characterCount(leadingLetters(number)));

    QString written;
    QString run;
    qsizetype runLength = 0;
    // Ends a run of digits. The point marks that something follows, so "A101A" ends in "000101.A"
    // and sorts after "A101" with "000101". Runs longer than six digits are written in full.
    auto flush = [&](bool withPoint) {
        if (runLength == 0)
            return;
        if (runLength < kDigitWidth)
            written += QString(kDigitWidth - runLength, QLatin1Char('0'));
        written += run;
        if (withPoint)
            written += QLatin1Char('.');
        run.clear();
        runLength = 0;
    };
    for (const QString& ch : characters(rest)) {
        if (isNumber(ch)) {
            run += ch;
            ++runLength;
            continue;
        }
        flush(true);
        if (isLetter(ch))
            written += ch;
    }
    flush(false);
    return QStringLiteral("%1%2|%3").arg(position, 2, 10, QLatin1Char('0')).arg(d, written);
}

bool isNumberLabel(const QString& word)
{
    const QString trimmed = TextScan::trimCharacters(word, QStringLiteral(".:#"));
    // Trimming leaves nothing of "#" or ":"; only the first is a label. Letter case isn't changed
    // here, so callers pass upper-cased words.
    if (trimmed.isEmpty())
        return word.contains(QLatin1Char('#'));
    return labelWords().contains(trimmed);
}

std::vector<Candidate> candidates(const QString& line)
{
    // Words this short may be a designator split from its digits ("A 101").
    constexpr qsizetype kMaxJoinPrefix = 4;

    std::vector<Candidate> out;
    QStringList words = splitWords(unifyDashes(UnicodeText::upper(line)), u",;()#");
    for (QString& w : words)
        w = afterColon(w);
    const qsizetype m = nonLabelCount(words);

    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        const QString before = joinedBefore(words, i);
        const QString nf = normalize(w);
        if (isStandard(nf) && hasNumber(nf)) {
            // The count m includes the number's own words, so alone means 1 here and 2 for the
            // joined case below.
            out.push_back({ nf, before, m == 1, false });
            continue;
        }
        if (i + 1 >= words.size())
            continue;
        const QString& n = words[i + 1];
        const QStringList wChars = characters(w);
        // Four characters leave room for three letters and a separator, as in "ABC- 101". For "A
        // 101", the next word starts with a digit and the pair is tested as "A101"; "NO 12" fails
        // because the stop words refuse "NO12".
        if (wChars.size() > kMaxJoinPrefix || !isLetter(wChars.first()))
            continue;
        const QString nFirst = TextScan::leftCharacters(n, 1);
        if (!(isNumber(nFirst) || nFirst == u"-" || nFirst == u"."))
            continue;
        const QString joined = normalize(w + n);
        if (!isStandard(joined))
            continue;
        if (!isStandard(normalize(n)) || w.endsWith(QLatin1Char('-'))
            || w.endsWith(QLatin1Char('.')))
            out.push_back({ joined, before, m == 2, true });
    }

    for (const QString& w : words) {
        if (!w.contains(QLatin1Char('/')))
            continue;
        // Reads a callout such as "3/A501": exactly two pieces, of which the second must be
        // standard. A separate pass keeps callouts behind the numbers found above.
        const QStringList pieces = w.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        const QString nf = normalize(pieces[1]);
        if (isStandard(nf))
            out.push_back({ nf, QStringLiteral("CALLOUT"), false, false });
    }
    return out;
}

std::vector<OtherFormCandidate> otherFormCandidates(const QString& line)
{
    // Lines with more words are prose or notes, not a number field.
    constexpr qsizetype kMaxWords = 6;

    std::vector<OtherFormCandidate> out;
    const QString upperLine = unifyDashes(UnicodeText::upper(line));
    if (matches(sheetCountPattern(), upperLine) || matches(splitCountPattern(), upperLine))
        return out;
    // Unlike in candidates, brackets don't split words, so "(7)" stays whole and has no form.
    const QStringList words = splitWords(upperLine, u",;#");
    if (words.size() > kMaxWords)
        return out;
    const qsizetype m = nonLabelCount(words);

    for (qsizetype k = 0; k < words.size(); ++k) {
        QStringList chars = characters(afterColon(words[k]));
        while (!chars.isEmpty() && isOneOf(chars.last(), u".,:;"))
            chars.removeLast();
        const QString text = chars.join(QString());
        const std::optional<Form> f = form(text);
        if (!f || *f == Form::standard)
            continue;
        // On a longer line a number needs a label right before it: "SHEET 7 FLOOR PLAN" gives "7".
        // With one or two words no label is needed, so "LEVEL 7" gives it too, though not as
        // alone.
        if (words.size() <= 2 || (k > 0 && isNumberLabel(words[k - 1])))
            out.push_back({ text, *f, joinedBefore(words, k), m == 1 });
    }
    return out;
}

}  // namespace SheetNumber

}  // namespace qw
