// A PDF document drawn page by page on a Canvas, finished in memory.
//
// The written file holds exactly what the caller asked for: one page per beginPage() with the exact
// media box given, each page's rotation, and a document information dictionary holding only the
// entries given (nothing of the drawing library's own: no producer, no creation date, no empty
// title). An 8-bit gray image drawn on a page is stored as an 8-bit gray image. A document without
// pages is a valid PDF with an empty page tree.
//
// Usage: construct, call beginPage() for each page and draw on the canvas it returns, optionally
// setPageRotation(), then finish() once for the file's bytes.
//
// Errors: CanvasError when the document can't be made, a page size is not finite and positive, or
// the drawn file can't be finished; the object is then spent.
// Thread-safety: one thread at a time; separate documents may be drawn on separate threads.
#pragma once

#include "platform/canvas/Canvas.h"

#include <QBuffer>
#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPdfWriter;

namespace qw::canvas {

// Document information entries by PDF key without the slash, e.g. {"Creator", "..."}, in order.
using DocumentInfo = std::vector<std::pair<std::string, QString>>;

class PdfCanvas {
public:
    explicit PdfCanvas(DocumentInfo info);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // Ends the open page, if any, and begins one with the media box (0, 0, width, height) in
    // points. The canvas returned stays valid until the next beginPage() or finish().
    Canvas& beginPage(const QSizeF& size);
    // Sets the page rotation entry of the open page (a multiple of 90 degrees, clockwise).
    void setPageRotation(int degrees);
    int pageCount() const { return static_cast<int>(m_pages.size()); }

    // Ends the last page and returns the complete file.
    QByteArray finish();

private:
    struct Page {
        QSizeF mediaBox;
        int rotation = 0;
        bool grayImages = false;
    };

    void endPage();

    DocumentInfo m_info;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<Canvas> m_canvas;
    std::vector<Page> m_pages;
    bool m_finished = false;
};

}  // namespace qw::canvas
