// Draws pages of one set on a worker thread of its own, which opens and owns the set's document
// (a document and its pages never leave that thread). Requests queue up and are drawn one at a
// time; each image goes to the request's delivery function on the worker thread.
//
// Each drawing of a page may take the page's budget; a page marked in `budgets` (shared with the
// set's box search, previews and reads: a look at it ran out of time or memory, or its worker
// died twice) is not drawn again. A page whose drawing is cut short, or that is marked, gives a
// null image and says why. stop() drops the queue and every later delivery,
// and ends the drawing under way; the thread then ends. The destructor stops and joins.
//
// Once told what the file was when it was read (checkSource), it draws only from that file: the
// file is looked at before the document is opened, after, and around each image; once it is
// another file, nothing more is drawn from it.
#pragma once

#include "core/export/SourceFingerprint.h"
#include "core/reading/NormRect.h"
#include "core/reading/PageGuard.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qw::poppler {
class Document;
class PageBudgets;
}  // namespace qw::poppler

namespace qw {

// Why a page gives no image at all: its drawing was cut short (why), the file would not open (no
// why), or the file is another one than the set's open read (sourceChanged).
struct PageUndrawn {
    std::optional<PageUnread> why;
    bool sourceChanged = false;
};

class PageRenderer {
public:
    // `undrawn` only when the page can't be drawn at all, a file that changed included; a null
    // image without it (an area of no pixels, a page the file doesn't have) says nothing about
    // the page.
    using Deliver = std::function<void(
        const QString& key, QImage image, std::optional<PageUndrawn> undrawn)>;

    // `pageBudget`: how long one drawing may take. `budgets`: the set's marked pages, shared with
    // the set's other work; the renderer's own when empty.
    explicit PageRenderer(QString path,
        std::chrono::milliseconds pageBudget = PageGuard::kPageTimeLimit,
        std::shared_ptr<qw::poppler::PageBudgets> budgets = {});
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    void request(int page, std::optional<NormRect> crop, double pixels, QString key, Deliver deliver);
    // From now on the file must be the one `print` describes; a document opened before is opened
    // again. When it is found to be another file, every later image is null, each page says so,
    // and `changed` runs once, on the renderer's thread (never after stop() has returned).
    void checkSource(std::shared_ptr<const SourceFingerprint> print, std::function<void()> changed);
    void stop();
    // The worker thread has ended (after stop()).
    bool finished() const;

    struct Drawing {
        QImage image;
        std::optional<PageUnread> unread;  // why the page was cut short
    };
    // One page, or a rectangle of it, `pixels` long on the longer side; null when the document
    // has no such page, the area gives no pixel or the page was cut short.
    static Drawing render(const qw::poppler::Document* document, int page,
        const std::optional<NormRect>& crop, double pixels);

private:
    struct Request {
        int page = 0;
        std::optional<NormRect> crop;
        double pixels = 0;
        QString key;
        Deliver deliver;
    };
    void run();

    const QString m_path;
    const std::chrono::milliseconds m_pageBudget;
    const std::shared_ptr<qw::poppler::PageBudgets> m_budgets;
    std::atomic<bool> m_halt = false;  // asked while a page is drawn
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Request> m_queue;
    std::shared_ptr<const SourceFingerprint> m_print;
    std::function<void()> m_changed;
    bool m_stopping = false;
    bool m_finished = false;
    std::thread m_thread;
};

}  // namespace qw
