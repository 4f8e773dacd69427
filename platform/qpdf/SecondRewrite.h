// Rewriting a PDF that a drawing library made, through the second parser: what such libraries
// can't write themselves (exact media boxes, page rotations, gray images, a document information
// dictionary of our choosing, documents without pages). Used by the canvas layer only.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qw::SecondRewrite {

struct Page {
    double width = 0;  // media box width in points, origin (0, 0)
    double height = 0;  // media box height in points
    int rotation = 0;  // degrees clockwise, a multiple of 90
    bool grayImages = false;  // RGB images on this page hold gray pixels: store them as gray
};

// Document information entries by PDF key without the slash, values UTF-8, in order.
using Info = std::vector<std::pair<std::string, std::string>>;

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Rewrites the drawn file (ignored when there are no pages: the result has none) with one entry of
// pages for each of its pages. Throws Error when the file can't be read or written, its page
// count differs, or an image asked to be gray is not.
std::vector<std::uint8_t> run(
    std::span<const std::uint8_t> drawn, const std::vector<Page>& pages, const Info& info);

}  // namespace qw::SecondRewrite
