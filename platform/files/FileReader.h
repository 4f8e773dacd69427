// Sequential reading of a file in pieces of the caller's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace qw::files {

// Opens only a regular file (links followed), with O_RDONLY|O_CLOEXEC: anything else is refused
// with notRegularFile() or is_a_directory (FileIdentity.h) and never waited on. Other errors are
// std::filesystem::filesystem_error carrying errno. The descriptor is closed when the object goes
// (close errors don't matter for a reader). One thread at a time.
class FileReader {
public:
    explicit FileReader(const std::filesystem::path& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Fills as much of out as the file still holds; 0 means the end.
    std::size_t read(std::span<std::uint8_t> out);
    // The file's size when it was opened.
    std::uint64_t size() const { return m_size; }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

}  // namespace qw::files
