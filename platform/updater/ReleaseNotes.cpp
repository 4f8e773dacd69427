/*
 * Reduces release notes to plain text in two stages that callers run in turn: plainText reads the
 * feed's description into trimmed lines, and shownText bounds the result for a window. For HTML,
 * plainText makes passes whose order matters: content that must not show goes first, tags that
 * imply a line become newlines, the remaining tags vanish, and only then are entities decoded.
 * Decoding last lets "&lt;b&gt;" reach the reader as the text "<b>" instead of being dropped as a
 * tag. The functions share no mutable state, only constant expressions built on first use.
 */
#include "platform/updater/ReleaseNotes.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace qw {

namespace ReleaseNotes {

namespace {

QRegularExpression pattern(const QString& source)
{
    return QRegularExpression(source, QRegularExpression::UseUnicodePropertiesOption);
}

// Removes <script ...>...</script> and <style ...>...</style> blocks with their content, the
// opener and closer matched without regard to case and the first closer ending the block. Done
// by hand rather than by a lazy regular expression so that text full of unclosed openers costs
// linear time, not quadratic.
QString dropScriptAndStyle(const QString& text)
{
    // The index into this table also selects the entry of nextCloser, so both arrays must keep the
    // same order and length.
    static const QString names[] = {QStringLiteral("script"), QStringLiteral("style")};
    // Where the next closer of each name lies at or after a position; -2 = not searched yet.
    qsizetype nextCloser[2] = {-2, -2};
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype pos = 0;
    while (true) {
        const qsizetype lt = text.indexOf(u'<', pos);
        if (lt < 0)
            break;
        int which = -1;
        for (int n = 0; n < 2; ++n) {
            if (QStringView(text).mid(lt + 1, names[n].size()).compare(names[n], Qt::CaseInsensitive)
                == 0) {
                which = n;
                break;
            }
        }
        if (which < 0) {
            pos = lt + 1;
            continue;
        }
        // The search starts past the name, so this finds the end of the opening tag, attributes
        // included.
        const qsizetype gt = text.indexOf(u'>', lt + 1 + names[which].size());
        if (gt < 0)
            break;  // no '>' left: no opener further on can complete either
        const QString closer = QStringLiteral("</") + names[which] + u'>';
        qsizetype& cached = nextCloser[which];
        // A remembered closer is reused while it still lies past this opener. A result of -1 is
        // kept for good, because a name with no closer from here on has none further on either;
        // repeated openers therefore don't rescan the rest of the text.
        if (cached == -2 || (cached >= 0 && cached < gt + 1))
            cached = text.indexOf(closer, gt + 1, Qt::CaseInsensitive);
        if (cached < 0) {
            pos = lt + 1;  // no closer anywhere after: this opener stays as text
            continue;
        }
        // Only text between blocks is copied. For "a<style>x</style>b", lt is 1 and the closer is
        // at 9, so "a" is added and copying resumes at 9 + 8 = 17, the "b".
        out += QStringView(text).mid(copied, lt - copied);
        copied = cached + closer.size();
        pos = copied;
        cached = -2;
    }
    out += QStringView(text).mid(copied);
    return out;
}

// Covers the tab and Unicode space separators such as the no-break space, but not line breaks.
bool isLineSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimLineSpace(const QString& line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isLineSpace(line.at(begin)))
        ++begin;
    while (end > begin && isLineSpace(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

// Reads digits as an unsigned 32-bit number; nothing when a digit is invalid or it overflows.
std::optional<char32_t> readNumber(QStringView digits, int base)
{
    // The limit is checked after each digit, so the 64-bit value stays below 2^32 before the next
    // multiplication and cannot wrap. "41" in base 16 gives 4, then 4 * 16 + 1 = 65. No digits at
    // all would give 0; the expression in decodeEntities requires at least one.
    quint64 value = 0;
    for (const QChar c : digits) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + d;
        if (value > std::numeric_limits<quint32>::max())
            return std::nullopt;
    }
    return static_cast<char32_t>(value);
}

}  // namespace

QString plainText(const std::optional<QString>& description, const std::optional<QString>& format)
{
    if (!description || description->isEmpty())
        return QString();
    // Returns before any tag or entity handling, so "<" and "&amp;" in plain notes stay as
    // written.
    if (format && format->toLower() != QLatin1String("html"))
        return description->trimmed();

    static const QRegularExpression cdata = pattern(QStringLiteral("(?i)<!\\[CDATA\\[|\\]\\]>"));
    static const QRegularExpression item = pattern(QStringLiteral("(?i)<li[^>]*>"));
    static const QRegularExpression lineBreak = pattern(QStringLiteral("(?i)<br\\s*/?>"));
    static const QRegularExpression blockEnd =
        pattern(QStringLiteral("(?i)</(p|li|ul|ol|h[1-6]|div)>"));
    static const QRegularExpression blockStart = pattern(QStringLiteral("(?i)<(p|h[1-6]|div)[^>]*>"));
    static const QRegularExpression anyTag = pattern(QStringLiteral("<[^>]+>"));
    static const QRegularExpression spaceRun = pattern(QStringLiteral("[ \\t\\x{00A0}]+"));

    QString text = *description;
    // Only the markers go; their content is kept. Left in, the opening marker would start a match
    // of anyTag that runs to the next '>' and takes text with it.
    text.replace(cdata, QString());
    text = dropScriptAndStyle(text);
    // These four passes must precede anyTag, which would erase the tags without leaving a line
    // break. "<p>New</p><ul><li>A</li></ul>" ends up as "New" and "• A" on two lines; the surplus
    // newlines become empty lines, which the loop below drops.
    text.replace(item, QStringLiteral("\n\u2022 "));
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(blockEnd, QStringLiteral("\n"));
    text.replace(blockStart, QStringLiteral("\n"));
    text.replace(anyTag, QString());
    text = decodeEntities(text);

    QStringList kept;
    // Splitting after decoding means a line break written as a numeric entity also starts a new
    // line.
    for (QString line : text.split(u'\n')) {
        line.replace(spaceRun, QStringLiteral(" "));
        line = trimLineSpace(line);
        if (!line.isEmpty())
            kept.append(line);
    }
    return kept.join(u'\n');
}

QString shownText(const QString& plainText, const QString& rest)
{
    QString out;
    // Reserves about 2% extra for the inserted break opportunities, plus the two newlines before
    // `rest`.
    out.reserve(std::min(plainText.size(), kShownLength) * 102 / 100 + rest.size() + 2);
    bool cut = false;  // at a line end, or (when `full`) in the middle of a line
    bool full = false;
    qsizetype lines = 1;
    qsizetype run = 0;    // characters since the last space or break opportunity
    qsizetype marks = 0;  // combining marks in a row
    for (const QChar c : plainText) {
        full = out.size() >= kShownLength;
        // The count starts at 1, so the 300th newline raises it to 301 and ends the text after 300
        // lines. The length test comes before a character is added, so text that exactly fills the
        // limit is not cut.
        if (full || (c == u'\n' && ++lines > kShownLines)) {
            cut = true;
            break;
        }
        // A dropped mark skips the rest of the loop, so it counts neither towards the run nor
        // towards the length.
        if (!c.isMark())
            marks = 0;
        else if (++marks > kMostMarks)
            continue;
        if (c.isSpace()) {
            // A word of 250 letters gets breaks after 100 and 200. When the limit falls on the low
            // half of a surrogate pair, the break waits for the next unit so that the pair is not
            // split.
            run = 0;
        } else if (++run > kLongestRun && !c.isLowSurrogate()) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    if (full) {
        // A cut within the last tenth keeps whole lines or words.
        const qsizetype lineEnd = out.lastIndexOf(u'\n');
        const qsizetype space = out.lastIndexOf(u' ');
        // For 10000 characters the threshold is 9000. A line end there wins over a later space;
        // with neither, a high surrogate left without its other half is removed.
        if (lineEnd >= out.size() * 9 / 10)
            out.truncate(lineEnd);
        else if (space >= out.size() * 9 / 10)
            out.truncate(space);
        else if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
    }
    // Trailing white space goes first, so that exactly one empty line separates the notes from
    // `rest`.
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    if (cut)
        out += QStringLiteral("\n\n") + rest;
    return out;
}

QString decodeEntities(const QString& text)
{
    static const std::pair<const char16_t*, const char16_t*> named[] = {
        {u"&quot;", u"\""},   {u"&apos;", u"'"},    {u"&#39;", u"'"},     {u"&lt;", u"<"},
        {u"&gt;", u">"},      {u"&nbsp;", u" "},    {u"&ndash;", u"\u2013"},
        {u"&mdash;", u"\u2014"}, {u"&hellip;", u"\u2026"}, {u"&rsquo;", u"\u2019"},
        {u"&lsquo;", u"\u2018"}, {u"&rdquo;", u"\u201D"}, {u"&ldquo;", u"\u201C"},
    };
    QString s = text;
    for (const auto& [entity, character] : named)
        s.replace(QString::fromUtf16(entity), QString::fromUtf16(character));

    static const QRegularExpression numeric = pattern(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    if (numeric.isValid()) {
        QString out;
        out.reserve(s.size());
        qsizetype copied = 0;
        auto it = numeric.globalMatch(s);
        while (it.hasNext()) {
            const auto m = it.next();
            out += QStringView(s).mid(copied, m.capturedStart() - copied);
            // The expression accepts hex digits even without the "x", so "&#4F;" matches but
            // readNumber refuses the F in base 10, and the entity stays as text.
            const auto value = readNumber(m.capturedView(2), m.capturedView(1).isEmpty() ? 10 : 16);
            // Surrogates and values above 0x10FFFF are not characters, so those entities are
            // copied unchanged.
            if (value && *value < 0x110000 && (*value < 0xD800 || *value > 0xDFFF)) {
                const char32_t c = *value;
                out += QString::fromUcs4(&c, 1);
            } else {
                out += m.capturedView();
            }
            copied = m.capturedEnd();
        }
        out += QStringView(s).mid(copied);
        s = out;
    }
    // Decoding this earlier would decode twice: "&amp;lt;" must become "&lt;", not "<".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

}  // namespace ReleaseNotes

}  // namespace qw
