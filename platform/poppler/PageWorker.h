// One page worker process (worker/PageWorkerMain.cpp) and the calls made to it: a worker process
// (platform/worker/WorkerProcess.h) running quirewell-pages, which holds Poppler. While a call
// waits, the caller's stop probe, the processor time the worker spends on the call and its memory
// are watched, and the worker is ended at once when any of them says so; one that dies or is
// ended is never used again.
//
// The executable is looked for beside the program, then where the build put it, then at the
// path in QW_PAGE_WORKER.
//
// Thread-safety: a PageWorker belongs to one thread at a time; separate workers may be used on
// separate threads.
#pragma once

#include "platform/worker/WorkerProcess.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace qw::poppler {

class PageWorker {
public:
    // Resident memory one worker may hold: a 36 x 24 in sheet scanned in colour at 300 dpi,
    // decoded whole as a progressive JPEG, and its drawing fit with room to spare.
    static constexpr std::uint64_t kWorkerMemory = 1024ull << 20;
    // Resident memory all workers of the process may hold together, of every kind.
    static constexpr std::uint64_t kAllWorkersMemory = worker::WorkerProcess::kAllWorkersMemory;
    static constexpr std::chrono::milliseconds kTick = worker::WorkerProcess::kTick;

    using End = worker::WorkerProcess::End;
    using Outcome = worker::WorkerProcess::Outcome;

    // A fresh worker; nullptr when none can be started (no executable, or no process).
    static std::unique_ptr<PageWorker> start();
    // Ends the worker at once and reaps it.
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // Sends `message` and waits for its reply while the worker spends less than `budget` of
    // processor time on it. Anything but a reply ends the worker.
    Outcome call(const QByteArray& message, const std::function<bool()>& stop,
        worker::ProcessorTime budget)
    {
        return m_process->call(message, stop, budget);
    }
    // Sends a message that has no reply; false when the worker is gone.
    bool post(const QByteArray& message) { return m_process->post(message); }

    // Whether the worker can still be asked (see WorkerProcess::alive).
    bool alive() { return m_process->alive(); }
    pid_t pid() const { return m_process->pid(); }

    // The page worker's kind: its program and bounds.
    static const worker::Kind& program();
    // Where the worker executable was found; empty when nowhere.
    static QString executable();

private:
    explicit PageWorker(std::unique_ptr<worker::WorkerProcess> process);

    std::unique_ptr<worker::WorkerProcess> m_process;
};

}  // namespace qw::poppler
