// Poppler itself, inside the page worker: a document and its pages, laid out and drawn with a
// deadline for each call, in this process's processor time (so a busy computer gives a page the
// same room). Only the worker executable links this; the application talks to it through
// PopplerDocument.h.
//
// A page keeps its layout once made. A call cut short by its deadline leaves the page
// unfinished: no text and null images from then on.
#pragma once

#include "platform/poppler/PopplerDocument.h"
#include "platform/worker/ProcessTime.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

namespace Poppler {
class Document;
class Page;
}  // namespace Poppler

namespace qw::poppler::engine {

using Clock = worker::ProcessorClock;

class EnginePage {
public:
    EnginePage(std::unique_ptr<Poppler::Page> page, Poppler::Document* doc,
        std::vector<QRectF> annotationText);
    ~EnginePage();
    EnginePage(const EnginePage&) = delete;
    EnginePage& operator=(const EnginePage&) = delete;

    QSizeF displaySize() const;
    int rotation() const;

    // Each call gives up at `deadline` (and then leaves the page unfinished). One call at a time
    // in the process (ProcessorAlarm.h).
    std::vector<SelectionLine> lines(const QRectF& area, Clock::time_point deadline);
    QImage render(const QRectF& area, double scale, bool gray, Clock::time_point deadline);
    QImage renderPixels(
        const QRect& pixels, double scale, Page::PixelStyle style, Clock::time_point deadline);

    bool unfinished() const { return m_unfinished; }

private:
    struct Layout;
    struct Watch;
    const Layout& layout();
    QImage draw(const QRectF& area, double scale, bool gray);

    std::unique_ptr<Poppler::Page> m_page;
    Poppler::Document* m_doc = nullptr;  // for render hints; outlives the page
    std::vector<QRectF> m_annotationText;
    bool m_unfinished = false;
    std::unique_ptr<Layout> m_layout;
};

class EngineDocument {
public:
    enum class Opened { ok, unreadable, locked };
    // The file at `path`, or `bytes` when the path is empty.
    static Opened open(const QString& path, const QByteArray& bytes,
        std::unique_ptr<EngineDocument>& into);
    ~EngineDocument();

    // The pages the file claims.
    int pageCount() const;
    // The pages Poppler makes, in the tree's order up to the first it refuses to make (a page in
    // the tree too large or broken for it) or the tree's end, and whether it refused one: what
    // lies past a refused page is unknown to it. Makes pages up to the last it can, which may
    // take a page's time and memory.
    struct Made {
        int pages = 0;
        bool refused = false;
    };
    Made pagesMade() const;
    bool hasForm() const;
    // nullptr when out of range or unreadable.
    std::unique_ptr<EnginePage> page(int index, std::vector<QRectF> annotationText) const;

private:
    EngineDocument(std::unique_ptr<Poppler::Document> doc, QByteArray bytes);
    std::unique_ptr<Poppler::Document> m_doc;
    QByteArray m_bytes;  // Poppler reads from these while the document lives
};

}  // namespace qw::poppler::engine
