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

// Whose processor time a clock reads.
enum class Spender { process, thread };

// Processor time as a clock. Its time points only mean something where they were read: within
// this process, or on the thread that read them.
template <Spender whose> struct SpentClock {
    using duration = ProcessorTime;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<SpentClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

// This process's processor time, for a worker that gives up by itself once it has spent its share.
using ProcessorClock = SpentClock<Spender::process>;
// The calling thread's processor time, for work that bounds itself while other threads of the
// process work beside it or wait: a thread that sleeps or waits spends none.
using ThreadProcessorClock = SpentClock<Spender::thread>;

template <> ProcessorClock::time_point ProcessorClock::now() noexcept;
template <> ThreadProcessorClock::time_point ThreadProcessorClock::now() noexcept;

}  // namespace qw::worker
