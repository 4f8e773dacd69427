// A page's effective boxes and rotation as the second PDF parser reads them.
#pragma once

#include "platform/qpdf/SecondObject.h"

namespace qw::SecondPage {

// Inherited entries are looked up in the page and at most this many dictionaries in all, climbing
// /Parent: real page trees are a few levels deep, and a loop must end.
inline constexpr int kMaxInheritance = 100;

enum class Box { media, crop, bleed, trim, art };

// A normalised rectangle: minimum corner, non-negative width and height. NaN throughout when the
// page has no usable media box, so that comparing it with anything fails.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// An entry of the page or, when missing or null there, of the nearest /Parent that has it;
// absent when none has it within kMaxInheritance dictionaries.
SecondObject inherited(const SecondObject& page, std::string_view key) noexcept;

// The effective box of a kind, with the parser's defaults: the media box is inherited and must
// be an array of four numbers; the crop box is inherited, defaults to the media box and is
// clipped to it; bleed, trim and art boxes are the page's own, default to the crop box and are
// clipped to the media box. A box that misses the media box entirely is empty at its corner.
Rect box(const SecondObject& page, Box kind) noexcept;

// The effective rotation: the inherited /Rotate taken as a whole number of degrees, brought into
// 0..359 and rounded down to a multiple of 90; 0 when missing or not a number.
int rotation(const SecondObject& page) noexcept;

}  // namespace qw::SecondPage
