// The pass over a drawn PDF that writes what the drawing library can't: exact media boxes, page
// rotations, gray images, a document information dictionary of our choosing, and documents
// without pages. Used by PdfCanvas only.
#pragma once

#include "platform/canvas/PdfCanvas.h"

#include <QByteArray>
#include <QSizeF>

#include <vector>

namespace qw::canvas {

struct PostPassPage {
    QSizeF mediaBox;          // points, origin (0, 0)
    int rotation = 0;         // degrees clockwise, a multiple of 90
    bool grayImages = false;  // RGB images on this page hold gray pixels: store them as gray
};

// Rewrites the drawn file (empty when there are no pages) with one entry of pages for each of its
// pages. Throws CanvasError when the file can't be read or written, its page count differs, or an
// image asked to be gray is not.
QByteArray runPostPass(const QByteArray& drawn, const std::vector<PostPassPage>& pages,
                       const DocumentInfo& info);

}  // namespace qw::canvas
