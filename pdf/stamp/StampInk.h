// Where an overlay page actually puts ink.
#pragma once

#include "pdf/stamp/PageGeometry.h"

#include <optional>

namespace qw {

namespace poppler {
class Page;
}

// The area an overlay page inks, in points from its lower-left corner, grown by 3 points and
// kept within (0, 0, w, h); none when it inks nothing. Rendered at no more than 800 pixels on
// the longer side. The whole page when it can't be rendered.
std::optional<parchway::Rect> inkBounds(const poppler::Page& page, double w, double h);

}  // namespace qw
