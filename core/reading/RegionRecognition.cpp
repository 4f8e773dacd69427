#include "core/reading/RegionRecognition.h"

#include "core/reading/NumberRanking.h"
#include "core/reading/PageGeometry.h"
#include "core/reading/PageReader.h"
#include "platform/poppler/PopplerDocument.h"
#include "platform/text/UnicodeText.h"

#include <QTransform>

#include <algorithm>

namespace qw {

namespace PageReader {

namespace {

TextDirection directionOf(Turn turn)
{
    switch (turn) {
    case Turn::clockwise:
        return TextDirection::up;
    case Turn::counterClockwise:
        return TextDirection::down;
    case Turn::none:
        break;
    }
    return TextDirection::horizontal;
}

RegionText emptyRead(int index, const QRectF& B)
{
    return RegionText(index, {}, ReadSource::none, B.size());
}

QRectF displayRect(const NormRect& r, double W, double H)
{
    return QRectF(r.x * W, r.y * H, r.width * W, r.height * H);
}

NormRect normalised(const QRectF& r, double W, double H)
{
    const double w = std::max(1.0, W), h = std::max(1.0, H);
    return NormRect(r.x() / w, r.y() / h, r.width() / w, r.height() / h);
}

}  // namespace

QRectF readArea(const QRectF& B, double W, double H)
{
    const double gx = std::min(B.width() / 2, kReadMarginX);
    const double gy = std::min(B.height() / 2, kReadMarginY);
    const double left = std::max(B.left() - gx, 0.0), top = std::max(B.top() - gy, 0.0);
    const double right = std::min(B.right() + gx, W), bottom = std::min(B.bottom() + gy, H);
    return QRectF(left, top, right - left, bottom - top);
}

QImage turnedImage(const QImage& image, Turn turn)
{
    if (turn == Turn::none)
        return image.convertToFormat(QImage::Format_Grayscale8);
    // y points down here, so a positive quarter turns clockwise as seen.
    QImage turned = image.convertToFormat(QImage::Format_Grayscale8)
                        .transformed(QTransform().rotate(turn == Turn::clockwise ? 90 : -90));
    if (turned.isNull())
        return {};
    turned.setDotsPerMeterX(image.dotsPerMeterY());
    turned.setDotsPerMeterY(image.dotsPerMeterX());
    return turned;
}

RegionText recognizedRegionText(const std::vector<RecognizedLine>& lines, Turn turn,
    const QRectF& A, const QRectF& B, int index, double W)
{
    const bool upright = turn == Turn::none;
    const double iw = upright ? A.width() : A.height();
    const double ih = upright ? A.height() : A.width();
    const double fw = upright ? B.width() : B.height();
    const double fh = upright ? B.height() : B.width();
    double ox = 0, oy = 0;
    switch (turn) {
    case Turn::none:
        ox = A.left() - B.left();
        oy = A.top() - B.top();
        break;
    case Turn::clockwise:
        ox = B.bottom() - A.bottom();
        oy = A.left() - B.left();
        break;
    case Turn::counterClockwise:
        ox = A.top() - B.top();
        oy = B.right() - A.right();
        break;
    }

    std::vector<TextLine> inside;
    QList<TextLine> near;
    for (const RecognizedLine& l : lines) {
        const QRectF P(l.box.x * iw, l.box.y * ih, l.box.width * iw, l.box.height * ih);
        const QRectF R = P.translated(ox, oy);
        const bool sideways
            = R.height() > kSidewaysRatio * R.width() && UnicodeText::characterCount(l.text) >= 3;
        const double m = std::max(sideways ? P.width() : P.height(), 1.5);
        const bool cut = (P.left() < m && A.left() > 1)
            || (iw - P.right() < m && A.right() < W - 1 && upright);

        TextLine line(
            l.text, R, sideways ? R.width() : R.height(), directionOf(turn), l.confidence);
        if (l.read != l.text)
            line.read = l.read;
        line.ocrChanges = l.changes;
        line.ocrTies = l.ties;
        line.sideways = sideways;
        line.cut = cut;

        const QPointF c = R.center();
        if (c.x() >= 0 && c.x() <= fw && c.y() >= 0 && c.y() <= fh)
            inside.push_back(std::move(line));
        else
            near.append(std::move(line));
    }
    UnicodeText::stableSort(inside, &PageReader::readingOrder);

    RegionText text(index, QList<TextLine>(inside.begin(), inside.end()),
        inside.empty() ? ReadSource::none : ReadSource::ocr, QSizeF(fw, fh));
    text.near = std::move(near);
    return text;
}

RegionText recognizeRegion(const qw::poppler::Page& page, int index, OCRMode mode,
    const NormRect& box, const qw::OCRReader::Perform& perform)
{
    const QSizeF display = PageGeometry(page).displaySize();
    const double W = display.width(), H = display.height();
    const QRectF B = displayRect(box, W, H);
    const QRectF A = readArea(B, W, H);
    if (!(A.width() > 0 && A.height() > 0))
        return emptyRead(index, B);
    const QImage image
        = renderRegion(page, kRegionMaxPixels, true, normalised(A, W, H), kRegionScale);
    if (image.isNull())
        return emptyRead(index, B);

    // The quarter-turned reads each recognize the other's picture in their upside-down pass; the
    // vocabulary modes read each picture with two settings.
    const qw::OCRReader::Perform run = qw::OCRReader::remembering(
        perform ? perform : &qw::OCRReader::perform, mode == OCRMode::raw ? 2 : 4);
    auto bestScore = [](const RegionText& text) {
        const QList<TitleBlockParser::Scored> ranked
            = TitleBlockParser::rankCandidates(text, SetEvidence());
        return ranked.isEmpty() ? 0.0 : ranked.first().score;
    };

    RegionText best = recognizedRegionText(recognize(image, mode, run), Turn::none, A, B, index, W);
    double bestValue = bestScore(best);
    if (bestValue >= kConvincingNumberScore)
        return best;

    for (Turn turn : { Turn::clockwise, Turn::counterClockwise }) {
        const QImage turned = turnedImage(image, turn);
        if (turned.isNull())
            continue;
        RegionText read = recognizedRegionText(recognize(turned, mode, run), turn, A, B, index, W);
        const auto sideways = std::count_if(
            read.lines.begin(), read.lines.end(), [](const TextLine& l) { return l.sideways; });
        if (2 * sideways > read.lines.size())
            continue;
        const double value = bestScore(read);
        if (value > bestValue + kTurnedReadLead) {
            best = std::move(read);
            bestValue = value;
        }
    }
    return best;
}

std::vector<PageLine> edgeLines(const qw::poppler::Page& page, const qw::OCRReader::Perform& perform)
{
    const QSizeF display = PageGeometry(page).displaySize();
    const double W = display.width(), H = display.height();
    std::vector<PageLine> lines;
    for (const NormRect& strip : { kRightStrip, kBottomStrip }) {
        const QImage image = renderRegion(page, kRegionMaxPixels, true, strip, kEdgeScale);
        if (image.isNull())
            continue;
        const QRectF S = displayRect(strip, W, H);
        for (const TextRead& t : runOCRText(image, false, perform)) {
            const QRectF R(t.box.x * S.width() + S.left(), t.box.y * S.height() + S.top(),
                t.box.width * S.width(), t.box.height * S.height());
            const bool vertical = R.height() > kSidewaysRatio * R.width()
                && UnicodeText::characterCount(t.text) > 2;
            lines.push_back(
                { t.text, normalised(R, W, H), vertical ? R.width() : R.height(), t.confidence });
        }
    }
    return lines;
}

std::vector<PageLine> pageImageLines(
    const qw::poppler::Page& page, const qw::OCRReader::Perform& perform)
{
    const QSizeF display = PageGeometry(page).displaySize();
    const double H = display.height();
    const double longer = std::max(display.width(), display.height());
    const QImage image = renderRegion(
        page, kWholePagePixels, true, NormRect::full(), kWholePagePixels / std::max(longer, 1.0));
    if (image.isNull())
        return {};
    std::vector<PageLine> lines;
    for (const TextRead& t : runOCRText(image, false, perform))
        lines.push_back({ t.text, t.box, t.box.height * H, t.confidence });
    return lines;
}

bool pageHasText(const qw::poppler::Page& page)
{
    const QString text = page.text(QRectF(QPointF(0, 0), page.displaySize()));
    const std::vector<char32_t> scalars = UnicodeText::codePoints(text);
    return std::any_of(
        scalars.begin(), scalars.end(), [](char32_t c) { return !UnicodeText::isWhiteSpace(c); });
}

}  // namespace PageReader

}  // namespace qw
