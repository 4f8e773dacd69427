// Turns the lines of one box into the box's reading frame: region-relative points, turned a
// quarter when the box mostly reads up or down, in reading order. Pure; safe on any thread.
#pragma once

#include "core/reading/PageReader.h"
#include "core/reading/ReadSource.h"
#include "core/reading/RegionText.h"

#include <QRectF>

#include <vector>

namespace qw {

namespace ReadingFrame {

// The direction with the most characters among the lines; horizontal wins ties with either
// other, and stands when there are no lines.
TextDirection dominantDirection(const std::vector<PageReader::LayerLine>& lines);

// `box` is the title-block box in display points, top-left.
RegionText make(int page, const std::vector<PageReader::LayerLine>& inside, ReadSource source,
    const std::vector<PageReader::LayerLine>& near, const QRectF& box);

}  // namespace ReadingFrame

}  // namespace qw
