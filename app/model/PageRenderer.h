// Draws pages of one set on a worker thread of its own, which opens and owns the set's document
// (a document and its pages never leave that thread). Requests queue up and are drawn one at a
// time; each image goes to the request's delivery function on the worker thread.
//
// Each image may take the page's time limit; a page whose drawing runs out of it gives null
// images from then on. stop() drops the queue and every later delivery, and ends the drawing under way; the
// thread then ends. The destructor stops and joins.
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
}

namespace qw {

class PageRenderer {
public:
    using Deliver = std::function<void(const QString& key, QImage image)>;

    explicit PageRenderer(
        QString path, std::chrono::milliseconds pageBudget = PageGuard::kPageTimeLimit);
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    void request(int page, std::optional<NormRect> crop, double pixels, QString key, Deliver deliver);
    // From now on the file must be the one `print` describes; a document opened before is opened
    // again. When it is found to be another file, every later image is null and `changed` runs
    // once, on the renderer's thread (never after stop() has returned).
    void checkSource(std::shared_ptr<const SourceFingerprint> print, std::function<void()> changed);
    void stop();
    // The worker thread has ended (after stop()).
    bool finished() const;

    // One page, or a rectangle of it, `pixels` long on the longer side; null when the document
    // has no such page or the area gives no pixel.
    static QImage render(const qw::poppler::Document* document, int page,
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
