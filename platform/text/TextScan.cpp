/*
 * Counts, cuts, trims and splits text by character, choosing between two paths. Each function but
 * collapseWhitespace asks isSimple first, at the cost of one pass over the text; simple text is
 * then indexed directly by code unit, and other text goes to the UnicodeText function of the same
 * name. collapseWhitespace gets the choice through splitWhitespace.
 */
#include "platform/text/TextScan.h"

#include "platform/text/UnicodeText.h"

#include <algorithm>

namespace qw {

namespace TextScan {

namespace {

// The first combining mark: below it no code point joins its neighbour into one character.
constexpr char16_t kFirstCombining = 0x0300;

bool isSpace(QChar c)
{
    return UnicodeText::isWhiteSpace(c.unicode());
}

}  // namespace

// A carriage return is ruled out because CR LF is one grapheme cluster of two code units.
// Surrogates lie above the limit too, so simple text holds no pairs. Empty text is simple.
bool isSimple(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= kFirstCombining || c.unicode() == u'\r')
            return false;
    return true;
}

qsizetype characterCount(const QString& text)
{
    return isSimple(text) ? text.size() : UnicodeText::characterCount(text);
}

QStringList characters(const QString& text)
{
    if (!isSimple(text))
        return UnicodeText::characters(text);
    QStringList out;
    out.reserve(text.size());
    for (const QChar c : text)
        out.append(QString(c));
    return out;
}

QString leftCharacters(const QString& text, qsizetype n)
{
    if (!isSimple(text))
        return UnicodeText::leftCharacters(text, n);
    // QString::left returns the whole string for a negative count, so the count is raised to zero
    // to give an empty result.
    return text.left(std::max<qsizetype>(n, 0));
}

QString dropFirstCharacters(const QString& text, qsizetype n)
{
    if (!isSimple(text))
        return UnicodeText::dropFirstCharacters(text, n);
    return n >= text.size() ? QString() : text.mid(std::max<qsizetype>(n, 0));
}

qsizetype letterCount(const QString& text)
{
    if (!isSimple(text))
        return UnicodeText::letterCount(text);
    qsizetype n = 0;
    for (const QChar c : text)
        n += UnicodeText::isAlphabetic(c.unicode()) ? 1 : 0;
    return n;
}

qsizetype numberCount(const QString& text)
{
    if (!isSimple(text))
        return UnicodeText::numberCount(text);
    qsizetype n = 0;
    for (const QChar c : text)
        n += UnicodeText::isNumeric(c.unicode()) ? 1 : 0;
    return n;
}

QString trimWhitespace(const QString& text)
{
    if (!isSimple(text))
        return UnicodeText::trimWhitespace(text);
    qsizetype first = 0, last = text.size();
    while (first < last && isSpace(text[first]))
        ++first;
    while (last > first && isSpace(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

QString trimCharacters(const QString& text, const QString& set)
{
    if (!isSimple(text))
        return UnicodeText::trimCharacters(text, set);
    // Comparing single code units is enough: none in simple text is half of a surrogate pair.
    auto inSet = [&](QChar c) { return set.contains(c); };
    qsizetype first = 0, last = text.size();
    while (first < last && inSet(text[first]))
        ++first;
    while (last > first && inSet(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

QStringList splitWhitespace(const QString& text)
{
    if (!isSimple(text))
        return UnicodeText::splitWhitespace(text);
    QStringList pieces;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The end of the text counts as a space, which closes the last piece, and is tested first
        // so text[i] stays in range. For " ab c", start becomes 1, "ab" is cut at 3, start becomes
        // 4, and "c" is cut at 5.
        const bool space = i == text.size() || isSpace(text[i]);
        if (space && start >= 0) {
            pieces.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return pieces;
}

QString collapseWhitespace(const QString& text)
{
    return splitWhitespace(text).join(QLatin1Char(' '));
}

}  // namespace TextScan

}  // namespace qw
