// Test images drawn with Qt at 300 ppi: labels in Nimbus Sans on white, like a rendered title
// block. Header-only so the recognition tests and benchmarks can share it. Needs a
// QGuiApplication (fonts).
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <vector>

namespace qwtest {

inline constexpr double kTestPpi = 300;

struct Label {
    QString text;
    double x = 0;  // left end of the baseline, pixels from the left
    double baseline = 0;  // pixels from the top
    double points = 10;  // type size
    bool bold = false;
    bool upsideDown = false;  // turned half a turn about the baseline's left end
};

inline QImage drawLabels(
    int width, int height, const std::vector<Label>& labels, const std::vector<QLineF>& rules = {})
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(255);
    const int dpm = int(kTestPpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPen pen(Qt::black);
    pen.setWidthF(4);
    p.setPen(pen);
    for (const QLineF& rule : rules)
        p.drawLine(rule);
    for (const Label& label : labels) {
        QFont font(QStringLiteral("Nimbus Sans"));
        font.setPixelSize(int(label.points / 72.0 * kTestPpi + 0.5));
        font.setBold(label.bold);
        p.setFont(font);
        p.save();
        p.translate(label.x, label.baseline);
        if (label.upsideDown)
            p.rotate(180);
        p.drawText(QPointF(0, 0), label.text);
        p.restore();
    }
    p.end();
    return image;
}

// A small title block: a frame, rules between its cells, a project name and address, a sheet
// title and a sheet number. With `upsideDownLabel`, "NORTH" stands upside down at the right.
inline QImage titleBlockImage(bool upsideDownLabel = false)
{
    const int w = 900, h = 480;
    std::vector<Label> labels {
        { QStringLiteral("RIVERSIDE MEDICAL OFFICE"), 40, 80, 10 },
        { QStringLiteral("1200 Harbor Way, Suite 300"), 40, 150, 10 },
        { QStringLiteral("FIRST FLOOR PLAN"), 40, 290, 14, true },
        { QStringLiteral("SHEET"), 40, 410, 10 },
        { QStringLiteral("A-101"), 400, 420, 14, true },
    };
    if (upsideDownLabel)
        labels.push_back({ QStringLiteral("NORTH"), 850, 380, 10, false, true });
    const std::vector<QLineF> rules {
        { 10, 10, w - 10, 10 },
        { w - 10, 10, w - 10, h - 10 },
        { w - 10, h - 10, 10, h - 10 },
        { 10, h - 10, 10, 10 },
        { 10, 200, w - 10, 200 },
        { 10, 330, w - 10, 330 },
    };
    return drawLabels(w, h, labels, rules);
}

}  // namespace qwtest
