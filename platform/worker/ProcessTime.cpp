/*
 * Reads the kernel's processor-time clocks as nanoseconds; processorTime() and both now()
 * functions get their reading through spentOn().
 */
#include "platform/worker/ProcessTime.h"

#include <ctime>
#include <time.h>

namespace qw::worker {

namespace {

std::optional<ProcessorTime> spentOn(clockid_t clock)
{
    timespec spent {};
    if (::clock_gettime(clock, &spent) != 0)
        return std::nullopt;
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

}  // namespace

std::optional<ProcessorTime> processorTime(pid_t pid)
{
    // Kept when pid is 0 or less; a positive pid replaces it with that process's own clock.
    clockid_t clock = CLOCK_PROCESS_CPUTIME_ID;
    if (pid > 0 && ::clock_getcpuclockid(pid, &clock) != 0)
        return std::nullopt;
    return spentOn(clock);
}

template <> ProcessorClock::time_point ProcessorClock::now() noexcept
{
    // now() can't report a failure, so a clock that can't be read gives zero, the same as no time
    // spent.
    return time_point(processorTime(0).value_or(ProcessorTime::zero()));
}

template <> ThreadProcessorClock::time_point ThreadProcessorClock::now() noexcept
{
    return time_point(spentOn(CLOCK_THREAD_CPUTIME_ID).value_or(ProcessorTime::zero()));
}

}  // namespace qw::worker
