// What a kind of worker is, in one place: its program and every bound a worker of that kind is
// held to, and how a call to it that got no reply is told to the kind's own callers.
//
//     const worker::Kind kNotes { .name = "quirewell-notes", .variable = "QW_NOTES_WORKER",
//         .built = QW_NOTES_WORKER_BUILT, .memory = 512ull << 20,
//         .addressGrowth = worker::roomToMap(512ull << 20), .callTime = 30s,
//         .largestReply = 16u << 20 };
//     constexpr worker::Ends<Why> kWhy { Why::none, Why::stopped, Why::outOfTime, ... };
#pragma once

#include "platform/worker/Framing.h"
#include "platform/worker/ProcessTime.h"

#include <chrono>
#include <cstdint>

namespace qw::worker {

// How a call to a worker ended.
enum class End {
    replied,
    stopped,  // the stop probe answered true
    outOfTime,  // it spent its processor time, or waited far past it (the clock's guard)
    outOfMemory,  // it held more memory than it may, or an allocation failed in it
    crashed,  // it died, answered what is no reply, or a reply larger than its kind may send
};

struct Kind {
    // The executable's file name, looked for beside this program first.
    const char* name = nullptr;
    // The environment variable that may name the executable, looked at last.
    const char* variable = nullptr;
    // Where the build put the executable, looked at second; may be null.
    const char* built = nullptr;
    // Resident memory one worker of this kind may hold.
    std::uint64_t memory = 0;
    // How much its address space may grow past what it holds at start; 0: no bound.
    std::uint64_t addressGrowth = 0;
    // The most processor time one call may spend, whatever budget the caller gives; 0: the
    // caller's budget alone.
    std::chrono::milliseconds callTime { 0 };
    // The longest reply a worker of this kind may send; a longer one is damage, refused before
    // anything is allocated for it.
    std::uint32_t largestReply = kMaxFrame;
};

// The address space a kind with resident bound `memory` is given: room for what is mapped but
// never touched.
constexpr std::uint64_t roomToMap(std::uint64_t memory)
{
    return memory + (512ull << 20);
}

// How a call ended, told as one kind's own result: each kind writes its table once, and every
// call of that kind reads it.
template <typename T> struct Ends {
    T replied;
    T stopped;
    T outOfTime;
    T outOfMemory;
    T crashed;

    constexpr T operator()(End end) const
    {
        switch (end) {
        case End::replied:
            return replied;
        case End::stopped:
            return stopped;
        case End::outOfTime:
            return outOfTime;
        case End::outOfMemory:
            return outOfMemory;
        case End::crashed:
            break;
        }
        return crashed;
    }
};

}  // namespace qw::worker
