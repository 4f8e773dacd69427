// A process's memory as the kernel counts it, from /proc/<pid>/status: what the application
// watches in each worker, and what a worker holds when it bounds itself.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace qw::worker {

// The status field `field` ("VmRSS", "VmSize") of process `pid` (0: this process) in bytes; 0
// when it can't be read.
std::uint64_t processMemory(pid_t pid, const char* field);

}  // namespace qw::worker
