// The page-image cache of the open set: every picture of a page the screens show. A request
// answers at once with the image held or with a null image; a missing image is drawn on the
// renderer's own thread and published with imagesChanged(), after which the view asks again.
//
// The renderer owns the set's document on one worker thread; images come back on the main
// thread and are kept only while that renderer is still the cache's, so a set replaced or closed
// meanwhile never gets another set's pictures. At most kMaxImages images and kMaxBytes bytes are
// kept; past either, the image stored first goes first.
//
// A page that can't be drawn (its drawing was cut short, the file would not open, or it is another
// file now) is remembered with why until another set opens, and is not asked for again.
//
// Main thread only.
#pragma once

#include "app/model/PageRenderer.h"
#include "core/reading/NormRect.h"
#include "core/reading/PageGuard.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

struct SourceFingerprint;

class PageImages : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxImages = 600;
    // 600 editor pages of 2000 px would be several GB: the byte budget bounds what the count
    // alone does not.
    static constexpr qint64 kMaxBytes = 512LL * 1024 * 1024;

    // Sizes the screens ask for, on the longer side.
    static constexpr double kEditorPixels = 2000;
    static constexpr double kCropPixels = 900;
    static constexpr double kPreviewPixels = 700;
    static constexpr double kThumbnailPixels = 120;

    explicit PageImages(QObject* parent = nullptr);
    ~PageImages() override;

    // Forgets every image, pending render and undrawn page; renders from `url` from now on, or
    // from nothing when the URL is empty. Each drawing may take `pageBudget`; a page marked in
    // `budgets` (their own when empty), here or by the set's other work, is not drawn again.
    void open(const QUrl& url, std::shared_ptr<qw::poppler::PageBudgets> budgets = {},
        std::chrono::milliseconds pageBudget = PageGuard::kPageTimeLimit);
    // Ends the drawing under way and every later one, without a signal (the owner is going).
    void stop();

    // What the open set's file was when it was read: its pages are drawn only while the file is
    // still that one, and sourceChanged() tells, once, when it no longer is.
    void checkSource(std::shared_ptr<const SourceFingerprint> print);

    // The image of a page (0-based) or of a rectangle of it (crop, in fractions of the displayed
    // page), `pixels` long on its longer side. Null when it is not there yet: a render starts,
    // unless one for the same key is already on its way or no set is open.
    QImage image(int page, const std::optional<NormRect>& crop, double pixels);

    // Why a page (0-based) gives no image; none while it may still be drawn.
    std::optional<PageUndrawn> undrawn(int page) const;

    // "page|full|pixels" or "page|x,y,w,h|pixels", each number in its shortest round-trip form
    // with ".0" kept on whole numbers, pixels truncated.
    static QString key(int page, const std::optional<NormRect>& crop, double pixels);

    int count() const { return static_cast<int>(m_order.size()); }
    qint64 bytes() const { return m_bytes; }
    bool contains(const QString& key) const { return m_images.contains(key); }
    bool isPending(const QString& key) const { return m_pending.contains(key); }
    bool hasRenderer() const { return m_renderer != nullptr; }

    // Lower limits, for tests of the eviction.
    void setLimits(int maxImages, qint64 maxBytes);

signals:
    // An image was stored or forgotten: views that asked should ask again.
    void imagesChanged();
    // A render of `key` came back and was kept (for tests and benchmarks).
    void imageStored(const QString& key);
    // The open set's file is another one now; nothing more is drawn from it.
    void sourceChanged();

private:
    void deliver(const std::shared_ptr<PageRenderer>& renderer, int page, const QString& key,
        QImage image, std::optional<PageUndrawn> undrawn);
    void store(const QString& key, QImage image);
    void retire();

    QHash<QString, QImage> m_images;
    std::deque<QString> m_order;  // keys of m_images, oldest first
    QSet<QString> m_pending;
    QHash<int, PageUndrawn> m_undrawn;  // by page
    qint64 m_bytes = 0;
    int m_maxImages = kMaxImages;
    qint64 m_maxBytes = kMaxBytes;
    std::shared_ptr<PageRenderer> m_renderer;
    std::vector<std::shared_ptr<PageRenderer>> m_retired;  // stopping; joined when done
};

}  // namespace qw
