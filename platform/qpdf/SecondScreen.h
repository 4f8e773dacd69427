// What a page renderer would decode whole, inside one of its operations, before it could be
// stopped: streams read as content (page contents, forms, glyph procedures) that only an image
// filter can decode, and images whose decoded size is beyond any drawing sheet or whose data
// declares a larger picture than the image itself. The first are emptied, the second replaced by
// an empty form, in the second parser's object graph; the caller writes the copy. Only streams
// the page tree reaches are looked at: a renderer drawing pages meets no others.
#pragma once

#include <cstdint>

class QPDF;

namespace qw::SecondScreen {

// Most pixels an image of a plan sheet holds: a 60 x 42 in sheet at 600 dpi. A 36 x 24 in scan
// at 600 dpi (311 million pixels) is well inside.
inline constexpr std::uint64_t kMaxImagePixels = 1'000'000'000;

// Changes `q`'s objects as above; returns how many streams were left out. Throws what the second
// parser throws on damage.
int screen(QPDF& q);

}  // namespace qw::SecondScreen
