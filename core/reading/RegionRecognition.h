// Reading a title-block box by text recognition, upright or turned a quarter (title blocks often
// run up the right edge), mapped back into the box's reading frame; reading the right and bottom
// edge strips of a page for the box suggester; and whole-page recognition.
//
// Rectangles: the box B and the read area A (B grown by a margin, cut at the page) are in display
// points, top-left. Lines come back in the box's reading frame (RegionText) or normalised to the
// page (PageLine).
//
// Nothing throws but qw::Cancelled from a cancelled recognition (see RecognitionWatch.h): an area
// that can't be drawn gives a text without lines and source none; a failed recognition gives no
// lines. Every recognition goes through the process-wide limit (see
// PageRecognition.h), so a caller may wait there. Any thread that owns its page may call.
#pragma once

#include "core/reading/NormRect.h"
#include "core/reading/OCRChange.h"
#include "core/reading/PageLine.h"
#include "core/reading/PageRecognition.h"
#include "core/reading/RegionText.h"

#include <QRectF>

#include <vector>

namespace qw::poppler {
class Page;
}

namespace qw {

namespace PageReader {

// How a recognized image was turned before reading; tried in this order.
enum class Turn {
    none,  // upright
    clockwise,  // a quarter clockwise: lines read in it run up the page
    counterClockwise,  // a quarter counter-clockwise: lines run down the page
};

// Title blocks are read at 300 pixels per inch, never more than this many pixels on a side.
inline constexpr double kRegionScale = 300.0 / 72.0;
inline constexpr int kRegionMaxPixels = 4000;
// Page edges are read at 220 pixels per inch; a whole page at this many pixels on its longer side.
inline constexpr double kEdgeScale = 220.0 / 72.0;
inline constexpr int kWholePagePixels = 3000;
// The margin read around a box, at most: an inch across, half an inch up and down.
inline constexpr double kReadMarginX = 72;
inline constexpr double kReadMarginY = 36;
// An upright read whose best number scores this much needs no turned reads.
inline constexpr double kConvincingNumberScore = 0.75;
// A turned read must beat the best so far by more than this.
inline constexpr double kTurnedReadLead = 0.05;
// A line this much taller than wide lies across its frame.
inline constexpr double kSidewaysRatio = 1.5;

// The two strips of a page read for the box suggester: the right edge, then the bottom edge
// without the corner the right strip holds.
inline constexpr NormRect kRightStrip { 0.76, 0, 0.24, 1 };
inline constexpr NormRect kBottomStrip { 0, 0.8, 0.78, 0.2 };

// The read area of box B on a page of size (W, H): B grown by half its size (at most the read
// margins) on each side, intersected with the page.
QRectF readArea(const QRectF& B, double W, double H);

// The box read by recognition: source ocr, or none (with the box's frame) when nothing was read.
RegionText recognizeRegion(const qw::poppler::Page& page, int index, OCRMode mode,
    const NormRect& box, const qw::OCRReader::Perform& perform = {});

// Recognized lines of an image of the read area A (turned by `turn`) in the frame of box B:
// lines whose centre lies in the frame, in reading order, the others near.
RegionText recognizedRegionText(const std::vector<RecognizedLine>& lines, Turn turn,
    const QRectF& A, const QRectF& B, int index, double W);

// The image turned a quarter, 8-bit gray; a null image when it can't be made.
QImage turnedImage(const QImage& image, Turn turn);

// The lines of the right and bottom page strips, normalised to the page: right strip first.
std::vector<PageLine> edgeLines(
    const qw::poppler::Page& page, const qw::OCRReader::Perform& perform = {});

// The whole page read by recognition.
std::vector<PageLine> pageImageLines(
    const qw::poppler::Page& page, const qw::OCRReader::Perform& perform = {});

// The page's text layer holds a character that is not white space.
bool pageHasText(const qw::poppler::Page& page);

}  // namespace PageReader

}  // namespace qw
