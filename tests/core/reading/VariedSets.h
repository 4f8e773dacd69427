// Generated plan sets unlike the ones the reader grew up on, for the reading tests and the reading
// accuracy benchmark: a title block down the right edge (labelled fields) or along the bottom edge
// (cells side by side, the title cell far from the number), optionally with a general-notes block
// that cites another sheet's detail on every sheet, markup clouds and notes in the drawing area,
// product catalogue pages before the drawings, half-size prints mixed with full-size sheets and a
// grey or graded ground behind the number. Drawn with Qt's PDF writer as text (a text layer) or as
// outlines (no text layer). Header-only so the benchmark can use it; needs a QGuiApplication.
#pragma once

#include <QFont>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace varied {

// Full-size sheet (36 x 24 in); a half-size print is the same drawing at half the size.
inline constexpr double kFullWidth = 2592, kFullHeight = 1728;

enum class Block { rightStrip, bottomStrip };
enum class Ground { white, grey, gradient };

struct Sheet {
    QString number;
    QString title;
    bool half = false;  // printed at half size
    bool catalogue = false;  // a product catalogue page (number holds its product code)
};

struct Set {
    std::string name;
    Block block = Block::rightStrip;
    bool notes = false;  // general notes citing a detail on another sheet, different per sheet
    bool markups = false;  // clouds, notes and a section in the drawing area
    Ground ground = Ground::white;
    bool outlines = false;  // no text layer
    std::vector<Sheet> sheets;
};

inline std::vector<std::pair<QString, QString>> drawingSheets()
{
    return { { "G-001", "COVER SHEET" }, { "C-101", "SITE PLAN" }, { "S-101", "FOUNDATION PLAN" },
        { "A-101", "FIRST FLOOR PLAN" }, { "A-102", "SECOND FLOOR PLAN" },
        { "A-201", "EXTERIOR ELEVATIONS" }, { "A-301", "BUILDING SECTIONS" },
        { "A-501", "DOOR SCHEDULE" }, { "M-101", "MECHANICAL PLAN" },
        { "P-101", "PLUMBING PLAN" }, { "E-101", "LIGHTING PLAN" },
        { "FP-101", "FIRE PROTECTION PLAN" } };
}

// The first `count` drawing sheets (at most 12), every `halfEvery`-th one (from the second) at
// half size when halfEvery > 0.
inline std::vector<Sheet> sheets(int count, int halfEvery = 0)
{
    std::vector<Sheet> out;
    const auto all = drawingSheets();
    for (int i = 0; i < count && i < int(all.size()); ++i)
        out.push_back({ all[std::size_t(i)].first, all[std::size_t(i)].second,
            halfEvery > 0 && i % halfEvery == 1, false });
    return out;
}

// Product catalogue pages: a code like a sheet number in the lower right corner of each.
inline std::vector<Sheet> cataloguePages(int count)
{
    std::vector<Sheet> out;
    for (int i = 0; i < count; ++i)
        out.push_back({ QStringLiteral("XR-%1").arg(4410 + 7 * i), QString(), false, true });
    return out;
}

// The five sets of the causes, and a plain one.
inline std::vector<Set> allSets()
{
    std::vector<Set> sets;
    sets.push_back({ "plain", Block::rightStrip, false, false, Ground::white, false, sheets(12) });
    sets.push_back({ "notes", Block::rightStrip, true, false, Ground::white, false, sheets(12) });
    sets.push_back(
        { "bottom-strip", Block::bottomStrip, false, false, Ground::white, false, sheets(12) });
    sets.push_back({ "half-size", Block::rightStrip, false, false, Ground::white, false,
        sheets(12, 2) });
    sets.push_back({ "markups", Block::rightStrip, false, true, Ground::white, false, sheets(12) });
    std::vector<Sheet> catalogue = cataloguePages(3);
    for (const Sheet& s : sheets(9))
        catalogue.push_back(s);
    sets.push_back({ "catalogue", Block::rightStrip, false, false, Ground::white, false, catalogue });
    sets.push_back({ "grey", Block::rightStrip, false, false, Ground::grey, false, sheets(12) });
    sets.push_back(
        { "gradient", Block::bottomStrip, false, false, Ground::gradient, false, sheets(12) });
    return sets;
}

namespace detail {

// One line with its baseline start at (x, y), full-size points from the top-left corner.
inline void line(QPainter& p, const QString& text, double x, double y, double size, bool outlines)
{
    QFont font(QStringLiteral("Nimbus Sans"));
    p.save();
    p.translate(x, y);
    if (outlines) {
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

inline void ground(QPainter& p, const QRectF& r, Ground g)
{
    if (g == Ground::grey) {
        p.fillRect(r, QColor(170, 170, 170));
    } else if (g == Ground::gradient) {
        QLinearGradient shade(r.topLeft(), r.topRight());
        shade.setColorAt(0, QColor(235, 235, 235));
        shade.setColorAt(1, QColor(120, 120, 120));
        p.fillRect(r, shade);
    }
}

inline void cloud(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    const double step = 40;
    for (double x = r.left(); x < r.right(); x += step)
        path.addEllipse(QRectF(x, r.top() - step / 2, step, step));
    for (double x = r.left(); x < r.right(); x += step)
        path.addEllipse(QRectF(x, r.bottom() - step / 2, step, step));
    for (double y = r.top(); y < r.bottom(); y += step)
        path.addEllipse(QRectF(r.left() - step / 2, y, step, step));
    for (double y = r.top(); y < r.bottom(); y += step)
        path.addEllipse(QRectF(r.right() - step / 2, y, step, step));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A catalogue page: product data, its code in the lower right corner.
inline void catalogue(QPainter& p, const Sheet& sheet, int index, bool outlines)
{
    line(p, QStringLiteral("LUMEN ARCHITECTURAL LIGHTING"), 120, 160, 40, outlines);
    line(p, QStringLiteral("PRODUCT DATA SHEET"), 120, 230, 24, outlines);
    line(p, QStringLiteral("RECESSED LINEAR LUMINAIRE SERIES %1").arg(index + 2), 120, 300, 18,
        outlines);
    for (int i = 0; i < 8; ++i)
        line(p, QStringLiteral("LUMENS %1  WATTS %2  CCT 3500K  CRI 90").arg(1200 + 300 * i)
                    .arg(12 + 3 * i),
            160, 420 + 40.0 * i, 14, outlines);
    line(p, QStringLiteral("ORDERING CODE"), 2200, 1560, 12, outlines);
    line(p, sheet.number, 2200, 1640, 44, outlines);
}

inline void rightStrip(QPainter& p, const Set& set, const Sheet& sheet)
{
    const double x0 = 2272, x = x0 + 20;
    p.drawRect(QRectF(x0, 20, kFullWidth - 20 - x0, kFullHeight - 40));
    line(p, QStringLiteral("NORTHBEAM DESIGN STUDIO"), x, 80, 18, set.outlines);
    line(p, QStringLiteral("1200 HARBOR WAY, SUITE 4"), x, 110, 11, set.outlines);
    line(p, QStringLiteral("PROJECT"), x, 260, 10, set.outlines);
    line(p, QStringLiteral("RIVERBEND COMMUNITY LIBRARY"), x, 285, 14, set.outlines);
    line(p, QStringLiteral("DATE 03/15/2024"), x, 1300, 12, set.outlines);
    line(p, QStringLiteral("SHEET TITLE"), x, 1470, 10, set.outlines);
    line(p, sheet.title, x, 1500, 20, set.outlines);
    line(p, QStringLiteral("SHEET NUMBER"), x, 1580, 10, set.outlines);
    ground(p, QRectF(x0 + 4, 1592, kFullWidth - 28 - x0, 80), set.ground);
    line(p, sheet.number, x, 1650, 48, set.outlines);
}

inline void bottomStrip(QPainter& p, const Set& set, const Sheet& sheet)
{
    const double y0 = 1580, bottom = kFullHeight - 20;
    p.drawRect(QRectF(20, y0, kFullWidth - 40, bottom - y0));
    for (double cx : { 720.0, 1500.0, 2240.0 })
        p.drawLine(QPointF(cx, y0), QPointF(cx, bottom));
    line(p, QStringLiteral("NORTHBEAM DESIGN STUDIO"), 40, 1630, 20, set.outlines);
    line(p, QStringLiteral("1200 HARBOR WAY, SUITE 4"), 40, 1660, 12, set.outlines);
    line(p, QStringLiteral("PROJECT"), 740, 1605, 10, set.outlines);
    line(p, QStringLiteral("RIVERBEND COMMUNITY LIBRARY"), 740, 1640, 18, set.outlines);
    line(p, QStringLiteral("DRAWING TITLE"), 1520, 1605, 10, set.outlines);
    line(p, sheet.title, 1660, 1655, 22, set.outlines);
    ground(p, QRectF(2244, y0 + 4, kFullWidth - 28 - 2240, bottom - y0 - 8), set.ground);
    line(p, sheet.number, 2270, 1670, 48, set.outlines);
}

inline void drawing(QPainter& p, const Set& set, int index)
{
    line(p, QStringLiteral("PARTIAL PLAN - NORTH WING"), 120, 160, 28, set.outlines);
    p.drawRect(QRectF(200, 260, 1400, 900));
    line(p, QStringLiteral("OFFICE 10%1").arg(index), 400, 500, 14, set.outlines);
    line(p, QStringLiteral("CORRIDOR"), 900, 700, 14, set.outlines);
    line(p, QStringLiteral("1  PLAN  SCALE: 1/4\" = 1'-0\""), 200, 1220, 16, set.outlines);
    if (set.notes) {
        const auto all = drawingSheets();
        const QString cited = all[std::size_t(index + 5) % all.size()].first;
        // A notes column just above the title block's number.
        const double x = set.block == Block::rightStrip ? 1900 : 2250;
        line(p, QStringLiteral("GENERAL NOTES"), x, 1300, 16, set.outlines);
        line(p, QStringLiteral("1. ALL DIMENSIONS ARE TO FACE OF STUD."), x, 1340, 12,
            set.outlines);
        line(p, QStringLiteral("2. REFER TO DETAIL %1/%2").arg(index % 9 + 1).arg(cited), x,
            1530, 24, set.outlines);
    }
    if (set.markups) {
        cloud(p, QRectF(1200, 820, 600, 360));
        line(p, QStringLiteral("REVISED PER ASI-%1").arg(index + 3), 1260, 900, 18,
            set.outlines);
        line(p, QStringLiteral("VERIFY IN FIELD"), 1260, 960, 18, set.outlines);
        line(p, QStringLiteral("SECTION"), 1700, 1380, 14, set.outlines);
        line(p, QStringLiteral("%1/A-3%2").arg(index % 4 + 1).arg(index + 10), 1700, 1420, 26,
            set.outlines);
    }
}

}  // namespace detail

// Writes the set to `path` and gives the path.
inline QString write(const std::string& path, const Set& set)
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(7200);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const auto pageSize = [](const Sheet& s) {
        const double f = s.half ? 0.5 : 1.0;
        return QPageSize(QSizeF(kFullWidth * f, kFullHeight * f), QPageSize::Point, QString(),
            QPageSize::ExactMatch);
    };
    writer.setPageSize(pageSize(set.sheets.front()));
    QPainter p(&writer);
    for (std::size_t i = 0; i < set.sheets.size(); ++i) {
        const Sheet& sheet = set.sheets[i];
        if (i > 0) {
            writer.setPageSize(pageSize(sheet));
            writer.newPage();
        }
        p.save();
        p.scale(100 * (sheet.half ? 0.5 : 1.0), 100 * (sheet.half ? 0.5 : 1.0));
        p.setPen(QPen(Qt::black, 2));
        p.drawRect(QRectF(20, 20, kFullWidth - 40, kFullHeight - 40));
        if (sheet.catalogue) {
            detail::catalogue(p, sheet, int(i), set.outlines);
        } else {
            detail::drawing(p, set, int(i));
            if (set.block == Block::rightStrip)
                detail::rightStrip(p, set, sheet);
            else
                detail::bottomStrip(p, set, sheet);
        }
        p.restore();
    }
    p.end();
    return QString::fromStdString(path);
}

}  // namespace varied
