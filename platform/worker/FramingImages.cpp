// Apart from the other frames, so that a worker sending no images doesn't load Qt Gui.
#include "platform/worker/Framing.h"

#include <QIODevice>
#include <QImage>

namespace qw::worker {

void writeImage(QDataStream& out, const QImage& image)
{
    if (image.isNull()) {
        out << qint32(0) << qint32(0) << qint32(0);
        return;
    }
    const qint32 width = image.width(), height = image.height();
    out << qint32(image.format()) << width << height;
    const qsizetype row = image.bytesPerLine();
    for (int y = 0; y < height; ++y)
        out.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), int(row));
}

QImage readImage(QDataStream& in, bool* outOfMemory)
{
    qint32 format = 0, width = 0, height = 0;
    in >> format >> width >> height;
    if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 || format <= 0
        || format >= QImage::NImageFormats)
        return {};
    // The pixels must be in the message before anything is allocated for them.
    const qint64 depth = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    const qint64 row = (qint64(width) * depth + 31) / 32 * 4;
    if (depth <= 0 || !in.device() || row > in.device()->bytesAvailable() / height) {
        in.setStatus(QDataStream::ReadPastEnd);
        return {};
    }
    QImage image(width, height, QImage::Format(format));
    if (image.isNull()) {
        if (outOfMemory)
            *outOfMemory = true;
        return {};
    }
    for (int y = 0; y < height; ++y) {
        if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), int(row)) != row)
            return {};
    }
    return image;
}

}  // namespace qw::worker
