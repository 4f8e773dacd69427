// Text helpers shared by title-block reading and naming: user-perceived characters (extended
// grapheme clusters), Unicode properties of code points, full case mapping, NFC, regular
// expressions that are Unicode-aware, and a stable sort that tolerates orderings that are not
// strict weak orderings.
//
// Conventions: a "character" is one extended grapheme cluster; a character's properties are
// those of its first code point. All functions are pure and safe from any thread.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qw {

namespace UnicodeText {

// --- Characters (grapheme clusters) ---
QStringList characters(const QString& text);
qsizetype characterCount(const QString& text);
// The first n characters (all of them when there are fewer).
QString leftCharacters(const QString& text, qsizetype n);
// The text without its first n characters (empty when there are fewer).
QString dropFirstCharacters(const QString& text, qsizetype n);
// The text without its last character.
QString dropLastCharacter(const QString& text);

// --- Code points ---
std::vector<char32_t> codePoints(const QString& text);
char32_t firstCodePoint(const QString& text);  // 0 for empty text
QString fromCodePoint(char32_t c);

bool isAlphabetic(char32_t c);   // Unicode Alphabetic
bool isNumeric(char32_t c);      // any Unicode numeric type (digits, fractions, Roman numerals...)
bool isDecimalDigit(char32_t c); // general category Nd
bool isUppercase(char32_t c);    // Unicode Uppercase
bool isLowercase(char32_t c);    // Unicode Lowercase
bool isWhiteSpace(char32_t c);   // Unicode White_Space (line breaks included)
bool isControl(char32_t c);      // general category Cc
bool isFormat(char32_t c);       // general category Cf
bool isPunctuation(char32_t c);  // general categories Pc, Pd, Ps, Pe, Pi, Pf, Po
bool isSpaceSeparator(char32_t c);      // general category Zs
bool isLineSeparator(char32_t c);       // general category Zl
bool isParagraphSeparator(char32_t c);  // general category Zp
bool isSurrogate(char32_t c);           // general category Cs
bool isPrivateUse(char32_t c);          // general category Co
bool isUnassigned(char32_t c);          // general category Cn (in ICU's current tables)

// The code points of the text, where an unpaired UTF-16 surrogate stays itself (toUcs4 would
// turn it into U+FFFD), so that it can be recognised and refused.
std::vector<char32_t> codePointsKeepingLoneSurrogates(const QString& text);

// Character tests: the property of the character's first code point.
inline bool isLetter(const QString& ch) { return isAlphabetic(firstCodePoint(ch)); }
inline bool isNumber(const QString& ch) { return isNumeric(firstCodePoint(ch)); }
inline bool isWhitespace(const QString& ch) { return isWhiteSpace(firstCodePoint(ch)); }
inline bool isUpper(const QString& ch) { return isUppercase(firstCodePoint(ch)); }

// Counts of the characters that are letters and that are numbers.
qsizetype letterCount(const QString& text);
qsizetype numberCount(const QString& text);

// --- Case and normal form ---
// Full, locale-independent case mappings ("ß" upper-cases to "SS").
QString upper(const QString& text);
QString lower(const QString& text);
QString nfc(const QString& text);
// Full Unicode case folding, for comparing without regard to letter case.
QString caseFold(const QString& text);
// Equal without regard to letter case (full case folding).
bool caselessEqual(const QString& a, const QString& b);

// --- White space ---
// Removes characters whose first code point is White_Space from both ends.
QString trimWhitespace(const QString& text);
// Removes characters whose first code point is in `set` from both ends.
QString trimCharacters(const QString& text, const QString& set);
// Splits at white space, dropping empty pieces.
QStringList splitWhitespace(const QString& text);
// Runs of white space become one space; leading and trailing white space goes.
QString collapseWhitespace(const QString& text);

qsizetype utf8Size(const QString& text);

// A regular expression that always has UseUnicodePropertiesOption (\d, \s, \w and \b are
// Unicode-aware).
QRegularExpression regex(const QString& pattern,
                         QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

// Stable merge sort. Unlike std::stable_sort it stays well-defined (and keeps equal elements in
// order) when `less` is not a strict weak ordering, e.g. a tolerance-based "same row" test.
template <typename T, typename Less>
void stableSort(std::vector<T>& items, Less less)
{
    const std::size_t n = items.size();
    if (n < 2)
        return;
    std::vector<T> buffer(items.begin(), items.end());
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // Take from the right run only when it is strictly smaller: keeps stability.
                if (less(items[j], items[i]))
                    buffer[k++] = items[j++];
                else
                    buffer[k++] = items[i++];
            }
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        items.swap(buffer);
    }
}

}  // namespace UnicodeText

}  // namespace qw
