// A generated plan set for the set-reader tests: sheets with a title-block strip down the right
// edge (firm, project, date, sheet title and number under their labels), drawing text in the
// field and decoys close to the strip.
#pragma once

#include "PageFixtures.h"

#include <string>
#include <vector>

namespace fixtures {

struct Sheet {
    std::string number;  // empty: a blank title block
    std::string title;
    double width = 1224;  // displayed size
    double height = 792;
    int rotation = 0;
    double cropX = 0, cropY = 0;
};

// The title-block strip: this many points from the right edge, over the full height.
inline constexpr double kStripWidth = 150;

// Number and title of the standard 30-sheet set.
std::vector<Sheet> standardSheets();
Page sheetPage(const Sheet& sheet);
std::vector<Page> sheetPages(const std::vector<Sheet>& sheets);

}  // namespace fixtures
