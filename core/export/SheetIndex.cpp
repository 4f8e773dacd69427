/*
 * Builds both indexes from the same ordered sheet list, as CSV text and as PDF bytes, and writes
 * nothing to disk. For the CSV, the header and each sheet go through one row helper that escapes
 * every cell with csvField. For the PDF, a running y moves down the page: drawIndexPage sets the
 * canvas and the first y, and indexPDF lowers y for each group line and row, calling drawIndexPage
 * again when space runs out. All PDF text except the rule passes through drawClipped, so long text
 * is shortened instead of running into the next column.
 */
#include "core/export/SheetIndex.h"

#include "core/export/FileNamer.h"
#include "core/reading/SheetNumber.h"
#include "platform/canvas/PdfCanvas.h"

#include <QPointF>
#include <QSizeF>
#include <QStringList>

namespace qw {

namespace SheetExporter {

namespace {

using qw::canvas::Canvas;
using qw::canvas::CanvasFont;

// US Letter, portrait, for every page.
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
// The text width and the column positions are plain numbers worked out from this margin (612 - 2 *
// 54 = 504), so change them together.
constexpr double kMargin = 54;
constexpr double kTextWidth = 504;  // from the left margin to the right one
// A new page begins when a row would start below this line (keeps the bottom margin free).
constexpr double kBottomLimit = 84;
// Each text line advances by this many times its font size.
constexpr double kLineAdvance = 1.35;

struct Column {
    double x;
    double width;
};
// Each column ends 6 points before the next begins: 54 + 90 = 144 against 150, and 150 + 300 = 450
// against 456.
constexpr Column kNumberColumn { 54, 90 };
constexpr Column kTitleColumn { 150, 300 };
constexpr Column kPageColumn { 456, 60 };

constexpr double kHeadingSize = 18;
constexpr double kSummarySize = 9;
constexpr double kColumnHeadSize = 8.5;
constexpr double kGroupSize = 10;
constexpr double kRowSize = 10;
constexpr double kSoftGray = 0.35;  // summary and column headings
constexpr double kRuleGray = 0.6;
constexpr double kRuleWidth = 0.5;

// One line of text: line breaks and other control characters would not draw as one line.
QString oneLine(const QString& text)
{
    QString line = text;
    // Works on single UTF-16 units. Surrogates have a category of their own, so characters outside
    // the basic plane stay whole.
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return line;
}

void drawClipped(Canvas& canvas, const QString& text, CanvasFont font, double size, double x,
    double y, double width, double gray)
{
    // Control characters are replaced before measuring, so the width is taken from the text that
    // is drawn, in the same font and size.
    canvas.drawText(
        Canvas::elided(oneLine(text), font, size, width), font, size, QPointF(x, y), 0.0, gray);
}

// Begins a new page (ending the open one) and draws its header; returns the y from which the
// first row starts.
double drawIndexPage(qw::canvas::PdfCanvas& document, const QString& setName,
    std::int64_t sheetCount, const IndexLabels& labels, const QString& date, Canvas*& canvas)
{
    // The caller's pointer is moved to the new page here; drawing must go through it, not through
    // one kept from an earlier page.
    canvas = &document.beginPage(QSizeF(kPageWidth, kPageHeight));
    double y = kPageHeight - kMargin;

    y -= kHeadingSize * kLineAdvance;
    drawClipped(*canvas, labels.heading, CanvasFont::helveticaBold, kHeadingSize, kMargin, y,
        kTextWidth, 0.0);

    y -= kSummarySize * kLineAdvance;
    // An unset summary function gives an empty line that still takes its height, so the rows start
    // at the same y either way.
    const QString summary = labels.summary ? labels.summary(setName, sheetCount, date) : QString();
    drawClipped(
        *canvas, summary, CanvasFont::helvetica, kSummarySize, kMargin, y, kTextWidth, kSoftGray);

    y -= 10;
    const double headings = y - kColumnHeadSize * kLineAdvance;
    drawClipped(*canvas, labels.number, CanvasFont::helveticaBold, kColumnHeadSize, kNumberColumn.x,
        headings, kNumberColumn.width, kSoftGray);
    drawClipped(*canvas, labels.title, CanvasFont::helveticaBold, kColumnHeadSize, kTitleColumn.x,
        headings, kTitleColumn.width, kSoftGray);
    drawClipped(*canvas, labels.page, CanvasFont::helveticaBold, kColumnHeadSize, kPageColumn.x,
        headings, kPageColumn.width, kSoftGray);
    y = headings;

    y -= 2;
    // Save and restore keep the rule's gray and line width from carrying over to later drawing.
    canvas->save();
    canvas->setStrokeGray(kRuleGray);
    canvas->setLineWidth(kRuleWidth);
    canvas->strokeLine(QPointF(kMargin, y), QPointF(kMargin + kTextWidth, y));
    canvas->restore();

    // With the sizes above, y goes from 738 to 672.075 here.
    y -= 6;
    return y;
}

}  // namespace

QString csvField(const QString& cell)
{
    QString out = cell;
    if (!out.isEmpty()) {
        // Every guarded character is a single UTF-16 unit, so the first unit decides.
        const char16_t first = out.at(0).unicode();
        // The apostrophe goes in before quoting, so it ends up inside the quotes: =A,1 becomes
        // "'=A,1".
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
            || first == u'\r')
            out.prepend(QLatin1Char('\''));
    }
    if (out.contains(QLatin1Char(',')) || out.contains(QLatin1Char('"'))
        || out.contains(QLatin1Char('\n')) || out.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled too: 5" pipe, A becomes "5"" pipe, A".
        out.replace(QLatin1String("\""), QLatin1String("\"\""));
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out;
}

QString indexCSV(const std::vector<SheetRecord>& sheets, const QHash<int, QString>& fileForPage,
    const QHash<QString, QString>& disciplineNames, const IndexLabels& labels)
{
    static const QString kComma = QStringLiteral(",");
    static const QString kRowEnd = QStringLiteral("\r\n");

    // The byte-order mark lets spreadsheet programs recognise the text as Unicode once it is
    // encoded.
    QString text = QString(QChar(0xFEFF));
    const auto row = [&](const QStringList& cells) {
        QStringList escaped;
        escaped.reserve(cells.size());
        for (const QString& cell : cells)
            escaped.append(csvField(cell));
        text += escaped.join(kComma);
        text += kRowEnd;
    };

    row({ labels.number, labels.title, labels.discipline, labels.page, labels.file });
    for (const SheetRecord& sheet : sheets) {
        const QString discipline
            = FileNamer::disciplineName(SheetNumber::discipline(sheet.number), disciplineNames);
        // Pages are stored from 0 and shown from 1; widening first keeps the addition from
        // overflowing an int.
        row({ sheet.number, sheet.title, discipline, QString::number(qint64(sheet.page) + 1),
            fileForPage.value(sheet.page) });
    }
    return text;
}

QByteArray indexPDF(const std::vector<SheetRecord>& sheets, const QString& setName,
    const QHash<QString, QString>& disciplineNames, const IndexLabels& labels, const QString& date)
{
    qw::canvas::PdfCanvas document({ { "Title", labels.heading } });
    const auto count = static_cast<std::int64_t>(sheets.size());

    Canvas* canvas = nullptr;
    // The first page is begun before the loop, so an empty sheet list still gives one page with
    // its headings.
    double y = drawIndexPage(document, setName, count, labels, date, canvas);
    bool pageStart = true;
    QString previousCode;

    for (const SheetRecord& sheet : sheets) {
        if (y < kBottomLimit) {
            y = drawIndexPage(document, setName, count, labels, date, canvas);
            pageStart = true;
        }
        const QString code = SheetNumber::discipline(sheet.number);
        // Only neighbouring sheets are compared, so codes in the order A, S, A give three group
        // lines. pageStart is also needed for a first sheet without a code, since its empty code
        // equals the initial previousCode.
        if (pageStart || code != previousCode) {
            y -= 4;
            const QString name = FileNamer::disciplineName(code, disciplineNames);
            const QString group = code.isEmpty() ? name : code + QStringLiteral(" \u00B7 ") + name;
            y -= kGroupSize * kLineAdvance;
            drawClipped(
                *canvas, group, CanvasFont::helveticaBold, kGroupSize, kMargin, y, kTextWidth, 0.0);
            y -= 2;
        }
        y -= kRowSize * kLineAdvance;
        drawClipped(*canvas, sheet.number, CanvasFont::helvetica, kRowSize, kNumberColumn.x, y,
            kNumberColumn.width, 0.0);
        drawClipped(*canvas, sheet.title, CanvasFont::helvetica, kRowSize, kTitleColumn.x, y,
            kTitleColumn.width, 0.0);
        drawClipped(*canvas, QString::number(qint64(sheet.page) + 1), CanvasFont::helvetica,
            kRowSize, kPageColumn.x, y, kPageColumn.width, 0.0);
        y -= 2;
        pageStart = false;
        previousCode = code;
    }
    return document.finish();
}

}  // namespace SheetExporter

}  // namespace qw
