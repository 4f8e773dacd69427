#include "platform/worker/ProcessTime.h"

#include <ctime>
#include <time.h>

namespace qw::worker {

std::optional<ProcessorTime> processorTime(pid_t pid)
{
    clockid_t clock = CLOCK_PROCESS_CPUTIME_ID;
    if (pid > 0 && ::clock_getcpuclockid(pid, &clock) != 0)
        return std::nullopt;
    timespec spent {};
    if (::clock_gettime(clock, &spent) != 0)
        return std::nullopt;
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

ProcessorClock::time_point ProcessorClock::now() noexcept
{
    return time_point(processorTime(0).value_or(ProcessorTime::zero()));
}

}  // namespace qw::worker
