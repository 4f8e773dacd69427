/*
 * Works on text by user-perceived character and by code point, with Qt finding grapheme boundaries
 * and ICU supplying character properties and case folding. The counting, trimming and splitting
 * functions first break the text up with characters and then judge each piece whole, so a base
 * letter and its combining marks stay together. The left and drop-first cuts share
 * characterOffset, which turns a character number into a UTF-16 offset. There is no shared state;
 * each call builds its own boundary finder.
 */
#include "platform/text/UnicodeText.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace qw {

namespace UnicodeText {

// The finder starts at offset 0, so each boundary it reports ends the character begun at the one
// before. "e" followed by U+0301 comes out as one entry of two code units.
QStringList characters(const QString& text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

qsizetype characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

namespace {
// Offset (in UTF-16 units) where character number n starts; text.size() when past the end.
qsizetype characterOffset(const QString& text, qsizetype n)
{
    if (n <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype pos = 0;
    // Once the boundaries run out pos is -1, so the return below uses it only if n characters were
    // seen. For "abc", n = 2 gives offset 2; n = 5 stops with seen at 3 and gives the size, 3.
    while (seen < n && (pos = finder.toNextBoundary()) != -1)
        ++seen;
    return seen < n ? text.size() : pos;
}
}  // namespace

QString leftCharacters(const QString& text, qsizetype n)
{
    return text.left(characterOffset(text, n));
}

QString dropFirstCharacters(const QString& text, qsizetype n)
{
    return text.mid(characterOffset(text, n));
}

QString dropLastCharacter(const QString& text)
{
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // Stepping back from the end lands on the start of the last character, so an accent is removed
    // along with its base letter.
    const qsizetype pos = finder.toPreviousBoundary();
    return text.left(pos < 0 ? 0 : pos);
}

// Surrogate pairs are joined by toUcs4, which replaces an unpaired surrogate with U+FFFD;
// codePointsKeepingLoneSurrogates leaves it as it is.
std::vector<char32_t> codePoints(const QString& text)
{
    std::vector<char32_t> out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (char32_t c : text.toUcs4())
        out.push_back(c);
    return out;
}

// Empty text gives 0, the same as text starting with U+0000. An unpaired surrogate is returned as
// its own value.
char32_t firstCodePoint(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QChar first = text.at(0);
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(1));
    return first.unicode();
}

// A code point above U+FFFF becomes a surrogate pair, so the result can have size 2.
QString fromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// These four ask for Unicode binary properties, which reach wider than the general categories used
// further down: the Roman numeral U+2167 is alphabetic though its category is a number.
bool isAlphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool isUppercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool isLowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }
bool isWhiteSpace(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

// Any numeric type counts, so fractions such as "½" pass here while isDecimalDigit rejects them.
bool isNumeric(char32_t c)
{
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isDecimalDigit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }
bool isControl(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }
bool isFormat(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR; }

// Narrower than isWhiteSpace: a tab is white space, but its category is control.
bool isSpaceSeparator(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }
bool isLineSeparator(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_LINE_SEPARATOR; }
bool isParagraphSeparator(char32_t c)
{
    return u_charType(static_cast<UChar32>(c)) == U_PARAGRAPH_SEPARATOR;
}
bool isSurrogate(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_SURROGATE; }
bool isPrivateUse(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_PRIVATE_USE_CHAR; }
bool isUnassigned(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_UNASSIGNED; }

std::vector<char32_t> codePointsKeepingLoneSurrogates(const QString& text)
{
    std::vector<char32_t> out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.push_back(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            // Skips the low half, which was consumed with the high one.
            ++i;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

// Covers the seven punctuation categories. Symbols have categories of their own, so "+" and "$"
// give false.
bool isPunctuation(char32_t c)
{
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

// Counts characters rather than code points: a letter with a separate combining accent adds at
// most one.
qsizetype letterCount(const QString& text)
{
    qsizetype n = 0;
    for (const QString& ch : characters(text))
        n += isLetter(ch) ? 1 : 0;
    return n;
}

qsizetype numberCount(const QString& text)
{
    qsizetype n = 0;
    for (const QString& ch : characters(text))
        n += isNumber(ch) ? 1 : 0;
    return n;
}

// Qt's case conversion ignores the user's locale, and the length may change: "ß" becomes "SS" in
// upper case.
QString upper(const QString& text) { return text.toUpper(); }
QString lower(const QString& text) { return text.toLower(); }
QString nfc(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

QString caseFold(const QString& text)
{
    // Qt folds one code unit at a time; ICU applies the full folding ("ß" -> "ss").
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    const auto srcLen = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    // With no buffer this call only measures, so the overflow status is the expected outcome and
    // not a failure. "Maß" has 3 code units and needs 4, for "mass".
    const int32_t needed = u_strFoldCase(nullptr, 0, src, srcLen, U_FOLD_CASE_DEFAULT, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text.toCaseFolded();
    QString out(needed, Qt::Uninitialized);
    // ICU functions return at once when handed a failing status, so the overflow from measuring
    // must be cleared first.
    status = U_ZERO_ERROR;
    u_strFoldCase(reinterpret_cast<UChar*>(out.data()), needed, src, srcLen, U_FOLD_CASE_DEFAULT,
                  &status);
    return U_FAILURE(status) ? text.toCaseFolded() : out;
}

// "STRASSE" equals "straße", as both fold to "strasse". Nothing is normalised, so a precomposed
// "é" differs from "e" with a combining accent; nfc on both sides removes that difference.
bool caselessEqual(const QString& a, const QString& b)
{
    return caseFold(a) == caseFold(b);
}

QString trimCharacters(const QString& text, const QString& set)
{
    const std::vector<char32_t> trim = codePoints(set);
    // A character is judged by its first code point alone: with "." in the set, a full stop
    // carrying a combining mark is trimmed whole.
    auto inSet = [&](const QString& ch) {
        const char32_t c = firstCodePoint(ch);
        return std::find(trim.begin(), trim.end(), c) != trim.end();
    };
    QStringList chars = characters(text);
    qsizetype first = 0, last = chars.size();
    while (first < last && inSet(chars[first]))
        ++first;
    while (last > first && inSet(chars[last - 1]))
        --last;
    return chars.mid(first, last - first).join(QString());
}

QString trimWhitespace(const QString& text)
{
    const QStringList chars = characters(text);
    qsizetype first = 0, last = chars.size();
    while (first < last && isWhitespace(chars[first]))
        ++first;
    while (last > first && isWhitespace(chars[last - 1]))
        --last;
    return chars.mid(first, last - first).join(QString());
}

// A piece is stored only when it has content, so runs of white space and white space at either end
// give no empty pieces. The last piece has no white space after it and is stored after the loop.
QStringList splitWhitespace(const QString& text)
{
    QStringList pieces;
    QString current;
    for (const QString& ch : characters(text)) {
        if (isWhitespace(ch)) {
            if (!current.isEmpty())
                pieces.append(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

// White space at the ends vanishes as well, since only the gaps between pieces are filled: " a \t
// b " gives "a b".
QString collapseWhitespace(const QString& text)
{
    return splitWhitespace(text).join(QLatin1Char(' '));
}

// Bytes, not code units: "é" as one code unit counts 2.
qsizetype utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

// The Unicode option is added to whatever the caller passes, so \w, \d and \b go by Unicode
// properties and \w matches "é".
QRegularExpression regex(const QString& pattern, QRegularExpression::PatternOptions options)
{
    return QRegularExpression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
}

}  // namespace UnicodeText

}  // namespace qw
