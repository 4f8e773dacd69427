#include "platform/poppler/worker/ProcessorAlarm.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <signal.h>
#include <time.h>
#include <unistd.h>

// The kernel's name for the thread a signal goes to; glibc has no macro for it.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace qw::poppler::engine {

namespace {

using Clock = ProcessorAlarm::Clock;

// Set by the timer's signal: a lock-free atomic, so the handler may set it.
std::atomic<bool> g_rung { false };
static_assert(std::atomic<bool>::is_always_lock_free);

bool g_living = false;
// The living alarm's timer, when it has one.
bool g_timed = false;
timer_t g_timer {};
// The living alarm's deadline when it has no timer, read against the clock; max() otherwise.
Clock::time_point g_untimed = Clock::time_point::max();

void ring(int)
{
    g_rung.store(true, std::memory_order_relaxed);
}

// The signal the timers send, its handler installed on first use; 0 when it can't be.
int alarmSignal()
{
    static const int number = [] {
        const int signal = SIGRTMIN;
        struct sigaction action {};
        action.sa_handler = ring;
        sigemptyset(&action.sa_mask);
        // The signal only comes once a call is out of time, but a read or write it lands in
        // still finishes.
        action.sa_flags = SA_RESTART;
        return ::sigaction(signal, &action, nullptr) == 0 ? signal : 0;
    }();
    return number;
}

// A timer that signals this thread once the process has spent processor time up to `deadline`.
bool arm(Clock::time_point deadline)
{
    const int signal = alarmSignal();
    if (signal == 0)
        return false;
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event.sigev_notify_thread_id = ::gettid();
    if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &g_timer) != 0)
        return false;
    // A time of zero would disarm it: the deadline is at least a nanosecond into the process's
    // life, and one already passed rings at once.
    const auto at = std::max(deadline.time_since_epoch(), Clock::duration(1));
    itimerspec when {};
    when.it_value.tv_sec = std::time_t(at.count() / 1'000'000'000);
    when.it_value.tv_nsec = long(at.count() % 1'000'000'000);
    if (::timer_settime(g_timer, TIMER_ABSTIME, &when, nullptr) != 0) {
        ::timer_delete(g_timer);
        return false;
    }
    return true;
}

}  // namespace

ProcessorAlarm::ProcessorAlarm(Clock::time_point deadline)
{
    Q_ASSERT(!g_living);  // one at a time
    g_living = true;
    g_rung.store(false, std::memory_order_relaxed);
    if (deadline == Clock::time_point::max())
        return;
    g_timed = arm(deadline);
    if (!g_timed)
        g_untimed = deadline;
}

ProcessorAlarm::~ProcessorAlarm()
{
    // A signal the timer already sent is taken on the way back from deleting it (this thread
    // doesn't block it), before the flag is cleared: none rings into the next alarm.
    if (g_timed)
        ::timer_delete(g_timer);
    g_timed = false;
    g_untimed = Clock::time_point::max();
    g_rung.store(false, std::memory_order_relaxed);
    g_living = false;
}

bool ProcessorAlarm::rung() noexcept
{
    if (g_rung.load(std::memory_order_relaxed))
        return true;
    if (g_untimed == Clock::time_point::max() || Clock::now() < g_untimed)
        return false;
    g_rung.store(true, std::memory_order_relaxed);
    return true;
}

}  // namespace qw::poppler::engine
