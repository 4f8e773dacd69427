#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>

class QPainter;
class QString;
class QWidget;

namespace qw {

// The few text styles the screens share, derived from the widget's own font and palette so
// they follow the desktop's settings.
namespace ScreenStyle {

constexpr int kLargeControlHeight = 34;

// `base` scaled by `factor`, in points or pixels as `base` is given.
QFont scaledFont(const QFont& base, qreal factor);

QFont screenTitleFont(const QFont& base, QFont::Weight weight = QFont::Normal);  // large title
QFont sectionFont(const QFont& base);  // a section heading
QFont smallFont(const QFont& base);  // a little smaller than body text
QFont largeControlFont(const QFont& base);
// Text that stands back: the window text blended toward the background.
QColor secondaryColor(const QPalette& palette);
void makeSecondary(QWidget* label);
// The largest rectangle of width/height `aspect` inside `frame`, centred.
QRectF fitAspect(const QRectF& frame, double aspect);
// What an image view shows while the page-image cache draws its picture.
void drawImagePlaceholder(QPainter& painter, const QRectF& area, const QPalette& palette);
// What it shows for a page that could not be drawn: a warning mark with `text` (undrawnText)
// wrapped below it, or the mark alone where the text doesn't fit; the view's tooltip and
// accessible description carry the text then.
void drawUndrawnPage(
    QPainter& painter, const QRectF& area, const QPalette& palette, const QString& text);
// The warning mark's size alone, and above the text.
constexpr int kUndrawnMarkSize = 16;
constexpr int kLargeUndrawnMark = 32;

}  // namespace ScreenStyle

}  // namespace qw
