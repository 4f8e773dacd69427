#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

namespace qw {

// Our shipped symbol images, looked up by their symbol names ("privacy-shield"). Drawn in the
// widget's text colour unless another is given; an unknown name gives a null icon.
namespace Symbols {

QIcon icon(const QString& name, const QColor& color);
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1);
bool exists(const QString& name);

// A symbol shown for looks only, beside a text that says the same or on its own: screen readers
// are told it isn't there (no name, no children, not visible to them).
class Decoration : public QLabel {
    Q_OBJECT
public:
    Decoration(const QPixmap& pixmap, QWidget* parent);
};

}  // namespace Symbols

}  // namespace qw
