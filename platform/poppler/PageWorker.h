// One page worker process (worker/PageWorkerMain.cpp) and the calls made to it. The worker holds
// Poppler; this side only writes requests and waits for their replies, and while it waits it
// asks the caller's stop probe, watches the call's deadline and the memory the worker holds, and
// ends the worker at once (SIGKILL) when any of them says so. A worker that dies or is ended is
// never used again.
//
// Memory: each worker's address space is bounded at its start (outside the sanitizers), and its
// resident memory is read every few tens of milliseconds while a call waits: past
// kWorkerMemory, or when all workers of the process together pass kAllWorkersMemory and this
// one holds the most, it is ended.
//
// The executable is looked for beside the program, then where the build put it, then at the
// path in QW_PAGE_WORKER.
//
// Thread-safety: a PageWorker belongs to one thread at a time; separate workers may be used on
// separate threads.
#pragma once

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
    // Resident memory all workers of the process may hold together: with the application's own
    // share, the whole stays under 3 GB however many pages are drawn at once.
    static constexpr std::uint64_t kAllWorkersMemory = 2304ull << 20;
    // How often a waiting call looks at the probe, the clock and the worker's memory.
    static constexpr std::chrono::milliseconds kTick { 20 };

    enum class End {
        replied,
        stopped,  // the stop probe answered true
        outOfTime,  // the deadline passed
        outOfMemory,  // it held more memory than it may, or an allocation failed in it
        crashed,  // it died, or answered what is no reply
    };
    struct Outcome {
        End end = End::crashed;
        QByteArray reply;  // the reply's message, when replied
    };

    // A fresh worker; nullptr when none can be started (no executable, or no process).
    static std::unique_ptr<PageWorker> start();
    // Ends the worker at once and reaps it.
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // Sends `message` and waits for its reply. Anything but a reply ends the worker.
    Outcome call(const QByteArray& message, const std::function<bool()>& stop,
        std::chrono::steady_clock::time_point deadline);
    // Sends a message that has no reply; false when the worker is gone.
    bool post(const QByteArray& message);

    // Whether the worker can still be asked: started, and not dead since (a worker that died
    // while idle is reaped here, so the caller can start another before asking anything).
    bool alive();
    pid_t pid() const { return m_pid; }

    // Where the worker executable was found; empty when nowhere.
    static QString executable();

private:
    PageWorker(pid_t pid, int channel, int errors);
    // Ends the worker, reaps it, and says why it ended as `why`, or from how it died.
    End finish(End why);
    bool send(const QByteArray& frame, const std::function<bool()>& stop,
        std::chrono::steady_clock::time_point deadline, End& why);
    void drainErrors();

    pid_t m_pid = -1;
    int m_channel = -1;  // requests out, replies in
    int m_errors = -1;  // the worker's standard error
    QByteArray m_errorTail;  // the last of what it printed
    std::uint64_t m_resident = 0;
};

}  // namespace qw::poppler
