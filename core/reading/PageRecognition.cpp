#include "core/reading/PageRecognition.h"

#include "core/reading/OCRCleanup.h"
#include "core/reading/PageGeometry.h"
#include "core/reading/PageReader.h"
#include "platform/base/Cancelled.h"
#include "platform/poppler/PopplerDocument.h"
#include "platform/text/UnicodeText.h"
#include "recognition/OCRSettings.h"
#include "recognition/RecognitionLimit.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qw {

namespace PageReader {

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kPointsPerInch = 72;
// The image orientation "up".
constexpr int kUpright = 1;

// Greek and Coptic, Cyrillic and Cyrillic Supplement: a text holding one of these may hide
// look-alike letters.
constexpr char32_t kFoldFirst = 0x0370;
constexpr char32_t kFoldLast = 0x052F;

const QHash<char32_t, char32_t>& lookalikeTable()
{
    static const QHash<char32_t, char32_t> table = [] {
        // Cyrillic capitals, Cyrillic small, Greek capitals, Greek small omicron.
        const std::pair<char32_t, char32_t> pairs[] = {
            { 0x0410, U'A' },
            { 0x0412, U'B' },
            { 0x0415, U'E' },
            { 0x0405, U'S' },
            { 0x0406, U'I' },
            { 0x0408, U'J' },
            { 0x041A, U'K' },
            { 0x041C, U'M' },
            { 0x041D, U'H' },
            { 0x041E, U'O' },
            { 0x0420, U'P' },
            { 0x0421, U'C' },
            { 0x0422, U'T' },
            { 0x0423, U'Y' },
            { 0x0425, U'X' },
            { 0x0430, U'a' },
            { 0x0435, U'e' },
            { 0x043E, U'o' },
            { 0x0440, U'p' },
            { 0x0441, U'c' },
            { 0x0443, U'y' },
            { 0x0445, U'x' },
            { 0x0456, U'i' },
            { 0x0455, U's' },
            { 0x0458, U'j' },
            { 0x0391, U'A' },
            { 0x0392, U'B' },
            { 0x0395, U'E' },
            { 0x0396, U'Z' },
            { 0x0397, U'H' },
            { 0x0399, U'I' },
            { 0x039A, U'K' },
            { 0x039C, U'M' },
            { 0x039D, U'N' },
            { 0x039F, U'O' },
            { 0x03A1, U'P' },
            { 0x03A4, U'T' },
            { 0x03A5, U'Y' },
            { 0x03A7, U'X' },
            { 0x03BF, U'o' },
        };
        QHash<char32_t, char32_t> map;
        for (const auto& [from, to] : pairs)
            map.insert(from, to);
        return map;
    }();
    return table;
}

qw::OCRSettings settingsFor(bool fast, int candidates, const std::optional<QStringList>& words)
{
    const QStringList languages = words
        ? QStringList { QStringLiteral("en-US") }
        : QStringList { QStringLiteral("en-US"), QStringLiteral("es-ES") };
    return qw::OCRSettings(fast ? qw::OCRSettings::Level::fast : qw::OCRSettings::Level::accurate,
        languages, false, words.has_value(), 0.0f, std::nullopt, words.value_or(QStringList()),
        candidates);
}

}  // namespace

size_t qHash(const RecognizedLine& line, size_t seed) noexcept
{
    seed = qHashMulti(seed, line.text, line.read, line.box, line.confidence);
    for (const OCRChange& c : line.changes)
        seed = ::qHash(c, seed);
    for (const OCRTie& t : line.ties)
        seed = ::qHash(t, seed);
    return seed;
}

QImage renderRegion(
    const qw::poppler::Page& page, int maxPixels, bool gray, const NormRect& region, double scale)
{
    const PageGeometry geometry(page);
    const QSizeF display = geometry.displaySize();
    const double W = display.width(), H = display.height();
    const QRectF R(region.x * W, region.y * H, region.width * W, region.height * H);

    double s = scale;
    const double longer = std::max(R.width(), R.height());
    if (longer * s > maxPixels)
        s = maxPixels / longer;
    const double pw = std::round(R.width() * s), ph = std::round(R.height() * s);
    // Not-a-number fails both tests, as does a region of no pixels.
    if (!(pw > 0 && ph > 0) || !std::isfinite(pw) || !std::isfinite(ph))
        return {};

    QImage image(int(pw), int(ph), gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    const int dotsPerMetre = int(std::lround(s * kPointsPerInch / kMetresPerInch));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);

    // Only the part on the page is drawn: the rest stays white, as outside the crop box.
    const QRectF onPage = R.intersected(QRectF(0, 0, W, H));
    if (onPage.width() <= 0 || onPage.height() <= 0)
        return image;
    const QImage drawn = page.render(onPage, s, gray);
    if (drawn.isNull())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The page layer starts its bitmap on the whole pixel at or before the area's corner.
    painter.drawImage(
        QPointF(std::floor(onPage.x() * s) - R.x() * s, std::floor(onPage.y() * s) - R.y() * s),
        drawn);
    painter.end();
    return image;
}

std::optional<Observation> observation(const qw::OCRLine& line)
{
    Observation o;
    for (const QString& candidate : line.candidates) {
        const QString folded = foldLookalikes(normalizeText(candidate));
        if (folded.isEmpty() || o.candidates.contains(folded))
            continue;
        o.candidates.append(folded);
    }
    if (normalizeText(line.text).isEmpty() || o.candidates.isEmpty())
        return std::nullopt;
    const QRectF& b = line.box;  // normalised, bottom-left
    o.box = NormRect(b.x(), 1 - (b.y() + b.height()), b.width(), b.height());
    o.confidence = double(line.confidence);
    return o;
}

QString foldLookalikes(const QString& text)
{
    const std::vector<char32_t> scalars = UnicodeText::codePoints(text);
    const bool hasGreekOrCyrillic = std::any_of(scalars.begin(), scalars.end(),
        [](char32_t c) { return c >= kFoldFirst && c <= kFoldLast; });
    if (!hasGreekOrCyrillic)
        return text;
    const QHash<char32_t, char32_t>& table = lookalikeTable();
    QString out;
    for (const QString& ch : UnicodeText::characters(text)) {
        const std::vector<char32_t> cps = UnicodeText::codePoints(ch);
        // A letter with a combining mark is another character: left alone.
        const auto it = cps.size() == 1 ? table.constFind(cps.front()) : table.constEnd();
        out += it != table.constEnd() ? UnicodeText::fromCodePoint(it.value()) : ch;
    }
    return out;
}

std::vector<Observation> runOCR(const QImage& image, bool fast, int candidates,
    const std::optional<QStringList>& customWords, const qw::OCRReader::Perform& perform)
{
    const qw::OCRSettings settings = settingsFor(fast, candidates, customWords);
    const qw::OCRReader::Perform& run
        = perform ? perform : qw::OCRReader::Perform(&qw::OCRReader::perform);
    // Held until the observations are built, released on every path.
    qw::RecognitionLimit::Slot slot;
    qw::OCRResult result;
    try {
        result = qw::OCRReader::read(
            image, kUpright, settings, !fast, kRereadLimit, run, kMinimumConfidence, kGapFactor);
    } catch (const qw::Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
    std::vector<Observation> observations;
    for (const qw::OCRLine& line : result.lines) {
        if (std::optional<Observation> o = observation(line))
            observations.push_back(std::move(*o));
    }
    return observations;
}

std::vector<TextRead> runOCRText(
    const QImage& image, bool fast, const qw::OCRReader::Perform& perform)
{
    std::vector<TextRead> reads;
    for (const Observation& o : runOCR(image, fast, 1, std::nullopt, perform))
        reads.push_back({ o.candidates.first(), o.box, o.confidence });
    return reads;
}

double overlapRatio(const NormRect& a, const NormRect& b)
{
    const double iw = std::max(0.0, std::min(a.maxX(), b.maxX()) - std::max(a.x, b.x));
    const double ih = std::max(0.0, std::min(a.maxY(), b.maxY()) - std::max(a.y, b.y));
    const double inter = iw * ih;
    const double denominator = a.width * a.height + b.width * b.height - inter;
    if (!(denominator > 0))
        return 0;
    return inter / denominator;
}

std::vector<RecognizedLine> recognize(
    const QImage& image, OCRMode mode, const qw::OCRReader::Perform& perform)
{
    const std::vector<Observation> first = runOCR(
        image, false, mode == OCRMode::cleanup ? kCleanupCandidates : 1, std::nullopt, perform);
    std::vector<Observation> vocabularyPass;
    if (mode != OCRMode::raw)
        vocabularyPass = runOCR(image, false, 1, OCRCleanup::vocabularyList(), perform);

    std::vector<RecognizedLine> lines;
    lines.reserve(first.size());
    for (const Observation& o : first) {
        const QString& text = o.candidates.first();
        RecognizedLine line { text, text, o.box, o.confidence, {}, {} };
        if (mode == OCRMode::raw) {
            lines.push_back(std::move(line));
            continue;
        }
        const Observation* match = nullptr;
        double best = 0;
        for (const Observation& v : vocabularyPass) {
            const double ratio = overlapRatio(o.box, v.box);
            if (!match || ratio > best) {
                match = &v;
                best = ratio;
            }
        }
        std::optional<QString> reading;
        if (match && best >= kSameLineOverlap)
            reading = match->candidates.first();
        const std::optional<QString> vocabularyText = OCRCleanup::vocabularyText(text, reading);

        if (mode == OCRMode::vocabulary) {
            if (vocabularyText && *vocabularyText != text) {
                line.text = *vocabularyText;
                line.changes = { OCRChange { text, *vocabularyText, OCRChange::Kind::candidate } };
            }
        } else {
            OCRCleanup::Line cleaned = OCRCleanup::clean(o.candidates, vocabularyText);
            line.text = std::move(cleaned.text);
            line.changes = std::move(cleaned.changes);
            line.ties = std::move(cleaned.ties);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace PageReader

}  // namespace qw
