// The sample plan set: a small, fictional construction plan set drawn into a new PDF file, one page
// per sheet, in one of five title-block layouts. The front door of the samples module.
//
// The file has an ordinary text layer in Helvetica faces (none for the scanned layout, whose pages
// are 8-bit gray images), one page per sheet with the sheet's size (width and height exchanged and
// a 90 degree page rotation for a turned sheet), and a document information dictionary holding
// only the creator entry.
//
// Coordinates in the drawing steps are points in the sheet's own space: origin at the lower-left
// corner, y up, W and H the sheet's size (a turned sheet is drawn in this same landscape space).
//
// Errors: write() throws SamplePlanSet::WriteError when the file can't be drawn or finished, and
// std::filesystem::filesystem_error (errno) when it can't be stored; the target is then unchanged.
// Thread-safety: every function may run on any thread once a QGuiApplication exists (fonts);
// nothing is shared between calls.
#pragma once

#include "core/reading/NormRect.h"
#include "core/samples/SampleSheet.h"
#include "core/samples/TitleBlockLayout.h"
#include "platform/canvas/Canvas.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringView>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace qw {

namespace SamplePlanSet {

class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr QStringView firm = u"NORTHBEAM DESIGN STUDIO";
inline constexpr QStringView project = u"RIVERBEND COMMUNITY LIBRARY";
// The creator entry of every sample file.
inline constexpr QStringView creator = u"QuirewellKit samples";

// The layout's default list, built fresh on every call.
QList<SampleSheet> sheets(TitleBlockLayout layout);

// The layout's title-block box on a page of the given size in points.
NormRect titleBlockRect(TitleBlockLayout layout, double width, double height);

// Draws the sample file and puts it at target, replacing what is there in one step (a link at
// that name is replaced, never followed). Without a list, the layout's default list is drawn.
// Sheet sizes must be finite and positive.
void write(TitleBlockLayout layout, const std::optional<QList<SampleSheet>>& sheets,
           const std::filesystem::path& target);

// --- Drawing steps, used by write() and open to tests ---

using qw::canvas::Canvas;
using qw::canvas::CanvasFont;

// Black text with its baseline starting at origin, turned by angle (radians, anticlockwise); an
// empty text draws nothing.
void drawText(Canvas& canvas, QStringView text, CanvasFont font, double size, const QPointF& origin,
              double angle = 0.0);

// The whole page of one sheet: ground, border, body and title block (or the blank-page words).
void drawSheet(const SampleSheet& sheet, TitleBlockLayout layout, int pageIndex, Canvas& canvas);

// The sheet body inside the drawing area, beside the title block, with sizes scaled by `scale`.
void drawBody(const SampleSheet& sheet, int pageIndex, Canvas& canvas, const QRectF& area,
              const QRectF& titleBlock, double scale);

// The title blocks, drawn into the box t. The box layout takes a scale k (1, or 0.7 when scanned).
void drawBoxTitleBlock(const SampleSheet& sheet, Canvas& canvas, const QRectF& t, double k);
void drawRightStripTitleBlock(const SampleSheet& sheet, Canvas& canvas, const QRectF& t);
void drawBottomStripTitleBlock(const SampleSheet& sheet, Canvas& canvas, const QRectF& t);
void drawRotatedStripTitleBlock(const SampleSheet& sheet, Canvas& canvas, const QRectF& t);

// The scanned page: an 8-bit gray image of the whole sheet at 150 pixels per inch, slightly tilted
// and speckled, the same for the same page index on every run. A null image when a side has no
// whole pixel or the bitmap can't be made.
QImage scannedImage(const SampleSheet& sheet, int pageIndex);

}  // namespace SamplePlanSet

}  // namespace qw
