// The processor time a process or a thread has spent, as the kernel counts it (user and system):
// what a worker's bounds count, so that the same work gets the same room however busy the
// computer is.
#pragma once

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace qw::worker {

// Processor time a worker spends on a call.
using ProcessorTime = std::chrono::nanoseconds;
// No bound on it.
inline constexpr ProcessorTime kNoBound = ProcessorTime::max();

// The processor time process `pid` (0: this process) has spent since it started; nothing when it
// can't be read (the process is gone).
std::optional<ProcessorTime> processorTime(pid_t pid);

// This process's processor time as a clock, for a worker that gives up by itself once it has
// spent its share: its time points only mean something within this process.
struct ProcessorClock {
    using duration = ProcessorTime;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ProcessorClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

// The calling thread's processor time as a clock, for work that bounds itself while other threads
// of the process work beside it or wait: a thread that sleeps or waits spends none. Its time
// points only mean something on the thread that read them.
struct ThreadProcessorClock {
    using duration = ProcessorTime;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadProcessorClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

}  // namespace qw::worker
