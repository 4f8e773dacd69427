/*
 * Draws test pages into PDF files through QPdfWriter, either as text and filled outlines or as
 * images of another file's pages. Both writers scale the painter by 100 units per point inside a
 * save and restore, so the scale does not build up from page to page. A page's size is set before
 * that page begins, which fixes the order of setPageSize, begin and newPage. The painter is ended
 * before the path is returned, so the file is finished when a caller opens it.
 */
#include "DrawnFixtures.h"

#include "platform/poppler/PopplerDocument.h"

#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTransform>

#include <random>
#include <stdexcept>

using namespace qw;

namespace fixtures {

namespace {

// Writer units per point, and the painter's scale that makes one painter unit a point.
constexpr double kResolution = 7200;
constexpr double kUnitsPerPoint = kResolution / 72;
// Outlines are made at this size and scaled to the line's size.
constexpr int kOutlineSize = 100;

// ExactMatch keeps QPageSize from snapping to a nearby standard sheet, so the page keeps the
// points asked for.
QPageSize pageSize(double width, double height)
{
    return QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch);
}

void drawLine(QPainter& painter, const Text& t, double pageHeight, bool outline)
{
    painter.save();
    painter.translate(t.x, pageHeight - t.y);  // baseline start, y down
    if (t.run == Run::up)
        painter.rotate(-90);
    else if (t.run == Run::down)
        painter.rotate(90);
    QFont font(QStringLiteral("Nimbus Sans"));
    const QString text = QString::fromStdString(t.text);
    if (outline) {
        font.setPixelSize(kOutlineSize);
        QPainterPath path;
        path.addText(QPointF(0, 0), font, text);
        painter.scale(t.size / kOutlineSize, t.size / kOutlineSize);
        painter.fillPath(path, Qt::black);
    } else {
        // Fonts resolve at 7200 units per inch and the painter scales by 100 again: size 10
        // becomes 0.1 point, 10 units in the font, 1000 units or 10 points on the page.
        font.setPointSizeF(t.size * 72 / kResolution);
        painter.setFont(font);
        painter.drawText(QPointF(0, 0), text);
    }
    painter.restore();
}

}  // namespace

QString writeDrawnPdf(const std::string& dir, const std::string& name,
    const std::vector<Page>& pages, const Outlined& outlined)
{
    const QString path = QString::fromStdString(dir + "/" + name);
    QPdfWriter writer(path);
    writer.setResolution(int(kResolution));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The first page's size must precede the painter, so `pages` must hold at least one page.
    writer.setPageSize(pageSize(pages.front().width, pages.front().height));
    QPainter painter(&writer);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        if (i > 0) {
            writer.setPageSize(pageSize(page.width, page.height));
            writer.newPage();
        }
        painter.save();
        painter.scale(kUnitsPerPoint, kUnitsPerPoint);
        painter.setPen(Qt::black);
        for (const Text& t : page.texts)
            drawLine(painter, t, page.height, outlined && outlined(t));
        painter.restore();
    }
    painter.end();
    return path;
}

QString writeScannedPdf(const std::string& dir, const std::string& name, const QString& source,
    double ppi, double tiltDegrees)
{
    const auto doc = qw::poppler::Document::open(source);
    const QString path = QString::fromStdString(dir + "/" + name);
    QPdfWriter writer(path);
    writer.setResolution(int(kResolution));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    for (int i = 0; i < doc->pageCount(); ++i) {
        const auto page = doc->page(i);
        const QSizeF size = page->displaySize();
        writer.setPageSize(pageSize(size.width(), size.height()));
        if (i == 0)
            painter.begin(&writer);
        else
            writer.newPage();

        const QImage flat = page->render(QRectF(), ppi / 72, true);
        QImage tilted(flat.size(), QImage::Format_Grayscale8);
        // Corners the turned page no longer covers stay white.
        tilted.fill(255);
        {
            // Turns the page about the image's centre; the inner scope ends this painter before
            // the speckles are written straight into the pixels.
            QPainter p(&tilted);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.translate(flat.width() / 2.0, flat.height() / 2.0);
            p.rotate(tiltDegrees);
            p.translate(-flat.width() / 2.0, -flat.height() / 2.0);
            p.drawImage(0, 0, flat);
        }
        // A fresh generator seeded from the page index makes a page's speckles independent of the
        // pages before it.
        std::mt19937 random(std::uint32_t(1000 + i));
        std::uniform_int_distribution<int> x(0, tilted.width() - 1), y(0, tilted.height() - 1);
        std::uniform_int_distribution<int> gray(0, 255);
        // One pixel in 200: a 1584 by 1224 image gets 9694 speckles, and positions may repeat.
        for (int k = tilted.width() * tilted.height() / 200; k > 0; --k)
            tilted.scanLine(y(random))[x(random)] = uchar(gray(random));

        painter.save();
        painter.scale(kUnitsPerPoint, kUnitsPerPoint);
        painter.drawImage(QRectF(QPointF(0, 0), size), tilted);
        painter.restore();
    }
    painter.end();
    return path;
}

}  // namespace fixtures
