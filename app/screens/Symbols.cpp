#include "app/screens/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace qw::Symbols {

namespace {

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

}  // namespace

bool exists(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    QFile file(resourcePath(name));
    if (size <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    // The drawings use currentColor, so one file serves every tint.
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap image(pixels, pixels);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QIcon icon(const QString& name, const QColor& color)
{
    QIcon result;
    for (int size : { 16, 24, 32, 48, 64 }) {
        const QPixmap image = pixmap(name, size, color);
        if (image.isNull())
            return {};
        result.addPixmap(image);
    }
    return result;
}

}  // namespace qw::Symbols
