/*
 * Derives the screens' fonts and colours from what the caller passes in, and paints what stands in
 * for a page image. The font helpers go through scaledFont, so they work for point and pixel sizes
 * alike. Secondary text, in labels and under the warning mark, takes its colour from
 * secondaryColor. No state is kept here between calls.
 */
#include "app/screens/ScreenStyle.h"

#include "app/screens/FlagPresentation.h"
#include "app/screens/ReviewStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

namespace qw::ScreenStyle {

// A font set in pixels reports a point size of -1, so the unit is chosen by that sign. 10 points
// by 1.6 gives 16 points; 13 pixels by 0.92 gives 11.96, rounded to 12. Pixel sizes stay at 1 or
// more.
QFont scaledFont(const QFont& base, qreal factor)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    return font;
}

QFont screenTitleFont(const QFont& base, QFont::Weight weight)
{
    QFont font = scaledFont(base, 1.6);
    font.setWeight(weight);
    return font;
}

QFont sectionFont(const QFont& base)
{
    return scaledFont(base, 1.25);
}

QFont smallFont(const QFont& base)
{
    return scaledFont(base, 0.92);
}

QFont largeControlFont(const QFont& base)
{
    return scaledFont(base, 1.08);
}

// Mixes 60% text with 40% background, channel by channel, into an opaque colour: black on white
// gives a grey of 0.4.
QColor secondaryColor(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor back = palette.color(QPalette::Window);
    return QColor::fromRgbF(text.redF() * 0.6f + back.redF() * 0.4f,
        text.greenF() * 0.6f + back.greenF() * 0.4f, text.blueF() * 0.6f + back.blueF() * 0.4f);
}

// Call it once per label: it blends from the label's present text colour, so a second call on
// black over white would fade 0.4 to 0.64.
void makeSecondary(QWidget* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(palette));
    label->setPalette(palette);
}

// Tries the full width first and falls back to the full height when that is too tall. In a 200 by
// 100 frame, aspect 0.5 would need a height of 400, so the result is 50 by 100, set 75 in from the
// left. An aspect of zero or less fills the frame.
QRectF fitAspect(const QRectF& frame, double aspect)
{
    double width = frame.width();
    double height = aspect > 0 ? width / aspect : frame.height();
    if (height > frame.height()) {
        height = frame.height();
        width = height * aspect;
    }
    return { frame.x() + (frame.width() - width) / 2, frame.y() + (frame.height() - height) / 2,
        width, height };
}

// Leaves the painter's pen changed; a caller that draws on with its own pen must set it again.
void drawImagePlaceholder(QPainter& painter, const QRectF& area, const QPalette& palette)
{
    // A faint wash of the text colour, with an ellipsis while the picture is drawn.
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.05f);
    painter.fillRect(area, fill);
    painter.setPen(palette.color(QPalette::PlaceholderText));
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("…"));
}

// Measures the words before drawing, then centres mark and words as one block. The painter's font
// decides the wrapping, so it must be set before the call.
void drawUndrawnPage(
    QPainter& painter, const QRectF& area, const QPalette& palette, const QString& text)
{
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.05f);
    painter.fillRect(area, fill);
    // A twelfth of the width, at most 12: an area 120 wide gets 10, one of 144 or more gets 12.
    const qreal margin = std::min<qreal>(12, area.width() / 12);
    const QRectF inner = area.adjusted(margin, margin, -margin, -margin);
    constexpr qreal kGap = 8;
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QFontMetricsF metrics(painter.font());
    // The huge height leaves only the width to limit the text. The flags are those of the drawing
    // call below, so the lines wrap as measured.
    const QRectF words = metrics.boundingRect(QRectF(0, 0, inner.width(), 1e6), flags, text);
    // Too narrow for a few words a line, or too low for all of them: the mark alone.
    const bool room = inner.width() >= metrics.averageCharWidth() * 12
        && kLargeUndrawnMark + kGap + words.height() <= inner.height();
    // With words 30 high the block is 32 + 8 + 30 = 70, which needs an inner height of at least
    // 70. Otherwise the 16-pixel mark is centred by itself.
    const int mark = room ? kLargeUndrawnMark : kUndrawnMarkSize;
    const qreal height = room ? mark + kGap + words.height() : mark;
    const qreal top = area.center().y() - height / 2;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(QPointF(area.center().x() - mark / 2.0, top),
        ReviewStyle::symbol(QStringLiteral("warning"), mark, FlagColors::orange(), ratio));
    if (!room)
        return;
    painter.setPen(secondaryColor(palette));
    painter.drawText(QRectF(inner.x(), top + mark + kGap, inner.width(), words.height()), flags, text);
}

}  // namespace qw::ScreenStyle
