#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace qw {

// Our shipped symbol images, looked up by their symbol names ("privacy-shield"). Drawn in the
// widget's text colour unless another is given; an unknown name gives a null icon.
namespace Symbols {

QIcon icon(const QString& name, const QColor& color);
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1);
bool exists(const QString& name);

}  // namespace Symbols

}  // namespace qw
