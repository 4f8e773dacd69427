/*
 * Turns the feed's bytes into a list of releases in one forward pass of a stream reader. parse
 * checks the prolog and the root element, then hands each release element to readRelease, which
 * consumes it up to its end tag and says whether to keep it. A missing version or an exceeded
 * limit is thrown as a Failure and caught in parse, so the caller gets either the releases or an
 * error text, not half a list.
 */
#include "platform/updater/UpdateFeed.h"

#include <QXmlStreamReader>

namespace qw {

namespace UpdateFeed {

namespace {

std::optional<QUrl> httpsLink(const QString& text)
{
    // Strict mode makes a malformed address invalid instead of repairing it. QUrl keeps the scheme
    // in lower case, so "HTTPS" passes the comparison below too.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

struct Failure {
    QString text;
};

// Bidirectional controls would let a version show as something else ("9.9.exe" by U+202E).
bool isBidiControl(char16_t u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

// Line and paragraph separators and the C0 and C1 controls (tab, line feed, carriage return and
// next line among them) would start a new line, or draw nothing, where one line is shown.
bool breaksTheLine(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

}  // namespace

QString oneLine(const QString& text)
{
    QString out = text;
    // These go without a space in their place, unlike the line breakers below: "1.", U+200E, "2"
    // becomes "1.2", while "1.", line feed, "2" becomes "1. 2".
    out.removeIf([](QChar c) { return isBidiControl(c.unicode()); });
    for (QChar& c : out) {
        if (breaksTheLine(c.unicode()))
            c = u' ';
    }
    return out.simplified();
}

namespace {

UpdateItem readRelease(QXmlStreamReader& xml, bool& keep)
{
    UpdateItem item;
    const auto attrs = xml.attributes();
    item.version = oneLine(attrs.value(QLatin1String("version")).toString());
    item.displayVersion = oneLine(attrs.value(QLatin1String("displayVersion")).toString());
    // Tested after oneLine, so a version made only of white space or control characters counts as
    // missing. The length limit below also applies to the cleaned text.
    if (item.version.isEmpty())
        throw Failure{QStringLiteral("a release has no version")};
    if (item.version.size() > kMaxVersionLength || item.displayVersion.size() > kMaxVersionLength)
        throw Failure{QStringLiteral("a release's version is too long")};
    if (item.displayVersion.isEmpty())
        item.displayVersion = item.version;

    bool hasDownload = false;
    // Each branch must read its element through to the end tag, or the next call would step into
    // that element's children instead of its next sibling.
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("notes")) {
            // Attributes belong to the current start tag, so the format is read before
            // readElementText moves on. That call raises a reader error on a child element, which
            // fails the whole feed in parse; HTML notes must therefore be escaped.
            const QString format = xml.attributes().value(QLatin1String("format")).toString();
            const QString text = xml.readElementText();
            if (text.size() > kMaxNotesLength)
                throw Failure{QStringLiteral("a release's notes are too long")};
            item.notes = text;
            if (!format.isEmpty())
                item.notesFormat = format;
        } else if (name == QLatin1String("notesLink")) {
            item.notesURL = httpsLink(xml.readElementText());
        } else if (name == QLatin1String("fullNotesLink")) {
            item.fullNotesURL = httpsLink(xml.readElementText());
        } else if (name == QLatin1String("download")) {
            const auto url = httpsLink(xml.readElementText());
            // With several download elements the last one decides, so an unusable link after a
            // good one still leaves the release out.
            hasDownload = url.has_value();
            if (url)
                item.downloadURL = *url;
        } else if (name == QLatin1String("critical")) {
            item.isCritical = true;
            xml.skipCurrentElement();
        } else if (name == QLatin1String("informationOnly")) {
            item.isInformationOnly = true;
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    keep = hasDownload;
    return item;
}

}  // namespace

Result parse(const QByteArray& data)
{
    Result result;
    QXmlStreamReader xml(data);
    try {
        // The prolog: a document type declaration could declare entities; refuse it.
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::DTD)
                throw Failure{QStringLiteral("the feed declares a document type")};
            if (token == QXmlStreamReader::StartElement)
                break;
        }
        if (xml.hasError() || xml.tokenType() != QXmlStreamReader::StartElement
            || xml.name() != QLatin1String("updates"))
            throw Failure{QStringLiteral("the feed is not an update feed")};
        int releases = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("release")) {
                xml.skipCurrentElement();
                continue;
            }
            // Counted before the release is read, so releases left out later count as well: the
            // 501st fails the feed.
            if (++releases > kMaxReleases)
                throw Failure{QStringLiteral("the feed lists too many releases")};
            bool keep = false;
            UpdateItem item = readRelease(xml, keep);
            if (keep)
                result.items.push_back(std::move(item));
        }
        // readNextStartElement returns false both at the root's end tag and on an error; this test
        // tells a feed that was cut short from a complete one.
        if (xml.hasError())
            throw Failure{QStringLiteral("the feed is not well-formed XML")};
    } catch (const Failure& failure) {
        result.items.clear();
        result.error = failure.text;
    }
    return result;
}

}  // namespace UpdateFeed

}  // namespace qw
