#include "core/reading/PageReader.h"

#include "platform/poppler/PopplerDocument.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace qw {

namespace PageReader {

namespace {

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

}  // namespace

QString normalizeText(const QString& text)
{
    QString t = text;
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return UnicodeText::nfc(UnicodeText::splitWhitespace(t).join(QLatin1Char(' ')));
}

RegionLines regionLines(const qw::poppler::Page& page, const NormRect& box)
{
    RegionLines result;
    const PageGeometry geometry(page);
    const QRectF crop = geometry.box.normalized();
    const QRectF grown = geometry.pageRect(box).normalized().adjusted(
        -kNearMargin, -kNearMargin, kNearMargin, kNearMargin);
    const QRectF area = grown.intersected(crop);
    if (area.width() <= 0 || area.height() <= 0)
        return result;

    const QSizeF display = geometry.displaySize();
    const QRectF displayArea = geometry.normalizedRect(area).scaled(display);
    for (const qw::poppler::SelectionLine& selection : page.lines(displayArea)) {
        LayerLine line;
        line.text = normalizeText(selection.text);
        if (line.text.isEmpty())
            continue;
        line.box = selection.bounds;
        if (line.box.width() <= 0 || line.box.height() <= 0)
            continue;
        line.direction = lineDirection(line.text, line.box, page, geometry);
        const QPointF centre((line.box.x() + line.box.width() * 0.5) / display.width(),
            (line.box.y() + line.box.height() * 0.5) / display.height());
        (box.contains(centre) ? result.inside : result.near).push_back(std::move(line));
    }
    return result;
}

std::vector<LayerLine> regionLinesInside(const qw::poppler::Page& page, const NormRect& box)
{
    return regionLines(page, box).inside;
}

std::vector<PageLine> pageLines(const qw::poppler::Page& page)
{
    const QSizeF display = PageGeometry(page).displaySize();
    const double w = std::max(1.0, display.width());
    const double h = std::max(1.0, display.height());
    std::vector<PageLine> result;
    for (const LayerLine& line : regionLinesInside(page, NormRect::full())) {
        const bool vertical = line.direction != TextDirection::horizontal;
        result.push_back({ line.text,
            NormRect(
                line.box.x() / w, line.box.y() / h, line.box.width() / w, line.box.height() / h),
            vertical ? line.box.width() : line.box.height(), 1.0 });
    }
    return result;
}

TextDirection lineDirection(const QString& text, const QRectF& displayBox,
    const qw::poppler::Page& page, const PageGeometry& geometry)
{
    const QRectF box = displayBox.normalized();
    if (UnicodeText::characterCount(text) <= 1 || box.height() <= kTallRatio * box.width())
        return TextDirection::horizontal;

    // The lowest part of the box, through the same normalised form the box itself came from.
    const QSizeF display = geometry.displaySize();
    const NormRect norm(box, display);
    const NormRect lowPart(
        norm.x, norm.y + (1 - kLowerShare) * norm.height, norm.width, norm.height * kLowerShare);
    const QString lower = withoutSpaces(normalizeText(page.text(lowPart.scaled(display))));
    const QString line = withoutSpaces(text);
    if (lower.isEmpty() || line.startsWith(lower))
        return TextDirection::up;
    if (line.startsWith(UnicodeText::leftCharacters(lower, 2)))
        return TextDirection::up;
    return TextDirection::down;
}

bool readingOrder(const TextLine& a, const TextLine& b)
{
    const QRectF ra = a.rect.normalized();
    const QRectF rb = b.rect.normalized();
    const double midA = ra.y() + ra.height() * 0.5;
    const double midB = rb.y() + rb.height() * 0.5;
    if (std::abs(midA - midB) > 0.4 * std::min(ra.height(), rb.height()))
        return midA < midB;
    return ra.x() < rb.x();
}

}  // namespace PageReader

}  // namespace qw
