#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>

class QAbstractButton;
class QLabel;
class QWidget;

namespace qw {

// Text and button styles of the review screen, the inspector and the export sheets, on top of
// the shared ScreenStyle.
namespace ReviewStyle {

QFont semiboldFont(const QFont& base);  // body size, semibold
QFont finePrintFont(const QFont& base);  // smaller than callout
QFont largeFont(const QFont& base, bool mono = false);  // between body and title 3
QFont monoFont(const QFont& base);  // body size, fixed pitch
// A button filled with the accent colour (the one main action of a screen).
void makeProminent(QAbstractButton* button);
// A label for shown data or our own wording: plain text, wrapping unless told otherwise.
QLabel* label(const QString& text, QWidget* parent, bool wrap = true);
QLabel* caption(const QString& text, QWidget* parent);  // caption font, secondary, wrapping
// A shipped symbol drawn once per name, size, colour and pixel ratio and kept in the pixmap
// cache: table cells draw the same few icons on every paint.
QPixmap symbol(const QString& name, int size, const QColor& color, qreal devicePixelRatio);

}  // namespace ReviewStyle

}  // namespace qw
