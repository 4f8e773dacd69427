// A flag the kernel raises once this process has spent its processor time up to a deadline: a
// timer on the process's processor clock whose signal sets it. Poppler asks its abort check
// thousands of times a page, and reading the processor clock is a system call each time; reading
// the flag costs nothing. Where no timer can be made, the flag is worked out from the clock.
//
// One alarm at a time in the process, armed and asked on one thread: the timer's signal goes to
// the thread that armed it, and only while the alarm lives, so the worker's other code never
// sees it (and system calls it interrupts restart).
#pragma once

#include "platform/worker/ProcessTime.h"

namespace qw::poppler::engine {

class ProcessorAlarm {
public:
    using Clock = worker::ProcessorClock;

    // Armed for `deadline` (nothing for time_point::max()) until it goes.
    explicit ProcessorAlarm(Clock::time_point deadline);
    ~ProcessorAlarm();
    ProcessorAlarm(const ProcessorAlarm&) = delete;
    ProcessorAlarm& operator=(const ProcessorAlarm&) = delete;

    // Whether the living alarm's deadline has passed; false when none lives. A load of the flag,
    // or a read of the clock where no timer could be made.
    static bool rung() noexcept;
};

}  // namespace qw::poppler::engine
