#include "platform/canvas/Canvas.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qw::canvas {

namespace {

// Fonts are made this many times larger than asked and drawn scaled down by as much: the text
// engine keeps font sizes in whole pixels, and a hundredth of a point is fine enough.
constexpr double kFontOversize = 100.0;

// The largest font size we draw; keeps the oversized pixel size well inside an int.
constexpr double kMaxFontSize = 10000.0;

QFont makeFont(CanvasFont font, double size)
{
    // Nimbus Sans has Helvetica's metrics; name it so no other sans face stands in.
    QFont f(QStringLiteral("Nimbus Sans"));
    f.setStyleHint(QFont::Helvetica, QFont::PreferOutline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setBold(font == CanvasFont::helveticaBold);
    const double clamped = std::isfinite(size) ? std::clamp(size, 0.0, kMaxFontSize) : 0.0;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(clamped * kFontOversize))));
    return f;
}

QColor grayColor(double gray, double alpha = 1.0)
{
    const double g = std::clamp(gray, 0.0, 1.0);
    return QColor::fromRgbF(g, g, g, std::clamp(alpha, 0.0, 1.0));
}

}  // namespace

Canvas::Canvas(QImage& image)
{
    if (image.isNull() || !m_painter.begin(&image))
        return;
    m_painter.setRenderHint(QPainter::LosslessImageRendering);
    startPage(image.height());
}

Canvas::Canvas(QPaintDevice& device, double deviceUnitsPerPoint)
    : m_deviceUnitsPerUnit(deviceUnitsPerPoint)
{
    m_painter.begin(&device);
}

Canvas::~Canvas()
{
    end();
}

void Canvas::end()
{
    if (m_painter.isActive())
        m_painter.end();
}

void Canvas::startPage(double height)
{
    if (!m_painter.isActive())
        return;
    m_painter.resetTransform();
    m_painter.scale(m_deviceUnitsPerUnit, m_deviceUnitsPerUnit);
    m_painter.translate(0, height);
    m_painter.scale(1, -1);
    QPen pen(QColor(Qt::black));
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
    m_painter.setBrush(QBrush(QColor(Qt::black)));
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
}

bool Canvas::takeGrayImageDrawn()
{
    return std::exchange(m_grayImageDrawn, false);
}

void Canvas::save()
{
    m_painter.save();
}

void Canvas::restore()
{
    m_painter.restore();
}

void Canvas::translate(double dx, double dy)
{
    m_painter.translate(dx, dy);
}

void Canvas::rotate(double radians)
{
    // With y up, a mathematical rotation turns anticlockwise on the page.
    m_painter.rotate(radians * 180.0 / M_PI);
}

void Canvas::scale(double sx, double sy)
{
    m_painter.scale(sx, sy);
}

void Canvas::concat(double a, double b, double c, double d, double tx, double ty)
{
    m_painter.setWorldTransform(QTransform(a, b, c, d, tx, ty), true);
}

void Canvas::setFillGray(double gray, double alpha)
{
    m_painter.setBrush(QBrush(grayColor(gray, alpha)));
}

void Canvas::setStrokeGray(double gray)
{
    QPen pen = m_painter.pen();
    pen.setColor(grayColor(gray));
    m_painter.setPen(pen);
}

void Canvas::setLineWidth(double width)
{
    QPen pen = m_painter.pen();
    pen.setWidthF(std::max(0.0, width));
    m_painter.setPen(pen);
}

void Canvas::setAntialiasing(bool on)
{
    m_painter.setRenderHint(QPainter::Antialiasing, on);
}

void Canvas::fillRect(const QRectF& rect)
{
    if (m_painter.brush().color().alpha() == 0)
        return;
    m_painter.fillRect(rect, m_painter.brush());
}

void Canvas::strokeRect(const QRectF& rect)
{
    m_painter.save();
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(rect);
    m_painter.restore();
}

void Canvas::strokeEllipse(const QRectF& rect)
{
    m_painter.save();
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(rect);
    m_painter.restore();
}

void Canvas::strokeLine(const QPointF& from, const QPointF& to)
{
    m_painter.drawLine(from, to);
}

void Canvas::drawText(const QString& text, CanvasFont font, double size, const QPointF& origin,
                      double angle, double gray)
{
    if (text.isEmpty())
        return;
    m_painter.save();
    m_painter.translate(origin);
    rotate(angle);
    // Glyphs stand upright in y-down text space.
    m_painter.scale(1.0 / kFontOversize, -1.0 / kFontOversize);
    m_painter.setFont(makeFont(font, size));
    m_painter.setPen(QPen(grayColor(gray)));
    m_painter.drawText(QPointF(0, 0), text);
    m_painter.restore();
}

void Canvas::drawImage(const QImage& image, const QRectF& rect)
{
    if (image.isNull())
        return;
    m_painter.save();
    // Images are stored top row first; flip the target back so the picture stands upright.
    m_painter.translate(rect.x(), rect.y() + rect.height());
    m_painter.scale(1, -1);
    m_painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), image);
    m_painter.restore();
    if (image.format() == QImage::Format_Grayscale8)
        m_grayImageDrawn = true;
}

double Canvas::textWidth(const QString& text, CanvasFont font, double size)
{
    if (text.isEmpty())
        return 0.0;
    return QFontMetricsF(makeFont(font, size)).horizontalAdvance(text) / kFontOversize;
}

QString Canvas::elided(const QString& text, CanvasFont font, double size, double maxWidth)
{
    if (textWidth(text, font, size) <= maxWidth)
        return text;
    const QFontMetricsF metrics(makeFont(font, size));
    QString cut = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, maxWidth) * kFontOversize);
    // Nothing but the ellipsis fits: still mark that the text was cut.
    return cut.isEmpty() ? QString(QChar(0x2026)) : cut;
}

}  // namespace qw::canvas
