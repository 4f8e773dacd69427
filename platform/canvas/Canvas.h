// A small y-up drawing surface over QPainter, for the drawings that are written as PDF (the
// sample plan set, the printable sheet index) and for bitmaps drawn the same way (the scanned
// sample page).
//
// Coordinates: origin at the lower-left corner of the page or bitmap, y up. On a PDF page the
// unit is the point; on a bitmap it is the pixel. Transforms compose as in PDF: each call applies
// to what is drawn after it, in the current coordinates. Rectangles are (x, y, width, height)
// with y the bottom edge. Angles are in radians, positive anticlockwise.
//
// Graphics state: fill gray, stroke gray, line width, antialiasing and the transform are saved and
// restored together by save() and restore(). Strokes use butt caps and miter joins.
//
// Text: Helvetica and Helvetica-Bold are drawn with Nimbus Sans, which has their metrics. A text is
// one line with its baseline starting at the given origin; nothing is wrapped or clipped.
//
// Errors: nothing here throws once a Canvas exists; PdfCanvas (PdfCanvas.h) throws CanvasError.
// Thread-safety: a Canvas belongs to one thread; separate canvases may draw on separate threads.
// The static measuring functions may run on any thread once a QGuiApplication exists.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <stdexcept>

namespace qw::canvas {

class CanvasError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class CanvasFont { helvetica, helveticaBold };

class Canvas {
public:
    // Draws on the bitmap in its pixels, origin at its lower-left corner. The image must outlive
    // the canvas and must not be null; what is drawn is complete once the canvas is gone or end()
    // was called.
    explicit Canvas(QImage& image);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Finishes painting; later calls draw nothing.
    void end();

    void save();
    void restore();
    void translate(double dx, double dy);
    void rotate(double radians);
    void scale(double sx, double sy);
    // Applies the matrix that maps (x, y) to (a x + c y + tx, b x + d y + ty).
    void concat(double a, double b, double c, double d, double tx, double ty);

    // Gray levels run from 0 (black) to 1 (white); alpha from 0 (transparent) to 1 (opaque).
    void setFillGray(double gray, double alpha = 1.0);
    void setStrokeGray(double gray);
    void setLineWidth(double width);
    void setAntialiasing(bool on);

    void fillRect(const QRectF& rect);
    void strokeRect(const QRectF& rect);
    void strokeEllipse(const QRectF& rect);
    void strokeLine(const QPointF& from, const QPointF& to);

    // Draws one line of text in the given gray; an empty text draws nothing.
    void drawText(const QString& text, CanvasFont font, double size, const QPointF& origin,
                  double angle = 0.0, double gray = 0.0);

    // Draws the image scaled over the rectangle, upright, without loss. On a PDF page an 8-bit
    // gray image stays 8-bit gray in the written file.
    void drawImage(const QImage& image, const QRectF& rect);

    // The advance width of one line of text, in the units of the size.
    static double textWidth(const QString& text, CanvasFont font, double size);
    // The text itself when it is no wider than maxWidth; otherwise cut at its end and finished
    // with the ellipsis "…" so that the whole fits (the ellipsis alone when nothing else fits).
    static QString elided(const QString& text, CanvasFont font, double size, double maxWidth);

private:
    friend class PdfCanvas;
    // Draws on a PDF writer whose pages are set up by PdfCanvas.
    Canvas(QPaintDevice& device, double deviceUnitsPerPoint);
    // Starts drawing on a fresh page of the given height, with a fresh graphics state.
    void startPage(double height);
    bool takeGrayImageDrawn();

    QPainter m_painter;
    double m_deviceUnitsPerUnit = 1.0;
    bool m_grayImageDrawn = false;
};

}  // namespace qw::canvas
