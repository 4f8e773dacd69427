#include "core/export/FileNamer.h"

#include "core/reading/SheetNumber.h"
#include "platform/text/UnicodeText.h"

#include <QChar>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <utility>
#include <vector>

namespace qw {

namespace FileNamer {

namespace {

// --- Characters and code points, without allocating a string per character ---

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Offsets (in UTF-16 units) where each character ends; the last one is text.size().
std::vector<qsizetype> characterEnds(const QString& text)
{
    std::vector<qsizetype> ends;
    const qsizetype n = text.size();
    ends.reserve(static_cast<std::size_t>(n));
    if (isAscii(text)) {
        // In ASCII every code unit is a character, except that CR LF is one.
        for (qsizetype i = 0; i < n; ++i) {
            if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                continue;
            ends.push_back(i + 1);
        }
        return ends;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype pos;
    while ((pos = finder.toNextBoundary()) != -1 && pos > 0)
        ends.push_back(pos);
    if (!ends.empty() && ends.back() != n)
        ends.push_back(n);
    return ends;
}

char32_t codePointAt(const QString& text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

char32_t codePointBefore(const QString& text, qsizetype end)
{
    const QChar c = text[end - 1];
    if (c.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[end - 2], c);
    return c.unicode();
}

// Width of the code point starting at i, in UTF-16 units.
qsizetype unitsAt(const QString& text, qsizetype i)
{
    return (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                              : 1;
}

qsizetype utf8Bytes(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// --- Character classes ---

// Space separators (Zs) and the horizontal tab; line breaks are not spaces here.
bool isSpaceClass(char32_t c)
{
    if (c < 0x80)
        return c == U' ' || c == U'\t';
    return QChar::category(c) == QChar::Separator_Space;
}

bool isTrimClass(char32_t c)
{
    return isSpaceClass(c) || c == U'-' || c == U'.' || c == U'_';
}

bool isControlCode(char32_t c)
{
    return c < 0x80 ? (c < 0x20 || c == 0x7F) : UnicodeText::isControl(c);
}

bool isFormatCode(char32_t c)
{
    return c >= 0x80 && UnicodeText::isFormat(c);
}

bool isWhiteSpaceCode(char32_t c)
{
    if (c < 0x80)
        return c == U' ' || (c >= 0x09 && c <= 0x0D);
    return UnicodeText::isWhiteSpace(c);
}

// Removes whole characters from both ends while the edge code point is in the class.
template <typename Pred> QString trimCharactersWhere(const QString& text, Pred inClass)
{
    if (text.isEmpty()
        || (!inClass(codePointAt(text, 0)) && !inClass(codePointBefore(text, text.size()))))
        return text;
    const std::vector<qsizetype> ends = characterEnds(text);
    std::size_t first = 0;
    qsizetype start = 0;
    while (first < ends.size() && inClass(codePointAt(text, start))) {
        start = ends[first];
        ++first;
    }
    std::size_t last = ends.size();
    while (last > first && inClass(codePointBefore(text, ends[last - 1])))
        --last;
    const qsizetype end = last > first ? ends[last - 1] : start;
    return text.mid(start, end - start);
}

QString digitsPadded(std::int64_t value, qsizetype width)
{
    QString s = QString::number(value);
    if (value >= 0 && s.size() < width)
        s.prepend(QString(width - s.size(), QLatin1Char('0')));
    return s;
}

qsizetype decimalDigits(std::int64_t value)
{
    QString s = QString::number(value);
    return s.startsWith(QLatin1Char('-')) ? s.size() - 1 : s.size();
}

// Replaces the placeholders in one pass over the pattern, so values are never expanded again.
QString substitute(
    const QString& pattern, const QStringList& placeholders, const QStringList& values)
{
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == QLatin1Char('{')) {
            bool replaced = false;
            for (qsizetype k = 0; k < placeholders.size(); ++k) {
                if (QStringView(pattern).sliced(i).startsWith(placeholders[k])) {
                    out += values[k];
                    i += placeholders[k].size();
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        out += pattern[i];
        ++i;
    }
    return out;
}

// Every run of `c` becomes one `c`.
QString collapseRuns(const QString& text, QChar c)
{
    const QChar pair[2] = { c, c };
    if (!text.contains(QStringView(pair, 2)))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == c && !out.isEmpty() && out.back() == c)
            continue;
        out += text[i];
    }
    return out;
}

}  // namespace

const QStringList& fields()
{
    static const QStringList list = {
        QStringLiteral("{number}"),
        QStringLiteral("{title}"),
        QStringLiteral("{discipline}"),
        QStringLiteral("{code}"),
        QStringLiteral("{page}"),
        QStringLiteral("{seq}"),
        QStringLiteral("{set}"),
    };
    return list;
}

const QSet<QString>& smallWords()
{
    static const QSet<QString> words = {
        QStringLiteral("A"),
        QStringLiteral("AN"),
        QStringLiteral("AND"),
        QStringLiteral("AT"),
        QStringLiteral("BY"),
        QStringLiteral("FOR"),
        QStringLiteral("IN"),
        QStringLiteral("OF"),
        QStringLiteral("ON"),
        QStringLiteral("OR"),
        QStringLiteral("THE"),
        QStringLiteral("TO"),
        QStringLiteral("WITH"),
    };
    return words;
}

const QSet<QString>& acronyms()
{
    static const QSet<QString> words = {
        QStringLiteral("HVAC"),
        QStringLiteral("MEP"),
        QStringLiteral("ADA"),
        QStringLiteral("RCP"),
        QStringLiteral("FF&E"),
        QStringLiteral("FFE"),
        QStringLiteral("AV"),
        QStringLiteral("IT"),
        QStringLiteral("MDF"),
        QStringLiteral("IDF"),
        QStringLiteral("EV"),
        QStringLiteral("PV"),
        QStringLiteral("UL"),
        QStringLiteral("ANSI"),
        QStringLiteral("ASCE"),
        QStringLiteral("IBC"),
        QStringLiteral("NFPA"),
        QStringLiteral("II"),
        QStringLiteral("III"),
        QStringLiteral("IV"),
        QStringLiteral("VI"),
        QStringLiteral("N"),
        QStringLiteral("S"),
        QStringLiteral("E"),
        QStringLiteral("W"),
    };
    return words;
}

const QSet<QString>& reservedNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> set = { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
            QStringLiteral("NUL") };
        for (int d = 1; d <= 9; ++d) {
            set.insert(QStringLiteral("COM") + QString::number(d));
            set.insert(QStringLiteral("LPT") + QString::number(d));
        }
        return set;
    }();
    return names;
}

QString trimEdges(const QString& text)
{
    return trimCharactersWhere(text, isTrimClass);
}

namespace {

// Step 2 of sanitize: code point by code point, so the rest of a character stays (a zero-width
// joiner after a letter goes without taking the letter with it): control codes become spaces,
// format codes go, path and drive separators become hyphens, other reserved marks go.
QString mapReservedCharacters(const QString& composed)
{
    // Nothing maps to more units than it had, so the output is written in place.
    QString mapped(composed.size(), Qt::Uninitialized);
    QChar* out = mapped.data();
    qsizetype written = 0;
    bool removedFormat = false;
    for (qsizetype i = 0; i < composed.size();) {
        const char32_t c = codePointAt(composed, i);
        const qsizetype units = unitsAt(composed, i);
        if (isControlCode(c)) {
            out[written++] = QLatin1Char(' ');
        } else if (isFormatCode(c)) {
            removedFormat = true;
        } else {
            switch (c) {
            case U'/':
            case U'\\':
            case U':':
            case U'|':
                out[written++] = QLatin1Char('-');
                break;
            case U'*':
            case U'?':
            case U'"':
            case U'<':
            case U'>':
                break;
            default:
                for (qsizetype k = 0; k < units; ++k)
                    out[written++] = composed[i + k];
            }
        }
        i += units;
    }
    mapped.truncate(written);
    if (removedFormat)  // what was around a removed mark may now compose
        mapped = UnicodeText::nfc(mapped);

    return mapped;
}

// Step 3: single spaces between the pieces, none at the ends. `ascii` says the text is ASCII.
QString collapseWhiteSpace(const QString& mapped, bool ascii)
{
    QString s;
    s.reserve(mapped.size());
    if (ascii) {
        s.resize(mapped.size());
        QChar* to = s.data();
        qsizetype n = 0;
        bool pendingSpace = false;
        for (const QChar c : std::as_const(mapped)) {
            if (isWhiteSpaceCode(c.unicode())) {
                pendingSpace = n > 0;
            } else {
                if (pendingSpace)
                    to[n++] = QLatin1Char(' ');
                pendingSpace = false;
                to[n++] = c;
            }
        }
        s.truncate(n);
    } else {
        const std::vector<qsizetype> ends = characterEnds(mapped);
        qsizetype start = 0;
        bool pendingSpace = false;
        for (const qsizetype end : ends) {
            if (isWhiteSpaceCode(codePointAt(mapped, start))) {
                pendingSpace = !s.isEmpty();
            } else {
                if (pendingSpace)
                    s += QLatin1Char(' ');
                pendingSpace = false;
                s += QStringView(mapped).sliced(start, end - start);
            }
            start = end;
        }
    }

    return s;
}

// Steps 6 and 7: at most `maxLength` characters (never below the minimum), then whole characters
// dropped from the end until the name fits in a file name's bytes. (ASCII has no CR LF left
// here: one unit is one character and one byte.)
QString limitLength(QString s, std::int64_t maxLength, bool ascii)
{
    const std::int64_t limit = std::max(maxLength, kMinNameLength);
    if (ascii) {
        if (s.size() > limit)
            s = trimEdges(s.left(static_cast<qsizetype>(limit)));
        if (s.size() > kMaxNameBytes)
            s = trimEdges(s.left(kMaxNameBytes));
    } else {
        std::vector<qsizetype> ends = characterEnds(s);
        if (static_cast<std::int64_t>(ends.size()) > limit) {
            s = trimEdges(s.left(ends[static_cast<std::size_t>(limit) - 1]));
            ends = characterEnds(s);
        }

        // 7. Bytes: drop whole characters from the end until the name fits.
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < s.size(); i += unitsAt(s, i))
            bytes += utf8Bytes(codePointAt(s, i));
        if (bytes > kMaxNameBytes) {
            qsizetype keep = 0;  // offset after the longest prefix that fits
            qsizetype used = 0;
            qsizetype start = 0;
            for (const qsizetype end : ends) {
                for (qsizetype i = start; i < end; i += unitsAt(s, i))
                    used += utf8Bytes(codePointAt(s, i));
                if (used > kMaxNameBytes)
                    break;
                keep = end;
                start = end;
            }
            s = trimEdges(s.left(keep));
        }
    }

    return s;
}

// Step 8: reserved device names, judged by the part before the first ".", get an underscore.
QString avoidReservedName(QString s)
{
    const QStringList pieces = s.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) {
        const QString head = trimCharactersWhere(UnicodeText::upper(pieces.first()), isSpaceClass);
        if (reservedNames().contains(head))
            s += QLatin1Char('_');
    }
    return s;
}

}  // namespace

QString sanitize(const QString& text, std::int64_t maxLength)
{
    // 1. Canonical composition.
    const QString composed = UnicodeText::nfc(text);
    // 2. Reserved characters.
    const QString mapped = mapReservedCharacters(composed);
    // 3. White space.
    const bool ascii = isAscii(mapped);
    QString s = collapseWhiteSpace(mapped, ascii);
    // 4. and 5. Runs of hyphens, then the edges.
    s = trimEdges(collapseRuns(s, QLatin1Char('-')));
    // 6. and 7. Length in characters and bytes.
    s = limitLength(std::move(s), maxLength, ascii);
    // 8. Reserved device names.
    return avoidReservedName(std::move(s));
}

QString applyTitleCase(const QString& title, NamingOptions::TitleCase titleCase)
{
    switch (titleCase) {
    case NamingOptions::TitleCase::asRead:
        return title;
    case NamingOptions::TitleCase::upper:
        return UnicodeText::upper(title);
    case NamingOptions::TitleCase::title:
        break;
    }
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList out;
    out.reserve(words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        const QString up = UnicodeText::upper(word);
        if (acronyms().contains(up) || UnicodeText::numberCount(word) > 0)
            out.append(up);
        else if (i > 0 && smallWords().contains(up))
            out.append(UnicodeText::lower(word));
        else
            out.append(UnicodeText::upper(UnicodeText::leftCharacters(word, 1))
                + UnicodeText::lower(UnicodeText::dropFirstCharacters(word, 1)));
    }
    return out.join(QLatin1Char(' '));
}

QString disciplineName(const QString& code, const QHash<QString, QString>& names)
{
    // An entry that is empty counts as missing: the result is never empty.
    auto entry = [&](const QString& key) -> QString { return names.value(key); };
    if (code.isEmpty()) {
        const QString unnumbered = entry(QString());
        return unnumbered.isEmpty() ? QStringLiteral("Unnumbered") : unnumbered;
    }
    for (const QString& key : { code, UnicodeText::leftCharacters(code, 1), QStringLiteral("?") }) {
        if (QString found = entry(key); !found.isEmpty())
            return found;
    }
    return QStringLiteral("Other");
}

namespace {

// The sheet number with everything but letters and digits left out.
QString numberWithoutPunctuation(const QString& number)
{
    QString kept;
    qsizetype start = 0;
    for (const qsizetype end : characterEnds(number)) {
        const char32_t codePoint = codePointAt(number, start);
        if (UnicodeText::isAlphabetic(codePoint) || UnicodeText::isNumeric(codePoint))
            kept += QStringView(number).sliced(start, end - start);
        start = end;
    }
    return kept;
}

// The pattern with its fields filled in, braces dropped and emptied separators closed up.
QString fillPattern(const QString& pattern, const QStringList& values)
{
    QString filled = substitute(pattern, fields(), values);
    filled.remove(QLatin1Char('{'));
    filled.remove(QLatin1Char('}'));
    // An empty value between two " - " separators leaves one separator.
    static const QRegularExpression doubleSeparator
        = UnicodeText::regex(QStringLiteral("\\s+-\\s+-\\s+"));
    if (filled.contains(QLatin1Char('-')))
        filled.replace(doubleSeparator, QStringLiteral(" - "));
    return sanitize(collapseRuns(filled, QLatin1Char('_')), kWorkingLength);
}

QString applySpaces(QString fileName, NamingOptions::Spaces spaces)
{
    switch (spaces) {
    case NamingOptions::Spaces::keep:
        break;
    case NamingOptions::Spaces::underscore:
        fileName.replace(QStringLiteral(" - "), QStringLiteral("_"));
        fileName.replace(QLatin1Char(' '), QLatin1Char('_'));
        fileName = collapseRuns(fileName, QLatin1Char('_'));
        break;
    case NamingOptions::Spaces::hyphen:
        fileName.replace(QStringLiteral(" - "), QStringLiteral("-"));
        fileName.replace(QLatin1Char(' '), QLatin1Char('-'));
        fileName = collapseRuns(fileName, QLatin1Char('-'));
        break;
    }
    return fileName;
}

}  // namespace

QString name(const SheetRecord& record, std::int64_t seq, const NamingOptions& options,
    const Context& context)
{
    const QString number
        = options.numberPunctuation ? record.number : numberWithoutPunctuation(record.number);
    // The designator and its name only when the pattern asks for them: the plan names every
    // sheet after each edit.
    const QString& pattern = options.templateText;
    const bool wantsCode = pattern.contains(QLatin1StringView("{code}"));
    const bool wantsDiscipline = pattern.contains(QLatin1StringView("{discipline}"));
    const QString code
        = wantsCode || wantsDiscipline ? SheetNumber::discipline(record.number) : QString();
    const QString page = digitsPadded(static_cast<std::int64_t>(record.page) + 1,
        std::max<qsizetype>(3, decimalDigits(context.pageCount)));
    const QStringList values = {
        number,
        applyTitleCase(record.title, options.titleCase),
        wantsDiscipline ? disciplineName(code, context.disciplineNames) : QString(),
        code,
        page,
        digitsPadded(seq, 3),
        context.setName,
    };

    QString fileName = fillPattern(options.templateText, values);
    if (fileName.isEmpty() || (record.number.isEmpty() && record.title.isEmpty())) {
        fileName = fileName.isEmpty()
            ? QStringLiteral("Page ") + page
            : QStringLiteral("Page ") + page + QLatin1Char(' ') + fileName;
        fileName = sanitize(fileName, kWorkingLength);
    }
    return sanitize(applySpaces(fileName, options.spaces), options.maxLength);
}

QString unique(const QString& name, QSet<QString>& taken, std::int64_t maxLength)
{
    QString result = name;
    QString key = UnicodeText::lower(name);
    if (taken.contains(key)) {
        const std::vector<qsizetype> ends = characterEnds(name);
        for (std::int64_t n = 2;; ++n) {
            const QString suffix = QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
            const std::int64_t suffixLength = suffix.size();  // ASCII: one unit per character
            // Written so that no maximum length can overflow.
            const std::int64_t keep = maxLength > suffixLength ? maxLength - suffixLength : 1;
            const QString stem = static_cast<std::int64_t>(ends.size()) > keep
                ? name.left(ends[static_cast<std::size_t>(keep) - 1])
                : name;
            result = trimEdges(stem) + suffix;
            key = UnicodeText::lower(result);
            if (!taken.contains(key))
                break;
        }
    }
    taken.insert(key);
    return result;
}

}  // namespace FileNamer

}  // namespace qw
