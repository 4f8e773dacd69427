/*
 * Renders into a premultiplied image, cleared first because a new QImage starts with uninitialised
 * pixels; render() is given no target rectangle, so the drawing spans the whole square.
 */
#include "platform/desktop/SvgImage.h"

#include <QPainter>
#include <QSvgRenderer>

namespace qw::desktop {

QImage renderSvg(const QByteArray& svg, int pixels, qreal opacity)
{
    if (pixels <= 0)
        return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(opacity);
    renderer.render(&painter);
    return image;
}

}  // namespace qw::desktop
