// A whole file's bytes in memory, read or memory-mapped, behind a shared immutable holder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace qw::files {

// Frees a read file's buffer: from the heap, or for a large file anonymous memory offered to the
// kernel as huge pages (mappedLength says how much to unmap).
struct FileBufferFree {
    std::size_t mappedLength = 0;
    void operator()(std::uint8_t* p) const noexcept;
};

// Immutable after creation; any number of threads may read it. Whoever holds the shared pointer
// keeps the bytes (the buffer or the mapping) alive.
class FileBytes {
public:
    // Reads the regular file at path (links followed; anything else is refused as FileReader
    // refuses it, never waited on). One larger than mapAbove bytes is mapped read-only (private
    // mapping) instead of copied; smaller files and empty files are read. Throws
    // std::filesystem::filesystem_error carrying errno for any other failure to open, stat, map
    // or read. A mapped file that another process shrinks while mapped is outside what a mapping
    // can protect against; the files we map are only ever read by us.
    static std::shared_ptr<const FileBytes> read(
        const std::filesystem::path& path, std::uint64_t mapAbove);

    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::span<const std::uint8_t> bytes() const { return { m_data, m_size }; }
    bool mapped() const { return m_mapped; }

private:
    FileBytes() = default;

    using Buffer = std::unique_ptr<std::uint8_t[], FileBufferFree>;
    static Buffer allocate(std::size_t size);

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
    Buffer m_buffer;  // the bytes when read rather than mapped
};

}  // namespace qw::files
