#include "platform/canvas/PdfCanvas.h"

#include "platform/canvas/PdfPostPass.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>

namespace qw::canvas {

namespace {

// 7200 units per inch: 100 device units per point keeps coordinates exact to a hundredth of a
// point where the writer would round them to whole units.
constexpr int kResolution = 7200;
constexpr double kUnitsPerPoint = kResolution / 72.0;

// The largest page side we accept, in points: 200 inches, the PDF limit for a page side.
constexpr double kMaxPageSide = 14400.0;

QPageLayout layoutFor(const QSizeF& size)
{
    // The writer keeps page sizes in whole points; the exact box is set by the post-pass.
    const QPageSize pageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

}  // namespace

PdfCanvas::PdfCanvas(DocumentInfo info) : m_info(std::move(info))
{
}

PdfCanvas::~PdfCanvas()
{
    // The canvas's painter must end before its writer goes.
    m_canvas.reset();
    m_writer.reset();
}

Canvas& PdfCanvas::beginPage(const QSizeF& size)
{
    if (m_finished)
        throw CanvasError("the document is already finished");
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() < 1.0
        || size.height() < 1.0 || size.width() > kMaxPageSide || size.height() > kMaxPageSide)
        throw CanvasError("a page size is out of range");

    if (!m_writer) {
        if (!m_buffer.open(QIODevice::WriteOnly))
            throw CanvasError("the document could not be made");
        m_writer = std::make_unique<QPdfWriter>(&m_buffer);
        m_writer->setResolution(kResolution);
        if (!m_writer->setPageLayout(layoutFor(size)))
            throw CanvasError("the page size could not be set");
        m_canvas.reset(new Canvas(*m_writer, kUnitsPerPoint));
        if (!m_canvas->m_painter.isActive())
            throw CanvasError("the document could not be made");
    } else {
        endPage();
        if (!m_writer->setPageLayout(layoutFor(size)) || !m_writer->newPage())
            throw CanvasError("a page could not be begun");
    }
    m_pages.push_back(Page{.mediaBox = size});
    // The writer flips y with its own page height, which can differ from the exact one by a
    // fraction of a point: flipping with the same height keeps y equal to PDF page space.
    m_canvas->startPage(m_writer->height() / kUnitsPerPoint);
    return *m_canvas;
}

void PdfCanvas::setPageRotation(int degrees)
{
    if (m_pages.empty() || m_finished)
        throw CanvasError("no page is open");
    if (degrees % 90 != 0)
        throw CanvasError("a page rotation is not a multiple of 90 degrees");
    m_pages.back().rotation = ((degrees % 360) + 360) % 360;
}

void PdfCanvas::endPage()
{
    if (m_canvas && !m_pages.empty() && m_canvas->takeGrayImageDrawn())
        m_pages.back().grayImages = true;
}

QByteArray PdfCanvas::finish()
{
    if (m_finished)
        throw CanvasError("the document is already finished");
    m_finished = true;
    endPage();
    if (m_canvas) {
        m_canvas->end();
        m_canvas.reset();
    }
    m_writer.reset();
    m_buffer.close();

    std::vector<PostPassPage> pages;
    pages.reserve(m_pages.size());
    for (const Page& page : m_pages)
        pages.push_back({page.mediaBox, page.rotation, page.grayImages});
    return runPostPass(m_buffer.data(), pages, m_info);
}

}  // namespace qw::canvas
