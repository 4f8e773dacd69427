// What tells one version of a file from another without reading it: the file system's identity of
// the file (device and inode), its size and its modification time to the nanosecond.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qw::files {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the epoch

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names now, links followed. Throws
// std::filesystem::filesystem_error carrying errno (no_such_file_or_directory when it is gone).
// Any thread.
FileIdentity fileIdentity(const std::filesystem::path& path);

}  // namespace qw::files
