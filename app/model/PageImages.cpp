/*
 * Serves page pictures from memory and has missing ones drawn on a PageRenderer's thread. image()
 * notes the key as pending and queues a request; the answer is posted back to this object's
 * thread, where deliver() checks that it comes from the current renderer and store() keeps it.
 * m_images, m_order and m_bytes change together, and open() empties them before it swaps the
 * renderer, so they describe one set at a time.
 */
#include "app/model/PageImages.h"

#include "app/model/PageRenderer.h"
#include "platform/poppler/PopplerDocument.h"

#include <QLocale>
#include <QMetaObject>

#include <cmath>

namespace qw {

namespace {

// Shortest text that reads back as the same double, with ".0" on whole numbers so that equal
// boxes always give equal keys.
QString roundTrip(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 2 becomes "2.0" and 0.25 stays as it is. Text with an exponent, such as "1e-05", is left
    // alone, and so are infinities and NaN.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

}  // namespace

PageImages::PageImages(QObject* parent)
    : QObject(parent)
{
}

PageImages::~PageImages()
{
    // Renderer threads post to this object; they must be gone before it is.
    stop();
    // stop() has already told every renderer to halt, so the joins in their destructors wait for
    // threads that are all ending at once.
    m_renderer.reset();
    m_retired.clear();
}

void PageImages::stop()
{
    if (m_renderer)
        m_renderer->stop();
    for (const std::shared_ptr<PageRenderer>& retired : m_retired)
        retired->stop();
}

QString PageImages::key(int page, const std::optional<NormRect>& crop, double pixels)
{
    // No crop and a crop of the whole page get different keys: "full" against "0.0,0.0,1.0,1.0".
    QString area = QStringLiteral("full");
    if (crop) {
        area = roundTrip(crop->x) + QLatin1Char(',') + roundTrip(crop->y) + QLatin1Char(',')
            + roundTrip(crop->width) + QLatin1Char(',') + roundTrip(crop->height);
    }
    // Casting NaN or an infinity to an integer is undefined, hence the 0. Sizes 899.2 and 899.7
    // share the key ending in 899, so the picture stored for one also answers the other.
    const double whole = std::isfinite(pixels) ? std::trunc(pixels) : 0;
    return QString::number(page) + QLatin1Char('|') + area + QLatin1Char('|')
        + QString::number(static_cast<qint64>(whole));
}

// Sets the renderer aside instead of destroying it: its destructor joins the thread and would
// block the caller while a page is still being drawn.
void PageImages::retire()
{
    if (m_renderer) {
        m_renderer->stop();
        m_retired.push_back(std::move(m_renderer));
    }
    // Joining a finished thread costs nothing; one still drawing is kept until it ends.
    std::erase_if(m_retired, [](const std::shared_ptr<PageRenderer>& r) { return r->finished(); });
}

void PageImages::open(const QUrl& url, std::shared_ptr<qw::poppler::PageBudgets> budgets,
    std::chrono::milliseconds pageBudget)
{
    const bool had = !m_images.isEmpty() || !m_undrawn.isEmpty();
    m_images.clear();
    m_order.clear();
    m_pending.clear();
    m_undrawn.clear();
    m_bytes = 0;
    retire();
    if (!url.isEmpty())
        m_renderer
            = std::make_shared<PageRenderer>(url.toLocalFile(), pageBudget, std::move(budgets));
    // Sent last, so that a view asking again from its slot already reaches the new renderer.
    if (had)
        emit imagesChanged();
}

// Applies to the current renderer only: call it after open(), and again after each later open().
void PageImages::checkSource(std::shared_ptr<const SourceFingerprint> print)
{
    if (!m_renderer || !print)
        return;
    // Weak, because the renderer keeps this callback: a shared pointer in it would make the
    // renderer own itself.
    const std::weak_ptr<PageRenderer> weak = m_renderer;
    m_renderer->checkSource(std::move(print), [this, weak] {
        QMetaObject::invokeMethod(
            this,
            [this, weak] {
                // A set replaced or closed meanwhile has nothing to say.
                if (m_renderer && weak.lock() == m_renderer)
                    emit sourceChanged();
            },
            Qt::QueuedConnection);
    });
}

QImage PageImages::image(int page, const std::optional<NormRect>& crop, double pixels)
{
    const QString k = key(page, crop, pixels);
    const auto found = m_images.constFind(k);
    if (found != m_images.constEnd())
        return *found;
    if (!m_renderer || m_pending.contains(k) || m_undrawn.contains(page))
        return {};
    m_pending.insert(k);
    const std::weak_ptr<PageRenderer> weak = m_renderer;
    m_renderer->request(page, crop, pixels, k,
        [this, weak, page](const QString& key, QImage image, std::optional<PageUndrawn> undrawn) {
            // This runs on the renderer's thread with its lock held, so it only posts; the cache
            // is touched in deliver().
            QMetaObject::invokeMethod(
                this,
                [this, weak, page, key, image = std::move(image), undrawn]() mutable {
                    deliver(weak.lock(), page, key, std::move(image), undrawn);
                },
                Qt::QueuedConnection);
        });
    return {};
}

std::optional<PageUndrawn> PageImages::undrawn(int page) const
{
    const auto found = m_undrawn.constFind(page);
    if (found == m_undrawn.constEnd())
        return std::nullopt;
    return *found;
}

void PageImages::deliver(const std::shared_ptr<PageRenderer>& renderer, int page,
    const QString& key, QImage image, std::optional<PageUndrawn> undrawn)
{
    // An image of a set that was replaced or closed meanwhile is dropped.
    if (!renderer || renderer != m_renderer)
        return;
    // Cleared for a null image too, or the key could never be requested again.
    m_pending.remove(key);
    if (undrawn && !m_undrawn.contains(page)) {
        m_undrawn.insert(page, *undrawn);
        emit imagesChanged();
    }
    // No signal for a null image without a reason: views would ask again at once and start the
    // same render over and over.
    if (image.isNull())
        return;
    store(key, std::move(image));
    emit imageStored(key);
}

void PageImages::store(const QString& key, QImage image)
{
    // A key stored again must leave its old place and size behind, or it would stand in m_order
    // twice and be counted twice in m_bytes.
    if (const auto old = m_images.constFind(key); old != m_images.constEnd()) {
        m_bytes -= old->sizeInBytes();
        std::erase(m_order, key);
    }
    m_bytes += image.sizeInBytes();
    m_images.insert(key, std::move(image));
    m_order.push_back(key);
    // The new picture is at the back and outlives the loop: the count limit is at least 1, and the
    // byte limit stops at one image. With pictures of 12,000,000 bytes, 44 fit in the default
    // 536,870,912 bytes; the 45th pushes out the first.
    while (!m_order.empty()
        && (static_cast<int>(m_order.size()) > m_maxImages
            || (m_bytes > m_maxBytes && m_order.size() > 1))) {
        const QString oldest = m_order.front();
        m_order.pop_front();
        m_bytes -= m_images.value(oldest).sizeInBytes();
        m_images.remove(oldest);
    }
    emit imagesChanged();
}

// Evicts nothing by itself; the new limits apply from the next store().
void PageImages::setLimits(int maxImages, qint64 maxBytes)
{
    m_maxImages = std::max(1, maxImages);
    m_maxBytes = std::max<qint64>(1, maxBytes);
}

}  // namespace qw
