/*
 * Scans a process's status file for the first line that matches the field and turns its kibibytes
 * into bytes.
 */
#include "platform/worker/ProcessMemory.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qw::worker {

std::uint64_t processMemory(pid_t pid, const char* field)
{
    const std::string path
        = pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status");
    std::FILE* status = std::fopen(path.c_str(), "r");
    if (!status)
        return 0;
    const std::string format = std::string(field) + ": %llu kB";
    char line[256];
    // Stays 0 when no line matches, as for a process that has exited but isn't reaped yet.
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, format.c_str(), &kib) == 1)
            break;
    std::fclose(status);
    return std::uint64_t(kib) * 1024;
}

}  // namespace qw::worker
