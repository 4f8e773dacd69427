// Plan-set pages drawn with Qt's PDF writer for the recognition tests: the same pages as the
// hand-written fixtures, with chosen lines drawn as outlines (shapes, no text layer), and scanned
// copies of a file (each page an image, slightly tilted and speckled).
#pragma once

#include "PageFixtures.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// Which lines of a page are drawn as outlines instead of text.
using Outlined = std::function<bool(const Text& text)>;

// Writes the pages into `dir` under `name` (rotation and crop are not drawn) and gives the path.
QString writeDrawnPdf(const std::string& dir, const std::string& name,
    const std::vector<Page>& pages, const Outlined& outlined);

// Every page of `source` rendered gray at `ppi`, turned by `tiltDegrees`, speckled (the same
// speckles for the same page on every run) and stored as an image page of the same size.
QString writeScannedPdf(const std::string& dir, const std::string& name, const QString& source,
    double ppi, double tiltDegrees);

}  // namespace fixtures
