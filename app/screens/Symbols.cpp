#include "app/screens/Symbols.h"

#include "platform/desktop/SvgImage.h"

#include <QFile>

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
    QPixmap image = QPixmap::fromImage(
        desktop::renderSvg(svg, qRound(size * devicePixelRatio), color.alphaF()));
    if (image.isNull())
        return {};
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
