// What tells one version of a file from another without reading it: the file system's identity of
// the file (device and inode), its size and its modification time to the nanosecond.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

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

// The code of the error for a path that names, links followed, a FIFO, a device or a socket:
// opening one may wait for a writer, and reading one may never end. A folder keeps its own
// is_a_directory.
std::error_code notRegularFile();
// Whether `code` says that the path names no regular file (a folder among them).
bool namesNoRegularFile(const std::error_code& code);

// fileIdentity, for a path that names a regular file, links followed; anything else is refused
// with notRegularFile() (is_a_directory for a folder) without being opened. Any thread.
FileIdentity regularFileIdentity(const std::filesystem::path& path);

}  // namespace qw::files
