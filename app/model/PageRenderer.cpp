#include "app/model/PageRenderer.h"

#include "core/reading/PageGeometry.h"
#include "core/reading/PageRecognition.h"
#include "platform/files/MemoryRelease.h"
#include "platform/poppler/PopplerDocument.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace qw {

PageRenderer::PageRenderer(QString path, std::chrono::milliseconds pageBudget,
    std::shared_ptr<qw::poppler::PageBudgets> budgets)
    : m_path(std::move(path))
    , m_pageBudget(pageBudget)
    , m_budgets(budgets ? std::move(budgets) : std::make_shared<qw::poppler::PageBudgets>())
    , m_thread([this] { run(); })
{
}

PageRenderer::~PageRenderer()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void PageRenderer::request(
    int page, std::optional<NormRect> crop, double pixels, QString key, Deliver deliver)
{
    {
        std::lock_guard lock(m_lock);
        if (m_stopping)
            return;
        m_queue.push_back({ page, crop, pixels, std::move(key), std::move(deliver) });
    }
    m_wake.notify_one();
}

void PageRenderer::checkSource(
    std::shared_ptr<const SourceFingerprint> print, std::function<void()> changed)
{
    std::lock_guard lock(m_lock);
    m_print = std::move(print);
    m_changed = std::move(changed);
}

void PageRenderer::stop()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        m_queue.clear();
    }
    m_halt = true;
    m_wake.notify_one();
}

bool PageRenderer::finished() const
{
    std::lock_guard lock(m_lock);
    return m_finished;
}

PageRenderer::Drawing PageRenderer::render(const qw::poppler::Document* document, int page,
    const std::optional<NormRect>& crop, double pixels)
{
    if (!document || page < 0 || page >= document->pageCount() || !(pixels > 0)
        || !std::isfinite(pixels))
        return {};
    const std::unique_ptr<qw::poppler::Page> pdfPage = document->page(page);
    if (!pdfPage)
        return {};
    const QSizeF size = PageGeometry(*pdfPage).displaySize();
    const NormRect rect = crop.value_or(NormRect::full());
    const double longest = std::max(rect.width * size.width(), rect.height * size.height());
    const double scale = pixels / std::max(1.0, longest);
    const int limit = static_cast<int>(std::min(pixels, 1e6)) + 2;
    Drawing drawing { PageReader::renderRegion(*pdfPage, limit, false, rect, scale), {} };
    // A page cut short may still have given part of a picture: none is shown.
    if (pdfPage->unfinished())
        drawing = { QImage(), pageUnreadOf(pdfPage->unread()) };
    return drawing;
}

void PageRenderer::run()
{
    std::unique_ptr<qw::poppler::Document> document;
    bool opened = false;
    std::shared_ptr<const SourceFingerprint> openedFor;  // what the file had to be then
    bool changed = false;  // the file is another one now: nothing more is drawn
    const std::filesystem::path file(m_path.toStdString());
    for (;;) {
        Request next;
        std::shared_ptr<const SourceFingerprint> print;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                break;
            next = std::move(m_queue.front());
            m_queue.pop_front();
            print = m_print;
        }
        // Poppler reads the file as it draws: the file is looked at before and after each image,
        // and after the document is opened (it may be swapped meanwhile).
        const auto isAnother = [&] { return print && print->changedAt(file); };
        const bool wasChanged = changed;
        changed = changed || isAnother();
        if (!changed && (!opened || openedFor != print)) {
            try {
                // A page marked here or by the set's other work is not drawn again.
                document = qw::poppler::Document::open(
                    m_path, { [this] { return m_halt.load(); }, m_pageBudget, m_budgets });
            } catch (...) {
                document.reset();  // no document: every request gives no image
            }
            opened = true;
            openedFor = print;
            changed = isAnother();
        }
        QImage image;
        std::optional<PageUndrawn> undrawn;
        if (!changed && !document) {
            undrawn = PageUndrawn {};
        } else if (!changed) {
            Drawing drawing = render(document.get(), next.page, next.crop, next.pixels);
            image = std::move(drawing.image);
            if (drawing.unread)
                undrawn = PageUndrawn { drawing.unread };
            changed = isAnother();
        }
        if (changed) {
            image = QImage();
            undrawn = PageUndrawn { std::nullopt, true };
            document.reset();
        }
        // Delivered under the lock so that stop() returning means no delivery is under way
        // or still to come.
        std::lock_guard lock(m_lock);
        if (m_stopping)
            break;
        if (changed && !wasChanged && m_changed)
            m_changed();
        next.deliver(next.key, std::move(image), undrawn);
    }
    document.reset();
    // The set's document and its drawing buffers are free now; give them back to the system.
    qw::files::releaseFreedMemory();
    std::lock_guard lock(m_lock);
    m_finished = true;
}

}  // namespace qw
