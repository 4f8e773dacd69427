/*
 * Reads PDF outline titles into sheet numbers and titles keyed by page, and compares sheet numbers
 * with each other. A document or a file path is turned into a vector of entries; one overload then
 * sends the titles through SheetBookmark::parse and settles which bookmark holds a page. parse
 * tries the start of the title as a number, and only when that fails gathers number-like endings
 * from the whole text. SheetNumber decides what counts as a number, and its compact form is the
 * key for comparisons.
 */
#include "core/reading/SheetBookmark.h"

#include "core/reading/SheetNumber.h"
#include "pdf/copy/OutlineReader.h"
#include "platform/qpdf/SecondWorker.h"
#include "platform/text/TextScan.h"
#include "platform/text/UnicodeText.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace qw {

namespace {

using TextScan::characters;

// Endings longer than this are phrases, not numbers.
constexpr qsizetype kMaxEndingLength = 12;

const QRegularExpression& runningNumberPrefix()
{
    static const QRegularExpression re = [] {
        QRegularExpression r
            = UnicodeText::regex(QStringLiteral(R"(^\s*[\(\[]\s*\d+\s*[\)\]]\s*)"));
        r.optimize();
        return r;
    }();
    return re;
}

// White space must follow the word, so "Sheets A101" stays whole. "Sheet #A101" loses only "Sheet
// ", and normalize later drops the "#".
const QRegularExpression& wordPrefix()
{
    static const QRegularExpression re = [] {
        QRegularExpression r
            = UnicodeText::regex(QStringLiteral(R"(^(?i:sheet|page|dwg)\s*[:#]?\s+)"));
        r.optimize();
        return r;
    }();
    return re;
}

QString removePrefix(const QString& text, const QRegularExpression& re)
{
    if (!re.isValid())
        return text;
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return text;
    return text.mid(m.capturedEnd());
}

bool isOneOf(const QString& ch, QStringView set)
{
    return ch.size() == 1 && set.contains(ch.at(0));
}

}  // namespace

std::optional<SheetBookmark> SheetBookmark::parse(const QString& input)
{
    SheetBookmark bookmark;
    bookmark.text = TextScan::collapseWhitespace(input);
    const QString rest
        = removePrefix(removePrefix(bookmark.text, runningNumberPrefix()), wordPrefix());

    // Split once at the first white space, colon or underscore, skipping empty pieces.
    const QStringList chars = characters(rest);
    auto isSeparator = [](const QString& ch) {
        return UnicodeText::isWhitespace(ch) || ch == u":" || ch == u"_";
    };
    qsizetype start = 0;
    while (start < chars.size() && isSeparator(chars[start]))
        ++start;
    qsizetype end = start;
    while (end < chars.size() && !isSeparator(chars[end]))
        ++end;
    const QString firstPiece = chars.mid(start, end - start).join(QString());
    // Only the one separator is dropped: "A101 - Floor Plan" leaves "- Floor Plan" here, and the
    // dash goes when the title is trimmed.
    const QString secondPiece = end < chars.size() ? chars.mid(end + 1).join(QString()) : QString();

    if (!firstPiece.isEmpty()) {
        // normalize keeps a trailing hyphen, so it is removed here; otherwise "A101- Floor Plan"
        // would give "A101-", which has no form.
        QStringList pieceChars = characters(UnicodeText::upper(firstPiece));
        while (!pieceChars.isEmpty() && isOneOf(pieceChars.last(), u".,:;-"))
            pieceChars.removeLast();
        const QString piece = pieceChars.join(QString());
        const QString normalised = SheetNumber::normalize(piece);
        QString number;
        std::optional<SheetNumber::Form> form = SheetNumber::form(normalised);
        if (form) {
            number = normalised;
        } else {
            // The normalised text can lose a form the piece has: "A-LS-101" becomes "A-1S-101"
            // when L is read as 1, so the unchanged piece gets a second try.
            form = SheetNumber::form(piece);
            if (form)
                number = piece;
        }
        bool accepted = form && *form != SheetNumber::Form::digitsOnly;
        // A bare "3A" is too weak to be the number and is left to the endings below, but "10E-4B"
        // passes for its hyphen and "3A Floor Plan" for the text after it.
        if (accepted && *form == SheetNumber::Form::digitsFirst && secondPiece.isEmpty())
            accepted = piece.contains(QLatin1Char('-'));
        if (accepted) {
            bookmark.number = number;
            bookmark.title
                = TextScan::trimCharacters(secondPiece, QStringLiteral(" -\u2013\u2014:._"));
            return bookmark;
        }
    }

    const QStringList upperChars = characters(UnicodeText::upper(bookmark.text));
    // An ending starts at the first character or just after a space, hyphen, underscore or dot,
    // and runs to the end of the text. "Floor Plan A-101" tries "PLAN A-101", "A-101" and "101";
    // only the second has a usable form, so the set holds "A101".
    for (qsizetype i = 0; i < upperChars.size(); ++i) {
        if (i > 0 && !isOneOf(upperChars[i - 1], u" -_."))
            continue;
        if (upperChars.size() - i > kMaxEndingLength)
            continue;
        const QString ending = upperChars.mid(i).join(QString());
        const std::optional<SheetNumber::Form> form = SheetNumber::form(ending);
        if (form && *form != SheetNumber::Form::digitsOnly)
            bookmark.endings.insert(SheetNumber::compact(ending));
    }
    if (bookmark.endings.isEmpty())
        return std::nullopt;
    return bookmark;
}

std::map<int, SheetBookmark> SheetBookmark::read(const qw::SecondDocument* document)
{
    if (!document)
        return {};
    return read(SecondOutline::entries(qw::OutlineReader::read(*document)));
}

std::map<int, SheetBookmark> SheetBookmark::read(const std::vector<SecondOutline::Entry>& marks)
{
    std::map<int, SheetBookmark> out;
    const std::size_t count = std::min(marks.size(), kMaxEntries);
    for (std::size_t i = 0; i < count; ++i) {
        const SecondOutline::Entry& mark = marks[i];
        if (!mark.page)
            continue;
        const std::optional<SheetBookmark> bookmark = parse(QString::fromStdString(mark.title));
        if (!bookmark)
            continue;
        const auto it = out.find(*mark.page);
        if (it == out.end()) {
            out.emplace(*mark.page, *bookmark);
        } else if (it->second.number.isEmpty() && !bookmark->number.isEmpty()) {
            // The whole value is replaced, so text, number and title come from one bookmark. It
            // happens at most once per page, as the number is then set.
            it->second = *bookmark;
        }
    }
    return out;
}

std::map<int, SheetBookmark> SheetBookmark::readFile(
    const QString& path, const std::function<bool()>& stop)
{
    // The walk stops where the marks looked at stop: the first entries in pre-order are the same.
    SecondOutline::Limits limits = qw::OutlineReader::limits();
    limits.items = std::min(limits.items, kMaxEntries);
    const SecondWorker::Outline outline = SecondWorker::outline(QFile::encodeName(path).toStdString(),
        limits, stop, SecondWorker::kTimeLimit);
    return read(outline.marks);
}

bool SheetBookmark::matches(const QString& value) const
{
    const QString c = SheetNumber::compact(value);
    if (c.isEmpty())
        return false;
    // A set number decides alone; endings count only without one. Both sides are compact, so
    // "A-101" agrees with "a101".
    if (!number.isEmpty())
        return SheetNumber::compact(number) == c;
    return endings.contains(c);
}

size_t qHash(const SheetBookmark& bookmark, size_t seed) noexcept
{
    return qHashMulti(seed, bookmark.text, bookmark.number, bookmark.title, bookmark.endings);
}

bool sameSheetNumber(const QString& a, const QString& b)
{
    const QString ca = SheetNumber::compact(a);
    const QString cb = SheetNumber::compact(b);
    if (ca.isEmpty() || cb.isEmpty())
        return false;
    if (ca == cb)
        return true;
    const bool aShorter = TextScan::characterCount(ca) < TextScan::characterCount(cb);
    const QString& shorter = aShorter ? ca : cb;
    const QString& longer = aShorter ? cb : ca;
    const double shortLength = static_cast<double>(TextScan::characterCount(shorter));
    const double longLength = static_cast<double>(TextScan::characterCount(longer));
    // One missing character is tolerated only when the longer form has at least 11: 10 > 9.9
    // holds, but "A101" against "A101A" gives 4 > 4.5 and fails.
    return longer.startsWith(shorter) && shortLength > 0.9 * longLength;
}

}  // namespace qw
