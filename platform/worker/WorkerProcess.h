// One worker process of ours (a small program built beside the application) and the calls made
// to it. The worker holds a library we can't stop or bound from inside; this side only writes
// requests and waits for their replies, and while it waits it asks the caller's stop probe,
// watches the processor time the worker spends on the call and the memory it holds, and ends the
// worker at once (SIGKILL) when any of them says so. A worker that dies or is ended is never used
// again.
//
// Time: a call's budget is processor time the worker spends on it, read from the system, so the
// same work gets the same room on a quiet and on a busy computer. A worker that serves many calls
// is charged each call's own share: what it spent since the call began. The clock only guards
// against a worker that waits instead of working (stopped, swapped out, blocked on a read): a
// call may take kGuardFactor times its budget on the clock.
//
// Memory: each worker's address space is bounded at its start (outside the sanitizers), and its
// resident memory is read every few tens of milliseconds while a call waits: past its program's
// bound, or when all workers of the process together (of every kind) pass kAllWorkersMemory and
// this one holds the most, it is ended. The second is told apart (Outcome::crowded): the room was
// taken by other work, so the same call may well succeed alone. What the others hold is read
// afresh when it is older than a tick or two: an idle worker counts what it holds now, not what it
// held during its last call.
//
// Workers are started from one thread that lives as long as the process, so a worker asked to
// die with its parent (WorkerSide.h) dies with the process, not with whichever thread started
// it: a worker may be kept and used from other threads.
//
// Thread-safety: a WorkerProcess belongs to one thread at a time; separate workers may be used
// on separate threads.
#pragma once

#include "platform/worker/WorkerKind.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace qw::worker {

class WorkerProcess {
public:
    // The program a kind of worker runs, and its bounds (WorkerKind.h).
    using Program = Kind;

    // Resident memory all workers of the process may hold together: with the application's own
    // share, the whole stays under 3 GB however many workers run at once.
    static constexpr std::uint64_t kAllWorkersMemory = 2304ull << 20;
    // How often a waiting call looks at the probe, the worker's time and its memory.
    static constexpr std::chrono::milliseconds kTick { 20 };
    // How many times its processor budget a call may take on the clock.
    static constexpr int kGuardFactor = 10;
    // Workers are started from one thread that lives as long as the process, under this name.
    static constexpr const char* kStarterThreadName = "qw-worker-start";

    using End = worker::End;
    struct Outcome {
        End end = End::crashed;
        QByteArray reply;  // the reply's message, when replied
        ProcessorTime work { 0 };  // processor time the worker spent on the call, as last read
        // Ends that are not the work's own: outOfTime by the clock's guard (the worker waited,
        // within its budget), outOfMemory because all workers together held too much (this one
        // within its own bound).
        bool byGuard = false;
        bool crowded = false;
    };

    // A fresh worker running `program`; nullptr when none can be started (no executable, or no
    // process). A missing executable is told once per program, as a warning.
    static std::unique_ptr<WorkerProcess> start(const Program& program);
    // Ends the worker at once and reaps it.
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Sends `message` and waits for its reply while the worker has spent less than `budget` of
    // processor time on it (or the kind's call time, whichever is less) and the clock's guard
    // holds. Anything but a reply ends the worker, and so does a reply longer than its kind may
    // send (told as crashed, before anything is allocated for it).
    Outcome call(
        const QByteArray& message, const std::function<bool()>& stop, ProcessorTime budget);
    // One call in a fresh worker of `kind`, ended when it returns (crashed when none can be
    // started; stopped, without starting one, when `stop` already answers true).
    static Outcome once(const Kind& kind, const QByteArray& message,
        const std::function<bool()>& stop, ProcessorTime budget);
    // Sends a message that has no reply; false when the worker is gone.
    bool post(const QByteArray& message);

    // Whether the worker can still be asked: started, and not dead since (a worker that died
    // while idle is reaped here, so the caller can start another before asking anything).
    bool alive();
    pid_t pid() const { return m_pid; }
    // The most resident memory this worker was seen to hold during its calls.
    std::uint64_t mostResident() const { return m_mostResident; }

    // The shared bound (kAllWorkersMemory unless set) less what all live workers of the process
    // hold now; 0 when they hold it all. Any thread.
    static std::uint64_t roomLeft();
    // Sets the shared bound; 0 restores kAllWorkersMemory. For tests, where a low bound shows a
    // crowded room with small workers. Any thread.
    static void setAllWorkersMemory(std::uint64_t bytes);

    // Where the program's executable was found (beside this program, where the build put it, or
    // at its environment variable, in that order); empty when nowhere.
    static QString executable(const Program& program);

private:
    WorkerProcess(const Program& program, pid_t pid, int channel, int errors);
    // Ends the worker, reaps it, and says why it ended as `why`, or from how it died.
    End finish(End why);
    // Why a waiting call must end now, if it must: the stop probe, the clock's guard or the
    // processor time spent since `before`.
    std::optional<End> overdue(const std::function<bool()>& stop,
        std::chrono::steady_clock::time_point guard, ProcessorTime before, ProcessorTime budget,
        ProcessorTime& work);
    bool send(const QByteArray& frame, const std::function<bool()>& stop,
        std::chrono::steady_clock::time_point guard, ProcessorTime before, ProcessorTime budget,
        ProcessorTime& work, End& why);
    void drainErrors();

    std::uint64_t m_memory = 0;
    std::uint64_t m_mostResident = 0;
    std::chrono::milliseconds m_callTime { 0 };
    std::uint32_t m_largestReply = kMaxFrame;
    pid_t m_pid = -1;
    int m_channel = -1;  // requests out, replies in
    int m_errors = -1;  // the worker's standard error
    QByteArray m_errorTail;  // the last of what it printed
};

}  // namespace qw::worker
