// Generated plan sets for the reading benchmarks: sheets with a title-block strip down the right
// edge, drawn with Qt's PDF writer either as text, as outlines (no text layer at all), or scanned
// (each page rendered at 200 ppi, slightly tilted, speckled and stored as an image). Header-only
// so any benchmark program can use it; makes a QGuiApplication (fonts) when none exists.
#pragma once

#include "core/reading/TitleBlockRegion.h"
#include "platform/poppler/PopplerDocument.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qw {

namespace generated {

inline constexpr double kWidth = 1224, kHeight = 792, kStrip = 170;
inline constexpr double kScanPpi = 200, kScanTilt = 0.4;

enum class Drawing { text, outlines };

// Sheet numbers and titles of a generated set, in page order.
inline std::vector<std::pair<QString, QString>> sheets()
{
    return { { "G-001", "COVER SHEET" }, { "C-101", "SITE PLAN" }, { "S-101", "FOUNDATION PLAN" },
        { "A-101", "FIRST FLOOR PLAN" }, { "A-102", "SECOND FLOOR PLAN" },
        { "A-201", "EXTERIOR ELEVATIONS" }, { "A-301", "BUILDING SECTIONS" },
        { "A-501", "DOOR SCHEDULE" }, { "M-101", "MECHANICAL PLAN" }, { "P-101", "PLUMBING PLAN" },
        { "E-101", "LIGHTING PLAN" }, { "FP-101", "FIRE PROTECTION PLAN" } };
}

inline TitleBlockRegion stripRegion()
{
    return TitleBlockRegion(
        NormRect((kWidth - kStrip) / kWidth, 0, kStrip / kWidth, 1), kWidth, kHeight);
}

inline void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = { name, nullptr };
    if (QGuiApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);  // lives for the whole run
}

// One line with its baseline start at (x, y), points from the top-left corner.
inline void drawLine(
    QPainter& p, const QString& text, double x, double y, double size, Drawing drawing)
{
    QFont font(QStringLiteral("Nimbus Sans"));
    p.save();
    p.translate(x, y);
    if (drawing == Drawing::outlines) {
        font.setPixelSize(100);
        QPainterPath path;
        path.addText(QPointF(0, 0), font, text);
        p.scale(size / 100, size / 100);
        p.fillPath(path, Qt::black);
    } else {
        font.setPointSizeF(size / 100);  // the painter is scaled by 100 at 7200 units per inch
        p.setFont(font);
        p.drawText(QPointF(0, 0), text);
    }
    p.restore();
}

inline QString writeSet(const std::string& path, Drawing drawing)
{
    ensureGuiApplication();
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(7200);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(
        QPageSize(QSizeF(kWidth, kHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter p(&writer);
    const auto list = sheets();
    const double x = kWidth - kStrip + 10;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            writer.newPage();
        p.save();
        p.scale(100, 100);
        p.drawRect(QRectF(kWidth - kStrip, 10, kStrip - 10, kHeight - 20));
        drawLine(p, QStringLiteral("PARTIAL PLAN - NORTH WING"), 60, 80, 16, drawing);
        drawLine(p, QStringLiteral("NORTHBEAM DESIGN STUDIO"), x, 40, 9, drawing);
        drawLine(p, QStringLiteral("PROJECT"), x, 90, 6, drawing);
        drawLine(p, QStringLiteral("RIVERBEND LIBRARY"), x, 102, 9, drawing);
        drawLine(p, QStringLiteral("DATE 03/15/2024"), x, 560, 7, drawing);
        drawLine(p, QStringLiteral("SHEET TITLE"), x, 620, 6, drawing);
        drawLine(p, list[i].second, x, 636, 11, drawing);
        drawLine(p, QStringLiteral("SHEET NUMBER"), x, 700, 6, drawing);
        drawLine(p, list[i].first, x, 740, 28, drawing);
        p.restore();
    }
    p.end();
    return QString::fromStdString(path);
}

// Every page of `source` as a tilted, speckled 200 ppi gray image.
inline QString writeScanned(const QString& source, const std::string& path)
{
    ensureGuiApplication();
    const auto doc = qw::poppler::Document::open(source);
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(7200);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(
        QPageSize(QSizeF(kWidth, kHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter p(&writer);
    for (int i = 0; i < doc->pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        const QImage flat = doc->page(i)->render(QRectF(), kScanPpi / 72, true);
        QImage scan(flat.size(), QImage::Format_Grayscale8);
        scan.fill(255);
        {
            QPainter s(&scan);
            s.setRenderHint(QPainter::SmoothPixmapTransform);
            s.translate(flat.width() / 2.0, flat.height() / 2.0);
            s.rotate(kScanTilt);
            s.translate(-flat.width() / 2.0, -flat.height() / 2.0);
            s.drawImage(0, 0, flat);
        }
        std::mt19937 random(std::uint32_t(7 + i));
        std::uniform_int_distribution<int> x(0, scan.width() - 1), y(0, scan.height() - 1);
        std::uniform_int_distribution<int> gray(0, 255);
        for (int k = scan.width() * scan.height() / 200; k > 0; --k)
            scan.scanLine(y(random))[x(random)] = uchar(gray(random));
        p.drawImage(QRectF(0, 0, kWidth * 100, kHeight * 100), scan);
    }
    p.end();
    return QString::fromStdString(path);
}

}  // namespace generated

}  // namespace qw
