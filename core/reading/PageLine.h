// One line of a whole page or of a page-edge strip, in normalised space.
#pragma once

#include "core/reading/NormRect.h"

#include <QString>

namespace qw {

struct PageLine {
    QString text;  // white space collapsed
    NormRect rect;  // the line's box on the whole displayed page
    double size = 0;  // glyph size in points (height across the line)
    double confidence = 1;  // 1.0 from the text layer

    friend bool operator==(const PageLine&, const PageLine&) = default;
};

inline size_t qHash(const PageLine& line, size_t seed = 0) noexcept
{
    return qHashMulti(seed, line.text, line.rect, line.size, line.confidence);
}

}  // namespace qw
