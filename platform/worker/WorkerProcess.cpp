#include "platform/worker/WorkerProcess.h"

#include "platform/worker/Framing.h"
#include "platform/worker/ProcessMemory.h"
#include "platform/worker/ProcessTime.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

extern char** environ;

namespace qw::worker {

namespace {

using Clock = std::chrono::steady_clock;

// How much of the worker's standard error is kept to tell why it died.
constexpr qsizetype kErrorTail = 4096;
// How long a message with no reply may take to leave.
constexpr std::chrono::seconds kPostTime { 1 };

// The resident memory of every live worker of this process, as last read. A reading older than
// kFresh is taken again before it is counted: a worker that is idle (kept for its next call) is
// watched by no call, and what it held during its last one may be far from what it holds now.
// Every pid here is a child of ours not yet reaped, so it can't name another process.
class Residents {
public:
    static constexpr std::chrono::milliseconds kFresh = 2 * WorkerProcess::kTick;

    void set(pid_t pid, std::uint64_t bytes)
    {
        std::lock_guard lock(m_mutex);
        m_bytes[pid] = { bytes, Clock::now() };
    }
    void remove(pid_t pid)
    {
        std::lock_guard lock(m_mutex);
        m_bytes.erase(pid);
    }
    // Whether all workers together hold more than they may and `pid` holds the most.
    bool overAll(pid_t pid)
    {
        std::lock_guard lock(m_mutex);
        std::uint64_t most = 0;
        const std::uint64_t total = freshTotal(&most);
        const auto mine = m_bytes.find(pid);
        return total > bound() && mine != m_bytes.end() && mine->second.bytes == most;
    }
    std::uint64_t roomLeft()
    {
        std::lock_guard lock(m_mutex);
        const std::uint64_t total = freshTotal(nullptr);
        return total >= bound() ? 0 : bound() - total;
    }
    void setBound(std::uint64_t bytes) { m_bound = bytes; }

private:
    struct Reading {
        std::uint64_t bytes = 0;
        Clock::time_point when;
    };

    std::uint64_t bound() const
    {
        const std::uint64_t set = m_bound.load();
        return set ? set : WorkerProcess::kAllWorkersMemory;
    }
    // Sums the readings, taking again those older than kFresh. Called with m_mutex held.
    std::uint64_t freshTotal(std::uint64_t* most)
    {
        const Clock::time_point now = Clock::now();
        std::uint64_t total = 0;
        for (auto& [pid, reading] : m_bytes) {
            if (now - reading.when > kFresh)
                reading = { processMemory(pid, "VmRSS"), now };
            total += reading.bytes;
            if (most)
                *most = std::max(*most, reading.bytes);
        }
        return total;
    }

    std::mutex m_mutex;
    std::unordered_map<pid_t, Reading> m_bytes;
    std::atomic<std::uint64_t> m_bound { 0 };
};

Residents& residents()
{
    static Residents all;
    return all;
}

bool runnable(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

QString findExecutable(const WorkerProcess::Program& program)
{
    const QString beside
        = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath()
        + QLatin1Char('/') + QFile::decodeName(program.name);
    if (runnable(beside))
        return beside;
    if (program.built) {
        if (const QString built = QFile::decodeName(program.built); runnable(built))
            return built;
    }
    if (const char* given = program.variable ? std::getenv(program.variable) : nullptr;
        given && runnable(QFile::decodeName(given)))
        return QFile::decodeName(given);
    return {};
}

int waitMs(Clock::time_point guard)
{
    if (guard == Clock::time_point::max())
        return int(WorkerProcess::kTick.count());
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(guard - Clock::now());
    return int(std::clamp<long long>(left.count() + 1, 1, WorkerProcess::kTick.count()));
}

// The clock's guard for a call with processor budget `budget`: kGuardFactor times it from now.
Clock::time_point guardFor(ProcessorTime budget)
{
    const Clock::time_point now = Clock::now();
    if (budget == kNoBound
        || budget >= std::chrono::duration_cast<ProcessorTime>(Clock::time_point::max() - now)
                / WorkerProcess::kGuardFactor)
        return Clock::time_point::max();
    return now + std::chrono::duration_cast<Clock::duration>(budget) * WorkerProcess::kGuardFactor;
}

// Runs each start on one thread that lives as long as the process: a worker that asks to die
// with its parent's thread then dies with the process, never with a thread that merely started
// it. Never destroyed, so a start during the process's exit still finds it.
class Starter {
public:
    static Starter& shared()
    {
        static Starter* const starter = new Starter;
        return *starter;
    }

    void run(const std::function<void()>& work)
    {
        Job job { &work };
        std::unique_lock lock(m_mutex);
        m_jobs.push_back(&job);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return job.done; });
    }

private:
    struct Job {
        const std::function<void()>* work;
        bool done = false;
    };

    Starter()
    {
        std::thread([this] {
            // Named, so that whoever counts a process's threads can tell it from work under way.
            ::pthread_setname_np(::pthread_self(), WorkerProcess::kStarterThreadName);
            loop();
        }).detach();
    }

    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_jobs.empty(); });
            Job* job = m_jobs.front();
            m_jobs.pop_front();
            lock.unlock();
            (*job->work)();
            lock.lock();
            job->done = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job*> m_jobs;
};

}  // namespace

QString WorkerProcess::executable(const Program& program)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, QString> found;
    std::lock_guard lock(mutex);
    const auto it = found.find(program.name);
    if (it != found.end())
        return it->second;
    return found[program.name] = findExecutable(program);
}

std::unique_ptr<WorkerProcess> WorkerProcess::start(const Program& program)
{
    const QString path = executable(program);
    if (path.isEmpty()) {
        // Every use of the worker would then fail: say once what is missing.
        static std::mutex mutex;
        static std::unordered_map<std::string, bool> told;
        std::lock_guard lock(mutex);
        if (!std::exchange(told[program.name], true))
            qWarning("the worker %s was found neither beside the program, nor where the build put "
                     "it, nor at %s",
                program.name, program.variable ? program.variable : "any other place");
        return nullptr;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return nullptr;
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        return nullptr;
    }
    const std::string file = QFile::encodeName(path).toStdString();
    const std::string growth = std::to_string(program.addressGrowth);
    char* argv[] = { const_cast<char*>(file.c_str()), const_cast<char*>(growth.c_str()), nullptr };

    // Only the three standard streams reach the worker: every descriptor of ours is close-on-exec,
    // so workers started at once on other threads never hold each other's channels open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    pid_t pid = -1;
    int failed = 0;
    Starter::shared().run(
        [&] { failed = ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv, environ); });
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    ::close(errors[1]);
    if (failed != 0) {
        ::close(pair[0]);
        ::close(errors[0]);
        return nullptr;
    }
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(errors[0], F_SETFL, ::fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    residents().set(pid, 0);
    return std::unique_ptr<WorkerProcess>(new WorkerProcess(program, pid, pair[0], errors[0]));
}

WorkerProcess::WorkerProcess(const Program& program, pid_t pid, int channel, int errors)
    : m_memory(program.memory)
    , m_callTime(program.callTime)
    , m_largestReply(std::min(program.largestReply, kMaxFrame))
    , m_pid(pid)
    , m_channel(channel)
    , m_errors(errors)
{
}

WorkerProcess::~WorkerProcess()
{
    finish(End::replied);
}

bool WorkerProcess::alive()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        residents().remove(m_pid);
        m_pid = -1;  // reaped: finish() has nothing left to end
        ::close(m_channel);
        ::close(m_errors);
        m_channel = m_errors = -1;
        return false;
    }
    return true;
}

void WorkerProcess::drainErrors()
{
    if (m_errors < 0)
        return;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(m_errors, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        m_errorTail.append(chunk, got);
        if (m_errorTail.size() > kErrorTail)
            m_errorTail.remove(0, m_errorTail.size() - kErrorTail);
    }
}

WorkerProcess::End WorkerProcess::finish(End why)
{
    if (m_pid <= 0)
        return why;
    // Ended at once, never waited for: SIGKILL can't be caught or delayed.
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    drainErrors();
    residents().remove(m_pid);
    m_pid = -1;
    ::close(m_channel);
    ::close(m_errors);
    m_channel = m_errors = -1;
    if (why == End::crashed) {
        const bool noMemory = (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryExit)
            || m_errorTail.contains(kOutOfMemoryWords);
        if (noMemory)
            return End::outOfMemory;
    }
    return why;
}

std::optional<End> WorkerProcess::overdue(const std::function<bool()>& stop,
    Clock::time_point guard, ProcessorTime before, ProcessorTime budget, ProcessorTime& work)
{
    if (stop && stop())
        return End::stopped;
    // A worker gone meanwhile keeps what was last read: its death is told by its channel.
    if (const std::optional<ProcessorTime> now = processorTime(m_pid))
        work = *now - before;
    if (budget != kNoBound && work > budget)
        return End::outOfTime;
    if (Clock::now() >= guard)
        return End::outOfTime;
    return std::nullopt;
}

bool WorkerProcess::send(const QByteArray& frame, const std::function<bool()>& stop,
    Clock::time_point guard, ProcessorTime before, ProcessorTime budget, ProcessorTime& work,
    End& why)
{
    qsizetype sent = 0;
    while (sent < frame.size()) {
        const ssize_t put = ::send(m_channel, frame.constData() + sent,
            std::size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (put > 0) {
            sent += put;
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            why = End::crashed;
            return false;
        }
        if (const std::optional<End> end = overdue(stop, guard, before, budget, work)) {
            why = *end;
            return false;
        }
        pollfd out { m_channel, POLLOUT, 0 };
        ::poll(&out, 1, waitMs(guard));
        drainErrors();
    }
    return true;
}

WorkerProcess::Outcome WorkerProcess::call(
    const QByteArray& message, const std::function<bool()>& stop, ProcessorTime budget)
{
    if (m_pid <= 0)
        return { End::crashed, {} };
    if (m_callTime.count() > 0)
        budget = std::min<ProcessorTime>(budget, m_callTime);
    const Clock::time_point guard = guardFor(budget);
    // Only what the worker spends from here on is this call's.
    const ProcessorTime before = processorTime(m_pid).value_or(ProcessorTime::zero());
    ProcessorTime work { 0 };
    const auto ended = [&](End why, bool crowded = false) {
        // Out of time with the work still within its budget: only the clock ran out.
        const bool byGuard = why == End::outOfTime && (budget == kNoBound || work <= budget);
        const End end = finish(why);
        return Outcome { end, {}, work, byGuard, crowded && end == End::outOfMemory };
    };
    drainErrors();
    m_errorTail.clear();  // from here on, what this call made it print
    End why = End::crashed;
    if (!send(framed(message), stop, guard, before, budget, work, why))
        return ended(why);

    QByteArray buffer;
    char chunk[1 << 16];
    for (;;) {
        pollfd fds[2] = { { m_channel, POLLIN, 0 }, { m_errors, POLLIN, 0 } };
        ::poll(fds, 2, waitMs(guard));
        if (fds[1].revents)
            drainErrors();
        if (fds[0].revents) {
            for (;;) {
                const ssize_t got = ::recv(m_channel, chunk, sizeof chunk, 0);
                if (got > 0) {
                    buffer.append(chunk, got);
                    // However fast it comes, never more than one reply its kind may send.
                    const auto length = frameLength(buffer);
                    if (length
                        && (*length > m_largestReply || buffer.size() > qsizetype(*length) + 4))
                        return ended(End::crashed);
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                return ended(End::crashed);  // it died
            }
        }
        if (const auto length = frameLength(buffer)) {
            // Checked before anything is allocated for it: the length is the worker's word.
            if (*length > m_largestReply)
                return ended(End::crashed);
            const qsizetype whole = qsizetype(*length) + 4;
            if (buffer.size() > whole)
                return ended(End::crashed);  // more than one reply: no longer in step
            if (buffer.size() == whole) {
                // An allocation the library gave up on (Poppler's allocator prints the words and
                // may carry on without what it was for): the work needed more than it may have.
                // The words are printed before the reply is written, so they are in the pipe.
                drainErrors();
                if (m_errorTail.contains(kOutOfMemoryWords))
                    return ended(End::outOfMemory);
                // However it came between two looks, an answer that took more than its budget
                // is one past it: the same work ends the same way.
                if (const std::optional<ProcessorTime> now = processorTime(m_pid))
                    work = *now - before;
                if (budget != kNoBound && work > budget)
                    return ended(End::outOfTime);
                return { End::replied, buffer.mid(4), work };
            }
            buffer.reserve(whole);
        }
        if (const std::optional<End> end = overdue(stop, guard, before, budget, work))
            return ended(*end);
        const std::uint64_t resident = processMemory(m_pid, "VmRSS");
        m_mostResident = std::max(m_mostResident, resident);
        residents().set(m_pid, resident);
        if (resident > m_memory)
            return ended(End::outOfMemory);
        if (residents().overAll(m_pid))
            return ended(End::outOfMemory, true);
    }
}

std::uint64_t WorkerProcess::roomLeft()
{
    return residents().roomLeft();
}

void WorkerProcess::setAllWorkersMemory(std::uint64_t bytes)
{
    residents().setBound(bytes);
}

WorkerProcess::Outcome WorkerProcess::once(const Kind& kind, const QByteArray& message,
    const std::function<bool()>& stop, ProcessorTime budget)
{
    if (stop && stop())
        return { End::stopped, {} };
    const std::unique_ptr<WorkerProcess> process = start(kind);
    if (!process)
        return { End::crashed, {} };
    return process->call(message, stop, budget);
}

bool WorkerProcess::post(const QByteArray& message)
{
    if (m_pid <= 0)
        return false;
    End why = End::crashed;
    ProcessorTime work { 0 };
    if (send(framed(message), {}, Clock::now() + kPostTime, ProcessorTime::zero(), kNoBound, work,
            why))
        return true;
    finish(why);
    return false;
}

}  // namespace qw::worker
