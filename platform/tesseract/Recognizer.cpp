/*
 * Prepares what a recognition needs and interprets what it gave, without calling the engine:
 * images become upright 8-bit gray with a usable resolution, language tags become engine codes,
 * and a range of recognized text becomes a box. The ImageRequestHandler constructor converts to
 * gray, turns the result through orientedImage and then settles the resolution.
 * languageDataPresent gets its codes from protocol::languageCodes, so both treat absent and
 * unknown languages alike. Unusable images and languages throw RecognizerError, while a missing
 * data folder is an empty result.
 */
#include "platform/tesseract/Recognizer.h"

#include "platform/tesseract/RecognitionProtocol.h"

#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace qw::recognizer {

namespace {

// Where Debian's language packages put the data when TESSDATA_PREFIX does not say otherwise.
constexpr const char* kSystemDataFolder = "/usr/share/tesseract-ocr/5/tessdata";

// Done by hand because QRectF::united ignores a rectangle without width and height, whose position
// counts here. Left 10 to 30 with 25 to 35 gives left 10 and width 25.
QRectF unite(const std::optional<QRectF>& a, const QRectF& b)
{
    if (!a)
        return b;
    const double minX = std::min(a->left(), b.left());
    const double minY = std::min(a->top(), b.top());
    const double maxX = std::max(a->right(), b.right());
    const double maxY = std::max(a->bottom(), b.bottom());
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

RecognitionLost::RecognitionLost(Why why)
    : RecognizerError(why == Why::outOfMemory ? "the recognition needed more memory than it may use"
              : why == Why::outOfTime           ? "the recognition took longer than its time"
                                                : "the recognizer stopped working")
    , m_why(why)
{
}

// The order of the tags is kept and repeated codes are dropped: en-US, en_GB, es gives eng, spa.
// One unknown tag fails the whole list.
QStringList protocol::languageCodes(const std::optional<QStringList>& tags)
{
    QStringList codes;
    if (!tags || tags->isEmpty())
        return { QStringLiteral("eng") };
    for (const QString& tag : *tags) {
        const QString code = languageCode(tag);
        if (code.isEmpty())
            throw RecognizerError("the language is not supported: " + tag.toStdString());
        if (!codes.contains(code))
            codes.push_back(code);
    }
    return codes;
}

// The range is half-open. A word wholly inside it gives its own box; one cut by it gives the boxes
// of its glyphs that the range touches. With words at 0 to 5 and 6 to 8, the range 3 to 8 takes
// the glyphs from 3 on and the second word's box. An empty range, or one touching no word, has no
// box.
std::optional<QRectF> RecognizedText::boundingBox(qsizetype from, qsizetype to) const
{
    std::optional<QRectF> box;
    if (from >= to)
        return box;
    for (const Span& word : m_spans) {
        if (!word.word || word.to <= from || word.from >= to)
            continue;
        if (word.from >= from && word.to <= to) {
            box = unite(box, word.box);
            continue;
        }
        // A cut word without glyph spans adds nothing, rather than a box wider than the range.
        for (const Span& glyph : m_spans) {
            if (!glyph.word && glyph.from >= word.from && glyph.to <= word.to && glyph.to > from
                && glyph.from < to)
                box = unite(box, glyph.box);
        }
    }
    return box;
}

// Compares the same fields that protocol writeSettings sends, and leaves the results out. A new
// setting belongs in both places, or requests that differ in it would pass as equal.
bool RecognizeTextRequest::sameSettings(const RecognizeTextRequest& other) const
{
    return revision == other.revision && recognitionLevel == other.recognitionLevel
        && recognitionLanguages == other.recognitionLanguages
        && automaticallyDetectsLanguage == other.automaticallyDetectsLanguage
        && usesLanguageCorrection == other.usesLanguageCorrection
        && minimumTextHeight == other.minimumTextHeight && customWords == other.customWords
        && regionOfInterest == other.regionOfInterest;
}

std::vector<RecognizedText> RecognizedTextObservation::topCandidates(int n) const
{
    // At least one is asked for and at most what there is: of three candidates, n = 0 gives one
    // and n = 5 gives three. With no candidates the result is empty.
    const auto count = std::min<std::size_t>(std::max(1, n), candidates.size());
    return { candidates.begin(), candidates.begin() + qsizetype(count) };
}

// Orientations 5 to 8 swap width and height. 1 and any number outside 2 to 8 return the image as
// it is.
QImage orientedImage(const QImage& image, int orientation)
{
    QTransform turn;
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:  // turn a quarter clockwise, then mirror left to right
        // In an image h high, the turn takes pixel (x, y) to (h - 1 - y, x) and the mirroring
        // takes that to (y, x): rows become columns. The order of the two steps matters.
        return image.transformed(turn.rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(turn.rotate(90));
    case 7:  // turn a quarter clockwise, then mirror top to bottom
        return image.transformed(turn.rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(turn.rotate(270));
    default:
        return image;
    }
}

ImageRequestHandler::ImageRequestHandler(const QImage& image, int orientation)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw RecognizerError("the image is empty");
    QImage gray = image.format() == QImage::Format_Grayscale8
        ? image
        : image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        throw RecognizerError("the image cannot be read");
    m_orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    m_upright = orientedImage(gray, m_orientation);
    // Keeps the image gray should turning it have changed the format, as readBatch accepts nothing
    // else.
    if (m_upright.format() != QImage::Format_Grayscale8)
        m_upright = m_upright.convertToFormat(QImage::Format_Grayscale8);
    if (m_upright.isNull())
        throw RecognizerError("the image cannot be turned");
    // Dots per metre to dots per inch, from the image as passed in: 11811 gives 299.9994, rounded
    // to 300. A value out of range gives way to the default.
    const double ppi = image.dotsPerMeterY() * 0.0254;
    m_ppi = ppi >= kMinimumPpi && ppi < 100000 ? int(std::lround(ppi)) : kDefaultPpi;
}

QString languageCode(const QString& tag)
{
    // Only the part before the first hyphen or underscore counts, in any case: EN_gb gives eng. A
    // tag that is already an engine code, such as eng, is not recognized.
    const QString primary = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (primary.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("eng");
    if (primary.compare(QLatin1String("es"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("spa");
    return {};
}

std::optional<QString> dataFolder()
{
    // Tesseract's own convention: TESSDATA_PREFIX names the folder when set.
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    // An empty variable counts as unset. One that names something other than a folder gives no
    // result; the system folder isn't tried instead.
    const QString folder = prefix && *prefix ? QString::fromLocal8Bit(prefix)
                                             : QString::fromLatin1(kSystemDataFolder);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

// Looks only for a file of the right name per code, without opening it. No languages means
// eng.traineddata; an unsupported one gives false, not an exception.
bool languageDataPresent(const QString& folder, const std::optional<QStringList>& languages)
{
    try {
        for (const QString& code : protocol::languageCodes(languages)) {
            if (!QFileInfo(folder + QLatin1Char('/') + code + QLatin1String(".traineddata"))
                     .isFile())
                return false;
        }
        return true;
    } catch (const RecognizerError&) {
        return false;
    }
}

}  // namespace qw::recognizer

