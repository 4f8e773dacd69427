// How the model runs background work: the work on a pool thread, its result applied on the main
// thread. Included only by the model's own sources.
#pragma once

#include "app/model/AppModel.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <memory>

namespace qw {

template <class Work, class Apply>
void AppModel::runJob(QThreadPool& pool, Work work, Apply apply)
{
    // The destructor waits for both pools, so `this` outlives every posted result; a result
    // posted to a model being destroyed is dropped with the model's pending events.
    pool.start([this, work = std::move(work), apply = std::move(apply)]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        QMetaObject::invokeMethod(
            this, [apply = std::move(apply), result]() mutable { apply(std::move(*result)); },
            Qt::QueuedConnection);
    });
}

// Progress of one job, from any thread. Reports are folded into the latest counts and at most one
// update waits in the main thread's queue at a time, so a large set can't flood the event loop;
// the update is applied only while its job is still the model's current one.
struct AppModel::ProgressRelay : std::enable_shared_from_this<ProgressRelay> {
    AppModel* model = nullptr;
    Token token;
    std::atomic<int> done { 0 };
    std::atomic<int> total { 0 };
    std::atomic<bool> posted { false };

    void report(int d, int t)
    {
        total.store(t);
        int seen = done.load();
        while (d > seen && !done.compare_exchange_weak(seen, d)) { }
        if (posted.exchange(true))
            return;
        QMetaObject::invokeMethod(
            model,
            [self = shared_from_this()] {
                self->posted.store(false);
                AppModel* m = self->model;
                if (!m->isCurrent(self->token) || self->token->isCancelled())
                    return;
                m->setProgress(
                    static_cast<double>(self->done.load()) / std::max(self->total.load(), 1));
            },
            Qt::QueuedConnection);
    }
};

}  // namespace qw

