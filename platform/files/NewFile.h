// A file that did not exist before, written through a buffer and made durable on close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace qw::files {

// Created with O_CREAT|O_EXCL|O_CLOEXEC, so an existing name (a planted symbolic link included) is
// never opened, let alone overwritten. Errors are std::filesystem::filesystem_error carrying
// errno; an existing name gives std::errc::file_exists.
//
// Usage: create, write any number of times, then close(): it writes what is buffered, fsyncs and
// checks close(2). A NewFile destroyed without close() (a failure path) closes its descriptor
// without syncing and ignoring errors; the partly written file stays for the caller to remove.
// One thread at a time.
class NewFile {
public:
    static NewFile create(const std::filesystem::path& path);

    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view bytes);
    // Hands the buffered bytes to the kernel (no fsync).
    void flush();
    // Flushes, fsyncs and closes; throws when any of them fails. Once it succeeded, further calls
    // do nothing; after it failed, they throw again.
    void close();

    // Bytes written so far, buffered ones included.
    std::uint64_t position() const { return m_position; }
    const std::filesystem::path& path() const { return m_path; }

private:
    NewFile(std::filesystem::path path, int fd);
    void writeAll(const std::uint8_t* data, std::size_t size);
    void discard() noexcept;

    static constexpr std::size_t kBufferSize = 256 * 1024;  // few syscalls, small footprint

    std::filesystem::path m_path;
    int m_fd = -1;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_position = 0;
    bool m_closed = false;  // close() succeeded
};

// Creates path exclusively and writes bytes to it durably (create, write, close).
void writeNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace qw::files
