#pragma once

#include <QByteArray>
#include <QImage>

namespace qw::desktop {

// Draws an SVG document into a square transparent image of `pixels` on a side, at `opacity`.
// A document that can't be read, or a size below 1, gives a null image.
QImage renderSvg(const QByteArray& svg, int pixels, qreal opacity = 1.0);

}  // namespace qw::desktop
